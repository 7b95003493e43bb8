// Projectiles in flight, what they hit and the damage they deal: direct hits,
// explosions, scripted damage, alerts and the player's fall.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_geometry.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/effect_system.h"
#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

// Characters in any other control mode are passed over by the hit, scripted damage and explosion
// code below.
constexpr int kProjectileShootingMode = 3;

math::Vec3 projectileAdd(math::Vec3 const& a, math::Vec3 const& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
math::Vec3 projectileSub(math::Vec3 const& a, math::Vec3 const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
math::Vec3 scale(math::Vec3 const& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// The local-frame vector of a world offset for a rotation applied to row vectors.
math::Vec3 intoFrame(math::Vec3 const& v, math::Mat3 const& r) {
  // Each component is a dot product with one row of r, which multiplies by the transpose. That
  // undoes the rotation only while r is a pure rotation without scale.
  return {v[0] * r[0] + v[1] * r[1] + v[2] * r[2], v[0] * r[3] + v[1] * r[4] + v[2] * r[5],
          v[0] * r[6] + v[1] * r[7] + v[2] * r[8]};
}

// Tests whether the sphere's stretch [near, far] of the ray overlaps [0, length]. With length 10,
// near -2 and far 3 count as a hit because the ray starts inside, while near 12 lies too far ahead
// and far -1 lies behind. The callers pass a unit dir, so the distances compare with length.
bool rayMeetsSphere(math::Vec3 const& origin, math::Vec3 const& dir, math::Vec3 const& centre, float radius,
                    float length) {
  float near = 0.0f;
  float far = 0.0f;
  if (!intersectRaySphere(origin, dir, centre, radius, near, far)) return false;
  return near <= length && far >= 0.0f;
}

}  // namespace

// The heading is angles[1] in degrees; applyDamage converts it to radians. An empty slot gives a
// default Pose.
Shooter::Pose Shooter::poseOf(int slot) const {
  Perso const* p = persos.perso(slot);
  if (p == nullptr) return {};
  return {p->position[0], p->position[1], p->position[2], p->angles[1]};
}

// Returns null when the whole pool is in flight. The entry is not reserved here: until it is
// marked active, another call returns the same one.
Shooter::Projectile* Shooter::freeProjectile() {
  for (Projectile& p : projectiles) {
    if (!p.active) return &p;
  }
  return nullptr;
}

// A slot's pose is current while its stamp equals the step counter, so advancing the counter makes
// every stamp stale at once without touching the array.
bool Shooter::poseCurrent(int slot) const {
  return slot >= 0 && slot < kRecordCount && poseStep_[static_cast<size_t>(slot)] == stepCounter_;
}

// Forces the next raycast in the same step to pose this character again, for use after something
// has moved or reanimated it.
void Shooter::poseChanged(int slot) {
  if (slot >= 0 && slot < kRecordCount) poseStep_[static_cast<size_t>(slot)] = 0;
}

void Shooter::step() {
  // Advancing the counter first makes the poses of the last step stale. Each character is then
  // posed at most once for all the projectiles of this step, unless poseChanged clears its stamp.
  ++stepCounter_;
  leaveCellsOutOfScene();
  float const dt = updater.globals.dt;
  for (Projectile& p : projectiles) {
    if (p.active) moveProjectile(p, dt);
  }
  // A fire node's timer runs down with the steps: the node fires again once
  // its weapon's interval has passed.
  for (auto& timers : fireNodeTimers) {
    for (float& t : timers) t = std::max(0.0f, t - dt);
  }
  // Calls between steps apply the poses anew.
  ++stepCounter_;
}

void Shooter::moveProjectile(Projectile& p, float dt) {
  EffectView const view = p.effect != nullptr ? viewOf(*p.effect) : EffectView{};
  // A delayed projectile stays where it is and only shows its sprite. The step in which the delay
  // runs out still returns here, so flight begins one step later.
  if (p.delay > 0.0f) {
    p.delay -= dt;
    if (p.delay < 0.0f) p.flags &= ~kHeld;
    if (effects != nullptr && p.effect != nullptr) {
      effects->spawnProjectileSprite(view.sprites, p.position, p.orientation, true);
    }
    return;
  }
  Vec3 const axis = math::vectorTimesMatrix({-1.0f, 0.0f, 0.0f}, p.orientation);
  Vec3 const old = p.position;
  Vec3 const next = projectileAdd(old, scale(p.velocity, dt));
  // The tested segment reaches half a unit behind the old position and half a unit past the new
  // one. A flight along the axis from 0 to 10 tests -0.5 to 10.5, so the segments of successive
  // steps overlap and nothing slips through between them.
  Vec3 const from = projectileSub(old, scale(axis, 0.5f));
  Vec3 const to = projectileAdd(next, scale(axis, 0.5f));
  Segment const segment{from[0], from[1], from[2], to[0], to[1], to[2]};
  p.position = next;
  if (p.effect != nullptr) {
    // The drawn scale follows the effect's scale only while the grow time lasts, then keeps its
    // last value.
    if (p.effectGrowTime > 0.0f) {
      p.effectGrowTime -= dt;
      p.effectScale = projectileAdd(p.effectScale, scale(view.growthRates, dt));
      p.drawScale = p.effectScale;
    }
    // Places a trail sprite for every half unit of time, so the spacing does not depend on the
    // step length. With dt 1 the sprites sit at 0.5 and 1.0 times the velocity; with dt 1.2 a
    // third follows at 1.5. A dt of zero places none.
    for (int k = 1; 2.0f * dt > static_cast<float>(k - 1); ++k) {
      if (effects != nullptr) {
        effects->spawnTrailSprite(view.sprites, projectileAdd(old, scale(p.velocity, static_cast<float>(k) * 0.5f)),
                                  p.orientation);
      }
    }
  }
  p.travelled += p.speed * dt;

  bool hit = false;
  RayHit found;
  int victim = -1;
  // Characters are tested before the scene, and the scene is tested only if no character was
  // struck.
  if (raycastObjects(segment, p.owner, found, nullptr)) {
    if (SceneNodeTree const* tree = persos.treeOf(found.entry); tree != nullptr && tree->valid(found.node)) {
      int root = found.node;
      // The ray reports the node it struck, but characters are looked up by their root node, so
      // this climbs the parents. The guard allows at most as many steps as the tree has nodes, so
      // a looped parent chain cannot hang the game.
      for (int guard = tree->nodeCount(); guard > 0 && tree->valid(tree->node(root).parent); --guard) {
        root = tree->node(root).parent;
      }
      victim = persos.findByRootNode(found.entry, root);
      if (victim == p.owner) victim = -1;
    }
  }
  if (victim >= 0) {
    // An answer of -1 means the hit was refused. That only suppresses the damage sprite: the
    // alert, the explosion and the impact sprite still follow, and the projectile is used up.
    int const answer = projectileHit(victim, p.damage, p, segment);
    if (answer != -1 && effects != nullptr) effects->spawnSprite(kDamageSprite, next, std::nullopt, true);
    alertNearby(victim, next);
    // explode subtracts 10 from the damage before anything else, so a projectile of 10 or less has
    // no blast. The victim is excluded because it has already taken the direct hit.
    if (p.damage > 10) {
      explode(next, p.damage, victim, p.owner);
      alertNearby(victim, next);
    }
    if (effects != nullptr && p.effect != nullptr) effects->spawnImpactSprite(view.sprites, next, std::nullopt);
    hit = true;
  } else {
    Vec3 point = to;
    ObjectRef object;
    bool sceneHit = false;
    // raycastScene is preferred because it also reports the point and the object struck. The
    // fallback only answers yes or no, so the impact sprite then sits at the end of the segment
    // and object keeps its default.
    if (raycastScene) sceneHit = raycastScene(from, to, point, &object);
    else if (segmentHitsScene) sceneHit = segmentHitsScene(from, to);
    if (sceneHit) {
      if (shootActionActive) handleProjectileImpact(object);
      if (effects != nullptr && p.effect != nullptr) effects->spawnImpactSprite(view.sprites, point, std::nullopt);
      // No character was struck, so the shooter is the one left out: it is not alarmed by its own
      // shot. The blast below spares it too.
      alertNearby(p.owner, next);
      if (p.damage > 10) explode(next, p.damage, -1, p.owner);
      hit = true;
    }
  }
  // Clearing active returns the entry to freeProjectile, and the model is released now rather than
  // held until the entry is reused.
  if (hit || p.travelled > kProjectileRange) {
    p.active = false;
    p.model.reset();
  }
}

// Finds the nearest model node that the segment strikes, over all characters but the excluded
// slot. A filter narrows the search to one node of one tree. A false return after the length check
// leaves out.node at -1; a segment that is too short returns before out is written.
bool Shooter::raycastObjects(Segment const& segment, int excluded, RayHit& out, ObjectRef const* filter) {
  Vec3 const start{segment[0], segment[1], segment[2]};
  Vec3 const d = projectileSub({segment[3], segment[4], segment[5]}, start);
  float const length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Written as a negated comparison so that a NaN length is rejected along with a zero one, before
  // the division below.
  if (!(length > 0.0001f)) return false;
  Vec3 const dir = scale(d, 1.0f / length);
  out = {-1, -1, 0.0f};

  auto testCandidate = [&](int id) {
    // Collision ids are the slot plus one, so id 0 becomes slot -1 and is dropped by the range
    // check.
    int const slot = id - 1;
    if (slot < 0 || slot >= kRecordCount || slot == excluded) return;
    Perso* perso = persos.perso(slot);
    if (perso == nullptr || perso->model == nullptr) return;
    SceneNodeTree* tree = persos.treeOf(perso->sceneEntry);
    if (tree == nullptr || !tree->valid(perso->rootNode)) return;
    SceneNodeTree::ModelNode const rootModel = tree->modelNodeOf(perso->rootNode);
    if (rootModel.node == nullptr) return;
    // This coarse test runs before the pose is applied, so characters far from the ray cost
    // neither a pose nor a walk through their nodes.
    if (!rayMeetsSphere(start, dir, tree->worldPosition(perso->rootNode), rootModel.node->boundingRadius(),
                        length)) {
      return;
    }
    // The node tests below need up-to-date world transforms. The stamp lets later rays of the same
    // step reuse them.
    if (!poseCurrent(slot)) {
      persos.applyPose(*perso);
      tree->applyTransforms(perso->rootNode);
      poseStep_[static_cast<size_t>(slot)] = stepCounter_;
    }
    bool const filtered = filter != nullptr && filter->tree != nullptr && filter->node >= 0;
    if (filtered && filter->tree != tree) return;
    auto testNode = [&](int index) {
      if (filtered && index != filter->node) return;
      SceneNodeTree::ModelNode const m = tree->modelNodeOf(index);
      if (m.node == nullptr) return;
      SceneNodeTree::Node const& node = tree->node(index);
      Vec3 const centre = projectileAdd(math::vectorTimesMatrix(m.node->boundingCentre(), node.worldRotation), node.transformedPosition);
      if (!rayMeetsSphere(start, dir, centre, m.node->boundingRadius(), length)) return;
      Vec3 const& at = node.transformedPosition;
      // The box stays aligned with the node's own axes, and the ray is turned into that frame
      // about the node's position instead. The rotation keeps lengths, so the distance found can
      // be compared with the world length and with hits on other nodes.
      Vec3 const boxMin = projectileAdd(at, m.node->boxMin());
      Vec3 const boxMax = projectileAdd(at, m.node->boxMax());
      Vec3 const localStart = projectileAdd(intoFrame(projectileSub(start, at), node.worldRotation), at);
      Vec3 const localDir = intoFrame(dir, node.worldRotation);
      Vec3 point{};
      if (!intersectRayBox(boxMin, boxMax, localStart, localDir, point)) return;
      Vec3 const e = projectileSub(point, localStart);
      float const distance = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      // The comparison is strict, so the first of two equally near nodes is kept, and a character
      // tested twice does not change the result.
      if (distance <= length && (out.node < 0 || distance < out.distance)) {
        out = {perso->sceneEntry, index, distance};
      }
    };
    tree->forEachInSubtree(perso->rootNode, std::ref(testNode));  // a reference: no copy of the closure
  };

  CollisionEntries& bodies = persos.collisionEntries();
  for (CollisionEntries::Entry const& entry : bodies.entries()) {
    if (entry.id == 0) continue;
    if (entry.flags & CollisionEntries::kVehicle) {
      ++unsupportedCalls["RaycastObjects(instance object)"];
      continue;
    }
    testCandidate(entry.id);
  }
  auto const& movers = bodies.movers();
  // At most eight movers are tested. Missing places pass id 0, which testCandidate drops.
  for (size_t i = 0; i < 8; ++i) testCandidate(i < movers.size() ? movers[i] : 0);
  return out.node >= 0;
}

// Decides whether a direct hit counts and applies its damage. It returns -1 for a refused hit,
// otherwise the character's kStat37Bit20 flag, which may be 0. The projectile's own damage value
// selects the special cases, while the damage argument is the amount taken off.
int Shooter::projectileHit(int slot, int damage, Projectile const& projectile, Segment const& segment) {
  clearCombatFlagIfDefault();
  int const player = playerSlot();
  Perso* perso = persos.perso(slot);
  CombatRecord* r = record(slot);
  if (perso == nullptr || r == nullptr) return -1;
  bool const isPlayer = slot == player;
  // Only hits by the player or on the player count, so other characters cannot hurt one another
  // with direct hits.
  if (!isPlayer && projectile.owner != player) return -1;
  if (!active || perso->controlMode != kProjectileShootingMode) return -1;
  if (r->flags & kInvulnerable) return -1;
  // Scripted characters yield only to a projectile whose damage is exactly 6. Kind 13 must also
  // pass the weak point test, and kind 10 must be struck on the head node, which a second ray
  // limited to that node checks.
  if (r->flags & kScripted) {
    if (projectile.damage != 6) return -1;
    if (r->kind == 13) {
      damage = weakPointHitTest(slot, *perso, damage, segment);
      if (damage == 0) return -1;
    } else if (r->kind == 10) {
      RayHit hit;
      if (!raycastObjects(segment, player, hit, &headNode)) return -1;
      if (effects != nullptr) {
        if (SceneNodeTree const* tree = persos.treeOf(hit.entry); tree != nullptr && tree->valid(hit.node)) {
          effects->spawnSprite(kHeadHitSprite, tree->node(hit.node).transformedPosition, std::nullopt, true);
        }
      }
      if (damage == 0) return -1;
    }
  } else if (projectile.damage == 6 && projectile.owner == player && r->kind != 11) {
    return -1;
  }
  // A character already down takes no further damage, but the hit is not reported as refused.
  if (r->health < 1) return static_cast<int>(r->flags & kStat37Bit20);
  if (isPlayer && damage > 0) {
    // Stat 17 is a percentage taken off, capped at 100, in whole numbers. Damage 10 with a stat of
    // 25 loses 250 / 100 = 2 and leaves 8. A stat of 100 would leave 0, which is raised to 1 so
    // that a hit on the player always costs something.
    damage -= damage * std::min(stat(slot, 17, 0), 100) / 100;
    if (damage == 0) damage = 1;
  }
  applyDamage(slot, *perso, *r, isPlayer, damage, poseOf(slot), projectile.velocity);
  return static_cast<int>(r->flags & kStat37Bit20);
}

int Shooter::damageCharacter(int slot, int amount, Vec3 const& point) {
  if (amount == -1) {
    // The immediate kill (a damaging surface run into) floors the player of
    // a running sequence, as a mortal hit would: the sequence's step gets it
    // up again. Outside a sequence nothing would, and the player would stay
    // down for good; a player already down stays in the fall it is in.
    Perso const* player = persos.controlled();
    if (active && player != nullptr && player->controlMode == kProjectileShootingMode) killPlayer(slot);
    return -1;
  }
  clearCombatFlagIfDefault();
  Perso* perso = persos.perso(slot);
  CombatRecord* r = record(slot);
  if (perso == nullptr || r == nullptr) return -1;
  if (!active || perso->controlMode != kProjectileShootingMode || (r->flags & kInvulnerable)) return -1;
  if (r->health < 1) return static_cast<int>(r->flags & kStat37Bit20);
  bool const isPlayer = slot == playerSlot();
  if (isPlayer && amount > 0) {
    // Difficulty 0 removes a quarter and 2 adds one, before the percentage of stat 17. An amount
    // of 10 becomes 8 or 12, and a stat of 50 then leaves 4 or 6. Amounts below 4 do not change
    // with difficulty, since the quarter rounds to 0.
    if (difficulty == 0) amount -= amount / 4;
    else if (difficulty == 2) amount += amount / 4;
    amount -= amount * std::min(stat(slot, 17, 0), 100) / 100;
    if (amount == 0) amount = 1;
  }
  // The point argument serves as the hit direction here. applyDamage uses only its x and z.
  applyDamage(slot, *perso, *r, isPlayer, amount, poseOf(slot), point);
  return static_cast<int>(r->flags & kStat37Bit20);
}

// Takes the health off and starts the matching reaction. Callers do the refusals and reductions
// beforehand, so amount is final here.
void Shooter::applyDamage(int slot, Perso& perso, CombatRecord& r, bool isPlayer, int amount, Pose const& pose,
                          Vec3 const& direction) {
  r.flags |= kHitThisStep | kAlerted;
  r.turnRate = 0.0f;
  double const h = static_cast<double>(pose.heading) * 0.017453292519943295;
  float const fx = static_cast<float>(std::sin(h));
  float const fz = static_cast<float>(-std::cos(h));
  float const across = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
  // A vertical or zero hit direction has no side: it counts as a hit from behind.
  float c = 0.0f;
  if (across > 0.0f && std::isfinite(across)) c = (direction[0] * fx + direction[2] * fz) / across;
  if (!std::isfinite(c)) c = 0.0f;
  // Bit 0 is set when the hit travels the way the character faces, bit 1 when it lies within 60
  // degrees of the facing line. At heading 0 the facing is -z: a hit travelling along +z gives c =
  // -1 and side 2, one along -z gives side 3, and one along x gives side 0.
  int const side = (c > 0.0f ? 1 : 0) + (std::fabs(c) > 0.5f ? 2 : 0);
  // Health must drop before any reaction runs: hurtReaction compares the new value with a
  // threshold, and killPlayer skips records that have no health left.
  r.health -= amount;
  if (isPlayer) {
    if (r.health > 0) {
      playerKnockback(side);
      (void)setStat(slot, 1, static_cast<unsigned>(r.health), nullptr);  // its error is dropped
      setHudEvent(3);
      addZone(0, slot);
    } else {
      killPlayer(slot);
    }
    return;
  }
  if (r.health <= 0) startDeath(slot, perso, r, side);
  else hurtReaction(slot);
}

void Shooter::startDeath(int /*slot*/, Perso& perso, CombatRecord& r, int side) {
  // Indexed by the side from applyDamage, so side 2, a hit from the front, plays kind 5. Kind 5 is
  // also the fallback when the class has no animation for the side.
  static constexpr std::array<int, 4> kDeathKinds{6, 7, 5, 8};
  Animation const* death = side >= 0 ? pickAnimation(r, kDeathKinds[static_cast<size_t>(side & 3)]) : nullptr;
  if (death == nullptr) death = pickAnimation(r, 5);
  playAiAnimation(perso, r, death, 0);
  setHudEvent(2);
  r.flags |= kOneShot;
}

// Stops the movement and detaches the player. With no player attached, playerKnockback returns at
// once, so later hits no longer push.
void Shooter::releasePlayerController() {
  PlayerController& controller = updater.player;
  if (controller.player == nullptr) return;
  controller.forwardSpeed = 0.0f;
  controller.strafeSpeed = 0.0f;
  if (controller.player->control) controller.player->control->flags &= ~uint32_t{0x100};
  controller.player = nullptr;
}

void Shooter::playerKnockback(int side) {
  PlayerController& controller = updater.player;
  if (controller.player == nullptr) return;
  if (controller.playSound) controller.playSound(controller.footstepSounds[2]);
  // Indexed by the same side value as the death animations: sides 0 and 1 lean along the first
  // axis, 2 and 3 along the second. explode has no side and passes 2.
  static constexpr std::array<std::array<float, 2>, 4> kPush{{{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}}};
  controller.leanRates = kPush[static_cast<size_t>(side & 3)];
  controller.leanTimer = 4.0f;
  controller.forwardSpeed = 0.0f;
  controller.strafeSpeed = 0.0f;
  controller.flags |= PlayerController::kHitLean;
}

void Shooter::hurtReaction(int slot) {
  CombatRecord* r = record(slot);
  if (r == nullptr) return;
  // Characters in action 8, frozen, scripted or of kind 12 keep doing what they do, but the zone
  // and the HUD event below still follow.
  if (r->action != 8 && (r->flags & (kFrozen | kScripted)) == 0 && r->kind != 12) {
    // Stat 24 is a health threshold. With a stat of 3, a health of 5 resumes the follow action if
    // one is set, while a health of 3 already switches to action 4.
    if (stat(slot, 24, 0) < r->health) {
      if (r->followAction != -1) r->action = r->followAction;
      PersoCombatAction(slot, r->action, 0);
    } else {
      r->action = 4;
      PersoCombatAction(slot, 4, 0);
    }
  }
  addZone(2, slot);
  setHudEvent(4);
}

// Calms the living combatants, then hands the player over to its fall. The player is always the
// controlled character; slot is only passed on to the zone.
void Shooter::killPlayer(int slot) {
  // Cleared first so that no delay from an earlier fall remains if the player or its animation is
  // not found.
  respawnDelay = 0.0f;
  for (int i = 0; i < kRecordCount; ++i) {
    CombatRecord& r = records[static_cast<size_t>(i)];
    if ((r.flags & kFilled) == 0 || (r.flags & (kFrozen | kScripted)) != 0 || r.health <= 0) continue;
    if (r.action == 8) r.flags &= ~uint32_t{kAlerted};
    else PersoCombatAction(i, 0, 0);
  }
  Perso* player = persos.controlled();
  if (player == nullptr) return;
  int const p = persos.controlledSlot();
  player->controlMode = Perso::kModeShooting;
  persos.setModelHiddenUnlessPinned(p, false);
  releasePlayerController();
  addZone(9, slot);
  if (float const frames = respawnDuration(*player, 201); frames > 0.0f) respawnDelay = frames;
}

// Returns the length, in frames, of the move that starts the group with this id. The first group
// with the id decides, and a broken link on the way to its bank gives 0, which killPlayer takes as
// no delay.
float Shooter::respawnDuration(Perso const& perso, uint32_t groupId) const {
  if (perso.ctlFile == nullptr || perso.animator == nullptr) return 0.0f;
  formats::CtlFile const& ctl = *perso.ctlFile;
  for (size_t g = 0; g < ctl.groups.size(); ++g) {
    if (ctl.groups[g].id != groupId) continue;
    formats::CtlRef const ref = ctl.startMove(static_cast<int32_t>(g));
    if (ref.group < 0 || ref.move < 0) return 0.0f;
    int const bank = ctl.groups[static_cast<size_t>(ref.group)].moves[static_cast<size_t>(ref.move)].bankIndex;
    if (bank < 0 || static_cast<size_t>(bank) >= ctl.banks.size()) return 0.0f;
    return static_cast<float>(ctl.banks[static_cast<size_t>(bank)].frameCount);
  }
  return 0.0f;
}

void Shooter::explode(Vec3 const& point, int damage, int excluded, int excluded2) {
  clearCombatFlagIfDefault();
  if (!active) return;
  int const player = playerSlot();
  for (int i = 0; i < kRecordCount; ++i) {
    if (i == excluded || i == excluded2) continue;
    CombatRecord& r = records[static_cast<size_t>(i)];
    Perso* perso = persos.perso(i);
    if (perso == nullptr || (r.flags & (kScripted | kInvulnerable)) != 0) continue;
    if (perso->controlMode != kProjectileShootingMode || r.health <= 0) continue;
    Vec3 const d = projectileSub(perso->position, point);
    // The loss falls by one for each full 39 units of distance. For damage 20 at distance 100, g
    // is 2 and the loss is 20 - 10 - 2 = 8. At g = 9 the loss is 1, and from 390 units on the
    // character is skipped, so the subtraction below is always at least 1.
    int const g = static_cast<int>(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) / 39;
    if (g > damage - 11) continue;
    r.flags |= kAlerted;
    r.turnRate = 0.0f;
    r.health -= damage - 10 - g;
    if (effects != nullptr) effects->spawnSprite(kDamageSprite, perso->position, std::nullopt, true);
    if (i != player) {
      if (r.health > 0) {
        hurtReaction(i);
      } else {
        // A blast passes no side, so the death animation is always kind 5.
        playAiAnimation(*perso, r, pickAnimation(r, 5), 0);
        setHudEvent(2);
        r.flags |= kOneShot;
      }
    } else if (r.health > 0) {
      playerKnockback(2);
      (void)setStat(i, 1, static_cast<unsigned>(r.health), nullptr);  // its error is dropped
      setHudEvent(3);
      addZone(0, i);
    } else {
      killPlayer(i);
    }
  }
}

void Shooter::alertNearby(int excluded, Vec3 const& point) {
  clearCombatFlagIfDefault();
  int const layer = nav.layerUnder(point[0], point[1], point[2]);
  // Without a navigation layer under the point, nobody is alerted.
  if (layer < 0) return;
  int const player = playerSlot();
  for (int i = 0; i < kRecordCount; ++i) {
    if (i == excluded || i == player) continue;
    CombatRecord& r = records[static_cast<size_t>(i)];
    if ((r.flags & 0x60) != kFilled || r.state == 14) continue;
    Perso const* perso = persos.perso(i);
    if (perso == nullptr) continue;
    Vec3 const d = projectileSub(perso->position, point);
    // Stat 28 gives the hearing distance in navigation cells. A stat of 5 with cells of 2 units
    // reaches 10 units, and a character at exactly 10 is out of reach. A stat of 0 hears nothing.
    float const reach = static_cast<float>(stat(i, 28, 0)) * nav.cellSize;
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] >= reach * reach) continue;
    // Only characters on the layer of the impact are marked as alerted; those on another layer
    // just get their follow action.
    if (r.navLayer == layer) {
      r.flags |= kAlerted;
      if (r.action != 8) PersoCombatAction(i, r.followAction == -1 ? 2 : r.followAction, 0);
    } else {
      PersoCombatAction(i, r.followAction, 0);
    }
  }
}

