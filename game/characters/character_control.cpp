/*
 * Walks a character through the move graph of a control file. Each step() polls the host's input
 * into a queue, lets the current move act, then either picks a following move from the queue or
 * the link, or plays the current one further. Changes of move go through advance(), which runs the
 * leave and entry effects, passes through transit moves and sets up animation or blend on the
 * animator. The file itself stays unchanged: links, link frames and blend lengths that vary at run
 * time live in moveStates. A successful start() has to come before step().
 */
#include "game/characters/character_control.h"

#include <algorithm>
#include <cmath>

namespace zalvern::game {
namespace {

// Move flags as the walk reads them.
constexpr uint32_t kChained = 0x1;
constexpr uint32_t kTransit = 0x2;
constexpr uint32_t kDuringBlend = 0x4;
constexpr uint32_t kScanQueue = 0x8;
constexpr uint32_t kModeCommand = 0x10;
constexpr uint32_t kRotationWindow = 0x40;
constexpr uint32_t kTranslationWindow = 0x80;
constexpr uint32_t kRotateOnLeave = 0x100;
constexpr uint32_t kMoveOnLeave = 0x200;
constexpr uint32_t kInputDrivenMove = 0x400;
constexpr uint32_t kStoreEntry = 0x800;
constexpr uint32_t kQueueOnlyAccepted = 0x1000;
constexpr uint32_t kOffersGlobals = 0x2000;
constexpr uint32_t kGlobal = 0x4000;
constexpr uint32_t kTransition = 0x8000;
constexpr uint32_t kProportionalLink = 0x10000;
constexpr uint32_t kFullBlend = 0x20000;
constexpr uint32_t kDropOwnInput = 0x40000;
constexpr uint32_t kExactInput = 0x80000;
constexpr uint32_t kPopOnEntry = 0x100000;
constexpr uint32_t kCommandEveryStep = 0x200000;
constexpr uint32_t kPopOnLeave = 0x400000;
constexpr uint32_t kPopAfterEntry = 0x800000;
constexpr uint32_t kResetOnEntry = 0x1000000;
constexpr uint32_t kResetOnLeave = 0x4000000;
constexpr uint32_t kDirectAfterTransition = 0x8000000;
constexpr uint32_t kClearLastInput = 0x10000000;
constexpr uint32_t kSingleQueue = 0x20000000;
constexpr uint32_t kLatches = 0x40000000;
constexpr uint32_t kBeforeEnd = 0x80000000;

constexpr uint32_t kInputBits = 0x7FFF;
// A condition word holds required inputs in its low 15 bits and forbidden ones from here upwards.
// 0x10001 needs input 0 and forbids input 1: the input 0x1 matches, 0x3 does not.
constexpr uint32_t kFirstNegation = 0x8000;
constexpr uint16_t kChildrenReversed = 0x20;

ControlHost::Vector scaledVector(std::array<float, 3> const& v, float a) { return {v[0] * a, v[1] * a, v[2] * a}; }

}  // namespace

// Gives the number of frames by which the step from p to f acts inside the window from s to e. For
// a window of 2 to 10, a step from 4 to 5.5 gives 1.5, and one from 9 to 12 gives 1, the part up
// to the end.
bool CharacterControl::windowAmount(float s, float e, float p, float f, float& amount) {
  if (p < f) {
    if (s <= p && f < e) amount = f - p;
    else if (p < e && e < f) amount = e - p;
    else return false;
    return true;
  }
  // The frame did not grow, so the animation began again at 1 and the count starts there: with a
  // window of 1 to 10, f = 3 gives 2. When f is already past the end, the whole window is due.
  if (s <= f && f < e) amount = f - 1.0f;
  else if (f >= e) amount = e - s;
  else return false;
  return true;
}

// Keeps pointers to the file and the animator, so both must outlive this object; without a host
// the built-in fallback takes its place. moveStates is one flat array over all groups, and
// groupStart_ holds the index at which each group begins.
CharacterControl::CharacterControl(formats::CtlFile const& file, CharacterAnimator& anim, ControlHost* controlHost)
    : ctl(&file), animator(&anim), host(controlHost != nullptr ? controlHost : &fallbackHost_) {
  for (std::size_t k = 0; k < kInputCount; ++k) inputMasks[k] = 1u << k;
  restartCounter = &ownRestartCounter;
  pollCounter = &ownPollCounter;
  groupStart_.reserve(file.groups.size());
  for (auto const& group : file.groups) {
    groupStart_.push_back(moveCount_);
    moveCount_ += group.moves.size();
  }
  moveStates.reserve(moveCount_);
  for (auto const& group : file.groups) {
    for (auto const& move : group.moves) moveStates.push_back({move.link, move.linkFrame(), move.blendFrames()});
  }
  // The callbacks capture this object's address and read motionMode_ when they run, so
  // updateAnimation has to set the mode before it calls the animator.
  motionCallback_ = [this](CharacterAnimator::Vec3 const& motion) {
    host->applyRootMotion(motion);
    if (motionMode_ == 1) host->detectHits();
  };
  combatCallback_ = [this] { host->updateCombat(); };
  combatAlwaysCallback_ = [this] { host->updateCombatAlways(); };
}

bool CharacterControl::contains(Ref r) const {
  return r.group >= 0 && static_cast<std::size_t>(r.group) < ctl->groups.size() && r.move >= 0 &&
         static_cast<std::size_t>(r.move) < ctl->groups[r.group].moves.size();
}

// Null stands for a move without a usable bank. The animator counts 0 frames for it and its
// setAnimation accepts it, but blendTo refuses it as a target.
CharacterAnimator::Bank const* CharacterControl::bankOf(Move const& move) const {
  if (move.bankIndex < 0 || static_cast<std::size_t>(move.bankIndex) >= ctl->banks.size()) return nullptr;
  return &ctl->banks[move.bankIndex];
}

bool CharacterControl::fail(std::string_view message) {
  lastError_ = message;
  return false;
}

// Translates the host's mask into the graph's input bits through inputMasks, exchanging the first
// two when kInputsSwapped is set. No input at all becomes kNoInput, while a mask with nothing but
// unmapped bits gives 0.
uint32_t CharacterControl::mapInput(uint32_t mask) const {
  uint32_t word = mask == 0 ? kNoInput : 0;
  bool const swapped = (flags & kInputsSwapped) != 0;
  for (std::size_t k = 0; k < kInputCount; ++k) {
    if ((mask & inputMasks[k]) == 0) continue;
    uint32_t bit = 1u << k;
    if (swapped && k < 2) bit = k == 0 ? 0x2 : 0x1;
    word |= bit;
  }
  return word;
}

bool CharacterControl::matches(Move const& move, uint32_t input) {
  if ((move.flags & kExactInput) != 0) return input == move.inputCondition();
  return matchesCondition(move.inputCondition(), input);
}

bool CharacterControl::matchesCondition(uint32_t condition, uint32_t input) {
  for (std::size_t k = 0; k < kInputCount; ++k) {
    if ((condition & (kFirstNegation << k)) != 0 && (input & (1u << k)) != 0) return false;
  }
  if ((condition & kInputBits & ~input) != 0) return false;
  if (condition == kAnyInput && input > 0x2000) return false;
  return true;
}

// A window of 0 to 0 is open at every frame. For 5 to 8, the step from 6 to 7 holds, as does one
// from 4 to 9 that jumps across the whole window; from 4 to 6 does not, because it began before
// the window and ended inside it.
bool CharacterControl::windowHolds(Move const& move) const {
  float const s = move.windowStart();
  float const e = move.windowEnd();
  if (s == 0.0f && e == 0.0f) return true;
  return frame >= s && prevFrame <= e && (prevFrame >= s || frame >= e);
}

// Looks through the children of `from` in their stored or reversed order, then, if the move offers
// them, through the global moves of the current group. The two requirements each ask for at least
// one of their flag bits and do not apply to global moves. An invalid Ref means that nothing
// matched.
CharacterControl::Ref CharacterControl::findMove(Ref from, uint32_t input, uint32_t requireA, uint32_t requireB,
                                                 bool checkWindow) const {
  if (!contains(from)) return {};
  Move const& parent = moveAt(from);
  bool const filtered = (flags & kLevelFilter) != 0;
  Ref remembered;
  uint16_t rememberedLevel = 0;
  // True when the candidate wins at once.
  auto consider = [&](Ref r, bool withRequirements) {
    Move const& k = moveAt(r);
    if (filtered && k.level() > level) return false;
    if (k.inputCondition() == 0) return false;
    if (withRequirements && requireA != kNoRequirement && (k.flags & requireA) == 0) return false;
    if (withRequirements && requireB != kNoRequirement && (k.flags & requireB) == 0) return false;
    if (checkWindow && !windowHolds(k)) return false;
    if (!matches(k, input)) return false;
    if (!filtered || k.level() == level) return true;
    // With the level filter, an exact level wins at once; otherwise the highest level below it is
    // kept, and the first one found wins a tie. At level 5, candidates of level 2, 4 and 3 give
    // the one of level 4.
    if (!remembered.valid() || rememberedLevel < k.level()) {
      remembered = r;
      rememberedLevel = k.level();
    }
    return false;
  };
  std::size_t const n = parent.children.size();
  bool const reversed = (parent.orderAndStep() & kChildrenReversed) != 0;
  auto const& moves = ctl->groups[from.group].moves;
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t const child = parent.children[reversed ? n - 1 - i : i];
    if (child >= moves.size()) continue;
    Ref const r{from.group, static_cast<int32_t>(child)};
    if (consider(r, true)) return r;
  }
  // A child of a lower level is preferred to any global move, even to one of the exact level.
  if (remembered.valid()) return remembered;
  if ((parent.flags & kOffersGlobals) != 0 && contains(current)) {
    auto const& group = ctl->groups[current.group].moves;
    for (std::size_t m = 0; m < group.size(); ++m) {
      if ((group[m].flags & kGlobal) == 0) continue;
      Ref const r{current.group, static_cast<int32_t>(m)};
      if (consider(r, false)) return r;
    }
  }
  return remembered;
}

