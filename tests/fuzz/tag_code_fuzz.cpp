// Decodes arbitrary bytes once as a whole script and checks, at every
// position, that the decoded form gives what the plain decoder gives there:
// the same instruction, or the same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vm/tag_code.h"
#include "vm/tag_decoder.h"

namespace {

using namespace zalvern;

bool sameInstruction(vm::TagInstruction const& a, vm::TagInstruction const& b) {
  if (a.position != b.position || a.opcode != b.opcode || a.operandBytes != b.operandBytes || a.host != b.host ||
      a.operandCount != b.operandCount || a.hasJumpTarget != b.hasJumpTarget || a.indirectJump != b.indirectJump)
    return false;
  if (a.hasJumpTarget && a.jumpTarget != b.jumpTarget) return false;
  for (int k = 0; k < a.operandCount; ++k) {
    auto const& x = a.operands[static_cast<size_t>(k)];
    auto const& y = b.operands[static_cast<size_t>(k)];
    if (x.kind != y.kind || x.value != y.value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::span<uint8_t const> const bytes(data, size);
  vm::TagCode const code(bytes);
  if (code.size() != size || !code.decodes(bytes) || !code.sameAs(bytes)) std::abort();
  // One past the end as well: both answer that the position lies outside.
  for (uint32_t p = 0; p <= size; ++p) {
    auto const plain = vm::decodeTagInstruction(bytes, p);
    auto const decoded = code.instruction(p);
    if (plain.ok() != decoded.ok()) std::abort();
    if (!plain.ok()) {
      if (plain.error() != decoded.error()) std::abort();
      if (p < size && code.at(p).handler != vm::TagHandler::decodeError) std::abort();
      continue;
    }
    if (!sameInstruction(plain.value(), decoded.value())) std::abort();
    vm::TagCodeEntry const& entry = code.at(p);
    if (entry.handler != vm::tagHandlerOf(entry.opcode) || entry.length != 1 + plain.value().operandBytes)
      std::abort();
  }
  return 0;
}
