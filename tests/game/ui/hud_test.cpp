/*
 * Covers the HUD from stat values to drawing commands. In the first half a Hud works against a
 * RecordingHost, which supplies time, stats and viewport and stores each draw request, so gauge
 * levels, animation and particles are checked as plain numbers. The second half passes such
 * requests to the drawing functions and inspects the quads, bitmaps and layers they add to a
 * Ui2dList. Number texts and the loading of HUD images and names are checked on their own.
 */
#include "game/ui/hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "game/scenario/random_stream.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/font_files.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

// Stands in for the game on both sides: queries are answered from fields a test sets, and draws
// pile up in vectors until the test clears them.
struct RecordingHost : Hud::Host {
  HudViewport viewport() override { return view; }
  int timeMs() override { return time; }
  // The map's operator[] adds a 0 for a missing key, so a stat that no test has set reads as 0.
  int characterStat(int character, int stat) override { return stats[{character, stat}]; }
  bool hasPlayer() override { return player; }
  void drawGauge(HudGaugeDraw const& g) override { gauges.push_back(g); }
  void drawLevelBar(HudLevelBarDraw const& b) override { bars.push_back(b); }
  void drawStatsPanel(HudStatsPanelDraw const& p) override { panels.push_back(p); }
  void drawParticle(HudParticle const& p) override { particles.push_back(p); }

  HudViewport view;
  int time = 0;
  bool player = true;
  std::map<std::pair<int, int>, int> stats;
  std::vector<HudGaugeDraw> gauges;
  std::vector<HudLevelBarDraw> bars;
  std::vector<HudStatsPanelDraw> panels;
  std::vector<HudParticle> particles;
};

class HudTest : public ::testing::Test {
 protected:
  HudTest() : hud(Hud::create(&host)) {}
  // Declared before hud, which holds its address: it is built first and destroyed last.
  RecordingHost host;
  std::unique_ptr<Hud> hud;
};

TEST(HudViewportTest, ScalesFromThe640By480Layout) {
  struct Case {
    HudViewport view;
    int sx100, sy100;
  };
  // The last field chooses whether the second size counts: 1280 x 960 with 640 x 480 gives 100
  // when it is 1 and 200 when it is 0. A zero in the first size gives 0 on that axis alone, as in
  // the last case.
  for (Case c : {Case{{640, 480, 0, 640, 480, 0, 0}, 100, 100}, Case{{1280, 960, 0, 1280, 960, 0, 0}, 200, 200},
                 Case{{1280, 960, 0, 640, 480, 0, 1}, 100, 100}, Case{{1280, 960, 0, 640, 480, 0, 0}, 200, 200},
                 Case{{0, 0, 0, 640, 480, 0, 1}, 0, 0}, Case{{640, 0, 0, 640, 300, 0, 1}, 100, 0}}) {
    EXPECT_EQ(c.view.sx(100), c.sx100) << c.view.width << " x " << c.view.height;
    EXPECT_EQ(c.view.sy(100), c.sy100) << c.view.width << " x " << c.view.height;
  }
}

TEST_F(HudTest, GaugeValuesAreClampedAndEmptyMaximaIgnored) {
  struct Case {
    int value, max;
    bool drawn;
    int percent, levelY;
  };
  // The gauge runs from y 458 when empty to 22 when full, so 25 percent lies at 458 - 436 x 25 /
  // 100 = 349. A maximum of zero or less draws nothing and does not count as an update. The last
  // case would overflow an int if value x 100 were computed in one.
  for (Case c : {Case{5, 0, false, 0, 0}, Case{5, -10, false, 0, 0}, Case{300, 200, true, 100, 22},
                 Case{-40, 200, true, 0, 458}, Case{50, 200, true, 25, 349},
                 Case{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), true, 100, 22}}) {
    host.gauges.clear();
    int count = hud->setCount;
    hud->setGauge(c.value, c.max, 0, 0);
    EXPECT_EQ(hud->setCount, count + (c.drawn ? 1 : 0)) << c.value << "/" << c.max;
    ASSERT_EQ(host.gauges.size(), c.drawn ? 1u : 0u) << c.value << "/" << c.max;
    if (c.drawn) {
      EXPECT_EQ(host.gauges[0].percent, c.percent) << c.value << "/" << c.max;
      EXPECT_EQ(host.gauges[0].levelY, c.levelY) << c.value << "/" << c.max;
    }
  }
  hud->setGauge(10, 20, 0, 1);  // the level bar
  ASSERT_EQ(host.bars.size(), 1u);
  EXPECT_EQ(host.bars[0].percent, 50);
}

