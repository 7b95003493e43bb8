// Character statistics: the stat table and its types, the limits of the
// writes, the indexed statistics, texts, object contents and the two host
// calls, over an area record and the scenario state's active character row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/loop/tag_characters_fixture.h"

namespace zalvern::game {
namespace {

using CharacterStatsTest = TagCharactersFixture;


// Walks CharacterStatTable itself, so a stat added there is covered without a change here. Type 2
// is 32 bits wide, type 1 an unsigned 16-bit number, and the rest are signed 16-bit numbers.
TEST_F(CharacterStatsTest, EveryTableStatReadsItsFieldWithItsType) {
  for (auto const& field : GameTagCharacters::CharacterStatTable) {
    SCOPED_TRACE(field.stat);
    std::span<uint8_t> row = areaRow();
    if (field.type == 2) {
      // The low half comes first: 0x7960 at the offset and 0xFFFE two bytes further on.
      put16(row, field.offset, 0x7960);  // -100000 = 0xFFFE7960
      put16(row, field.offset + 2, 0xFFFE);
      EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, field.stat, 0).value(), -100000);
    } else {
      put16(row, field.offset, 0xFFFE);
      // The same two bytes tell the 16-bit types apart: 0xFFFE is 65534 unsigned and -2 signed.
      EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, field.stat, 0).value(), field.type == 1 ? 65534 : -2);
    }
  }
}

// The value arrives unsigned, so -5 is 4294967291 and is cut to the upper limit of 200, not to
// zero. Stat 4 is limited to 65535. Stat 5 has no limit and keeps the low 16 bits: 70000 - 65536 =
// 4464.
TEST_F(CharacterStatsTest, WritesAreLimitedByStatAndReadBack) {
  struct Case {
    int stat;
    unsigned value;
    int stored;
  };
  for (Case const c : std::vector<Case>{{1, 250, 200},
                                         {1, static_cast<unsigned>(-5), 200},
                                         {2, 200, 200},
                                         {3, 17, 17},
                                         {16, 201, 200},
                                         {20, 0, 0},
                                         {4, 70000, 65535},
                                         {4, 40000, 40000},
                                         {5, 70000, 4464}}) {
    SCOPED_TRACE(std::to_string(c.stat) + " " + std::to_string(c.value));
    changes.clear();
    ASSERT_TRUE(characters.SetCharacterStat(kAreaSlot, c.stat, c.value).ok());
    EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, c.stat, 0).value(), c.stored);
    // The listener hears the value after the limit, but for stat 5 the number as passed in: 70000
    // is told while 4464 is stored.
    unsigned const told = c.stat == 5 ? c.value : static_cast<unsigned>(c.stored);
    EXPECT_EQ(changes, std::vector<std::string>{"3 " + std::to_string(c.stat) + " " + std::to_string(told)});
  }
}

// Success here does not mean that something was stored: the row keeps its bytes, yet the change is
// told. Stats 21, 34 and 36 can be read but not written this way, while reading stat 6 is an
// error.
TEST_F(CharacterStatsTest, OtherStatsWriteNothingYetSucceedAndAreTold) {
  std::vector<uint8_t> const before(areaRow().begin(), areaRow().end());
  for (int stat : {6, 7, 12, 21, 34, 36, 99}) {
    EXPECT_TRUE(characters.SetCharacterStat(kAreaSlot, stat, 5).ok());
  }
  EXPECT_EQ(std::vector<uint8_t>(areaRow().begin(), areaRow().end()), before);
  EXPECT_EQ(changes.size(), 7u);
  EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, 6, 0).error(), "GetCharacterStat: stat 6 is a pointer or does not exist");
}

