/*
 * Executes Tag bytecode for contexts kept in a fixed pool, each with its script, value stack,
 * cursor and event queue. serviceContext turns the front event of an idle context into a cursor
 * and the running state; run then executes until the state changes, control goes back to the
 * caller or something fails. run handles plain instructions itself and leaves the rest to step,
 * which sends host instructions on to hostInstruction and leaves the text of a failure in error_.
 * runBlock walks the second entry through the same step with many effects held back. A host call
 * may free the calling context, so run and runBlock compare slot and generation after each step
 * before they touch it again.
 */
#include "vm/tag_vm.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace zalvern::vm {

namespace {

// Once a transition stage has lasted longer than this, one minute, serviceContext gives the
// transition up.
constexpr uint32_t kTransitionTimeoutMs = 60000;

// The sum is formed in unsigned arithmetic because signed overflow is undefined in C++: 2147483647
// + 1 gives -2147483648 here.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Also serves negation as wrapSub(0, t), where -2147483648 has no positive counterpart and comes
// back unchanged.
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Rules out the two int32_t divisions that C++ leaves undefined: by zero, and -2147483648 / -1,
// whose result 2147483648 does not fit.
bool divisionValid(int32_t a, int32_t b) {
  return b != 0 && !(a == std::numeric_limits<int32_t>::min() && b == -1);
}
constexpr char kInvalidDivision[] = "Tags: invalid division (the original crashes)";

}  // namespace

TagVm::TagVm(TagHost& host) : host_(host) {}

// ---- contexts ---------------------------------------------------------------

TagContext* TagVm::allocateContext(uint8_t ownerKind, std::span<uint8_t const> script, uint32_t entry1,
                                   uint32_t entry2, uint32_t entry3) {
  // Takes the lowest free slot. The old generation is read before the slot is overwritten and goes
  // back raised by one, so a ref to the slot's former context no longer matches: a ref with slot 3
  // and generation 7 is stale once slot 3 holds generation 8.
  for (int i = 0; i < kTagContextCount; ++i) {
    if (occupied_[i]) continue;
    uint32_t const generation = pool_[i].generation + 1;
    pool_[i] = TagContext{};
    TagContext& c = pool_[i];
    c.generation = generation;
    c.script = script;
    c.code = codeFor(script);
    c.entries = {entry1, entry2, entry3};
    c.slot = static_cast<uint8_t>(i);
    c.ownerKind = ownerKind;
    c.zoneTag = -1;
    occupied_[i] = true;
    return &c;
  }
  // The whole pool is occupied; callers must expect null.
  return nullptr;
}

void TagVm::freeContext(TagContext* context) {
  // Null, pointers from outside the pool and slots that are already free are ignored.
  if (!isLive(context)) return;
  if (foreground_ == context) foreground_ = nullptr;
  // The mark names a pool slot: it goes with the entry script's context, so
  // that a later script in that slot is not taken for it.
  if (entryScriptSlot_ == context->slot) entryScriptSlot_ = 0xFF;
  // The other fields stay as they are. The generation in particular must survive, because
  // allocateContext counts on from it.
  occupied_[context->slot] = false;
  context->code.reset();
}

void TagVm::freeContextsOfOwner(int kind) {
  // Just the low byte of kind counts, to match the stored uint8_t: 0x102 frees the contexts of
  // owner 2.
  uint8_t const owner = static_cast<uint8_t>(kind & 0xFF);
  for (int i = 0; i < kTagContextCount; ++i)
    if (occupied_[i] && pool_[i].ownerKind == owner) freeContext(&pool_[i]);
}

void TagVm::freeAllContexts() {
  // Slot generations are not touched here, so that refs handed out earlier do not match when the
  // slots are taken again.
  for (TagContext& c : pool_) c.code.reset();
  occupied_.fill(false);
  entryScriptSlot_ = 0xFF;
  foreground_ = nullptr;
}

void TagVm::resetForNewGame(uint32_t nowMs) {
  freeAllContexts();
  // Assigns a default TagVmPlay to that base of the machine; members declared in TagVm itself are
  // not reached by this line.
  static_cast<TagVmPlay&>(*this) = {};
  resetTransition(nowMs);
}

bool TagVm::isLive(TagContext const* context) const {
  if (context == nullptr) return false;
  // The address is compared with the pool before anything is read through it, so a foreign pointer
  // is not dereferenced. Generations play no part: an old pointer into a slot that has been taken
  // again counts as live, which is why code that must tell the two apart keeps a TagContextRef.
  for (int i = 0; i < kTagContextCount; ++i)
    if (context == &pool_[i]) return occupied_[i];
  return false;
}

TagContext* TagVm::context(int slot) {
  if (slot < 0 || slot >= kTagContextCount || !occupied_[slot]) return nullptr;
  return &pool_[slot];
}

TagContextRef TagVm::ref(TagContext const* context) const {
  // A ref can be held across host calls that may free the context: resolve gives the context back
  // while slot and generation still match, and null afterwards.
  if (!isLive(context)) return {};
  return {context->slot, context->generation};
}

TagContext* TagVm::resolve(TagContextRef ref) {
  if (ref.slot >= kTagContextCount || !live(ref.slot, ref.generation)) return nullptr;
  return &pool_[ref.slot];
}

void TagVm::resetTransition(uint32_t nowMs) {
  transition_ = TagTransition{};
  // Restarts the clock from which serviceContext measures the transition timeout.
  transition_.stageSince = nowMs;
}

