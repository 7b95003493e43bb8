/*
 * Moves a character through the scene one step at a time: the wanted displacement is undone,
 * replayed through collision, and then corrected vertically against the floor found below. Y grows
 * downward, so gravity adds to it, a positive fall lowers the character and floor normals have a
 * negative Y. Two copies of the place must agree, perso.position and the drawn model, so changes
 * to one are paired with the same shift of the other. lastValidPosition is the anchor between
 * steps: a step measures its displacement from it, rolls back to it on failure and renews it at
 * the end. Control modes 11 to 14 leave this path for a water path with no gravity or fall states.
 */
#include "game/characters/character_physics.h"

#include <algorithm>
#include <cmath>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {

using namespace collision_math;

namespace {

// The union of the four surface bits that verticalStep turns into a sideways velocity; a face with
// none of them can take the edge slide there instead.
constexpr uint32_t kConveyorFlags = 0x10 | 0x20 | 0x40 | 0x80;
// These four must stay consecutive, because applyCharacterPhysics picks the water path with a
// range test from the first to the last.
constexpr int kModeWaterSurface = 11;
constexpr int kModeClimbing = 12;
constexpr int kModeSwimming = 13;
constexpr int kModeUnderWater = 14;

// fmod keeps the sign of its input, so a negative rest needs one more turn: -30 becomes 330, and
// 725 becomes 5.
float wrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0.0f ? a + 360.0f : a;
}

}  // namespace

// The pointers are kept without being deleted here. A null updater is tolerated: the step then
// uses a time factor of 1 and a landing threshold of 59.055, and slot, camera and host work is
// skipped.
CharacterPhysics::CharacterPhysics(CharacterUpdater* updater, SceneGraph* sceneGraph,
                                   CollisionTreeList* collisionTrees)
    : updater(updater), sceneGraph(sceneGraph), collisionTrees(collisionTrees), collision(collisionTrees) {}

int CharacterPhysics::slotOf(Perso const& perso) const {
  return updater != nullptr && updater->persos != nullptr ? updater->persos->slotOf(perso) : -1;
}

// Two scene slots exist, 0 and 1; any other number gives null, which callers must check before
// use.
SceneNodeTree* CharacterPhysics::treeOf(int sceneSlot) const {
  if (sceneGraph == nullptr || sceneSlot < 0 || sceneSlot > 1) return nullptr;
  return &sceneGraph->entry(sceneSlot).tree;
}

void CharacterPhysics::moveModel(Perso& perso, Vec3 const& delta) {
  if (updater != nullptr && updater->persos != nullptr) updater->persos->translateModel(slotOf(perso), delta);
}

// The model is shifted first, because the shift is computed from the old position that the next
// line overwrites.
void CharacterPhysics::backToLastValid(Perso& perso) {
  moveModel(perso, sub(perso.lastValidPosition, perso.position));
  perso.position = perso.lastValidPosition;
}

// Move groups are named by id in the file but started by index, so the index comes from the
// group's place in the array. Without a control, a file or a matching group nothing happens, so
// callers need no check of their own.
void CharacterPhysics::startGroup(Perso& perso, uint32_t groupId) {
  if (!perso.control || !perso.ctlFile) return;
  formats::CtlFile::Group const* group = perso.ctlFile->findGroup(groupId);
  if (group == nullptr) return;
  perso.control->startMoveGroup(static_cast<int>(group - perso.ctlFile->groups.data()));
}

// contains() has to pass first, since the current group number is then used as an unchecked index
// into the file's groups.
bool CharacterPhysics::inMoveGroup(Perso const& perso, uint32_t groupId) {
  if (!perso.control || !perso.ctlFile || !perso.control->contains(perso.control->current)) return false;
  return perso.ctlFile->groups[static_cast<std::size_t>(perso.control->current.group)].id == groupId;
}

void CharacterPhysics::requestFallCamera(Perso& perso, int16_t kind) {
  if (updater == nullptr || updater->globals.host == nullptr || updater->persos == nullptr) return;
  requestCharacterCamera(*updater->persos, *updater->globals.host, *updater, perso, kind, false);
}

float CharacterPhysics::largestRadius(Perso const& perso) const {
  float largest = 0.0f;
  if (perso.model) {
    for (auto const& s : perso.model->touchSpheres) largest = std::max(largest, s.radius());
  }
  return largest;
}

