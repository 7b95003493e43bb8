#include "render/noise_effect.h"

#include <gtest/gtest.h>

#include <deque>

namespace zalvern::render {
namespace {

// Answers draws from a script (then `fallback`) and records their keys.
struct ScriptedRandom {
  std::deque<int> values;
  int fallback = 1;
  std::vector<uint32_t> keys;

  NoiseRandom source() {
    return [this](uint32_t key) {
      keys.push_back(key);
      if (values.empty()) return fallback;
      int const v = values.front();
      values.pop_front();
      return v;
    };
  }
};

using Move = NoiseEffect::Move;

constexpr uint32_t kTearKey = 0x432A97;
constexpr uint32_t kBurstKey = 0x432E9E;
constexpr uint32_t kBandsOnKey = 0x432ED0;

TEST(NoiseEffect, QuietStateDrawsOnlyTheStateKeys) {
  struct Case {
    const char* name;
    int32_t height;
    int32_t scanline;
    std::vector<uint32_t> keys;
    int32_t scanlineAfter;
  } const cases[] = {
      {"tall rectangle", 100, 0, {kTearKey, kBurstKey}, 4},
      {"no height restarts the band group", 0, 0, {kTearKey, kBurstKey, kBandsOnKey}, 0},
      {"band group reaching the bottom", 40, 24, {kTearKey, kBurstKey, kBandsOnKey}, 0},
  };
  for (auto const& c : cases) {
    NoiseState state{c.scanline, 0, 0};
    ScriptedRandom random;
    random.values = {1, 1, 1};  // 1 is no multiple of 25, 30 or 3
    auto const effect = buildNoiseEffect(state, 10, 10, 50, c.height, 640, 480, random.source());
    ASSERT_TRUE(effect) << c.name;
    EXPECT_EQ(effect->stride, 640) << c.name;
    EXPECT_TRUE(effect->moves.empty()) << c.name;
    EXPECT_EQ(random.keys, c.keys) << c.name;
    EXPECT_EQ(state.scanline, c.scanlineAfter) << c.name;
    EXPECT_EQ(state.bandsOn, 0) << c.name;
    EXPECT_EQ(state.burst, 0) << c.name;
  }
}

TEST(NoiseEffect, BurstAndBandGroupStartFromTheirDraws) {
  NoiseState state;
  ScriptedRandom random;
  random.values = {1, 30, 3};  // no tearing; the burst starts; the band group too
  auto const effect = buildNoiseEffect(state, 0, 0, 8, 0, 64, 48, random.source());
  EXPECT_TRUE(effect->moves.empty());
  EXPECT_EQ(state.burst, 8);
  EXPECT_EQ(state.bandsOn, 1);
  EXPECT_EQ(state.scanline, 0);
}

TEST(NoiseEffect, TornRowsReadTheirWholeRunBeforeWriting) {
  // Screen 16 x 10; rectangle (4, 2) 3 x 2: one pair of rows, shifted by -2.
  NoiseState state;
  ScriptedRandom random;
  random.values = {50, 0, 1, 1};
  auto const effect = buildNoiseEffect(state, 4, 2, 3, 2, 16, 10, random.source());
  std::vector<Move> const expected = {
      {36, 34, 0, 0}, {37, 35, 0, 0}, {38, 36, 0, 0}, {52, 50, 0, 0}, {53, 51, 0, 0}, {54, 52, 0, 0},
  };
  EXPECT_EQ(effect->moves, expected);
  EXPECT_EQ(random.keys, (std::vector<uint32_t>{kTearKey, 0x432AD3, kBurstKey, kBandsOnKey}));
}

TEST(NoiseEffect, DotsFollowTheirGaps) {
  // Screen 16 x 8; rectangle (1, 1) 5 x 3; burst 2: column gaps mod 82, row gaps mod 42.
  NoiseState state{0, 0, 2};
  ScriptedRandom random;
  random.values = {1,                          // no tearing
                   1, 84, 2, 84, 3, 100,       // row 1: greys 1, 2, 3 at columns 1, 3, 5
                   44,                         // next row: 1 + 44 mod 42
                   0, 1, 0, 200,               // row 3: grey 0 at columns 1 and 2
                   2};                         // past the rectangle
  random.fallback = 1;
  auto const effect = buildNoiseEffect(state, 1, 1, 5, 3, 16, 8, random.source());
  std::vector<Move> const expected = {
      {17, -1, 0x528A, 0}, {19, -1, 0x0020, 0}, {21, -1, 0x630C, 0},
      {49, -1, 0x8410, 0}, {50, -1, 0x8410, 0},
  };
  EXPECT_EQ(effect->moves, expected);
  EXPECT_EQ(state.burst, 1);
}

TEST(NoiseEffect, ZeroGapsStillAdvance) {
  NoiseState state{0, 0, 5};
  ScriptedRandom random;
  random.fallback = 0;  // every gap draw is 0; tearing runs too
  auto const effect = buildNoiseEffect(state, 2, 1, 4, 3, 16, 8, random.source());
  int dots = 0;
  for (Move const& m : effect->moves) {
    if (m.source == -1 && m.colour == 0x8410) ++dots;
  }
  EXPECT_EQ(dots, 12);
  EXPECT_EQ(state.burst, 4);
}

TEST(NoiseEffect, BandGroupTearsAndTintsEightRows) {
  // Screen 32 x 64; rectangle (2, 1) 4 x 40; every draw answers 3: band j is
  // torn by its offset + 3, and only its first pixel is tinted (steps of 4).
  NoiseState state{0, 1, 0};
  ScriptedRandom random;
  random.fallback = 3;
  auto const effect = buildNoiseEffect(state, 2, 1, 4, 40, 32, 64, random.source());
  int32_t const shifts[] = {-1, -1, 3, 1, 3, -1, 1, -1};
  uint16_t const tints[] = {0x0841, 0x0841, 0x1082, 0x1082, 0x2104, 0x2104, 0x4208, 0x8410};
  std::vector<Move> expected;
  for (int j = 0; j < 8; ++j) {
    int32_t const first = (1 + 2 * j) * 32 + 2;
    for (int32_t i = 0; i < 4; ++i) {
      expected.push_back({first + i, first + i + shifts[j], 0, static_cast<uint16_t>(i == 0 ? tints[j] : 0)});
    }
  }
  EXPECT_EQ(effect->moves, expected);
  EXPECT_EQ(random.keys.size(), 18u);
  EXPECT_EQ(state.scanline, 4);
  EXPECT_EQ(state.bandsOn, 1);

  // The next call starts the group four rows further down.
  random.keys.clear();
  auto const next = buildNoiseEffect(state, 2, 1, 4, 40, 32, 64, random.source());
  ASSERT_FALSE(next->moves.empty());
  EXPECT_EQ(next->moves.front().destination, 5 * 32 + 2);
}

TEST(NoiseEffect, WritesStayInsideTheScreenRows) {
  struct Case {
    const char* name;
    int32_t y;
    int32_t height;
  } const cases[] = {
      {"above the top", -5, 10},
      {"below the bottom", 6, 10},
      {"wholly below", 20, 4},
  };
  for (auto const& c : cases) {
    NoiseState state{0, 1, 3};
    ScriptedRandom random;
    random.fallback = 0;  // tear, dot and band everything
    auto const effect = buildNoiseEffect(state, 0, c.y, 16, c.height, 16, 8, random.source());
    for (Move const& m : effect->moves) {
      EXPECT_GE(m.destination, 0) << c.name;
      EXPECT_LT(m.destination, 16 * 8) << c.name;
      EXPECT_GE(m.destination / 16, std::max(0, c.y)) << c.name;
    }
  }
}

TEST(NoiseEffect, CopiedRunsReadBeforeWritingAndSkipOutsideTheMap) {
  NoiseMap map(10, 4, 1, 3);  // rows 1 and 2 of a 10 x 4 screen
  EXPECT_EQ(map.read(5).source, 5);     // on the screen, outside the map
  EXPECT_EQ(map.read(40).source, -1);   // below the screen
  EXPECT_EQ(map.read(-1).source, -1);
  copyNoiseRun(map, 11, 10, 3);  // overlapping, to the right
  EXPECT_EQ(map.read(11).source, 10);
  EXPECT_EQ(map.read(12).source, 11);
  EXPECT_EQ(map.read(13).source, 12);
  copyNoiseRun(map, 5, 20, 10);  // half outside: only 10..14 land
  EXPECT_EQ(map.read(5).source, 5);
  EXPECT_EQ(map.read(10).source, 25);
  EXPECT_EQ(map.read(14).source, 29);
  copyNoiseRun(map, 28, 2, 4);  // sources above the map read as themselves
  EXPECT_EQ(map.read(29).source, 3);
  EXPECT_EQ(map.read(30).source, 30);  // row 3 is not in the map
}

TEST(NoiseEffect, Rgb565Expansion) {
  struct Case {
    uint16_t word;
    std::array<uint8_t, 4> bytes;
  } const cases[] = {
      {0x8410, {0x84, 0x82, 0x84, 0xFF}}, {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF}}, {0x0000, {0, 0, 0, 0xFF}},
      {0xF800, {0xFF, 0, 0, 0xFF}},       {0x07E0, {0, 0xFF, 0, 0xFF}},       {0x001F, {0, 0, 0xFF, 0xFF}},
  };
  for (auto const& c : cases) {
    uint32_t const rgba = rgb565ToRgba(c.word);
    std::array<uint8_t, 4> const bytes{static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8),
                                       static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 24)};
    EXPECT_EQ(bytes, c.bytes) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace zalvern::render
