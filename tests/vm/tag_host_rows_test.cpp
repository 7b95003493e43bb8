#include <gtest/gtest.h>

#include "tests/vm/tag_machine_fixture.h"

namespace zalvern::vm {
namespace {

using testing::TagAssembler;

// One host instruction with operands 1, 2, 3, 4 in its own script.
TagAssembler hostProgram(TagOpcodeRow const& row) {
  TagAssembler a;
  a.op(0x02).op(row.opcode);
  int16_t n = 1;
  for (char const letter : row.operands) {
    switch (letter) {
      case 'b': a.b(static_cast<int8_t>(n)); break;
      case 'd': a.d(n); break;
      default: a.w(n); break;
    }
    ++n;
  }
  return a.end();
}

TEST_F(TagMachineTest, EveryHostRowFlagsAndStateAfter) {
  for (TagHostOpcodeRow const& row : TagHostOpcodeTable) {
    TagOpcodeRow const& opcode = tagOpcodeRow(row.opcode);
    host.calls.clear();
    uint8_t flagsSeen = 0;
    uint16_t stateSeen = 0;
    host.answer = [&](TagHostCall const& call) -> Result<bool> {
      flagsSeen = call.context->flags;
      stateSeen = call.context->state;
      return true;
    };
    auto const result = start(hostProgram(opcode));
    ASSERT_TRUE(result.ok()) << opcode.name << ": " << result.error();
    ASSERT_EQ(host.calls.size(), 1u) << opcode.name;
    TagHostCall const& call = host.calls[0];
    EXPECT_EQ(call.callId, row.opcode);
    EXPECT_EQ(call.argCount, opcode.operands.size());
    for (int i = 0; i < call.argCount; ++i) EXPECT_EQ(call.args[static_cast<size_t>(i)], i + 1) << opcode.name;
    EXPECT_EQ(flagsSeen, row.flagsBefore) << opcode.name;
    EXPECT_EQ(context->flags, row.flagsBefore | row.flagsAfter) << opcode.name;
    if (row.opcode == static_cast<uint8_t>(TagOpcode::ShowTagI2DBitmap)) {
      EXPECT_EQ(stateSeen, kTagWaitScreen);
      EXPECT_EQ(context->state, kTagWaitScreen);
    } else if (row.stateAfter >= 0) {
      EXPECT_EQ(stateSeen, kTagRunning);
      EXPECT_EQ(context->state, row.stateAfter) << opcode.name;
    } else if (row.opcode == static_cast<uint8_t>(TagOpcode::LoadTagDialog)) {
      EXPECT_EQ(result.value().code, TagRunResult::dialogue);
      EXPECT_EQ(context->state, kTagRunning);
    } else {
      EXPECT_EQ(context->state, kTagIdle) << opcode.name;  // ran on to the 0x03
    }
    vm.freeAllContexts();
  }
}

TEST_F(TagMachineTest, HostErrorLeavesFlagsAfterUnset) {
  host.answer = [](TagHostCall const&) -> Result<bool> { return Failure{"World: zone 9 outside the scenario state"}; };
  auto const result = start(hostProgram(tagOpcodeRow(0x3A)));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "World: zone 9 outside the scenario state");
  EXPECT_EQ(context->flags, 0x10);
  EXPECT_EQ(context->state, kTagRunning);
}

TEST_F(TagMachineTest, BitmapScreenTwentyNineTakesTheForeground) {
  TagAssembler a;
  a.op(0x02).op(0x46).v(29).v(-1).v(3).end();
  ASSERT_TRUE(start(a).ok());
  EXPECT_EQ(vm.foreground(), context);
  EXPECT_EQ(context->state, kTagWaitScreen);
}

TEST_F(TagMachineTest, ContextFreedByItsOwnHostCall) {
  // An unload of the linked scene frees the calling context; the row's state
  // and flags must not land on whatever takes the slot next.
  TagContext* successor = nullptr;
  host.answer = [&](TagHostCall const& call) -> Result<bool> {
    vm.freeContext(call.context);
    successor = load(program().end());
    return false;
  };
  auto const result = start(hostProgram(tagOpcodeRow(0x3A)));  // flags after 0x04, state 4
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().executed, 1u);
  ASSERT_EQ(successor, context);  // the same storage, a new context
  EXPECT_EQ(successor->flags, 0);
  EXPECT_EQ(successor->state, kTagIdle);
  EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(TagMachineTest, BlockRunStops) {
  // Mode 0 stops before the instruction after one that takes the foreground;
  // mode 1 stops at 0x4B; both reach 0x03 otherwise.
  TagAssembler a = program();
  a.end().label("act").op(0x0D).v(1).op(0x5C).v(4).op(0x4B).v(2).op(0x0D).v(3).end();
  struct {
    int mode;
    int expected;
    uint8_t flags;
  } const cases[] = {{0, 1, 0x10}, {1, 1, 0x10}};
  for (auto const& c : cases) {
    context = load(a, 1, a.at("act"));
    context->cursor = 77;
    auto const result = vm.runBlock(*context, c.mode);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), c.expected);
    EXPECT_EQ(context->cursor, 77u);
    EXPECT_EQ(context->flags, c.flags);
    EXPECT_EQ(host.variables[1], 0);  // writes are skipped
    EXPECT_TRUE(host.calls.empty());  // 0x5C is skipped
    vm.freeAllContexts();
  }

  TagAssembler plain = program();
  plain.end().label("act").op(0x07).b(0).op(0x16).v(1).op(0x6A).op(0x4B).v(2).end();
  context = load(plain, 1, plain.at("act"));
  auto const mode0 = vm.runBlock(*context, 0);
  ASSERT_TRUE(mode0.ok()) << mode0.error();
  EXPECT_EQ(mode0.value(), 0);
  ASSERT_EQ(host.calls.size(), 1u);  // 0x6A still runs; 0x4B is skipped
  EXPECT_EQ(host.calls[0].callId, tagCallId(TagOpcode::SetTagCombatFlag));
  EXPECT_EQ(context->flags, 0);  // 0x4B sets its flag only after a call
}