// The entry list calls the visitor to fill in a body's reach, orientation and shape. Ids of
// characters count from 1, so id 3 is slot 2; vehicles go to the collisionBody callback, and
// without one they are skipped. Orientation and shape are pointers into the other character, so
// they hold only while it and its model live.
std::array<float, 3> CharacterPhysics::resolveCollisions(Perso& perso) {
  std::array<float, 3> push{};
  if (updater == nullptr || updater->persos == nullptr) return push;
  PersoSystem& persos = *updater->persos;
  auto visitor = [&](int id, bool vehicle, CollisionEntries::Body& body) {
    if (vehicle) return collisionBody ? collisionBody(id, body) : false;
    Perso const* p = persos.perso(id - 1);
    if (p == nullptr || !p->model || p->model->topNode < 0 ||
        static_cast<std::size_t>(p->model->topNode) >= p->model->nodes.size() || p->rootNode < 0) {
      return false;
    }
    body.reach = static_cast<int32_t>(p->model->nodes[static_cast<std::size_t>(p->model->topNode)].boundingRadius());
    body.orientation = &p->rotation;
    body.shape = p->model.get();
    return true;
  };
  persos.collisionEntries().pushApart(perso.moverEntry, perso.position, visitor, push);
  return push;
}

// The position is copied into the mover, changed there, and copied back once the slide ends. The
// callback must therefore shift the model alone; adding the partial steps to perso.position as
// well would be overwritten by the final copy.
bool CharacterPhysics::resolveCharacterCollision(Perso& perso, Vec3 const& motion, Vec3& result, int kind, int slide,
                                                 ObjectRef const* only) {
  CollisionMover mover;
  mover.object = {treeOf(perso.sceneEntry), perso.rootNode, 0};
  mover.model = perso.model.get();
  if (perso.model && perso.model->topNode >= 0 &&
      static_cast<std::size_t>(perso.model->topNode) < perso.model->nodes.size()) {
    mover.boundRadius = perso.model->nodes[static_cast<std::size_t>(perso.model->topNode)].boundingRadius();
  }
  mover.rotation = perso.rotation;
  mover.position = perso.position;
  MoverParams params;
  params.stepHeight = stepHeight;
  params.maxSlope = slopeLimit;
  params.radiusFactor = scale;
  params.only = only;
  bool const hit = collision.moveAndSlide(mover, motion, result, kind, slide == 1 ? kUprightCylinder : kTouchSpheres,
                                          params, [&](Vec3 const& step) { moveModel(perso, step); });
  perso.position = mover.position;
  return hit;
}

// Integrates velocity, then uses the total displacement since the last valid position, so movement
// added earlier by other code is included. Horizontal motion goes through collision here, while
// the vertical part is left for followGround.
void CharacterPhysics::applyCharacterPhysics(Perso& perso) {
  if (perso.controlMode >= kModeWaterSurface && perso.controlMode <= kModeUnderWater) {
    UpdatePersoFallState(perso);
    return;
  }
  float const step = updater != nullptr ? updater->globals.dt : 1.0f;
  perso.velocity[1] = std::min(perso.velocity[1] + perso.gravity * step, maxFallSpeed);
  // The vertical speed is divided by 30 and the horizontal one is not: with a step of 1, a
  // vertical velocity of 60 moves the character 2 units, a horizontal velocity of 2 does the same.
  Vec3 const motion{perso.velocity[0] * step, perso.velocity[1] / 30.0f * step, perso.velocity[2] * step};
  perso.position = add(perso.position, motion);
  moveModel(perso, motion);

  Vec3 const d = sub(perso.position, perso.lastValidPosition);
  // The tentative move has to be taken back before the slide, or the displacement would be applied
  // twice.
  backToLastValid(perso);
  Vec3 result{};
  bool const hit = resolveCharacterCollision(perso, {d[0], 0.0f, d[2]}, result, 1, 1);
  if (hit) {
    Vec3 const actual = sub(perso.position, perso.lastValidPosition);
    bool const jumping = updater != nullptr && updater->modeState.jumping != 0;
    bool const scaling = updater != nullptr && updater->rootMotionScaling;
    bool const keepHeading = perso.controlMode == Perso::kModeNoHudStats || perso.inZone != 0 || jumping ||
                             perso.fallState != 0 || scaling || (perso.flags & 0x1) != 0;
    // Turns the character gently toward the direction the obstacle let it take. Both X parts must
    // exceed the epsilon.
    if (!keepHeading && std::fabs(d[0]) > kCollisionEpsilon && std::fabs(actual[0]) > kCollisionEpsilon) {
      // The difference is brought into -180 to 180 so the turn takes the short way, and an eighth
      // of it is applied. Wanting 45 degrees but sliding along 0 gives -45, a turn of -5.625; a
      // heading of 0 becomes 354.375.
      double e = (std::atan2(actual[2], actual[0]) - std::atan2(d[2], d[0])) * 180.0 / M_PI;
      while (e > 180.0) e -= 360.0;
      while (e < -180.0) e += 360.0;
      perso.angles[1] = wrapDegrees(perso.angles[1] + static_cast<float>(e / 8.0));
    }
    perso.velocity[0] = 0.0f;
    perso.velocity[2] = 0.0f;
  }
  if (perso.controlMode == Perso::kModeDuelCamera && adjustDuelFighter) adjustDuelFighter(perso);
  // The rollback and the flat slide removed the vertical part from perso.position, so the fall has
  // to be passed explicitly.
  followGround(perso, &d[1]);
}

