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

// Why the decoding of a position failed.
enum class TagDecodeError : uint8_t { none, positionOutside, unknownOpcode, truncated, jumpOutside };

// The message of a decoding error at a position of a script.
[[gnu::cold]] std::string tagDecodeErrorMessage(TagDecodeError error, std::span<uint8_t const> script,
                                                uint32_t position);

// The decoding itself: fills `out` and answers none, or answers why the
// position does not decode.
inline TagDecodeError decodeTagInstructionAt(std::span<uint8_t const> script, uint32_t position,
                                             TagInstruction& out) {
  size_t const size = script.size();
  if (position >= size) [[unlikely]] return TagDecodeError::positionOutside;
  uint8_t const opcode = script[position];
  if (opcode > kTagLastOpcode) [[unlikely]] return TagDecodeError::unknownOpcode;
  TagOperandLayout const layout = TagOperandLayouts[opcode];
  if (!formats::extentFits(size, uint64_t{position} + 1, layout.operandBytes)) [[unlikely]] {
    return TagDecodeError::truncated;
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
            return TagDecodeError::jumpOutside;
          }
          out.jumpTarget = static_cast<int32_t>(target);
          out.hasJumpTarget = true;
        }
        p += 2;
        break;
      }
    }
  }
  return TagDecodeError::none;
}

// The same decoding with the message of a failure written into `error`.
inline bool decodeTagInstructionInto(std::span<uint8_t const> script, uint32_t position, TagInstruction& out,
                                     std::string& error) {
  TagDecodeError const failure = decodeTagInstructionAt(script, position, out);
  if (failure == TagDecodeError::none) [[likely]] return true;
  error = tagDecodeErrorMessage(failure, script, position);
  return false;
}

}  // namespace zalvern::vm
