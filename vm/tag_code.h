#pragma once
// A Tag script decoded once: one entry per byte position of the script, with
// the operands read and sign-extended, direct jump targets resolved, local
// references marked, and each position's handler in the machine chosen. A
// position whose decoding fails keeps the kind of its error, so that the
// machine raises it only when it executes there. The machine shares one
// decoded form between the contexts that run the same script.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"
#include "vm/tag_decoder.h"

namespace zalvern::vm {

// What the machine does at a position, opcodes of the same behaviour sharing
// one handler.
enum class TagHandler : uint8_t {
  nop,
  end,
  jump,
  jumpIfTrue,
  jumpIfFalse,
  pushByte,
  pushInt,
  pushShort,
  pushVariable,
  drop,
  clearVariable,
  setVariableOne,
  setVariableLiteral,
  setVariableShort,
  assignVariable,
  storeVariable,
  variableAdd,
  variableSub,
  variableMul,
  variableDiv,
  variableAnd,
  variableOr,
  equal,
  less,
  greater,
  lessOrEqual,
  greaterOrEqual,
  different,
  add,
  sub,
  mul,
  div,
  bitAnd,
  bitOr,
  logicalAnd,
  logicalOr,
  negate,
  logicalNot,
  complement,
  caseLiteral,
  caseShort,
  areas,
  random,
  host,
  decodeError,
  outside,  // the end of the script, one past its last byte
};
inline constexpr int kTagHandlerCount = static_cast<int>(TagHandler::outside) + 1;

// One decoded position.
struct TagCodeEntry {
  std::array<int32_t, 4> operands{};  // values as decoded; unused operands 0
  int32_t jumpTarget = 0;             // direct jumps: the target position
  TagHandler handler = TagHandler::nop;
  uint8_t opcode = 0;    // the byte at the position
  uint8_t length = 0;    // 1 + operand bytes
  uint8_t indirect = 0;  // bit k: operand k names a local variable
  bool hasJumpTarget() const { return (indirect & 1) == 0 && handlerJumps(); }
  bool handlerJumps() const {
    return handler == TagHandler::jump || handler == TagHandler::jumpIfTrue || handler == TagHandler::jumpIfFalse ||
           handler == TagHandler::caseLiteral || handler == TagHandler::caseShort;
  }
  TagDecodeError error() const {
    return handler == TagHandler::decodeError ? static_cast<TagDecodeError>(operands[0]) : TagDecodeError::none;
  }
};
static_assert(sizeof(TagCodeEntry) == 24);

class TagCode {
 public:
  explicit TagCode(std::span<uint8_t const> script);

  // True when this is the decoded form of those bytes at that place.
  bool decodes(std::span<uint8_t const> script) const {
    return script.data() == source_ && script.size() == bytes_.size();
  }
  // As decodes(), and the bytes are still those that were decoded.
  bool sameAs(std::span<uint8_t const> script) const;

  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  std::span<uint8_t const> bytes() const { return bytes_; }
  // The entry of a position up to size(); the entry at size() is the end.
  TagCodeEntry const& at(uint32_t position) const { return entries_[position]; }
  TagCodeEntry const* entries() const { return entries_.data(); }

  // The instruction at a position as the plain decoder gives it, or its
  // decoding error.
  Result<TagInstruction> instruction(uint32_t position) const;
  // The message of the decoding error at a position.
  [[gnu::cold]] std::string errorAt(uint32_t position) const;

 private:
  uint8_t const* source_ = nullptr;
  std::vector<uint8_t> bytes_;
  std::vector<TagCodeEntry> entries_;
};

// The handler of an opcode 0x00 to 0x98.
TagHandler tagHandlerOf(uint8_t opcode);

}  // namespace zalvern::vm
