#include "formats/arena.h"

#include <algorithm>
#include <cstring>

#include "formats/game_text.h"

namespace zalvern::formats {

void* Arena::grow(std::size_t size, std::size_t alignment) {
  // Operator new aligns a chunk for every type; a value larger than the next
  // chunk gets a chunk of its own size.
  std::size_t const chunk = std::max(nextChunk_, size + alignment);
  chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk));
  next_ = chunks_.back().get();
  end_ = next_ + chunk;
  nextChunk_ = 2 * chunk;
  return allocate(size, alignment);
}

std::span<uint8_t const> Arena::copyBytes(std::span<uint8_t const> bytes) {
  auto* copy = static_cast<uint8_t*>(allocate(bytes.size(), 16));
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  return {copy, bytes.size()};
}

std::string_view Arena::convertedText(uint8_t const* field, std::size_t length) {
  // Room for the longest conversion; what the text does not use is given back.
  auto* out = static_cast<char*>(allocate(kMaxUtf8PerByte * length, 1));
  std::size_t const used = gameTextToUtf8(field, length, out);
  next_ = reinterpret_cast<std::byte*>(out + used);
  return {out, used};
}

}  // namespace zalvern::formats
