#pragma once
// The fixed order of one game step, and the wiring of the scenario side to the
// rest of the game: the scenario engine with the host that answers its
// questions about the controlled character, and the world's listener.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/loop/perso_scenario_host.h"
#include "game/scenario/scenario_engine.h"
#include "game/scenario/world.h"

namespace zalvern::formats {
class LoadPacer;
}  // namespace zalvern::formats

namespace zalvern::game {

class AreaTransition;
class CharacterUpdater;
class GameCharacterHost;
class PersoSystem;
class SceneGraph;
class ScenarioZones;
class SceneSlotServices;
struct Perso;

// The parts the loop drives; a missing one is replaced by a default part of
// the loop's own.
struct GameParts {
  World* world = nullptr;
  vm::TagVm* vm = nullptr;
  SceneSlotServices* sceneSlots = nullptr;
  SceneGraph* sceneGraph = nullptr;
  PersoSystem* persos = nullptr;
  AreaTransition* transition = nullptr;
  ScenarioZones* zones = nullptr;
  CharacterUpdater* characterUpdater = nullptr;
  GameCharacterHost* characterHost = nullptr;
};

class GameLoop {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual bool isFrozen() { return false; }
    virtual bool isSliderActive() { return false; }
    virtual void cameraEntityRequested(CameraEntityRequest const& /*request*/) {}
    virtual void latchInputEdges() {}
    virtual bool hostCommand(int /*callId*/, std::span<int32_t const> /*args*/, vm::TagContext& /*context*/) {
      return false;
    }
    virtual bool InsertTagBestTimeAndShowScores(int /*character*/, int /*variable*/, int /*table*/) { return false; }
    virtual void startCameraShake(float /*duration*/, int /*amplitude*/) {}
    virtual void updateSlider() {}
    virtual void updateShooter() {}
    virtual void beforeCharacterControl() {}
    virtual void fireWeapon(Perso* /*controlled*/) {}
    virtual void updateScreens() {}
    virtual void updateCamera() {}
    virtual void placeSkyMesh() {}
    virtual void updateOverlay() {}
    virtual void afterOverlay() {}
    virtual void showTimerText(std::string const& /*text*/) {}
    virtual void updateCameraModeFlag() {}
  };

  class ZoneListener : public World::Listener {
   public:
    explicit ZoneListener(GameLoop& loop) : loop_(loop) {}
    void zonesChanged() override;
    void cameraEntityRequested(CameraEntityRequest const& request) override;
    void startCameraShake(float amplitude, int duration) override;
    bool hostCommand(int callId, std::span<int32_t const> args, vm::TagContext& context) override;
    void playPlayerTrack(int track, int waitingSlot) override;
    bool showI2dBitmap(int screen, int contextSlot, int objectList, int resultVariable) override;
    bool insertBestTime(int character, int variable, int table) override;

   private:
    GameLoop& loop_;
  };

  explicit GameLoop(GameParts parts, Host* host = nullptr, ScenarioEngine::Host* startHost = nullptr);
  ~GameLoop();
  GameLoop(GameLoop const&) = delete;
  GameLoop& operator=(GameLoop const&) = delete;

  // One game step of dt ticks (1/30 s each).
  void step(float dt);
  // The scene object activation that `waiting` asked for ended: it wakes
  // that script, if it is still there, and nobody else.
  void TransitionScene(vm::TagContextRef waiting);
  // A new game's loop starts as a fresh session's: its scenario engine goes
  // back (what was held for the last game's scripts while frozen included).
  // The loop's own count of steps goes on.
  void resetForNewGame() { engine_.resetForNewGame(); }
  // The engine's errors, then the character host's warnings.
  std::vector<std::string> collectWarnings() const;

  ScenarioEngine& engine() { return engine_; }
  GameParts const& parts() const { return parts_; }
  uint64_t stepCount() const { return stepCount_; }

  // The host the loop calls back; null puts the loop's own default back.
  void setHost(Host* host) { host_ = host != nullptr ? host : &defaultHost_; }
  Host* host() const { return host_; }
  void setTrafficStep(std::function<void(float)> hook) { trafficStep_ = std::move(hook); }
  void setEffectsStep(std::function<void(float)> hook) { effectsStep_ = std::move(hook); }
  void setLoadPacer(formats::LoadPacer* pacer) { loadPacer_ = pacer; }

 private:
  struct Defaults;
  static GameParts complete(GameParts parts, Defaults& defaults);
  void scriptedTrack(bool frozen);
  void gameTimer();

  std::unique_ptr<Defaults> defaults_;
  GameParts parts_;
  Host defaultHost_;
  Host* host_;
  PersoScenarioHost scenarioHost_;
  ScenarioEngine engine_;
  ZoneListener listener_{*this};
  std::function<void(float)> trafficStep_;
  std::function<void(float)> effectsStep_;
  formats::LoadPacer* loadPacer_ = nullptr;
  uint64_t stepCount_ = 0;
};

}  // namespace zalvern::game