// Finds the floor, then either enters the water or settles the height, and finally accepts the new
// position as valid. With no usable floor the whole step is undone and 0 is returned. A null
// `fall` takes the fall from the position's own change in height.
double CharacterPhysics::followGround(Perso& perso, float const* fall) {
  // Where the character stood before this step's move: a slide off an edge
  // carries on the step's motion.
  Vec3 const before = perso.lastValidPosition;
  FloorProbe floor;
  if (findFloor(perso, floor) == 0) {
    backToLastValid(perso);
    return 0.0;
  }
  ResolvedObject const surface = collision.resolveObject(floor.object);
  uint32_t const flags = surface.treeNode != nullptr ? surface.treeNode->flags : 0;
  // Stepping onto water in this mode clears the fall without going through land(), so no landing
  // group or landing camera is started. From the next step on, the new mode sends the character
  // down the water path.
  if (perso.controlMode == Perso::kModeControlFile && (flags & SceneCollision::kFlagWater)) {
    startGroup(perso, 300);
    if (updater != nullptr && updater->globals.host != nullptr) updater->globals.host->ApplyInputBindings(1);
    perso.controlMode = kModeWaterSurface;
    perso.fallState = 0;
    perso.fallHeight = 0.0f;
    if (updater != nullptr) updater->requestCamera(21, slotOf(perso), 50.0f);
  } else {
    float const f = fall != nullptr ? *fall : perso.position[1] - perso.lastValidPosition[1];
    verticalStep(perso, floor, f, before);
  }
  perso.lastValidPosition = perso.position;
  return floor.distance;
}

// Probes from the sphere whose bottom is the second lowest distinct one: bottoms of 60, 60, 48 and
// 20 choose 48. If all bottoms are level, the first sphere serves. Starting above the lowest
// sphere leaves room to find a floor slightly higher than the feet. Returns 0 without touch
// spheres, without a hit, or when the floor's tree belongs to no slot.
int CharacterPhysics::findFloor(Perso& perso, FloorProbe& hit) {
  if (!perso.model || perso.model->touchSpheres.empty()) return 0;
  auto const& spheres = perso.model->touchSpheres;
  std::size_t lowest = 0;
  for (std::size_t i = 1; i < spheres.size(); ++i) {
    if (spheres[i].centre()[1] + spheres[i].radius() > spheres[lowest].centre()[1] + spheres[lowest].radius()) lowest = i;
  }
  float const lowestH = spheres[lowest].centre()[1] + spheres[lowest].radius();
  std::size_t chosen = lowest;
  bool found = false;
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    float const h = spheres[i].centre()[1] + spheres[i].radius();
    if (h < lowestH && (!found || h > spheres[chosen].centre()[1] + spheres[chosen].radius())) {
      chosen = i;
      found = true;
    }
  }
  float const radius = largestRadius(perso);
  // Saved before the probe, so floorStep measures the change between two probes; when the probe
  // misses, floorHeight keeps its old value.
  perso.previousFloorHeight = perso.floorHeight;
  Vec3 const offset = math::vectorTimesMatrixDouble({0.0f, spheres[chosen].centre()[1], 0.0f}, perso.rotation);
  Vec3 const centre = add(perso.position, offset);
  hit = collision.probeFloor(centre[0], centre[1], centre[2], radius, kFloorTolerance);
  if (hit.kind == 0) return 0;
  // The height is relative to perso.position, not a world coordinate: an offset of 20, a distance
  // of 30 and a radius of 10 put the floor 60 below the position.
  perso.floorHeight = offset[1] + hit.distance + radius;
  perso.floorStep = perso.floorHeight - perso.previousFloorHeight;
  perso.floorClearance = offset[1] + hit.gap + radius;
  if (hit.object.tree == nullptr || hit.object.node < 0) return 1;
  SceneNodeTree* own = treeOf(perso.sceneEntry);
  if (own == nullptr || !own->valid(perso.rootNode)) return 1;
  SceneNodeTree::Node const& root = own->node(perso.rootNode);
  if (root.group == root.homeGroup && root.group != 0) return 1;  // not linked into the scene
  // A pinned slot, set when the character last stepped onto another slot's floor, takes precedence
  // over the slot its own nodes are in.
  int const home = perso.pinnedSceneSlot >= 0 ? perso.pinnedSceneSlot : perso.sceneEntry;
  if (hit.object.tree == treeOf(home)) return 1;
  return floorInOtherSlot(perso, hit.object) ? 1 : 0;
}

