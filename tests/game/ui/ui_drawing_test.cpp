/*
 * Checks how UI pages and single elements turn into 2D draw commands. Each test edits the rows of
 * a System or builds a bare element view, runs a draw call, then reads back the commands left in
 * the fixture's list, sorted by payload type. Page tests go through drawPageBackground,
 * drawPageDim and drawInstance; element tests call drawElement directly. The shared context
 * carries the frame size, blend switches, pulse and blink state, hooks and list pointer, so a test
 * sets these before drawing. Where one test draws several times, it clears the list in between if
 * it is going to count commands.
 */
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "game/ui/page_background.h"
#include "game/ui/ui_element_drawing.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui {
namespace {

// Keeps the layer next to the payload, because the layer belongs to the command and would be lost
// once the payload is taken out of the variant.
template <class T>
struct Drawn {
  T payload;
  int layer = 0;
};

// Copies out the commands whose payload holds a T and skips the others. List order is kept, which
// the tile tests depend on: they use the position in the result as the tile number.
template <class T>
std::vector<Drawn<T>> drawnOfKind(render::Ui2dList const& list) {
  std::vector<Drawn<T>> out;
  for (render::Ui2dCommand const& c : list.commands()) {
    if (T const* p = std::get_if<T>(&c.payload)) out.push_back({*p, c.layer});
  }
  return out;
}

bool sameBox(render::Ui2dBox a, render::Ui2dBox b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

class PageDrawing : public ::testing::Test {
 protected:
  // At 640 x 480 one layout unit equals one pixel, so expected boxes can be written in layout
  // units. The context only points at the fixture's list. The bitmap id has to be non-zero, since
  // 0 means no background and drawPageBackground then adds nothing.
  void SetUp() override {
    context.text.width = 640;
    context.text.height = 480;
    context.list = &list;
    context.backgroundBitmap = 7;
  }
  // Call this before drawing. 1280 x 960 doubles the destination coordinates, while source boxes
  // stay in bitmap pixels.
  void resize(int w, int h) {
    context.text.width = w;
    context.text.height = h;
  }
  std::vector<uint32_t> drawnIds() {
    std::vector<uint32_t> ids;
    context.preDrawHook = [&ids](UiElementView const& v) { ids.push_back(v.id); };
    return ids;
  }

  System system;
  render::Ui2dList list;
  UiDrawContext context;
};

TEST_F(PageDrawing, ElementViewTakesLiveValuesOverTheDesign) {
  int const row = 5;
  Element& e = system.elements[row];
  // Two 16-bit halves in one word: the low half 0x0009 is the text index 9 and the high half
  // 0x0003 is the section 3.
  e.textWord = 0x00030009;
  // Only the low byte reaches the view, so 0x1243 must come out as font 0x43.
  e.fontWord = 0x1243;
  e.textSource = 0x476860;
  e.flags = 0x20000003;
  e.flags2 = 0x80;
  e.flags3 = 0x2;
  e.value = 12;
  e.x = 11, e.y = 22, e.width = 33, e.height = 44;
  e.red = 1, e.green = 2, e.blue = 3, e.layer = 9;
  e.spriteX = 5, e.spriteY = 6, e.spriteAltX = 7, e.spriteAltY = 8;
  UiElementView const v = system.elementView(row);
  EXPECT_EQ(v.textIndex, 9);
  EXPECT_EQ(v.textSection, 3);
  EXPECT_EQ(v.font, 0x43);
  EXPECT_EQ(v.textSource, 0x476860u);
  EXPECT_EQ(v.flags, 0x20000003u);
  EXPECT_EQ(v.flags2, 0x80u);
  EXPECT_EQ(v.flags3, 0x2u);
  EXPECT_EQ(v.value, 12);
  EXPECT_EQ(v.x, 11);
  EXPECT_EQ(v.height, 44);
  EXPECT_EQ(v.blue, 3);
  EXPECT_EQ(v.layer, 9);
  EXPECT_EQ(v.spriteAltY, 8);
  // The id, draw kind and fixed text have no live copy in this check; they come from the constant
  // tables, which share the row number with system.elements.
  EXPECT_EQ(v.id, kUiElementTable[row].id);
  EXPECT_EQ(v.drawKind, kUiElementDesignTable[row].drawKind);
  EXPECT_EQ(v.fixedText, kUiElementDesignTable[row].fixedText);

  // With every bit set, both halves must be read as signed 16-bit values, giving -1 and -1 rather
  // than 65535.
  e.textWord = -1;
  EXPECT_EQ(system.elementView(row).textIndex, -1);
  EXPECT_EQ(system.elementView(row).textSection, -1);
  // kElementCount is one past the last row. The call must return a view with zero id and kind
  // instead of reading beyond the tables.
  UiElementView const outside = system.elementView(kElementCount);
  EXPECT_EQ(outside.id, 0u);
  EXPECT_EQ(outside.drawKind, 0u);
}

TEST_F(PageDrawing, BackgroundTilesOfEveryLayout) {
  // Page rows of each layout, and one destination tile each that takes
  // another source tile.
  struct Case {
    int page;
    int tile;
    int source;
  };
  // Tile numbers are row times 10 plus column on a 10 by 8 grid. In the first case, tile 22 lies
  // at column 2, row 2 and shows source tile 42, so its source box is (128, 256) to (192, 320).
  Case const cases[] = {{0, 22, 42}, {9, 36, 42}, {37, 42, 46}, {40, 31, 33}, {42, 15, 75},
                        {43, 59, 9}, {43, 61, 69}, {44, 59, 9},  {45, 34, 51}, {49, 58, 49}, {51, 66, 65}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.page);
    list.clear();
    system.pages[c.page].flags2 = 0;
    system.drawPageBackground(c.page, context);
    auto const quads = drawnOfKind<render::Ui2dQuad>(list);
    // With flags2 at 0 the page gets one black quad over the whole frame on layer 0, then 80 tiles
    // on layer 3. Point 2 is the corner opposite point 0, so it equals the frame size.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, 0);
    EXPECT_EQ(quads[0].payload.points[2].x, 640);
    EXPECT_EQ(quads[0].payload.points[2].y, 480);
    EXPECT_EQ(quads[0].payload.points[2].colour, 0u);
    auto const tiles = drawnOfKind<render::Ui2dBitmap>(list);
    ASSERT_EQ(tiles.size(), 80u);
    int const col = c.tile % 10, row = c.tile / 10;
    int const sourceTop = c.source / 10 * 64;
    render::Ui2dBox expected{c.source % 10 * 64, sourceTop, c.source % 10 * 64 + 64, sourceTop + 64};
    // A tile in the bottom row takes 64 source rows centred on the top edge of its source tile,
    // not the tile itself.
    if (row == 7) expected = {expected.x0, sourceTop - 32, expected.x1, sourceTop + 32};
    // This must come after the bottom row rule because it overrides it. Row 7 of a 480 high bitmap
    // starts at 448, which leaves only 32 rows. Source 75 therefore gives (320, 448) to (384,
    // 480), even when the destination, as for tile 15, is a full 64 high.
    if (c.source / 10 == 7) expected = {expected.x0, 448, expected.x1, 480};
    Drawn<render::Ui2dBitmap> const& tile = tiles[static_cast<std::size_t>(c.tile)];
    EXPECT_TRUE(sameBox(tile.payload.source, expected)) << tile.payload.source.x0 << "," << tile.payload.source.y0;
    EXPECT_TRUE(sameBox(tile.payload.destination, {col * 64, row * 64, col * 64 + 64, row == 7 ? 480 : row * 64 + 64}));
    EXPECT_EQ(tile.payload.bitmapId, 7u);
    EXPECT_EQ(tile.layer, 3);
  }
}

TEST_F(PageDrawing, BottomRowTilesAreHalfHighAtEveryFrameSize) {
  resize(1280, 960);
  system.pages[49].flags2 = 0;
  system.drawPageBackground(49, context);
  auto const tiles = drawnOfKind<render::Ui2dBitmap>(list);
  ASSERT_EQ(tiles.size(), 80u);
  // Tile 75 is its own source; tile 78 shows the strip around the top edge
  // of tile 49.
  EXPECT_TRUE(sameBox(tiles[75].payload.source, {320, 448, 384, 480}));
  // Column 5, row 7 starts at (320, 448) in units. Doubled, that is (640, 896), and the half-high
  // tile ends at the frame bottom, 960.
  EXPECT_TRUE(sameBox(tiles[75].payload.destination, {640, 896, 768, 960}));
  // Source tile 49 has its top left corner at (576, 256), so the strip runs from 256 - 32 = 224 to
  // 256 + 32 = 288.
  EXPECT_TRUE(sameBox(tiles[78].payload.source, {576, 224, 640, 288}));
  EXPECT_TRUE(sameBox(tiles[78].payload.destination, {1024, 896, 1152, 960}));
}

TEST_F(PageDrawing, BackgroundSwitches) {
  struct Case {
    char const* name;
    int page;
    uint32_t flags2;
    uint32_t bitmap;
    std::size_t quads;
    std::size_t bitmaps;
  };
  // Page 10 has no tile layout and page 0 has one, so the pairs show what a flag adds or removes.
  // Bit 14 gives page 10 a bitmap despite its missing layout, and a zero bitmap id suppresses even
  // the black quad.
  Case const cases[] = {
      {"layout none draws the black quad alone", 10, 0, 7, 1, 0},
      {"bit 11 drops the black quad", 0, 0x40000800, 7, 0, 80},
      {"bit 13 draws nothing", 0, 0x40002000, 7, 0, 0},
      {"bit 14 stretches the whole bitmap", 10, 0x40004000, 7, 1, 1},
      {"no background bitmap", 0, 0, 0, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear();
    system.pages[c.page].flags2 = c.flags2;
    context.backgroundBitmap = c.bitmap;
    system.drawPageBackground(c.page, context);
    EXPECT_EQ(drawnOfKind<render::Ui2dQuad>(list).size(), c.quads);
    EXPECT_EQ(drawnOfKind<render::Ui2dBitmap>(list).size(), c.bitmaps);
  }
  // Repeats the bit 14 case alone to check its boxes: one bitmap command covers all 640 x 480
  // source pixels and the whole frame.
  list.clear();
  system.pages[10].flags2 = 0x40004000;
  context.backgroundBitmap = 7;
  system.drawPageBackground(10, context);
  auto const whole = drawnOfKind<render::Ui2dBitmap>(list);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_TRUE(sameBox(whole[0].payload.source, {0, 0, 640, 480}));
  EXPECT_TRUE(sameBox(whole[0].payload.destination, {0, 0, 640, 480}));
}

TEST_F(PageDrawing, DimmingLayerAndStrength) {
  struct Case {
    int screen;
    uint32_t flags2;
    int layer;  // -1: no quad
    uint32_t colour;
    uint8_t dimmed;
  };
  // Bit 12 asks for the quad, and bit 11 raises its alpha from 40 to 100 and sets context.dimmed.
  // Bit 11 without bit 12 still sets dimmed but draws nothing. The screen picks the layer: 12 for
  // screen 31, 2 for screens 5 and 35.
  Case const cases[] = {
      {31, 0x40001800, 12, 100u << 24, 1},
      {5, 0x40001800, 2, 100u << 24, 1},
      {31, 0x40001000, 12, 40u << 24, 0},
      {35, 0x40001000, 2, 40u << 24, 0},
      {31, 0x40000800, -1, 0, 1},
      {31, 0, -1, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.flags2);
    list.clear();
    // Cleared for each case so that a 1 left by the case before cannot be mistaken for this one's
    // result.
    context.dimmed = 0;
    system.pages[18].flags2 = c.flags2;
    system.drawPageDim(18, c.screen, context);
    auto const quads = drawnOfKind<render::Ui2dQuad>(list);
    EXPECT_EQ(context.dimmed, c.dimmed);
    if (c.layer < 0) {
      EXPECT_TRUE(quads.empty());
      continue;
    }
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, c.layer);
    EXPECT_EQ(quads[0].payload.flags, 4u);
    EXPECT_EQ(quads[0].payload.points[0].colour, c.colour);
    EXPECT_EQ(quads[0].payload.points[2].x, 640);
  }
}

TEST_F(PageDrawing, TwoPageInstanceWithEqualPagesDrawsGroupsOnly) {
  Instance instance;
  instance.screenId = 5;
  instance.page = 0;
  instance.previousPage = 0;
  instance.twoPages = 1;
  // Bit 12 would normally add a dimming quad, on layer 2 for screen 5. Setting it makes the
  // absence of such a quad below meaningful.
  system.pages[0].flags2 = 0x40001000;
  int drawn = 0;
  context.preDrawHook = [&drawn](UiElementView const&) { ++drawn; };
  system.drawInstance(instance, context);
  EXPECT_GT(drawn, 0);
  EXPECT_TRUE(drawnOfKind<render::Ui2dBitmap>(list).empty());
  for (auto const& q : drawnOfKind<render::Ui2dQuad>(list)) EXPECT_NE(q.layer, 2);

  // A single-page instance of the same page draws its background and dimming.
  list.clear();
  instance.twoPages = 0;
  system.drawInstance(instance, context);
  EXPECT_EQ(drawnOfKind<render::Ui2dBitmap>(list).size(), 80u);
}

TEST_F(PageDrawing, TwoPageInstanceDrawsThePreviousPageGroups) {
  Instance instance;
  instance.page = 1;
  instance.previousPage = 0;
  instance.twoPages = 1;
  std::vector<uint32_t> ids;
  context.preDrawHook = [&ids](UiElementView const& v) { ids.push_back(v.id); };
  system.drawInstance(instance, context);
  // The hook recorded ids from both pages in one drawInstance call, so finding one id from each
  // page shows that neither set of groups replaced the other.
  auto const has = [&ids](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  EXPECT_TRUE(has(system.elements[0].id));   // page 0, group 0
  EXPECT_TRUE(has(system.elements[2].id));   // page 1, group 1
}

TEST_F(PageDrawing, SelectionBitsAndHiddenGroupsAndElements) {
  // Page 0: groups 0, 8 and 3; group 0 is focused.
  Group& tabs = system.groups[0];
  tabs.selected = 2;
  int const selected = tabs.members[2];
  int const other = tabs.members[1];
  // Sets both bits on an unselected member first, so the check below proves that drawing clears
  // them and not merely that they were never set.
  system.elements[other].flags |= 0x3;
  Instance instance;
  instance.page = 0;
  system.drawInstance(instance, context);
  // Bit 0 means active and bit 1 means current. The selected member of the focused group gets
  // both, and context.focusedElement receives its row number, not its id.
  EXPECT_EQ(system.elements[selected].flags & 0x3, 0x3u);
  EXPECT_EQ(system.elements[other].flags & 0x3, 0u);
  EXPECT_EQ(context.focusedElement, selected);

  // Group 8 is not focused: its selection is current but not active.
  int const g8 = system.groups[8].members[0];
  EXPECT_EQ(system.elements[g8].flags & 0x3, 0x2u);

  // A hidden element keeps its bits and is not drawn.
  system.elements[selected].flags2 |= 0x1;
  // Clears the bits on the member that is still selected. If drawing updated hidden elements, they
  // would come back as 0x3.
  system.elements[selected].flags &= ~0x3u;
  system.elements[other].flags |= 0x3;
  std::vector<uint32_t> ids;
  context.preDrawHook = [&ids](UiElementView const& v) { ids.push_back(v.id); };
  system.drawInstance(instance, context);
  EXPECT_EQ(system.elements[selected].flags & 0x3, 0u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), system.elements[selected].id), 0);

