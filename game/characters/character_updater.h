#pragma once
// The per-step update of all loaded characters, led by the character globals.
// Each placed character runs by its control mode (move-graph walk, duel,
// player, scripts, cutscenes, dialogue), gets its body push and physics, and
// has its orientation rebuilt and its head eased; the controlled character's
// mode commands run after its step. The updater installs the controls of the
// characters with a PersoControlHost each, and owns the player controller,
// the mode-command registry and state and the root-motion handling that the
// physics reads.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ctl_file.h"
#include "game/characters/character_globals.h"
#include "game/characters/control_host.h"
#include "game/characters/player_controller.h"
#include "game/scenario/repeated_messages.h"
#include "math/rotation.h"

namespace zalvern::game {

class CharacterPhysics;
class CharacterUpdater;
class DuelService;
class PersoSystem;
struct Perso;

// A camera request as the characters make it, word for word the camera's
// request record: subject is the target slot, second subject the eye slot,
// speed the travel time, enabled the travel's speed curve, smooth whether
// the camera being left stands still during the travel, and target the
// scene entry that must stay shown. The characters bind no second pair of
// slots and tell no waiting script. A request sets the words it names; the
// others hold what the last request left, the cleared record.
struct CharacterCameraRequest {
  int16_t mode = 0;
  int32_t subject = -1;
  int32_t secondSubject = -1;
  float speed = 0.0f;
  int32_t enabled = 0;
  int32_t smooth = 0;
  int32_t target = -1;

  // The record as each request leaves it: no mode, slots or travel.
  static CharacterCameraRequest cleared() { return {-1, -1, -1, 0.0f, -1, 0, -1}; }
  // The camera's request that this record is.
  CameraRequest cameraRequest() const;
};

// What the mode commands keep between steps.
struct ModeCommandState {
  int32_t jumping = 0;
  std::array<float, 3> jumpStart{};
  std::array<float, 3> jumpVelocity{};  // per frame
  uint32_t jumpFrames = 0;
  float jumpDistanceA = 98.425f;
  float jumpDistanceB = 137.795f;
  float landingThreshold = 59.055f;
  int32_t runCount = 0;
  int32_t walkCount = 0;
  int32_t idleGroup = 0;
  int32_t idleRepeats = 0;
  int32_t approach = 0;  // -1 none, 0 reached, 3 reached with result 2
  int32_t targetSlot = 0;
  int32_t lastSlot = 0;
  int32_t approachPending = 0;
  float distance = 0.0f;
  uint8_t discardMouse = 1;
  uint8_t fireRequest = 0;  // set by the shoot command, taken by the control host
};

// The mode commands the controlled character's control asks for during one
// step, and the names that matched no command (each kept once, counted).
class ModeCommandRegistry {
 public:
  static constexpr size_t kMaxPending = 10;

  ModeCommandRegistry() { commands.reserve(kMaxPending); }
  // Adds the command of that name for the controlled character; false for
  // an empty name, "none", a full list, another character or an unknown name.
  bool registerCommand(Perso const* character, Perso const* controlled, std::string const& name);

  std::vector<int> commands;
  RepeatedMessages unmatchedNames;
};

// The ControlHost of one character: turns its walk's requests into changes of
// the character record.
class PersoControlHost : public ControlHost {
 public:
  PersoControlHost(CharacterUpdater& updater, int slot) : updater_(updater), slot_(slot) {}

  unsigned nextInputMask() override;
  float stepLength() override;
  void moveLocal(Vector const& v) override;
  void rotate(Vector const& degrees) override;
  void rotateByStep(Vector const& degrees) override;
  bool registerModeCommand(std::string const& name) override;
  void applyRootMotion(Vector const& motion) override;
  int duelState() override;
  bool followsMoveGraph() override;
  void applyOpponentPose() override;
  void detectHits() override;
  void takeFireRequest() override;
  void updateCombat() override;
  void takeFireRequestAlways() override;
  void updateCombatAlways() override;
  void moveHorizontal(Vector const& v) override;
  bool dropFireInMode15() override;
  void syncModelPosition() override;
  void steerFromMouse() override;

  int slot() const { return slot_; }

