/*
 * Turns one command per step into scenario work: a pass lets the zone blocks queue events to their
 * Tag contexts, then services and runs the contexts, then pumps the area transition. A pass
 * happens only in state 1, so a dialogue (state 3) holds the scripts back until it ends. Contexts
 * are remembered by reference and resolved again after calls that can free them. Wake-ups that
 * come while the host is frozen collect in held_ until deliverHeldWakeUps hands them out.
 */
#include "game/scenario/scenario_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace zalvern::game {

namespace {
constexpr uint32_t kFadeWhite = 0xFFFFFF;
constexpr int kFadeSteps = 15;

template <typename T>
void appendOnce(std::vector<T>& list, T const& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
}  // namespace

ScenarioEngine::ScenarioEngine(World& world, vm::TagVm& vm, SceneSlotServices& slots, AreaTransition& transition,
                               ScenarioZones& zones, Host* host)
    : world_(world), vm_(vm), slots_(slots), transition_(transition), zones_(zones),
      host_(host != nullptr ? host : &defaultHost_) {
  world_.setHooks(this);
}

ScenarioEngine::~ScenarioEngine() {
  if (world_.hooks() == this) world_.setHooks(nullptr);
}

void ScenarioEngine::resetTransition() { vm_.resetTransition(world_.nowMs()); }

void ScenarioEngine::step(int command) {
  // A chosen save waits while a context holds the foreground. The load comes before the command,
  // so the command already works on the loaded game.
  if (vm_.foreground() == nullptr && pendingSaveSlot_ != -1) {
    host_->loadSaveSlot(pendingSaveSlot_);
    pendingSaveSlot_ = -1;
    host_->startFade(kFadeWhite, kFadeSteps);
  }
  execute(command);
}

void ScenarioEngine::execute(int command) {
  switch (command) {
    case 0:
      host_->restartScenario();
      resetTransition();
      state_ = 1;
      return;
    case 1:
      // The restart runs commands 3 and 2 alone: a save chosen meanwhile
      // stays pending until a later step, after the restart.
      if (restartRequested_) {
        // Command 3 comes first because it takes a running dialogue from state 3 back to 1; the
        // state check below can then reach pass() in this same step.
        execute(3);
        restartRequested_ = false;
        execute(2);
        host_->startFade(kFadeWhite, kFadeSteps);
      }
      if (state_ == 0) state_ = 1;
      else if (state_ == 1) pass();
      return;
    case 2:
      host_->restartScenarioKeepSeed();
      return;
    case 3:
      endRunningDialogue();
      host_->resetRuntimeState();
      resetTransition();
      return;
    case 4:
      host_->command4();
      return;
    default:
      reportError(fmt::format("ScenarEngine {}", command));
      return;
  }
}

void ScenarioEngine::pass() {
  scheduleBlocks();
  for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
    vm::TagContext* context = vm_.context(slot);
    if (context == nullptr) continue;
    // The reference is taken before servicing, which can free the context; resolving it again
    // keeps run() off a freed one.
    vm::TagContextRef const ref = vm_.ref(context);
    vm_.serviceContext(*context);
    context = vm_.resolve(ref);
    if (context == nullptr) continue;
    Result<vm::TagRunResult> const run = vm_.run(*context, vm::kTagRunBudget);
    if (!run.ok()) reportError(run.error());
  }
  if (Result<bool> const pumped = transition_.pump(); !pumped.ok()) reportError(pumped.error());
}

// Expects the zone test to touch the blocks between passes. A new block goes from kEntered (1) to
// kStale (3); touched again it becomes kRefreshed (2), and the next pass tries the action and sets
// it back to 3. A block still at 3 was not touched, because the character walked out or turned out
// of the facing window, and is retired.
void ScenarioEngine::scheduleBlocks() {
  activeBlocks_ = 0;
  actionTaken_ = false;
  for (ScenarioBlock& block : zones_.blocks()) {
    if (block.zoneTag == -1) continue;
    std::optional<SceneZone> const zone = slots_.findZone(block.zoneTag);
    switch (block.state) {
      case ScenarioBlock::kEntered:
        enterBlock(block, zone);
        break;
      case ScenarioBlock::kRefreshed:
        refreshBlock(block);
        break;
      case ScenarioBlock::kStale:
      case ScenarioBlock::kOneShotStale:
        retireBlock(block);
        break;
      // A spent one-shot block skips refreshBlock, so no action can fire it again until it has
      // been retired and entered anew.
      case ScenarioBlock::kOneShotRefreshed:
        block.state = ScenarioBlock::kOneShotStale;
        break;
      default:
        break;
    }
  }
  // No block took the action: a scripted player outside modes 3 and 15 gets the pending scene
  // change, an unscripted one the default script unless frozen.
  if (actionRequested_ && !actionTaken_) {
    if (host_->isPlayerScripted()) {
      if (!host_->isPlayerInMode3() && !host_->isPlayerInMode15()) host_->applyPendingSceneChange();
    } else if (!host_->isFrozen()) {
      Result<bool> const started = slots_.startScript(kDefaultActionScript, slots_.currentSlot(), 0);
      if (!started.ok()) reportError(started.error());
    }
  }
  actionRequested_ = false;
}

