#pragma once
// Decoding one Tag instruction at a position of a script, checked against the
// bounds of the script.

#include <array>
#include <cstdint>
#include <span>
#include <string>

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
  TagOpcodeRow const* row = nullptr;
  uint8_t operandCount = 0;
  std::array<TagOperand, 4> operands{};
  int32_t jumpTarget = 0;
  bool hasJumpTarget = false;
  bool indirectJump = false;
};

// True when a value or jump operand names a local variable instead of a literal.
constexpr bool isIndirectReference(int32_t value) { return value != -1 && (value & 0x4000) != 0; }

Result<TagInstruction> decodeTagInstruction(std::span<uint8_t const> script, uint32_t position);

// The same decoding without building a Result: fills `out` and answers true, or
// writes the message into `error` and answers false. Used by the machine's loop.
bool decodeTagInstructionInto(std::span<uint8_t const> script, uint32_t position, TagInstruction& out,
                              std::string& error);

}  // namespace zalvern::vm
