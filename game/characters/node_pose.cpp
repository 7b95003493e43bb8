/*
 * Poses a model's nodes by copying, looking up or blending rotation keys into one matrix per node,
 * and sums translation keys into root motion. Tracks are bound first; sampleFrame and sampleGrid
 * then read those bindings, while sampleFrom looks tracks up itself and leaves the bindings alone.
 * Rotations persist between samples, so a node whose track is too short simply keeps its last
 * matrix.
 */
#include "game/characters/node_pose.h"

#include <algorithm>
#include <cmath>

namespace zalvern::game {

namespace {

constexpr math::Mat3 kPoseIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// trunc of a frame number, saturated so that huge or odd values stay defined.
int64_t frameIndex(double x) {
  // Half the integer range leaves room for the offsets and the + 1 that callers add to the result
  // without overflow.
  if (!(x > -1e15)) return x > 0 ? INT64_MAX / 2 : -(INT64_MAX / 2);  // NaN and -inf
  if (x > 1e15) return INT64_MAX / 2;
  return static_cast<int64_t>(x);
}

}  // namespace

NodePose::NodePose(formats::ThreeDoModel const* poseModel) : model(poseModel) {
  // A null model gives empty arrays, so the loops below never reach the model pointer.
  std::size_t const count = model != nullptr ? model->nodes.size() : 0;
  rotations.assign(count, kPoseIdentity);
  tracks.assign(count, nullptr);
}

void NodePose::bindTracks(formats::AnimBank const* bank) {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i] = bank != nullptr ? bank->findTrack(model->nodes[i].id) : nullptr;
  }
}

void NodePose::bindGroupTracks(formats::AnimBank const* bank, std::span<int32_t const> groupTable, int group) {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    uint32_t const id = model->nodes[i].id;
    // The size test also drops nodes whose id is kNoTrackId. A node of the group that has no track
    // in this bank is bound to null, and the next sampleFrame turns it to the identity.
    if (id >= groupTable.size() || groupTable[id] != group) continue;
    tracks[i] = bank != nullptr ? bank->findTrack(id) : nullptr;
  }
}

void NodePose::sampleFrame(float x) {
  // Key 0 is never shown here: x = 0.4 gives key 1 and x = 7.9 gives key 7. NaN also ends up at 1,
  // because std::max keeps its first argument when the comparison fails.
  int64_t const k = frameIndex(std::max(1.0f, x));
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (model->nodes[i].id == kNoTrackId) continue;
    Track const* track = tracks[i];
    if (track == nullptr) {
      rotations[i] = kPoseIdentity;
    } else if (k < static_cast<int64_t>(track->rotations.size())) {
      rotations[i] = math::quaternionToMatrix(track->rotations[static_cast<std::size_t>(k)]);
    }
  }
}

void NodePose::sampleFrom(formats::AnimBank const& bank, float x) {
  int64_t const k = frameIndex(std::max(1.0f, x));
  for (std::size_t i = 0; i < rotations.size(); ++i) {
    uint32_t const id = model->nodes[i].id;
    if (id == kNoTrackId) continue;
    Track const* track = bank.findTrack(id);
    if (track == nullptr) {
      rotations[i] = kPoseIdentity;
    } else if (k < static_cast<int64_t>(track->rotations.size())) {
      rotations[i] = math::quaternionToMatrix(track->rotations[static_cast<std::size_t>(k)]);
    }
  }
}

void NodePose::sampleGrid(float x, int32_t wx, int32_t wy, std::array<uint16_t, 4> const& o) {
  // Unlike sampleFrame, the grid may start at key 0, since its offsets count from the frame
  // itself.
  int64_t const g = frameIndex(std::max(0.0f, x));
  unsigned const nx = static_cast<unsigned>(std::clamp(wx, 0, 256));
  unsigned const ny = static_cast<unsigned>(std::clamp(wy, 0, 256));
  uint16_t const highest = *std::max_element(o.begin(), o.end());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Track const* track = tracks[i];
    if (track == nullptr) {
      rotations[i] = kPoseIdentity;
      continue;
    }
    // One test on the largest offset covers all four keys: with g = 10 and a highest offset of 40
    // the track needs at least 51 rotations, or the node keeps its pose.
    if (g + highest >= static_cast<int64_t>(track->rotations.size())) continue;
    auto key = [&](uint16_t offset) { return track->rotations[static_cast<std::size_t>(g + offset)]; };
    // The offsets run round the square: wx blends corner 0 with 1 and corner 3 with 2, then wy
    // blends those two results.
    math::Quat const first = math::slerpQuaternions(key(o[0]), key(o[1]), nx);
    math::Quat const second = math::slerpQuaternions(key(o[3]), key(o[2]), nx);
    rotations[i] = math::quaternionToMatrix(math::slerpQuaternions(first, second, ny));
  }
}

math::Vec3 integrateRootMotion(formats::AnimBank::Track const* track, math::Mat3 const* orientation, float from,
                               float to) {
  if (track == nullptr) return {0.0f, 0.0f, 0.0f};
  std::array<double, 3> sum{};
  // Adds key n times the fraction, the product rounded to single precision.
  auto add = [&](int64_t n, double fraction) {
    std::array<float, 3> const key = track->translationAt(n);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      sum[axis] += static_cast<float>(static_cast<double>(key[axis]) * fraction);
    }
  };
  double const start = from;
  double const end = to;
  double c = std::ceil(start);
  // Both ends lie inside one frame step, so a single key is scaled: 2.25 to 2.75 adds half of key
  // 3.
  if (end < c) {
    add(frameIndex(c), end - start);
  } else {
    // From 2.25 to 4.5 this adds 0.75 of key 3, the loop adds all of key 4, and the last line adds
    // 0.5 of key 5.
    if (start < c) add(frameIndex(c), c - start);
    // Keys past the track's own and its shared bytes read as zero, so the
    // walk stops there however long the range is.
    double const keyCount = static_cast<double>(track->translations.size()) +
                            static_cast<double>(track->sharedBytes.size()) / 12.0;
    double const last = std::min(std::floor(end), keyCount + 1.0);
    // Starting no lower than -1 makes key 0 the first whole key, so a far negative start costs no
    // long walk.
    for (c = std::max(c, -1.0); c < last; c += 1.0) add(frameIndex(c) + 1, 1.0);
    // After an early stop end - c may exceed 1, but the key then lies past the data and reads as
    // zero.
    if (end > c) add(frameIndex(c) + 1, end - c);
  }
  math::Vec3 const motion{static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
  if (orientation == nullptr) return motion;
  // The turn likewise: each product in single precision, the three summed
  // in double.
  math::Mat3 const& m = *orientation;
  math::Vec3 turned{};
  for (std::size_t j = 0; j < 3; ++j) {
    double total = 0.0;
    for (std::size_t i = 0; i < 3; ++i) total += motion[i] * m[3 * i + j];
    turned[j] = static_cast<float>(total);
  }
  return turned;
}

math::Quat clampedRotationKey(formats::AnimBank::Track const& track, int64_t index) {
  // Without this exit last would be -1, and std::clamp is undefined when its lower bound exceeds
  // the upper one.
  if (track.rotations.empty()) return {1.0f, 0.0f, 0.0f, 0.0f};
  int64_t const last = static_cast<int64_t>(track.rotations.size()) - 1;
  return track.rotations[static_cast<std::size_t>(std::clamp<int64_t>(index, 0, last))];
}

}  // namespace zalvern::game
