#pragma once
// WRE wireframe files for tests.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

ByteWriter writeWre(std::vector<std::array<float, 3>> const& points,
                    std::vector<std::pair<uint16_t, uint16_t>> const& segments);

}  // namespace zalvern::testing
