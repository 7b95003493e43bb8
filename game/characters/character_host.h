#pragma once
// Everything the character code reaches outside itself, in one interface of
// 55 operations. The default bodies answer neutrally and count the call under
// the operation's name, so the characters run before anything is connected.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/scenario/repeated_messages.h"
#include "game/scene/camera.h"

namespace zalvern::game {

struct Perso;

class CharacterHost {
 public:
  virtual ~CharacterHost() = default;

  virtual uint32_t nextInputMask() { return 0; }
  virtual void GetMouseDeltas(int32_t& dx, int32_t& dy);
  virtual void DispatchObjectTick() { countMissing("DispatchObjectTick"); }
  virtual void resetInputBindings() { ApplyInputBindings(0); }
  virtual void ApplyInputBindings(int32_t mode);
  virtual int GetCameraMode();
  virtual int getCameraState() { return 0; }
  virtual std::array<float, 3> getCameraTarget() { return {}; }
  virtual void setCameraTarget(std::array<float, 3> const& /*target*/) {}
  virtual void SetCameraMode(CameraRequest& /*request*/) { countMissing("SetCameraMode"); }
  virtual void SetScreenFadeMode(int /*mode*/) { countMissing("SetScreenFadeMode"); }
  virtual bool isSliderSelected() { return false; }
  virtual void BindInstanceAnimationTrack(bool /*bind*/, float /*time*/) { countMissing("BindInstanceAnimationTrack"); }
  virtual void SetPersoVisibility(Perso& /*perso*/, bool /*hidden*/) { countMissing("SetPersoVisibility"); }
  virtual void SuspendCameraUpdate() { countMissing("SuspendCameraUpdate"); }
  virtual void SetCameraFlag(uint32_t /*flag*/, bool /*on*/) { countMissing("SetCameraFlag"); }
  virtual void UpdateHudGaugesOnStatChange(int /*stat*/, int /*newValue*/, int /*oldValue*/) {
    countMissing("UpdateHudGaugesOnStatChange");
  }
  virtual void AddZoneToScene(int /*kind*/) { countMissing("AddZoneToScene"); }
  virtual void AddZoneToScene(int kind, int /*parameter*/) { AddZoneToScene(kind); }
  virtual void InitializeHudGauges() { countMissing("InitializeHudGauges"); }
  virtual void DrawHudBar(int /*value*/, int /*max*/) { countMissing("DrawHudBar"); }
  virtual void DrawHudBar(int /*value*/, int /*max*/, int /*side*/, int /*mode*/) { countMissing("DrawHudBar"); }
  virtual void PauseAllVoices(bool pause) { countMissing(pause ? "PauseAllVoices" : "ResumeAllVoices"); }
  virtual void setMusicVolumeTarget(int value) {
    countMissing(value != 0 ? "g_nMusicVolumeTarget = 10" : "g_nMusicVolumeTarget = 0");
  }
  virtual void reportError(std::string const& text) { messages.report(text); }
  virtual void DisplayTextMessage(int /*message*/) { countMissing("DisplayTextMessage"); }
  // The meaning of the two ints is unknown: the mode command passes neither.
  virtual void ExecuteSneakModeCommand(Perso& /*perso*/, int /*a*/, int /*b*/) {
    countMissing("ExecuteSneakModeCommand");
  }
  virtual bool ExecuteMdActionCommand(Perso& perso);
  virtual void FindNearestSceneObject(Perso& perso, int& slot, float& distance, float& value, int mode);
  // Mode 0 walks up to the object in `slot`, mode 1 steps to it at once.
  virtual int MoveCharacterTowardTarget(Perso& perso, int slot, int mode);
  virtual void TryClimbLedge(Perso& /*perso*/) { countMissing("TryClimbLedge"); }
  virtual bool CheckScenarioActive();
  virtual void AttachObjectRecordToPersoRef(Perso& /*perso*/, int /*slot*/) {
    countMissing("AttachObjectRecordToPersoRef");
  }
  // The meaning of the int is unknown: the mode commands pass 0, the start
  // of the player's control 1.
  virtual void DetachObjectRecordFromPersoRef(Perso& /*perso*/, int /*a*/) {
    countMissing("DetachObjectRecordFromPersoRef");
  }
  virtual void QueryInventoryRecord(int /*slot*/) { countMissing("QueryInventoryRecord"); }
  virtual bool ReleaseSceneRecordCommand(Perso& perso);
  virtual void SpawnAttachedScenarioObject(Perso& /*perso*/) { countMissing("SpawnAttachedScenarioObject"); }
  virtual bool EnterSliderInterfaceMode(Perso& perso);
  virtual void SetGlobalI2DBitmapSlot(Perso& /*perso*/) { countMissing("SetGlobalI2DBitmapSlot"); }
  virtual void ExitSliderInterfaceMode(Perso& /*perso*/) { countMissing("ExitSliderInterfaceMode"); }
  virtual void beginCharacterStep() {}
  virtual void UpdateDuelAI(Perso& /*perso*/) { countMissing("UpdateDuelAI"); }
  virtual void UpdatePlayerCharacter(Perso& /*perso*/) { countMissing("UpdatePlayerCharacter"); }
  virtual void updateCombat(Perso& /*perso*/, bool& /*fire*/) {}
  virtual void RunCharacterScriptState(Perso& /*perso*/) { countMissing("RunCharacterScriptState"); }
  // The meaning of the two ints is unknown: the character step passes neither.
  virtual void ReinitCharacterSceneState(Perso& /*perso*/, int /*a*/, int /*b*/) {
    countMissing("ReinitCharacterSceneState");
  }
  // The meaning of the int is unknown: the character step does not pass it.
  virtual void UpdateScriptStateMachine(Perso& /*perso*/, int /*a*/) { countMissing("UpdateScriptStateMachine"); }
  virtual void UpdateCutsceneSequence(Perso& /*perso*/) { countMissing("UpdateCutsceneSequence"); }
  // The push out of the character's collisions; how the int names the
  // character is unknown.
  virtual void ResolveCollisions(int character, std::array<int32_t, 3>& result);
  virtual void ApplyCharacterPhysics() { countMissing("ApplyCharacterPhysics"); }
  virtual void updateCharacterZones(Perso& /*perso*/) {}
  virtual void UpdateChildVoices(Perso& /*perso*/) { countMissing("UpdateChildVoices"); }
  virtual void UpdateTextMenu(int /*stepType*/, int /*flags*/, int /*input*/) { countMissing("UpdateTextMenu"); }
  virtual void afterCharacterStep() {}
  // The meaning of the two ints is unknown: the character step passes neither.
  virtual void updatePlayerHud(Perso& /*perso*/, int /*a*/, int /*b*/) {}

  // Adds one to the count of a missing operation.
  // Looks the name up without building a string: a handler missing on every
  // step then costs no allocation after its first call.
  void countMissing(std::string_view name) {
    auto const it = missingCalls.find(name);
    if (it != missingCalls.end()) {
      ++it->second;
    } else {
      missingCalls.emplace(std::string(name), 1);
    }
  }

  std::map<std::string, uint64_t, std::less<>> missingCalls;
  int32_t inputBindingMode = 0;
  // The errors reported, each once with its count.
  RepeatedMessages messages;
};

}  // namespace zalvern::game
