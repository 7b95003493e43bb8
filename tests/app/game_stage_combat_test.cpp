// End-to-end runs of the synthetic game's fights through the program, each
// checked from outside: the screenshots by region, the log's lines, the
// recording's frame checks and replay, a saved game.
//
// The duel: area 0's entry script starts a duel with the second character
// and waits for its end; the player taps the punch key, and every punch whose
// fist meets the opponent's body costs it kPunchDamage, which the opponent's
// gauge shows; the third knocks it out, the knockout is played back twice
// under the replay's curtain, and the script, resumed, shows its picture.
//
// The shooting sequence: area 0's entry script arms the player and sends an
// enemy on patrol; the enemy engages and fires, the player's aimed shots
// bring it down, and the script of an enemy down ends the sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/games_file.h"
#include "tests/app/screenshot_pixels.h"
#include "tests/support/game_run.h"
#include "tests/support/input_script.h"

namespace zalvern::stage_combat {
namespace {

using testing::GameRun;
using testing::InputScript;
using testing::ProgramRun;
using testing::SyntheticGame;

// The gauges' columns: the player's on the left, the opponent's on the right.
constexpr PictureRegion kPlayerGauge{20, 0, 80, 720};
constexpr PictureRegion kOpponentGauge{1200, 0, 1260, 720};
// Above the fighters' heads, where the room's clear colour shows.
constexpr PictureRegion kTopBand{300, 0, 980, 40};

// Every recorded frame from `from` on is in area 0; up to `until` the player
// stands where the saved game put it.
void expectStoodInArea0(std::vector<testing::RecordedFrame> const& frames, size_t from, size_t until) {
  std::array<float, 3> const saved = testing::worldPlace(SyntheticGame::kSavedPosition);
  for (size_t i = from; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].area, SyntheticGame::kArea) << "frame " << i + 1;
    if (i >= until) continue;
    EXPECT_NEAR(frames[i].position[0], saved[0], 0.5f) << "frame " << i + 1;
    EXPECT_NEAR(frames[i].position[2], saved[2], 0.5f) << "frame " << i + 1;
  }
}

bool loggedProblems(ProgramRun const& run) {
  return testing::printed(run, "Game view: error:") || testing::printed(run, "Game view: warning:") ||
         testing::printed(run, "[error]");
}

// --- Stage: the duel -------------------------------------------------------------

struct DuelGame {
  // The player taps the punch key (three frames down) every 15 frames of the
  // first 150.
  static InputScript punches() {
    InputScript input;
    for (uint32_t frame = 1; frame < 150; frame += 15) input.hold(SyntheticGame::kPunchInput, frame, 3);
    return input;
  }

  // The saved game loaded from the start menu, played `frames` frames with
  // the input's held keys.
  ProgramRun run(InputScript const& input, int frames, std::vector<std::string> args) const {
    return game.playSlot(0, input, static_cast<uint32_t>(frames), args);
  }

  GameRun game{{.duel = true, .startMenu = true, .savedGame = true, .duelFight = true}};
};

// Both fighters framed by the duel's camera rig: one in each half.
bool bothFightersFramed(ScreenshotPixels const& picture) {
  for (PictureRegion const half : {PictureRegion{80, 0, 640, 720}, PictureRegion{640, 0, 1200, 720}}) {
    if (colourShare(picture, half, {SyntheticGame::kLegsColour}) < 0.01) return false;
    if (colourShare(picture, half, {SyntheticGame::kTorsoColour}) < 0.005) return false;
  }
  return true;
}

