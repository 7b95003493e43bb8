/*
 * Answers the host instructions of the Tag machine by sending a call along the route of its id to
 * an attached part or to a handler here. A handler returns false when the instruction is done,
 * true when the machine must retry it, and a Failure for an operand it cannot accept. A call whose
 * part is absent is counted and the script goes on, so scripts run with few parts attached. The
 * handlers share the scenario state, the object lists built over it, the snapshot and the timer,
 * and scripts see results through scenario variables.
 */
#include "game/scenario/world.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "vm/tag_vm.h"

namespace zalvern::game {

namespace {

using vm::TagOpcode;

TagOpcode opcodeOf(vm::TagHostCall const& call) { return static_cast<TagOpcode>(call.callId); }

// Offsets in the active character's record of the five values a snapshot keeps.
constexpr std::array<size_t, 5> kSnapshotRecordOffsets = {260, 262, 264, 266, 268};
// The 18 object ids come first in the snapshot and the five record values follow at 18 to 22,
// which fills kSnapshotSize, 23, exactly. Changing either count means changing that size too.
constexpr int kSnapshotObjects = 18;

}  // namespace

// The lists are built over the member, not over the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so state_ must stay declared before
// objects_.
World::World(formats::ScenarioState state) : state_(std::move(state)), objects_(state_) {}

Result<int32_t> World::readVariable(int index) { return state_.variable(index); }

bool World::writeVariable(int index, int32_t value) { return state_.setVariable(index, value); }

void World::blockEnded(vm::TagContext&) {
  if (hooks_ != nullptr) hooks_->blockEnded();
}

// The scene slots let go of the context before the hook is told that it finished.
void World::contextFinished(vm::TagContext& context) {
  if (sceneSlots_ != nullptr) sceneSlots_->forgetContext(&context);
  if (hooks_ != nullptr) hooks_->contextFinished(context);
}

// Without hooks the answer is 1, the same as the default ScenarioHooks::state().
int World::engineState() { return hooks_ != nullptr ? hooks_->state() : 1; }

uint32_t World::nowMs() { return timeMs(); }

// The object takes over the gate, so the script behind it is the one woken when the object ends.
// The id is narrowed because object ids have 16 bits.
void World::waitTimedOut(int32_t exitActivation, int32_t previousArea, vm::TagContextRef gate, int flag) {
  if (sceneSlots_ != nullptr)
    sceneSlots_->hooks().activateObject(static_cast<int16_t>(exitActivation), previousArea, gate, flag);
}

// Returning false counts as done, so an unimplemented call never stops or repeats a script. An id
// met for the first time starts from zero, since the map's operator[] creates its entry.
Result<bool> World::tally(uint16_t callId) {
  ++unhandledCalls_[callId];
  return false;
}

Result<bool> World::hostCall(vm::TagHostCall const& call) {
  switch (vm::tagHostRoute(call.callId)) {
    case vm::TagHostRoute::characters:
      return characters_ != nullptr ? characters_->hostCall(call) : tally(call.callId);
    case vm::TagHostRoute::command:
      // The listener answers true when it knew the command; otherwise the call is tallied like one
      // without a listener. The span points into the call's own arguments, so a listener must not
      // keep it after returning.
      if (listener_ != nullptr && call.context != nullptr &&
          listener_->hostCommand(call.callId, std::span<int32_t const>(call.args.data(), call.argCount),
                                 *call.context))
        return false;
      return tally(call.callId);
    case vm::TagHostRoute::area:
      return areaCall(call);
    case vm::TagHostRoute::objectList:
      return objectListCall(call);
    case vm::TagHostRoute::camera:
      return cameraRequest(call);
    case vm::TagHostRoute::timer:
      return timerCall(call);
    case vm::TagHostRoute::host:
      break;
  }
  // An id above the last opcode has no case in ownCall, so it is tallied before it is cast to an
  // opcode.
  return call.callId <= vm::kTagLastOpcode ? ownCall(call) : tally(call.callId);
}

Result<bool> World::ownCall(vm::TagHostCall const& call) {
  uint16_t const id = call.callId;
  auto const& a = call.args;
  switch (opcodeOf(call)) {
    case TagOpcode::DebugPrintTagCameraName:
      return false;
    case TagOpcode::LoadTagDialog:
      if (hooks_ == nullptr) return tally(id);
      hooks_->startDialogue(a[0]);
      return false;
    case TagOpcode::StartTagDuel:
      return duel_ != nullptr ? duel_->StartTagDuel(call) : tally(id);
    case TagOpcode::EndTagFight:
      return duel_ != nullptr ? duel_->EndTagFight(call) : tally(id);
    case TagOpcode::PlayTagPlayerTrack:
    case TagOpcode::AwaitTagPlayerTrack: {
      if (listener_ == nullptr) return tally(id);
      // A script run at once is gone before the track ends: nobody waits.
      bool const waits = opcodeOf(call) == TagOpcode::AwaitTagPlayerTrack && call.context != nullptr &&
                         !call.context->runsAtOnce;
      // Here -1 stands for nobody waiting, whereas the bitmap screen below uses kNoWaitingContext,
      // 255. The two must not be swapped.
      listener_->playPlayerTrack(a[0], waits ? call.context->slot : -1);
      return false;
    }
    case TagOpcode::EnableTagZone:
    case TagOpcode::DisableTagZone:
      if (!state_.setZoneEnabled(static_cast<unsigned>(a[0]), opcodeOf(call) == TagOpcode::EnableTagZone))
        return Failure{fmt::format("World: zone {} outside the scenario state", a[0])};
      // Listeners hear of the zones only after the state has accepted the change, so they read the
      // new flags.
      if (listener_ != nullptr) listener_->zonesChanged();
      return false;
    case TagOpcode::ShowTagI2DBitmap:
      // A script run at once is gone before the screen closes: it opens the
      // screen without waiting for it.
      if (listener_ != nullptr && call.context != nullptr &&
          listener_->showI2dBitmap(a[0], call.context->runsAtOnce ? Listener::kNoWaitingContext : call.context->slot,
                                   a[1], a[2]))
        return false;
      return tally(id);
    case TagOpcode::LoadTagLinkedScene:
      if (sceneSlots_ == nullptr) return tally(id);
      // Only a failure is passed on. The value inside a good result is dropped because a true
      // returned from here would make the machine retry the instruction.
      if (auto linked = sceneSlots_->setLinkedScene(a[0], a[1]); !linked.ok()) return failureOf(linked);
      return false;
    case TagOpcode::UnloadTagLinkedScene:
      if (sceneSlots_ == nullptr) return tally(id);
      if (auto cleared = sceneSlots_->clearLinkedScene(a[0], call.context); !cleared.ok()) return failureOf(cleared);
      return false;
    case TagOpcode::StartTagSpawnSearch:
      return shooter_ != nullptr ? shooter_->StartTagSpawnSearch(call) : tally(id);
    case TagOpcode::TriggerTagCharacterAction:
      return shooter_ != nullptr ? shooter_->TriggerTagCharacterAction(call) : tally(id);
    case TagOpcode::HandleCharactersCombatTag:
      return shooter_ != nullptr ? shooter_->HandleCharactersCombatTag(call) : tally(id);
    case TagOpcode::EnableTagAddress:
    case TagOpcode::DisableTagAddress:
      if (!state_.setAddressEnabled(a[0], opcodeOf(call) == TagOpcode::EnableTagAddress))
        return Failure{fmt::format("World: address {} outside the scenario state", a[0])};
      return false;
    case TagOpcode::PlayTagMusic:
      return playMusic(call);
    case TagOpcode::SetTagCombatFlag:
    case TagOpcode::ClearTagCombatFlag:
      if (shooter_ == nullptr) return tally(id);
      shooter_->setCombatFlag(opcodeOf(call) == TagOpcode::SetTagCombatFlag);
      return false;
    case TagOpcode::ResetTagInventory:
    case TagOpcode::ResetTagSpawn: {
      if (shooter_ == nullptr) return tally(id);
      Result<bool> done = opcodeOf(call) == TagOpcode::ResetTagInventory ? shooter_->ResetTagInventory()
                                                                          : shooter_->ResetTagSpawn();
      // A failed reset is reported as it is; a good one becomes false, so its value cannot be
      // taken for a retry.
      if (!done.ok()) return done;
      return false;
    }
    case TagOpcode::MoveTagObjectsBetweenLists:
      return moveObjects(call);
    case TagOpcode::SaveTagObjectSnapshot:
    case TagOpcode::RestoreTagObjectSnapshot:
      return snapshotObjects(opcodeOf(call) == TagOpcode::SaveTagObjectSnapshot);
    case TagOpcode::StartTagCameraShake:
      if (listener_ == nullptr) return tally(id);
      listener_->startCameraShake(static_cast<float>(a[0]), a[1]);
      return false;
    case TagOpcode::InsertTagBestTimeAndShowScores:
      if (listener_ != nullptr && listener_->insertBestTime(a[0], a[1], a[2])) return false;
      return tally(id);
    case TagOpcode::EnableTagRadar:
    case TagOpcode::DisableTagRadar:
      // The radar reaches the same byte through radarFlag(), so the last writer wins.
      radarEnabled_ = opcodeOf(call) == TagOpcode::EnableTagRadar ? 1 : 0;
      return false;
    case TagOpcode::StartTagCinematicScene:
      if (hooks_ == nullptr) return tally(id);
      hooks_->requestCinematic();
      return false;
    default:
      return tally(id);
  }
}

Result<bool> World::areaCall(vm::TagHostCall const& call) {
  if (transition_ == nullptr || call.context == nullptr) return tally(call.callId);
  vm::TagContext& ctx = *call.context;
  auto const& a = call.args;
  // The release call is told apart by its raw id, ahead of the switch over opcodes.
  if (call.callId == vm::kTagReleaseCallId) return transition_->release(ctx);
  switch (opcodeOf(call)) {
    case TagOpcode::SwitchTagArea:
      return transition_->switchArea(ctx, a[0]);
    case TagOpcode::HandleAreasTag: {
      // The transition answers in the opposite sense to the machine: true means the script may go
      // on, so the value is negated below. A failure has to leave first, as it holds no value to
      // negate.
      Result<bool> proceed = transition_->handleAreas(ctx, a[0], a[1], a[2]);
      if (!proceed.ok()) return proceed;
      return !proceed.value();  // true asks the machine to retry the instruction
    }
    case TagOpcode::StartTagAreaTransition:
      return transition_->startTransition(ctx, a[0]);
    case TagOpcode::ActivateTagAreaScene:
    case TagOpcode::LoadTagAreaScene:
      // A script run at once is gone before the object ends: nobody waits.
      return transition_->activateAreaScene(ctx, a[0], a[1], a[2],
                                            opcodeOf(call) == TagOpcode::LoadTagAreaScene && !ctx.runsAtOnce);
    default:
      return tally(call.callId);
  }
}

Result<bool> World::objectListCall(vm::TagHostCall const& call) {
  auto const& a = call.args;
  // The list number is checked before the header source, so a bad list fails even where the call
  // would otherwise only be tallied.
  int const list = a[0];
  // List numbers are signed in the bytecode: a negative one is as unknown as 4.
  if (!ObjectLists::validList(list)) return Failure{fmt::format("World: no object list {}", list)};
  if (!objects_.objectHeader) return tally(call.callId);
  int const id = a[1];
  switch (opcodeOf(call)) {
    // The test is for 0 or above because the object at the front of the list has index 0.
    case TagOpcode::HandleObjectCheckTag:
      if (!state_.setVariable(a[2], objects_.indexOf(list, id) >= 0 ? 1 : 0))
        return Failure{fmt::format("World: variable {} outside the scenario state", a[2])};
      return false;
    case TagOpcode::AddTaggedObject: {
      // Lists 2 and 3 take an object once: adding it again succeeds without a change and without
      // looking up its header. For the other lists this check lets a second copy through to admit.
      if ((list == 2 || list == 3) && objects_.indexOf(list, id) >= 0) return false;
      ObjectLists::Header const* header = objects_.header(id);
      if (header == nullptr) return Failure{fmt::format("World: object {} missing from IAM\\OBJECT", id)};
      ObjectLists::Header const copy = *header;  // applying objects may reload headers
      // An object that is not admitted is left out of the list, and the script still goes on.
      if (objects_.admit(list, copy)) objects_.pushFront(list, id);
      return false;
    }
    case TagOpcode::HandleObjectRemoveTag:
      objects_.remove(list, id);
      return false;
    default:
      objects_.removeAll(list, id);
      return false;
  }
}

// Operand 2 names the variable with the number of objects to move, where -1 asks for as many as
// fit; operand 3 names the variable that receives the number moved, or is -1 for none. With 5
// objects in the source and room for 3 in the target, -1 moves 3 and a request of 2 moves 2.
Result<bool> World::moveObjects(vm::TagHostCall const& call) {
  auto const& a = call.args;
  int const from = a[0];
  int const to = a[1];
  // The message names the source list if that one is wrong, and the target only when the source is
  // valid.
  if (!ObjectLists::validList(from) || !ObjectLists::validList(to))
    return Failure{fmt::format("World: MoveTagObjectsBetweenLists has no list {}",
                               ObjectLists::validList(from) ? to : from)};
  Result<int32_t> requested = state_.variable(a[2]);
  if (!requested.ok()) return Failure{"World: MoveTagObjectsBetweenLists: " + requested.error()};
  int const room = objects_.capacity(to) - objects_.count(to);
  int moved = std::min<int>(objects_.count(from), room);
  if (requested.value() != -1) moved = static_cast<int>(std::min<int64_t>(requested.value(), moved));
  // Each step takes the front of the source and puts it at the front of the target, so the moved
  // objects end up in reverse: A, B, C moved onto X gives C, B, A, X.
  for (int i = 0; i < moved; ++i) {
    objects_.pushFront(to, objects_.at(from, 0));
    objects_.removeAt(from, 0);
  }
  if (a[3] != -1 && !state_.setVariable(a[3], moved))
    return Failure{fmt::format("World: MoveTagObjectsBetweenLists variable {} outside the scenario state", a[3])};
  return false;
}

void World::resetForNewGame() {
  // Assigning through the base resets the WorldPlay fields and leaves World's own members, such as
  // the wiring and the clock, alone. A field added to WorldPlay is reset here without further
  // code.
  static_cast<WorldPlay&>(*this) = {};
  // A new game's timer is switched off: nothing runs out until a script sets
  // it going.
  timer_.reset();
  objects_.resetForNewGame();
}

Result<bool> World::snapshotObjects(bool save) {
  std::span<uint8_t const> const record = state_.activeCharacterRecord();
  // The last value starts at offset 268 and takes two bytes, so the record must have at least 270.
  if (record.size() < 270) return Failure{"World: no active profile record"};
  if (save) {
    int const count = objects_.count(0);
    // Places beyond the end of list 0 get -1, which the restore reads as the end of the ids. With
    // three objects, places 0 to 2 hold ids and 3 to 17 hold -1; objects past the eighteenth are
    // not kept.
    for (int i = 0; i < kSnapshotObjects; ++i) snapshot_[static_cast<size_t>(i)] = i < count ? objects_.at(0, i) : -1;
    for (size_t k = 0; k < kSnapshotRecordOffsets.size(); ++k) {
      size_t const at = kSnapshotRecordOffsets[k];
      // The low byte comes first, and the cast keeps the sign: bytes 34 12 give 0x1234, and FF FF
      // give -1.
      snapshot_[kSnapshotObjects + k] = static_cast<int16_t>(record[at] | (record[at + 1] << 8));
    }
    snapshotTaken_ = true;
    return false;
  }
  // A game that took no snapshot (a new one, a loaded one) has nothing to
  // bring back: its objects and values stay as they are.
  if (!snapshotTaken_) return false;
  objects_.clear(0);
  for (int i = 0; i < kSnapshotObjects && snapshot_[static_cast<size_t>(i)] != -1; ++i)
    objects_.pushFront(0, snapshot_[static_cast<size_t>(i)]);
  // The record is a read-only view, so the five values are changed in a full copy that carries the
  // other bytes along. The copy is taken after list 0 is refilled, so storing it cannot bring back
  // a state from before that.
  std::vector<uint8_t> copy(record.begin(), record.end());
  for (size_t k = 0; k < kSnapshotRecordOffsets.size(); ++k) {
    auto const value = static_cast<uint16_t>(snapshot_[kSnapshotObjects + k]);
    copy[kSnapshotRecordOffsets[k]] = static_cast<uint8_t>(value & 0xFF);
    copy[kSnapshotRecordOffsets[k] + 1] = static_cast<uint8_t>(value >> 8);
  }
  state_.storeActiveCharacter(copy, {}, false, {}, false);
  return false;
}

Result<bool> World::cameraRequest(vm::TagHostCall const& call) {
  if (sceneSlots_ == nullptr || call.context == nullptr) return tally(call.callId);
  auto const& a = call.args;
  std::optional<SceneCamera> const camera = sceneSlots_->findCamera(static_cast<int16_t>(a[0]));
  // An unknown camera id is no error: nothing is requested and the script goes on without waiting.
  if (!camera) return false;
  vm::TagContext& ctx = *call.context;
  CameraEntityRequest request;
  request.callId = call.callId;
  request.camera = camera->record;
  request.ownerKind = ctx.ownerKind;
  switch (opcodeOf(call)) {
    case TagOpcode::SetTagCameraEntity:
      request.value = a[1];
      request.flag = 1;
      break;
    case TagOpcode::WaitTagCameraEntity:
      // Mode 4 halves the value in whole numbers: 50 becomes 25, while 1 becomes 0 and the script
      // then does not wait.
      request.value = camera->mode == 4 ? a[1] / 2 : a[1];
      // Moves bit 5 of the operand to bit 4 and drops the rest: 0x20 gives 0x10, 0x1F gives 0.
      request.flag = (a[2] >> 1) & 0x10;
      if (request.value != 0) {
        ctx.state = vm::kTagWaitCamera;
        request.waitingSlot = {ctx.slot, ctx.generation};
      }
      break;
    // The operands change places here: the value is the third and the second goes into extra. The
    // wait state is set even for a value of 0.
    default:
      request.value = a[2];
      request.flag = 1;
      request.extra = a[1];
      ctx.state = vm::kTagWaitCamera;
      request.waitingSlot = {ctx.slot, ctx.generation};
      break;
  }
  // A script run at once is gone before the camera arrives: nobody waits.
  if (ctx.runsAtOnce) request.waitingSlot = {};
  if (listener_ != nullptr) listener_->cameraEntityRequested(request);
  return false;
}

Result<bool> World::playMusic(vm::TagHostCall const& call) {
  if (sceneSlots_ == nullptr) return tally(call.callId);
  auto const& a = call.args;
  // The track already recorded is not started again, even if the call asks for another mode.
  if (a[0] == sceneSlots_->musicTrack()) return false;
  SceneHooks& hooks = sceneSlots_->hooks();
  // Pacing 2 is set only when a third operand is present and 0 and a music stream is the pending
  // load. It has to be set before the track starts.
  if (call.argCount > 2 && a[2] == 0 && hooks.pendingLoadKind() == 2) hooks.setLoadPacing(2);
  hooks.playMusic(static_cast<int16_t>(a[0]), call.argCount < 2 ? 1 : a[1]);
  // Pacing goes back to none whether or not it was raised above, so it does not outlast the start
  // of the track.
  hooks.setLoadPacing(0);
  sceneSlots_->setMusicTrack(a[0]);
  return false;
}

Result<bool> World::timerCall(vm::TagHostCall const& call) {
  // Calling an empty std::function throws, so a missing clock reads as 0. Only reactivating and
  // querying the timer use this time.
  int32_t const now = gameClock ? static_cast<int32_t>(gameClock()) : 0;
  auto const& a = call.args;
  switch (opcodeOf(call)) {
    case TagOpcode::ResetTagGameTimer: timer_.reset(); break;
    case TagOpcode::SuspendTagGameTimer: timer_.suspend(); break;
    case TagOpcode::ReactivateTagGameTimer: timer_.reactivate(now); break;
    case TagOpcode::SetTagTimerLimitSeconds: timer_.setLimitSeconds(a[0]); break;
    case TagOpcode::SetTagGameTimerFlags: timer_.setFlags(a[0]); break;
    default:
      if (!state_.setVariable(a[0], timer_.elapsed(now)))
        return Failure{fmt::format("World: QueryTagGameTimerElapsed variable {} outside the scenario state", a[0])};
      break;
  }
  return false;
}

}  // namespace zalvern::game