// ---- events and service -----------------------------------------------------

bool TagVm::postEvent(TagContext& c, int event) {
  // A full queue drops the event and the answer is still true; false is given for a repeated
  // activation alone.
  if (c.queueCount < kTagQueueSize) {
    // One activation at a time: another is refused while one is queued or still running, which
    // lasts until endBlock clears currentEvent.
    if (event == kTagEventActivation) {
      // The scan covers the whole array, not just the first queueCount places. It relies on
      // serviceContext zeroing the last place after each shift, so that no stale event is matched.
      for (uint8_t const queued : c.queue)
        if (queued == kTagEventActivation) return false;
      if (c.currentEvent == kTagEventActivation) return false;
    }
    c.queue[c.queueCount++] = static_cast<uint8_t>(event);
  }
  // serviceContext takes events from idle contexts only, so a context held at the gate or in a
  // transition would not see the leave event in time. The host is therefore told at once, even
  // when the queue was full. The context is not used after the call.
  if (event == kTagEventLeave && (c.state == kTagAtAreaGate || c.state == kTagWaitTransition)) {
    TagHostCall call;
    call.callId = kTagReleaseCallId;
    call.context = &c;
    call.machine = this;
    (void)host_.hostCall(call);
  }
  return true;
}

// Does one thing per call at most: ends an overdue transition, lets a context on from the area
// gate, or takes one event off the queue. It executes no instructions; it only sets the state and
// cursor from which run goes on.
void TagVm::serviceContext(TagContext& c) {
  // The transition is timed out by the context that owns it. The generation keeps a later script
  // in the same slot from being taken for the owner.
  if (transition_.contextSlot == c.slot && transition_.contextGeneration == c.generation) {
    uint32_t const now = host_.nowMs();
    // Unsigned subtraction gives the right wait across a wrap of the clock: now 500 and stageSince
    // 4294967196 give 600. A stageSince ahead of now comes out negative and does not time out.
    int32_t const waited = static_cast<int32_t>(now - transition_.stageSince);
    if (waited > static_cast<int32_t>(kTransitionTimeoutMs)) {
      // A waiting context is set running first; the cases below may replace that with
      // kTagTimedOut.
      if (c.state == kTagWaitTransition) c.state = kTagRunning;
      int32_t const stage = transition_.stage;
      // Stages 5, 6 and 9 end in kTagTimedOut without a call to the host. In another stage, say 2,
      // an exit activation makes the host hear of it and the context time out too, while without
      // one (-1) the context keeps the state it has by now.
      if (transition_.exitActivation != -1 && stage != 5) {
        if (stage != 6 && stage != 9)
          host_.waitTimedOut(transition_.exitActivation, transition_.previousArea, ref(&c), 1);
        c.state = kTagTimedOut;
      } else if (stage == 5 || stage == 6 || stage == 9) {
        c.state = kTagTimedOut;
      }
      // Cleared only here, because the host call above still needs exitActivation and
      // previousArea.
      resetTransition(host_.nowMs());
      // The wait is over: the gate opens for every context again.
      if (transitionSlot_ == c.slot) setTransitionSlot(-1);
      return;
    }
  }
  // The timeout above is checked in engine state 3 as well; gates and queued events wait until
  // that state is over.
  if (host_.engineState() == 3) return;
  // run parks a context here with its cursor still on HandleAreasTag, so running again meets the
  // same instruction and the gate is tested anew.
  if (c.state == kTagAtAreaGate) {
    c.state = kTagRunning;
    return;
  }
  if (c.state != kTagIdle || c.queueCount == 0) return;

  int const event = c.queue[0];
  c.currentEvent = event;
  c.flags = 0;
  // The event number less one picks the entry: event 2 takes entries[1], the block that runBlock
  // walks. An entry of 0 leaves the context idle, yet the event is still taken off the queue
  // below.
  if (event >= kTagEventStart && event <= kTagEventLeave) {
    c.cursor = c.entries[static_cast<size_t>(event - 1)];
    if (c.cursor != 0) c.state = kTagRunning;
  } else if (event == kTagEventFinish) {
    // The host may free the context inside contextFinished, so it is looked up again by slot and
    // generation before it is freed here. The queue needs no shift, since it goes with the
    // context.
    TagContextRef const self{c.slot, c.generation};
    host_.contextFinished(c);
    if (TagContext* still = resolve(self)) freeContext(still);
    return;
  }
  for (int i = 0; i + 1 < kTagQueueSize; ++i) c.queue[i] = c.queue[i + 1];
  c.queue[kTagQueueSize - 1] = 0;
  --c.queueCount;
}

TagImmediateRun TagVm::runAtOnce(TagContext& c, uint32_t budget) {
  // The ref is taken before the run because the script's host calls may free the context. If it is
  // still there afterwards, its top value is copied out and the context is freed, even when the
  // run failed. An empty stack or a context already gone leaves top without a value.
  TagContextRef const self = ref(&c);
  c.runsAtOnce = true;
  c.state = kTagRunning;
  TagImmediateRun out{run(c, budget), std::nullopt};
  if (TagContext* still = resolve(self)) {
    if (still->top != 0) out.top = still->stack[static_cast<std::size_t>(still->top - 1)];
    freeContext(still);
  }
  return out;
}