  // A hidden group draws nothing and leaves its elements alone.
  system.groups[0].flags2 |= 0x1;
  system.elements[other].flags |= 0x3;
  ids.clear();
  system.drawInstance(instance, context);
  EXPECT_EQ(system.elements[other].flags & 0x3, 0x3u);
  for (int member : system.groups[0].members) EXPECT_EQ(std::count(ids.begin(), ids.end(), system.elements[member].id), 0);
}

TEST_F(PageDrawing, MissingHooksAreCounted) {
  Instance instance;
  instance.page = 11;  // a page of the cloud overlay
  system.drawInstance(instance, context);
  system.drawInstance(instance, context);
  // The count rises by one for each draw that needs the absent hook. Once a hook is installed it
  // is called instead and the count stays at 2.
  EXPECT_EQ(context.missingHooks["DrawCloudOverlayHook"], 2);
  int overlays = 0;
  context.cloudOverlayHook = [&overlays] { ++overlays; };
  system.drawInstance(instance, context);
  EXPECT_EQ(overlays, 1);
  EXPECT_EQ(context.missingHooks["DrawCloudOverlayHook"], 2);

  // An element asking for point easing is still drawn; the count grows once
  // per frame.
  int const e = system.groups[0].members[0];
  system.elements[e].flags2 |= bit(15);
  instance.page = 0;
  int drawn = 0;
  // Counts only the element that asked for easing, since the hook also sees the other elements of
  // the page.
  context.preDrawHook = [&drawn, id = system.elements[e].id](UiElementView const& v) { drawn += v.id == id; };
  system.drawInstance(instance, context);
  EXPECT_EQ(context.missingHooks["MovePointTowardTarget"], 1);
  EXPECT_EQ(drawn, 1);

  // An active particle element without a generator.
  UiElementView v;
  v.flags = 0x1;
  v.flags2 = bit(9);
  drawElement(v, {}, context);
  EXPECT_EQ(context.missingHooks["UpdateParticleElement"], 1);
  // Neither an inactive element nor an active one with particles switched off may ask for the
  // generator, so the count has to stay at 1 through both calls.
  v.flags = 0;
  drawElement(v, {}, context);
  context.particlesEnabled = 0;
  v.flags = 1;
  drawElement(v, {}, context);
  EXPECT_EQ(context.missingHooks["UpdateParticleElement"], 1);
}

