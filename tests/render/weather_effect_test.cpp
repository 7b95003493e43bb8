#include "render/weather_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/scenario/random_stream.h"

namespace zalvern::render {
namespace {

using Vec3 = math::Vec3;

// A camera away from the origin looking along +z.
constexpr Vec3 kEye{1200.0f, -180.0f, -2600.0f};
constexpr Vec3 kTarget{1200.0f, -180.0f, -1600.0f};
constexpr int kWalking = 1;

// An effect on a clock the test sets, recording the zones it adds.
struct Weather {
  Weather() {
    effect.timeMs = [this] { return now; };
    effect.addZoneToScene = [this](int zone) { zones.push_back(zone); };
  }
  WeatherDrawData step(uint8_t flags, unsigned at, int mode = kWalking) {
    now = at;
    return effect.update(flags, kEye, kTarget, mode);
  }

  WeatherEffect effect;
  unsigned now = 0;
  std::vector<int> zones;
};

// Draws answered from a list in turn, their keys recorded.
struct ScriptedDraws {
  int operator()(uint32_t key) {
    keys.push_back(key);
    return values.empty() ? 0 : values[(keys.size() - 1) % values.size()];
  }
  std::vector<int> values;
  std::vector<uint32_t> keys;
};

TEST(WeatherEffect, FlagsOfTheAreasWeatherKind) {
  struct Case {
    int16_t kind;
    uint8_t flags;
  } const cases[] = {{0, 0}, {1, kWeatherRain}, {2, kWeatherSnow}, {3, kWeatherSand}, {4, 0}, {-1, 0}, {0x101, 0}};
  for (Case const& c : cases) EXPECT_EQ(weatherFlags(c.kind), c.flags) << c.kind;
}

TEST(WeatherEffect, ToIntOrZero) {
  struct Case {
    double value;
    int64_t result;
  } const cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e19, 0},
      {9223372036854775808.0, 0},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
      {-2.7, -2},
      {2.7, 2},
      {199.999, 199},
  };
  for (Case const& c : cases) EXPECT_EQ(toIntOrZero(c.value), c.result) << c.value;
}

TEST(WeatherEffect, ParticlesArePlacedWithinHalfTheBoxEitherSide) {
  // Draws below E/2 give negative offsets; 0 gives -E/2, E - 1 gives E/2 - 1,
  // and a draw past 32767 (a replayed override's) wraps into the box as well.
  struct Case {
    char const* name;
    uint8_t flags;
    int side;
  } const cases[] = {{"rain", kWeatherRain, 1000}, {"snow", kWeatherSnow, 400}, {"sand", kWeatherSand, 300}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Weather w;
    ScriptedDraws draws{{0, 1, c.side / 2 - 1, c.side / 2, c.side - 1, 32767, -7, 123456}};
    w.effect.random.override = std::ref(draws);
    // Every update of the ending state places the particles anew; with the
    // eye on its target nothing is drawn, so they stay where they were placed.
    w.effect.state = WeatherEffect::kEnding;
    w.effect.start = 1;
    w.effect.duration = 10000;
    w.now = 1;
    w.effect.update(c.flags, kEye, kEye, kWalking);
    float const half = static_cast<float>(c.side / 2);
    for (std::size_t i = 0; i < WeatherEffect::kParticles; ++i) {
      for (float offset : {w.effect.x[i], w.effect.y[i], w.effect.z[i]}) {
        ASSERT_GE(offset, -half) << i;
        ASSERT_LT(offset, half) << i;
      }
    }
    EXPECT_EQ(draws.keys.size(), 3u * WeatherEffect::kParticles);
    EXPECT_EQ(w.effect.x[0], -half);
    EXPECT_EQ(w.effect.y[0], 1.0f - half);
    EXPECT_EQ(w.effect.z[0], -1.0f);
    EXPECT_EQ(w.effect.x[1], 0.0f);
    EXPECT_EQ(w.effect.y[1], half - 1.0f);
    EXPECT_EQ(w.effect.z[1], static_cast<float>(32767 % c.side) - half);
    EXPECT_EQ(w.effect.x[2], static_cast<float>(c.side - 7) - half);
    EXPECT_EQ(w.effect.y[2], static_cast<float>(123456 % c.side) - half);
  }
}

