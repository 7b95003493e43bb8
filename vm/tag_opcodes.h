#pragma once
// The Tag instruction table: one row per opcode 0x00 to 0x98 with its name and
// operand signature, and the host rows that say how the machine treats a host
// instruction around the call.

#include <array>
#include <cstdint>
#include <string_view>

namespace zalvern::vm {

// Operand kinds as stored in a decoded operand.
enum class TagOperandKind : uint8_t { byte = 0, word = 1, value = 2, dword = 3, jump = 4 };

struct TagOpcodeRow {
  uint8_t opcode;
  std::string_view name;
  // Operand letters in byte order: b (1 byte), w, v, j (2 bytes), d (4 bytes).
  std::string_view operands;
  uint8_t operandBytes;
  bool host;  // handed to the host rather than executed by the machine
  uint32_t routineId = 0;
};

struct TagHostOpcodeRow {
  uint8_t opcode;
  uint8_t flagsBefore;
  uint8_t flagsAfter;
  int8_t stateAfter;  // -1 leaves the state alone
  uint8_t skipInBlockRun;
};
static_assert(sizeof(TagHostOpcodeRow) == 5);

inline constexpr int kTagOpcodeCount = 153;
inline constexpr int kTagHostOpcodeCount = 95;
inline constexpr uint8_t kTagLastOpcode = 0x98;

extern std::array<TagOpcodeRow, kTagOpcodeCount> const TagOpcodeTable;
extern std::array<TagHostOpcodeRow, kTagHostOpcodeCount> const TagHostOpcodeTable;

// What the decoder needs of each opcode, packed into 8 bytes so that the
// machine's loop touches one small table.
struct TagOperandLayout {
  uint8_t count = 0;         // operands (at most 4)
  uint8_t operandBytes = 0;  // bytes after the opcode
  bool host = false;
  std::array<TagOperandKind, 4> kinds{};
};
static_assert(sizeof(TagOperandLayout) <= 8);
extern std::array<TagOperandLayout, kTagOpcodeCount> const TagOperandLayouts;

// The row of an opcode 0x00 to 0x98 (the opcode must be in range).
TagOpcodeRow const& tagOpcodeRow(uint8_t opcode);
// The host row of an opcode, or null for machine opcodes and unknown bytes.
TagHostOpcodeRow const* findTagHostOpcode(uint8_t opcode);

// Width in bytes of one operand letter.
constexpr uint8_t tagOperandWidth(char letter) {
  switch (letter) {
    case 'b': return 1;
    case 'd': return 4;
    default: return 2;
  }
}

constexpr TagOperandKind tagOperandKind(char letter) {
  switch (letter) {
    case 'b': return TagOperandKind::byte;
    case 'w': return TagOperandKind::word;
    case 'v': return TagOperandKind::value;
    case 'd': return TagOperandKind::dword;
    default: return TagOperandKind::jump;
  }
}

}  // namespace zalvern::vm
