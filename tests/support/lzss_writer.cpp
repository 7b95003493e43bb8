/*
 * Writes LZSS streams, either item by item for hand-made test data or from plain bytes with
 * lzssCompress. The stream opens with one plain byte, followed by groups of a flag byte and up to
 * eight items. Each item method first claims its flag bit through item() and then appends its own
 * bytes, an order the layout depends on. The compressor is greedy: at each position it weighs a
 * run of the previous byte against the longest earlier match it finds, and emits a literal if
 * neither pays.
 */
#include "tests/support/lzss_writer.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace zalvern::testing {

LzssStreamWriter::LzssStreamWriter(uint8_t firstByte) : bytes_{firstByte, 0} {}

void LzssStreamWriter::item(bool control) {
  // A new flag byte is added only when a ninth item arrives, so a stream never ends in an unused
  // one. Flags fill from the highest bit down, and literals leave theirs at zero.
  if (flagBits_ == 8) {
    flagAt_ = bytes_.size();
    bytes_.push_back(0);
    flagBits_ = 0;
  }
  if (control) bytes_[flagAt_] = static_cast<uint8_t>(bytes_[flagAt_] | (0x80 >> flagBits_));
  ++flagBits_;
}

LzssStreamWriter& LzssStreamWriter::literal(uint8_t value) {
  item(false);
  bytes_.push_back(value);
  return *this;
}

LzssStreamWriter& LzssStreamWriter::run(unsigned n) {
  item(true);
  // The low two bits select the kind of item and the upper six hold n, so n must not exceed 63. A
  // near copy with n = 5 starts with 5 * 4 + 1 = 21.
  bytes_.push_back(static_cast<uint8_t>(n << 2 | 0));
  return *this;
}

LzssStreamWriter& LzssStreamWriter::nearCopy(unsigned n, uint8_t distanceByte) {
  item(true);
  bytes_.push_back(static_cast<uint8_t>(n << 2 | 1));
  bytes_.push_back(distanceByte);
  return *this;
}

LzssStreamWriter& LzssStreamWriter::farCopy(unsigned n, uint8_t high, uint8_t low) {
  item(true);
  bytes_.push_back(static_cast<uint8_t>(n << 2 | 2));
  bytes_.push_back(high);
  bytes_.push_back(low);
  return *this;
}

LzssStreamWriter& LzssStreamWriter::pageCopy(unsigned n, uint8_t distanceByte) {
  item(true);
  bytes_.push_back(static_cast<uint8_t>(n << 2 | 3));
  bytes_.push_back(distanceByte);
  return *this;
}

// Claims no flag bit, so the byte lands in the stream outside the item structure.
LzssStreamWriter& LzssStreamWriter::rawByte(uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

std::vector<uint8_t> lzssCompress(std::span<uint8_t const> data) {
  assert(!data.empty());
  constexpr std::size_t kMaxLength = 63 + 3;
  constexpr std::size_t kMaxRun = 63 + 2;
  constexpr std::size_t kMaxDistance = 65536;
  constexpr int kMaxCandidates = 32;
  constexpr std::size_t kHashSize = 1 << 15;

  LzssStreamWriter writer(data[0]);
  // head holds the newest position for each hash and previous links each position to the one
  // before it with the same hash; -1 ends a chain.
  std::vector<int64_t> head(kHashSize, -1);
  std::vector<int64_t> previous(data.size(), -1);
  auto hashAt = [&](std::size_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1);
  };
  auto insert = [&](std::size_t i) {
    // The last two positions have no three bytes to hash.
    if (i + 2 >= data.size()) return;
    std::size_t const h = hashAt(i);
    previous[i] = head[h];
    head[h] = static_cast<int64_t>(i);
  };
  insert(0);

  // The first byte went in through the constructor, which also gives the run test below a previous
  // byte to compare with.
  std::size_t pos = 1;
  while (pos < data.size()) {
    std::size_t const limit = std::min(kMaxLength, data.size() - pos);
    std::size_t run = 0;
    while (run < std::min(kMaxRun, limit) && data[pos + run] == data[pos - 1]) ++run;

    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (pos + 2 < data.size()) {
      int64_t candidate = head[hashAt(pos)];
      for (int tries = 0; candidate >= 0 && tries < kMaxCandidates; ++tries) {
        std::size_t const distance = pos - static_cast<std::size_t>(candidate);
        // Chains run from newest to oldest, so the candidates after this one are even farther
        // away.
        if (distance > kMaxDistance) break;
        // The match may run past pos into bytes it produces itself: in "abcabcabc", position 3
        // matches at distance 3 for length 6. Hash collisions simply give a short length here.
        std::size_t length = 0;
        while (length < limit && data[static_cast<std::size_t>(candidate) + length] == data[pos + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
        candidate = previous[static_cast<std::size_t>(candidate)];
      }
    }

    std::size_t advance = 1;
    // A run takes one byte and a copy two or three, so the run wins even when it is one byte
    // shorter.
    if (run >= 2 && run + 1 >= bestLength) {
      writer.run(static_cast<unsigned>(run - 2));
      advance = run;
    } else if (bestLength >= 3) {
      unsigned const n = static_cast<unsigned>(bestLength - 3);
      // Distances are stored less one, so 256 still fits in a byte. A distance of 300 becomes 299,
      // written as high 1 and low 43.
      if (bestDistance <= 256) {
        writer.nearCopy(n, static_cast<uint8_t>(bestDistance - 1));
      } else {
        std::size_t const d = bestDistance - 1;
        writer.farCopy(n, static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d & 0xFF));
      }
      advance = bestLength;
    } else {
      writer.literal(data[pos]);
    }
    // Positions inside a run or copy are indexed too, so later matches can start there. Doing it
    // after the search keeps pos from matching itself at distance 0.
    for (std::size_t i = 0; i < advance; ++i) insert(pos + i);
    pos += advance;
  }
  return writer.bytes();
}

}  // namespace zalvern::testing
