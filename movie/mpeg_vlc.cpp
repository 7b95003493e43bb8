/*
 * Variable-length code tables written as readable bit strings are expanded by constexpr code into
 * binary trees and flat lookups, so a reader of the stream can decode by indexing instead of
 * comparing codes. A code list first becomes a tree of entry pairs, the tree then gives the size
 * and contents of a two-level lookup, and a small descriptor ties both together for the static
 * members of MpegVideoVlc. Coefficients also get a second, denser form, coefficientSteps, made
 * from the same tree entries, which settles the end of block within the lookup. The results are
 * constant and shared, so a change to a code list carries through to the tree, the lookup and the
 * table list.
 */
#include "movie/mpeg_vlc.h"

namespace zalvern {
namespace {

// Codes for increments 1 to 33, the longest 11 bits. A larger increment is an escape, worth 33,
// followed by another code: 40 is the escape and then 0001 0 for 7. No entry has the value 0, so a
// 0 from the lookup can only mean bits that match no code.
constexpr MpegVlcCode kAddressIncrement[] = {
    {"1", 1},
    {"011", 2},
    {"010", 3},
    {"0011", 4},
    {"0010", 5},
    {"0001 1", 6},
    {"0001 0", 7},
    {"0000 111", 8},
    {"0000 110", 9},
    {"0000 1011", 10},
    {"0000 1010", 11},
    {"0000 1001", 12},
    {"0000 1000", 13},
    {"0000 0111", 14},
    {"0000 0110", 15},
    {"0000 0101 11", 16},
    {"0000 0101 10", 17},
    {"0000 0101 01", 18},
    {"0000 0101 00", 19},
    {"0000 0100 11", 20},
    {"0000 0100 10", 21},
    {"0000 0100 011", 22},
    {"0000 0100 010", 23},
    {"0000 0100 001", 24},
    {"0000 0100 000", 25},
    {"0000 0011 111", 26},
    {"0000 0011 110", 27},
    {"0000 0011 101", 28},
    {"0000 0011 100", 29},
    {"0000 0011 011", 30},
    {"0000 0011 010", 31},
    {"0000 0011 001", 32},
    {"0000 0011 000", 33},
    {"0000 0001 111", MpegVideoVlc::kStuffing},
    {"0000 0001 000", MpegVideoVlc::kEscape},
};

// Flags: 0x01 intra, 0x02 coded block pattern, 0x04 backward motion,
// 0x08 forward motion, 0x10 quantizer scale.
constexpr MpegVlcCode kMacroblockTypeI[] = {
    {"1", 0x01},
    {"01", 0x11},
};

// The values combine the flag bits listed above: 0x1A is 0x10 + 0x08 + 0x02, a new quantizer
// scale, forward motion and a coded block pattern. Backward motion (0x04) does not occur here, and
// 0x02 or 0x12 stand for a macroblock without a transmitted vector.
constexpr MpegVlcCode kMacroblockTypeP[] = {
    {"1", 0x0A},
    {"01", 0x02},
    {"001", 0x08},
    {"0001 1", 0x01},
    {"0001 0", 0x1A},
    {"0000 1", 0x12},
    {"0000 01", 0x11},
};

// Here a macroblock that is not intra has at least one motion flag, and 0x0C has both directions.
// The same bits mean other things than in the P table, for example 0001 0 is 0x1E here and 0x1A
// there, so the tree must be chosen by picture type before a code is read.
constexpr MpegVlcCode kMacroblockTypeB[] = {
    {"10", 0x0C},
    {"11", 0x0E},
    {"010", 0x04},
    {"011", 0x06},
    {"0010", 0x08},
    {"0011", 0x0A},
    {"0001 1", 0x01},
    {"0001 0", 0x1E},
    {"0000 11", 0x1A},
    {"0000 10", 0x16},
    {"0000 01", 0x11},
};

// The value is a six-bit mask with the first block in the highest bit: 60 is 111100, the four
// luminance blocks without chrominance, and has the shortest code. Mask 0 has no code, so 0 from
// the lookup marks an invalid one. The nine-bit codes need the second level of the lookup.
constexpr MpegVlcCode kCodedBlockPattern[] = {
    {"111", 60},         {"1101", 4},         {"1100", 8},         {"1011", 16},        {"1010", 32},
    {"1001 1", 12},      {"1001 0", 48},      {"1000 1", 20},      {"1000 0", 40},      {"0111 1", 28},
    {"0111 0", 44},      {"0110 1", 52},      {"0110 0", 56},      {"0101 1", 1},       {"0101 0", 61},
    {"0100 1", 2},       {"0100 0", 62},      {"0011 11", 24},     {"0011 10", 36},     {"0011 01", 3},
    {"0011 00", 63},     {"0010 111", 5},     {"0010 110", 9},     {"0010 101", 17},    {"0010 100", 33},
    {"0010 011", 6},     {"0010 010", 10},    {"0010 001", 18},    {"0010 000", 34},    {"0001 1111", 7},
    {"0001 1110", 11},   {"0001 1101", 19},   {"0001 1100", 35},   {"0001 1011", 13},   {"0001 1010", 49},
    {"0001 1001", 21},   {"0001 1000", 41},   {"0001 0111", 14},   {"0001 0110", 50},   {"0001 0101", 22},
    {"0001 0100", 42},   {"0001 0011", 15},   {"0001 0010", 51},   {"0001 0001", 23},   {"0001 0000", 43},
    {"0000 1111", 25},   {"0000 1110", 37},   {"0000 1101", 26},   {"0000 1100", 38},   {"0000 1011", 29},
    {"0000 1010", 45},   {"0000 1001", 53},   {"0000 1000", 57},   {"0000 0111", 30},   {"0000 0110", 46},
    {"0000 0101", 54},   {"0000 0100", 58},   {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39},
};

// Past the one-bit code for 0, the codes come in pairs whose last bit is the sign: 0001 0 is 3 and
// 0001 1 is -3. Negative values are stored as 16-bit patterns, -3 as 0xFFFD, so whoever takes one
// from the upper half of an entry must sign-extend it.
constexpr MpegVlcCode kMotionCode[] = {
    {"1", 0},
    {"010", 1},           {"011", -1},
    {"0010", 2},          {"0011", -2},
    {"0001 0", 3},        {"0001 1", -3},
    {"0000 110", 4},      {"0000 111", -4},
    {"0000 1010", 5},     {"0000 1011", -5},
    {"0000 1000", 6},     {"0000 1001", -6},
    {"0000 0110", 7},     {"0000 0111", -7},
    {"0000 0101 10", 8},  {"0000 0101 11", -8},
    {"0000 0101 00", 9},  {"0000 0101 01", -9},
    {"0000 0100 10", 10}, {"0000 0100 11", -10},
    {"0000 0100 010", 11}, {"0000 0100 011", -11},
    {"0000 0100 000", 12}, {"0000 0100 001", -12},
    {"0000 0011 110", 13}, {"0000 0011 111", -13},
    {"0000 0011 100", 14}, {"0000 0011 101", -14},
    {"0000 0011 010", 15}, {"0000 0011 011", -15},
    {"0000 0011 000", 16}, {"0000 0011 001", -16},
};

// The value is the number of bits of the DC difference that follow the code; size 0 means that
// none follow.
constexpr MpegVlcCode kDcSizeLuminance[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"1111 0", 6}, {"1111 10", 7}, {"1111 110", 8},
};

// Not interchangeable with the luminance table: 00 is size 0 here but size 1 there. With codes of
// at most 8 bits, both tables are resolved by the first 256 lookup steps without links.
constexpr MpegVlcCode kDcSizeChrominance[] = {
    {"00", 0},     {"01", 1},      {"10", 2},       {"110", 3}, {"1110", 4},
    {"1111 0", 5}, {"1111 10", 6}, {"1111 110", 7}, {"1111 1110", 8},
};

// Packs a pair into one table value: rl(1, 2) is 0x0102. Runs up to 31 and levels up to 40 keep
// each half within its byte and the result positive, so it cannot collide with the escape, -1.
constexpr int16_t rl(int run, int level) { return static_cast<int16_t>(run << 8 | level); }

// Without the sign bit that follows every code but the escape.
constexpr MpegVlcCode kCoefficient[] = {
    {"1", rl(0, 1)},
    {"011", rl(1, 1)},
    {"0100", rl(0, 2)},
    {"0101", rl(2, 1)},
    {"0010 1", rl(0, 3)},
    {"0011 1", rl(3, 1)},
    {"0011 0", rl(4, 1)},
    {"0001 10", rl(1, 2)},
    {"0001 11", rl(5, 1)},
    {"0001 01", rl(6, 1)},
    {"0001 00", rl(7, 1)},
    {"0000 110", rl(0, 4)},
    {"0000 100", rl(2, 2)},
    {"0000 111", rl(8, 1)},
    {"0000 101", rl(9, 1)},
    {"0000 01", MpegVideoVlc::kCoefficientEscape},
    {"0010 0110", rl(0, 5)},
    {"0010 0001", rl(0, 6)},
    {"0010 0101", rl(1, 3)},
    {"0010 0100", rl(3, 2)},
    {"0010 0111", rl(10, 1)},
    {"0010 0011", rl(11, 1)},
    {"0010 0010", rl(12, 1)},
    {"0010 0000", rl(13, 1)},
    {"0000 0010 10", rl(0, 7)},
    {"0000 0011 00", rl(1, 4)},
    {"0000 0010 11", rl(2, 3)},
    {"0000 0011 11", rl(4, 2)},
    {"0000 0010 01", rl(5, 2)},
    {"0000 0011 10", rl(14, 1)},
    {"0000 0011 01", rl(15, 1)},
    {"0000 0010 00", rl(16, 1)},
    {"0000 0001 1101", rl(0, 8)},
    {"0000 0001 1000", rl(0, 9)},
    {"0000 0001 0011", rl(0, 10)},
    {"0000 0001 0000", rl(0, 11)},
    {"0000 0001 1011", rl(1, 5)},
    {"0000 0001 0100", rl(2, 4)},
    {"0000 0001 1100", rl(3, 3)},
    {"0000 0001 0010", rl(4, 3)},
    {"0000 0001 1110", rl(6, 2)},
    {"0000 0001 0101", rl(7, 2)},
    {"0000 0001 0001", rl(8, 2)},
    {"0000 0001 1111", rl(17, 1)},
    {"0000 0001 1010", rl(18, 1)},
    {"0000 0001 1001", rl(19, 1)},
    {"0000 0001 0111", rl(20, 1)},
    {"0000 0001 0110", rl(21, 1)},
    {"0000 0000 1101 0", rl(0, 12)},
    {"0000 0000 1100 1", rl(0, 13)},
    {"0000 0000 1100 0", rl(0, 14)},
    {"0000 0000 1011 1", rl(0, 15)},
    {"0000 0000 1011 0", rl(1, 6)},
    {"0000 0000 1010 1", rl(1, 7)},
    {"0000 0000 1010 0", rl(2, 5)},
    {"0000 0000 1001 1", rl(3, 4)},
    {"0000 0000 1001 0", rl(5, 3)},
    {"0000 0000 1000 1", rl(9, 2)},
    {"0000 0000 1000 0", rl(10, 2)},
    {"0000 0000 1111 1", rl(22, 1)},
    {"0000 0000 1111 0", rl(23, 1)},
    {"0000 0000 1110 1", rl(24, 1)},
    {"0000 0000 1110 0", rl(25, 1)},
    {"0000 0000 1101 1", rl(26, 1)},
    {"0000 0000 0111 11", rl(0, 16)},
    {"0000 0000 0111 10", rl(0, 17)},
    {"0000 0000 0111 01", rl(0, 18)},
    {"0000 0000 0111 00", rl(0, 19)},
    {"0000 0000 0110 11", rl(0, 20)},
    {"0000 0000 0110 10", rl(0, 21)},
    {"0000 0000 0110 01", rl(0, 22)},
    {"0000 0000 0110 00", rl(0, 23)},
    {"0000 0000 0101 11", rl(0, 24)},
    {"0000 0000 0101 10", rl(0, 25)},
    {"0000 0000 0101 01", rl(0, 26)},
    {"0000 0000 0101 00", rl(0, 27)},
    {"0000 0000 0100 11", rl(0, 28)},
    {"0000 0000 0100 10", rl(0, 29)},
    {"0000 0000 0100 01", rl(0, 30)},
    {"0000 0000 0100 00", rl(0, 31)},
    {"0000 0000 0011 000", rl(0, 32)},
    {"0000 0000 0010 111", rl(0, 33)},
    {"0000 0000 0010 110", rl(0, 34)},
    {"0000 0000 0010 101", rl(0, 35)},
    {"0000 0000 0010 100", rl(0, 36)},
    {"0000 0000 0010 011", rl(0, 37)},
    {"0000 0000 0010 010", rl(0, 38)},
    {"0000 0000 0010 001", rl(0, 39)},
    {"0000 0000 0010 000", rl(0, 40)},
    {"0000 0000 0011 111", rl(1, 8)},
    {"0000 0000 0011 110", rl(1, 9)},
    {"0000 0000 0011 101", rl(1, 10)},
    {"0000 0000 0011 100", rl(1, 11)},
    {"0000 0000 0011 011", rl(1, 12)},
    {"0000 0000 0011 010", rl(1, 13)},
    {"0000 0000 0011 001", rl(1, 14)},
    {"0000 0000 0001 0011", rl(1, 15)},
    {"0000 0000 0001 0010", rl(1, 16)},
    {"0000 0000 0001 0001", rl(1, 17)},
    {"0000 0000 0001 0000", rl(1, 18)},
    {"0000 0000 0001 0100", rl(6, 3)},
    {"0000 0000 0001 1010", rl(11, 2)},
    {"0000 0000 0001 1001", rl(12, 2)},
    {"0000 0000 0001 1000", rl(13, 2)},
    {"0000 0000 0001 0111", rl(14, 2)},
    {"0000 0000 0001 0110", rl(15, 2)},
    {"0000 0000 0001 0101", rl(16, 2)},
    {"0000 0000 0001 1111", rl(27, 1)},
    {"0000 0000 0001 1110", rl(28, 1)},
    {"0000 0000 0001 1101", rl(29, 1)},
    {"0000 0000 0001 1100", rl(30, 1)},
    {"0000 0000 0001 1011", rl(31, 1)},
};

// The sizes are template arguments, so the entries must be a named constant before the lookup can
// be measured from them. The descriptor is given pointers to both arrays, which therefore have to
// stay at namespace scope. The entry count is an upper bound: the two I-type codes get 2 + 2 * 3 =
// 8 entries, of which 4 are used and the rest remain invalid leaves.
#define ZALVERN_MPEG_TREE(name, codes)                                                             \
  constexpr auto name##Entries = buildMpegVlcTree<mpegVlcTreeSize(codes)>(codes);                  \
  constexpr auto name##Lookup = buildMpegVlcLookup<mpegVlcLookupSize(name##Entries)>(name##Entries); \
  constexpr MpegVlcTree name##Tree{name##Entries.data(), name##Entries.size(), name##Lookup.data()};

// This lookup takes 284 steps: 256 for the first 8 bits, 4 for the codes that go on after 0000
// 0101, and 8 each after 0000 0100, 0000 0011 and 0000 0001.
ZALVERN_MPEG_TREE(kAddressIncrement, kAddressIncrement)
ZALVERN_MPEG_TREE(kMacroblockTypeI, kMacroblockTypeI)
ZALVERN_MPEG_TREE(kMacroblockTypeP, kMacroblockTypeP)
ZALVERN_MPEG_TREE(kMacroblockTypeB, kMacroblockTypeB)
ZALVERN_MPEG_TREE(kCodedBlockPattern, kCodedBlockPattern)
ZALVERN_MPEG_TREE(kMotionCode, kMotionCode)
ZALVERN_MPEG_TREE(kDcSizeLuminance, kDcSizeLuminance)
ZALVERN_MPEG_TREE(kDcSizeChrominance, kDcSizeChrominance)
ZALVERN_MPEG_TREE(kCoefficient, kCoefficient)

#undef ZALVERN_MPEG_TREE

constexpr MpegVlcTable kTables[] = {
    {"macroblock_address_increment", kAddressIncrement, kAddressIncrementTree},
    {"macroblock_type I", kMacroblockTypeI, kMacroblockTypeITree},
    {"macroblock_type P", kMacroblockTypeP, kMacroblockTypePTree},
    {"macroblock_type B", kMacroblockTypeB, kMacroblockTypeBTree},
    {"coded_block_pattern", kCodedBlockPattern, kCodedBlockPatternTree},
    {"motion_code", kMotionCode, kMotionCodeTree},
    {"dct_dc_size_luminance", kDcSizeLuminance, kDcSizeLuminanceTree},
    {"dct_dc_size_chrominance", kDcSizeChrominance, kDcSizeChrominanceTree},
    {"dct_coefficient", kCoefficient, kCoefficientTree},
};

}  // namespace