// The row holds four 16-bit keys from offset 226, with the values of stat 21 from 234 and those of
// stat 22 from 242 in the same order. A key that is not found gives 2 for stat 21 and 1 for stat
// 22 instead of an error.
TEST_F(CharacterStatsTest, KeyedStatsFindTheirKeyOrAnswerTheirDefault) {
  std::span<uint8_t> row = areaRow();
  for (int k = 0; k < 4; ++k) {
    put16(row, 226 + 2 * static_cast<std::size_t>(k), 10 + k);
    put16(row, 234 + 2 * static_cast<std::size_t>(k), 100 + k);
    put16(row, 242 + 2 * static_cast<std::size_t>(k), -(200 + k));
  }
  // This replaces the fourth key, 13. Key 11 now stands second and fourth, so stat 21 gives 101
  // and not 103, and key 13 falls to the default.
  put16(row, 232, 11);  // a repeated key: the first wins
  struct Case {
    int stat;
    int key;
    int value;
  };
  for (Case const c : std::vector<Case>{{21, 10, 100}, {21, 11, 101}, {21, 12, 102}, {21, 13, 2}, {21, -1, 2},
                                         {22, 10, -200}, {22, 11, -201}, {22, 99, 1}}) {
    EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, c.stat, c.key).value(), c.value) << c.stat << " " << c.key;
  }
}

// Stat 34 joins two tables into one number, the entry from 210 in the high half and the one from
// 218 in the low half. Stats 34 and 36 have four entries and stat 35 has five. An index outside
// them is an error, unlike a missing key above.
TEST_F(CharacterStatsTest, IndexedStatsReadTheirEntriesAndRefuseOthers) {
  std::span<uint8_t> row = areaRow();
  for (std::size_t i = 0; i < 4; ++i) {
    put16(row, 210 + 2 * i, 0x10 + static_cast<int>(i));
    // The top bit is set on purpose: extended as a signed number, this half would overwrite the
    // high half and index 0 would not read as 0x10FF00.
    put16(row, 218 + 2 * i, 0xFF00 + static_cast<int>(i));
    put16(row, 252 + 2 * i, -7 - static_cast<int>(i));
  }
  for (std::size_t i = 0; i < 5; ++i) put16(row, 260 + 2 * i, 30 + static_cast<int>(i));
  struct Case {
    int stat;
    int index;
    std::optional<int> value;  // nullopt: refused
  };
  for (Case const c : std::vector<Case>{{34, 0, 0x10FF00},
                                         {34, 3, 0x13FF03},
                                         {34, 4, std::nullopt},
                                         {36, 0, -7},
                                         {36, 3, -10},
                                         {36, 4, std::nullopt},
                                         {35, 0, 30},
                                         {35, 4, 34},
                                         {35, 5, std::nullopt},
                                         {35, 7, std::nullopt},
                                         {35, -1, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.stat) + " " + std::to_string(c.index));
    auto const read = characters.GetCharacterStat(kAreaSlot, c.stat, c.index);
    if (c.value) {
      EXPECT_EQ(read.value(), *c.value);
    } else {
      EXPECT_EQ(read.error(), "GetCharacterStat: index " + std::to_string(c.index) + " past the record");
    }
  }
}

// The upper 16 bits name the entry and the lower 16 hold the amount, so 0x0002000A puts 10 into
// entry 2. The listener gets the whole word, 2 * 65536 + 10 = 131082, and has to split it itself.
TEST_F(CharacterStatsTest, AmmunitionWritesTakeTheirEntryFromTheHighBits) {
  ASSERT_TRUE(characters.SetCharacterStat(kAreaSlot, 35, 0x0002000A).ok());
  EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, 35, 2).value(), 10);
  EXPECT_EQ(changes, std::vector<std::string>{"3 35 131082"});
  // Entries past the fifth would land on the held object and the id.
  for (unsigned index : {5u, 6u, 7u, 0xFFFFu}) {
    EXPECT_EQ(characters.SetCharacterStat(kAreaSlot, 35, (index << 16) | 9).error(),
              "SetCharacterStat: stat 35 of slot 3: no record or index past the record");
  }
  EXPECT_EQ(s16(areaRow(), 270), -1);
  EXPECT_EQ(s16(areaRow(), 272), kAreaCharacter);
  // Still the one change from the accepted write: a refused write is not told.
  EXPECT_EQ(changes.size(), 1u);
}