TEST(WeatherEffect, ParticlesDrawTheirKeysInOrderFromTheSessionsStream) {
  Weather a;
  Weather b;
  game::RandomStream stream;
  stream.seed(77);
  std::vector<uint32_t> keys;
  stream.drawOverride = [&](uint32_t key) -> std::optional<int> {
    keys.push_back(key);
    return std::nullopt;
  };
  a.effect.random.stream = &stream;
  a.step(kWeatherSnow, 0);
  ASSERT_EQ(keys.size(), 600u);
  for (std::size_t i = 0; i < keys.size(); i += 3) {
    ASSERT_EQ(keys[i], WeatherEffect::kOffsetXKey);
    ASSERT_EQ(keys[i + 1], WeatherEffect::kOffsetYKey);
    ASSERT_EQ(keys[i + 2], WeatherEffect::kOffsetZKey);
  }
  // The same seed places the same particles.
  game::RandomStream again;
  again.seed(77);
  b.effect.random.stream = &again;
  b.step(kWeatherSnow, 0);
  EXPECT_EQ(a.effect.x, b.effect.x);
  EXPECT_EQ(a.effect.y, b.effect.y);
  EXPECT_EQ(a.effect.z, b.effect.z);
}

TEST(WeatherEffect, RainCyclesFromIdleThroughItsRamps) {
  Weather w;
  ScriptedDraws draws{{1000}};  // waits: 480000 + 1000, full: 150000 + 1000
  w.effect.random.override = std::ref(draws);
  auto count = [&](unsigned at) {
    WeatherDrawData const d = w.step(kWeatherRain, at);
    EXPECT_EQ(d.streaks.size(), static_cast<std::size_t>(w.effect.count)) << at;
    EXPECT_TRUE(d.flakes.empty());
    return w.effect.count;
  };
  EXPECT_EQ(count(100), 0);
  EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
  EXPECT_EQ(w.effect.duration, 481000u);
  EXPECT_EQ(count(100 + 481000), 0);  // not yet run out: start + duration == now
  EXPECT_TRUE(w.zones.empty());
  EXPECT_EQ(count(100 + 481001), 0);
  EXPECT_EQ(w.zones, std::vector<int>{WeatherEffect::kZoneBegins});
  EXPECT_EQ(w.effect.state, WeatherEffect::kStarting);
  unsigned const rampStart = 481101;
  EXPECT_EQ(count(rampStart + 5000), 50);
  EXPECT_EQ(count(rampStart + 10000), 100);
  EXPECT_EQ(count(rampStart + 20001), 200);
  EXPECT_EQ(w.effect.state, WeatherEffect::kFull);
  EXPECT_EQ(w.effect.duration, 151000u);
  unsigned const fullStart = rampStart + 20001;
  EXPECT_EQ(count(fullStart + 151000), 200);
  EXPECT_EQ(count(fullStart + 151001), 200);
  EXPECT_EQ(w.zones, (std::vector<int>{WeatherEffect::kZoneBegins, WeatherEffect::kZoneEnds}));
  EXPECT_EQ(w.effect.state, WeatherEffect::kEnding);
  unsigned const endStart = fullStart + 151001;
  EXPECT_EQ(count(endStart + 2500), 150);
  EXPECT_EQ(count(endStart + 10001), 0);
  EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
}

