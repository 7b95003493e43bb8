// The whole synthetic game as one recorded run of the program: a saved game
// loaded from the start menu, then the stages that the game holds, one after
// the other on one input script (area 0's script leads from the terminal to
// the lock, the shops and the dialogue, then to the shooting sequence, whose
// end starts the duel; a walk then takes the player through the door, past
// the hall's cutscene picture, into the hall, and back through the hall's
// other door into the outdoor area, where rain falls, a slider is ridden and
// the game is saved at a save point), recorded by the program itself and replayed
// identically. Each stage gives its inputs from its first frame and checks,
// from outside, what the run left: the recording's frame checks (the shown
// area, the player's place), the log's lines, the saved file and pictures of
// chosen frames (the recording replayed up to them). A stage of the game that
// is still to come is one more entry of `wholeGameStages`.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/games_file.h"
#include "formats/scenario_state.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"
#include "tests/support/slider_ride.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"
#include "tests/support/intro_movies.h"
#include "tests/support/x_display.h"

namespace zalvern::whole_run {

using testing::RecordedFrame;
using testing::SyntheticGame;

// The inputs the run holds: the menu key is bit 31 of a held mask.
constexpr uint32_t kMenuKey = 0x80000000;
constexpr uint32_t kForward = SyntheticGame::kForwardInput;
constexpr uint32_t kTerminalCloseKey = 0x2000;
constexpr uint32_t kValidate = 0x10;
// The program's held inputs start this many steps after the start menu asked
// for the slot; so does the time of an automated screen's opening.
constexpr uint32_t kHoldDelay = 60;
// The run lasts at least this many steps of its script.
constexpr uint32_t kWholeRunSteps = 3000;
// The walk from the hall's wall into the outdoor area: its steps, and the
// steps the forward action is held.
constexpr uint32_t kOutdoorWalk = 300;
constexpr uint32_t kOutdoorWalkHeld = 212;
// The outdoor area's looks, seen with the player standing; the slider's
// stage.
constexpr uint32_t kOutdoorLooks = 150;
constexpr uint32_t kSlider = 480;
// The save point's stage.
constexpr uint32_t kSaving = 250;

// What the stages ask of the run: the held inputs of the script (frames count
// from 1, the first held step), and automation options that the recording
// and its replay both take.
struct Plan {
  testing::InputScript script;
  std::vector<std::string> automation;
};

// A finished run seen from outside.
struct Outcome {
  testing::ProgramRun run;
  std::vector<RecordedFrame> frames;
  // The step in which the start menu asked for the slot, as the log shows it.
  uint32_t requestFrame = 0;
  std::filesystem::path saves;
  // The run starts from the writers' saved game (not from one the start saved).
  bool writersSave = true;

  // The program's frame (the log's "frame N", the recording's frame N) in
  // which the script's frame plays.
  uint32_t programFrame(uint32_t scriptFrame) const { return requestFrame + kHoldDelay + scriptFrame; }
  RecordedFrame const& at(uint32_t scriptFrame) const { return frames.at(programFrame(scriptFrame) - 1); }
  bool logged(uint32_t scriptFrame, std::string const& what) const {
    return testing::printed(run, "Game view: frame " + std::to_string(programFrame(scriptFrame)) + ": " + what);
  }
  // The pictures of the script's frames `from` and `to` (not before it):
  // the recording replayed up to the program frame that plays `to`, its
  // screenshots taken from `from` on (a replay plays the recorded frames
  // identically: it checks each of them).
  std::function<std::pair<ScreenshotPixels, ScreenshotPixels>(uint32_t from, uint32_t to, std::string const& name)>
      pictures;
  ScreenshotPixels picture(uint32_t scriptFrame, std::string const& name) const {
    return pictures(scriptFrame, scriptFrame, name).second;
  }
};

struct Stage {
  char const* name;
  uint32_t frames;
  // Adds the stage's inputs from script frame `first` on.
  std::function<void(Plan&, uint32_t first)> play;
  // Checks the recording, the log and the saved file.
  std::function<void(Outcome const&, uint32_t first)> check;
  // Checks pictures of the stage's frames (Outcome::picture), in a case of
  // its own: each picture replays the recording; none when empty.
  std::function<void(Outcome const&, uint32_t first)> looks = {};
};

// The UI's keys, as the held masks give them.
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kUp = 0x4;
constexpr uint32_t kDown = 0x8;
constexpr uint32_t kBack = 0x20;
constexpr uint32_t kLeft = 0x1;
// The slider's drive keys.
constexpr uint32_t kSliderForward = 0x4;
constexpr uint32_t kSliderBackward = 0x8;
constexpr uint32_t kSliderPark = 0x20;

// Presses the keys one after the other, `gap` frames apart from `from`.
void pressInTurn(Plan& plan, std::vector<uint32_t> const& keys, uint32_t from, uint32_t gap) {
  for (uint32_t key : keys) {
    plan.script.press(key, from);
    from += gap;
  }
}

constexpr float kStanding = SyntheticGame::kFloorHeight - SyntheticGame::kHipHeight;

// The log's line of a voice-off file of VOICEOFF/ that started.
std::string voiceStarted(std::string const& file) { return "Game: voice-off VOICEOFF\\" + file + " started"; }

// Where the log shows the `n`th start (from 1) of a voice-off file; npos
// when it shows fewer.
std::size_t voiceStart(Outcome const& out, std::string const& file, int n) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = out.run.output.find(voiceStarted(file), at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) break;
  }
  return at;
}

// Where the log shows a line of the program's frame that plays the script's
// frame; npos when it does not.
std::size_t logLine(Outcome const& out, uint32_t scriptFrame, std::string const& what) {
  return out.run.output.find("Game view: frame " + std::to_string(out.programFrame(scriptFrame)) + ": " + what);
}

// A region's mean brightness (the sum of its pixels' three channels, 0 to
// 765); the whole picture's without one.
double meanBrightness(ScreenshotPixels const& picture, std::optional<PictureRegion> const& region = std::nullopt) {
  PictureRegion const r = region.value_or(PictureRegion{0, 0, picture.width, picture.height});
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return 0.0;
  double sum = 0.0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      uint32_t const p = picture.at(x, y);
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    }
  }
  return sum / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

// The share of a region's pixels for which `keep` holds.
template <typename Keep>
double shareOf(ScreenshotPixels const& picture, PictureRegion const& r, Keep keep) {
  std::size_t kept = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) kept += keep(picture.at(x, y)) ? 1 : 0;
  }
  return static_cast<double>(kept) / static_cast<double>((r.x1 - r.x0) * (r.y1 - r.y0));
}

// The share of a region's pixels clearly lighter than `colour`.
double lighterShare(ScreenshotPixels const& picture, PictureRegion const& r, uint32_t colour) {
  auto brightness = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  return shareOf(picture, r, [&](uint32_t p) { return brightness(p) > brightness(colour) + 60; });
}

// The traffic's yellow hulls and the passers' magenta bodies, however lit.
bool isVehicleColour(uint32_t p) {
  int const r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 120 && g > 100 && r > b + 80 && g > b + 60;
}
bool isPasserColour(uint32_t p) {
  int const r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 120 && b > 90 && r > g + 80 && b > g + 50;
}

