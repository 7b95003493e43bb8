#pragma once
// Drives the scenario once per game step: schedules the 16 scenario blocks,
// services and runs every Tag context with the instruction budget, and pumps
// the area transition. Failures never stop it: they go to its error list.

#include <cstdint>
#include <string>
#include <vector>

#include "game/scenario/area_transition.h"
#include "game/scenario/repeated_messages.h"
#include "game/scenario/scenario_zones.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scenario/world.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

// What the scenario engine holds for one game. Put back whole by
// ScenarioEngine::resetForNewGame.
struct ScenarioEnginePlay {
  // Wake-ups that came while frozen, each kept once: a scene object's
  // activation row freed (held by its context, so that another context
  // taking the row's slot meanwhile is not woken), a context's camera travel
  // ended, the duel ended, a screen closed with its result.
  struct HeldWakeUps {
    std::vector<vm::TagContextRef> activations;
    std::vector<vm::TagContextRef> cameraWaits;
    bool duelEnded = false;
    struct ScreenResult {
      vm::TagContextRef context;
      int32_t value;
    };
    std::vector<ScreenResult> screenResults;
  };

  // The camera travels a script waits for: the event each travel tells at
  // its end, and the script that asked for it.
  struct CameraWait {
    int32_t event;
    vm::TagContextRef waitingSlot;  // the script in the slot that asked, by its reference
  };

  bool actionRequested_ = false;
  bool actionTaken_ = false;
  bool restartRequested_ = false;
  int32_t pendingResultVariable_ = -1;
  int32_t activeBlocks_ = 0;
  HeldWakeUps held_;
  std::vector<CameraWait> cameraWaits_;
};

class ScenarioEngine : public World::ScenarioHooks, private ScenarioEnginePlay {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual bool isFrozen() { return false; }
    virtual bool isPlayerScripted() { return false; }
    virtual bool isPlayerInMode3() { return false; }
    virtual bool isPlayerInMode15() { return false; }
    virtual void applyPendingSceneChange() {}
    virtual void startFade(uint32_t /*colour*/, int /*duration*/) {}
    virtual void restartScenario() {}
    virtual void restartScenarioKeepSeed() {}
    virtual void endDialogue() {}
    virtual void startDialogue(int /*dialogueId*/) {}
    virtual void resetRuntimeState() {}
    virtual void command4() {}
    virtual void LoadPersoAnimBank() {}
    virtual void loadSaveSlot(int /*slot*/) {}
  };

  // Script kind started when the player's action finds no scenario block.
  static constexpr int kDefaultActionScript = 26;

  ScenarioEngine(World& world, vm::TagVm& vm, SceneSlotServices& slots, AreaTransition& transition,
                 ScenarioZones& zones, Host* host = nullptr);
  ~ScenarioEngine() override;
  ScenarioEngine(ScenarioEngine const&) = delete;
  ScenarioEngine& operator=(ScenarioEngine const&) = delete;

  void step(int command);

  // World::ScenarioHooks
  int state() override { return state_; }
  void blockEnded() override;
  void contextFinished(vm::TagContext& context) override;
  void startDialogue(int dialogueId) override;
  void requestCinematic() override { restartRequested_ = true; }

  bool checkScenarioActive(int kind);
  // The event a camera travel tells at its end (-1 for none) so that
  // `resumeCameraWait` wakes the script that asked for it, by its reference:
  // a script that took its place in the pool since is not woken, nor is
  // anybody by an event of another travel. Events are never given twice in
  // a session.
  int32_t cameraWaitEvent(vm::TagContextRef waiting);
  // The three wake-ups below do nothing while the game is frozen; what comes
  // then is held, with the activation rows the game loop hands over while
  // frozen, and delivered by `deliverHeldWakeUps` at the start of the first
  // step that is not, before the scripts run, so no script is left waiting
  // for an event that came under the pause menu.
  void resumeCameraWait(int event);
  void endDuelWait();
  void endDialogue();
  // The screen's result for the script that waits for it (by its
  // reference): into the pending result variable, and that script goes on.
  void SetScenarioVariable(vm::TagContextRef waiting, int32_t value);
  void holdActivationFinished(vm::TagContextRef waiting);
  void deliverHeldWakeUps();
  bool holdsWakeUps() const;
  // A dialogue under way ends: the host's endDialogue, and the state back to
  // 1. Command 3 does it before the run-time reset, and so does a load.
  void endRunningDialogue();
  // A new game's engine starts as a fresh session's: what was held for the
  // last game's scripts (its wake-ups, the variable its open screen was to
  // answer into), its action and its restart request go. What is held is
  // delivered at the start of the first step that is not frozen, before the
  // engine runs a restart or a load; the title's replay runs before that
  // delivery, so the drop is a guard. The host's resetRuntimeState calls it
  // through the game loop.
  void resetForNewGame() { static_cast<ScenarioEnginePlay&>(*this) = {}; }
  void AddSceneZonesToCollision();

  // A message that repeats keeps its first entry; the repeats are counted.
  void reportError(std::string_view message) { errors_.report(message); }
  std::vector<std::string> const& errors() const { return errors_.entries(); }
  uint64_t repeatsOf(std::string_view message) const { return errors_.repeatsOf(message); }

  void setState(int state) { state_ = state; }
  bool actionRequested() const { return actionRequested_; }
  bool restartRequested() const { return restartRequested_; }
  void setRestartRequested(bool on) { restartRequested_ = on; }
  int32_t pendingSaveSlot() const { return pendingSaveSlot_; }
  void setPendingSaveSlot(int32_t slot) { pendingSaveSlot_ = slot; }
  int32_t pendingResultVariable() const { return pendingResultVariable_; }
  void setPendingResultVariable(int32_t variable) { pendingResultVariable_ = variable; }
  int32_t activeBlocks() const { return activeBlocks_; }

 private:
  // One command without the pending-save check that starts a step.
  void execute(int command);
  void pass();
  void scheduleBlocks();
  void enterBlock(ScenarioBlock& block, std::optional<SceneZone> const& zone);
  void refreshBlock(ScenarioBlock& block);
  void retireBlock(ScenarioBlock& block);
  void resetTransition();
  void takeScreenResult(vm::TagContext* context, int32_t value);


  // Kept across new games: a travel of the last game that tells its event
  // after one starts wakes nobody.
  int32_t nextCameraEvent_ = 0;
  World& world_;
  vm::TagVm& vm_;
  SceneSlotServices& slots_;
  AreaTransition& transition_;
  ScenarioZones& zones_;
  Host defaultHost_;
  Host* host_;
  // Kept from game to game: the engine's state (command 3 and a load end a
  // dialogue under way, which puts it back to 1), the save chosen to load
  // (a restart runs first, the load after it) and the errors.
  int state_ = 0;
  int32_t pendingSaveSlot_ = -1;
  RepeatedMessages errors_;
};

}  // namespace zalvern::game
