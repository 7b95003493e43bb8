// The ordinary enemies: they patrol, notice the player, chase it across
// layers through passages, fire or strike, back off, side-step, retreat,
// reload and report their death.

#include <cmath>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

constexpr double kPatrolToDegrees = 57.29577951308232;
constexpr int kPatrolShootingMode = 3;
constexpr int kPatrolWalkKind = 9;
constexpr int kPatrolRunKind = 10;
constexpr int kPatrolIdleKind = 11;
constexpr int kBackOffKind = 13;
constexpr int kRecoveryKind = 23;
constexpr int kSideStepA = 33;
constexpr int kSideStepB = 34;
constexpr int kReloadKind = 35;
constexpr uint32_t kCloseMarker = 0x10;
constexpr uint32_t kSteered = 0x200;
constexpr uint32_t kBlockedSide = 0x100;
constexpr uint32_t kHitDone = 0x4;
constexpr uint32_t kGiveUpKey = 0x42722A;
constexpr uint32_t kIdleEntryKey = 0x4277AD;
constexpr uint32_t kSideStepKey = 0x427544;
constexpr uint32_t kSideIdleKey = 0x4275B2;
constexpr uint32_t kSideFallbackKey = 0x4276B7;

// turnTowardGoal also answers 0 and 1, where 1 means the goal is reached. This sorts out the
// answers that are angles to pass to startTurn.
bool isTurn(int r) { return r == 90 || r == -90 || r == 180; }

}  // namespace

// No animation counts as 0 frames, so a state that waits for the end of its animation finishes at
// once instead of hanging.
float Shooter::animationFrames(CombatRecord const& r) {
  return r.animation != nullptr && r.animation->bank != nullptr ? static_cast<float>(r.animation->bank->frameCount)
                                                                : 0.0f;
}

