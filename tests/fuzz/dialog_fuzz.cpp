// Parses arbitrary bytes as a DIALOG entry.
#include <cstddef>
#include <cstdint>

#include "formats/dialog.h"

// Traps when an accepted dialog's line or camera count differs from its list, or when a script
// offset other than 0 lies outside the dialog's bytes.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto dialog = zalvern::formats::parseDialog({data, size});
  if (dialog.ok()) {
    auto const& d = dialog.value();
    if (d.lines.size() != static_cast<size_t>(d.lineCount) || d.cameras.size() != static_cast<size_t>(d.cameraCount)) {
      __builtin_trap();
    }
    for (auto const& line : d.lines) {
      for (auto s : line.scripts) if (s != 0 && s >= d.bytes.size()) __builtin_trap();
    }
  }
  return 0;
}
