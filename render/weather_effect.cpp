#include "render/weather_effect.h"

#include <algorithm>
#include <cmath>

namespace zalvern::render {

namespace {

// The roof test looks this far above the eye (5 m; y points down).
constexpr float kRoofHeight = 196.85039f;

constexpr uint32_t kRoofEndMs = 200;
constexpr uint32_t kRampUpMs = 20000;
constexpr uint32_t kRampDownMs = 10000;
constexpr uint32_t kFullMs = 150000;
constexpr int kFullSpreadMs = 60000;
constexpr uint32_t kIdleMs = 480000;
constexpr int kIdleSpreadMs = 360000;

// Sides of the particle boxes.
constexpr int32_t kRainBox = 1000;
constexpr int32_t kSnowBox = 400;
constexpr int32_t kSandBox = 300;

// Rain falls slanted toward +x along (0.5, 0.866, 0): 64 units an update, in
// streaks 12 units long, from a box centred a third of its side ahead.
constexpr double kRainAhead = 333.33333;
constexpr double kStreakX = 6.0;
constexpr double kStreakY = 10.392;
constexpr float kRainStepX = 32.0f;
constexpr float kRainStepY = 55.424f;
constexpr float kRainWrap = 500.0f;

// Flakes drift toward -x and down; a flake is a short segment along +x.
struct FlakeKind {
  int32_t box;
  float speed;
  double length;
};
constexpr FlakeKind kSnow{kSnowBox, 20.0f, 8.0};
constexpr FlakeKind kSand{kSandBox, 30.0f, 15.0};

using Vec3d = std::array<double, 3>;

Vec3d boxCentre(math::Vec3 const& eye, Vec3d const& view, double ahead) {
  return {eye[0] + ahead * view[0], eye[1] + ahead * view[1], eye[2] + ahead * view[2]};
}

// The unit vector from the eye to the target; false when it is not a number
// (the eye on the target, or a position that is not finite).
bool viewDirection(math::Vec3 const& eye, math::Vec3 const& target, Vec3d& out) {
  Vec3d const d{static_cast<double>(target[0]) - eye[0], static_cast<double>(target[1]) - eye[1],
                static_cast<double>(target[2]) - eye[2]};
  double const length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  out = {d[0] / length, d[1] / length, d[2] / length};
  return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]) && std::isfinite(eye[0]) &&
         std::isfinite(eye[1]) && std::isfinite(eye[2]);
}

int32_t particleCount(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, WeatherEffect::kParticles));
}

}  // namespace

uint8_t weatherFlags(int16_t kind) {
  switch (kind) {
    case 1: return kWeatherRain;
    case 2: return kWeatherSnow;
    case 3: return kWeatherSand;
    default: return 0;
  }
}

void WeatherDrawData::clear() {
  streaks.clear();
  flakes.clear();
  sand = false;
  colour = 0;
}

WeatherDrawData& WeatherDrawList::append() {
  if (size_ == records_.size()) records_.emplace_back();
  WeatherDrawData& record = records_[size_++];
  record.clear();
  return record;
}

WeatherDrawData WeatherEffect::update(uint8_t flags, Vec3 const& eye, Vec3 const& target, int controlMode) {
  WeatherDrawData out;
  update(flags, eye, target, controlMode, out);
  return out;
}

void WeatherEffect::update(uint8_t flags, Vec3 const& eye, Vec3 const& target, int controlMode,
                           WeatherDrawData& out) {
  out.clear();
  uint32_t const now = timeMs ? timeMs() : 0u;

  if (segmentHitsScene && segmentHitsScene(eye, {eye[0], eye[1] - kRoofHeight, eye[2]})) {
    if (state == kStarting || state == kFull) {
      state = kEnding;
      duration = kRoofEndMs;
      start = now;
    } else if (state == kIdle) {
      start = now;
    }
  }

  // Without a player, or under water, there is no weather to see: the
  // weather under way ends (the scenario hears of it), and no new weather
  // begins while it stays so: its wait holds, as under a roof.
  if (controlMode == kNoPlayer || controlMode == kModeSwimming) {
    switchOff(now);
    return;
  }

  advanceState(flags, now);
  if (count == 0) return;
  // Without a view direction the segments would not be numbers: none this step.
  Vec3d view{};
  if (!viewDirection(eye, target, view)) return;
  if (flags & kWeatherRain) {
    buildRain(eye, view, out);
  } else if (flags & (kWeatherSnow | kWeatherSand)) {
    buildFlakes(flags, eye, view, out);
  }
}