TEST(WeatherEffect, RainStreaksFallSlantedAndWrap) {
  Weather w;
  w.effect.state = WeatherEffect::kFull;
  w.effect.start = 1000;
  w.effect.duration = 150000;
  w.effect.x[0] = 100.0f;
  w.effect.y[0] = -20.0f;
  w.effect.z[0] = 40.0f;
  w.effect.x[1] = 480.0f;  // past 500 after one move
  w.effect.y[1] = 460.0f;
  WeatherDrawData const d = w.step(kWeatherRain, 2000);
  ASSERT_EQ(d.streaks.size(), 200u);
  // The box centre is a third of 1000 ahead of the eye along the view.
  std::array<double, 3> const centre{1200.0, -180.0, -2600.0 + 333.33333};
  WeatherSegment const& s = d.streaks[0];
  EXPECT_DOUBLE_EQ(s.start[0], centre[0] + 100.0);
  EXPECT_DOUBLE_EQ(s.start[1], centre[1] - 20.0);
  EXPECT_DOUBLE_EQ(s.start[2], centre[2] + 40.0);
  EXPECT_DOUBLE_EQ(s.end[0], s.start[0] + 6.0);
  EXPECT_DOUBLE_EQ(s.end[1], s.start[1] + 10.392);
  EXPECT_DOUBLE_EQ(s.end[2], s.start[2]);
  EXPECT_FLOAT_EQ(w.effect.x[0], 132.0f);
  EXPECT_FLOAT_EQ(w.effect.y[0], -20.0f + 55.424f);
  EXPECT_EQ(w.effect.z[0], 40.0f);
  EXPECT_EQ(w.effect.x[1], -500.0f);
  EXPECT_EQ(w.effect.y[1], -500.0f);
}

