/*
 * Assembles the Tag code that leads from the dialogue into the shooting and on to the duel. The
 * two functions that take a TagAssembler append to a script its caller finishes, while
 * enemyDownScript and playerDownScript end and build their own.
 */
#include "tests/support/synthetic_whole.h"

#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

using vm::TagOpcode;

void startShootingSequence(TagAssembler& script) {
  script.op(TagOpcode::StartTagSpawnSearch).v(SyntheticGame::kWeaponObject);
  script.op(TagOpcode::TriggerTagCharacterAction).v(SyntheticGame::kEnemyId);
  script.op(TagOpcode::HandleCharactersCombatTag).v(SyntheticGame::kEnemyId).v(1).v(SyntheticGame::kPatrolPath);
}

// No end opcode is appended, so the caller can add further stages before closing the entry script.
void addChainedShooting(TagAssembler& entry, int16_t pauseTicks) {
  entry.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(pauseTicks).v(0);
  startShootingSequence(entry);
}

// Both variants share the opening line and the final end(); chained only picks what runs between
// them.
std::vector<uint8_t> enemyDownScript(bool chained) {
  TagAssembler script;
  script.op(TagOpcode::ResetTagInventory).op(TagOpcode::EndTagFight).v(0);
  if (chained) {
    // The key's message says so at the sequence's end, and again once the
    // duel is won.
    script.op(SyntheticGame::kEntryCommand).w(SyntheticGame::kObjectId);
    script.op(TagOpcode::GotoTagSceneAddress).v(SyntheticGame::kDuelMarkAddress);
    script.op(TagOpcode::StartTagDuel).v(SyntheticGame::kOpponentId).v(SyntheticGame::kDuelCameraTravel).v(0);
    script.op(TagOpcode::RemoveTagCharacterFromScene).v(SyntheticGame::kOpponentId);
    script.op(TagOpcode::GotoTagSceneAddress).v(SyntheticGame::kDuelMarkAddress);
    script.op(TagOpcode::InitTagCamera);
    script.op(SyntheticGame::kEntryCommand).w(SyntheticGame::kObjectId);
  } else {
    script.op(94).w(static_cast<int16_t>(SyntheticGame::kCutsceneImage));
  }
  return script.end().build();
}

std::vector<uint8_t> playerDownScript() {
  TagAssembler script;
  constexpr int16_t kControlled = -1;
  // The statistic is assigned from a variable, not from an operand, so the health has to be stored
  // first; with the two steps swapped, the statistic would take whatever the variable held before.
  script.op(TagOpcode::SetTagVariableShort).v(SyntheticGame::kPlayerDownVariable).v(SyntheticGame::kPlayerHealth);
  script.op(TagOpcode::AssignTagCharacterStatFromVar).v(kControlled).v(1).v(SyntheticGame::kPlayerDownVariable);
  script.op(94).w(static_cast<int16_t>(SyntheticGame::kPlayerDownImage));
  return script.end().build();
}

}  // namespace zalvern::testing
