/*
 * Answers questions about the controlled character and carries out scenario commands. The queries
 * and the pending scene change work on the character system and the updater, while the remaining
 * commands pass unchanged to the forward host. The pointers behind them may be null: a query then
 * answers false and a forwarded command does nothing.
 */
#include "game/loop/perso_scenario_host.h"

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"

namespace zalvern::game {

// Both fields must agree: a carried object alone, with objectInHand at 0, gives false.
bool PersoScenarioHost::isPlayerScripted() {
  Perso const* player = persos_ != nullptr ? persos_->controlled() : nullptr;
  return player != nullptr && player->objectInHand != 0 && player->carriedObject != -1;
}

// Without a controlled character the answer is false for every mode, so callers need no separate
// test.
bool PersoScenarioHost::controlledInMode(int mode) const {
  Perso const* player = persos_ != nullptr ? persos_->controlled() : nullptr;
  return player != nullptr && player->controlMode == mode;
}

bool PersoScenarioHost::isPlayerInMode3() { return controlledInMode(3); }

bool PersoScenarioHost::isPlayerInMode15() { return controlledInMode(15); }

void PersoScenarioHost::applyPendingSceneChange() {
  if (updater_ == nullptr) return;
  // Cleared before the change is applied, so this line cannot wipe a group set during it. It is
  // cleared even when the character system or its host is missing.
  updater_->globals.pendingGroup = -1;
  if (persos_ != nullptr && characterHost_ != nullptr)
    persos_->applyPendingSceneChange(*characterHost_, updater_->globals, frozen);
}

void PersoScenarioHost::startFade(uint32_t colour, int duration) {
  if (forward_ != nullptr) forward_->startFade(colour, duration);
}

void PersoScenarioHost::restartScenario() {
  if (forward_ != nullptr) forward_->restartScenario();
}

void PersoScenarioHost::restartScenarioKeepSeed() {
  if (forward_ != nullptr) forward_->restartScenarioKeepSeed();
}

void PersoScenarioHost::endDialogue() {
  if (forward_ != nullptr) forward_->endDialogue();
}

void PersoScenarioHost::startDialogue(int dialogueId) {
  if (forward_ != nullptr) forward_->startDialogue(dialogueId);
}

void PersoScenarioHost::resetRuntimeState() {
  if (forward_ != nullptr) forward_->resetRuntimeState();
}

void PersoScenarioHost::command4() {
  if (forward_ != nullptr) forward_->command4();
}

void PersoScenarioHost::LoadPersoAnimBank() {
  if (forward_ != nullptr) forward_->LoadPersoAnimBank();
}

void PersoScenarioHost::loadSaveSlot(int slot) {
  if (forward_ != nullptr) forward_->loadSaveSlot(slot);
}

}  // namespace zalvern::game
