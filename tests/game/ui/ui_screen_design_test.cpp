#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game::ui {
namespace {

TEST(UiScreenDesign, RectanglesFontsAndLayersFitTheScreens) {
  std::set<int> const fonts = {67, 73, 74, 76, 83, 255};
  for (int row = 0; row < kElementCount; ++row) {
    UiElementDesign const& d = kUiElementDesignTable[static_cast<std::size_t>(row)];
    SCOPED_TRACE(row);
    EXPECT_GE(d.x, 0);
    EXPECT_GE(d.y, 0);
    EXPECT_GE(d.width, 0);
    EXPECT_GE(d.height, 0);
    EXPECT_LE(d.x + d.width, 640);
    EXPECT_LE(d.y + d.height, 480);
    EXPECT_TRUE(fonts.count(d.font)) << int(d.font);
    EXPECT_LT(d.layer, 16);
    EXPECT_EQ(d.flags2 & 0xE0000000u, 0u);  // plain words, never selectors
    EXPECT_EQ(d.flags3 & 0xE0000000u, 0u);
    // Sprites only on the symbol lock, whose points are fixed.
    if ((d.flags2 & bit(8)) != 0) {
      EXPECT_GE(kUiElementTable[static_cast<std::size_t>(row)].id, 0x4E4380u);
      EXPECT_LE(kUiElementTable[static_cast<std::size_t>(row)].id, 0x4E45A8u);
    }
  }
  EXPECT_EQ(kUiElementDesignTable[0].red, 20);
  EXPECT_EQ(kUiElementDesignTable[0].green, 165);
  EXPECT_EQ(kUiElementDesignTable[0].blue, 250);
  System system;
  UiElementView const frameColour = system.elementView(system.elementIndex(0x4CEAB8));
  EXPECT_EQ(frameColour.red, 20);
  EXPECT_EQ(frameColour.green, 165);
  EXPECT_EQ(frameColour.blue, 250);
  for (int i = 0; i < 4; ++i) {
    UiElementView const symbol = system.elementView(system.elementIndex(0x4E44D0 + 72 * i));
    EXPECT_EQ(symbol.spriteX, 488);
    EXPECT_EQ(symbol.spriteY, 23 * i);
    UiElementView const button = system.elementView(system.elementIndex(0x4E4380 + 72 * i));
    EXPECT_EQ(button.spriteX, 0);
    EXPECT_EQ(button.spriteY, 0);
  }
}

TEST(UiScreenDesign, ListRowsTextSourcesAndFixedTexts) {
  System system;
  // The rows of the four list groups: 30 units apart, font 74, the item
  // text source and the highlight.
  for (uint32_t groupId : {0x4DE6F0u, 0x4E2AF0u, 0x4E3640u, 0x4E5670u}) {
    Group const& g = system.groups[static_cast<std::size_t>(system.groupIndex(groupId))];
    for (std::size_t i = 0; i < g.members.size(); ++i) {
      UiElementDesign const& d = kUiElementDesignTable[static_cast<std::size_t>(g.members[i])];
      EXPECT_EQ(d.y - kUiElementDesignTable[static_cast<std::size_t>(g.members[0])].y, static_cast<int>(30 * i));
      EXPECT_EQ(d.font, 74);
      EXPECT_EQ(d.textSource, 0x42AA00u);
      EXPECT_NE(d.flags2 & bit(4), 0u);
    }
  }
  std::map<uint32_t, int> rowsOfSource;
  std::vector<std::string> fixedTexts;
  for (UiElementDesign const& d : kUiElementDesignTable) {
    if (d.textSource != 0) ++rowsOfSource[d.textSource];
    if (d.fixedText != nullptr) fixedTexts.push_back(d.fixedText);
  }
  EXPECT_EQ(rowsOfSource[0x476860], 53);
  EXPECT_EQ(rowsOfSource[0x42AA00], 32);
  for (auto const& [key, rows] : rowsOfSource) {
    if (key != 0x476860 && key != 0x42AA00) {
      EXPECT_EQ(rows, 1) << std::hex << key;
    }
  }
  // Every text hook the frame builder registers has its row.
  for (uint32_t key : {0x47BC30u, 0x47BE50u, 0x49E090u, 0x4AEF10u, 0x4AF5D0u, 0x4AF5A0u, 0x4B01C0u, 0x49DC20u,
                       0x4AEE30u, 0x4AEF60u, 0x4AEFD0u, 0x4B0B60u, 0x4B0C30u, 0x4AE290u, 0x4AE340u}) {
    EXPECT_EQ(rowsOfSource[key], 1) << std::hex << key;
  }
  ASSERT_EQ(fixedTexts.size(), 2u);
  EXPECT_EQ(system.elementView(system.elementIndex(0x4CEC28)).fixedText,
            std::string("No more saves available, you must delete a game"));
  EXPECT_TRUE(std::find(fixedTexts.begin(), fixedTexts.end(), "{C}" + std::string(19, ' ')) != fixedTexts.end());
}

TEST(UiScreenDesign, EachDrawKindIsOnAnElementOfItsPage) {
  System system;
  struct Kind {
    uint32_t kind;
    uint32_t element;
    uint32_t page;
  };
  Kind const kinds[] = {
      {0x49C2B0, 0x4DE810, 0x4DED80},  // character sheet
      {0x49CA30, 0x4DE858, 0x4DED80},  // character stats
      {0x4ADAD0, 0, 0x4E22F0},         // score table
      {0x47B180, 0x4CEB70, 0x4CF2E8},  // save-slot rows
      {0x47B470, 0, 0x4CF2E8},         // slot connector
      {0x477E00, 0, 0x4CF2E8},         // save thumbnail
      {0x47A510, 0, 0x4CF280},         // the name input line
      {0x49E6F0, 0, 0x4DF190},         // district map
      {0x49C090, 0, 0x4DEEB8},         // marked list rows
      {0x4780A0, 0, 0x4DEF20},         // the Sneak's item display
      {0x4780A0, 0, 0x4E3970},         // the shop's item display
      {0x4780A0, 0x4DEA98, 0x4DEFF0},  // the document reader's item display
      {0x4779C0, 0, 0x4DED80},         {0x49DF30, 0, 0x4DED80}, {0x49DEE0, 0, 0x4DF128},
      {0x49DF80, 0, 0x4DF190},         {0x477AD0, 0, 0x4E5A00}, {0x477ED0, 0, 0x4E50E8},
      {0x477F60, 0, 0x4E50E8},
      // The shoot screens' drawers, which the session supplies: the Meca
      // screen's model, energy gauge and money, the shoot screen's centre
      // cross, weapon panel, ring and radar.
      {0x42E600, 0x4C4190, 0x4C4578}, {0x42E670, 0x4C41D8, 0x4C4578}, {0x42E9E0, 0x4C42B0, 0x4C4578},
      {0x42E870, 0x4C4460, 0x4C4618}, {0x42EA10, 0x4C4418, 0x4C4618}, {0x42E980, 0x4C44F0, 0x4C4618},
      {0x42F000, 0x4C4388, 0x4C4618},
  };
  std::set<uint32_t> seen;
  for (Kind const& k : kinds) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.kind);
    seen.insert(k.kind);
    Page const& page = system.pages[static_cast<std::size_t>(system.pageIndex(k.page))];
    bool found = false;
    for (int32_t g : page.groups) {
      Group const& group = system.groups[static_cast<std::size_t>(g)];
      for (int i = 0; i < system.memberCount(group); ++i) {
        UiElementView const v = system.elementView(group.members[static_cast<std::size_t>(i)]);
        if (v.drawKind == k.kind && (k.element == 0 || v.id == k.element)) found = true;
      }
    }
    EXPECT_TRUE(found);
  }
  // The options rows carry the option row kind.
  for (int row = 92; row <= 107; ++row) EXPECT_EQ(kUiElementDesignTable[static_cast<std::size_t>(row)].drawKind, 0x493380u);
  seen.insert(0x493380);
  EXPECT_EQ(seen.size(), 25u);
  // Every kind in the design is one of these; the live view (0x4782B0) and
  // the bitmap (0x477CA0) are drawn by no element of the design.
  for (UiElementDesign const& d : kUiElementDesignTable) {
    if (d.drawKind != 0) {
      EXPECT_TRUE(seen.count(d.drawKind)) << std::hex << d.drawKind;
    }
  }
}

