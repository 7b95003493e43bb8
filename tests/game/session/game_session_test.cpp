// The game session over the synthetic game: the factory's failures, the
// parts and hosts it wires, the hooks it fills, the host commands, the step
// rules, and the scenario start with the player walking in area 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/session/game_session.h"
#include "math/units.h"
#include "movie/movie_player.h"
#include "movie/movie_skip.h"
#include "render/screen_fade.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/global_writer.h"
#include "tests/support/start_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

bool startsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

bool listsError(GameSession const& session, std::string const& prefix) {
  for (std::string const& error : session.engineErrors()) {
    if (startsWith(error, prefix)) return true;
  }
  return false;
}

TEST(GameSessionCreateTest, RefusesBrokenStartData) {
  struct Case {
    char const* name;
    std::vector<uint8_t> start;
    std::optional<std::vector<uint8_t>> global;  // none: no file
    char const* message;
  };
  std::vector<uint8_t> const start = testing::writeStartFile(testing::smallScenario());
  std::vector<uint8_t> const global = testing::writeGlobal({});
  std::vector<Case> const cases = {
      // IAM/GLOBAL is missing too: its message would show had it been read.
      {"start of the wrong size", std::vector<uint8_t>(start.begin(), start.end() - 1), std::nullopt,
       "IAM/START: IAM\\START: expected size 0x1636"},
      {"global missing", start, std::nullopt, "IAM/GLOBAL: Game files: not found: IAM/GLOBAL"},
      {"global too short", start, std::vector<uint8_t>(global.begin(), global.begin() + 40),
       "IAM/GLOBAL: GLOBAL: file too short"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempGameFolder folder;
    folder.write("IAM/START", c.start);
    if (c.global) folder.write("IAM/GLOBAL", *c.global);
    GameFiles files(folder.path());
    auto created = GameSession::create(files);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), c.message);
  }
}

struct GameSessionTest : testing::SessionFixture {};

TEST_F(GameSessionTest, WiresEveryPartAndInstallsItsHosts) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_NE(s.startHost, nullptr);
  EXPECT_NE(s.trafficHost, nullptr);
  EXPECT_NE(s.slider, nullptr);
  EXPECT_NE(s.cameraHost, nullptr);
  EXPECT_NE(s.sceneCamera, nullptr);
  EXPECT_NE(s.loopHost, nullptr);
  EXPECT_NE(s.zoneHost, nullptr);
  EXPECT_NE(s.hudHost, nullptr);
  EXPECT_NE(s.hud, nullptr);
  EXPECT_NE(s.physics, nullptr);
  ASSERT_NE(s.loop, nullptr);
  EXPECT_EQ(s.loop->host(), s.loopHost.get());
  EXPECT_EQ(s.zones.host(), s.zoneHost.get());
  EXPECT_EQ(s.characterHost.camera, s.sceneCamera.get());
  // The crowds and the slider send their camera requests in the characters' own record.
  EXPECT_EQ(s.passers.host, s.trafficHost.get());
  EXPECT_EQ(s.passers.cameraRequest, &s.characters.globals.cameraRequest);
  ASSERT_NE(s.duel, nullptr);
  EXPECT_NE(s.duelHost, nullptr);
  EXPECT_EQ(s.duel->host, s.duelHost.get());
  EXPECT_EQ(s.characters.duel, s.duel.get());
  EXPECT_EQ(s.characterHost.duel, s.duel.get());
  EXPECT_TRUE(s.duel->duelEnding && s.duel->fightFinished && s.duel->timeMs && s.duel->raycastScene);
  EXPECT_FALSE(s.duel->contactHook || s.duel->randomOverride);
  EXPECT_TRUE(s.physics->adjustDuelFighter);
  EXPECT_TRUE(s.collectWarnings().empty());

  s.loop->setHost(nullptr);
  EXPECT_NE(s.loop->host(), nullptr);
  EXPECT_NE(s.loop->host(), s.loopHost.get());
  s.loop->setHost(s.loopHost.get());
}

TEST_F(GameSessionTest, DuelHooksReachTheWorldClockTheShooterAndTheCamera) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.setGameClockMs(4321);
  EXPECT_EQ(s.duel->timeMs(), 4321u);

  // A duel's end also ends a shooting sequence.
  s.shooter.active = true;
  s.duel->duelEnding();
  EXPECT_FALSE(s.shooter.active);

  // No scene is shown: the duel's camera ray meets nothing.
  std::array<float, 3> hit{7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(s.duel->raycastScene({0.0f, 100.0f, 0.0f}, {0.0f, -100.0f, 0.0f}, hit));

  // The camera sees a duel while there is an opponent, and takes the rig's points.
  CameraHost& camera = *s.cameraHost;
  EXPECT_FALSE(camera.isDuelActive());
  s.duel->opponentSlot = 3;
  EXPECT_TRUE(camera.isDuelActive());
  s.duel->opponentSlot = -1;
  s.duel->camera.eye = {1.0f, 2.0f, 3.0f};
  s.duel->camera.target = {4.0f, 5.0f, 6.0f};
  s.duel->cameraMode = 0;
  Vec3 eye{};
  Vec3 target{};
  ASSERT_TRUE(camera.duelCameraPoints(eye, target));
  EXPECT_EQ(eye, s.duel->camera.eye);
  EXPECT_EQ(target, s.duel->camera.target);
  EXPECT_EQ(s.duel->cameraMode, Duel::kSideView);  // the rig was updated first
}

// The fight's end hands the game back to the scenario: the script that waits
// for the duel runs on, and the player's motion graph is loaded again (a new
// control, driven by the control file).
TEST_F(GameSessionTest, TheFightsEndLetsTheWaitingScriptRunOnAndReloadsThePlayersMoves) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  step();
  Perso* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->control, nullptr);
  player->control->level = 3;  // the duel's level, which a fresh control drops
  player->controlMode = Perso::kModeNone;  // as the duel leaves a loser
  static std::vector<uint8_t> const kWaitingScript{0x02, 0x03};
  vm::TagContext* waiting = s.tagVm.allocateContext(0, kWaitingScript, 1, 0, 0);
  ASSERT_NE(waiting, nullptr);
  waiting->state = vm::kTagWaitDuel;

  s.duel->fightFinished();
  EXPECT_EQ(waiting->state, vm::kTagRunning) << "the script waiting for the duel runs on";
  ASSERT_NE(player->control, nullptr);
  EXPECT_EQ(player->control->level, 0) << "the player's moves are loaded again";
  EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