 private:
  Perso* perso();

  CharacterUpdater& updater_;
  int slot_;
};

// What the updater keeps for one game, besides its globals: put back whole
// by resetForNewGame.
struct CharacterUpdaterPlay {
  CharacterCameraRequest characterCamera;
  ModeCommandState modeState;
  uint32_t pollCounter = 0;  // shared poll counter of all controls
  int32_t duelOpponent = -1;
  // Root motion of the controlled character scaled by rootMotionScale while
  // it walks a move of rootMotionGroup (the move group, by index, of the
  // approach that turned the scaling on).
  bool rootMotionScaling = false;
  float rootMotionScale = 1.0f;
  int32_t rootMotionGroup = -1;
  // While set, no fall begins and no rise counts as a wall: scripts set it,
  // and leaving a slider sets it while the rider is put on the ground.
  bool fallSuppressed = false;
};

class CharacterUpdater : public CharacterUpdaterPlay {
 public:
  static constexpr char const* kStepFailed = "can't use goto next movement ! : ";
  static constexpr char const* kDialogueStepFailed = "error in control engine while dialogue ()";

  // Without its parts until attach; the game loop attaches its own.
  CharacterUpdater() = default;
  CharacterUpdater(PersoSystem& persos, CharacterHost& host) { attach(persos, host); }
  virtual ~CharacterUpdater() = default;

  void attach(PersoSystem& persos, CharacterHost& host);

  // Gives the character in `slot` a control over `file`; false (nothing
  // installed) without an animator.
  bool installControl(int slot, std::shared_ptr<formats::CtlFile const> file, bool inputDriven);
  // Updates every loaded character by its control mode.
  virtual void update();
  // The move-graph walk with body push and physics (modes 1 and 11 to 14).
  void updateMoveGraph(Perso& perso);
  // One step of the character's control; a failure is reported as `message`.
  void stepMoveGraph(Perso& perso, char const* message);
  // The head turned by the keys and the mouse.
  void updateLookAround(Perso& perso, int slot);
  // The head pitch and yaw in degrees that look from `own` at `target` for a
  // head whose reference frame is `frame`.
  static std::array<float, 2> lookAtAngles(math::Mat3 const& frame, math::Vec3 const& own, math::Vec3 const& target);
  // Reports a message through the host, once per text.
  void reportError(std::string_view message);
  // Runs mode command `index` for the character (after any still pending),
  // as the step runs those its control asked for.
  void runModeCommand(int index, Perso& perso);
  // Sends characterCamera through the globals' camera request and clears it,
  // so that no word of one request carries into the next.
  void sendCameraRequest();
  // Asks for camera `mode` on the character in `slot` (the target's and the
  // eye's slot) with a travel of kind 1 over `speed` ticks and no scene entry;
  // `smooth` goes as the record holds it.
  void requestCamera(int16_t mode, int32_t slot, float speed);

  // A new game's characters start as a fresh session's: the globals' and
  // the updater's own per-game state go back whole, and so does the player
  // controller's.
  void resetForNewGame();

  // Kept from game to game: the globals' kept part (see CharacterGlobals),
  // the player controller's settings, the physics and duel it is wired to,
  // the frame-end setting, the trace hook, the character records and the
  // messages reported (each once, counted); the registry's names that
  // matched no command are counted the same way, its pending commands are
  // emptied every step.
  CharacterGlobals globals;
  PlayerController player;
  ModeCommandRegistry registry;
  CharacterPhysics* physics = nullptr;
  bool exactFrameEnd = false;
  DuelService* duel = nullptr;
  // Called before (true) and after (false) each executed mode command.
  std::function<void(int index, bool before, Perso& perso)> commandTrace;
  PersoSystem* persos = nullptr;
  // The messages reported, each once with its count.
  RepeatedMessages reported;

 private:
  void runModeCommands(Perso& perso);
  void updateTextMenu();
  void updateHead(Perso& perso, int slot, bool controlled);
  // Eases the head toward the angles by an eighth of the way per tick.
  void easeHead(Perso& perso, int slot, float pitch, float yaw);
  void orientAnimator(Perso& perso);
};

}  // namespace zalvern::game
