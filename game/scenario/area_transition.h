#pragma once
// The area instructions of the scenario (switching areas, the door transition
// between the two scene slots) and the per-step pump of a transition. The
// progress lives in the Tag machine's transition record. Built without a
// machine and scene slots, every operation succeeds without effect.

#include <cstdint>

#include "formats/result.h"

#include "vm/tag_context.h"

namespace zalvern::vm {
class TagVm;
}  // namespace zalvern::vm

namespace zalvern::game {

class SceneSlotServices;

// Whether a transition of one game is pending and the pump idle. Put back
// whole by AreaTransition::resetForNewGame.
struct AreaTransitionPlay {
  bool pending_ = false;
  bool idle_ = true;
};

class AreaTransition : private AreaTransitionPlay {
 public:
  // Stages of the transition record.
  enum Stage : int32_t {
    kNone = 0,
    kLoadingWithEntry = 1,
    kReleasedWhileLoading = 2,
    kLoadingWithoutEntry = 3,
    kStartedWhileLoading = 4,
    kEntryPlaying = 5,
    kReleasedWhileEntryPlays = 6,
    kEntryDone = 7,
    kAreaShown = 8,
    kExitPlaying = 9,
  };
  // A waiting context is given up after this long in one stage.
  static constexpr uint32_t kTimeoutMs = 60000;

  AreaTransition() = default;
  AreaTransition(vm::TagVm& vm, SceneSlotServices& slots) : vm_(&vm), slots_(&slots) {}
  AreaTransition(AreaTransition const&) = delete;
  AreaTransition& operator=(AreaTransition const&) = delete;

  // True to continue behind the instruction (the world asks the machine to
  // retry it on false).
  Result<bool> handleAreas(vm::TagContext& context, int32_t targetArea, int32_t entryObject, int32_t exitObject);
  Result<bool> switchArea(vm::TagContext& context, int32_t area);
  Result<bool> startTransition(vm::TagContext& context, int32_t area);
  Result<bool> activateAreaScene(vm::TagContext& context, int32_t object, int32_t camera, int32_t flag,
                                 bool waits);
  // Event 3 reached a context that waits at the area gate or for the transition.
  Result<bool> release(vm::TagContext& context);
  // Once per game step, after every context ran.
  Result<bool> pump();
  // The scene object activation that `waiting` asked for (or the gate's own
  // entry or exit object) ended. A script gone since wakes nobody.
  void activationFinished(vm::TagContextRef waiting);
  // Slots and values -1, stage 0, stageSince = now.
  void resetRecord();
  // A new game has no transition under way; the record itself is the Tag
  // machine's to reset.
  void resetForNewGame() { static_cast<AreaTransitionPlay&>(*this) = {}; }

  bool pending() const { return pending_; }
  bool idle() const { return idle_; }

 private:
  bool connected() const { return vm_ != nullptr && slots_ != nullptr; }
  uint32_t nowMs() const;
  int areaOfOwner(int ownerKind) const;
  int otherSlot() const;
  int otherArea() const;
  bool isOwnContext(vm::TagContext const& context) const;
  // The context that took the gate, whose wait the gate's entry and exit
  // objects end.
  vm::TagContextRef gateContext() const;
  void takeGate(vm::TagContext const& context);
  Result<bool> loadTarget(vm::TagContext const& context, int32_t targetArea);
  void stageNow(int32_t stage);

  // Kept: the machine and the slots it is wired to.
  vm::TagVm* vm_ = nullptr;
  SceneSlotServices* slots_ = nullptr;
};

}  // namespace zalvern::game
