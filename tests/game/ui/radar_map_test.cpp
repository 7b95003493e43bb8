/*
 * Tests the radar from file to draw list: loading a scene's wireframe, placing the panel, cutting
 * lines to a rectangle and emitting lines and quads. Loading goes through an injected read
 * function, so no game files are needed. Drawing depends on the visible flag, the loaded flag and
 * the view size, and it updates the seen flags that later draws and loads use. The drawing tests
 * share a fixture that loads a small scene first and then swaps in its own points and segments.
 */
#include "game/ui/radar_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/ui2d_list.h"
#include "tests/support/wre_writer.h"

namespace zalvern::game {
namespace {

std::array<std::string, RadarMap::kScenes> sceneNames() {
  return {"scene-a", "scene-b", "scene-c", "scene-d", "scene-e", "scene-f", "scene-g", "scene-h", "scene-i"};
}

// The bytes are copied into the returned function, but paths is kept as a pointer, so the vector
// must outlive every call that records into it.
RadarMap::ReadFile serving(std::vector<uint8_t> bytes, std::vector<std::string>* paths = nullptr) {
  return [bytes, paths](std::string const& path) -> Result<std::vector<uint8_t>> {
    if (paths != nullptr) paths->push_back(path);
    return bytes;
  };
}

std::vector<uint8_t> wireframe(std::vector<std::array<float, 3>> const& points,
                               std::vector<std::pair<uint16_t, uint16_t>> const& segments) {
  return std::move(testing::writeWre(points, segments)).take();
}

TEST(RadarMapTest, LoadsTheWireframeOfATableScene) {
  RadarMap radar(sceneNames());
  uint8_t shown = 1;
  radar.visible = &shown;
  // Set beforehand so that the clearing done by load can be observed.
  radar.seen[5] = 1;
  std::vector<std::string> paths;
  auto bytes = wireframe({{0, 0, 0}, {1, 2, 3}}, {{0, 1}});

  radar.load("scene-d.SCX", serving(bytes, &paths));
  EXPECT_EQ(paths, std::vector<std::string>{"RADAR/scene-d.WRE"});
  EXPECT_TRUE(radar.loaded);
  EXPECT_EQ(radar.points.size(), 2u);
  // A segment packs two 16-bit point indices, the first in the low half and the second in the high
  // half: {0, 1} becomes 0x00010000.
  EXPECT_EQ(radar.segments, std::vector<uint32_t>{0x00010000u});
  // The camera height belongs to the scene: 11500 / 25.4 is about 452.76 here, while scene-a below
  // gets 12000 / 25.4, about 472.44.
  EXPECT_FLOAT_EQ(radar.cameraHeight, 11500.0f / 25.4f);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(radar.seen[5], 0);

  // Not in the table: hidden and empty; the seen flags stay.
  shown = 1;
  radar.seen[5] = 1;
  radar.load("elsewhere.SCX", serving(bytes));
  EXPECT_FALSE(radar.loaded);
  EXPECT_TRUE(radar.points.empty());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(radar.seen[5], 1);

  // A failed read or parse leaves it empty, without a message.
  radar.load("scene-a.SCX", [](std::string const&) -> Result<std::vector<uint8_t>> {
    return Failure{"Game files: missing"};
  });
  // The scene is in the table, so its camera height is set and the seen flags are cleared even
  // though no wireframe arrives.
  EXPECT_FALSE(radar.loaded);
  EXPECT_FLOAT_EQ(radar.cameraHeight, 12000.0f / 25.4f);
  EXPECT_EQ(radar.seen[5], 0);
  radar.load("scene-a.SCX", serving({1, 2, 3}));
  EXPECT_FALSE(radar.loaded);
  radar.load("scene-a.SCX", nullptr);
  EXPECT_FALSE(radar.loaded);
}

TEST(RadarMapTest, LayoutsPlaceThePanel) {
  RadarMap radar(sceneNames());
  uint8_t shown = 0;
  radar.visible = &shown;
  EXPECT_FLOAT_EQ(radar.cameraDistance, 236.22f);
  radar.useStandardLayout(1280, 960);
  // Twice 640 x 480 doubles each edge: the panel 450, 8, 630, 188 becomes 900, 16, 1260, 376.
  EXPECT_EQ((std::array<int, 4>{radar.left, radar.top, radar.right, radar.bottom}),
            (std::array<int, 4>{900, 16, 1260, 376}));
  EXPECT_FLOAT_EQ(radar.cameraDistance, 354.33f);
  // The standard layout leaves the visible flag as it was, whereas the meca layout below turns it
  // on.
  EXPECT_EQ(shown, 0);
  radar.useMecaLayout(640, 480);
  EXPECT_EQ((std::array<int, 4>{radar.left, radar.top, radar.right, radar.bottom}),
            (std::array<int, 4>{456, 8, 630, 139}));
  EXPECT_EQ(radar.panel.height, 131);
  EXPECT_FLOAT_EQ(radar.cameraDistance, 275.59f);
  EXPECT_EQ(shown, 1);
}

TEST(RadarMapTest, LinesAreCutToTheRectangle) {
  std::array<int64_t, 4> rect{450, 8, 630, 188};
  struct Case {
    char const* name;
    std::array<int64_t, 4> line;
    bool kept;
    std::array<int64_t, 4> result;
  };
  // Cutting at x = 630 removes 70 of 200 columns, so a line falling from 50 to 150 ends at 150 -
  // 35 = 115. In the truncation case the offset from the outer end is -0.35, which becomes 0 and
  // leaves 51. The line from (400, 0) to (700, 9) ends inside the top edge at 8, but the side cuts
  // bring its ends to about 1 and 7, so it is dropped.
  for (Case c : {Case{"inside", {500, 50, 600, 100}, true, {500, 50, 600, 100}},
                 Case{"both left", {400, 50, 440, 100}, false, {}},
                 Case{"both below", {500, 200, 600, 300}, false, {}},
                 Case{"to the right", {500, 50, 700, 150}, true, {500, 50, 630, 115}},
                 Case{"from the left", {350, 100, 550, 100}, true, {450, 100, 550, 100}},
                 Case{"truncated toward zero", {500, 50, 700, 51}, true, {500, 50, 630, 51}},
                 Case{"through the top", {500, 50, 600, -50}, true, {500, 50, 542, 8}},
                 Case{"above after the side cuts", {400, 0, 700, 9}, false, {}},
                 Case{"vertical through both", {500, -100, 500, 400}, true, {500, 8, 500, 188}}}) {
    auto line = c.line;
    EXPECT_EQ(clipRadarLine(line, rect), c.kept) << c.name;
    // The line is cut in place; for a rejected line its contents are left unchecked.
    if (c.kept) {
      EXPECT_EQ(line, c.result) << c.name;
    }
  }
}

struct Drawn {
  std::vector<std::pair<int, render::Ui2dLine>> lines;
  std::vector<std::pair<int, render::Ui2dQuad>> quads;
};

// Splits the commands by payload type, keeping their order within each type and their layer; other
// payloads are ignored.
Drawn drawnOf(render::Ui2dList const& list) {
  Drawn out;
  for (auto const& c : list.commands()) {
    if (auto const* line = std::get_if<render::Ui2dLine>(&c.payload)) out.lines.push_back({c.layer, *line});
    if (auto const* quad = std::get_if<render::Ui2dQuad>(&c.payload)) out.quads.push_back({c.layer, *quad});
  }
  return out;
}

class RadarDrawTest : public ::testing::Test {
 protected:
  RadarDrawTest() : radar(sceneNames()) {
    radar.visible = &shown;
    radar.load("scene-a.SCX", serving(wireframe({{0, 0, 0}}, {})));
    EXPECT_TRUE(radar.loaded);
    // It must come after load, which clears this flag for a scene in the table; otherwise draw
    // would emit nothing.
    shown = 1;  // the scenario shows the radar
    radar.useStandardLayout(640, 480);
    view.focalX = 320;
    view.focalY = 320;
    view.viewWidth = 640;
    view.viewHeight = 480;
  }