// A level past hard, from a damaged file, gives the duel its hardest, as the
// options screen shows it.
TEST_F(GameSessionTest, SettingsGiveTheDuelItsLevelAndCameraStyle) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  struct Case {
    uint16_t level;
    uint8_t flag;
    int32_t difficulty;
    bool style;
  };
  for (Case const c : {Case{0, 0, 0, false}, Case{2, 1, 2, true}, Case{0xFFFF, 9, 2, true}, Case{3, 0, 2, false}}) {
    SCOPED_TRACE(c.level);
    s.options.duelLevel = c.level;
    s.options.gameFlag30 = c.flag;
    s.applySettings();
    EXPECT_EQ(s.duel->difficulty, c.difficulty);
    EXPECT_EQ(s.duel->cameraStyle, c.style);
  }
}

TEST_F(GameSessionTest, RuntimeResetEndsARunningShootingSequence) {
  ASSERT_TRUE(makeAndStart());
  session->shooter.active = true;
  session->resetRuntimeState();
  EXPECT_FALSE(session->shooter.active);
  EXPECT_EQ(session->persos.controlledSlot(), -1);
}

// A reset in the middle of a speech (a saved game loaded while a character
// speaks) ends it and leaves the speech done, as before any speech.
TEST_F(GameSessionTest, RuntimeResetEndsARunningSpeech) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.characters.globals.interrupted, 1) << "no speech yet";
  s.startSpeech(s.persos.controlledSlot(), "hello");
  ASSERT_GE(s.speech.slot, 0);
  ASSERT_EQ(s.characters.globals.interrupted, 0);
  s.resetRuntimeState();
  EXPECT_EQ(s.speech.slot, -1);
  EXPECT_EQ(s.characters.globals.interrupted, 1);
}

// What a loaded game starts from: no dialogue choices and no message line of
// the game left behind.
TEST_F(GameSessionTest, RuntimeResetTakesTheDialogueChoicesAndTheMessageLineAway) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  step();
  ASSERT_NE(s.screenMessage.visible, 0) << "area 0's entry message";
  s.dialogues.menu.menuActive = true;
  s.resetRuntimeState();
  s.InitializeScenario();
  EXPECT_FALSE(s.dialogues.menu.menuActive);
  EXPECT_EQ(s.screenMessage.visible, 0);
}

// A saved game puts the player back where it stood: every file unit a save
// writes comes back (x 100 / 256 x 0.39370078, less the unit each placing
// takes off), none lost to a quotient cut to a whole number first.
TEST_F(GameSessionTest, ALoadedPlayerStandsWhereItWasSaved) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  formats::ScenarioState& state = s.world.state();
  SceneSlots::Slot const& current = s.sceneSlots.slot(s.sceneSlots.currentSlot());
  auto const area = static_cast<int16_t>(current.areaId);
  auto const scene = static_cast<int16_t>(current.sceneId);
  // One file unit in world units: a save writes the unit next to the point.
  float const unit = 100.0f / 256.0f * 0.39370078f + 1e-4f;
  for (std::array<float, 2> const at : {std::array{1.0f, -2.5f}, std::array{37.3f, -52.6f}, std::array{-140.2f, 95.9f}}) {
    SCOPED_TRACE(at[0]);
    Perso const* player = s.persos.controlled();
    ASSERT_NE(player, nullptr);
    formats::ScenarioState::SavePose pose;
    pose.present = true;
    pose.x = at[0];
    pose.y = player->position[1];
    pose.z = at[1];
    pose.heading = player->angles[1];
    state.snapshotForSave(area, scene, pose);
    s.resetRuntimeState();
    s.InitializeScenario();
    Perso const* placed = s.persos.controlled();
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->position[0], at[0] - 1.0f, unit);
    EXPECT_NEAR(placed->position[2], at[1] - 1.0f, unit);
  }
}

TEST_F(GameSessionTest, EngineErrorsAreKeptOncePerMessageAndListedFirst) {
  ASSERT_TRUE(make());
  for (int i = 0; i < 50; ++i) session->reportError("Step: fails every step");
  session->reportError("Other: once");
  session->sceneGraph.warnings().push_back("Scene graph: a warning");
  std::vector<std::string> const expected = {"Step: fails every step", "Other: once", "Scene graph: a warning"};
  EXPECT_EQ(session->collectWarnings(), expected);
  EXPECT_EQ(session->engineErrorCounts().occurrences("Step: fails every step"), 50u);
}