TEST(WeatherEffect, SnowAndSandFlakesDriftAndWrap) {
  struct Case {
    char const* name;
    uint8_t flags;
    bool sand;
    double ahead;   // a third of the box side
    float half;     // half the box side
    float speed;
    double length;
  } const cases[] = {
      {"snow", kWeatherSnow, false, 400.0 / 3.0, 200.0f, 20.0f, 8.0},
      {"sand", kWeatherSand, true, 300.0 / 3.0, 150.0f, 30.0f, 15.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Weather w;
    w.effect.state = WeatherEffect::kFull;
    w.effect.start = 1000;
    w.effect.duration = 150000;
    w.effect.x[0] = 10.0f;
    w.effect.y[0] = 20.0f;
    w.effect.z[0] = -30.0f;
    w.effect.x[1] = -c.half + 1.0f;  // drifts past the low x side
    w.effect.y[1] = c.half - 1.0f;   // past the high y side
    w.effect.z[1] = c.half + 1.0f;   // beyond the high z side: back to the low one
    WeatherDrawData const d = w.step(c.flags, 2000);
    EXPECT_TRUE(d.streaks.empty());
    ASSERT_EQ(d.flakes.size(), 200u);
    EXPECT_EQ(d.sand, c.sand);
    WeatherSegment const& f = d.flakes[0];
    EXPECT_DOUBLE_EQ(f.start[0], 1200.0 + 10.0);
    EXPECT_DOUBLE_EQ(f.start[1], -180.0 + 20.0);
    EXPECT_DOUBLE_EQ(f.start[2], -2600.0 + c.ahead - 30.0);
    EXPECT_DOUBLE_EQ(f.end[0], f.start[0] + c.length);
    EXPECT_EQ(f.end[1], f.start[1]);
    EXPECT_EQ(f.end[2], f.start[2]);
    EXPECT_FLOAT_EQ(w.effect.x[0], 10.0f - 0.866f * c.speed);
    EXPECT_FLOAT_EQ(w.effect.y[0], 20.0f + 0.3f * c.speed);
    EXPECT_EQ(w.effect.z[0], -30.0f);
    EXPECT_EQ(w.effect.x[1], c.half);
    EXPECT_EQ(w.effect.y[1], -c.half);
    EXPECT_EQ(w.effect.z[1], -c.half);
  }
}

TEST(WeatherEffect, ARampDrawsThatManyStreaksButEveryFlake) {
  struct Case {
    uint8_t flags;
    std::size_t streaks;
    std::size_t flakes;
  } const cases[] = {{kWeatherRain, 37, 0}, {kWeatherSnow, 0, 200}, {kWeatherSand, 0, 200}};
  for (Case const& c : cases) {
    Weather w;
    w.effect.state = WeatherEffect::kStarting;
    w.effect.start = 5000;
    w.effect.duration = 20000;
    WeatherDrawData const d = w.step(c.flags, 5000 + 3700);  // 37 of 200
    EXPECT_EQ(w.effect.count, 37);
    EXPECT_EQ(d.streaks.size(), c.streaks) << int{c.flags};
    EXPECT_EQ(d.flakes.size(), c.flakes) << int{c.flags};
  }
}

TEST(WeatherEffect, WithoutAClockOnlySnowFalls) {
  // The clock stays at 0: rain and sand never leave the ending state of the
  // weather that is not there; snow turns full at once and falls from the
  // next update on.
  struct Case {
    uint8_t flags;
    int32_t state;
    std::size_t segments;  // at the second update
  } const cases[] = {
      {kWeatherRain, WeatherEffect::kEnding, 0},
      {kWeatherSand, WeatherEffect::kEnding, 0},
      {kWeatherSnow, WeatherEffect::kFull, 200},
  };
  for (Case const& c : cases) {
    WeatherEffect effect;
    WeatherDrawData const first = effect.update(c.flags, kEye, kTarget, kWalking);
    EXPECT_TRUE(first.flakes.empty() && first.streaks.empty());
    WeatherDrawData const second = effect.update(c.flags, kEye, kTarget, kWalking);
    EXPECT_EQ(effect.state, c.state) << int{c.flags};
    EXPECT_EQ(second.streaks.size() + second.flakes.size(), c.segments) << int{c.flags};
  }
}

// Without a player or under water the weather is off: a shower under way
// ends at once, and the scenario hears of its end; while it stays off no
// shower begins, however long; afterwards the weather restarts from idle,
// and the next shower begins once the wait drawn at the end has run.
TEST(WeatherEffect, NoPlayerOrSwimmingSwitchesTheWeatherOff) {
  for (int mode : {WeatherEffect::kNoPlayer, WeatherEffect::kModeSwimming}) {
    for (int32_t under : {WeatherEffect::kStarting, WeatherEffect::kFull}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", state " << under);
      Weather w;
      w.effect.random.override = [](uint32_t) { return 1000; };
      w.effect.state = under;
      w.effect.start = 1000;
      w.effect.duration = 150000;
      WeatherDrawData const off = w.step(kWeatherRain, 2000, mode);
      EXPECT_TRUE(off.streaks.empty());
      EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
      EXPECT_EQ(w.effect.count, 0);
      EXPECT_EQ(w.zones, std::vector<int>{WeatherEffect::kZoneEnds}) << "the shower ended";
      unsigned at = 2000;
      for (int i = 0; i < 60; ++i) w.step(kWeatherRain, at += 20000, mode);
      EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
      EXPECT_EQ(w.zones, std::vector<int>{WeatherEffect::kZoneEnds}) << "no shower began while off";
      // Back: the wait of 480 s and the draw (1000 ms) from the last update off.
      w.step(kWeatherRain, at + 481000);
      EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
      w.step(kWeatherRain, at + 481001);
      EXPECT_EQ(w.effect.state, WeatherEffect::kStarting);
      EXPECT_EQ(w.zones, (std::vector<int>{WeatherEffect::kZoneEnds, WeatherEffect::kZoneBegins}));
    }
  }
}

