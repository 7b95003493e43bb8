// The large adversary: a shoot action over a nine-direction grid of
// animations while its six weak points stand, then a cycle of stance,
// run-up, charge, leap and strike. It grows faster as its health falls.

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"

namespace zalvern::game {

namespace {

// Radians to degrees, 180 / pi: the head angles are kept in degrees, while acos and asin return
// radians.
constexpr double kWeakPointToDegrees = 57.29577951308232;
// An aiming clip holds nine equal blocks of frames, one per direction, so a frame count is divided
// by this to get the length of one block.
constexpr int kGridCells = 9;
constexpr int kStanceId = 1;
constexpr int kRunUpId = 4;
constexpr int kLeapId = 5;
constexpr int kLandingId = 6;
constexpr int kStrikeId = 11;
constexpr int kChargeId = 12;
constexpr int kShootActionId = 13;
// This one is an animation kind handed to pickAnimation, not an id for animationById like the
// constants above.
constexpr int kWeakPointWalkKind = 9;

// Height is left out, so a target on a ledge counts as close as one on the floor below it.
float horizontalDistance(Shooter::Pose const& a, Shooter::Pose const& b) {
  float const dx = b.x - a.x;
  float const dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Gives null when the record has no animation class, so callers must be ready for a missing clip;
// setupPersoAnimation reports it, and chargeStep then leaps with a zero vector.
Shooter::Animation const* Shooter::animationById(CombatRecord const& r, int id) const {
  return r.animationClass != nullptr ? r.animationClass->findAnimation(static_cast<uint32_t>(id)) : nullptr;
}

// Changes the hidden flag on the node and on its whole subtree. A reference without a tree, or
// whose index is no longer valid in it, is ignored.
void Shooter::setHiddenBelow(ObjectRef const& ref, bool hidden) {
  if (ref.tree == nullptr || ref.node < 0 || !ref.tree->valid(ref.node)) return;
  SceneNodeTree& tree = *ref.tree;
  tree.forEachInSubtree(ref.node, [&](int n) {
    if (hidden) tree.node(n).flags |= SceneNodeTree::kFlagHidden;
    else tree.node(n).flags &= ~SceneNodeTree::kFlagHidden;
  });
}

// Puts the fight back to its first phase: state 29, no weak point destroyed, three hits on each.
// StartTagCharacterShooting calls it for kind 13, and weakPointAi calls it again for a state its
// switch does not list, which also refills the weak points.
void Shooter::initializeShootAction(int slot, Perso& perso) {
  CombatRecord& r = records[static_cast<size_t>(slot)];
  weakPointsDestroyed = 0;
  r.state = 29;
  r.idleCounter = 10;
  r.flags |= kScripted | kAlerted;
  Pose out;
  setupPersoAnimation(perso, slot, r, animationById(r, kShootActionId), out);
  shootActionActive = true;
  backNode = {};
  if (SceneNodeTree* tree = persos.treeOf(perso.sceneEntry); tree != nullptr && tree->valid(perso.rootNode)) {
    int const back = tree->findSubstring(perso.rootNode, "AstDos", SceneNodeTree::Match::first);
    if (back >= 0) backNode = {tree, back, 0};
  }
  for (size_t i = 0; i < weakPoints.size(); ++i) {
    WeakPoint& point = weakPoints[i];
    // Node names count from one: index 0 looks for PAame01, index 5 for PAame06.
    std::string const name = "PAame0" + std::to_string(i + 1);
    point.node = findSceneNode ? findSceneNode(name) : ObjectRef{};
    point.hitsLeft = 3;
    // The nodes may still be hidden from an earlier fight, where handleProjectileImpact hid them
    // on their last hit, so they are shown again here.
    if (point.node.tree != nullptr && point.node.node >= 0) setHiddenBelow(point.node, false);
    else addMessage("Shooter: weak point node " + name + " not found");
  }
  // Kept as an index into shootEffects, with -1 for none. weakPointAi checks it against the list's
  // size before each use, because dropShootEffects can empty the list.
  bossEffect = -1;
  PersoSystem::FireNodeFrame frame;
  if (persos.fireNodeFrame(slot, 1, false, frame)) {
    if (ShootEffect const* effect = findShootEffect(frame.parentName)) bossEffect = static_cast<int>(effect - shootEffects.data());
  }
  bossSpeed = 1.0f;
  // A difficulty outside 0 to 2 leaves the factor at the value it had.
  if (difficulty >= 0 && difficulty <= 2) {
    static constexpr std::array<float, 3> kFactors{1.0f, 1.2f, 1.4f};
    difficultyFactor = kFactors[static_cast<size_t>(difficulty)];
  }
}

// Counts a hit when tree and node are both exactly those of a weak point; a hit on a child node
// does not match. At most one point is charged per impact. The boss's state is not changed here:
// weakPointAi reads weakPointsDestroyed when the running clip ends.
void Shooter::handleProjectileImpact(ObjectRef const& hit) {
  for (int i = static_cast<int>(weakPoints.size()) - 1; i >= 0; --i) {
    WeakPoint& point = weakPoints[static_cast<size_t>(i)];
    if (point.node.tree == nullptr || point.node.node < 0) continue;
    if (point.node.tree != hit.tree || point.node.node != hit.node) continue;
    // With hitsLeft starting at 3, two impacts leave 2 and then 1, and the third destroys the
    // point.
    if (--point.hitsLeft <= 0) {
      setHiddenBelow(point.node, true);
      ++weakPointsDestroyed;
      // Clearing the reference makes the loop skip this point from now on, so it cannot be counted
      // as destroyed twice. The hiding above must come first, since it needs the reference.
      point.node = {nullptr, -1, 0};
      // Each point has its own zone number: index 0 gives 27, index 5 gives 32.
      addZone(27 + i, i);
    }
    break;
  }
  if (weakPointsDestroyed == static_cast<int>(weakPoints.size())) shootActionActive = false;
}

// Starts a clip at frame 1 and at once applies the root motion between frames 0 and 1, then
// returns the resulting pose in out. If the animation, its bank or the animator is missing, the
// message is written and out keeps what the caller put there, but the record already points at the
// new animation.
void Shooter::setupPersoAnimation(Perso& perso, int slot, CombatRecord& r, Animation const* animation, Pose& out) {
  r.turnRate = 0.0f;
  // Must be saved before r.animation is overwritten below: after a one-shot, weakPointAi falls
  // back on it for states without a clip of their own.
  r.previousAnimation = r.animation;
  // kAimBinding is a request for the next clip, kAimBound the state of the current one. The
  // request is cleared at the end of this method, so it serves one successful start.
  if (r.flags & kAimBinding) r.flags |= kAimBound;
  else r.flags &= ~uint32_t{kAimBound};
  r.animation = animation;
  CharacterAnimator* animator = perso.animator.get();
  if (animation == nullptr || animation->bank == nullptr || animator == nullptr) {
    addMessage("SetupPersoAnimation: missing animation (the original reads a null pointer)");
    return;
  }
  animator->frameStep = 0;
  // Grid mode stays off until aimHeadAtPlayer at the end, which turns it on when it finds a player
  // to aim at.
  animator->gridMode = false;
  animator->play(animation->bank.get(), 0.0f);
  animator->previousFrame = 0.0f;
  r.flags &= ~uint32_t{kBlended};
  animator->gridOffsets = {};
  animator->gridWeights = {};
  animator->frame = 1.0f;
  Vec3 motion{};
  (void)animator->gridRootMotion(animation->bank.get(), 0.0f, 1.0f, motion);
  perso.position[0] += motion[0];
  perso.position[2] += motion[2];
  // The vertical motion goes to the model alone; weakPointAi copies the model's height into
  // perso.position[1] on its next call.
  persos.placeModel(slot, {perso.position[0], r.floorY + motion[1], perso.position[2]});
  poseChanged(slot);
  out = poseOf(slot);
  (void)aimHeadAtPlayer(perso);
  r.flags &= ~uint32_t{kAimBinding};
}

// Turns the direction to the player into head angles, then into the grid cells and blend weights
// of the current clip. It returns false when there is no player, no usable node or no direction.
// It returns true with the angles alone written when no clip is playing.
bool Shooter::aimHeadAtPlayer(Perso& perso) {
  Perso* player = persos.controlled();
  if (player == nullptr || player->rootNode < 0 || perso.rootNode < 0 || perso.aimNode < 0) return false;
  SceneNodeTree* tree = persos.treeOf(perso.sceneEntry);
  SceneNodeTree* playerTree = persos.treeOf(player->sceneEntry);
  if (tree == nullptr || playerTree == nullptr || !tree->valid(perso.aimNode) || !playerTree->valid(player->rootNode)) {
    return false;
  }
  // The aim node's transformed position is read just below, so the pose and the transforms must be
  // brought up to date first.
  persos.applyPose(perso);
  tree->applyTransforms(perso.rootNode);
  poseChanged(persos.slotOf(perso));
  Vec3 const& from = tree->node(perso.aimNode).transformedPosition;
  Vec3 const& to = playerTree->node(player->rootNode).transformedPosition;
  Vec3 const v{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  float const flat = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  float const full = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // With the player straight above, below or at the node there is no heading, and the divisions
  // below would be by zero.
  if (flat == 0.0f || full == 0.0f) return false;
  Mat3 const& m = perso.useRotationOverride ? perso.rotationOverride : perso.rotation;
  Vec3 const f = math::vectorTimesMatrix({0.0f, 0.0f, -1.0f}, m);
  // Rounding can push the quotient just past 1, where acos gives NaN; the clamp prevents that.
  double const cosine = std::clamp(static_cast<double>(f[2] * v[2] + f[0] * v[0]) / flat, -1.0, 1.0);
  float yaw = static_cast<float>(std::acos(cosine) * kWeakPointToDegrees);
  // acos gives no side, so the sign comes from the cross product. Facing (0, 0, -1), a player at
  // offset (1, 0, -1) gives +1 and a yaw of 45; at (-1, 0, -1) it gives -1 and a yaw of -45.
  if (f[0] * v[2] - f[2] * v[0] < 0.0f) yaw = -yaw;
  yaw = std::clamp(yaw, -45.0f, 45.0f);
  // Negative when the player's y is the greater one: an offset of (0, 3, -4) has length 5 and
  // gives asin(-0.6), about -37 degrees.
  float const pitch = static_cast<float>(std::asin(std::clamp(-v[1] / full, -1.0f, 1.0f)) * kWeakPointToDegrees);
  perso.headAngles[1] = yaw;
  perso.headAngles[0] = pitch;
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr || animator->current == nullptr) return true;
  animator->frameStep = kGridCells;
  animator->gridMode = true;
  // Frames per grid cell: a clip of 89 frames gives 90 / 9 = 10, so cell 4 starts at offset 40.
  auto const c = static_cast<uint16_t>((animator->current->frameCount + 1) / kGridCells);
  auto const cells = [c](int k) { return static_cast<uint16_t>(k * c); };
  // Cells are numbered in rows of three: 0 to 2 for positive pitch, 3 to 5 level, 6 to 8 for
  // negative pitch, and within a row from negative to positive yaw. Pitch 10 with yaw -20
  // therefore blends cells 4, 1, 0 and 3.
  int const diagonal = pitch < 0.0f ? (yaw < 0.0f ? 6 : 8) : (yaw < 0.0f ? 0 : 2);
  // The animator's grid order: the centre, the cell above or below it (the
  // first weight's), the diagonal, the cell beside it (the second weight's).
  animator->gridOffsets = {cells(4), cells(pitch < 0.0f ? 7 : 1), cells(diagonal), cells(yaw < 0.0f ? 3 : 5)};
  // A weight reaches its full 256 at 33 degrees of pitch or 45 of yaw; a pitch of 16.5 gives 128.
  // The limit applies to the weight, while headAngles keeps the full pitch.
  float const limitedPitch = std::clamp(pitch, -33.0f, 33.0f);
  animator->gridWeights = {std::clamp(static_cast<int32_t>(std::fabs(limitedPitch) * 256.0f / 33.0f), 0, 256),
                           std::clamp(static_cast<int32_t>(std::fabs(yaw) * 256.0f / 45.0f), 0, 256)};
  return true;
}

// Position and model are moved by the same vector so that they stay together, and the pose is read
// again so the caller goes on with the new place.
void Shooter::moveCharacterBy(Perso& perso, int slot, Vec3 const& v, Pose& out) {
  perso.position[0] += v[0];
  perso.position[1] += v[1];
  perso.position[2] += v[2];
  persos.translateModel(slot, v);
  out = poseOf(slot);
}

// Refreshes the cell in the record without marking it on the grid; occupyCell does that
// separately. Off the grid the last cell is kept. The code packs x in the low 16 bits and z in the
// high ones: 0x00050003 is x 3, z 5.
void Shooter::updateCellOf(CombatRecord& r, Pose const& own) {
  if (r.navLayer == 0xFF) return;
  int const code = nav.cellCode(r.navLayer, own.x, own.z);
  if (code == -1) return;
  r.cellX = code & 0xFFFF;
  r.cellZ = (code >> 16) & 0xFFFF;
}

// One step of an aiming clip, used by states 16 and 29. Returns true on the step where the clip's
// cycle ends, and that step neither shoots nor moves; the caller then chooses the next clip.
bool Shooter::shootActionStep(Perso& perso, int slot, CombatRecord& r, Pose& own) {
  if (r.weapon != nullptr && r.fireCooldown <= 0.0f) r.fireCooldown = r.weapon->fireInterval;
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr) return false;
  advanceBossFrame(*animator);
  bool const hasTarget = r.target >= 0 && r.target < kRecordCount;
  Pose const target = hasTarget ? poseOf(r.target) : own;
  int const frames = r.animation != nullptr && r.animation->bank != nullptr
                         ? static_cast<int>(r.animation->bank->frameCount) : 0;
  // The nine directions play in parallel, so a cycle lasts one cell and not the whole clip: 89
  // frames give 90 / 9 - 1 = 9. At frame 9.5 the cycle wraps to 9.5 + 1 - 9 = 1.5, keeping the
  // overshoot.
  float const cell = static_cast<float>((frames + 1) / kGridCells - 1);
  if (animator->frame >= cell) {
    persos.placeModel(slot, {perso.position[0], r.floorY, perso.position[2]});
    poseChanged(slot);
    animator->previousFrame = 0.0f;
    animator->frame = animator->frame + 1.0f - cell;
    return true;
  }
  int const half = (frames + 1) / (2 * kGridCells);
  // Fires once per cycle, on the step that crosses the middle of a cell. With 89 frames half is 5:
  // a step from 4.6 to 5.4 fires, and the next one, starting at 5.4, does not. Testing the
  // crossing rather than equality keeps a fast step from skipping the shot.
  if (hasTarget && static_cast<int>(animator->previousFrame) < half && half <= static_cast<int>(animator->frame)) {
    (void)SpawnProjectile(perso, 0, {target.x, target.y, target.z});
  }
  r.postX = own.x;
  r.postZ = own.z;
  r.attackCooldown = static_cast<int32_t>(static_cast<float>(r.attackCooldown) - bossSpeed);
  (void)aimHeadAtPlayer(perso);
  // In state 29 the boss is not steered; in state 16 it heads for its target along the distance
  // field.
  if (r.state != 29) (void)steerOnDistanceField(perso, r, true);
  Vec3 motion{};
  if (animator->current != nullptr) {
    (void)animator->gridRootMotion(animator->current, animator->previousFrame, animator->frame, motion);
  }
  moveCharacterBy(perso, slot, motion, own);
  updateCellOf(r, own);
  return false;
}

// Repeats the charge clip until the way is open, then starts the leap and returns true. A blocked
// line to the target holds it without limit, while a blocked target cell holds it only until
// waitTimer drops below zero.
bool Shooter::chargeStep(Perso& perso, int slot, CombatRecord& r, Pose& own) {
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr) return false;
  bool const hasTarget = r.target >= 0 && r.target < kRecordCount;
  Pose const target = hasTarget ? poseOf(r.target) : own;
  int const targetLayer = nav.layerUnder(target.x, target.y, target.z);
  CombatRecord const* t = hasTarget ? record(r.target) : nullptr;
  // Starts as blocked, so a target over no layer or off the grid counts as unreachable.
  bool blocked = true;
  if (targetLayer >= 0) {
    int cx = 0;
    int cz = 0;
    blocked = !nav.cellCoordinates(targetLayer, target.x, target.z, cx, cz) || nav.isBlocked(targetLayer, cx, cz);
  }
  bool const clear = t != nullptr && r.navLayer != 0xFF && nav.lineIsClear(r.navLayer, r.cellX, r.cellZ, t->cellX, t->cellZ);
  if (!clear || (blocked && r.waitTimer >= 0.0f)) {
    advanceBossFrame(*animator);
    float const frames = animationFrames(r);
    if (animator->frame >= frames) {
      animator->previousFrame = 0.0f;
      animator->frame = bossSpeed + 1.0f;
      // Shifts the position by the same height that placeModel gives the model, removing what the
      // clip's vertical motion has added up.
      perso.position[1] += r.floorY - persos.modelPosition(slot)[1];
      persos.placeModel(slot, {own.x, r.floorY, own.z});
      poseChanged(slot);
    }
    Vec3 motion{};
    animator->advance(animator->previousFrame, animator->frame, motion);
    r.postX = own.x;
    r.postZ = own.z;
    moveCharacterBy(perso, slot, motion, own);
    return false;
  }
  Animation const* leap = animationById(r, kLeapId);
  playAiAnimation(perso, r, leap, 0);
  float const frames = leap != nullptr && leap->bank != nullptr ? static_cast<float>(leap->bank->frameCount) : 0.0f;
  // Horizontal movement per leap frame, fixed at take-off: a player who moves afterwards is not
  // followed. A distance of 120 over 60 frames gives 2 per frame. It stays zero when the target
  // cell is blocked, so the boss then leaps on the spot.
  leapVector = {0.0f, 0.0f};
  Perso const* player = persos.controlled();
  if (!blocked && player != nullptr && frames > 0.0f) {
    leapVector = {(player->position[0] - own.x) / frames, (player->position[2] - own.z) / frames};
  }
  return true;
}

bool Shooter::leapStep(Perso& perso, int slot, CombatRecord& r, Pose& own) {
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr) return false;
  advanceBossFrame(*animator);
  float const frames = animationFrames(r);
  if (animator->frame >= frames) {
    // Only requested here; the end of weakPointAi starts it as a one-shot, ahead of the strike
    // that state 21 goes on to.
    r.nextAnimation = animationById(r, kLandingId);
    r.turnRate = 0.0f;
    return true;
  }
  Vec3 motion{};
  animator->advance(animator->previousFrame, animator->frame, motion);
  r.postX = own.x;
  r.postZ = own.z;
  // The clip supplies the height, leapVector the ground movement. The vector is per frame, so it
  // is scaled by bossSpeed, the rate at which this fight's clips run.
  moveCharacterBy(perso, slot, {leapVector[0] * bossSpeed, motion[1], leapVector[1] * bossSpeed}, own);
  updateCellOf(r, own);
  return false;
}

