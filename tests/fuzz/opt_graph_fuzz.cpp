// Parses arbitrary OPT graphs.
#include <cstddef>
#include <cstdint>

#include "formats/opt_graph.h"

// Traps when an accepted graph's firstSliderPath exceeds its path count; a value equal to the
// count passes.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::formats::parseOptGraph({data, size});
  if (result.ok() && result.value().firstSliderPath > result.value().paths.size()) __builtin_trap();
  return 0;
}