int Shooter::perceive(CombatRecord& r, Pose const& own, CombatRecord const& t, Pose const& target) {
  if (r.navLayer == 0xFF || t.health <= 0 || (r.flags & kCombatFlag)) return 0;
  bool const sameLayer = r.navLayer == t.navLayer;
  // measureTarget also fills targetGeometry, which g refers to. Across layers it is not run here,
  // so the branches that need fresh values measure for themselves.
  bool const inView = sameLayer && measureTarget(r, own, target);
  TargetGeometry const& g = targetGeometry;
  auto sceneBetween = [&] {
    return segmentHitsScene && segmentHitsScene({target.x, target.y, target.z}, {own.x, own.y, own.z});
  };
  auto closeAttack = [&] {
    int const a = chooseCloseAttack(r);
    if (a != 0) {
      r.flags |= kAlerted;
      r.closeAttack = a;
      // State 11 is kept, so that a recovery in progress is not cut short by a new strike; other
      // states go to 10.
      r.state = r.state == 11 ? 11 : 10;
    }
    return a;
  };
  // This kind goes by sight alone, whatever the layers: state 3 with the target in view, state 4
  // without.
  if (r.kind == 12) {
    bool const v = measureTarget(r, own, target);
    if (sceneBetween() || !v) {
      r.state = 4;
      return 0;
    }
    r.flags |= kAlerted;
    r.state = 3;
    return 1;
  }
  if (sameLayer && (inView || (r.flags & kAlerted))) {
    bool const c = nav.lineIsClear(r.navLayer, t.cellX, t.cellZ, r.cellX, r.cellZ);
    // An enemy not yet alerted needs both sight range and a clear line of cells to notice the
    // target. Once alerted it stays in the chase through the branch at the end of this chain,
    // clear line or not.
    if (g.distance < r.sightRange && (r.flags & kAlerted) == 0 && c) {
      r.flags |= kAlerted;
      r.state = 6;
    }
    // With a fireRange of 400 this applies below 200. If no close attack is available and nothing
    // is in the way, distances from 100 up give the side step of state 13, and shorter ones the
    // back-off of state 8. The 312 limit matters for long ranges: at 2000 the back-off starts
    // below 312 and not below 500.
    if (g.distance < r.fireRange * 0.5f && c) {
      r.flags |= kCloseMarker;
      int const a = chooseCloseAttack(r);
      if (a != 0) {
        r.closeAttack = a;
        r.state = r.state == 11 ? 11 : 10;
      } else if ((r.flags & kStat37Bit2) || sceneBetween()) {
        r.state = 6;
      } else if (g.distance >= r.fireRange * 0.25f || (r.flags & kBlockedSide) || g.distance >= 312.0f) {
        r.state = 13;
      } else {
        r.state = 8;
      }
    } else if (r.flags & kAlerted) {
      r.state = 6;
    }
    // Beyond loseRange the alert ends. An odd draw leaves the enemy standing in state 3; an even
    // one lets go of its path and returns it to state 4.
    if (g.distance >= r.loseRange && r.state == 6) {
      bool const odd = (random.next(kGiveUpKey) & 1) != 0;
      r.flags &= ~uint32_t{kAlerted};
      if (odd) {
        r.state = 3;
      } else {
        nav.releasePath(r.path);
        r.path = {};
        r.state = 4;
      }
      return 0;
    }
    if (inView) return g.distance < r.fireRange && c ? 1 : 0;
    return 0;
  }
  if (!sameLayer && (r.flags & kStat37Bit4)) {
    (void)measureTarget(r, own, target);
    // The product avoids dividing by the distance: the target is inside the view cone when its
    // forward part exceeds viewCosine times the distance. Sight across layers reaches twice as far
    // as sightRange.
    bool const seen = g.forward > r.viewCosine * g.distance && g.distance < 2.0f * r.sightRange;
    if (sceneBetween() || !seen) {
      if ((r.flags & kAlerted) == 0) return 0;
      r.state = 3;
      return 2;
    }
    r.flags |= kAlerted;
    r.state = 3;
    return 1;
  }
  if (!sameLayer && (r.flags & kAlerted)) {
    // An alerted enemy on another layer walks to the near end of a passage leading there, in state
    // 1. With no such passage it tries a close attack, and failing that goes back to state 4.
    r.route = nav.nearestPassage(r.navLayer, t.navLayer, {own.x, own.y, own.z});
    if (NavPassage const* passage = nav.passage(r.route)) {
      r.moveTargetX = passage->ax;
      r.moveTargetZ = passage->az;
      r.state = 1;
    } else if (closeAttack() == 0) {
      r.state = 4;
    }
    return 0;
  }
  (void)closeAttack();
  return 0;
}