// Returns true when the strike is over, and also without an animator, so state 21 cannot hold the
// boss in that case.
bool Shooter::strikeStep(Perso& perso, int slot, CombatRecord& r, Pose& own) {
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr) return true;
  advanceBossFrame(*animator);
  float const frames = animationFrames(r);
  if (animator->frame >= frames) return true;
  bool const hasTarget = r.target >= 0 && r.target < kRecordCount;
  own = poseOf(slot);
  Pose const target = hasTarget ? poseOf(r.target) : own;
  // Fires on the step that crosses frame 2: from 1.0 to 2.3 it shoots, and the next step, starting
  // at 2.3, does not.
  if (hasTarget && static_cast<int>(animator->previousFrame) < 2 && static_cast<int>(animator->frame) > 1) {
    (void)SpawnProjectile(perso, 1, {target.x, target.y, target.z});
  }
  bool const seen = measureTarget(r, own, target);
  // Keeps turning until the forward part is at least 0.8 of the distance: at distance 100 it must
  // reach 80, a cone of about 37 degrees to either side.
  if (!(seen && targetGeometry.forward >= 0.8f * std::sqrt(targetGeometry.distanceSquared))) {
    (void)turnTowardTarget(perso, false);
  }
  Vec3 motion{};
  animator->advance(animator->previousFrame, animator->frame, motion);
  r.postX = own.x;
  r.postZ = own.z;
  moveCharacterBy(perso, slot, motion, own);
  return false;
}

