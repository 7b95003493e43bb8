#pragma once
// CharacterPhysics moves the characters that walk the move graph through the
// world each step: gravity and velocity, sliding collision with the scene,
// steps and slopes, floors, falls and their landings, water, and the push
// away from other bodies. The scene queries come from the one SceneCollision
// it owns. Its messages ("cant find scene for perso !!" and the others) are
// kept once each with a count, however often a step repeats them.

#include <array>
#include <cstdint>
#include <functional>

#include "game/characters/collision_entries.h"
#include "game/characters/perso.h"
#include "game/characters/scene_collision.h"
#include "game/scenario/repeated_messages.h"

namespace zalvern::game {

class CharacterUpdater;
class SceneGraph;

class CharacterPhysics {
 public:
  static constexpr float kFloorTolerance = 7.874016f;
  static constexpr float kLongFall = 118.11024f;
  static constexpr float kVeryLongFall = 196.85039f;
  static constexpr char const* kNoScene = "cant find scene for perso !!";
  static constexpr char const* kNoHead = "UpdatePersoFallState: character has no head node";

  CharacterPhysics(CharacterUpdater* updater, SceneGraph* sceneGraph, CollisionTreeList* collisionTrees);

  // One step of gravity, collision and floor following.
  void applyCharacterPhysics(Perso& perso);
  // The push away from the bodies the character overlaps.
  std::array<float, 3> resolveCollisions(Perso& perso);
  // Moves the character's shape by the motion through the scene (kind: the
  // move mode, slide 1: the upright cylinder, `only`: the one node to
  // collide with); the model follows every partial move.
  bool resolveCharacterCollision(Perso& perso, Vec3 const& motion, Vec3& result, int kind, int slide,
                                 ObjectRef const* only = nullptr);
  // Keeps the character on the floor under it; `fall` overrides the fall
  // distance of the step.
  double followGround(Perso& perso, float const* fall);
  // The floor under the character's lowest spheres; 0 when none.
  int findFloor(Perso& perso, FloorProbe& hit);
  bool updateFloorHeight(Perso& perso);
  // Walks (mode 0, a trial with scaled root motion) or steps (mode 1) up to
  // a point before the target and aims at it: 0 outside the limits, else 1
  // (or 2 for a low target in mode 1).
  int moveTowardTarget(Perso& perso, Vec3 const& target, int mode);
  // Climbs onto a ledge ahead of the character's head; false when there is
  // none within reach.
  bool tryClimbLedge(Perso& perso);
  void UpdatePersoFallState(Perso& perso);

  float slopeLimit = 30.0f;
  float stepHeight = 11.811024f;
  float scale = 1.0f;
  float climbReach = 29.527559f;
  float maxFallSpeed = 787.40155f;
  std::function<void(int area)> floorAreaEntered;
  std::function<bool(int id, CollisionEntries::Body&)> collisionBody;
  std::function<void(Perso&)> adjustDuelFighter;
  CharacterUpdater* updater = nullptr;
  SceneGraph* sceneGraph = nullptr;
  CollisionTreeList* collisionTrees = nullptr;
  SceneCollision collision;
  int32_t slotFlips = 0;
  RepeatedMessages errors;

 private:
  int slotOf(Perso const& perso) const;
  SceneNodeTree* treeOf(int sceneSlot) const;
  void moveModel(Perso& perso, Vec3 const& delta);
  void backToLastValid(Perso& perso);
  void startGroup(Perso& perso, uint32_t groupId);
  // The camera of a fall or a landing, by camera kind (16, 18, 19).
  void requestFallCamera(Perso& perso, int16_t kind);
  // Whether the character's control is at a move of the group with that id.
  static bool inMoveGroup(Perso const& perso, uint32_t groupId);
  bool floorInOtherSlot(Perso& perso, ObjectRef const& hit);
  void verticalStep(Perso& perso, FloorProbe const& floor, float fall, Vec3 const& before);
  void land(Perso& perso);
  void waterStep(Perso& perso, int kind);
  float largestRadius(Perso const& perso) const;
  void setRootMotionScaling(bool on, float scale);
  // The world position of the head node; false without one.
  bool headPosition(Perso& perso, Vec3& head);
  bool solidGround(GroundHit const& hit) const;
  void rise(Perso& perso, float by);
};

}  // namespace zalvern::game