void CharacterControl::popQueue() {
  if (queueCount <= 0) return;
  std::copy(queue.begin() + 1, queue.begin() + queueCount, queue.begin());
  --queueCount;
}

// An idle queue is not empty but holds one kNoInput entry, so moves that wait for no input can
// still be found. processInput replaces that entry when real input comes.
void CharacterControl::resetQueueToNoInput() {
  *pollCounter = 0;
  queueCount = 1;
  queue[0] = kNoInput;
}

// Cleared queue, no input, the input enabled again.
void CharacterControl::restartQueue() {
  queue.fill(0);
  resetQueueToNoInput();
  flags &= ~static_cast<uint32_t>(kInputDisabled);
  lastInput = kNoInput;
  resumeFrame = 1.0f;
}

void CharacterControl::resetQueue() {
  queue.fill(0);
  resetQueueToNoInput();
  lastInput = kNoInput;
  ++*restartCounter;
}

void CharacterControl::setInputEnabled(bool enabled) {
  if (enabled) flags &= ~static_cast<uint32_t>(kInputDisabled);
  else flags |= kInputDisabled;
  resetQueueToNoInput();
}

void CharacterControl::setInputHeld(bool held) {
  if (held) {
    flags |= kInputHeld;
    return;
  }
  flags &= ~static_cast<uint32_t>(kInputHeld);
  resetQueue();
}

