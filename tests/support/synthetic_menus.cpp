#include "tests/support/synthetic_menus.h"

#include "tests/support/synthetic_game.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {

namespace synthetic_menus {

constexpr uint8_t kSetVariableShort = 0x0F;
constexpr uint8_t kPushVariable = 0x0A;
constexpr uint8_t kCompareEqual = 0x19;
constexpr uint8_t kJumpIfFalse = 0x06;
constexpr uint8_t kAddTaggedObject = 0x32;
constexpr uint8_t kShowI2dBitmap = 0x46;
constexpr uint8_t kAssignCharacterStat = 0x5D;
constexpr uint8_t kWaitTagCameraEntity = 0x60;

}  // namespace synthetic_menus

std::vector<uint8_t> newGameTitleScript() {
  using G = SyntheticGame;
  namespace op = synthetic_menus;
  TagAssembler code;
  // The start menu, waited for; its choice: 1 a new game, 0 a loaded slot.
  code.op(op::kShowI2dBitmap).v(G::kStartMenuScreen).v(-1).v(G::kMenuChoiceVariable);
  code.op(op::kPushVariable).v(G::kMenuChoiceVariable).pushInt(1).op(op::kCompareEqual).op(op::kJumpIfFalse).j("end");
  code.op(op::kAddTaggedObject).v(0).v(G::kNewGameObject);
  code.op(op::kSetVariableShort).v(G::kNewGameStatVariable).v(static_cast<int16_t>(G::kNewGameStatValue));
  code.op(op::kAssignCharacterStat).v(-1).v(G::kNewGameStat).v(G::kNewGameStatVariable);
  code.op(op::kWaitTagCameraEntity).v(G::kCameraId).v(G::kNewGameWalkTicks).v(0);
  code.op(op::kShowI2dBitmap).v(G::kSaveMenuScreen).v(0).v(-1);
  code.label("end").end();
  return code.build();
}

}  // namespace zalvern::testing
