/*
 * Decodes a whole Tag script ahead of execution into a table indexed by byte position. The
 * constructor copies the bytes, runs the plain decoder at each position and stores the operands,
 * the jump target and the handler that tagHandlerOf picks. A position that does not decode stores
 * its error kind instead, and errorAt turns that into text on request. instruction() goes the
 * other way and rebuilds the plain decoder's result from an entry and the operand layout of its
 * opcode.
 */
#include "vm/tag_code.h"

#include <cstring>

namespace zalvern::vm {

// The opcode is bounded before it indexes the layouts. Host opcodes leave before the switch, so a
// case for an opcode whose layout is marked host would not be reached.
TagHandler tagHandlerOf(uint8_t opcode) {
  if (opcode > kTagLastOpcode) return TagHandler::decodeError;
  if (TagOperandLayouts[opcode].host) return TagHandler::host;
  switch (static_cast<TagOpcode>(opcode)) {
    case TagOpcode::EndTagScriptBlock: return TagHandler::end;
    case TagOpcode::JumpTagRelative: return TagHandler::jump;
    case TagOpcode::JumpTagIfTrue: return TagHandler::jumpIfTrue;
    case TagOpcode::JumpTagIfFalse: return TagHandler::jumpIfFalse;
    case TagOpcode::PushTagConstantByte: return TagHandler::pushByte;
    case TagOpcode::PushTagConstantInt: return TagHandler::pushInt;
    case TagOpcode::PushTagConstantShort: return TagHandler::pushShort;
    case TagOpcode::PushTagScenarioVariable: return TagHandler::pushVariable;
    case TagOpcode::DropTagValue: return TagHandler::drop;
    case TagOpcode::ClearTagVariable: return TagHandler::clearVariable;
    case TagOpcode::SetTagVariableOne: return TagHandler::setVariableOne;
    // The decoder has already widened both literals to int32, so their width no longer matters to
    // the handler.
    case TagOpcode::SetTagVariableByte:
    case TagOpcode::SetTagVariableInt32: return TagHandler::setVariableLiteral;
    case TagOpcode::SetTagVariableShort: return TagHandler::setVariableShort;
    case TagOpcode::AssignTagVariableFromVar: return TagHandler::assignVariable;
    case TagOpcode::StoreTagValueToVariable: return TagHandler::storeVariable;
    case TagOpcode::AddTagVariable: return TagHandler::variableAdd;
    case TagOpcode::SubTagVariable: return TagHandler::variableSub;
    case TagOpcode::MulTagVariable: return TagHandler::variableMul;
    case TagOpcode::DivTagVariable: return TagHandler::variableDiv;
    case TagOpcode::AndTagVariable: return TagHandler::variableAnd;
    case TagOpcode::OrTagVariable: return TagHandler::variableOr;
    case TagOpcode::CompareTagEqualValues: return TagHandler::equal;
    case TagOpcode::CompareTagLessThan: return TagHandler::less;
    case TagOpcode::CompareTagGreaterThan: return TagHandler::greater;
    case TagOpcode::CompareTagLessOrEqual: return TagHandler::lessOrEqual;
    case TagOpcode::CompareTagGreaterOrEqual: return TagHandler::greaterOrEqual;
    case TagOpcode::CompareTagDifferentValues: return TagHandler::different;
    case TagOpcode::AddTagOperands: return TagHandler::add;
    case TagOpcode::SubTagOperands: return TagHandler::sub;
    case TagOpcode::MulTagOperands: return TagHandler::mul;
    case TagOpcode::DivTagOperands: return TagHandler::div;
    case TagOpcode::BitwiseAndTagOperands: return TagHandler::bitAnd;
    case TagOpcode::BitwiseOrTagOperands: return TagHandler::bitOr;
    case TagOpcode::LogicalAndTagOperands: return TagHandler::logicalAnd;
    case TagOpcode::LogicalOrTagOperands: return TagHandler::logicalOr;
    case TagOpcode::NegateTagOperand: return TagHandler::negate;
    case TagOpcode::LogicalNotTagOperand: return TagHandler::logicalNot;
    case TagOpcode::ComplementTagOperand: return TagHandler::complement;
    case TagOpcode::SwitchTagCaseByte:
    case TagOpcode::SwitchTagCaseInt: return TagHandler::caseLiteral;
    case TagOpcode::SwitchTagCaseShort: return TagHandler::caseShort;
    case TagOpcode::HandleAreasTag: return TagHandler::areas;
    case TagOpcode::SetTagVariableRandom: return TagHandler::random;
    // A machine opcode without a case above also lands here, so a new one does nothing until it
    // gets its case.
    default:
      // 0x00, 0x01, 0x02 and the reserved and skipping opcodes do nothing.
      return TagHandler::nop;
  }
}

TagCode::TagCode(std::span<uint8_t const> script)
    : source_(script.data()), bytes_(script.begin(), script.end()), entries_(script.size() + 1) {
  entries_.back().handler = TagHandler::outside;
  std::span<uint8_t const> const own = bytes_;
  // Every byte is decoded, not only the starts of instructions, because a direct jump is checked
  // only for landing inside the script and may enter the middle of another instruction.
  for (uint32_t position = 0; position < own.size(); ++position) {
    TagCodeEntry& entry = entries_[position];
    entry.opcode = own[position];
    // Fresh for each position: the decoder leaves jumpTarget as it was when there is no direct
    // jump, so a shared instruction would carry over an old target.
    TagInstruction ins;
    TagDecodeError const failure = decodeTagInstructionAt(own, position, ins);
    if (failure != TagDecodeError::none) {
      entry.handler = TagHandler::decodeError;
      entry.operands[0] = static_cast<int32_t>(failure);
      continue;
    }
    entry.handler = tagHandlerOf(ins.opcode);
    entry.length = static_cast<uint8_t>(1 + ins.operandBytes);
    entry.jumpTarget = ins.jumpTarget;
    for (int k = 0; k < ins.operandCount; ++k) {
      TagOperand const& operand = ins.operands[static_cast<size_t>(k)];
      entry.operands[static_cast<size_t>(k)] = operand.value;
      bool const reference = operand.kind == static_cast<uint8_t>(TagOperandKind::value) ||
                             operand.kind == static_cast<uint8_t>(TagOperandKind::jump);
      // Byte, word and dword operands stay literals even with bit 0x4000 set. A value operand
      // 0x4001 in second place sets bit 1, so indirect becomes 2. TagCodeEntry::hasJumpTarget
      // reads bit 0 and so relies on the jump being the first operand.
      if (reference && isIndirectReference(operand.value)) entry.indirect |= static_cast<uint8_t>(1u << k);
    }
  }
}

// The address and size must match before memcmp may read bytes_.size() bytes. The comparison
// catches a buffer rewritten in place, and an empty script skips it because its pointers may be
// null.
bool TagCode::sameAs(std::span<uint8_t const> script) const {
  return decodes(script) && (bytes_.empty() || std::memcmp(script.data(), bytes_.data(), bytes_.size()) == 0);
}

Result<TagInstruction> TagCode::instruction(uint32_t position) const {
  if (position >= size()) return Failure{tagDecodeErrorMessage(TagDecodeError::positionOutside, bytes_, position)};
  TagCodeEntry const& entry = entries_[position];
  if (entry.handler == TagHandler::decodeError) return Failure{errorAt(position)};
  TagOperandLayout const& layout = TagOperandLayouts[entry.opcode];
  TagInstruction ins;
  ins.position = position;
  ins.opcode = entry.opcode;
  ins.operandBytes = static_cast<uint8_t>(entry.length - 1);
  ins.host = layout.host;
  ins.operandCount = layout.count;
  for (int k = 0; k < layout.count; ++k) {
    ins.operands[static_cast<size_t>(k)] = {static_cast<uint8_t>(layout.kinds[static_cast<size_t>(k)]),
                                            entry.operands[static_cast<size_t>(k)]};
    if (layout.kinds[static_cast<size_t>(k)] != TagOperandKind::jump) continue;
    if ((entry.indirect & (1u << k)) != 0) {
      ins.indirectJump = true;
    } else {
      ins.hasJumpTarget = true;
      ins.jumpTarget = entry.jumpTarget;
    }
  }
  return ins;
}

// Gives an empty string where there is no decoding error, including the end entry at size(), which
// is why instruction() reports that position itself. The position must not exceed size().
std::string TagCode::errorAt(uint32_t position) const {
  return tagDecodeErrorMessage(at(position).error(), bytes_, position);
}

}  // namespace zalvern::vm
