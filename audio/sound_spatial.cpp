// The listener and the once-per-step spatial update of the play instances.
#include <algorithm>
#include <cmath>

#include "audio/sound_device.h"

namespace zalvern::audio {
namespace {

using Vec = std::array<float, 3>;

// Squares in float, so a component beyond about 1.8e19 overflows to infinity; the callers test the
// result with isfinite.
float length(Vec const& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec cross(Vec const& a, Vec const& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

bool isSpatialLevel(int32_t volume) { return volume >= -10000 && volume <= 0; }

// trunc(value) when that lies in [low, high]; nothing otherwise, so that no
// NaN or huge value ever reaches an integer conversion.
std::optional<int64_t> truncatedIn(double value, int64_t low, int64_t high) {
  double const t = std::trunc(value);
  // Written as a negated test because each comparison with NaN is false: NaN fails it and returns
  // nothing, where t < low || t > high would let it through to the cast.
  if (!(t >= double(low) && t <= double(high))) return std::nullopt;
  return static_cast<int64_t>(t);
}

}  // namespace

// Gain and pan factor go back to neutral because updateDirectional does not write them: what
// updatePositional last stored would otherwise stay on the slot in mode 0.
void SoundDevice::setSpatialMode(uint8_t mode) {
  std::lock_guard lock(mutex_);
  spatialMode_ = mode;
  for (Instance& instance : instances_) {
    if (!instance.slot.loaded) continue;
    instance.slot.gain = 1.0f;
    instance.slot.panFactor = 0.0f;
  }
}

void SoundDevice::setListener(Listener const& listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
  float const len = length(listener.front);
  // A front vector that is too short or not finite becomes zero, which makes updateDirectional
  // treat a finite emitter as neither beside nor ahead. The raw vector stays in listener_ for
  // updatePositional, which divides by the length itself.
  if (len > 0.0001f && std::isfinite(len)) {
    frontNormalised_ = {listener.front[0] / len, listener.front[1] / len, listener.front[2] / len};
  } else {
    frontNormalised_ = {0.0f, 0.0f, 0.0f};
  }
}

std::array<float, 3> SoundDevice::listenerPosition() {
  std::lock_guard lock(mutex_);
  return listener_.position;
}

// The lock covers the whole pass, as the helpers take none themselves. Placement comes before
// startOrFree, so a pending instance has its gain and pan before it is marked as playing.
// Instances without placement still reach startOrFree.
void SoundDevice::updateSpatial() {
  std::lock_guard lock(mutex_);
  for (Instance& instance : instances_) {
    if (!instance.slot.loaded) continue;
    if (spatialMode_ != 0) {
      if (instance.slot.positional) updatePositional(instance);
    } else if (!(instance.flags & kNotPositional)) {
      updateDirectional(instance);
    }
    startOrFree(instance);
  }
}

// Spatial mode 1: a distance gain that never falls below min / max, and a pan
// direction from the listener's right-hand axis.
void SoundDevice::updatePositional(Instance& instance) {
  Emitter const& e = instance.emitter;
  Vec const d{e.position[0] - listener_.position[0], e.position[1] - listener_.position[1],
              e.position[2] - listener_.position[2]};
  float const dist = length(d);
  Slot& slot = instance.slot;
  if (!std::isfinite(dist)) {
    slot.gain = 0.0f;
    slot.panFactor = 0.0f;
    return;
  }
  float const m = e.minDistance > 0.0f ? e.minDistance : 1.0f;
  // With min 2 and max 10, distance 5 gives 2 / 5 = 0.4 and distance 50 gives 2 / 10 = 0.2, the
  // floor. A max below min is raised to min, which keeps the gain at 1.
  slot.gain = dist <= m ? 1.0f : m / std::min(std::max(m, e.maxDistance), dist);
  Vec const r = cross(listener_.up, listener_.front);
  float const rLength = length(r);
  float pan = 0.0f;
  // Parallel up and front vectors, or an emitter on top of the listener, define no side, so the
  // pan stays centred and nothing is divided by zero.
  if (rLength > 0.000001f && dist > 0.0001f) {
    pan = (r[0] * d[0] + r[1] * d[1] + r[2] * d[2]) / (dist * rLength);
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  }
  slot.panFactor = pan;
  if (!std::isfinite(slot.gain)) slot.gain = 0.0f;
}

// Spatial mode 0: volume, pan and a Doppler rate in the device's own levels.
void SoundDevice::updateDirectional(Instance& instance) {
  Emitter const& e = instance.emitter;
  double const d[3] = {double(e.position[0]) - listener_.position[0], double(e.position[1]) - listener_.position[1],
                       double(e.position[2]) - listener_.position[2]};
  double const dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double const dist = std::sqrt(dist2);
  double u[3] = {0.0, 0.0, 0.0};
  if (dist > 0.0001) {
    for (int k = 0; k < 3; ++k) u[k] = d[k] / dist;
  }
  auto const& n = frontNormalised_;
  // Uses only x and z, taking y as the up axis and ignoring the listener's up vector. Front (0, 0,
  // 1) with an emitter towards (1, 0, 0) gives side 1 and ahead 0.
  double const side = n[2] * u[0] - n[0] * u[2];
  double const ahead = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];

  double const min2 = double(e.minDistance) * e.minDistance;
  double const max2 = double(e.maxDistance) * e.maxDistance;
  double w = 0.0;
  // Negated so that a NaN distance enters the branch, where std::max returns its first argument
  // and w ends at -10000.
  if (!(dist2 < min2)) {
    // The range is tested before it divides: with max at or below min there is
    // no fall-off zone, and the distance adds no attenuation (as in mode 1).
    double const range = max2 - min2;
    double const falloff = range > 0.0 ? 5000.0 * (1.0 + std::fabs(side)) * (dist2 - min2) / range : 0.0;
    // With min 0, max 10 and a squared distance of 50, an emitter straight ahead gets 1000 - 2500
    // = -1500 and one directly to the side gets -5000.
    w = std::max(-10000.0, 1000.0 * ahead - falloff);
  }

  Slot& slot = instance.slot;
  // A last distance of -1 marks an instance not measured yet, which gets no shift. Otherwise delta
  // is positive when the emitter has come closer, and that raises the rate.
  double const delta = instance.lastDistance == -1.0f ? 0.0 : double(instance.lastDistance) - dist;
  instance.lastDistance = static_cast<float>(dist);
  double const rate = double(instance.baseRate) * (delta + double(428.99997f)) * double(0.0023310024f);
  // Results from 1 to 99 or outside 0 to 100000 are dropped, and the slot keeps its previous
  // override.
  if (auto const r = truncatedIn(rate, 0, 100000); r && (*r == 0 || *r >= 100)) {
    slot.rateOverride = static_cast<uint32_t>(*r);
  }
  if (auto const p = truncatedIn(4000.0 * side, -10000, 10000)) slot.pan = static_cast<int32_t>(*p);
  if (auto const v = truncatedIn(std::max(-10000.0, instanceAttenuation_ + w), -10000, 0)) {
    slot.volume = static_cast<int32_t>(*v);
  }
}

// Expects the caller to hold the mutex. Clearing the pending flag makes the start happen once:
// when the slot is later found not playing, the instance is freed unless it is paused.
void SoundDevice::startOrFree(Instance& instance) {
  Slot& slot = instance.slot;
  if (slot.playing) return;
  if (instance.flags & kStartPending) {
    if (isSpatialLevel(instanceAttenuation_)) slot.volume = instanceAttenuation_;
    slot.playing = true;
    slot.loop = (instance.flags & kLoopFlag) != 0;
    instance.flags &= ~kStartPending;
  } else if (!(instance.flags & kPaused)) {
    freeInstance(instance);
  }
}

}  // namespace zalvern::audio
