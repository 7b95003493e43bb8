// The character host calls of the Tag bytecode.

#include "game/loop/game_tag_characters.h"

#include <string>

#include "formats/ctl_file.h"
#include "formats/game_files.h"
#include "formats/scene_records.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scene/scene_objects.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {

namespace {

using vm::TagOpcode;

// Used for numbers in failure texts. Taking long long lets signed and unsigned slots, ids and
// indexes go through the same helper.
std::string tagNumber(long long value) { return std::to_string(value); }

// Valid slots run from 0 to kSlotCount - 1, so the -1 that stands for no character is refused
// here.
bool inPool(int slot) { return slot >= 0 && slot < PersoSystem::kSlotCount; }

// Stores the low byte first and keeps only 16 bits: 300 (0x012C) becomes 2C 01, and -1 becomes FF
// FF. The size of the row is not tested here, so callers compare it with kRowWithHeldObject first.
void putHeldObject(std::span<uint8_t> row, int value) {
  row[GameTagCharacters::kHeldObjectOffset] = static_cast<uint8_t>(value & 0xFF);
  row[GameTagCharacters::kHeldObjectOffset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
// The bytes FF FF combine to 65535, and the cast turns that into the -1 which putHeldObject stored
// for empty hands.
int16_t heldObject(std::span<uint8_t const> row) {
  return static_cast<int16_t>(row[GameTagCharacters::kHeldObjectOffset] |
                              (row[GameTagCharacters::kHeldObjectOffset + 1] << 8));
}
// 272 bytes, the smallest row that holds both bytes of the field. The empty span given for a
// missing record fails the same comparison, so one test covers both cases.
constexpr std::size_t kRowWithHeldObject = GameTagCharacters::kHeldObjectOffset + 2;
// The move group a dialogue's listener walks.
constexpr int kDialogueGroup = 400;

}  // namespace

// Gives null both for a slot without a Perso and for one that is marked free, so callers need a
// single test. The slot number is passed on as it is, -1 included.
Perso* GameTagCharacters::loadedPerso(int slot) {
  Perso* p = persos_.perso(slot);
  return p != nullptr && p->state != Perso::kFree ? p : nullptr;
}

// The result is also empty when the call has no context at all.
vm::TagContextRef GameTagCharacters::waitingOf(vm::TagHostCall const& call) {
  if (call.context == nullptr || call.context->runsAtOnce) return {};
  return {call.context->slot, call.context->generation};
}

int GameTagCharacters::callerArea(vm::TagHostCall const& call) const {
  return call.context != nullptr ? slots_.areaOf(call.context->ownerKind) : -1;
}

// Unlike callerArea, which gives -1, this falls back to the current scene slot when the call has
// no context, so that a character placement can still be looked up.
int GameTagCharacters::callerSceneSlot(vm::TagHostCall const& call) const {
  return call.context != nullptr ? call.context->ownerKind : slots_.currentSlot();
}

// The request is shared state in the updater's globals. Callers fill in its fields first, because
// the host gets it as it stands at this moment; without a host it stays filled in but is not sent.
void GameTagCharacters::sendCameraRequest() {
  CameraRequest& request = updater_.globals.cameraRequest;
  if (updater_.globals.host != nullptr) updater_.globals.host->SetCameraMode(request);
}

// Turns the call id into one operation and hands it the arguments by position. Several operations
// treat a missing character or object as success with nothing done; a Failure carries the
// operation's name or the file path. An id without a case is a Failure too.
Result<bool> GameTagCharacters::hostCall(vm::TagHostCall const& call) {
  auto const& a = call.args;
  switch (static_cast<TagOpcode>(call.callId)) {
    case TagOpcode::SwapTagCameraObject:
      return swapSceneObject(call, "SwapTagCameraObject", persos_.controlledSlot(), a[0], a[1], waitingOf(call));
    case TagOpcode::InitTagCamera:
      // The result is dropped on purpose: a controlled slot without a loaded character leaves the
      // camera as it is, and the opcode still succeeds.
      if (persos_.controlledSlot() != -1) activateCharacter(persos_.controlledSlot());
      return true;
    case TagOpcode::SwapTagActiveCharacter: return SwapTagActiveCharacter(call, a[0]);
    case TagOpcode::BindSceneObjectToCharacter:
    case TagOpcode::HandleCharacterPlacementTag: {
      // Both opcodes resolve the character and swap in the same way. They differ in the error name
      // and in the waiting script: a bind passes none, while a placement passes the caller.
      bool const bind = call.callId == static_cast<uint16_t>(TagOpcode::BindSceneObjectToCharacter);
      char const* name = bind ? "BindSceneObjectToCharacter" : "HandleCharacterPlacementTag";
      auto const slot = slots_.characterSlot(a[0], callerArea(call));
      if (!slot.ok()) return Failure{std::string(name) + ": " + slot.error()};
      return swapSceneObject(call, name, slot.value(), a[1], a[2], bind ? vm::TagContextRef{} : waitingOf(call));
    }
    case TagOpcode::HandleObjectSelectTag: return HandleObjectSelectTag(call, a[0]);
    case TagOpcode::HandleObjectActivateTag: return HandleObjectActivateTag(call, a[0], a[1]);
    case TagOpcode::ClearTagActiveObject: return ClearTagActiveObject(call);
    case TagOpcode::DetachTagCharacterItem: return DetachTagCharacterItem(call, a[0]);
    case TagOpcode::GotoTagSceneAddress: return GotoTagSceneAddress(a[0]);
    case TagOpcode::ReadTagSelectedObjectId: {
      Perso const* p = loadedPerso(persos_.controlledSlot());
      int value = -1;
      // Only carried slots 0 to 49 are turned into an id. Empty hands or no loaded player store
      // -1, so the script's variable does not keep an older id.
      if (p != nullptr && p->carriedObject >= 0 && p->carriedObject < 50) value = slots_.objectIdOfSlot(p->carriedObject);
      if (!state_.setVariable(a[0], value)) {
        return Failure{"ReadTagSelectedObjectId: variable " + tagNumber(a[0]) + " out of the state"};
      }
      return true;
    }
    case TagOpcode::AttachTagSceneChild: return linkPlacement(call, a[0], true);
    case TagOpcode::UnlinkTagSceneObject: return linkPlacement(call, a[0], false);
    case TagOpcode::PlaceTagCharacterInScene: return PlaceTagCharacterInScene(call, a[0], a[1]);
    case TagOpcode::RemoveTagCharacterFromScene: return RemoveTagCharacterFromScene(call, a[0]);
    case TagOpcode::ReadTagCharacterStatIntoVar: return ReadTagCharacterStatIntoVar(a[0], a[1], a[2]);
    // The same swap on the controlled character as SwapTagCameraObject, but with an empty
    // reference, so the calling script is not registered as waiting for the object.
    case TagOpcode::ReplaceTagSceneObject:
      return swapSceneObject(call, "ReplaceTagSceneObject", persos_.controlledSlot(), a[0], a[1], {});
    case TagOpcode::GetTagActiveCharacterId: {
      int const controlled = persos_.controlledSlot();
      int const value = controlled == -1 ? -1 : slots_.characterIdOfSlot(controlled);
      if (!state_.setVariable(a[0], value)) {
        return Failure{"GetTagActiveCharacterId: variable " + tagNumber(a[0]) + " out of the state"};
      }
      return true;
    }
    case TagOpcode::AssignTagCharacterStatFromVar: return AssignTagCharacterStatFromVar(a[0], a[1], a[2]);
    case TagOpcode::PositionTagObjectAtCharacter: return PositionTagObjectAtCharacter(call, a[0], a[1]);
    case TagOpcode::ShowActivePerso: return SetPersoVisibility(true);
    case TagOpcode::HideActivePerso: return SetPersoVisibility(false);
    case TagOpcode::ResetTagPlayerMovement: {
      int const controlled = persos_.controlledSlot();
      if (loadedPerso(controlled) == nullptr) return Failure{"ResetTagPlayerMovement: no player"};
      persos_.resetMovement(controlled);
      // Runs after the reset, so that the fall state is cleared and the floor is looked up again
      // for the controlled character.
      landControlled();
      return true;
    }
    case TagOpcode::DisableTagCharacterFallReaction: updater_.fallSuppressed = true; return true;
    case TagOpcode::EnableTagCharacterFallReaction: updater_.fallSuppressed = false; return true;
    case TagOpcode::EnableTagCharacterLookAt:
    case TagOpcode::DisableTagCharacterLookAt: {
      auto const slot = slots_.characterSlot(a[0], callerArea(call));
      if (!slot.ok()) return Failure{"EnableTagCharacterLookAt: " + slot.error()};
      if (Perso* p = persos_.perso(slot.value())) {
        bool const enable = call.callId == static_cast<uint16_t>(TagOpcode::EnableTagCharacterLookAt);
        // The target is a character slot, not a character id, and it is the slot controlled at the
        // time of this call. -1 turns looking off, which is also what enabling stores when nobody
        // is controlled.
        p->lookAtTarget = enable ? persos_.controlledSlot() : -1;
      }
      return true;
    }
    default: return Failure{"TagCharacters: unknown opcode"};
  }
}

// Runs the swap first and touches the camera only if it succeeded and the object has camera
// editing in the caller's area. The name is used only in the failure text, since several opcodes
// share this path.
Result<bool> GameTagCharacters::swapSceneObject(vm::TagHostCall const& call, char const* name, int slot, int objectId,
                                                int cameraValue, vm::TagContextRef waiting) {
  int const area = callerArea(call);
  // Object ids are 16 bits wide here, so an argument of 65535 arrives as -1.
  auto const id = static_cast<int16_t>(objectId);
  if (!persos_.swapSceneObject(slot, id, area, waiting)) {
    // The swap itself answers only true or false, so the latest warning of the character system
    // serves as the reason.
    std::string const reason = persos_.warnings().empty() ? "SwapSceneObject failed" : persos_.warnings().back();
    return Failure{std::string(name) + ": " + reason};
  }
  if (slots_.hooks().objectHasCameraEditing(id, area)) {
    CameraRequest& request = updater_.globals.cameraRequest;
    // Bit 15 of the value asks for no travel time: 0x8001 gives 0.0, while 30 gives 30.0. Once bit
    // 15 is known to be clear, the 16-bit cast only drops higher bits, so the time lies between 0
    // and 32767.
    request.travelTime = (cameraValue & 0x8000) != 0 ? 0.0f : static_cast<float>(static_cast<int16_t>(cameraValue));
    request.travelKind = 1;
    request.sceneEntry = -1;
    request.mode = 13;
    sendCameraRequest();
  }
  return true;
}

// Control does not change here; only the shared camera request is rewritten and sent. The eye and
// the target get the same slot, and a travel time of 0 replaces whatever an earlier swap left in
// the request.
bool GameTagCharacters::activateCharacter(int slot) {
  if (!inPool(slot) || loadedPerso(slot) == nullptr) return false;
  CameraRequest& request = updater_.globals.cameraRequest;
  request.mode = 0;
  request.eyeSlot = slot;
  request.targetSlot = slot;
  request.travelTime = 0.0f;
  request.sceneEntry = -1;
  sendCameraRequest();
  return true;
}

// Bank 1 takes its file name from text81 and bank 2 from text90; any other number falls back to
// animationSet. The file is read and then parsed, and a failure in either step carries the path.
// The character itself is not touched.
Result<std::shared_ptr<formats::CtlFile const>> GameTagCharacters::readControlFile(formats::CharacterRecord const& record,
                                                                                   int bank) {
  std::string const& name = bank == 1 ? record.text81 : bank == 2 ? record.text90 : record.animationSet;
  std::string const path = "ANIMS/" + name + ".CTL";
  auto bytes = files_.read(path);
  if (!bytes.ok()) return Failure{path + ": " + bytes.error()};
  auto parsed = formats::parseCtlFile(bytes.value());
  if (!parsed.ok()) return Failure{path + ": " + parsed.error()};
  return std::make_shared<formats::CtlFile const>(std::move(parsed).value());
}

Result<bool> GameTagCharacters::LoadTagCharacterModelBank(unsigned slot) {
  // The slot is unsigned, so a -1 passed by a caller becomes a huge number and is refused by this
  // one comparison.
  if (slot >= static_cast<unsigned>(PersoSystem::kSlotCount)) {
    return Failure{"LoadTagCharacterModelBank: slot " + tagNumber(slot) + " out of the table"};
  }
  int const n = static_cast<int>(slot);
  // A slot without an id (-1) takes id -1's record: the active character's.
  int const id = slots_.characterIdOfSlot(n);
  formats::CharacterRecord const* record = persos_.findCharacterRecord(id);
  if (record == nullptr) {
    return Failure{"LoadTagCharacterModelBank: record of character " + tagNumber(id) + " not found"};
  }
  Perso* p = loadedPerso(n);
  // The record is checked before this, so an unknown character fails even when its slot is free,
  // while a known one that is not loaded counts as success.
  if (p == nullptr) return true;
  std::string const path = "ANIMS/" + record->animationSet + ".CTL";
  // Read before anything of the character is taken down: a missing or malformed file returns with
  // the old control still in place.
  auto file = readControlFile(*record, 0);
  if (!file.ok()) return failureOf(file);
  // The old control and its host are dropped and the restart count cleared before the new graph is
  // installed, so nothing of the previous motion graph carries over.
  p->control.reset();
  p->controlHost.reset();
  p->restartCount = 0;
  p->controlMode = Perso::kModeControlFile;
  persos_.activate(n);
  // By now the old control is gone and the slot has been activated, so this failure, unlike the
  // earlier ones, does not leave the character as it was.
  if (!updater_.installControl(n, std::move(file).value(), true)) {
    return Failure{path + ": motion graph has no start move"};
  }
  return true;
}

// Swaps the motion graph without changing who is controlled. The controlled character gets a
// running control at once; another one only receives the file. An empty slot is a success with
// nothing done.
Result<bool> GameTagCharacters::LoadPersoAnimBank(int slot, int bank) {
  Perso* p = loadedPerso(slot);
  if (!inPool(slot) || p == nullptr) return true;
  int const id = slots_.characterIdOfSlot(slot);
  formats::CharacterRecord const* record = persos_.findCharacterRecord(id);
  if (record == nullptr) return Failure{"LoadPersoAnimBank: record of character " + tagNumber(id) + " not found"};
  std::string const& name = bank == 1 ? record->text81 : bank == 2 ? record->text90 : record->animationSet;
  std::string const path = "ANIMS/" + name + ".CTL";
  // Read first, so that a failure returns before the script object is released or the old control
  // is dropped.
  auto file = readControlFile(*record, bank);
  if (!file.ok()) return failureOf(file);
  persos_.releaseScriptObject(slot);
  // A character that a take holds (a dialogue whose answer started a duel)
  // stays held with its new graph: the take's end gives back its mode.
  bool const held = !p->takes.empty();
  // Saved here because the mode may be overwritten just below, while a held character must come
  // out of the reload in the mode it had.
  int32_t const heldMode = p->controlMode;
  if (p->ctlFile) p->controlMode = Perso::kModeNone;
  p->control.reset();
  p->controlHost.reset();
  p->restartCount = 0;
  if (slot == persos_.controlledSlot()) {
    if (!updater_.installControl(slot, std::move(file).value(), true)) {
      return Failure{path + ": motion graph has no start move"};
    }
  } else {
    // A character that is not controlled keeps just the parsed file. Its control was reset above
    // and none is built here, so its control slot goes to -1.
    p->ctlFile = std::move(file).value();
    p->controlSlot = -1;
  }
  p->controlMode = held ? heldMode : Perso::kModeControlFile;
  // In a dialogue, the new graph listens as the old one did.
  if (held && ControlTakes::holdingMode(TakeKind::dialogue, heldMode)) startPersoMoveGroup(*p, kDialogueGroup);
  return true;
}

// Drawing is not affected: true holds the control's input and disables it, false releases and
// enables it. Whether the controlled model is drawn is switched by the place and remove operations
// when they get id -1.
Result<bool> GameTagCharacters::SetPersoVisibility(bool shown) {
  int const controlled = persos_.controlledSlot();
  Perso* p = persos_.perso(controlled);
  if (p == nullptr) return true;
  if (!p->control) return Failure{"SetPersoVisibility: player " + tagNumber(controlled) + " has no control slot"};
  p->control->setInputHeld(shown);
  p->control->setInputEnabled(!shown);
  return true;
}

// Trades roles through the target's placement row. If character 5 in slot 2 is controlled and 9 is
// asked for, whose row holds slot 4, the row ends up as character 5 in slot 2, and slot 4 becomes
// the controlled one. All lookups come before the first change, so a character that is not placed
// or not loaded leaves the control alone.
Result<bool> GameTagCharacters::SwapTagActiveCharacter(vm::TagHostCall const& call, int characterId) {
  int const currentSlot = persos_.controlledSlot();
  int const currentId = currentSlot == -1 ? -1 : slots_.characterIdOfSlot(currentSlot);
  // Asking for the character already in control succeeds without reloading its model bank or
  // moving the camera.
  if (characterId == currentId) return true;
  int const sceneSlot = callerSceneSlot(call);
  formats::CharacterPlacement const* row = slots_.findCharacterPlacement(sceneSlot, characterId);
  if (row == nullptr) {
    return Failure{"SwapTagActiveCharacter: character " + tagNumber(characterId) + " not in the entries of scene " +
                   tagNumber(sceneSlot)};
  }
  // Copied because the row's slot is overwritten further down; reading it after that would give
  // the character that lost control.
  int const target = row->slot;
  Perso* p = loadedPerso(target);
  if (!inPool(target) || p == nullptr) {
    return Failure{"SwapTagActiveCharacter: character " + tagNumber(characterId) + " is not loaded (slot " +
                   tagNumber(target) + ")"};
  }
  // The target's own place is noted before control changes hands and set again afterwards, so it
  // takes over where it already stands.
  math::Vec3 const position = p->position;
  float const heading = p->angles[1];
  if (currentSlot != -1) {
    row->characterId = static_cast<int16_t>(currentId);
    // The old character gives up control, and the updater's player pointer is cleared, before the
    // new one is set up, so the pointer does not go on naming the old player in between.
    persos_.activate(-1);
    updater_.player.player = nullptr;
  }
  // The row now describes the character that gave up control.
  row->slot = static_cast<int16_t>(currentSlot);
  persos_.setPosition(target, position, heading);
  persos_.placeInScene(target);
  auto loaded = LoadTagCharacterModelBank(static_cast<unsigned>(target));
  if (!loaded.ok()) return loaded;
  activateCharacter(target);
  // Compared as 16-bit ids. If the scenario state already describes this character, its row and
  // texts are not copied over again.
  if (characterId == static_cast<int16_t>(state_.activeCharacterId())) return true;
  formats::CharacterRecord const* record = persos_.findCharacterRecord(characterId);
  if (record == nullptr) return true;
  // A text the record does not have leaves the one the state holds.
  if (!state_.storeActiveCharacter(record->row, record->rawText1, record->hasText1(), record->rawText2,
                                   record->hasText2())) {
    return Failure{"SwapTagActiveCharacter: record texts of character " + tagNumber(characterId) +
                   " too long for the scenario state"};
  }
  return true;
}

// Only attaches the object to the controlled character; the held object in the character's row is
// not written, unlike in HandleObjectActivateTag. An unknown placement, an object without a slot
// or a missing player is passed over as success.
Result<bool> GameTagCharacters::HandleObjectSelectTag(vm::TagHostCall const& call, int placementId) {
  if (objects_ == nullptr) return true;
  formats::ObjectPlacement const* placement = slots_.findPlacement(callerArea(call), placementId);
  Perso* p = loadedPerso(persos_.controlledSlot());
  if (placement != nullptr && placement->slot != -1 && p != nullptr) objects_->attachToCharacter(*p, placement->slot);
  return true;
}

// Records the object in the character's row and, where both are loaded, also puts it in the
// character's hands. The row is written even if the character or the object has no slot, so the
// possession does not depend on what is loaded.
Result<bool> GameTagCharacters::HandleObjectActivateTag(vm::TagHostCall const& call, int characterId, int placementId) {
  if (objects_ == nullptr) return true;
  int const area = callerArea(call);
  auto const found = slots_.characterSlot(characterId, area);
  // A failed lookup only means that the character has no slot.
  int const slot = found.ok() ? found.value() : -1;
  formats::ObjectPlacement const* placement = slots_.findPlacement(area, placementId);
  // Id -1 names the active character, whose row is the scenario state's.
  std::span<uint8_t> const row = persos_.editableCharacterRow(characterId);
  if (row.size() < kRowWithHeldObject) {
    return Failure{"HandleObjectActivateTag: no record for character " + tagNumber(characterId)};
  }
  // A repeated call for the same object ends here and does not attach it twice. The id is cut to
  // 16 bits because the row keeps no more than that.
  if (heldObject(row) == static_cast<int16_t>(placementId)) return true;
  if (placement != nullptr && placement->slot != -1) {
    if (Perso* p = loadedPerso(slot)) objects_->attachToCharacter(*p, placement->slot);
  }
  putHeldObject(row, placementId);
  return true;
}

// Takes the object from the controlled character in one of two ways. If bit 0 of its placement
// state is set, the object keeps its slot id and is unlinked from the scene; otherwise the slot
// gives up its id. Either way the row then holds -1.
Result<bool> GameTagCharacters::ClearTagActiveObject(vm::TagHostCall const& call) {
  if (objects_ == nullptr) return true;
  int const controlled = persos_.controlledSlot();
  Perso* p = loadedPerso(controlled);
  if (p == nullptr || p->carriedObject == -1) return true;
  // Kept in a local because the slot number is still needed after the detach, when the character
  // no longer holds the object.
  int const carried = p->carriedObject;
  formats::ObjectPlacement const* placement = slots_.findPlacementBySlot(callerArea(call), carried);
  // An object without a placement is given an empty Failure so that it takes the same branch as an
  // unreadable state. The text is not shown to anyone.
  auto const placementState =
      placement != nullptr ? state_.placementState(static_cast<unsigned>(placement->placementIndex))
                           : Result<int>(Failure{""});
  if (placementState.ok() && (placementState.value() & 1) != 0) {
    objects_->detachFromCharacter(*p, false);
    // Clears bit 1 and keeps bit 0, so a state of 3 becomes 1, in step with the unlink that
    // follows.
    state_.setPlacementState(static_cast<unsigned>(placement->placementIndex), placementState.value() & ~2);
    objects_->unlinkFromScene(carried);
  } else {
    slots_.setObjectIdOfSlot(carried, -1);
    objects_->detachFromCharacter(*p, true);
  }
  std::span<uint8_t> const row = persos_.editableCharacterRow(slots_.characterIdOfSlot(controlled));
  if (row.size() >= kRowWithHeldObject) putHeldObject(row, -1);
  return true;
}

// Takes the object from any character, not just the controlled one, and sets its row to -1. Unlike
// ClearTagActiveObject it leaves the placement state and the object slot's id alone.
Result<bool> GameTagCharacters::DetachTagCharacterItem(vm::TagHostCall const& call, int characterId) {
  if (objects_ == nullptr) return true;
  auto const found = slots_.characterSlot(characterId, callerArea(call));
  if (!found.ok()) return Failure{"DetachTagCharacterItem: " + found.error()};
  Perso* p = loadedPerso(found.value());
  // With nothing in hand the call succeeds and the row stays as it is.
  if (p == nullptr || p->carriedObject < 0 || p->carriedObject >= SceneObjects::kSlotCount) return true;
  objects_->detachFromCharacter(*p, false);
  std::span<uint8_t> const row = persos_.editableCharacterRow(slots_.characterIdOfSlot(found.value()));
  if (row.size() < kRowWithHeldObject) {
    return Failure{"DetachTagCharacterItem: no record for character " + tagNumber(characterId)};
  }
  putHeldObject(row, -1);
  return true;
}

// Works on a 2-bit state per placement: bit 0 must be set for the call to do anything, and bit 1
// follows whether the object is linked into the scene. Attaching turns 1 into 3 and unlinking
// turns 3 into 1. A placement that does not exist is an error only when attaching.
Result<bool> GameTagCharacters::linkPlacement(vm::TagHostCall const& call, int placementId, bool attach) {
  if (objects_ == nullptr) return true;
  std::string const name = attach ? "AttachTagSceneChild" : "UnlinkTagSceneObject";
  int const area = callerArea(call);
  formats::ObjectPlacement const* placement = slots_.findPlacement(area, placementId);
  if (placement == nullptr) {
    if (!attach) return true;
    return Failure{name + ": object " + tagNumber(placementId) + " not in the placements of area " + tagNumber(area)};
  }
  auto const index = static_cast<unsigned>(placement->placementIndex);
  auto const current = state_.placementState(index);
  if (!current.ok()) {
    return Failure{name + ": 2-bit field " + tagNumber(placement->placementIndex) + " out of the state"};
  }
  // Tested before the slot, so a placement with bit 0 clear succeeds even when its object is not
  // loaded.
  if ((current.value() & 1) == 0) return true;
  if (placement->slot < 0 || placement->slot >= SceneObjects::kSlotCount) {
    return Failure{name + ": object " + tagNumber(placementId) + " has no loaded record (slot " +
                   tagNumber(placement->slot) + ")"};
  }
  if (attach) {
    // Changed only after all checks have passed, together with the scene link, so that the stored
    // state and the scene agree.
    state_.setPlacementState(index, current.value() | 2);
    objects_->linkToScene(placement->slot);
  } else {
    state_.setPlacementState(index, current.value() & ~2);
    objects_->unlinkFromScene(placement->slot);
  }
  return true;
}

// Finds the character by scanning the slots for its id; the first match wins. The object comes
// from a placement field, not from a placement id as in the neighbouring operations.
Result<bool> GameTagCharacters::PositionTagObjectAtCharacter(vm::TagHostCall const& call, int characterId, int key) {
  int slot = -1;
  // Slots without a character also report -1, so searching for that id would match an empty slot.
  if (characterId != -1) {
    for (int i = 0; i < PersoSystem::kSlotCount && slot == -1; ++i) {
      if (slots_.characterIdOfSlot(i) == characterId) slot = i;
    }
  }
  if (slot == -1) return Failure{"PositionTagObjectAtCharacter: character " + tagNumber(characterId) + " has no slot"};
  int const area = callerArea(call);
  formats::ObjectPlacement const* placement = slots_.findPlacementByField(area, static_cast<int16_t>(key));
  if (placement == nullptr) {
    return Failure{"PositionTagObjectAtCharacter: no placement with field " + tagNumber(key) + " in area " + tagNumber(area)};
  }
  // Comes after the lookups, so an unknown character or key is reported even while no scene
  // objects exist.
  if (objects_ == nullptr) return true;
  if (placement->slot < 0 || placement->slot >= SceneObjects::kSlotCount) {
    return Failure{"PositionTagObjectAtCharacter: placement has no loaded record (slot " + tagNumber(placement->slot) +
                   ")"};
  }
  Perso const& p = *persos_.perso(slot);
  // Sets the object's height from the top of the character's bounds, less the object's own offset:
  // a position of 10, a top of 180 and an offset of 20 give 170. The sum is made in double and
  // rounded to float once.
  double const y = static_cast<double>(p.position[1]) + static_cast<double>(p.boundsMaxY) -
                   static_cast<double>(objects_->objectHeightOffset(placement->slot));
  objects_->setObjectPose(placement->slot, {p.position[0], static_cast<float>(y), p.position[2]}, {0.0f, 0.0f, 0.0f});
  return true;
}

// Id -1 means the controlled character and only makes its model render again. Any other id needs a
// row in the caller's scene: the character enters the scene, its placed bit is set, and the row's
// position and heading are applied if withPosition is not 0.
Result<bool> GameTagCharacters::PlaceTagCharacterInScene(vm::TagHostCall const& call, int characterId,
                                                         int withPosition) {
  if (characterId == -1) {
    if (persos_.controlledSlot() != -1) persos_.setModelSkipsRender(persos_.controlledSlot(), false);
    return true;
  }
  int const sceneSlot = callerSceneSlot(call);
  formats::CharacterPlacement const* row = slots_.findCharacterPlacement(sceneSlot, characterId);
  if (row == nullptr) {
    return Failure{"PlaceTagCharacterInScene: character " + tagNumber(characterId) + " not in the entries of scene " +
                   tagNumber(sceneSlot)};
  }
  // A listed character without a slot is not an error, but its placed bit stays unchanged as well.
  if (row->slot == -1) return true;
  if (!inPool(row->slot)) {
    return Failure{"PlaceTagCharacterInScene: character slot " + tagNumber(row->slot) + " out of the table"};
  }
  persos_.placeInScene(row->slot);
  state_.setCharacterPlaced(row->placedBit, 1);
  if (withPosition != 0) {
    persos_.setPosition(row->slot,
                        {static_cast<float>(row->position[0]), static_cast<float>(row->position[1]),
                         static_cast<float>(row->position[2])},
                        static_cast<float>(row->heading));
  }
  return true;
}

// The reverse of PlaceTagCharacterInScene: id -1 only stops the controlled model from rendering,
// other ids leave the scene and have their placed bit cleared. Here a character without a row
// counts as success, since there is nothing to remove.
Result<bool> GameTagCharacters::RemoveTagCharacterFromScene(vm::TagHostCall const& call, int characterId) {
  if (characterId == -1) {
    if (persos_.controlledSlot() != -1) persos_.setModelSkipsRender(persos_.controlledSlot(), true);
    return true;
  }
  formats::CharacterPlacement const* row = slots_.findCharacterPlacement(callerSceneSlot(call), characterId);
  if (row == nullptr || row->slot == -1) return true;
  if (!inPool(row->slot)) {
    return Failure{"RemoveTagCharacterFromScene: character slot " + tagNumber(row->slot) + " out of the table"};
  }
  persos_.removeFromScene(row->slot);
  state_.setCharacterPlaced(row->placedBit, 0);
  return true;
}

Result<bool> GameTagCharacters::GotoTagSceneAddress(int addressId) {
  formats::ScenePoint const* address = slots_.findAddress(addressId);
  if (address == nullptr) return Failure{"GotoTagSceneAddress: address " + tagNumber(addressId) + " not found"};
  int const controlled = persos_.controlledSlot();
  if (loadedPerso(controlled) == nullptr) return Failure{"GotoTagSceneAddress: no player"};
  persos_.standAt(controlled,
                  {static_cast<float>(address->position[0]), static_cast<float>(address->position[1]),
                   static_cast<float>(address->position[2])},
                  static_cast<float>(address->angle));
  // Must follow standAt, because the floor is searched for at the character's current position.
  landControlled();
  return true;
}

// Without physics only the fall state is cleared and the floor stays as it was.
void GameTagCharacters::landControlled() {
  Perso* p = persos_.controlled();
  if (p == nullptr) return;
  p->fallState = 0;
  if (updater_.physics != nullptr) {
    FloorProbe floor;
    // The floor is kept in the character's record; the answer itself is not needed.
    (void)updater_.physics->findFloor(*p, floor);
  }
}

}  // namespace zalvern::game
