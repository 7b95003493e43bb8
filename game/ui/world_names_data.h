#pragma once
// The world names built into the program: the text of world_names.txt,
// compiled in at build time, and the record read from it once.

#include <string_view>

#include "formats/world_names.h"

namespace zalvern::game {

// The text of world_names.txt as it was when the program was built.
std::string_view worldNamesText();

// The record read from worldNamesText() on first use. A text that does not
// read (its tests keep it readable) logs the error and gives empty names.
formats::WorldNames const& builtInWorldNames();

}  // namespace zalvern::game