TEST_F(HudTest, TextureFrameCyclesWithTheUpdates) {
  struct Case {
    int textureWidth;
    std::vector<int> frames;
  };
  // The image is drawn in slices three pixels wide, and the frame is the slice's offset. Width 7
  // gives a cycle of 7 - 3 = 4 frames, and width 3 leaves no room to move, so the frame stays 0.
  // Width 0, no image, still cycles through three.
  for (Case const& c : {Case{0, {1, 2, 0, 1, 2, 0}}, Case{3, {0, 0, 0, 0, 0, 0}}, Case{7, {1, 2, 3, 0, 1, 2}}}) {
    // The frame follows setCount, so each case has to start from the same count.
    hud->setCount = 0;
    hud->gaugeTextureWidth = c.textureWidth;
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
      hud->setGauge(1, 2, 0, 1);
      frames.push_back(hud->frame);
    }
    EXPECT_EQ(frames, c.frames) << c.textureWidth;
  }
}

TEST_F(HudTest, StatChangeAnimatesTheGaugeOverTwoAndAHalfSeconds) {
  // Not 0, because a changeTime of 0 means that no animation is running.
  host.time = 1000;
  hud->onStatChange(1, 150, 50);
  EXPECT_EQ(hud->changeTime, 1000);
  struct Step {
    int time;
    int percent;  // -1: nothing drawn
  };
  // The value goes from 50 to 150 over 2000 ms on a scale of 200. A clock before the change holds
  // the start, 25 percent; 500 ms in it is 75, so 37. At 2600 ms the final 75 percent is still
  // drawn; at 3000 ms the animation has ended, and it stays ended.
  for (Step s : {Step{900, 25}, Step{1500, 37}, Step{3600, 75}, Step{4000, -1}, Step{4100, -1}}) {
    host.time = s.time;
    host.gauges.clear();
    hud->animateGauge();
    if (s.percent < 0) {
      EXPECT_TRUE(host.gauges.empty()) << s.time;
      EXPECT_EQ(hud->changeTime, 0);
    } else {
      ASSERT_EQ(host.gauges.size(), 1u) << s.time;
      EXPECT_EQ(host.gauges[0].percent, s.percent) << s.time;
    }
    if (s.time == 1500) {
      EXPECT_EQ(hud->animStart, 75);  // 50 + 100 x 500 / 2000
    }
  }
  // Another stat: mode 2 shows the stats panel within four seconds.
  host.stats[{-1, 19}] = 123;
  host.time = 5000;
  hud->onStatChange(4, 1, 0);
  EXPECT_EQ(hud->animMode, 2);
  EXPECT_EQ(hud->stats[1], 3);
  host.time = 5100;
  hud->animateGauge();
  ASSERT_EQ(host.panels.size(), 1u);
  EXPECT_EQ(host.panels[0].rank, 3);
}

