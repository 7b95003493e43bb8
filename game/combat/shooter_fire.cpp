// Weapons in use: the weapon step that raises, aims and lowers a weapon and
// times the shots, the player's target choice, dodges, the shot itself from
// a carried object or from the character's own fire nodes, and the per-step
// update of the characters of the sequence.

#include <algorithm>
#include <cmath>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/effect_system.h"
#include "game/scene/scene_objects.h"
#include "render/view/view_math.h"

namespace zalvern::game {

namespace {

constexpr double kFireToRadians = 0.017453292519943295;
constexpr double kFireToDegrees = 57.29577951308232;
constexpr int kFireShootingMode = 3;
constexpr int kFireAimPartKind = 18;
constexpr uint32_t kFireAimGroup = 202;
// Snaps the raised pose to exactly zero. combatStep compares aimBlend with 0.0f by equality, so a
// leftover of some 1e-8 would keep the shot timing from starting on that step.
constexpr float kBlendResidue = 1.0e-6f;

math::Vec3 fireSub(math::Vec3 const& a, math::Vec3 const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float length(math::Vec3 const& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The forward direction of a heading: the row vector (0, 0, -1) turned about y.
math::Vec3 forwardOf(float heading) {
  // Heading 0 gives (0, 0, -1) and heading 90 gives (1, 0, 0), apart from rounding. The y
  // component is zero, so callers that dot it with an offset measure along the ground.
  double const h = static_cast<double>(heading) * kFireToRadians;
  return {static_cast<float>(std::sin(h)), 0.0f, static_cast<float>(-std::cos(h))};
}

}  // namespace

std::span<int32_t const> Shooter::nodeGroupsOf(CombatRecord const& r) {
  if (r.nodeMaskTable == 2) return kKind13NodeGroups;
  return kNodeGroups;
}

// Resolves a group id to the animation bank of its start move. The start reference may lead into
// another group, so the move is looked up through ref.group and not through g. An absent control
// file, group, start move or bank gives nullptr, which combatStep takes as having no aim part to
// bind.
formats::AnimBank const* Shooter::groupStartBank(Perso const& perso, uint32_t groupId) {
  if (perso.ctlFile == nullptr) return nullptr;
  formats::CtlFile const& ctl = *perso.ctlFile;
  for (size_t g = 0; g < ctl.groups.size(); ++g) {
    if (ctl.groups[g].id != groupId) continue;
    formats::CtlRef const ref = ctl.startMove(static_cast<int32_t>(g));
    if (ref.group < 0 || ref.move < 0) return nullptr;
    int const bank = ctl.groups[static_cast<size_t>(ref.group)].moves[static_cast<size_t>(ref.move)].bankIndex;
    if (bank < 0 || static_cast<size_t>(bank) >= ctl.banks.size()) return nullptr;
    return &ctl.banks[static_cast<size_t>(bank)];
  }
  return nullptr;
}

// Runs the player's weapon for one step; the -1 passed on marks the player, where an enemy passes
// its target's slot. The fire request is used up here even if no weapon is held, but it stays set
// when combat is inactive or the character has no record.
void Shooter::updateCombat(Perso& perso, bool& fire) {
  if (!active) return;
  CombatRecord* r = record(persos.slotOf(perso));
  if (r == nullptr) return;
  // A spent cooldown is refilled to the full interval, the very value combatStep reads as "shoot
  // now". With an interval of 10 and dt 1, the shot leaves at 10, the count falls to 0 over ten
  // steps, and the refill brings the next shot.
  if (r->weapon != nullptr && r->fireCooldown <= 0.0f) r->fireCooldown = r->weapon->fireInterval;
  combatStep(perso, -1, fire && r->weapon != nullptr, *r);
  fire = false;
}

// Returns 0 while the weapon is lowered or cannot be used, 1 while it is raised or being raised,
// and 2 on the one step the shot leaves. A pending kShotRequested holds the raising branch even
// when want is false, so a shot once asked for is completed.
int Shooter::combatStep(Perso& perso, int a, bool want, CombatRecord& r) {
  CharacterAnimator* animator = perso.animator.get();
  if (r.weapon == nullptr || animator == nullptr) return 0;
  int const slot = persos.slotOf(perso);
  bool const isPlayer = a == -1;
  float const dt = updater.globals.dt;
  formats::AnimBank const* aimPart =
      isPlayer ? groupStartBank(perso, kFireAimGroup) : pickAnimationPart(r.animationClass.get(), kFireAimPartKind);
  if (aimPart != nullptr) animator->pose.bindGroupTracks(aimPart, nodeGroupsOf(r), 1);
  r.flags |= 0x80000000u;

  // aimBlend runs from 1 for lowered to 0 for fully raised. The value stored here is that of the
  // last step; both branches write overlayWeight again just before advancing the animator.
  CharacterAnimator::AimInput aim{0.0f, 0.0f, r.aimBlend, aimPart};
  Vec3 root{};
  if (want || (r.flags & kShotRequested)) {
    // The 0xC0000 bits set with the raise are cleared again at the end of the lowering branch.
    if ((r.flags & kAimStarted) == 0) r.flags |= 0x800C0000u;
    // The step after a shot takes this branch: from 0 the blend goes above zero, is put back to 0,
    // and the mark is dropped. The weapon therefore stays up between shots while the cooldown goes
    // on counting below.
    if (r.flags & kShotLeft) {
      r.aimBlend += dt * 0.2f;
      if (r.aimBlend > 0.0f) {
        r.aimBlend = 0.0f;
        r.flags &= ~uint32_t{kShotLeft};
      }
    } else {
      // Five steps of 0.2 leave a rounding residue; the weapon is up after five ticks.
      r.aimBlend -= dt * 0.2f;
      if (r.aimBlend < kBlendResidue) r.aimBlend = 0.0f;
    }
    int result = 1;
    if (r.aimBlend == 0.0f) {
      // Exact equality works because the cooldown was copied from fireInterval. The subtraction
      // that follows makes the two differ, so the next step does not shoot again until a caller
      // refills the cooldown. Until the weapon is fully up the count does not move.
      if (r.fireCooldown == r.weapon->fireInterval) {
        r.flags |= kShotLeft;
        result = 2;
      }
      r.fireCooldown = std::max(0.0f, r.fireCooldown - dt);
    }
    int target = -1;
    if (isPlayer) {
      persos.releaseBodyPartRotation(slot, 3);
      persos.releaseBodyPartRotation(slot, 1);
      target = choosePlayerTarget(perso, slot);
      r.target = target;
      // The aim pitch follows its goal by at most 0.5235988 radians per unit of dt. With a goal of
      // 1.0 and dt 1 it goes from 0 to 0.5236 and then to 1.0, where the min stops it from
      // overshooting; the max does the same downwards.
      float const goal = updater.player.aimRadians;
      float const reach = 0.5235988f * dt;
      aimPitch = goal > aimPitch ? std::min(goal, aimPitch + reach) : std::max(goal, aimPitch - reach);
      aim.vertical = aimPitch;
      aim.horizontal = 0.0f;
    } else {
      Vec3 d = fireSub(persos.modelPosition(a), persos.bodyPartPosition(slot, 2));
      if (result == 2) {
        float const radius = persos.modelRadius(a);
        // Scatter is added on the shot step alone and bends the aiming pose; fireWeapon draws its
        // own for the projectile. For a radius of 40, m is 20, so a non-negative draw shifts each
        // axis by 10 down to -9. A radius below 2 gives m = 0, where the modulo must be skipped.
        int const m = static_cast<int>(radius * 0.5f);
        static constexpr std::array<uint32_t, 3> kScatterKeys{0x47C83F, 0x47C85F, 0x47C87F};
        for (size_t i = 0; i < 3; ++i) {
          int const draw = random.next(kScatterKeys[i]);
          d[i] = d[i] + radius * 0.25f - static_cast<float>(m != 0 ? draw % m : draw);
        }
      }
      Vec3 const f = forwardOf(perso.angles[1]);
      float const across = std::sqrt(d[0] * d[0] + d[2] * d[2]);
      // acos gives the size of the turn, from 0 to pi, and the cross product below gives its side.
      // The clamp matters because rounding can push the quotient past 1, which would make acos
      // return NaN. A target straight above or below leaves no ground distance and gets yaw 0.
      float yaw = across > 0.0f ? static_cast<float>(std::acos(std::clamp((f[2] * d[2] + f[0] * d[0]) / across, -1.0f, 1.0f)))
                                : 0.0f;
      // Facing (0, 0, -1) with the target at (1, 0, 0), the cross term is 1, so the quarter turn
      // becomes -pi/2.
      if (f[0] * d[2] - f[2] * d[0] > 0.0f) yaw = -yaw;
      aim.horizontal = yaw;
      // The height is set against twice the full distance. For a height of 30 at distance 50 this
      // is -atan(0.3), about -0.29 radians. Since the height cannot exceed the distance, the pitch
      // stays within about 0.46 radians either way.
      aim.vertical = static_cast<float>(-std::atan2(d[1], 2.0f * length(d)));
    }
    aim.overlayWeight = r.aimBlend;
    advanceAnimator(perso, r, animator->previousFrame, animator->frame, root, &aim);
    if (isPlayer) moveByRootMotion(perso, slot, root);
    // Clearing the request here makes one request yield one shot. The player's shot is handed on
    // through fireRequest and the chosen target gets its chance to dodge, while another character
    // fires at once.
    if (result == 2) {
      r.flags &= ~uint32_t{kShotRequested};
      if (isPlayer) {
        updater.globals.fireRequest = 1;
        dodgeIfAimedAt(target, slot);
      } else {
        fireWeapon(perso);
      }
    }
    return result;
  }
  if (isPlayer) {
    aim.horizontal = 0.0f;
    aim.vertical = aimPitch;
  }
  // The floor of 1 keeps a lowered weapon's cooldown from running out, so raising it again has to
  // count down that last unit before the refill permits a shot, unless the interval itself is 1.
  r.fireCooldown = std::max(1.0f, r.fireCooldown - dt);
  aim.overlayWeight = r.aimBlend;
  advanceAnimator(perso, r, animator->previousFrame, animator->frame, root, &aim);
  if (isPlayer) moveByRootMotion(perso, slot, root);
  // Lowering goes at half the speed of raising: ten steps of dt 1 from 0 to 1 against five the
  // other way.
  r.aimBlend += dt * 0.1f;
  if (r.aimBlend > 1.0f) {
    r.aimBlend = 1.0f;
    r.flags &= ~uint32_t{kShotLeft};
  }
  r.flags &= ~uint32_t{0xC0000};
  return 0;
}

// The model takes the whole motion, but the stored position takes x and z alone, so a vertical
// part of the animation does not change the character's recorded height.
void Shooter::moveByRootMotion(Perso& perso, int slot, Vec3 const& motion) {
  persos.translateModel(slot, motion);
  perso.position[0] += motion[0];
  perso.position[2] += motion[2];
}

// Picks the nearest living character inside the player's aim cone, or -1. Each aimTest that
// succeeds narrows cone.bestHorizontal, so the last slot to pass is the nearest one; at equal
// distance the higher slot wins.
int Shooter::choosePlayerTarget(Perso& player, int slot) {
  AimCone& cone = aimCone;
  cone = AimCone{};
  // Stat 29 widens the cone, whose limits are cosines. A value of 30 gives s = 0.5, hence limits
  // of 0.75 across the ground and 0.5 over the full distance. A value of 0 gives 1 for both, which
  // leaves room for little but the exact heading.
  float const s = static_cast<float>(std::sin(static_cast<double>(stat(slot, 29, 0)) * kFireToRadians));
  cone.horizontalLimit = 1.0f - s * 0.5f;
  cone.verticalLimit = 1.0f - s;
  cone.origin = persos.bodyPartPosition(slot, 2);
  cone.forward = forwardOf(player.angles[1]);
  int target = -1;
  for (int i = 0; i < kRecordCount; ++i) {
    if (aimTest(i)) target = i;
  }
  return target;
}

bool Shooter::aimTest(int i) {
  Perso const* p = persos.perso(i);
  if (p == nullptr || p->state == Perso::kFree || i == playerSlot() || !active) return false;
  CombatRecord& r = records[static_cast<size_t>(i)];
  // The test has a side effect: health below zero is written back as 0.
  if (r.health < 0) r.health = 0;
  if (r.health < 1 || (r.flags & kFrozen)) return false;
  AimCone& cone = aimCone;
  Vec3 const d = fireSub(persos.modelPosition(i), cone.origin);
  float const h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  float const full = length(d);
  float const flat = cone.forward[2] * d[2] + cone.forward[0] * d[0];
  float const dot = cone.forward[1] * d[1] + flat;
  // The limits are multiplied by the lengths so that nothing is divided by a distance of zero. The
  // cone's best fields are written after all tests have passed, so a rejected character leaves the
  // previous best untouched.
  if (flat < cone.horizontalLimit * h || dot < cone.verticalLimit * full || h > cone.bestHorizontal) return false;
  cone.best = d;
  cone.bestHorizontalCosine = h > 0.0f ? flat / h : 0.0f;
  cone.bestVerticalCosine = full > 0.0f ? dot / full : 0.0f;
  cone.bestHorizontal = h;
  cone.bestDistance = full;
  return true;
}

// Lets an aimed-at character answer the shot with a dodge. All refusals come before the animation
// starts, so a character that is busy, unlucky, on another layer, out of range or without
// animations carries on as it was. A scripted one may dodge across layers.
void Shooter::dodgeIfAimedAt(int i, int shooterSlot) {
  CombatRecord* r = record(i);
  Perso* perso = persos.perso(i);
  if (r == nullptr || perso == nullptr || (r->flags & 0x3002808u) != 0 || r->state == 2) return;
  // The stat is compared with a draw reduced to 0 to 99: a value of 30 passes on 0 to 30, and 99
  // or more passes each time.
  if (stat(i, 32, 0) < random.next(0x42491F) % 100) return;
  CombatRecord const* other = record(shooterSlot);
  if (other != nullptr && other->navLayer != r->navLayer && (r->flags & kScripted) == 0) return;
  if (!measureTarget(*r, poseOf(i), poseOf(shooterSlot))) return;
  if (targetGeometry.distance > static_cast<float>(stat(i, 33, 0) * 39)) return;
  // The index into this array is the direction drawn below: 0 for kind 22, 1 for kind 21, 2 for
  // kind 20. Direction 0 is also what a blocked side step falls back to.
  std::array<Animation const*, 3> const choices{pickAnimation(*r, 22), pickAnimation(*r, 21), pickAnimation(*r, 20)};
  if (choices[0] == nullptr && choices[1] == nullptr && choices[2] == nullptr) return;
  int o = random.next(0x424A2C) % 3;
  // Without kind 22 a draw of 0 would select nothing, so a second draw splits that third between
  // the two side steps.
  if (choices[0] == nullptr && o == 0) o = (random.next(0x424A4C) & 1) != 0 ? 2 : 1;
  Pose const pose = poseOf(i);
  int const layer = r->navLayer == 0xFF ? -1 : r->navLayer;
  if (o == 1) {
    if (sideCellBlocked(1, i, pose, layer) && sideCellBlocked(0, i, pose, layer)) o = 0;
  } else if (o == 2) {
    if (sideCellBlocked(0, i, pose, layer)) o = sideCellBlocked(1, i, pose, layer) ? 0 : 1;
  }
  Animation const* chosen = choices[static_cast<size_t>(o)];
  if (chosen == nullptr) return;
  // An unscripted dodge becomes a one-shot, which patrolAndEngageAi plays to its end before the
  // state machine runs again.
  r->flags |= (r->flags & kScripted) ? kDodging : kOneShot;
  playAiAnimation(*perso, *r, chosen, 2);
}

// Tells whether a step to one side would meet a blocked cell; no layer or a point outside the grid
// counts as blocked. At heading 0, side 0 is towards +x and side 1 towards -x.
bool Shooter::sideCellBlocked(int side, int i, Pose const& pose, int layer) {
  if (layer < 0) return true;
  CombatRecord const& r = records[static_cast<size_t>(i)];
  float const half = nav.cellSize * 0.5f;
  float const sign = side == 1 ? -1.0f : 1.0f;
  double const h = static_cast<double>(pose.heading) * kFireToRadians;
  float const sx = static_cast<float>(std::cos(h)) * half * sign;
  float const sz = static_cast<float>(std::sin(h)) * half * sign;
  float x = pose.x + sx;
  float z = pose.z + sz;
  int cx = 0;
  int cz = 0;
  bool inGrid = nav.cellCoordinates(layer, x, z, cx, cz);
  // If half a cell to the side still lies in the character's own cell, another half step is taken,
  // so the first cell tested is a neighbour. The point half a cell farther on must be open as
  // well.
  if (inGrid && cx == r.cellX && cz == r.cellZ) {
    x += sx;
    z += sz;
    inGrid = nav.cellCoordinates(layer, x, z, cx, cz);
  }
  if (!inGrid || nav.isBlocked(layer, cx, cz)) return true;
  x += sx;
  z += sz;
  if (!nav.cellCoordinates(layer, x, z, cx, cz)) return true;
  return nav.isBlocked(layer, cx, cz);
}

// Fires the carried object, or the character's own fire nodes when nothing with a fire node is
// carried. The projectile is fetched before any ammunition is counted, so a full pool costs none,
// and it is marked active late, so the early returns leave it free.
bool Shooter::fireWeapon(Perso& perso) {
  int const slot = persos.slotOf(perso);
  int const carried = perso.carriedObject;
  if (carried < 0 || carried > 47 || sceneObjects.slot(carried).fireNode < 0) return AddFireProjectile(perso);
  Projectile* p = freeProjectile();
  if (p == nullptr) return false;
  CombatRecord* r = record(slot);
  bool const isPlayer = slot == playerSlot();
  float speed = 0.0f;
  int damage = 0;
  if (active && r != nullptr && r->weapon != nullptr) {
    speed = r->weapon->speed;
    damage = r->weapon->damage;
    int const n = r->weapon->ammoIndex;
    // An ammoIndex of 0 means the weapon counts no ammunition, and the player's panel is then
    // given -1. Otherwise the index is one above the element of stat 35 that holds the count.
    if (n != 0) {
      // The element the count was read from: the next weapon's once the
      // player has changed to it.
      int element = n - 1;
      int count = stat(slot, 35, element);
      if (isPlayer && count < 1) {
        int const next = nextWeaponObject(perso);
        if (next != -1) {
          sceneObjects.attachToCharacter(perso, next);
          Weapon const* row = selectWeapon(perso, *r, slot);
          if (row == nullptr) {
            if (showAmmo) showAmmo(-1);
            if (weaponPanelChanged) weaponPanelChanged();
          } else if (row->ammoIndex != 0) {
            element = row->ammoIndex - 1;
            count = stat(slot, 35, element);
          }
        }
      }
      if (isPlayer && showAmmo) showAmmo(count - 1);
      // The element goes in the upper 16 bits and the new count in the lower: element 2 going from
      // 7 to 6 is sent as 0x20006. Without the test, a count of 0 would become -1 and set all the
      // upper bits.
      if (count > 0) {
        (void)setStat(slot, 35, (static_cast<unsigned>(element) << 16) | static_cast<unsigned>(count - 1), nullptr);
      }
      if (isPlayer && weaponPanelChanged) weaponPanelChanged();
    } else if (isPlayer) {
      if (showAmmo) showAmmo(-1);
      if (weaponPanelChanged) weaponPanelChanged();
    }
  }
  // The pose is applied before the fire node is attached, so the muzzle is read from where the arm
  // is in this step. Once attachFireNode has succeeded, each way out must call detachFireNode.
  persos.applyPose(perso);
  poseChanged(slot);
  std::array<float, 3> muzzle{};
  if (!sceneObjects.attachFireNode(perso, muzzle)) return false;
  p->speed = speed;
  p->damage = damage;
  std::string const objectName = sceneObjects.carriedObjectName(perso);
  // The muzzle can reach through a wall the player stands against. The stretch from body part 3 to
  // the muzzle is therefore tested first, and a hit there is settled on the spot without
  // activating the projectile. With no raycast available, the muzzle itself serves as the impact
  // point.
  if (isPlayer && segmentHitsScene) {
    Vec3 const from = persos.bodyPartPosition(slot, 3);
    Vec3 hit = muzzle;
    ObjectRef object;
    bool const blocked = raycastScene ? raycastScene(from, muzzle, hit, &object) : segmentHitsScene(from, muzzle);
    if (blocked) {
      ShootEffect const* effect = findShootEffect(objectName);
      if (effects != nullptr && effect != nullptr) effects->spawnImpactSprite(viewOf(*effect).sprites, hit, std::nullopt);
      projectileHit(slot, damage, *p, {from[0], from[1], from[2], muzzle[0], muzzle[1], muzzle[2]});
      sceneObjects.detachFireNode(perso);
      return true;
    }
  }
  p->active = true;
  p->owner = slot;
  p->effect = findShootEffect(objectName);
  p->position = muzzle;
  SceneObjects::Slot const& object = sceneObjects.slot(carried);
  if (object.entry >= 0) attachProjectileModel(*p, persos.treeOf(object.entry), object.fireNode, perso.sceneEntry, false);
  float yaw = 0.0f;
  float pitch = 0.0f;
  if (isPlayer) {
    // The launch axis below is -x, which explains the quarter turn. A player at heading 0 faces -z
    // and gets yaw 90; the other branch, for a target towards -z, gets atan2 = -90 plus 180, also
    // 90.
    yaw = static_cast<float>((static_cast<double>(perso.angles[1]) + 90.0) * kFireToRadians);
    pitch = static_cast<float>(-static_cast<double>(updater.player.aim) * kFireToRadians);
  } else {
    Vec3 value = fireSub(persos.modelPosition(playerSlot()), muzzle);
    float const radius = persos.modelRadius(playerSlot());
    static constexpr std::array<uint32_t, 3> kScatterKeys{0x44D49E, 0x44D4C9, 0x44D4F4};
    for (size_t i = 0; i < 3; ++i) {
      float const draw = static_cast<float>(random.next(kScatterKeys[i]) % 100);
      // Spreads the shot by about a third of the player's radius on each axis. For a radius of 30,
      // a draw of 0 adds 10, 50 adds nothing and 99 adds -9.8.
      value[i] += (radius - draw * radius * 0.02f) / 3.0f;
    }
    float const size = length(value);
    pitch = size > 0.0f ? static_cast<float>(std::asin(std::clamp(value[1] / size, -1.0f, 1.0f))) : 0.0f;
    yaw = static_cast<float>((std::atan2(value[2], value[0]) * kFireToDegrees + 180.0) * kFireToRadians);
  }
  launchProjectile(*p, math::eulerToMatrixZyx(0.0f, yaw, pitch), {-1.0f, 0.0f, 0.0f});
  alertNearby(slot, muzzle);
  sceneObjects.detachFireNode(perso);
  return true;
}

// Fires one given node at a point. Ammunition of 0 still fires and is left unchanged; a negative
// count refuses the shot. AddFireProjectile differs here, as it passes over a node whose count is
// 0.
bool Shooter::SpawnProjectile(Perso& perso, int n, Vec3 const& target) {
  int const slot = persos.slotOf(perso);
  if (slot < 0 || n < 0 || n > 3 || perso.fireNodes[static_cast<size_t>(n)] < 0 || fireNodeTimers[static_cast<size_t>(slot)][static_cast<size_t>(n)] > 0.0f) {
    return false;
  }
  int const count = stat(slot, 35, n);
  if (count < 0) return false;
  if (count > 0) {
    (void)setStat(slot, 35, (static_cast<unsigned>(n) << 16) | static_cast<unsigned>(count - 1),
                  "Shooter: SpawnProjectile: ");
  }
  auto weapon = tags.getWeaponStats(slot, n);
  if (!weapon.ok()) {
    addMessage("Shooter: SpawnProjectile: " + weapon.error());
    return false;
  }
  // The node's timer starts before the frame and the projectile are obtained, so a shot that fails
  // after this line still has to wait it out.
  fireNodeTimers[static_cast<size_t>(slot)][static_cast<size_t>(n)] = weapon.value()[0];
  PersoSystem::FireNodeFrame frame;
  if (!persos.fireNodeFrame(slot, n, true, frame)) return false;
  poseChanged(slot);
  Projectile* p = freeProjectile();
  if (p == nullptr) return false;
  p->active = true;
  p->owner = slot;
  p->effect = findShootEffect(frame.parentName);
  attachProjectileModel(*p, persos.treeOf(perso.sceneEntry), perso.fireNodes[static_cast<size_t>(n)], perso.sceneEntry,
                        true);
  p->flags |= kLaunched;
  p->speed = static_cast<float>(weapon.value()[1] * 39 / 10);
  p->damage = weapon.value()[2];
  p->position = frame.position;
  p->travelled = 0.0f;
  Vec3 u = fireSub(target, frame.position);
  float const size = length(u);
  // A target exactly at the muzzle has no direction; u then stays zero and so does the velocity,
  // instead of a division by zero.
  if (size > 0.0f) u = {u[0] / size, u[1] / size, u[2] / size};
  render::Rotation const look = render::lookRotation(-u[0], -u[1], -u[2], 0.0f);
  // Copies the rotation with rows and columns exchanged.
  p->orientation = {look[0], look[3], look[6], look[1], look[4], look[7], look[2], look[5], look[8]};
  p->velocity = {u[0] * p->speed, u[1] * p->speed, u[2] * p->speed};
  startEffect(*p);
  return true;
}

// Fires each node that is ready and loaded, stopping at the first negative node, which ends the
// list. True means that nothing failed on the way, so it is also returned when all nodes were
// waiting or empty.
bool Shooter::AddFireProjectile(Perso& perso) {
  int const slot = persos.slotOf(perso);
  if (slot < 0) return false;
  for (int i = 0; i < Perso::kFireNodes; ++i) {
    size_t const k = static_cast<size_t>(i);
    if (perso.fireNodes[k] < 0) break;
    if (fireNodeTimers[static_cast<size_t>(slot)][k] > 0.0f) continue;
    int const count = stat(slot, 35, i);
    if (count <= 0) continue;
    (void)setStat(slot, 35, (static_cast<unsigned>(i) << 16) | static_cast<unsigned>(count - 1),
                  "Shooter: AddFireProjectile: ");
    auto weapon = tags.getWeaponStats(slot, 0);
    if (!weapon.ok()) {
      addMessage("Shooter: AddFireProjectile: " + weapon.error());
      return false;
    }
    Projectile* p = freeProjectile();
    if (p == nullptr) return false;
    fireNodeTimers[static_cast<size_t>(slot)][k] = weapon.value()[0];
    p->speed = static_cast<float>(weapon.value()[1]) * 3.9f;
    p->damage = weapon.value()[2];
    PersoSystem::FireNodeFrame frame;
    if (!persos.fireNodeFrame(slot, i, i == 0, frame)) return false;
    poseChanged(slot);
    p->active = true;
    p->owner = slot;
    p->effect = findShootEffect(frame.parentName);
    p->position = frame.position;
    attachProjectileModel(*p, persos.treeOf(perso.sceneEntry), perso.fireNodes[k], perso.sceneEntry, true);
    launchProjectile(*p, frame.rotation, perso.fireDirections[k]);
    alertNearby(slot, frame.position);
  }
  return true;
}

void Shooter::updateCharacter(Perso& perso) {
  int const slot = persos.slotOf(perso);
  // The second test matters if there is no player: a character without a slot must not match a
  // negative playerSlot().
  if (slot == playerSlot() && slot >= 0) {
    if (perso.reorientRequest != 0) {
      if (auto failed = setPlayerCameraMode(perso, slot, 8.0f); !failed.empty()) addMessage(failed);
      perso.reorientRequest = 0;
    }
    // The order counts: the controller moves the player first, so navigation works from the new
    // position, and the move graph follows.
    updater.player.update(perso, updater.globals.dt, playerHost);
    updatePlayerNavigation(perso, slot);
    updater.updateMoveGraph(perso);
    return;
  }
  updateAi(perso);
  if (perso.bodyEntry >= 0) persos.collisionEntries().moveBody(perso.bodyEntry, perso.position);
}

// Hides the model and sends the camera request in any case; the returned text reports a missing
// table 200 and is empty on success.
std::string Shooter::setPlayerCameraMode(Perso& perso, int slot, float parameter) {
  persos.setModelHiddenUnlessPinned(slot, true);
  CharacterCameraRequest& request = updater.characterCamera;
  request.mode = 4;
  request.subject = slot;
  request.secondSubject = slot;
  request.speed = parameter;
  request.enabled = 1;
  request.target = -1;
  updater.sendCameraRequest();
  if (perso.ctlFile == nullptr || perso.ctlFile->findGroup(200) == nullptr) {
    return "Shooter: player move graph has no table 200";
  }
  return {};
}

void Shooter::updatePlayerNavigation(Perso& perso, int slot) {
  if (!active) return;
  CombatRecord* rp = record(slot);
  if (rp == nullptr) return;
  CombatRecord& r = *rp;
  float const dt = updater.globals.dt;
  // Here the player waits out respawnDelay, with navigation suspended. The step that brings the
  // delay to zero or below also restores mode, zone, health, camera and motion, so a delay of 0.5
  // with dt 1 ends at once.
  if (perso.controlMode == Perso::kModeShooting) {
    if (respawnDelay > 0.0f) respawnDelay -= dt;
    if (respawnDelay <= 0.0f) {
      perso.controlMode = kFireShootingMode;
      addZone(1, slot);
      r.health = stat(slot, 1, 0);
      if (auto failed = setPlayerCameraMode(perso, slot, 0.0f); !failed.empty()) addMessage(failed);
      // The fall let go of the controller: take the player back so that it turns again.
      setupPlayerMotion(perso, slot);
      if (updater.physics != nullptr) updater.physics->scale = 1.0f;
    }
    return;
  }
  int const layer = nav.layerUnder(perso.position[0], perso.position[1], perso.position[2]);
  int const oldLayer = r.navLayer == 0xFF ? -1 : r.navLayer;
  // The record keeps the layer in a byte, with 0xFF standing for none, while the navigation calls
  // use -1.
  r.navLayer = layer < 0 ? 0xFF : static_cast<uint8_t>(layer);
  int cx = 0;
  int cz = 0;
  bool taken = false;
  if (layer >= 0 && nav.cellCoordinates(layer, perso.position[0], perso.position[2], cx, cz)) {
    if (r.state != 2 && !nav.isBlocked(layer, cx, cz)) {
      r.cellX = cx;
      r.cellZ = cz;
      taken = true;
    }
  }
  r.flags &= ~uint32_t{kHitThisStep};
  if (layer >= 0) {
    // On a blocked or outside cell the record keeps its last open cell. The distance search still
    // needs a start, so the position is snapped to the grid, with the recorded cell as the last
    // resort.
    if (!taken) {
      Vec3 snapped = perso.position;
      if (!nav.snapToGrid(layer, snapped) || !nav.cellCoordinates(layer, snapped[0], snapped[2], cx, cz)) {
        cx = r.cellX;
        cz = r.cellZ;
      }
    }
    if (layer != oldLayer || nav.restartSearch) {
      nav.startDistanceSearch(layer, cx, cz);
      nav.restartSearch = false;
    }
    // When the running search reports true, a new one starts from the present cell, so the field
    // the enemies steer by keeps following the player.
    if (nav.continueDistanceSearch()) nav.startDistanceSearch(layer, cx, cz);
    // The cell is held across the door update and then given back, provided the player is alive,
    // on a layer and not in state 2.
    occupyCell(perso, r);
  }
  nav.updateDoors();
  if (r.health > 0 && r.state != 2 && layer >= 0) leaveCell(r);
}

// Position and orientation must be set before this call, because the sprite is spawned from them.
void Shooter::startEffect(Projectile& p) {
  if (p.effect == nullptr) return;
  EffectView const view = viewOf(*p.effect);
  p.effectGrowTime = view.growthTime;
  p.effectScale = {1.0f, 1.0f, 1.0f};
  p.delay = view.delay;
  if (effects != nullptr) effects->spawnProjectileSprite(view.sprites, p.position, p.orientation, false);
}

}  // namespace zalvern::game
