/*
 * Draws single element kinds through drawElementOfKind and checks what they leave in two places:
 * texts in the run list, and quads, lines, triangles and bitmaps in the 2D command list. The
 * fixture supplies an element view, a draw context and a hook state; a test fills the hooks a kind
 * takes its data from, then reads the lists back. Both lists grow with further draws, so a test
 * clears them before a draw it wants to see alone. Positions are in 640 x 480 units and double at
 * 1280 x 960. The remaining tests check the helpers for slot windows, ranks and times.
 */
#include "game/ui/ui_draw_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/options_screen.h"
#include "game/ui/text_bank.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "render/ui2d_list.h"
#include "tests/support/font_files.h"

namespace zalvern::game::ui {
namespace {

// Draws kinds at 640 x 480 into a list, with the sample fonts and a run list
// that keeps every text the kinds lay out.
class DrawKindsTest : public ::testing::Test {
 protected:
  DrawKindsTest() : fonts_(std::move(FontSet::fromFiles(testing::writeSampleFonts()).value())) {
    image_.width = 1280;
    image_.height = 960;
    image_.pixels.assign(static_cast<std::size_t>(image_.width * image_.height), 0);
    setFrame(640, 480);
    ctx.text.fonts = &fonts_;
    ctx.text.image = &image_;
    ctx.text.runs = &runs;
    ctx.list = &list;
    view.x = 100;
    view.y = 100;
    view.width = 200;
    // A height of 180 splits into nine slot rows of 20, and the right edge falls at 100 + 200 =
    // 300.
    view.height = 180;
    view.layer = 5;
    view.font = 'J';
    view.red = 10;
    view.green = 20;
    view.blue = 30;
    // A menu text names its own entry number, so an expected "T11" proves which entry a kind asked
    // for.
    hooks.menuText = [](int n) { return "T" + std::to_string(n); };
  }

  void setFrame(int width, int height) {
    ctx.text.width = width;
    ctx.text.height = height;
  }

  bool draw(unsigned kind, PagePosition offset = {}) { return drawElementOfKind(kind, view, offset, ctx, hooks); }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (TextRun const& run : runs) out.push_back(run.text);
    return out;
  }
  // Gives the first run with this text, or null. The pointer goes into the run list, so do not
  // keep it past the next clear or draw.
  TextRun const* run(std::string const& text) const {
    for (TextRun const& r : runs) {
      if (r.text == text) return &r;
    }
    return nullptr;
  }
  // Copies the commands of one payload type in list order, each with its layer. Other types are
  // skipped, so an index into the result counts within that type.
  template <typename T>
  std::vector<std::pair<T, int>> commandsOf() const {
    std::vector<std::pair<T, int>> out;
    for (render::Ui2dCommand const& c : list.commands()) {
      if (auto const* p = std::get_if<T>(&c.payload)) out.emplace_back(*p, c.layer);
    }
    return out;
  }

