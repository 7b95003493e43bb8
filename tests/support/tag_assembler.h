#pragma once
// A small assembler for hand-written Tag bytecode in tests: opcodes, operands
// and jump labels.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vm/tag_opcodes.h"

namespace zalvern::testing {

class TagAssembler {
 public:
  TagAssembler& op(uint8_t opcode);
  TagAssembler& op(vm::TagOpcode opcode) { return op(static_cast<uint8_t>(opcode)); }
  TagAssembler& b(int8_t value);
  TagAssembler& w(int16_t value);
  TagAssembler& v(int16_t value);
  TagAssembler& d(int32_t value);
  // A jump operand aimed at a label (defined before or after).
  TagAssembler& j(std::string const& label);
  // A raw jump operand (an offset, or an indirect reference 0x4000 | n).
  TagAssembler& jraw(int16_t value) { return w(value); }
  TagAssembler& label(std::string const& name);
  // Code assembled elsewhere, as it is (its jumps are relative: it runs
  // wherever it lands).
  TagAssembler& raw(std::vector<uint8_t> const& code);

  // Frequent forms.
  TagAssembler& pushInt(int32_t value) { return op(0x09).d(value); }
  TagAssembler& end() { return op(0x03); }

  uint32_t here() const { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t at(std::string const& label) const { return labels_.at(label); }
  // The bytes with every jump resolved (an unknown label throws).
  std::vector<uint8_t> build() const;

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint32_t> labels_;
  std::vector<std::pair<uint32_t, std::string>> fixups_;
};

}  // namespace zalvern::testing
