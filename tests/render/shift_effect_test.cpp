#include "render/shift_effect.h"

#include <gtest/gtest.h>

#include <deque>

namespace zalvern::render {
namespace {

using Band = ShiftEffect::Band;
using Row = ShiftEffect::Row;

constexpr uint32_t kGapKey = 0x43301B;
constexpr uint32_t kJumpKey = 0x433035;

struct ScriptedRandom {
  std::deque<int> values;
  int fallback = 0;
  std::vector<uint32_t> keys;

  std::function<int(uint32_t)> source() {
    return [this](uint32_t key) {
      keys.push_back(key);
      if (values.empty()) return fallback;
      int const v = values.front();
      values.pop_front();
      return v;
    };
  }
};

// The session's noise stream: x 214013 + 2531011, the value from bits 16-30.
std::function<int(uint32_t)> lcg(uint32_t seed) {
  return [seed](uint32_t) mutable {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
  };
}

TEST(ShiftEffect, RunsForTwoSecondsOfGameTime) {
  ShiftEffectGenerator generator;
  EXPECT_FALSE(generator.active());
  EXPECT_EQ(generator.generate(0, 640, 480, lcg(1)), nullptr);

  generator.start(1000);
  EXPECT_TRUE(generator.active());
  EXPECT_NE(generator.generate(1000, 64, 8, lcg(1)), nullptr);
  EXPECT_NE(generator.generate(3000, 64, 8, lcg(1)), nullptr);
  EXPECT_TRUE(generator.active());
  EXPECT_EQ(generator.generate(3001, 64, 8, lcg(1)), nullptr);
  EXPECT_FALSE(generator.active());
  EXPECT_EQ(generator.generate(1500, 64, 8, lcg(1)), nullptr);

  generator.start(5000);
  generator.start(6000);  // restarts
  EXPECT_EQ(generator.startMs(), 6000);
  EXPECT_NE(generator.generate(7500, 64, 8, lcg(1)), nullptr);
}

TEST(ShiftEffect, EmptyEffectsDrawNothing) {
  struct Case {
    const char* name;
    int now;
    int width;
    int height;
    int32_t effectWidth;
  } const cases[] = {
      {"no height", 10000, 640, 0, 640},
      {"negative height", 10000, 640, -3, 640},
      {"no width", 10000, 0, 0, 1},
      // A clock that went back: any negative step, even one that would seed
      // with a gap range of zero or below.
      {"step -1", 9850, 640, 480, 640},
      {"step -5", 9300, 640, 480, 640},
      {"step -7", 9000, 640, 480, 640},
      {"far in the past", -2000000000, 640, 480, 640},
  };
  for (auto const& c : cases) {
    ShiftEffectGenerator generator;
    generator.start(10000);
    ScriptedRandom random;
    auto const effect = generator.generate(c.now, c.width, c.height, random.source());
    ASSERT_NE(effect, nullptr) << c.name;
    EXPECT_EQ(effect->width, c.effectWidth) << c.name;
    EXPECT_TRUE(effect->rows.empty()) << c.name;
    EXPECT_TRUE(effect->bands.empty()) << c.name;
    EXPECT_TRUE(random.keys.empty()) << c.name;
    EXPECT_TRUE(generator.active()) << c.name;
  }
}

TEST(ShiftEffect, SeedsAgeThePixelAndHandOnItsOldestBit) {
  // A 2 x 1 screen at step 0: the first pass seeds pixel 0 (the gap of 5
  // ends it), the jump of 0 rows moves on by one pixel, the second pass seeds
  // pixel 1, the last one, which hands nothing on.
  ShiftEffectGenerator generator;
  generator.start(0);
  ScriptedRandom random;
  random.values = {5, 0, 5, 0};
  auto const effect = generator.generate(0, 2, 1, random.source());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(random.keys, (std::vector<uint32_t>{kGapKey, kJumpKey, kGapKey, kJumpKey}));
  EXPECT_EQ(effect->width, 2);
  EXPECT_EQ(effect->rows, (std::vector<Row>{{0, 0, 1}, {1, 1, 2}}));
  EXPECT_EQ(effect->bands, (std::vector<Band>{{0, 1, 0xFFFE}, {0, -14, 0x0002}, {1, 2, 0xFFFC}}));
}

TEST(ShiftEffect, LaterPassesAgeWhatEarlierOnesHandedOn) {
  // A 4 x 1 screen at step 0, gaps of 1 and jumps of one pixel: the passes
  // seed 0..3, 1..3, 2..3 and 3.
  ShiftEffectGenerator generator;
  generator.start(0);
  ScriptedRandom random;
  random.values = {1, 1, 1, 1, 1, 1, 1, 1, 0};
  auto const effect = generator.generate(0, 4, 1, random.source());
  ASSERT_NE(effect, nullptr);
  // Every row is sorted by source, then age, with no repeated pair.
  for (Row const& row : effect->rows) {
    for (int32_t i = row.firstBand + 1; i < row.firstBand + row.bandCount; ++i) {
      Band const& a = effect->bands[static_cast<std::size_t>(i - 1)];
      Band const& b = effect->bands[static_cast<std::size_t>(i)];
      EXPECT_TRUE(static_cast<int32_t>(a.source) < static_cast<int32_t>(b.source) ||
                  (a.source == b.source && a.age < b.age));
    }
  }
  // Pixel 0 was seeded once: its own history one step on.
  ASSERT_FALSE(effect->rows.empty());
  EXPECT_EQ(effect->rows[0], (Row{0, 0, 1}));
  EXPECT_EQ(effect->bands[0], (Band{0, 1, 0xFFFE}));
  // Pixel 1: handed the oldest bit of pixel 0 after its own aging, then
  // seeded in two passes.
  Row const& second = effect->rows[1];
  ASSERT_EQ(second.pixel, 1);
  std::vector<Band> const bands(effect->bands.begin() + second.firstBand,
                                effect->bands.begin() + second.firstBand + second.bandCount);
  EXPECT_EQ(bands, (std::vector<Band>{{0, -13, 0x0004}, {1, 3, 0xFFF8}}));
}

TEST(ShiftEffect, PatternIsReproducibleAndThinsOutOverTime) {
  auto build = [](int now) {
    ShiftEffectGenerator generator;
    generator.start(0);
    return generator.generate(now, 320, 240, lcg(1));
  };
  auto const first = build(0);
  auto const again = build(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rows, again->rows);
  EXPECT_EQ(first->bands, again->bands);
  // Every build starts afresh: a generator that built a pattern before
  // builds the same one again from the same draws.
  ShiftEffectGenerator reused;
  reused.start(0);
  reused.generate(2000, 320, 240, lcg(7));
  auto const rebuilt = reused.generate(0, 320, 240, lcg(1));
  EXPECT_EQ(rebuilt->rows, first->rows);
  EXPECT_EQ(rebuilt->bands, first->bands);

  std::size_t previousRows = first->rows.size();
  EXPECT_GT(previousRows, 500u);
  for (int now : {1000, 2000}) {
    auto const later = build(now);
    EXPECT_LT(later->rows.size(), previousRows) << now;
    previousRows = later->rows.size();
  }

  for (auto const& effect : {first, build(2000)}) {
    int32_t previous = -1;
    for (Row const& row : effect->rows) {
      EXPECT_GT(row.pixel, previous);
      previous = row.pixel;
      EXPECT_LT(row.pixel, 320 * 240);
      ASSERT_LE(static_cast<std::size_t>(row.firstBand + row.bandCount), effect->bands.size());
      // Never the untouched default band alone.
      bool const untouched = row.bandCount == 1 &&
                             effect->bands[static_cast<std::size_t>(row.firstBand)] ==
                                 Band{static_cast<uint32_t>(row.pixel), 0, 0xFFFF};
      EXPECT_FALSE(untouched) << row.pixel;
    }
    for (Band const& b : effect->bands) {
      EXPECT_NE(b.mask, 0);
      EXPECT_LE(b.age, 15);
      EXPECT_GE(b.age, -15);
    }
  }
}

TEST(ShiftEffect, ZeroGapsStillAdvance) {
  ShiftEffectGenerator generator;
  generator.start(0);
  ScriptedRandom random;  // every draw is 0
  auto const effect = generator.generate(0, 64, 4, random.source());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->rows.size(), 64u * 4u);
}

}  // namespace
}  // namespace zalvern::render
