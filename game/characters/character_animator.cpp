/*
 * Plays animation banks on the nodes of a model: tracks are bound to the pose, their rotations
 * sampled or cross-faded, and the root's movement between previousFrame and frame is worked out.
 * The move-graph operations keep a clock and hand the next frame back through a reference, while
 * the direct ones take their range from the caller. Both groups share the pose, the orientation
 * and the fade fields. In sample() a fade takes precedence over the grid, and the grid over the
 * plain frame. Fades can record their result in lastBlend, from which a later fade without a
 * source bank starts.
 */
#include "game/characters/character_animator.h"

#include <algorithm>
#include <cmath>

namespace zalvern::game {

namespace {

constexpr math::Mat3 kAnimatorIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// Scalar part first. It serves where no key can be read, for example as the content of lastBlend
// before a fade has recorded anything.
constexpr math::Quat kAnimatorIdentityQuat{1, 0, 0, 0};

// trunc(value) clamped into [low, high]; NaN gives low.
int32_t truncClamped(double value, int32_t low, int32_t high) {
  // The test is negated because NaN fails every comparison; written as value <= low it would let
  // NaN through to the cast, which is undefined for it.
  if (!(value > low)) return low;
  if (value >= high) return high;
  return static_cast<int32_t>(value);
}

// The fade weight in 1/256 units as the blends use it: trunc(w x 255), at
// least 0 (and at most 256).
unsigned blendWeight(float fadeWeight) {
  // A fadeWeight of 0.5 gives 127.5 and so 127; 1.0 gives 255, one step short of the full 256,
  // which takes a weight of about 1.004.
  return static_cast<unsigned>(truncClamped(static_cast<double>(fadeWeight * 255.0f), 0, 256));
}

// Sum of the y of a track's own translation keys 1..count, in double.
double sumRootHeight(formats::AnimBank::Track const& track, int64_t count) {
  double sum = 0.0;
  // Key 0 stays out of the sum, and a count past the last key is cut to that key. Without keys,
  // last is -1, the loop does not run and the sum is 0.
  int64_t const last = std::min<int64_t>(count, static_cast<int64_t>(track.translations.size()) - 1);
  for (int64_t k = 1; k <= last; ++k) sum += track.translations[static_cast<std::size_t>(k)][1];
  return sum;
}

// Bounds the frame before the cast, because converting a float outside the range of int64_t is
// undefined. NaN fails the first test and gives -1000000000, which sums no keys in sumRootHeight.
int64_t truncFrame(float x) {
  if (!(x > -1e9f)) return -1000000000;
  if (x > 1e9f) return 1000000000;
  return static_cast<int64_t>(x);
}

}  // namespace

CharacterAnimator::CharacterAnimator(formats::ThreeDoModel const* characterModel)
    : model(characterModel), pose(characterModel) {
  lastBlend.fill(kAnimatorIdentityQuat);
}

// The result can be null even with a valid model, since the node may have no track bound or
// blendNode may have dropped it. Callers fetch it again after blending for that reason.
CharacterAnimator::Track const* CharacterAnimator::rootTrack() const {
  if (model == nullptr || model->topNode < 0 || static_cast<std::size_t>(model->topNode) >= pose.tracks.size()) {
    return nullptr;
  }
  return pose.tracks[static_cast<std::size_t>(model->topNode)];
}

// Needs a model with a valid topNode and checks neither; blendStep and sampleAiming call it after
// rootTrack() has returned a track, which proves both.
bool CharacterAnimator::rootHasParent() const {
  return model->nodes[static_cast<std::size_t>(model->topNode)].parent >= 0;
}

// --- Building blocks ---------------------------------------------------------

bool CharacterAnimator::sample(Vec3* motion) {
  // Motion is cleared first, so a sample that fails below reports no movement instead of the
  // caller's old value.
  if (motion != nullptr) *motion = {0.0f, 0.0f, 0.0f};
  if (current == nullptr) return false;
  if (fading()) {
    fadeWeight = frame / fadeLength;
    return blendStep(previousFrame, frame, motion);
  }
  Track const* root = rootTrack();
  // A frame past the end of the bank or a range running backwards is refused and leaves the pose
  // as it was. The fade above skips this test because its frames count along fadeLength, not along
  // the bank.
  if (root == nullptr || frame > static_cast<float>(current->frameCount) || previousFrame > frame) return false;
  if (gridMode) {
    gridSample(root, previousFrame, frame, motion);
  } else {
    pose.sampleFrame(frame);
    if (motion != nullptr) *motion = integrateRootMotion(root, &orientation, previousFrame, frame);
  }
  return true;
}

// Blends from one of three starts to the bound track's key at fadeToFrame: the matching key of
// fadeFrom, the recorded rotation of the node id, or identity for ids of kBlendNodes and above.
// The caller makes sure that the node has a track.
void CharacterAnimator::blendNode(std::size_t i, unsigned weight) {
  Track const* track = pose.tracks[i];
  uint32_t const id = model->nodes[i].id;
  Track const* source = nullptr;
  if (fadeFrom != nullptr) {
    source = fadeFrom->findTrack(track->id);
    if (source == nullptr) {
      // A node that the source bank does not animate loses its track for the rest of the fade, not
      // just for this step. Later steps skip it, and it stays at identity until tracks are bound
      // again.
      pose.tracks[i] = nullptr;
      pose.rotations[i] = kAnimatorIdentity;
      return;
    }
  }
  Quat const to = clampedRotationKey(*track, truncFrame(fadeToFrame));
  Quat from = kAnimatorIdentityQuat;
  if (source != nullptr) from = clampedRotationKey(*source, truncFrame(fadeFromFrame));
  else if (id < kBlendNodes) from = lastBlend[id];
  Quat const q = math::slerpQuaternions(from, to, weight);
  // The record is keyed by node id, not by node index. While kFadeNoRecord is set it stays
  // untouched, so a fade that starts from it keeps the same starting pose on every step.
  if (!(fadeFlags & kFadeNoRecord) && id < kBlendNodes) lastBlend[id] = q;
  pose.rotations[i] = math::quaternionToMatrix(q);
}

bool CharacterAnimator::blendStep(float a, float b, Vec3* motion) {
  Track const* root = rootTrack();
  if (root == nullptr) return false;
  unsigned const w = blendWeight(fadeWeight);
  for (std::size_t i = 0; i < pose.tracks.size(); ++i) {
    if (pose.tracks[i] != nullptr) blendNode(i, w);
  }
  // The root may have lost its track above.
  if (motion != nullptr && !rootHasParent()) blendRootMotion(rootTrack(), b - a, motion);
  return true;
}

// During a fade the root moves along y at a constant rate instead of following its keys. The rate
// is set up once, when a flag asks for it, and later calls multiply it by the frames passed. A
// source bank without the root's track fails while such a flag is pending.
bool CharacterAnimator::blendRootMotion(Track const* track, float frames, Vec3* motion) {
  if (track == nullptr || track->translations.empty()) return false;
  if (fadeFlags & (kFadeRootRateSetup | kFadeFromRecord)) {
    Track const* source = fadeFrom != nullptr ? fadeFrom->findTrack(track->id) : nullptr;
    if (source == nullptr) return false;
    double const a = sumRootHeight((fadeFlags & kFadeRootRateSetup) ? *track : *source, truncFrame(fadeToFrame));
    if (fadeFlags & kFadeRootRateSetup) {
      double const b = sumRootHeight(*source, truncFrame(fadeFromFrame));
      fadeFlags &= ~kFadeRootRateSetup;
      fadeRootBase = static_cast<float>(b);
      // The rate spreads the height difference between the two ends over the fade: a = 12, b = 2
      // and a fadeLength of 5 give 2 per frame. Clearing the flag above keeps later steps from
      // computing it again.
      fadeRootRate = static_cast<float>((a - b) / fadeLength);
    }
    if (fadeFlags & kFadeFromRecord) {
      double const reached = static_cast<double>(fadeRootRate) * fadeElapsed + fadeRootBase;
      // Rebases the rate on the height already reached. With a base of 2, a rate of 2 and 3 frames
      // elapsed, 8 is reached; a target of 20 over 4 new frames then gives a rate of 3.
      fadeRootRate = static_cast<float>((a - reached) / fadeLength);
    }
  }
  if (motion != nullptr) {
    *motion = {0.0f, static_cast<float>(static_cast<double>(frames) * fadeRootRate * orientation[4]), 0.0f};
  }
  return true;
}

// The pose blends the rotations of the four sub-animations itself; the root motion is blended here
// with the same weights. Corners 0 and 1 form one edge and 3 and 2 the other, so wx = 64 takes a
// quarter of corner 1 and three quarters of corner 0, and wy then mixes the two edges.
void CharacterAnimator::gridSample(Track const* track, float a, float b, Vec3* motion) {
  pose.sampleGrid(b, gridWeights[0], gridWeights[1], gridOffsets);
  if (motion == nullptr) return;
  std::array<Vec3, 4> r;
  for (std::size_t k = 0; k < 4; ++k) {
    r[k] = integrateRootMotion(track, &orientation, a + gridOffsets[k], b + gridOffsets[k]);
  }
  double const wx = std::abs(static_cast<double>(gridWeights[0]));
  double const wy = std::abs(static_cast<double>(gridWeights[1]));
  for (std::size_t axis = 0; axis < 3; ++axis) {
    float const first = static_cast<float>((r[1][axis] * wx + r[0][axis] * (256.0 - wx)) / 256.0);
    float const second = static_cast<float>((r[2][axis] * wx + r[3][axis] * (256.0 - wx)) / 256.0);
    (*motion)[axis] = static_cast<float>((first * (256.0 - wy) + second * wy) / 256.0);
  }
}

// Shows new weights and offsets at frame 1 at once, without waiting for the next sample. Nothing
// happens when no bank, root track or frame is there.
void CharacterAnimator::resampleGrid() {
  if (current != nullptr && rootTrack() != nullptr && current->frameCount >= 1) {
    pose.sampleGrid(1.0f, gridWeights[0], gridWeights[1], gridOffsets);
  }
}

// The distance in keys between the starts of two sub-animations, one more than the frames that
// each of them plays: 98 frames in 9 steps give 90 / 9 + 1 = 11. frameStep must not be 0, which
// both callers check.
uint32_t CharacterAnimator::subAnimationStride() const {
  uint32_t const step = static_cast<uint32_t>(frameStep);
  return (current->frameCount - step + 1u) / step + 1u;
}

// --- Move-graph operations ---------------------------------------------------

float CharacterAnimator::setAnimation(Bank const* bank, int step) {
  fadeTo = fadeFrom = nullptr;
  fadeLength = 0.0f;
  frameStep = step > 1 ? step : 0;
  previousFrame = 0.0f;
  gridMode = step > 1;
  pose.bindTracks(bank);
  current = bank;
  uint32_t const frames = bank != nullptr ? bank->frameCount : 0;
  stepFrames = step > 1 ? static_cast<float>(static_cast<int64_t>(frames) - step + 1) / static_cast<float>(step)
                        : static_cast<float>(frames);
  return stepFrames;
}

// Divides by the stored frameStep, not by one belonging to the given bank, so the answer fits a
// grid bank after setAnimation has been called for it. The fraction is cut: 92 / 9 gives 10.
uint32_t CharacterAnimator::frameCount(Bank const* bank) const {
  if (bank == nullptr) return 0;
  if (frameStep < 2) return bank->frameCount;
  return static_cast<uint32_t>((static_cast<int64_t>(bank->frameCount) - frameStep + 1) / frameStep);
}

// Prepares a fade of the given number of frames; sample() then moves it along. A length of 0
// switches at once and also ends grid mode. A null target is refused before any state changes.
bool CharacterAnimator::blendTo(Bank const* from, float fromFrame, Bank const* to, float toFrame, uint32_t length) {
  if (to == nullptr) return false;
  if (length == 0) {
    fadeTo = fadeFrom = nullptr;
    fadeLength = 0.0f;
    frameStep = 0;
    gridMode = false;
    previousFrame = 0.0f;
    pose.bindTracks(to);
    current = to;
    stepFrames = static_cast<float>(to->frameCount);
    return true;
  }
  fadeToFrame = toFrame;
  fadeTo = to;
  fadeLength = static_cast<float>(length);
  if (from != nullptr) {
    // Recording is switched on again, so that the poses of this fade can be the start of a later
    // one, and the root rate is requested for the first step.
    fadeFlags = (fadeFlags & ~kFadeNoRecord) | kFadeRootRateSetup;
    fadeElapsed = 0.0f;
  } else {
    // Fading from the recorded pose: settle the running state once more
    // (the previous source still in place) without recording it.
    fadeFlags |= kFadeNoRecord | kFadeFromRecord;
    fadeElapsed = previousFrame;
    // The motion is thrown away, but it has to be passed: with a null pointer blendStep would skip
    // blendRootMotion and the rate would keep its old value.
    Vec3 scratch{};
    if (!blendStep(previousFrame, frame, &scratch)) return false;
    // kFadeNoRecord stays set for the whole fade, while the rate has been rebased once and must
    // not be rebased on later steps.
    fadeFlags &= ~kFadeFromRecord;
  }
  fadeFromFrame = fromFrame;
  fadeFrom = from;
  previousFrame = 0.0f;
  // Binding waits until here because the settling step above still needs the tracks of the
  // previous animation.
  pose.bindTracks(to);
  current = to;
  return true;
}

// Takes the animation from previousFrame to its last frame and returns the motion left over. With
// callbackOnly the pose is not sampled and the motion stays zero. If sampling fails, previousFrame
// keeps its value.
bool CharacterAnimator::finishAnimation(bool callbackOnly, Vec3& motion, std::function<void()> const& callback) {
  motion = {0.0f, 0.0f, 0.0f};
  frame = stepFrames;
  if (callbackOnly) {
    if (callback) callback();
    previousFrame = frame;
    return true;
  }
  if (fading()) frame = fadeLength;
  else if (frameStep < 2 && current != nullptr) frame = static_cast<float>(current->frameCount);
  if (!sample(&motion)) return false;
  previousFrame = frame;
  return true;
}

// Moves the clock to `to`, but at least to frame 1, and returns the following frame in next. Mode
// 2 samples the whole range at once, mode 1 goes frame by frame, and other modes move the clock
// without touching the pose.
bool CharacterAnimator::advanceTo(float to, bool zeroMotion, float stepLength, int motionMode,
                                  std::function<void(Vec3 const&)> const& callback, float& next) {
  frame = std::max(1.0f, to);
  if (fadeLength != 0.0f) fadeWeight = frame / fadeLength;
  auto deliver = [&](Vec3 m) {
    if (zeroMotion) m[0] = m[2] = 0.0f;
    if (callback) callback(m);
  };
  if (motionMode == 2) {
    Vec3 m{};
    if (!sample(&m)) return false;
    deliver(m);
  } else if (motionMode == 1) {
    Vec3 m{};
    float f = previousFrame;
    for (;;) {
      // Steps are at most one frame long: from 1.5 to 4 the callback gets the motion up to 2.5,
      // 3.5 and 4.
      float const g = std::min(frame, f + 1.0f);
      if (fading()) {
        fadeWeight = g / fadeLength;
        blendStep(f, g, &m);
      } else {
        Track const* root = rootTrack();
        if (current != nullptr && root != nullptr && g <= static_cast<float>(current->frameCount) && f <= g) {
          pose.sampleFrame(g);
          m = integrateRootMotion(root, &orientation, f, g);
        }
      }
      deliver(m);
      // A frame count so large that f + 1 == f would not advance: stop.
      if (!(g < frame) || !(g > f)) break;
      f = g;
    }
  }
  previousFrame = frame;
  frame = frame + stepLength;
  next = frame;
  return true;
}

bool CharacterAnimator::advanceWithRootMotion(float to, bool zeroMotion, float stepLength, bool callbackOnly,
                                              Vec3& motion, float& next, std::function<void()> const& callback) {
  motion = {0.0f, 0.0f, 0.0f};
  frame = std::max(1.0f, to);
  if (fadeLength != 0.0f) fadeWeight = frame / fadeLength;
  if (callbackOnly) {
    if (callback) callback();
  } else {
    if (!sample(&motion)) return false;
    if (zeroMotion) motion[0] = motion[2] = 0.0f;
  }
  // previousFrame takes the frame just shown, before the step length is added, so the next range
  // joins on without a gap.
  previousFrame = frame;
  frame += stepLength;
  next = frame;
  return true;
}

// --- Direct operations -------------------------------------------------------

CharacterAnimator::Vec3 CharacterAnimator::start(Bank const* bank) {
  fadeFrom = fadeTo = nullptr;
  pose.bindTracks(bank);
  current = bank;
  frame = 1.0f;
  previousFrame = 0.0f;
  Vec3 motion{};
  sample(&motion);
  return motion;
}

// Binds first in every case, then either starts a five-frame fade and returns true, or cuts and
// returns false. It cuts when nothing was playing, when controlled, when a fade was already
// running, or when the track counts differ. Playing the current bank again leaves its fade state
// alone.
bool CharacterAnimator::startPlaying(Bank const* bank, float rewind, Binder bind) {
  bool const wasFading = fadeFrom != nullptr && fadeTo != nullptr;
  (this->*bind)(bank);
  if (current == nullptr || isControlled) {
    fadeFrom = fadeTo = nullptr;
    current = bank;
    return false;
  }
  if (bank == current) return false;
  if (wasFading || bank == nullptr || bank->tracks.size() != current->tracks.size()) {
    fadeFlags = 0;
    fadeFrom = fadeTo = nullptr;
    current = bank;
    return false;
  }
  Bank const* old = current;
  fadeFrom = old;
  fadeTo = current = bank;
  fadeFlags = kFadeRootRateSetup;
  fadeToFrame = 1.0f;
  fadeLength = 5.0f;
  fadeElapsed = 0.0f;
  fadeWeight = 0.0f;
  // The old animation is held at one frame during the fade: at frame 12 with a rewind of 1 it is
  // 11, or 8 if the old bank has 8 frames.
  fadeFromFrame = std::min(static_cast<float>(old->frameCount), std::max(1.0f, frame - rewind));
  return true;
}

bool CharacterAnimator::play(Bank const* bank, float rewind) {
  return startPlaying(bank, rewind, &CharacterAnimator::bindAll);
}

bool CharacterAnimator::playGroup(Bank const* bank, int group, float rewind) {
  if (group == 0) return startPlaying(bank, rewind, &CharacterAnimator::bindGroupZero);
  // Other groups just rebind their own tracks; current keeps its bank, so the frame limits still
  // come from the animation already playing.
  pose.bindGroupTracks(bank, groupTable, group);
  if (current == nullptr) fadeFrom = fadeTo = nullptr;
  return false;
}

// Returns true while the fade runs. Once `to` reaches fadeLength the fade ends and the new
// animation starts with the range 0 to 1, whatever was passed, so the caller has to restart its
// own count when the result turns false.
bool CharacterAnimator::advance(float from, float to, Vec3& motion) {
  if (fadeFrom != nullptr && fadeTo != nullptr && !isControlled) {
    if (to < fadeLength) {
      fadeElapsed = frame = to;
      fadeWeight = to / fadeLength;
      previousFrame = from;
      blendStep(from, to, &motion);
      return true;
    }
    fadeFrom = fadeTo = nullptr;
    from = 0.0f;
    to = 1.0f;
  }
  frame = to;
  previousFrame = from;
  sample(&motion);
  return false;
}

bool CharacterAnimator::advanceAiming(float from, float to, AimInput const& aim, Vec3& motion) {
  bool running = false;
  if (fadeFrom != nullptr && fadeTo != nullptr && !isControlled) {
    if (to < fadeLength) {
      fadeElapsed = to;
      fadeWeight = to / fadeLength;
      running = true;
    } else {
      fadeFrom = fadeTo = nullptr;
      from = 0.0f;
      to = 1.0f;
    }
  }
  frame = to;
  previousFrame = from;
  sampleAiming(from, to, aim, &motion);
  return running;
}

void CharacterAnimator::aimNode(std::size_t i, Track const& track, AimInput const& aim) {
  double const e = std::sin(static_cast<double>(aim.vertical));
  double const f = std::sin(static_cast<double>(aim.horizontal));
  constexpr double kLimit = 0.7070000171661377;
  // Grid keys P, Q, R, S by vertical class and side.
  static constexpr std::array<std::array<uint8_t, 4>, 8> kGrid{{
      {11, 3, 4, 13}, {11, 6, 4, 5},    // above the limit
      {1, 2, 11, 3}, {1, 7, 11, 6},     // up to the limit
      {1, 2, 12, 10}, {1, 7, 12, 8},    // down to the limit
      {12, 10, 9, 14}, {12, 8, 9, 15},  // below the limit
  }};
  // Rows come in pairs, the second of each for a sine of the horizontal angle at or below 0. For
  // vertical 0.5 and horizontal -0.2 the sine 0.479 picks row 2 and the side makes it 3: keys 1,
  // 7, 11 and 6, with h = 97 and v = 183.
  std::size_t row = e > kLimit ? 0 : e > 0.0 ? 2 : e >= -kLimit ? 4 : 6;
  if (!(f > 0.0)) row += 1;
  auto key = [&](uint8_t n) { return clampedRotationKey(track, n); };
  // 256 steps stand for 30 degrees across and 40 degrees up or down.
  auto step = [](double value) {
    int32_t s = truncClamped(std::fabs(value), 0, 1024);
    // Past one cell the count goes on in the next: 300 becomes 44, whereas exactly 256 stays at
    // the far edge. 600 leaves 344, which is capped at 256.
    if (s > 256) s -= 256;
    return static_cast<unsigned>(std::min(s, 256));
  };
  unsigned const h = step(static_cast<double>(aim.horizontal * 488.924f));
  unsigned const v = step(static_cast<double>(aim.vertical * 366.693f));
  auto const& g = kGrid[row];
  Quat const u = math::slerpQuaternions(key(g[0]), key(g[1]), h);
  Quat const w = math::slerpQuaternions(key(g[2]), key(g[3]), h);
  Quat r = math::slerpQuaternions(u, w, v);
  if (aim.overlay != nullptr) {
    Track const* overlay = aim.overlay->findTrack(model->nodes[i].id);
    // An overlay bank without this node's track pulls the node towards identity by the overlay
    // weight instead of leaving the aimed rotation alone.
    Quat const o = overlay != nullptr ? clampedRotationKey(*overlay, 1) : kAnimatorIdentityQuat;
    unsigned const weight =
        static_cast<unsigned>(truncClamped(static_cast<double>(aim.overlayWeight * 256.0f), 0, 256));
    r = math::slerpQuaternions(r, o, weight);
  }
  pose.rotations[i] = math::quaternionToMatrix(r);
}

bool CharacterAnimator::sampleAiming(float a, float b, AimInput const& aim, Vec3* motion) {
  Track const* root = rootTrack();
  if (root == nullptr || a > b) return false;
  bool const blending = fadeFrom != nullptr && fadeTo != nullptr;
  unsigned const w = blendWeight(fadeWeight);
  // Plain nodes show a whole key without interpolation: b = 2.7 shows key 2. The lower limit of 1
  // keeps key 0 out of the pose.
  int64_t const shown = truncFrame(std::max(1.0f, b));
  for (std::size_t i = 0; i < pose.tracks.size(); ++i) {
    uint32_t const id = model->nodes[i].id;
    if (id == kNoTrackId) continue;
    Track const* track = pose.tracks[i];
    if (track == nullptr) {
      pose.rotations[i] = kAnimatorIdentity;
    } else if (id < groupTable.size() && groupTable[id] != 0) {
      aimNode(i, *track, aim);
    } else if (blending) {
      blendNode(i, w);
    } else if (shown < static_cast<int64_t>(track->rotations.size())) {
      pose.rotations[i] = math::quaternionToMatrix(track->rotations[static_cast<std::size_t>(shown)]);
    }
  }
  if (motion != nullptr && !rootHasParent()) {
    if (blending) blendRootMotion(rootTrack(), b - a, motion);
    else *motion = integrateRootMotion(root, &orientation, a, b);
  }
  return true;
}

// The bank supplies just the frame limit. Pose and motion come from the tracks already bound, so
// they should be those of the same bank. On failure motion is left as it was.
bool CharacterAnimator::rootMotion(Bank const* bank, float a, float b, Vec3& motion) {
  Track const* root = rootTrack();
  if (root == nullptr || bank == nullptr || b > static_cast<float>(bank->frameCount) || a > b) return false;
  pose.sampleFrame(b);
  motion = integrateRootMotion(root, &orientation, a, b);
  return true;
}

bool CharacterAnimator::gridRootMotion(Bank const* bank, float a, float b, Vec3& motion) {
  motion = {0.0f, 0.0f, 0.0f};
  Track const* root = rootTrack();
  if (root == nullptr || bank == nullptr || b > static_cast<float>(bank->frameCount) || a > b) return false;
  gridSample(root, a, b, &motion);
  return true;
}

// Computes the motion of the range already shown, without sampling the pose or moving the clock.
void CharacterAnimator::currentRootMotion(Vec3& motion) {
  if (model == nullptr || model->topNode < 0) return;
  if (fadeFrom != nullptr) {
    fadeWeight = fadeElapsed / fadeLength;
    blendRootMotion(rootTrack(), frame - previousFrame, &motion);
  } else if (Track const* root = rootTrack()) {
    motion = integrateRootMotion(root, &orientation, previousFrame, frame);
  }
}

// Mixes two directional sub-animations. At 120 degrees c is 5 and b is 60, so the weight is 170 of
// 256 for sub-animation 1 and the rest goes to number 5. At 90 degrees the near one stands alone,
// at 0 or 180 the far one.
void CharacterAnimator::setTurnAngle(float x) {
  if (current == nullptr || frameStep == 0) return;
  uint32_t const stride = subAnimationStride();
  int c = 0;
  float b = 0.0f;
  if (x >= 0.0f && x <= 90.0f) {
    c = 3;
    b = x;
  } else if (x > 90.0f) {
    c = 5;
    b = 180.0f - x;
  } else if (x >= -90.0f) {
    c = 2;
    b = x;
  } else {
    c = 4;
    b = x + 180.0f;
  }
  // 256 steps per 90 degrees.
  float const scaled = static_cast<float>(b * 256.0f) * 0.011111111f;
  gridWeights = {truncClamped(std::fabs(static_cast<double>(scaled)), 0, 256), 0};
  auto const far = static_cast<uint16_t>(static_cast<uint32_t>(c) * stride);
  auto const near = static_cast<uint16_t>(x >= 0.0f ? stride : 0u);
  // Both edges hold the same pair, in the corner order that gridSample expects, so the zero second
  // weight loses nothing.
  gridOffsets = {far, near, near, far};
  resampleGrid();
}

void CharacterAnimator::setAimAngles(float side, float vertical) {
  if (current != nullptr && (frameStep == 9 || frameStep == 6)) {
    side = std::clamp(side, -50.0f, 50.0f);
    uint32_t const stride = subAnimationStride();
    auto times = [stride](uint32_t n) { return static_cast<uint16_t>(n * stride); };
    uint32_t const d = side < 0.0f ? 3 : 5;
    uint32_t const sideColumn = side < 0.0f ? 0 : 2;
    int32_t wx = 0;
    if (frameStep == 9) {
      vertical = std::clamp(vertical, -53.0f, 51.0f);
      uint32_t const j = vertical < 0.0f ? 6 : 0;
      uint32_t const k = vertical < 0.0f ? 7 : 1;
      // Corner 0 is the middle sub-animation, 1 lies above or below it, 3 beside it and 2 on the
      // diagonal. With side 20, vertical 30 and a stride of 11 the offsets are 44, 11, 22 and 55,
      // and the weights 150 and 102.
      gridOffsets = {times(4), times(k), times(j + sideColumn), times(d)};
      float const scale = vertical <= 0.0f ? -1.0f / 53.0f : 1.0f / 51.0f;
      wx = truncClamped(static_cast<double>(vertical * 256.0f * scale), -1, 257);
    } else {
      gridOffsets = {times(1), times(4), times(d), times(sideColumn)};
      // With six sub-animations there is no row for negative angles: the value falls below 0 and
      // is clamped, which leaves the first row. The full weight is reached at about 29.5.
      wx = truncClamped(static_cast<double>(vertical * 0.03386666625738144f * 256.0f), -1, 257);
    }
    gridWeights = {std::clamp(wx, 0, 256),
                   std::clamp(truncClamped(std::fabs(static_cast<double>(side * 256.0f * 0.02f)), 0, 257), 0, 256)};
  }
  resampleGrid();
}

}  // namespace zalvern::game