void TagVm::endBlock(TagContext& c) {
  // The host hears of the end only if a watch is set and this was the last pending block. With 2
  // pending, the count falls to 1 and the watch is dropped without a call.
  int32_t const before = pendingBlockEvents_;
  --pendingBlockEvents_;
  if (blockWatch_) {
    if (before == 1) host_.blockEnded(c);
    blockWatch_ = false;
  }
  // From here on postEvent accepts another activation for this context.
  c.currentEvent = 0;
}

// ---- running ----------------------------------------------------------------

std::shared_ptr<TagCode const> TagVm::codeFor(std::span<uint8_t const> script) {
  // Contexts with the same script share one TagCode. The list holds weak pointers, so a code goes
  // away with its last user, and the search for a match clears out expired entries in the same
  // pass.
  std::shared_ptr<TagCode const> found;
  std::erase_if(codes_, [&](std::weak_ptr<TagCode const> const& weak) {
    std::shared_ptr<TagCode const> code = weak.lock();
    if (!code) return true;
    if (!found && code->sameAs(script)) found = std::move(code);
    return false;
  });
  if (found) return found;
  auto code = std::make_shared<TagCode const>(script);
  codes_.push_back(code);
  return code;
}

std::shared_ptr<TagCode const> const& TagVm::codeOf(TagContext& c) {
  // Looks the code up again when the context has none or its script is no longer the one the code
  // stands for. The returned reference is to the context's own pointer, which freeContext resets;
  // run and runBlock copy it for that reason.
  if (!c.code || !c.code->decodes(c.script)) [[unlikely]] c.code = codeFor(c.script);
  return c.code;
}

// Labels as values where the compiler has them (g++ and clang): each
// instruction body ends by jumping straight to the next one's.
#if defined(__GNUC__)
#define ZALVERN_TAG_GOTO 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#else
// Without such labels, run goes to its dispatch label before each instruction and step enters its
// switch from the top.
#define ZALVERN_TAG_GOTO 0
#endif

