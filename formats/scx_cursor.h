#pragma once
// The helpers the scene script reader shares between its tables and blocks.

#include <cstdint>
#include <string>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

// `count` u32 at `position` of the whole file; false when they would pass its end.
bool readFileWords(Bytes file, uint64_t position, uint32_t* words, size_t count);

// "SCX: <table> overruns the payload".
Failure scxOverrunError(std::string const& table);

}  // namespace zalvern::formats