TEST(WeatherEffect, ARoofEndsRainAndRestartsTheWait) {
  Weather w;
  std::vector<std::pair<Vec3, Vec3>> asked;
  bool roof = true;
  w.effect.segmentHitsScene = [&](Vec3 const& from, Vec3 const& to) {
    asked.emplace_back(from, to);
    return roof;
  };
  w.effect.state = WeatherEffect::kFull;
  w.effect.start = 1000;
  w.effect.duration = 150000;
  w.step(kWeatherRain, 5000);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, kEye);
  EXPECT_EQ(asked[0].second, (Vec3{kEye[0], kEye[1] - 196.85039f, kEye[2]}));
  EXPECT_EQ(w.effect.state, WeatherEffect::kEnding);
  EXPECT_EQ(w.effect.duration, 200u);
  EXPECT_EQ(w.effect.start, 5000u);
  EXPECT_EQ(w.step(kWeatherRain, 5100).streaks.size(), 100u);  // half of the 200 ms ramp left
  w.step(kWeatherRain, 5201);
  EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
  unsigned const wait = w.effect.duration;
  // Idle under the roof: the wait starts again at every update.
  w.step(kWeatherRain, 5201 + wait + 1);
  EXPECT_EQ(w.effect.state, WeatherEffect::kIdle);
  EXPECT_EQ(w.effect.start, 5201 + wait + 1);
  EXPECT_TRUE(w.zones.empty());
  roof = false;
  w.step(kWeatherRain, 5201 + 2 * wait + 2);
  EXPECT_EQ(w.effect.state, WeatherEffect::kStarting);
}

TEST(WeatherEffect, SnowKeepsFallingUnderARoofWithItsParticlesPlacedAnew) {
  Weather w;
  w.effect.segmentHitsScene = [](Vec3 const&, Vec3 const&) { return true; };
  ScriptedDraws draws{{5}};
  w.effect.random.override = std::ref(draws);
  w.effect.state = WeatherEffect::kFull;
  w.effect.count = WeatherEffect::kParticles;
  for (unsigned at : {1000u, 1033u}) {
    draws.keys.clear();
    WeatherDrawData const d = w.step(kWeatherSnow, at);
    EXPECT_EQ(w.effect.state, WeatherEffect::kFull);
    EXPECT_EQ(d.flakes.size(), 200u);
    EXPECT_EQ(draws.keys.size(), 600u);
    EXPECT_DOUBLE_EQ(d.flakes[0].start[0], 1200.0 + 5.0 - 200.0);  // placed, then drawn
  }
}

TEST(WeatherEffect, NoSegmentsWithoutAViewDirection) {
  // The eye on the target gives no view direction; neither does a camera
  // that is not a number. The particles wait for a camera that has one.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    char const* name;
    Vec3 eye;
    Vec3 target;
  } const cases[] = {
      {"the eye on the target", kEye, kEye},
      {"a target that is not a number", kEye, {kNaN, 0.0f, 0.0f}},
      {"an eye that is not a number", {kNaN, kNaN, kNaN}, kTarget},
      {"an infinite eye", {std::numeric_limits<float>::infinity(), 0.0f, 0.0f}, kTarget},
  };
  for (uint8_t flags : {kWeatherRain, kWeatherSnow, kWeatherSand}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(c.name);
      WeatherEffect effect;
      effect.state = WeatherEffect::kFull;
      effect.x[3] = 17.0f;
      WeatherDrawData const d = effect.update(flags, c.eye, c.target, kWalking);
      EXPECT_EQ(effect.count, 200);
      EXPECT_TRUE(d.streaks.empty());
      EXPECT_TRUE(d.flakes.empty());
      EXPECT_EQ(effect.x[3], 17.0f);
      WeatherDrawData const next = effect.update(flags, kEye, kTarget, kWalking);
      EXPECT_EQ(next.streaks.size() + next.flakes.size(), 200u);
    }
  }
}

