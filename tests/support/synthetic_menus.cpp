#include "tests/support/synthetic_menus.h"

#include "tests/support/synthetic_game.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {

using vm::TagOpcode;

namespace {

// The game proper: area 0 loads into the other scene slot and shows, and the
// title is hidden, so that the player, standing where the walk left it, is
// in area 0; area 0's entry script starts its stages.
void enterTheGame(TagAssembler& code) {
  code.op(TagOpcode::HandleAreasTag).v(SyntheticGame::kArea).v(-1).v(-1);
  code.op(TagOpcode::StartTagAreaTransition).v(SyntheticGame::kTitleArea);
}

}  // namespace

std::vector<uint8_t> newGameTitleScript() {
  using G = SyntheticGame;
  TagAssembler code;
  // A game saved at the save point holds the new game's choice: loaded, it
  // goes on into area 0 as it did when it was saved.
  code.op(TagOpcode::PushTagScenarioVariable).v(G::kMenuChoiceVariable).pushInt(1);
  code.op(TagOpcode::CompareTagEqualValues).op(TagOpcode::JumpTagIfTrue).j("game");
  // The start menu, waited for; its choice: 1 a new game, 0 a loaded slot.
  code.op(TagOpcode::ShowTagI2DBitmap).v(G::kStartMenuScreen).v(-1).v(G::kMenuChoiceVariable);
  code.op(TagOpcode::PushTagScenarioVariable).v(G::kMenuChoiceVariable).pushInt(1);
  code.op(TagOpcode::CompareTagEqualValues).op(TagOpcode::JumpTagIfFalse).j("end");
  code.op(TagOpcode::AddTaggedObject).v(G::kNewGameList).v(G::kNewGameObject);
  code.op(TagOpcode::SetTagVariableShort).v(G::kNewGameStatVariable).v(static_cast<int16_t>(G::kNewGameStatValue));
  code.op(TagOpcode::AssignTagCharacterStatFromVar).v(-1).v(G::kNewGameStat).v(G::kNewGameStatVariable);
  // The walk: the save point waits at its end, however long it takes.
  code.op(TagOpcode::EnableTagZone).v(G::kTitleSavePointTag);
  code.op(TagOpcode::WaitTagCameraEntity).v(G::kCameraId).v(G::kNewGameWalkTicks).v(0);
  code.op(TagOpcode::JumpTagRelative).j("end");
  code.label("game");
  enterTheGame(code);
  code.label("end").end();
  return code.build();
}

std::vector<uint8_t> titleSavePointScript() {
  using G = SyntheticGame;
  TagAssembler code;
  code.op(TagOpcode::DisableTagZone).v(G::kTitleSavePointTag);
  code.op(TagOpcode::WaitTagCameraEntity).v(G::kCameraId).v(G::kSavePointTicks).v(0);
  code.op(TagOpcode::ShowTagI2DBitmap).v(G::kSaveMenuScreen).v(0).v(-1);
  enterTheGame(code);
  return code.end().build();
}

}  // namespace zalvern::testing
