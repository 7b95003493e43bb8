/*
 * Starts from one valid set of sections, writes it as text and parses it back, either as it is or
 * after one change. Good text must give the names in their places, and bad text must give an error
 * with the exact line and reason. Text that is broken below the level of sections is passed to the
 * parser directly.
 */
#include "formats/world_names.h"

#include <gtest/gtest.h>

#include "tests/support/world_names_writer.h"

namespace zalvern::formats {
namespace {

using testing::sampleWorldNamesSections;
using testing::WorldNamesSection;
using testing::writeWorldNames;

// Checks the last month, district, place and radar scene by index, so a list that loses or shifts
// a row shows up here.
TEST(WorldNames, ReadsEverySection) {
  Result<WorldNames> names = parseWorldNames(writeWorldNames(sampleWorldNamesSections()));
  ASSERT_TRUE(names.ok()) << names.error();
  WorldNames const& n = names.value();
  EXPECT_EQ(n.months[0], "Testmonth 1");
  EXPECT_EQ(n.months[12], "Testmonth 13");
  EXPECT_EQ(n.districts[3], "TESTDISTRICT4");
  EXPECT_EQ(n.places[14], "Test place 15");
  EXPECT_EQ(n.radarScenes[8], "testscene9");
  EXPECT_EQ(n.soundPlace, "TST");
  EXPECT_EQ(n.lockScreens[0].bitmap, "testgrid.bmp");
  EXPECT_EQ(n.lockScreens[0].shortName, "TestGrid");
  EXPECT_EQ(n.lockScreens[1].bitmap, "testwheels.bmp");  // blanks around '|' go
  EXPECT_EQ(n.lockScreens[1].shortName, "TestWheels");
  EXPECT_EQ(n.lockScreens[2].shortName, "");  // no text bank
}

TEST(WorldNames, AcceptsCarriageReturnsCommentsAndAnySectionOrder) {
  std::vector<WorldNamesSection> sections = sampleWorldNamesSections();
  // Puts the lock screens first and the months last, so the parser has to go by the section names
  // and not by their order.
  std::swap(sections[0], sections[5]);
  std::string text = writeWorldNames(sections);
  std::string crlf;
  for (char c : text) {
    // Each line now ends in a carriage return and is followed by an indented comment. The comments
    // must not count as rows, or the fixed row counts would be exceeded, and the carriage return
    // must not stay on the end of a name.
    if (c == '\n') crlf += "\r\n  # indented comment\r\n";
    else crlf += c;
  }
  Result<WorldNames> names = parseWorldNames(crlf);
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(names.value().months[1], "Testmonth 2");
}

struct BadCase {
  char const* label;
  // Damages the sections in place before they are written. A plain function pointer is enough
  // because the lambdas in the table capture nothing.
  void (*change)(std::vector<WorldNamesSection>&);
  char const* message;
};

class WorldNamesErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(WorldNamesErrors, NameTheLine) {
  std::vector<WorldNamesSection> sections = sampleWorldNamesSections();
  GetParam().change(sections);
  Result<WorldNames> names = parseWorldNames(writeWorldNames(sections));
  ASSERT_FALSE(names.ok());
  EXPECT_EQ(names.error(), GetParam().message);
}

// Line numbers: line 1 is the comment; each section takes a blank line, its
// header and its rows: months header 3, districts 18, places 24, radar scenes
// 41, sound place 52, lock screens 55.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldNamesErrors,
    ::testing::Values(
        BadCase{"MissingSection", [](auto& s) { s.erase(s.begin() + 3); },
                "World names: line 47: end of text without section [radar scenes]"},
        BadCase{"DistrictTooLong", [](auto& s) { s[1].rows[2] = std::string(32, 'D'); },
                "World names: line 21: name \"DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\" longer than 31 bytes"},
        BadCase{"PlaceTooLong", [](auto& s) { s[2].rows[0] = std::string(40, 'p'); },
                "World names: line 25: name \"pppppppppppppppppppppppppppppppppppppppp\" longer than 31 bytes"},
        BadCase{"TooFewMonths", [](auto& s) { s[0].rows.pop_back(); },
                "World names: line 3: section [months] has 12 rows instead of 13"},
        BadCase{"TooManyDistricts", [](auto& s) { s[1].rows.push_back("EXTRA"); },
                "World names: line 23: section [districts] has more than 4 rows"},
        BadCase{"UnknownSection", [](auto& s) { s[4].name = "sounds"; },
                "World names: line 52: unknown section [sounds]"},
        BadCase{"TwiceTheSameSection", [](auto& s) { s.push_back(s[4]); },
                "World names: line 60: section [sound place] appears twice"},
        BadCase{"SoundPlaceNotThreeLetters", [](auto& s) { s[4].rows[0] = "LONG"; },
                "World names: line 53: sound place \"LONG\" is not 3 characters"},
        BadCase{"LockWithoutBitmap", [](auto& s) { s[5].rows[1] = "|Bank"; },
                "World names: line 57: lock screen row without a bitmap"},
        BadCase{"LockWithoutBar", [](auto& s) { s[5].rows[0] = "grid.bmp"; },
                "World names: line 56: lock screen row without '|'"}),
    [](auto const& info) { return std::string(info.param.label); });

TEST(WorldNames, MalformedLinesAreErrors) {
  struct Case {
    char const* text;
    char const* message;
  };
  for (Case const& c : {Case{"stray\n", "World names: line 1: a row before the first section"},
                        Case{"# x\n[months\n", "World names: line 2: section header without ']'"},
                        Case{"", "World names: line 0: end of text without section [months]"}}) {
    Result<WorldNames> names = parseWorldNames(c.text);
    ASSERT_FALSE(names.ok()) << c.text;
    EXPECT_EQ(names.error(), c.message);
  }
}

}  // namespace
}  // namespace zalvern::formats
