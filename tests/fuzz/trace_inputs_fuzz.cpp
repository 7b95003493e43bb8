// Reads arbitrary bytes as an input trace of the first engine; a trace that
// loads holds only draws in the generator's range.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/trace_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using zalvern::formats::TraceInputs;
  TraceInputs inputs;
  std::string error;
  if (!inputs.loadBytes(std::span<uint8_t const>(data, size), "fuzz", &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (auto const& [number, frame] : inputs.frames()) {
    if (number > inputs.lastFrame() && !frame.pauseKey) __builtin_trap();
    for (auto const& draw : frame.draws) {
      if (draw.second < 0 || draw.second > TraceInputs::kMaxDraw) __builtin_trap();
    }
  }
  return 0;
}