// Starts the animation of a state just entered and returns the mode for useWeapon. passOn is the
// caller's own mode, returned by states that do not force one. A missing animation gives -1, for
// which useWeapon does nothing beyond advancing.
int Shooter::enterAiState(Perso& perso, CombatRecord& r, int passOn) {
  // A new state may land a new strike, so the mark of the last one is removed.
  r.flags &= ~uint32_t{kHitDone};
  bool const firearm = r.animationClass != nullptr && (r.animationClass->value & 1) != 0;
  int const blended = firearm ? 1 : 0;
  auto play = [&](Animation const* a, int mode, char const* missing, int result) {
    if (a == nullptr) {
      if (missing != nullptr) addMessage(missing);
      return -1;
    }
    playAiAnimation(perso, r, a, mode);
    return result;
  };
  auto runOrWalk = [&] {
    Animation const* a = pickAnimation(r, kPatrolRunKind);
    return a != nullptr ? a : pickAnimation(r, kPatrolWalkKind);
  };
  switch (r.state) {
    case 1:
    case 2:
      return play(runOrWalk(), blended, "Shooter AI: run animation not found", 0);
    case 3:
    case 9:
      return play(pickIdleAnimation(r, kIdleEntryKey), blended, "Shooter AI: idle animation not found", passOn);
    case 4:
      r.flags &= ~uint32_t{kAlerted | kHitDone};
      if (nav.path(r.path) != nullptr) {
        return play(pickAnimation(r, kPatrolWalkKind), 0, "Shooter AI: walk animation not found", 4);
      }
      (void)PersoCombatAction(aiCharacter, 1, 0);
      return 4;
    case 5: {
      NavPath const* path = nav.path(r.path);
      int id = 0;
      // The step index is checked against the path, since the path may have been released; id then
      // stays 0.
      if (path != nullptr && r.stepCount >= 0 && static_cast<size_t>(r.stepCount) < path->points.size()) {
        id = path->points[static_cast<size_t>(r.stepCount)].animation;
      }
      return play(animationById(r, id), 0, nullptr, 4);
    }
    case 6:
      (void)PersoCombatAction(aiCharacter, r.followAction == -1 ? 2 : r.followAction, 0);
      return 1;
    case 7:
      return passOn;
    case 8: {
      Animation const* a = pickAnimation(r, kBackOffKind);
      if (a == nullptr) a = pickAnimation(r, kPatrolIdleKind);
      return play(a, blended, "Shooter AI: idle and back-off animation not found", passOn);
    }
    case 10:
      return play(animationById(r, r.closeAttack), 0, "Shooter AI: close attack animation not found", 2);
    case 11: {
      Animation const* a = pickAnimation(r, kRecoveryKind);
      if (a == nullptr) a = pickAnimation(r, kPatrolIdleKind);
      return play(a, 0, "Shooter AI: animation 0xB not found", 2);
    }
    case 12:
      return play(runOrWalk(), blended, "Shooter AI: animation 0xC not found", passOn);
    case 13:
      return play(chooseSideStep(perso, r), blended, "Shooter AI: animation 0xD not found", passOn);
    case 28:
      return play(pickAnimation(r, kPatrolIdleKind), blended, "Shooter AI: animation 0x1C not found", passOn);
    default:
      return -1;
  }
}

// Draws among standing, kind 33 and kind 34. A draw of 7 leaves 1 modulo 3, so kind 33 is tried if
// side 0 is free, then kind 34 if side 1 is free, and an idle animation last. Off the grid both
// sides count as blocked.
Shooter::Animation const* Shooter::chooseSideStep(Perso& perso, CombatRecord& r) {
  int const d = random.next(kSideStepKey);
  int const slot = persos.slotOf(perso);
  Pose const pose = poseOf(slot);
  int const layer = r.navLayer == 0xFF ? -1 : r.navLayer;
  auto blocked = [&](int side) { return layer < 0 || sideCellBlocked(side, slot, pose, layer); };
  Animation const* chosen = nullptr;
  if (d % 3 == 0) chosen = pickIdleAnimation(r, kSideIdleKey);
  else if (d % 3 == 1 && !blocked(0)) chosen = pickAnimation(r, kSideStepA);
  if (chosen == nullptr && !blocked(1)) chosen = pickAnimation(r, kSideStepB);
  if (chosen == nullptr) chosen = pickIdleAnimation(r, kSideFallbackKey);
  return chosen;
}

