// Unattended runs of the program on the synthetic game: the status lines of a
// long run, the screenshot of its area and the benchmark's table and CSV.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/app/screenshot_pixels.h"
#include "tests/support/program_runner.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

struct BatchGame {
  explicit BatchGame(testing::SyntheticGameVariant const& variant = {}) {
    testing::writeSyntheticGame(game, variant);
    game.writeInstallationMarkers();
  }
  testing::ProgramRun run(std::vector<std::string> args, std::string const& ini = "") const {
    if (!ini.empty()) home.write("data/Zalvern/new-zalvern/engine.ini", ini);
    args.insert(args.begin(), {"--game-dir", game.path().string(), "--nofmv"});
    return testing::runProgram(args, home.path(), {"SDL_AUDIO_DRIVER=dummy"});
  }
  testing::TempFolder home;
  testing::TempGameFolder game;
};

size_t occurrencesOf(std::string const& text, std::string const& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BatchFramesTest, LongRunLogsItsStatusEveryHundredSteps) {
  BatchGame batch;
  std::string const shot = (batch.home.path() / "status.bmp").string();
  auto const run = batch.run({"--run-frames", "250", "--screenshot", shot});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, "Game view: frame 100: start menu "), 1u) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, "Game view: frame 200: start menu "), 1u) << run.output;
  EXPECT_EQ(occurrencesOf(run.output, ": start menu "), 2u) << run.output;
}

TEST(BatchFramesTest, BenchmarkPrintsItsTableAndWritesTheCsv) {
  BatchGame batch;
  std::string const csv = (batch.home.path() / "bench.csv").string();
  auto const run = batch.run({"--run-frames", "3", "--bench", "4", "--bench-csv", csv});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Bench: 4 frames at 1280x720 (4 to 7)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("TOTAL"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CSV : " + csv), std::string::npos) << run.output;
  std::ifstream in(csv);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(occurrencesOf(text.str(), "\n"), 5u) << text.str();

  std::string const unwritable = (batch.home.path() / "missing" / "bench.csv").string();
  auto const failed = batch.run({"--bench", "1", "--bench-csv", unwritable});
  EXPECT_EQ(failed.exitCode, 1) << failed.output;
  EXPECT_NE(failed.output.find("Bench: cannot open " + unwritable + " for writing"), std::string::npos)
      << failed.output;
}

// After 30 steps area 0's fixed camera looks from 118 units along +z at the
// origin, 30 units above the floor of area 0: the wall fills the upper middle
// of the picture, the floor its lower part, the area's clear colour the top
// corners, and the player, on the floor at x 38 (+x shows to the left), stands
// in the left half.
TEST(BatchFramesTest, ScreenshotShowsTheArea) {
  using testing::SyntheticGame;
  BatchGame batch({.fixedCamera = true});
  PictureRegion const wall{500, 150, 1100, 380};
  PictureRegion const floor{500, 450, 1200, 700};
  PictureRegion const corner{1180, 0, 1280, 90};
  PictureRegion const player{0, 0, 640, 720};
  std::vector<uint32_t> const body{SyntheticGame::kLegsColour, SyntheticGame::kTorsoColour,
                                   SyntheticGame::kHeadColour};
  struct Setting {
    char const* name;
    std::string ini;
    char const* log;
  };
  Setting const settings[] = {
      {"defaults", "", "Engine settings: filtering bilinear, supersampling 1x, MSAA 1x"},
      {"ambient occlusion, 4x MSAA and film grain", "ambient_occlusion = on\nmsaa = 4\nfilm_grain = high\n",
       "MSAA: 4x requested, 4x used (1280 x 720)"},
  };
  std::vector<ScreenshotPixels> pictures;
  pictures.reserve(std::size(settings));
  for (Setting const& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::string const shot = (batch.home.path() / "area.bmp").string();
    auto const run = batch.run({"--run-frames", "30", "--screenshot", shot}, setting.ini);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(setting.log), std::string::npos) << run.output;
    ScreenshotPixels const& picture = pictures.emplace_back(shot);
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    EXPECT_GT(colourShare(picture, wall, {SyntheticGame::kWallColour}), 0.95);
    EXPECT_GT(colourShare(picture, floor, {SyntheticGame::kFloorColour}), 0.95);
    EXPECT_GT(colourShare(picture, corner, {SyntheticGame::kAmbientColour}), 0.95);
    // Only the player shows the body's colours: its legs, torso and head in
    // the left half, nothing in the right half.
    EXPECT_LT(colourShare(picture, {640, 0, 1280, 720}, body), 0.001);
    EXPECT_GT(colourShare(picture, player, body), 0.03);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kLegsColour}), 0.01);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kTorsoColour}), 0.01);
    EXPECT_GT(colourShare(picture, player, {SyntheticGame::kHeadColour}), 0.001);
  }
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_GT(changedShare(pictures[0], pictures[1], floor), 0.5) << "the film grain";
}

// In the duel variant the entry script starts a duel with a second
// character: after 60 steps the duel's camera rig frames the two fighters
// side by side, one in each half of the picture, in front of the wall.
TEST(BatchFramesTest, ADuelScreenshotShowsBothFighters) {
  using testing::SyntheticGame;
  BatchGame batch({.duel = true});
  std::string const shot = (batch.home.path() / "duel.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  for (PictureRegion const half : {PictureRegion{0, 0, 640, 720}, PictureRegion{640, 0, 1280, 720}}) {
    SCOPED_TRACE(half.x0);
    EXPECT_GT(colourShare(picture, half, {SyntheticGame::kLegsColour}), 0.01);
    EXPECT_GT(colourShare(picture, half, {SyntheticGame::kTorsoColour}), 0.005);
  }
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 360}, {SyntheticGame::kWallColour}), 0.3) << "the wall behind them";
}

