/*
 * Moves areas and their linked scenes in and out of two slots, starts the scripts that belong to
 * them, and answers lookups in whatever is loaded. A request empties the slot, loads the records,
 * then pumps a step counter that can stop whenever the hooks are busy and resume on a later call;
 * its last step starts the entry scripts. The scenario state decides which scene belongs to an
 * area, so loading, releasing and most lookups ask it first. Scripts reach the Tag machine as
 * contexts owned by slot number, which is how they are found again when the slot is emptied. An id
 * of -1 means none throughout.
 */
#include "game/scene/scene_slots.h"

#include <string>

namespace zalvern::game {

namespace {

std::string number(int n) { return std::to_string(n); }

Failure linkTableError(int areaId) {
  return Failure{"Scene slots: area " + number(areaId) + " outside the area -> linked scene table"};
}

}  // namespace

// A null hooks pointer falls back to the built-in default object, so hooks_ is called everywhere
// without a test. defaultHooks_ is declared before hooks_ and so already exists when its address
// is taken.
SceneSlots::SceneSlots(SceneSource& source, formats::ScenarioState& state, vm::TagVm& vm, SceneHooks* hooks)
    : source_(source), state_(state), vm_(vm), hooks_(hooks != nullptr ? hooks : &defaultHooks_) {}

void SceneSlots::reset() {
  // The contexts go first, while the machine still knows them; the assignment below then drops the
  // slots' references and records together.
  vm_.freeAllContexts();
  // The cast limits the assignment to the base part, so the music track, the game-wide tables and
  // the wiring keep their values.
  static_cast<SceneSlotsPlay&>(*this) = {};
}

// ---- contexts -------------------------------------------------------------

vm::TagContext* SceneSlots::areaContext(int slot) {
  return validSlot(slot) ? vm_.resolve(slots_[static_cast<size_t>(slot)].areaContext) : nullptr;
}

vm::TagContext* SceneSlots::sceneContext(int slot) {
  return validSlot(slot) ? vm_.resolve(slots_[static_cast<size_t>(slot)].sceneContext) : nullptr;
}

// Clears the reference even when it no longer resolves, so it ends up empty whether or not there
// was a context to free.
void SceneSlots::freeContext(vm::TagContextRef& ref) {
  if (vm::TagContext* context = vm_.resolve(ref)) vm_.freeContext(context);
  ref = {};
}

// Drops the slots' references to a context without freeing it. The match is made by resolving each
// reference, so it works only while the context is still live in the machine.
void SceneSlots::forgetContext(vm::TagContext const* context) {
  if (context == nullptr) return;
  for (Slot& slot : slots_) {
    if (vm_.resolve(slot.areaContext) == context) slot.areaContext = {};
    if (vm_.resolve(slot.sceneContext) == context) slot.sceneContext = {};
  }
}

// Must run while the slot still has its areaId, because the area's and the linked scene's contexts
// are looked up through it. Callers therefore clear the ids afterwards.
void SceneSlots::releaseSlotContexts(int slot) {
  if (!validSlot(slot)) return;
  Slot& own = slots_[static_cast<size_t>(slot)];
  if (own.areaId != -1) {
    // A failing link lookup is passed over here: the scene context is then left to the owner sweep
    // at the end.
    auto linked = linkedSceneOf(own.areaId);
    if (linked.ok() && linked.value() >= 0) {
      if (Slot* holder = slotOfScene(linked.value())) freeContext(holder->sceneContext);
    }
    if (Slot* holder = slotOfArea(own.areaId)) freeContext(holder->areaContext);
  }
  // A context owned by this slot may be referenced from either slot, so both are searched and such
  // references cleared before the contexts themselves are freed.
  for (Slot& any : slots_) {
    for (vm::TagContextRef* ref : {&any.areaContext, &any.sceneContext}) {
      vm::TagContext const* context = vm_.resolve(*ref);
      if (context != nullptr && context->ownerKind == slot) *ref = {};
    }
  }
  // Also ends contexts that no slot refers to, such as those made by startScript, which stores no
  // reference.
  vm_.freeContextsOfOwner(slot);
}

// ---- loading --------------------------------------------------------------

Result<bool> SceneSlots::requestArea(int slot, int areaId) {
  if (!validSlot(slot)) return Failure{"Scene slots: invalid scene slot"};
  Slot& target = slots_[static_cast<size_t>(slot)];
  // Asking for the area the slot already holds reloads nothing. Asking an empty slot for -1 also
  // ends here, with no hook called.
  if (target.areaId == areaId) {
    if (areaId >= 0) {
      if (formats::Area const* loaded = areaById(areaId)) hooks_->areaAlreadyLoaded(areaId, loaded);
    }
    return true;
  }
  if (target.areaId != -1) {
    // Contexts are released and the hook is told before the ids become -1, since both steps need
    // the old ids.
    releaseSlotContexts(slot);
    hooks_->sceneUnloaded(target.areaId, target.sceneId, true);
    target.area.reset();
    target.areaId = -1;
    target.sceneId = -1;
  }
  hooks_->slotChanged(slot);
  hooks_->setLoadPacing(1);
  auto loaded = loadArea(areaId, slot);
  if (!loaded.ok()) return loaded;
  auto pumped = LoadSceneSlotAsync(slot);
  if (!pumped.ok()) return pumped;
  Slot const& here = slots_[static_cast<size_t>(current_)];
  Slot const& other = slots_[static_cast<size_t>(1 - current_)];
  // Reported only when both slots hold an area and neither area names a sky.
  if (here.area && other.area && here.areaId != -1 && other.areaId != -1 && here.area->skyName.empty() &&
      other.area->skyName.empty()) {
    hooks_->bothAreasLoaded(*here.area);
  }
  return true;
}

// Puts the area and its linked scene into the slot and arms the step counter; no loader step runs
// yet. The link and the area record are fetched before the slot is touched, so a failure in either
// leaves it as it was.
Result<bool> SceneSlots::loadArea(int areaId, int slot) {
  if (!validSlot(slot)) return Failure{"Scene slots: invalid scene slot"};
  auto linked = linkedSceneOf(areaId);
  if (!linked.ok()) return failureOf(linked);
  auto area = source_.loadArea(areaId);
  if (!area.ok()) return failureOf(area);
  Slot& target = slots_[static_cast<size_t>(slot)];
  target.area = area.value();
  if (slot == current_) hooks_->currentAreaReplaced(*target.area);
  target.areaId = areaId;
  // Dropping the old scene here keeps an area without a link from showing the previous area's
  // scene.
  target.scene.reset();
  target.sceneId = -1;
  if (linked.value() != -1) {
    auto scene = loadLinkedScene(slot, linked.value());
    if (!scene.ok()) return scene;
  }
  // Armed only once both records are in place. Clearing started_ makes the last step start both
  // entry scripts afresh for this load.
  loadStep_ = 1;
  loadingSlot_ = slot;
  started_ = {};
  return true;
}

Result<bool> SceneSlots::loadLinkedScene(int slot, int sceneId) {
  if (!validSlot(slot)) return Failure{"Scene slots: invalid scene slot"};
  auto scene = source_.loadScene(sceneId);
  if (!scene.ok()) return failureOf(scene);
  Slot& target = slots_[static_cast<size_t>(slot)];
  target.scene = scene.value();
  target.sceneId = sceneId;
  return true;
}

// Gives true when nothing is left to do, false when it must be called again or the slot holds no
// area, and a failure when a step is unknown or a script can't start.
Result<bool> SceneSlots::LoadSceneSlotAsync(int slot) {
  if (!validSlot(slot)) return false;
  Slot const& target = slots_[static_cast<size_t>(slot)];
  if (!target.area) return false;
  // The loader's steps belong to the slot that was loaded last; another slot
  // holding an area has nothing left to do.
  if (loadStep_ == 0 || slot != loadingSlot_) return true;
  if (loadStep_ < 1 || loadStep_ > kLastLoadStep) {
    return Failure{"Scene slots: unknown LoadSceneSlotAsync step " + number(loadStep_)};
  }
  // The first step runs without asking for idleness; the wait applies from the second step on.
  if (loadStep_ == 1) {
    hooks_->loadStep(1, slot, target.areaId, target.area.get(), target.scene.get());
    loadStep_ = 2;
  }
  while (loadStep_ >= 2 && loadStep_ <= 8) {
    // The counter keeps its place while the hooks are busy. If they are busy at step 5, this call
    // ends with loadStep_ at 5, and the next one goes on from 5 without repeating 2 to 4.
    if (!hooks_->isLoadIdle()) return false;
    hooks_->loadStep(loadStep_, slot, target.areaId, target.area.get(), target.scene.get());
    ++loadStep_;
  }
  // The last step follows the eighth at once, without asking for idleness.
  hooks_->slotLoaded(slot, target.area.get());
  // On failure the counter stays at 9 and started_ keeps what succeeded. If the area's script
  // started but the pool was full for the scene's, the next call starts only the scene's.
  auto started = startSlotScripts(target.areaId, slot, &started_);
  if (!started.ok()) return started;
  hooks_->slotChanged(slot);
  loadStep_ = 0;
  started_ = {};
  return true;
}

// An empty slot only has its ids set to -1 again; no hook is called for it.
void SceneSlots::unloadSlot(int slot) {
  if (!validSlot(slot)) return;
  Slot& target = slots_[static_cast<size_t>(slot)];
  if (target.areaId != -1) {
    releaseSlotContexts(slot);
    hooks_->sceneUnloaded(target.areaId, target.sceneId, true);
    target.area.reset();
  }
  target.areaId = -1;
  target.sceneId = -1;
}

// Makes the other slot current: with current_ at 0 the other is 1, and the reverse. Gives false
// when that slot is empty, but enteredArea_ has taken the new area by then.
bool SceneSlots::enterOtherSlot(int areaId) {
  enteredArea_ = areaId;
  int const other = 1 - current_;
  if (slots_[static_cast<size_t>(other)].areaId == -1) return false;
  // Called while current_ still names the old slot; slotChanged follows with the new one.
  hooks_->slotsSwapped();
  current_ = other;
  hooks_->slotChanged(current_);
  formats::Area const* now = slots_[static_cast<size_t>(current_)].area.get();
  if (now != nullptr) {
    int const track = now->musicTrack;
    // Track 0 leaves the playing music alone, and an area with the track already playing doesn't
    // restart it.
    if (track != 0 && track != musicTrack_) {
      hooks_->setLoadPacing(2);
      hooks_->playMusic(static_cast<int16_t>(track), 1);
      musicTrack_ = track;
      hooks_->setLoadPacing(0);
    }
    hooks_->currentAreaChanged(*now);
  }
  return true;
}

// Swaps the scene in each slot that holds the area, and records the link even when no slot does.
Result<bool> SceneSlots::setLinkedScene(int areaId, int sceneId) {
  // Read before anything changes, because the old id is needed to find and unload the scene being
  // replaced. An area outside the table fails here, with the slots untouched.
  auto old = linkedSceneOf(areaId);
  if (!old.ok()) return failureOf(old);
  for (int s = 0; s < 2; ++s) {
    if (slots_[static_cast<size_t>(s)].areaId != areaId) continue;
    if (old.value() != -1) {
      if (Slot* holder = slotOfScene(old.value())) freeContext(holder->sceneContext);
      hooks_->sceneUnloaded(areaId, old.value(), false);
    }
    auto loaded = loadLinkedScene(s, sceneId);
    if (!loaded.ok()) return loaded;
    hooks_->linkedSceneLoaded(areaId, sceneId);
    auto started = startRecordScript(s, *slots_[static_cast<size_t>(s)].scene, ContextField::scene);
    if (!started.ok()) return started;
  }
  // Written last, so a scene that fails to load or to start its script leaves the old link in the
  // scenario state.
  if (!state_.setLinkedScene(areaId, static_cast<int16_t>(sceneId))) return linkTableError(areaId);
  hooks_->slotChanged(current_);
  return true;
}

// Removes the linked scene from the slots that hold the area, then clears the link in the scenario
// state.
Result<bool> SceneSlots::clearLinkedScene(int areaId, vm::TagContext* running) {
  for (int s = 0; s < 2; ++s) {
    Slot& target = slots_[static_cast<size_t>(s)];
    if (target.areaId != areaId) continue;
    auto old = linkedSceneOf(areaId);
    if (!old.ok()) return failureOf(old);
    if (old.value() == -1) continue;
    if (Slot* holder = slotOfScene(old.value())) freeContext(holder->sceneContext);
    hooks_->sceneUnloaded(areaId, old.value(), false);
    // The id alone takes the scene out of the lookups, which test sceneId first; the record stays
    // held until a later load or a reset replaces it.
    target.sceneId = -1;
    // Marks the calling script's context only when it belongs to the slot that lost its scene.
    if (running != nullptr && running->ownerKind == s) running->flags |= vm::kTagFlagSceneRemoved;
  }
  if (!state_.setLinkedScene(areaId, -1)) return linkTableError(areaId);
  hooks_->slotChanged(current_);
  return true;
}

// ---- scripts --------------------------------------------------------------

Result<bool> SceneSlots::startRecordScript(int slot, formats::Scene const& record, ContextField field) {
  if (!validSlot(slot)) return Failure{"Scene slots: invalid scene slot"};
  // The context is owned by the slot number, which is what releaseSlotContexts later searches by.
  vm::TagContext* context =
      vm_.allocateContext(static_cast<uint8_t>(slot), record.bytes, record.entryScript, 0, 0);
  if (context == nullptr) return Failure{"Scene slots: tag context pool full"};
  Slot& target = slots_[static_cast<size_t>(slot)];
  (field == ContextField::area ? target.areaContext : target.sceneContext) = vm_.ref(context);
  // The machine marks the context of an area's entry script until a block
  // ends; the fades that context begins are red.
  if (field == ContextField::area) vm_.setEntryScriptSlot(context->slot);
  // The entry script receives only the start event, unlike the scripts of startScript, which are
  // also posted a finish event.
  vm_.postEvent(*context, vm::kTagEventStart);
  return true;
}

Result<bool> SceneSlots::startSlotScripts(int areaId, int slot) { return startSlotScripts(areaId, slot, nullptr); }

// Starts the area's entry script, then the linked scene's. With started null both are started;
// otherwise a script already marked there is skipped, and each mark is set only after its script
// has started.
Result<bool> SceneSlots::startSlotScripts(int areaId, int slot, StartedScripts* started) {
  int const savedCurrent = current_;
  int const savedEntered = enteredArea_;
  // The slot counts as current and the area as entered while the scripts are being started; each
  // way out below puts them back through restore.
  if (validSlot(slot)) current_ = slot;
  enteredArea_ = areaId;
  auto restore = [&]() {
    current_ = savedCurrent;
    // Without an earlier entered area there is nothing to go back to, so the first area started
    // stays as the entered one.
    if (savedEntered != -1) enteredArea_ = savedEntered;
  };
  auto fail = [&](Failure failure) -> Result<bool> {
    restore();
    return failure;
  };

  int holder = -1;
  // The slot that really holds the area gets the script, even if it differs from the slot passed
  // in.
  for (int s = 0; s < 2 && holder < 0; ++s) {
    Slot const& candidate = slots_[static_cast<size_t>(s)];
    if (candidate.areaId == areaId && candidate.area) holder = s;
  }
  if (holder < 0) return fail(Failure{"Scene slots: area " + number(areaId) + " not in any slot"});
  if (started == nullptr || !started->area) {
    auto result = startRecordScript(holder, slots_[static_cast<size_t>(holder)].area->scene, ContextField::area);
    if (!result.ok()) return fail(failureOf(result));
    if (started != nullptr) started->area = true;
  }
  auto linked = linkedSceneOf(areaId);
  if (!linked.ok()) return fail(failureOf(linked));
  // An area without a linked scene is complete once its own script has started.
  if (linked.value() == -1) {
    restore();
    return true;
  }
  Slot* sceneSlot = slotOfScene(linked.value());
  if (sceneSlot == nullptr || !sceneSlot->scene) {
    return fail(Failure{"Scene slots: linked scene " + number(linked.value()) + " not in a slot"});
  }
  if (started == nullptr || !started->scene) {
    // The scene's script is owned by the slot in which the scene was found, worked out here from
    // the slot's address.
    int const index = sceneSlot == &slots_[0] ? 0 : 1;
    auto result = startRecordScript(index, *sceneSlot->scene, ContextField::scene);
    if (!result.ok()) return fail(failureOf(result));
    if (started != nullptr) started->scene = true;
  }
  restore();
  return true;
}

// Runs the script registered for a kind. The linked scene's table is searched first, then the
// area's, then the game-wide one, so a scene can override its area and an area the common script.
Result<bool> SceneSlots::startScript(int kind, int slot, int subjectSlot) {
  if (!validSlot(slot)) return Failure{"Scene slots: invalid scene slot"};
  Slot const& target = slots_[static_cast<size_t>(slot)];
  std::span<uint8_t const> code;
  uint32_t entry = 0;
  bool found = false;
  auto searchRecord = [&](formats::Scene const& record) {
    for (formats::SceneAddress const& row : record.addresses) {
      if (row.number == kind) {
        code = record.bytes;
        entry = row.offset;
        return true;
      }
    }
    return false;
  };
  if (target.sceneId != -1 && target.scene) found = searchRecord(*target.scene);
  if (!found && target.areaId != -1 && target.area) found = searchRecord(target.area->scene);
  if (!found && global_) {
    for (formats::Global::Script const& row : global_->scripts) {
      if (row.kind == kind) {
        code = global_->bytes;
        entry = row.offset;
        found = true;
        break;
      }
    }
  }
  // A kind without a script is normal and counts as success.
  if (!found) return true;

  vm::TagContext* context = vm_.allocateContext(static_cast<uint8_t>(slot), code, entry, 0, 0);
  if (context == nullptr) return Failure{"Scene slots: tag context pool full"};
  int16_t subject = 0;
  // The subject is a character id for kinds 0 to 3 and 5 to 12, an object id for 4, 20 and 25, and
  // 0 otherwise. Kind 7 with subjectSlot 3 asks for the id of character slot 3; kind 13 ignores
  // subjectSlot.
  if ((kind >= 0 && kind <= 3) || (kind >= 5 && kind <= 12)) subject = hooks_->characterIdOfSlot(subjectSlot);
  else if (kind == 4 || kind == 20 || kind == 25) subject = hooks_->objectIdOfSlot(subjectSlot);
  context->hasLocals = true;
  context->scriptKind = static_cast<int16_t>(kind);
  // The script finds its subject in the first local; the other two begin at 0.
  context->locals = {subject, 0, 0};
  if (kind == 25) {
    // Run to its end within this call; the machine gives the context back.
    context->cursor = entry;
    vm::TagImmediateRun const ran = vm_.runAtOnce(*context, vm::kTagRunBudget);
    if (!ran.run.ok()) return failureOf(ran.run);
    return true;
  }
  // Only kind 0 takes the foreground, and it does so before its events are posted.
  if (kind == 0) vm_.setForeground(context);
  vm_.postEvent(*context, vm::kTagEventStart);
  vm_.postEvent(*context, vm::kTagEventFinish);
  return true;
}

// ---- lookups --------------------------------------------------------------

int SceneSlots::areaOf(int slot) const { return validSlot(slot) ? slots_[static_cast<size_t>(slot)].areaId : -1; }

// Tests the id as well as the slot number, so an emptied slot gives null.
formats::Area const* SceneSlots::area(int slot) const {
  if (!validSlot(slot)) return nullptr;
  Slot const& target = slots_[static_cast<size_t>(slot)];
  return target.areaId != -1 ? target.area.get() : nullptr;
}

formats::Scene const* SceneSlots::linkedScene(int slot) const {
  if (!validSlot(slot)) return nullptr;
  Slot const& target = slots_[static_cast<size_t>(slot)];
  return target.sceneId != -1 ? target.scene.get() : nullptr;
}

// The slot whose `field` holds `id`; -1 names no record and matches nothing.
SceneSlots::Slot* SceneSlots::slotWhere(int Slot::*field, int id) {
  if (id == -1) return nullptr;
  for (Slot& slot : slots_) {
    if (slot.*field == id) return &slot;
  }
  return nullptr;
}

SceneSlots::Slot* SceneSlots::slotOfArea(int areaId) { return slotWhere(&Slot::areaId, areaId); }

SceneSlots::Slot const* SceneSlots::slotOfArea(int areaId) const {
  // The search itself writes nothing; the cast only lets both forms share one body, and the result
  // is const again.
  return const_cast<SceneSlots*>(this)->slotOfArea(areaId);
}

SceneSlots::Slot* SceneSlots::slotOfScene(int sceneId) { return slotWhere(&Slot::sceneId, sceneId); }

SceneSlots::Slot const* SceneSlots::slotOfScene(int sceneId) const {
  return const_cast<SceneSlots*>(this)->slotOfScene(sceneId);
}

formats::Area const* SceneSlots::areaById(int id) const {
  Slot const* slot = slotOfArea(id);
  return slot != nullptr ? slot->area.get() : nullptr;
}

formats::Scene const* SceneSlots::sceneById(int id) const {
  Slot const* slot = slotOfScene(id);
  return slot != nullptr ? slot->scene.get() : nullptr;
}

// Gives -1 for an area without a linked scene and a failure for an area outside the table; callers
// have to keep the two apart.
Result<int> SceneSlots::linkedSceneOf(int areaId) const {
  auto linked = state_.linkedScene(areaId);
  if (!linked.ok()) return linkTableError(areaId);
  return static_cast<int>(linked.value());
}

formats::Scene const* SceneSlots::loadedLinkedScene(int areaId) const {
  auto linked = linkedSceneOf(areaId);
  if (!linked.ok() || linked.value() == -1) return nullptr;
  return sceneById(linked.value());
}

// The first match wins: slot 0 before slot 1, within a slot the area before its scene, and the
// game-wide cameras last. Which slot is current plays no part.
std::optional<SceneCamera> SceneSlots::findCamera(int16_t id) const {
  auto search = [id](std::vector<formats::CameraRecord> const& cameras) -> formats::CameraRecord const* {
    for (formats::CameraRecord const& camera : cameras) {
      if (camera.id == id) return &camera;
    }
    return nullptr;
  };
  for (Slot const& slot : slots_) {
    if (slot.areaId == -1 || !slot.area) continue;
    if (auto const* found = search(slot.area->scene.cameras)) return SceneCamera{found, found->mode};
    if (slot.sceneId != -1 && slot.scene) {
      if (auto const* found = search(slot.scene->cameras)) return SceneCamera{found, found->mode};
    }
  }
  if (global_) {
    if (auto const* found = search(global_->cameras)) return SceneCamera{found, found->mode};
  }
  return std::nullopt;
}

std::optional<SceneZone> SceneSlots::findZone(int16_t tag) const {
  for (int s = 0; s < 2; ++s) {
    Slot const& slot = slots_[static_cast<size_t>(s)];
    if (slot.areaId < 0 || !slot.area) continue;
    // Index 0 is the area's own record and index 1 the linked scene's, null when there is none;
    // the result reports which one matched through r == 1.
    formats::Scene const* records[2] = {&slot.area->scene, slot.sceneId >= 0 ? slot.scene.get() : nullptr};
    for (int r = 0; r < 2; ++r) {
      formats::Scene const* record = records[r];
      if (record == nullptr) continue;
      for (std::size_t i = 0; i < record->zones.size(); ++i) {
        if (record->zones[i].tag != tag) continue;
        // The zone's index counts within its own record, so it means something only together with
        // the slot and the scene flag.
        return SceneZone{s, r == 1, static_cast<int>(i), record->bytes, record->zones[i].scripts};
      }
    }
  }
  return std::nullopt;
}

template <typename Match>
formats::ObjectPlacement const* SceneSlots::findPlacementWhere(int areaId, Match match) const {
  formats::Area const* record = areaById(areaId);
  if (record == nullptr) return nullptr;
  for (formats::ObjectPlacement const& row : record->scene.objectPlacements) {
    if (match(row)) return &row;
  }
  if (formats::Scene const* scene = loadedLinkedScene(areaId)) {
    for (formats::ObjectPlacement const& row : scene->objectPlacements) {
      if (match(row)) return &row;
    }
  }
  return nullptr;
}

formats::ObjectPlacement const* SceneSlots::findPlacement(int areaId, int objectId) const {
  return findPlacementWhere(areaId, [objectId](auto const& row) { return row.objectId == objectId; });
}

formats::ObjectPlacement const* SceneSlots::findPlacementByField(int areaId, int value) const {
  return findPlacementWhere(areaId, [value](auto const& row) { return row.placementIndex == value; });
}

formats::ObjectPlacement const* SceneSlots::findPlacementBySlot(int areaId, int objectSlot) const {
  return findPlacementWhere(areaId, [objectSlot](auto const& row) { return row.slot == objectSlot; });
}

// Takes a scene slot rather than an area id, but keeps the same order: the area's rows, then those
// of its linked scene.
formats::CharacterPlacement const* SceneSlots::findCharacterPlacement(int slot, int characterId) const {
  if (!validSlot(slot)) return nullptr;
  Slot const& target = slots_[static_cast<size_t>(slot)];
  if (!target.area) return nullptr;
  for (formats::CharacterPlacement const& row : target.area->scene.characterPlacements) {
    if (row.characterId == characterId) return &row;
  }
  if (formats::Scene const* scene = loadedLinkedScene(target.areaId)) {
    for (formats::CharacterPlacement const& row : scene->characterPlacements) {
      if (row.characterId == characterId) return &row;
    }
  }
  return nullptr;
}

// Searches the points of the area records only; those of linked scenes are not looked at.
formats::ScenePoint const* SceneSlots::findAddress(int id) const {
  for (Slot const& slot : slots_) {
    if (!slot.area) continue;
    for (formats::ScenePoint const& row : slot.area->scene.points) {
      if (row.value == id) return &row;
    }
  }
  return nullptr;
}

// With an area given, the placement rows of the area and its linked scene decide first; the table
// of character ids is the fall-back. A result of -1 means not found, while a failure means a
// record that was needed isn't loaded.
Result<int16_t> SceneSlots::characterSlot(int characterId, int areaId) const {
  auto search = [characterId](formats::Scene const& record) -> formats::CharacterPlacement const* {
    for (formats::CharacterPlacement const& row : record.characterPlacements) {
      if (row.characterId == characterId) return &row;
    }
    return nullptr;
  };
  if (areaId != -1) {
    formats::Area const* record = areaById(areaId);
    if (record == nullptr) return Failure{"Scene slots: area " + number(areaId) + " not in any slot"};
    if (auto const* row = search(record->scene)) return row->slot;
    auto linked = linkedSceneOf(areaId);
    if (!linked.ok()) return failureOf(linked);
    if (linked.value() != -1) {
      formats::Scene const* scene = sceneById(linked.value());
      if (scene == nullptr) {
        return Failure{"Scene slots: linked scene " + number(linked.value()) + " not in any slot"};
      }
      if (auto const* row = search(*scene)) return row->slot;
    }
  }
  // Unused table entries are -1, so searching for -1 would return the first free slot, 0 in a new
  // game, as if a character stood there.
  if (characterId != -1) {
    for (int i = 0; i < kCharacterSlots; ++i) {
      if (characterIds_[static_cast<size_t>(i)] == characterId) return static_cast<int16_t>(i);
    }
  }
  return int16_t{-1};
}

// Finds the character record whose rawInt(176) equals the key, then the slot that its id holds in
// the table.
int SceneSlots::characterSlotForKey(int key) const {
  for (Slot const& slot : slots_) {
    if (slot.areaId == -1 || !slot.area) continue;
    formats::Scene const* records[2] = {&slot.area->scene, slot.sceneId >= 0 ? slot.scene.get() : nullptr};
    for (formats::Scene const* record : records) {
      if (record == nullptr) continue;
      for (formats::CharacterRecord const& character : record->characters) {
        if (character.rawInt(176) != key) continue;
        // Narrowed to the table's 16-bit type so that both sides compare alike: a stored 0xFFFF
        // becomes -1, which means no character.
        int const id = static_cast<int16_t>(character.characterId);
        if (id == -1) return -1;
        for (int i = 0; i < kCharacterSlots; ++i) {
          if (characterIds_[static_cast<size_t>(i)] == id) return i;
        }
        // The first record with the key settles the answer; if its character has no slot, later
        // records aren't tried.
        return -1;
      }
    }
  }
  return -1;
}

void SceneSlots::setObjectIdOfSlot(int objectSlot, int16_t id) {
  // Valid indexes run from 0 to 49; others are ignored without an error.
  if (objectSlot >= 0 && objectSlot < kObjectSlots) objectIds_[static_cast<size_t>(objectSlot)] = id;
}

int16_t SceneSlots::characterIdOfSlot(int characterSlot) const {
  // An index outside 0 to 99 gives the same -1 as an unused slot, so callers can't tell the two
  // apart.
  if (characterSlot < 0 || characterSlot >= kCharacterSlots) return -1;
  return characterIds_[static_cast<size_t>(characterSlot)];
}

int16_t SceneSlots::objectIdOfSlot(int objectSlot) const {
  if (objectSlot < 0 || objectSlot >= kObjectSlots) return -1;
  return objectIds_[static_cast<size_t>(objectSlot)];
}

}  // namespace zalvern::game
