/*
 * Collects bytecode in one growing buffer, multi-byte operands low byte first. A jump is written
 * as a two-byte placeholder and noted in fixups_, and build() fills it in once the labels are
 * known.
 */
#include "tests/support/tag_assembler.h"

#include <stdexcept>

namespace zalvern::testing {

TagAssembler& TagAssembler::op(uint8_t opcode) {
  bytes_.push_back(opcode);
  return *this;
}

TagAssembler& TagAssembler::b(int8_t value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  return *this;
}

TagAssembler& TagAssembler::w(int16_t value) {
  auto const u = static_cast<uint16_t>(value);
  bytes_.push_back(static_cast<uint8_t>(u & 0xFF));
  bytes_.push_back(static_cast<uint8_t>(u >> 8));
  return *this;
}

TagAssembler& TagAssembler::v(int16_t value) { return w(value); }

TagAssembler& TagAssembler::d(int32_t value) {
  auto const u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
  return *this;
}

// here() must be read before w(0) grows the buffer, as the fixup needs the offset of the operand
// itself.
TagAssembler& TagAssembler::j(std::string const& label) {
  fixups_.emplace_back(here(), label);
  return w(0);
}

TagAssembler& TagAssembler::raw(std::vector<uint8_t> const& code) {
  bytes_.insert(bytes_.end(), code.begin(), code.end());
  return *this;
}

// A name defined twice keeps its last position, even for jumps written before that.
TagAssembler& TagAssembler::label(std::string const& name) {
  labels_[name] = here();
  return *this;
}

// Patches a copy, so the assembler can be extended and built again.
std::vector<uint8_t> TagAssembler::build() const {
  std::vector<uint8_t> out = bytes_;
  for (auto const& [offset, name] : fixups_) {
    auto const found = labels_.find(name);
    if (found == labels_.end()) throw std::logic_error("TagAssembler: unknown label " + name);
    // A jump lands at the end of its operand plus the offset.
    auto const delta = static_cast<int32_t>(found->second) - static_cast<int32_t>(offset + 2);
    // The offset is signed and must fit 16 bits: an operand at 1 ends at 3, so a label at 10 gives
    // 7 (07 00) and a label at 0 gives -3 (FD FF).
    auto const u = static_cast<uint16_t>(static_cast<int16_t>(delta));
    out[offset] = static_cast<uint8_t>(u & 0xFF);
    out[offset + 1] = static_cast<uint8_t>(u >> 8);
  }
  return out;
}

}  // namespace zalvern::testing