TEST_F(HudTest, ParticlesDrawFromTheOverrideThenTheStream) {
  std::vector<unsigned> keys;
  std::map<unsigned, int> answers = {{Hud::kLeftPlacementKey, 0}, {Hud::kRightPlacementKey, 2},
                                     {Hud::kDriftKey, 5},         {Hud::kRiseKey, 7},
                                     {Hud::kRespawnKey, 2}};
  // Answers by key and logs each key, so the test controls every random choice and can count how
  // many were asked for.
  hud->randomOverride = [&](unsigned key) {
    keys.push_back(key);
    return answers[key];
  };
  hud->initializeGauges();
  // One draw for each of the 35 particles on each side, the left side first. Placement answers 0
  // to 2 stand for offsets -1 to 1 from the gauge's middle.
  ASSERT_EQ(keys.size(), 70u);
  EXPECT_EQ(std::count(keys.begin(), keys.begin() + 35, Hud::kLeftPlacementKey), 35);
  EXPECT_EQ(hud->particles[0][0].x, 23);   // 24 - 1
  EXPECT_EQ(hud->particles[1][0].x, 617);  // 640 - 24 + 1
  EXPECT_EQ(hud->particles[0][0].y, 22);
  EXPECT_EQ(hud->particles[0][0].colour, Hud::kNewParticle);

  keys.clear();
  hud->setGauge(0, 200, 0, 0);  // level 458: the particles rest
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(host.particles.empty());

  // The particles start at y 22 and rise 3 a step: 19, 16, 13, 10, 7, 4, 1. A particle that
  // respawns is not drawn in that step, so seven updates give six rounds of 35 draws.
  for (int step = 1; step <= 7; ++step) hud->setGauge(100, 200, 0, 0);  // level 240
  // Each step: drift 5 % 3 = 2 to the left, rise 7 & 3 = 3; at the seventh
  // step y is 1 and the particles respawn at the level.
  EXPECT_EQ(host.particles.size(), 6u * 35u);
  EXPECT_EQ(host.particles[0].x, 21);
  EXPECT_EQ(host.particles[0].y, 19);
  EXPECT_EQ(host.particles[0].colour, 0x24000000u | 0x18AD8Cu);
  EXPECT_EQ(hud->particles[0][0].y, 240);
  // The respawn answer 2 puts the particle at 24 + 1, whatever drift it had gathered.
  EXPECT_EQ(hud->particles[0][0].x, 25);
  EXPECT_EQ(hud->particles[0][0].colour, Hud::kNewParticle);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), Hud::kRespawnKey), 35);

  // Without an override the stream answers.
  hud->randomOverride = nullptr;
  RandomStream stream;
  stream.seed(7);
  hud->randomStream = &stream;
  uint32_t before = stream.state();
  // The right side's particles have not moved yet, so this update needs random numbers; a changed
  // state shows that they came from the stream.
  hud->setGauge(100, 200, 1, 0);
  EXPECT_NE(stream.state(), before);
}

TEST_F(HudTest, DuelShootModeAndFillHelpers) {
  host.stats[{4, 1}] = 150;
  host.stats[{9, 1}] = 50;
  hud->showDuelGauges(4, 9);
  // One call draws both gauges, left then right, each from its character's stat 1 on a scale of
  // 200.
  ASSERT_EQ(host.gauges.size(), 2u);
  EXPECT_EQ(host.gauges[0].side, 0);
  EXPECT_EQ(host.gauges[0].percent, 75);
  EXPECT_EQ(host.gauges[1].side, 1);
  EXPECT_EQ(host.gauges[1].percent, 25);

  hud->shownValue = 40;
  EXPECT_FALSE(hud->redrawGauge(true));
  EXPECT_TRUE(hud->redrawGauge(false));
  EXPECT_EQ(host.gauges.back().percent, 20);
  // The energy bar reads the value on the side gauge's scale, and a value
  // above a full gauge keeps its top in the frame (y 20).
  struct Fill {
    int value;
    int16_t filled, rest;
    int stored;  // the value kept
  };
  // The full height is 434 for a value of 200, and the two parts share 454: 100 fills 217 and
  // leaves 237. A negative value is written back as 0, while 300 is kept and only its fill is
  // limited.
  for (Fill const& f : {Fill{-5, 0, 454, 0}, Fill{100, 217, 237, 100}, Fill{200, 434, 20, 200},
                        Fill{300, 434, 20, 300}}) {
    SCOPED_TRACE(f.value);
    hud->shownValue = f.value;
    // gaugeFill() must run before the next check, since it is the call that corrects shownValue.
    EXPECT_EQ(hud->gaugeFill(), (std::pair<int16_t, int16_t>{f.filled, f.rest}));
    EXPECT_EQ(hud->shownValue, f.stored);
    hud->redrawGauge(false);
    EXPECT_EQ(host.gauges.back().percent, f.filled * 100 / 434) << "one scale with the side gauge";
  }
}

