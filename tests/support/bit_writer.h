#pragma once
// Most-significant-bit-first bit writer for building MPEG test streams.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zalvern::testing {

class BitWriter {
 public:
  BitWriter& bits(uint32_t value, int count);
  // '0' and '1' characters; spaces are ignored.
  BitWriter& code(std::string_view text);
  // Zero bits up to the next whole byte.
  BitWriter& align();
  BitWriter& bytes(std::vector<uint8_t> const& data);
  size_t bitCount() const { return bitCount_; }
  std::vector<uint8_t> const& data() const { return data_; }
  std::vector<uint8_t> take() && { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
  size_t bitCount_ = 0;
};

}  // namespace zalvern::testing