// Handles a floor owned by a slot other than the character's home. A shown slot becomes the pinned
// one, and a placed character's model is moved there if it is not in it yet. A slot that is not
// shown sends the character back but still returns true. A tree in neither slot is reported and
// returns false, which makes findFloor fail.
bool CharacterPhysics::floorInOtherSlot(Perso& perso, ObjectRef const& hit) {
  for (int s = 0; s < 2; ++s) {
    if (hit.tree == nullptr || hit.tree != treeOf(s)) continue;
    SceneGraph::Entry const& entry = sceneGraph->entry(s);
    if (entry.state == SceneGraph::kShown) {
      if (s != perso.sceneEntry && perso.state == Perso::kPlaced && updater != nullptr && updater->persos != nullptr) {
        updater->persos->moveModelToSlot(slotOf(perso), s, false, true);
      }
      perso.pinnedSceneSlot = s;
      ++slotFlips;
      if (floorAreaEntered) floorAreaEntered(entry.areaId);
      return true;
    }
    backToLastValid(perso);
    return true;
  }
  errors.report(kNoScene);
  return false;
}

// Applies the fall `f`, then decides from the gap left under the feet whether the character is in
// the air, walks down, is blocked by a rise, or lands. `before` is the place where the step began
// and feeds the slide off an edge.
void CharacterPhysics::verticalStep(Perso& perso, FloorProbe const& floor, float f, Vec3 const& before) {
  ResolvedObject const surface = collision.resolveObject(floor.object);
  uint32_t const flags = surface.treeNode != nullptr ? surface.treeNode->flags : 0;
  bool const solid = (flags & SceneCollision::kFlagSolidGround) != 0;
  bool const jumping = updater != nullptr && updater->modeState.jumping != 0;
  bool const suppressed = updater != nullptr && updater->fallSuppressed;
  float const threshold = updater != nullptr ? updater->modeState.landingThreshold : 59.055f;
  double const slopeCos = std::cos(static_cast<double>(slopeLimit) * M_PI / 180.0);

  // The gap between the feet and the floor: positive when the floor is lower, negative when the
  // feet are below it.
  float const drop = perso.floorHeight - perso.boundsMaxY;
  perso.fallDrop = std::max(perso.fallDrop, drop);
  // Stops the fall at the floor: a gap of 5 and a fall of 8 cut the fall to 5, leaving a remaining
  // gap of 0. Solid-flagged surfaces skip this limit, since below they are treated like air rather
  // than as a landing place.
  if (!solid) {
    if (drop <= 0.0f && f >= 0.0f) {
      f = 0.0f;
    } else if (drop - f <= 0.0f) {
      f = drop;
    }
  }
  // Distance counts toward the landing only once a fall state is set, so the step in which a fall
  // starts is not included.
  if (f > 0.0f && perso.fallState != 0) perso.fallHeight += f;
  // Moving up: a sphere swept toward the top of the body shortens the rise when something is
  // overhead.
  if (f < 0.0f) {
    float const radius = largestRadius(perso);
    SphereHit above;
    Vec3 const top = {perso.position[0], perso.position[1] + perso.boundsMinY + f, perso.position[2]};
    if (collision.sweepSphere(perso.position, top, radius, above)) {
      f = std::max(f, -(perso.boundsMinY + above.distance + radius - 19.68504f));
    }
  }
  perso.position[1] += f;
  moveModel(perso, {0.0f, f, 0.0f});
  float const remaining = drop - f;
  auto snap = [&](float by) {
    perso.position[1] += by;
    moveModel(perso, {0.0f, by, 0.0f});
  };

  if (remaining > 0.0f || solid) {
    // States 1, 3 and 4 are settled falls and stay as they are until landing. State 2 is masked
    // out, so a short drop is judged again on the next step and can still grow into a real fall.
    if (jumping || (perso.fallState & ~0x2) != 0) return;
    // The player controller's character, while it has one, walks small
    // drops down unless it jumps.
    bool const noPlayer = updater == nullptr || updater->player.player == nullptr;
    bool const playerJumping = updater != nullptr && (updater->player.flags & PlayerController::kJumping) != 0;
    if (!suppressed && (remaining >= kFloorTolerance || noPlayer || playerJumping)) {
      // With the default threshold of 59.055, a remaining gap of 30 gives state 2, 70 gives 1, 130
      // gives 3 and 200 gives 4. State 2 returns before the fall group and camera are started.
      if (remaining >= kVeryLongFall) {
        perso.fallState = 4;
      } else if (remaining >= kLongFall) {
        perso.fallState = 3;
      } else if (remaining < threshold) {
        perso.fallState = 2;
        return;
      } else {
        perso.fallState = 1;
      }
      int const mode = perso.controlMode;
      if (mode != 2 && mode != 3 && mode != 15) startGroup(perso, 2);
      requestFallCamera(perso, 18);
      return;
    }
    // Small drops are closed in one step. Suppressed falls also end up here, whatever the size of
    // the gap.
    snap(remaining);
    return;
  }

  // The floor has come up under a character that is not in a settled fall, so this is either a
  // step to climb or an obstacle.
  if ((perso.fallState & ~0x2) == 0 && remaining + perso.floorStep < 0.0f) {
    // With the clearance 15 above the feet and no fall, 15 exceeds the default step height of
    // 11.81, so the rise counts as a wall. The negated normal Y is the cosine of the slope; below
    // 0.866 the floor is steeper than the default 30 degrees.
    bool const wall = !suppressed && -((perso.floorClearance - perso.boundsMaxY) - f) > stepHeight;
    if (wall || -floor.normal[1] < slopeCos) {
      // The horizontal move is taken back and replayed with move mode 4, instead of lifting the
      // character onto the obstacle.
      Vec3 const undone = sub(perso.position, perso.lastValidPosition);
      backToLastValid(perso);
      Vec3 result{};
      resolveCharacterCollision(perso, undone, result, 4, 1);
    } else {
      snap(remaining);
    }
  } else {
    snap(remaining);
  }

  // The floor's reaction.
  if (perso.velocity[1] >= 0.0f) {
    // A walkable floor stops horizontal drift first; the surface bits may then set it to 2 units
    // either way along X or Z.
    if (-floor.normal[1] >= slopeCos) {
      perso.velocity[0] = 0.0f;
      perso.velocity[2] = 0.0f;
      uint32_t const faceFlags = surface.modelNode != nullptr ? surface.modelNode->surfaceFlags() : 0;
      if (faceFlags & 0x10) perso.velocity[0] = 2.0f;
      if (faceFlags & 0x20) perso.velocity[0] = -2.0f;
      if (faceFlags & 0x40) perso.velocity[2] = 2.0f;
      if (faceFlags & 0x80) perso.velocity[2] = -2.0f;
      if ((faceFlags & kConveyorFlags) == 0 && floor.kind == 2) {
        GroundHit ground;
        ground.object = {nullptr, -1, 0};
        // The sphere touched an edge, so the point directly under the character decides: if that
        // ground is too far down, too steep or solid-flagged, an eighth of the step's motion is
        // kept. A step of 4 along X leaves a velocity of 0.5.
        if (collision.probeGround(perso.position[0], perso.position[1], perso.position[2], ground)) {
          ResolvedObject const under = collision.resolveObject(ground.object);
          bool const underSolid = under.treeNode != nullptr && (under.treeNode->flags & SceneCollision::kFlagSolidGround);
          if (ground.distance > stepHeight || -ground.normal[1] < slopeCos || underSolid) {
            perso.velocity[0] = (perso.position[0] - before[0]) * 0.125f;
            perso.velocity[2] = (perso.position[2] - before[2]) * 0.125f;
          }
        }
      }
    } else {
      // On a steep floor the horizontal part of the normal points downhill, and adding it on
      // successive steps builds up the slide.
      perso.velocity[0] += floor.normal[0];
      perso.velocity[2] += floor.normal[2];
      perso.velocity[1] = stepHeight;
    }
  }
  if (perso.fallState != 0) land(perso);
}

