// The scenario handing control to another character of the area: the new
// active character's record goes into the scenario state, and only the texts
// the record names replace the ones the state held. And a script handing a
// character to a scene object: the object moves the character's model while
// the character's own control rests (control mode 4); when the object ends,
// the player takes control back and walks as far as a player who was never
// handed over, and another character gets back the mode it had and turns to
// the heading its model shows, each at its next step that asks: the
// player's move graph starts again at its start move (or the shooting mode
// takes the request), another character's entry into a shooting sequence
// turns it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/scx.h"
#include "game/characters/character_control.h"
#include "game/characters/perso.h"
#include "game/scene/camera.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

TEST(SessionSwapTest, TheNewActiveCharacterKeepsTheTextsItsRecordDoesNotName) {
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  formats::ScenarioState& state = s.world.state();
  // The player's name and title, as a game started from its menu holds them.
  std::span<uint8_t const> const active = state.activeCharacterRecord();
  std::vector<uint8_t> const row(active.begin(), active.end());
  ASSERT_TRUE(state.storeActiveCharacter(row, "Kael", true, "the courier", true));

  std::vector<uint8_t> const script{0x02, 0x03};
  vm::TagHostCall call;
  call.callId = vm::tagCallId(vm::TagOpcode::SwapTagActiveCharacter);
  call.context = s.tagVm.allocateContext(static_cast<uint8_t>(s.sceneSlots.currentSlot()), script, 1, 0, 0);
  call.machine = &s.tagVm;
  call.args = {SyntheticGame::kOpponentId, 0, 0, 0};
  call.argCount = 1;
  auto const swapped = s.world.hostCall(call);
  ASSERT_TRUE(swapped.ok()) << swapped.error();
  ASSERT_EQ(s.sceneSlots.characterIdOfSlot(s.persos.controlledSlot()), SyntheticGame::kOpponentId);
  EXPECT_EQ(static_cast<int16_t>(state.activeCharacterId()), SyntheticGame::kOpponentId);

  // The opponent's record names a title and no name: the player's name stays.
  int const slot = s.persos.controlledSlot();
  EXPECT_EQ(s.tagCharacters.characterText(slot, 15), "Kael");
  EXPECT_EQ(s.tagCharacters.characterText(slot, 14), SyntheticGame::kOpponentTitle);
}


// The door of area 0's scene script: it runs its path and its camera
// editing, then ends.
constexpr int16_t kDoor = 1;
constexpr int kWalkSteps = 30;
// The door's path and editing end well within this.
constexpr int kObjectStepLimit = 120;

struct Handed : testing::SessionWorld {
  explicit Handed(testing::SyntheticGameVariant const& variant = {.bystander = true}) : SessionWorld(variant) {}

  GameSession& s() { return *session; }
  formats::ScxObject const* door() { return s().sceneGraph.findSceneObject(kDoor, SyntheticGame::kArea); }
  // Steps until the door's path and editing have ended; whether they did.
  bool doorRunsOut() {
    return stepUntil([this] { return door()->active == 0; }, kObjectStepLimit);
  }
  // How far the player walks with the forward action held.
  float walk() {
    Perso const& player = *s().persos.controlled();
    std::array<float, 3> const from = player.position;
    for (int i = 0; i < kWalkSteps; ++i) step(SyntheticGame::kForwardInput);
    return std::hypot(player.position[0] - from[0], player.position[2] - from[2]);
  }
};