// An empty slot inside the pool is refused and must not fall back on the active row, as slots
// outside the pool do in the next test. The text call reports no error and answers with an empty
// string.
TEST_F(CharacterStatsTest, SlotsWithoutACharacterAreRefused) {
  std::vector<uint8_t> const before(activeRow().begin(), activeRow().end());
  std::string const slot = std::to_string(kFreeSlot);
  EXPECT_EQ(characters.GetCharacterStat(kFreeSlot, 1, 0).error(), "GetCharacterStat: no record for slot " + slot);
  EXPECT_EQ(characters.SetCharacterStat(kFreeSlot, 2, 9).error(),
            "SetCharacterStat: stat 2 of slot " + slot + ": no record or index past the record");
  EXPECT_EQ(characters.getWeaponStats(kFreeSlot, 0).error(), "GetCharacterStat: no record for slot " + slot);
  EXPECT_EQ(characters.characterText(kFreeSlot, 0), "");
  EXPECT_EQ(std::vector<uint8_t>(activeRow().begin(), activeRow().end()), before);
  EXPECT_TRUE(changes.empty());
}

// The active slot and the slots -1, 100 and -2 all lead to the same row. Each write uses a stat of
// its own, at offsets 156 to 162, so one that went elsewhere would show up.
TEST_F(CharacterStatsTest, TheActiveCharacterAndSlotsOutsideThePoolUseTheScenarioStateRow) {
  ASSERT_TRUE(characters.SetCharacterStat(kActiveSlot, 2, 44).ok());
  ASSERT_TRUE(characters.SetCharacterStat(-1, 3, 45).ok());
  ASSERT_TRUE(characters.SetCharacterStat(100, 16, 46).ok());
  ASSERT_TRUE(characters.SetCharacterStat(-2, 17, 47).ok());
  EXPECT_EQ(s16(activeRow(), 156), 44);
  EXPECT_EQ(s16(activeRow(), 158), 45);
  EXPECT_EQ(s16(activeRow(), 160), 46);
  EXPECT_EQ(s16(activeRow(), 162), 47);
  EXPECT_EQ(characters.GetCharacterStat(-2, 17, 0).value(), 47);
  EXPECT_EQ(s16(areaRow(), 156), 0);
}

// Through SetCharacterStat the HUD hears of stats 2 and 35 but not of 1, 4 and 5, and of nothing
// for a slot that is not controlled.
TEST_F(CharacterStatsTest, TheHudHearsOfWritesToTheControlledCharacter) {
  control();
  struct Case {
    int slot;
    int stat;
    bool told;
  };
  for (Case const c : std::vector<Case>{{kActiveSlot, 2, true},
                                         {kActiveSlot, 35, true},
                                         {kActiveSlot, 1, false},
                                         {kActiveSlot, 4, false},
                                         {kActiveSlot, 5, false},
                                         {kAreaSlot, 2, false}}) {
    hud.calls.clear();
    ASSERT_TRUE(characters.SetCharacterStat(c.slot, c.stat, 3).ok());
    EXPECT_EQ(hud.calls.size(), c.told ? 1u : 0u) << c.slot << " " << c.stat;
  }
  hud.calls.clear();
  // Offset 170 is stat 1, which the HUD gets along with the changed stat. The call reads as stat
  // 2, its value after the limit (250 cut to 200), and 120 from this field.
  put16(activeRow(), 170, 120);
  ASSERT_TRUE(characters.SetCharacterStat(kActiveSlot, 2, 250).ok());
  EXPECT_EQ(hud.calls, std::vector<std::string>{"2 200 120"});
  persos.perso(kActiveSlot)->controlMode = Perso::kModeNoHudStats;
  hud.calls.clear();
  ASSERT_TRUE(characters.SetCharacterStat(kActiveSlot, 2, 9).ok());
  EXPECT_TRUE(hud.calls.empty());
}