// Where a colour shows in a picture: how many pixels, and their centroid.
struct Patch {
  std::size_t pixels = 0;
  double x = 0.0;
  double y = 0.0;
};
template <typename Keep>
Patch patchOf(ScreenshotPixels const& picture, Keep keep) {
  Patch patch;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!keep(picture.at(x, y))) continue;
      ++patch.pixels;
      patch.x += x;
      patch.y += y;
    }
  }
  if (patch.pixels > 0) {
    patch.x /= static_cast<double>(patch.pixels);
    patch.y /= static_cast<double>(patch.pixels);
  }
  return patch;
}

// The scenario state that a slot of the run's save file holds.
Result<formats::ScenarioState> savedState(std::filesystem::path const& saves, int slot) {
  auto const games = formats::readGamesFile(saves);
  if (!games.ok()) return Failure{games.error()};
  auto const parsed =
      formats::parseSaveSlot(std::span(games.value()).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize));
  if (!parsed.ok()) return Failure{parsed.error()};
  return formats::parseScenarioState(parsed.value().state);
}

// A signed 16-bit value at `offset` of a saved game's active character
// record.
int recordShort(formats::ScenarioState const& state, std::size_t offset) {
  std::span<uint8_t const> const record = state.activeCharacterRecord();
  return static_cast<int16_t>(record[offset] | record[offset + 1] << 8);
}

// The script's screens hold the player where the saved game put it, a unit
// above the floor, the forward action held under them moving nothing.
void expectHeld(Outcome const& out, uint32_t from, uint32_t to) {
  RecordedFrame const& loaded = out.at(1);
  for (uint32_t f = from; f < to; ++f) {
    ASSERT_EQ(out.at(f).area, SyntheticGame::kArea) << "script frame " << f;
    ASSERT_EQ(out.at(f).position, loaded.position) << "script frame " << f << ": a screen holds the player";
  }
}

// Area 0's script opens the terminal as the saved game loads; it holds the
// player until its keys, once its opening pause is over, read keys 3 and 4
// (down, validate, back from the reading page; right, validate) and close
// it. Its answer resumes the script, which shows the key's message: its
// voice-off plays.
Stage terminalStage() {
  constexpr uint32_t kAfterPause = 240;
  constexpr uint32_t kGap = 25;
  return {"the terminal that area 0 opens, keys 3 and 4 read, then closed", 420,
          [](Plan& plan, uint32_t first) {
            plan.script.hold(kForward, first + 100, 100);
            pressInTurn(plan, {kDown, kValidate, kBack, kRight, kValidate, kTerminalCloseKey}, first + kAfterPause,
                        kGap);
          },
          [](Outcome const& out, uint32_t first) {
            RecordedFrame const& loaded = out.at(first);
            EXPECT_EQ(loaded.area, SyntheticGame::kArea) << "the saved game is loaded";
            EXPECT_NEAR(loaded.position[1], kStanding + 1.0f, 1e-3);
            expectHeld(out, first, first + 420);
            EXPECT_NE(voiceStart(out, SyntheticGame::kKeyVoiceOff, 1), std::string::npos)
                << "the key's message for the keys read\n"
                << out.run.output;
          }};
}

// The terminal's answer in, the script opens the wheel lock, which holds the
// player in turn; solved with its keys (7, 2, 1, 3), it closes after its
// pause and hands its answer back to the script, which shows the key's
// message again.
Stage lockStage() {
  return {"the wheel lock that follows, solved by its keys", 200,
          [](Plan& plan, uint32_t first) {
            pressInTurn(plan, {kUp, kUp, kUp, kRight, kDown, kDown, kRight, kDown, kRight, kDown, kDown, kDown},
                        first + 30, 8);
          },
          [](Outcome const& out, uint32_t first) {
            expectHeld(out, first, first + 200);
            EXPECT_NE(voiceStart(out, SyntheticGame::kKeyVoiceOff, 2), std::string::npos)
                << "the key's message for the lock solved\n"
                << out.run.output;
            EXPECT_FALSE(testing::printed(out.run, voiceStarted(SyntheticGame::kTagJingle)))
                << "never the note's, for a screen answered wrong";
          }};
}

// The lock's answer in, the script opens the buying shop on area 0's own
// objects: validated twice (the buy mode, then the lantern's row) it sells
// the lantern to the player; closed, the script opens the selling shop,
// where the key (two rows down, past the purse, which cannot be sold) is
// sold. The player's objects in the save show the trades (see the save
// menu's stage).
Stage shopsStage() {
  return {"the buying and the selling shops that follow", 300,
          [](Plan& plan, uint32_t first) {
            uint32_t const buying = first + 40;
            pressInTurn(plan, {kValidate, kValidate, kTerminalCloseKey}, buying, 21);
            uint32_t const selling = buying + 103;
            pressInTurn(plan, {kValidate, kDown, kDown, kValidate}, selling, 11);
            plan.script.press(kValidate, selling + 74).press(kTerminalCloseKey, selling + 95);
          },
          [](Outcome const& out, uint32_t first) { expectHeld(out, first, first + 300); }};
}

// The shops closed, the script starts the dialogue with the second
// character: a key ends its spoken line, and the validation key takes the
// first answer, whose line script sets the player's money (the saved slot
// shows it, see the save menu's stage); the player stays where it stood
// until then. Let go, it settles on the floor, a step clear of the speaker,
// who stands close behind it for the duel to come.
Stage dialogueStage() {
  constexpr uint32_t kAnswer = 90;
  return {"the dialogue that follows, its first answer taken", 300,
          [](Plan& plan, uint32_t first) { pressInTurn(plan, {kValidate, kValidate}, first + 60, kAnswer - 60); },
          [](Outcome const& out, uint32_t first) {
            RecordedFrame const& loaded = out.at(1);
            for (uint32_t f = first; f < first + 300; ++f) {
              ASSERT_EQ(out.at(f).area, SyntheticGame::kArea) << "script frame " << f;
              if (f > first + kAnswer) continue;
              ASSERT_EQ(out.at(f).position[0], loaded.position[0]) << "script frame " << f;
              ASSERT_EQ(out.at(f).position[2], loaded.position[2]) << "script frame " << f;
            }
            RecordedFrame const& settled = out.at(first + 299);
            EXPECT_NEAR(settled.position[1], kStanding, 1e-3);
            EXPECT_NEAR(settled.position[0], loaded.position[0], 0.5f);
            EXPECT_LT(settled.position[2], loaded.position[2]) << "away from the speaker";
            EXPECT_GT(settled.position[2], loaded.position[2] - 6.0f) << "a step clear of the speaker";
          }};
}

// The program frames of the log's status lines (every hundredth frame) that
// play the script's frames [from, to) and read `what`, and those that do not.
std::pair<int, int> statusLines(Outcome const& out, uint32_t from, uint32_t to, std::string const& what) {
  std::pair<int, int> counted{0, 0};
  for (uint32_t frame = (out.programFrame(from) + 99) / 100 * 100; frame < out.programFrame(to); frame += 100) {
    std::size_t const at = out.run.output.find("Game view: frame " + std::to_string(frame) + ": start menu closed");
    if (at == std::string::npos) continue;
    std::string const line = out.run.output.substr(at, out.run.output.find('\n', at) - at);
    ++(line.find(what) != std::string::npos ? counted.first : counted.second);
  }
  return counted;
}

// Where area 0's duel mark puts the player: the saved game's place in whole
// world units, as an area's addresses hold places.
std::array<float, 3> duelMark() {
  std::array<float, 3> mark = testing::worldPlace(SyntheticGame::kSavedPosition);
  for (float& axis : mark) axis = std::trunc(axis);
  return mark;
}

