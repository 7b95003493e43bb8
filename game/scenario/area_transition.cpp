#include "game/scenario/area_transition.h"

#include <fmt/format.h>

#include "game/scenario/scene_slot_services.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

namespace {
constexpr int kCursorPastGate = 7;  // 0x2F and its three 2-byte operands
}  // namespace

uint32_t AreaTransition::nowMs() const { return vm_->host().nowMs(); }

int AreaTransition::areaOfOwner(int ownerKind) const { return ownerKind > 1 ? -1 : slots_->areaOf(ownerKind); }

int AreaTransition::otherSlot() const { return 1 - slots_->currentSlot(); }

int AreaTransition::otherArea() const {
  int const current = slots_->currentSlot();
  return current == 0 || current == 1 ? slots_->areaOf(1 - current) : -1;
}

bool AreaTransition::isOwnContext(vm::TagContext const& context) const {
  vm::TagTransition const& record = vm_->transition();
  return context.ownerKind == record.areaSlot && context.slot == record.contextSlot &&
         context.generation == record.contextGeneration;
}

vm::TagContextRef AreaTransition::gateContext() const {
  vm::TagTransition const& record = vm_->transition();
  if (record.contextSlot < 0) return {};
  return {static_cast<uint8_t>(record.contextSlot), record.contextGeneration};
}

void AreaTransition::takeGate(vm::TagContext const& context) {
  vm::TagTransition& record = vm_->transition();
  record.contextSlot = context.slot;
  record.contextGeneration = context.generation;
}

void AreaTransition::stageNow(int32_t stage) {
  vm_->transition().stage = stage;
  vm_->transition().stageSince = nowMs();
}

void AreaTransition::resetRecord() {
  if (vm_ != nullptr) vm_->resetTransition(nowMs());
}

Result<bool> AreaTransition::loadTarget(vm::TagContext const& context, int32_t targetArea) {
  if (context.ownerKind > 1) return Failure{fmt::format("Area transition: slot {} does not exist", context.ownerKind)};
  return slots_->requestArea(1 - context.ownerKind, targetArea);
}

Result<bool> AreaTransition::handleAreas(vm::TagContext& ctx, int32_t targetArea, int32_t entryObject,
                                         int32_t exitObject) {
  if (!connected()) return true;
  vm::TagTransition& record = vm_->transition();
  bool proceed = false;
  switch (record.stage) {
    case kNone: {
      takeGate(ctx);
      record.areaSlot = ctx.ownerKind;
      record.previousArea = areaOfOwner(ctx.ownerKind);
      record.targetArea = targetArea;
      record.entryActivation = entryObject;
      record.exitActivation = exitObject;
      record.stage = entryObject != -1 ? kLoadingWithEntry : kLoadingWithoutEntry;
      if (Result<bool> loaded = loadTarget(ctx, targetArea); !loaded.ok()) return loaded;
      ctx.state = vm::kTagWaitTransition;
      record.stageSince = nowMs();
      vm_->setTransitionSlot(ctx.slot);
      proceed = true;
      break;
    }
    case kLoadingWithEntry:
      ctx.state = vm::kTagAtAreaGate;
      break;
    case kLoadingWithoutEntry:
      proceed = true;
      break;
    case kStartedWhileLoading: {
      if (targetArea == record.targetArea) return false;
      if (vm::TagContext* previous = vm_->resolve(gateContext())) previous->state = vm::kTagSuperseded;
      takeGate(ctx);
      record.targetArea = targetArea;
      record.entryActivation = -1;
      record.exitActivation = -1;
      record.previousArea = areaOfOwner(ctx.ownerKind);
      if (Result<bool> loaded = loadTarget(ctx, targetArea); !loaded.ok()) return loaded;
      ctx.state = vm::kTagWaitTransition;
      stageNow(kLoadingWithoutEntry);
      vm_->setTransitionSlot(ctx.slot);
      proceed = true;
      break;
    }
    case kAreaShown: {
      // Until this transition ends, the two slots hold the area left and the
      // area shown: a door to either goes on; a door to another area waits
      // at the gate and asks again once a slot is free (unless the player
      // leaves its zone first). Going on at once would tell its script the
      // area is there while nothing loads it.
      bool const held = targetArea == slots_->areaOf(0) || targetArea == slots_->areaOf(1);
      if (entryObject != -1 || !held) ctx.state = vm::kTagAtAreaGate;
      else proceed = true;
      break;
    }
    default:
      if (isOwnContext(ctx)) proceed = true;
      else ctx.state = vm::kTagAtAreaGate;
      break;
  }
  if (proceed) pending_ = true;
  return proceed;
}

Result<bool> AreaTransition::switchArea(vm::TagContext& ctx, int32_t area) {
  if (!connected()) return true;
  int const current = slots_->currentSlot();
  if (slots_->areaOf(current) == area) return true;
  int const slot = slots_->areaOf(current) != -1 ? 1 - current : current;
  if (slots_->areaOf(slot) == area) {
    slots_->hooks().showArea(area);
    return true;
  }
  vm::TagContextRef const caller = vm_->ref(&ctx);
  if (Result<bool> requested = slots_->requestArea(slot, area); !requested.ok()) return requested;
  // A script of the slot that takes the area leaves with the area it ran
  // for, and a script run at once is gone when its run returns: nothing
  // waits for the load then, and its place in the pool (which another
  // script may take) must not be held at the gate.
  if (vm_->resolve(caller) == nullptr || ctx.runsAtOnce) return true;
  ctx.state = vm::kTagWaitAreaLoad;
  vm_->setTransitionSlot(ctx.slot);
  return true;
}

