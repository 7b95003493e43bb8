#pragma once
// The game's character host: the operations of the characters go to the
// camera, HUD, duel, dialogue runtime, scenario engine, zones and scene slots
// it points to, or to hooks the session fills; a missing part or an empty hook
// falls back to the default body. It also owns the queues of input masks and
// mouse deltas, and the handshake that opens and closes 2D screens.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/character_host.h"
#include "game/loop/ring_queue.h"

namespace zalvern::game {

class CharacterUpdater;
class DialogueSystem;
class DuelService;
class PersoSystem;
class ScenarioEngine;
class ScenarioZones;
class SceneSlotServices;
class HudGauges;
struct CharacterGlobals;

// The queues of input masks and mouse deltas that the characters consume.
// The game view refills them every step: a step queues 16 copies of its
// mask, or a replayed frame's queued inputs, all of them however many. Their
// storage starts with room for the usual refill and only grows, so a running
// game refills them without allocating.
struct CharacterInputQueues {
  static constexpr std::size_t kInitialRoom = 64;
  CharacterInputQueues() {
    masks.reserve(kInitialRoom);
    mouse.reserve(kInitialRoom);
  }
  RingQueue<uint32_t> masks;
  RingQueue<std::pair<int32_t, int32_t>> mouse;
};

// What the character host holds for one game: the zone scripts and the
// screen asked for while the game stood frozen. Put back whole by
// GameCharacterHost::resetForNewGame.
struct GameCharacterHostPlay {
  // (kind, parameter) of the zone scripts asked for while frozen.
  std::vector<std::pair<int, int>> heldZoneScripts_;
  // The mode commands that open a screen, asked for while frozen, in order.
  std::vector<int> heldModeCommands_;
};

class GameCharacterHost : public CharacterHost, private GameCharacterHostPlay {
 public:
  // Screens a character may not open.
  static bool screenRefused(int screen) { return screen == 31 || screen == 33 || screen == 34; }

  uint32_t nextInputMask() override;
  void GetMouseDeltas(int32_t& dx, int32_t& dy) override;
  void DispatchObjectTick() override;
  int GetCameraMode() override;
  int getCameraState() override;
  std::array<float, 3> getCameraTarget() override;
  void setCameraTarget(std::array<float, 3> const& target) override;
  void SetCameraMode(CameraRequest& request) override;
  void SetScreenFadeMode(int mode) override;
  bool isSliderSelected() override;
  void BindInstanceAnimationTrack(bool bind, float time) override;
  void SetPersoVisibility(Perso& perso, bool hidden) override;
  void SuspendCameraUpdate() override;
  void SetCameraFlag(uint32_t flag, bool on) override;
  void UpdateHudGaugesOnStatChange(int stat, int newValue, int oldValue) override;
  void AddZoneToScene(int kind) override;
  void AddZoneToScene(int kind, int parameter) override;
  void InitializeHudGauges() override;
  void DrawHudBar(int value, int max) override;
  void DrawHudBar(int value, int max, int side, int mode) override;
  void PauseAllVoices(bool pause) override;
  void setMusicVolumeTarget(int value) override;
  void DisplayTextMessage(int message) override;
  void ExecuteSneakModeCommand(Perso& perso, int a, int b) override;
  bool ExecuteMdActionCommand(Perso& perso) override;
  void FindNearestSceneObject(Perso& perso, int& slot, float& distance, float& value, int mode) override;
  int MoveCharacterTowardTarget(Perso& perso, int slot, int mode) override;
  void TryClimbLedge(Perso& perso) override;
  bool CheckScenarioActive() override;
  void AttachObjectRecordToPersoRef(Perso& perso, int slot) override;
  void DetachObjectRecordFromPersoRef(Perso& perso, int a) override;
  void QueryInventoryRecord(int slot) override;
  bool ReleaseSceneRecordCommand(Perso& perso) override;
  void SpawnAttachedScenarioObject(Perso& perso) override;
  bool EnterSliderInterfaceMode(Perso& perso) override;
  void SetGlobalI2DBitmapSlot(Perso& perso) override;
  void ExitSliderInterfaceMode(Perso& perso) override;
  void beginCharacterStep() override;
  void UpdateDuelAI(Perso& perso) override;
  void UpdatePlayerCharacter(Perso& perso) override;
  void updateCombat(Perso& perso, bool& fire) override;
  void RunCharacterScriptState(Perso& perso) override;
  void ReinitCharacterSceneState(Perso& perso, int a, int b) override;
  void UpdateScriptStateMachine(Perso& perso, int a) override;
  void UpdateCutsceneSequence(Perso& perso) override;
  void updateCharacterZones(Perso& perso) override;
  void UpdateChildVoices(Perso& perso) override;
  void UpdateTextMenu(int stepType, int flags, int input) override;
  void updatePlayerHud(Perso& perso, int a, int b) override;

