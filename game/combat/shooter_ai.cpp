// What the enemy behaviours share: the per-character AI entry, the target
// geometry, turning, steering on the distance field, cell occupancy, motion
// over the navigation grid and the advancing of the AI's animations.

#include <cmath>
#include <utility>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

constexpr double kToRadians = 0.017453292519943295;
constexpr double kToDegrees = 57.29577951308232;
constexpr uint32_t kCloseAttackKey = 0x4210BC;
constexpr uint32_t kTurnRightKey = 0x421F37;
constexpr uint32_t kTurnLeftKey = 0x421E28;

// Heading 0 faces -Z and 90 faces +X: an offset of (1, 0) gives 90 and (0, 1) gives 180. The
// result runs from -90 to 270, so (-1, -1) gives -45.
float headingToward(float dx, float dz) { return static_cast<float>(std::atan2(dz, dx) * kToDegrees + 90.0); }

}  // namespace

void Shooter::updateAi(Perso& perso) {
  if (!active) return;
  int const n = persos.slotOf(perso);
  CombatRecord* r = record(n);
  if (r == nullptr) return;
  // Marks the character stepped before this one; pickIdleAnimation reads the mark. This must come
  // before aiCharacter changes. A lone character marks itself until the end of its own step.
  if (CombatRecord* previous = record(aiCharacter)) previous->flags |= kAiPrevious;
  aiCharacter = n;
  if (perso.animator) perso.animator->setOrientation(perso.useRotationOverride ? perso.rotationOverride : perso.rotation);
  if (r->animation == nullptr || controlSuspended) return;
  switch (r->behaviour) {
    case kPatrolAndEngage:
      patrolAndEngageAi(perso, *r);
      break;
    case kAttackSequence:
      attackSequenceAi(perso, *r);
      break;
    case kWeakPoint:
      weakPointAi(perso, *r);
      break;
    default:
      break;
  }
  if (playAnimationSounds && perso.animator) {
    Vec3 position = perso.position;
    if (SceneNodeTree const* tree = persos.treeOf(perso.sceneEntry); tree != nullptr && tree->valid(perso.rootNode)) {
      position = tree->worldPosition(perso.rootNode);
    }
    playAnimationSounds(r->animation, perso.animator->previousFrame, perso.animator->frame, position);
  }
  if (CombatRecord* current = record(aiCharacter)) current->flags &= ~uint32_t{kAiPrevious};
}

// Fills the shared targetGeometry, which turnTowardTarget, chooseCloseAttack and slideOnGrid read,
// so it must run for the same character before them. The offset runs from target to character:
// forward is positive when the target is ahead, lateral is negative when it is to the right. The
// result says whether the target is in view.
bool Shooter::measureTarget(CombatRecord const& r, Pose const& own, Pose const& target) {
  TargetGeometry& g = targetGeometry;
  float const dx = own.x - target.x;
  float const dy = own.y - target.y;
  float const dz = own.z - target.z;
  g.distanceSquared = dx * dx + dz * dz;
  g.distance = std::sqrt(dy * dy + g.distanceSquared);
  double const h = static_cast<double>(own.heading) * kToRadians;
  float const s = static_cast<float>(std::sin(h));
  float const c = static_cast<float>(std::cos(h));
  g.backX = -s;
  g.backZ = c;
  g.forward = dz * c - dx * s;
  g.lateral = dx * c + dz * s;
  // With viewCosine 0.5 and a distance of 100, a forward of 60 passes because it is over 50. A
  // target on the same spot compares 0 with 0 and is not seen.
  return g.forward > r.viewCosine * g.distance && g.distance < r.sightRange;
}