void ScenarioEngine::enterBlock(ScenarioBlock& block, std::optional<SceneZone> const& zone) {
  std::string const missing = fmt::format("Scenario block: zone of tag {} no longer exists", block.zoneTag);
  vm::TagContext* context = vm_.resolve(block.context);
  // retireBlock leaves block.context in place, so a block taken again by the same zone can find
  // its old context here. Only a finish at the head of the queue is cancelled: [finish, a, b]
  // becomes [a, b] and the count drops from 3 to 2.
  if (context != nullptr && context->zoneTag == block.zoneTag && context->queueCount > 0 &&
      context->queue[0] == vm::kTagEventFinish) {
    // It was leaving: cancel the finish and keep the context.
    for (int i = 0; i + 1 < vm::kTagQueueSize; ++i) context->queue[i] = context->queue[i + 1];
    context->queue[vm::kTagQueueSize - 1] = 0;
    --context->queueCount;
  } else {
    // After a failure the block still goes to kStale, so an allocation is tried again only once it
    // has been retired and entered anew.
    if (!zone) {
      reportError(missing);
      block.state = ScenarioBlock::kStale;
      return;
    }
    context = vm_.allocateContext(static_cast<uint8_t>(block.ownerKind), zone->script, zone->entries[0],
                                  zone->entries[1], zone->entries[2]);
    if (context == nullptr) {
      reportError("Scenario block: tag context pool full");
      block.state = ScenarioBlock::kStale;
      return;
    }
    context->zoneTag = block.zoneTag;
    block.context = vm_.ref(context);
  }
  if (zone) {
    if (zone->entries[0] != 0) vm_.postEvent(*context, vm::kTagEventStart);
  } else {
    reportError(missing);
  }
  block.state = ScenarioBlock::kStale;
}

void ScenarioEngine::refreshBlock(ScenarioBlock& block) {
  vm::TagContext* context = vm_.resolve(block.context);
  if (!actionRequested_ || context == nullptr || context->entries[1] == 0) {
    block.state = ScenarioBlock::kStale;
    return;
  }
  bool taken = false;
  bool const scripted = host_->isPlayerScripted();
  // This run decides whether the action applies. For an unscripted player a run that succeeds is
  // enough; for a scripted one the result must be 1, unless the player is in mode 3. A failed run
  // takes nothing.
  Result<int> const dry = vm_.runBlock(*context, scripted ? 1 : 0);
  if (!dry.ok()) {
    reportError(dry.error());
  } else {
    ++activeBlocks_;
    taken = !scripted || dry.value() == 1 || host_->isPlayerInMode3();
  }
  if (!taken) {
    block.state = ScenarioBlock::kStale;
    return;
  }
  actionTaken_ = true;
  // Resolved again because the run above can free the context; the pending count rises only when
  // the event was queued.
  if (vm::TagContext* live = vm_.resolve(block.context); live != nullptr && vm_.postEvent(*live, vm::kTagEventActivation))
    vm_.setPendingBlockEvents(vm_.pendingBlockEvents() + 1);
  // A one-shot zone (negative tag) is used up only by an action it took:
  // it then stays spent while the player remains inside.
  block.state = block.zoneTag < 0 ? ScenarioBlock::kOneShotStale : ScenarioBlock::kStale;
}

// Queues leave ahead of finish, so the script can handle the exit before it ends. The block is
// emptied but keeps its context reference, which lets enterBlock cancel the finish on a quick
// return.
void ScenarioEngine::retireBlock(ScenarioBlock& block) {
  if (vm::TagContext* context = vm_.resolve(block.context)) {
    vm_.postEvent(*context, vm::kTagEventLeave);
    if (vm::TagContext* still = vm_.resolve(block.context)) vm_.postEvent(*still, vm::kTagEventFinish);
  }
  zones_.releaseActive();
  block.state = ScenarioBlock::kEmpty;
  block.zoneTag = -1;
}

void ScenarioEngine::blockEnded() {
  if (host_->isPlayerScripted() && !host_->isPlayerInMode3() && !host_->isPlayerInMode15())
    host_->applyPendingSceneChange();
}

void ScenarioEngine::contextFinished(vm::TagContext& context) {
  if (context.zoneTag != -1) zones_.forgetContext(vm_.ref(&context));
}

void ScenarioEngine::startDialogue(int dialogueId) {
  // Set before the host call, so that a dialogue the host ends at once leaves state 1 rather than
  // 3.
  state_ = 3;
  host_->startDialogue(dialogueId);
}

void ScenarioEngine::endDialogue() {
  host_->endDialogue();
  state_ = 1;
}

bool ScenarioEngine::checkScenarioActive(int kind) {
  if (host_->isFrozen() || state_ == 3 || kind != 4 || zones_.activeCount() == 0) return false;
  // Only records the request; the next pass acts on it and then clears it.
  actionRequested_ = true;
  return true;
}