void WeatherEffect::switchOff(uint32_t now) {
  count = 0;
  if (state == kStarting || state == kFull) {
    if (addZoneToScene) addZoneToScene(kZoneEnds);
  }
  if (state != kIdle) {
    duration = idleWait();
    state = kIdle;
  }
  start = now;
}

uint32_t WeatherEffect::idleWait() {
  return kIdleMs + static_cast<uint32_t>(random.next(kIdleDurationKey) % kIdleSpreadMs);
}

void WeatherEffect::advanceState(uint8_t flags, uint32_t now) {
  // Times are taken in 64 bits: a start and a duration near 2^31 ms neither
  // wrap nor overflow.
  int64_t const elapsed = int64_t{now} - int64_t{start};
  bool const runOut = int64_t{start} + int64_t{duration} < int64_t{now};
  bool const rainOrSand = (flags & (kWeatherRain | kWeatherSand)) != 0;

  switch (state) {
    case kIdle:
      count = 0;
      if (runOut) {
        if (addZoneToScene) addZoneToScene(kZoneBegins);
        duration = kRampUpMs;
        state = kStarting;
        start = now;
      }
      break;
    case kStarting:
      count = particleCount(toIntOrZero(static_cast<double>(elapsed * kParticles) / static_cast<double>(duration)));
      if (runOut) {
        start = now;
        state = kFull;
        duration = kFullMs + static_cast<uint32_t>(random.next(kFullDurationKey) % kFullSpreadMs);
      }
      break;
    case kFull:
      count = kParticles;
      if (rainOrSand && runOut) {
        if (addZoneToScene) addZoneToScene(kZoneEnds);
        duration = kRampDownMs;
        state = kEnding;
        start = now;
      }
      break;
    case kEnding: {
      int32_t side = 0;
      if (rainOrSand) {
        double const left = 1.0 - static_cast<double>(elapsed) / static_cast<double>(duration);
        count = particleCount(toIntOrZero(left * kParticles));
        if (runOut) {
          start = now;
          duration = idleWait();
          state = kIdle;
        }
        side = (flags & kWeatherSand) ? kSandBox : kRainBox;
      } else if (flags & kWeatherSnow) {
        state = kFull;
        side = kSnowBox;
      }
      if (side > 0) placeParticles(side);
      break;
    }
    default:
      break;
  }
}

void WeatherEffect::placeParticles(int32_t side) {
  // Offsets are signed, within +-side/2; a draw outside 0..32767 (an
  // override's) still lands in the box.
  auto offset = [&](uint32_t key) {
    int32_t const draw = random.next(key) % side;
    return static_cast<float>((draw < 0 ? draw + side : draw) - side / 2);
  };
  for (std::size_t i = 0; i < kParticles; ++i) {
    x[i] = offset(kOffsetXKey);
    y[i] = offset(kOffsetYKey);
    z[i] = offset(kOffsetZKey);
  }
}

void WeatherEffect::buildRain(Vec3 const& eye, Vec3d const& view, WeatherDrawData& out) {
  Vec3d const centre = boxCentre(eye, view, kRainAhead);
  std::size_t const drawn = static_cast<std::size_t>(std::clamp(count, 0, kParticles));
  out.streaks.reserve(kParticles);
  for (std::size_t i = 0; i < drawn; ++i) {
    Vec3d const from{centre[0] + x[i], centre[1] + y[i], centre[2] + z[i]};
    out.streaks.push_back({from, {from[0] + kStreakX, from[1] + kStreakY, from[2]}});
    x[i] += kRainStepX;
    y[i] += kRainStepY;
    if (x[i] > kRainWrap) x[i] = -kRainWrap;
    if (y[i] > kRainWrap) y[i] = -kRainWrap;
  }
}

void WeatherEffect::buildFlakes(uint8_t flags, Vec3 const& eye, Vec3d const& view, WeatherDrawData& out) {
  bool const snow = (flags & kWeatherSnow) != 0;
  FlakeKind const& kind = snow ? kSnow : kSand;
  out.sand = !snow;
  Vec3d const centre = boxCentre(eye, view, kind.box / 3.0);
  float const half = static_cast<float>(kind.box / 2);
  float const stepX = -0.866f * kind.speed;
  float const stepY = 0.3f * kind.speed;
  out.flakes.reserve(kParticles);
  for (std::size_t i = 0; i < kParticles; ++i) {
    Vec3d const from{centre[0] + x[i], centre[1] + y[i], centre[2] + z[i]};
    out.flakes.push_back({from, {from[0] + kind.length, from[1], from[2]}});
    x[i] += stepX;
    y[i] += stepY;
    if (x[i] < -half) x[i] = half;
    if (y[i] > half) y[i] = -half;
    if (z[i] > half) z[i] = -half;
  }
}

}  // namespace zalvern::render