// One step of an ordinary enemy, in a fixed order: let go of its cell, finish a running one-shot,
// handle death, run the state, use the weapon with the resulting mode, then start a reload or
// turn. Each state chooses a mode and leaves firing and striking to useWeapon.
void Shooter::patrolAndEngageAi(Perso& perso, CombatRecord& r) {
  int const n = persos.slotOf(perso);
  float const dt = updater.globals.dt;
  Pose const own = poseOf(n);
  // While crossing a passage the enemy holds the cell at the far end, taken in crossIntoPassage,
  // so it must not be released here.
  bool const inPassage = r.state == 2 && r.health >= 0;
  if (!inPassage) releaseCell(r);

  if (r.flags & kOneShot) {
    if (advanceOneShot(perso, r, own, dt)) return;
    // The cell was let go of above, and the one-shot's last frame took none.
    if (r.health <= 0) {
      addZone(3, n);
      return;
    }
    // An action asked for during the one-shot is carried out now; otherwise the animation it
    // interrupted resumes.
    if (r.flags & kDeferred) {
      r.flags &= ~uint32_t{kDeferred};
      (void)PersoCombatAction(n, r.deferredAction, r.deferredArgument);
    } else {
      playAiAnimation(perso, r, r.previousAnimation, 0);
    }
    if (perso.controlMode == kPatrolShootingMode) r.target = playerSlot();
    r.flags &= ~uint32_t{kCloseMarker};
  }

  if (r.health <= 0) {
    // Setting controlMode to 0 makes this run once for each death.
    if ((r.flags & kOneShot) == 0 && perso.controlMode == kPatrolShootingMode) {
      if (!inPassage) releaseCell(r);
      perso.controlMode = 0;
      r.flags &= ~uint32_t{kFilled};
      // Free for others; started again, it walks it again as a patrol taken off it does.
      nav.releasePath(r.path);
    }
    return;
  }

  CombatRecord* tp = record(r.target);
  // An empty record and the enemy's own pose stand in for a missing target, so the states below
  // can read t and target without testing. The empty record is not written to.
  CombatRecord const noTarget{};
  CombatRecord const& t = tp != nullptr ? *tp : noTarget;
  Pose const target = tp != nullptr ? poseOf(r.target) : own;
  r.nextAnimation = nullptr;
  // F and G are copies of the flags as they stand now. A state assigns one before calling perceive
  // or the movement methods; assigned afterwards, it would wipe out the flags they set.
  uint32_t const F = r.flags | kSteered;
  uint32_t const G = r.flags & ~uint32_t{kSteered | kCloseMarker};
  r.flags &= ~uint32_t{kSteered};
  int const startState = r.state;
  // Enters a state on a change and otherwise passes the mode through, so an animation is not
  // restarted on each step.
  auto onChange = [&](int passOn) { return r.state != startState ? enterAiState(perso, r, passOn) : passOn; };
  auto turnWith = [&](int turn, uint32_t key) {
    if (turn != 0) startTurn(perso, r, turn, key);
  };
  auto animatorFrame = [&] { return perso.animator ? perso.animator->frame : 0.0f; };
  int mode = 0;

  switch (r.state) {
    case 1: {
      r.flags = G;
      if (t.navLayer == r.navLayer) r.state = 6;
      int const turn = turnTowardGoal(perso, r, own);
      if (turn == 1) crossIntoPassage(perso, r, own);
      if (turn == 0 || turn == 1) {
        mode = onChange(0);
      } else {
        startTurn(perso, r, turn, 0x425321);
        mode = r.nextAnimation != nullptr && r.state != startState ? enterAiState(perso, r, 0) : 0;
      }
      break;
    }
    case 2:
      r.flags = G;
      crossPassage(perso, r, own);
      mode = onChange(0);
      break;
    case 3: {
      int const p = perceive(r, own, t, target);
      r.flags |= kSteered;
      int k = 0;
      if (p != 0) {
        (void)turnTowardTarget(perso, false);
        // Sight lost across layers gives p = 2: the enemy keeps turning towards the target, but
        // the mode is 0 and it does not fire.
        k = p & 1;
      }
      mode = onChange(k);
      break;
    }
    case 4:
    case 5: {
      if (r.state == 5) {
        r.flags = F;
        // With 30 frames and dt 1, frame 29 ends the animation of the path point and the walk goes
        // on.
        if (animatorFrame() + dt >= animationFrames(r)) r.state = 4;
      } else if (nav.path(r.path) != nullptr) {
        r.flags = F;
        int const turn = turnTowardGoal(perso, r, own);
        if (turn == 1) {
          r.stepCount = nav.nextPathIndex(r.path, r.stepCount);
          // Filled with the old goal, so it holds if pathPoint writes nothing. A non-zero answer
          // leads to state 5, where enterAiState looks up the animation of that point.
          float point[2] = {r.moveTargetX, r.moveTargetZ};
          if (nav.pathPoint(r.path, r.stepCount, point) != 0) r.state = 5;
          r.moveTargetX = point[0];
          r.moveTargetZ = point[1];
        } else if (isTurn(turn)) {
          startTurn(perso, r, turn, 0x425623);
        }
      }
      (void)perceive(r, own, t, target);
      mode = onChange(4);
      // Off the path: others may take it, and this one walks it again when it comes back.
      if (r.state != 4 && r.state != 5) nav.releasePath(r.path);
      break;
    }
    case 6:
      if (r.flags & kCombatFlag) {
        if (r.action == 8) r.flags &= ~uint32_t{kSteered | kAlerted};
        else if ((r.flags & kScripted) == 0) (void)PersoCombatAction(n, 0, 0);
        mode = 0;
      } else {
        int const p = perceive(r, own, t, target);
        // Without a carried object or a first fire node the enemy does not fire, but it goes on
        // closing in.
        bool const unarmed = perso.carriedObject < 0 && perso.fireNodes[0] < 0;
        bool fire = false;
        if (p != 0 && !unarmed) {
          fire = true;
          turnWith(turnTowardTarget(perso, true), 0x425959);
        } else if (r.flags & kBlockedSide) {
          // Steering on the distance field is skipped when the side is blocked, and turning
          // straight at the target is also what remains when the field gives no direction.
          r.flags |= kSteered;
          turnWith(turnTowardTarget(perso, true), 0x4258A4);
        } else if (!steerOnDistanceField(perso, r, true)) {
          turnWith(turnTowardTarget(perso, true), 0x4257EB);
        }
        r.waitTimer -= dt;
        if (r.waitTimer <= 0.0f) (void)PersoCombatAction(n, 0, 0);
        mode = onChange(fire ? 1 : 0);
      }
      break;
    case 7: {
      r.flags = G;
      r.waitTimer -= dt;
      auto giveUp = [&] {
        (void)PersoCombatAction(n, 0, 0);
        if (r.flags & kStat37Bit10) addZone(19, n);
      };
      // The retreat ends when its time is up, when the target is on another layer or when the
      // field offers no way on.
      if (r.waitTimer <= 0.0f || (tp != nullptr && t.navLayer != r.navLayer)) giveUp();
      if (!steerOnDistanceField(perso, r, false)) giveUp();
      mode = 0;
      break;
    }
    case 8:
    case 9:
    case 28: {
      r.flags = F;
      int const p = perceive(r, own, t, target);
      // The key is the step's own: perception may have changed the state.
      turnWith(turnTowardTarget(perso, true), startState == 8 ? 0x425C5E : 0x425E71);
      mode = onChange(p != 0 ? 1 : 0);
      break;
    }
    case 10: {
      r.flags = F;
      (void)measureTarget(r, own, target);
      (void)turnTowardTarget(perso, false);
      float const frames = animationFrames(r);
      float const frame = animatorFrame();
      // With 20 frames and dt 1, frames 0 to 9 give mode 2, frames 10 to 18 give mode 3, in which
      // the strike can land, and frame 19 moves on to state 11. After a hit the mode goes back to
      // 2, so the rest of the swing does no more damage.
      if (frames > frame + dt) {
        mode = frame < frames * 0.5f || (r.flags & kHitDone) ? 2 : 3;
      } else {
        r.state = 11;
        mode = 0;
      }
      mode = onChange(mode);
      break;
    }
    case 11:
      r.flags = F;
      // More than five frames of recovery must pass before the next strike. The target's hit mark
      // is cleared for it.
      if (perceive(r, own, t, target) != 0 && animatorFrame() > 5.0f) {
        r.state = 10;
        if (tp != nullptr) tp->flags &= ~uint32_t{kHitThisStep};
      }
      (void)turnTowardTarget(perso, false);
      mode = onChange(2);
      break;
    case 12: {
      r.flags = G;
      int const turn = turnTowardGoal(perso, r, own);
      if (turn == 1) {
        (void)PersoCombatAction(n, r.action, 0);
      } else if (r.navLayer != 0xFF) {
        int cx = 0;
        int cz = 0;
        // Having strayed off the grid or into a blocked cell, the enemy carries out its pending
        // action at once instead of walking on towards the goal.
        if (!nav.cellCoordinates(r.navLayer, own.x, own.z, cx, cz) || nav.isBlocked(r.navLayer, cx, cz)) {
          (void)PersoCombatAction(n, r.action, 0);
        }
      }
      if (isTurn(turn)) startTurn(perso, r, turn, 0x425B7F);
      mode = 0;
      break;
    }
    case 13: {
      r.flags = F;
      int const p = perceive(r, own, t, target);
      turnWith(turnTowardTarget(perso, true), 0x425D7B);
      // Unlike other states this one calls enterAiState at the end of its animation even without a
      // change, which draws a new direction.
      if (animationFrames(r) > animatorFrame() + dt) mode = onChange(p != 0 ? 1 : 0);
      else mode = enterAiState(perso, r, p != 0 ? 1 : 0);  // the side step starts again
      break;
    }
    case 14: {
      int const turn = turnTowardGoal(perso, r, own);
      if (turn == 1) {
        r.state = 4;
        nav.releasePath(r.path);
        r.path = {};
      } else if (isTurn(turn)) {
        startTurn(perso, r, turn, 0x426073);
      }
      (void)perceive(r, own, t, target);
      mode = onChange(0);
      break;
    }
    case 15:
      if (r.flags & kCombatFlag) {
        mode = 0;
        break;
      }
      {
        bool const v = measureTarget(r, own, target);
        bool const c = r.navLayer != 0xFF && nav.lineIsClear(r.navLayer, t.cellX, t.cellZ, r.cellX, r.cellZ);
        // perceive is not used in this state, so it sets the alert itself and stays where it is.
        // Firing needs range, view and a clear line together, while being alerted is enough to
        // turn.
        if (((r.flags & kAlerted) || (v && c)) && t.health > 0) {
          r.flags |= kAlerted;
          turnWith(turnTowardTarget(perso, true), 0x4261F9);
          mode = r.fireRange > targetGeometry.distance && v && c ? 1 : 0;
        }
      }
      break;
    default:
      mode = 0;
      break;
  }

  useWeapon(perso, r, own, target, mode);

  if (r.flags & kStat37Bit8) {
    int const m = stat(n, 18, 0);
    // With stat 18 at 6, the step in which the sixth shot or strike is counted queues the reload
    // and starts the count again. A value of 0 or less switches this off.
    if (m > 0 && r.shotCount >= m) {
      r.turnRate = 0.0f;
      r.nextAnimation = pickAnimation(r, kReloadKind);
      r.shotCount = 0;
    }
  }

  if (r.nextAnimation != nullptr) {
    // The rate set up for the turn, or the zero of the reload, is put back after the call, so it
    // holds whatever playAiAnimation does to the field.
    float const turnRate = r.turnRate;
    playAiAnimation(perso, r, r.nextAnimation, 2);
    r.turnRate = turnRate;
    r.flags |= kOneShot;
  }
}