// Returns 1 inside the goal's cell, 0 when it has turned a little or needs no turn, and 90, -90 or
// 180 when the goal lies behind. startTurn takes those angles and ignores 0 and 1.
int Shooter::turnTowardGoal(Perso& perso, CombatRecord& r, Pose const& pose) {
  if (nav.withinCell({pose.x, pose.y, pose.z}, r.moveTargetX, r.moveTargetZ)) return 1;
  float const dx = r.moveTargetX - pose.x;
  float const dz = r.moveTargetZ - pose.z;
  double const h = static_cast<double>(pose.heading) * kToRadians;
  float const ahead = static_cast<float>(dx * std::sin(h) - dz * std::cos(h));
  float const side = static_cast<float>(dx * std::cos(h) + dz * std::sin(h));
  if (ahead < 0.0f) {
    if (ahead < -0.8f * std::sqrt(dx * dx + dz * dz)) return 180;
    return side > 0.0f ? 90 : -90;
  }
  if (side == 0.0f) return 0;
  float const dt = updater.globals.dt;
  float heading = pose.heading;
  if (side > 0.0f) {
    heading += 10.0f * dt;
    if (heading >= 360.0f) heading -= 360.0f;
  } else {
    heading -= 10.0f * dt;
    if (heading < 0.0f) heading += 360.0f;
  }
  double const h2 = static_cast<double>(heading) * kToRadians;
  float const side2 = static_cast<float>(dx * std::cos(h2) + dz * std::sin(h2));
  // A change of side means that the step went past the goal. With the goal 3 degrees to the right
  // and dt 1, adding 10 overshoots, so the exact heading is taken instead of swinging to and fro.
  if ((side > 0.0f) != (side2 > 0.0f)) heading = headingToward(dx, dz);
  perso.angles[1] = heading;
  return 0;
}

int Shooter::turnTowardTarget(Perso& perso, bool allowTurn) {
  TargetGeometry const& g = targetGeometry;
  float const s = g.forward < 0.0f ? -(g.forward * g.forward) : g.forward * g.forward;
  float const dt = updater.globals.dt;
  float rate = 0.0f;
  if (s > 0.99f * g.distanceSquared) return 0;
  if (s > 0.8f * g.distanceSquared) {
    rate = 1.0f;
  } else if (s > 0.2f * g.distance) {
    rate = 5.0f;
  } else if (allowTurn) {
    if (s < -0.8f * g.distanceSquared) return 180;
    return g.lateral < 0.0f ? 90 : -90;
  } else {
    rate = 10.0f;
  }
  perso.angles[1] += g.lateral < 0.0f ? rate * dt : -rate * dt;
  return 0;
}

void Shooter::startTurn(Perso& perso, CombatRecord& r, int angle, uint32_t key) {
  int kind = 0;
  float turn = 0.0f;
  float fallback = 0.0f;
  if (angle == -90) {
    kind = 30, turn = -90.0f, fallback = -5.0f;
  } else if (angle == 90) {
    kind = 31, turn = 90.0f, fallback = 5.0f;
  } else if (angle == 180) {
    (void)random.next(key);  // drawn for the recordings; its value is not used
    kind = 32, turn = -180.0f, fallback = 10.0f;
  } else {
    return;
  }
  turnWithAnimation(perso, r, kind, turn, fallback);
}

// Spreads the turn over the animation's frames: 90 degrees over 30 frames give 3 per frame, which
// advanceOneShot multiplies by dt. Without such an animation the heading changes directly at the
// fallback rate.
void Shooter::turnWithAnimation(Perso& perso, CombatRecord& r, int kind, float turn, float fallback) {
  Animation const* animation = pickAnimation(r, kind);
  if (animation != nullptr) {
    r.nextAnimation = animation;
    uint32_t const frames = animation->bank != nullptr ? animation->bank->frameCount : 0;
    r.turnRate = frames != 0 ? turn / static_cast<float>(frames) : 0.0f;
  } else {
    perso.angles[1] += fallback * updater.globals.dt;
  }
}

