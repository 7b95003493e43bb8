// How the outdoor stage, area 0's effect and the Sneak's reader look in the
// program's runs, checked by region in their screenshots: the crowd and the
// traffic in their skins' colours, a passer standing on a spot of the crowd's
// round with its feet on the floor, the passers' and the player's shadows
// darkening the floor, the effect's sparks, and the note's text in the
// document reader.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Whether the pixel shows the colour darkened: every channel the colour's
// times one factor between `least` and `most` (rounding and filtering move
// each a little).
bool darkened(uint32_t pixel, uint32_t colour, double least = 0.15, double most = 0.93) {
  auto channel = [](uint32_t word, int shift) { return static_cast<double>((word >> shift) & 0xFF); };
  int brightest = 0;
  for (int shift : {8, 16}) brightest = channel(colour, shift) > channel(colour, brightest) ? shift : brightest;
  if (channel(colour, brightest) == 0.0) return false;
  double const factor = channel(pixel, brightest) / channel(colour, brightest);
  if (factor < least || factor > most) return false;
  for (int shift : {0, 8, 16}) {
    if (std::abs(channel(pixel, shift) - channel(colour, shift) * factor) > 6.0) return false;
  }
  return true;
}

// The share of the region's pixels that show the colour darkened.
double darkenedShare(ScreenshotPixels const& picture, PictureRegion const& r, uint32_t colour) {
  std::size_t shown = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) shown += darkened(picture.at(x, y), colour) ? 1 : 0;
  }
  return static_cast<double>(shown) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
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
// patch of darkened floor. The same room without the crowd shows none of the
// three (the player's own shadow darkens too little of the floor to count).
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
  EXPECT_GT(darkenedShare(withCrowd, kFloor, SyntheticGame::kFloorColour), 0.01) << "the passers' shadows";
  EXPECT_LT(colourShare(without, kWhole, {SyntheticGame::kPasserColour}), 0.001) << "no passers";
  EXPECT_LT(colourShare(without, kWhole, {SyntheticGame::kVehicleColour}), 0.001) << "no vehicles";
  EXPECT_LT(darkenedShare(without, kFloor, SyntheticGame::kFloorColour), 0.005) << "no passers' shadows";
}

// Whether every pixel of the screenshot file is opaque: the frame's alpha,
// which translucent draws leave behind, is no part of the picture.
bool opaqueFile(std::string const& path) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_RGBA32);
  SDL_DestroySurface(loaded);
  if (rgba == nullptr) return false;
  bool opaque = true;
  for (int y = 0; y < rgba->h && opaque; ++y) {
    auto const* row = static_cast<uint8_t const*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) opaque = opaque && row[static_cast<std::size_t>(x) * 4 + 3] == 255;
  }
  SDL_DestroySurface(rgba);
  return opaque;
}

// The share of the region's pixels brighter than the colour (on the sum of
// their channels).
double lighterShare(ScreenshotPixels const& picture, PictureRegion const& r, uint32_t colour) {
  auto brightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
  std::size_t shown = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) shown += brightness(picture.at(x, y)) > brightness(colour) + 24 ? 1 : 0;
  }
  return static_cast<double>(shown) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

