// The Sneak and outdoor stages of the synthetic game, played by the program
// with held keys and checked from outside: the Sneak opened by the player's
// Sneak key, an object used and a document read on its pages, the shops'
// trades, each kept by a save whose slot the test reads back; outdoors, the
// crowd in a screenshot and a slider called from the Sneak, boarded, ridden
// and left, in the recording's frame checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "formats/scenario_state.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/slider_ride.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::stage_sneak {

using testing::SyntheticGame;

// The keys of the screens (the held mask's bits) and the Sneak key.
constexpr uint32_t kLeft = 0x1;
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kUp = 0x4;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kClose = 0x2000;
constexpr uint32_t kSneakKey = SyntheticGame::kSneakInput;
// The slider's drive keys.
constexpr uint32_t kSliderForward = 0x4;
constexpr uint32_t kSliderBackward = 0x8;
constexpr uint32_t kSliderPark = 0x20;

// The log's error and warning lines (none is expected).
std::vector<std::string> unexpectedProblems(testing::ProgramRun const& run) { return testing::engineProblems(run); }

// What a save slot keeps of the player: its money (statistic 4), its objects
// (list 0) and its documents (list 2).
struct SavedPlayer {
  bool found = false;
  int money = -1;
  std::vector<int> objects;
  std::vector<int> documents;
};

SavedPlayer savedPlayer(std::filesystem::path const& games, int slot) {
  SavedPlayer out;
  std::vector<uint8_t> const bytes = testing::readFile(games);
  if (bytes.size() != formats::kGamesFileSize) return out;
  auto const parsed = formats::parseSaveSlot(std::span(bytes).subspan(formats::saveSlotOffset(slot)));
  if (!parsed.ok() || parsed.value().empty()) return out;
  auto const state = formats::parseScenarioState(parsed.value().state);
  if (!state.ok()) return out;
  formats::ScenarioState const& s = state.value();
  std::span<uint8_t const> const record = s.activeCharacterRecord();
  out.found = true;
  out.money = record[172] | record[173] << 8;
  auto list = [&s](int n, std::size_t size) {
    std::vector<int> ids;
    for (std::size_t i = 0; i < size && s.objectListEntry(n, i) != 0xFFFF; ++i) ids.push_back(s.objectListEntry(n, i));
    return ids;
  };
  out.objects = list(0, 18);
  out.documents = list(2, 9);
  return out;
}

// A game of the Sneak stage, loaded from its saved game through the start
// menu, with a copy of its save file for the runs' saves.
struct SneakGame : testing::SavedGameRun {
  explicit SneakGame(testing::SyntheticGameVariant variant = {}) : SavedGameRun(withSneak(variant)) {}
  static testing::SyntheticGameVariant withSneak(testing::SyntheticGameVariant variant) {
    variant.sneak = true;
    return variant;
  }
};

// The save menu, opened by automation `after` frames past the slot's request
// and answered by held keys: its save, then the new slot's, written into the
// first free slot (1) of the copy. Held frames count from the first frame of
// the holds, 60 frames past the request.
constexpr uint32_t kHoldStart = 60;
std::vector<std::string> saveMenuAt(uint32_t after) {
  return {"--open-screen", "30", "--open-screen-after", std::to_string(after)};
}
void answerSaveMenu(testing::InputScript& keys, uint32_t openedAfter) {
  uint32_t const first = openedAfter - kHoldStart + 30;
  keys.press(kValidate, first).press(kValidate, first + 41).press(kValidate, first + 52);
}
constexpr int kSaveSlot = 1;

// The Sneak's regions in a 1280 x 720 screenshot (the 640 x 480 design
// stretched): the list's first two rows, and a strip across the top edge of
// the document reader's frame.
constexpr PictureRegion kFirstRow{420, 145, 980, 180};
constexpr PictureRegion kSecondRow{420, 192, 980, 228};
constexpr PictureRegion kReaderEdge{100, 86, 1180, 92};
constexpr uint32_t kRowColour = 0x8E7C5C;

// The Sneak key, then the wait for the screen's opening slide.
constexpr uint32_t kSneakPress = 11;
constexpr uint32_t kSneakOpen = kSneakPress + 60;

}  // namespace zalvern::stage_sneak