TEST(GameStageCombatTest, ADuelStartedByTheScriptIsWonByPunchesAndTheScriptGoesOn) {
  DuelGame duel;
  // The fight, shot frame by frame from frame 41 to 125.
  constexpr int kLastShot = 125;
  constexpr int kShots = 85;
  std::string const shot = duel.game.path("fight.bmp");
  auto const fight = duel.run(DuelGame::punches(), kLastShot, {"--screenshot", shot, "--screenshot-sequence",
                                                                std::to_string(kShots)});
  ASSERT_EQ(fight.exitCode, 0) << fight.output;
  EXPECT_FALSE(loggedProblems(fight)) << fight.output;
  // The opponent's gauge over the fight, from the first frame that the rig
  // frames both fighters, as a share of its first level (the full health);
  // and the first frame without gauges.
  double full = 0.0;
  double player = 0.0;
  std::vector<double> levels;
  int knockout = 0;
  // Every other frame is enough: a gauge level lasts several frames.
  for (int frame = kLastShot - kShots + 1; frame <= kLastShot && knockout == 0; frame += 2) {
    std::string const name = frame == kLastShot ? shot : duel.game.path("fight_" + std::to_string(frame) + ".bmp");
    ScreenshotPixels const picture(name);
    ASSERT_EQ(picture.width, 1280) << name;
    double const opponentGauge = colourShare(picture, kOpponentGauge, {SyntheticGame::kOpponentGaugeColour});
    double const playerGauge = colourShare(picture, kPlayerGauge, {SyntheticGame::kPlayerGaugeColour});
    if (full == 0.0) {
      if (!bothFightersFramed(picture)) continue;
      full = opponentGauge;
      player = playerGauge;
      ASSERT_GT(full, 0.02) << "frame " << frame << ": the opponent's gauge at its full health";
      EXPECT_GT(colourShare(picture, kTopBand, {SyntheticGame::kAmbientColour}), 0.9) << "frame " << frame;
    }
    if (opponentGauge == 0.0 && playerGauge == 0.0) {
      knockout = frame;
      break;
    }
    EXPECT_NEAR(playerGauge, player, 0.1 * player) << "frame " << frame << ": the player is not struck";
    double const level = opponentGauge / full;
    if (levels.empty() || std::abs(levels.back() - level) > 0.05) levels.push_back(level);
  }
  ASSERT_GT(full, 0.0) << "the duel's camera rig never framed both fighters";
  ASSERT_NE(knockout, 0) << "no knockout by frame " << kLastShot;
  // Health 100, 60, 20 on the 200 of the gauge, the last punch to zero.
  double const step = static_cast<double>(SyntheticGame::kPunchDamage) / SyntheticGame::kFighterHealth;
  ASSERT_EQ(levels.size(), 3u) << "the gauge falls once per punch that lands";
  EXPECT_NEAR(levels[1], 1.0 - step, 0.05);
  EXPECT_NEAR(levels[2], 1.0 - 2 * step, 0.05);
  // After the knockout its replay runs under a closing curtain.
  ScreenshotPixels const replay(shot);
  EXPECT_LT(colourShare(replay, kTopBand, {SyntheticGame::kAmbientColour}), 0.5) << "the replay's curtain";
  EXPECT_GT(colourShare(replay, {0, 0, 1280, 720}, {SyntheticGame::kLegsColour}), 0.01) << "the replayed fighters";

  // The same fight recorded to its end: the script, resumed by the duel's
  // end, shows its picture. From the loaded game to the knockout the player
  // fought where the saved game put it.
  constexpr int kEnd = 300;
  std::string const record = duel.game.path("duel");
  std::string const after = duel.game.path("after.bmp");
  auto const ended = duel.run(DuelGame::punches(), kEnd, {"--record", record, "--screenshot", after});
  ASSERT_EQ(ended.exitCode, 0) << ended.output;
  EXPECT_TRUE(testing::printed(ended, "camera mode 14")) << "the duel's camera" << ended.output;
  EXPECT_FALSE(loggedProblems(ended)) << ended.output;
  EXPECT_GT(colourShare(ScreenshotPixels(after), {0, 0, 1280, 720}, {SyntheticGame::kCutsceneColour}), 0.98);
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kEnd));
  size_t const loaded = static_cast<size_t>(std::find_if(frames.begin(), frames.end(), [](auto const& f) {
                                              return f.area == SyntheticGame::kArea;
                                            }) - frames.begin());
  ASSERT_LT(loaded, 10u) << "the saved game loads from the start menu";
  expectStoodInArea0(frames, loaded, static_cast<size_t>(knockout));
  // The recorded duel (the opponent's draws, the strikes, the replay)
  // replays identically.
  auto const replayed =
      duel.game.run({"--replay", record, "--screenshot", duel.game.path("replayed.bmp"), "--run-frames", "300"});
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame 300, all identical")) << replayed.output;
}