// Returns the damage to apply, or 0 to refuse the hit. Only a shot from behind that strikes the
// back node gets through; other hits wear down a counter that ends in a reaction animation.
int Shooter::weakPointHitTest(int slot, Perso& perso, int damage, Segment const& segment) {
  CombatRecord& r = records[static_cast<size_t>(slot)];
  if (r.state == 17 || r.state == 18 || r.state == 19 || weakPointsDestroyed < 6) return 0;
  double const h = static_cast<double>(perso.angles[1]) * 0.017453292519943295;
  // Projects the shot onto the character's facing. A positive value means it flies the way the
  // character looks, so it comes from behind.
  double const along = std::sin(h) * (segment[3] - segment[0]) - std::cos(h) * (segment[5] - segment[2]);
  RayHit hit;
  if (along > 0.0 && raycastObjects(segment, playerSlot(), hit, &backNode)) {
    cancelDelayedProjectiles(slot);
    if (effects != nullptr) {
      if (SceneNodeTree const* tree = persos.treeOf(hit.entry); tree != nullptr && tree->valid(hit.node)) {
        effects->spawnSprite(kBackHitSprite, tree->node(hit.node).transformedPosition, std::nullopt, true);
      }
    }
    // projectileHit has already checked kInvulnerable, so this hit still does its damage, while
    // further ones are refused as long as the flag stands.
    r.flags |= kOneShot | kInvulnerable;
    r.turnRate = 0.0f;
    playAiAnimation(perso, r, pickAnimation(r, 4), 0);
    r.state = 16;
    r.stepCount = 0;
    r.idleCounter = 10;
    return damage;
  }
  // Counts refused hits, but not while a one-shot animation plays. From 10, nine hits leave 1 and
  // the tenth reaches 0 and triggers the reaction below. State 21 holds the reaction back while
  // the count goes on.
  if ((r.flags & kOneShot) == 0) --r.idleCounter;
  if (r.state == 21 || r.idleCounter > 0) return 0;
  cancelDelayedProjectiles(slot);
  r.flags |= kOneShot;
  r.turnRate = 0.0f;
  playAiAnimation(perso, r, r.animationClass != nullptr ? r.animationClass->findAnimation(14) : nullptr, 0);
  r.state = 16;
  r.stepCount = 10;
  r.idleCounter = 10;
  return 0;
}