  // Replaces the loaded geometry directly, so a test can pass points and indices that need not
  // form a valid file. The radar persists between calls, so targets seen in one draw are
  // remembered in the next.
  Drawn draw(std::vector<std::array<float, 3>> points, std::vector<uint32_t> segments) {
    radar.points = std::move(points);
    radar.segments = std::move(segments);
    render::Ui2dList list;
    radar.draw(view, entries, list);
    return drawnOf(list);
  }

  uint8_t shown = 1;
  RadarMap radar;
  RadarView view;
  std::array<RadarEntry, RadarMap::kEntries> entries{};
};

TEST_F(RadarDrawTest, PlayerSitsBelowTheCentreLookingAhead) {
  // Focal lengths 63 x 84 at this size; the camera 354.33 behind and 472.44
  // above: the player shows 84 x 0.75 = 63 pixels below the centre (540, 98).
  Drawn drawn = draw({}, {});
  ASSERT_EQ(drawn.quads.size(), 1u);
  auto const& [layer, marker] = drawn.quads[0];
  EXPECT_EQ(layer, 6);
  EXPECT_EQ(marker.points[0].colour, 0x000000FFu);
  EXPECT_EQ(marker.flags, 4u);
  // The marker is 8 pixels wide and centred on the player: 540 - 4 = 536 and 98 + 63 - 4 = 157.
  EXPECT_NEAR(marker.points[0].x, 536, 1);
  EXPECT_NEAR(marker.points[0].y, 157, 1);
  EXPECT_EQ(marker.points[2].x - marker.points[0].x, 8);
  EXPECT_EQ(marker.points[2].y - marker.points[0].y, 8);
}

TEST_F(RadarDrawTest, SegmentsAreShadedByHeightAndCutAtTheNearPlane) {
  struct Case {
    char const* name;
    float height;  // wireframe y of both ends
    bool drawn;
    uint32_t shade;
    int layer;
  };
  // The shades fit 128 at the player's level, moving by 96 over about 118 units, cut to a whole
  // number and held within 32 to 224. A height of -1 gives 128 - 0.8, so 127. Only shades above
  // 128 go to layer 6. The last case is just 472.44 - 470 = 2.44 below the camera, too near to be
  // drawn.
  for (Case c : {Case{"level", 0, true, 128, 4}, Case{"high", 200, true, 224, 6}, Case{"low", -200, true, 32, 4},
                 Case{"half way", 59.055f, true, 175, 6}, Case{"half way down", -59.055f, true, 80, 4},
                 Case{"just below", -1.0f, true, 127, 4}, Case{"at the camera", 470, false, 0, 0}}) {
    // One camera distance ahead of the player: projected on the centre line.
    Drawn drawn = draw({{0, c.height, -354.33f}, {30, c.height, -354.33f}}, {0x00010000u});
    ASSERT_EQ(drawn.lines.size(), c.drawn ? 1u : 0u) << c.name;
    if (!c.drawn) continue;
    auto const& [layer, line] = drawn.lines[0];
    EXPECT_EQ(layer, c.layer) << c.name;
    EXPECT_EQ(line.flags, 24u);
    // The multiplication copies the shade into all three colour channels: 128 becomes 0x808080.
    EXPECT_EQ(line.points[0].colour, c.shade * 0x010101u) << c.name;
    EXPECT_EQ(line.points[1].colour, c.shade * 0x010101u) << c.name;
  }
}

TEST_F(RadarDrawTest, TargetsAreRememberedAndDrawnDimAfterwards) {
  float ahead = -354.33f;
  entries[0] = {2, 0, 3, 0, 0, ahead};
  entries[1] = {2, 0, 0, 0, 0, ahead};  // never seen
  entries[2] = {2, 0, 3, 0, -400, ahead};
  entries[3] = {1, 0, 3, 0, 0, ahead};   // not in the scene
  entries[4] = {2, 1, 3, 0, 400, ahead};  // hidden
  Drawn drawn = draw({}, {});
  std::vector<uint32_t> reds;
  for (auto const& [layer, quad] : drawn.quads) {
    if (layer == 5) reds.push_back(quad.points[0].colour);
  }
  // Targets use the same shades in red: 0x80 is level and 0xE0 the high limit. The entry at -400
  // gets the high shade, so entry heights run opposite to wireframe heights.
  EXPECT_EQ(reds, (std::vector<uint32_t>{0x800000u, 0xE00000u}));
  EXPECT_EQ(radar.seen[0], 1);
  EXPECT_EQ(radar.seen[4], 0);

  // Entry 0 was seen, so with kind 0 it stays on the map in dim red. Kind 7 removes entry 2
  // altogether, although it was drawn before.
  entries[0].kind = 0;
  entries[2].kind = 7;
  drawn = draw({}, {});
  reds.clear();
  for (auto const& [layer, quad] : drawn.quads) {
    if (layer == 5) reds.push_back(quad.points[0].colour);
  }
  EXPECT_EQ(reds, (std::vector<uint32_t>{0x100000u}));
}

TEST_F(RadarDrawTest, BrokenInputsDrawNothingOfThemselves) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  // Only the first segment has two usable ends. The others lead to a NaN, a huge value, an
  // infinity and index 9, past the five points; each is skipped without stopping the rest.
  Drawn drawn = draw({{0, 0, 0}, {30, 0, 0}, {nan, 0, 0}, {1e30f, 0, 0}, {inf, 0, 5}},
                     {0x00010000u, 0x00020000u, 0x00030000u, 0x00040000u, 0x00090000u});
  EXPECT_EQ(drawn.lines.size(), 1u);

  // Each condition is broken alone and then restored, so every check shows that this one is enough
  // to stop drawing. With no view width even the player marker is missing.
  view.viewWidth = 0;
  EXPECT_TRUE(draw({{0, 0, 0}, {30, 0, 0}}, {0x00010000u}).quads.empty());
  view.viewWidth = 640;
  shown = 0;
  EXPECT_TRUE(draw({{0, 0, 0}, {30, 0, 0}}, {0x00010000u}).lines.empty());
  shown = 1;
  radar.loaded = false;
  EXPECT_TRUE(draw({{0, 0, 0}, {30, 0, 0}}, {0x00010000u}).lines.empty());
}

}  // namespace
}  // namespace zalvern::game