// Entry n takes one 16-bit number from each of the tables at 202, 210 and 218, so n = 3 gives 3,
// 13 and -23. The last two tables are those that stat 34 packs together. The error for a bad index
// carries GetCharacterStat's name.
TEST_F(CharacterStatsTest, WeaponStatsReadTheThreeTables) {
  std::span<uint8_t> row = areaRow();
  for (std::size_t n = 0; n < 4; ++n) {
    put16(row, 202 + 2 * n, static_cast<int>(n));
    put16(row, 210 + 2 * n, 10 + static_cast<int>(n));
    put16(row, 218 + 2 * n, -20 - static_cast<int>(n));
  }
  EXPECT_EQ(characters.getWeaponStats(kAreaSlot, 0).value(), (std::array<int16_t, 3>{0, 10, -20}));
  EXPECT_EQ(characters.getWeaponStats(kAreaSlot, 3).value(), (std::array<int16_t, 3>{3, 13, -23}));
  for (int n : {-1, 4}) {
    EXPECT_EQ(characters.getWeaponStats(kAreaSlot, n).error(), "GetCharacterStat: index " + std::to_string(n) + " past the record");
  }
}

// The offsets do not follow the field numbers. Fields 14 and 15 are not written here, as their
// texts come from the scenario state. Numbers without a text, such as 1 and 16, give an empty
// string and no error.
TEST_F(CharacterStatsTest, TextsComeFromTheRowAndTheScenarioState) {
  std::span<uint8_t> row = areaRow();
  putText(row, 8, "Field six");
  putText(row, 40, "Eleven");
  putText(row, 108, "Zero");
  putText(row, 116, "Twelve");
  putText(row, 124, "XIII");  // runs into field 9 with no NUL between
  // Field 13 fills bytes 124 to 127 and this N follows at 128. Reading stops at a NUL and not at
  // the field's end, so field 13 gives XIIINine.
  putText(row, 128, "Nine");
  putText(row, 136, "Ten\xE9");
  struct Case {
    int field;
    std::string text;
  };
  for (Case const& c : std::vector<Case>{{0, "Zero"},
                                          {6, "Field six"},
                                          {9, "Nine"},
                                          {10, "Ten\xE9"},
                                          {11, "Eleven"},
                                          {12, "Twelve"},
                                          {13, "XIIINine"},
                                          {14, "the smith"},
                                          {15, "Ilsa"},
                                          {1, ""},
                                          {16, ""}}) {
    EXPECT_EQ(characters.characterText(kAreaSlot, c.field), c.text) << c.field;
  }
}

// Flag 0x20 decides which number counts: with it the type picks the stat and 5 is added, without
// it the kind picks and 30 is added. Type 1 with kind 3 shows this, as stat 16 stays at 1. A type
// or kind without a stat adds nothing.
TEST_F(CharacterStatsTest, ObjectsRaiseTheStatOfTheirTypeOrKind) {
  struct Case {
    int flags;
    int16_t type;
    int16_t kind;
    int stat;
    int index;
    int before;
    int after;
  };
  // amount 30, weapon amount 5
  for (Case const c : std::vector<Case>{{0x20, 2, 0, 35, 0, 1, 6},
                                         {0x20, 6, 0, 35, 4, 1, 6},
                                         {0x21, 7, 0, 35, 0, 1, 6},
                                         {0x20, 11, 0, 35, 4, 1, 6},
                                         {0x20, 12, 0, 4, 0, 65533, 65535},
                                         {0x20, 13, 0, 5, 0, 7, 12},
                                         {0x20, 1, 3, 16, 0, 1, 1},
                                         {0x00, 0, 1, 2, 0, 1, 31},
                                         {0x00, 0, 2, 3, 0, 1, 31},
                                         {0x00, 0, 3, 16, 0, 1, 31},
                                         {0x00, 0, 4, 17, 0, 1, 31},
                                         {0x00, 0, 5, 18, 0, 1, 31},
                                         {0x00, 0, 6, 1, 0, 1, 31},
                                         {0x00, 0, 6, 1, 0, 190, 200},
                                         {0x00, 0, 7, 19, 0, 1, 31},
                                         {0x00, 0, 8, 20, 0, 1, 31},
                                         {0x00, 9, 9, 20, 0, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.type) + " " + std::to_string(c.kind));
    // Sets the starting value, with the entry in the upper half as stat 35 needs it. The other
    // stats have index 0 here, so the word is just the value.
    ASSERT_TRUE(characters.SetCharacterStat(kAreaSlot, c.stat, (static_cast<unsigned>(c.index) << 16) |
                                                                   static_cast<unsigned>(c.before)).ok());
    characters.applyObjectToCharacter(kAreaSlot, c.flags, c.type, c.kind, 30, 5);
    EXPECT_EQ(characters.GetCharacterStat(kAreaSlot, c.stat, c.index).value(), c.after);
  }
  // Without a row the object adds nothing and nothing is told.
  changes.clear();
  characters.applyObjectToCharacter(kFreeSlot, 0, 0, 6, 30, 5);
  EXPECT_TRUE(changes.empty());
}

