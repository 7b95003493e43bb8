#pragma once
// Perso: one record of the character pool. It holds the character's 3DO
// model and its binding into a scene slot's node tree, its motion state, its
// collision entries, its control objects and its animation player. A record
// is movable, not copyable; resetting it means assigning a fresh record, which
// releases the model, control file, control host, control and animator. A
// character is also the zone probe that the scenario zones test and the
// object carrier that the scene objects attach to: it embeds both records,
// so their fields (position, angles, the probe; the scene slot, root and hand
// nodes, the carried object) are its own.

#include <array>
#include <cstdint>
#include <memory>

#include "formats/ctl_file.h"
#include "formats/three_do_model.h"
#include "game/characters/character_animator.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"
#include "game/characters/control_takes.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/scene_objects.h"
#include "math/rotation.h"

namespace zalvern::game {

struct Perso : ZoneProbe, ObjectCarrier {
  static constexpr int kBodyParts = 17;
  static constexpr int kFireNodes = 4;
  static constexpr float kNoFloor = 3.4028235e38f;

  // Control modes: what the character updater runs for a character each
  // step. Modes 11 to 14 walk the move graph like mode 1 while falling,
  // climbing or swimming; 15 is the player's shooting variant of mode 3.
  enum ControlMode : int32_t {
    kModeNone = 0,
    kModeControlFile = 1,
    kModeDuelCamera = 2,
    kModeNoHudStats = 3,
    kModeScripted = 4,
    kModeSpeaking = 5,
    kModeSliderEnter = 6,
    kModeSlider = 7,
    kModeSliderExit = 8,
    kModeScriptMachine = 9,
    kModeCutscene = 10,
    kModeClimbing = 13,
    kModeSwimming = 14,
    kModeShooting = 15,
    kModeDialogue = 16,
    kModeDialogueMenu = 17,
  };

  enum State : uint8_t { kFree = 0, kLoaded = 1, kPlaced = 2 };

  // The re-orientation a character asks for as the scene object that
  // scripted it lets go, answered by the next step that reads it: the player
  // asks for a restart of its move graph at the start move, another
  // character for a turn to `targetHeading` (taken as a shooting sequence
  // takes it); a move-graph step answers either with the restart.
  enum Reorient : uint8_t { kReorientNone = 0, kReorientRestart = 1, kReorientTurn = 2 };

  // Where a model's nodes lie in one scene slot's tree; empty while
  // modelGroup is negative.
  struct NodeBinding {
    int32_t modelGroup = -1;
    int32_t rootNode = -1;
    std::array<int32_t, kBodyParts> bodyPartNodes = filled<kBodyParts>(-1);
    std::array<int32_t, kFireNodes> fireNodes = filled<kFireNodes>(-1);
    int32_t aimNode = -1;
  };

  template <std::size_t N>
  static constexpr std::array<int32_t, N> filled(int32_t value) {
    std::array<int32_t, N> out{};
    out.fill(value);
    return out;
  }

  int16_t id = -1;  // character id of the SCENE row; -1 free
  std::shared_ptr<formats::ThreeDoModel const> model;
  int32_t modelGroup = -1;
  std::array<int32_t, kBodyParts> bodyPartNodes = filled<kBodyParts>(-1);
  std::array<int32_t, kFireNodes> fireNodes = filled<kFireNodes>(-1);
  std::array<math::Vec3, kFireNodes> fireDirections{};
  std::array<NodeBinding, 2> slotBindings{};
  int32_t pinnedSceneSlot = -1;  // -1: follows the current area
  uint8_t state = kFree;
  uint8_t drawnInView = 0;
  int32_t controlMode = kModeNone;
  // The mode the character had when its latest take began (or as a slider
  // or a scenario start sets it); what each take gives back is in `takes`.
  int32_t savedControlMode = kModeNone;
  ControlTakes takes;
  math::Vec3 lastValidPosition{};
  math::Vec3 velocity{};
  float gravity = 0.0f;
  float floorStep = 0.0f;
  float previousFloorHeight = 0.0f;
  float floorHeight = 0.0f;
  float floorClearance = 0.0f;
  float boundsMinY = 0.0f;
  float boundsMaxY = 0.0f;
  float fallHeight = 0.0f;
  float fallDrop = 0.0f;
  float targetHeading = 0.0f;
  math::Vec3 headAngles{};  // pitch, yaw and roll of the head in degrees
  // The aim node of the first fire node that has one: where the character
  // looks out along its shots, and a boss turns its head from; -1 none.
  int32_t aimNode = -1;
  std::array<float, 2> aimAngles{};
  math::Mat3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  math::Mat3 headRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  math::Mat3 rotationOverride{1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint8_t useRotationOverride = 0;
  int32_t controlSlot = -1;
  int32_t lookAtTarget = -1;
  int16_t duelIndex = -1;
  int16_t moverEntry = -1;
  int16_t bodyEntry = -1;
  int16_t groupId = -1;
  uint32_t flags = 0;
  int16_t cameraKind = 0;
  uint8_t fallState = 0;
  uint8_t lookAroundEnabled = 0;
  uint8_t reorientRequest = kReorientNone;
  uint8_t shootingMarker = 0;  // set while the character takes part in a shooting sequence
  int32_t scriptObjectArea = -1;
  int32_t scriptObject = -1;
  int32_t savedScriptObjectArea = -1;
  int32_t savedScriptObject = -1;
  int32_t pendingScriptObject = -1;
  int16_t restartCount = 0;
  std::array<int32_t, 2> scriptValues{-1, -1};
  std::shared_ptr<formats::CtlFile const> ctlFile;
  std::unique_ptr<ControlHost> controlHost;
  std::unique_ptr<CharacterControl> control;
  std::unique_ptr<CharacterAnimator> animator;
};

}  // namespace zalvern::game
