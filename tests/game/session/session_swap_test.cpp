// The scenario handing control to another character of the area: the new
// active character's record goes into the scenario state, and only the texts
// the record names replace the ones the state held. And a script handing a
// character to a scene object: the object moves the character's model while
// the character's own control rests (control mode 4); when the object ends,
// the player takes control back and walks as far as a player who was never
// handed over, and another character gets back the mode it had and turns to
// the heading its model shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/scx.h"
#include "game/characters/perso.h"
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
  Handed() : SessionWorld({.bystander = true}) {}

  GameSession& s() { return *session; }
  formats::ScxObject const* door() { return s().sceneGraph.findSceneObject(kDoor, SyntheticGame::kArea); }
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
  enum class Who { hero, bystanderPlaying, bystander };
  // How far a player walks who was never handed over: the hero, and the
  // bystander once a script made it the player.
  auto prepare = [](Handed& world, Who who) {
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
    bool const player = way.who != Who::bystander;
    ASSERT_EQ(slot == s.persos.controlledSlot(), player);
    Perso& handed = *s.persos.perso(slot);
    int32_t const modeBefore = handed.controlMode;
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

    int steps = 0;
    while (world.door()->active != 0 && steps < kObjectStepLimit) {
      world.step();
      ++steps;
    }
    ASSERT_EQ(world.door()->active, 0) << "the door runs out";
    world.step();
    EXPECT_EQ(handed.scriptValues, (std::array<int32_t, 2>{-1, -1}));
    EXPECT_TRUE(s.characterHost.messages.entries().empty());
    if (player) {
      EXPECT_EQ(handed.controlMode, Perso::kModeControlFile);
      EXPECT_EQ(handed.scriptPhase, 1);
      EXPECT_NEAR(world.walk(), fresh[way.who], 1e-3) << "the player walks as a fresh player";
    } else {
      EXPECT_EQ(handed.controlMode, modeBefore);
      EXPECT_EQ(handed.scriptPhase, 2);
      EXPECT_LT(headingsApart(handed.targetHeading, heading), 1e-2f)
          << handed.targetHeading << " for a character facing " << heading;
    }
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

}  // namespace
}  // namespace zalvern::game