TEST_F(GameSessionTest, SceneGraphHooksAnswerFromTheSessionsTables) {
  ASSERT_TRUE(make());
  SceneGraph::Hooks& hooks = session->sceneGraph.hooks;
  ObjectLists& lists = session->world.objects();

  struct Case {
    char const* name;
    std::vector<int16_t> ids;
    int count;
  };
  std::vector<int16_t> all(16);
  for (int i = 0; i < 16; ++i) all[static_cast<size_t>(i)] = static_cast<int16_t>(100 + i);
  std::vector<Case> const cases = {
      {"16 ids", all, 16},
      {"-1 first", {-1, 5, 6}, 0},
      {"three, then -1", {7, 8, 9, -1, 10}, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    formats::Area area;
    area.scene.bytes.assign(256, 0xFF);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      area.scene.bytes[224 + 2 * i] = static_cast<uint8_t>(c.ids[i] & 0xFF);
      area.scene.bytes[225 + 2 * i] = static_cast<uint8_t>((c.ids[i] >> 8) & 0xFF);
    }
    hooks.areaChanged(area);
    EXPECT_EQ(lists.capacity(3), 16);
    ASSERT_EQ(lists.count(3), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(lists.at(3, i), c.ids[static_cast<size_t>(i)]);
  }

  session->sceneSlots.characterIds()[99] = 321;
  session->sceneSlots.objectIds()[49] = 45;
  EXPECT_EQ(hooks.lookupCharacterId(99), 321);
  EXPECT_EQ(hooks.lookupCharacterId(100), -1);
  EXPECT_EQ(hooks.lookupCharacterId(-1), -1);
  EXPECT_EQ(hooks.lookupObjectId(49), 45);
  EXPECT_EQ(hooks.lookupObjectId(50), -1);
  ASSERT_TRUE(session->shooter.weaponObjectId);
  EXPECT_EQ(session->shooter.weaponObjectId(16), -1);
}

TEST_F(GameSessionTest, SpeakPlaysTheMorphsVoiceFromMorphUnlessAPathIsGiven) {
  // Voice files that are not ADP streams: each failed play names its path.
  folder.write("MORPH/hello", std::string_view("not a voice"));
  folder.write("VOICEOFF/line", std::string_view("not a voice"));
  ASSERT_TRUE(make());
  struct Case {
    char const* morph;
    char const* played;
  };
  for (Case const& c : {Case{"hello", "Audio: MORPH/hello: "}, Case{"VOICEOFF\\line", "Audio: VOICEOFF/line: "}}) {
    SCOPED_TRACE(c.morph);
    session->audio.takeErrors();
    EXPECT_FALSE(session->dialogues.speak(0, c.morph)) << "no character in slot 0";
    std::vector<std::string> const errors = session->audio.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(startsWith(errors.front(), c.played)) << errors.front();
  }
}

TEST_F(GameSessionTest, AMissingNavigationMapAddsOneEngineError) {
  ASSERT_TRUE(make());
  session->sceneGraph.hooks.loadNavMap("NONE.MPT", 0);
  ASSERT_EQ(session->engineErrors().size(), 1u);
  EXPECT_EQ(session->engineErrors().front(), "Game files: not found: MAP2D/NONE.MPT");

  folder.write("MAP2D/BAD.MPT", std::string_view("bad"));
  session->sceneGraph.hooks.loadNavMap("BAD.MPT", 0);
  ASSERT_EQ(session->engineErrors().size(), 2u);
  EXPECT_TRUE(startsWith(session->engineErrors()[1], "MAP2D/BAD.MPT: MPT: ")) << session->engineErrors()[1];
}

TEST_F(GameSessionTest, HostCommandsActAndAreAllCounted) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  vm::TagContext caller;
  caller.slot = 4;
  auto command = [&](int code, std::vector<int32_t> args) {
    return s.loopHost->hostCommand(code, args, caller);
  };

  // 118 and 119: the fade in the given colour (the entry script's is red,
  // below).
  EXPECT_TRUE(command(118, {0x123456, 30, 2}));
  EXPECT_EQ(s.screenFade.type, render::ScreenFade::kToColour);
  EXPECT_EQ(s.screenFade.colour, 0x123456u);
  s.screenFade.reset();
  EXPECT_TRUE(command(119, {0x123456, 30, 0}));
  EXPECT_EQ(s.screenFade.type, render::ScreenFade::kFromColour);
  EXPECT_EQ(s.screenFade.colour, 0x123456u);
  s.screenFade.reset();
  EXPECT_TRUE(command(118, {0x123456, 30}));  // too few arguments
  EXPECT_EQ(s.screenFade.type, render::ScreenFade::kNone);

  EXPECT_TRUE(command(132, {}));
  EXPECT_EQ(s.screenFade.curtain, render::ScreenFade::kCurtainClosing);
  EXPECT_TRUE(command(133, {}));
  EXPECT_EQ(s.screenFade.curtain, render::ScreenFade::kCurtainOpening);

  EXPECT_TRUE(command(150, {}));
  EXPECT_EQ(s.cameraModeState.value, 1);
  EXPECT_TRUE(command(151, {}));
  EXPECT_EQ(s.cameraModeState.value, 0);

  s.openScreenCode = 34;
  EXPECT_TRUE(command(137, {}));
  EXPECT_EQ(s.openScreenCode, 0);

  // 144 with two arguments, and for a character that is not placed: nothing.
  EXPECT_TRUE(command(144, {7, 1}));
  EXPECT_TRUE(command(144, {7, 1, 2}));
  EXPECT_EQ(s.dialogues.speakerSlot, -1);

  for (int code : {92, 94, 122, 123, 131, 134, 135, 999}) EXPECT_TRUE(command(code, {1, 2}));

  std::map<uint16_t, uint64_t> const expected = {{92, 1},  {94, 1},  {118, 2}, {119, 1}, {122, 1},
                                                 {123, 1}, {131, 1}, {132, 1}, {133, 1}, {134, 1},
                                                 {135, 1}, {137, 1}, {144, 2}, {150, 1}, {151, 1},
                                                 {999, 1}};
  EXPECT_EQ(s.hostCommandCounts, expected);
}

