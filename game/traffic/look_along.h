#pragma once
// The rotation that turns a traffic object to look along a direction: the
// direction becomes the third row (z mirrored), the up vector is the world's
// vertical bent towards the direction.

#include <array>

namespace zalvern::game {

std::array<float, 9> lookAlongRotation(std::array<float, 3> const& direction);

}  // namespace zalvern::game
