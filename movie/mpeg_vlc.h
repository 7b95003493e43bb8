#pragma once
// Building the decoding trees of MpegBitBuffer::readVlc and their two-level
// lookups from code tables written as bit strings, at compile time, and the
// tables of the video stream's variable-length codes.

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

// Where a walk of a tree from pair `index` along the top `count` bits of
// `bits` ends: the leaf entry and the bits it took, or, after all `count`
// bits, the pair it reached (leaf false).
struct MpegVlcWalk {
  bool leaf = false;
  int32_t entry = 0;
  uint32_t index = 0;
  uint32_t used = 0;
};

template <size_t Size>
constexpr MpegVlcWalk walkMpegVlcTree(std::array<int32_t, Size> const& tree, uint32_t index, uint32_t bits,
                                      uint32_t count) {
  MpegVlcWalk walk;
  walk.index = index;
  while (walk.used < count) {
    uint32_t const bit = (bits >> (count - 1 - walk.used)) & 1u;
    int32_t const entry = tree[walk.index + bit];
    ++walk.used;
    int16_t const low = static_cast<int16_t>(entry & 0xFFFF);
    if (low <= 0) {
      walk.leaf = true;
      walk.entry = entry;
      return walk;
    }
    walk.index = static_cast<uint32_t>(low);
  }
  return walk;
}

// Bits of the longest code below pair `index`.
template <size_t Size>
constexpr uint32_t mpegVlcDepth(std::array<int32_t, Size> const& tree, uint32_t index) {
  uint32_t deepest = 0;
  for (uint32_t bit = 0; bit < 2; ++bit) {
    int16_t const low = static_cast<int16_t>(tree[index + bit] & 0xFFFF);
    uint32_t const depth = 1 + (low > 0 ? mpegVlcDepth(tree, static_cast<uint32_t>(low)) : 0);
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

// Entries of the two-level lookup of a tree (see MpegVlcTree::lookup): 256
// for the first step, and 2^d for each pair that 8 bits lead to, d being
// the depth below it. A tree must be at most 16 bits deep.
template <size_t Size>
constexpr size_t mpegVlcLookupSize(std::array<int32_t, Size> const& tree) {
  if (mpegVlcDepth(tree, 0) > 16) throw "a code tree deeper than 16 bits";
  size_t size = 256;
  for (uint32_t prefix = 0; prefix < 256; ++prefix) {
    MpegVlcWalk const walk = walkMpegVlcTree(tree, 0, prefix, 8);
    if (!walk.leaf) size += size_t{1} << mpegVlcDepth(tree, walk.index);
  }
  return size;
}

// A two-level lookup of a tree: a step for each value of the next 8 bits,
// which either ends on a leaf or links (kind `linkKind`, the count d of
// further bits in bits 8..11, the index of their steps in bits 16..31) to the
// 2^d steps of the codes that go on. `leafStep(walk, bitsBefore, bits,
// count)` makes the step of the leaf that a walk along the top `count` of
// `bits`, after `bitsBefore` bits of an earlier step, ended on.
template <size_t LookupSize, size_t Size, typename LeafStep>
constexpr std::array<uint32_t, LookupSize> buildMpegVlcSteps(std::array<int32_t, Size> const& tree, LeafStep leafStep,
                                                             uint32_t linkKind) {
  std::array<uint32_t, LookupSize> steps{};
  uint32_t next = 256;
  for (uint32_t prefix = 0; prefix < 256; ++prefix) {
    MpegVlcWalk const walk = walkMpegVlcTree(tree, 0, prefix, 8);
    if (walk.leaf) {
      steps[prefix] = leafStep(walk, 0, prefix, 8);
      continue;
    }
    uint32_t const depth = mpegVlcDepth(tree, walk.index);
    steps[prefix] = (next << 16) | (depth << 8) | linkKind;
    for (uint32_t rest = 0; rest < (1u << depth); ++rest) {
      steps[next + rest] = leafStep(walkMpegVlcTree(tree, walk.index, rest, depth), 8, rest, depth);
    }
    next += 1u << depth;
  }
  if (next != LookupSize) throw "a lookup of another size";
  return steps;
}

// The lookup of MpegVlcTree.
template <size_t LookupSize, size_t Size>
constexpr std::array<uint32_t, LookupSize> buildMpegVlcLookup(std::array<int32_t, Size> const& tree) {
  auto leafStep = [](MpegVlcWalk const& walk, uint32_t bitsBefore, uint32_t, uint32_t) {
    int16_t const low = static_cast<int16_t>(walk.entry & 0xFFFF);
    uint32_t const value = low == -1 ? 0u : static_cast<uint32_t>(static_cast<uint16_t>(walk.entry >> 16));
    return (value << 16) | MpegVlcTree::kLeaf | (bitsBefore + walk.used);
  };
  return buildMpegVlcSteps<LookupSize>(tree, leafStep, 0);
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

  // The coefficient code at a position past the first (where 1 begins the
  // end of block, 10, or run 0 level 1, 11), as a two-level lookup like
  // MpegVlcTree::lookup: the first 256 steps are indexed by the next 8 bits.
  // A step holds the bits of the code before its sign (bits 0..4), its kind
  // (bits 5..6), then for a run and level the run (bits 8..15) and the level
  // (bits 16..31; an invalid code is run 0 level 0); a link holds the count
  // of further bits (bits 8..11) and the index of their steps (bits 16..31).
  static constexpr uint32_t kStepKind = 0x60;
  static constexpr uint32_t kStepEnd = 0x20;
  static constexpr uint32_t kStepEscape = 0x40;
  static constexpr uint32_t kStepLink = 0x60;
  static constexpr size_t kCoefficientStepCount = 536;
  static std::array<uint32_t, kCoefficientStepCount> const coefficientSteps;
};

// A named table with its codes and its tree, for checks of the transcription.
struct MpegVlcTable {
  std::string_view name;
  std::span<MpegVlcCode const> codes;
  MpegVlcTree tree;
};
std::span<MpegVlcTable const> mpegVideoVlcTables();

}  // namespace zalvern
