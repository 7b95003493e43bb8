// The hand-typed tables of the decoders, checked on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "movie/mpeg_audio_decoder.h"
#include "movie/mpeg_video_decoder.h"
#include "movie/mpeg_vlc.h"
#include "tests/support/bit_writer.h"

namespace zalvern {
namespace {

// Walks a tree: every valid leaf, and no pair is reached twice.
void countLeaves(MpegVlcTree const& tree, size_t index, int& leaves, std::set<size_t>& seen) {
  // ASSERT leaves just this call, so the walk of the other branches goes on. Returning before the
  // recursion also ends the walk of a tree whose links form a loop.
  ASSERT_TRUE(seen.insert(index).second) << "pair " << index << " reached twice";
  for (size_t bit = 0; bit < 2; ++bit) {
    int32_t const entry = tree.entries[index + bit];
    // The low 16 bits, read as signed, say what follows: above 0 is the index of the next pair, 0
    // marks a leaf, and a negative number marks a bit sequence with no code, which is not counted.
    int16_t const low = static_cast<int16_t>(entry & 0xFFFF);
    if (low > 0) {
      // A pair takes two entries, so the one after the index must lie inside the table too.
      ASSERT_LT(static_cast<size_t>(low) + 1, tree.size);
      countLeaves(tree, static_cast<size_t>(low), leaves, seen);
    } else if (low == 0) {
      ++leaves;
    }
  }
}

// Ties the trees to the lists of codes from both sides: the leaf count matches the expected count
// and the list length, and each listed code must decode to its own value.
TEST(MpegTablesTest, EveryDecodingTreeIsPrefixFreeWithTheLeavesOfItsTable) {
  // Entries of each table of the standard's Annex B (the coefficient table:
  // 111 run/level codes and the escape).
  std::map<std::string_view, int> const expected = {
      {"macroblock_address_increment", 35}, {"macroblock_type I", 2},        {"macroblock_type P", 7},
      {"macroblock_type B", 11},            {"coded_block_pattern", 63},     {"motion_code", 33},
      {"dct_dc_size_luminance", 9},         {"dct_dc_size_chrominance", 9},  {"dct_coefficient", 112},
  };
  ASSERT_EQ(mpegVideoVlcTables().size(), expected.size());
  for (MpegVlcTable const& table : mpegVideoVlcTables()) {
    SCOPED_TRACE(std::string(table.name));
    int leaves = 0;
    std::set<size_t> seen;
    countLeaves(table.tree, 0, leaves, seen);
    EXPECT_EQ(leaves, expected.at(table.name));
    EXPECT_EQ(static_cast<int>(table.codes.size()), leaves);
    // Each code, followed by other bits, decodes to its own value: no code
    // is the prefix of another.
    std::set<int> values;
    for (MpegVlcCode const& code : table.codes) {
      testing::BitWriter bits;
      // The bits after the code are there to catch a tree that reads too far: it would give
      // another value or a wrong bit position.
      bits.code(code.bits).bits(0x5A5A5A5A, 32);
      auto buffer = MpegBitBuffer::fromBytes(std::move(bits).take());
      EXPECT_EQ(buffer->readVlc(table.tree), code.value) << code.bits;
      size_t length = 0;
      // Blanks in the written code only group its digits and do not count towards its length.
      for (char const* c = code.bits; *c != '\0'; ++c) length += *c != ' ';
      EXPECT_EQ(buffer->bitIndex(), length) << code.bits;
      values.insert(code.value);
    }
    // Equal sizes mean no value is listed twice.
    EXPECT_EQ(values.size(), table.codes.size());
  }
}

// Five zero bytes match no address increment, and the second buffer has no bits at all; readVlc
// answers 0 to both.
TEST(MpegTablesTest, InvalidCodesAndMissingBitsDecodeAsZero) {
  auto buffer = MpegBitBuffer::fromBytes({0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(buffer->readVlc(MpegVideoVlc::addressIncrement), 0);
  auto empty = MpegBitBuffer::fromBytes({});
  EXPECT_EQ(empty->readVlc(MpegVideoVlc::motionCode), 0);
}

TEST(MpegTablesTest, ZigzagDefaultMatrixAndPremultiplier) {
  // The scan walks the anti-diagonals, alternating direction.
  std::array<uint8_t, 64> order{};
  int n = 0;
  // Even diagonals run upwards and odd ones downwards, so the order begins 0, 1, 8, 16, 9, 2. From
  // d = 8 on, part of a diagonal lies outside the 8x8 block and is skipped.
  for (int d = 0; d < 15; ++d) {
    for (int i = 0; i <= d; ++i) {
      int const row = d % 2 == 0 ? d - i : i;
      int const col = d - row;
      if (row < 8 && col < 8) order[n++] = static_cast<uint8_t>(row * 8 + col);
    }
  }
  EXPECT_EQ(MpegVideoTables::zigzag, order);

  auto const& intra = MpegVideoTables::defaultIntraMatrix;
  EXPECT_EQ(intra[0], 8);
  EXPECT_EQ(intra[1], 16);
  EXPECT_EQ(intra[8], 16);
  EXPECT_EQ(intra[63], 83);
  EXPECT_EQ(intra[3 * 8 + 4], 29);
  EXPECT_EQ(intra[6 * 8 + 7], 69);

  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // The factor of one dimension is 1 for k = 0 and sqrt(2) * cos(k * pi / 16) otherwise; the
      // table holds 32 times the product of two, rounded. For u = 1 and v = 0 that is 32 * 1.387 =
      // 44.4, stored as 44.
      auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * std::acos(-1.0) / 16.0); };
      EXPECT_EQ(MpegVideoTables::premultiplier[u * 8 + v], std::lround(32.0 * a(u) * a(v))) << u << "," << v;
    }
  }
}

