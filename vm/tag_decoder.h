#pragma once
// Decoding one Tag instruction at a position of a script, checked against the
// bounds of the script.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/byte_reader.h"
#include "formats/result.h"
#include "vm/tag_opcodes.h"

namespace zalvern::vm {

struct TagOperand {
  uint8_t kind = 0;  // TagOperandKind
  int32_t value = 0;
};

struct TagInstruction {
  uint32_t position = 0;
  uint8_t opcode = 0;
  uint8_t operandBytes = 0;
  bool host = false;
  uint8_t operandCount = 0;
  std::array<TagOperand, 4> operands{};
  int32_t jumpTarget = 0;
  bool hasJumpTarget = false;
  bool indirectJump = false;
};

// True when a value or jump operand names a local variable instead of a literal.
constexpr bool isIndirectReference(int32_t value) { return value != -1 && (value & 0x4000) != 0; }

Result<TagInstruction> decodeTagInstruction(std::span<uint8_t const> script, uint32_t position);

namespace detail {
// The error messages of the decoder, out of the machine's hot loop.
[[gnu::cold]] bool positionOutside(uint32_t position, std::string& error);
[[gnu::cold]] bool unknownOpcode(uint8_t opcode, uint32_t position, std::string& error);
[[gnu::cold]] bool truncatedInstruction(uint32_t position, std::string& error);
[[gnu::cold]] bool jumpOutside(uint32_t position, std::string& error);
}  // namespace detail

// The same decoding without building a Result: fills `out` and answers true, or
// writes the message into `error` and answers false. The machine's loop runs
// it for every instruction, so it stays inline.
inline bool decodeTagInstructionInto(std::span<uint8_t const> script, uint32_t position, TagInstruction& out,
                                     std::string& error) {
  size_t const size = script.size();
  if (position >= size) [[unlikely]] return detail::positionOutside(position, error);
  uint8_t const opcode = script[position];
  if (opcode > kTagLastOpcode) [[unlikely]] return detail::unknownOpcode(opcode, position, error);
  TagOperandLayout const layout = TagOperandLayouts[opcode];
  if (!formats::extentFits(size, uint64_t{position} + 1, layout.operandBytes)) [[unlikely]] {
    return detail::truncatedInstruction(position, error);
  }
  out.position = position;
  out.opcode = opcode;
  out.operandBytes = layout.operandBytes;
  out.host = layout.host;
  out.hasJumpTarget = false;
  out.indirectJump = false;
  out.operandCount = layout.count;
  uint8_t const* p = script.data() + position + 1;
  for (int k = 0; k < layout.count; ++k) {
    TagOperandKind const kind = layout.kinds[static_cast<size_t>(k)];
    TagOperand& operand = out.operands[static_cast<size_t>(k)];
    operand.kind = static_cast<uint8_t>(kind);
    switch (kind) {
      case TagOperandKind::byte:
        operand.value = static_cast<int8_t>(p[0]);
        p += 1;
        break;
      case TagOperandKind::dword:
        operand.value = formats::loadI32(p);
        p += 4;
        break;
      case TagOperandKind::word:
      case TagOperandKind::value:
        operand.value = formats::loadI16(p);
        p += 2;
        break;
      case TagOperandKind::jump: {
        int32_t const v = formats::loadI16(p);
        operand.value = v;
        if (isIndirectReference(v)) {
          out.indirectJump = true;
        } else {
          int64_t const target = static_cast<int64_t>(p - script.data()) + 2 + v;
          if (target < 0 || static_cast<uint64_t>(target) >= size) [[unlikely]] {
            return detail::jumpOutside(position, error);
          }
          out.jumpTarget = static_cast<int32_t>(target);
          out.hasJumpTarget = true;
        }
        p += 2;
        break;
      }
    }
  }
  return true;
}

}  // namespace zalvern::vm
