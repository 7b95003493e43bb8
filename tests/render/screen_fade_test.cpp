/*
 * These tests drive a ScreenFade through start or setCurtain and then step it with update,
 * checking the quads that each step returns. The fade keeps its progress between calls, so the
 * number and order of updates is part of each expectation, including the updates made inside
 * fadeLevel and curtainBars. An update shows the state before its own tick counts: the first one
 * after an undelayed start draws the starting level, and a fade of n ticks reaches its end level
 * on update n + 1.
 */
#include "render/screen_fade.h"

#include <gtest/gtest.h>

namespace zalvern::render {
namespace {

// The level must stay within 0 to 255, or it spills into the next channel; 255 gives 0xFFFFFF.
uint32_t grey(uint32_t level) { return level << 16 | level << 8 | level; }

// The grey of the single fade quad of one update, or -1 when nothing is drawn.
int64_t fadeLevel(ScreenFade& fade, float dt = 1.0f) {
  // Each call uses up dt of the fade, so reading the level twice gives two different ticks.
  auto const quads = fade.update(dt, 640, 480);
  if (quads.empty()) return -1;
  // The low byte is enough because a grey has the same value in its three channels.
  return quads.front().quad.points[0].colour & 0xFF;
}

TEST(ScreenFade, FadeLevelsOverTime) {
  struct Case {
    const char* name;
    int type;
    int duration;
    int delay;
    // Levels are cut to whole numbers: one tick of 4 is 63.75, so 63, and from the colour 255 * 3
    // / 4 gives 191. At the end type 1 holds 255, while type 2 stops drawing.
    std::vector<int64_t> levels;  // one update of a tick each
  } const cases[] = {
      {"to black over 4 ticks", 1, 4, 0, {0, 63, 127, 191, 255, 255, 255}},
      {"from black over 4 ticks", 2, 4, 0, {255, 191, 127, 63, 0, -1, -1}},
      {"no duration", 1, 0, 0, {255, 255}},
      {"no duration from the colour", 2, 0, 0, {255, -1}},
      {"delayed by 3", 1, 4, 3, {-1, -1, -1, 0, 63}},
  };
  for (auto const& c : cases) {
    ScreenFade fade;
    ASSERT_TRUE(fade.start(c.type, 0, c.duration, c.delay)) << c.name;
    std::vector<int64_t> levels;
    for (std::size_t i = 0; i < c.levels.size(); ++i) levels.push_back(fadeLevel(fade));
    EXPECT_EQ(levels, c.levels) << c.name;
  }
}

TEST(ScreenFade, BlackFadeStaysDarkUntilAFadeBackReplacesIt) {
  ScreenFade fade;
  ASSERT_TRUE(fade.start(1, 0x000000, 30, 0));
  // These updates show 0 to 29 elapsed ticks, so the next one is the first at full level.
  for (int i = 0; i < 30; ++i) fade.update(1.0f, 640, 480);
  for (int i = 0; i < 20; ++i) {
    auto const quads = fade.update(1.0f, 640, 480);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].quad.points[2].colour, grey(255));
    EXPECT_EQ(quads[0].quad.flags, kUi2dSubtractive);
  }
  EXPECT_EQ(fade.type, 1);
  // A finished type 1 fade still holds the screen and refuses another of its type; only the type 2
  // start below is accepted.
  EXPECT_FALSE(fade.start(1, 0x000000, 30, 0));
  ASSERT_TRUE(fade.start(2, 0x000000, 10, 0));
  EXPECT_EQ(fadeLevel(fade), 255);
  for (int i = 0; i < 9; ++i) fade.update(1.0f, 640, 480);
  EXPECT_EQ(fadeLevel(fade), 0);
  // The update that draws level 0 also clears the type, so the next one returns no quad.
  EXPECT_EQ(fade.type, 0);
  EXPECT_EQ(fadeLevel(fade), -1);
}

TEST(ScreenFade, RefusedWhileAFadeFromTheColourRuns) {
  ScreenFade fade;
  ASSERT_TRUE(fade.start(2, 0xFFFFFF, 20, 5));
  // Both refused calls use other values than the running fade, so the field checks would reveal a
  // partial overwrite.
  EXPECT_FALSE(fade.start(1, 0x000000, 30, 0));
  EXPECT_FALSE(fade.start(2, 0x000000, 30, 0));
  EXPECT_EQ(fade.type, 2);
  EXPECT_EQ(fade.colour, 0xFFFFFFu);
  EXPECT_EQ(fade.duration, 20.0f);
  EXPECT_EQ(fade.delay, 5.0f);
  fade.reset();
  EXPECT_TRUE(fade.start(1, 0x000000, 30, 0));
}