namespace zalvern {
namespace {

using namespace stage_sneak;

// The Sneak key opens the inventory, whose list shows the purse and the key
// over the Sneak's background; validated twice, the purse is used: it leaves
// the list and its coins go to the player's money, which the save written
// afterwards keeps.
TEST(GameStageSneakTest, TheSneakKeyOpensTheInventoryWhereThePurseIsUsed) {
  SneakGame game;
  testing::InputScript open;
  open.press(kSneakKey, kSneakPress).hold(0, kSneakOpen, 1);
  auto const opened = game.play(open, 200, "open.bmp");
  ASSERT_EQ(opened.exitCode, 0) << opened.output;
  ScreenshotPixels const inventory(game.run.path("open.bmp"));
  ASSERT_EQ(inventory.width, 1280);
  EXPECT_GT(colourShare(inventory, {0, 0, 1280, 720}, {SyntheticGame::kSneakColour}), 0.5) << "the Sneak's page";
  EXPECT_GT(colourShare(inventory, kFirstRow, {kRowColour}), 0.5) << "the purse's row";
  EXPECT_GT(colourShare(inventory, kSecondRow, {kRowColour}), 0.5) << "the key's row";
  EXPECT_TRUE(unexpectedProblems(opened).empty()) << unexpectedProblems(opened).front();

  testing::InputScript use = open;
  use.press(kValidate, kSneakOpen).press(kValidate, kSneakOpen + 21);
  answerSaveMenu(use, 200);
  auto const used = game.play(use, 360, "used.bmp", saveMenuAt(200));
  ASSERT_EQ(used.exitCode, 0) << used.output;
  SavedPlayer const before = savedPlayer(game.saves, SyntheticGame::kSavedSlot);
  SavedPlayer const after = savedPlayer(game.saves, kSaveSlot);
  ASSERT_TRUE(before.found);
  ASSERT_TRUE(after.found) << used.output;
  EXPECT_EQ(before.money, SyntheticGame::kSneakMoney);
  EXPECT_EQ(before.objects, (std::vector<int>{SyntheticGame::kAppliedObject, SyntheticGame::kObjectId}));
  EXPECT_EQ(after.money, SyntheticGame::kSneakMoney + SyntheticGame::kAppliedAmount) << "the purse's coins";
  EXPECT_EQ(after.objects, std::vector<int>{SyntheticGame::kObjectId});
  EXPECT_EQ(after.documents, std::vector<int>{SyntheticGame::kNoteObject});
  EXPECT_TRUE(unexpectedProblems(used).empty()) << unexpectedProblems(used).front();
}


// The documents tab (left twice to the tabs, down to the documents) lists the
// note; right and validate open it in the reader, whose frame shows.
TEST(GameStageSneakTest, TheDocumentsTabOpensTheNoteInTheReader) {
  SneakGame game;
  testing::InputScript keys;
  keys.press(kSneakKey, kSneakPress).press(kLeft, kSneakOpen).press(kLeft, kSneakOpen + 11);
  keys.press(kDown, kSneakOpen + 22);
  uint32_t const listed = kSneakOpen + 63;
  keys.press(kRight, listed);
  auto const list = game.play(keys, 210, "documents.bmp");
  ASSERT_EQ(list.exitCode, 0) << list.output;
  keys.press(kValidate, listed + 21);
  auto const read = game.play(keys, 260, "reader.bmp");
  ASSERT_EQ(read.exitCode, 0) << read.output;

  ScreenshotPixels const documents(game.run.path("documents.bmp"));
  ScreenshotPixels const reader(game.run.path("reader.bmp"));
  ASSERT_EQ(documents.width, 1280);
  ASSERT_EQ(reader.width, 1280);
  for (ScreenshotPixels const* page : {&documents, &reader}) {
    EXPECT_GT(colourShare(*page, {0, 0, 1280, 720}, {SyntheticGame::kSneakColour}), 0.5) << "the Sneak's page";
    EXPECT_GT(colourShare(*page, kFirstRow, {kRowColour}), 0.5) << "the note's row";
    EXPECT_LT(colourShare(*page, kSecondRow, {kRowColour}), 0.05) << "one document";
  }
  // The frame's colour pulses: what shows is that the strip is no longer the
  // page's background.
  double const plain = colourShare(documents, kReaderEdge, {SyntheticGame::kSneakColour});
  double const framed = colourShare(reader, kReaderEdge, {SyntheticGame::kSneakColour});
  EXPECT_GT(plain, 0.95);
  EXPECT_LT(framed, plain - 0.2) << "the reader's frame";
  EXPECT_TRUE(unexpectedProblems(read).empty()) << unexpectedProblems(read).front();
}

// Area 0's script opens the buying shop on its own objects: validated twice
// (the buy mode, then the lantern's row) it sells the lantern to the player;
// closed, the script opens the selling shop, where the key (two rows down,
// past the purse, which cannot be sold) is sold for half its price. The save
// written afterwards keeps the money and the objects.
TEST(GameStageSneakTest, TheShopsSellTheLanternAndBuyTheKeyAndTheSaveKeepsThem) {
  SneakGame game({.shop = true});
  testing::InputScript keys;
  keys.press(kValidate, 11).press(kValidate, 32).press(kClose, 53);
  uint32_t const selling = 114;
  keys.press(kValidate, selling).press(kDown, selling + 21).press(kDown, selling + 32);
  keys.press(kValidate, selling + 43).press(kValidate, selling + 74).press(kClose, selling + 95);
  answerSaveMenu(keys, 420);
  auto const run = game.play(keys, 600, "shops.bmp", saveMenuAt(420));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  SavedPlayer const after = savedPlayer(game.saves, kSaveSlot);
  ASSERT_TRUE(after.found) << run.output;
  int const half = SyntheticGame::kKeyPrice / 2;
  EXPECT_EQ(after.money, SyntheticGame::kSneakMoney - SyntheticGame::kLanternPrice + half);
  EXPECT_EQ(after.objects, (std::vector<int>{SyntheticGame::kLanternObject, SyntheticGame::kAppliedObject}));
  EXPECT_TRUE(unexpectedProblems(run).empty()) << unexpectedProblems(run).front();
}


// Outdoors, the Sneak's slider page calls a slider here (left twice to the
// tabs, up to the slider tab, right to its call-here button). Once it has
// stopped by the player, the action key puts the player at its door and in,
// and the slider-call screen this opens boards it with right and validate;
// the player rides it forwards, parks it and, set down by the lane, walks
// again. The recording's frame checks show each step.
TEST(GameStageSneakTest, TheSneakCallsASliderThatThePlayerBoardsRidesAndLeaves) {
  SneakGame game({.outdoor = true});
  std::filesystem::path const record = game.run.home.path() / "runs" / "slider";
  testing::InputScript keys;
  keys.press(kSneakKey, kSneakPress).press(kLeft, kSneakOpen).press(kLeft, kSneakOpen + 6);
  keys.press(kUp, kSneakOpen + 12).press(kRight, kSneakOpen + 53).press(kValidate, kSneakOpen + 59);
  uint32_t const action = 190;
  keys.press(SyntheticGame::kActionInput, action);
  uint32_t const board = action + 45;
  keys.press(kRight, board).press(kValidate, board + 6);
  uint32_t const ride = board + 60;
  keys.hold(kSliderForward, ride, 25);
  uint32_t const park = ride + 25;
  keys.hold(kSliderBackward | kSliderPark, park, 60);
  uint32_t const walk = park + 90;
  keys.hold(SyntheticGame::kForwardInput, walk, 60);
  uint32_t const frames = walk + 60 + kHoldStart;
  std::vector<std::string> const extra = {"--record", record.string()};
  auto const run = game.play(keys, frames, "slider.bmp", extra);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<testing::RecordedFrame> const recorded = testing::recordedFrames(record);
  ASSERT_EQ(recorded.size(), frames);
  // Program frame n is recorded[n - 1]; held frame h is program frame
  // about h + kHoldStart. The player stands where the saved game put it
  // until the action key.
  testing::expectSliderRide([&recorded](uint32_t held) { return recorded[held + kHoldStart - 1]; },
                            {.still = 1,
                             .action = action,
                             .board = board,
                             .ride = ride,
                             .park = park,
                             .walk = walk,
                             .walkFrames = 60,
                             .walkDistance = 60.0f});
  EXPECT_TRUE(unexpectedProblems(run).empty()) << unexpectedProblems(run).front();
}


// Outdoors, under area 0's fixed camera, the crowd and the traffic show over
// the room's wall: the same frame of the area without them differs there, and
// they move between two frames.
TEST(GameStageSneakTest, TheOutdoorAreaShowsItsMovingCrowdAndTraffic) {
  SneakGame outdoor({.fixedCamera = true, .outdoor = true});
  SneakGame plain({.fixedCamera = true});
  testing::InputScript idle;
  idle.hold(0, 1, 1);
  auto const early = outdoor.play(idle, 200, "early.bmp");
  auto const late = outdoor.play(idle, 320, "late.bmp");
  auto const empty = plain.play(idle, 200, "empty.bmp");
  for (testing::ProgramRun const* run : {&early, &late, &empty}) {
    ASSERT_EQ(run->exitCode, 0) << run->output;
    EXPECT_TRUE(unexpectedProblems(*run).empty()) << unexpectedProblems(*run).front();
  }
  ScreenshotPixels const crowd(outdoor.run.path("early.bmp"));
  ScreenshotPixels const later(outdoor.run.path("late.bmp"));
  ScreenshotPixels const none(plain.run.path("empty.bmp"));
  ASSERT_EQ(crowd.width, 1280);
  ASSERT_EQ(later.width, 1280);
  ASSERT_EQ(none.width, 1280);
  // Above the floor's far edge: the wall and the sky, where only passers and
  // vehicles differ.
  constexpr PictureRegion kAboveFloor{0, 0, 1280, 390};
  EXPECT_GT(changedShare(crowd, none, kAboveFloor), 0.03) << "the crowd and the traffic";
  EXPECT_GT(changedShare(crowd, later, kAboveFloor), 0.002) << "they move";
}

}  // namespace
}  // namespace zalvern