// Replaces the whole queue. Ids beyond kQueueSize are dropped, and an empty list leaves the queue
// empty.
void CharacterControl::queueMoves(std::vector<int> const& ids, unsigned flagWord) {
  queueCount = static_cast<int32_t>(std::min(kQueueSize, ids.size()));
  for (int32_t i = 0; i < queueCount; ++i) queue[i] = flagWord | static_cast<uint32_t>(ids[i]);
}

// Applies when the current move links to a transition. The length is stored in that transition's
// run-time state, so it also holds for later entries.
bool CharacterControl::setLinkBlendFrames(unsigned short frames) {
  if (!contains(current)) return false;
  Ref const link = stateAt(current).link;
  if (!contains(link) || (moveAt(link).flags & kTransition) == 0) return false;
  stateAt(link).blendFrames = frames;
  return true;
}

// A slot of 0 is free. A condition already latched is not stored twice, and one that finds no free
// slot is dropped.
void CharacterControl::latch(uint32_t condition) {
  if (std::find(latched.begin(), latched.end(), condition) != latched.end()) return;
  auto empty = std::find(latched.begin(), latched.end(), 0u);
  if (empty != latched.end()) *empty = condition;
}

void CharacterControl::registerCommand(Move const& move) {
  std::string_view const command = move.modeCommand();
  if (command.empty() || command == "none" || suspended()) return;
  host->registerModeCommand(std::string(command));
}

