// Decodes arbitrary LZSS streams into an output of a size taken from the
// input: the decoder must never write past the output or read past the input,
// and must give what a plain byte-by-byte decoding gives, with and without
// the processor's wider moves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/lzss.h"

namespace {

// The stream read one item and one byte at a time: the reference.
struct Reference {
  std::size_t count = 0;
  std::string error;
};

Reference referenceDecode(uint8_t const* in, std::size_t inSize, std::vector<uint8_t>& out) {
  if (inSize < 2) return {0, "LZSS: stream too short"};
  if (out.empty()) return {0, "LZSS: empty output buffer"};
  out[0] = in[0];
  std::size_t count = 1;
  std::size_t pos = 2;
  unsigned flags = in[1];
  int bitsLeft = 8;
  while (pos < inSize) {
    if ((flags & 0x80) == 0) {
      if (count >= out.size()) return {count, "LZSS: output overflow"};
      out[count++] = in[pos++];
    } else {
      unsigned const control = in[pos++];
      unsigned const kind = control & 3;
      std::size_t length = (control >> 2) + (kind == 0 ? 2 : 3);
      std::size_t distance = 1;
      if (kind != 0) {
        std::size_t const referenceBytes = kind == 2 ? 2 : 1;
        if (pos + referenceBytes > inSize) return {count, "LZSS: truncated reference"};
        if (kind == 1) distance = std::size_t{in[pos]} + 1;
        else if (kind == 2) distance = (std::size_t{in[pos]} << 8 | in[pos + 1]) + 1;
        else distance = std::size_t{in[pos]} << 8;
        pos += referenceBytes;
        if (distance == 0 || distance > count) return {count, "LZSS: reference before start of output"};
      }
      if (length > out.size() - count) return {count, "LZSS: output overflow"};
      for (; length > 0; --length, ++count) out[count] = out[count - distance];
    }
    flags = (flags << 1) & 0xFF;
    if (--bitsLeft == 0) {
      if (pos < inSize) flags = in[pos++];
      bitsLeft = 8;
    }
  }
  return {count, ""};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 2) return 0;
  std::size_t const outputSize = std::size_t{data[0]} << 8 | data[1];
  zalvern::formats::Bytes const stream{data + 2, size - 2};
  std::vector<uint8_t> expected(outputSize);
  Reference const reference = referenceDecode(data + 2, size - 2, expected);

  // The decoder callers get (with the processor's wider moves where it has
  // them) and the one every other machine gets.
  for (auto decode : {zalvern::formats::lzssDecompress, zalvern::formats::detail::lzssDecompressPortable}) {
    std::vector<uint8_t> output(outputSize);
    auto result = decode(stream, output);
    if (result.ok() && result.value() > outputSize) __builtin_trap();
    if (result.ok() != reference.error.empty()) __builtin_trap();
    if (!result.ok()) {
      if (result.error() != reference.error) __builtin_trap();
      continue;
    }
    if (result.value() != reference.count) __builtin_trap();
    for (std::size_t i = 0; i < reference.count; ++i)
      if (output[i] != expected[i]) __builtin_trap();
  }
  return 0;
}
