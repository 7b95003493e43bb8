#pragma once
// What the scenario reaches in the scene slots: the hooks of the scene side,
// the current slot and music, camera and zone lookups, linked scenes and
// script starts. The scene slots implement it; the defaults answer "nothing
// loaded", so the scenario runs before any area is.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/result.h"
#include "game/scenario/scene_hooks.h"

namespace zalvern::formats {
struct Area;
struct CameraRecord;
struct CharacterPlacement;
struct ObjectPlacement;
struct ScenePoint;
struct Scene;
}  // namespace zalvern::formats

namespace zalvern::vm {
struct TagContext;
}  // namespace zalvern::vm

namespace zalvern::game {

// A camera record found by id, with its mode.
struct SceneCamera {
  formats::CameraRecord const* record = nullptr;
  int16_t mode = 0;
};

// A scenario zone found by tag: where it lies, and the script and entry
// points that its block runs.
struct SceneZone {
  int slot = 0;
  bool inLinkedScene = false;
  int rowIndex = 0;
  std::span<uint8_t const> script;
  std::array<uint32_t, 3> entries{};
};

class SceneSlotServices {
 public:
  virtual ~SceneSlotServices() = default;

  virtual SceneHooks& hooks() { return defaultHooks_; }
  virtual int currentSlot() const { return 0; }
  // The music track last started for an area.
  virtual int musicTrack() const { return 0; }
  virtual void setMusicTrack(int /*track*/) {}

  virtual std::optional<SceneCamera> findCamera(int16_t /*id*/) const { return std::nullopt; }
  virtual std::optional<SceneZone> findZone(int16_t /*tag*/) const { return std::nullopt; }

  // The area id a slot holds, -1 when it is empty or not 0 or 1; the area
  // record and its linked scene, null when absent.
  virtual int areaOf(int /*slot*/) const { return -1; }
  virtual formats::Area const* area(int /*slot*/) const { return nullptr; }
  virtual formats::Scene const* linkedScene(int /*slot*/) const { return nullptr; }
  // Starts loading an area into a slot for an area transition.
  virtual Result<bool> requestArea(int /*slot*/, int /*areaId*/) { return true; }
  // One pump of the stepwise loader of a slot; true when nothing is left to do.
  virtual Result<bool> LoadSceneSlotAsync(int /*slot*/) { return true; }
  // The slot whose stepwise load is under way; -1 when none is.
  virtual int loadingSlot() const { return -1; }

  virtual Result<bool> setLinkedScene(int /*areaId*/, int /*sceneId*/) { return true; }
  virtual Result<bool> clearLinkedScene(int /*areaId*/, vm::TagContext* /*running*/) { return true; }
  virtual Result<bool> startScript(int /*kind*/, int /*slot*/, int /*subjectSlot*/) { return true; }
  // The id of the character placed in a character slot; -1 when free or
  // outside the table.
  virtual int16_t characterIdOfSlot(int /*characterSlot*/) const { return -1; }
  // The placement of a character in the area of a scene slot or in its
  // linked scene.
  virtual formats::CharacterPlacement const* findCharacterPlacement(int /*slot*/, int /*characterId*/) const {
    return nullptr;
  }
  // The character slot of a character's placement in an area (or, for -1,
  // in any loaded area).
  virtual Result<int16_t> characterSlot(int /*characterId*/, int /*areaId*/) const {
    return Failure{"Scene slots: no area loaded"};
  }
  // The object placements of an area by object id, by their last field and
  // by their scene-object slot.
  virtual formats::ObjectPlacement const* findPlacement(int /*areaId*/, int /*objectId*/) const { return nullptr; }
  virtual formats::ObjectPlacement const* findPlacementByField(int /*areaId*/, int /*value*/) const { return nullptr; }
  virtual formats::ObjectPlacement const* findPlacementBySlot(int /*areaId*/, int /*objectSlot*/) const {
    return nullptr;
  }
  // The address row of that id in the loaded areas.
  virtual formats::ScenePoint const* findAddress(int /*id*/) const { return nullptr; }
  // The object id placed in a scene-object slot; -1 when free or outside
  // the table. Setting it outside the table does nothing.
  virtual int16_t objectIdOfSlot(int /*objectSlot*/) const { return -1; }
  virtual void setObjectIdOfSlot(int /*objectSlot*/, int16_t /*id*/) {}

  // A context finished: the slots drop their reference to it.
  virtual void forgetContext(vm::TagContext const* /*context*/) {}

 private:
  SceneHooks defaultHooks_;
};

}  // namespace zalvern::game