bool onMark(RecordedFrame const& frame) {
  std::array<float, 3> const mark = duelMark();
  return frame.area == SyntheticGame::kArea && std::abs(frame.position[0] - mark[0]) < 0.5f &&
         std::abs(frame.position[2] - mark[2]) < 0.5f;
}

// The first of the script's frames [from, to) in which the player stands on
// the duel's mark; `to` when it never does.
uint32_t firstOnMark(Outcome const& out, uint32_t from, uint32_t to) {
  for (uint32_t f = from; f < to; ++f) {
    if (onMark(out.at(f))) return f;
  }
  return to;
}

// The shooting sequence that follows the dialogue's pause: the player,
// armed from its weapon, stands its ground under the first-person camera
// while the enemy comes and fires; four aimed shots bring the enemy down,
// and the script of an enemy down shows the key's message and ends the
// sequence. The saved game keeps the enemy's hits and the rounds fired.
Stage shootingStage() {
  constexpr uint32_t kShotsFrom = 130;
  constexpr uint32_t kLength = 200;
  return {"the shooting sequence that follows the dialogue, won by four shots", kLength,
          [](Plan& plan, uint32_t first) {
            for (uint32_t shot = 0; shot < 4; ++shot) {
              plan.script.hold(SyntheticGame::kFireInput, first + kShotsFrom + 10 * shot, 3);
            }
          },
          [](Outcome const& out, uint32_t first) {
            // The player stands its ground until the sequence's end puts it
            // on the duel's mark, after the last shot.
            RecordedFrame const& start = out.at(first);
            uint32_t const marked = firstOnMark(out, first, first + kLength);
            ASSERT_GT(marked, first + kShotsFrom + 30) << "the sequence ends after the last shot";
            ASSERT_LT(marked, first + kLength) << "the sequence's end puts the player on the duel's mark";
            for (uint32_t f = first; f < marked; ++f) {
              ASSERT_EQ(out.at(f).area, SyntheticGame::kArea) << "script frame " << f;
              ASSERT_NEAR(out.at(f).position[0], start.position[0], 0.5f) << "script frame " << f;
              ASSERT_NEAR(out.at(f).position[2], start.position[2], 0.5f) << "script frame " << f;
            }
            EXPECT_GT(statusLines(out, first, first + kLength, "camera mode 4").first, 0)
                << "the shooting mode's first-person camera\n"
                << out.run.output;
            EXPECT_NE(voiceStart(out, SyntheticGame::kKeyVoiceOff, 3), std::string::npos)
                << "the key's message for the enemy down\n"
                << out.run.output;
            // The game saved later in the hall: the active character's
            // statistic 1 (health) and the first element of statistic 35
            // (the rounds).
            auto const saved = savedState(out.saves, 1);
            ASSERT_TRUE(saved.ok()) << saved.error();
            int const health = recordShort(saved.value(), 170);
            EXPECT_LT(health, SyntheticGame::kPlayerHealth) << "the enemy's shots hit the player";
            EXPECT_GT(health, 0);
            EXPECT_EQ((SyntheticGame::kPlayerHealth - health) % SyntheticGame::kEnemyDamage, 0) << health;
            EXPECT_EQ(recordShort(saved.value(), 260), SyntheticGame::kPlayerAmmunition - 4) << "one round a shot";
          }};
}

// The sequence's end starts the duel with the dialogue's speaker, who stands
// behind the player: the duel's camera rig frames them, the player taps the
// punch key and, knocked out, the speaker leaves the room; the script, which
// waited for the duel's end, gives the player back its camera and shows the
// key's message once more.
Stage duelStage() {
  constexpr uint32_t kPunchesFrom = 40;
  constexpr uint32_t kLength = 400;
  return {"the duel that the sequence's end starts, won by punches", kLength,
          [](Plan& plan, uint32_t first) {
            for (uint32_t frame = first + kPunchesFrom; frame < first + kPunchesFrom + 150; frame += 15) {
              plan.script.hold(SyntheticGame::kPunchInput, frame, 3);
            }
          },
          [](Outcome const& out, uint32_t first) {
            EXPECT_GT(statusLines(out, first, first + kLength, "camera mode 14").first, 0)
                << "the duel's camera\n"
                << out.run.output;
            std::size_t const won = voiceStart(out, SyntheticGame::kKeyVoiceOff, 4);
            ASSERT_NE(won, std::string::npos) << "the key's message for the duel won\n" << out.run.output;
            // The stage's first status line, which shows the duel's camera.
            uint32_t const status = (out.programFrame(first) / 100 + 1) * 100;
            std::size_t const fighting = out.run.output.find("Game view: frame " + std::to_string(status) + ": ");
            ASSERT_NE(fighting, std::string::npos);
            EXPECT_NE(out.run.output.find("camera mode 14", fighting), std::string::npos);
            EXPECT_GT(won, fighting) << "won in the duel";
            EXPECT_LT(won, logLine(out, first + kLength + 40, "game suspended")) << "before the walk";
            // The player fights on the mark; at the duel's end the loser's
            // body may push it off for a step (from the writers' saved game it
            // does; from the game the start saves, whose fighters stand a
            // little apart from those, the loser falls clear), and the script,
            // resumed, puts it back there for the walk.
            uint32_t end = first;
            while (end < first + kLength && onMark(out.at(end))) ++end;
            EXPECT_GT(end, first + kPunchesFrom + 100) << "on the mark until the knockout";
            if (out.writersSave) {
              EXPECT_LT(end, first + kLength) << "pushed off the mark by the loser's body";
            }
            EXPECT_LE(firstOnMark(out, end, first + kLength), end + 1) << "put back at once";
            for (uint32_t f = end + 1; f < first + kLength; ++f) {
              ASSERT_TRUE(onMark(out.at(f))) << "script frame " << f;
            }
            // The camera follows the player again once the duel is over.
            auto const after = statusLines(out, end + 1, first + kLength + 200, "camera mode 0,");
            EXPECT_GT(after.first, 0);
            EXPECT_EQ(after.second, 0) << "status lines of another camera after the duel\n" << out.run.output;
          }};
}