// Follows the heading the distance field gives for the character's cell; -1 means there is none,
// and the character is not turned. The flee level is stored back for the next call even then.
bool Shooter::steerOnDistanceField(Perso& perso, CombatRecord& r, bool approach) {
  int c = -1;
  if (approach) {
    c = nav.approachHeading(r.navLayer, r.cellX, r.cellZ);
  } else {
    int level = r.fleeLevel;
    c = nav.retreatHeading(r.navLayer, r.cellX, r.cellZ, level);
    r.fleeLevel = level;
  }
  if (c == -1) return false;
  // advanceAiAnimation tests this bit and then keeps the heading when it slides along an obstacle.
  r.flags |= 0x200;
  // Takes the shorter way round: from 350 to 10 the difference of -340 becomes 20.
  float d = static_cast<float>(c) - perso.angles[1];
  if (d >= 180.0f) d -= 360.0f;
  else if (d <= -180.0f) d += 360.0f;
  float const dt = updater.globals.dt;
  float const a = std::fabs(d);
  if (d == 0.0f) {
  } else if (a < 5.0f) {
    perso.angles[1] = static_cast<float>(c);
  } else if (a < 90.0f) {
    perso.angles[1] += d * 0.16666667f * dt;
  } else if (d >= 90.0f && d < 160.0f) {
    turnWithAnimation(perso, r, 31, 90.0f, 5.0f);
  } else if (d > -160.0f && d <= -90.0f) {
    turnWithAnimation(perso, r, 30, -90.0f, -5.0f);
  } else {
    (void)random.next(d >= 160.0f ? kTurnRightKey : kTurnLeftKey);  // drawn, not used
    turnWithAnimation(perso, r, 32, -180.0f, 10.0f);
  }
  return true;
}

// Marks the character's cell as taken. The value is read before the mark replaces it, and the
// flags pass through enterDoorCell because advanceAiAnimation looks in them for a closed door.
void Shooter::occupyCell(Perso& perso, CombatRecord& r) {
  if (r.state == 2 || r.navLayer == 0xFF) return;
  // A character that still holds a cell (a player without health keeps its
  // mark between steps) gives it back first: it counts in one door at most,
  // and never reads its own mark as its cell's value.
  leaveCell(r);
  int const v = nav.cellValue(r.navLayer, r.cellX, r.cellZ);
  r.flags = static_cast<uint32_t>(nav.enterDoorCell(r.navLayer, v, static_cast<int>(r.flags)));
  if (v == 1) {
    r.lastFreeX = perso.position[0];
    r.lastFreeZ = perso.position[2];
  }
  holdCell(r, r.navLayer, r.cellX, r.cellZ, v, (v & NavMap::kDoorBit) != 0);
}

// Keeps the cell's own value in cellKind and writes 0x80 over it, which moveOnGrid treats as
// blocked. Nothing may be held on entry, since the old hold would be overwritten and its cell not
// restored.
void Shooter::holdCell(CombatRecord& r, int layer, int x, int z, int value, bool inDoor) {
  r.cellKind = static_cast<uint8_t>(value);
  nav.setCellValue(layer, x, z, 0x80);
  r.held = {static_cast<uint8_t>(layer), inDoor, x, z, nav.mapNumber()};
}

void Shooter::releaseCell(CombatRecord& r) {
  if (r.state == 2 && r.health >= 0) return;
  leaveCell(r);
}

// Only what is held is given back, where it was taken: a fallen character
// is released on every step it is still stepped, and one in a passage holds
// the passage's end on the layer ahead while its own layer is still the old
// one. A second release, or one on the wrong layer, would take it out of a
// door it is not counted in (the door then shuts on whoever stands in it, or
// never moves again) and put its old value over another cell. A map loaded
// since has cells and doors of its own, which never held the mark.
void Shooter::leaveCell(CombatRecord& r) {
  if (r.held.layer == 0xFF) return;
  // Emptied before anything else, so a second call returns at the test above, also after a change
  // of map.
  CombatRecord::CellHold const h = std::exchange(r.held, CombatRecord::CellHold{});
  if (h.map != nav.mapNumber()) return;
  if (h.inDoor) nav.leaveDoorCell(h.layer, r.cellKind);
  nav.setCellValue(h.layer, h.x, h.z, r.cellKind);
}

void Shooter::leaveAllCells() {
  for (CombatRecord& r : records) leaveCell(r);
}

