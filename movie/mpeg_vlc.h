#pragma once
// Building the decoding trees of MpegBitBuffer::readVlc from code tables
// written as bit strings, at compile time, and the tables of the video
// stream's variable-length codes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "movie/mpeg_bit_buffer.h"

namespace zalvern {

// One code of a table: its bits as '0' and '1' (spaces are ignored) and the
// value it decodes to.
struct MpegVlcCode {
  char const* bits;
  int16_t value;
};

// Entries a tree of the given codes takes.
constexpr size_t mpegVlcTreeSize(std::span<MpegVlcCode const> codes) {
  // Upper bound: one pair for the root and one per bit of every code.
  size_t size = 2;
  for (MpegVlcCode const& code : codes) {
    for (char const* c = code.bits; *c != '\0'; ++c) {
      if (*c != ' ') size += 2;
    }
  }
  return size;
}

template <size_t Size>
constexpr std::array<int32_t, Size> buildMpegVlcTree(std::span<MpegVlcCode const> codes) {
  std::array<int32_t, Size> tree{};
  for (int32_t& entry : tree) entry = 0xFFFF;  // invalid leaf
  size_t used = 2;
  for (MpegVlcCode const& code : codes) {
    size_t index = 0;
    char const* c = code.bits;
    while (*c == ' ') ++c;
    while (*c != '\0') {
      size_t const slot = index + static_cast<size_t>(*c - '0');
      ++c;
      while (*c == ' ') ++c;
      if (*c == '\0') {
        tree[slot] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(code.value)) << 16);
        break;
      }
      if (tree[slot] == 0xFFFF) {
        tree[slot] = static_cast<int32_t>(used);
        used += 2;
      }
      index = static_cast<size_t>(tree[slot] & 0xFFFF);
    }
  }
  return tree;
}

// The 8-bit first step of a tree (see MpegVlcTree::first).
template <size_t Size>
constexpr std::array<uint32_t, 256> buildMpegVlcFirstStep(std::array<int32_t, Size> const& tree) {
  std::array<uint32_t, 256> first{};
  for (uint32_t prefix = 0; prefix < 256; ++prefix) {
    uint32_t index = 0;
    uint32_t used = 0;
    uint32_t step = 0;
    for (;;) {
      uint32_t const bit = (prefix >> (7 - used)) & 1u;
      int32_t const entry = tree[index + bit];
      ++used;
      int16_t const low = static_cast<int16_t>(entry & 0xFFFF);
      if (low <= 0) {
        uint32_t const value = low == -1 ? 0u : static_cast<uint32_t>(static_cast<uint16_t>(entry >> 16));
        step = (value << 16) | 0x10u | used;
        break;
      }
      index = static_cast<uint32_t>(low);
      if (used == 8) {
        step = (index << 16) | used;
        break;
      }
    }
    first[prefix] = step;
  }
  return first;
}

// The video stream's tables. Special values: an address increment of 34 is
// macroblock stuffing and 35 the escape; a coefficient value holds
// run << 8 | level, the one-bit code 1 decodes to 0x0001 (the end of block
// follows it as a 0 bit after the first coefficient) and the escape to -1.
struct MpegVideoVlc {
  static constexpr int16_t kStuffing = 34;
  static constexpr int16_t kEscape = 35;
  static constexpr int16_t kCoefficientEscape = -1;

  static MpegVlcTree const addressIncrement;
  static MpegVlcTree const macroblockTypeI;
  static MpegVlcTree const macroblockTypeP;
  static MpegVlcTree const macroblockTypeB;
  static MpegVlcTree const codedBlockPattern;
  static MpegVlcTree const motionCode;
  static MpegVlcTree const dcSizeLuminance;
  static MpegVlcTree const dcSizeChrominance;
  static MpegVlcTree const coefficient;
};

// A named table with its codes and its tree, for checks of the transcription.
struct MpegVlcTable {
  std::string_view name;
  std::span<MpegVlcCode const> codes;
  MpegVlcTree tree;
};
std::span<MpegVlcTable const> mpegVideoVlcTables();

}  // namespace zalvern
