#pragma once
// NodePose: the rotations of one 3DO model's nodes as an animation bank
// poses them, with the bank track bound to each node; and
// integrateRootMotion, the translation a node track accumulates between two
// fractional frames. Rotation key k of a track shows frame k; translation
// key k is the motion from frame k - 1 to frame k. Sampling fetches a key
// and converts it per node and allocates nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do_model.h"
#include "math/rotation.h"

namespace zalvern::game {

class NodePose {
 public:
  using Track = formats::AnimBank::Track;

  // Identity rotations and no bound tracks; a null model has no nodes.
  explicit NodePose(formats::ThreeDoModel const* model);

  // Every node takes the bank's track with its id (null when none).
  void bindTracks(formats::AnimBank const* bank);
  // Only the nodes whose id indexes `groupTable` with the entry `group`
  // take their track; the others keep theirs.
  void bindGroupTracks(formats::AnimBank const* bank, std::span<int32_t const> groupTable, int group);

  // Frame x of the bound tracks: key trunc(max(1, x)); a node past its last
  // key keeps its rotation, a node without a track gets the identity; nodes
  // without an id are left alone.
  void sampleFrame(float x);
  // As sampleFrame, but the tracks are looked up in `bank` by node id.
  void sampleFrom(formats::AnimBank const& bank, float x);
  // The grid of four sub-animations at offsets `o` from frame trunc(x),
  // blended with the weights wx and wy (in 1/256).
  void sampleGrid(float x, int32_t wx, int32_t wy, std::array<uint16_t, 4> const& offsets);

  std::size_t nodeCount() const { return rotations.size(); }

  formats::ThreeDoModel const* model = nullptr;
  std::vector<math::Mat3> rotations;
  std::vector<Track const*> tracks;
};

// The motion of `track` from frame `from` to frame `to`, turned by the
// orientation when one is given (row vector times matrix).
math::Vec3 integrateRootMotion(formats::AnimBank::Track const* track, math::Mat3 const* orientation, float from,
                               float to);

// The id a node without a track carries.
inline constexpr uint32_t kNoTrackId = 0xFFFFFFFFu;

// The quaternion at key `index` clamped into the track's keys; the identity
// without rotation keys.
math::Quat clampedRotationKey(formats::AnimBank::Track const& track, int64_t index);

}  // namespace zalvern::game
