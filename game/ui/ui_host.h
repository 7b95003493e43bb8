#pragma once
// ui::Host: what the 2D screens ask of the game: the object lists shown in
// list groups, the object view, the UI models and the keys that count only on
// the step they go down. The default bodies answer "no list".

#include <cstdint>

#include "game/ui/ui_records.h"

namespace zalvern::game::ui {

class Host {
 public:
  virtual ~Host() = default;
  // Selects the object list shown by list groups (0-3; 4 is the flag list).
  virtual void setObjectList(int /*list*/) {}
  virtual HostResult objectCount() { return {0, HostResult::kNone}; }
  virtual HostResult showObject(int /*item*/) { return {0, HostResult::kNone}; }
  // The value lists test and shops price with: the price of the item's object.
  virtual HostResult objectId(int /*item*/) { return {0, HostResult::kNone}; }
  virtual HostResult objectCommand(int /*item*/, int /*command*/) { return {0, HostResult::kRefused}; }
  virtual HostResult objectStatus(int /*item*/) { return {0, HostResult::kRefused}; }
  virtual int flagListCount() { return 0; }
  virtual void selectObject(int /*item*/) {}
  virtual void clearSelectedObject() {}
  virtual void loadUiModels() {}
  virtual void unloadUiModels() {}
  // The input bits that count only on the step they go down.
  virtual void setHeldKeys(uint32_t /*mask*/) {}
  virtual uint32_t heldKeys() { return 0; }
};

}  // namespace zalvern::game::ui