class ElementDrawing : public PageDrawing {
 protected:
  // Builds a view without the tables. The box runs from (100, 50) to (300, 90), and the colour 10,
  // 20, 30 appears as 0A141E in the expected values.
  UiElementView element(uint32_t flags2) const {
    UiElementView v;
    v.x = 100, v.y = 50, v.width = 200, v.height = 40;
    v.red = 10, v.green = 20, v.blue = 30;
    v.layer = 6;
    v.flags2 = flags2;
    return v;
  }
};

TEST_F(ElementDrawing, HighlightModes) {
  struct Case {
    uint32_t flags2;
    uint8_t blend1, blend2, blend3;
    uint32_t colour;
    uint32_t mode;
  };
  // Bit 4 gives alpha 0xC8, bit 26 gives 0x64, and bit 25 swaps the colour for FF3232. Bit 5
  // selects mode 1 and bit 6 mode 2, both with alpha 0, and bit 5 wins when both are set. Mode 4
  // depends on blend2, mode 1 on blend1 and mode 2 on blend3; with its switch off the mode falls
  // to 0 but the colour is unchanged.
  Case const cases[] = {
      {bit(4), 1, 1, 1, 0xC80A141E, 4},
      {bit(26), 1, 1, 1, 0x640A141E, 4},
      {bit(4), 1, 0, 1, 0xC80A141E, 0},
      {bit(4) | bit(25), 1, 1, 1, 0xC8FF3232, 4},
      {bit(4) | bit(5), 1, 1, 1, 0x000A141E, 1},
      {bit(26) | bit(5), 0, 1, 1, 0x000A141E, 0},
      {bit(4) | bit(6), 1, 1, 1, 0x000A141E, 2},
      {bit(4) | bit(6), 1, 1, 0, 0x000A141E, 0},
      {bit(4) | bit(5) | bit(6), 1, 1, 1, 0x000A141E, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.flags2);
    list.clear();
    context.blend1 = c.blend1, context.blend2 = c.blend2, context.blend3 = c.blend3;
    drawElement(element(c.flags2), {10, 20}, context);
    auto const quads = drawnOfKind<render::Ui2dQuad>(list);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].layer, 4);
    EXPECT_EQ(quads[0].payload.flags, c.mode);
    EXPECT_EQ(quads[0].payload.points[0].colour, c.colour);
    // The page offset (10, 20) is added to the element position: 100 + 10 = 110 and 50 + 20 = 70,
    // with the far corner at 310 and 110.
    EXPECT_EQ(quads[0].payload.points[0].x, 110);
    EXPECT_EQ(quads[0].payload.points[0].y, 70);
    EXPECT_EQ(quads[0].payload.points[2].x, 310);
    EXPECT_EQ(quads[0].payload.points[2].y, 110);
  }
}