// Chooses the reaction from the distance fallen, then clears all three fall values so the next
// fall starts from zero. Zones are added for the controlled character alone.
void CharacterPhysics::land(Perso& perso) {
  CharacterHost* host = updater != nullptr ? updater->globals.host : nullptr;
  float const threshold = updater != nullptr ? updater->modeState.landingThreshold : 59.055f;
  bool const controlled = updater != nullptr && updater->persos != nullptr &&
                          updater->persos->controlledSlot() == slotOf(perso) && slotOf(perso) >= 0;
  int const mode = perso.controlMode;
  bool const mayStart = mode != 2 && mode != 3 && mode != 15;
  auto cameraAfterFall = [&]() {
    // The camera is handed back only if it is still in the mode that the fall requested; a camera
    // changed in the meantime is left alone.
    if (host != nullptr && host->GetCameraMode() == 18) requestFallCamera(perso, 16);
  };
  if (perso.fallHeight >= kVeryLongFall) {
    if (mayStart) startGroup(perso, 5);
    if (controlled && host != nullptr) host->AddZoneToScene(11);
    requestFallCamera(perso, 19);
  } else if (perso.fallHeight < kLongFall) {
    // With a threshold of 59.055, a fall of 80 starts group 4 only if the largest gap seen was
    // also at least 59.055; otherwise it counts as a short one.
    if (perso.fallHeight < threshold || threshold > perso.fallDrop) {
      // A fall still playing its fall group ends in the landing group.
      if (inMoveGroup(perso, 2)) startGroup(perso, 100);
    } else {
      startGroup(perso, 4);
    }
    cameraAfterFall();
  } else {
    startGroup(perso, 4);
    if (controlled && host != nullptr) host->AddZoneToScene(10);
    cameraAfterFall();
  }
  perso.fallState = 0;
  perso.fallHeight = 0.0f;
  perso.fallDrop = 0.0f;
}

