#pragma once
// LZSS streams for tests: a writer of explicit items (to build any control
// kind by hand) and a small greedy encoder.

#include <cstdint>
#include <span>
#include <vector>

namespace zalvern::testing {

// Builds a stream item by item; the flag bytes are placed automatically.
class LzssStreamWriter {
 public:
  explicit LzssStreamWriter(uint8_t firstByte);

  LzssStreamWriter& literal(uint8_t value);
  // n + 2 copies of the previous output byte (n < 64).
  LzssStreamWriter& run(unsigned n);
  // Kind 1: n + 3 bytes from distance (byte + 1).
  LzssStreamWriter& nearCopy(unsigned n, uint8_t distanceByte);
  // Kind 2: n + 3 bytes from distance (high << 8 | low) + 1.
  LzssStreamWriter& farCopy(unsigned n, uint8_t high, uint8_t low);
  // Kind 3: n + 3 bytes from distance byte x 256.
  LzssStreamWriter& pageCopy(unsigned n, uint8_t distanceByte);
  // A raw byte with no flag bit (for truncated streams).
  LzssStreamWriter& rawByte(uint8_t value);

  std::vector<uint8_t> const& bytes() const { return bytes_; }

 private:
  void item(bool control);

  std::vector<uint8_t> bytes_;
  std::size_t flagAt_ = 1;
  int flagBits_ = 0;
};

// Compresses `data` (at least one byte) with runs, near and far copies.
std::vector<uint8_t> lzssCompress(std::span<uint8_t const> data);

}  // namespace zalvern::testing