  FontSet fonts_;
  ScreenImage image_;
  std::vector<TextRun> runs;
  render::Ui2dList list;
  UiDrawContext ctx;
  UiHookState hooks;
  UiElementView view;
};

TEST_F(DrawKindsTest, UnknownKindsDrawNothing) {
  EXPECT_FALSE(draw(0x123456));
  EXPECT_FALSE(draw(0));
  EXPECT_TRUE(list.commands().empty());
  // Known kinds with every callback empty draw nothing either.
  for (unsigned kind : {kKindItemScene, kKindItemDisplay, kKindOptionRow, kKindDistrictMap, kKindSlotConnector}) {
    EXPECT_TRUE(draw(kind)) << std::hex << kind;
  }
  EXPECT_TRUE(list.commands().empty());
}

TEST(SlotRowWindow, FirstRowOfTheWindow) {
  struct Case {
    int selected;
    int count;
    int first;
  };
  // The cases fit selected - 4, held between -1 and count - 10. Slot 20 of 30 gives 16, and from
  // 24 on the window stays at 20. With 9 slots the upper bound is already -1, the row before the
  // first slot.
  for (Case c : {Case{8, 9, -1}, Case{-1, 30, -1}, Case{3, 30, -1}, Case{4, 30, 0}, Case{20, 30, 16},
                 Case{24, 30, 20}, Case{25, 30, 20}, Case{28, 30, 20}, Case{29, 30, 20}}) {
    EXPECT_EQ(firstSlotRow(c.selected, c.count), c.first) << c.selected << " of " << c.count;
  }
}

TEST_F(DrawKindsTest, SlotRowsColourTheSelectedRowByFocusAndBlink) {
  hooks.slotCount = 3;
  hooks.slotLast = 2;
  hooks.slotListRows = 3;
  hooks.slotSelected = 1;
  hooks.slotText = [](int k) { return "S" + std::to_string(k); };
  struct Case {
    uint8_t focused;
    uint8_t blink;
    uint8_t selectedGrey;
  };
  // The selected row is 255 except when the list has focus and the blink is off, so one case of
  // the four gives 128, the grey of the other rows.
  for (Case c : {Case{0, 0, 255}, Case{0, 1, 255}, Case{1, 0, 128}, Case{1, 1, 255}}) {
    runs.clear();
    list.clear();
    hooks.slotListFocused = c.focused;
    ctx.blinkPhase = c.blink;
    draw(kKindSlotRows);
    EXPECT_EQ(texts(), (std::vector<std::string>{"S-1", "S0", "S1", "S2"}));
    for (TextRun const& r : runs) {
      uint8_t const grey = r.text == "S1" ? c.selectedGrey : 128;
      EXPECT_EQ((std::array<int, 3>{r.red, r.green, r.blue}), (std::array<int, 3>{grey, grey, grey})) << r.text;
    }
    // Rows are a ninth of the element apart; the selected one is framed.
    ASSERT_NE(run("S0"), nullptr);
    EXPECT_EQ(run("S0")->y - run("S-1")->y, 20);
    EXPECT_EQ(commandsOf<render::Ui2dQuad>().size(), 4u);
  }

  // The row before the slots is never framed; without rows one text in red.
  runs.clear();
  list.clear();
  hooks.slotSelected = -1;
  draw(kKindSlotRows);
  EXPECT_TRUE(commandsOf<render::Ui2dQuad>().empty());
  runs.clear();
  hooks.slotListRows = 0;
  draw(kKindSlotRows);
  ASSERT_EQ(texts(), (std::vector<std::string>{"T11"}));
  EXPECT_EQ((std::array<int, 3>{runs[0].red, runs[0].green, runs[0].blue}), (std::array<int, 3>{192, 0, 0}));
  runs.clear();
  hooks.screenId = 30;  // the slot screen always shows rows
  draw(kKindSlotRows);
  EXPECT_EQ(texts().size(), 4u);
}

TEST_F(DrawKindsTest, SlotRowsShowTheArrowsOnlyWithoutASelection) {
  System system;
  hooks.system = &system;
  int const arrows = system.elementIndex(kSlotArrowsElement);
  ASSERT_GE(arrows, 0);
  hooks.slotCount = 30;
  hooks.slotLast = 29;
  for (int rows : {1, 2}) {
    for (int selected : {-1, 5}) {
      hooks.slotListRows = rows;
      hooks.slotSelected = selected;
      // Drawing the rows also changes the system: it sets or clears bit 0 of the arrows element's
      // flags2. The element keeps its flag between draws, so a draw has to write it both ways.
      draw(kKindSlotRows);
      bool const hidden = (system.elements[static_cast<std::size_t>(arrows)].flags2 & 1u) != 0;
      EXPECT_EQ(hidden, !(selected == -1 && rows > 1)) << rows << " " << selected;
    }
  }
}

TEST_F(DrawKindsTest, SlotConnectorJoinsTheSelectedRow) {
  System system;
  setFrame(1280, 960);
  view.flags2 = 1u << 22;
  ctx.pulseAlpha = 0x80;
  hooks.slotCount = 30;
  hooks.slotSelected = 20;
  draw(kKindSlotConnector);
  EXPECT_TRUE(list.commands().empty());  // no system
  hooks.system = &system;
  draw(kKindSlotConnector, {0, 10});
  auto const quads = commandsOf<render::Ui2dQuad>();
  ASSERT_EQ(quads.size(), 3u);
  UiElementDesign const& rows = kUiElementDesignTable[static_cast<std::size_t>(system.elementIndex(kSlotListElement))];
  // firstSlotRow(20, 30) gives 16, so slot 20 is drawn as row 4 of the window.
  int const i = 20 - 16;
  // 0.1111111 is a ninth of the list's height, so this lies a quarter of the way down row 4. The
  // page offset of 10 is added before the frame scale of 2.
  int const t = (10 + rows.y + static_cast<int>(std::floor((i + 0.25f) * 0.1111111f * rows.height))) * 2;
  // 0.1388889 is 1.25 ninths, a quarter of the way down row 1.
  int const r = (10 + rows.y + static_cast<int>(std::floor(0.1388889f * rows.height))) * 2;
  // Left edge, right edge and middle of the element in frame pixels: 100, 300 and 200 doubled.
  int const l = 200;
  int const a = 600;
  int const m = 400;
  // The alpha is pulseAlpha, 0x80, and the rest is the view's 10, 20, 30.
  uint32_t const colour = 0x800A141E;
  for (auto const& [quad, layer] : quads) {
    EXPECT_EQ(layer, 5);
    EXPECT_EQ(quad.flags, 4u);
    for (auto const& p : quad.points) EXPECT_EQ(p.colour, colour);
  }
  auto const corners = [](render::Ui2dQuad const& q) {
    std::vector<std::pair<int, int>> out;
    for (auto const& p : q.points) out.emplace_back(p.x, p.y);
    return out;
  };
  using Corners = std::vector<std::pair<int, int>>;
  EXPECT_EQ(corners(quads[0].first), (Corners{{l, t}, {m + 2, t}, {m + 2, t + 2}, {l, t + 2}}));
  // The upright's last corner lies at t + 2, not t, so its upper end is slanted and the corners
  // are compared one by one.
  EXPECT_EQ(corners(quads[1].first), (Corners{{m, r}, {m + 2, r}, {m + 2, t}, {m, t + 2}}));
  EXPECT_EQ(corners(quads[2].first), (Corners{{m, r}, {a, r}, {a, r + 2}, {m, r + 2}}));
}

TEST_F(DrawKindsTest, TextInputLineCaretFollowsTheCursor) {
  hooks.menuText = [](int) { return std::string("Name"); };
  hooks.typedName = "Bob";
  hooks.cursorPos = 1;
  draw(kKindTextInput);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Name : Bob"}));  // no caret while the blink is off

  runs.clear();
  ctx.blinkPhase = 1;
  draw(kKindTextInput, {10, 0});
  ASSERT_EQ(texts(), (std::vector<std::string>{"Name : Bob", "_"}));
  // The caret is a run of its own, placed after the prompt, the separator and the first cursorPos
  // letters: 100, plus the offset 10, plus the width of "Name : B".
  EXPECT_EQ(runs[1].x, 110 + fonts_.textWidth("Name : B", 'J'));
  EXPECT_EQ(runs[1].y, runs[0].y);

  // The caret stops at the end of the text.
  runs.clear();
  hooks.cursorPos = 40;
  draw(kKindTextInput);
  EXPECT_EQ(runs[1].x, 100 + fonts_.textWidth("Name : Bob", 'J'));
}

class OptionRowKindTest : public DrawKindsTest {
 protected:
  OptionRowKindTest() {
    std::vector<uint8_t> bytes;
    // Builds seventy zero-terminated entries, where entry n reads "Tn" just as from the menuText
    // hook. Entry 68 has two sections instead, and an overridden list row shows its first, "Auto".
    for (int n = 0; n < 70; ++n) {
      std::string const entry = n == 68 ? std::string("[Auto][Off]") : "T" + std::to_string(n);
      bytes.insert(bytes.end(), entry.begin(), entry.end());
      bytes.push_back(0);
    }
    bank = TextBank(std::move(bytes));
    ctx.textBank = &bank;
    view.value = 3;
    view.width = 400;
    view.x = 100;
    // Fields come from the map a case fills, and one it leaves out reads as -1. The check inside
    // makes sure the kind asks for the row in view.value.
    hooks.optionField = [this](int row, int field) {
      EXPECT_EQ(row, view.value);
      auto it = fields.find(field);
      return it == fields.end() ? -1 : it->second;
    };
  }
  std::map<int, int> fields;
  TextBank bank;
};

TEST_F(OptionRowKindTest, ChoiceBindingAndListRowsShowTheirValues) {
  // The prefix records the device number the kind passed: 1 gives K, 2 gives G, any other M.
  hooks.keyName = [](int device, unsigned code) {
    return std::string(device == 1 ? "K" : device == 2 ? "G" : "M") + std::to_string(code);
  };
  std::vector<std::string> const choices{"Low", "High"};
  // The hook hands out a pointer, so the vector has to outlive the draws.
  hooks.optionChoices = [&](int) { return &choices; };
  struct Case {
    char const* name;
    std::map<int, int> fields;
    int row;
    uint32_t device;
    uint8_t override;
    std::vector<std::string> texts;
  };
  // Field 0 picks the row type: 0 choice, 3 binding, 4 list; type 9 shows its label alone. Field 6
  // is the label's entry. A choice with value v in field 2 takes its text from field 13 + v, so
  // value 1 reads field 14 and gives T9. A keyboard row joins fields 24 and 26 into "K13; M15", a
  // gamepad row uses field 25. A list indexes its choices with field 2, so 2 in a list of two
  // shows no value. The override changes row 8 but not row 7.
  Case const cases[] = {
      {"choice", {{0, 0}, {2, 1}, {6, 4}, {7, -1}, {14, 9}, {19, -1}}, 3, 0, 0, {"T4", "T9"}},
      {"choice without text", {{0, 0}, {2, 1}, {6, 4}, {7, -1}}, 3, 0, 0, {"T4"}},
      {"keyboard binding", {{0, 3}, {6, 5}, {24, 13}, {25, 14}, {26, 15}}, 3, 1, 0, {"T5", "K13; M15"}},
      {"gamepad binding", {{0, 3}, {6, 5}, {24, 13}, {25, 14}, {26, 15}}, 3, 2, 0, {"T5", "G14"}},
      {"no device", {{0, 3}, {6, 5}}, 3, 0, 0, {"T5"}},
      {"list", {{0, 4}, {1, 2}, {2, 1}, {6, 7}}, 8, 0, 0, {"T7", "High"}},
      {"list override", {{0, 4}, {1, 2}, {2, 1}, {6, 7}}, 8, 0, 1, {"T7", "Auto"}},
      {"override of another row", {{0, 4}, {1, 2}, {2, 1}, {6, 7}}, 7, 0, 1, {"T7", "High"}},
      {"list past its choices", {{0, 4}, {2, 2}, {6, 7}}, 8, 0, 0, {"T7"}},
      {"other type", {{0, 9}, {6, 2}, {14, 9}}, 3, 0, 0, {"T2"}},
      {"engine labels", {{0, 0}, {2, 0}, {6, 3}, {7, OptionsScreen::kEngineLabels}, {13, 2}, {18, -1}}, 3, 0, 0,
       {optionLabel(3, false), "T2"}},
  };
  for (Case const& c : cases) {
    runs.clear();
    fields = c.fields;
    view.value = c.row;
    hooks.inputDevice = c.device;
    hooks.choiceOverride = c.override;
    draw(kKindOptionRow);
    EXPECT_EQ(texts(), c.texts) << c.name;
    // Values start 20 units right of the middle.
    if (c.texts.size() > 1) {
      EXPECT_EQ(runs[1].x, 320) << c.name;
    }
  }
}

TEST_F(OptionRowKindTest, SliderBarGreenFallsWithTheValue) {
  struct Case {
    int value;
    uint32_t topRight;
    uint32_t bottomRight;
  };
  // The bar grows 2 pixels per unit while its right end loses green: 245 (0xF5) at 0, 123 (0x7B)
  // at 50 and 0 at 100. The lower corners carry half the red and green of the upper ones, rounded
  // down, so 123 becomes 61 (0x3D).
  for (Case c : {Case{0, 0x64FFF500, 0x647F7A00}, Case{50, 0x64FF7B00, 0x647F3D00}, Case{100, 0x64FF0000, 0x647F0000}}) {
    list.clear();
    fields = {{0, 1}, {2, 0}, {6, 1}, {23, c.value}};
    draw(kKindOptionRow, {0, 20});
    auto const quads = commandsOf<render::Ui2dQuad>();
    ASSERT_EQ(quads.size(), 1u) << c.value;
    render::Ui2dQuad const& bar = quads[0].first;
    EXPECT_EQ(quads[0].second, 5);
    EXPECT_EQ(bar.flags, 12u);
    EXPECT_EQ(bar.points[0].colour, 0x64FFF500u);
    EXPECT_EQ(bar.points[1].colour, c.topRight) << c.value;
    EXPECT_EQ(bar.points[2].colour, c.bottomRight) << c.value;
    EXPECT_EQ(bar.points[3].colour, 0x647F7A00u);
    EXPECT_EQ(bar.points[0].x, 320);
    EXPECT_EQ(bar.points[1].x, 320 + 2 * c.value);
    // The bar fills the middle half of the element: 45 is a quarter of the height 180 and 135
    // three quarters. The 120 is y plus the page offset of 20.
    EXPECT_EQ(bar.points[0].y, 120 + 45);
    EXPECT_EQ(bar.points[2].y, 120 + 135);
  }
}

TEST(CharacterRank, RankTextEntries) {
  // Valid stats fit 36 + stat / 41: 204 gives 36 + 4 = 40, while 205 would start a sixth rank and
  // falls back to 27. Whole-number division cuts -1 / 41 to 0, so a negative stat must be caught
  // separately or it would pass for the first rank.
  for (auto [stat, entry] : {std::pair{-1, 27}, std::pair{0, 36}, std::pair{40, 36}, std::pair{41, 37},
                             std::pair{204, 40}, std::pair{205, 27}, std::pair{-41, 27}}) {
    EXPECT_EQ(rankTextEntry(stat), entry) << stat;
  }
}

TEST_F(DrawKindsTest, CharacterStatsShowTheRankAndBars) {
  for (auto [stat, rank] : {std::pair{-1, "T27"}, std::pair{0, "T36"}, std::pair{204, "T40"}, std::pair{205, "T27"}}) {
    runs.clear();
    list.clear();
    // A stat returns its own number, so the texts show which stat a line reads; stat 19 alone
    // feeds the rank.
    hooks.playerStat = [stat = stat](int n) { return n == 19 ? stat : n; };
    draw(kKindCharacterStats);
    std::vector<std::string> const expected{"T25", "1",   "T26", "16", "T27", rank, "T28",
                                            "17",  "T29", "3",   "T30", "18", "T31", "2"};
    EXPECT_EQ(texts(), expected) << stat;
  }
  // Six bars of four outline lines, a tip and a fill each, on layer 6.
  EXPECT_EQ(commandsOf<render::Ui2dLine>().size(), 24u);
  // The list was cleared in each round above, so these counts cover the last draw. A bar adds its
  // tip before its fill, which makes quads[1] the fill of the first bar.
  auto const quads = commandsOf<render::Ui2dQuad>();
  ASSERT_EQ(quads.size(), 12u);
  for (auto const& [quad, layer] : quads) EXPECT_EQ(layer, 6);
  // The bar of stat 1 reaches one pixel per unit at 640 x 480.
  EXPECT_EQ(quads[1].first.points[1].x, 200 + 1 - 1);
  EXPECT_EQ(quads[1].first.points[0].colour, 0x640A141Eu);
  // The numbers take font 74, every later text font 67.
  EXPECT_EQ(run("1")->font, 74);
  EXPECT_EQ(run("T26")->font, 67);
}

class DistrictMapKindTest : public DrawKindsTest {
 protected:
  DistrictMapKindTest() {
    view.value = 0;
    view.x = 100;
    view.y = 100;
    // With a map 100 by 100, one unit is one percent of the district's extent.
    view.width = 100;
    view.height = 100;
    ctx.pulseAlpha = 0xC1;
    hooks.playerText = [](int n) { return n == 6 ? std::string("Me") : std::string(); };
    hooks.playerMapPosition = [](float& x, float& z, float& heading) {
      x = -5850.3936f;  // the district's origin
      z = 4940.9448f;
      heading = 90.0f;
      return true;
    };
  }
};

TEST_F(DistrictMapKindTest, MarkersOfTheDistrictByPlaceOrPosition) {
  // The names cover four outcomes: another district is left out, a fixed place is found whatever
  // the case of its prefix, a name with neither place nor position is left out, and "Dock" goes
  // where its position says. The texts drop the district prefix.
  std::vector<std::string> const names{"DISTRICT-1 Elsewhere", "district-0 Place 2", "DISTRICT-0 Nowhere",
                                       "DISTRICT-0 Dock"};
  hooks.markerCount = [&] { return static_cast<int>(names.size()); };
  hooks.markerName = [&](int i) { return names[static_cast<std::size_t>(i)]; };
  hooks.markerPosition = [](int i, std::array<float, 3>& p) {
    if (i != 3) return false;
    // 2606.2992 is a tenth of the district's width 26062.992, so three of them put x at 100 + 30 =
    // 130. The extra 0.9 keeps a cut to whole pixels from landing on 129.
    p = {-5850.3936f + 2606.2992f * 3.0f + 0.9f, 0.0f, 4940.9448f - 1942.126f * 2.0f};
    return true;
  };
  draw(kKindDistrictMap, {50, 50});  // the page offset is not applied
  EXPECT_EQ(texts(), (std::vector<std::string>{"Me", "Place 2", "Dock"}));
  auto const triangles = commandsOf<render::Ui2dTriangle>();
  ASSERT_EQ(triangles.size(), 3u);
  render::Ui2dTriangle const& player = triangles[0].first;
  EXPECT_EQ(player.flags, 12u);
  EXPECT_EQ(player.points[0].x, 100);
  EXPECT_EQ(player.points[0].y, 100);
  EXPECT_EQ(player.points[0].colour, 0x600000FFu);
  EXPECT_EQ(player.points[1].colour, 0xFFFFFFFFu);
  // Heading 90: the wings point along +30 and -30 degrees.
  EXPECT_EQ(player.points[1].x, 100 + static_cast<int>(40.0f * std::cos(30.0f * 3.14159265f / 180.0f)));
  EXPECT_EQ(player.points[2].y, 100 + static_cast<int>(40.0f * std::sin(-30.0f * 3.14159265f / 180.0f)));

  // The fixed place sits at its table position.
  int const placeX = static_cast<int>((11811.023f + 5850.3936f) * 100.0f / 26062.992f) + 100;
  // placeX is 17661.42 x 100 / 26062.992 = 67.76, cut to 67, plus 100, so 167. Point 2 of the
  // marker sits on that column and point 0 lies 5 to its left.
  render::Ui2dTriangle const& place = triangles[1].first;
  EXPECT_EQ(place.flags, 4u);
  EXPECT_EQ(place.points[2].x, placeX);
  EXPECT_EQ(place.points[0].x, placeX - 5);
  EXPECT_EQ(place.points[0].colour, 0xC1FF0000u);
  render::Ui2dTriangle const& dock = triangles[2].first;
  EXPECT_EQ(dock.points[2].x, 130);
  EXPECT_EQ(dock.points[0].y, 120);
  EXPECT_EQ(dock.points[2].y, 110);
}

TEST_F(DistrictMapKindTest, NothingWithoutADistrictOrAPlayer) {
  // The position hook would still answer here, so the district number alone stops this draw.
  view.value = 4;
  draw(kKindDistrictMap);
  view.value = 0;
  hooks.playerMapPosition = [](float&, float&, float&) { return false; };
  draw(kKindDistrictMap);
  EXPECT_TRUE(list.commands().empty());
  EXPECT_TRUE(runs.empty());
}

TEST(ScoreTime, MinutesSecondsAndHundredths) {
  // 3723456 ms is 62 minutes, 3 seconds and 456 ms. Minutes wrap at 60 and leave 2, and 456 ms is
  // cut to 45 hundredths.
  EXPECT_EQ(scoreTimeText(3723456), "2'03\"45");
  EXPECT_EQ(scoreTimeText(0), "0'00\"00");
  EXPECT_EQ(scoreTimeText(59999), "0'59\"99");
}

TEST_F(DrawKindsTest, ScoreTableReadsAFullLengthNameWithinItsEntry) {
  setFrame(1280, 960);
  view.x = 10;
  view.width = 600;
  formats::GameSettingsBlock options;
  auto& table = options.bestTimes[1];
  std::string const first = "Ann";
  std::copy(first.begin(), first.end(), table[0].name.begin());
  table[0].time = 3723456;
  // The name fills its field with no zero at the end, so reading has to stop at the field's 32
  // characters and not run on into what follows.
  table[1].name.fill('Z');
  table[1].time = 61000;
  hooks.options = &options;
  hooks.highScoreTable = 1;
  hooks.footerShown = 1;
  hooks.footerText = "Bye";
  draw(kKindScoreTable);
  std::vector<std::string> const expected{"T3",    "T5 1",    "1.- Ann", "2'03\"45", "2.- " + std::string(32, 'Z'),
                                          "1'01\"00", "3.- ", "0'00\"00", "4.- ", "0'00\"00",
                                          "5.- ",  "0'00\"00", "Bye"};
  EXPECT_EQ(texts(), expected);
  EXPECT_EQ(run("T3")->font, 67);

  // Table 0 is titled by its own entry; a table out of range lists nothing.
  runs.clear();
  hooks.highScoreTable = 0;
  hooks.footerShown = 0;
  draw(kKindScoreTable);
  EXPECT_EQ(texts()[1], "T6");
  runs.clear();
  hooks.highScoreTable = 4;
  draw(kKindScoreTable);
  EXPECT_EQ(texts(), (std::vector<std::string>{"T3", "T5 4"}));
}

TEST_F(DrawKindsTest, ItemDisplayByState) {
  hooks.hookText = "[one][two]";
  view.textSection = 1;
  view.value = 6;
  hooks.pictureBitmap = 1030;
  hooks.pictureWidth = 64;
  hooks.pictureHeight = 32;
  // State 5 shows text and picture, 4 the text alone, 3 and 0 nothing. The text is section 1 of
  // hookText, counted from 0, hence "two".
  for (auto [state, text, bitmaps] : {std::tuple{5, 1, 1}, std::tuple{4, 1, 0}, std::tuple{3, 0, 0}, std::tuple{0, 0, 0}}) {
    runs.clear();
    list.clear();
    hooks.itemState = [state = state](int) { return state; };
    draw(kKindItemDisplay);
    EXPECT_EQ(texts().size(), static_cast<std::size_t>(text)) << state;
    if (text == 1) {
      EXPECT_EQ(texts()[0], "two");
    }
    auto const pictures = commandsOf<render::Ui2dBitmap>();
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(bitmaps)) << state;
    if (bitmaps == 1) {
      EXPECT_EQ(pictures[0].first.bitmapId, 1030u);
      EXPECT_EQ(pictures[0].second, 4);
      EXPECT_EQ(pictures[0].first.source.x1, 64);
      EXPECT_EQ(pictures[0].first.destination.x1, 300);
    }
  }
}