// Both calls take the character's id, the stat and the variable in that order. Errors from the
// inner calls come through with their own prefix, which tells whether the character, the stat or
// the variable was refused.
TEST_F(CharacterStatsTest, HostCallsMoveStatsBetweenVariablesAndRows) {
  put16(areaRow(), 158, 77);
  ASSERT_TRUE(characters.ReadTagCharacterStatIntoVar(kAreaCharacter, 3, 1).ok());
  EXPECT_EQ(state.variable(1).value(), 77);
  EXPECT_EQ(characters.ReadTagCharacterStatIntoVar(kAreaCharacter, 3, 50).error(),
            "ReadTagCharacterStatIntoVar: variable 50 out of the state");
  EXPECT_EQ(characters.ReadTagCharacterStatIntoVar(kAreaCharacter, 6, 1).error(),
            "GetCharacterStat: stat 6 is a pointer or does not exist");
  EXPECT_EQ(characters.ReadTagCharacterStatIntoVar(42, 3, 1).error(),
            "ReadTagCharacterStatIntoVar: character 42 not in the active scene entries");
  EXPECT_EQ(characters.AssignTagCharacterStatFromVar(42, 3, 1).error(),
            "AssignTagCharacterStatFromVar: character 42 not in the active scene entries");
  EXPECT_EQ(characters.AssignTagCharacterStatFromVar(kAreaCharacter, 3, 50).error(),
            "Scenario state: variable 50 out of the table");

  // Variable 0 holds 10: the controlled character (nobody) is the active row.
  ASSERT_TRUE(characters.AssignTagCharacterStatFromVar(-1, 2, 0).ok());
  EXPECT_EQ(s16(activeRow(), 156), 10);
  EXPECT_TRUE(hud.calls.empty());
  ASSERT_TRUE(characters.AssignTagCharacterStatFromVar(kAreaCharacter, 2, 2).ok());
  EXPECT_EQ(s16(areaRow(), 156), 30);
}

// The last number told is stat 1 as the row holds it at that moment. It is still 0 while offset
// 170 holds 10 afterwards, which proves the order. Stat 1 is told on this path although
// SetCharacterStat does not tell it; stat 4 is told on neither.
TEST_F(CharacterStatsTest, AssignmentsToTheControlledCharacterTellTheHudFirst) {
  control();
  ASSERT_TRUE(characters.AssignTagCharacterStatFromVar(-1, 1, 0).ok());
  EXPECT_EQ(hud.calls, std::vector<std::string>{"1 10 0"});
  EXPECT_EQ(s16(activeRow(), 170), 10);
  hud.calls.clear();
  ASSERT_TRUE(characters.AssignTagCharacterStatFromVar(-1, 4, 0).ok());
  EXPECT_TRUE(hud.calls.empty());
}

}  // namespace
}  // namespace zalvern::game