bool CharacterControl::start(bool inputDriven) {
  frame = prevFrame = endFrame = 0.0f;
  lastInput = 0;
  queueCount = 0;
  latched.fill(0);
  current = previous = resume = Ref{};
  resumeFrame = 0.0f;
  comboCount = 0;
  combo = Ref{};
  lastError_ = {};
  if (inputDriven) flags |= kInputDriven;
  else flags &= ~static_cast<uint32_t>(kInputDriven);
  int32_t const group = ctl->startGroupIndex();
  if (group < 0) return false;
  restartQueue();
  Ref const entry = ctl->startMove(group);
  // An invalid `from` makes advance() skip the leave effects and follow transitions to the move
  // behind them, as there is no move to blend from.
  if (!entry.valid() || !advance(Ref{}, entry, 1.0f)) return false;
  startFrame = 1.0f;
  return true;
}

bool CharacterControl::startMoveGroup(int groupIndex) {
  restartQueue();
  Ref const entry = ctl->startMove(groupIndex);
  if (!entry.valid()) return false;
  uint32_t const entries = entries_;
  if (!advance(current, entry, 1.0f)) return false;
  // A blend out of a transition enters no move now: the step that ends the
  // blend enters the group's move, and its `previous` shows the change.
  if (entries_ != entries) groupStarted = current;
  return true;
}

// Answers once: the mark is cleared by asking, and makeCurrent clears it too when another move is
// entered.
bool CharacterControl::takeGroupStart() {
  bool const started = groupStarted.valid() && groupStarted == current;
  groupStarted = Ref{};
  return started;
}

bool CharacterControl::jumpTo(Ref target, float at, bool clearHistory) {
  // Transit moves cannot be stayed in, so the target is moved along their links. More hops than
  // there are moves means that the links form a circle. Passing through one also keeps the
  // history, whatever the caller asked for.
  for (std::size_t hops = 0; contains(target) && (moveAt(target).flags & kTransit) != 0; ++hops) {
    if (hops >= moveCount_) return fail(kCycleMessage);
    target = stateAt(target).link;
    clearHistory = false;
  }
  if (!contains(target)) return false;
  restartQueue();
  flags |= kJumped;
  if (clearHistory) current = previous = Ref{};
  Ref const old = current;
  if (!advance(current, target, at)) return false;
  // Set after advance() and guarded by kJumped, which makes the next step() keep this value
  // instead of overwriting it with the current move.
  previous = old;
  return true;
}

void CharacterControl::processInput(uint32_t word, uint32_t currentFlags) {
  uint32_t v = word;
  // A latched condition that the input still meets has its bits taken out, so holding the input
  // does not trigger it again. Once the input no longer meets it, the slot is freed.
  for (auto& entry : latched) {
    if (v == 0) break;
    if (entry == 0) continue;
    if (!matchesCondition(entry, v)) entry = 0;
    else v &= ~entry;
  }
  // Instant moves: each one that acts takes its condition's bits out of the
  // word; the search ends when a round takes nothing out.
  for (;;) {
    Ref const r = findMove(current, v, kTransit, kRotateOnLeave | kMoveOnLeave | kModeCommand, true);
    if (!r.valid()) break;
    Move const& m = moveAt(r);
    bool applied = false;
    if ((m.flags & kRotateOnLeave) != 0) {
      if (!suspended()) host->rotateByStep(m.rotation().values);
      applied = true;
    }
    if ((m.flags & kMoveOnLeave) != 0) {
      if (!suspended()) host->moveLocal(m.translation().values);
      applied = true;
    }
    if ((m.flags & kModeCommand) != 0 && (m.flags & kCommandEveryStep) != 0) {
      registerCommand(m);
      applied = true;
    }
    if ((m.flags & kClearLastInput) != 0) lastInput = 0;
    if ((m.flags & kPopOnEntry) != 0) popQueue();
    if ((m.flags & kResetOnEntry) != 0) resetQueueToNoInput();
    if ((m.flags & kLatches) != 0) latch(m.inputCondition());
    uint32_t const before = v;
    if (applied) v &= ~m.inputCondition();
    // Going on requires that a bit was removed: v = 0x5 with the condition 0x4 leaves 0x1 for the
    // next round. As the bits run out, the loop must end.
    if (!applied || v == before) break;
  }
  if (findMove(current, v, kNoRequirement, kNoRequirement, true).valid() || (currentFlags & kQueueOnlyAccepted) == 0) {
    uint32_t const q = v != 0 ? v : kNoInput;
    // An input that is held gives the same word on every poll and is queued once, until another
    // word or a reset of lastInput comes between.
    if (q == lastInput) return;
    lastInput = q;
    if (queueCount >= static_cast<int32_t>(kQueueSize)) return;
    // With kSingleQueue the first entry stays and the new word replaces all behind it, so at most
    // two are waiting. Otherwise a lone kNoInput entry gives way to the new word.
    if ((currentFlags & kSingleQueue) != 0 && queueCount > 1) queueCount = 1;
    else if (queueCount == 1 && (queue[0] & kNoInput) != 0) queueCount = 0;
    if (queueCount == 0 || queue[queueCount - 1] != q) queue[queueCount++] = q;
  }
}