TEST_F(TagMachineTest, BlockRunErrors) {
  TagAssembler open = program();
  open.end().label("act").op(0x02).op(0x02);
  context = load(open, 1, open.at("act"));
  context->cursor = 5;
  auto const leaves = vm.runBlock(*context, 0);
  ASSERT_FALSE(leaves.ok());
  EXPECT_EQ(leaves.error(), "Tags: block leaves the script without 0x03");
  EXPECT_EQ(context->cursor, 5u);
  vm.freeAllContexts();

  // A counting loop: the block run skips the write, so the loop never ends.
  TagAssembler loop = program();
  loop.end().label("act").op(0x0D).v(1);
  loop.label("top").op(0x07).b(10).op(0x0A).v(1).op(0x1A).op(0x06).j("out");  // var1 < 10
  loop.op(0x07).b(1).op(0x13).v(1).label("jump").op(0x04).jraw(0x4000);
  loop.label("out").end();
  context = load(loop, 1, loop.at("act"));
  context->hasLocals = true;
  context->locals[0] = static_cast<int16_t>(static_cast<int32_t>(loop.at("top")) -
                                            static_cast<int32_t>(loop.at("jump")) - 3);
  context->cursor = 9;
  auto const hang = vm.runBlock(*context, 0, 5000);
  ASSERT_FALSE(hang.ok());
  EXPECT_EQ(hang.error(), "Tags: too many instructions in a block run (the original loops forever)");
  EXPECT_EQ(context->cursor, 9u);
  // The same loop ends when it runs for real.
  vm.postEvent(*context, kTagEventActivation);
  vm.serviceContext(*context);
  auto const real = vm.run(*context);
  ASSERT_TRUE(real.ok()) << real.error();
  EXPECT_EQ(host.variables[1], 10);
}

}  // namespace
}  // namespace zalvern::vm