// Starts the crossing if the cell at the far end can be entered. The early returns change nothing,
// so the enemy stays in state 1 at the entrance and tries again on the next step.
void Shooter::crossIntoPassage(Perso& perso, CombatRecord& r, Pose const& own) {
  NavPassage const* passage = nav.passage(r.route);
  if (passage == nullptr) return;
  int const layer = passage->targetLayer;
  int const code = nav.cellCode(layer, passage->bx, passage->bz);
  if (code == -1) return;
  // The code packs x in the lower 16 bits and z in the upper: 0x00050003 is x = 3, z = 5.
  int const cx = code & 0xFFFF;
  int const cz = (code >> 16) & 0xFFFF;
  int const v = nav.cellValue(layer, cx, cz);
  if (v == 0 || v == 2 || v == 3 || v == 0x80) return;
  int const slot = persos.slotOf(perso);
  // Put exactly on the entrance, because crossPassage measures progress along the line from here
  // to the end.
  persos.placeModel(slot, {passage->ax, own.y, passage->az});
  poseChanged(slot);
  perso.position[0] = passage->ax;
  perso.position[2] = passage->az;
  r.state = 2;
  float const dx = passage->bx - passage->ax;
  float const dz = passage->bz - passage->az;
  // The 90 degrees match the heading convention: a passage towards -z gives -90 + 90 = 0, and one
  // towards +x gives 90.
  perso.angles[1] = static_cast<float>(std::atan2(dz, dx) * kPatrolToDegrees + 90.0);
  r.travel = std::sqrt(dx * dx + dz * dz);
  // The passage's end is marked ahead of it; that cell's door counts it
  // only once it stands there, after the crossing.
  leaveCell(r);
  holdCell(r, layer, cx, cz, v, false);
  if (cx != r.cellX || cz != r.cellZ) r.flags |= kCellChanged;
  r.cellX = cx;
  r.cellZ = cz;
}