void CharacterControl::poll(uint32_t currentFlags) {
  bool processedAny = false;
  uint32_t processed = 0;
  while ((flags & kInputDriven) != 0) {
    if ((flags & kMouseSteering) != 0) host->steerFromMouse();
    uint32_t const mask = host->nextInputMask();
    // The counter lies behind a pointer and keeps its value when a combo breaks off the loop, so
    // the limit covers polls across steps and not just one call.
    if (++*pollCounter > kPollLimit) {
      *pollCounter = 0;
      break;
    }
    uint32_t const w = mapInput(mask);
    if (!combo.valid()) {
      Ref const r = findMove(current, w, kNoRequirement, kNoRequirement, true);
      if (r.valid() && moveAt(r).comboPolls() != 0) {
        combo = r;
        comboCount = 1;
        comboStarted = true;
        // The poll that starts a combo is not queued. For the rest of this step comboStarted keeps
        // comboCount at 1; step() clears it, and counting begins with the next step.
        continue;
      }
    } else {
      if (!comboStarted) ++comboCount;
      if (comboCount > moveAt(combo).comboPolls()) {
        combo = Ref{};
        flags &= ~static_cast<uint32_t>(kComboReplaced);
        comboCount = 0;
      } else if ((flags & kComboReplaced) != 0 || queueCount == 0 || queue[queueCount - 1] == kNoInput ||
                 queue[queueCount - 1] == w) {
        break;
      } else {
        // During a combo the newest queue entry may be replaced once by a different word. After
        // that, polling stops early until the combo has run out.
        queue[queueCount - 1] = w;
        flags |= kComboReplaced;
      }
    }
    // Polling goes on while input is disabled or held, but the words are discarded, so nothing
    // reaches the queue.
    if ((flags & (kInputDisabled | kInputHeld)) != 0) continue;
    if (processedAny && w == processed) continue;
    processedAny = true;
    processed = w;
    processInput(w, currentFlags);
  }
}

void CharacterControl::currentMoveActs(Move const& move) {
  if ((move.flags & kModeCommand) != 0 && (move.flags & kCommandEveryStep) != 0) registerCommand(move);
  if (suspended()) return;
  float amount = 0.0f;
  if ((move.flags & kTranslationWindow) != 0 && move.hasTranslation()) {
    auto const t = move.translation();
    // The stored values are per frame: they are multiplied by the number of frames that this step
    // spent inside the window.
    if (windowAmount(t.start, t.end, prevFrame, frame, amount)) host->moveLocal(scaledVector(t.values, amount));
  }
  if ((move.flags & kRotationWindow) != 0 && move.hasRotation()) {
    auto const r = move.rotation();
    if (windowAmount(r.start, r.end, prevFrame, frame, amount)) host->rotate(scaledVector(r.values, amount));
  }
}

