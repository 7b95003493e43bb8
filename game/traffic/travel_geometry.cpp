/*
 * Stateless helpers that work on their arguments alone; the nearest-point search measures its
 * distances through distanceBetween.
 */
#include "game/traffic/travel_geometry.h"

#include <cmath>

namespace zalvern::game {

namespace {

constexpr float kSearchReach = 3900.0f;

}  // namespace

float distanceBetween(std::array<float, 3> const& a, std::array<float, 3> const& b) {
  float const dx = a[0] - b[0];
  float const dy = a[1] - b[1];
  float const dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

formats::AnimBank::Track const* firstMovingTrack(formats::AnimBank const* bank) {
  if (bank == nullptr) return nullptr;
  for (formats::AnimBank::Track const& t : bank->tracks) {
    if (!t.translations.empty()) return &t;
  }
  return nullptr;
}

// The third row is the negated unit direction: (3, 0, 4) gives s = 0.6, c = -0.8 and a last row of
// (-0.6, 0, -0.8). A purely vertical vector has no heading, so s = 0 and c = 1 stand in and avoid
// dividing by h = 0. A zero vector yields the identity, and `length` is read only when y is not 0.
std::array<float, 9> travelMatrix(float x, float y, float z, float length) {
  float const h = std::sqrt(x * x + z * z);
  bool const flat = x == 0.0f && z == 0.0f;
  float const s = flat ? 0.0f : x / h;
  float const c = flat ? 1.0f : -z / h;
  float v = 0.0f;
  float p = 1.0f;
  if (y != 0.0f) {
    v = y / length;
    p = flat ? 0.0f : h / length;
  }
  return {c, 0.0f, s, -v * s, p, c * v, -p * s, -v, c * p};
}

float nearestPointOnSegment(std::array<float, 3> const& query, std::array<float, 3> const& start,
                            std::array<float, 3> const& vector, float limit, std::array<float, 3>& out) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(start[static_cast<std::size_t>(i)] - query[static_cast<std::size_t>(i)]) > kSearchReach) return -1.0f;
  }
  std::array<float, 3> const end{start[0] + vector[0], start[1] + vector[1], start[2] + vector[2]};
  float const vv = vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2];
  // A query at (4, 3, 0) against a segment from the origin along (10, 0, 0) gives sq = -40, t =
  // 0.4 and distance 3.
  float const sq = (start[0] - query[0]) * vector[0] + (start[1] - query[1]) * vector[1] +
                   (start[2] - query[2]) * vector[2];
  // A zero vector gets t = -1, which skips the division and falls through to the end points.
  float const t = vv > 0.0f ? -sq / vv : -1.0f;
  std::array<float, 3> candidate;
  if (t >= 0.0f && t < 1.0f) {
    candidate = {start[0] + t * vector[0], start[1] + t * vector[1], start[2] + t * vector[2]};
  } else {
    candidate = distanceBetween(start, query) > distanceBetween(end, query) ? end : start;
  }
  float const r = distanceBetween(query, candidate);
  if (limit != -1.0f && !(limit > r)) return -1.0f;
  out = candidate;
  return r;
}

}  // namespace zalvern::game
