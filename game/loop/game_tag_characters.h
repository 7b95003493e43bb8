#pragma once
// The game's Tag character operations: the scenario places and removes
// characters, hands control from one character to another, moves the
// controlled one, lets characters take and drop scene objects and swaps scene
// objects with them; it reads and writes the statistics kept in a character's
// 276-byte row (the scenario state's copy for the active character, so that
// they are saved with the game). It owns nothing but its hook: everything it
// changes belongs to the session.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/result.h"
#include "formats/scenario_state.h"
#include "game/scenario/tag_characters.h"

namespace zalvern {
class GameFiles;
}  // namespace zalvern

namespace zalvern::formats {
struct CharacterRecord;
struct CtlFile;
}  // namespace zalvern::formats

namespace zalvern::game {

class CharacterUpdater;
class PersoSystem;
class SceneHooks;
class SceneObjects;
class SceneSlotServices;
struct Perso;

class GameTagCharacters : public TagCharacters {
 public:
  // Row offsets of the fields the operations use.
  static constexpr std::size_t kHeldObjectOffset = 270;
  static constexpr std::size_t kHealthOffset = 170;

  // One row of the statistics read straight from the row; type 0 s16, 1 u16,
  // 2 s32.
  struct StatField {
    int stat = 0;
    std::size_t offset = 0;
    int type = 0;
  };
  static std::array<StatField, 24> const CharacterStatTable;

  GameTagCharacters(GameFiles const& files, SceneSlotServices& slots, SceneHooks* sceneGraph, PersoSystem& persos,
                    CharacterUpdater& updater, formats::ScenarioState& state)
      : files_(files), slots_(slots), sceneGraph_(sceneGraph), persos_(persos), updater_(updater), state_(state) {}

  // Set by the session once the scene objects exist; the object operations
  // do nothing while it is null.
  void setSceneObjects(SceneObjects* objects) { objects_ = objects; }

  Result<bool> hostCall(vm::TagHostCall const& call) override;

  // Points the camera at a loaded character; false for a slot outside the
  // pool or without a character.
  bool activateCharacter(int slot);
  // Loads the character's first control file and makes it the controlled one.
  Result<bool> LoadTagCharacterModelBank(unsigned slot);
  // Reloads control file 0, 1 or 2 of a loaded character.
  Result<bool> LoadPersoAnimBank(int slot, int bank) override;
  // Shows (true) or hides the controlled character from its control's input.
  Result<bool> SetPersoVisibility(bool shown);

  // Statistics.
  Result<int> GetCharacterStat(int slot, int stat, int index) override;
  Result<bool> SetCharacterStat(int slot, int stat, unsigned value) override;
  Result<std::array<int16_t, 3>> getWeaponStats(int slot, int weapon) override;
  std::string characterText(int slot, int field) override;
  void applyObjectToCharacter(int slot, int objectFlags, int16_t objectType, int16_t objectKind, int16_t amount,
                              int16_t weaponAmount) override;
  Result<bool> ReadTagCharacterStatIntoVar(int characterId, int stat, int variable);
  Result<bool> AssignTagCharacterStatFromVar(int characterId, int stat, int variable);

 private:
  Result<bool> swapSceneObject(vm::TagHostCall const& call, char const* name, int slot, int objectId, int cameraValue,
                               vm::TagContextRef waiting);
  Result<bool> SwapTagActiveCharacter(vm::TagHostCall const& call, int characterId);
  Result<bool> HandleObjectSelectTag(vm::TagHostCall const& call, int placementId);
  Result<bool> HandleObjectActivateTag(vm::TagHostCall const& call, int characterId, int placementId);
  Result<bool> ClearTagActiveObject(vm::TagHostCall const& call);
  Result<bool> DetachTagCharacterItem(vm::TagHostCall const& call, int characterId);
  // AttachTagSceneChild (attach) and UnlinkTagSceneObject.
  Result<bool> linkPlacement(vm::TagHostCall const& call, int placementId, bool attach);
  Result<bool> PositionTagObjectAtCharacter(vm::TagHostCall const& call, int characterId, int key);
  Result<bool> PlaceTagCharacterInScene(vm::TagHostCall const& call, int characterId, int withPosition);
  Result<bool> RemoveTagCharacterFromScene(vm::TagHostCall const& call, int characterId);
  Result<bool> GotoTagSceneAddress(int addressId);
  // After a teleport: no fall, and the floor under the controlled character.
  void landControlled();

  Result<std::shared_ptr<formats::CtlFile const>> readControlFile(formats::CharacterRecord const& record, int bank);
  // The area of the scene slot a calling context belongs to; -1 when empty.
  int callerArea(vm::TagHostCall const& call) const;
  // The calling script, as the one a scene object's end wakes; none for a
  // script run at once, which is gone before the object ends.
  static vm::TagContextRef waitingOf(vm::TagHostCall const& call);
  int callerSceneSlot(vm::TagHostCall const& call) const;
  Perso* loadedPerso(int slot);
  void sendCameraRequest();
  // The row of the character in a slot (any slot outside 0 to 99 gives the
  // active character's); empty when not found.
  std::span<uint8_t> rowOfSlot(int slot);
  // The character slot of a placed character in the current scene slot; -1
  // for the controlled one; nullopt when the character has no placement.
  std::optional<int> placedSlot(int characterId);
  Perso* controlledPerso();
  int16_t activeHealth() const;

  GameFiles const& files_;
  SceneSlotServices& slots_;
  SceneHooks* sceneGraph_;
  PersoSystem& persos_;
  CharacterUpdater& updater_;
  formats::ScenarioState& state_;
  SceneObjects* objects_ = nullptr;
};

}  // namespace zalvern::game
