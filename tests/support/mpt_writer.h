#pragma once
// Writer of navigation map files (.MPT) for tests, and a small builder of
// grids drawn as text.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/combat/nav_map_data.h"

namespace zalvern::testing {

// The map in file order: header, layer blocks, path blocks, door slots. The
// door slots are written as given (a map needs 16 per layer to be read back).
std::vector<uint8_t> writeMpt(game::NavMapData const& map);

// A layer whose grid is drawn row by row, one character a cell: '#' wall (0),
// '.' free (1), '2' and '3' those codes, 'o' taken (0x80), 'a'..'p' door cells
// of slots 0..15 (0x10 | slot). All rows have the same length.
game::NavLayer gridLayer(std::vector<std::string_view> const& rows, float originX = 0.0f,
                         float originZ = 0.0f, float floorY = 0.0f);

// A map of the given layers with 16 unused door slots each (objects -1).
game::NavMapData navMap(int32_t cellSize, std::vector<game::NavLayer> layers);

}  // namespace zalvern::testing