// The loop of every context. The plain machine instructions run in place
// while the stack and operands allow (no host involved, nothing to fail);
// everything else, and every failure, goes through step(), with the checks
// between instructions made again after it.
Result<TagRunResult> TagVm::run(TagContext& c, uint32_t budget) {
  TagRunResult result;
  // Copied out, since after a host call the context may be freed or its slot taken by another
  // script, and these two values are what tells.
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  // Held for the run: a host call that frees this context must not free the
  // code it is executing.
  std::shared_ptr<TagCode const> const held = codeOf(c);
  TagCode const& code = *held;
  // Indexed by byte position in the script, the same number as the cursor, so a stored jump target
  // can be used directly.
  TagCodeEntry const* const entries = code.entries();
  uint32_t const size = code.size();
  auto& stack = c.stack;
  uint32_t executed = 0;
  uint32_t cursor = 0;
  uint32_t top = 0;  // the context's stack top while instructions run in place
  TagCodeEntry const* e = nullptr;
  int32_t v = 0;

#if ZALVERN_TAG_GOTO
// Each body is a switch case and a label at once. In this variant control lands on the label and
// the head of the switch is passed over.
#define TAG_FAST(name) \
  case TagHandler::name: \
  fast_##name
#define TAG_DISPATCH() goto* fast[static_cast<size_t>(e->handler)]
  // Indexed by the handler's number, so the order must follow TagHandler. The assertion below
  // catches a missing entry but not two swapped ones. Handlers marked slow are left to step.
  static void* const fast[] = {
      &&fast_nop,     &&slow,          &&fast_jump,     &&fast_jumpIfTrue, &&fast_jumpIfFalse, &&fast_pushByte, &&fast_pushInt,
      &&fast_pushShort, &&slow,        &&fast_drop,     &&slow,            &&slow,             &&slow,
      &&slow,         &&slow,          &&fast_storeVariable, &&slow,       &&slow,             &&slow,
      &&slow,         &&slow,          &&slow,          &&fast_equal,      &&fast_less,        &&fast_greater,
      &&fast_lessOrEqual, &&fast_greaterOrEqual, &&fast_different, &&fast_add, &&fast_sub,     &&fast_mul,
      &&fast_div,     &&fast_bitAnd,   &&fast_bitOr,    &&fast_logicalAnd, &&fast_logicalOr,   &&fast_negate,
      &&fast_logicalNot, &&fast_complement, &&fast_caseLiteral, &&fast_caseShort, &&slow,      &&slow,
      &&slow,         &&slow,          &&sync,
  };
  static_assert(std::size(fast) == kTagHandlerCount);
#else
#define TAG_FAST(name) case TagHandler::name
#define TAG_DISPATCH() goto dispatch
#endif
  // Counts the instruction just run and goes on to the next.
#define TAG_NEXT()                                   \
  do {                                               \
    ++executed;                                      \
    if (executed >= budget) [[unlikely]] goto sync; \
    e = entries + cursor;                            \
    TAG_DISPATCH();                                  \
  } while (0)
// t is the top value and s the one below it, whose place the result takes: pushing 3, then 10,
// then running sub leaves 10 - 3 = 7. With fewer than two values nothing is changed here and step
// reports the failure.
#define TAG_BINARY(name, expression)             \
  TAG_FAST(name) : {                             \
    if (top < 2) [[unlikely]] goto slow;         \
    int32_t const t = stack[top - 1];            \
    int32_t const s = stack[top - 2];            \
    stack[top - 2] = (expression);               \
    --top;                                       \
    cursor += 1;                                 \
    TAG_NEXT();                                  \
  }
#define TAG_UNARY(name, expression)              \
  TAG_FAST(name) : {                             \
    if (top == 0) [[unlikely]] goto slow;        \
    int32_t const t = stack[top - 1];            \
    stack[top - 1] = (expression);               \
    cursor += 1;                                 \
    TAG_NEXT();                                  \
  }

  // Enters below sync: cursor and top are still 0 here and would overwrite the context's own
  // values.
  goto checks;

// Reached when the budget is used up or the cursor has left the script; the checks read the
// context, so the local cursor and top are written back first.
sync:
  c.cursor = cursor;
  c.top = static_cast<uint16_t>(top);
checks:
  // Between instructions, with the context's cursor up to date.
  if (c.state != kTagRunning) {
    // EndTagScriptBlock has already called endBlock and cleared currentEvent by now. This catches
    // an activation that went idle in another way, so that it too is taken off the pending count.
    if (c.state == kTagIdle && c.currentEvent == kTagEventActivation) endBlock(c);
    result.executed = executed;
    return result;
  }
  // Tested after the state, so a script that ends with its last allowed instruction still
  // succeeds.
  if (executed >= budget) return Failure{"Tags: too many instructions without the script ending"};
  if (c.cursor >= size) return Failure{"Tags: cursor outside the script"};
  cursor = c.cursor;
  top = c.top;
  e = entries + cursor;
  if (transitionSlot_ != -1) {
    auto const opcode = static_cast<TagOpcode>(e->opcode);
    // While the gate is closed these two stop the run before they execute, with the cursor still
    // on them. HandleAreasTag parks the context until serviceContext lets it on; SwitchTagArea
    // leaves it running, so the next run tries it again.
    if (opcode == TagOpcode::SwitchTagArea || opcode == TagOpcode::HandleAreasTag) {
      if (opcode == TagOpcode::HandleAreasTag) c.state = kTagAtAreaGate;
      result.code = TagRunResult::areaGate;
      result.executed = executed;
      return result;
    }
    goto slow;  // every instruction passes the gate check while a transition runs
  }
  TAG_DISPATCH();

slow:
  // step works on the context, not on the locals; the checks load them again afterwards.
  c.cursor = cursor;
  c.top = static_cast<uint16_t>(top);
  {
    Step const outcome = step(c, code, false);
    if (outcome == Step::failed) return Failure{std::move(error_)};
    ++executed;
    result.executed = executed;
    if (!live(slot, generation)) return result;  // freed by its own host call
    // Control goes back to the caller at once. step has already moved the cursor on, so the next
    // run does not load the dialogue again.
    if (outcome == Step::dialogue) {
      result.code = TagRunResult::dialogue;
      return result;
    }
  }
  goto checks;

#if !ZALVERN_TAG_GOTO
dispatch:
#endif
  // A body whose opcodes share one size moves on by that size as a constant,
  // so that finding the next instruction does not wait for a load.
  switch (e->handler) {
    TAG_FAST(nop) :
      cursor += e->length;
      TAG_NEXT();
    TAG_FAST(jump) :
      if ((e->indirect & 1) != 0) goto slow;
      // The stored target is an absolute position. Bit 0 of indirect marks an offset held in a
      // local, which step works out through jumpTarget.
      cursor = static_cast<uint32_t>(e->jumpTarget);
      TAG_NEXT();
    TAG_FAST(jumpIfTrue) :
      if ((e->indirect & 1) != 0 || top == 0) goto slow;
      // The value is popped whether or not the jump is taken. 3 is the size of the instruction:
      // the opcode and a two byte operand.
      cursor = stack[--top] != 0 ? static_cast<uint32_t>(e->jumpTarget) : cursor + 3;
      TAG_NEXT();
    TAG_FAST(jumpIfFalse) :
      if ((e->indirect & 1) != 0 || top == 0) goto slow;
      cursor = stack[--top] == 0 ? static_cast<uint32_t>(e->jumpTarget) : cursor + 3;
      TAG_NEXT();
    TAG_FAST(pushByte) :
      if (top >= kTagStackSize) goto slow;
      stack[top++] = e->operands[0];
      // One opcode byte plus the operand: 2 here, 5 for pushInt and 3 for pushShort.
      cursor += 2;
      TAG_NEXT();
    TAG_FAST(pushInt) :
      if (top >= kTagStackSize) goto slow;
      stack[top++] = e->operands[0];
      cursor += 5;
      TAG_NEXT();
    TAG_FAST(pushShort) :
      if (e->indirect != 0 || top >= kTagStackSize) goto slow;
      stack[top++] = e->operands[0];
      cursor += 3;
      TAG_NEXT();
    TAG_FAST(drop) :
      if (top == 0) goto slow;
      --top;
      cursor += 1;
      TAG_NEXT();
    TAG_FAST(storeVariable) :
      // A host call: the checks between instructions are made again after it.
      if (e->indirect != 0 || top == 0) goto slow;
      v = stack[--top];
      // Stored before the write, because the checks that follow take cursor and top from the
      // context again.
      c.top = static_cast<uint16_t>(top);
      c.cursor = cursor + 3;
      if (!writeVariable(e->operands[0], v)) return Failure{std::move(error_)};
      ++executed;
      result.executed = executed;
      if (!live(slot, generation)) return result;
      goto checks;
    TAG_BINARY(equal, int32_t{t == s})
    TAG_BINARY(less, int32_t{t < s})
    TAG_BINARY(greater, int32_t{t > s})
    TAG_BINARY(lessOrEqual, int32_t{t <= s})
    TAG_BINARY(greaterOrEqual, int32_t{t >= s})
    TAG_BINARY(different, int32_t{t != s})
    TAG_BINARY(add, wrapAdd(t, s))
    TAG_BINARY(sub, wrapSub(t, s))
    TAG_BINARY(mul, wrapMul(t, s))
    TAG_FAST(div) :
      if (top < 2 || !divisionValid(stack[top - 1], stack[top - 2])) goto slow;
      // The top is divided by the value below it and rounded toward zero: pushing 2 and then -7
      // leaves -3.
      stack[top - 2] = stack[top - 1] / stack[top - 2];
      --top;
      cursor += 1;
      TAG_NEXT();
    TAG_BINARY(bitAnd, t & s)
    TAG_BINARY(bitOr, t | s)
    TAG_BINARY(logicalAnd, int32_t{t != 0 && s != 0})
    TAG_BINARY(logicalOr, int32_t{t != 0 || s != 0})
    TAG_UNARY(negate, wrapSub(0, t))
    TAG_UNARY(logicalNot, t == 0 ? 1 : 0)
    TAG_UNARY(complement, ~t)
    TAG_FAST(caseLiteral) :
      if ((e->indirect & 1) != 0 || top == 0) goto slow;
      // The tested value stays on the stack so that a later case can compare it too. With 4 on
      // top, a case of 4 goes on with the next instruction and a case of 5 takes the jump.
      cursor = stack[top - 1] != e->operands[1] ? static_cast<uint32_t>(e->jumpTarget) : cursor + e->length;
      TAG_NEXT();
    TAG_FAST(caseShort) :
      if (e->indirect != 0 || top == 0) goto slow;
      cursor = stack[top - 1] != e->operands[1] ? static_cast<uint32_t>(e->jumpTarget) : cursor + 5;
      TAG_NEXT();
    // The bodies above move the cursor without a range check and rely on this handler: sync stores
    // the position and the checks report it as outside the script.
    case TagHandler::outside:
      goto sync;
    default:
      goto slow;
  }
#undef TAG_UNARY
#undef TAG_BINARY
#undef TAG_NEXT
#undef TAG_DISPATCH
#undef TAG_FAST
}