TEST_F(ElementDrawing, FrameTakesThePulseAlphaOnlyWithBit22) {
  resize(1280, 960);
  context.pulseAlpha = 0x80;
  for (bool pulse : {false, true}) {
    list.clear();
    drawElement(element(bit(7) | (pulse ? bit(22) : 0)), {}, context);
    auto const quads = drawnOfKind<render::Ui2dQuad>(list);
    // The frame is four separate strips outside the element box, which is (200, 100) to (600, 180)
    // at this size. The top strip reaches 2 pixels past both sides, while the right strip stops at
    // the box bottom, 180.
    ASSERT_EQ(quads.size(), 4u);
    for (auto const& q : quads) {
      EXPECT_EQ(q.payload.points[0].colour, (pulse ? 0x80000000u : 0u) | 0x0A141E);
      EXPECT_EQ(q.payload.flags, 4u);
      EXPECT_EQ(q.layer, 6);
    }
    // Top strip: (x0 - t, y0 - t) to (x1 + t, y0) with t = 2.
    EXPECT_EQ(quads[0].payload.points[0].x, 198);
    EXPECT_EQ(quads[0].payload.points[0].y, 98);
    EXPECT_EQ(quads[0].payload.points[2].x, 602);
    EXPECT_EQ(quads[0].payload.points[2].y, 100);
    // Right strip.
    EXPECT_EQ(quads[3].payload.points[0].x, 600);
    EXPECT_EQ(quads[3].payload.points[2].x, 602);
    EXPECT_EQ(quads[3].payload.points[2].y, 180);
  }
}

