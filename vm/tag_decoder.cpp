#include "vm/tag_decoder.h"

#include <fmt/format.h>

#include "formats/byte_reader.h"

namespace zalvern::vm {

bool decodeTagInstructionInto(std::span<uint8_t const> script, uint32_t position, TagInstruction& out,
                              std::string& error) {
  size_t const size = script.size();
  if (position >= size) {
    error = fmt::format("Tag bytecode: position {} outside the buffer", position);
    return false;
  }
  uint8_t const opcode = script[position];
  if (opcode > kTagLastOpcode) {
    error = fmt::format("Tag bytecode: unknown opcode 0x{:02X} at {}", opcode, position);
    return false;
  }
  TagOpcodeRow const& row = TagOpcodeTable[opcode];
  if (!formats::extentFits(size, uint64_t{position} + 1, row.operandBytes)) {
    error = fmt::format("Tag bytecode: truncated instruction at {}", position);
    return false;
  }
  out.position = position;
  out.opcode = opcode;
  out.row = &row;
  out.jumpTarget = 0;
  out.hasJumpTarget = false;
  out.indirectJump = false;
  uint8_t const* p = script.data() + position + 1;
  TagOperandLayout const& layout = TagOperandLayouts[opcode];
  uint8_t count = 0;
  for (int k = 0; k < layout.count; ++k) {
    char const letter = layout.letters[static_cast<size_t>(k)];
    TagOperand& operand = out.operands[count++];
    operand.kind = static_cast<uint8_t>(tagOperandKind(letter));
    switch (letter) {
      case 'b':
        operand.value = static_cast<int8_t>(p[0]);
        p += 1;
        break;
      case 'd':
        operand.value = formats::loadI32(p);
        p += 4;
        break;
      case 'v':
      case 'w':
        operand.value = formats::loadI16(p);
        p += 2;
        break;
      default: {
        int32_t const v = formats::loadI16(p);
        operand.value = v;
        if (isIndirectReference(v)) {
          out.indirectJump = true;
        } else {
          int64_t const target = static_cast<int64_t>(p - script.data()) + 2 + v;
          if (target < 0 || static_cast<uint64_t>(target) >= size) {
            error = fmt::format("Tag bytecode: jump outside the buffer at {}", position);
            return false;
          }
          out.jumpTarget = static_cast<int32_t>(target);
          out.hasJumpTarget = true;
        }
        p += 2;
        break;
      }
    }
  }
  out.operandCount = count;
  return true;
}

Result<TagInstruction> decodeTagInstruction(std::span<uint8_t const> script, uint32_t position) {
  TagInstruction instruction;
  std::string error;
  if (!decodeTagInstructionInto(script, position, instruction, error)) return Failure{std::move(error)};
  return instruction;
}

}  // namespace zalvern::vm
