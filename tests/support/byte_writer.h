#pragma once
// Little-endian byte writer for building game-format fixtures in tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zalvern::testing {

class ByteWriter {
 public:
  ByteWriter& u8(uint8_t v);
  ByteWriter& u16(uint16_t v);
  ByteWriter& u32(uint32_t v);
  ByteWriter& u64(uint64_t v);
  ByteWriter& i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
  ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  ByteWriter& f32(float v);
  ByteWriter& f64(double v);
  ByteWriter& bytes(std::span<uint8_t const> data);
  ByteWriter& bytes(std::string_view data);
  ByteWriter& zeros(size_t count);
  // `text` as raw Windows-1252 bytes, cut or NUL-padded to `width` bytes.
  ByteWriter& fixedString(std::string_view text, size_t width);
  // Zero bytes up to the next multiple of `alignment`.
  ByteWriter& align(size_t alignment);

  // Overwrite already written bytes at `offset` (the buffer grows when needed).
  ByteWriter& patchU8(size_t offset, uint8_t v);
  ByteWriter& patchU16(size_t offset, uint16_t v);
  ByteWriter& patchU32(size_t offset, uint32_t v);
  ByteWriter& patchI32(size_t offset, int32_t v) { return patchU32(offset, static_cast<uint32_t>(v)); }
  ByteWriter& patchF32(size_t offset, float v);
  ByteWriter& patchBytes(size_t offset, std::span<uint8_t const> data);

  size_t size() const { return data_.size(); }
  std::vector<uint8_t> const& data() const& { return data_; }
  std::vector<uint8_t> take() && { return std::move(data_); }
  std::span<uint8_t const> span() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace zalvern::testing
