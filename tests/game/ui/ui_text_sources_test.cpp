#include "game/ui/ui_text_sources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/ui/game_calendar.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"
#include "tests/support/text_bank_writer.h"

namespace zalvern::game::ui {
namespace {

TextBank sourcesBank(std::vector<std::string> const& entries) { return TextBank(testing::writeTextBank(entries)); }

// The text word of a whole entry (section -1 in the upper half).
int32_t wholeEntry(int n) { return static_cast<int32_t>(0xFFFF0000u | static_cast<uint32_t>(n)); }

TEST(UiTextBank, EntriesByTheLowSixteenBits) {
  TextBank const bank = sourcesBank({"", "first", testing::textBankSections({"zero", "one"}), "last"});
  struct Case {
    int index;
    int section;
    std::string text;
  };
  Case const cases[] = {
      {0, -1, ""},  // a bank that begins with a NUL has an empty entry 0
      {1, -1, "first"},
      {2, -1, "[zero][one]"},
      {2, 1, "one"},
      {3, -1, "last"},
      {4, -1, ""},  // the NUL at the very end starts no entry
      {5, -1, ""},
      {65536, -1, ""},
      {65537, -1, "first"},
      {32768, -1, ""},
      {-1, -1, ""},
      // A negative index names no entry, so no section is picked from it; an
      // entry past the end is an empty entry, whose sections are missing.
      {-1, 1, ""},
      {5, 1, "{TEXT ERROR!}"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(textBankEntry(&bank, c.index, c.section), c.text) << c.index << " " << c.section;
  }
  EXPECT_EQ(textBankEntry(nullptr, 1, -1), "");
  TextBank const empty;
  EXPECT_EQ(textBankEntry(&empty, 0, -1), "");
  EXPECT_EQ(textBankEntry(&empty, 0, 1), "");
  TextBank const unterminated(std::vector<uint8_t>{'a', 'b', 0, 'c', 'd'});
  EXPECT_EQ(textBankEntry(&unterminated, 0, -1), "ab");
  EXPECT_EQ(textBankEntry(&unterminated, 1, -1), "cd");
  EXPECT_EQ(unterminated.entryCount(), 2);
  EXPECT_EQ(textBankEntry(&unterminated, 65536, -1), "ab");
}

// A bank is faulted only for what no text holds: line breaks, tabs, the
// end-of-file mark and Latin-1 letters are text; a bank of zeros has none.
TEST(UiTextBank, AFaultIsWhatNoTextHolds) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string fault;
  };
  Case const cases[] = {
      {testing::writeTextBank({"Vid\xE9o", "two\r\nlines", "a\tb", "l\x92un"}), ""},
      {{'e', 'n', 'd', 0, 0x1A}, ""},
      {{}, "no texts"},
      {std::vector<uint8_t>(64, 0), "no texts"},
      {{'a', 0, 0x01, 'b', 0}, "not text: byte 0x01 at offset 2"},
      {{'a', 0x1F}, "not text: byte 0x1F at offset 1"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(TextBank(c.bytes).fault(), c.fault) << ::testing::PrintToString(c.bytes);
  }
}

TEST(UiTextBank, ElementTextRules) {
  TextBank const bank = sourcesBank({"zero", testing::textBankSections({"left", "right"})});
  UiDrawContext context;
  context.textBank = &bank;
  context.textHooks[0x49E090] = [](UiElementView const& v) { return "hook " + std::to_string(v.value); };
  context.textHooks[0x4AEF60] = nullptr;
  std::string const longText(300, 'x');
  struct Case {
    char const* name;
    char const* fixedText;
    uint32_t source;
    int16_t index;
    int16_t section;
    uint32_t flags3;
    char fallback;
    std::string text;
  };
  Case const cases[] = {
      {"literal first", "fixed", 0x476860, 0, -1, 0, 0, "fixed"},
      {"literal cut to 256", longText.c_str(), 0, 0, -1, 0, 0, std::string(256, 'x')},
      {"no source and no fallback", nullptr, 0, 0, -1, 0, 0, ""},
      {"no source: the fallback", nullptr, 0, 0, -1, 0, '?', "?"},
      {"bank entry", nullptr, 0x476860, 0, -1, 0, '?', "zero"},
      {"bank section", nullptr, 0x476860, 1, 1, 0, 0, "right"},
      {"bit 9 keeps the entry whole", nullptr, 0x476860, 1, 1, bit(9), 0, "[left][right]"},
      {"no entry", nullptr, 0x476860, -1, -1, 0, '?', ""},
      {"a hook", nullptr, 0x49E090, 0, -1, 0, '?', "hook 4"},
      {"an empty hook", nullptr, 0x4AEF60, 0, -1, 0, '?', ""},
      {"no hook", nullptr, 0x123456, 0, -1, 0, 0, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    UiElementView v;
    v.fixedText = c.fixedText;
    v.textSource = c.source;
    v.textIndex = c.index;
    v.textSection = c.section;
    v.flags3 = c.flags3;
    v.value = 4;
    context.fallbackChar = c.fallback;
    EXPECT_EQ(elementText(v, context), c.text);
  }
}

TEST(UiTextBank, BestTimeNamesStopAtTheirThirtyTwoBytes) {
  formats::GameSettingsBlock block;
  formats::BestTime& full = block.bestTimes[0][0];
  std::memset(full.name.data(), 'N', full.name.size());
  block.bestTimes[0][1].time = 0x41414141;  // bytes a C string read would run into
  EXPECT_EQ(bestTimeName(full), std::string(32, 'N'));
  formats::BestTime shortName;
  std::memcpy(shortName.name.data(), "Ada", 3);
  EXPECT_EQ(bestTimeName(shortName), "Ada");
}

ObjectEntry objectEntry(std::string name, int16_t type, uint16_t flags, int32_t value, int16_t price) {
  return {std::move(name), type, flags, value, price};
}

TEST(UiObjectTexts, NamesAndCounts) {
  std::vector<ObjectEntry> const entries = {
      objectEntry(std::string("Key\0card", 8), 0, 0, 0, 0),
      objectEntry(std::string(40, 'L'), 0, 0, 0, 0),
      objectEntry("Ammo", 3, 0x20, 0, 0),
      objectEntry("Cells", 9, 0x20, 14, 0),
      objectEntry("Plain", 9, 0, 14, 0),
      objectEntry("Gone", 4, 0x20, 0, 0),
  };
  ObjectTextSource objects;
  objects.listId = 0;
  objects.itemCount = static_cast<int32_t>(entries.size());
  objects.entry = [&entries](int i) { return entries[static_cast<std::size_t>(i)]; };
  objects.typeCount = [](int type) { return type == 3 ? 25 : -1; };
  struct Case {
    int index;
    std::string text;
  };
  Case const cases[] = {{0, "Key"}, {1, std::string(32, 'L')}, {2, "Ammo - 25"}, {3, "Cells - 14"},
                        {4, "Plain"}, {5, "Gone"},               {6, ""},          {-2, ""}};
  for (Case const& c : cases) {
    std::string out = "old";
    objects.objectName(c.index, out);
    EXPECT_EQ(out, c.text) << c.index;
  }
  // The type count is only asked for list 0.
  objects.listId = 2;
  std::string out;
  objects.objectName(2, out);
  EXPECT_EQ(out, "Ammo");
  objects.listId = -1;
  out = "kept";
  objects.objectName(2, out);
  EXPECT_EQ(out, "kept");

  objects.listId = 0;
  objects.overrideText = [](int i) -> std::optional<std::string> {
    if (i == 1) return std::string("Custom");
    return std::nullopt;
  };
  out = "kept";
  objects.itemText(-1, 0, out);
  EXPECT_EQ(out, "kept");
  objects.itemText(1, 0x1000, out);
  EXPECT_EQ(out, "Custom");
  objects.itemText(2, 0x1000, out);
  EXPECT_EQ(out, "Custom");
  objects.itemText(2, 0, out);
  EXPECT_EQ(out, "Ammo - 25");
}

TEST(UiObjectTexts, ItemStates) {
  std::vector<int16_t> const types = {1, 15, 16};
  ObjectTextSource objects;
  objects.listId = 1;
  objects.itemCount = 3;
  objects.entry = [&types](int i) { return objectEntry("x", types[static_cast<std::size_t>(i)], 0, 0, 0); };
  EXPECT_EQ(objects.itemState(-1), 0);
  EXPECT_EQ(objects.itemState(0), 2);
  EXPECT_EQ(objects.itemState(1), 4);
  EXPECT_EQ(objects.itemState(2), 5);
  EXPECT_EQ(objects.itemState(3), 0);
  objects.listId = -1;
  EXPECT_EQ(objects.itemState(0), 3);
}

class SelectionTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    bank = sourcesBank({"zero", "one", testing::textBankSections({"s0", "s1"}), "three", "four", "five", "six"});
    entries = {objectEntry("Lamp", 0, 0, 0, 7), objectEntry("Rope\0x", 0, 0, 0, 12)};
    objects.listId = 3;
    objects.itemCount = 2;
    objects.entry = [this](int i) { return entries[static_cast<std::size_t>(i)]; };
    source.system = &system;
    source.bank = &bank;
    source.objects = &objects;
    source.playerStat = [](int n) { return n * 100; };
  }
  // Selects position `position` of the group with that id and gives the
  // element there the item value and the text word.
  Element& select(uint32_t groupId, int position, int32_t value, int32_t textWord = -1) {
    Group& g = system.groups[static_cast<std::size_t>(system.groupIndex(groupId))];
    g.selected = position;
    Element& e = system.elements[static_cast<std::size_t>(g.members[static_cast<std::size_t>(position)])];
    e.value = value;
    e.textWord = textWord;
    return e;
  }

