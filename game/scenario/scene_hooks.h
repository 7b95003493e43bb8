#pragma once
// The scene side as the scene slots, the area transition and the world see it.
// Every operation has a default body, so the scenario runs before a scene graph
// exists.

#include <cstdint>

#include "vm/tag_context.h"

namespace zalvern::formats {
struct Area;
struct Scene;
}  // namespace zalvern::formats

namespace zalvern::game {

class SceneHooks {
 public:
  virtual ~SceneHooks() = default;
  virtual void loadStep(int /*step*/, int /*slot*/, int /*areaId*/, formats::Area const* /*area*/,
                        formats::Scene const* /*scene*/) {}
  virtual bool isLoadIdle() { return true; }
  // 0 none, 1 and 2 paced.
  virtual void setLoadPacing(int /*mode*/) {}
  // 0 other, 1 texture, 2 music stream; -1 when nothing is being paced.
  virtual int pendingLoadKind() { return -1; }
  virtual void slotLoaded(int /*slot*/, formats::Area const* /*area*/) {}
  virtual void slotChanged(int /*slot*/) {}
  virtual void sceneUnloaded(int /*areaId*/, int /*sceneId*/, bool /*wholeSlot*/) {}
  virtual void linkedSceneLoaded(int /*areaId*/, int /*sceneId*/) {}
  virtual void currentAreaReplaced(formats::Area const& /*area*/) {}
  virtual void areaAlreadyLoaded(int /*areaId*/, formats::Area const* /*area*/) {}
  virtual void bothAreasLoaded(formats::Area const& /*area*/) {}
  virtual int16_t characterIdOfSlot(int /*characterSlot*/) { return 0; }
  virtual int16_t objectIdOfSlot(int /*objectSlot*/) { return 0; }
  virtual void showArea(int /*areaId*/) {}
  virtual void hideArea(int /*areaId*/) {}
  // Starts a scene-script object; `waiting` (none: nobody) is the script
  // its end wakes, and nobody else.
  virtual void activateObject(int16_t /*objectId*/, int /*areaId*/, vm::TagContextRef /*waiting*/, int /*flag*/) {}
  virtual bool objectHasCameraEditing(int16_t /*objectId*/, int /*areaId*/) { return false; }
  virtual void requestTransitionCamera(int /*value*/) {}
  virtual void slotsSwapped() {}
  virtual void playMusic(int16_t /*track*/, int /*mode*/) {}
  virtual void currentAreaChanged(formats::Area const& /*area*/) {}
};

}  // namespace zalvern::game