// The player walks along the turned room's floor; the menu key brings up the
// pause menu on the way, which holds the player though the forward action
// stays held, and takes it down again. The walk reaches the door zone: its
// script loads area 1 beside area 0 and shows it, and the hall's entry
// script shows the cutscene picture, which holds the player, the forward
// action held, until a key that was not held when it came (validation)
// releases it.
// The player walks on, the hall becomes the current area where its floor
// begins, and with the room hidden behind, the player walks through where
// the room's wall stood until the hall's wall stops it.
Stage doorWalkStage() {
  constexpr uint32_t kPause = 40;
  constexpr uint32_t kResume = 100;
  // The picture comes some 15 steps after the resume; the validation key
  // comes at kRelease.
  constexpr uint32_t kHeldFrom = 130;
  constexpr uint32_t kRelease = 170;
  constexpr uint32_t kLength = 400;
  return {"a walk to the door, held by the hall's cutscene picture, then into the hall", kLength,
          [](Plan& plan, uint32_t first) {
            plan.script.hold(kForward, first, kLength - 20);
            plan.script.press(kValidate, first + kRelease);
            plan.script.press(kMenuKey, first + kPause);
            plan.script.press(kMenuKey, first + kResume);
          },
          [](Outcome const& out, uint32_t first) {
            for (uint32_t f = first + kHeldFrom; f <= first + kRelease; ++f) {
              ASSERT_EQ(out.at(f).position, out.at(first + kHeldFrom).position)
                  << "script frame " << f << ": the cutscene picture holds the player";
            }
            EXPECT_GT(out.at(first + kHeldFrom).position[2], SyntheticGame::kDoorNear - 10.0f)
                << "as it walked into the door zone";
            float const x = out.at(first).position[0];
            float const hallStanding = kStanding - SyntheticGame::kHallStep;
            EXPECT_TRUE(out.logged(first + kPause, "game suspended (pause)")) << out.run.output;
            EXPECT_TRUE(out.logged(first + kResume, "game resumed")) << out.run.output;
            EXPECT_LT(voiceStart(out, SyntheticGame::kKeyVoiceOff, 2), logLine(out, first + kPause, "game suspended"))
                << "the screens' answers came before the walk";
            int walked = 0;
            uint32_t entered = 0;
            for (uint32_t f = first; f < first + kLength; ++f) {
              SCOPED_TRACE(::testing::Message() << "script frame " << f);
              RecordedFrame const& before = out.at(f - 1);
              RecordedFrame const& now = out.at(f);
              EXPECT_NEAR(now.position[0], x, 1e-3) << "straight along the room";
              float const step = before.position[2] - now.position[2];
              if (f > first + kPause && f <= first + kResume) {
                EXPECT_EQ(step, 0.0f) << "paused";
                EXPECT_EQ(now.random, before.random) << "paused: the game draws no random number";
              } else if (step != 0.0f) {
                ++walked;
              }
              if (now.area == SyntheticGame::kNeighbourArea) {
                if (entered == 0) entered = f;
                // The step up onto the hall's floor takes a few frames.
                if (f >= entered + 4) {
                  EXPECT_NEAR(now.position[1], hallStanding, 1e-3) << "on the hall's floor";
                } else {
                  EXPECT_LE(now.position[1], kStanding);
                  EXPECT_GE(now.position[1], hallStanding - 1e-3f);
                }
              } else {
                EXPECT_EQ(entered, 0u) << "the hall stays the current area";
                EXPECT_EQ(now.area, SyntheticGame::kArea);
                EXPECT_NEAR(now.position[1], kStanding, 1e-3) << "on the room's floor";
              }
            }
            ASSERT_GT(entered, first + kRelease) << "the hall became the current area once the picture let go";
            // The change comes with the first step onto the hall's floor.
            EXPECT_LT(out.at(entered).position[2], SyntheticGame::kHallNear + 12.0f);
            EXPECT_GT(out.at(entered).position[2], SyntheticGame::kHallNear);
            EXPECT_GE(walked, 150) << "the walk goes on after the pause";
            float const stop = SyntheticGame::kHallWallDistance + 12.0f + 1.0f;
            EXPECT_NEAR(out.at(first + kLength - 1).position[2], stop, 1e-2) << "stopped by the hall's wall";
          }};
}

// In the hall, the Sneak key opens the Sneak on the player's belongings:
// once its opening slide is over, down to the purse's row, below the
// lantern's, and validated twice, the purse is used, its
// coins going to the player's money (see the save menu's stage); the close
// key closes it. The player stays where the walk left it.
Stage sneakStage() {
  constexpr uint32_t kOpen = 11;
  constexpr uint32_t kSlide = 60;
  return {"the Sneak opened by its key in the hall, the purse used", 200,
          [](Plan& plan, uint32_t first) {
            plan.script.press(SyntheticGame::kSneakInput, first + kOpen);
            pressInTurn(plan, {kDown, kValidate, kValidate}, first + kOpen + kSlide, 21);
            plan.script.press(kTerminalCloseKey, first + 150);
          },
          [](Outcome const& out, uint32_t first) {
            for (uint32_t f = first; f < first + 200; ++f) {
              ASSERT_EQ(out.at(f).area, SyntheticGame::kNeighbourArea) << "script frame " << f;
              ASSERT_EQ(out.at(f).position, out.at(first).position) << "script frame " << f;
            }
          }};
}

// At the hall's wall the action key turns the player round where it stands
// (the zone there); walking back through the hall, it enters the hall's
// other door, which loads the outdoor area where area 0's room lay and shows
// it; a step down where the hall's floor ends, the outdoor area becomes the
// current area, and leaving the door hides the hall behind. The player walks
// on over the outdoor area's floor until it lets go of the forward action
// near where the saved game stood.
Stage outdoorWalkStage() {
  constexpr uint32_t kAction = 10;
  constexpr uint32_t kWalkFrom = 20;
  return {"the action key turns the player round at the hall's wall, the walk back into the outdoor area",
          kOutdoorWalk,
          [](Plan& plan, uint32_t first) {
            plan.script.press(SyntheticGame::kActionInput, first + kAction);
            plan.script.hold(kForward, first + kWalkFrom, kOutdoorWalkHeld);
          },
          [](Outcome const& out, uint32_t first) {
            RecordedFrame const& wall = out.at(first);
            ASSERT_EQ(wall.area, SyntheticGame::kNeighbourArea);
            EXPECT_NEAR(wall.position[2], SyntheticGame::kHallWallDistance + 13.0f, 1e-2) << "at the hall's wall";
            for (uint32_t f = first; f < first + kAction; ++f) ASSERT_EQ(out.at(f).position, wall.position);
            // Put back on the address where it stood, a unit off as a file's
            // place converts, turned round.
            RecordedFrame const& turned = out.at(first + kWalkFrom - 1);
            EXPECT_NEAR(std::fmod(std::fabs(turned.yaw - wall.yaw), 360.0f), 180.0f, 1.0f) << "turned round";
            EXPECT_NEAR(turned.position[2], wall.position[2], 1.5f) << "where it stood";
            uint32_t entered = 0;
            uint32_t left = 0;
            float const x = wall.position[0];
            for (uint32_t f = first; f < first + kOutdoorWalk; ++f) {
              SCOPED_TRACE(::testing::Message() << "script frame " << f);
              RecordedFrame const& now = out.at(f);
              EXPECT_NEAR(now.position[0], x, 1e-3) << "straight back along the hall";
              if (now.area == SyntheticGame::kOutdoorArea && entered == 0) entered = f;
              if (now.position[2] > SyntheticGame::kStreetDoorNear && left == 0) left = f;
              float const hallStanding = kStanding - SyntheticGame::kHallStep;
              if (entered == 0) {
                ASSERT_EQ(now.area, SyntheticGame::kNeighbourArea);
                // Set down on the address, it lands within a few frames; the
                // step down begins a few frames before the floor's change.
                EXPECT_GE(now.position[1], hallStanding - 1.0f);
                EXPECT_LE(now.position[1], kStanding);
                if (f >= first + kWalkFrom && now.position[2] < SyntheticGame::kHallNear - 20.0f) {
                  EXPECT_NEAR(now.position[1], hallStanding, 1e-3) << "on the hall's floor";
                }
              } else {
                ASSERT_EQ(now.area, SyntheticGame::kOutdoorArea) << "the outdoor area stays the current area";
                if (f >= entered + 4) {
                  EXPECT_NEAR(now.position[1], kStanding, 1.0f) << "on the outdoor floor";
                }
              }
            }
            ASSERT_GT(entered, 0u) << "the outdoor area became the current area";
            // The step down comes where the hall's floor ends.
            EXPECT_GT(out.at(entered).position[2], SyntheticGame::kHallNear);
            EXPECT_LT(out.at(entered).position[2], SyntheticGame::kHallNear + 12.0f);
            // Let go near where the saved game stood.
            RecordedFrame const& end = out.at(first + kOutdoorWalk - 1);
            EXPECT_NEAR(end.position[2], testing::worldPlace(SyntheticGame::kSavedPosition)[2], 5.0f);
            EXPECT_GT(left, entered) << "the door is left on the outdoor area's floor";
          },
          [](Outcome const& out, uint32_t first) {
            // The hall's picture, the player standing at its wall, shows no
            // rain: beside the player (whose head nods) it stands still.
            auto const [hallEarly, hallLate] = out.pictures(first + 2, first + 8, "hall");
            for (PictureRegion const side : {PictureRegion{0, 0, 300, 720}, PictureRegion{980, 0, 1280, 720}}) {
              EXPECT_EQ(changedShare(hallEarly, hallLate, side), 0.0) << "no rain in the hall";
              for (ScreenshotPixels const* picture : {&hallEarly, &hallLate}) {
                EXPECT_GT(colourShare(*picture, side,
                                      {SyntheticGame::kHallWallColour, SyntheticGame::kHallFloorColour,
                                       SyntheticGame::kHallAmbientColour}),
                          0.9)
                    << "the hall's own picture on both sides of the player";
              }
            }
            // Leaving the door, the picture fades in from the fade's dark
            // colour: much darker at first than once the fade is over.
            uint32_t left = first;
            while (left < first + kOutdoorWalk && out.at(left).position[2] <= SyntheticGame::kStreetDoorNear) ++left;
            ASSERT_LT(left, first + kOutdoorWalk) << "the door is left";
            ScreenshotPixels const fading = out.picture(left + 2, "fading");
            ScreenshotPixels const faded = out.picture(left + 60, "faded");
            EXPECT_LT(meanBrightness(fading), meanBrightness(faded) / 2) << "the fade from dark";
            // The outdoor area dimmed, not a frame left undrawn: its floor
            // already lighter than its sky.
            constexpr PictureRegion kFloorRows{0, 620, 1280, 720};
            constexpr PictureRegion kSkyRows{0, 0, 1280, 100};
            EXPECT_GT(meanBrightness(fading, kFloorRows), meanBrightness(fading, kSkyRows))
                << "the outdoor area's picture under the fade";
          }};
}