TEST(ScreenFade, BlendAndColourByFadeColour) {
  struct Case {
    uint32_t colour;
    int type;
    uint32_t flags;
    // Type 1 starts at level 0 and type 2 at full level. For the coloured fade the alpha runs the
    // other way, so level 0 gives 0xFF.
    uint32_t quadColour;  // at the first update
  } const cases[] = {
      {0x000000, 1, kUi2dSubtractive, 0x000000},
      {0xFFFFFF, 1, kUi2dAdditive, 0x000000},
      {0xFFFFFF, 2, kUi2dAdditive, 0xFFFFFF},
      // Coloured fades cover at most half of the picture: alpha 128 at full level.
      {0xFF0000, 2, kUi2dInverseAlpha, 0x80FF0000},
      {0x336699, 1, kUi2dInverseAlpha, 0xFF336699},
  };
  for (auto const& c : cases) {
    ScreenFade fade;
    ASSERT_TRUE(fade.start(c.type, c.colour, 30, 0));
    auto const quads = fade.update(1.0f, 320, 200);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, 9);
    EXPECT_EQ(quads[0].quad.flags, c.flags) << std::hex << c.colour;
    auto const& p = quads[0].quad.points;
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[1].x, 320);
    EXPECT_EQ(p[1].y, 0);
    EXPECT_EQ(p[2].x, 320);
    EXPECT_EQ(p[2].y, 200);
    EXPECT_EQ(p[3].x, 0);
    EXPECT_EQ(p[3].y, 200);
    for (auto const& point : p) EXPECT_EQ(point.colour, c.quadColour) << std::hex << c.colour;
  }
}

struct Bars {
  uint32_t inner = 0;
  uint32_t outer = 0;
};

// The inner and outer grey of the curtain's bars, checking their geometry.
std::optional<Bars> curtainBars(ScreenFade& fade, float dt = 1.0f) {
  auto const quads = fade.update(dt, 640, 480);
  if (quads.empty()) return std::nullopt;
  EXPECT_EQ(quads.size(), 2u);
  auto const& bottom = quads[0].quad;
  auto const& top = quads[1].quad;
  for (auto const* bar : {&bottom, &top}) EXPECT_EQ(bar->flags, kUi2dGouraud | kUi2dSubtractive);
  // The bars are 64 high (480 - 64 = 416). Points 0 and 1 lie on the inner edge, 2 and 3 on the
  // screen's edge.
  EXPECT_EQ(bottom.points[0].y, 416);
  EXPECT_EQ(bottom.points[1].y, 416);
  EXPECT_EQ(bottom.points[2].y, 480);
  EXPECT_EQ(bottom.points[3].y, 480);
  EXPECT_EQ(top.points[0].y, 64);
  EXPECT_EQ(top.points[1].y, 64);
  EXPECT_EQ(top.points[2].y, 0);
  EXPECT_EQ(top.points[3].y, 0);
  EXPECT_EQ(bottom.points[0].colour, top.points[1].colour);
  EXPECT_EQ(bottom.points[2].colour, top.points[3].colour);
  return Bars{bottom.points[0].colour & 0xFF, bottom.points[3].colour & 0xFF};
}

TEST(ScreenFade, CurtainClosesOpensAndEnds) {
  ScreenFade fade;
  fade.setCurtain(false);
  EXPECT_EQ(fade.curtain, 0);
  EXPECT_TRUE(fade.update(1.0f, 640, 480).empty());

  fade.setCurtain(true);
  EXPECT_EQ(fade.curtainDuration, 60.0f);
  auto bars = curtainBars(fade);
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->inner, 0u);
  EXPECT_EQ(bars->outer, 0u);
  for (int i = 1; i < 30; ++i) curtainBars(fade);
  // The outer edge darkens twice as fast as the inner one, 2 * 127 = 254, and is held at 255
  // later.
  bars = curtainBars(fade);  // 30 of 60 ticks: t = 127
  EXPECT_EQ(bars->inner, 127u);
  EXPECT_EQ(bars->outer, 254u);
  for (int i = 31; i < 60; ++i) curtainBars(fade);
  for (int i = 0; i < 5; ++i) {
    bars = curtainBars(fade);
    EXPECT_EQ(bars->inner, 255u);
    EXPECT_EQ(bars->outer, 255u);
  }

  fade.setCurtain(false);
  EXPECT_EQ(fade.curtain, 4);
  bars = curtainBars(fade);
  // Opening does not resume from the closed greys: the inner edge drops from 255 to 127 at once.
  EXPECT_EQ(bars->inner, 127u);
  EXPECT_EQ(bars->outer, 255u);
  for (int i = 1; i < 60; ++i) curtainBars(fade);
  // After 60 opening updates this one still returns both bars, at grey 0; only the next returns
  // none.
  bars = curtainBars(fade);
  EXPECT_EQ(bars->inner, 0u);
  EXPECT_EQ(bars->outer, 0u);
  EXPECT_FALSE(curtainBars(fade));
  EXPECT_EQ(fade.curtain, 0);
  fade.setCurtain(false);
  EXPECT_EQ(fade.curtain, 0);
}

TEST(ScreenFade, FadeQuadComesBeforeTheBars) {
  ScreenFade fade;
  // The curtain is set before the fade starts, yet the fade's quad must come first.
  fade.setCurtain(true);
  ASSERT_TRUE(fade.start(1, 0x000000, 10, 0));
  auto const quads = fade.update(1.0f, 640, 480);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].quad.flags, kUi2dSubtractive);
  EXPECT_EQ(quads[1].quad.points[0].y, 416);
  EXPECT_EQ(quads[2].quad.points[0].y, 64);
  for (auto const& q : quads) EXPECT_EQ(q.layer, ScreenFade::kLayer);
}

}  // namespace
}  // namespace zalvern::render