TEST_F(ElementDrawing, ArrowsAndTheCursor) {
  context.pulseAlpha = 0x40;
  // Side arrows have their tip 20 units from the element edge and their base 5 units away, 7 to
  // each side of the middle. For bit 18 the tip is at 100 - 20 = 80 and the base at 95, from y 63
  // to 77. The bit 10 cursor is larger, with its tip 10 units left of the element. All take the
  // pulse alpha without needing bit 22.
  struct Case {
    uint32_t flags2;
    uint32_t flags;
    std::array<std::array<int, 2>, 3> points;
  };
  // Element (100, 50, 200 x 40) at offset (0, 0): m = 70, c = 200.
  Case const cases[] = {
      {bit(18), 0, {{{80, 70}, {95, 63}, {95, 77}}}},
      {bit(19), 0, {{{320, 70}, {305, 63}, {305, 77}}}},
      {bit(20), 0, {{{193, 45}, {200, 30}, {207, 45}}}},
      {bit(21), 0, {{{193, 95}, {200, 110}, {207, 95}}}},
      {bit(10), 1, {{{70, 50}, {90, 60}, {70, 70}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.flags2);
    list.clear();
    UiElementView v = element(c.flags2);
    v.flags = c.flags;
    drawElement(v, {}, context);
    auto const triangles = drawnOfKind<render::Ui2dTriangle>(list);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].layer, 6);
    EXPECT_EQ(triangles[0].payload.flags, 4u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(triangles[0].payload.points[i].x, c.points[i][0]);
      EXPECT_EQ(triangles[0].payload.points[i].y, c.points[i][1]);
      EXPECT_EQ(triangles[0].payload.points[i].colour, 0x400A141Eu);
    }
  }
  // The cursor needs the active bit.
  list.clear();
  drawElement(element(bit(10)), {}, context);
  EXPECT_TRUE(drawnOfKind<render::Ui2dTriangle>(list).empty());
}