// An area's entry script is the Tag machine's marked context from its start
// until a context ends a block: a screen fade it begins is red, whatever
// colour it names, while the flash that the linked scene's entry script,
// started right after it, begins keeps its own colour.
TEST(GameSessionCommandTest, TheAreaEntryScriptsFadeIsRedAnotherScriptsKeepsItsColour) {
  struct Case {
    char const* what;
    bool sceneFlash;
    int32_t type;
    uint32_t colour;
  };
  for (Case const& c : {Case{"the area's fade", false, render::ScreenFade::kToColour, 0xFF0000},
                        Case{"then the scene's flash", true, render::ScreenFade::kFromColour,
                             SyntheticGame::kSceneFlashColour}}) {
    SCOPED_TRACE(c.what);
    testing::SessionWorld world({.entryFade = true, .sceneFlash = c.sceneFlash});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    world.step();
    EXPECT_EQ(s.hostCommandCounts[118], 1u);
    EXPECT_EQ(s.hostCommandCounts[119], c.sceneFlash ? 1u : 0u);
    EXPECT_EQ(s.screenFade.type, c.type);
    EXPECT_EQ(s.screenFade.colour, c.colour) << "the area's names " << SyntheticGame::kEntryFadeColour;
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

TEST(GameSessionCommandTest, SpeechCommandFindsTheCharacterInTheCallersSceneSlot) {
  // The second character stands in area 0, which scene slot 0 holds.
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_EQ(s.sceneSlots.currentSlot(), 0);
  auto const& ids = s.sceneSlots.characterIds();
  auto const found = std::find(ids.begin(), ids.end(), static_cast<int16_t>(SyntheticGame::kOpponentId));
  ASSERT_NE(found, ids.end());
  Perso const& speaker = *s.persos.perso(static_cast<int>(found - ids.begin()));
  vm::TagContext caller;
  std::vector<int32_t> const args{SyntheticGame::kOpponentId, 0x3456, 0x12};
  // A script of the other scene slot, where the character is not placed.
  caller.ownerKind = 1;
  EXPECT_TRUE(s.loopHost->hostCommand(144, args, caller));
  EXPECT_NE(speaker.controlMode, Perso::kModeSpeaking);
  EXPECT_EQ(s.speech.slot, -1);
  caller.ownerKind = 0;
  EXPECT_TRUE(s.loopHost->hostCommand(144, args, caller));
  EXPECT_EQ(speaker.controlMode, Perso::kModeSpeaking);
  EXPECT_EQ(s.hostCommandCounts[144], 2u);
}

TEST_F(GameSessionTest, BestTimeWithAVariableOutOfTheStateOpensNoScreen) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  auto const before = s.options.serialize();
  EXPECT_TRUE(s.loopHost->InsertTagBestTimeAndShowScores(-1, 100000, 0));
  EXPECT_EQ(s.engineErrors(),
            std::vector<std::string>{"InsertTagBestTimeAndShowScores: variable 100000 out of state"});
  EXPECT_FALSE(s.screens.isOpen(I2dScreens::kHighScoreScreen));
  EXPECT_EQ(s.options.serialize(), before);

  // A negative table is refused, not read as a large number.
  EXPECT_TRUE(s.loopHost->InsertTagBestTimeAndShowScores(-1, 0, -1));
  EXPECT_TRUE(listsError(s, "InsertTagBestTimeAndShowScores: table -1")) << s.engineErrors().back();
  EXPECT_EQ(s.options.serialize(), before);
}

TEST_F(GameSessionTest, FadesRefuseToInterruptEachOther) {
  ASSERT_TRUE(make());
  ViewSession& view = *session;
  EXPECT_EQ(view.fadeType(), 0);
  EXPECT_TRUE(view.startFade(1, 0x336699, 60, 0));
  EXPECT_EQ(view.fadeType(), 1);
  EXPECT_FALSE(view.startFade(1, 0x000000, 30, 0));
  EXPECT_TRUE(view.startFade(2, 0x000000, 30, 0));
  EXPECT_EQ(view.fadeType(), 2);
  EXPECT_FALSE(view.startFade(1, 0x000000, 30, 0));
  view.setFadeCurtain(true);
  EXPECT_EQ(session->screenFade.curtain, render::ScreenFade::kCurtainClosing);
  view.setFadeCurtain(false);
}

TEST_F(GameSessionTest, FadeNoiseRunsForTwoSecondsOfGameTime) {
  ASSERT_TRUE(make());
  ViewSession& view = *session;
  EXPECT_FALSE(view.fadeNoiseRunning());
  view.setGameClockMs(5000);
  view.startFadeNoise();
  EXPECT_TRUE(view.fadeNoiseRunning());
  view.setGameClockMs(7000);
  view.step(1.0f);
  EXPECT_TRUE(view.fadeNoiseRunning());
  EXPECT_NE(session->shiftEffect, nullptr);
  view.setGameClockMs(7001);
  view.step(1.0f);
  EXPECT_FALSE(view.fadeNoiseRunning());
}

TEST_F(GameSessionTest, CharacterPartPositionsFollowThePartTable) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  ASSERT_TRUE(s.effects.characterPartPosition);
  Perso const* perso = s.persos.perso(player);
  SceneNodeTree const* tree = s.persos.treeOf(perso->sceneEntry);
  ASSERT_NE(tree, nullptr);
  ASSERT_GE(perso->bodyPartNodes[2], 0) << "the model has a Buste";
  std::array<float, 3> position{};
  // Part 3 is not in the table: the chest.
  ASSERT_TRUE(s.effects.characterPartPosition(player, 3, position));
  EXPECT_EQ(position, tree->node(perso->bodyPartNodes[2]).position);
  ASSERT_TRUE(s.effects.characterPartPosition(player, 5, position));
  EXPECT_EQ(position, tree->node(perso->rootNode).position);
  EXPECT_FALSE(s.effects.characterPartPosition(100, 3, position));
  int empty = 0;
  while (empty < PersoSystem::kSlotCount && s.persos.perso(empty)->rootNode >= 0) ++empty;
  ASSERT_LT(empty, PersoSystem::kSlotCount);
  EXPECT_FALSE(s.effects.characterPartPosition(empty, 3, position)) << "no model there";
}

