// Combat actions (idle, patrol, chase, retreat ...) and the playing of the
// AI's animations on a character's animator.

#include <cmath>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

constexpr int kShootingMode = 3;
constexpr int kWalkKind = 9;
constexpr int kRunKind = 10;
constexpr int kIdleKind = 11;
constexpr int kIdleVariantKind = 25;
constexpr int kAimPartKind = 18;
constexpr uint32_t kIdleKey = 0x423300;
constexpr uint32_t kFrozenIdleKey = 0x423792;
constexpr uint32_t kPartKey = 0x4345BF;

}  // namespace

Shooter::Animation const* Shooter::pickAnimation(CombatRecord const& r, int kind) {
  return passers.pickAnimationVariant(r.animationClass.get(), kind);
}

// Rations the idle variants with idleCounter. From 10, nine calls see 10 down to 2 and decide by
// the flags; the tenth sees 1, draws (an even draw asks for the variant) and sets the counter back
// to 10. The result is null when the class has no usable kind.
Shooter::Animation const* Shooter::pickIdleAnimation(CombatRecord& r, uint32_t key) {
  int const was = r.idleCounter--;
  int kind = kIdleKind;
  if (was >= 2) {
    if (r.flags & (kAiPrevious | kOneShot | 0x10)) kind = kIdleVariantKind;
  } else {
    kind = (random.next(key) & 1) != 0 ? kIdleKind : kIdleVariantKind;
    r.idleCounter = 10;
  }
  Animation const* chosen = pickAnimation(r, kind);
  if (chosen == nullptr && kind == kIdleVariantKind) {
    kind = kIdleKind;
    chosen = pickAnimation(r, kind);
  }
  if (kind == kIdleVariantKind) r.flags |= kIdleVariant;
  else r.flags &= ~uint32_t{kIdleVariant};
  return chosen;
}

// Counts the entries of this kind first, then walks to the drawn one. Without a match it returns
// before drawing, which also keeps zero from being the divisor. The bank returned can itself be
// null.
formats::AnimBank const* Shooter::pickAnimationPart(AnimationClass const* cls, int kind) {
  if (cls == nullptr) return nullptr;
  uint64_t count = 0;
  for (Animation const& a : cls->animations) {
    if (a.kind == static_cast<uint32_t>(kind)) ++count;
  }
  if (count == 0) return nullptr;
  // Made unsigned so that a negative draw still leaves a remainder from 0 to count - 1. With three
  // matches a draw of 7 gives 1, and the second match is returned.
  uint64_t pick = static_cast<uint64_t>(static_cast<int64_t>(random.next(kPartKey))) % count;
  for (Animation const& a : cls->animations) {
    if (a.kind != static_cast<uint32_t>(kind)) continue;
    if (pick-- == 0) return a.bank.get();
  }
  return nullptr;
}

// Bit 0 of mode starts the animation blended with an aiming part; bit 1 keeps the current
// animation in previousAnimation so that it can be resumed. The record is updated before the check
// for a missing animator or bank, so r.animation can be null afterwards, and the advancing
// functions test for that.
void Shooter::playAiAnimation(Perso& perso, CombatRecord& r, Animation const* animation, int mode) {
  int const slot = persos.slotOf(perso);
  if (mode & 2) r.previousAnimation = r.animation;
  r.turnRate = 0.0f;
  r.animation = animation;
  // Must run before the branches below change kAimBinding: kAimBound keeps what the preceding play
  // left there.
  if (r.flags & kAimBinding) r.flags |= kAimBound;
  else r.flags &= ~uint32_t{kAimBound};
  CharacterAnimator* animator = perso.animator.get();
  if (animator == nullptr || animation == nullptr || animation->bank == nullptr) return;
  formats::AnimBank const* bank = animation->bank.get();
  poseChanged(slot);
  Vec3 root{};
  if (mode & 1) {
    animator->playGroup(bank, 0, updater.globals.dt);
    r.flags |= kBlended;
    animator->frame = 1.0f;
    animator->previousFrame = 0.0f;
    if (formats::AnimBank const* part = pickAnimationPart(r.animationClass.get(), kAimPartKind)) {
      animator->pose.bindGroupTracks(part, animator->groupTable, 1);
      r.flags |= kBlended;
    }
    if (formats::AnimBank const* part = pickAnimationPart(r.animationClass.get(), kAimPartKind)) {
      CharacterAnimator::AimInput const aim{0.0f, 0.0f, 1.0f, part};
      animator->advanceAiming(animator->previousFrame, animator->frame, aim, root);
      r.flags |= kAimBinding;
    }
  } else {
    if (!animator->groupTable.empty()) animator->pose.bindGroupTracks(nullptr, animator->groupTable, 1);
    r.flags &= ~uint32_t{kBlended};
    root = animator->start(bank);
    r.flags &= ~uint32_t{kAimBinding};
  }
  // Takes the height from the root track but X and Z from the character, and leaves the model
  // alone during a fade.
  if (!animator->fading()) persos.placeModel(slot, {perso.position[0], r.floorY + root[1], perso.position[2]});
}