TEST(MpegTablesTest, SynthesisWindow) {
  auto const& window = MpegAudioDecoder::window();
  EXPECT_EQ(window[0], 0.0f);
  EXPECT_EQ(window[1], -0.5f);
  // The entries are scaled by 32768: 1.144989014 * 32768 = 37519, which is half of 75038.
  EXPECT_EQ(window[256], 75038 * 0.5f);  // D[256] = 1.144989014
  for (int i = 0; i < 512; ++i) ASSERT_EQ(window[i], window[i + 512]) << i;
  // The prototype filter, the window without its sign flips every 64
  // coefficients, is smooth and symmetric.
  auto prototype = [&](int i) { return window[i] * ((i / 64) % 2 == 0 ? 1.0f : -1.0f); };
  for (int i = 1; i < 512; ++i) {
    // An index and its mirror image fall in blocks of opposite sign, such as 65 and 447 in blocks
    // 1 and 6. At multiples of 64 both have the same sign, as 64 and 448 in blocks 1 and 7, and
    // these are left out.
    if (i % 64 != 0) {
      ASSERT_EQ(prototype(i), prototype(512 - i)) << i;
    }
  }
  for (int i = 2; i < 510; ++i) {
    // The third difference vanishes on any quadratic curve, while one entry wrong by e adds up to
    // 3e to it, so a mistyped number stands out.
    float const third = prototype(i + 1) - 3 * prototype(i) + 3 * prototype(i - 1) - prototype(i - 2);
    ASSERT_LE(std::fabs(third), 4.0f) << i;
  }
}

TEST(MpegTablesTest, ToRgbaMatchesTheFormulaWithinOne) {
  struct Colour {
    uint8_t y, cb, cr;
  };
  for (Colour const c : {Colour{16, 128, 128}, Colour{235, 128, 128}, Colour{81, 90, 240}, Colour{145, 54, 34},
                         Colour{41, 240, 110}, Colour{128, 0, 255}, Colour{200, 255, 0}}) {
    // The planes hold a whole 16x16 macroblock although the picture is 2x2. The output needs 2 * 2
    // * 4 = 16 bytes, in rows of 8.
    std::array<uint8_t, 16 * 16> y;
    std::array<uint8_t, 8 * 8> cb;
    std::array<uint8_t, 8 * 8> cr;
    y.fill(c.y);
    cb.fill(c.cb);
    cr.fill(c.cr);
    MpegFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.y = {16, 16, y.data()};
    frame.cb = {8, 8, cb.data()};
    frame.cr = {8, 8, cr.data()};
    std::array<uint8_t, 16> rgba{};
    MpegVideoDecoder::toRgba(frame, rgba.data(), 8);
    double const yy = 1.164383 * (c.y - 16);
    double const expected[3] = {yy + 1.596027 * (c.cr - 128),
                                yy - 0.812968 * (c.cr - 128) - 0.391762 * (c.cb - 128),
                                yy + 2.017232 * (c.cb - 128)};
    for (int channel = 0; channel < 3; ++channel) {
      // Two truncating shifts: at most one below the truncated exact value.
      double const want = std::floor(std::clamp(expected[channel], 0.0, 255.0));
      EXPECT_NEAR(rgba[channel], want, 1.0) << int(c.y) << " " << int(c.cb) << " " << int(c.cr) << " ch " << channel;
    }
  }
}

}  // namespace
}  // namespace zalvern
