#pragma once
// The geometry the traffic shares: the rotation of an object travelling
// along a vector, and the point of a segment nearest to a query point.

#include <array>

namespace zalvern::game {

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