TEST(WeatherEffect, TimesNear2To31Milliseconds) {
  // Sums and ramp products that overflow 32 bits: a forced weather of
  // 0x3FFFFFFF ms from a start past 2^31, a ramp of 2^30 ms at its middle.
  struct Case {
    char const* name;
    int32_t state;
    uint32_t start;
    uint32_t duration;
    unsigned now;
    int32_t stateAfter;
    int32_t count;
  } const cases[] = {
      {"forced full rain holds", WeatherEffect::kFull, 0x7FFFFFF0u, 0x3FFFFFFFu, 0x80000010u, WeatherEffect::kFull, 200},
      {"forced full rain from a late start", WeatherEffect::kFull, 0xC0000000u, 0x3FFFFFFFu, 0xFFFFFFF0u,
       WeatherEffect::kFull, 200},
      {"a sum of exactly 2^32 never runs out", WeatherEffect::kFull, 0xFFFFFF00u, 0x100u, 0xFFFFFFFFu,
       WeatherEffect::kFull, 200},
      {"forced full rain runs out", WeatherEffect::kFull, 0x40000000u, 0x3FFFFFFFu, 0x80000000u,
       WeatherEffect::kEnding, 200},
      {"half of a long ramp up", WeatherEffect::kStarting, 0x7FFF0000u, 0x40000000u, 0x7FFF0000u + 0x20000000u,
       WeatherEffect::kStarting, 100},
      {"a quarter of a long ramp up past 2^31", WeatherEffect::kStarting, 0x80000000u, 0x40000000u, 0x90000000u,
       WeatherEffect::kStarting, 50},
      {"three quarters of a long ramp down", WeatherEffect::kEnding, 0x7FFFFF00u, 0x40000000u,
       0x7FFFFF00u + 0x30000000u, WeatherEffect::kEnding, 50},
      {"a clock behind the start", WeatherEffect::kStarting, 0x90000000u, 0x40000000u, 0x10000000u,
       WeatherEffect::kStarting, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Weather w;
    w.effect.state = c.state;
    w.effect.start = c.start;
    w.effect.duration = c.duration;
    WeatherDrawData const d = w.step(kWeatherRain, c.now);
    EXPECT_EQ(w.effect.state, c.stateAfter);
    EXPECT_EQ(w.effect.count, c.count);
    EXPECT_EQ(d.streaks.size(), static_cast<std::size_t>(c.count));
  }
}

TEST(WeatherEffect, AKeptListRefillsItsRecordsInPlace) {
  WeatherEffect effect;
  effect.state = WeatherEffect::kFull;
  WeatherDrawList draws;
  WeatherSegment const* flakeMemory = nullptr;
  WeatherSegment const* streakMemory = nullptr;
  for (int step = 0; step < 3; ++step) {
    draws.clear();
    effect.update(kWeatherSnow, kEye, kTarget, kWalking, draws.append());
    effect.update(kWeatherRain, kEye, kTarget, kWalking, draws.append());
    draws.back().colour = 0x405060;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].flakes.size(), 200u);
    EXPECT_TRUE(draws[0].streaks.empty());
    EXPECT_EQ(draws[0].colour, 0u);
    EXPECT_EQ(draws[1].streaks.size(), 200u);
    EXPECT_TRUE(draws[1].flakes.empty());
    EXPECT_FALSE(draws[1].sand);
    if (step == 0) {
      flakeMemory = draws[0].flakes.data();
      streakMemory = draws[1].streaks.data();
      continue;
    }
    // The records keep the memory of the first step.
    EXPECT_EQ(draws[0].flakes.data(), flakeMemory);
    EXPECT_EQ(draws[1].streaks.data(), streakMemory);
  }
  std::size_t seen = 0;
  for (WeatherDrawData const& record : draws) seen += record.flakes.size() + record.streaks.size();
  EXPECT_EQ(seen, 400u);
  draws.clear();
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(draws.begin(), draws.end());
}

}  // namespace
}  // namespace zalvern::render
