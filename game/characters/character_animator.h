#pragma once
// CharacterAnimator: the animation player of one character. It binds the
// tracks of an animation bank to the nodes of the character's model, samples
// their rotations at a frame, cross-fades from one bank (or from the last
// blended pose) to another over a number of frames, blends the aim grid and
// the directional grid of sub-animations, and extracts root motion: the
// translation of the model's root node between two frames, turned by the
// character's orientation. Frames count from 1 and may be fractional; blend
// weights are integers in 1/256. Banks are shared and outlive their use here.
// No operation allocates once the animator is built.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "formats/anim_bank.h"
#include "formats/three_do_model.h"
#include "game/characters/node_pose.h"
#include "math/rotation.h"

namespace zalvern::game {

class CharacterAnimator {
 public:
  using Bank = formats::AnimBank;
  using Track = formats::AnimBank::Track;
  using Vec3 = math::Vec3;
  using Mat3 = math::Mat3;
  using Quat = math::Quat;

  static constexpr std::size_t kBlendNodes = 48;
  // fadeFlags bits.
  static constexpr uint32_t kFadeNoRecord = 0x1;
  static constexpr uint32_t kFadeRootRateSetup = 0x2;
  static constexpr uint32_t kFadeFromRecord = 0x8;

  struct AimInput {
    float vertical = 0.0f;       // radians
    float horizontal = 0.0f;     // radians
    float overlayWeight = 0.0f;  // 0..1
    Bank const* overlay = nullptr;
  };

  explicit CharacterAnimator(formats::ThreeDoModel const* characterModel);

  // Move-graph operations.
  float setAnimation(Bank const* bank, int step);
  uint32_t frameCount(Bank const* bank) const;
  bool blendTo(Bank const* from, float fromFrame, Bank const* to, float toFrame, uint32_t length);
  bool finishAnimation(bool callbackOnly, Vec3& motion, std::function<void()> const& callback);
  bool advanceTo(float to, bool zeroMotion, float stepLength, int motionMode,
                 std::function<void(Vec3 const&)> const& callback, float& next);
  bool advanceWithRootMotion(float to, bool zeroMotion, float stepLength, bool callbackOnly, Vec3& motion,
                             float& next, std::function<void()> const& callback);

  // Direct operations.
  Vec3 start(Bank const* bank);
  bool play(Bank const* bank, float rewind);
  bool playGroup(Bank const* bank, int group, float rewind);
  bool advance(float from, float to, Vec3& motion);
  bool advanceAiming(float from, float to, AimInput const& aim, Vec3& motion);
  bool rootMotion(Bank const* bank, float from, float to, Vec3& motion);
  bool gridRootMotion(Bank const* bank, float from, float to, Vec3& motion);
  void currentRootMotion(Vec3& motion);
  void setOrientation(Mat3 const& m) { orientation = m; }
  void setTurnAngle(float degrees);
  void setAimAngles(float side, float vertical);
  void resetGridOffsets() { gridOffsets = {1, 1, 1, 1}; }

  // One sample of the range [previousFrame, frame]: the fade, the grid or
  // the plain frame, with its root motion.
  bool sample(Vec3* motion);
  bool sampleAiming(float a, float b, AimInput const& aim, Vec3* motion);

  // The track bound to the model's root node; null when unbound.
  Track const* rootTrack() const;
  bool fading() const { return fadeFrom != nullptr || fadeTo != nullptr; }

  bool isControlled = false;
  formats::ThreeDoModel const* model = nullptr;
  NodePose pose;
  std::span<int32_t const> groupTable;
  Mat3 orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Bank const* current = nullptr;
  float frame = 0.0f;
  float previousFrame = 0.0f;
  float stepFrames = 0.0f;
  int32_t frameStep = 0;
  bool gridMode = false;
  std::array<int32_t, 2> gridWeights{};
  std::array<uint16_t, 4> gridOffsets{};
  Bank const* fadeFrom = nullptr;
  Bank const* fadeTo = nullptr;
  float fadeWeight = 0.0f;
  float fadeFromFrame = 0.0f;
  float fadeToFrame = 0.0f;
  float fadeLength = 0.0f;
  std::array<Quat, kBlendNodes> lastBlend;
  uint32_t fadeFlags = 0;
  float fadeRootBase = 0.0f;
  float fadeElapsed = 0.0f;
  float fadeRootRate = 0.0f;

 private:
  using Binder = void (CharacterAnimator::*)(Bank const*);
  bool startPlaying(Bank const* bank, float rewind, Binder bind);
  void bindAll(Bank const* bank) { pose.bindTracks(bank); }
  void bindGroupZero(Bank const* bank) { pose.bindGroupTracks(bank, groupTable, 0); }

  bool rootHasParent() const;
  bool blendStep(float a, float b, Vec3* motion);
  // The cross-faded rotation of one node (steps shared by the fade and the
  // aim sampling); false when the node lost its track.
  void blendNode(std::size_t node, unsigned weight);
  bool blendRootMotion(Track const* track, float frames, Vec3* motion);
  void gridSample(Track const* track, float a, float b, Vec3* motion);
  void aimNode(std::size_t node, Track const& track, AimInput const& aim);
  void resampleGrid();
  // (frames - frameStep + 1) / frameStep + 1, in unsigned arithmetic.
  uint32_t subAnimationStride() const;
};

}  // namespace zalvern::game