Result<int> TagVm::runBlock(TagContext& c, int mode, uint32_t budget) {
  // Walks the block at entries[1] and puts the cursor back on the way out, unless the context was
  // freed. The answer is 0 when the end opcode is reached and 1 when the walk stops early. Changes
  // that the steps make to the stack, flags or state are not undone.
  uint32_t const saved = c.cursor;
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  std::shared_ptr<TagCode const> const held = codeOf(c);
  TagCode const& code = *held;
  uint32_t position = c.entries[1];
  uint32_t executed = 0;
  while (position < code.size()) {
    auto const opcode = static_cast<TagOpcode>(code.at(position).opcode);
    if (opcode == TagOpcode::EndTagScriptBlock) {
      c.cursor = saved;
      return 0;
    }
    // Tested before each instruction, so the one that stops the walk is not executed. The flag for
    // mode 0 can come from an earlier host row in the same walk, as hostInstruction sets
    // flagsBefore even when it skips the call.
    if ((mode == 0 && (c.flags & kTagFlagForeground) != 0) ||
        (mode == 1 && opcode == TagOpcode::ReadTagSelectedObjectId)) {
      c.cursor = saved;
      return 1;
    }
    // Activation blocks run their jumps without their variable writes, so a
    // counting loop never ends; the budget stops it.
    if (executed >= budget) {
      c.cursor = saved;
      return Failure{"Tags: too many instructions in a block run (the original loops forever)"};
    }
    c.cursor = position;
    Step const outcome = step(c, code, true);
    ++executed;
    // The cursor is not restored here, since the slot may already belong to another script.
    if (!live(slot, generation)) return 1;  // freed by one of its host calls
    if (outcome == Step::failed) {
      c.cursor = saved;
      return Failure{std::move(error_)};
    }
    position = c.cursor;
  }
  c.cursor = saved;
  return Failure{"Tags: block leaves the script without 0x03"};
}

// ---- one instruction --------------------------------------------------------

bool TagVm::resolveLocal(TagContext const& c, int32_t value, int32_t& out) {
  if (!c.hasLocals) {
    error_ = "Tags: indirect reference without a local variable table";
    return false;
  }
  // Bit 0x4000 is stripped to get the index: 0x4001 names local 1. The int16_t cast keeps the
  // sign, so 0xFFFF becomes -16385 and is refused.
  int32_t const n = static_cast<int16_t>(value & ~0x4000);
  if (n < 0 || n > 2) {
    error_ = fmt::format("Tags: local variable {} out of the table", n);
    return false;
  }
  // Locals are read as signed 16 bit numbers: 0xFFFF gives -1.
  out = static_cast<int16_t>(c.locals[static_cast<size_t>(n)]);
  return true;
}

bool TagVm::jumpTarget(TagContext const& c, TagCodeEntry const& e, uint32_t position, int32_t& out) {
  if ((e.indirect & 1) == 0) [[likely]] {
    out = e.jumpTarget;
    return true;
  }
  int32_t offset = 0;
  if (!resolveLocal(c, e.operands[0], offset)) return false;
  // The offset counts from position + 3, for the longer case instructions too: -3 at position 10
  // gives 10, the instruction itself. The sum is formed in 64 bits so that it cannot wrap past the
  // range test.
  int64_t const target = int64_t{offset} + position + 3;
  if (target < 0 || static_cast<uint64_t>(target) >= c.script.size()) {
    error_ = "Tags: jump outside the script";
    return false;
  }
  out = static_cast<int32_t>(target);
  return true;
}