// With the player standing in the outdoor area, rain falls: slanted
// streaks over the night sky, lighter than the sky, which move from one
// picture to the next; the traffic's sliders show on their lane. (The
// recording and its replays force the weather on: the weather's own cycle
// would wait eight minutes of game time; the hall, with no weather of its
// own, shows none, see the walk's stage.)
Stage outdoorLooksStage() {
  return {"rain falls on the outdoor area, whose traffic shows", kOutdoorLooks,
          [](Plan& plan, uint32_t) { plan.automation.push_back("--force-weather"); },
          [](Outcome const& out, uint32_t first) {
            for (uint32_t f = first; f < first + kOutdoorLooks; ++f) {
              ASSERT_EQ(out.at(f).area, SyntheticGame::kOutdoorArea) << "script frame " << f;
              ASSERT_EQ(out.at(f).position, out.at(first).position) << "script frame " << f;
            }
          },
          [](Outcome const& out, uint32_t first) {
            ScreenshotPixels const early = out.picture(first + 10, "rain-early");
            ScreenshotPixels const late = out.picture(first + 70, "rain-late");
            constexpr PictureRegion kSky{0, 0, 1280, 120};
            for (ScreenshotPixels const* picture : {&early, &late}) {
              EXPECT_GT(colourShare(*picture, kSky, {SyntheticGame::kOutdoorAmbientColour}), 0.8) << "the night sky";
              EXPECT_GT(lighterShare(*picture, kSky, SyntheticGame::kOutdoorAmbientColour), 0.001) << "rain streaks";
              EXPECT_GT(shareOf(*picture, {0, 0, 1280, 720}, isVehicleColour), 0.01) << "the traffic's sliders";
            }
            EXPECT_GT(changedShare(early, late, kSky), 0.001) << "the rain falls";
          }};
}

// Outdoors, the Sneak's slider page calls a slider here (left twice to the
// tabs, up to the slider tab, right to its call-here button). Once it has
// stopped by the player, the action key puts the player at its door and in,
// and the slider-call screen this opens boards it with right and validate;
// the player rides it forwards, parks it and, set down by the lane, turned
// away from it, walks again. The crowd shows about the ride: boarded, before
// the ride, the slider stands and its camera with it, while the passers in
// view walk on, their bodies a good way along between two pictures.
Stage sliderStage() {
  constexpr uint32_t kSneakPress = 11;
  constexpr uint32_t kSneakOpen = kSneakPress + 60;
  constexpr uint32_t kAction = 190;
  constexpr uint32_t kBoard = kAction + 45;
  constexpr uint32_t kRide = kBoard + 60;
  constexpr uint32_t kPark = kRide + 25;
  constexpr uint32_t kWalk = kPark + 90;
  constexpr uint32_t kWalkAway = 20;
  return {"the slider called from the Sneak, boarded by the action key, ridden and left", kSlider,
          [](Plan& plan, uint32_t first) {
            plan.script.press(SyntheticGame::kSneakInput, first + kSneakPress);
            pressInTurn(plan, {kLeft, kLeft, kUp}, first + kSneakOpen, 6);
            plan.script.press(kRight, first + kSneakOpen + 53).press(kValidate, first + kSneakOpen + 59);
            plan.script.press(SyntheticGame::kActionInput, first + kAction);
            plan.script.press(kRight, first + kBoard).press(kValidate, first + kBoard + 6);
            plan.script.hold(kSliderForward, first + kRide, 25);
            plan.script.hold(kSliderBackward | kSliderPark, first + kPark, 60);
            plan.script.hold(kForward, first + kWalk, kWalkAway);
          },
          [](Outcome const& out, uint32_t first) {
            for (uint32_t f = first; f < first + kSlider; ++f) {
              ASSERT_EQ(out.at(f).area, SyntheticGame::kOutdoorArea) << "script frame " << f;
            }
            testing::expectSliderRide([&out, first](uint32_t f) { return out.at(first + f); },
                                      {.still = 0,
                                       .action = kAction,
                                       .board = kBoard,
                                       .ride = kRide,
                                       .park = kPark,
                                       .walk = kWalk,
                                       .walkFrames = kWalkAway,
                                       .walkDistance = kWalkAway * 1.5f});
          },
          [](Outcome const& out, uint32_t first) {
            ScreenshotPixels const riding = out.picture(first + kBoard + 15, "boarded");
            EXPECT_GT(shareOf(riding, {0, 0, 1280, 720}, isPasserColour), 0.0005) << "the crowd";
            EXPECT_GT(shareOf(riding, {0, 0, 1280, 720}, isVehicleColour), 0.01) << "the traffic";
            ScreenshotPixels const later = out.picture(first + kBoard + 40, "boarded-later");
            Patch const before = patchOf(riding, isPasserColour);
            Patch const after = patchOf(later, isPasserColour);
            // As many of them as the crowd's share above: enough for their
            // patch to have a centre.
            ASSERT_GT(before.pixels, 460u) << "passers in view";
            ASSERT_GT(after.pixels, 460u) << "passers still in view";
            EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 8.0) << "the passers walk";
          }};
}