// Degrees apart, across the turn at 0 / 360.
float headingsApart(float a, float b) {
  float const d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

TEST(SessionSwapTest, ACharacterHandedToASceneObjectComesBackWhenTheObjectEnds) {
  enum class Who { hero, bystanderPlaying, bystander, bystanderSpeaking };
  // How far a player walks who was never handed over: the hero, and the
  // bystander once a script made it the player. The speaking bystander is
  // in the speaking mode (5) as it is handed over: what it gets back is not
  // the mode 0 of one who stood idle.
  auto prepare = [](Handed& world, Who who) {
    if (who == Who::bystanderSpeaking) {
      vm::TagContext caller;
      std::vector<int32_t> const args{SyntheticGame::kOpponentId, 0x1234, 0};  // MORPH\001234.3dm, not there: 5 s
      world.s().loopHost->hostCommand(144, args, caller);
      return;
    }
    if (who != Who::bystanderPlaying) return;
    world.runScript(TagAssembler().op(TagOpcode::SwapTagActiveCharacter).v(SyntheticGame::kOpponentId));
    world.step();
  };
  std::map<Who, float> fresh;
  for (Who const who : {Who::hero, Who::bystanderPlaying}) {
    Handed world;
    ASSERT_TRUE(world.makeAndStart());
    world.step();
    prepare(world, who);
    ASSERT_EQ(world.s().sceneSlots.characterIdOfSlot(world.s().persos.controlledSlot()),
              who == Who::hero ? SyntheticGame::kCharacterId : SyntheticGame::kOpponentId);
    fresh[who] = world.walk();
    ASSERT_NEAR(fresh[who], SyntheticGame::kWalkStride * kWalkSteps, 1e-3) << "a fresh player's walk";
  }

  struct Way {
    char const* name;
    TagOpcode op;
    Who who;
  };
  // The two opcodes that name no character hand over the player; the two
  // that name one reach whoever it is.
  Way const ways[] = {
      {"SwapTagCameraObject", TagOpcode::SwapTagCameraObject, Who::hero},
      {"ReplaceTagSceneObject", TagOpcode::ReplaceTagSceneObject, Who::hero},
      {"HandleCharacterPlacementTag, the player", TagOpcode::HandleCharacterPlacementTag, Who::bystanderPlaying},
      {"BindSceneObjectToCharacter, the player", TagOpcode::BindSceneObjectToCharacter, Who::bystanderPlaying},
      {"HandleCharacterPlacementTag, another", TagOpcode::HandleCharacterPlacementTag, Who::bystander},
      {"BindSceneObjectToCharacter, another", TagOpcode::BindSceneObjectToCharacter, Who::bystander},
      {"BindSceneObjectToCharacter, another speaking", TagOpcode::BindSceneObjectToCharacter,
       Who::bystanderSpeaking},
  };
  for (Way const& way : ways) {
    SCOPED_TRACE(way.name);
    Handed world;
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = world.s();
    world.step();
    prepare(world, way.who);
    int const slot = way.who == Who::hero
                         ? s.persos.controlledSlot()
                         : s.sceneSlots.characterSlot(SyntheticGame::kOpponentId, SyntheticGame::kArea).value();
    ASSERT_GE(slot, 0);
    bool const player = way.who == Who::hero || way.who == Who::bystanderPlaying;
    ASSERT_EQ(slot == s.persos.controlledSlot(), player);
    Perso& handed = *s.persos.perso(slot);
    int32_t const modeBefore = handed.controlMode;
    if (way.who == Who::bystanderSpeaking) {
      ASSERT_EQ(modeBefore, Perso::kModeSpeaking);
    }
    float const heading = handed.angles[1];

    TagAssembler script;
    script.op(way.op);
    if (way.who != Who::hero) script.v(SyntheticGame::kOpponentId);
    script.w(kDoor).v(0);
    world.runScript(script);
    world.step();
    ASSERT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
    ASSERT_EQ(handed.controlMode, Perso::kModeScripted);
    ASSERT_EQ(handed.scriptObject, kDoor);
    ASSERT_NE(world.door(), nullptr);
    ASSERT_NE(world.door()->active, 0);

    ASSERT_TRUE(world.doorRunsOut()) << "the door runs out";
    world.step();
    EXPECT_EQ(handed.scriptValues, (std::array<int32_t, 2>{-1, -1}));
    EXPECT_TRUE(s.characterHost.messages.entries().empty());
    if (player) {
      EXPECT_EQ(handed.controlMode, Perso::kModeControlFile);
      EXPECT_EQ(handed.reorientRequest, Perso::kReorientNone) << "its graph's restart takes the request";
      EXPECT_NEAR(world.walk(), fresh[way.who], 1e-3) << "the player walks as a fresh player";
    } else {
      EXPECT_EQ(handed.controlMode, modeBefore);
      EXPECT_EQ(handed.reorientRequest, Perso::kReorientTurn);
      EXPECT_LT(headingsApart(handed.targetHeading, heading), 1e-2f)
          << handed.targetHeading << " for a character facing " << heading;
    }
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

// The player handed over in mid-stride: when the object lets go, its move
// graph starts again at the start move, and the player walks on with
// forward held as a fresh player does (held in the stride, it stood still).
TEST(SessionSwapTest, APlayerHandedOverInMidStrideWalksOnWhenTheObjectEnds) {
  Handed world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  world.step();
  Perso& player = *s.persos.controlled();
  ASSERT_NE(player.control, nullptr);
  CharacterControl const& control = *player.control;
  formats::CtlRef const stand = player.ctlFile->startMove(player.ctlFile->startGroupIndex());
  for (int i = 0; i < 10 && control.current == stand; ++i) world.step(SyntheticGame::kForwardInput);
  ASSERT_NE(control.current, stand) << "the player never set off";

  world.runScript(TagAssembler().op(TagOpcode::ReplaceTagSceneObject).w(kDoor).v(0));
  world.step(SyntheticGame::kForwardInput);
  ASSERT_EQ(player.controlMode, Perso::kModeScripted);
  formats::CtlRef const stride = control.current;
  ASSERT_NE(stride, stand);
  // The step the door ends in gives the player its control file back and
  // asks for the graph's restart, which its next step makes.
  ASSERT_TRUE(world.doorRunsOut()) << "the door runs out";
  ASSERT_EQ(player.controlMode, Perso::kModeControlFile);
  EXPECT_EQ(player.reorientRequest, Perso::kReorientRestart);
  EXPECT_EQ(control.current, stride) << "held where the object took it";
  EXPECT_NEAR(world.walk(), SyntheticGame::kWalkStride * kWalkSteps, 1e-3) << "the player walks as a fresh player";
  EXPECT_EQ(player.reorientRequest, Perso::kReorientNone);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

// A shooting sequence with characters handed to the door. The enemy, handed
// over before the sequence takes it, enters the sequence turned to the
// heading its model showed as the door let go. The player, handed over in
// the sequence, gets back the shooting mode the hand-over took from it as
// the door lets go (its script then gives the shooting mode again), has the
// shooting mode's step take the request (the camera asked back to the
// first person), and fights on.
TEST(SessionSwapTest, CharactersHandedOverInAShootingSequenceTakeUpTheFight) {
  Handed world({.shooting = true, .scriptedStages = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  world.step();
  ASSERT_FALSE(s.shooter.active);
  int const slot = s.sceneSlots.characterSlot(SyntheticGame::kEnemyId, SyntheticGame::kArea).value();
  Perso& enemy = *s.persos.perso(slot);
  ASSERT_EQ(enemy.controlMode, Perso::kModeNone);
  auto untilTheDoorEnds = [&] {
    world.step();
    ASSERT_NE(world.door()->active, 0);
    ASSERT_TRUE(world.doorRunsOut()) << "the door runs out";
  };

  world.runScript(TagAssembler().op(TagOpcode::BindSceneObjectToCharacter).v(SyntheticGame::kEnemyId).w(kDoor).v(0));
  untilTheDoorEnds();
  ASSERT_EQ(enemy.controlMode, Perso::kModeNone);
  EXPECT_EQ(enemy.reorientRequest, Perso::kReorientTurn);
  world.runScript(TagAssembler()
                      .op(TagOpcode::StartTagSpawnSearch)
                      .v(SyntheticGame::kWeaponObject)
                      .op(TagOpcode::TriggerTagCharacterAction)
                      .v(SyntheticGame::kEnemyId));
  world.step();
  ASSERT_TRUE(s.shooter.active);
  ASSERT_EQ(enemy.controlMode, Perso::kModeNoHudStats) << "in the sequence";
  EXPECT_EQ(enemy.reorientRequest, Perso::kReorientNone);
  EXPECT_LT(headingsApart(enemy.angles[1], enemy.targetHeading), 1e-2f);

  Perso& player = *s.persos.controlled();
  ASSERT_EQ(player.controlMode, Perso::kModeNoHudStats);
  // The script waits for the door it hands the player to, then gives the
  // shooting mode back.
  world.runScript(TagAssembler().op(TagOpcode::SwapTagCameraObject).w(kDoor).v(0).op(TagOpcode::ResetTagSpawn));
  untilTheDoorEnds();
  ASSERT_EQ(player.controlMode, Perso::kModeNoHudStats) << "back in the sequence it was taken from";
  EXPECT_EQ(player.reorientRequest, Perso::kReorientRestart);
  world.step();
  ASSERT_EQ(player.controlMode, Perso::kModeNoHudStats);
  EXPECT_EQ(player.reorientRequest, Perso::kReorientNone);
  EXPECT_EQ(s.sceneCamera->currentMode(), 4) << "the first person";
  float const before = player.angles[1];
  for (int i = 0; i < 20 && player.angles[1] == before; ++i) world.step(SyntheticGame::kTurnLeftInput);
  EXPECT_NEAR(std::remainder(player.angles[1] - before, 360.0f), 10.0f, 0.01f) << "the turn action turns the player";
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  EXPECT_TRUE(s.shooter.messages.entries().empty()) << s.shooter.messages.entries().front();
}

}  // namespace
}  // namespace zalvern::game
