#pragma once
// OPT graph files for tests: the seven tables one after another after the
// 76-byte header.

#include "formats/opt_graph.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

// Header offsets: count of table i at 20 + 8 i, its offset at 24 + 8 i.
ByteWriter writeOpt(formats::OptGraph const& graph);

// A graph with a few rows in every table.
formats::OptGraph sampleOptGraph();

}  // namespace zalvern::testing
