#include "vm/tag_vm.h"

#include <fmt/format.h>

#include <limits>

namespace zalvern::vm {

namespace {

constexpr uint32_t kTransitionTimeoutMs = 60000;

int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
bool divisionValid(int32_t a, int32_t b) {
  return b != 0 && !(a == std::numeric_limits<int32_t>::min() && b == -1);
}
constexpr char kInvalidDivision[] = "Tags: invalid division (the original crashes)";

}  // namespace

TagVm::TagVm(TagHost& host) : host_(host) {}

// ---- contexts ---------------------------------------------------------------

TagContext* TagVm::allocateContext(uint8_t ownerKind, std::span<uint8_t const> script, uint32_t entry1,
                                   uint32_t entry2, uint32_t entry3) {
  for (int i = 0; i < kTagContextCount; ++i) {
    if (occupied_[i]) continue;
    uint32_t const generation = pool_[i].generation + 1;
    pool_[i] = TagContext{};
    TagContext& c = pool_[i];
    c.generation = generation;
    c.script = script;
    c.entries = {entry1, entry2, entry3};
    c.slot = static_cast<uint8_t>(i);
    c.ownerKind = ownerKind;
    c.zoneTag = -1;
    occupied_[i] = true;
    return &c;
  }
  return nullptr;
}

void TagVm::freeContext(TagContext* context) {
  if (!isLive(context)) return;
  if (foreground_ == context) foreground_ = nullptr;
  occupied_[context->slot] = false;
}

void TagVm::freeContextsOfOwner(int kind) {
  uint8_t const owner = static_cast<uint8_t>(kind & 0xFF);
  for (int i = 0; i < kTagContextCount; ++i)
    if (occupied_[i] && pool_[i].ownerKind == owner) freeContext(&pool_[i]);
}

void TagVm::freeAllContexts() {
  occupied_.fill(false);
  foreground_ = nullptr;
}

bool TagVm::isLive(TagContext const* context) const {
  if (context == nullptr) return false;
  for (int i = 0; i < kTagContextCount; ++i)
    if (context == &pool_[i]) return occupied_[i];
  return false;
}

TagContext* TagVm::context(int slot) {
  if (slot < 0 || slot >= kTagContextCount || !occupied_[slot]) return nullptr;
  return &pool_[slot];
}

TagContextRef TagVm::ref(TagContext const* context) const {
  if (!isLive(context)) return {};
  return {context->slot, context->generation};
}

TagContext* TagVm::resolve(TagContextRef ref) {
  if (ref.slot >= kTagContextCount || !live(ref.slot, ref.generation)) return nullptr;
  return &pool_[ref.slot];
}

void TagVm::resetTransition(uint32_t nowMs) {
  transition_ = TagTransition{};
  transition_.stageSince = nowMs;
}

// ---- events and service -----------------------------------------------------

bool TagVm::postEvent(TagContext& c, int event) {
  if (c.queueCount < kTagQueueSize) {
    if (event == kTagEventActivation) {
      for (uint8_t const queued : c.queue)
        if (queued == kTagEventActivation) return false;
      if (c.currentEvent == kTagEventActivation) return false;
    }
    c.queue[c.queueCount++] = static_cast<uint8_t>(event);
  }
  if (event == kTagEventLeave && (c.state == kTagAtAreaGate || c.state == kTagWaitTransition)) {
    TagHostCall call;
    call.callId = kTagReleaseCallId;
    call.context = &c;
    call.machine = this;
    (void)host_.hostCall(call);
  }
  return true;
}

void TagVm::serviceContext(TagContext& c) {
  if (transition_.contextSlot == c.slot) {
    uint32_t const now = host_.nowMs();
    int32_t const waited = static_cast<int32_t>(now - transition_.stageSince);
    if (waited > static_cast<int32_t>(kTransitionTimeoutMs)) {
      if (c.state == kTagWaitTransition) c.state = kTagRunning;
      int32_t const stage = transition_.stage;
      if (transition_.exitActivation != -1 && stage != 5) {
        if (stage != 6 && stage != 9)
          host_.waitTimedOut(transition_.exitActivation, transition_.previousArea, transition_.contextSlot, 1);
        c.state = kTagTimedOut;
      } else if (stage == 5 || stage == 6 || stage == 9) {
        c.state = kTagTimedOut;
      }
      resetTransition(host_.nowMs());
      return;
    }
  }
  if (host_.engineState() == 3) return;
  if (c.state == kTagAtAreaGate) {
    c.state = kTagRunning;
    return;
  }
  if (c.state != kTagIdle || c.queueCount == 0) return;

  int const event = c.queue[0];
  c.currentEvent = event;
  c.flags = 0;
  if (event >= kTagEventStart && event <= kTagEventLeave) {
    c.cursor = c.entries[static_cast<size_t>(event - 1)];
    if (c.cursor != 0) c.state = kTagRunning;
  } else if (event == kTagEventFinish) {
    TagContextRef const self{c.slot, c.generation};
    host_.contextFinished(c);
    if (TagContext* still = resolve(self)) freeContext(still);
    return;
  }
  for (int i = 0; i + 1 < kTagQueueSize; ++i) c.queue[i] = c.queue[i + 1];
  c.queue[kTagQueueSize - 1] = 0;
  --c.queueCount;
}

void TagVm::endBlock(TagContext& c) {
  int32_t const before = pendingBlockEvents_;
  --pendingBlockEvents_;
  if (blockWatch_) {
    if (before == 1) host_.blockEnded(c);
    blockWatch_ = false;
  }
  c.currentEvent = 0;
}

// ---- running ----------------------------------------------------------------

// The per-step loop of every context: the decoder and the instruction bodies
// are inlined into it.
[[gnu::flatten]] Result<TagRunResult> TagVm::run(TagContext& c, uint32_t budget) {
  TagRunResult result;
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  while (c.state == kTagRunning) {
    if (result.executed >= budget) return Failure{"Tags: too many instructions without the script ending"};
    if (c.cursor >= c.script.size()) return Failure{"Tags: cursor outside the script"};
    if (transitionSlot_ != -1) {
      auto const opcode = static_cast<TagOpcode>(c.script[c.cursor]);
      if (opcode == TagOpcode::SwitchTagArea || opcode == TagOpcode::HandleAreasTag) {
        if (opcode == TagOpcode::HandleAreasTag) c.state = kTagAtAreaGate;
        result.code = TagRunResult::areaGate;
        return result;
      }
    }
    Step const outcome = step(c, false);
    if (outcome == Step::failed) return Failure{std::move(error_)};
    ++result.executed;
    if (!live(slot, generation)) return result;  // freed by its own host call
    if (outcome == Step::dialogue) {
      result.code = TagRunResult::dialogue;
      return result;
    }
  }
  if (c.state == kTagIdle && c.currentEvent == kTagEventActivation) endBlock(c);
  return result;
}

Result<int> TagVm::runBlock(TagContext& c, int mode, uint32_t budget) {
  uint32_t const saved = c.cursor;
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  uint32_t position = c.entries[1];
  uint32_t executed = 0;
  while (position < c.script.size()) {
    auto const opcode = static_cast<TagOpcode>(c.script[position]);
    if (opcode == TagOpcode::EndTagScriptBlock) {
      c.cursor = saved;
      return 0;
    }
    if ((mode == 0 && (c.flags & kTagFlagForeground) != 0) ||
        (mode == 1 && opcode == TagOpcode::ReadTagSelectedObjectId)) {
      c.cursor = saved;
      return 1;
    }
    // Activation blocks run their jumps without their variable writes, so a
    // counting loop never ends; the budget stops it.
    if (executed >= budget) {
      c.cursor = saved;
      return Failure{"Tags: too many instructions in a block run (the original loops forever)"};
    }
    c.cursor = position;
    Step const outcome = step(c, true);
    ++executed;
    if (!live(slot, generation)) return 1;  // freed by one of its host calls
    if (outcome == Step::failed) {
      c.cursor = saved;
      return Failure{std::move(error_)};
    }
    position = c.cursor;
  }
  c.cursor = saved;
  return Failure{"Tags: block leaves the script without 0x03"};
}

// ---- one instruction --------------------------------------------------------

bool TagVm::resolveOperand(TagContext const& c, TagOperand const& operand, int32_t& out) {
  int32_t value = operand.value;
  if ((operand.kind == static_cast<uint8_t>(TagOperandKind::value) ||
       operand.kind == static_cast<uint8_t>(TagOperandKind::jump)) &&
      isIndirectReference(value)) {
    if (!c.hasLocals) {
      error_ = "Tags: indirect reference without a local variable table";
      return false;
    }
    int32_t const n = static_cast<int16_t>(value & ~0x4000);
    if (n < 0 || n > 2) {
      error_ = fmt::format("Tags: local variable {} out of the table", n);
      return false;
    }
    value = c.locals[static_cast<size_t>(n)];
  }
  out = static_cast<int16_t>(value);
  return true;
}

bool TagVm::jumpTarget(TagContext const& c, TagInstruction const& ins, int32_t& out) {
  if (ins.hasJumpTarget) {
    out = ins.jumpTarget;
    return true;
  }
  int32_t offset = 0;
  if (!resolveOperand(c, ins.operands[0], offset)) return false;
  int64_t const target = int64_t{offset} + ins.position + 3;
  if (target < 0 || static_cast<uint64_t>(target) >= c.script.size()) {
    error_ = "Tags: jump outside the script";
    return false;
  }
  out = static_cast<int32_t>(target);
  return true;
}

bool TagVm::push(TagContext& c, int32_t value) {
  if (c.top >= kTagStackSize) {
    error_ = "Tags: stack full";
    return false;
  }
  c.stack[c.top++] = value;
  return true;
}

bool TagVm::pop(TagContext& c, int32_t& out) {
  if (c.top == 0) {
    error_ = "Tags: stack empty";
    return false;
  }
  out = c.stack[--c.top];
  return true;
}

bool TagVm::readVariable(int index, int32_t& out) {
  Result<int32_t> value = host_.readVariable(index);
  if (!value.ok()) {
    error_ = value.error();
    return false;
  }
  out = value.value();
  return true;
}

bool TagVm::writeVariable(int index, int32_t value) {
  if (host_.writeVariable(index, value)) return true;
  error_ = fmt::format("Tags: scenario variable {} out of the state", index);
  return false;
}

TagVm::Step TagVm::step(TagContext& c, bool blockMode) {
  TagInstruction ins;
  if (!decodeTagInstructionInto(c.script, c.cursor, ins, error_)) return Step::failed;
  c.cursor = ins.position + 1u + ins.operandBytes;
  if (ins.host) return hostInstruction(c, ins, blockMode);
  auto const opcode = static_cast<TagOpcode>(ins.opcode);

  auto const& op = ins.operands;
  int32_t a = 0;
  int32_t b = 0;
  int32_t v = 0;
  switch (opcode) {
    case TagOpcode::EndTagScriptBlock:
      entryScriptSlot_ = 0xFF;
      c.state = kTagIdle;
      if ((c.flags & kTagFlagSceneRemoved) != 0) host_.flaggedBlockEnded(c.ownerKind, ins.opcode, ins.operands);
      if (c.currentEvent == kTagEventStart) foreground_ = nullptr;
      else if (c.currentEvent == kTagEventActivation) endBlock(c);
      return Step::ok;
    case TagOpcode::JumpTagRelative:
      if (!jumpTarget(c, ins, a)) return Step::failed;
      c.cursor = static_cast<uint32_t>(a);
      return Step::ok;
    case TagOpcode::JumpTagIfTrue:
    case TagOpcode::JumpTagIfFalse:
      if (!jumpTarget(c, ins, a) || !pop(c, v)) return Step::failed;
      if ((v != 0) == (opcode == TagOpcode::JumpTagIfTrue)) c.cursor = static_cast<uint32_t>(a);
      return Step::ok;
    case TagOpcode::PushTagConstantByte:
    case TagOpcode::PushTagConstantInt:
      return push(c, op[0].value) ? Step::ok : Step::failed;
    case TagOpcode::PushTagConstantShort:
      if (!resolveOperand(c, op[0], a) || !push(c, a)) return Step::failed;
      return Step::ok;
    case TagOpcode::PushTagScenarioVariable:
      if (!resolveOperand(c, op[0], a) || !readVariable(a, v) || !push(c, v)) return Step::failed;
      return Step::ok;
    case TagOpcode::DropTagValue:
      return pop(c, v) ? Step::ok : Step::failed;
    case TagOpcode::ClearTagVariable:
    case TagOpcode::SetTagVariableOne:
      if (!resolveOperand(c, op[0], a)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, opcode == TagOpcode::SetTagVariableOne ? 1 : 0) ? Step::ok : Step::failed;
    case TagOpcode::SetTagVariableByte:
    case TagOpcode::SetTagVariableInt32:
      if (!resolveOperand(c, op[0], a)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, op[1].value) ? Step::ok : Step::failed;
    case TagOpcode::SetTagVariableShort:
      if (!resolveOperand(c, op[0], a) || !resolveOperand(c, op[1], b)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, b) ? Step::ok : Step::failed;
    case TagOpcode::AssignTagVariableFromVar:
      if (!resolveOperand(c, op[0], a) || !resolveOperand(c, op[1], b) || !readVariable(b, v) ||
          !writeVariable(a, v))
        return Step::failed;
      return Step::ok;
    case TagOpcode::StoreTagValueToVariable:
      if (!resolveOperand(c, op[0], a) || !pop(c, v)) return Step::failed;
      if (blockMode) return Step::ok;
      return writeVariable(a, v) ? Step::ok : Step::failed;
    case TagOpcode::AddTagVariable:
    case TagOpcode::SubTagVariable:
    case TagOpcode::MulTagVariable:
    case TagOpcode::DivTagVariable:
    case TagOpcode::AndTagVariable:
    case TagOpcode::OrTagVariable: {
      int32_t p = 0;
      if (!resolveOperand(c, op[0], a) || !pop(c, p)) return Step::failed;
      if (blockMode) return Step::ok;
      if (!readVariable(a, v)) return Step::failed;
      switch (opcode) {
        case TagOpcode::AddTagVariable: v = wrapAdd(v, p); break;
        case TagOpcode::SubTagVariable: v = wrapSub(v, p); break;
        case TagOpcode::MulTagVariable: v = wrapMul(v, p); break;
        case TagOpcode::DivTagVariable:
          if (!divisionValid(v, p)) return fail(kInvalidDivision);
          v /= p;
          break;
        case TagOpcode::AndTagVariable: v &= p; break;
        default: v |= p; break;
      }
      return writeVariable(a, v) ? Step::ok : Step::failed;
    }
    case TagOpcode::CompareTagEqualValues:
    case TagOpcode::CompareTagLessThan:
    case TagOpcode::CompareTagGreaterThan:
    case TagOpcode::CompareTagLessOrEqual:
    case TagOpcode::CompareTagGreaterOrEqual:
    case TagOpcode::CompareTagDifferentValues:
    case TagOpcode::AddTagOperands:
    case TagOpcode::SubTagOperands:
    case TagOpcode::MulTagOperands:
    case TagOpcode::DivTagOperands:
    case TagOpcode::BitwiseAndTagOperands:
    case TagOpcode::BitwiseOrTagOperands:
    case TagOpcode::LogicalAndTagOperands:
    case TagOpcode::LogicalOrTagOperands: {
      int32_t top = 0;
      int32_t second = 0;
      if (!pop(c, top) || !pop(c, second)) return Step::failed;
      switch (opcode) {
        case TagOpcode::CompareTagEqualValues: v = top == second; break;
        case TagOpcode::CompareTagLessThan: v = top < second; break;
        case TagOpcode::CompareTagGreaterThan: v = top > second; break;
        case TagOpcode::CompareTagLessOrEqual: v = top <= second; break;
        case TagOpcode::CompareTagGreaterOrEqual: v = top >= second; break;
        case TagOpcode::CompareTagDifferentValues: v = top != second; break;
        case TagOpcode::AddTagOperands: v = wrapAdd(top, second); break;
        case TagOpcode::SubTagOperands: v = wrapSub(top, second); break;
        case TagOpcode::MulTagOperands: v = wrapMul(top, second); break;
        case TagOpcode::DivTagOperands:
          if (!divisionValid(top, second)) return fail(kInvalidDivision);
          v = top / second;
          break;
        case TagOpcode::BitwiseAndTagOperands: v = top & second; break;
        case TagOpcode::BitwiseOrTagOperands: v = top | second; break;
        case TagOpcode::LogicalAndTagOperands: v = top != 0 && second != 0; break;
        default: v = top != 0 || second != 0; break;
      }
      c.stack[c.top++] = v;  // two values were just popped: there is room
      return Step::ok;
    }
    case TagOpcode::NegateTagOperand:
    case TagOpcode::LogicalNotTagOperand:
    case TagOpcode::ComplementTagOperand: {
      if (c.top == 0) return fail("Tags: stack empty");
      int32_t& top = c.stack[c.top - 1];
      if (opcode == TagOpcode::NegateTagOperand) top = wrapSub(0, top);
      else if (opcode == TagOpcode::LogicalNotTagOperand) top = top == 0 ? 1 : 0;
      else top = ~top;
      return Step::ok;
    }
    case TagOpcode::SwitchTagCaseByte:
    case TagOpcode::SwitchTagCaseShort:
    case TagOpcode::SwitchTagCaseInt: {
      if (c.top == 0) return fail("Tags: stack empty");
      int32_t caseValue = op[1].value;
      if (opcode == TagOpcode::SwitchTagCaseShort && !resolveOperand(c, op[1], caseValue)) return Step::failed;
      if (!jumpTarget(c, ins, a)) return Step::failed;
      if (c.stack[c.top - 1] != caseValue) c.cursor = static_cast<uint32_t>(a);
      return Step::ok;
    }
    case TagOpcode::HandleAreasTag: {
      TagHostCall call;
      call.callId = tagCallId(TagOpcode::HandleAreasTag);
      call.context = &c;
      call.machine = this;
      call.argCount = 3;
      for (int i = 0; i < 3; ++i)
        if (!resolveOperand(c, op[i], call.args[i])) return Step::failed;
      if (blockMode) return Step::ok;
      uint8_t const slot = c.slot;
      uint32_t const generation = c.generation;
      Result<bool> answer = host_.hostCall(call);
      if (!answer.ok()) return fail(answer.error());
      if (answer.value() && live(slot, generation)) c.cursor = ins.position;
      return Step::ok;
    }
    case TagOpcode::SetTagVariableRandom: {
      int32_t low = 0;
      int32_t high = 0;
      if (!resolveOperand(c, op[0], low) || !resolveOperand(c, op[1], high) || !resolveOperand(c, op[2], a))
        return Step::failed;
      if (blockMode) return Step::ok;
      if (random_ == nullptr) return fail("Tags: 0x78 without a random stream");
      int32_t pick = 0;
      if (!random_->pickDifferent(lastRandomPick_, low, high, pick))
        return fail("Tags: impossible pick (the original crashes or loops forever)");
      return writeVariable(a, pick) ? Step::ok : Step::failed;
    }
    default:
      // 0x00, 0x01, 0x02 and the reserved and skipping opcodes do nothing.
      return Step::ok;
  }
}

TagVm::Step TagVm::hostInstruction(TagContext& c, TagInstruction const& ins, bool blockMode) {
  TagHostOpcodeRow const* row = findTagHostOpcode(ins.opcode);
  auto const opcode = static_cast<TagOpcode>(ins.opcode);
  TagHostCall call;
  call.callId = ins.opcode;
  call.context = &c;
  call.machine = this;
  call.argCount = ins.operandCount;
  for (int i = 0; i < ins.operandCount; ++i) {
    TagOperand const& operand = ins.operands[static_cast<size_t>(i)];
    if (operand.kind == static_cast<uint8_t>(TagOperandKind::value)) {
      if (!resolveOperand(c, operand, call.args[static_cast<size_t>(i)])) return Step::failed;
    } else {
      call.args[static_cast<size_t>(i)] = operand.value;
    }
  }
  bool const startsDialogue = opcode == TagOpcode::LoadTagDialog;
  c.flags |= row->flagsBefore;
  if (blockMode && row->skipInBlockRun != 0) return startsDialogue ? Step::dialogue : Step::ok;
  if (opcode == TagOpcode::ShowTagI2DBitmap) {
    c.state = static_cast<uint16_t>(row->stateAfter);
    if (call.args[0] == 29) foreground_ = &c;
  }
  uint8_t const slot = c.slot;
  uint32_t const generation = c.generation;
  Result<bool> answer = host_.hostCall(call);
  if (!answer.ok()) return fail(answer.error());
  // The call may have freed the calling context (an unloaded linked scene).
  if (live(slot, generation)) {
    c.flags |= row->flagsAfter;
    if (row->stateAfter >= 0 && opcode != TagOpcode::ShowTagI2DBitmap) c.state = static_cast<uint16_t>(row->stateAfter);
  }
  return startsDialogue ? Step::dialogue : Step::ok;
}

}  // namespace zalvern::vm