// Without the player's keys nothing strikes: the duel goes on, both fighters
// framed, the opponent's gauge full, and the script waits.
TEST(GameStageCombatTest, ADuelWithoutKeysGoesOnAndTheScriptWaits) {
  DuelGame duel;
  std::string const shot = duel.game.path("idle.bmp");
  auto const run = duel.run(InputScript(), 260, {"--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(loggedProblems(run)) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_LT(colourShare(picture, {0, 0, 1280, 720}, {SyntheticGame::kCutsceneColour}), 0.01);
  EXPECT_TRUE(bothFightersFramed(picture));
  EXPECT_GT(colourShare(picture, kOpponentGauge, {SyntheticGame::kOpponentGaugeColour}), 0.02);
  EXPECT_GT(colourShare(picture, kPlayerGauge, {SyntheticGame::kPlayerGaugeColour}), 0.02);
}

// --- Stage: the shooting sequence --------------------------------------------

// Area 0's entry script arms the player from the weapon it carries and brings
// the enemy into the sequence on its patrol path; the enemy sees the player,
// comes for it and fires, and its hits lower the player's health, which the
// shoot screen's gauge shows. The player's four shots (its fire key tapped
// every ten frames once the automation's keys start) hit the enemy until it
// falls; area 0's script of an enemy down ends the sequence and shows its
// picture, which the next key releases.
struct ShootingGame {
  static InputScript shots() {
    InputScript input;
    for (uint32_t frame = 1; frame <= 31; frame += 10) input.hold(SyntheticGame::kFireInput, frame, 3);
    return input;
  }
  ProgramRun run(InputScript const& input, int frames, std::vector<std::string> args) const {
    return game.playSlot(0, input, static_cast<uint32_t>(frames), args);
  }
  GameRun game{{.startMenu = true, .savedGame = true, .shooting = true}};
};

// The shoot screen's centre cross, and the gauge of the player's health.
constexpr PictureRegion kCentre{620, 340, 660, 380};
constexpr PictureRegion kShootGauge{20, 0, 80, 720};
constexpr uint32_t kCrossColour = 0xFFFFFF;
constexpr PictureRegion kWhole{0, 0, 1280, 720};
constexpr PictureRegion kMiddle{440, 210, 840, 510};

TEST(GameStageCombatTest, AShootingSequenceStartedByTheScriptIsWonByTheShotsAndEnds) {
  ShootingGame shooting;
  // Shots from frame 21 to 131; the player's keys start at frame 61.
  constexpr int kFirst = 21;
  constexpr int kFull = 55;
  constexpr int kLast = 131;
  std::string const shot = shooting.game.path("shoot.bmp");
  std::string const record = shooting.game.path("shooting");
  auto const run = shooting.run(ShootingGame::shots(), kLast,
                                {"--record", record, "--screenshot", shot, "--screenshot-sequence",
                                 std::to_string(kLast - kFirst + 1)});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(testing::printed(run, "camera mode 4")) << "the shooting mode's first-person camera" << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;

  // Frame by frame: the shoot screen (its cross, the gauge), the picture (in
  // the middle of the frame); the enemy (its torso) where it is asked for.
  struct Seen {
    double cross, gauge, picture, enemy;
  };
  std::vector<Seen> seen;
  // Every other frame is enough: a gauge level and the picture each last
  // several frames.
  for (int frame = kFirst; frame <= kLast; frame += 2) {
    std::string const name = frame == kLast ? shot : shooting.game.path("shoot_" + std::to_string(frame) + ".bmp");
    ScreenshotPixels const picture(name);
    ASSERT_EQ(picture.width, 1280) << name;
    bool const enemy = frame == kFirst || frame == kFull;
    seen.push_back({colourShare(picture, kCentre, {kCrossColour}),
                    colourShare(picture, kShootGauge, {SyntheticGame::kPlayerGaugeColour}),
                    colourShare(picture, kMiddle, {SyntheticGame::kCutsceneColour}),
                    enemy ? colourShare(picture, kWhole, {SyntheticGame::kTorsoColour}) : 0.0});
  }
  auto at = [&](int frame) { return seen[static_cast<size_t>((frame - kFirst) / 2)]; };
  // Before the player fires: the shoot screen is up with the player's
  // health gauge, and the enemy comes nearer.
  EXPECT_GT(at(kFirst).cross, 0.05);
  EXPECT_GT(at(kFull).gauge, 0.01);
  EXPECT_GT(at(kFull).enemy, at(kFirst).enemy * 1.2) << "the enemy comes for the player";
  // The gauge never rises and falls with the enemy's hits, a little each
  // (the player's shots, which bring the enemy down, do not move it); then
  // the sequence ends: the shoot screen closes and the picture covers the
  // frame.
  std::vector<double> levels{at(kFull).gauge};
  int ended = 0;
  for (int frame = kFull + 2; frame <= kLast && ended == 0; frame += 2) {
    Seen const s = at(frame);
    if (s.picture > 0.98) {
      ended = frame;
      break;
    }
    if (s.cross == 0.0) continue;
    // The gauge's rising particles move its share a little.
    EXPECT_LE(s.gauge, levels.back() + 0.002) << "frame " << frame;
    if (s.gauge < levels.back() - 0.003) levels.push_back(s.gauge);
  }
  ASSERT_NE(ended, 0) << "no end of the sequence by frame " << kLast;
  EXPECT_GE(levels.size(), 2u) << "the gauge falls with the enemy's hits";
  EXPECT_GT(levels.back(), 0.5 * levels.front()) << "the gauge went the way of the enemy's health";
  EXPECT_EQ(at(kLast).picture > 0.98, true) << "no key released the picture";
  // The recording: the player stood its ground in area 0.
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kLast));
  expectStoodInArea0(frames, 10, frames.size());
  // The recorded sequence (the enemy's draws, the shots, the hits, the end)
  // replays identically.
  auto const replayed = shooting.game.run({"--replay", record, "--screenshot", shooting.game.path("replayed.bmp"),
                                           "--run-frames", std::to_string(kLast)});
  EXPECT_TRUE(testing::printed(replayed, "Replay: end of recording at frame " + std::to_string(kLast) + ", all identical"))
      << replayed.output;
  EXPECT_GT(colourShare(ScreenshotPixels(shooting.game.path("replayed.bmp")), kMiddle, {SyntheticGame::kCutsceneColour}),
            0.98);
}