TEST_F(DrawKindsTest, MarkedRowsOfTheSneakPage) {
  view.value = 7;
  view.id = 0x1234;
  // The ids match from the start, so the first draw fails on the page alone.
  hooks.tabElementId = 0x1234;
  draw(kKindMarkedRow);
  EXPECT_TRUE(list.commands().empty());  // another page
  hooks.pageId = kMarkedRowsPage;
  draw(kKindMarkedRow);
  EXPECT_EQ(commandsOf<render::Ui2dQuad>().size(), 1u);
  list.clear();
  // With markFlag set the marks decide and the matching id no longer counts: the row shows once
  // its value, 7, is among them.
  hooks.markFlag = 1;
  hooks.marks = {1, 2, 3};
  draw(kKindMarkedRow);
  EXPECT_TRUE(list.commands().empty());
  hooks.marks = {1, 7, 3};
  draw(kKindMarkedRow);
  EXPECT_EQ(commandsOf<render::Ui2dQuad>().size(), 1u);
}

TEST_F(DrawKindsTest, BitmapThumbnailAndNoisePanels) {
  setFrame(1280, 960);
  view.value = 77;
  // The width returned is the id itself, so a source width of 77 shows that the right bitmap was
  // measured.
  hooks.bitmapSize = [](int id) { return std::pair{id, 40}; };
  hooks.thumbnailId = 515;
  draw(kKindBitmap, {0, 10});
  draw(kKindThumbnail);
  draw(kKindNoise, {5, 0});
  auto const bitmaps = commandsOf<render::Ui2dBitmap>();
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[0].first.bitmapId, 77u);
  EXPECT_EQ(bitmaps[0].second, 4);
  EXPECT_EQ(bitmaps[0].first.source.x1, 77);
  // The offset is added before scaling: (100 + 10) x 2 = 220 here, and (100 + 5) x 2 = 210 for the
  // noise panel.
  EXPECT_EQ(bitmaps[0].first.destination.y0, 220);
  EXPECT_EQ(bitmaps[1].first.bitmapId, 515u);
  EXPECT_EQ(bitmaps[1].second, 5);
  auto const noise = commandsOf<render::Ui2dNoise>();
  ASSERT_EQ(noise.size(), 1u);
  EXPECT_EQ(noise[0].first.rect.x, 210);
  EXPECT_EQ(noise[0].first.rect.width, 400);
  EXPECT_EQ(noise[0].first.rect.height, 360);

  // A thumbnail reaching past the frame is skipped.
  list.clear();
  // 500 + 200 = 700 passes the 640 units of the frame's width.
  view.x = 500;
  draw(kKindThumbnail);
  EXPECT_TRUE(list.commands().empty());
}

}  // namespace
}  // namespace zalvern::game::ui