Result<bool> AreaTransition::startTransition(vm::TagContext&, int32_t area) {
  if (!connected()) return true;
  int32_t const stage = vm_->transition().stage;
  if (stage == kLoadingWithoutEntry) {
    stageNow(kStartedWhileLoading);
  } else if (stage == kAreaShown) {
    slots_->hooks().hideArea(area != -1 ? area : otherArea());
    resetRecord();
  }
  return true;
}

Result<bool> AreaTransition::activateAreaScene(vm::TagContext& ctx, int32_t object, int32_t camera, int32_t flag,
                                               bool waits) {
  if (!connected()) return true;
  SceneHooks& hooks = slots_->hooks();
  int const area = areaOfOwner(ctx.ownerKind);
  hooks.activateObject(static_cast<int16_t>(object), area, waits ? vm_->ref(&ctx) : vm::TagContextRef{}, flag);
  if (hooks.objectHasCameraEditing(static_cast<int16_t>(object), area))
    hooks.requestTransitionCamera(camera < 0 ? 0 : camera);
  return true;
}

Result<bool> AreaTransition::release(vm::TagContext& ctx) {
  if (!connected()) return true;
  if (ctx.state == vm::kTagAtAreaGate && !isOwnContext(ctx)) {
    ctx.state = vm::kTagRunning;
    ctx.cursor += kCursorPastGate;
    return true;
  }
  vm::TagTransition& record = vm_->transition();
  switch (record.stage) {
    case kLoadingWithEntry:
      ctx.state = vm::kTagWaitTransition;
      stageNow(kReleasedWhileLoading);
      break;
    case kEntryPlaying:
      ctx.state = vm::kTagWaitTransition;
      stageNow(kReleasedWhileEntryPlays);
      break;
    case kEntryDone:
      slots_->hooks().activateObject(static_cast<int16_t>(record.exitActivation), record.previousArea,
                                     gateContext(), 1);
      ctx.state = vm::kTagWaitTransition;
      stageNow(kExitPlaying);
      break;
    default:
      break;
  }
  return true;
}

Result<bool> AreaTransition::pump() {
  if (!connected()) return true;
  // A current slot that the scenario's start left half loaded is finished
  // first: its entry scripts start only then.
  if (int const current = slots_->currentSlot(); slots_->loadingSlot() == current) {
    if (Result<bool> const finished = slots_->LoadSceneSlotAsync(current); !finished.ok()) return finished;
  }
  bool const wasPending = pending_;
  idle_ = true;
  Result<bool> const loaded = slots_->LoadSceneSlotAsync(otherSlot());
  // A failed load step is tried again by the next pump (a full context pool
  // empties); the door keeps waiting for its area meanwhile, and the
  // machine's time-out lets it go when the area never comes.
  if (!loaded.ok()) return loaded;
  int32_t const waiting = vm_->transitionSlot();
  Result<bool> answer = true;
  if (loaded.value() && waiting != -1) {
    vm::TagTransition& record = vm_->transition();
    SceneHooks& hooks = slots_->hooks();
    if (vm::TagContext* ctx = vm_->transitionContext(); ctx == nullptr) {
      // Nothing is left to time the wait out: reopen the gate and forget the
      // transition of the vanished context (a script that took its place in
      // the pool since is not woken for it).
      resetRecord();
      answer = Failure{fmt::format("Area transition: waiting context (slot {}) no longer exists", waiting)};
    } else if (ctx->state != vm::kTagWaitTransition) {
      ctx->state = vm::kTagRunning;
    } else {
      switch (record.stage) {
        case kLoadingWithEntry:
          hooks.showArea(record.targetArea);
          hooks.activateObject(static_cast<int16_t>(record.entryActivation), record.previousArea, gateContext(), 1);
          stageNow(kEntryPlaying);
          break;
        case kReleasedWhileLoading:
          resetRecord();
          ctx->state = vm::kTagRunning;
          break;
        case kLoadingWithoutEntry:
          hooks.showArea(record.targetArea);
          stageNow(kAreaShown);
          ctx->state = vm::kTagRunning;
          break;
        case kStartedWhileLoading:
          hooks.hideArea(otherArea());
          resetRecord();
          ctx->state = vm::kTagRunning;
          break;
        default:
          break;
      }
    }
    vm_->setTransitionSlot(-1);
    idle_ = false;
  }
  pending_ = wasPending && idle_;
  return answer;
}

void AreaTransition::activationFinished(vm::TagContextRef waiting) {
  if (!connected()) return;
  vm::TagContext* ctx = vm_->resolve(waiting);
  if (ctx == nullptr) return;
  if (ctx->state == vm::kTagWaitActivation) {
    ctx->state = vm::kTagRunning;
    return;
  }
  if (ctx->state == vm::kTagTimedOut) {
    slots_->hooks().hideArea(otherArea());
    ctx->state = vm::kTagRunning;
    return;
  }
  // Only the gate's own entry and exit objects move the gate on.
  if (ctx != vm_->resolve(gateContext())) return;
  vm::TagTransition& record = vm_->transition();
  switch (record.stage) {
    case kEntryPlaying:
      ctx->state = vm::kTagWaitTransition;
      stageNow(kEntryDone);
      break;
    case kReleasedWhileEntryPlays:
      slots_->hooks().activateObject(static_cast<int16_t>(record.exitActivation), record.previousArea,
                                     gateContext(), 1);
      ctx->state = vm::kTagWaitTransition;
      stageNow(kExitPlaying);
      break;
    case kExitPlaying:
      slots_->hooks().hideArea(otherArea());
      resetRecord();
      ctx->state = vm::kTagRunning;
      break;
    default:
      break;
  }
}

}  // namespace zalvern::game