// The hooks that reach the effect system, the character statistics, the
// traffic's sound, the slider and the combat HUD, each against the real part
// on a started session.
TEST_F(GameSessionTest, FilledHooksReachTheRealParts) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  Perso& hero = *s.persos.perso(player);
  SceneNodeTree* heroTree = s.persos.treeOf(hero.sceneEntry);
  ASSERT_NE(heroTree, nullptr);
  ASSERT_GE(hero.rootNode, 0);

  struct Case {
    char const* name;
    std::function<void()> check;
  };
  std::vector<Case> const cases = {
      {"parent frame: letters 7 to 9 of the model name, upper-cased",
       [&] {
         auto renamed = std::make_shared<formats::ThreeDoModel>(*hero.model);
         renamed->name = "PERSOS/abc.3DO";
         hero.model = renamed;
         heroTree->node(hero.rootNode).rotation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
         EffectSystem::ParentFrame frame;
         ASSERT_TRUE(s.effects.parentFrame(('A' << 16) | ('B' << 8) | 'C', frame));
         EXPECT_EQ(frame.position, heroTree->node(hero.rootNode).position);
         EXPECT_EQ(frame.rotation, (EffectSystem::Matrix{0, 0, 1, 0, 1, 0, -1, 0, 0}));
         EXPECT_FALSE(s.effects.parentFrame(('A' << 16) | ('B' << 8) | 'D', frame));
         renamed = std::make_shared<formats::ThreeDoModel>(*hero.model);
         renamed->name = "ABC.3DO";
         hero.model = renamed;
         EXPECT_FALSE(s.effects.parentFrame(('.' << 16) | ('3' << 8) | 'D', frame)) << "a name of 7 letters";
       }},
      {"node position: the nodes of the area's scene model",
       [&] {
         int const entry = s.sceneGraph.slotOfArea(SyntheticGame::kArea);
         ASSERT_GE(entry, 0);
         SceneNodeTree const& tree = s.sceneGraph.entry(entry).tree;
         auto const& decor = tree.groupModel(0);
         ASSERT_NE(decor, nullptr);
         int const last = static_cast<int>(decor->nodes.size()) - 1;
         std::array<float, 3> position{};
         ASSERT_TRUE(s.effects.nodePosition(SyntheticGame::kArea, last, position));
         EXPECT_EQ(position, tree.node(tree.groupBase(0) + last).position);
         EXPECT_FALSE(s.effects.nodePosition(SyntheticGame::kArea, last + 1, position)) << "past the model";
         EXPECT_FALSE(s.effects.nodePosition(SyntheticGame::kArea, -1, position));
         EXPECT_FALSE(s.effects.nodePosition(SyntheticGame::kNeighbourArea, 0, position)) << "not loaded";
       }},
      {"character move: the control's current move",
       [&] {
         ASSERT_NE(hero.control, nullptr);
         EXPECT_TRUE(hero.control->current.valid());
         EXPECT_EQ(s.effects.characterMove(player), hero.control->current);
         EXPECT_EQ(s.effects.characterMove(100), formats::CtlRef{});
         int const other = player == 0 ? 1 : 0;
         EXPECT_EQ(s.effects.characterMove(other), formats::CtlRef{}) << "no control";
       }},
      {"child voices: the pose and the root's subtree are brought up to date",
       [&] {
         SceneNodeTree::Node& root = heroTree->node(hero.rootNode);
         root.worldRotation = {};
         s.characterHost.updateChildVoicesHandler(hero);
         EXPECT_NE(root.worldRotation, SceneNodeTree::Mat3{});
         root.worldRotation = {};
         auto ctl = std::move(hero.ctlFile);
         s.characterHost.updateChildVoicesHandler(hero);
         hero.ctlFile = std::move(ctl);
         EXPECT_EQ(root.worldRotation, SceneNodeTree::Mat3{}) << "without a control file nothing is done";
       }},
      {"apply object: the kind's statistic of the controlled character grows by the amount",
       [&] {
         auto const before = s.tagCharacters.GetCharacterStat(player, 2, 0);
         ASSERT_TRUE(before.ok()) << before.error();
         ObjectLists::Header header;
         header.values = {0, 0, 0, 1, 5, 9, 0};  // kind 1 (statistic 2), amount 5, weapon amount 9
         s.world.objects().applyObject(header);
         auto const after = s.tagCharacters.GetCharacterStat(player, 2, 0);
         ASSERT_TRUE(after.ok());
         EXPECT_EQ(after.value(), before.value() + 5);
       }},
      {"engine sound: a far slider stops its sound and the slot forgets it",
       [&] {
         PasserSystem::TrafficObject object;
         object.body = {1.0e5f, 0.0f, 0.0f};
         s.passers.slots[3].soundInstance = 2;
         s.passers.updateEngineSound(object, s.passers.slots[3], 3);
         EXPECT_EQ(s.passers.slots[3].soundInstance, -1);
       }},
      {"combat HUD: the gauge shows the player's health, whichever character the AI ran last",
       [&] {
         ASSERT_NE(player, 5);
         s.shooter.active = true;
         s.shooter.records[static_cast<std::size_t>(player)].health = 42;
         s.shooter.aiCharacter = 5;
         s.shooter.records[5].health = 21;
         s.hud->shownValue = 7;
         s.shooter.controlSuspended = true;
         s.characterHost.updateCombatHudHandler();
         EXPECT_EQ(s.hud->shownValue, 7) << "suspended";
         s.shooter.controlSuspended = false;
         s.characterHost.updateCombatHudHandler();
         EXPECT_EQ(s.hud->shownValue, 42);
         s.shooter.active = false;
         s.hud->shownValue = 7;
         s.characterHost.updateCombatHudHandler();
         EXPECT_EQ(s.hud->shownValue, 7) << "no sequence";
       }},
      {"slider: without one, entering and leaving report the passer system's message",
       [&] {
         float const heading = hero.angles[1];
         EXPECT_FALSE(s.characterHost.enterSliderInterfaceModeHandler(hero));
         s.characterHost.exitSliderInterfaceModeHandler(hero);
         EXPECT_EQ(s.characterHost.messages.occurrences("no active slider !"), 2u);
         EXPECT_EQ(hero.angles[1], heading);
       }},
      {"slider: leaving turns the character to its model's heading",
       [&] {
         s.passers.playerSlider.present = 1;
         s.passers.playerSlider.slot.mode = 5;
         s.passers.currentSlot = PasserSystem::kPlayerSliderSlot;
         s.characterHost.exitSliderInterfaceModeHandler(hero);
         EXPECT_EQ(s.passers.playerSlider.slot.mode, 7);
         std::array<float, 9> const world = s.persos.worldRotation(player);
         EXPECT_NEAR(hero.angles[1], std::atan2(world[8], world[6]) * 57.29578f + 180.0f, 1e-3);
         s.passers.currentSlot = -1;
         s.passers.playerSlider.present = 0;
       }},
      {"shooter: a named node of the shown area's decor",
       [&] {
         ObjectRef const found = s.shooter.findSceneNode(SyntheticGame::kSharedNode);
         ASSERT_NE(found.tree, nullptr);
         EXPECT_EQ(found.tree->node(found.node).name, SyntheticGame::kSharedNode);
         ObjectRef const missing = s.shooter.findSceneNode("nowhere");
         EXPECT_EQ(missing.tree, nullptr);
         EXPECT_EQ(missing.node, -1);
       }},
      {"slider ground: nothing below the point",
       [&] {
         SliderDrive::Ground ground;
         ground.height = 5.0f;
         EXPECT_FALSE(s.slider->queryGround(hero.position[0] + 1.0e6f, hero.position[1], hero.position[2], ground));
         EXPECT_EQ(ground.height, 5.0f);
         EXPECT_TRUE(ground.surface.empty());
       }},
      {"traffic step: the slider's rotation goes to the rider and its root node",
       [&] {
         std::array<float, 9> const turned{0, 0, -1, 0, 1, 0, 1, 0, 0};
         s.passers.playerSlider.present = 1;
         s.passers.playerSlider.object.rotation = turned;
         s.passers.currentSlot = PasserSystem::kPlayerSliderSlot;
         hero.useRotationOverride = 1;
         s.trafficStep(0.0f);
         EXPECT_EQ(hero.rotationOverride, turned);
         EXPECT_EQ(heroTree->node(hero.rootNode).rotation, turned);
         hero.useRotationOverride = 0;
         s.passers.currentSlot = -1;
         s.passers.playerSlider.present = 0;
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST_F(GameSessionTest, MenuKeyCountsOnItsRisingEdgeOnly) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  // Held while the session was made: nothing until it is let go.
  s.setStepFlags(true, false);
  s.step(1.0f);
  EXPECT_EQ(s.pauseCounter(), 0);
  s.setStepFlags(false, false);
  s.step(1.0f);
  s.setStepFlags(true, false);
  s.step(1.0f);
  EXPECT_EQ(s.pauseCounter(), 1);
  s.step(1.0f);
  EXPECT_EQ(s.pauseCounter(), 1) << "held, not pressed again";
}

// The menu key against what is open: the start menu takes it as an input
// bit, an open pause menu (pause state set) is marked closing, and a key held
// while the session was made counts only once let go.
TEST(GameSessionStepTest, MenuKeyFollowsTheOpenMenu) {
  struct Case {
    char const* name;
    std::function<void(GameSession&)> setup;
    std::vector<bool> keys;  // the menu key of each step
    int pauses;
    bool startBit;
    bool pauseMenuUp;
  };
  auto openStartMenu = [](GameSession& s) { s.openScreen(I2dScreens::kStartMenuScreen, -1, -1); };
  auto openPauseMenu = [](GameSession& s) { s.openScreen(I2dScreens::kPauseMenuScreen, -1, -1); };
  std::vector<Case> const cases = {
      {"held at creation", nullptr, {true, true}, 0, false, false},
      {"held at creation, then pressed", nullptr, {true, false, true, true}, 1, false, true},
      {"start menu open", openStartMenu, {false, true}, 0, true, false},
      {"pause menu open", openPauseMenu, {false, true}, 0, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    if (c.setup) c.setup(s);
    bool const startOpen = s.screens.isOpen(I2dScreens::kStartMenuScreen);
    for (bool const key : c.keys) {
      s.setStepFlags(key, false);
      s.step(1.0f);
    }
    EXPECT_EQ(s.pauseCounter(), c.pauses);
    EXPECT_EQ((s.characters.globals.inputMask & 0x10) != 0, c.startBit);
    bool pauseUp = false;
    for (ui::Instance const& instance : s.screens.instances) {
      if (instance.screenId == I2dScreens::kPauseMenuScreen && instance.state != ui::Instance::kClosing) pauseUp = true;
    }
    EXPECT_EQ(pauseUp, c.pauseMenuUp);
    EXPECT_EQ(s.screens.isOpen(I2dScreens::kStartMenuScreen), startOpen) << "the start menu stays as it was";
  }
}

// Plays each movie through the movie player's skip rules with a key pressed
// once it is under way, and notes whether that key stopped it.
class TitleReplayPlayer : public MoviePlayer {
 public:
  void playMovie(std::string const& path, int skipMode, bool& stopFollowing, bool) override {
    played.push_back(path);
    SkipState state;
    state.skipMode = skipMode;
    state.stopFollowing = &stopFollowing;
    applySkipInput(state, 0);
    applySkipInput(state, 1);
    stoppedByKey.push_back(!state.running);
  }
  void showSplash(std::string const&, int) override {}
  std::vector<std::string> played;
  std::vector<bool> stoppedByKey;
};

// The start menu's title page left idle: the intro plays again on the step
// after 1801 idle ticks; any input starts the count again.
TEST(GameSessionStepTest, TheTitlePageReplaysTheIntroAfterALongIdle) {
  struct Case {
    char const* name;
    int inputStep;  // the step whose input mask is set; -1 none
    int steps;
    bool replayed;
  };
  std::vector<Case> const cases = {
      {"1801 idle ticks", -1, 1801, false},
      {"the step after them", -1, 1802, true},
      {"input on the way", 100, 1802, false},
      {"input on the way, then long enough", 100, 1904, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    TitleReplayPlayer movies;
    s.setMoviePlayer(&movies);
    s.openScreen(I2dScreens::kStartMenuScreen, -1, -1);
    ASSERT_EQ(s.screens.currentPageId(I2dScreens::kStartMenuScreen), GameSession::kTitlePage);
    for (int step = 1; step <= c.steps; ++step) {
      s.setInputMask(step == c.inputStep ? 0x4u : 0u);
      s.step(1.0f);
    }
    EXPECT_EQ(s.startMenuOpen(), !c.replayed);
    EXPECT_EQ(movies.played, c.replayed ? std::vector<std::string>{"FLIS/GAME.mpg"} : std::vector<std::string>{});
  }
}

// The replayed intro is a single movie: a key stops it even after left Alt
// stopped the intro sequence at start-up, which leaves an intro-sequence
// movie deaf to every key.
TEST(GameSessionStepTest, AKeyStopsTheReplayedIntroAfterTheIntroWasCutShort) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  TitleReplayPlayer movies;
  s.setMoviePlayer(&movies);
  s.movieStopRequested = true;  // left Alt during the start-up movies
  s.openScreen(I2dScreens::kStartMenuScreen, -1, -1);
  for (int step = 0; step < 1802; ++step) s.step(1.0f);
  ASSERT_EQ(movies.played, std::vector<std::string>{"FLIS/GAME.mpg"});
  EXPECT_EQ(movies.stoppedByKey, std::vector<bool>{true});
}

// Destroying a session in the middle of a game: an area loaded, the player
// walking with an object in hand, a speech, a screen and a shooting sequence
// under way. The members go in reverse order; a hook still filled would reach
// one already gone, which the address sanitizer of the test build reports.
TEST(GameSessionLifetimeTest, ADestroyedRunningSessionReachesNoPartItLost) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  std::array<float, 3> const start = s.persos.perso(player)->position;
  for (int i = 0; i < 10; ++i) {
    s.setInputMask(0x4);
    s.step(1.0f);
  }
  Perso& hero = *s.persos.perso(player);
  ASSERT_NE(hero.position, start) << "walking";
  int const object =
      s.sceneObjects.addObjectToEntry(SyntheticGame::kObjectId, SyntheticGame::kObjectModel + ".3DO", hero.sceneEntry);
  ASSERT_GE(object, 0) << (s.sceneObjects.warnings().empty() ? "" : s.sceneObjects.warnings().back());
  s.characterHost.attachObjectRecordToPersoRefHandler(hero, object);
  s.startSpeech(player, "hello");
  s.openScreen(I2dScreens::kPauseMenuScreen, -1, -1);
  s.shooter.active = true;
  // Every part the destruction crosses is live.
  ASSERT_EQ(hero.carriedObject, object) << "an object in hand";
  ASSERT_EQ(s.speech.slot, player) << "a speech";
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kPauseMenuScreen)) << "a screen";
  world.session.reset();
}