// The arrays behind these descriptors have internal linkage, so other source files reach them
// through these members.
MpegVlcTree const MpegVideoVlc::addressIncrement = kAddressIncrementTree;
MpegVlcTree const MpegVideoVlc::macroblockTypeI = kMacroblockTypeITree;
MpegVlcTree const MpegVideoVlc::macroblockTypeP = kMacroblockTypePTree;
MpegVlcTree const MpegVideoVlc::macroblockTypeB = kMacroblockTypeBTree;
MpegVlcTree const MpegVideoVlc::codedBlockPattern = kCodedBlockPatternTree;
MpegVlcTree const MpegVideoVlc::motionCode = kMotionCodeTree;
MpegVlcTree const MpegVideoVlc::dcSizeLuminance = kDcSizeLuminanceTree;
MpegVlcTree const MpegVideoVlc::dcSizeChrominance = kDcSizeChrominanceTree;
// Suits the first coefficient of a block, where a leading 1 is run 0 level 1 and cannot begin an
// end of block. Later positions need coefficientSteps.
MpegVlcTree const MpegVideoVlc::coefficient = kCoefficientTree;

namespace {

// The step of a coefficient code past the first position.
constexpr uint32_t coefficientStep(MpegVlcWalk const& walk, uint32_t bitsBefore, uint32_t bits, uint32_t count) {
  // A second step has 8 bits behind it: 0000 0001 1101 gives 8 + 4 = 12. The longest code, 16
  // bits, still fits bits 0..4 of the step.
  uint32_t const length = bitsBefore + walk.used;
  // An invalid leaf has -1 in its low half, while the escape has it in the upper half and 0 in the
  // low one. Invalid bits become value 0 and so leave below as run 0 level 0.
  int const value = static_cast<int16_t>(walk.entry & 0xFFFF) == -1 ? 0 : static_cast<int16_t>(walk.entry >> 16);
  if (value == MpegVideoVlc::kCoefficientEscape) return MpegVideoVlc::kStepEscape | length;
  if (value == 0x0001) {
    // Looks at the bit behind the one-bit code. That code ends in the first step, where 7 more
    // bits are at hand, so the shift stays in range. Prefix 1100 0000 gives 0x00010002, prefix
    // 1000 0000 gives kStepEnd | 2; both lengths include this second bit.
    bool const levelOne = ((bits >> (count - 1 - walk.used)) & 1u) != 0;
    return levelOne ? (1u << 16) | (length + 1) : MpegVideoVlc::kStepEnd | (length + 1);
  }
  // The halves change places: 0x0102 with the 6-bit code 0001 10 becomes 0x00020106. Bits 5..6
  // stay 0, which tells a run and level from an end, an escape and a link.
  return (static_cast<uint32_t>(value & 0xFF) << 16) | (static_cast<uint32_t>(value >> 8) << 8) | length;
}

}  // namespace

// The count must match the codes exactly, or buildMpegVlcSteps throws: 256 first steps, then 256
// after prefix 0000 0000, 16 after 0000 0001, and 4 each after 0000 0010 and 0000 0011, together
// 536. A change of code lengths can therefore require a new kCoefficientStepCount.
std::array<uint32_t, MpegVideoVlc::kCoefficientStepCount> const MpegVideoVlc::coefficientSteps =
    buildMpegVlcSteps<kCoefficientStepCount>(kCoefficientEntries, coefficientStep, kStepLink);

// The span refers to a static array, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<MpegVlcTable const> mpegVideoVlcTables() { return kTables; }

}  // namespace zalvern