// Tries steps moves of (sx, sz) from (x, z). It returns 0 when they are clear, -1 off the grid, or
// the blocking cell's value plus one: 3 for a value of 2, -127 for an occupied cell. Success
// stores the last cell reached in the record; failure leaves the cell as it was. The character's
// own cell must be released first, or its own mark blocks it.
int Shooter::moveOnGrid(CombatRecord& r, float x, float z, float sx, float sz, int steps) {
  if (r.state == 2) return 0;
  int cx = r.cellX;
  int cz = r.cellZ;
  for (int i = 0; i < steps; ++i) {
    x += sx;
    z += sz;
    int const code = nav.cellAt(r.navLayer, x, z);
    if (code == -1) return -1;
    // The code holds x in the low 16 bits and z above them: 0x00030005 is x 5, z 3.
    cx = code & 0xFFFF;
    cz = code >> 16;
    int const v = static_cast<int8_t>(static_cast<uint8_t>(nav.cellValue(r.navLayer, cx, cz)));
    if (v == 0 || v == 2 || v == 3 || v == -128) {
      nav.cellCentre(r.navLayer, r.cellX, r.cellZ, snapPoint.data());
      return v + 1;
    }
  }
  if (cx != r.cellX || cz != r.cellZ) r.flags |= kCellChanged;
  else r.flags &= ~uint32_t{kCellChanged};
  r.cellX = cx;
  r.cellZ = cz;
  nav.cellCentre(r.navLayer, cx, cz, snapPoint.data());
  return 0;
}

void Shooter::advanceAnimator(Perso& perso, CombatRecord& /*record*/, float from, float to, Vec3& rootMotion,
                              CharacterAnimator::AimInput const* aim) {
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr) return;
  if (aim != nullptr) animator->advanceAiming(from, to, *aim, rootMotion);
  else animator->advance(from, to, rootMotion);
}

// Advances a looping animation and moves the character by its root motion. A blocked move is tried
// along Z alone, then along X alone, and if both fail the character turns back unless its heading
// is to be kept. Past the first check, the cell is taken again on every path out.
void Shooter::advanceAiAnimation(Perso& perso, CombatRecord& r, Pose const& pose, float dt) {
  CharacterAnimator* animator = perso.animator.get();
  if ((r.flags & kFrozen) || animator == nullptr || r.animation == nullptr || r.animation->bank == nullptr) return;
  int const slot = persos.slotOf(perso);
  animator->previousFrame = animator->frame;
  // previousFrame already equals frame here, so no frames pass while the character is in a closed
  // door.
  if (r.flags & NavMap::kInClosedDoor) {
    occupyCell(perso, r);
    return;
  }
  animator->frame += dt;
  if (animator->frame >= static_cast<float>(r.animation->bank->frameCount) && !animator->fading()) {
    animator->previousFrame = 0.0f;
    animator->frame = dt + 1.0f;
    persos.placeModel(slot, {pose.x, r.floorY, pose.z});
    poseChanged(slot);
  }
  if (r.state != 13) r.flags &= ~uint32_t{0x100};
  r.postX = pose.x;
  r.postZ = pose.z;
  Vec3 m{};
  animator->currentRootMotion(m);
  if (m[0] == 0.0f && m[2] == 0.0f) {
    if (!animator->fading()) {
      occupyCell(perso, r);
      return;
    }
    persos.translateModel(slot, {0.0f, m[1], 0.0f});
  } else if (moveOnGrid(r, pose.x, pose.z, m[0], m[2], 2) == 0) {
    // The probe looked two moves ahead; the character takes one.
    perso.position[0] += m[0];
    perso.position[2] += m[2];
    persos.translateModel(slot, m);
  } else {
    bool const keepHeading = (r.flags & 0x200) != 0;
    float const length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // The probe uses the full length: root motion (3, 0, 4) tests steps of 5 along Z, but the
    // character moves 4.
    float const along = m[2] > 0.0f ? length : -length;
    if (!keepHeading) perso.angles[1] = m[2] > 0.0f ? 180.0f : 0.0f;
    if (moveOnGrid(r, pose.x, pose.z, 0.0f, along, 2) == 0) {
      float shift = 0.0f;
      if (!keepHeading) {
        // Centres the character in its cell across the direction of travel. snapPoint holds X,
        // then Z, from the probe that has just succeeded.
        shift = snapPoint[0] - perso.position[0];
        perso.position[0] = snapPoint[0];
      }
      perso.position[2] += m[2];
      persos.translateModel(slot, {shift, m[1], m[2]});
    } else {
      if (!keepHeading) perso.angles[1] = m[0] > 0.0f ? 90.0f : 270.0f;
      r.flags |= 0x100;
      float const across = m[0] > 0.0f ? length : -length;
      if (moveOnGrid(r, pose.x, pose.z, across, 0.0f, 2) == 0) {
        float shift = 0.0f;
        if (!keepHeading) {
          shift = snapPoint[1] - perso.position[2];
          perso.position[2] = snapPoint[1];
        }
        perso.position[0] += m[0];
        persos.translateModel(slot, {m[0], m[1], shift});
      } else {
        if (!keepHeading) {
          // The X attempt left 90 or 270 here, so the character now faces 270 or 90.
          perso.angles[1] += 180.0f;
          if (perso.angles[1] >= 360.0f) perso.angles[1] -= 360.0f;
        }
        persos.translateModel(slot, {0.0f, m[1], 0.0f});
      }
    }
  }
  occupyCell(perso, r);
}

