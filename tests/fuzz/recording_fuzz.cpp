// Reads arbitrary bytes as a recording's trace.bin; a recording that loads
// answers every frame and check, past its end included, and whether it is
// whole by its frame count.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/recording.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto loaded = zalvern::formats::parseRecording(std::span<uint8_t const>(data, size), "fuzz");
  if (!loaded.ok()) return 0;
  auto const& recording = loaded.value();
  uint32_t const count = static_cast<uint32_t>(recording.frames.size());
  if (recording.checks.size() != count) __builtin_trap();
  if (recording.wholeFrames() > count) __builtin_trap();
  (void)recording.matchesCount();
  for (uint32_t n : {0u, 1u, count, count + 1, UINT32_MAX}) {
    auto const step = recording.frame(n);
    (void)recording.check(n);
    if (n > count && (step.inputMask != 0 || !step.typedChars.empty())) __builtin_trap();
  }
  return 0;
}