TEST_F(GameSessionTest, StartLoadsAreaZeroAndControlsThePlayer) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.sceneSlots.areaOf(0), SyntheticGame::kArea);
  EXPECT_EQ(s.sceneSlots.currentSlot(), 0);
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0) << (s.engineErrors().empty() ? "" : s.engineErrors().front());
  Perso const* perso = s.persos.perso(player);
  EXPECT_EQ(perso->controlMode, Perso::kModeControlFile);
  EXPECT_NE(perso->control, nullptr);
  EXPECT_EQ(s.sceneSlots.characterIds()[static_cast<size_t>(player)], SyntheticGame::kCharacterId);
  // File units: v x 100 / 256 x 0.39370078 - 1. Facing +z, the start move's
  // first frame of root motion may already have carried it up to 2 units on.
  EXPECT_NEAR(perso->position[0], 38.370078f, 1e-4);
  EXPECT_NEAR(perso->position[1], -1.0f, 1e-4);
  EXPECT_GE(perso->position[2], -40.370078f - 1e-4f);
  EXPECT_LE(perso->position[2], -40.370078f + 2.0f + 1e-4f);
  EXPECT_NEAR(perso->angles[1], 90.0f, 1e-3);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();

  ASSERT_TRUE(s.player().has_value());
  EXPECT_EQ(s.playerCharacter(), player);
  EXPECT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kArea));

  // The area's entry script runs in the first step: its host command is counted once.
  s.step(1.0f);
  s.step(1.0f);
  EXPECT_EQ(s.hostCommandCounts[SyntheticGame::kEntryCommand], 1u);
}