// Turns a requested type and argument into an animation, an action and a state. It returns true
// for a request that is put off as well as for one begun. A false return can come after the path
// was released and followAction written, so it does not mean that the record is untouched.
bool Shooter::PersoCombatAction(int slot, int type, int argument) {
  if (!active) {
    addMessage("PersoCombatAction: no combat array");
    return false;
  }
  Perso* perso = persos.perso(slot);
  CombatRecord* rp = record(slot);
  if (perso == nullptr || rp == nullptr || perso->controlMode != kShootingMode) {
    addMessage("error : perso is not in shoot mode");
    return false;
  }
  CombatRecord& r = *rp;
  if (perso->animator) perso->animator->setOrientation(perso->useRotationOverride ? perso->rotationOverride : perso->rotation);
  if (r.flags & kOneShot) {
    // A one-shot is not interrupted; a later request made during it replaces the one stored here.
    r.deferredAction = type;
    r.deferredArgument = argument;
    r.flags |= kDeferred;
    return true;
  }
  // A patrol gives its path free for others but keeps it: walking on
  // without a new path, it takes up its own path again.
  if (r.action == 1) nav.releasePath(r.path);
  bool const classBlends = r.animationClass != nullptr && (r.animationClass->value & 1) != 0;
  // A non-zero argument puts another action first and keeps the requested type in followAction.
  // Type 2 with argument 5 patrols path 5 and has followAction 2; argument -1 idles first; values
  // below -1 leave the type as it is.
  if (argument != 0) {
    r.actionArgument = argument;
    r.followAction = type;
    if (argument > 0) type = 1;
    else if (argument == -1) type = 0;
  } else {
    r.followAction = -1;
  }
  if (type == -1) type = 0;
  r.flags &= ~uint32_t{0x200000};
  // Types outside 0-10 name no action.
  if (type < 0 || type > 10) return false;

  // The cases call this before they write action and state, so a missing animation leaves those
  // two as they were.
  auto play = [&](Animation const* animation, bool blend, char const* missing) {
    if (animation == nullptr) {
      addMessage(missing);
      return false;
    }
    playAiAnimation(*perso, r, animation, blend && classBlends ? 1 : 0);
    return true;
  };
  auto run = [&] {
    Animation const* a = pickAnimation(r, kRunKind);
    return a != nullptr ? a : pickAnimation(r, kWalkKind);
  };
  auto const clear = [&](uint32_t bits) { r.flags &= ~bits; };

  switch (type) {
    case 0: {
      Animation const* a = pickIdleAnimation(r, kIdleKey);
      if (!play(a, true, "PersoCombatAction: idle animation not found")) return false;
      clear(0x22);
      r.action = 0;
      r.state = 3;
      return true;
    }
    case 1: {
      if (!play(pickAnimation(r, kWalkKind), false, "PersoCombatAction: walk animation not found")) return false;
      clear(kFrozen);
      r.action = 1;
      r.state = 4;
      // The path this call names; without one (0) the nearest free path.
      r.path = nav.findPath(r.navLayer, r.cellX, r.cellZ, argument & 0xFF);
      r.stepCount = 0;
      float point[2] = {r.moveTargetX, r.moveTargetZ};
      nav.pathPoint(r.path, 0, point);
      r.moveTargetX = point[0];
      r.moveTargetZ = point[1];
      return true;
    }
    case 2:
    case 3:
      if (!play(run(), true, "PersoCombatAction: run animation not found")) return false;
      clear(kFrozen);
      r.flags |= kAlerted;
      r.state = 6;
      r.action = type;
      r.waitTimer = static_cast<float>(stat(slot, 31, 0) * 30);
      return true;
    case 4:
      if (!play(run(), true, "PersoCombatAction: retreat animation not found")) return false;
      r.waitTimer = static_cast<float>(stat(slot, 23, 0) * 30);
      clear(kFrozen);
      r.action = 4;
      r.state = 7;
      r.fleeLevel = 0;
      return true;
    case 5: {
      Animation const* a = pickIdleAnimation(r, kFrozenIdleKey);
      if (!play(a, false, "PersoCombatAction: idle animation (5) not found")) return false;
      // advanceAiAnimation returns at once while this flag is set, so the pose is held.
      r.flags |= kFrozen;
      r.action = 5;
      r.state = 3;
      return true;
    }
    case 6:
      if (!play(run(), false, "PersoCombatAction: animation (6) not found")) return false;
      r.flags |= kFrozen;
      r.action = 6;
      return true;
    case 7:
      if (!play(run(), false, "PersoCombatAction: animation (7) not found")) return false;
      clear(kFrozen);
      r.state = 14;
      r.action = 7;
      return true;
    case 8:
      if (!play(pickAnimation(r, kIdleKind), false, "PersoCombatAction: animation (8) not found")) return false;
      clear(kFrozen);
      r.flags |= kDodging;
      r.action = 8;
      r.state = 15;
      return true;
    case 9: {
      if (!play(run(), true, "PersoCombatAction: animation (9) not found")) return false;
      r.waitTimer = static_cast<float>(stat(slot, 25, 0) * 30);
      // Turns the character about: 200 becomes 380 and then 20. It comes after the play check, so
      // a missing animation does not turn it.
      float heading = perso->angles[1] + 180.0f;
      if (heading >= 360.0f) heading -= 360.0f;
      perso->angles[1] = heading;
      clear(kFrozen);
      r.action = 9;
      r.state = 7;
      r.fleeLevel = 0;
      return true;
    }
    default:  // 10
      if (!play(pickAnimation(r, kIdleVariantKind), false, "PersoCombatAction: animation (10) not found")) {
        return false;
      }
      clear(kFrozen);
      // Type 10 is recorded as action 8 in state 15, like type 8. Bit 0x200000 tells them apart
      // until the next request that is not put off clears it.
      r.flags |= kDodging | 0x200000;
      r.action = 8;
      r.state = 15;
      return true;
  }
}

}  // namespace zalvern::game
