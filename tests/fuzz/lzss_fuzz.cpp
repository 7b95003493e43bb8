// Decodes arbitrary LZSS streams into an output of a size taken from the
// input: the decoder must never write past the output or read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 2) return 0;
  std::size_t const outputSize = std::size_t{data[0]} << 8 | data[1];
  std::vector<uint8_t> output(outputSize);
  auto result = zalvern::formats::lzssDecompress({data + 2, size - 2}, output);
  if (result.ok() && result.value() > outputSize) __builtin_trap();
  return 0;
}