TEST(HudTextTest, NumberTexts) {
  struct Case {
    bool multiply;
    float a, b;
    std::string text;
  };
  float inf = std::numeric_limits<float>::infinity();
  // Without multiply the text is b x 100 + a with the fraction dropped: 2 x 100 + 3 = 203. With it
  // the product is shown by its last five digits, so 123456 becomes 23456. Infinity and 1e19 do
  // not fit a signed 64-bit integer, where a plain cast would be undefined, and give 0.
  for (Case const& c : {Case{false, 3.9f, 2.0f, "203"}, Case{true, 3.0f, 4.0f, "12"}, Case{true, 1e6f, 1e6f, "0"},
                        Case{true, 123456.0f, 1.0f, "23456"}, Case{false, -7.0f, 0.0f, "-7"},
                        Case{true, inf, 1.0f, "0"}, Case{true, 1e19f, 1.0f, "0"}}) {
    EXPECT_EQ(gaugeNumberText(c.multiply, c.a, c.b), "{C}{M}{I255255255}" + c.text) << c.a << " " << c.b;
  }
  EXPECT_EQ(numberTextOrEmpty(-1), "");
  EXPECT_EQ(numberTextOrEmpty(42), "42");
  EXPECT_EQ(centeredNumberText(-3), "{C}-3");
}

struct Command {
  int layer;
  render::Ui2dPayload payload;
};

// Copies the commands out, so the list can be cleared and filled again while the earlier results
// are still read.
std::vector<Command> commandsOf(render::Ui2dList const& list) {
  std::vector<Command> out;
  for (auto const& c : list.commands()) out.push_back({c.layer, c.payload});
  return out;
}

// Both steps are checked: at() throws on a missing index and std::get on a payload of another
// kind, so a wrong command order fails the test instead of reading the wrong data. The reference
// lives as long as the vector passed in.
render::Ui2dQuad const& quadAt(std::vector<Command> const& commands, std::size_t i) {
  return std::get<render::Ui2dQuad>(commands.at(i).payload);
}

render::Ui2dBitmap const& bitmapAt(std::vector<Command> const& commands, std::size_t i) {
  return std::get<render::Ui2dBitmap>(commands.at(i).payload);
}

// Turns a box into an array, which gtest can compare and print in one go.
std::array<int, 4> box(render::Ui2dBox const& b) { return {b.x0, b.y0, b.x1, b.y1}; }

