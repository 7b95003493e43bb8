/*
 * Prepares model lights for the raster stage and adds their diffuse light to vertex colours on the
 * CPU. A light is split in two: toViewLight gives the view-space form that lightVertices works
 * with, while lightBoxOf keeps the box in the model's own coordinates for the overlap test.
 * LightCache turns the yes or no of that test into a weight that moves over time, and the caller
 * scales the light's intensity by it before lightVertices runs.
 */
#include "render/scene_lights.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/model_fields.h"
#include "render/raster_records.h"

namespace zalvern::render {

namespace {

using Vec3 = std::array<float, 3>;

Vec3 timesRotation(Vec3 const& v, std::array<float, 9> const& m) {
  return {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
          v[0] * m[2] + v[1] * m[5] + v[2] * m[8]};
}

// The light's strength on a vertex as an integer; a value beyond the 32-bit
// range saturates instead of wrapping into the colour products.
int64_t strengthOf(float t) {
  // 2147483648 is exact as a float, and casting it or more to int32_t would be undefined. The one
  // caller passes positive values, so no lower check is needed.
  if (t >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

RasterLight toViewLight(formats::ThreeDoModel::Light const& light, std::array<float, 9> const& cameraRotation,
                        std::array<float, 3> const& cameraTranslation) {
  RasterLight out;
  Vec3 const p = timesRotation(light.position, cameraRotation);
  out.position = {p[0] + cameraTranslation[0], p[1] + cameraTranslation[1], p[2] + cameraTranslation[2]};
  out.direction = timesRotation(light.direction, cameraRotation);
  out.outerRange = lightOuterRange(light);
  out.innerRange = lightInnerRange(light);
  out.outerRangeSquared = light.squares[0];
  out.innerRangeSquared = light.squares[1];
  out.intensity = lightIntensity(light);
  out.colour = lightColour(light);
  return out;
}

LightBox lightBoxOf(formats::ThreeDoModel::Light const& light) {
  Vec3 min{};
  Vec3 max{};
  light.bounds(min, max);
  return {min[0], min[1], min[2], max[0], max[1], max[2]};
}

bool lightBoxOverlaps(LightBox const& box, std::array<float, 3> const& centre, float halfSize) {
  for (int axis = 0; axis < 3; ++axis) {
    double const c = centre[axis];
    double const r = halfSize;
    // Written as a negated test so that a NaN counts as no overlap. A box from 10 to 20 and a
    // centre of 8 with half size 2 touch at 10 and do overlap.
    if (!(static_cast<double>(box[3 + axis]) >= c - r && c + r >= static_cast<double>(box[axis]))) return false;
  }
  return true;
}

void lightVertices(RasterLight const& light, std::array<float, 3> const& nodePosition,
                   std::array<float, 9> const& nodeRotation, uint32_t nodeFlags, std::span<ClipVertex> clip,
                   std::span<formats::ThreeDoModel::VertexRecord const> vertices) {
  if (nodeFlags & kUnlitScrollFlags) return;
  float const dx = light.position[0] - nodePosition[0];
  float const dy = light.position[1] - nodePosition[1];
  float const dz = light.position[2] - nodePosition[2];
  float const d2 = dx * dx + dy * dy + dz * dz;
  // The distance is taken to the node's origin, so one fall-off value serves the whole node.
  if (!(d2 <= light.outerRangeSquared)) return;
  float f = light.intensity * 256.0f;
  if (d2 > light.innerRangeSquared) {
    // With ranges 100 and 300 and a distance of 200 the factor is 1 - 100 / 200 = 0.5.
    f = f * (1.0f - (std::sqrt(d2) - light.innerRange) / (light.outerRange - light.innerRange));
  }
  // The light's direction in the node's model space, scaled by its strength.
  Vec3 const& l = light.direction;
  std::array<float, 9> const& m = nodeRotation;
  // Multiplying by the rows of the rotation applies its inverse, as long as it is a pure rotation.
  // Turning the one light direction back saves turning the normal of every vertex.
  Vec3 const d{(m[0] * l[0] + m[1] * l[1] + m[2] * l[2]) * f, (m[3] * l[0] + m[4] * l[1] + m[5] * l[2]) * f,
               (m[6] * l[0] + m[7] * l[1] + m[8] * l[2]) * f};
  int64_t const cb = light.colour[0];
  int64_t const cg = light.colour[1];
  int64_t const cr = light.colour[2];
  bool const strong = light.intensity >= 1.0f;
  std::size_t const count = std::min(clip.size(), vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    Vec3 const n = vertices[i].normal();
    float const t = -(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
    if (!(t > 0.0f)) continue;
    int64_t const u = strengthOf(t);
    uint32_t const c = clip[i].colour;
    std::array<int64_t, 3> rgb{channel(c, 16), channel(c, 8), channel(c, 0)};
    std::array<int64_t, 3> const lightRgb{cr, cg, cb};
    for (int k = 0; k < 3; ++k) {
      if (strong) {
        rgb[k] = std::min<int64_t>(255, rgb[k] + ((u * lightRgb[k]) >> 8));
      } else {
        // For u below 256 the step is the light's own channel: u 128 and channel 200 add 128 x 200
        // / 256 = 100. A larger u raises the step, and past 255 the channel is left as it was.
        int64_t const step = (u + lightRgb[k] * 256) >> 8;
        if (step > 255) continue;
        rgb[k] = std::min<int64_t>(255, rgb[k] + (((u & 255) * step) >> 8));
      }
    }
    clip[i].colour = (c & 0xFF000000u) | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 |
                 static_cast<uint32_t>(rgb[2]);
  }
}

std::vector<float> const& LightCache::weights(game::SceneNodeTree const* tree, int32_t key,
                                              formats::ThreeDoModel const* model, std::size_t count,
                                              std::function<bool(std::size_t)> const& reaches, uint32_t nowMs) {
  // The first test covers a clock that went back; the subtraction alone would wrap to a huge age.
  if (nowMs < lastPurge_ || nowMs - lastPurge_ > kPurgeEveryMs) {
    std::erase_if(entries_, [&](auto const& item) {
      uint32_t const time = item.second.time;
      return time > nowMs || nowMs - time > kStaleMs;
    });
    lastPurge_ = nowMs;
  }
  Entry& entry = entries_[{tree, key}];
  // A new entry, another model or light count, or a long gap starts at the targets, so an object
  // coming into view shows no fade.
  if (entry.model != model || entry.weights.size() != count || nowMs < entry.time ||
      nowMs - entry.time > kStaleMs) {
    entry.model = model;
    entry.weights.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) entry.weights[i] = reaches(i) ? 1.0f : 0.0f;
  } else if (nowMs != entry.time) {
    float const step = static_cast<float>((nowMs - entry.time) / kFadeMs);
    for (std::size_t i = 0; i < count; ++i) {
      float& w = entry.weights[i];
      w = reaches(i) ? std::min(1.0f, w + step) : std::max(0.0f, w - step);
    }
  }
  entry.time = nowMs;
  entry.smoothed.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    float const w = entry.weights[i];
    // The raw weight stays linear and the curve is applied to a copy; 0.25 becomes 2.5 x 0.0625 =
    // 0.15625.
    entry.smoothed[i] = (3.0f - 2.0f * w) * w * w;
  }
  return entry.smoothed;
}

}  // namespace zalvern::render