void CharacterPhysics::setRootMotionScaling(bool on, float value) {
  if (updater == nullptr) return;
  updater->rootMotionScaling = on;
  updater->rootMotionScale = value;
}

// Works from the shoulder node to find a standing point short of the target. It either steps there
// at once and aims, or tries the way out and leaves the actual walk to scaled root motion. Leaving
// early switches the scaling off.
int CharacterPhysics::moveTowardTarget(Perso& perso, Vec3 const& target, int mode) {
  constexpr int kShoulder = 3;
  constexpr double kDegrees = 180.0 / M_PI;
  if (updater != nullptr) updater->rootMotionScale = 1.0f;
  int const slot = slotOf(perso);
  if (updater != nullptr && updater->persos != nullptr && slot >= 0) updater->persos->applyPose(perso);
  SceneNodeTree* tree = treeOf(perso.sceneEntry);
  int const shoulder = perso.bodyPartNodes[kShoulder];
  if (tree == nullptr || !tree->valid(perso.rootNode) || !tree->valid(shoulder)) {
    setRootMotionScaling(false, 1.0f);
    return 0;
  }
  // The pose and transforms must be current before the shoulder is read, or the aim would use an
  // older stance.
  tree->applyTransforms(perso.rootNode);
  Vec3 const h = tree->node(shoulder).transformedPosition;
  Vec3 const forward = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, perso.rotation);
  double const dx = static_cast<double>(target[0]) - h[0];
  double const dy = static_cast<double>(target[1]) - h[1];
  double const dz = static_cast<double>(target[2]) - h[2];
  double const w = std::sqrt(dx * dx + dz * dz);
  if (w == 0.0 || std::sqrt(dx * dx + dy * dy + dz * dz) == 0.0) {
    setRootMotionScaling(false, 1.0f);
    return 0;
  }
  // Rounding can push the cosine past 1.
  double const c = std::clamp((forward[0] * dx + forward[2] * dz) / w, -1.0, 1.0);
  double a = std::acos(c) * kDegrees;
  if (forward[0] * dz - forward[2] * dx > 0.0) a = -a;
  // Since Y grows downward, `high` is true for a target more than 27.47 below the shoulder.
  bool const high = dy > 27.47244;
  if (high) a -= 10.0;
  // The stopping distance grows as the target lies further to the side: at 60 degrees the cosine
  // is 0.5, and 23.62 becomes 47.24.
  double const k = (high ? 15.748031 : 23.622047) / c;
  // Mode 1 needs the target within 50 degrees; other modes also accept wider angles from at least
  // the stopping distance. The tests are written as negated comparisons, so an infinite `k` from a
  // zero cosine is rejected too.
  if (!(std::fabs(a) <= 50.0 || (mode != 1 && w >= k)) || !(std::fabs(w - k) <= 47.244096)) {
    setRootMotionScaling(false, 1.0f);
    return 0;
  }
  if (mode == 0) {
    // Within a tenth of the stopping distance walking is pointless, so mode 0 becomes a direct
    // step. Otherwise the scale follows the distance to cover: 19.685 units give 1.0, and 39.37
    // give 2.0.
    double const ratio = std::fabs(w / k);
    if (ratio > 0.9 && ratio < 1.1) {
      setRootMotionScaling(false, 1.0f);
      mode = 1;
    } else if (updater != nullptr) {
      updater->rootMotionScale = static_cast<float>(std::fabs(w - k) * 0.0508);
    }
  }
  Vec3 const move{static_cast<float>(target[0] - k * dx / w - perso.position[0]), 0.0f,
                  static_cast<float>(target[2] - k * dz / w - perso.position[2])};
  Vec3 result{};
  if (mode == 1) {
    setRootMotionScaling(false, 1.0f);
    resolveCharacterCollision(perso, move, result, 1, 1);
  } else {
    // This move is a trial: it measures how far the way is free, and then both the model and the
    // position are put back. If less than 9.84 is gained, walking is dropped and the same move is
    // made for real.
    Vec3 const start = perso.position;
    resolveCharacterCollision(perso, move, result, 1, 1);
    double const mx = static_cast<double>(perso.position[0]) - start[0];
    double const mz = static_cast<double>(perso.position[2]) - start[2];
    double const moved = std::sqrt(mx * mx + mz * mz);
    moveModel(perso, sub(start, perso.position));
    perso.position = start;
    if (moved < 9.84252) {
      setRootMotionScaling(false, 1.0f);
      resolveCharacterCollision(perso, move, result, 1, 1);
      if (std::fabs(w - moved) > 49.212598) return 0;
      mode = 1;
    }
  }
  // The second aim value has two meanings: a height offset when `high` is set, else an angle in
  // degrees. A `dy` of 40 gives 12.53; a `dy` of -23.62 at a stopping distance of 23.62 gives 45
  // degrees.
  double const reach = high ? dy - 57.0 + 29.527559
                            : std::asin(std::clamp(-dy / std::sqrt(k * k + dy * dy), -1.0, 1.0)) * kDegrees;
  if (mode == 1) {
    perso.aimAngles = {static_cast<float>(a), static_cast<float>(reach)};
    startGroup(perso, high ? 41 : 143);
    if (perso.animator) perso.animator->setAimAngles(perso.aimAngles[0], perso.aimAngles[1]);
    return high ? 1 : 2;
  }
  double side = a;
  if (w < k) side = a < 0.0 ? 180.0 - a : a - 180.0;
  perso.aimAngles = {static_cast<float>(side), static_cast<float>(reach)};
  startGroup(perso, 600);
  if (perso.animator) perso.animator->setTurnAngle(perso.aimAngles[0]);
  if (updater != nullptr) {
    updater->rootMotionScaling = true;
    // Read after group 600 has been requested, so it records where the control stands from then
    // on; -1 means there is no control.
    updater->rootMotionGroup = perso.control ? perso.control->current.group : -1;
  }
  return 1;
}