// One tick of the graph. The order matters: input is polled before the queue is searched, and the
// current move acts on its windows before a change can replace it. A false result means that no
// move is current or that advancing failed.
bool CharacterControl::step() {
  if (!contains(current)) return false;
  lastError_ = {};
  if ((flags & kJumped) != 0) flags &= ~static_cast<uint32_t>(kJumped);
  else previous = current;
  Move const& move = moveAt(current);
  uint32_t const c = move.flags;
  if ((flags & (kInputDisabled | kInputHeld)) != 0) resetQueueToNoInput();
  comboStarted = false;
  if ((flags & kInputDriven) != 0) poll(c);
  if ((flags & kBlendingOut) == 0) currentMoveActs(move);
  bool const ended = frame >= endFrame;
  if ((c & (kTransition | kChained)) != 0) {
    Ref const link = stateAt(current).link;
    if (queueCount > 0) {
      // Timing decides which moves may interrupt: during a blend those marked kDuringBlend, before
      // the end those marked kBeforeEnd, and at the end every matching move.
      uint32_t const required = (flags & kBlendingOut) != 0 ? kDuringBlend : ended ? kNoRequirement : kBeforeEnd;
      if ((c & kScanQueue) != 0) {
        while (queueCount > 0) {
          Ref const r = findMove(current, queue[0], required, kNoRequirement, false);
          if (r.valid()) {
            // The search ignored the window, so an entry whose move is not open yet stays queued
            // for a later step. Entries that match nothing are popped, and the next one is tried.
            if (windowHolds(moveAt(r)) && r != link) return advance(current, r, 1.0f);
            break;
          }
          popQueue();
        }
      } else {
        Ref const r = findMove(current, queue[0], required, kNoRequirement, true);
        // A match equal to the link is not taken here; at the end of the animation it is entered
        // below, starting from its link frame instead of frame 1.
        if (r.valid() && r != link) return advance(current, r, 1.0f);
      }
    }
    if (ended) {
      if ((flags & kBlendingOut) != 0) {
        // Copied and reset before the call, because advance() can start another blend and store a
        // new resumeFrame.
        float const at = resumeFrame;
        resumeFrame = 1.0f;
        return advance(current, resume, at);
      }
      // Tells advance() that a transition has run to its end, so the linked animation is set
      // directly instead of being blended into again.
      flags |= kContinuing;
      return advance(current, link, stateAt(current).linkFrame);
    }
  } else {
    if ((c & kInputDrivenMove) != 0 && queueCount > 0) {
      Ref const r = findMove(current, queue[0], kNoRequirement, kNoRequirement, true);
      if (r.valid()) return advance(current, r, 1.0f);
      // Forgets the input that led to this move. With lastInput cleared as well, the same input
      // can be queued anew while it is still held.
      if ((c & kDropOwnInput) != 0 && queue[0] == move.inputCondition()) {
        queueCount = 0;
        queue[0] = 0;
        lastInput = 0;
      }
    }
    // A plain move that nothing replaced starts again from frame 1. Entering itself raises
    // repeatCount.
    if (ended) return advance(current, current, 1.0f);
  }
  prevFrame = frame;
  if (suspended()) return true;
  frame = startFrame;
  return updateAnimation(prevFrame, false);
}

// Queue effects also happen while suspended; turning and moving the character do not.
void CharacterControl::leave(Move const& move) {
  if ((move.flags & kPopOnLeave) != 0) popQueue();
  if ((move.flags & kResetOnLeave) != 0) resetQueueToNoInput();
  if (suspended()) return;
  if ((move.flags & kRotateOnLeave) != 0) host->rotate(move.rotation().values);
  if ((move.flags & kMoveOnLeave) != 0) host->moveLocal(move.translation().values);
}

void CharacterControl::enter(Ref from, Ref to) {
  Move const& move = moveAt(to);
  if ((move.flags & kModeCommand) != 0) registerCommand(move);
  if ((move.flags & kClearLastInput) != 0) lastInput = 0;
  if ((move.flags & kPopOnEntry) != 0) popQueue();
  if ((move.flags & kResetOnEntry) != 0) resetQueueToNoInput();
  if ((move.flags & kLatches) != 0) latch(move.inputCondition());
  // The move links back to the one it was entered from, which lets a shared move return to
  // different callers.
  if ((move.flags & kStoreEntry) != 0) stateAt(to).link = from;
}

// Finds the move whose animation a blend should aim at. A broken link gives an invalid Ref without
// a message, a circle sets the error.
CharacterControl::Ref CharacterControl::firstPlainMove(Ref r) {
  for (std::size_t hops = 0; hops <= moveCount_; ++hops) {
    if (!contains(r)) return {};
    if ((moveAt(r).flags & (kTransition | kTransit)) == 0) return r;
    r = stateAt(r).link;
  }
  fail(kCycleMessage);
  return {};
}