// The player turned away by its keys (two turns of ten degrees) before the
// same shots: they miss, the enemy stays up and the sequence goes on.
TEST(GameStageCombatTest, ShotsAimedAwayMissAndTheSequenceGoesOn) {
  ShootingGame shooting;
  InputScript input;
  input.press(SyntheticGame::kTurnLeftInput, 1).press(SyntheticGame::kTurnLeftInput, 6);
  for (uint32_t frame = 11; frame <= 41; frame += 10) input.hold(SyntheticGame::kFireInput, frame, 3);
  std::string const shot = shooting.game.path("missed.bmp");
  std::string const record = shooting.game.path("missed");
  auto const run = shooting.run(input, 131, {"--record", record, "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_LT(colourShare(picture, kWhole, {SyntheticGame::kCutsceneColour}), 0.01);
  EXPECT_GT(colourShare(picture, kCentre, {kCrossColour}), 0.05) << "the shoot screen";
  EXPECT_GT(colourShare(picture, kShootGauge, {SyntheticGame::kPlayerGaugeColour}), 0.01) << "the player's health";
  EXPECT_GT(colourShare(picture, kWhole, {SyntheticGame::kTorsoColour}), 0.01) << "the enemy";
  // The recording: the player turned by its keys, from the saved heading.
  std::vector<testing::RecordedFrame> const frames = testing::recordedFrames(record);
  ASSERT_EQ(frames.size(), 131u);
  float const heading = static_cast<float>(SyntheticGame::kSavedHeading) * 360.0f / 4096.0f;
  EXPECT_NEAR(frames[50].yaw, heading, 0.01f);
  EXPECT_NEAR(frames.back().yaw, heading + 20.0f, 0.01f);
}

// A save after the sequence: the picture released by a key, the save menu
// opened over the game and driven by keys writes the game into the first
// free slot of the --save copy, with the player's health as the enemy's hits
// left it, its ammunition less the shots it fired, its weapon still carried.
TEST(GameStageCombatTest, AGameSavedAfterTheShootingSequenceKeepsItsWoundsAndRounds) {
  ShootingGame shooting;
  std::filesystem::path const saves = shooting.game.home.write("GAMES", testing::syntheticSavesFile(
                                                                            SyntheticGame::kSavedSlot, {.shooting = true}));
  InputScript input = ShootingGame::shots();
  constexpr uint32_t kValidate = 0x10;
  // The held keys start 60 frames after the start menu's request (frame 1),
  // the save menu opens 150 after it: the picture is released at frame 141,
  // the menu's save, then its new slot's save and confirmation follow.
  input.press(kValidate, 80);
  for (uint32_t frame : {131u, 172u, 183u}) input.press(kValidate, frame);
  auto const run = shooting.run(input, 260, {"--save", saves.string(), "--open-screen", "30", "--open-screen-after",
                                             "150", "--screenshot", shooting.game.path("saved.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<uint8_t> const after = testing::readFile(saves);
  ASSERT_EQ(after.size(), formats::kGamesFileSize);
  auto slot = formats::parseSaveSlot(std::span<uint8_t const>(after).subspan(formats::saveSlotOffset(1)));
  ASSERT_TRUE(slot.ok()) << slot.error();
  ASSERT_EQ(slot.value().name, SyntheticGame::kSavedName) << run.output;
  std::vector<uint8_t> const& state = slot.value().state;
  auto s16 = [&state](size_t offset) { return static_cast<int16_t>(state[offset] | state[offset + 1] << 8); };
  // The active character's row (at 60): statistic 1 at 170, statistic 35's
  // first element at 260; its inventory (object list 0) at 848.
  int const health = s16(60 + 170);
  EXPECT_LT(health, SyntheticGame::kPlayerHealth) << "the enemy's shots hit the player";
  EXPECT_GT(health, 0);
  EXPECT_EQ((SyntheticGame::kPlayerHealth - health) % SyntheticGame::kEnemyDamage, 0) << health;
  EXPECT_EQ(s16(60 + 260), SyntheticGame::kPlayerAmmunition - 4) << "one round a shot";
  EXPECT_EQ(s16(848), SyntheticGame::kWeaponObject);
  EXPECT_EQ(s16(850), -1);
  EXPECT_FALSE(testing::printed(run, "Game view: warning:")) << run.output;
}

// A player of the Meca's kind gets the Meca screen (33) instead of the
// shoot screen: its two energy bars, no centre cross.
TEST(GameStageCombatTest, TheMecasShootingSequenceShowsTheMecaScreen) {
  // The energy bars of the engine's design of the Meca screen.
  constexpr uint32_t kMecaBarColour = 0x44AC4A;
  constexpr PictureRegion kMecaBars{24, 545, 104, 675};
  GameRun game({.startMenu = true, .savedGame = true, .shooting = true, .mecaPlayer = true});
  std::string const shot = game.path("meca.bmp");
  auto const run = game.run({"--slot", "0", "--run-frames", "60", "--screenshot", shot});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(testing::printed(run, "Game view: error:")) << run.output;
  ScreenshotPixels const picture(shot);
  ASSERT_EQ(picture.width, 1280);
  EXPECT_GT(colourShare(picture, kMecaBars, {kMecaBarColour}), 0.5) << "the Meca's energy bars";
  EXPECT_LT(colourShare(picture, kCentre, {kCrossColour}), 0.01) << "no shoot screen";
  EXPECT_GT(colourShare(picture, kWhole, {SyntheticGame::kTorsoColour}), 0.02) << "the enemy";
}

}  // namespace
}  // namespace zalvern::stage_combat
