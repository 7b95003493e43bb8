/*
 * Checks how a set of 16 points, each with its own easing factor and seeded orbit, follows a
 * target element and becomes quads. A scripted random source makes the seeding predictable and
 * lets the tests count draws. Points start at zero and keep their state between advance calls, so
 * one EffectQuads object has to see the steps in order. The tests go from the rounding of a single
 * step through the layout to finished quads, ending with NaN and infinite rates.
 */
#include "render/effect_quads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zalvern::render {
namespace {

// A random source that hands out the given values in turn and counts the draws.
struct Script {
  std::vector<int> values;
  std::size_t draws = 0;
  // The function holds a pointer to this Script, so the Script must stay in place for as long as a
  // description uses it. The index wraps round, so a short list repeats; an empty list answers 0
  // and counts no draw.
  std::function<int()> source() {
    return [this] { return values.empty() ? 0 : values[draws++ % values.size()]; };
  }
};

EffectQuads::Description element(int32_t x, int32_t y, int32_t w, int32_t h, Script& script) {
  EffectQuads::Description d;
  d.centreX = x;
  d.centreY = y;
  d.width = w;
  d.height = h;
  d.alpha = 0x80;
  d.colourRed = 0x12;
  d.colourGreen = 0x34;
  d.colourBlue = 0x56;
  d.perPoint = true;
  d.rate = 1.0f;
  d.random = script.source();
  return d;
}

// A share is cut towards zero, then raised to at least one pixel in its own direction: 7.9 gives 7
// and -0.3 gives -1. Exactly 0 gives 1, NaN gives 0, and shares beyond int32_t clamp to its
// limits.
TEST(EffectQuads, EaseStepMovesAtLeastOnePixel) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float share;
    int32_t step;
  } const cases[] = {{0.4f, 1},  {-0.3f, -1}, {7.9f, 7},   {-7.9f, -7},
                     {0.0f, 1},  {1.0f, 1},   {-1.0f, -1}, {kNaN, 0},
                     {1e20f, std::numeric_limits<int32_t>::max()}, {-1e20f, std::numeric_limits<int32_t>::min()}};
  for (auto const& c : cases) EXPECT_EQ(EffectQuads::easeStep(c.share), c.step) << c.share;
}

TEST(EffectQuads, LayoutSeedsOrbitsFromTheRectangle) {
  struct Case {
    int32_t width, height;
    uint32_t flags;
    // In these rows the radius is the smaller side, halved under the square flags: 50 x 40 gives
    // 20. For 1 x 1 the half is 0, so both offset draws are skipped and 16 points take two draws
    // each.
    int32_t radius;  // offsets are drawn modulo this; 0: not drawn
    std::size_t draws;
  } const cases[] = {
      {100, 40, EffectQuads::kFlags, 40, 64},
      {50, 40, EffectQuads::kSquareFlags, 20, 64},
      {40, 80, EffectQuads::kFlags, 40, 64},
      {3, 2, EffectQuads::kSquareFlags, 1, 64},
      {0, 40, EffectQuads::kFlags, 0, 32},
      {1, 1, EffectQuads::kSquareFlags, 0, 32},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    Script script{{1234, 567, 8901, 2345}};
    EffectQuads quads;
    quads.layout(element(0, 0, c.width, c.height, script));
    EXPECT_EQ(quads.flags(), c.flags);
    EXPECT_EQ(script.draws, c.draws);
    EffectQuads::Point const& first = quads.points()[0];
    // Point 0 takes the first four values in the order angle, speed, offsetX, offsetY: 154
    // degrees, 0.277, then 21 and 25 for a radius of 40.
    EXPECT_EQ(first.angle, 1234 % 360);
    EXPECT_FLOAT_EQ(first.speed, (567 % 300 + 10) * 0.001f);
    EXPECT_EQ(first.offsetX, c.radius > 0 ? 8901 % c.radius : 0);
    EXPECT_EQ(first.offsetY, c.radius > 0 ? 2345 % c.radius : 0);
    EXPECT_FLOAT_EQ(quads.points()[15].ease, 0.5f - 15 * 0.2f * 0.0625f);
  }
}

