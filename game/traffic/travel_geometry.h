#pragma once
// The geometry the traffic shares: distances, the rotation of an object
// travelling along a vector, the point of a segment nearest to a query
// point, and the track that carries an animation's root motion.

#include <array>

#include "formats/anim_bank.h"

namespace zalvern::game {

float distanceBetween(std::array<float, 3> const& a, std::array<float, 3> const& b);

// The first track of the bank with translation keys; null without.
formats::AnimBank::Track const* firstMovingTrack(formats::AnimBank const* bank);

// The rotation of an object travelling along (x, y, z), whose full length
// is `length`; a vertical part tilts it.
std::array<float, 9> travelMatrix(float x, float y, float z, float length);

// The point of the segment from `start` along `vector` nearest to `query`,
// in `out`, and its distance. -1 (out untouched) when the segment's start
// lies more than 3900 units from the query on an axis, or when `limit` is
// not -1 and the distance is not below it.
float nearestPointOnSegment(std::array<float, 3> const& query, std::array<float, 3> const& start,
                            std::array<float, 3> const& vector, float limit, std::array<float, 3>& out);

}  // namespace zalvern::game
