// The scenario handing control to another character of the area: the new
// active character's record goes into the scenario state, and only the texts
// the record names replace the ones the state held.

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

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

}  // namespace
}  // namespace zalvern::game