// Drops only the shots still waiting out their delay; those already flying go on.
void Shooter::cancelDelayedProjectiles(int slot) {
  for (Projectile& p : projectiles) {
    if (p.active && p.owner == slot && p.delay > 0.0f) {
      p.active = false;
      p.model.reset();
    }
  }
}

Shooter::ShootEffect const* Shooter::findShootEffect(std::string const& name) const {
  uint32_t key = 0;
  // Packs the first four characters with the first in the lowest byte, so "AB" gives 0x4241.
  // Shorter names leave the upper bytes zero and longer ones are cut. The cast to uint8_t keeps a
  // negative char from setting the higher bytes.
  for (size_t i = 0; i < 4 && i < name.size(); ++i) key |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  for (ShootEffect const& e : shootEffects) {
    if (e.words[0] == key) return &e;
  }
  return nullptr;
}

// Speed, owner and delay must be set beforehand, since the velocity and the kHeld flag derive from
// them. attachProjectileModel overwrites the flags, so it has to run before this or kLaunched and
// kHeld are lost.
void Shooter::launchProjectile(Projectile& p, Mat3 const& orientation, Vec3 const& localDirection) {
  p.flags |= kLaunched;
  p.travelled = 0.0f;
  p.orientation = orientation;
  p.velocity = scale(math::vectorTimesMatrix(localDirection, orientation), p.speed);
  startEffect(p);
  if (p.owner == playerSlot() && p.owner >= 0 && p.delay > 0.0f) p.flags |= kHeld;
}

void Shooter::attachProjectileModel(Projectile& p, SceneNodeTree* tree, int node, int entry, bool fromFireNode) {
  p.model.reset();
  p.ownerEntry = entry;
  // The early returns below leave node at -1 and the model empty, but flags and drawScale keep
  // their former values.
  p.node = -1;
  if (tree == nullptr || !tree->valid(node)) return;
  SceneNodeTree::Node const& n = tree->node(node);
  if (n.homeGroup < 0 || n.homeGroup >= tree->groupCount()) return;
  auto const& model = tree->groupModel(n.homeGroup);
  SceneNodeTree::ModelNode const m = tree->modelNodeOf(node);
  if (model == nullptr || m.node == nullptr) return;
  p.model = model;
  // The node's index within its model, taken from its address. This works because m.node points
  // into that model's own node array.
  p.node = static_cast<int32_t>(m.node - model->nodes.data());
  p.flags = fromFireNode ? m.node->flags & ~uint32_t{0xA} : m.node->flags;
  p.drawScale = n.scale;
}

}  // namespace zalvern::game