// Runs one step of the boss. A one-shot clip in progress takes the whole call; otherwise the state
// machine runs. The usual path is 29 until the weak points are gone, then 16 approach, 17 run-up,
// 18 charge, 19 leap, 21 strike and back to 16.
void Shooter::weakPointAi(Perso& perso, CombatRecord& r) {
  int const slot = persos.slotOf(perso);
  float const dt = updater.globals.dt;
  // The cell is given back before anything moves; states 17, 18 and 19 take one again after their
  // step.
  releaseCell(r);
  r.waitTimer -= dt;
  if (CharacterHost* host = characterHost()) host->DrawHudBar(r.health, 200, 1, 0);
  if (perso.angles[1] < 0.0f) perso.angles[1] += 360.0f;
  if (perso.angles[1] > 359.0f) perso.angles[1] -= 360.0f;
  perso.position[1] = persos.modelPosition(slot)[1];

  // The starting values are those for health below 50. Health 75 gives band 1.5 and delay 40: with
  // dt 1 and factor 1.2 the speed is 1.8 and the effect delay about 33.
  float band = 2.0f;
  float delay = 30.0f;
  if (r.health > 99) band = 1.0f, delay = 60.0f;
  else if (r.health >= 50) band = 1.5f, delay = 40.0f;
  bossSpeed = dt * band * difficultyFactor;
  Pose own = poseOf(slot);

  if (r.flags & kOneShot) {
    if (advanceOneShot(perso, r, own, bossSpeed)) return;
    // stepCount is the number of times to play the clip: 3 replays it at counts 3 and 2 and ends
    // at 1. A count of 0 also means a single play.
    int const was = r.stepCount--;
    if (was >= 2) {
      if (perso.animator) {
        perso.animator->frame = 1.0f;
        perso.animator->previousFrame = 0.0f;
      }
      r.flags |= kOneShot;
      return;
    }
    releaseCell(r);
    // Death is acted on here, once the one-shot has ended, and the return keeps any state from
    // running afterwards.
    if (r.health < 1) {
      addZone(3, slot);
      return;
    }
    // The state was kept while the one-shot played, so its own clip is started again and the
    // switch further down continues in the same call.
    switch (r.state) {
      case 16:
        setupPersoAnimation(perso, slot, r, animationById(r, kStanceId), own);
        break;
      case 17:
        playAiAnimation(perso, r, animationById(r, kRunUpId), 0);
        break;
      case 21:
        playAiAnimation(perso, r, animationById(r, kStrikeId), 0);
        break;
      case 29:
        setupPersoAnimation(perso, slot, r, animationById(r, kShootActionId), own);
        break;
      default:
        r.flags &= ~uint32_t{kOneShot};
        playAiAnimation(perso, r, r.previousAnimation, 0);
        break;
    }
    if (perso.controlMode == 3 && playerSlot() >= 0) r.target = playerSlot();
  }

  if (bossEffect >= 0 && static_cast<size_t>(bossEffect) < shootEffects.size()) {
    // The word table holds raw 32-bit values, so the float is stored by its bit pattern. Dividing
    // by the factor shortens the delay at higher difficulty: 30 becomes about 21 at 1.4.
    shootEffects[static_cast<size_t>(bossEffect)].words[kEffectDelayWord] = std::bit_cast<uint32_t>(delay / difficultyFactor);
  }

  r.flags &= ~uint32_t{kInvulnerable};
  r.stepCount = 0;
  // Cleared before the switch so that a clip found here at the end was requested during this call.
  r.nextAnimation = nullptr;
  bool const hasTarget = r.target >= 0 && r.target < kRecordCount;
  CharacterAnimator* animator = perso.animator.get();
  // Plays a moving clip once. The step that reaches the end sets ended and does not move; without
  // an animator ended stays false and the state holds.
  auto loopWalk = [&](bool& ended) {
    ended = false;
    if (animator == nullptr) return;
    advanceBossFrame(*animator);
    float const frames = animationFrames(r);
    if (animator->frame >= frames) {
      ended = true;
      return;
    }
    Vec3 motion{};
    animator->advance(animator->previousFrame, animator->frame, motion);
    r.postX = own.x;
    r.postZ = own.z;
    moveCharacterBy(perso, slot, motion, own);
  };

  switch (r.state) {
    case 16:
      if (shootActionStep(perso, slot, r, own)) {
        setupPersoAnimation(perso, slot, r, animationById(r, kStanceId), own);
        if (startCameraShake) startCameraShake(30.0f, 10);
      }
      // Tested on every step, not just at the end of a cycle, so the run-up can cut the approach
      // short.
      if (hasTarget && horizontalDistance(own, poseOf(r.target)) < 195.0f) {
        playAiAnimation(perso, r, animationById(r, kRunUpId), 0);
        r.state = 17;
      }
      break;
    case 17: {
      bool ended = false;
      loopWalk(ended);
      if (ended) {
        playAiAnimation(perso, r, animationById(r, kChargeId), 0);
        // The time chargeStep may wait for a blocked target cell to clear; it runs down by dt on
        // each call.
        r.waitTimer = 30.0f;
        r.state = 18;
      }
      occupyCell(perso, r);
      break;
    }
    case 18:
      if (chargeStep(perso, slot, r, own)) r.state = 19;
      occupyCell(perso, r);
      break;
    case 19:
      if (leapStep(perso, slot, r, own)) {
        if (hasTarget) {
          Pose const target = poseOf(r.target);
          float const d = horizontalDistance(own, target);
          if (d < 273.0f) {
            // Landing damage falls in rings by ground distance: under 78 costs 3700, under 156
            // costs 2300 and under 273 costs 1200, so a target at 100 takes 2300.
            int const damage = d < 78.0f ? 3700 : d < 156.0f ? 2300 : 1200;
            (void)damageCharacter(r.target, damage, {target.x - own.x, 0.0f, target.z - own.z});
          }
        }
        r.waitTimer = 150.0f;
        r.state = 21;
        playAiAnimation(perso, r, animationById(r, kStrikeId), 0);
      }
      occupyCell(perso, r);
      break;
    // Turns on the spot toward the target. The strike starts once the target is inside the same
    // cone strikeStep uses; if waitTimer runs out first, the boss walks again in state 16.
    case 20: {
      if (animator != nullptr) {
        advanceBossFrame(*animator);
        float const frames = animationFrames(r);
        if (animator->frame >= frames) {
          animator->previousFrame = 0.0f;
          animator->frame = bossSpeed + 1.0f;
          persos.placeModel(slot, {own.x, r.floorY, own.z});
          poseChanged(slot);
        }
        Vec3 motion{};
        animator->advance(animator->previousFrame, animator->frame, motion);
        r.postX = own.x;
        r.postZ = own.z;
        moveCharacterBy(perso, slot, motion, own);
      }
      Pose const target = hasTarget ? poseOf(r.target) : own;
      bool const seen = hasTarget && measureTarget(r, own, target);
      if (seen && targetGeometry.forward >= 0.8f * std::sqrt(targetGeometry.distanceSquared)) {
        playAiAnimation(perso, r, animationById(r, kStrikeId), 0);
        r.state = 21;
        break;
      }
      (void)turnTowardTarget(perso, false);
      if (r.waitTimer <= 0.0f) {
        playAiAnimation(perso, r, pickAnimation(r, kWeakPointWalkKind), 0);
        r.state = 16;
      }
      break;
    }
    case 21:
      if (strikeStep(perso, slot, r, own)) {
        r.waitTimer = 60.0f;
        r.state = 16;
        setupPersoAnimation(perso, slot, r, animationById(r, kStanceId), own);
      }
      break;
    case 27:
      break;
    case 29:
      if (shootActionStep(perso, slot, r, own)) {
        // Looked at only when a cycle ends, so the clip in which the last point falls is finished
        // before the approach begins.
        if (weakPointsDestroyed > 5) {
          setupPersoAnimation(perso, slot, r, animationById(r, kStanceId), own);
          r.state = 16;
        } else {
          setupPersoAnimation(perso, slot, r, animationById(r, kShootActionId), own);
        }
      }
      break;
    default:
      initializeShootAction(slot, perso);
      (void)steerOnDistanceField(perso, r, true);
      advanceAiAnimation(perso, r, own, 1.5f * bossSpeed);
      if (animator != nullptr) (void)animator->sample(nullptr);
      break;
  }

  if (r.nextAnimation != nullptr) {
    // The turn rate chosen by the state is put back after playAiAnimation, so the one-shot keeps
    // it whatever that call does to the record.
    float const turnRate = r.turnRate;
    playAiAnimation(perso, r, r.nextAnimation, 0);
    r.turnRate = turnRate;
    r.stepCount = 0;
    r.flags |= kOneShot;
  }
}

}  // namespace zalvern::game
