// How the outdoor stage and the Sneak's reader look in the program's runs,
// checked by region in their screenshots: the crowd and the traffic in their
// skins' colours, the passers' shadows on the floor, and the note's text in
// the document reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::stage_looks {

using testing::SyntheticGame;

// A saved game of a variant with the Sneak, loaded through the start menu.
testing::SyntheticGameVariant withSneak(testing::SyntheticGameVariant variant) {
  variant.sneak = true;
  return variant;
}

// How many separate runs of the colour one pixel row crosses: in the test
// fonts every letter is a box, so a line of text shows one run per letter.
int colourRuns(ScreenshotPixels const& picture, int y, int x0, int x1, uint32_t colour) {
  int runs = 0;
  bool inside = false;
  for (int x = x0; x < x1; ++x) {
    bool const shown = nearColour(picture.at(x, y), colour, 8);
    runs += shown && !inside ? 1 : 0;
    inside = shown;
  }
  return runs;
}

// The whole picture, and the floor in front of the room's wall under area
// 0's fixed camera.
constexpr PictureRegion kWhole{0, 0, 1280, 720};
constexpr PictureRegion kFloor{0, 420, 1280, 720};

// The Sneak key, the wait for the screen's opening slide, then the keys to
// the documents tab (left twice to the tabs, down to the documents), onto
// the list (right) and into the reader (validate).
constexpr uint32_t kLeft = 0x1;
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kSneakPress = 11;
constexpr uint32_t kSneakOpen = kSneakPress + 60;
constexpr uint32_t kListed = kSneakOpen + 63;

// The reader's first line in a 1280 x 720 screenshot (the 640 x 480 design
// stretched), and its text colour: the reader element's own.
constexpr int kReaderLine = 112;
constexpr int kReaderLeft = 80;
constexpr int kReaderRight = 1200;
constexpr uint32_t kReaderTextColour = 0x14A5FA;

// Outdoors, under area 0's fixed camera, the passers and the vehicles show in
// their skins' colours (the area's decor has no lights, so nothing darkens
// them), and under each passer drawn in the frame before lies its shadow, a
// patch of the shadow model's grey on the floor. The same room without the
// crowd shows none of the three.
TEST(GameStageLooksTest, TheCrowdShowsItsColoursAndThePassersTheirShadows) {
  testing::SavedGameRun outdoor(withSneak({.fixedCamera = true, .outdoor = true}));
  testing::SavedGameRun plain(withSneak({.fixedCamera = true}));
  testing::InputScript idle;
  idle.hold(0, 1, 1);
  // The frame before the screenshot is drawn too: a passer's shadow is
  // placed for a passer that the frame before drew.
  std::vector<std::string> const drawnBefore = {"--screenshot-sequence", "2"};
  // By then two passers of the round walk near the camera.
  constexpr uint32_t kFrames = 400;
  auto const crowd = outdoor.play(idle, kFrames, "crowd.bmp", drawnBefore);
  auto const empty = plain.play(idle, kFrames, "empty.bmp", drawnBefore);
  for (testing::ProgramRun const* run : {&crowd, &empty}) {
    ASSERT_EQ(run->exitCode, 0) << run->output;
    EXPECT_TRUE(testing::engineProblems(*run).empty()) << testing::engineProblems(*run).front();
  }
  ScreenshotPixels const withCrowd(outdoor.run.path("crowd.bmp"));
  ScreenshotPixels const without(plain.run.path("empty.bmp"));
  ASSERT_EQ(withCrowd.width, 1280);
  ASSERT_EQ(without.width, 1280);
  EXPECT_GT(colourShare(withCrowd, kWhole, {SyntheticGame::kPasserColour}), 0.01) << "the passers";
  EXPECT_GT(colourShare(withCrowd, kWhole, {SyntheticGame::kVehicleColour}), 0.01) << "the vehicles";
  EXPECT_GT(colourShare(withCrowd, kFloor, {SyntheticGame::kShadowColour}), 0.01) << "the passers' shadows";
  EXPECT_LT(colourShare(without, kWhole, {SyntheticGame::kPasserColour}), 0.001) << "no passers";
  EXPECT_LT(colourShare(without, kWhole, {SyntheticGame::kVehicleColour}), 0.001) << "no vehicles";
  EXPECT_LT(colourShare(without, kFloor, {SyntheticGame::kShadowColour}), 0.005) << "no passers' shadows";
}

// The documents tab lists the note; validated, the reader shows the note's
// text on its first line (one box a letter in the test font).
TEST(GameStageLooksTest, TheReaderShowsTheNotesText) {
  testing::SavedGameRun game(withSneak({}));
  testing::InputScript keys;
  keys.press(SyntheticGame::kSneakInput, kSneakPress).press(kLeft, kSneakOpen).press(kLeft, kSneakOpen + 11);
  keys.press(kDown, kSneakOpen + 22).press(kRight, kListed).press(kValidate, kListed + 21);
  auto const read = game.play(keys, 260, "reader.bmp");
  ASSERT_EQ(read.exitCode, 0) << read.output;
  EXPECT_TRUE(testing::engineProblems(read).empty()) << testing::engineProblems(read).front();
  ScreenshotPixels const reader(game.run.path("reader.bmp"));
  ASSERT_EQ(reader.width, 1280);
  std::string const& text = SyntheticGame::kNoteText;
  auto const letters = static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
  EXPECT_EQ(colourRuns(reader, kReaderLine, kReaderLeft, kReaderRight, kReaderTextColour), letters)
      << "the note's text";
  EXPECT_GT(colourShare(reader, {0, 0, 1280, 720}, {SyntheticGame::kSneakColour}), 0.5) << "over the Sneak's page";
}

}  // namespace zalvern::stage_looks