TEST_F(ElementDrawing, SpriteLitStateAndClippingAtEachEdge) {
  resize(1280, 960);
  // Clipping trims source and destination together. At x = -30 the first 30 columns are lost, so
  // the source starts at 10 + 30 = 40 and the remaining 70 units cover 0 to 140. A sprite that
  // only touches an edge, such as 100 wide at x = -100, adds no command.
  struct Case {
    char const* name;
    int16_t x, y;
    bool drawn;
    render::Ui2dBox source;
    render::Ui2dBox destination;
  };
  // A 100 x 60 sprite lit from (10, 20); the frame is twice the units.
  Case const cases[] = {
      {"inside", 100, 100, true, {10, 20, 110, 80}, {200, 200, 400, 320}},
      {"left edge", -30, 100, true, {40, 20, 110, 80}, {0, 200, 140, 320}},
      {"top edge", 100, -20, true, {10, 40, 110, 80}, {200, 0, 400, 80}},
      {"right edge", 590, 100, true, {10, 20, 60, 80}, {1180, 200, 1280, 320}},
      {"bottom edge", 100, 440, true, {10, 20, 110, 60}, {200, 880, 400, 960}},
      {"wholly left", -100, 100, false, {}, {}},
      {"wholly above", 100, -60, false, {}, {}},
      {"beyond the right", 640, 100, false, {}, {}},
      {"beyond the bottom", 100, 480, false, {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear();
    // Bit 8 asks for the sprite and bit 3 forces the lit one, so the source starts at spriteX,
    // spriteY whatever the blink phase.
    UiElementView v = element(bit(8) | bit(3));
    v.x = c.x, v.y = c.y, v.width = 100, v.height = 60;
    v.spriteX = 10, v.spriteY = 20, v.spriteAltX = 300, v.spriteAltY = 400;
    drawElement(v, {}, context);
    auto const bitmaps = drawnOfKind<render::Ui2dBitmap>(list);
    ASSERT_EQ(bitmaps.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_TRUE(sameBox(bitmaps[0].payload.source, c.source))
        << bitmaps[0].payload.source.x0 << "," << bitmaps[0].payload.source.y0 << " " << bitmaps[0].payload.source.x1
        << "," << bitmaps[0].payload.source.y1;
    EXPECT_TRUE(sameBox(bitmaps[0].payload.destination, c.destination));
    EXPECT_EQ(bitmaps[0].payload.bitmapId, 7u);
    EXPECT_EQ(bitmaps[0].layer, 6);
  }

  // Which sprite: bit 3 lit; bit 2 the blink; bit 1 the blink while active,
  // lit while only current; otherwise the current bit.
  struct Lit {
    uint32_t flags2;
    uint32_t flags;
    uint8_t blink;
    bool lit;
  };
  Lit const lits[] = {
      {bit(3), 0, 0, true},          {bit(2), 3, 0, false}, {bit(2), 0, 1, true},
      {bit(1), 3, 0, false},         {bit(1), 3, 1, true},  {bit(1), 2, 0, true},
      {bit(1), 0, 1, false},         {0, 2, 0, true},       {0, 1, 1, false},
  };
  for (Lit const& l : lits) {
    list.clear();
    context.blinkPhase = l.blink;
    UiElementView v = element(bit(8) | l.flags2);
    v.flags = l.flags;
    v.spriteX = 10, v.spriteY = 20, v.spriteAltX = 300, v.spriteAltY = 400;
    drawElement(v, {}, context);
    auto const bitmaps = drawnOfKind<render::Ui2dBitmap>(list);
    ASSERT_EQ(bitmaps.size(), 1u);
    // The two sprites start at different columns, so x0 alone tells them apart: 10 is lit, 300 is
    // the alternate.
    EXPECT_EQ(bitmaps[0].payload.source.x0, l.lit ? 10 : 300) << l.flags2 << " " << l.flags;
  }
}

TEST_F(ElementDrawing, KindHookAndPreDrawHookComeFirst) {
  std::vector<std::string> calls;
  context.preDrawHook = [&calls](UiElementView const&) { calls.push_back("pre"); };
  context.kindHook = [&calls](unsigned kind, UiElementView& v, PagePosition at) {
    calls.push_back(std::to_string(kind) + "@" + std::to_string(at.x) + "," + std::to_string(at.y) + ":" +
                    std::to_string(v.id));
  };
  UiElementView v = element(bit(4));
  v.drawKind = 77;
  v.id = 5;
  drawElement(v, {3, -4}, context);
  ASSERT_EQ(calls.size(), 2u);
  // The kind hook runs second and receives the page offset (3, -4), not the element's own position
  // of (100, 50).
  EXPECT_EQ(calls[0], "pre");
  EXPECT_EQ(calls[1], "77@3,-4:5");
  // Without a kind nothing is asked.
  calls.clear();
  v.drawKind = 0;
  drawElement(v, {}, context);
  EXPECT_EQ(calls.size(), 1u);
  // x sits in the low 16 bits and y in the high 16. Unpacking must restore the sign, so -3, stored
  // as 0xFFFD, comes back as -3, and packing x = -1 must not spill into y.
  EXPECT_EQ(PagePosition::fromPacked(PagePosition{-3, 7}.packed()), (PagePosition{-3, 7}));
  EXPECT_EQ((PagePosition{-1, 2}.packed()), 0x0002FFFFu);
}

TEST_F(ElementDrawing, NothingIsAddedWithoutAList) {
  context.list = nullptr;
  // Combines highlight, frame, sprite, cursor and arrow so that each of these paths meets the null
  // list. The active bit is needed too, or the cursor path would not be reached.
  UiElementView v = element(bit(4) | bit(7) | bit(8) | bit(10) | bit(18));
  v.flags = 1;
  drawElement(v, {}, context);
  system.drawPageBackground(0, context);
  system.drawPageDim(18, 31, context);
  EXPECT_TRUE(list.commands().empty());
}

}  // namespace
}  // namespace zalvern::game::ui
