#pragma once
// The Tag instruction table: one row per opcode 0x00 to 0x98 with its name and
// operand signature, the opcodes by name, and the host rows that say how the
// machine treats a host instruction around the call and which part of the
// host serves it.

#include <array>
#include <cstdint>
#include <string_view>

namespace zalvern::vm {

// The opcodes by the names of their rows in TagOpcodeTable.
enum class TagOpcode : uint8_t {
  DebugDumpTagBytecode = 0x00,
  TraceTagBytecodeDump = 0x01,
  TagOpcodeNop = 0x02,
  EndTagScriptBlock = 0x03,
  JumpTagRelative = 0x04,
  JumpTagIfTrue = 0x05,
  JumpTagIfFalse = 0x06,
  PushTagConstantByte = 0x07,
  PushTagConstantShort = 0x08,
  PushTagConstantInt = 0x09,
  PushTagScenarioVariable = 0x0A,
  DropTagValue = 0x0B,
  ClearTagVariable = 0x0C,
  SetTagVariableOne = 0x0D,
  SetTagVariableByte = 0x0E,
  SetTagVariableShort = 0x0F,
  SetTagVariableInt32 = 0x10,
  AssignTagVariableFromVar = 0x11,
  StoreTagValueToVariable = 0x12,
  AddTagVariable = 0x13,
  SubTagVariable = 0x14,
  MulTagVariable = 0x15,
  DivTagVariable = 0x16,
  AndTagVariable = 0x17,
  OrTagVariable = 0x18,
  CompareTagEqualValues = 0x19,
  CompareTagLessThan = 0x1A,
  CompareTagGreaterThan = 0x1B,
  CompareTagLessOrEqual = 0x1C,
  CompareTagGreaterOrEqual = 0x1D,
  CompareTagDifferentValues = 0x1E,
  AddTagOperands = 0x1F,
  SubTagOperands = 0x20,
  MulTagOperands = 0x21,
  DivTagOperands = 0x22,
  BitwiseAndTagOperands = 0x23,
  BitwiseOrTagOperands = 0x24,
  LogicalAndTagOperands = 0x25,
  LogicalOrTagOperands = 0x26,
  NegateTagOperand = 0x27,
  LogicalNotTagOperand = 0x28,
  ComplementTagOperand = 0x29,
  SwitchTagCaseByte = 0x2A,
  SwitchTagCaseShort = 0x2B,
  SwitchTagCaseInt = 0x2C,
  SwitchTagArea = 0x2D,
  SwapTagCameraObject = 0x2E,
  HandleAreasTag = 0x2F,
  StartTagAreaTransition = 0x30,
  HandleObjectCheckTag = 0x31,
  AddTaggedObject = 0x32,
  HandleObjectRemoveTag = 0x33,
  RemoveTaggedObjectsByFlag = 0x34,
  DebugPrintTagCameraName = 0x35,
  InitTagCamera = 0x36,
  LoadTagAnimBank = 0x37,
  SwapTagActiveCharacter = 0x38,
  ActivateTagAreaScene = 0x39,
  LoadTagAreaScene = 0x3A,
  BindSceneObjectToCharacter = 0x3B,
  HandleCharacterPlacementTag = 0x3C,
  LoadTagDialog = 0x3D,
  StartTagDuel = 0x3E,
  PlayTagPlayerTrack = 0x3F,
  EnableTagZone = 0x40,
  DisableTagZone = 0x41,
  HandleObjectSelectTag = 0x42,
  HandleObjectActivateTag = 0x43,
  ClearTagActiveObject = 0x44,
  DetachTagCharacterItem = 0x45,
  ShowTagI2DBitmap = 0x46,
  LoadTagLinkedScene = 0x47,
  UnloadTagLinkedScene = 0x48,
  GotoTagSceneAddress = 0x49,
  ReservedTagOpcode74 = 0x4A,
  ReadTagSelectedObjectId = 0x4B,
  AttachTagSceneChild = 0x4C,
  UnlinkTagSceneObject = 0x4D,
  PlaceTagCharacterInScene = 0x4E,
  RemoveTagCharacterFromScene = 0x4F,
  StartTagSpawnSearch = 0x50,
  EndTagFight = 0x51,
  TriggerTagCharacterAction = 0x52,
  StopTagCharacterShoot = 0x53,
  HandleCharactersCombatTag = 0x54,
  SetTagShootTarget = 0x55,
  ReadTagCharacterStatIntoVar = 0x56,
  EnableTagAddress = 0x57,
  DisableTagAddress = 0x58,
  AwaitTagPlayerTrack = 0x59,
  ReplaceTagSceneObject = 0x5A,
  GetTagActiveCharacterId = 0x5B,
  DisplayTagMessage = 0x5C,
  AssignTagCharacterStatFromVar = 0x5D,
  LoadTagBitmap = 0x5E,
  SetTagCameraEntity = 0x5F,
  WaitTagCameraEntity = 0x60,
  PositionTagSceneObject = 0x61,
  PositionTagObjectAtCharacter = 0x62,
  MoveTagCharacterToObject = 0x63,
  SkipTagOperandDword = 0x64,
  ReservedTagOpcode101 = 0x65,
  ReservedTagOpcode102 = 0x66,
  PlayTagMusic = 0x67,
  ShowActivePerso = 0x68,
  HideActivePerso = 0x69,
  SetTagCombatFlag = 0x6A,
  ClearTagCombatFlag = 0x6B,
  ReservedTagOpcode108 = 0x6C,
  ReservedTagOpcode109 = 0x6D,
  ResetTagGameTimer = 0x6E,
  SuspendTagGameTimer = 0x6F,
  ReactivateTagGameTimer = 0x70,
  SetTagTimerLimitSeconds = 0x71,
  SetTagGameTimerFlags = 0x72,
  QueryTagGameTimerElapsed = 0x73,
  ResetTagInventory = 0x74,
  ResetTagSpawn = 0x75,
  BeginTagScreenColorFade = 0x76,
  BeginTagScreenFlash = 0x77,
  SetTagVariableRandom = 0x78,
  SkipTagOperandWord = 0x79,
  EnableTagPath = 0x7A,
  DisableTagPath = 0x7B,
  ReservedTagOpcode124 = 0x7C,
  ReservedTagOpcode125 = 0x7D,
  SetTagCameraSceneWait = 0x7E,
  ResetTagPlayerMovement = 0x7F,
  MoveTagObjectsBetweenLists = 0x80,
  DisableTagCharacterFallReaction = 0x81,
  EnableTagCharacterFallReaction = 0x82,
  StartTagMusicVolumeFade = 0x83,
  EnableTagScreenFade = 0x84,
  DisableTagScreenFade = 0x85,
  RestoreTagMirrorNode = 0x86,
  SuspendTagMirrorNode = 0x87,
  StartTagCameraShake = 0x88,
  StopTagCutscene = 0x89,
  EnableTagCharacterLookAt = 0x8A,
  DisableTagCharacterLookAt = 0x8B,
  ReservedTagOpcode140 = 0x8C,
  ReservedTagOpcode141 = 0x8D,
  InsertTagBestTimeAndShowScores = 0x8E,
  StoreTagUnreadObjectId = 0x8F,
  StartTagSpeechMorph = 0x90,
  StopTagSecondaryAudio = 0x91,
  EnableTagRadar = 0x92,
  DisableTagRadar = 0x93,
  SaveTagObjectSnapshot = 0x94,
  RestoreTagObjectSnapshot = 0x95,
  EnableTagRenderBackend1 = 0x96,
  EnableTagRenderBackend0 = 0x97,
  StartTagCinematicScene = 0x98,
};

// Operand kinds as stored in a decoded operand.
enum class TagOperandKind : uint8_t { byte = 0, word = 1, value = 2, dword = 3, jump = 4 };

struct TagOpcodeRow {
  uint8_t opcode;
  std::string_view name;
  // Operand letters in byte order: b (1 byte), w, v, j (2 bytes), d (4 bytes).
  std::string_view operands;
  uint8_t operandBytes;
  bool host;  // handed to the host rather than executed by the machine
  uint32_t routineId = 0;
};

// Which part of the host serves a host call.
enum class TagHostRoute : uint8_t {
  host,        // the host itself
  characters,  // the character operations
  command,     // a command of the running session
  area,        // the area transition
  objectList,  // the object lists
  camera,      // a camera change
  timer,       // the game timer
};

struct TagHostOpcodeRow {
  uint8_t opcode;
  uint8_t flagsBefore;
  uint8_t flagsAfter;
  int8_t stateAfter;  // -1 leaves the state alone
  uint8_t skipInBlockRun;
  TagHostRoute route;
};
static_assert(sizeof(TagHostOpcodeRow) == 6);

inline constexpr int kTagOpcodeCount = 153;
inline constexpr int kTagHostOpcodeCount = 95;
inline constexpr uint8_t kTagLastOpcode = 0x98;

extern std::array<TagOpcodeRow, kTagOpcodeCount> const TagOpcodeTable;
extern std::array<TagHostOpcodeRow, kTagHostOpcodeCount> const TagHostOpcodeTable;

// What the decoder needs of each opcode, packed into 8 bytes so that the
// machine's loop touches one small table.
struct TagOperandLayout {
  uint8_t count = 0;         // operands (at most 4)
  uint8_t operandBytes = 0;  // bytes after the opcode
  bool host = false;
  std::array<TagOperandKind, 4> kinds{};
};
static_assert(sizeof(TagOperandLayout) <= 8);
extern std::array<TagOperandLayout, kTagOpcodeCount> const TagOperandLayouts;

// The row of an opcode 0x00 to 0x98 (the opcode must be in range).
TagOpcodeRow const& tagOpcodeRow(uint8_t opcode);
// The host row of an opcode, or null for machine opcodes and unknown bytes.
TagHostOpcodeRow const* findTagHostOpcode(uint8_t opcode);

// Width in bytes of one operand letter.
constexpr uint8_t tagOperandWidth(char letter) {
  switch (letter) {
    case 'b': return 1;
    case 'd': return 4;
    default: return 2;
  }
}

constexpr TagOperandKind tagOperandKind(char letter) {
  switch (letter) {
    case 'b': return TagOperandKind::byte;
    case 'w': return TagOperandKind::word;
    case 'v': return TagOperandKind::value;
    case 'd': return TagOperandKind::dword;
    default: return TagOperandKind::jump;
  }
}

}  // namespace zalvern::vm
