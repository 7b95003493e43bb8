#pragma once
// The scenario world of a running game and the Tag machine's host: it owns the
// scenario state, the object lists, the game timer and the scripts' clock, and
// dispatches every host instruction by the route of its call id to the part
// that implements it. A call whose part is absent is tallied and succeeds.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "formats/scenario_state.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/combat_services.h"
#include "game/scenario/game_timer.h"
#include "game/scenario/object_lists.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scenario/tag_characters.h"
#include "vm/tag_context.h"
#include "vm/tag_host.h"

namespace zalvern::game {

// A camera change asked by SetTagCameraEntity, WaitTagCameraEntity or
// SetTagCameraSceneWait.
struct CameraEntityRequest {
  int32_t callId = 0;
  formats::CameraRecord const* camera = nullptr;
  int32_t value = 0;
  int32_t flag = 0;
  vm::TagContextRef waitingSlot;  // the script that waits for the travel's end, by its reference; none when nobody waits
  uint8_t ownerKind = 0;
  int32_t extra = -1;
};

// What the world holds for one game besides its scenario state: the radar
// flag, the object snapshot (and whether the game has taken one) and the
// game timer. Put back whole by World::resetForNewGame, which leaves the
// timer switched off.
struct WorldPlay {
  static constexpr int kSnapshotSize = 23;
  uint8_t radarEnabled_ = 0;
  std::array<int32_t, kSnapshotSize> snapshot_{};
  bool snapshotTaken_ = false;
  GameTimer timer_;
};

class World : public vm::TagHost, private WorldPlay {
 public:
  class Listener {
   public:
    // The context slot of a screen no script waits for.
    static constexpr int kNoWaitingContext = 255;

    virtual ~Listener() = default;
    virtual void zonesChanged() {}
    virtual void cameraEntityRequested(CameraEntityRequest const& /*request*/) {}
    virtual void startCameraShake(float /*amplitude*/, int /*duration*/) {}
    virtual bool hostCommand(int /*callId*/, std::span<int32_t const> /*args*/, vm::TagContext& /*context*/) {
      return false;
    }
    virtual void playPlayerTrack(int /*track*/, int /*waitingSlot*/) {}
    virtual bool showI2dBitmap(int /*screen*/, int /*contextSlot*/, int /*objectList*/, int /*resultVariable*/) {
      return false;
    }
    virtual bool insertBestTime(int /*character*/, int /*variable*/, int /*table*/) { return false; }
  };

  class ScenarioHooks {
   public:
    virtual ~ScenarioHooks() = default;
    virtual int state() { return 1; }
    virtual void blockEnded() {}
    virtual void contextFinished(vm::TagContext& /*context*/) {}
    virtual void startDialogue(int /*dialogueId*/) {}
    virtual void requestCinematic() {}
  };

  static constexpr int kSnapshotSize = WorldPlay::kSnapshotSize;

  explicit World(formats::ScenarioState state);
  World(World const&) = delete;
  World& operator=(World const&) = delete;

  // vm::TagHost
  Result<int32_t> readVariable(int index) override;
  bool writeVariable(int index, int32_t value) override;
  Result<bool> hostCall(vm::TagHostCall const& call) override;
  void flaggedBlockEnded(uint8_t, uint8_t, std::array<vm::TagOperand, 4> const&) override {}
  void blockEnded(vm::TagContext& context) override;
  void contextFinished(vm::TagContext& context) override;
  int engineState() override;
  uint32_t nowMs() override;
  void waitTimedOut(int32_t exitActivation, int32_t previousArea, vm::TagContextRef gate, int flag) override;

  formats::ScenarioState& state() { return state_; }
  formats::ScenarioState const& state() const { return state_; }
  ObjectLists& objects() { return objects_; }
  ObjectLists const& objects() const { return objects_; }
  GameTimer& timer() { return timer_; }
  std::array<int32_t, kSnapshotSize> const& snapshot() const { return snapshot_; }

  // The scripts' clock, written by the session.
  void setClockMs(uint32_t ms) { clockMs_ = ms; }
  void setPause(uint32_t pauseMs, bool paused) {
    pauseMs_ = pauseMs;
    paused_ = paused;
  }
  uint32_t clockMs() const { return clockMs_; }
  uint32_t pauseMs() const { return pauseMs_; }
  // The World's current time, the one the scripts see: it stands while paused.
  uint32_t timeMs() const { return paused_ ? pauseMs_ : clockMs_ - pauseMs_; }
  bool paused() const { return paused_; }
  // The in-game clock counter; empty answers 0.
  std::function<uint32_t()> gameClock;

  bool radarEnabled() const { return radarEnabled_ != 0; }
  // The radar's own view of the flag, which its layouts also set.
  uint8_t* radarFlag() { return &radarEnabled_; }

  void setListener(Listener* listener) { listener_ = listener; }
  void setHooks(ScenarioHooks* hooks) { hooks_ = hooks; }
  void setSceneSlots(SceneSlotServices* slots) { sceneSlots_ = slots; }
  void setTransition(AreaTransition* transition) { transition_ = transition; }
  void setCharacters(TagCharacters* characters) { characters_ = characters; }
  void setDuel(DuelService* duel) { duel_ = duel; }
  void setShooter(ShooterService* shooter) { shooter_ = shooter; }
  Listener* listener() const { return listener_; }
  ScenarioHooks* hooks() const { return hooks_; }
  SceneSlotServices* sceneSlots() const { return sceneSlots_; }

  std::map<uint16_t, uint64_t> const& unhandledCalls() const { return unhandledCalls_; }

  // A new game starts without the last one's radar, object snapshot, game
  // timer and own object list. The scenario state is the restart's or the
  // load's to replace.
  void resetForNewGame();

 private:
  Result<bool> tally(uint16_t callId);
  Result<bool> ownCall(vm::TagHostCall const& call);
  Result<bool> areaCall(vm::TagHostCall const& call);
  Result<bool> objectListCall(vm::TagHostCall const& call);
  Result<bool> moveObjects(vm::TagHostCall const& call);
  Result<bool> snapshotObjects(bool save);
  Result<bool> cameraRequest(vm::TagHostCall const& call);
  Result<bool> playMusic(vm::TagHostCall const& call);
  Result<bool> timerCall(vm::TagHostCall const& call);

  // Kept from game to game: the scenario state (the restart and the load
  // replace it), the scripts' clock and its pause, the parts and hooks it is
  // wired to and the tally of unhandled calls. The object lists reset
  // themselves.
  formats::ScenarioState state_;
  uint32_t clockMs_ = 0;
  uint32_t pauseMs_ = 0;
  bool paused_ = false;
  ObjectLists objects_;
  Listener* listener_ = nullptr;
  ScenarioHooks* hooks_ = nullptr;
  SceneSlotServices* sceneSlots_ = nullptr;
  AreaTransition* transition_ = nullptr;
  TagCharacters* characters_ = nullptr;
  DuelService* duel_ = nullptr;
  ShooterService* shooter_ = nullptr;
  std::map<uint16_t, uint64_t> unhandledCalls_;
};

}  // namespace zalvern::game