// The pause menu again, left this time by its first entry, resume.
Stage resumeEntryStage() {
  return {"the pause menu left by its resume entry", 100,
          [](Plan& plan, uint32_t first) {
            plan.script.press(kMenuKey, first + 10);
            plan.script.press(kValidate, first + 60);
          },
          [](Outcome const& out, uint32_t first) {
            EXPECT_TRUE(out.logged(first + 10, "game suspended (pause)")) << out.run.output;
            EXPECT_TRUE(out.logged(first + 60, "game resumed")) << out.run.output;
            // Under the menu the steps run without time. The first of them
            // may still settle what the last running step left due (a passer
            // that it brought to its lead, or blocked, changes between
            // walking and standing and picks its animation); from then on
            // nothing draws until the resume.
            for (uint32_t f = first + 12; f <= first + 60; ++f) {
              EXPECT_EQ(out.at(f).random, out.at(first + 11).random) << "paused, script frame " << f;
            }
          }};
}

// The money (statistic 4, at offset 172 of its record) of the active
// character of a saved game.
int savedMoney(formats::ScenarioState const& state) {
  static_assert(SyntheticGame::kDialogueStat == 4);
  return recordShort(state, 172);
}

// The objects a saved game's player carries (object list 0).
std::vector<int> carried(formats::ScenarioState const& state) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < 18 && state.objectListEntry(0, i) != 0xFFFF; ++i) ids.push_back(state.objectListEntry(0, i));
  return ids;
}

// The player walks on along the lane into the outdoor area's save point,
// whose script opens the save menu and holds the player; the menu saves the
// game through its rows into the first free slot of the run's save file: the
// player in the outdoor area, with the objects the shops' trades and the
// Sneak left and the money the dialogue's answer and the purse gave.
Stage saveMenuStage() {
  constexpr uint32_t kWalkFrom = 10;
  // The walk reaches the save point, and the menu opens, in this frame.
  constexpr uint32_t kOpen = 28;
  return {"the save point's menu, which saves into the first free slot", kSaving,
          [](Plan& plan, uint32_t first) {
            plan.script.hold(kForward, first + kWalkFrom, 30);
            for (uint32_t at : {90u, 131u, 142u}) plan.script.press(kValidate, first + kOpen + at);
          },
          [](Outcome const& out, uint32_t first) {
            auto const games = formats::readGamesFile(out.saves);
            ASSERT_TRUE(games.ok()) << games.error();
            auto const stateIn = [&games](int slot) {
              std::size_t const at = formats::saveSlotOffset(slot);
              auto const parsed = formats::parseSaveSlot(std::span(games.value()).subspan(at, formats::kSaveSlotSize));
              EXPECT_TRUE(parsed.ok()) << parsed.error();
              if (parsed.ok()) {
                EXPECT_EQ(parsed.value().name, SyntheticGame::kSavedName);
              }
              return parsed.ok() ? formats::parseScenarioState(parsed.value().state)
                                 : Result<formats::ScenarioState>(Failure{"no slot"});
            };
            auto const state = stateIn(1);
            ASSERT_TRUE(state.ok()) << state.error();
            auto const loaded = stateIn(SyntheticGame::kSavedSlot);
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            EXPECT_EQ(state.value().currentArea(), SyntheticGame::kOutdoorArea) << "saved in the outdoor area";
            EXPECT_EQ(savedMoney(state.value()), SyntheticGame::kDialogueReward + SyntheticGame::kAppliedAmount)
                << "the dialogue's answer, then the purse's coins";
            EXPECT_EQ(carried(state.value()), (std::vector<int>{SyntheticGame::kLanternObject}))
                << "the lantern bought, the key sold, the purse used";
            EXPECT_EQ(carried(loaded.value()), (std::vector<int>{SyntheticGame::kAppliedObject, SyntheticGame::kObjectId}))
                << "the loaded slot keeps its own";
            // The file's units: 256 to 100 world units x 0.3937.
            // The save point holds the player, the forward action held.
            RecordedFrame const& held = out.at(first + kOpen + 1);
            EXPECT_EQ(held.area, SyntheticGame::kOutdoorArea);
            EXPECT_LT(held.position[2], out.at(first).position[2] - 20.0f) << "walked into the save point";
            for (uint32_t f = first + kOpen + 1; f < first + kSaving; ++f) {
              ASSERT_EQ(out.at(f).position, held.position) << "script frame " << f;
            }
            RecordedFrame const& now = out.at(first + kSaving - 1);
            for (int axis = 0; axis < 3; ++axis) {
              float const saved = static_cast<float>(state.value().activeCharacterPosition(axis)) * 100.0f / 256.0f *
                                  0.39370078f;
              EXPECT_NEAR(saved, now.position[static_cast<std::size_t>(axis)], 0.5f)
                  << "axis " << axis << ": saved where the player stands";
            }
            EXPECT_EQ(savedMoney(loaded.value()), SyntheticGame::kSneakMoney) << "the loaded slot keeps its own";
          }};
}

// The rest of the run: the game left to run, paused now and then by the menu
// key; the player stays where the stages before left it, in the same area.
Stage restStage(uint32_t frames) {
  return {"the game left to run, paused now and then", frames,
          [frames](Plan& plan, uint32_t first) {
            for (uint32_t f = first + 100; f + 100 < first + frames; f += 300) {
              plan.script.press(kMenuKey, f);
              plan.script.press(kMenuKey, f + 60);
            }
          },
          [frames](Outcome const& out, uint32_t first) {
            RecordedFrame const& start = out.at(first);
            for (uint32_t f = first + 100; f + 100 < first + frames; f += 300) {
              EXPECT_TRUE(out.logged(f, "game suspended (pause)")) << "script frame " << f;
              EXPECT_TRUE(out.logged(f + 60, "game resumed")) << "script frame " << f + 60;
              EXPECT_EQ(out.at(f + 60).random, out.at(f).random) << "paused from script frame " << f;
            }
            for (uint32_t f = first; f < first + frames; ++f) {
              RecordedFrame const& now = out.at(f);
              ASSERT_EQ(now.area, start.area) << "script frame " << f;
              ASSERT_EQ(now.position, start.position) << "script frame " << f;
            }
          }};
}

// The stages in the order the run plays them; the last one fills the run up
// to kWholeRunSteps.
std::vector<Stage> wholeGameStages() {
  std::vector<Stage> stages = {terminalStage(),    lockStage(),          shopsStage(),  dialogueStage(),
                               shootingStage(),    duelStage(),          doorWalkStage(), sneakStage(),
                               outdoorWalkStage(), outdoorLooksStage(), sliderStage(), resumeEntryStage(),
                               saveMenuStage()};
  uint32_t length = 0;
  for (Stage const& stage : stages) length += stage.frames;
  // The rest lasts 300 steps at least, whatever the stages before it take.
  stages.push_back(restStage(std::max(kWholeRunSteps, length + 300) - length));
  return stages;
}

// The whole game recorded: the stages' inputs in one script, the program's
// run that records them, and pictures of its frames by replays.
struct WholeRun {
  std::vector<Stage> stages;
  std::vector<uint32_t> firsts;
  uint32_t length = 0;
  std::string runFrames;
  std::filesystem::path record;
  std::vector<std::string> automation;
  Outcome out;
};

