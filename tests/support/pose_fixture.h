#pragma once
// Small in-memory models and animation banks for the pose and animator
// tests: a chain of nodes whose ids are their indices (the first is the
// root), and banks whose keys are turns about y by recognisable angles.

#include <cmath>
#include <cstdint>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do_model.h"
#include "math/rotation.h"

namespace zalvern::testing {

inline math::Quat turnY(double degrees) {
  double const half = degrees * 3.14159265358979323846 / 360.0;
  return {static_cast<float>(std::cos(half)), 0.0f, static_cast<float>(std::sin(half)), 0.0f};
}

// Node i has id `ids[i]` (default: i) and hangs under node i - 1.
inline formats::ThreeDoModel chainModel(std::size_t count, std::vector<uint32_t> ids = {}) {
  formats::ThreeDoModel model;
  for (std::size_t i = 0; i < count; ++i) {
    formats::ThreeDoModel::Node node;
    node.id = i < ids.size() ? ids[i] : static_cast<uint32_t>(i);
    node.name = "node" + std::to_string(i);
    node.parent = static_cast<int32_t>(i) - 1;
    model.nodes.push_back(node);
  }
  model.topNode = count > 0 ? 0 : -1;
  return model;
}

// Key k of every track turns by base + k degrees (key 0 included); every
// translation key k is (k, 10k, 100k).
inline std::vector<formats::AnimTrackKeys> turningTracks(uint32_t frames, std::vector<uint32_t> const& ids,
                                                         double base, std::size_t keys = 0) {
  if (keys == 0) keys = frames + 1;
  std::vector<formats::AnimTrackKeys> tracks;
  for (uint32_t id : ids) {
    formats::AnimTrackKeys track;
    track.id = id;
    for (std::size_t k = 0; k < keys; ++k) {
      track.rotations.push_back(turnY(base + static_cast<double>(k)));
      float const f = static_cast<float>(k);
      track.translations.push_back({f, 10 * f, 100 * f});
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

inline formats::AnimBank turningBank(uint32_t frames, std::vector<uint32_t> const& ids, double base,
                                     std::size_t keys = 0) {
  return formats::makeAnimBank(frames, turningTracks(frames, ids, base, keys));
}

}  // namespace zalvern::testing
