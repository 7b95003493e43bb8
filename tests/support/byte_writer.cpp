/*
 * Appends and patches little-endian values in one growing byte vector. The integer writers share a
 * single helper: appending is patching at the current end, and floats go through their bit
 * patterns. Since the methods return the writer, calls chain, and a caller can reserve a field
 * with zeros and patch it once the value is known.
 */
#include "tests/support/byte_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zalvern::testing {

namespace {
// Grows the buffer with zeros when the value reaches past its end, then stores the low byte first:
// u16 0x1234 becomes 34 12. Widening to 64 bits keeps the shifts valid for each width used here.
template <typename T>
void putLittleEndian(std::vector<uint8_t>& out, size_t offset, T value) {
  if (out.size() < offset + sizeof(T)) out.resize(offset + sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) {
    out[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
}
}  // namespace

ByteWriter& ByteWriter::u8(uint8_t v) { data_.push_back(v); return *this; }
ByteWriter& ByteWriter::u16(uint16_t v) { putLittleEndian(data_, data_.size(), v); return *this; }
ByteWriter& ByteWriter::u32(uint32_t v) { putLittleEndian(data_, data_.size(), v); return *this; }
ByteWriter& ByteWriter::u64(uint64_t v) { putLittleEndian(data_, data_.size(), v); return *this; }
ByteWriter& ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
ByteWriter& ByteWriter::f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }

ByteWriter& ByteWriter::bytes(std::span<uint8_t const> data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ByteWriter& ByteWriter::bytes(std::string_view data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

ByteWriter& ByteWriter::zeros(size_t count) {
  data_.resize(data_.size() + count, 0);
  return *this;
}

// A text of `width` bytes or more fills the field without a terminating NUL; "AB" in a width of 4
// gives 41 42 00 00.
ByteWriter& ByteWriter::fixedString(std::string_view text, size_t width) {
  size_t const n = std::min(text.size(), width);
  data_.insert(data_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return zeros(width - n);
}

// Alignments 0 and 1 add nothing, and testing for them first keeps the modulo from dividing by
// zero.
ByteWriter& ByteWriter::align(size_t alignment) {
  while (alignment > 1 && data_.size() % alignment != 0) data_.push_back(0);
  return *this;
}

ByteWriter& ByteWriter::patchU8(size_t offset, uint8_t v) { putLittleEndian(data_, offset, v); return *this; }
ByteWriter& ByteWriter::patchU16(size_t offset, uint16_t v) { putLittleEndian(data_, offset, v); return *this; }
ByteWriter& ByteWriter::patchU32(size_t offset, uint32_t v) { putLittleEndian(data_, offset, v); return *this; }
ByteWriter& ByteWriter::patchF32(size_t offset, float v) { return patchU32(offset, std::bit_cast<uint32_t>(v)); }

ByteWriter& ByteWriter::patchBytes(size_t offset, std::span<uint8_t const> data) {
  // The copy needs its whole target range to exist, so the buffer grows first.
  if (data_.size() < offset + data.size()) data_.resize(offset + data.size());
  std::copy(data.begin(), data.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
  return *this;
}

}  // namespace zalvern::testing