// The run records from slot 0 of `saves`, the writers' saved game of area 0
// when none is given.
void recordWholeGame(testing::GameRun const& game, WholeRun& whole, std::filesystem::path const& saves = {}) {
  std::vector<Stage> const& stages = whole.stages = wholeGameStages();
  std::vector<uint32_t>& firsts = whole.firsts;
  Outcome& out = whole.out;
  Plan plan;
  uint32_t next = 1;
  for (Stage const& stage : stages) {
    firsts.push_back(next);
    stage.play(plan, next);
    next += stage.frames;
  }
  uint32_t const length = whole.length = next - 1;
  ASSERT_GE(length, kWholeRunSteps);
  // The slot is asked for within the first steps; a margin of steps follows
  // the script's last frame.
  std::string const& runFrames = whole.runFrames = std::to_string(length + kHoldDelay + 20);

  out.writersSave = saves.empty();
  out.saves = !saves.empty() ? saves
                             : game.home.write("GAMES", testing::syntheticSavesFile(SyntheticGame::kSavedSlot,
                                                                                   testing::wholeGameVariant()));
  std::filesystem::path const& record = whole.record = game.home.path() / "runs" / "whole";
  std::vector<std::string>& automation = whole.automation = plan.script.holdArguments(length);
  automation.insert(automation.end(), plan.automation.begin(), plan.automation.end());
  automation.insert(automation.end(), {"--screenshot", game.path("whole.bmp"), "--run-frames", runFrames});

  std::vector<std::string> recordArgs = {"--save", out.saves.string(), "--slot", "0", "--record", record.string()};
  recordArgs.insert(recordArgs.end(), automation.begin(), automation.end());
  out.run = game.run(recordArgs);
  ASSERT_EQ(out.run.exitCode, 0) << out.run.output;
  ASSERT_TRUE(testing::printed(out.run, "Record: " + runFrames + " frames in " + record.string())) << out.run.output;
  out.requestFrame = testing::loggedFrame(out.run, "save 0 requested from the start menu").value_or(0);
  ASSERT_GT(out.requestFrame, 0u) << out.run.output;
  out.frames = testing::recordedFrames(record);
  ASSERT_GE(out.frames.size(), out.programFrame(length)) << "the recording holds every frame of the script";
  EXPECT_EQ(out.frames.front().area, SyntheticGame::kTitleArea) << "the run starts on the title area";
  // The run shows no engine error or warning: the synthetic game has every
  // file that the stages load.
  EXPECT_FALSE(testing::printed(out.run, "Game view: error: ")) << out.run.output;
  EXPECT_FALSE(testing::printed(out.run, "Game view: warning: ")) << out.run.output;

  out.pictures = [&game, &whole](uint32_t from, uint32_t to, std::string const& name) {
    std::vector<std::string> args = {"--replay", whole.record.string()};
    args.insert(args.end(), whole.automation.begin(), whole.automation.end());
    std::string const shot = game.path(name + ".bmp");
    uint32_t const last = whole.out.programFrame(to);
    args.insert(args.end(), {"--screenshot", shot, "--run-frames", std::to_string(last), "--screenshot-sequence",
                             std::to_string(to - from + 1)});
    testing::ProgramRun const replayed = game.run(args);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_FALSE(testing::printed(replayed, "divergence")) << replayed.output;
    std::string const first = from == to ? shot : game.path(name + "_" + std::to_string(whole.out.programFrame(from)) + ".bmp");
    std::pair<ScreenshotPixels, ScreenshotPixels> shots{ScreenshotPixels(first), ScreenshotPixels(shot)};
    EXPECT_EQ(shots.first.width, 1280) << first;
    EXPECT_EQ(shots.second.width, 1280) << shot;
    return shots;
  };
}

TEST(WholeGameRunTest, TheWholeGameIsOneRecordedRunReplayedIdentically) {
  testing::GameRun game(testing::wholeGameVariant());
  WholeRun whole;
  recordWholeGame(game, whole);
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<Stage> const& stages = whole.stages;
  std::vector<uint32_t> const& firsts = whole.firsts;
  Outcome const& out = whole.out;
  std::string const& runFrames = whole.runFrames;
  std::filesystem::path const& record = whole.record;
  std::vector<std::string> const& automation = whole.automation;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE(stages[i].name);
    stages[i].check(out, firsts[i]);
  }

  std::vector<std::string> replayArgs = {"--replay", record.string()};
  replayArgs.insert(replayArgs.end(), automation.begin(), automation.end());
  auto const replayed = game.run(replayArgs);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame " + runFrames + ", all identical"))
      << replayed.output;
  EXPECT_FALSE(testing::printed(replayed, "Game view: error: ")) << replayed.output;
  EXPECT_FALSE(testing::printed(replayed, "Game view: warning: ")) << replayed.output;

  // The program started again loads the game saved outdoors (--slot 1):
  // from the load on, the player stands in the outdoor area where it was
  // saved, one unit short of the saved place on each axis as a load puts it,
  // a stride from where the run's player stood at the save point.
  std::vector<uint8_t> const games = testing::readFile(out.saves);
  std::size_t const at = formats::saveSlotOffset(1);
  ASSERT_GE(games.size(), at + formats::kSaveSlotSize);
  auto const slot = formats::parseSaveSlot(std::span(games).subspan(at, formats::kSaveSlotSize));
  ASSERT_TRUE(slot.ok()) << slot.error();
  auto const saved = formats::parseScenarioState(slot.value().state);
  ASSERT_TRUE(saved.ok()) << saved.error();
  std::array<float, 3> const place = testing::worldPlace(
      {saved.value().activeCharacterPosition(0), saved.value().activeCharacterPosition(1),
       saved.value().activeCharacterPosition(2)});
  std::filesystem::path const reloadRecord = game.home.path() / "runs" / "reload";
  auto const reloaded = game.run({"--save", out.saves.string(), "--slot", "1", "--record", reloadRecord.string(),
                                  "--screenshot", game.path("reloaded.bmp"), "--run-frames", "150"});
  ASSERT_EQ(reloaded.exitCode, 0) << reloaded.output;
  EXPECT_TRUE(testing::printed(reloaded, ": save 1 requested from the start menu")) << reloaded.output;
  EXPECT_FALSE(testing::printed(reloaded, "Game view: error: ")) << reloaded.output;
  EXPECT_FALSE(testing::printed(reloaded, "Game view: warning: ")) << reloaded.output;
  std::vector<RecordedFrame> const loaded = testing::recordedFrames(reloadRecord);
  ASSERT_EQ(loaded.size(), 150u);
  // Where the player stood as the save point's menu saved.
  std::size_t const saving = static_cast<std::size_t>(
      std::find_if(stages.begin(), stages.end(), [](Stage const& s) { return s.name == saveMenuStage().name; }) -
      stages.begin());
  ASSERT_LT(saving, stages.size());
  RecordedFrame const& stood = out.at(firsts[saving] + stages[saving].frames - 1);
  for (std::size_t i = 20; i < loaded.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i + 1 << " of the reload");
    ASSERT_EQ(loaded[i].area, SyntheticGame::kOutdoorArea) << "in the outdoor area";
    for (std::size_t axis : {0u, 2u}) {
      EXPECT_NEAR(loaded[i].position[axis], place[axis], 0.01f) << "axis " << axis;
      EXPECT_NEAR(loaded[i].position[axis], stood.position[axis], 2.0f) << "axis " << axis;
    }
  }
}