// A saved position whose product by 100 leaves the 32-bit range wraps as
// the game's own product does, on every axis the start places.
TEST_F(GameSessionTest, TheStartPlacesThePlayerWithTheGamesWrappingProduct) {
  constexpr int32_t kFar = 30'000'000;  // x 100 wraps to -1,294,967,296
  std::vector<uint8_t> start = testing::syntheticStartFile();
  constexpr std::size_t kPositionX = 44;  // the active character's saved x
  for (std::size_t i = 0; i < 4; ++i) start[kPositionX + i] = static_cast<uint8_t>(static_cast<uint32_t>(kFar) >> (8 * i));
  folder.write("IAM/START", start);
  ASSERT_TRUE(makeAndStart());
  Perso const* player = session->persos.controlled();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->position[0], math::fileDistanceToWorldFloat(kFar));
  EXPECT_LT(player->position[0], 0.0f);
  EXPECT_EQ(player->angles[1], math::fileAngleToDegreesFloat(SyntheticGame::kStartHeading));
}

TEST_F(GameSessionTest, ScenarioStartReportsWhatKeepsThePlayerOut) {
  struct Case {
    char const* name;
    std::function<void(testing::TempGameFolder const&)> change;
    std::function<void(GameSession&)> before;  // after the session is made, before it starts
    char const* error;                         // empty: none
    bool placed;
    bool stillLoading = false;  // the slot is still loading when the start is done
  };
  auto startWith = [](std::function<void(testing::ScenarioImageLayout&)> edit) {
    return [edit](testing::TempGameFolder const& folder) {
      testing::ScenarioImageLayout layout = testing::smallScenario();
      layout.linkedScenes = {SyntheticGame::kScene, -1, -1};
      layout.currentArea = SyntheticGame::kArea;
      layout.currentLinkedScene = SyntheticGame::kScene;
      edit(layout);
      folder.write("IAM/START", testing::writeStartFile(layout));
    };
  };
  std::vector<Case> const cases = {
      {"no active character", startWith([](testing::ScenarioImageLayout&) {}), nullptr, "", false},
      {"a missing model", startWith([](testing::ScenarioImageLayout& l) { l.activeCharacterId = 300; }), nullptr,
       "InitializeScenario: Perso: .3DO: Game files: not found: MESHES/PERSOS/.3DO", false},
      {"a move graph without a start move",
       [](testing::TempGameFolder const& folder) {
         folder.write("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL", testing::characterControlFile(false));
       },
       nullptr, "InitializeScenario: move graph of HEROANIM has no start move", true},
      // A paced decor read keeps the loader busy through every start call.
      {"a slot that needs more than 16 loader calls", nullptr, [](GameSession& s) { s.loadPacer.setMode(2); }, "",
       true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld fixture;
    if (c.change) c.change(fixture.folder);
    ASSERT_TRUE(fixture.make());
    GameSession& s = *fixture.session;
    if (c.before) c.before(s);
    s.start();
    EXPECT_EQ(s.sceneSlots.areaOf(0), SyntheticGame::kArea);
    EXPECT_EQ(s.persos.controlledSlot() >= 0, c.placed);
    if (c.placed && s.persos.controlledSlot() >= 0) {
      EXPECT_EQ(s.persos.perso(s.persos.controlledSlot())->controlMode, Perso::kModeControlFile);
    }
    EXPECT_EQ(s.sceneSlots.loadStep() != 0, c.stillLoading);
    if (c.error[0] == '\0') {
      EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
      EXPECT_EQ(s.startFailure(), "");
    } else {
      EXPECT_TRUE(listsError(s, c.error)) << (s.engineErrors().empty() ? "none" : s.engineErrors().front());
      EXPECT_EQ(s.startFailure(), c.error) << "the failure to load the start data is kept for the front end";
    }
  }
}

TEST_F(GameSessionTest, AllCharacterSlotsTakenLeavesThePlayerOut) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  ASSERT_TRUE(s.sceneSlots.loadArea(SyntheticGame::kArea, 0).ok());
  s.sceneSlots.characterIds().fill(5);
  s.loadPlayerCharacter();
  EXPECT_TRUE(listsError(s, "InitializeScenario: no free character slot"));
  EXPECT_LT(s.persos.controlledSlot(), 0);
}

TEST_F(GameSessionTest, SwitchingToAMissingAreaKeepsTheOldOne) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  s.SwitchSceneArea(77);
  EXPECT_TRUE(listsError(s, "SwitchSceneArea: area 77: ")) << s.collectWarnings().size();
  EXPECT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kArea);
  EXPECT_EQ(s.persos.controlledSlot(), player);
}

TEST_F(GameSessionTest, SwitchingAreasKeepsThePlayersModelAndMoveGraph) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  auto const graph = s.persos.perso(player)->ctlFile;
  s.SwitchSceneArea(SyntheticGame::kNeighbourArea);
  EXPECT_EQ(s.sceneSlots.areaOf(s.sceneSlots.currentSlot()), SyntheticGame::kNeighbourArea);
  EXPECT_EQ(s.persos.controlledSlot(), player);
  EXPECT_EQ(s.persos.perso(player)->ctlFile, graph);
  EXPECT_NE(s.persos.perso(player)->control, nullptr);
}

