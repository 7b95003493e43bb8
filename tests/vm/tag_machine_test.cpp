/*
 * Runs short hand-assembled scripts through the machine and checks the stack, the variables, the
 * context's state and the host calls they leave behind. The usual path is load, which puts a
 * script into a pool slot, then postEvent, which queues an event, then serviceContext, which turns
 * the event into a cursor and the running state, and last run, which executes until the script
 * ends, fails or has to wait. The start helper does all four with the start event. Machine and
 * host are shared by the scripts of one test, so loops free their contexts between cases.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "tests/vm/tag_machine_fixture.h"

namespace zalvern::vm {
namespace {

using testing::TagAssembler;

// One operator applied to two pushed values. A null error means that the run must succeed and
// leave expected as the only value on the stack; otherwise the message is compared and expected is
// not looked at.
struct BinaryCase {
  uint8_t opcode;
  int32_t second;  // pushed first
  int32_t top;     // pushed last
  int32_t expected;
  char const* error;
};

TEST_F(TagMachineTest, BinaryOperators) {
  // The value pushed last is the left operand: 0x20 on 5 then 3 gives 3 - 5 = -2, 0x22 on 2 then
  // -7 gives -7 / 2 = -3, cut towards zero, and 0x1A gives 1 for 5 then 3 because 3 < 5.
  // Arithmetic wraps at 32 bits, so INT_MAX + 1 is INT_MIN. INT_MIN / -1 has no 32-bit result and
  // must fail just like a division by zero. 0x25 and 0x26 are logical and yield 0 or 1: 2 and 3
  // give 1, where a bitwise and would give 2.
  BinaryCase const cases[] = {
      {0x1F, 2, 3, 5, nullptr},
      {0x1F, INT_MAX, 1, INT_MIN, nullptr},
      {0x20, 5, 3, -2, nullptr},
      {0x20, 1, INT_MIN, INT_MAX, nullptr},
      {0x21, 0x10000, 0x10000, 0, nullptr},
      {0x21, -3, 4, -12, nullptr},
      {0x22, 2, -7, -3, nullptr},
      {0x22, 0, 7, 0, "Tags: invalid division (the original crashes)"},
      {0x22, -1, INT_MIN, 0, "Tags: invalid division (the original crashes)"},
      {0x23, 0x0F, 0x3C, 0x0C, nullptr},
      {0x24, 0x0F, 0x30, 0x3F, nullptr},
      {0x25, 2, 3, 1, nullptr},
      {0x25, 0, 3, 0, nullptr},
      {0x26, 0, 3, 1, nullptr},
      {0x26, 0, 0, 0, nullptr},
      {0x19, 4, 4, 1, nullptr},
      {0x1A, 5, 3, 1, nullptr},
      {0x1A, -1, 3, 0, nullptr},
      {0x1B, -1, 3, 1, nullptr},
      {0x1C, 3, 3, 1, nullptr},
      {0x1D, 4, 3, 0, nullptr},
      {0x1E, 4, 3, 1, nullptr},
  };
  for (auto const& c : cases) {
    auto const result = start(program().pushInt(c.second).pushInt(c.top).op(c.opcode).end());
    if (c.error != nullptr) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
      // The context goes on behind the failing instruction at its next run.
      EXPECT_EQ(context->state, kTagRunning);
      EXPECT_TRUE(vm.run(*context).ok());
      EXPECT_EQ(context->state, kTagIdle);
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(top(), c.expected) << int(c.opcode) << " " << c.second << " " << c.top;
      // Both operands are popped and one result is pushed, so a depth of 2 or 3 here would mean a
      // leaked operand.
      EXPECT_EQ(context->top, 1);
    }
    vm.freeAllContexts();
  }
}

TEST_F(TagMachineTest, UnaryOperators) {
  // INT_MIN has no positive counterpart in 32 bits, so its negation wraps back to itself. 0x28 is
  // a logical not, which turns 7 into 0, while 0x29 flips the bits, which turns 0 into -1.
  struct {
    uint8_t opcode;
    int32_t value, expected;
  } const cases[] = {{0x27, 5, -5}, {0x27, INT_MIN, INT_MIN}, {0x28, 0, 1}, {0x28, 7, 0}, {0x29, 0, -1}};
  for (auto const& c : cases) {
    ASSERT_TRUE(start(program().pushInt(c.value).op(c.opcode).end()).ok());
    EXPECT_EQ(top(), c.expected);
    vm.freeAllContexts();
  }
  auto const empty = start(program().op(0x27).end());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "Tags: stack empty");
}

TEST_F(TagMachineTest, VariableInstructions) {
  // The start value that the chain of calculations on var3 below begins with: 10 + 3 = 13.
  host.variables[3] = 10;
  TagAssembler a = program();
  a.op(0x0D).v(1);              // var1 = 1
  a.op(0x0E).v(2).b(-128);      // var2 = -128
  a.op(0x10).v(4).d(100000);    // var4 = 100000
  a.op(0x0F).v(5).v(300);       // var5 = 300
  a.op(0x11).v(6).v(4);         // var6 = var4
  a.op(0x07).b(7).op(0x12).v(7);  // var7 = 7
  a.op(0x07).b(3).op(0x13).v(3);  // var3 = 13
  // The variable is the left operand and the popped value the right one: 13 - 4 = 9, 9 * 6 = 54,
  // 54 / 4 = 13 with the fraction cut, 13 & 6 = 4 (1101 and 0110), and 4 with 3 gives 7. Each step
  // works on the result of the one before, so a change to one line shifts all the later numbers.
  a.op(0x07).b(4).op(0x14).v(3);  // 9
  a.op(0x07).b(6).op(0x15).v(3);  // 54
  a.op(0x07).b(4).op(0x16).v(3);  // 13
  a.op(0x07).b(6).op(0x17).v(3);  // 4
  a.op(0x07).b(3).op(0x18).v(3);  // 7
  a.op(0x0A).v(3);                // push var3
  a.op(0x0C).v(1);                // var1 = 0
  a.end();
  ASSERT_TRUE(start(a).ok());
  EXPECT_EQ(host.variables[1], 0);
  EXPECT_EQ(host.variables[2], -128);
  EXPECT_EQ(host.variables[3], 7);
  EXPECT_EQ(host.variables[4], 100000);
  EXPECT_EQ(host.variables[5], 300);
  EXPECT_EQ(host.variables[6], 100000);
  EXPECT_EQ(host.variables[7], 7);
  EXPECT_EQ(top(), 7);
  // The stores and calculations each popped their operand, so just the push of var3 is left.
  EXPECT_EQ(context->top, 1);
}

TEST_F(TagMachineTest, VariableErrors) {
  // The state has variables 0 to 63, so 64 is the first number behind the table and -1 the first
  // before it. The division takes its divisor from the stack, here the 0 just pushed, and 0x12 has
  // no value to store.
  struct {
    TagAssembler program;
    char const* error;
  } const cases[] = {
      {program().op(0x0D).v(64).end(), "Tags: scenario variable 64 out of the state"},
      {program().op(0x0A).v(-1).end(), "Scenario state: variable -1 out of the table"},
      {program().op(0x07).b(0).op(0x16).v(1).end(), "Tags: invalid division (the original crashes)"},
      {program().op(0x12).v(1).end(), "Tags: stack empty"},
  };
  for (auto const& c : cases) {
    auto const result = start(c.program);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
    vm.freeAllContexts();
  }
}

TEST_F(TagMachineTest, StackLimits) {
  TagAssembler full = program();
  // Sixteen values fill the stack exactly, and that is still no error.
  for (int i = 0; i < 16; ++i) full.op(0x07).b(static_cast<int8_t>(i));
  full.end();
  ASSERT_TRUE(start(full).ok());
  EXPECT_EQ(context->top, 16);
  vm.freeAllContexts();

  TagAssembler over = program();
  // The seventeenth push has to fail without touching the sixteen values already there, which is
  // why the depth is checked again after the error.
  for (int i = 0; i < 17; ++i) over.op(0x07).b(1);
  over.end();
  auto const overflow = start(over);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error(), "Tags: stack full");
  EXPECT_EQ(context->top, 16);
  vm.freeAllContexts();

  auto const underflow = start(program().op(0x0B).end());
  ASSERT_FALSE(underflow.ok());
  EXPECT_EQ(underflow.error(), "Tags: stack empty");
  vm.freeAllContexts();

  // One value is there but the comparison needs two: a missing second operand is reported the same
  // way as a stack with nothing on it.
  auto const compare = start(program().op(0x07).b(1).op(0x19).end());
  ASSERT_FALSE(compare.ok());
  EXPECT_EQ(compare.error(), "Tags: stack empty");
}

TEST_F(TagMachineTest, ConditionalJumps) {
  for (int const value : {0, 5}) {
    for (uint8_t const opcode : {0x05, 0x06}) {
      TagAssembler a = program();
      a.pushInt(value).op(opcode).j("taken").op(0x0D).v(1).end().label("taken").op(0x0D).v(2).end();
      // Variables live in the host, not in the context, so freeing contexts does not reset them.
      // Without this line a 1 written by an earlier combination would still be there.
      host.variables = std::vector<int32_t>(64, 0);
      ASSERT_TRUE(start(a).ok());
      // 0x05 jumps on a value other than 0 and 0x06 on 0. With 5, 0x05 is taken and sets var2,
      // while 0x06 falls through and sets var1; with 0 it is the other way round.
      bool const taken = (value != 0) == (opcode == 0x05);
      EXPECT_EQ(host.variables[2], taken ? 1 : 0);
      EXPECT_EQ(host.variables[1], taken ? 0 : 1);
      EXPECT_EQ(context->top, 0);  // the condition is popped
      vm.freeAllContexts();
    }
  }
}

TEST_F(TagMachineTest, Switches) {
  // Each case jumps away when the top differs, and keeps the top.
  TagAssembler a = program();
  // 300 is 0x012C and its low byte 0x2C is 44, the number of the byte case below. That case must
  // still not match, because the whole value is compared and not its low byte; var1 staying 0
  // proves it.
  a.pushInt(300);
  a.op(0x2A).j("notByte").b(44);
  a.op(0x0D).v(1);
  a.label("notByte").op(0x2B).j("notShort").v(300);
  a.op(0x0D).v(2);
  a.label("notShort").op(0x2C).j("notInt").d(300);
  a.op(0x0D).v(3);
  a.label("notInt").end();
  ASSERT_TRUE(start(a).ok());
  EXPECT_EQ(host.variables[1], 0);
  EXPECT_EQ(host.variables[2], 1);
  EXPECT_EQ(host.variables[3], 1);
  // Three cases have looked at the value by now and none popped it, so a chain of cases needs a
  // single push.
  EXPECT_EQ(top(), 300);
  vm.freeAllContexts();

  // An empty stack fails even where the case would not match.
  TagAssembler empty = program();
  empty.op(0x2A).j("x").b(0).label("x").end();
  auto const result = start(empty);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Tags: stack empty");
}

TEST_F(TagMachineTest, IndirectOperands) {
  // Locals: a value operand 0x4000 | n reads locals[n]; a jump operand too.
  TagAssembler a = program();
  a.op(0x08).v(0x4001);  // push locals[1]
  a.op(0x04).jraw(0x4000);  // jump by locals[0]
  a.op(0x0D).v(1);
  a.label("after").end();
  // Loaded step by step instead of with start(), because the local table has to be filled after
  // the context exists and before its first instruction runs.
  context = load(a);
  context->hasLocals = true;
  // The distance counts from the end of the jump: the jump takes bytes 4 to 6, so 7 + 3 = 10, the
  // place of "after". The -7 in locals[1] is what the first instruction pushes.
  context->locals = {3, -7, 0};  // 3 bytes from the jump skips the 0x0D
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  auto const result = vm.run(*context);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(top(), -7);
  EXPECT_EQ(host.variables[1], 0);
  vm.freeAllContexts();

  // The table has three entries, 0 to 2, so 3 is the first index outside. Taking the 0x4000 bit
  // out of 0xC000 leaves 0x8000, which is -32768 as a signed 16-bit number, so the lower bound
  // needs its check as well.
  struct {
    bool locals;
    int16_t operand;
    char const* error;
  } const errors[] = {
      {true, 0x4003, "Tags: local variable 3 out of the table"},
      {false, 0x4000, "Tags: indirect reference without a local variable table"},
      {true, static_cast<int16_t>(0xC000), "Tags: local variable -32768 out of the table"},
  };
  for (auto const& e : errors) {
    context = load(program().op(0x08).v(e.operand).end());
    context->hasLocals = e.locals;
    vm.postEvent(*context, kTagEventStart);
    vm.serviceContext(*context);
    auto const failed = vm.run(*context);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), e.error);
    vm.freeAllContexts();
  }

  context = load(program().op(0x04).jraw(0x4000).end());
  context->hasLocals = true;
  // The jump ends at byte 4, so it aims at 4 + 100 = 104 in a script of 5 bytes. The distance is
  // known only from the local table, so this has to be caught while the script runs.
  context->locals = {100, 0, 0};
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  auto const outside = vm.run(*context);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "Tags: jump outside the script");
}

TEST_F(TagMachineTest, DecodingErrorRepeatsAtTheSamePlace) {
  std::vector<uint8_t> bad = {0x02, 0x99};
  scripts.push_back(bad);
  context = vm.allocateContext(0, scripts.back(), 1, 0, 0);
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  // A byte that does not decode has no known length, so the cursor stays on it and the second run
  // gives the same error. This differs from an instruction that decodes but fails, such as a
  // division by zero, which the next run continues behind.
  for (int i = 0; i < 2; ++i) {
    auto const result = vm.run(*context);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Tag bytecode: unknown opcode 0x99 at 1");
    EXPECT_EQ(context->cursor, 1u);
  }
}

TEST_F(TagMachineTest, BudgetErrorThenResumes) {
  // A loop through the local table (a short backward jump is a reference).
  TagAssembler a = program();
  // The push and the drop cancel out, so the stack never fills up and only the instruction budget
  // can end the loop.
  a.label("loop").op(0x07).b(1).op(0x0B).op(0x04).jraw(0x4000).end();
  context = load(a);
  context->hasLocals = true;
  // The jump takes bytes 4 to 6, so the distance counts from 7, and 7 - 6 = 1.
  context->locals = {-6, 0, 0};  // from the jump at 4 back to 1
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  auto const first = vm.run(*context, 1000);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "Tags: too many instructions without the script ending");
  EXPECT_EQ(context->state, kTagRunning);
  // The next run goes on from where the budget stopped it.
  context->locals[0] = 0;  // now the jump leaves the loop for the 0x03 at 7
  auto const second = vm.run(*context, 1000);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(context->state, kTagIdle);
}

TEST_F(TagMachineTest, EventQueue) {
  TagAssembler a = program();
  a.end().label("activation").end().label("leave").end();
  context = load(a, 1, a.at("activation"), a.at("leave"));
  EXPECT_TRUE(vm.postEvent(*context, kTagEventActivation));
  // An activation that is already queued refuses a second one, whereas the start event is queued
  // twice below.
  EXPECT_FALSE(vm.postEvent(*context, kTagEventActivation));
  EXPECT_TRUE(vm.postEvent(*context, kTagEventStart));
  EXPECT_TRUE(vm.postEvent(*context, kTagEventLeave));
  EXPECT_TRUE(vm.postEvent(*context, kTagEventStart));
  EXPECT_EQ(context->queueCount, 4);
  // The queue holds four events. True therefore does not prove that an event was queued; only
  // queueCount and the queue itself show that this fifth one is gone.
  EXPECT_TRUE(vm.postEvent(*context, kTagEventLeave));  // dropped silently
  EXPECT_EQ(context->queueCount, 4);
  EXPECT_EQ(context->queue[3], kTagEventStart);

  // The oldest event is taken first and chooses the entry: the activation starts at entry 2, and
  // the count falls from 4 to 3.
  vm.serviceContext(*context);
  EXPECT_EQ(context->currentEvent, kTagEventActivation);
  EXPECT_EQ(context->cursor, a.at("activation"));
  EXPECT_EQ(context->state, kTagRunning);
  EXPECT_EQ(context->queueCount, 3);
  // While the activation runs, another activation is refused.
  EXPECT_FALSE(vm.postEvent(*context, kTagEventActivation));
  // Not idle: servicing takes nothing.
  vm.serviceContext(*context);
  EXPECT_EQ(context->queueCount, 3);
  // The end of an activation block counts the pending blocks down, here from 1 to 0, and clears
  // the current event.
  vm.setPendingBlockEvents(1);
  ASSERT_TRUE(vm.run(*context).ok());
  EXPECT_EQ(vm.pendingBlockEvents(), 0);
  EXPECT_EQ(context->currentEvent, 0);
}

TEST_F(TagMachineTest, EntryZeroLeavesTheContextIdle) {
  // Entry 0 means that the script has no block for the event. The event is still taken from the
  // queue and recorded as the current one, but nothing starts to run.
  context = load(program().end(), 0, 0, 0);
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  EXPECT_EQ(context->state, kTagIdle);
  EXPECT_EQ(context->queueCount, 0);
  EXPECT_EQ(context->currentEvent, kTagEventStart);
}

TEST_F(TagMachineTest, FinishFreesTheContext) {
  context = load(program().end());
  TagContextRef const ref = vm.ref(context);
  vm.postEvent(*context, kTagEventFinish);
  // Servicing alone handles the finish event: it reports the slot to the host and frees the
  // context, with no call to run.
  vm.serviceContext(*context);
  EXPECT_EQ(host.finishedSlots, std::vector<int>{0});
  EXPECT_FALSE(vm.isLive(context));
  EXPECT_EQ(vm.resolve(ref), nullptr);
  // The reused slot is a new context: the old reference does not name it.
  TagContext* again = load(program().end());
  EXPECT_EQ(again, context);
  EXPECT_EQ(vm.resolve(ref), nullptr);
  EXPECT_EQ(vm.resolve(vm.ref(again)), again);
}

// A script run at once leaves the value on its stack's top and its place in
// the pool free; marked as run at once while it runs. One freed by its own
// host call, whose place another script took meanwhile, leaves that script
// alone.
TEST_F(TagMachineTest, RunAtOnceFreesItsContextByItsReference) {
  struct Case {
    char const* name;
    bool freesItself;  // its host call frees it and another script takes its place
    bool fails;        // its run ends in an error
  };
  for (Case const c : {Case{"runs to its end", false, false}, Case{"fails", false, true},
                       Case{"freed by its own host call", true, false}}) {
    SCOPED_TRACE(c.name);
    vm.freeAllContexts();
    host.calls.clear();
    TagContext* taker = nullptr;
    bool markedWhileRunning = false;
    host.answer = [&](TagHostCall const& call) -> Result<bool> {
      markedWhileRunning = call.context->runsAtOnce;
      if (c.freesItself) {
        // Freeing comes before loading so that the new script gets this very slot. A machine that
        // kept using the bare pointer after the call would then work on the wrong script.
        vm.freeContext(call.context);
        taker = load(program().end());
      }
      return false;
    };
    TagAssembler a = program();
    a.pushInt(7).op(TagOpcode::PlayTagPlayerTrack).v(3);
    // The 7 pushed first is the only value, so the first drop succeeds.
    if (c.fails) a.op(0x0B).op(0x0B);  // the second drop finds the stack empty
    // The 9 lies above the 7, so the result shows that the top is returned and not the first value
    // pushed.
    a.pushInt(9).end();
    context = load(a);
    ASSERT_NE(context, nullptr);
    // No event is posted here, so nothing else sets the cursor; 1 is the first byte after the
    // leading no-op.
    context->cursor = 1;
    TagImmediateRun const ran = vm.runAtOnce(*context);
    EXPECT_TRUE(markedWhileRunning);
    EXPECT_EQ(ran.run.ok(), !c.fails);
    if (c.freesItself) {
      ASSERT_NE(taker, nullptr);
      EXPECT_EQ(taker, context) << "the freed place, taken";
      EXPECT_TRUE(vm.isLive(taker)) << "the script that took the place stays";
      EXPECT_FALSE(taker->runsAtOnce);
      // The stack that held the 7 went with the freed context, and the value must not be read from
      // the new script's stack.
      EXPECT_EQ(ran.top, std::nullopt);
    } else {
      EXPECT_FALSE(vm.isLive(context));
      // A failed run stopped on an empty stack.
      EXPECT_EQ(ran.top, c.fails ? std::optional<int32_t>() : std::optional<int32_t>(9));
    }
  }
}

// The area gate names the context that took it: once that context is gone,
// a script that took its place in the pool is not taken for it.
TEST_F(TagMachineTest, TheAreaGateNamesTheContextThatTookIt) {
  context = load(program().end());
  vm.setTransitionSlot(context->slot);
  EXPECT_EQ(vm.transitionContext(), context);
  vm.freeContext(context);
  TagContext* taker = load(program().end());
  ASSERT_EQ(taker, context) << "the freed place, taken";
  // The stored slot number still equals that of the new script, so the number alone cannot tell
  // the two apart; transitionContext() has to.
  EXPECT_EQ(vm.transitionSlot(), taker->slot);
  EXPECT_EQ(vm.transitionContext(), nullptr);
  vm.setTransitionSlot(-1);
  EXPECT_EQ(vm.transitionContext(), nullptr);
}

TEST_F(TagMachineTest, PoolOfThirtyTwo) {
  for (int i = 0; i < kTagContextCount; ++i) {
    // Even slots go to owner 0 and odd ones to owner 1. Slots 3 and 5, marked below, are therefore
    // freed with owner 1, while slots 0, 2 and 4 stay.
    TagContext* c = load(program().end(), 1, 0, 0, static_cast<uint8_t>(i % 2));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slot, i);
    EXPECT_EQ(c->zoneTag, -1);
  }
  // A full pool gives null and does not push out a context that is in use.
  EXPECT_EQ(load(program().end()), nullptr);
  vm.setForeground(vm.context(3));
  vm.setEntryScriptSlot(5);
  vm.freeContextsOfOwner(0x101);  // the low byte: owner 1
  EXPECT_EQ(vm.foreground(), nullptr);
  // The marked entry script's context is gone: the mark with it.
  EXPECT_EQ(vm.entryScriptSlot(), 0xFF);
  EXPECT_NE(vm.context(0), nullptr);
  EXPECT_EQ(vm.context(1), nullptr);
  vm.setEntryScriptSlot(4);
  vm.freeContext(vm.context(2));
  EXPECT_EQ(vm.entryScriptSlot(), 4) << "another context's end leaves the mark";
  vm.freeAllContexts();
  // Slot 4 carried the mark this time, so freeing all contexts has to reset it to 0xFF, the value
  // for no slot.
  EXPECT_EQ(vm.context(0), nullptr);
  EXPECT_EQ(vm.entryScriptSlot(), 0xFF);
}

TEST_F(TagMachineTest, EndOfScriptBlock) {
  // Flag 0x08 reports the end to the host; event 1 releases the foreground.
  context = load(program().end());
  // The context sits in slot 0 but the mark names slot 5: the end of this block clears the mark
  // although it names another slot.
  vm.setEntryScriptSlot(5);
  vm.setForeground(context);
  vm.postEvent(*context, kTagEventStart);
  vm.serviceContext(*context);
  context->flags |= kTagFlagSceneRemoved;
  ASSERT_TRUE(vm.run(*context).ok());
  EXPECT_EQ(vm.entryScriptSlot(), 0xFF);
  EXPECT_EQ(vm.foreground(), nullptr);
  ASSERT_EQ(host.flaggedBlocks.size(), 1u);
  EXPECT_EQ(host.flaggedBlocks[0].second, 0x03);

  // The last watched activation reports its end once.
  TagAssembler a = program();
  a.end().label("act").end();
  TagContext* c = load(a, 1, a.at("act"));
  // With a count of 1 this activation is the last one. Its end tells the host and switches the
  // watch off, so a later block end is not reported again.
  vm.setPendingBlockEvents(1);
  vm.setBlockWatch(true);
  vm.postEvent(*c, kTagEventActivation);
  vm.serviceContext(*c);
  ASSERT_TRUE(vm.run(*c).ok());
  EXPECT_EQ(host.blockEndedCount, 1);
  EXPECT_FALSE(vm.blockWatch());
}

TEST_F(TagMachineTest, AreaGate) {
  TagAssembler a = program();
  a.op(0x07).b(1).op(0x2D).v(3).end();
  ASSERT_TRUE(start(program().end()).ok());  // slot 0 finished
  vm.freeAllContexts();

  // With the gate taken, the run stops in front of 0x2D: only the push counts as executed, the
  // host is not called and the context stays in the running state.
  vm.setTransitionSlot(0);
  auto const gated = start(a);
  ASSERT_TRUE(gated.ok());
  EXPECT_EQ(gated.value().code, TagRunResult::areaGate);
  EXPECT_EQ(gated.value().executed, 1u);
  EXPECT_EQ(context->state, kTagRunning);
  EXPECT_TRUE(host.calls.empty());
  vm.freeAllContexts();

  TagAssembler b = program();
  b.op(0x2F).v(1).v(2).v(3).end();
  auto const areas = start(b);
  ASSERT_TRUE(areas.ok());
  EXPECT_EQ(areas.value().code, TagRunResult::areaGate);
  EXPECT_EQ(context->state, kTagAtAreaGate);
  // 0x2F waits in a state of its own, unlike 0x2D above. Servicing puts the context back to
  // running so that the same instruction can be tried again.
  vm.serviceContext(*context);
  EXPECT_EQ(context->state, kTagRunning);

  // Without the gate, 0x2F asks the host; true executes it again next time.
  vm.setTransitionSlot(-1);
  int answers = 0;
  host.answer = [&](TagHostCall const& call) -> Result<bool> {
    EXPECT_EQ(call.callId, tagCallId(TagOpcode::HandleAreasTag));
    EXPECT_EQ(call.argCount, 3);
    EXPECT_EQ(call.args[2], 3);
    if (++answers == 1) call.context->state = kTagAtAreaGate;  // as the transition would
    return answers == 1;
  };
  ASSERT_TRUE(vm.run(*context).ok());
  // The first answer was true, so the cursor still stands on 0x2F at byte 1. The second answer is
  // false, which lets the script go on to its end, so the host is asked twice.
  EXPECT_EQ(context->cursor, 1u);
  vm.serviceContext(*context);
  ASSERT_TRUE(vm.run(*context).ok());
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(context->state, kTagIdle);
}

TEST_F(TagMachineTest, ReleaseOnLeaveWhileWaiting) {
  context = load(program().end());
  for (uint16_t const state : {kTagAtAreaGate, kTagWaitTransition, kTagRunning}) {
    context->state = state;
    // The context is reused for all three states, so the leave event of the pass before is cleared
    // from the queue first.
    context->queueCount = 0;
    host.calls.clear();
    // The release call is made inside postEvent, without servicing or running. A running context
    // gets no such call.
    vm.postEvent(*context, kTagEventLeave);
    ASSERT_EQ(host.calls.size(), state == kTagRunning ? 0u : 1u);
    if (!host.calls.empty()) {
      EXPECT_EQ(host.calls[0].callId, kTagReleaseCallId);
      EXPECT_EQ(host.calls[0].argCount, 0);
    }
  }
}

TEST_F(TagMachineTest, TransitionTimeOut) {
  // Stage 1 depends on the exit activation: with 7 the context times out and the host is told,
  // with -1 it goes back to running and the host hears nothing. Stages 5, 6 and 9 time out without
  // a notice.
  struct {
    int32_t stage, exitActivation;
    uint16_t expectedState;
    bool notified;
  } const cases[] = {
      {1, 7, kTagTimedOut, true}, {6, 7, kTagTimedOut, false}, {9, 7, kTagTimedOut, false},
      {5, 7, kTagTimedOut, false}, {1, -1, kTagRunning, false}, {6, -1, kTagTimedOut, false},
  };
  for (auto const& c : cases) {
    host.timeouts.clear();
    context = load(program().end());
    context->state = kTagWaitTransition;
    vm.transition().contextSlot = context->slot;
    // Each pass loads into the slot that the last one freed, so the slot number alone would also
    // fit the earlier context; the generation tells them apart.
    vm.transition().contextGeneration = context->generation;
    vm.transition().stage = c.stage;
    vm.transition().exitActivation = c.exitActivation;
    vm.transition().previousArea = 4;
    vm.transition().stageSince = 1000;
    // The limit must be exceeded, not just reached: 61000 - 1000 = 60000 still waits, and 61001
    // gives 60001 and ends it.
    host.now = 61000;  // exactly 60000: not yet
    vm.serviceContext(*context);
    EXPECT_EQ(context->state, kTagWaitTransition);
    host.now = 61001;
    vm.serviceContext(*context);
    EXPECT_EQ(context->state, c.expectedState) << c.stage << " " << c.exitActivation;
    EXPECT_EQ(host.timeouts.size(), c.notified ? 1u : 0u);
    if (c.notified) {
      // The 7 and the 4 are the exit activation and the previous area set above.
      EXPECT_EQ(host.timeouts[0], (std::array<int32_t, 4>{7, 4, 0, 1}));
    }
    // However the wait ends, the transition is given up: no slot holds it, the stage is 0 and its
    // time starts again from now.
    EXPECT_EQ(vm.transition().contextSlot, -1);
    EXPECT_EQ(vm.transition().stage, 0);
    EXPECT_EQ(vm.transition().stageSince, 61001u);
    vm.freeAllContexts();
  }
}

TEST_F(TagMachineTest, DialogueHoldsTheQueue) {
  context = load(program().end());
  vm.postEvent(*context, kTagEventStart);
  // While the host reports this state, servicing leaves the event in the queue instead of losing
  // it, and the context stays idle.
  host.state = 3;
  vm.serviceContext(*context);
  EXPECT_EQ(context->state, kTagIdle);
  EXPECT_EQ(context->queueCount, 1);
}

// Picks the upper bound each time, so that a test can know the result, and does not avoid the last
// pick. A range with low above high returns false and leaves last and out unchanged.
class FixedRandom : public TagRandomSource {
 public:
  bool pickDifferent(int32_t& last, int32_t low, int32_t high, int32_t& out) override {
    if (low > high) return false;
    out = last = high;
    return true;
  }
};

TEST_F(TagMachineTest, RandomPick) {
  TagAssembler a = program();
  // The operands are the lower bound 2, the upper bound 9 and the variable that takes the pick, 5.
  a.op(0x78).v(2).v(9).v(5).end();
  auto const none = start(a);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Tags: 0x78 without a random stream");
  vm.freeAllContexts();

  FixedRandom random;
  // The machine is given a pointer, so the source has to outlive the runs that use 0x78.
  vm.setRandom(&random);
  ASSERT_TRUE(start(a).ok());
  EXPECT_EQ(host.variables[5], 9);
  EXPECT_EQ(vm.lastRandomPick(), 9);
  vm.freeAllContexts();

  // The range from 4 to 3 is empty, so the source returns false and the machine has to turn that
  // into an error.
  auto const impossible = start(program().op(0x78).v(4).v(3).v(5).end());
  ASSERT_FALSE(impossible.ok());
  EXPECT_EQ(impossible.error(), "Tags: impossible pick (the original crashes or loops forever)");
}

}  // namespace
}  // namespace zalvern::vm