// The keys of a screen as a player reads them: an arrow leads to a key on
// the next line of keys drawn that way, the one nearest across it; a key
// with none drawn that way may wrap round or stay. Each move is the screen's
// own, played through its handlers.
struct KeyCentre {
  int x;
  int y;
};

KeyCentre centreOf(zalvern::testing::ScreenDriver& d, int row) {
  UiElementView const v = d.screens.system.elementView(row);
  return {2 * v.x + v.width, 2 * v.y + v.height};
}

struct Arrow {
  uint32_t input;
  int dx;
  int dy;
  char const* name;
};
constexpr Arrow kArrows[] = {
    {kInputLeft, -1, 0, "left"}, {kInputRight, 1, 0, "right"}, {kInputUp, 0, -1, "up"}, {kInputDown, 0, 1, "down"}};

// Empty when the move from `from` to `to` reads right, else what is wrong.
std::string misreadMove(std::vector<KeyCentre> const& keys, int from, int to, Arrow const& arrow) {
  if (to == from) return {};
  auto along = [&](int k) {
    return (keys[static_cast<std::size_t>(k)].x - keys[static_cast<std::size_t>(from)].x) * arrow.dx +
           (keys[static_cast<std::size_t>(k)].y - keys[static_cast<std::size_t>(from)].y) * arrow.dy;
  };
  auto across = [&](int k) {
    return std::abs((keys[static_cast<std::size_t>(k)].x - keys[static_cast<std::size_t>(from)].x) * arrow.dy) +
           std::abs((keys[static_cast<std::size_t>(k)].y - keys[static_cast<std::size_t>(from)].y) * arrow.dx);
  };
  int nextLine = -1;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    if (along(k) > 0 && (nextLine < 0 || along(k) < nextLine)) nextLine = along(k);
  }
  if (nextLine < 0) return {};  // the edge: the move wraps round
  if (along(to) != nextLine) return "not on the next line of keys that way";
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
    if (along(k) == nextLine && across(k) < across(to)) return "another key of that line is nearer";
  }
  return {};
}