void Shooter::crossPassage(Perso& perso, CombatRecord& r, Pose const& own) {
  NavPassage const* passage = nav.passage(r.route);
  if (passage == nullptr) return;
  int const slot = persos.slotOf(perso);
  float const ex = own.x - r.postX;
  float const ez = own.z - r.postZ;
  float const moved = std::sqrt(ex * ex + ez * ez);
  float const ax = passage->bx - passage->ax;
  float const az = passage->bz - passage->az;
  float const span = std::sqrt(ax * ax + az * az);
  // The height follows the slope of the passage. If it rises 10 over a ground length of 40, a step
  // of 4 lifts the enemy by 1 and takes 4 off the distance left. A passage without ground length
  // adds no height.
  float const dy = span > 0.0f ? (passage->by - passage->ay) / span * moved : 0.0f;
  persos.translateModel(slot, {0.0f, dy, 0.0f});
  perso.position[1] += dy;
  r.floorY += dy;
  r.travel -= moved;
  if (r.travel > 0.0f) return;
  r.state = 6;
  // At the end the position is set outright, which removes what the single steps added up in
  // error. The enemy then takes up the chase of state 6 on the new layer.
  float const floor = passage->by - r.bodyHeight;
  persos.placeModel(slot, {passage->bx, floor, passage->bz});
  poseChanged(slot);
  perso.position = {passage->bx, floor, passage->bz};
  int const layer = passage->targetLayer;
  r.navLayer = layer < 0 || layer > 0xFE ? 0xFF : static_cast<uint8_t>(layer);
  r.floorY = floor;
  // The end cell it marked ahead is given back; the advance takes it again
  // as the cell it stands on, door and all.
  leaveCell(r);
}

