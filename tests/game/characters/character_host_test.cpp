/*
 * Checks what a host gives when nothing overrides its operations: a neutral answer, and for most
 * operations a count under a fixed name in missingCalls. One table drives the test. Each row pairs
 * a slot number and an expected key with a callable that runs the operation and checks its answer
 * on the spot. The loop runs a row twice on a host of its own, then compares the whole count map,
 * so a wrong key, a wrong count or an extra entry fails. A last check on the slot numbers guards
 * the table against lost rows.
 */
#include "game/characters/character_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/characters/perso.h"

namespace zalvern::game {
namespace {

// Every operation of the base host once: the key it counts ("" for none) and
// what it answers.
TEST(CharacterHostTest, DefaultsCountMissingOperationsByName) {
  // Declared before the table because the rows capture both by reference. They are shared by all
  // rows, unlike the host, so a change made by one call would still be there for later rows.
  Perso perso;
  CameraRequest request;
  struct Row {
    // Used only in the failure message and the final tally; the host never sees it.
    int slot;
    // Must not be null, since the loop reads its first character.
    char const* key;
    std::function<void(CharacterHost&)> call;
  };
  std::vector<Row> const rows = {
      {1, "", [](CharacterHost& h) { EXPECT_EQ(h.nextInputMask(), 0u); }},
      {2, "GetMouseDeltas",
       [](CharacterHost& h) {
         // Non-zero starts, so the zeros below can only come from the call. They are set again on
         // each of the row's two runs.
         int32_t dx = 5, dy = 6;
         h.GetMouseDeltas(dx, dy);
         EXPECT_EQ(dx, 0);
         EXPECT_EQ(dy, 0);
       }},
      {3, "DispatchObjectTick", [](CharacterHost& h) { h.DispatchObjectTick(); }},
      {4, "ApplyInputBindings",
       [](CharacterHost& h) {
         // Moves the mode off 0 inside the callable, so that both runs have something to reset.
         // The reset is counted under the same key as the next row's direct call.
         h.inputBindingMode = 3;
         h.resetInputBindings();
         EXPECT_EQ(h.inputBindingMode, 0);
       }},
      {5, "ApplyInputBindings",
       [](CharacterHost& h) {
         h.ApplyInputBindings(2);
         EXPECT_EQ(h.inputBindingMode, 2);
       }},
      {6, "GetCameraMode", [](CharacterHost& h) { EXPECT_EQ(h.GetCameraMode(), 0); }},
      {7, "", [](CharacterHost& h) { EXPECT_EQ(h.getCameraState(), 0); }},
      {8, "", [](CharacterHost& h) { EXPECT_EQ(h.getCameraTarget(), (std::array<float, 3>{})); }},
      {9, "", [](CharacterHost& h) { h.setCameraTarget({1, 2, 3}); }},
      {10, "SetCameraMode", [&](CharacterHost& h) { h.SetCameraMode(request); }},
      {11, "SetScreenFadeMode", [](CharacterHost& h) { h.SetScreenFadeMode(1); }},
      {12, "", [](CharacterHost& h) { EXPECT_FALSE(h.isSliderSelected()); }},
      {13, "BindInstanceAnimationTrack", [](CharacterHost& h) { h.BindInstanceAnimationTrack(true, 1.0f); }},
      {14, "SetPersoVisibility", [&](CharacterHost& h) { h.SetPersoVisibility(perso, true); }},
      {15, "SuspendCameraUpdate", [](CharacterHost& h) { h.SuspendCameraUpdate(); }},
      {16, "SetCameraFlag", [](CharacterHost& h) { h.SetCameraFlag(4, true); }},
      {17, "UpdateHudGaugesOnStatChange", [](CharacterHost& h) { h.UpdateHudGaugesOnStatChange(1, 2, 3); }},
      {18, "AddZoneToScene", [](CharacterHost& h) { h.AddZoneToScene(18); }},
      {19, "AddZoneToScene", [](CharacterHost& h) { h.AddZoneToScene(18, 4); }},
      {20, "InitializeHudGauges", [](CharacterHost& h) { h.InitializeHudGauges(); }},
      {21, "DrawHudBar", [](CharacterHost& h) { h.DrawHudBar(0, 5); }},
      {22, "DrawHudBar", [](CharacterHost& h) { h.DrawHudBar(0, 5, 10, 1); }},
      {23, "PauseAllVoices", [](CharacterHost& h) { h.PauseAllVoices(true); }},
      {23, "ResumeAllVoices", [](CharacterHost& h) { h.PauseAllVoices(false); }},
      {24, "g_nMusicVolumeTarget = 10", [](CharacterHost& h) { h.setMusicVolumeTarget(5); }},
      {24, "g_nMusicVolumeTarget = 0", [](CharacterHost& h) { h.setMusicVolumeTarget(0); }},
      {25, "",
       [](CharacterHost& h) {
         // Goes to the message list instead of the counts, which is why the key is empty.
         h.reportError("broken");
         EXPECT_EQ(h.messages.entries().back(), "broken");
       }},
      {26, "DisplayTextMessage", [](CharacterHost& h) { h.DisplayTextMessage(2); }},
      {27, "ExecuteSneakModeCommand", [&](CharacterHost& h) { h.ExecuteSneakModeCommand(perso, 0, 0); }},
      {28, "ExecuteMdActionCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.ExecuteMdActionCommand(perso)); }},
      {29, "FindNearestSceneObject",
       [&](CharacterHost& h) {
         // Both start at values that differ from the expected -1, so the call has to write them.
         int slot = 4;
         float distance = 3.0f, value = 0.0f;
         h.FindNearestSceneObject(perso, slot, distance, value, 0);
         EXPECT_EQ(slot, -1);
         EXPECT_EQ(distance, -1.0f);
       }},
      {30, "MoveCharacterTowardTarget",
       [&](CharacterHost& h) { EXPECT_EQ(h.MoveCharacterTowardTarget(perso, 1, 2), 0); }},
      {31, "TryClimbLedge", [&](CharacterHost& h) { h.TryClimbLedge(perso); }},
      {32, "CheckScenarioActive", [](CharacterHost& h) { EXPECT_FALSE(h.CheckScenarioActive()); }},
      {33, "AttachObjectRecordToPersoRef", [&](CharacterHost& h) { h.AttachObjectRecordToPersoRef(perso, 1); }},
      {34, "DetachObjectRecordFromPersoRef", [&](CharacterHost& h) { h.DetachObjectRecordFromPersoRef(perso, 1); }},
      {35, "QueryInventoryRecord", [](CharacterHost& h) { h.QueryInventoryRecord(1); }},
      {36, "ReleaseSceneRecordCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.ReleaseSceneRecordCommand(perso)); }},
      {37, "SpawnAttachedScenarioObject", [&](CharacterHost& h) { h.SpawnAttachedScenarioObject(perso); }},
      {38, "EnterSliderInterfaceMode", [&](CharacterHost& h) { EXPECT_FALSE(h.EnterSliderInterfaceMode(perso)); }},
      {39, "SetGlobalI2DBitmapSlot", [&](CharacterHost& h) { h.SetGlobalI2DBitmapSlot(perso); }},
      {40, "ExitSliderInterfaceMode", [&](CharacterHost& h) { h.ExitSliderInterfaceMode(perso); }},
      {41, "", [](CharacterHost& h) { h.beginCharacterStep(); }},
      {42, "UpdateDuelAI", [&](CharacterHost& h) { h.UpdateDuelAI(perso); }},
      {43, "UpdatePlayerCharacter", [&](CharacterHost& h) { h.UpdatePlayerCharacter(perso); }},
      {44, "",
       [&](CharacterHost& h) {
         // Starts true because a default that cleared the flag would go unnoticed if it began as
         // false.
         bool fire = true;
         h.updateCombat(perso, fire);
         EXPECT_TRUE(fire);
       }},
      {45, "RunCharacterScriptState", [&](CharacterHost& h) { h.RunCharacterScriptState(perso); }},
      {46, "ReinitCharacterSceneState", [&](CharacterHost& h) { h.ReinitCharacterSceneState(perso, 1, 2); }},
      {47, "UpdateScriptStateMachine", [&](CharacterHost& h) { h.UpdateScriptStateMachine(perso, 1); }},
      {48, "UpdateCutsceneSequence", [&](CharacterHost& h) { h.UpdateCutsceneSequence(perso); }},
      {49, "ResolveCollisions",
       [](CharacterHost& h) {
         std::array<int32_t, 3> result{1, 2, 3};
         h.ResolveCollisions(0, result);
         EXPECT_EQ(result, (std::array<int32_t, 3>{}));
       }},
      {50, "ApplyCharacterPhysics", [](CharacterHost& h) { h.ApplyCharacterPhysics(); }},
      {51, "", [&](CharacterHost& h) { h.updateCharacterZones(perso); }},
      {52, "UpdateChildVoices", [&](CharacterHost& h) { h.UpdateChildVoices(perso); }},
      {53, "UpdateTextMenu", [](CharacterHost& h) { h.UpdateTextMenu(0, 0, 0); }},
      {54, "", [](CharacterHost& h) { h.afterCharacterStep(); }},
      {55, "", [&](CharacterHost& h) { h.updatePlayerHud(perso, 0, 0); }},
  };
  // A set, because slots 23 and 24 have two rows each, one for each key their argument selects.
  std::set<int> slots;
  for (Row const& row : rows) {
    slots.insert(row.slot);
    // A new host for each row keeps counts from leaking into the next comparison.
    CharacterHost host;
    row.call(host);
    // The second run shows that the count adds up: a default that merely stored 1 would pass after
    // one call.
    row.call(host);
    std::map<std::string, uint64_t, std::less<>> expected;
    // An empty key leaves the map empty, so such a row also proves that the operation counts
    // nothing.
    if (*row.key != '\0') expected[row.key] = 2;
    EXPECT_EQ(host.missingCalls, expected) << "slot " << row.slot;
  }
  // 57 rows give 55 different numbers. A dropped slot, or one mistyped as another's number, makes
  // the set smaller; a row with a new number needs this total raised.
  EXPECT_EQ(slots.size(), 55u);
}

}  // namespace
}  // namespace zalvern::game