TEST(UiScreenDesign, KeypadKeysMoveToTheKeyDrawnBesideThem) {
  struct Keypad {
    int screen;
    uint32_t group;
  };
  for (Keypad const& pad : {Keypad{18, 0x4E3FE0u}, Keypad{4, 0x4E5058u}}) {
    std::vector<KeyCentre> keys;
    {
      zalvern::testing::ScreenDriver d;
      for (int32_t row : d.group(pad.group).members) keys.push_back(centreOf(d, row));
    }
    for (int from = 0; from < static_cast<int>(keys.size()); ++from) {
      for (Arrow const& arrow : kArrows) {
        zalvern::testing::ScreenDriver d;
        d.screens.open(pad.screen, -1, -1);
        d.group(pad.group).selected = from;
        d.press(arrow.input);
        int const to = d.group(pad.group).selected;
        EXPECT_EQ(misreadMove(keys, from, to, arrow), "")
            << "screen " << pad.screen << ": " << arrow.name << " from key " << from << " to key " << to;
      }
    }
  }
}

// A group whose keys the arrows move along one line draws them along it, in
// their order: the menus and lists that up and down move stand in a column,
// the rows of buttons that left and right move in a row.
TEST(UiScreenDesign, GroupsStandAlongTheArrowsThatMoveThem) {
  std::set<uint32_t> const upAndDown = {0, 0x4B09A0, 0x42AFF0, 0x49C050, 0x492DA0};
  std::set<uint32_t> const leftAndRight = {0x42A930, 0x49C160, 0x4AFBE0};
  System system;
  // The groups that take the arrows: on a page that takes input, and not
  // passed over by the focus (the titles, texts and displays).
  std::set<int32_t> taking;
  for (Page const& page : system.pages) {
    if ((page.flags & bit(3)) == 0) taking.insert(page.groups.begin(), page.groups.end());
  }
  int checked = 0;
  for (std::size_t g = 0; g < system.groups.size(); ++g) {
    Group const& group = system.groups[g];
    bool const vertical = upAndDown.count(group.inputKey) != 0;
    if (!vertical && leftAndRight.count(group.inputKey) == 0) continue;
    if ((group.flags & bit(2)) != 0 || taking.count(static_cast<int32_t>(g)) == 0) continue;
    std::vector<KeyCentre> keys;
    for (int i = 0; i < system.memberCount(group); ++i) {
      int32_t const row = group.members[static_cast<std::size_t>(i)];
      if ((kUiElementTable[static_cast<std::size_t>(row)].flags & bit(2)) != 0) continue;  // never selected
      UiElementDesign const& d = kUiElementDesignTable[static_cast<std::size_t>(row)];
      keys.push_back({2 * d.x + d.width, 2 * d.y + d.height});
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
      int const along = vertical ? keys[i].y - keys[i - 1].y : keys[i].x - keys[i - 1].x;
      int const across = std::abs(vertical ? keys[i].x - keys[i - 1].x : keys[i].y - keys[i - 1].y);
      EXPECT_GT(along, across) << "group " << std::hex << group.id << std::dec << ", key " << i << " after key "
                               << i - 1 << (vertical ? " (up and down)" : " (left and right)");
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

// The screens opened over another's page leave that page drawn under them:
// nothing of the page below stands over their lists. The options screen
// opens over the start menu's options page.
TEST(UiScreenDesign, ThePageUnderTheOptionsScreenKeepsClearOfItsList) {
  System system;
  auto const rectOf = [](int32_t row) { return kUiElementDesignTable[static_cast<std::size_t>(row)]; };
  Page const& under = system.pages[static_cast<std::size_t>(system.pageIndex(0x4CF420))];
  Group const& list = system.groups[static_cast<std::size_t>(system.groupIndex(0x4DD2A8))];
  ASSERT_FALSE(under.groups.empty());
  for (int32_t g : under.groups) {
    for (int32_t e : system.groups[static_cast<std::size_t>(g)].members) {
      UiElementDesign const a = rectOf(e);
      for (int32_t r : list.members) {
        UiElementDesign const b = rectOf(r);
        bool const over = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        EXPECT_FALSE(over) << "element " << std::hex << kUiElementTable[static_cast<std::size_t>(e)].id
                           << " over the options row " << kUiElementTable[static_cast<std::size_t>(r)].id;
      }
    }
  }
}

}  // namespace
}  // namespace zalvern::game::ui