// Like the other bool helpers here, it leaves the message in error_ and answers false; step turns
// that into Step::failed and its caller moves the message into a Failure.
bool TagVm::push(TagContext& c, int32_t value) {
  if (c.top >= kTagStackSize) [[unlikely]] {
    error_ = "Tags: stack full";
    return false;
  }
  c.stack[c.top++] = value;
  return true;
}

bool TagVm::pop(TagContext& c, int32_t& out) {
  if (c.top == 0) [[unlikely]] {
    error_ = "Tags: stack empty";
    return false;
  }
  out = c.stack[--c.top];
  return true;
}

bool TagVm::readVariable(int index, int32_t& out) {
  Result<int32_t> value = host_.readVariable(index);
  if (!value.ok()) {
    error_ = value.error();
    return false;
  }
  out = value.value();
  return true;
}

bool TagVm::writeVariable(int index, int32_t value) {
  if (host_.writeVariable(index, value)) return true;
  error_ = fmt::format("Tags: scenario variable {} out of the state", index);
  return false;
}

// One instruction, dispatched on the handler of its position.
#if ZALVERN_TAG_GOTO
#define TAG_CASE(name) \
  case TagHandler::name: \
  on_##name
#else
#define TAG_CASE(name) case TagHandler::name
#endif

// Executes the instruction at the context's cursor. In block mode operands are still resolved and
// values popped, so that later jumps and cases find the stack as they expect, while variable
// writes and skippable host calls are left out. Of the instructions that write variables,
// assignVariable alone writes in both modes.
TagVm::Step TagVm::step(TagContext& c, TagCode const& code, bool blockMode) {
  uint32_t const position = c.cursor;
  if (position >= code.size()) [[unlikely]] {
    return fail(tagDecodeErrorMessage(TagDecodeError::positionOutside, code.bytes(), position));
  }
  TagCodeEntry const& e = code.at(position);
  if (e.handler == TagHandler::decodeError) [[unlikely]] return fail(code.errorAt(position));
  // Moved on before the instruction runs, so a jump just overwrites it and the body of areas has
  // to set it back to repeat itself.
  c.cursor = position + e.length;
  auto const& op = e.operands;
  // Operand k read through the local table when it names a local.
  auto const operand = [&](int k, int32_t& out) {
    // Bit k of indirect belongs to operand k: a value of 2 sends just the second operand to
    // resolveLocal.
    if ((e.indirect & (1u << k)) == 0) [[likely]] {
      out = op[static_cast<size_t>(k)];
      return true;
    }
    return resolveLocal(c, op[static_cast<size_t>(k)], out);
  };
  // Pops the top and the second value and pushes f(top, second).
  auto const binary = [&](auto f) {
    // A single value that is left counts as consumed, so the stack is empty after this failure.
    if (c.top < 2) [[unlikely]] {
      c.top = 0;
      return fail("Tags: stack empty");
    }
    int32_t const top = c.stack[c.top - 1];
    int32_t const second = c.stack[c.top - 2];
    // top is lowered first, so the result lands on the second value: with top 3 it goes to
    // stack[1].
    c.stack[--c.top - 1] = f(top, second);
    return Step::ok;
  };
  auto const unary = [&](auto f) {
    if (c.top == 0) [[unlikely]] return fail("Tags: stack empty");
    int32_t& top = c.stack[c.top - 1];
    top = f(top);
    return Step::ok;
  };
  // Pops a value and applies it to a scenario variable: v = f(v, popped).
  auto const variableOp = [&](auto f) {
    int32_t a = 0;
    int32_t p = 0;
    int32_t v = 0;
    if (!operand(0, a) || !pop(c, p)) return Step::failed;
    if (blockMode) return Step::ok;
    // The variable is the left operand: a variable of 10 and a popped 3 give 7 for variableSub.
    if (!readVariable(a, v)) return Step::failed;
    return writeVariable(a, f(v, p)) ? Step::ok : Step::failed;
  };
  auto const jumpIf = [&](bool when) {
    int32_t a = 0;
    int32_t v = 0;
    if (!jumpTarget(c, e, position, a) || !pop(c, v)) return Step::failed;
    if ((v != 0) == when) c.cursor = static_cast<uint32_t>(a);
    return Step::ok;
  };
  auto const caseOf = [&](int32_t caseValue) {
    if (c.top == 0) [[unlikely]] return fail("Tags: stack empty");
    int32_t a = 0;
    if (!jumpTarget(c, e, position, a)) return Step::failed;
    if (c.stack[c.top - 1] != caseValue) c.cursor = static_cast<uint32_t>(a);
    return Step::ok;
  };

  int32_t a = 0;
  int32_t b = 0;
  int32_t v = 0;
#if ZALVERN_TAG_GOTO
  // Ordered by handler number like the table in run, but here each handler has its own body.
  static void* const labels[] = {
      &&on_nop,           &&on_end,           &&on_jump,          &&on_jumpIfTrue,       &&on_jumpIfFalse,
      &&on_pushByte, &&on_pushInt, &&on_pushShort,     &&on_pushVariable,  &&on_drop,             &&on_clearVariable,
      &&on_setVariableOne, &&on_setVariableLiteral, &&on_setVariableShort, &&on_assignVariable,
      &&on_storeVariable, &&on_variableAdd,   &&on_variableSub,   &&on_variableMul,      &&on_variableDiv,
      &&on_variableAnd,   &&on_variableOr,    &&on_equal,         &&on_less,             &&on_greater,
      &&on_lessOrEqual,   &&on_greaterOrEqual, &&on_different,    &&on_add,              &&on_sub,
      &&on_mul,           &&on_div,           &&on_bitAnd,        &&on_bitOr,            &&on_logicalAnd,
      &&on_logicalOr,     &&on_negate,        &&on_logicalNot,    &&on_complement,       &&on_caseLiteral,
      &&on_caseShort,     &&on_areas,         &&on_random,        &&on_host,             &&on_decodeError,
      &&on_outside,
  };
  static_assert(std::size(labels) == kTagHandlerCount);
  goto* labels[static_cast<size_t>(e.handler)];
#endif
  switch (e.handler) {
    TAG_CASE(nop) :
      return Step::ok;
    TAG_CASE(end) :
      entryScriptSlot_ = 0xFF;
      // run sees the idle state at its next checks and returns. The cursor is set anew when
      // serviceContext takes the next event.
      c.state = kTagIdle;
      if ((c.flags & kTagFlagSceneRemoved) != 0) host_.flaggedBlockEnded(c.ownerKind, e.opcode, {});
      if (c.currentEvent == kTagEventStart) foreground_ = nullptr;
      else if (c.currentEvent == kTagEventActivation) endBlock(c);
      return Step::ok;
    TAG_CASE(jump) :
      if (!jumpTarget(c, e, position, a)) return Step::failed;
      c.cursor = static_cast<uint32_t>(a);
      return Step::ok;
    TAG_CASE(jumpIfTrue) :
      return jumpIf(true);
    TAG_CASE(jumpIfFalse) :
      return jumpIf(false);
    TAG_CASE(pushByte) :
    TAG_CASE(pushInt) :
      return push(c, op[0]) ? Step::ok : Step::failed;
    TAG_CASE(pushShort) :
      if (!operand(0, a) || !push(c, a)) return Step::failed;
      return Step::ok;
    TAG_CASE(pushVariable) :
      if (!operand(0, a) || !readVariable(a, v) || !push(c, v)) return Step::failed;
      return Step::ok;
    TAG_CASE(drop) :
      return pop(c, v) ? Step::ok : Step::failed;
    TAG_CASE(clearVariable) :
    TAG_CASE(setVariableOne) :
      if (!operand(0, a)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, e.handler == TagHandler::setVariableOne ? 1 : 0) ? Step::ok : Step::failed;
    TAG_CASE(setVariableLiteral) :
      if (!operand(0, a)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, op[1]) ? Step::ok : Step::failed;
    TAG_CASE(setVariableShort) :
      if (!operand(0, a) || !operand(1, b)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, b) ? Step::ok : Step::failed;
    TAG_CASE(assignVariable) :
      if (!operand(0, a) || !operand(1, b) || !readVariable(b, v) || !writeVariable(a, v)) return Step::failed;
      return Step::ok;
    TAG_CASE(storeVariable) :
      if (!operand(0, a) || !pop(c, v)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, v) ? Step::ok : Step::failed;
    TAG_CASE(variableAdd) :
      return variableOp(wrapAdd);
    TAG_CASE(variableSub) :
      return variableOp(wrapSub);
    TAG_CASE(variableMul) :
      return variableOp(wrapMul);
    TAG_CASE(variableDiv) : {
      // Not built on variableOp, because the division has to be tested between the read of the
      // variable and the write.
      int32_t p = 0;
      if (!operand(0, a) || !pop(c, p)) return Step::failed;
      if (blockMode) return Step::ok;
      if (!readVariable(a, v)) return Step::failed;
      if (!divisionValid(v, p)) return fail(kInvalidDivision);
      return writeVariable(a, v / p) ? Step::ok : Step::failed;
    }
    TAG_CASE(variableAnd) :
      return variableOp([](int32_t x, int32_t y) { return x & y; });
    TAG_CASE(variableOr) :
      return variableOp([](int32_t x, int32_t y) { return x | y; });
    TAG_CASE(equal) :
      return binary([](int32_t t, int32_t s) { return int32_t{t == s}; });
    TAG_CASE(less) :
      return binary([](int32_t t, int32_t s) { return int32_t{t < s}; });
    TAG_CASE(greater) :
      return binary([](int32_t t, int32_t s) { return int32_t{t > s}; });
    TAG_CASE(lessOrEqual) :
      return binary([](int32_t t, int32_t s) { return int32_t{t <= s}; });
    TAG_CASE(greaterOrEqual) :
      return binary([](int32_t t, int32_t s) { return int32_t{t >= s}; });
    TAG_CASE(different) :
      return binary([](int32_t t, int32_t s) { return int32_t{t != s}; });
    TAG_CASE(add) :
      return binary(wrapAdd);
    TAG_CASE(sub) :
      return binary(wrapSub);
    TAG_CASE(mul) :
      return binary(wrapMul);
    TAG_CASE(div) :
      if (c.top < 2) [[unlikely]] {
        c.top = 0;
        return fail("Tags: stack empty");
      }
      if (!divisionValid(c.stack[c.top - 1], c.stack[c.top - 2])) {
        // A refused division still consumes both operands.
        c.top = static_cast<uint16_t>(c.top - 2);
        return fail(kInvalidDivision);
      }
      return binary([](int32_t t, int32_t s) { return t / s; });
    TAG_CASE(bitAnd) :
      return binary([](int32_t t, int32_t s) { return t & s; });
    TAG_CASE(bitOr) :
      return binary([](int32_t t, int32_t s) { return t | s; });
    TAG_CASE(logicalAnd) :
      return binary([](int32_t t, int32_t s) { return int32_t{t != 0 && s != 0}; });
    TAG_CASE(logicalOr) :
      return binary([](int32_t t, int32_t s) { return int32_t{t != 0 || s != 0}; });
    TAG_CASE(negate) :
      return unary([](int32_t t) { return wrapSub(0, t); });
    TAG_CASE(logicalNot) :
      return unary([](int32_t t) { return t == 0 ? 1 : 0; });
    TAG_CASE(complement) :
      return unary([](int32_t t) { return ~t; });
    TAG_CASE(caseLiteral) :
      return caseOf(op[1]);
    TAG_CASE(caseShort) :
      if (c.top == 0) [[unlikely]] return fail("Tags: stack empty");
      if (!operand(1, b)) return Step::failed;
      return caseOf(b);
    TAG_CASE(areas) : {
      TagHostCall call;
      call.callId = tagCallId(TagOpcode::HandleAreasTag);
      call.context = &c;
      call.machine = this;
      call.argCount = 3;
      for (int i = 0; i < 3; ++i)
        if (!operand(i, call.args[static_cast<size_t>(i)])) return Step::failed;
      if (blockMode) return Step::ok;
      uint8_t const slot = c.slot;
      uint32_t const generation = c.generation;
      Result<bool> answer = host_.hostCall(call);
      if (!answer.ok()) return fail(answer.error());
      // A true answer puts the cursor back on this instruction, so it is executed again until the
      // host answers false; in run each repeat counts against the budget.
      if (answer.value() && live(slot, generation)) c.cursor = position;
      return Step::ok;
    }
    TAG_CASE(random) : {
      int32_t low = 0;
      int32_t high = 0;
      if (!operand(0, low) || !operand(1, high) || !operand(2, a)) return Step::failed;
      if (blockMode) return Step::ok;
      if (random_ == nullptr) return fail("Tags: 0x78 without a random stream");
      int32_t pick = 0;
      // The last pick is kept in the machine rather than in the context, so scripts share it.
      if (!random_->pickDifferent(lastRandomPick_, low, high, pick))
        return fail("Tags: impossible pick (the original crashes or loops forever)");
      return writeVariable(a, pick) ? Step::ok : Step::failed;
    }
    TAG_CASE(host) :
      return hostInstruction(c, e, blockMode);
    TAG_CASE(decodeError) :
      break;
    TAG_CASE(outside) :
      return fail(tagDecodeErrorMessage(TagDecodeError::positionOutside, code.bytes(), position));
  }
  return fail(code.errorAt(position));
}