TEST(HudDrawingTest, GaugeFrameAndLevelBarCommands) {
  HudViewport view;
  HudResources resources;
  resources.width = 10;
  resources.height = 40;
  resources.leftGaugeLoaded = 1;
  resources.levelBarLoaded = 1;
  render::Ui2dList list;
  view.drawGaugeFrame({0, 50, 240, 2}, resources, list);
  auto commands = commandsOf(list);
  ASSERT_EQ(commands.size(), 6u);
  std::vector<int> layers;
  for (auto const& c : commands) layers.push_back(c.layer);
  // Three frame quads, then the two image parts, then the fill over them.
  EXPECT_EQ(layers, (std::vector<int>{2, 2, 2, 3, 3, 4}));
  EXPECT_EQ(quadAt(commands, 0).points[0].x, 24 - 17);
  EXPECT_EQ(quadAt(commands, 0).points[1].y, 22 - 17);
  EXPECT_EQ(quadAt(commands, 1).points[3].y, 458 + 17);
  EXPECT_EQ(quadAt(commands, 0).flags, 4u);
  EXPECT_EQ(quadAt(commands, 2).points[0].x, 17);
  EXPECT_EQ(quadAt(commands, 2).points[2].y, 458);
  EXPECT_EQ(bitmapAt(commands, 3).bitmapId, kLeftGaugeBitmap);
  // At 50 percent the 40-row image is split at row 20. The empty part keeps its columns at 0 to 3,
  // while the filled part starts at column 2, the frame.
  EXPECT_EQ(box(bitmapAt(commands, 3).source), (std::array<int, 4>{0, 0, 3, 20}));
  // The two parts overlap by six pixels around the level: the upper one ends at 240 + 3 and the
  // lower one starts at 240 - 3. Columns 21 to 27 are the middle, 24, plus and minus 3.
  EXPECT_EQ(box(bitmapAt(commands, 3).destination), (std::array<int, 4>{21, 25, 27, 243}));
  EXPECT_EQ(box(bitmapAt(commands, 4).source), (std::array<int, 4>{2, 20, 5, 40}));
  EXPECT_EQ(box(bitmapAt(commands, 4).destination), (std::array<int, 4>{21, 237, 27, 455}));
  EXPECT_EQ(quadAt(commands, 5).points[0].colour, 0xE0E0E0u);
  EXPECT_EQ(quadAt(commands, 5).points[2].y, 240);
  EXPECT_EQ(quadAt(commands, 5).flags, 2u);

  // The right gauge without its image: frame and fill only.
  list.clear();
  view.drawGaugeFrame({1, 50, 240, 2}, resources, list);
  commands = commandsOf(list);
  // Two commands fewer than on the left, as both image parts are left out.
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(quadAt(commands, 3).points[0].x, 616 - 3);

  list.clear();
  view.drawLevelBar({25, 1}, resources, list);
  commands = commandsOf(list);
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(quadAt(commands, 2).points[0].y, 17);
  EXPECT_EQ(quadAt(commands, 2).points[2].x, 540);
  // The bar is 440 pixels wide from x 100, so 25 percent ends at 210. In the 10-pixel image the
  // split is 2.5 cut down to 2. Here the frame moves the filled part's rows, 1 to 4, and not its
  // columns.
  EXPECT_EQ(box(bitmapAt(commands, 3).source), (std::array<int, 4>{2, 0, 10, 3}));
  EXPECT_EQ(box(bitmapAt(commands, 3).destination), (std::array<int, 4>{210, 21, 540, 27}));
  EXPECT_EQ(box(bitmapAt(commands, 4).source), (std::array<int, 4>{0, 1, 2, 4}));
  EXPECT_EQ(box(bitmapAt(commands, 4).destination), (std::array<int, 4>{100, 21, 210, 27}));
  EXPECT_EQ(quadAt(commands, 5).points[0].x, 210);
  EXPECT_EQ(quadAt(commands, 5).flags, 2u);
  EXPECT_EQ(quadAt(commands, 6).points[0].colour, 0x103080u);
  EXPECT_EQ(quadAt(commands, 6).flags, 1u);
  EXPECT_EQ(commands[6].layer, 4);

  HudParticle particle{0, 50, 60, 0x2418AD8C};
  list.clear();
  particle.draw(list);
  commands = commandsOf(list);
  ASSERT_EQ(commands.size(), 1u);
  // One layer above the gauge fill, so particles show on top of it.
  EXPECT_EQ(commands[0].layer, 5);
  EXPECT_EQ(quadAt(commands, 0).points[1].y, 58);
  EXPECT_EQ(quadAt(commands, 0).points[2].colour, 0x2418AD8Cu);

  list.clear();
  drawCenterCross(640, 480, 7, list);
  commands = commandsOf(list);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].layer, 7);
  // The arms lie around the middle of the screen, 320, 240: one pixel to the side and 12 up or
  // down.
  EXPECT_EQ(quadAt(commands, 0).points[0].x, 319);
  EXPECT_EQ(quadAt(commands, 0).points[0].y, 252);
  EXPECT_EQ(quadAt(commands, 3).points[1].y, 228);
  EXPECT_EQ(quadAt(commands, 3).flags, 8u);
  EXPECT_EQ(quadAt(commands, 3).points[1].colour, 0xFFFFFFu);
}

