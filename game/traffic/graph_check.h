#pragma once
// The cross-references of a trajectory graph: the reader checks each table
// but not the indexes between them. Paths name points and links, points name
// spots, links name paths, branch points and junction groups, branch points
// name junction groups, junction groups name members and members name
// junction groups; -1 (0xFFFF for members) means none.

#include <optional>
#include <string>

#include "formats/opt_graph.h"

namespace zalvern::game {

// The first index that names no row, described; nothing when all hold.
std::optional<std::string> checkGraphReferences(formats::OptGraph const& graph);

}  // namespace zalvern::game
