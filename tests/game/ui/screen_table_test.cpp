/*
 * Checks the table of screens in two ways: by looking up rows by screen id, and by building a
 * table from a parsed sample of world names. Lookups cover blank rows, filled rows and ids outside
 * the table. The last test ties both ways together by comparing a looked-up row with a fresh parse
 * of the built-in names text.
 */
#include "game/ui/screen_table.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ui/world_names_data.h"
#include "tests/support/world_names_writer.h"

namespace zalvern::game {
namespace {

TEST(ScreenTable, RowsWithoutAScreen) {
  for (int id : {1, 3, 6, 8, 10}) {
    SCOPED_TRACE(id);
    I2dScreenInfo const* info = findI2dScreenInfo(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bitmap, nullptr);
    EXPECT_EQ(info->shortName, nullptr);
    for (int32_t sound : info->sounds) EXPECT_EQ(sound, -1);
  }
  // An id without a screen still gives a row with null names and -1 sounds. Null is kept for ids
  // outside the table, so a caller has to check both the row and its fields.
  EXPECT_EQ(findI2dScreenInfo(37), nullptr);
  EXPECT_EQ(findI2dScreenInfo(-1), nullptr);
}

TEST(ScreenTable, RowsOfScreens) {
  I2dScreenInfo const* lift = findI2dScreenInfo(4);
  ASSERT_NE(lift, nullptr);
  EXPECT_EQ(std::string(lift->bitmap), "Ascen.bmp");
  EXPECT_EQ(std::string(lift->shortName), "Lift");
  EXPECT_EQ(lift->sounds[I2dScreenInfo::kClose], 29);
  I2dScreenInfo const* shoot = findI2dScreenInfo(34);
  EXPECT_EQ(shoot->bitmap, nullptr);
  EXPECT_EQ(std::string(shoot->shortName), "Shoot");
}

TEST(ScreenTable, EveryShopLoadsItsPurchaseSaleAndRefusalSounds) {
  for (int id : {20, 24, 28, 32}) {
    SCOPED_TRACE(id);
    std::array<int32_t, 12> const& sounds = findI2dScreenInfo(id)->sounds;
    // Only the presence of the three sounds counts here, not the position they hold among the
    // twelve.
    for (int32_t sound : {16, 17, 18}) EXPECT_NE(std::find(sounds.begin(), sounds.end(), sound), sounds.end());
  }
}

TEST(ScreenTable, LockRowsTakeTheirNamesFromTheWorldNames) {
  Result<formats::WorldNames> names =
      formats::parseWorldNames(zalvern::testing::writeWorldNames(zalvern::testing::sampleWorldNamesSections()));
  ASSERT_TRUE(names.ok()) << names.error();
  std::array<I2dScreenInfo, kI2dScreenCount> const table = makeI2dScreenTable(names.value());
  EXPECT_EQ(std::string(table[12].bitmap), "testgrid.bmp");
  EXPECT_EQ(std::string(table[12].shortName), "TestGrid");
  EXPECT_EQ(std::string(table[14].bitmap), "testsymbols.bmp");
  // A lock row may have a bitmap and no short name, so the two pointers need separate null checks.
  EXPECT_EQ(table[14].shortName, nullptr);
  EXPECT_EQ(table[13].sounds[I2dScreenInfo::kMove], 30);
}

TEST(ScreenTable, BuiltInWorldNamesRead) {
  Result<formats::WorldNames> names = formats::parseWorldNames(worldNamesText());
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(builtInWorldNames().soundPlace, names.value().soundPlace);
  I2dScreenInfo const* grid = findI2dScreenInfo(12);
  ASSERT_NE(grid, nullptr);
  // Row 12 takes its bitmap from the first lock screen, index 0.
  EXPECT_EQ(std::string(grid->bitmap), names.value().lockScreens[0].bitmap);
}

}  // namespace
}  // namespace zalvern::game