#if ZALVERN_TAG_GOTO
#pragma GCC diagnostic pop
#endif
#undef TAG_CASE
#undef ZALVERN_TAG_GOTO

TagVm::Step TagVm::hostInstruction(TagContext& c, TagCodeEntry const& e, bool blockMode) {
  // The row is used below without a test for null, so an opcode given the host handler must have
  // its row in TagHostOpcodeTable.
  TagHostOpcodeRow const* row = findTagHostOpcode(e.opcode);
  TagOperandLayout const& layout = TagOperandLayouts[e.opcode];
  auto const opcode = static_cast<TagOpcode>(e.opcode);
  TagHostCall call;
  call.callId = e.opcode;
  call.context = &c;
  call.machine = this;
  call.argCount = layout.count;
  // Locals are replaced by their values, so the host receives plain numbers. A bad reference fails
  // here, before flags or state have changed.
  for (int i = 0; i < layout.count; ++i) {
    int32_t const value = e.operands[static_cast<size_t>(i)];
    int32_t& arg = call.args[static_cast<size_t>(i)];
    if ((e.indirect & (1u << i)) == 0) arg = value;
    else if (!resolveLocal(c, value, arg)) return Step::failed;
  }
  bool const startsDialogue = opcode == TagOpcode::LoadTagDialog;
  // Set even when the call is skipped below, because runBlock in mode 0 looks at the flags to
  // decide whether to stop.
  c.flags |= row->flagsBefore;
  if (blockMode && row->skipInBlockRun != 0) return startsDialogue ? Step::dialogue : Step::ok;
  // This opcode takes its state before the call, so a state that the host sets meanwhile is kept.
  // Its row must hold a real state, as -1 would turn into 65535 here.
  if (opcode == TagOpcode::ShowTagI2DBitmap) {
    c.state = static_cast<uint16_t>(row->stateAfter);
    if (call.args[0] == 29) foreground_ = &c;
  }
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  Result<bool> answer = host_.hostCall(call);
  if (!answer.ok()) return fail(answer.error());
  // The call may have freed the calling context (an unloaded linked scene).
  if (live(slot, generation)) {
    c.flags |= row->flagsAfter;
    // A row state of 0 or more replaces whatever the host set during the call; -1 keeps it.
    if (row->stateAfter >= 0 && opcode != TagOpcode::ShowTagI2DBitmap) c.state = static_cast<uint16_t>(row->stateAfter);
  }
  return startsDialogue ? Step::dialogue : Step::ok;
}

}  // namespace zalvern::vm