int32_t ScenarioEngine::cameraWaitEvent(vm::TagContextRef waiting) {
  if (vm_.resolve(waiting) == nullptr) return -1;
  // A travel dropped without telling its end leaves its wait behind: the
  // waits of scripts gone since go.
  std::erase_if(cameraWaits_, [this](CameraWait const& wait) { return vm_.resolve(wait.waitingSlot) == nullptr; });
  int32_t const event = nextCameraEvent_;
  // Wraps from 2147483647 to 0, since signed overflow is undefined and -1 means no event.
  nextCameraEvent_ = nextCameraEvent_ == std::numeric_limits<int32_t>::max() ? 0 : nextCameraEvent_ + 1;
  cameraWaits_.push_back({event, waiting});
  return event;
}

void ScenarioEngine::resumeCameraWait(int event) {
  auto const wait = std::find_if(cameraWaits_.begin(), cameraWaits_.end(),
                                 [event](CameraWait const& w) { return w.event == event; });
  if (wait == cameraWaits_.end()) return;
  // Copied before the erase, which invalidates the iterator. The wait goes even while frozen, so
  // an event told twice wakes its script once.
  vm::TagContextRef const waiting = wait->waitingSlot;
  cameraWaits_.erase(wait);
  if (host_->isFrozen()) {
    if (vm_.resolve(waiting) != nullptr) appendOnce(held_.cameraWaits, waiting);
    return;
  }
  vm::TagContext* context = vm_.resolve(waiting);
  if (context != nullptr && context->state == vm::kTagWaitCamera) context->state = vm::kTagRunning;
}

void ScenarioEngine::endDuelWait() {
  if (host_->isFrozen()) {
    held_.duelEnded = true;
    return;
  }
  // Only the first waiting context in pool order resumes; the host call below is made even when
  // none waits.
  for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
    vm::TagContext* context = vm_.context(slot);
    if (context != nullptr && context->state == vm::kTagWaitDuel) {
      context->state = vm::kTagRunning;
      break;
    }
  }
  host_->LoadPersoAnimBank();
}

void ScenarioEngine::SetScenarioVariable(vm::TagContextRef waiting, int32_t value) {
  if (host_->isFrozen()) {
    auto& results = held_.screenResults;
    bool const heldAlready =
        std::any_of(results.begin(), results.end(), [waiting](auto const& r) { return r.context == waiting; });
    if (!heldAlready) results.push_back({waiting, value});
    return;
  }
  // A script gone since (its place in the pool maybe another's) still
  // leaves the result in the variable, and wakes nobody.
  takeScreenResult(vm_.resolve(waiting), value);
}

// Uses up the pending variable even when the write fails, so a later result cannot land in it. A
// non-zero value also gives up the foreground if this context holds it, which lets step() load a
// pending save.
void ScenarioEngine::takeScreenResult(vm::TagContext* context, int32_t value) {
  if (pendingResultVariable_ != -1) {
    if (!world_.writeVariable(pendingResultVariable_, value))
      reportError(fmt::format("SetScenarioVariable: variable {} outside the scenario state", pendingResultVariable_));
    pendingResultVariable_ = -1;
  }
  if (context == nullptr) return;
  context->state = vm::kTagRunning;
  if (vm_.foreground() == context && value != 0) vm_.setForeground(nullptr);
}

void ScenarioEngine::holdActivationFinished(vm::TagContextRef waiting) {
  if (vm_.resolve(waiting) != nullptr) appendOnce(held_.activations, waiting);
}

void ScenarioEngine::deliverHeldWakeUps() {
  if (host_->isFrozen() || !holdsWakeUps()) return;
  // Emptied before delivery, so a wake-up held meanwhile waits for the next call instead of being
  // lost.
  HeldWakeUps const held = std::exchange(held_, {});
  for (vm::TagContextRef const& waiting : held.activations) transition_.activationFinished(waiting);
  for (vm::TagContextRef const& waiting : held.cameraWaits) {
    vm::TagContext* context = vm_.resolve(waiting);
    if (context != nullptr && context->state == vm::kTagWaitCamera) context->state = vm::kTagRunning;
  }
  for (HeldWakeUps::ScreenResult const& result : held.screenResults) {
    // A context gone meanwhile still leaves its result in the variable.
    takeScreenResult(vm_.resolve(result.context), result.value);
  }
  if (held.duelEnded) endDuelWait();
}

void ScenarioEngine::endRunningDialogue() {
  if (state_ != 3) return;
  host_->endDialogue();
  state_ = 1;
}

bool ScenarioEngine::holdsWakeUps() const {
  return !held_.activations.empty() || !held_.cameraWaits.empty() || held_.duelEnded ||
         !held_.screenResults.empty();
}

void ScenarioEngine::AddSceneZonesToCollision() {
  if (!zones_.rebuild(slots_, world_.state())) reportError("AddSceneZonesToCollision: cant add zone !");
  // Asks the slots rather than the index which zones exist, so a failed rebuild, which leaves the
  // index empty, does not by itself cost a context.
  zones_.dropStaleContexts(slots_, vm_);
}

}  // namespace zalvern::game
