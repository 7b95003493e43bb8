#pragma once
// Answers the scenario engine's questions about the controlled character and
// forwards the rest of the engine's host operations to the session.

#include "game/scenario/scenario_engine.h"

namespace zalvern::game {

class CharacterHost;
class CharacterUpdater;
class PersoSystem;

class PersoScenarioHost : public ScenarioEngine::Host {
 public:
  PersoScenarioHost(ScenarioEngine::Host* forward, PersoSystem* persos, CharacterHost* characterHost,
                    CharacterUpdater* updater)
      : forward_(forward), persos_(persos), characterHost_(characterHost), updater_(updater) {}

  bool isFrozen() override { return frozen; }
  bool isPlayerScripted() override;
  bool isPlayerInMode3() override;
  bool isPlayerInMode15() override;
  void applyPendingSceneChange() override;
  void startFade(uint32_t colour, int duration) override;
  void restartScenario() override;
  void restartScenarioKeepSeed() override;
  void endDialogue() override;
  void startDialogue(int dialogueId) override;
  void resetRuntimeState() override;
  void command4() override;
  void LoadPersoAnimBank() override;
  void loadSaveSlot(int slot) override;

  // The loop's frozen answer of the current step.
  bool frozen = false;

 private:
  bool controlledInMode(int mode) const;

  ScenarioEngine::Host* forward_;
  PersoSystem* persos_;
  CharacterHost* characterHost_;
  CharacterUpdater* updater_;
};

}  // namespace zalvern::game