// Returns true while the one-shot runs and false when it has ended or cannot play. The turn rate
// is applied before the end test, so the last step still turns.
bool Shooter::advanceOneShot(Perso& perso, CombatRecord& r, Pose const& pose, float dt) {
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr || r.animation == nullptr || r.animation->bank == nullptr) return false;
  int const slot = persos.slotOf(perso);
  float const previous = animator->frame;
  animator->previousFrame = previous;
  animator->frame += dt;
  float heading = perso.angles[1] + r.turnRate * dt;
  if (heading < 0.0f) heading += 360.0f;
  else if (heading > 360.0f) heading -= 360.0f;
  perso.angles[1] = heading;
  Vec3 m{};
  if (animator->fading()) {
    animator->play(r.animation->bank.get(), 0.0f);
    animator->fadeFrom = nullptr;
    animator->fadeTo = nullptr;
    if (!animator->groupTable.empty()) animator->pose.bindGroupTracks(nullptr, animator->groupTable, 1);
    r.flags &= ~uint32_t{kBlended};
    animator->frame = 1.0f;
    animator->previousFrame = 0.0f;
    animator->advance(0.0f, 1.0f, m);
    persos.placeModel(slot, {pose.x, r.floorY + m[1], pose.z});
    poseChanged(slot);
    return true;
  }
  if (animator->frame >= static_cast<float>(r.animation->bank->frameCount)) {
    r.flags &= ~uint32_t{kOneShot};
    return false;
  }
  animator->advance(previous, animator->frame, m);
  // A one-shot does not slide: if the way is blocked, the model changes height and nothing else.
  if (moveOnGrid(r, pose.x, pose.z, m[0], m[2], 1) != 0) {
    persos.translateModel(slot, {0.0f, m[1], 0.0f});
  } else {
    persos.translateModel(slot, m);
    perso.position[0] += m[0];
    perso.position[2] += m[2];
  }
  occupyCell(perso, r);
  return true;
}

// Picks the attack with the smallest reach that still covers the target, from a list that an id of
// 0 ends early; a result of 0 means none. It relies on targetGeometry and on the stats of
// aiCharacter, so r must be that character's record.
int Shooter::chooseCloseAttack(CombatRecord& r) {
  int chosen = 0;
  float best = 1000000.0f;
  for (int32_t id : r.attackAnimationIds) {
    if (id == 0) break;
    float const reach = static_cast<float>(stat(aiCharacter, 21, id) * 39);
    if (reach * reach < targetGeometry.distanceSquared || reach > best) continue;
    // On equal reach, bit 1 of the draw keeps the earlier choice; without a tie nothing is drawn.
    if (reach == best && chosen != 0 && (random.next(kCloseAttackKey) & 2) != 0) continue;
    chosen = id;
    best = reach;
  }
  return chosen;
}

}  // namespace zalvern::game