// An area switch from either scene slot: the new area loads into slot 0,
// which then becomes current through the slot-change path, with the player
// placed in it. Loading into the current slot already reads the area's own
// object list from its record; the slot entry is what records the player's
// entered area and starts the area's music.
TEST(GameSessionSwitchTest, ASwitchFromEitherSlotEntersTheNewAreaWithItsMusic) {
  struct Case {
    char const* name;
    bool fromSlot1;  // area 1 was loaded into slot 1 and entered before the switch
    int area;
    int track;
  };
  Case const cases[] = {
      {"slot 0 current, to area 1", false, SyntheticGame::kNeighbourArea, SyntheticGame::kHallTrack},
      {"slot 1 current, to area 0", true, SyntheticGame::kArea, SyntheticGame::kMusicTrack},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    world.folder.write("TRACKS/" + std::to_string(SyntheticGame::kHallTrack) + ".ADP",
                       testing::readFile(world.folder.path() / "TRACKS" / "2.ADP"));
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    world.step();
    int const player = s.persos.controlledSlot();
    ASSERT_GE(player, 0);
    if (c.fromSlot1) {
      ASSERT_TRUE(s.sceneSlots.loadArea(SyntheticGame::kNeighbourArea, 1).ok());
      for (int i = 0; i < 16 && s.sceneSlots.loadStep() != 0; ++i) {
        ASSERT_TRUE(s.sceneSlots.LoadSceneSlotAsync(1).ok());
      }
      ASSERT_TRUE(s.sceneSlots.enterOtherSlot(SyntheticGame::kNeighbourArea));
      for (int i = 0; i < 5; ++i) world.step();
      ASSERT_EQ(s.sceneSlots.currentSlot(), 1);
      ASSERT_EQ(s.audio.musicTrack(), SyntheticGame::kHallTrack);
    }
    // Stale ids in the current area's object list: the area change replaces them.
    ObjectLists& lists = s.world.objects();
    constexpr int kStale = 99;
    lists.clear(3);
    ASSERT_TRUE(lists.pushFront(3, kStale));

    s.SwitchSceneArea(c.area);
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
    EXPECT_EQ(s.sceneSlots.currentSlot(), 0);
    EXPECT_EQ(s.sceneSlots.areaOf(0), c.area);
    EXPECT_EQ(s.sceneSlots.areaOf(1), -1);
    EXPECT_EQ(lists.indexOf(3, kStale), -1) << "the list holds the new area's ids";
    EXPECT_EQ(s.sceneSlots.enteredArea(), c.area) << "the player entered the new area's slot";
    Perso const& hero = *s.persos.perso(player);
    EXPECT_EQ(s.persos.controlledSlot(), player);
    EXPECT_EQ(hero.sceneEntry, s.sceneGraph.slotOfArea(c.area)) << "the player is in the new area";
    for (int i = 0; i < 5; ++i) world.step();
    EXPECT_EQ(s.sceneSlots.musicTrack(), c.track);
    EXPECT_EQ(s.audio.musicTrack(), c.track) << "the new area's music plays";
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

TEST_F(GameSessionTest, RestartWithoutStartDataKeepsTheRunningGame) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  std::filesystem::remove(folder.path() / "IAM" / "START");
  s.restartScenario(false);
  EXPECT_TRUE(listsError(s, "IAM/START: Game files: not found"));
  EXPECT_EQ(s.sceneSlots.areaOf(0), SyntheticGame::kArea);
  EXPECT_EQ(s.persos.controlledSlot(), player);
}

// The session's random stream before anything seeds it, as the scenario's
// random picks draw from it: from state 1; a seed given on the command line
// wins at the first draw, and a new game seeds it from the game time.
TEST(GameSessionRandomTest, TheStreamStartsAtOneUnseededUntilASeedTakesEffect) {
  auto drawFrom = [](uint32_t state) { return static_cast<int>(((state * 214013u + 2531011u) >> 16) & 0x7FFF); };
  struct Case {
    char const* name;
    std::function<void(GameSession&)> before;
    uint32_t stateBefore;  // before the first draw
    int firstDraw;
  };
  std::vector<Case> const cases = {
      {"nothing seeds it", nullptr, 1, 41},
      {"a seed given on the command line", [](GameSession& s) { s.setRandomSeed(5); }, 1, drawFrom(5)},
      {"a new game", [](GameSession& s) {
         s.setGameClockMs(1234);
         s.restartScenario(true);
       },
       1234, drawFrom(1234)},
      {"a new game under a given seed", [](GameSession& s) {
         s.setRandomSeed(5);
         s.setGameClockMs(1234);
         s.restartScenario(true);
       },
       5, drawFrom(5)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    if (c.before) c.before(s);
    EXPECT_EQ(s.randomState(), c.stateBefore);
    ASSERT_NE(s.tagVm.random(), nullptr);
    int32_t last = -1;
    int32_t pick = -1;
    ASSERT_TRUE(s.tagVm.random()->pickDifferent(last, 0, 32767, pick));
    EXPECT_EQ(pick, c.firstDraw);
  }
}

// Sixty steps of the synthetic game with a floor: the player lands on it and
// its animation plays either way, but only the forward action walks it over
// the floor; without input it stands where it was placed, and once the action
// is let go it stands again where the walk took it.
TEST(GameSessionWalkTest, TheForwardActionWalksThePlayerAndNoInputLeavesItStanding) {
  constexpr int kSteps = 60;
  constexpr int kStillFrom = 50;  // the released player stands from here on
  struct Case {
    char const* name;
    int heldSteps;  // the forward action is held for the first heldSteps steps
    int move;       // the move the player's control file stands at in the end
    bool moves;
  };
  Case const cases[] = {
      {"forward held", kSteps, 1, true},
      {"no input", 0, 0, false},
      {"forward let go after 30 steps", 30, 0, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    int const player = s.persos.controlledSlot();
    ASSERT_GE(player, 0);
    Perso const* perso = s.persos.perso(player);
    ASSERT_NE(perso->animator, nullptr);
    ASSERT_NE(perso->control, nullptr);
    auto const start = perso->position;
    auto still = start;
    std::vector<float> frames;
    for (int i = 0; i < kSteps; ++i) {
      uint32_t const mask = i < c.heldSteps ? SyntheticGame::kForwardInput : 0;
      s.setInputMask(mask);
      s.inputQueues().masks.assign(16, mask);  // as the game view queues a step's input
      s.setGameClockMs(static_cast<uint32_t>(i * 33));
      s.step(1.0f);
      if (std::find(frames.begin(), frames.end(), perso->animator->frame) == frames.end()) {
        frames.push_back(perso->animator->frame);
      }
      if (i + 1 == kStillFrom) still = perso->position;
    }
    EXPECT_GE(frames.size(), 3u) << "the animation plays its frames";
    EXPECT_EQ(perso->control->current.move, c.move);
    float const moved = std::hypot(perso->position[0] - start[0], perso->position[2] - start[2]);
    if (c.moves) {
      EXPECT_GT(moved, 1.0f);
    } else {
      EXPECT_LT(moved, 1e-3f);
    }
    if (c.heldSteps < kStillFrom) {
      EXPECT_EQ(perso->position, still);
    }
  }
}

}  // namespace
}  // namespace zalvern::game
