#pragma once
// Bounded little-endian reading of game data. Every extent is checked in 64-bit
// arithmetic, so a huge count read from a file can never wrap past a check.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zalvern::formats {

using Bytes = std::span<uint8_t const>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
constexpr bool extentFits(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

// count x stride + base, saturated at UINT64_MAX instead of wrapping.
constexpr uint64_t extentOf(uint64_t base, uint64_t count, uint64_t stride) {
  if (stride != 0 && count > (UINT64_MAX - base) / stride) return UINT64_MAX;
  return base + count * stride;
}

// Unchecked loads; callers check the extent first (or use ByteCursor).
inline uint16_t loadU16(uint8_t const* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadU32(uint8_t const* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t loadU64(uint8_t const* p) { return loadU32(p) | (uint64_t{loadU32(p + 4)} << 32); }
inline int16_t loadI16(uint8_t const* p) { return static_cast<int16_t>(loadU16(p)); }
inline int32_t loadI32(uint8_t const* p) { return static_cast<int32_t>(loadU32(p)); }
inline float loadF32(uint8_t const* p) { return std::bit_cast<float>(loadU32(p)); }

// A read position over a byte span. Reading past the end never touches memory
// outside the span: it yields zeros and marks the cursor as overrun, so a
// reader checks `overrun()` (or `need`) and fails with its own message.
class ByteCursor {
 public:
  explicit ByteCursor(Bytes data, size_t position = 0) : data_(data), pos_(position) {}

  size_t position() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  bool need(uint64_t length) const { return extentFits(data_.size(), pos_, length); }
  bool overrun() const { return overrun_; }
  Bytes data() const { return data_; }

  void seek(size_t position) { pos_ = position; }
  void skip(uint64_t length) {
    if (need(length)) pos_ += static_cast<size_t>(length);
    else { overrun_ = true; pos_ = data_.size(); }
  }

  uint8_t u8() { return need(1) ? data_[pos_++] : fail<uint8_t>(); }
  uint16_t u16() { return take<uint16_t>(2, loadU16); }
  uint32_t u32() { return take<uint32_t>(4, loadU32); }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }

  // The next `length` bytes (empty and overrun when they are not there).
  Bytes bytes(uint64_t length) {
    if (!need(length)) { overrun_ = true; pos_ = data_.size(); return {}; }
    Bytes out = data_.subspan(pos_, static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    return out;
  }

 private:
  template <typename T>
  T fail() { overrun_ = true; pos_ = data_.size(); return T{}; }
  template <typename T, typename Load>
  T take(size_t length, Load load) {
    if (!need(length)) return fail<T>();
    T const v = load(data_.data() + pos_);
    pos_ += length;
    return v;
  }

  Bytes data_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace zalvern::formats