// Poses the character on a step without an attack. With a firearm and a target, combatStep does
// the animating while it lowers the weapon, so the plain sample is left to the other cases.
void Shooter::holdWeapon(Perso& perso, CombatRecord& r) {
  if (r.flags & kFrozen) return;
  bool const firearm = r.animationClass != nullptr && (r.animationClass->value & 1) != 0;
  if (firearm && record(r.target) != nullptr) {
    if (r.weapon != nullptr && r.fireCooldown <= 0.0f) r.fireCooldown = r.weapon->fireInterval;
    (void)combatStep(perso, r.target, false, r);
  } else if (perso.animator) {
    (void)perso.animator->sample(nullptr);
  }
}

// Carries out the mode: 0 holds the weapon, 1 shoots, 2 waits for a strike, 3 lets it land and 4
// advances the walk. Other values do nothing more. The state's own calls may have begun a
// one-shot, which then takes the whole step.
void Shooter::useWeapon(Perso& perso, CombatRecord& r, Pose const& own, Pose const& target, int mode) {
  int const n = persos.slotOf(perso);
  float const dt = updater.globals.dt;
  if (r.flags & kOneShot) {
    (void)advanceOneShot(perso, r, own, dt);
    return;
  }
  advanceAiAnimation(perso, r, own, dt);
  // One correction per step is enough as long as the heading leaves the range by less than a full
  // turn.
  if (perso.angles[1] > 360.0f) perso.angles[1] -= 360.0f;
  else if (perso.angles[1] < 0.0f) perso.angles[1] += 360.0f;
  uint32_t const F0 = r.flags;
  r.flags &= ~uint32_t{kShotThisStep};
  bool const allowed = (F0 & kCombatFlag) == 0;
  bool const hasTarget = record(r.target) != nullptr;
  // Used where an attack is not permitted: the enemy drops its alert under action 8 or, if not
  // scripted, asks for action 0, and lowers the weapon.
  auto lowered = [&] {
    if (r.action == 8) r.flags &= ~uint32_t{kAlerted | kShotThisStep};
    else if ((r.flags & kScripted) == 0) (void)PersoCombatAction(n, 0, 0);
    holdWeapon(perso, r);
  };
  auto sample = [&] {
    if (perso.animator) (void)perso.animator->sample(nullptr);
  };
  bool const fadingAimed = perso.animator && perso.animator->fading() && (F0 & kBlended);
  switch (mode) {
    case 0:
      holdWeapon(perso, r);
      break;
    case 1: {
      if (!allowed) {
        lowered();
        break;
      }
      if (r.flags & kFrozen) break;
      // The count is an integer and the result is cut towards zero, so 10 less a dt of 0.5 becomes
      // 9.
      r.attackCooldown = static_cast<int32_t>(static_cast<float>(r.attackCooldown) - dt);
      bool const firearm = r.animationClass != nullptr && (r.animationClass->value & 1) != 0;
      if (firearm) {
        if (r.weapon == nullptr) selectWeapon(perso, r, n);
        if (r.weapon != nullptr && hasTarget) {
          if (r.fireCooldown <= 0.0f) r.fireCooldown = r.weapon->fireInterval;
          // Only a 2 is a shot; the steps of raising and waiting return 1 and must not be counted
          // towards the reload.
          if (combatStep(perso, r.target, true, r) == 2) {
            r.flags |= kShotThisStep;
            ++r.shotCount;
          }
        } else if (hasTarget) {
          (void)combatStep(perso, r.target, false, r);
        } else {
          sample();
        }
        break;
      }
      if (r.attackCooldown <= 0) {
        // This kind fires nodes 0 and 1 at the target. Their pace comes from the node timers
        // checked in SpawnProjectile, as attackCooldown is not refilled here.
        if (r.kind == 12) {
          if (hasTarget) {
            Vec3 const aim{target.x, target.y, target.z};
            (void)SpawnProjectile(perso, 0, aim);
            (void)SpawnProjectile(perso, 1, aim);
          }
        } else if (fireWeapon(perso)) {
          r.flags |= kShotThisStep;
          r.attackCooldown = classCooldown(r);
          ++r.shotCount;
          if (hudEvent == 0) hudEvent = 1;
        }
      }
      sample();
      break;
    }
    case 2:
      if (fadingAimed || !allowed) {
        lowered();
        break;
      }
      r.attackCooldown = static_cast<int32_t>(static_cast<float>(r.attackCooldown) - dt);
      if (r.attackCooldown <= 0) {
        r.state = 10;
        r.attackCooldown = classCooldown(r);
      }
      sample();
      break;
    case 3: {
      if (fadingAimed || !allowed) {
        lowered();
        break;
      }
      sample();
      // One hit for each swing: kHitDone stays set until enterAiState clears it.
      if ((r.flags & kHitDone) || !hasTarget) break;
      float const reach = static_cast<float>(stat(n, 21, r.closeAttack) * 39);
      float const dx = target.x - own.x;
      float const dy = target.y - own.y;
      float const dz = target.z - own.z;
      // The reach is measured in all three axes, and a stat of 2 gives 78. The direction passed
      // with the damage has its height removed, so it is level.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < reach) {
        r.flags |= kHitDone;
        ++r.shotCount;
        (void)damageCharacter(r.target, stat(n, 22, r.closeAttack), {dx, 0.0f, dz});
      }
      break;
    }
    case 4:
      if (perso.animator && r.animation != nullptr && r.animation->bank != nullptr) {
        // The motion is not applied, since advanceAiAnimation has already run for this step.
        Vec3 motion{};
        perso.animator->advance(perso.animator->previousFrame, perso.animator->frame, motion);
      }
      break;
    default:
      break;
  }
}

}  // namespace zalvern::game
