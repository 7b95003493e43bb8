/*
 * Checks the Tag opcode tables against one another and the instruction decoder against short byte
 * sequences. The table tests walk the rows and compare operand widths, lookups, host columns and
 * call routes with fixed totals, so a change to the tables has to be matched here. The decoder
 * tests decode one position of a script and compare its operands, its jump or its exact error
 * text. The tests share no state.
 */
#include "vm/tag_opcodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/tag_assembler.h"
#include "vm/tag_decoder.h"
#include "vm/tag_host.h"

namespace zalvern::vm {
namespace {

TEST(TagOpcodeTable, IsConsistentWithItself) {
  int machine = 0;
  int host = 0;
  std::set<uint8_t> hostOpcodes;
  for (int i = 0; i < kTagOpcodeCount; ++i) {
    TagOpcodeRow const& row = TagOpcodeTable[static_cast<size_t>(i)];
    EXPECT_EQ(row.opcode, i);
    EXPECT_EQ(&tagOpcodeRow(static_cast<uint8_t>(i)), &row);
    int width = 0;
    for (char const letter : row.operands) {
      EXPECT_NE(std::string_view("bwvdj").find(letter), std::string_view::npos) << row.name;
      width += tagOperandWidth(letter);
    }
    EXPECT_EQ(width, row.operandBytes) << row.name;
    // TagInstruction and TagCodeEntry both have room for four operands, so a longer signature
    // would overrun them.
    EXPECT_LE(row.operands.size(), 4u);
    (row.host ? host : machine) += 1;
    if (row.host) hostOpcodes.insert(row.opcode);
  }
  // 58 + 95 = 153 rows, the opcodes 0x00 to 0x98. A new row, or one moved between machine and
  // host, changes these totals.
  EXPECT_EQ(machine, 58);
  EXPECT_EQ(host, 95);
  // op is an int because a uint8_t would wrap before 256 and the loop would not end. Opcodes past
  // the table are tried as well and must find no row.
  for (int op = 0; op < 256; ++op) {
    TagHostOpcodeRow const* row = findTagHostOpcode(static_cast<uint8_t>(op));
    EXPECT_EQ(row != nullptr, hostOpcodes.count(static_cast<uint8_t>(op)) == 1) << op;
    if (row != nullptr) {
      EXPECT_EQ(row->opcode, op);
    }
  }
}

TEST(TagOpcodeTable, SignatureCountsAndHostColumns) {
  std::map<std::string_view, int> signatures;
  for (auto const& row : TagOpcodeTable) signatures[row.operands]++;
  // This 58 counts the rows without operands. They are not the 58 machine rows of the test above:
  // 0x98 is a host opcode and takes no operands either.
  EXPECT_EQ(signatures[""], 58);
  EXPECT_EQ(signatures["v"], 48);
  EXPECT_EQ(signatures["vv"], 12);
  EXPECT_EQ(signatures["vvv"], 12);
  EXPECT_EQ(signatures["j"], 3);
  EXPECT_EQ(signatures["vvvv"], 1);

  auto const* bitmap = findTagHostOpcode(0x46);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->flagsBefore, 0x10);
  EXPECT_EQ(bitmap->stateAfter, 6);
  auto const* load = findTagHostOpcode(0x3A);
  EXPECT_EQ(load->flagsAfter, 0x04);
  EXPECT_EQ(load->stateAfter, 4);
  EXPECT_EQ(findTagHostOpcode(0x2D)->flagsBefore, 0x01);
  EXPECT_EQ(findTagHostOpcode(0x4B)->flagsAfter, 0x02);
  EXPECT_EQ(findTagHostOpcode(0x3E)->stateAfter, 3);
  for (uint8_t const kept : {0x53, 0x6A, 0x6B}) EXPECT_EQ(findTagHostOpcode(kept)->skipInBlockRun, 0);
  EXPECT_EQ(findTagHostOpcode(0x98)->skipInBlockRun, 1);
  EXPECT_EQ(findTagHostOpcode(0x2F), nullptr);  // runs in the machine, which calls the host itself
  EXPECT_EQ(tagOpcodeRow(0x78).name, "SetTagVariableRandom");
}

TEST(TagOpcodeTable, NamesAndRoutes) {
  // The names stand for the rows of the same name.
  struct Named {
    TagOpcode opcode;
    std::string_view name;
  } const named[] = {
      {TagOpcode::EndTagScriptBlock, "EndTagScriptBlock"},
      {TagOpcode::HandleAreasTag, "HandleAreasTag"},
      {TagOpcode::ShowTagI2DBitmap, "ShowTagI2DBitmap"},
      {TagOpcode::SetTagVariableRandom, "SetTagVariableRandom"},
      {TagOpcode::StartTagCinematicScene, "StartTagCinematicScene"},
  };
  for (auto const& n : named) EXPECT_EQ(tagOpcodeRow(static_cast<uint8_t>(n.opcode)).name, n.name);

  // Calls that have no host row of their own.
  EXPECT_EQ(tagHostRoute(kTagReleaseCallId), TagHostRoute::area);
  EXPECT_EQ(tagHostRoute(tagCallId(TagOpcode::HandleAreasTag)), TagHostRoute::area);
  // 0x100 + 0x3D is 317. Cut to eight bits it would be looked up as 0x3D, so tagHostRoute has to
  // compare the id with kTagLastOpcode before it casts.
  for (uint16_t const id : {0x03, 0x99, 0xFF, 0x100 + 0x3D, 0xFFFF})
    EXPECT_EQ(tagHostRoute(id), TagHostRoute::host) << id;
  // Every host row routes its own call.
  std::map<TagHostRoute, int> perRoute;
  for (TagHostOpcodeRow const& row : TagHostOpcodeTable) {
    EXPECT_EQ(tagHostRoute(row.opcode), row.route) << tagOpcodeRow(row.opcode).name;
    ++perRoute[row.route];
  }
  EXPECT_EQ(perRoute[TagHostRoute::characters], 27);
  EXPECT_EQ(perRoute[TagHostRoute::command], 15);
  EXPECT_EQ(perRoute[TagHostRoute::area], 4);
  EXPECT_EQ(perRoute[TagHostRoute::objectList], 4);
  EXPECT_EQ(perRoute[TagHostRoute::camera], 3);
  EXPECT_EQ(perRoute[TagHostRoute::timer], 6);
}

// Cuts each int to its low eight bits. The temporary vector can be passed straight to the decoder,
// since a decoded TagInstruction holds values and no view of the script.
std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// The cases follow the decoder's order of checks: position, opcode, length, jump. The offset bytes
// 0x00 0x80 give -32768, whose bit 0x4000 is clear, so the jump is direct and its target, 3 -
// 32768, lies before the script.
TEST(TagDecoder, Errors) {
  struct Case {
    std::vector<uint8_t> script;
    uint32_t position;
    char const* message;
  } const cases[] = {
      {{}, 0, "Tag bytecode: position 0 outside the buffer"},
      {bytes({0x02}), 5, "Tag bytecode: position 5 outside the buffer"},
      {bytes({0x02, 0x99}), 1, "Tag bytecode: unknown opcode 0x99 at 1"},
      {bytes({0xFF}), 0, "Tag bytecode: unknown opcode 0xFF at 0"},
      {bytes({0x09, 1, 2, 3}), 0, "Tag bytecode: truncated instruction at 0"},
      // 0x04 with offset 0: the target is 3, the size.
      {bytes({0x04, 0x00, 0x00}), 0, "Tag bytecode: jump outside the buffer at 0"},
      {bytes({0x04, 0x00, 0x80}), 0, "Tag bytecode: jump outside the buffer at 0"},
  };
  for (auto const& c : cases) {
    auto result = decodeTagInstruction(c.script, c.position);
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(TagDecoder, Operands) {
  auto last = decodeTagInstruction(bytes({0x02, 0x98}), 1);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.value().operandCount, 0);
  EXPECT_EQ(tagOpcodeRow(last.value().opcode).name, "StartTagCinematicScene");

  auto byte = decodeTagInstruction(bytes({0x0E, 0x05, 0x00, 0x80}), 0);
  ASSERT_TRUE(byte.ok());
  EXPECT_EQ(byte.value().operandCount, 2);
  EXPECT_EQ(byte.value().operands[0].kind, static_cast<uint8_t>(TagOperandKind::value));
  EXPECT_EQ(byte.value().operands[0].value, 5);
  EXPECT_EQ(byte.value().operands[1].kind, static_cast<uint8_t>(TagOperandKind::byte));
  EXPECT_EQ(byte.value().operands[1].value, -128);

  auto dword = decodeTagInstruction(bytes({0x10, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}), 0);
  ASSERT_TRUE(dword.ok());
  EXPECT_EQ(dword.value().operands[1].value, -2);
}

TEST(TagDecoder, Jumps) {
  // Offset 1 from position 0 leads to 4 = S - 1.
  auto near = decodeTagInstruction(bytes({0x04, 0x01, 0x00, 0x02, 0x02}), 0);
  ASSERT_TRUE(near.ok());
  EXPECT_TRUE(near.value().hasJumpTarget);
  // The offset counts from the end of its own two bytes: 1 + 2 + 1 = 4. A target of 5, the size,
  // would already be outside.
  EXPECT_EQ(near.value().jumpTarget, 4);

  auto indirect = decodeTagInstruction(bytes({0x04, 0x01, 0x40}), 0);
  ASSERT_TRUE(indirect.ok());
  EXPECT_TRUE(indirect.value().indirectJump);
  EXPECT_FALSE(indirect.value().hasJumpTarget);
  // A short backward offset has bit 0x4000 set too: it is a reference, not a jump.
  auto shortBack = decodeTagInstruction(bytes({0x04, 0xFC, 0xFF}), 0);
  // 0xFFFC is -4, which as a direct jump would lead to 3 - 4 = -1 and fail. A reference has no
  // target to check against the bounds.
  ASSERT_TRUE(shortBack.ok());
  EXPECT_TRUE(shortBack.value().indirectJump);

  // -1 is a direct jump to P + 2.
  auto minusOne = decodeTagInstruction(bytes({0x02, 0x04, 0xFF, 0xFF}), 1);
  ASSERT_TRUE(minusOne.ok());
  EXPECT_FALSE(minusOne.value().indirectJump);
  EXPECT_EQ(minusOne.value().jumpTarget, 3);

  // 0xBFFF (-16385) has bit 0x4000 clear: a direct jump backwards.
  std::vector<uint8_t> longScript(20000, 0x02);
  // Apart from -1, -16385 is the shortest direct jump backwards, so the jump has to stand far into
  // the script for its target to stay inside: 18003 - 16385 = 1618.
  uint32_t const at = 18000;
  longScript[at] = 0x04;
  longScript[at + 1] = 0xFF;
  longScript[at + 2] = 0xBF;
  auto back = decodeTagInstruction(longScript, at);
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back.value().indirectJump);
  EXPECT_EQ(back.value().jumpTarget, static_cast<int32_t>(at + 3 - 16385));

  // The switch's jump is its first operand.
  testing::TagAssembler a;
  // The instruction takes five bytes, which puts the label at 5. The jump operand ends at 3, so
  // its offset is 2, and end() supplies the byte at 5 that keeps the target inside the script.
  a.op(0x2B).j("x").v(7).label("x").end();
  auto sw = decodeTagInstruction(a.build(), 0);
  ASSERT_TRUE(sw.ok());
  EXPECT_EQ(sw.value().jumpTarget, 5);
  EXPECT_EQ(sw.value().operands[1].value, 7);
}

}  // namespace
}  // namespace zalvern::vm