// The game's start as a player plays it, then the whole game from the game
// it saved: the options screen's setting changed, a new game named, walked to
// the title's save point and saved into the first slot of a GAMES file that
// held none; the long run records from that slot, in that home, and every
// stage's checks pass on it.
// A game saved at the title's save point loads into the title, whose script
// leads it into area 0 as it leads a new game; the title stays the current
// area until the player first steps on area 0's floor, once area 0's
// terminal, lock and shops have let it go, so the title lists the objects
// that area 0's buying shop sells.
TEST(WholeGameRunTest, TheGameSavedAtTheStartIsTheOneTheWholeRunPlays) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  testing::SyntheticGameVariant variant = testing::wholeGameVariant();
  variant.newGame = true;
  testing::GameRun game(variant);
  ASSERT_TRUE(testing::writeIntroMovies(game.game)) << "ffmpeg made no intro movies";
  std::filesystem::path const saves = game.home.write("GAMES", testing::syntheticUnsavedFile());
  {
    testing::XDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    std::vector<std::string> environment = testing::programRunEnvironment(game.temporary);
    environment.push_back(display.environment());
    std::filesystem::path const record = game.home.path() / "runs" / "start";
    testing::RunningProgram program({"--game-dir", game.game.path().string(), "--save", saves.string(), "--record",
                                     record.string(), "--frames", "100000"},
                                    game.home.path(), environment);
    auto const played = [&display, &program, &saves, &record]() {
      if (!testing::skipIntro(display, program)) return false;
      if (!testing::subtitlesOffOnTheOptionsScreen(display)) return false;
      testing::MenuWatch menu(display, testing::kMenuArea);
      for (int row : {1, 0}) {  // back on the new game's entry
        if (!testing::moveOnStartMenu(menu, "Up", row)) return false;
      }
      if (!testing::nameNewGame(display, SyntheticGame::kSavedName)) return false;
      if (!testing::walkAndSave(display, saves)) return false;
      // Area 0's terminal, once the game was saved.
      if (!display.waitForMark(testing::terminalShown, std::chrono::seconds(60))) {
        return false;
      }
      return testing::quitThroughTheMenus(display, record);
    };
    bool const complete = played();
    testing::ProgramRun const run = program.finish(std::chrono::seconds(60));
    ASSERT_TRUE(complete) << "the start stopped early:\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  std::vector<uint8_t> const games = testing::readFile(saves);
  ASSERT_GE(games.size(), formats::saveSlotOffset(1));
  auto const slot = formats::parseSaveSlot(std::span(games).subspan(formats::saveSlotOffset(0), formats::kSaveSlotSize));
  ASSERT_TRUE(slot.ok()) << slot.error();
  ASSERT_EQ(slot.value().name, SyntheticGame::kSavedName) << "the start saved into the first slot";
  // Saved at the title's save point, where the walk ended, within a world
  // unit of where the whole game's saved game stands its player.
  auto const state = formats::parseScenarioState(slot.value().state);
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state.value().currentArea(), SyntheticGame::kTitleArea);
  for (int axis : {0, 2}) {
    EXPECT_NEAR(state.value().activeCharacterPosition(axis), SyntheticGame::kSavedPosition[static_cast<std::size_t>(axis)],
                10)
        << axis;
  }

  WholeRun whole;
  recordWholeGame(game, whole, saves);
  if (::testing::Test::HasFatalFailure()) return;
  // The recording keeps the home's settings, the options screen's among them.
  std::vector<uint8_t> const ini = testing::readFile(whole.record / "engine.ini");
  std::string const text(ini.begin(), ini.end());
  EXPECT_NE(text.find("\nsubtitles = off "), std::string::npos) << text;
  for (std::size_t i = 0; i < whole.stages.size(); ++i) {
    SCOPED_TRACE(whole.stages[i].name);
    whole.stages[i].check(whole.out, whole.firsts[i]);
  }
  std::vector<std::string> replayArgs = {"--replay", whole.record.string()};
  replayArgs.insert(replayArgs.end(), whole.automation.begin(), whole.automation.end());
  testing::ProgramRun const replayed = game.run(replayArgs);
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame " + whole.runFrames + ", all identical"))
      << replayed.output;
}

// The stages' pictures: frames of the whole game's recorded run, each
// replayed up to its frame. A case a stage: each records the run again, so
// that the replays of the pictures and the long run's own replay spread over
// the test shards.
struct PicturedStage {
  char const* label;
  Stage (*stage)();
};

class WholeGamePicturesTest : public ::testing::TestWithParam<PicturedStage> {};

TEST_P(WholeGamePicturesTest, TheRecordedRunShowsTheStagesPictures) {
  testing::GameRun game(testing::wholeGameVariant());
  WholeRun whole;
  recordWholeGame(game, whole);
  if (::testing::Test::HasFatalFailure()) return;
  std::string const name = GetParam().stage().name;
  std::size_t const i = static_cast<std::size_t>(
      std::find_if(whole.stages.begin(), whole.stages.end(), [&name](Stage const& s) { return s.name == name; }) -
      whole.stages.begin());
  ASSERT_LT(i, whole.stages.size()) << name;
  ASSERT_TRUE(whole.stages[i].looks) << name;
  SCOPED_TRACE(name);
  whole.stages[i].looks(whole.out, whole.firsts[i]);
}

INSTANTIATE_TEST_SUITE_P(Stages, WholeGamePicturesTest,
                         ::testing::Values(PicturedStage{"TheWalkIntoTheOutdoorArea", outdoorWalkStage},
                                           PicturedStage{"TheRainAndTheTraffic", outdoorLooksStage},
                                           PicturedStage{"TheSliderRide", sliderStage}),
                         [](::testing::TestParamInfo<PicturedStage> const& info) { return info.param.label; });

// A few hundred steps of each kind of synthetic game show no engine error or
// warning in the log: the game has every file its areas and screens load (the
// Sneak's UI models and the player's pose among them).
TEST(WholeGameRunTest, EachVariantRunsWithoutAnEngineWarning) {
  struct Case {
    char const* name;
    testing::SyntheticGameVariant variant;
    std::vector<std::string> args;
    uint32_t screenColour;  // the open screen's background; 0 for none
  };
  std::vector<Case> const cases = {
      {"area 0 from the start data", {}, {}, 0},
      {"the outdoor area", {.outdoor = true}, {}, 0},
      {"a saved game with the Sneak open", {.startMenu = true, .savedGame = true},
       {"--slot", "0", "--open-screen", "9"}, SyntheticGame::kSneakColour},
      {"a saved game under the terminal", testing::wholeGameVariant(), {"--slot", "0"}, SyntheticGame::kTerminalColour},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameRun game(c.variant);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--screenshot", game.path("shot.bmp"), "--run-frames", "400"});
    auto const run = game.run(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(testing::printed(run, "Game view: frame 400: ")) << run.output;
    EXPECT_FALSE(testing::printed(run, "Game view: error: ")) << run.output;
    EXPECT_FALSE(testing::printed(run, "Game view: warning: ")) << run.output;
    if (c.screenColour != 0) {
      ScreenshotPixels const picture(game.path("shot.bmp"));
      ASSERT_EQ(picture.width, 1280);
      EXPECT_GT(colourShare(picture, {0, 0, 1280, 720}, {c.screenColour}), 0.3) << "the screen is drawn";
    }
  }
}

}  // namespace zalvern::whole_run