// Measures from perso.position with a plain ground probe, unlike the sphere probe of findFloor. A
// miss leaves floorHeight unchanged. The slot check is made for its effects, and its result does
// not alter the return value.
bool CharacterPhysics::updateFloorHeight(Perso& perso) {
  GroundHit ground;
  ground.object = {nullptr, -1, 0};
  if (!collision.probeGround(perso.position[0], perso.position[1], perso.position[2], ground)) return false;
  perso.floorHeight = ground.distance;
  int const home = perso.pinnedSceneSlot >= 0 ? perso.pinnedSceneSlot : perso.sceneEntry;
  if (ground.object.tree != nullptr && ground.object.tree != treeOf(home)) floorInOtherSlot(perso, ground.object);
  return true;
}

bool CharacterPhysics::headPosition(Perso& perso, Vec3& head) {
  SceneNodeTree* tree = treeOf(perso.sceneEntry);
  int const node = perso.bodyPartNodes[PersoSystem::kHeadPart];
  if (tree == nullptr || !tree->valid(node) || !tree->valid(perso.rootNode)) return false;
  tree->applyTransforms(perso.rootNode);
  head = tree->node(node).transformedPosition;
  return true;
}

bool CharacterPhysics::solidGround(GroundHit const& hit) const {
  ResolvedObject const surface = collision.resolveObject(hit.object);
  return surface.treeNode != nullptr && (surface.treeNode->flags & SceneCollision::kFlagSolidGround) != 0;
}

void CharacterPhysics::rise(Perso& perso, float by) {
  perso.position[1] -= by;
  moveModel(perso, {0.0f, -by, 0.0f});
}

// Needs solid-flagged ground under the head, then searches ahead for a surface to climb and back
// again for the edge. Nothing about the character changes until all tests have passed.
bool CharacterPhysics::tryClimbLedge(Perso& perso) {
  constexpr float kProbeHeight = 78.74016f;
  constexpr float kProbeStep = 6.2992126f;
  constexpr float kBelowLedge = 27.559055f;
  Vec3 head{};
  if (!headPosition(perso, head)) return false;
  GroundHit ground;
  if (!collision.probeGround(head[0], head[1], head[2], ground) || !solidGround(ground)) return false;
  // The probes start 78.74 above the ground under the head, so a hit at distance 60 is a ledge
  // 18.74 high.
  float const top = head[1] + ground.distance - kProbeHeight;
  Vec3 const forward = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, perso.rotation);
  double const slopeCos = std::cos(static_cast<double>(slopeLimit) * M_PI / 180.0);
  // A surface ahead that is neither solid ground nor water.
  Vec3 ledge{};
  float ledgeHeight = -1.0f;
  GroundHit surface;
  // Looks up to five steps, about 31.5 units, ahead. The loop ends at the first usable height, so
  // `surface` still holds that hit for the slope and placement below; a negative height lets the
  // search go on.
  for (int i = 1; i <= 5 && ledgeHeight < 0.0f; ++i) {
    Vec3 const p{head[0] + forward[0] * kProbeStep * static_cast<float>(i), top,
                 head[2] + forward[2] * kProbeStep * static_cast<float>(i)};
    surface.object = {nullptr, -1, 0};
    if (!collision.probeGround(p[0], p[1], p[2], surface) || solidGround(surface)) continue;
    ResolvedObject const node = collision.resolveObject(surface.object);
    if (node.treeNode != nullptr && (node.treeNode->flags & SceneCollision::kFlagWater)) continue;
    ledge = p;
    ledgeHeight = kProbeHeight - surface.distance;
  }
  if (ledgeHeight < 0.0f) return false;
  if (!(surface.normal[1] <= -slopeCos) || ledgeHeight > climbReach) return false;
  // Back toward the character, the first solid ground.
  Vec3 const back{(perso.position[0] - ledge[0]) / 5.0f, 0.0f, (perso.position[2] - ledge[2]) / 5.0f};
  Vec3 edge{};
  bool found = false;
  for (int j = 1; j <= 5 && !found; ++j) {
    Vec3 const p = addScaled(ledge, back, static_cast<float>(j));
    GroundHit g;
    if (collision.probeGround(p[0], p[1], p[2], g) && solidGround(g)) {
      edge = p;
      found = true;
    }
  }
  if (!found) return false;
  // Places the character two and a half back-steps behind the edge and 27.56 below the ledge
  // surface.
  Vec3 const to{edge[0] + back[0] * 2.5f, ledge[1] + surface.distance + kBelowLedge, edge[2] + back[2] * 2.5f};
  moveModel(perso, sub(to, perso.position));
  perso.position = to;
  // The mode matters for the position just set: waterStep does not roll back or collide in
  // climbing mode, so it accepts this jump as valid instead of replaying it against the scene.
  perso.controlMode = kModeClimbing;
  perso.angles[0] = 0.0f;
  startGroup(perso, 303);
  if (updater != nullptr && updater->globals.host != nullptr) updater->globals.host->resetInputBindings();
  bool const controlled = updater != nullptr && updater->persos != nullptr && slotOf(perso) >= 0 &&
                          updater->persos->controlledSlot() == slotOf(perso);
  if (controlled && perso.control) perso.control->resetQueue();
  return true;
}