  System system;
  TextBank bank;
  std::vector<ObjectEntry> entries;
  ObjectTextSource objects;
  SelectionTextSource source;
};

TEST_F(SelectionTexts, SelectedItemsOfShopAndMultiplan) {
  select(0x4E3640, 1, 1);
  EXPECT_EQ(shopSelectionText(source), "Rope");
  select(0x4E5670, 0, 0);
  EXPECT_EQ(multiplanSelectionText(source), "Lamp");
  select(0x4E5670, 0, -1);
  EXPECT_EQ(multiplanSelectionText(source), "");
  Element& e = select(0x4E5670, 0, 1);
  e.flags |= bit(12);
  EXPECT_EQ(multiplanSelectionText(source), "");
  objects.overrideText = [](int) -> std::optional<std::string> { return std::string("Over\0ride", 9); };
  EXPECT_EQ(multiplanSelectionText(source), "Over");
  source.objects = nullptr;
  EXPECT_EQ(shopSelectionText(source), "");
}

TEST_F(SelectionTexts, ElementTextsAndOverride) {
  select(0x4E3370, 2, 0, wholeEntry(3));
  EXPECT_EQ(shopElementText(source), "three");
  select(0x4E53A0, 1, 0, 0x00010002);
  EXPECT_EQ(multiplanElementText(source), "s1");
  source.overrideSet = 1;
  source.override = std::string("Say\0more", 8);
  EXPECT_EQ(shopElementText(source), "Say");
  EXPECT_EQ(multiplanElementText(source), "Say");
  source.overrideSet = 0;
  source.system = nullptr;
  EXPECT_EQ(shopElementText(source), "");
}

TEST_F(SelectionTexts, ShopPrices) {
  UiElementView label;
  label.textIndex = 1;
  struct Case {
    int32_t value;
    int variant;
    std::string text;
  };
  Case const cases[] = {
      {0, 0, "one 3"},    // selling an item of price 7
      {0, 1, "one 7"},    // buying it
      {1, 1, "one 12"},
      {-1, 1, "one 0"},
      {9, 1, "one 9"},    // not in the list: the value itself
  };
  for (Case const& c : cases) {
    select(0x4E3640, 0, c.value);
    source.variant = c.variant;
    EXPECT_EQ(shopPriceText(source, label), c.text) << c.value << " " << c.variant;
  }
  system.groups[static_cast<std::size_t>(system.groupIndex(0x4E3640))].selected = 40;
  EXPECT_EQ(shopPriceText(source, label), "");
}

TEST_F(SelectionTexts, SneakSelection) {
  int const mainPage = system.pageIndex(0x4DED80);
  source.page = mainPage;
  Page& page = system.pages[static_cast<std::size_t>(mainPage)];
  // Focus the group whose selection names the text, by the selected id.
  auto focusOn = [&](uint32_t elementId, int32_t textWord) {
    int const row = system.elementIndex(elementId);
    system.elements[static_cast<std::size_t>(row)].textWord = textWord;
    for (std::size_t gi = 0; gi < page.groups.size(); ++gi) {
      Group& g = system.groups[static_cast<std::size_t>(page.groups[gi])];
      for (std::size_t m = 0; m < g.members.size(); ++m) {
        if (g.members[m] == row) {
          page.focusedGroup = static_cast<int32_t>(gi);
          g.selected = static_cast<int32_t>(m);
          return true;
        }
      }
    }
    return false;
  };
  UiElementView view;
  // Group 0x4DE210 of page 0 holds the tabs: the inventory tab counts the list.
  ASSERT_TRUE(focusOn(0x4DE040, wholeEntry(4)));
  system.groups[static_cast<std::size_t>(system.groupIndex(0x4DE6F0))].listLength = 5;
  EXPECT_EQ(sneakSelectionText(source, view), "four  (5 / 18)");
  ASSERT_TRUE(focusOn(0x4DE0D0, wholeEntry(3)));
  EXPECT_EQ(sneakSelectionText(source, view), "three");
  source.overrideSet = 1;
  source.override = "over";
  EXPECT_EQ(sneakSelectionText(source, view), "over");
  source.overrideSet = 0;
  source.page = -1;
  EXPECT_EQ(sneakSelectionText(source, view), "");
}

TEST_F(SelectionTexts, SneakSelectionByElementId) {
  // Page 0x4DEE50 holds the action rows of the Sneak main screen.
  struct Case {
    uint32_t id;
    int32_t textWord;
    std::string text;
    bool bankMissing = false;  // the screen's text bank could not be read
  };
  TextBank const missing;
  Case const cases[] = {
      {0x4DE380, wholeEntry(1), "one 500"},
      {0x4DE338, wholeEntry(1), "one 400"},
      {0x4DE3C8, 0x00010002, "s1"},
      {0x4DE230, 2, "s1"},
      // Section 1 of no text is no text.
      {0x4DE230, -1, ""},
      {0x4DE230, 2, "", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << c.textWord << (c.bankMissing ? " without a bank" : ""));
    source.bank = c.bankMissing ? &missing : &bank;
    int const row = system.elementIndex(c.id);
    ASSERT_GE(row, 0);
    // A page of its own with one group that selects the element.
    int const g = system.groupIndex(0x4DE420);
    Group& group = system.groups[static_cast<std::size_t>(g)];
    group.members = {row};
    group.count = 1;
    group.selected = 0;
    Page& page = system.pages[0];
    page.groups = {g};
    page.focusedGroup = 0;
    source.page = 0;
    system.elements[static_cast<std::size_t>(row)].textWord = c.textWord;
    EXPECT_EQ(sneakSelectionText(source, UiElementView{}), c.text);
  }
}

TEST(UiTextHelpers, CountsValuesDatesAndPrompts) {
  TextBank const bank = sourcesBank({"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7"});
  UiElementView v;
  v.textIndex = 7;
  EXPECT_EQ(elementTextWithValue(&bank, v, 0, 50), "");
  EXPECT_EQ(elementTextWithValue(&bank, v, 1, 50), "{C}e7 50");
  EXPECT_EQ(elementTextWithCount(&bank, v, 0, 3), "e5");
  EXPECT_EQ(elementTextWithCount(&bank, v, 2, 3), "e7");
  v.textIndex = 6;
  EXPECT_EQ(elementTextWithCount(&bank, v, 2, 3), "{C}e6 3");
  EXPECT_EQ(appendNumberText("Credits", -4), "Credits -4");
  EXPECT_EQ(gameDateTimeText(0, 3600000 + 61000, 3600000), gameDateText(0) + " - " + gameTimeOfDayText(61000, 3600000));
  EXPECT_EQ(gameDateTimeText(3, 5000, 0), gameDateText(3) + " - " + gameTimeOfDayText(0, 0));

  struct Prompt {
    int type;
    bool onPage, a, b;
    int selected;
    int index;
  };
  Prompt const prompts[] = {
      {0, true, true, false, 9, 11}, {1, true, true, true, 9, 4},  {1, false, true, true, 9, 6},
      {1, false, false, true, 9, 6}, {2, true, false, false, 9, 6}, {2, false, false, false, 9, 9},
      {0, true, false, false, 9, 12}, {6, true, false, false, 9, 2}, {7, true, false, false, 9, -1},
      {2, true, true, false, 9, 6},
  };
  for (Prompt const& p : prompts) {
    EXPECT_EQ(terminalPromptTextIndex(p.type, p.onPage, p.a, p.b, p.selected), p.index) << p.type << p.onPage << p.a << p.b;
  }
}

}  // namespace
}  // namespace zalvern::game::ui
