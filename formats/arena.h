#pragma once
// One block of memory per decoded file. A reader places the arrays and texts
// of the records it returns in the file's arena and the records view them
// (spans and string views), so that a file decodes with a handful of
// allocations however many rows, tracks and keys it has, and is freed at
// once. Memory comes in chunks that never move: the first sized by the reader
// from its input, each later one at least twice the size of the last. Only
// values that need no destructor live here.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "formats/byte_reader.h"

namespace zalvern::formats {

class Arena {
 public:
  explicit Arena(std::size_t firstChunk) : nextChunk_(firstChunk < kMinChunk ? kMinChunk : firstChunk) {}
  Arena(Arena const&) = delete;
  Arena& operator=(Arena const&) = delete;

  // `count` values, value-initialised.
  template <typename T>
  std::span<T> make(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    T* first = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(first + i)) T();
    return {first, count};
  }

  // `count` values, value i made by make(i).
  template <typename T, typename Make>
  std::span<T> make(std::size_t count, Make&& make) {
    static_assert(std::is_trivially_destructible_v<T>);
    T* first = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(first + i)) T(make(i));
    return {first, count};
  }

  // `count` values whose bytes, in this machine's layout, are those at
  // `bytes`.
  template <typename T>
  std::span<T> copyOf(uint8_t const* bytes, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    T* first = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    if (count != 0) std::memcpy(static_cast<void*>(first), bytes, sizeof(T) * count);
    return {first, count};
  }

  // Room for `count` values, each to be made with std::construct_at before
  // it is read (a reader that fails half-way leaves the rest unmade).
  template <typename T>
  std::span<T> room(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    return {static_cast<T*>(allocate(sizeof(T) * count, alignof(T))), count};
  }

  // A copy of `bytes` at an address aligned to 16, so that the 32-bit
  // values at 4-byte offsets of the copy are aligned too.
  std::span<uint8_t const> copyBytes(std::span<uint8_t const> bytes);

  // A fixed-length game-text field in UTF-8, as gameTextToUtf8 converts it.
  std::string_view text(uint8_t const* field, std::size_t length) {
    std::size_t const n = asciiLength(field, length);
    if (n == kNotAscii) return convertedText(field, length);
    auto* out = static_cast<char*>(allocate(n, 1));
    std::memcpy(out, field, n);
    return {out, n};
  }

  // text() of a field that lies in this arena (a copy made by copyBytes):
  // most names are ASCII, and then the text is viewed where it lies.
  std::string_view textInPlace(uint8_t const* field, std::size_t length) {
    std::size_t const n = asciiLength(field, length);
    if (n == kNotAscii) return convertedText(field, length);
    return {reinterpret_cast<char const*>(field), n};
  }

 private:
  static constexpr std::size_t kMinChunk = 4096;
  static constexpr std::size_t kNotAscii = SIZE_MAX;

  // The length of the field's text up to its first NUL when it is all
  // ASCII (its bytes are then the text), else kNotAscii.
  static std::size_t asciiLength(uint8_t const* field, std::size_t length) {
    // Eight bytes at a time: the lowest byte flagged by `zero` is the first NUL.
    constexpr uint64_t kLow = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    std::size_t n = 0;
    uint64_t bits = 0;
    for (; n + 8 <= length; n += 8) {
      uint64_t const word = loadU64(field + n);
      uint64_t const zero = (word - kLow) & ~word & kHigh;
      if (zero != 0) {
        unsigned const before = static_cast<unsigned>(std::countr_zero(zero)) / 8;
        if (before != 0) bits |= word & (~uint64_t{0} >> (64 - 8 * before));
        n += before;
        length = n;
        break;
      }
      bits |= word;
    }
    for (; n < length && field[n] != 0; ++n) bits |= field[n];
    return (bits & kHigh) != 0 ? kNotAscii : n;
  }

  // `alignment` is a power of two (every alignof is).
  [[gnu::always_inline]] void* allocate(std::size_t size, std::size_t alignment) {
    std::size_t const skip = (0 - reinterpret_cast<std::uintptr_t>(next_)) & (alignment - 1);
    if (next_ == nullptr || size + skip > static_cast<std::size_t>(end_ - next_)) return grow(size, alignment);
    std::byte* const at = next_ + skip;
    next_ = at + size;
    return at;
  }
  void* grow(std::size_t size, std::size_t alignment);
  std::string_view convertedText(uint8_t const* field, std::size_t length);

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t nextChunk_;
};

}  // namespace zalvern::formats