  // Whether the controlled character can open `screen`: a character is
  // controlled, the screen is not one a character may not open, and the
  // screens open it (screenOpensHandler). A screen they would not open is
  // refused here, before anything is taken: nothing would ever close it.
  bool opensScreen(int screen) const;
  // The controlled character opens a 2D screen; false when it cannot
  // (opensScreen), and then nothing changes. The two arguments are the
  // screen's own (-1 when unused).
  bool openI2dScreen(int screen, int argument1, int argument2);
  // The open screen reports that it closed.
  void closeI2dScreen(Perso& perso);
  // Hands the screen's result to the waiting Tag context.
  void resumeScreenScript();

  // What the game asks for while it is frozen waits for the game loop's
  // first step that is not: the zone scripts asked for start then, each
  // once, and so do the player's mode commands that open a screen (the
  // Sneak's, the way into a slider), each run again then, whole. Such a
  // command comes in the pause menu's own step, which runs the characters on
  // the step's time; under the menu it changes nothing, so that the menu
  // stands alone over the world as it was, and no screen opens over it. What
  // is held is delivered before the step's scripts can restart or load
  // another game.
  void startHeld();
  // A new game starts with nothing held for the last one. What is held is
  // delivered at the start of the first step that is not frozen, before a
  // restart or a load can run there (the title's replay runs before that
  // delivery): this is a guard.
  void resetForNewGame() { static_cast<GameCharacterHostPlay&>(*this) = {}; }

  // Kept from game to game: the frozen flag, which the game loop sets every
  // step, the input queues and the last mask taken (the front end's input),
  // the hooks and the back pointers, wired once, and the warnings.

  bool frozen = false;
  CharacterInputQueues queues;
  uint32_t lastInputMask = 0;

  std::function<void()> dispatchObjectTickHandler;
  std::function<void(int screen, int argument1, int argument2)> openI2dScreenHandler;
  // Whether the screens open `screen` (every screen when unset).
  std::function<bool(int screen)> screenOpensHandler;
  std::function<void(int list)> selectObjectListHandler;
  std::function<void(int list)> setObjectListIndexHandler;
  std::function<bool(Perso&)> tryClimbLedgeHandler;
  std::function<void(Perso&)> updatePlayerCharacterHandler;
  std::function<void(Perso&, bool& fire)> updateCombatHandler;
  std::function<void(Perso&, int& slot, float& distance, float& value, int mode)> findNearestSceneObjectHandler;
  std::function<int(Perso&, int slot, int mode)> moveCharacterTowardTargetHandler;
  std::function<void(Perso&, int slot)> attachObjectRecordToPersoRefHandler;
  std::function<void(Perso&, int a)> detachObjectRecordFromPersoRefHandler;
  std::function<bool(Perso&)> releaseSceneRecordCommandHandler;
  std::function<void(int slot)> queryInventoryRecordHandler;
  std::function<void(int message)> displayTextMessageHandler;
  std::function<void()> clearMessageHandler;
  std::function<void(Perso&)> spawnAttachedScenarioObjectHandler;
  std::function<void(Perso&)> updateCutsceneSequenceHandler;
  std::function<void(Perso&)> updateChildVoicesHandler;
  std::function<bool()> isSliderSelectedHandler;
  std::function<void(bool bind, float time)> bindInstanceAnimationTrackHandler;
  std::function<void(bool pause)> pauseAllVoicesHandler;
  std::function<void(int value)> setMusicVolumeTargetHandler;
  std::function<bool(Perso&)> executeMdActionCommandHandler;
  std::function<bool(Perso&)> enterSliderInterfaceModeHandler;
  std::function<void(Perso&)> exitSliderInterfaceModeHandler;
  std::function<void(int mode)> setScreenFadeModeHandler;
  std::function<bool(Perso&)> executeMdActionCommandFallback;
  std::function<void()> updateCombatHudHandler;

  // Back pointers; the game loop sets the first five, the session the others.
  CharacterUpdater* characterUpdater = nullptr;
  ScenarioEngine* engine = nullptr;
  SceneSlotServices* sceneSlots = nullptr;
  ScenarioZones* zones = nullptr;
  PersoSystem* persos = nullptr;
  DuelService* duel = nullptr;
  HudGauges* hud = nullptr;
  Camera* camera = nullptr;
  DialogueSystem* dialogue = nullptr;

  // Script starts that failed.
  std::vector<std::string> warnings;

 private:
  void startZoneScript(int kind, int parameter);

  // Holds mode command `index` when frozen (once however often it comes);
  // true when held, and the command then does nothing now.
  bool heldWhileFrozen(int index);

  CharacterGlobals* globals() const;
  Perso* controlledPerso() const;
  // The screens give back what they took from the character (see
  // closeI2dScreen); with no take of theirs, the mode their own end sets,
  // only over their own mode 9 unless `whateverMode`.
  void restoreAfterScreen(Perso& perso, bool whateverMode);
};

}  // namespace zalvern::game
