#pragma once
// What the scene graph's load steps ask of the characters, the scene objects
// and the crowds. Each side implements its interface; the defaults do nothing,
// so an area loads before any of them exists.

#include <string>

namespace zalvern::formats {
struct Area;
}  // namespace zalvern::formats

namespace zalvern::game {

// Implemented by the character pool.
class PersoHooks {
 public:
  virtual ~PersoHooks() = default;
  // Places the characters listed by the area record (when withArea) and by
  // the scene record, recording their ids in the character-id table.
  virtual void placeCharacters(int /*area*/, int /*scene*/, bool /*withArea*/) {}
  // placeCharacters (area, the scene of that scene slot, true).
  virtual void placeSlotCharacters(int /*slot*/, int /*area*/) {}
  virtual void removeCharacters(int /*area*/, int /*scene*/, bool /*whole*/) {}
  // A scene entry goes away: forget the nodes the characters hold in it.
  virtual void releaseSceneSlot(int /*entry*/) {}
};

// Implemented by the scene objects.
class ObjectHooks {
 public:
  virtual ~ObjectHooks() = default;
  virtual void sceneLoaded(int /*area*/, int /*scene*/, bool /*withArea*/) {}
  virtual void placeSlotObjects(int /*slot*/, int /*area*/) {}
  virtual void sceneUnloaded(int /*area*/, int /*scene*/, bool /*withArea*/) {}
};

// Implemented by the crowds: the crowd animations and the path graph of an area.
class PathHooks {
 public:
  virtual ~PathHooks() = default;
  virtual void loadAnimations(std::string const& /*name*/) {}
  virtual void loadPaths(std::string const& /*name*/, int /*area*/, formats::Area const& /*record*/) {}
  virtual void clear() {}
};

}  // namespace zalvern::game