// Enters `to` at frame x, coming from `from`, in three stages: pass through moves that are not
// stayed in, finish the old animation if it has run out, then set or blend the new one. x is
// replaced by the link frame of each move passed through.
bool CharacterControl::advance(Ref from, Ref to, float x) {
  if (!contains(to)) return false;
  bool const fromValid = contains(from);
  Move const* left = fromValid ? &moveAt(from) : nullptr;
  bool zeroMotion = false;
  // Every pass moves along one runtime link; more passes than moves is a cycle.
  for (std::size_t pass = 0;; ++pass) {
    if (pass > moveCount_) return fail(kCycleMessage);
    // Entry at a frame other than 1 suppresses the sideways root motion of the first update, which
    // would otherwise cover the skipped frames. Time carried over further down does not count as
    // such an entry.
    zeroMotion = x != 1.0f;
    repeatCount = from == to ? repeatCount + 1 : 0;
    if ((flags & (kInputDisabled | kInputHeld)) != 0) repeatCount = 0;
    if (!fromValid) {
      for (std::size_t hops = 0; (moveAt(to).flags & kTransition) != 0; ++hops) {
        if (hops >= moveCount_) return fail(kCycleMessage);
        to = stateAt(to).link;
        if (!contains(to)) return false;
      }
    } else if ((flags & kInTransit) == 0) {
      leave(*left);
    }
    enter(from, to);
    Move const& entered = moveAt(to);
    bool const transit = (entered.flags & kTransit) != 0;
    // Two transitions in a row are not blended one after the other; the second is passed through
    // like a transit move, and its link becomes the target.
    bool const transitionPair = fromValid && (left->flags & kTransition) != 0 && (entered.flags & kTransition) != 0;
    if (!transit && !transitionPair) break;
    x = stateAt(to).linkFrame;
    if (transit) flags |= kInTransit;
    to = stateAt(to).link;
    if (!contains(to)) return false;
  }
  flags &= ~static_cast<uint32_t>(kInTransit);
  Move const& target = moveAt(to);
  float const l = endFrame;
  float m = frame;
  bool finished = false;
  if (m > l || (exactFrameEnd && m == l)) {
    finished = true;
    if (fromValid && !suspended()) {
      bool const combatDriven = contains(current) && moveAt(current).moveParameter() == -1;
      if (!combatDriven) host->takeFireRequestAlways();
      CharacterAnimator::Vec3 motion{};
      if (!animator->finishAnimation(combatDriven, motion, combatAlwaysCallback_)) return false;
      if (!combatDriven) host->moveHorizontal(motion);
    }
    // Time past the end is carried into the new move. With an end of 11 and a frame of 12.5,
    // fmod(11.5, 10) gives 1.5, so x goes from 1 to 2.5. An end of 1 or less would make the
    // divisor zero or negative and carries nothing.
    float const e = l <= 1.0f ? 0.0f : std::fmod(m - 1.0f, l - 1.0f);
    x += e;
    m = l;
  }
  float limit = 0.0f;
  bool const leavingTransition = fromValid && (left->flags & kTransition) != 0;
  if (leavingTransition && ((flags & (kBlendingOut | kContinuing)) != 0 || (left->flags & kDirectAfterTransition) != 0)) {
    makeCurrent(to);
    if (!suspended()) {
      host->syncModelPosition();
      animator->setAnimation(bankOf(target), target.frameStep());
    }
    // Asked after setAnimation, since frameCount() divides by the frameStep stored there.
    limit = endFrame = static_cast<float>(animator->frameCount(bankOf(target)));
    if ((flags & kBlendingOut) != 0) flags &= ~static_cast<uint32_t>(kBlendingOut | kContinuing);
    else flags &= ~static_cast<uint32_t>(kContinuing);
  } else if (leavingTransition) {
    // A transition is being left before its end. The animator blends from its recorded pose, the
    // current move stays in place, and the target waits in resume until step() finds the blend
    // finished.
    Ref const a = (target.flags & (kTransition | kTransit)) != 0 ? firstPlainMove(to) : to;
    if (!a.valid()) return false;
    uint16_t const w = stateAt(from).blendFrames;
    float blend;
    if ((target.flags & kFullBlend) != 0) blend = w;
    else if (w < frame) blend = 1.0f;
    else blend = static_cast<float>(w) - std::trunc(frame) + 1.0f;
    if (!suspended() && !animator->blendTo(nullptr, m, bankOf(moveAt(a)), x, static_cast<uint32_t>(blend))) {
      return false;
    }
    endFrame = limit = blend;
    resumeFrame = x;
    resume = to;
    flags |= kBlendingOut;
    // The blend counts its own frames from 1; the target's starting frame has been saved in
    // resumeFrame.
    x = 1.0f;
  } else if ((target.flags & kTransition) != 0) {
    Ref const a = firstPlainMove(to);
    if (!a.valid()) return false;
    MoveState& state = stateAt(to);
    if ((target.flags & kProportionalLink) != 0 && contains(state.link) && l > 0.0f) {
      // The link frame keeps the left animation's proportion; an animation
      // of no frames leaves it as it was.
      float const n = static_cast<float>(animator->frameCount(bankOf(moveAt(state.link))));
      // Frame 6 of 12 with 20 linked frames and no offset gives 10. A result past the end wraps
      // once: 25 becomes 25 - 20 + 1 = 6.
      float const v = frame / l * n + target.linkFrameOffset();
      state.linkFrame = v > n ? v - n + 1.0f : v;
    }
    makeCurrent(to);
    // Without a move or bank to come from, the null source makes the animator fade from its
    // recorded pose.
    CharacterAnimator::Bank const* source = fromValid && left->bankIndex >= 0 ? bankOf(*left) : nullptr;
    if (!suspended() && !animator->blendTo(source, m, bankOf(moveAt(a)), state.linkFrame, state.blendFrames)) {
      return false;
    }
    // A transition lasts as long as its blend; step() follows its link once these frames have
    // passed.
    limit = endFrame = state.blendFrames;
    flags &= ~static_cast<uint32_t>(kContinuing);
  } else {
    makeCurrent(to);
    if (!suspended()) {
      host->syncModelPosition();
      animator->setAnimation(bankOf(target), target.frameStep());
    }
    limit = endFrame = static_cast<float>(animator->frameCount(bankOf(target)));
    flags &= ~static_cast<uint32_t>(kContinuing);
  }
  prevFrame = frame;
  if (!suspended()) {
    // After a finished move the new animation's frame 1 is the old one's
    // last: the step's time left over is carried from there, so that the
    // finished move's last key and the new one's first (the step into its
    // first frame) are not both taken in one step.
    if (finished && !animator->fading()) animator->previousFrame = 1.0f;
    frame = startFrame;
    // The carried time may exceed a short animation, so the frame is held at its end.
    if (!updateAnimation(std::min(limit, x), zeroMotion)) return false;
  }
  // Reads the current move, not the target: in a blend out of a transition the two differ, and the
  // target has not been entered yet.
  if ((moveAt(current).flags & kPopAfterEntry) != 0) popQueue();
  return true;
}

