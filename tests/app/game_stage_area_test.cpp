// The synthetic game's stages played by the program and checked from outside:
// the walk through a door into a second area, the script's terminal and
// combination lock, a dialogue's choice, a cutscene picture released by a
// key and a tag message with its voice-off. Each run's input is given as a
// player gives it (held keys of an automated run, or a replayed input
// script), and each check reads what the run leaves: its recording's frame
// checks, its screenshot by region, its log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/games_file.h"
#include "formats/scenario_state.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::stage_area {
namespace {

using testing::GameRun;
using testing::SyntheticGame;

// A run's log holds no error or warning of the game view.
void expectQuietLog(testing::ProgramRun const& run) {
  EXPECT_FALSE(testing::printed(run, "Game view: error: ")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning: ")) << run.output;
}

// The saved game loaded from the start menu (--slot 0) and played for
// `frames` frames with the keys of `keys` held from the automation's first
// input (some 60 frames after the start menu's request), the screenshot
// `shot` taken at the end; `options` come before the keys. The run ends
// well with a quiet log.
testing::ProgramRun playSavedGame(GameRun const& game, testing::InputScript const& keys, uint32_t frames,
                                  std::string const& shot, std::vector<std::string> const& options = {}) {
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--screenshot", shot});
  testing::ProgramRun run = game.playSlot(0, keys, frames, args);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  expectQuietLog(run);
  return run;
}

// The forward action held for that many frames.
testing::InputScript walking(uint32_t frames) {
  return testing::InputScript().hold(SyntheticGame::kForwardInput, 1, frames);
}

// The saved game's player walks with the forward action held towards the
// room's wall and crosses the door zone on its way: the zone's script loads
// area 1 beside area 0 and shows it, the player steps from the room's floor
// onto the hall's and the hall becomes the current area, and once it has
// left the zone the room is hidden, its wall with it: the player walks on
// through where that wall stood, across the hall, until the hall's own wall
// stops it. The recording's checks show the change of area where the hall's
// floor begins, and the screenshot shows the hall, nothing of the room; the
// recording replays identically.
TEST(GameStageAreaTest, ThePlayerWalksThroughTheDoorIntoTheHall) {
  GameRun game({.startMenu = true, .savedGame = true, .door = true});
  std::filesystem::path const record = game.home.path() / "runs" / "door";
  std::string const shot = game.path("hall.bmp");
  constexpr uint32_t kFrames = 360;
  playSavedGame(game, walking(kFrames), kFrames, shot, {"--record", record.string()});

  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
  ASSERT_EQ(frames.size(), kFrames);
  auto const entered = std::find_if(frames.begin(), frames.end(), [](testing::RecordedFrame const& f) {
    return f.area == SyntheticGame::kNeighbourArea;
  });
  ASSERT_NE(entered, frames.end()) << "the hall became the current area";
  EXPECT_TRUE(std::any_of(frames.begin(), entered, [](auto const& f) { return f.area == SyntheticGame::kArea; }))
      << "the walk began in the room";
  EXPECT_TRUE(std::all_of(entered, frames.end(), [](auto const& f) { return f.area == SyntheticGame::kNeighbourArea; }))
      << "and stayed in the hall";
  // The change comes with the first step onto the hall's floor: once the
  // body's feet reach over its edge, the body's widest sphere still short of it.
  EXPECT_LT(entered->position[2], SyntheticGame::kHallNear + 12.0f);
  EXPECT_GT(entered->position[2], SyntheticGame::kHallNear);
  float const x = testing::worldPlace(SyntheticGame::kSavedPosition)[0];
  testing::RecordedFrame const& last = frames.back();
  EXPECT_NEAR(last.position[0], x, 1e-3);
  EXPECT_LT(last.position[2], SyntheticGame::kWallDistance - 100.0f) << "past where the room's wall stood";
  float const stop = SyntheticGame::kHallWallDistance + 12.0f + 1.0f;  // the body's widest sphere, one unit short
  EXPECT_NEAR(last.position[2], stop, 1e-2) << "stopped by the hall's wall";
  EXPECT_NEAR(last.position[1], SyntheticGame::kFloorHeight - SyntheticGame::kHallStep - SyntheticGame::kHipHeight,
              1e-3)
      << "standing on the hall's floor";

  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  PictureRegion const whole{0, 0, 1280, 720};
  EXPECT_GT(colourShare(picture, whole, {SyntheticGame::kHallWallColour}), 0.2) << "the hall's wall ahead";
  EXPECT_GT(colourShare(picture, {0, 500, 1280, 720}, {SyntheticGame::kHallFloorColour}), 0.3) << "its floor below";
  EXPECT_EQ(colourShare(picture, whole, {SyntheticGame::kWallColour, SyntheticGame::kFloorColour}), 0.0)
      << "nothing of the room";

  // The walk through the door replays identically: the area's loading, its
  // change and the room's hiding come at the same steps.
  auto const replayed =
      game.run({"--replay", record.string(), "--screenshot", shot, "--run-frames", std::to_string(kFrames)});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame 360, all identical")) << replayed.output;
}

// Area 0's entry script shows a cutscene picture over the saved game (host
// command 94), which holds the player. Without input the picture stays,
// filling the frame, and the player stands; a key that was not held when the
// picture came (the forward action, held from the automation's first input)
// releases it: the room shows again and the player, given back its control,
// walks towards the wall.
TEST(GameStageAreaTest, AKeyReleasesTheCutscenePictureAndThePlayerWalksOn) {
  GameRun game({.cutsceneCommand = true, .startMenu = true, .savedGame = true});
  struct Case {
    char const* name;
    bool key;
  };
  for (Case const c : {Case{"no key", false}, Case{"the forward key", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::path const record = game.home.path() / "runs" / (c.key ? "released" : "held");
    std::string const shot = game.path(c.key ? "released.bmp" : "held.bmp");
    constexpr uint32_t kFrames = 200;
    playSavedGame(game, c.key ? walking(kFrames) : testing::InputScript(), kFrames, shot,
                  {"--record", record.string()});
    std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
    ASSERT_EQ(frames.size(), kFrames);
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    PictureRegion const whole{0, 0, 1280, 720};
    double const covered = colourShare(picture, whole, {SyntheticGame::kCutsceneColour});
    float const walked = frames[kFrames / 2].position[2] - frames.back().position[2];
    if (c.key) {
      EXPECT_EQ(covered, 0.0) << "released";
      EXPECT_GT(colourShare(picture, whole, {SyntheticGame::kWallColour}), 0.1) << "the room again";
      EXPECT_GT(walked, 50.0f) << "the player walks on";
    } else {
      EXPECT_GT(covered, 0.98) << "the picture holds";
      EXPECT_EQ(walked, 0.0f) << "and so does the player";
    }
  }
}

// The log's line of a voice-off file of VOICEOFF/ that started.
std::string voiceStarted(std::string const& file) { return "Game: voice-off VOICEOFF\\" + file + " started"; }

// The message voice-off whose start the log shows first: the key's, the tag
// jingle's, or none.
enum class Voice { none, key, jingle };
Voice firstVoice(testing::ProgramRun const& run) {
  std::size_t const key = run.output.find(voiceStarted(SyntheticGame::kKeyVoiceOff));
  std::size_t const jingle = run.output.find(voiceStarted(SyntheticGame::kTagJingle));
  if (key == std::string::npos && jingle == std::string::npos) return Voice::none;
  return key < jingle ? Voice::key : Voice::jingle;
}

// A tag message (--tag-message, as host command 92 gives it) shows its
// object's text on the message line and plays its voice-off from VOICEOFF/:
// the key's own, KEY.ADP, whose start the log shows, the line shown only with
// subtitles on; for the note, whose voice-off ZVOT12 stands for the tag
// jingle, the jingle, the line shown even with subtitles off. Without the
// key's voice-off file nothing plays, and the line shows with subtitles off.
TEST(GameStageAreaTest, ATagMessageShowsItsLineAndPlaysItsVoiceOff) {
  PictureRegion const line{16, 660, 640, 705};
  struct Case {
    char const* name;
    int object;
    bool subtitles;
    bool voiceFile;
    Voice voice;  // the voice-off started
    bool shown;
  };
  Case const cases[] = {
      {"the key with subtitles", SyntheticGame::kObjectId, true, true, Voice::key, true},
      {"the key without subtitles", SyntheticGame::kObjectId, false, true, Voice::key, false},
      {"the note without subtitles", SyntheticGame::kNoteObject, false, true, Voice::jingle, true},
      {"the key without its voice-off file", SyntheticGame::kObjectId, false, false, Voice::none, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun game({.startMenu = true, .savedGame = true});
    if (!c.voiceFile) std::filesystem::remove(game.game.path() / "VOICEOFF" / SyntheticGame::kKeyVoiceOff);
    game.home.write("data/Zalvern/new-zalvern/engine.ini", c.subtitles ? "subtitles = on\n" : "subtitles = off\n");
    std::string const shot = game.path("message.bmp");
    auto const run = playSavedGame(game, {}, 100, shot, {"--tag-message", std::to_string(c.object), "80"});
    std::size_t const asked = run.output.find("--tag-message: DisplayTagMessage(" + std::to_string(c.object) + ")");
    ASSERT_NE(asked, std::string::npos) << run.output;
    // The message's voice-off, started once after the message was asked for.
    EXPECT_EQ(firstVoice(run), c.voice) << run.output;
    EXPECT_EQ(testing::timesPrinted(run, "Game: voice-off "), c.voice == Voice::none ? 0u : 1u) << run.output;
    EXPECT_EQ(run.output.find("Game: voice-off "), c.voice == Voice::none ? std::string::npos
                                                                        : run.output.find("Game: voice-off ", asked))
        << run.output;
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    EXPECT_EQ(colourShare(picture, line, {0xFFFFFF}) > 0.1, c.shown);
  }
}

// The UI's keys, as the held masks give them.
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kUp = 0x4;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kBack = 0x20;
constexpr uint32_t kClose = 0x2000;

// Presses the keys one after the other, `gap` frames apart from `from`.
testing::InputScript& pressInTurn(testing::InputScript& script, std::vector<uint32_t> const& keys, uint32_t from,
                                  uint32_t gap) {
  for (uint32_t key : keys) {
    script.press(key, from);
    from += gap;
  }
  return script;
}


// A case of a script's screen: the keys pressed on it and the voice-off of
// the message the resumed script shows.
struct KeysCase {
  char const* name;
  std::vector<uint32_t> keys;
  Voice voice;
};

// The terminal variant: area 0's entry script opens terminal 5 over the saved
// game and waits for its answer. Its keys, once its opening pause is over,
// read keys 3 and 4 (down, validate, back from the reading page; right,
// validate, close) and close it; or close it at once. The terminal's answer
// resumes the script, which shows the key's message (its voice-off plays)
// for keys read, the note's (the jingle) for the terminal closed unread.
TEST(GameStageAreaTest, ATerminalsAnswerResumesTheWaitingScript) {
  GameRun game({.startMenu = true, .savedGame = true, .terminal = true});
  constexpr uint32_t kAfterPause = 240;
  constexpr uint32_t kGap = 25;
  KeysCase const cases[] = {
      {"keys 3 and 4 read", {kDown, kValidate, kBack, kRight, kValidate, kClose}, Voice::key},
      {"closed unread", {kClose}, Voice::jingle},
  };
  for (KeysCase const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InputScript script;
    pressInTurn(script, c.keys, kAfterPause, kGap);
    // The screenshot comes while the answer's message is on its line.
    std::string const shot = game.path("terminal.bmp");
    auto const run = playSavedGame(game, script, script.lastFrame() + 110, shot);
    EXPECT_EQ(firstVoice(run), c.voice) << run.output;
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    EXPECT_LT(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kTerminalColour}), 0.01) << "closed";
    EXPECT_GT(colourShare(picture, {16, 660, 640, 705}, {0xFFFFFF}), 0.1) << "the answer's message";
  }
}

// The lock variant: area 0's entry script opens the wheel lock over the saved
// game and waits for its answer. Solved with the keys (7, 2, 1, 3: up
// thrice on the first wheel, then right and down twice, right and down once,
// right and down thrice), it closes after its pause and hands its answer back
// to the script, which shows the key's message; wheels left wrong keep it
// open over the world and the script waiting, with no message.
TEST(GameStageAreaTest, TheWheelLockSolvedByKeysHandsItsAnswerToTheScript) {
  GameRun game({.startMenu = true, .savedGame = true, .lock = true});
  constexpr uint32_t kFrames = 360;
  KeysCase const cases[] = {
      {"solved", {kUp, kUp, kUp, kRight, kDown, kDown, kRight, kDown, kRight, kDown, kDown, kDown}, Voice::key},
      {"one digit wrong", {kUp, kUp, kRight, kDown, kDown, kRight, kDown, kRight, kDown, kDown, kDown}, Voice::none},
  };
  for (KeysCase const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InputScript script;
    pressInTurn(script, c.keys, 30, 8);
    std::string const shot = game.path("lock.bmp");
    auto const run = playSavedGame(game, script, kFrames, shot);
    EXPECT_EQ(firstVoice(run), c.voice) << run.output;
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    bool const open = c.voice == Voice::none;
    EXPECT_EQ(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kLockColour}) > 0.1, open);
  }
}

// The money (statistic 4, at offset 172 of its record) of the active
// character saved in a slot of a save-games file; -1 when the slot holds no
// game.
int savedMoney(std::filesystem::path const& games, int slot) {
  static_assert(SyntheticGame::kDialogueStat == 4);
  std::vector<uint8_t> const bytes = testing::readFile(games);
  std::size_t const at = formats::saveSlotOffset(slot);
  if (bytes.size() < at + formats::kSaveSlotSize) return -1;
  auto const parsed = formats::parseSaveSlot(std::span(bytes).subspan(at, formats::kSaveSlotSize));
  if (!parsed.ok()) return -1;
  auto const state = formats::parseScenarioState(parsed.value().state);
  if (!state.ok()) return -1;
  std::span<uint8_t const> const record = state.value().activeCharacterRecord();
  return record[172] | record[173] << 8;
}

// The dialogue variant: area 0's entry script starts a dialogue with the
// second character over the saved game. Its line, which the character
// speaks, shows in white across the bottom of the picture with subtitles on,
// and not at all with them off; a key ends it, and the dialogue menu offers
// the two answers, the first highlighted. The validation key
// takes the first, whose line script pays the player: the save written after
// through the save menu holds the player's new money; down, then validation,
// takes the second, which leaves it as it was.
TEST(GameStageAreaTest, ADialoguesAnswerChosenByKeysChangesTheSavedStatistic) {
  PictureRegion const box{0, 560, 1280, 720};
  for (bool subtitles : {true, false}) {
    SCOPED_TRACE(subtitles ? "the line with subtitles" : "the line without subtitles");
    GameRun game({.startMenu = true, .savedGame = true, .dialogue = true});
    game.home.write("data/Zalvern/new-zalvern/engine.ini", subtitles ? "subtitles = on\n" : "subtitles = off\n");
    std::string const shot = game.path("line.bmp");
    playSavedGame(game, {}, 110, shot);
    ScreenshotPixels const picture(shot);
    ASSERT_EQ(picture.width, 1280);
    EXPECT_EQ(colourShare(picture, box, {0xFFFFFF}) > 0.02, subtitles);
  }
  struct Case {
    char const* name;
    std::vector<uint32_t> keys;
    int money;
  };
  Case const cases[] = {
      {"the first answer", {kValidate, kValidate}, SyntheticGame::kDialogueReward},
      {"the second answer", {kValidate, kDown, kValidate}, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun game({.startMenu = true, .savedGame = true, .dialogue = true});
    std::filesystem::path const saves =
        game.home.write("GAMES", testing::syntheticSavesFile(SyntheticGame::kSavedSlot, {.dialogue = true}));
    ASSERT_EQ(savedMoney(saves, SyntheticGame::kSavedSlot), 0);
    // The dialogue's keys from the automation's first input; the save menu
    // opened 150 frames after the request, saved into a new slot by its keys.
    testing::InputScript script;
    pressInTurn(script, c.keys, 1, 10);
    for (uint32_t frame : {130u, 171u, 182u}) script.press(kValidate, frame);
    auto const run = playSavedGame(game, script, 330, game.path("saved.bmp"),
                                   {"--save", saves.string(), "--open-screen", "30", "--open-screen-after", "150"});
    EXPECT_EQ(savedMoney(saves, 1), c.money) << "the save written after\n" << run.output;
    EXPECT_EQ(savedMoney(saves, SyntheticGame::kSavedSlot), 0) << "the saved game's own";
  }
}

}  // namespace
}  // namespace zalvern::stage_area