TEST(HudDrawingTest, StatsPanelBarsAndNames) {
  FontSet fonts = std::move(FontSet::fromFiles(testing::writeSampleFonts()).value());
  std::vector<TextRun> runs;
  TextContext ctx;
  ctx.fonts = &fonts;
  ctx.runs = &runs;
  HudResources resources;
  resources.height = 40;
  resources.statNames = {"AA", "BB", "CC", "DD", "EE", "FF"};
  resources.rankNames = {"novice", "r1", "r2", "r3", "r4"};
  render::Ui2dList list;
  HudViewport view;
  // Six stat values, then the rank and the frame. Row 1 shows a rank name as text, so its value 2
  // gets no bar of its own.
  view.drawStatsPanel({{100, 2, 50, 30, 200, 10}, 9, 1}, resources, list, ctx);
  auto commands = commandsOf(list);
  ASSERT_EQ(commands.size(), 15u);
  EXPECT_EQ(commands[0].layer, 2);
  EXPECT_EQ(quadAt(commands, 0).points[0].y, 344);
  EXPECT_EQ(quadAt(commands, 0).points[2].x, 170);
  EXPECT_EQ(bitmapAt(commands, 1).bitmapId, 0u);  // the level bar image is not loaded
  // The value 100 is half of 200, so the bar covers 50 of its 100 pixels. The source columns 20 to
  // 40 come from the image height, the only size set here, and rows 1 to 4 from the frame.
  EXPECT_EQ(box(bitmapAt(commands, 1).source), (std::array<int, 4>{20, 1, 40, 4}));
  EXPECT_EQ(box(bitmapAt(commands, 1).destination), (std::array<int, 4>{70, 346, 120, 350}));
  EXPECT_EQ(quadAt(commands, 2).points[0].colour, 0xFF2ABAu);
  EXPECT_EQ(commands[2].layer, 3);
  // Seven texts: the names of the six rows and, in row 1, the rank (9 is
  // out of range: rank name 0).
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].text, "AA");
  EXPECT_EQ(runs[0].x, 66 - 16);  // COMPUTER has no letter spacing
  EXPECT_EQ(runs[0].font, 'C');
  EXPECT_EQ(runs[1].text, "novice");
  EXPECT_EQ(runs[1].x, 70);
  EXPECT_EQ(runs[1].y, 368 - 8);
  EXPECT_EQ(runs[2].text, "BB");
}

TEST(HudResourcesTest, LoadsImagesAndNamesThatRead) {
  testing::TempFolder folder;
  testing::BmpFixture gauge;
  gauge.width = 6;
  gauge.height = 40;
  gauge.storedPixels.assign(240, 0x808080);
  folder.write("Images/jauge1.bmp", testing::writeBmp(gauge).span());
  // Present but unreadable, while the level bar image is absent altogether. Either way just that
  // image's flag stays 0 and loading goes on.
  folder.write("Images/jauge2.bmp", std::string_view("not a bitmap"));
  std::string sneak;
  // Names are found by their position among the zero-terminated entries: 26 to 31 are the stats
  // and 36 to 40 the ranks. The filler entries have to be there to keep those positions right.
  for (int i = 0; i < 41; ++i) {
    if (i >= 26 && i < 32) sneak += "Stat " + std::to_string(i) + ": VALUE";
    else if (i >= 36) sneak += "Rank " + std::to_string(i);
    else sneak += "entry";
    sneak.push_back('\0');
  }
  folder.write("IAM/SNEAK", sneak);
  HudResources resources = loadHudResources(GameFiles(folder.path()));
  EXPECT_EQ(resources.width, 6);
  EXPECT_EQ(resources.height, 40);
  EXPECT_EQ(resources.leftGaugeLoaded, 1);
  EXPECT_EQ(resources.rightGaugeLoaded, 0);
  EXPECT_EQ(resources.levelBarLoaded, 0);
  // "Stat 26: VALUE" is shortened to its first letter and the text after the colon; rank names are
  // taken whole.
  EXPECT_EQ(resources.statNames[0], "SVALUE");
  EXPECT_EQ(resources.statNames[5], "SVALUE");
  EXPECT_EQ(resources.rankNames[0], "Rank 36");
  EXPECT_EQ(resources.rankNames[4], "Rank 40");

  testing::TempFolder empty;
  // An empty folder is not an error: the result has zero sizes, cleared flags and empty names.
  HudResources none = loadHudResources(GameFiles(empty.path()));
  EXPECT_EQ(none.leftGaugeLoaded, 0);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.statNames[0], "");
}

}  // namespace
}  // namespace zalvern::game