// The command-94 variant: area 0's entry script shows picture 001a2b, which
// fills the 4:3 screen stretched over the whole window and holds the player.
TEST(BatchFramesTest, ACutscenePictureCoversTheFrame) {
  BatchGame batch({.cutsceneCommand = true});
  std::string const shot = (batch.home.path() / "picture.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {testing::SyntheticGame::kCutsceneColour}), 0.98);
}

// The snow variant: the flakes of area 0's snow fall in front of the camera
// (snow needs no clock), wherever the decor stands.
TEST(BatchFramesTest, SnowFallsInFrontOfTheCamera) {
  BatchGame batch({.weather = 2});
  std::string const shot = (batch.home.path() / "snow.bmp").string();
  auto const run = batch.run({"--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  // Nothing else in the picture is near the flakes' white; a few dozen flakes
  // of some 20 pixels across are a few thousand pixels.
  EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {testing::SyntheticGame::kSnowColour}), 0.002);
}

// The saved game, loaded from the start menu, with the forward action held
// for 60 frames from 60 frames after the request: the player walks 120 units
// towards the room's wall, and the camera follows it, so that its body
// stays in the middle of the picture while the wall comes nearer.
TEST(BatchFramesTest, TheCameraKeepsTheWalkingPlayerInTheMiddle) {
  using testing::SyntheticGame;
  BatchGame batch({.startMenu = true, .savedGame = true});
  std::vector<uint32_t> const body{SyntheticGame::kLegsColour, SyntheticGame::kTorsoColour,
                                   SyntheticGame::kHeadColour};
  PictureRegion const middle{480, 100, 800, 560};
  PictureRegion const whole{0, 0, 1280, 720};
  std::vector<ScreenshotPixels> pictures;
  for (bool walking : {false, true}) {
    SCOPED_TRACE(walking ? "walking" : "standing");
    std::string const shot = (batch.home.path() / "follow.bmp").string();
    std::vector<std::string> args = {"--slot", "0", "--run-frames", "130", "--screenshot", shot};
    if (walking) args.insert(args.end(), {"--hold", "0x4", "60"});
    auto const run = batch.run(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("player present, camera mode 0, 0 error(s)"), std::string::npos) << run.output;
    ScreenshotPixels const& picture = pictures.emplace_back(shot);
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    // The whole body is in the middle, legs, torso and head, seen from
    // behind and above the floor.
    EXPECT_GT(colourShare(picture, middle, body), 0.25);
    for (uint32_t colour : body) EXPECT_GT(colourShare(picture, middle, {colour}), 0.02) << std::hex << colour;
    double const outside = colourShare(picture, whole, body) * 1280 * 720 - colourShare(picture, middle, body) * 320 * 460;
    EXPECT_LT(outside, 100.0) << "nothing of the body outside the middle";
    EXPECT_GT(colourShare(picture, {0, 400, 1280, 720}, {SyntheticGame::kFloorColour}), 0.5) << "the floor below";
  }
  ASSERT_EQ(pictures.size(), 2u);
  double const wallStanding = colourShare(pictures[0], whole, {SyntheticGame::kWallColour});
  double const wallWalked = colourShare(pictures[1], whole, {SyntheticGame::kWallColour});
  EXPECT_GT(wallWalked, wallStanding * 1.5) << "the wall came nearer";
}

// --tag-message shows an object's text on the message line 20 frames after
// the saved game was asked for, once the entry script's own message is gone:
// the note's text (its voice-off ZVOT12 plays the jingle, so it shows even
// with subtitles off) across the bottom left; the key's, whose voice-off
// plays, only with subtitles on. The rest of the picture does not change.
TEST(BatchFramesTest, ATagMessageShowsItsObjectsTextOnTheMessageLine) {
  using testing::SyntheticGame;
  BatchGame batch({.startMenu = true, .savedGame = true});
  PictureRegion const line{16, 660, 640, 705};
  PictureRegion const lineEnd{300, 660, 640, 705};  // beyond a short text
  PictureRegion const above{0, 0, 1280, 640};
  struct Case {
    char const* name;
    int object;  // -1: no message
    bool subtitles;
    bool shown;
    bool reachesLineEnd;
  };
  Case const cases[] = {
      {"no message", -1, true, false, false},
      {"the note", SyntheticGame::kNoteObject, false, true, true},
      {"the key without subtitles", SyntheticGame::kObjectId, false, false, false},
      {"the key with subtitles", SyntheticGame::kObjectId, true, true, true},
  };
  std::vector<ScreenshotPixels> pictures;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const shot = (batch.home.path() / "message.bmp").string();
    std::vector<std::string> args = {"--slot", "0", "--run-frames", "100", "--screenshot", shot};
    if (c.object >= 0) args.insert(args.end(), {"--tag-message", std::to_string(c.object), "80"});
    auto const run = batch.run(args, c.subtitles ? "subtitles = on\n" : "subtitles = off\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (c.object >= 0) {
      EXPECT_NE(run.output.find("--tag-message: DisplayTagMessage(" + std::to_string(c.object) + ")"),
                std::string::npos)
          << run.output;
    }
    ScreenshotPixels const& picture = pictures.emplace_back(shot);
    ASSERT_EQ(picture.width, 1280);
    EXPECT_EQ(colourShare(picture, line, {0xFFFFFF}) > 0.1, c.shown);
    EXPECT_EQ(colourShare(picture, lineEnd, {0xFFFFFF}) > 0.05, c.reachesLineEnd);
    EXPECT_EQ(changedShare(picture, pictures.front(), above), 0.0);
  }
}

}  // namespace
}  // namespace zalvern
