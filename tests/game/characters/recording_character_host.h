/*
 * Commands append their name, some with arguments, to one shared list, so a test can check the
 * order of calls across different operations. Queries answer from fields the test sets beforehand
 * and leave no entry. Nothing here clears the list or the fields, so a test with several steps on
 * one host has to do that itself.
 */
#pragma once
// A character host that records the operations the character updater, the
// mode commands and the dialogue hand-over call, with a settable camera mode.

#include <string>
#include <vector>

#include "game/characters/character_host.h"
#include "game/characters/perso.h"

namespace zalvern::game {

struct RecordingCharacterHost : CharacterHost {
  void UpdateDuelAI(Perso&) override { calls.push_back("UpdateDuelAI"); }
  void UpdatePlayerCharacter(Perso&) override { calls.push_back("UpdatePlayerCharacter"); }
  void RunCharacterScriptState(Perso&) override { calls.push_back("RunCharacterScriptState"); }
  void ReinitCharacterSceneState(Perso&, int, int) override { calls.push_back("ReinitCharacterSceneState"); }
  void UpdateScriptStateMachine(Perso&, int) override { calls.push_back("UpdateScriptStateMachine"); }
  void UpdateCutsceneSequence(Perso&) override { calls.push_back("UpdateCutsceneSequence"); }
  void ApplyCharacterPhysics() override { calls.push_back("ApplyCharacterPhysics"); }
  void updateCharacterZones(Perso&) override { calls.push_back("updateCharacterZones"); }
  void UpdateChildVoices(Perso&) override { calls.push_back("UpdateChildVoices"); }
  // The numbers follow the name, so the arguments 1, 0 and 4 are recorded as "UpdateTextMenu 1 0
  // 4".
  void UpdateTextMenu(int kind, int keys, int input) override {
    calls.push_back("UpdateTextMenu " + std::to_string(kind) + " " + std::to_string(keys) + " " +
                    std::to_string(input));
  }
  int GetCameraMode() override { return cameraMode; }
  int getCameraState() override { return cameraState; }
  // Stores a copy of the request, so later changes to the caller's object don't show in requests;
  // the entry in calls holds just the mode.
  void SetCameraMode(CameraRequest& r) override {
    requests.push_back(r);
    calls.push_back("SetCameraMode " + std::to_string(r.mode));
  }
  void SuspendCameraUpdate() override { calls.push_back("SuspendCameraUpdate"); }
  void DispatchObjectTick() override { calls.push_back("DispatchObjectTick"); }
  void AddZoneToScene(int kind) override { calls.push_back("AddZoneToScene " + std::to_string(kind)); }
  // Succeeds without an entry in calls.
  bool EnterSliderInterfaceMode(Perso&) override { return true; }
  void SetGlobalI2DBitmapSlot(Perso&) override { calls.push_back("SetGlobalI2DBitmapSlot"); }
  void ExitSliderInterfaceMode(Perso&) override { calls.push_back("ExitSliderInterfaceMode"); }
  // The deltas are not used up: repeated calls give the same pair until the test changes mouse.
  void GetMouseDeltas(int32_t& dx, int32_t& dy) override {
    dx = mouse[0];
    dy = mouse[1];
  }
  uint32_t nextInputMask() override { return inputMask; }

  std::vector<std::string> calls;
  std::vector<CameraRequest> requests;
  int cameraMode = 0;
  int cameraState = 0;
  std::array<int32_t, 2> mouse{};
  uint32_t inputMask = 0;
};

}  // namespace zalvern::game