// Runs the water modes. Modes 11 and 12 go straight to waterStep; 13 and 14 first adjust the
// height from the head. A missing head node is reported and ends the step before any collision.
void CharacterPhysics::UpdatePersoFallState(Perso& perso) {
  constexpr float kHeadClearance = 11.811024f;
  switch (perso.controlMode) {
    case kModeWaterSurface:
    case kModeClimbing:
      waterStep(perso, 0);
      return;
    case kModeSwimming:
    case kModeUnderWater:
      break;
    default:
      return;
  }
  Vec3 head{};
  if (!headPosition(perso, head)) {
    errors.report(kNoHead);
    return;
  }
  GroundHit ground;
  bool const below = collision.probeGround(head[0], head[1], head[2], ground);
  if (perso.controlMode == kModeSwimming) {
    if (below && solidGround(ground)) {
      if (ground.distance > kHeadClearance) rise(perso, ground.distance - kHeadClearance);
    } else if (below && (perso.flags & 0x2) == 0) {
      SceneRayHit ray;
      if (collision.raycast(perso.position, {perso.position[0], perso.position[1] + 100000.0f, perso.position[2]}, ray,
                            0)) {
        ResolvedObject const hit = collision.resolveObject(ray.object);
        if (hit.treeNode != nullptr && (hit.treeNode->flags & SceneCollision::kFlagSolidGround)) {
          // Keeps the head at least 11.81 above solid ground: with the ground at Y 100 and the
          // head at 95, the lift is 6.81 and the head ends at 88.19.
          float const lift = head[1] - (ray.point[1] - kHeadClearance);
          if (lift > 0.0f) rise(perso, lift);
        }
      }
    }
    waterStep(perso, 3);
    return;
  }
  if (below && solidGround(ground) && ground.distance > 0.0f) {
    // A second look from 78.74 above the head: the character is raised only if the floor found
    // from there is not solid-flagged, and finding no node counts as not solid.
    FloorProbe const surface =
        collision.probeFloor(head[0], head[1] - 78.74016f, head[2], largestRadius(perso), kFloorTolerance);
    ResolvedObject const found = collision.resolveObject(surface.object);
    bool const solid = found.treeNode != nullptr && (found.treeNode->flags & SceneCollision::kFlagSolidGround);
    if (!solid) rise(perso, ground.distance);
  }
  waterStep(perso, 0);
}

// Replays the displacement since the last valid position through collision with the touch spheres
// instead of the upright cylinder. It must run after the height corrections, because they are part
// of that displacement and the result becomes the new valid position.
void CharacterPhysics::waterStep(Perso& perso, int kind) {
  if (perso.controlMode != kModeClimbing) {
    Vec3 const undone = sub(perso.position, perso.lastValidPosition);
    backToLastValid(perso);
    Vec3 result{};
    resolveCharacterCollision(perso, undone, result, kind, 0);
  }
  perso.lastValidPosition = perso.position;
  perso.previousFloorHeight = Perso::kNoFloor;
  updateFloorHeight(perso);
}

}  // namespace zalvern::game