// entries_ grows with each entry, even into the same move, which is how startMoveGroup tells an
// entry from a pending blend.
void CharacterControl::makeCurrent(Ref to) {
  current = to;
  ++entries_;
  groupStarted = Ref{};
}

// Shows the frame `at` and leaves the following one in `frame`. The host's state picks the way: a
// duel state maps to an animator mode, a character that follows the graph gets root motion, and
// otherwise only the clock moves.
bool CharacterControl::updateAnimation(float at, bool zeroMotion) {
  int const duel = host->duelState();
  float next = frame;
  bool ok = false;
  if (duel != 0) {
    motionMode_ = duel == 1 ? 0 : duel == 2 ? 1 : 2;
    if (duel == 2) host->applyOpponentPose();
    ok = animator->advanceTo(at, zeroMotion, host->stepLength(), motionMode_, motionCallback_, next);
  } else if (host->followsMoveGraph()) {
    bool combatDriven = false;
    if (!host->dropFireInMode15()) {
      // A move parameter of -1 hands the animation to the host's combat callback: the animator
      // then samples nothing and the motion applied below is zero.
      combatDriven = contains(current) && moveAt(current).moveParameter() == -1;
      if (!combatDriven) host->takeFireRequest();
    }
    CharacterAnimator::Vec3 motion{};
    ok = animator->advanceWithRootMotion(at, zeroMotion, host->stepLength(), combatDriven, motion, next,
                                         combatCallback_);
    if (ok) host->applyRootMotion(motion);
  } else {
    ok = animator->advanceTo(at, zeroMotion, host->stepLength(), 0, noMotionCallback_, next);
  }
  // On failure `frame` keeps what the caller put there, which is startFrame.
  if (ok) frame = next;
  return ok;
}

}  // namespace zalvern::game