TEST(EffectQuads, PointsGlideTowardsTheElement) {
  Script still{{0}};  // angle 0, no orbit radius
  EffectQuads quads;
  EffectQuads::Description const d = element(100, 50, 40, 20, still);
  std::vector<Ui2dQuad> first = quads.advance(d);
  ASSERT_EQ(first.size(), 16u);
  // Point 0 covers half the distance per step: centre (50, 25), size 20 x 10.
  EXPECT_EQ(first[0].points[0].x, 40);
  EXPECT_EQ(first[0].points[0].y, 20);
  EXPECT_EQ(first[0].points[2].x, 60);
  EXPECT_EQ(first[0].points[2].y, 30);
  EXPECT_EQ(first[0].points[0].colour, 0x80123456u);
  std::vector<Ui2dQuad> second = quads.advance(d);
  // Half of what remains is covered again: x goes 0, 50, 75 towards 100 and w goes 0, 20, 30
  // towards 40.
  EXPECT_EQ(quads.points()[0].x, 75);
  EXPECT_EQ(quads.points()[0].w, 30);
  // Point 15 eases by 0.3125 of the distance.
  EXPECT_EQ(quads.points()[15].x, 31 + static_cast<int32_t>((100 - 31) * 0.3125f));
  EXPECT_EQ(still.draws, 64u);  // the rectangle was laid out once
}

TEST(EffectQuads, OneQuadForTheWholeElement) {
  struct Case {
    char const* name;
    int32_t mode;
    bool perPoint;
    bool red;
    std::size_t count;
  } const cases[] = {
      {"per point", 0, true, false, 16},
      {"mode 2", 2, true, false, 1},
      {"not per point", 0, false, true, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Script script{{17, 3, 99}};
    EffectQuads quads;
    EffectQuads::Description d = element(100, 60, 41, 21, script);
    d.mode = c.mode;
    d.perPoint = c.perPoint;
    d.red = c.red;
    std::vector<Ui2dQuad> const out = quads.advance(d);
    ASSERT_EQ(out.size(), c.count);
    // Every quad glows over its element with the inverse-alpha blend, never
    // as an opaque block.
    for (Ui2dQuad const& q : out) EXPECT_EQ(q.flags, kUi2dInverseAlpha);
    if (c.count == 1) {
      std::vector<Ui2dQuad> expected;
      EffectQuads::addRectQuad(expected, 100, 60, 41, 21, c.red ? 0x80FF3232u : 0x80123456u);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[0].points[i].x, expected[0].points[i].x) << i;
        EXPECT_EQ(out[0].points[i].y, expected[0].points[i].y) << i;
        EXPECT_EQ(out[0].points[i].colour, expected[0].points[i].colour) << i;
      }
      // Halves of odd sizes are cut down: 100 - 41 / 2 = 80 and 60 + 21 / 2 = 70.
      EXPECT_EQ(out[0].points[0].x, 80);
      EXPECT_EQ(out[0].points[2].y, 70);
    }
  }
}

TEST(EffectQuads, NotANumberRateLeavesPointsInPlace) {
  Script script{{200, 50, 13, 7}};
  EffectQuads quads;
  EffectQuads::Description d = element(100, 50, 60, 60, script);
  d.rate = std::numeric_limits<float>::quiet_NaN();
  for (int step = 0; step < 3; ++step) {
    std::vector<Ui2dQuad> const out = quads.advance(d);
    ASSERT_EQ(out.size(), 16u);
  }
  for (EffectQuads::Point const& point : quads.points()) {
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(point.w, 0);
  }
  // An infinite rate saturates instead of overflowing.
  d.rate = std::numeric_limits<float>::infinity();
  (void)quads.advance(d);  // only the points' state is checked
  // The NaN steps left x at 0, so one saturated step ends exactly on the limit.
  EXPECT_EQ(quads.points()[0].x, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace zalvern::render