// Area 0 from the start data after 60 steps, under its following camera,
// written to `shot` by a run that shows no engine problem (a picture of
// width 0 when none was written).
ScreenshotPixels areaZeroPicture(testing::GameRun const& game, std::string const& shot) {
  auto const run = game.run({"--screenshot", shot, "--run-frames", "60"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::engineProblems(run).empty()) << testing::engineProblems(run).front();
  return ScreenshotPixels(shot);
}

// Under the following camera of area 0, the player stands in the middle
// with its feet at about y 530. Its shadow, the shadow model's spot laid
// subtractively under its bust and head, darkens the floor just below the
// feet, while the floor to both sides keeps its colour; nothing on the floor
// is lighter than the floor (the shadow once drew as a light-grey square),
// and the screenshot file is opaque.
TEST(GameStageLooksTest, ThePlayersShadowDarkensTheFloorUnderIt) {
  testing::GameRun game;
  std::string const shot = game.path("shadow.bmp");
  ScreenshotPixels const picture = areaZeroPicture(game, shot);
  ASSERT_EQ(picture.width, 1280);
  uint32_t const floor = SyntheticGame::kFloorColour;
  EXPECT_GT(darkenedShare(picture, {560, 534, 720, 548}, floor), 0.8) << "the floor under the feet";
  EXPECT_GT(colourShare(picture, {100, 470, 420, 600}, {floor}), 0.95) << "the floor on the left";
  EXPECT_GT(colourShare(picture, {860, 470, 1180, 600}, {floor}), 0.95) << "the floor on the right";
  EXPECT_LT(lighterShare(picture, {300, 440, 1280, 660}, floor), 0.0005) << "no light square on the floor";
  EXPECT_TRUE(opaqueFile(shot));
}

// The rows of the region in which `keep` holds for some pixel, top to bottom.
template <typename Keep>
std::vector<int> rowsWhere(ScreenshotPixels const& picture, PictureRegion const& r, Keep keep) {
  std::vector<int> rows;
  for (int y = r.y0; y < r.y1; ++y) {
    bool shown = false;
    for (int x = r.x0; x < r.x1 && !shown; ++x) shown = keep(picture.at(x, y));
    if (shown) rows.push_back(y);
  }
  return rows;
}

// Area 0's effect, seen under the following camera: the emitter panel's
// stream of sparks rises in the region kSparks, each sprite the spark sheet's
// soft round glow added onto the dark behind it. It glows yellow and orange
// with a white heart, never as a white column (an effect sprite without its
// texture draws white).
TEST(GameStageLooksTest, AreaZerosEffectGlowsAsSparks) {
  testing::GameRun game;
  ScreenshotPixels const picture = areaZeroPicture(game, game.path("sparks.bmp"));
  ASSERT_EQ(picture.width, 1280);
  constexpr PictureRegion kSparks{200, 140, 236, 375};
  auto const glowing = [](uint32_t p) {
    int const r = (p >> 16) & 0xFF, b = p & 0xFF;
    return r > 180 && r > b + 80;
  };
  std::size_t glow = 0;
  for (int y = kSparks.y0; y < kSparks.y1; ++y) {
    for (int x = kSparks.x0; x < kSparks.x1; ++x) glow += glowing(picture.at(x, y)) ? 1 : 0;
  }
  double const area = static_cast<double>((kSparks.x1 - kSparks.x0) * (kSparks.y1 - kSparks.y0));
  EXPECT_GT(static_cast<double>(glow) / area, 0.2) << "the sparks' glow";
  EXPECT_LT(colourShare(picture, kSparks, {0xFFFFFF}), 0.1) << "no white column";
}

// The crowd's second spot lies in the view of area 0's fixed camera, where
// the region kSpot shows a passer standing on it: a passer of the round walks
// there and plays the spot's scene from step 588 to step 619 (the crowd's
// timing on the synthetic game), and no passer passes the region at step
// 720, when the spot is free. The passer stands on the floor: below kSpot
// lies its shadow, a few rows of darkened floor under its feet, and the
// passer's colour reaches down into them (a passer drawn ten units above
// the floor ends a score of rows above its shadow), and not beyond them.
TEST(GameStageLooksTest, APasserStandingOnASpotIsSeenThere) {
  testing::GameRun outdoor({.fixedCamera = true, .outdoor = true});
  constexpr PictureRegion kSpot{900, 300, 945, 420};
  constexpr PictureRegion kFeet{900, 380, 945, 480};
  struct Shot {
    char const* name;
    int frames;
    bool standing;
  } const shots[] = {{"standing", 605, true}, {"free", 720, false}};
  for (Shot const& s : shots) {
    SCOPED_TRACE(s.name);
    std::string const shot = outdoor.path(std::string(s.name) + ".bmp");
    // The frame before is drawn too: the shadow is placed for a passer that
    // the frame before drew.
    auto const run =
        outdoor.run({"--screenshot", shot, "--run-frames", std::to_string(s.frames), "--screenshot-sequence", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(testing::engineProblems(run).empty()) << testing::engineProblems(run).front();
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    double const passer = colourShare(picture, kSpot, {SyntheticGame::kPasserColour});
    if (!s.standing) {
      EXPECT_LT(passer, 0.01) << "nobody on the spot";
      continue;
    }
    EXPECT_GT(passer, 0.15) << "the passer on the spot";
    auto const body = rowsWhere(picture, kFeet, [](uint32_t p) { return nearColour(p, SyntheticGame::kPasserColour); });
    auto const shadow = rowsWhere(picture, kFeet, [](uint32_t p) { return darkened(p, SyntheticGame::kFloorColour); });
    ASSERT_FALSE(body.empty()) << "the passer's legs";
    ASSERT_FALSE(shadow.empty()) << "the passer's shadow";
    EXPECT_GE(body.back(), shadow.front()) << "the feet reach the shadow on the floor";
    EXPECT_LE(body.back(), shadow.back() + 8) << "the feet end at the shadow";
  }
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
