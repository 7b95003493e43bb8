// The decoded form of a script: it answers what the plain decoder answers at
// every position, it is shared by the contexts that run the same script and
// lives while one of them does, and a position that does not decode fails
// only when the machine reaches it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/vm/tag_machine_fixture.h"
#include "vm/tag_code.h"

namespace zalvern::vm {
namespace {

using testing::TagAssembler;

TEST(TagCode, AgreesWithThePlainDecoderAtEveryPosition) {
  TagAssembler a;
  a.op(0x02).label("top").op(0x07).b(-5).op(0x09).d(-70000).op(0x08).v(0x4001).op(0x0F).v(3).v(-2);
  a.op(0x2C).j("top").d(9).op(0x2B).j("top").v(0x4002).op(0x05).jraw(0x4000).op(0x76).d(1).v(2).v(3);
  a.op(0x04).j("top").op(0x99).op(0x0F).v(1);  // an unknown opcode, then a truncated instruction
  std::vector<uint8_t> const bytes = a.build();
  TagCode const code(bytes);
  for (uint32_t p = 0; p <= bytes.size(); ++p) {
    SCOPED_TRACE(p);
    auto const plain = decodeTagInstruction(bytes, p);
    auto const decoded = code.instruction(p);
    ASSERT_EQ(decoded.ok(), plain.ok());
    if (!plain.ok()) {
      EXPECT_EQ(decoded.error(), plain.error());
      continue;
    }
    TagInstruction const& x = plain.value();
    TagInstruction const& y = decoded.value();
    EXPECT_EQ(y.opcode, x.opcode);
    EXPECT_EQ(y.operandBytes, x.operandBytes);
    EXPECT_EQ(y.host, x.host);
    EXPECT_EQ(y.hasJumpTarget, x.hasJumpTarget);
    EXPECT_EQ(y.indirectJump, x.indirectJump);
    if (x.hasJumpTarget) {
      EXPECT_EQ(y.jumpTarget, x.jumpTarget);
    }
    ASSERT_EQ(y.operandCount, x.operandCount);
    for (int k = 0; k < x.operandCount; ++k) {
      EXPECT_EQ(y.operands[k].kind, x.operands[k].kind);
      EXPECT_EQ(y.operands[k].value, x.operands[k].value);
    }
  }
}

TEST_F(TagMachineTest, ContextsOfOneScriptShareItsDecodedForm) {
  scripts.push_back(program().end().build());
  TagContext* first = vm.allocateContext(0, scripts.back(), 1, 0, 0);
  TagContext* second = vm.allocateContext(0, scripts.back(), 1, 0, 0);
  scripts.push_back(program().end().build());  // equal bytes elsewhere: a script of its own
  TagContext* other = vm.allocateContext(0, scripts.back(), 1, 0, 0);
  ASSERT_NE(first->code, nullptr);
  EXPECT_EQ(first->code, second->code);
  EXPECT_NE(other->code, first->code);

  std::weak_ptr<TagCode const> const shared = first->code;
  vm.freeContext(first);
  EXPECT_FALSE(shared.expired());
  vm.freeContext(second);
  EXPECT_TRUE(shared.expired());  // freed with the last context that ran it
}

TEST_F(TagMachineTest, UndecodablePositionFailsOnlyWhenReached) {
  // The bytes after the end block never decode; the block before them runs.
  TagAssembler a = program();
  a.op(0x0D).v(4).end().op(0x99).op(0x10).v(1);
  auto const result = start(a);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(host.variables[4], 1);
}

}  // namespace
}  // namespace zalvern::vm
