/*
 * Appends bits most significant first into a byte vector, with the running bit count choosing the
 * position inside the last byte, so whatever grows the vector must advance the count too.
 */
#include "tests/support/bit_writer.h"

namespace zalvern::testing {

BitWriter& BitWriter::bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (bitCount_ % 8 == 0) data_.push_back(0);
    if ((value >> i) & 1u) data_.back() |= static_cast<uint8_t>(0x80u >> (bitCount_ % 8));
    ++bitCount_;
  }
  return *this;
}

BitWriter& BitWriter::code(std::string_view text) {
  for (char c : text) {
    if (c == '0' || c == '1') bits(c == '1' ? 1u : 0u, 1);
  }
  return *this;
}

BitWriter& BitWriter::align() {
  while (bitCount_ % 8 != 0) bits(0, 1);
  return *this;
}

BitWriter& BitWriter::bytes(std::vector<uint8_t> const& data) {
  align();
  // Whole bytes bypass bits(), hence the align() before and the manual count after.
  data_.insert(data_.end(), data.begin(), data.end());
  bitCount_ += data.size() * 8;
  return *this;
}

}  // namespace zalvern::testing
