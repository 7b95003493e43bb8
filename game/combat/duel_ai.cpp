/*
 * Drives one fighter by queueing lists of input words into its control, chosen by a profile of
 * percent chances, delays and action lists. aiStep is a state machine over aiAction: 104 walks in,
 * 108 presses, 105 follows an attack, 107 follows getting up, and 8, 9 and 10 wait for the next
 * decision time. makeDecision picks a waiting state, and the pick methods choose an attack list.
 * aiInputFlags lives in the duel and carries over from one step to the next.
 */
#include <vector>

#include "game/characters/perso_system.h"
#include "game/combat/duel.h"

namespace zalvern::game {

namespace {

// Input-word lists the AI queues.
std::vector<int> const kIdle{0x40000000};
std::vector<int> const kTwo{2, 2, 2, 2, 2};
std::vector<int> const kFour{4, 4, 4, 4, 4};
std::vector<int> const kEight{8, 8, 8, 8, 8};
// 72 is 64 + 8 and 136 is 128 + 8, so both lists contain the 8 of kEight.
std::vector<int> const kLowPress{72, 0x40000000};
std::vector<int> const kHighPress{136, 0x40000000};

// Each key belongs to one draw, so randomOverride can answer each decision separately.
constexpr uint32_t kWakeDelayKey = 0x4650E5;
constexpr uint32_t kWakeActionKey = 0x465128;
constexpr uint32_t kWalkInDecisionDelay = 0x464A2D;
constexpr uint32_t kWalkInDecisionChoice = 0x464A78;
constexpr uint32_t kPressKey = 0x46504F;
constexpr uint32_t kRecoverDecisionDelay = 0x464F7F;
constexpr uint32_t kRecoverDecisionChoice = 0x464FCA;
constexpr uint32_t kDecisionDelayKey = 0x464C18;
constexpr uint32_t kPressChanceKey = 0x464C34;
constexpr uint32_t kCloseChanceKey = 0x464CA1;
constexpr uint32_t kCloseActionKey = 0x464CD2;
constexpr uint32_t kFirstSectionKey = 0x46517B;
constexpr uint32_t kFirstActionKey = 0x4651D0;
constexpr uint32_t kSecondSectionKey = 0x465225;
constexpr uint32_t kSecondActionKey = 0x46527A;

// A section's chance in percent.
int chance(Duel::Profile const& profile, int section) {
  // Only the low byte counts: a value of 0x132 gives 50.
  return static_cast<int>(profile.slots[static_cast<size_t>(section)].value & 0xFF);
}

// Decision and wake delays of a profile, in milliseconds.
uint32_t delay(Duel::Profile const& profile, int index) { return static_cast<uint16_t>(profile.values[index]); }

}  // namespace

void Duel::queue(Participant& p, std::vector<int> const& words, unsigned flags) {
  Perso* perso = persoOf(p);
  if (perso != nullptr && perso->control) perso->control->queueMoves(words, flags);
}

// Draws one of the section's lists and queues it, cut to kQueueSize words. Returns false with no
// profile or an empty section, and then makes no draw, which also keeps the modulo off zero.
bool Duel::queueAction(Participant& s, int section, uint32_t key, unsigned flags) {
  if (s.profile == nullptr) return false;
  auto const& items = s.profile->slots[static_cast<size_t>(section)].items;
  if (items.empty()) return false;
  auto const& words = items[static_cast<size_t>(random(key)) % items.size()].actions;
  scratch_.clear();
  for (size_t i = 0; i < words.size() && i < CharacterControl::kQueueSize; ++i)
    scratch_.push_back(static_cast<int>(words[i]));
  queue(s, scratch_, flags);
  return true;
}

void Duel::setNextDecision(Participant& s, uint32_t key) {
  if (s.profile == nullptr) return;
  uint32_t const lo = delay(*s.profile, 0);
  uint32_t const hi = delay(*s.profile, 1);
  uint32_t offset = 0;
  // Equal bounds skip the draw, as the modulo would divide by zero. With bounds 500 and 800 a draw
  // of 1000 gives 1000 % 300 = 100, so the decision falls 600 ms after decisionTime; the upper
  // bound itself is not reached.
  if (lo != hi) offset = static_cast<uint32_t>(random(key)) % (hi - lo);
  s.nextDecisionTime = lo + s.decisionTime + offset;
}

void Duel::makeDecision(Participant& s, uint32_t delayKey, uint32_t choiceKey) {
  s.decisionTime = now();
  setNextDecision(s, delayKey);
  queue(s, kIdle, aiInputFlags);
  if (s.profile == nullptr) return;
  int const r = random(choiceKey) % 100;
  int const c8 = chance(*s.profile, 8);
  int const c9 = chance(*s.profile, 9);
  int const c10 = chance(*s.profile, 10);
  // The tests run from the widest range to the narrowest, each overwriting the last, so their
  // order matters. With chances 20, 30 and 40 the limits are 20, 50 and 90: r = 35 sets 10, then
  // 9, and stops there. At r = 95 aiAction keeps its value, so a state such as 104 decides again
  // on a later step.
  if (r <= c8 + c9 + c10) s.aiAction = 10;
  if (r <= c8 + c9) s.aiAction = 9;
  if (r <= c8) s.aiAction = 8;
}

// Walks three sections from first, adding up their chances. With first 4 and chances 30, 30 and
// 20, r = 45 passes 30, stays within 60 and picks section 5; r = 90 is beyond the sum of 80 and
// falls back to section 0.
void Duel::pickGroup(Participant& s, int first, uint32_t sectionKey, uint32_t actionKey) {
  if (s.profile == nullptr) return;
  int const r = random(sectionKey) % 100;
  int sum = 0;
  int section = 0;
  for (int i = first; i < first + 3; ++i) {
    sum += chance(*s.profile, i);
    if (r <= sum) {
      section = i;
      break;
    }
  }
  queueAction(s, section, actionKey, aiInputFlags);
}

void Duel::pickFirstGroup(Participant& s) { pickGroup(s, 4, kFirstSectionKey, kFirstActionKey); }

void Duel::pickSecondGroup(Participant& s) { pickGroup(s, 1, kSecondSectionKey, kSecondActionKey); }

void Duel::aiStep(int aiSlot) {
  if (fightIsOver) return;
  Perso const* player = persoOf(a);
  Participant& s = player != nullptr && aiSlot == player->controlSlot ? a : b;
  Participant& o = other(s);
  int const d = s.kind;

  if (d == kDown || d == kDownStill) {
    // A wakeTime of 0 means no wait is running, so the delay is drawn once per wait and not at
    // each step.
    if (s.wakeTime == 0) {
      s.wakeTime = now();
      uint32_t extra = 0;
      if (s.profile != nullptr) {
        uint32_t const lo = delay(*s.profile, 2);
        uint32_t const hi = delay(*s.profile, 3);
        if (lo != hi) extra = static_cast<uint32_t>(random(kWakeDelayKey)) % (hi - lo);
        s.wakeDeadline = lo + s.wakeTime + extra;
      } else {
        s.wakeDeadline = s.wakeTime;
      }
    } else if (timeMs && s.wakeDeadline < now()) {
      // Clearing both times lets the next fall draw a new delay. Action 107 leads to a fresh
      // decision once the fighter stands, crouches or is in kind 15.
      s.wakeTime = 0;
      s.wakeDeadline = 0;
      queueAction(s, 7, kWakeActionKey, 0);
      s.aiAction = 107;
    }
    return;
  }

  // Removes the bit the walk-in sets below, so it does not outlast the approach.
  aiInputFlags &= ~0x2u;
  if (fighterDistance > kWalkInDistance && d != kReachIn) {
    s.aiAction = 104;
    queue(s, kIdle, aiInputFlags);
    aiInputFlags = 2;
    queue(s, kTwo, 2);
    return;
  }
  // Reached once the fighter is near enough: the walk-in ends with a new decision.
  if (s.aiAction == 104) {
    makeDecision(s, kWalkInDecisionDelay, kWalkInDecisionChoice);
    return;
  }
  if (o.kind == kDown && (d == kStand || d == kCrouch)) {
    s.aiAction = 108;
    aiInputFlags = 8;
    queue(s, kIdle, 8);
    // An even choice: 50 to 99 takes the high list, 0 to 49 the low one.
    queue(s, random(kPressKey) % 100 > 49 ? kHighPress : kLowPress, 8);
    return;
  }
  if (s.aiAction == 108) {
    // The attack waits for the crouch; until then kEight is queued again at each step.
    if (d == kCrouch) {
      queue(s, kIdle, aiInputFlags);
      s.aiAction = 105;
      pickFirstGroup(s);
    } else {
      queue(s, kEight, aiInputFlags);
    }
    return;
  }
  if ((s.aiAction == 105 || s.aiAction == 107) && (d == kStand || d == kCrouch || d == kSpecial15)) {
    makeDecision(s, kRecoverDecisionDelay, kRecoverDecisionChoice);
    return;
  }
  if (s.aiAction != 8 && s.aiAction != 9 && s.aiAction != 10) return;
  uint32_t const time = now();

  // Both stand again after a guard, so the guard flags go and an answer is queued. There is no
  // return: a due decision may still follow, while action 105 ends the step before the guard code.
  if ((s.flags & kGuardReaction) != 0 && d == kStand && o.kind == kStand) {
    s.aiAction = 105;
    s.flags &= ~(kBlocks | kGuardReaction);
    pickSecondGroup(s);
  }
  if (s.nextDecisionTime < time) {
    s.flags &= ~kOpen;
    // Read before aiInputFlags changes below. With a chance of 70, draws of 71 to 99 press: from
    // idle that sets 108, while flags already set keep 105.
    bool const wasIdle = aiInputFlags == 0;
    s.aiAction = 105;
    s.decisionTime = time;
    setNextDecision(s, kDecisionDelayKey);
    int const m = random(kPressChanceKey);
    if (s.profile != nullptr && chance(*s.profile, 0) < m % 100) {
      if (wasIdle) s.aiAction = 108;
      aiInputFlags = 8;
    } else {
      aiInputFlags = 0;
    }
    if (fighterDistance < kCloseDistance && aiInputFlags == 0 && o.kind != kDown && o.kind != kDownStill &&
        s.profile != nullptr && random(kCloseChanceKey) % 100 < chance(*s.profile, 11)) {
      queueAction(s, 0, kCloseActionKey, aiInputFlags);
      return;
    }
    if (aiInputFlags == 8) pickFirstGroup(s);
    else pickSecondGroup(s);
    return;
  }
  if (s.aiAction != 9 || fighterDistance > kCloseDistance || (s.flags & kGuardReaction) != 0) return;
  // Set before the attack is examined, so the test above keeps this from running again until the
  // guard flags are cleared.
  s.flags |= kGuardReaction | kBlocks;
  queue(s, kIdle, 0);
  Perso const* pp = persoOf(o);
  if (pp == nullptr || !pp->ctlFile || !o.move.valid()) return;
  auto const& ogroups = pp->ctlFile->groups;
  if (static_cast<size_t>(o.move.group) >= ogroups.size() ||
      static_cast<size_t>(o.move.move) >= ogroups[static_cast<size_t>(o.move.group)].moves.size())
    return;
  Move const& attack = ogroups[static_cast<size_t>(o.move.group)].moves[static_cast<size_t>(o.move.move)];
  if (!attack.isAttack()) return;
  uint32_t g = 0;
  if (Perso const* sp = persoOf(s); sp != nullptr && sp->control) {
    if (Move const* own = sp->control->currentMove(); own != nullptr) g = own->guardBits;
  }
  uint32_t const t = attack.attackType();
  int const k = o.kind;
  // The idle word queued above is enough here, so nothing is added.
  if ((t & 0x4) != 0 && (g & 0x2) != 0) return;
  if ((g & 0x1) == 0 || (o.kindByte3 & 0x8) == 0) return;
  // Both lines can apply: type bits 0x4 and 0x2 with kind 32 queue kEight and then kFour.
  if ((t & 0x4) != 0 && (k == 16 || k == 32)) queue(s, kEight, 0);
  if ((t & 0x2) != 0 && k == 32) queue(s, kFour, 0);
}

}  // namespace zalvern::game
