/*
 * Turns the bytes of an input into a Case, a Case back into bytes, and a Case into bytecode or a
 * line of text. An input is a place byte, an options byte, then for each call one byte that picks
 * a row of the call table and one byte for each operand, which picks from the pool of its kind.
 * decode takes each choice modulo the size of its table, while encode searches the same tables for
 * the index to write. The order of the rows and of the pool values is therefore the input format,
 * and a reorder changes what stored inputs mean.
 */
#include "tests/fuzz/session_script_case.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tests/support/synthetic_game.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing::session_script {
namespace {

using G = SyntheticGame;
using vm::TagOpcode;

// What an operand names, and so the values the decoder draws it from.
enum class Kind : uint8_t {
  flag,         // 0, 1 or -1
  ticks,        // a duration
  character,    // a character id of the synthetic game, or -1 (the player)
  object,       // an id of IAM/OBJECT
  sceneObject,  // an object of area 0's scene script, or -1
  cameraValue,  // the camera value of a hand-over to a scene object
  placement,    // an object placement of area 0
  dialogue,     // a dialogue of IAM/DIALOG
  screen,       // a 2D screen
  area,         // an area, or -1 (the other shown area, or none)
  targetArea,   // an area to go to
  scene,        // a scene, or -1
  picture,      // a picture of IMAGES/
  zone,         // a zone number
  address,      // an address of the start data or of area 0
  camera,       // a camera record of area 0
  variable,     // a scenario variable
  // A scenario variable or -1; its pool stops at 1, so variable 2 is drawn only through the kind
  // above.
  variableOrNone,
  list,         // an object list
  // An object list or -1; list 1 is left out of its pool, so encode refuses it for such an
  // operand.
  listOrNone,
  stat,         // a character statistic
  track,        // a move group of the player's control file
  music,        // a music track
  colour,       // a fade's colour
  message,      // the object a tag message is about
  path,         // a scene effect
  small,        // a small number
  value,        // a value a script pushes or stores
};

// The values an operand of this kind may take. The arrays are static, so the returned span stays
// valid after the call. Each pool needs at least one value, as decode takes a byte modulo its
// size, and at most 256, as encode writes the index as one byte. A value appended at the end keeps
// the inputs encode wrote, whose indices are below the old size; one inserted earlier shifts them.
std::span<int32_t const> pool(Kind kind) {
  static constexpr int32_t flag[] = {0, 1, -1};
  static constexpr int32_t ticks[] = {0, 1, 15, 60};
  static constexpr int32_t character[] = {-1, G::kCharacterId, G::kOpponentId, G::kEnemyId};
  static constexpr int32_t object[] = {G::kWeaponObject, G::kAppliedObject, G::kPictureObject, G::kNoteObject,
                                       G::kWarningObject, G::kObjectId, G::kLanternObject};
  static constexpr int32_t sceneObject[] = {1, G::kTurnObject, -1};
  static constexpr int32_t cameraValue[] = {-1, 0, G::kCameraId};
  static constexpr int32_t placement[] = {G::kObjectPlacement, 1, -1};
  static constexpr int32_t dialogue[] = {0, 1};
  // Holds all the screens of kPlaceScreens, so a script can ask for the very screen its place has
  // opened. With 15 values, byte 16 draws index 1, screen 9.
  static constexpr int32_t screen[] = {5, 9, 13, 21, 20, 30, 31, 29, 2, 7, 35, 36, 33, 34, 18};
  static constexpr int32_t area[] = {G::kArea, G::kNeighbourArea, -1};
  static constexpr int32_t targetArea[] = {G::kArea, G::kNeighbourArea};
  static constexpr int32_t scene[] = {G::kScene, -1};
  static constexpr int32_t picture[] = {G::kCutsceneImage, G::kPlayerDownImage};
  // kZoneTag is the zone whose script is the case's in the zone place, so a script there can
  // disable or enable the zone it was started from.
  static constexpr int32_t zone[] = {kZoneTag, G::kDoorZoneTag, G::kTitleSavePointTag, 0};
  static constexpr int32_t address[] = {G::kHiddenAddress, G::kPlaceAddress, G::kDuelMarkAddress, G::kHallTurnAddress};
  static constexpr int32_t camera[] = {G::kCameraId, G::kFixedCameraId};
  // Variable 2 is also the one the run's screen places have their screen answer into, so a script
  // can read or overwrite that answer.
  static constexpr int32_t variable[] = {0, 1, 2};
  static constexpr int32_t variableOrNone[] = {-1, 0, 1};
  static constexpr int32_t list[] = {0, 1, 2, 3};
  static constexpr int32_t listOrNone[] = {-1, 0, 2, 3};
  static constexpr int32_t stat[] = {1, 4, 5};
  static constexpr int32_t track[] = {100, 400, 201, 0};
  static constexpr int32_t music[] = {G::kMusicTrack, G::kHallTrack};
  static constexpr int32_t colour[] = {0x000000, 0xFFFFFF, 0x3060C0};
  static constexpr int32_t message[] = {G::kWeaponObject, G::kPictureObject, G::kNoteObject, G::kWarningObject,
                                        G::kObjectId};
  // A pool of one still costs an input byte: any byte modulo 1 is 0, and encode writes 0.
  static constexpr int32_t path[] = {G::kEffectId};
  static constexpr int32_t small[] = {0, 1, 2, 5};
  static constexpr int32_t value[] = {0, 1, -1, 100};
  // There is no default case, so a compiler that checks enum switches can point out a new kind
  // that has no pool here.
  switch (kind) {
    case Kind::flag: return flag;
    case Kind::ticks: return ticks;
    case Kind::character: return character;
    case Kind::object: return object;
    case Kind::sceneObject: return sceneObject;
    case Kind::cameraValue: return cameraValue;
    case Kind::placement: return placement;
    case Kind::dialogue: return dialogue;
    case Kind::screen: return screen;
    case Kind::area: return area;
    case Kind::targetArea: return targetArea;
    case Kind::scene: return scene;
    case Kind::picture: return picture;
    case Kind::zone: return zone;
    case Kind::address: return address;
    case Kind::camera: return camera;
    case Kind::variable: return variable;
    case Kind::variableOrNone: return variableOrNone;
    case Kind::list: return list;
    case Kind::listOrNone: return listOrNone;
    case Kind::stat: return stat;
    case Kind::track: return track;
    case Kind::music: return music;
    case Kind::colour: return colour;
    case Kind::message: return message;
    case Kind::path: return path;
    case Kind::small: return small;
    case Kind::value: return value;
  }
  // Reached only by a value outside the enum; it returns a filled pool because the caller divides
  // by the size.
  return small;
}

// A call of the table: its opcode and what each operand names. The operand
// widths are the instruction table's.
struct CallRow {
  TagOpcode opcode;
  // One kind for each operand of the instruction table's row, in the same order. scriptCode stops
  // at the shorter of the two lists, so a row with too few kinds would give an instruction that
  // lacks operand bytes.
  std::vector<Kind> kinds;
};

using K = Kind;

// The rows the fuzzer can draw, built once at the first call and then shared by reference. A row's
// index is the byte an input holds for it: new rows belong at the end, and the table must not pass
// 256 rows. encode takes the first row with a call's opcode, so each opcode should stand here
// once.
std::vector<CallRow> const& callTable() {
  static std::vector<CallRow> const rows = {
      // Areas and scenes.
      {TagOpcode::SwitchTagArea, {K::targetArea}},
      {TagOpcode::HandleAreasTag, {K::targetArea, K::sceneObject, K::sceneObject}},
      {TagOpcode::StartTagAreaTransition, {K::area}},
      {TagOpcode::ActivateTagAreaScene, {K::sceneObject, K::cameraValue, K::flag}},
      {TagOpcode::LoadTagAreaScene, {K::sceneObject, K::cameraValue, K::flag}},
      {TagOpcode::LoadTagLinkedScene, {K::targetArea, K::scene}},
      {TagOpcode::UnloadTagLinkedScene, {K::targetArea}},
      // The player and the characters.
      {TagOpcode::SwapTagCameraObject, {K::sceneObject, K::cameraValue}},
      {TagOpcode::InitTagCamera, {}},
      {TagOpcode::LoadTagAnimBank, {K::small}},
      {TagOpcode::SwapTagActiveCharacter, {K::character}},
      {TagOpcode::BindSceneObjectToCharacter, {K::character, K::sceneObject, K::cameraValue}},
      {TagOpcode::HandleCharacterPlacementTag, {K::character, K::sceneObject, K::cameraValue}},
      {TagOpcode::ReplaceTagSceneObject, {K::sceneObject, K::cameraValue}},
      {TagOpcode::HandleObjectSelectTag, {K::placement}},
      {TagOpcode::HandleObjectActivateTag, {K::character, K::placement}},
      {TagOpcode::ClearTagActiveObject, {}},
      {TagOpcode::DetachTagCharacterItem, {K::character}},
      {TagOpcode::GotoTagSceneAddress, {K::address}},
      {TagOpcode::ReadTagSelectedObjectId, {K::variable}},
      {TagOpcode::AttachTagSceneChild, {K::placement}},
      {TagOpcode::UnlinkTagSceneObject, {K::placement}},
      {TagOpcode::PlaceTagCharacterInScene, {K::character, K::flag}},
      {TagOpcode::RemoveTagCharacterFromScene, {K::character}},
      {TagOpcode::ReadTagCharacterStatIntoVar, {K::character, K::stat, K::variable}},
      {TagOpcode::AssignTagCharacterStatFromVar, {K::character, K::stat, K::variable}},
      {TagOpcode::GetTagActiveCharacterId, {K::variable}},
      {TagOpcode::PositionTagSceneObject, {K::sceneObject}},
      {TagOpcode::PositionTagObjectAtCharacter, {K::character, K::placement}},
      {TagOpcode::MoveTagCharacterToObject, {K::placement}},
      {TagOpcode::ShowActivePerso, {}},
      {TagOpcode::HideActivePerso, {}},
      {TagOpcode::ResetTagPlayerMovement, {}},
      {TagOpcode::DisableTagCharacterFallReaction, {}},
      {TagOpcode::EnableTagCharacterFallReaction, {}},
      {TagOpcode::EnableTagCharacterLookAt, {K::character}},
      {TagOpcode::DisableTagCharacterLookAt, {K::character}},
      {TagOpcode::PlayTagPlayerTrack, {K::track}},
      {TagOpcode::AwaitTagPlayerTrack, {K::track}},
      // Dialogues, duels and the shooting sequence.
      {TagOpcode::LoadTagDialog, {K::dialogue}},
      {TagOpcode::StartTagDuel, {K::character, K::ticks, K::flag}},
      {TagOpcode::EndTagFight, {K::flag}},
      {TagOpcode::StartTagSpawnSearch, {K::object}},
      {TagOpcode::TriggerTagCharacterAction, {K::character}},
      {TagOpcode::StopTagCharacterShoot, {K::character}},
      {TagOpcode::HandleCharactersCombatTag, {K::character, K::flag, K::path}},
      {TagOpcode::SetTagShootTarget, {K::character, K::character}},
      {TagOpcode::SetTagCombatFlag, {}},
      {TagOpcode::ClearTagCombatFlag, {}},
      {TagOpcode::ResetTagInventory, {}},
      {TagOpcode::ResetTagSpawn, {}},
      // Zones, addresses and objects.
      {TagOpcode::EnableTagZone, {K::zone}},
      {TagOpcode::DisableTagZone, {K::zone}},
      {TagOpcode::EnableTagAddress, {K::address}},
      {TagOpcode::DisableTagAddress, {K::address}},
      {TagOpcode::HandleObjectCheckTag, {K::list, K::object, K::variable}},
      {TagOpcode::AddTaggedObject, {K::list, K::object}},
      {TagOpcode::HandleObjectRemoveTag, {K::list, K::object}},
      {TagOpcode::RemoveTaggedObjectsByFlag, {K::list, K::object}},
      {TagOpcode::MoveTagObjectsBetweenLists, {K::list, K::list, K::variable, K::variableOrNone}},
      {TagOpcode::StoreTagUnreadObjectId, {K::variable}},
      {TagOpcode::SaveTagObjectSnapshot, {}},
      {TagOpcode::RestoreTagObjectSnapshot, {}},
      // Screens, pictures, messages and what the player sees.
      {TagOpcode::ShowTagI2DBitmap, {K::screen, K::listOrNone, K::variableOrNone}},
      {TagOpcode::LoadTagBitmap, {K::picture}},
      {TagOpcode::DisplayTagMessage, {K::message}},
      {TagOpcode::StopTagCutscene, {}},
      {TagOpcode::BeginTagScreenColorFade, {K::colour, K::ticks, K::ticks}},
      {TagOpcode::BeginTagScreenFlash, {K::colour, K::ticks, K::ticks}},
      {TagOpcode::EnableTagScreenFade, {}},
      {TagOpcode::DisableTagScreenFade, {}},
      {TagOpcode::EnableTagPath, {K::path}},
      {TagOpcode::DisableTagPath, {K::path}},
      {TagOpcode::RestoreTagMirrorNode, {}},
      {TagOpcode::SuspendTagMirrorNode, {}},
      {TagOpcode::EnableTagRadar, {}},
      {TagOpcode::DisableTagRadar, {}},
      {TagOpcode::EnableTagRenderBackend1, {}},
      {TagOpcode::EnableTagRenderBackend0, {}},
      {TagOpcode::InsertTagBestTimeAndShowScores, {K::character, K::variable, K::small}},
      // Cameras.
      {TagOpcode::SetTagCameraEntity, {K::camera, K::ticks, K::flag}},
      {TagOpcode::WaitTagCameraEntity, {K::camera, K::ticks, K::flag}},
      {TagOpcode::SetTagCameraSceneWait, {K::camera, K::flag, K::ticks}},
      {TagOpcode::StartTagCameraShake, {K::ticks, K::small}},
      // Sound, speech and music.
      {TagOpcode::PlayTagMusic, {K::music, K::flag, K::flag}},
      {TagOpcode::StartTagMusicVolumeFade, {K::small, K::ticks}},
      {TagOpcode::StartTagSpeechMorph, {K::character, K::small, K::small}},
      {TagOpcode::StopTagSecondaryAudio, {}},
      // The game timer.
      {TagOpcode::ResetTagGameTimer, {}},
      {TagOpcode::SuspendTagGameTimer, {}},
      {TagOpcode::ReactivateTagGameTimer, {}},
      {TagOpcode::SetTagTimerLimitSeconds, {K::ticks}},
      {TagOpcode::SetTagGameTimerFlags, {K::small}},
      {TagOpcode::QueryTagGameTimerElapsed, {K::variable}},
      // A restart of the adventure.
      {TagOpcode::StartTagCinematicScene, {}},
      // The machine's own: a variable set, and a value left on the stack (a
      // condition's answer).
      {TagOpcode::SetTagVariableShort, {K::variable, K::value}},
      {TagOpcode::PushTagConstantInt, {K::value}},
  };
  return rows;
}

vm::TagOpcodeRow const& rowOf(TagOpcode opcode) { return vm::tagOpcodeRow(static_cast<uint8_t>(opcode)); }

// Appends an operand with its low byte first. Bytes above the width are dropped: 0x3060C0 at width
// 'd' becomes C0 60 30 00, but at a two-byte width only C0 60.
void put(std::vector<uint8_t>& out, char width, int32_t value) {
  // Unsigned, so that the shifts work on the plain bit pattern: -1 becomes FF FF at two bytes and
  // FF at one.
  auto const u = static_cast<uint32_t>(value);
  // Every width letter other than 'b' and 'd' counts as two bytes.
  int const bytes = width == 'b' ? 1 : width == 'd' ? 4 : 2;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

// The names are string literals, so the pointer never needs freeing. A place outside the enum,
// like count itself, gives "?" and not null, which lets describe build its string from any Case.
char const* placeName(Place place) {
  switch (place) {
    case Place::areaEntry: return "area entry";
    case Place::dialogueAnswer: return "dialogue answer";
    case Place::dialogueCondition: return "dialogue condition";
    case Place::savePrice: return "save menu price";
    case Place::zone: return "zone";
    case Place::screenResult: return "screen result";
    case Place::duringPicture: return "during a picture";
    case Place::duringScreen: return "during a screen";
    case Place::duringLine: return "during a dialogue line";
    case Place::duringSlider: return "during a slider ride";
    case Place::duringDuel: return "during a duel";
    case Place::duringShooting: return "during a shooting sequence";
    case Place::count: break;
  }
  return "?";
}

// The three option bits give 0 to 7 but there are five screens, so 5, 6 and 7 wrap round to the
// first three. Options 0x18, for example, give 6, then index 1, which is screen 13.
int placeScreen(uint8_t options) {
  return kPlaceScreens[static_cast<std::size_t>((options & kScreenMask) >> kScreenShift) % kPlaceScreens.size()];
}

// Accepts any input, the empty one included, which becomes the area entry with options 0 and no
// calls. The bytes 00 00 02 05 give the area entry and one call of row 2, StartTagAreaTransition;
// its area pool has three values, so 5 picks index 2, which is -1.
Case decode(std::span<uint8_t const> input) {
  Case c;
  std::size_t at = 0;
  // Past the end of the input this yields 0, so a call cut short is completed with the first value
  // of each pool it still needs.
  auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : 0; };
  // The modulo keeps the place below count: with twelve places, byte 14 gives place 2, the
  // dialogue condition.
  c.place = static_cast<Place>(next() % static_cast<uint8_t>(Place::count));
  // Kept whole, with the bits no option uses, so that encode can write the same byte back.
  c.options = next();
  std::vector<CallRow> const& table = callTable();
  // A call starts only while a byte is left to choose its row; its operands may then run past the
  // end. This also stops zeros from filling the script up to kMaxCalls.
  while (at < input.size() && c.calls.size() < kMaxCalls) {
    CallRow const& row = table[next() % table.size()];
    Call call{static_cast<uint8_t>(row.opcode), {}};
    for (Kind kind : row.kinds) {
      std::span<int32_t const> const values = pool(kind);
      // Each operand takes one byte, so a row without operands takes only its row byte.
      call.args.push_back(values[next() % values.size()]);
    }
    c.calls.push_back(std::move(call));
  }
  return c;
}

// Writes the smallest index for each choice, so the result decodes to the same case but need not
// equal the bytes the case came from: 00 00 02 05 comes back as 00 00 02 02. A success holds at
// least the place and options bytes, so an empty result always means failure.
std::vector<uint8_t> encode(Case const& c, std::string* error) {
  // Gives the empty result in every failure; the message is dropped when the caller passed no
  // string for it.
  auto fail = [error](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return std::vector<uint8_t>{};
  };
  if (c.place >= Place::count) return fail("no such place");
  // decode stops after kMaxCalls calls, so a longer script would come back cut.
  if (c.calls.size() > kMaxCalls) return fail("more calls than a script holds");
  std::vector<uint8_t> out{static_cast<uint8_t>(c.place), c.options};
  std::vector<CallRow> const& table = callTable();
  for (Call const& call : c.calls) {
    auto const row = std::find_if(table.begin(), table.end(),
                                  [&](CallRow const& r) { return static_cast<uint8_t>(r.opcode) == call.opcode; });
    // Taken from the instruction table before the row is tested, so that the message can name an
    // opcode the call table lacks.
    std::string const name(vm::tagOpcodeRow(call.opcode).name);
    if (row == table.end()) return fail(name + " is not in the call table");
    // Must come before the operand loop, which indexes kinds by the position of the argument.
    if (row->kinds.size() != call.args.size()) return fail(name + ": wrong argument count");
    out.push_back(static_cast<uint8_t>(row - table.begin()));
    for (std::size_t k = 0; k < call.args.size(); ++k) {
      std::span<int32_t const> const values = pool(row->kinds[k]);
      // Should two constants of a pool be equal, the first index is written, and it decodes to the
      // same value.
      auto const found = std::find(values.begin(), values.end(), call.args[k]);
      if (found == values.end()) return fail(name + ": value " + std::to_string(call.args[k]) + " cannot be drawn");
      out.push_back(static_cast<uint8_t>(found - values.begin()));
    }
  }
  return out;
}

// Lays the calls out one after another, each an opcode byte and then its operands at the widths of
// the instruction table. The run leaves the end out where it puts the calls inside area 0's entry
// script, and asks for it where the code is a script of its own, as for a zone or a dialogue's
// answer.
std::vector<uint8_t> scriptCode(Case const& c, bool withEnd) {
  std::vector<uint8_t> code;
  for (Call const& call : c.calls) {
    vm::TagOpcodeRow const& row = vm::tagOpcodeRow(call.opcode);
    code.push_back(call.opcode);
    // Bounded by both lists, so a hand-made call with too few or too many arguments is not read
    // out of range; encode refuses such a call, this does not.
    for (std::size_t k = 0; k < row.operands.size() && k < call.args.size(); ++k) {
      put(code, row.operands[k], call.args[k]);
    }
  }
  if (withEnd) code.push_back(static_cast<uint8_t>(TagOpcode::EndTagScriptBlock));
  return code;
}

// Works for a case that encode would refuse, since the names come from the instruction table and
// not from the call table. A case without calls ends at the colon, as in "area entry [00]:".
std::string describe(Case const& c) {
  std::string text = placeName(c.place);
  // The text takes six characters and its terminator, as one byte prints as two hex digits.
  char options[16];
  std::snprintf(options, sizeof options, " [%02x]:", c.options);
  text += options;
  for (Call const& call : c.calls) {
    text += ' ';
    text += rowOf(static_cast<TagOpcode>(call.opcode)).name;
    text += '(';
    for (std::size_t k = 0; k < call.args.size(); ++k) {
      if (k != 0) text += ',';
      // Arguments print as signed decimals, colours too: 0x3060C0 shows as 3170496.
      text += std::to_string(call.args[k]);
    }
    text += ')';
  }
  return text;
}

}  // namespace zalvern::testing::session_script
