// Reads arbitrary bytes as a control file; every resolved reference must
// point at a move that exists.
#include <cstddef>
#include <cstdint>

#include "formats/ctl_file.h"

// Traps if a file that parses has a data end past the input, or a move whose parents, children,
// link or bank index point outside their lists.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto result = parseCtlFile(Bytes(data, size));
  if (!result.ok()) return 0;
  CtlFile const& ctl = result.value();
  if (ctl.dataEnd > size) __builtin_trap();
  for (size_t g = 0; g < ctl.groups.size(); ++g) {
    auto const& moves = ctl.groups[g].moves;
    for (auto const& move : moves) {
      for (uint32_t i : move.parents) if (i >= moves.size()) __builtin_trap();
      for (uint32_t i : move.children) if (i >= moves.size()) __builtin_trap();
      // The group is checked first because it then indexes the groups. The casts turn a negative
      // number into a huge one, which fails the check.
      if (move.link.valid() &&
          (static_cast<size_t>(move.link.group) >= ctl.groups.size() ||
           static_cast<size_t>(move.link.move) >= ctl.groups[static_cast<size_t>(move.link.group)].moves.size())) {
        __builtin_trap();
      }
      // Negative bank indexes pass.
      if (move.bankIndex >= static_cast<int32_t>(ctl.banks.size())) __builtin_trap();
    }
    (void)ctl.startMove(static_cast<int32_t>(g));
  }
  (void)ctl.startGroupIndex();
  return 0;
}
