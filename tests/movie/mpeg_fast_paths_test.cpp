// The video decoder's fast paths against the plain forms they replace: the
// table lookups against a walk of the code trees, the lane transform against
// the plain one, and the one-word coefficient reads against the buffer's
// reads near the end of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <span>

#include "movie/mpeg_coefficients.h"
#include "movie/mpeg_idct.h"
#include "movie/mpeg_video_decoder.h"
#include "movie/mpeg_vlc.h"
#include "tests/support/bit_writer.h"

namespace zalvern {
namespace {

// The code that the 16 bits `next` begin with, walked bit by bit: its value
// (0 for an invalid code) and its length.
std::pair<int, uint32_t> walk(MpegVlcTree const& tree, uint32_t next) {
  uint32_t index = 0;
  for (uint32_t used = 1; used <= 16; ++used) {
    int32_t const entry = tree.entries[index + ((next >> (16 - used)) & 1u)];
    int16_t const low = static_cast<int16_t>(entry & 0xFFFF);
    if (low <= 0) return {low == -1 ? 0 : (entry >> 16), used};
    index = static_cast<uint32_t>(low);
  }
  ADD_FAILURE() << "a code longer than 16 bits";
  return {0, 0};
}

TEST(MpegFastPathsTest, EveryLookupStepIsTheWalkOfItsTree) {
  for (MpegVlcTable const& table : mpegVideoVlcTables()) {
    SCOPED_TRACE(std::string(table.name));
    for (uint32_t next = 0; next < 0x10000; ++next) {
      uint32_t const step = table.tree.step(next);
      auto const [value, length] = walk(table.tree, next);
      ASSERT_TRUE(step & MpegVlcTree::kLeaf) << next;
      ASSERT_EQ(static_cast<int16_t>(step >> 16), value) << next;
      ASSERT_EQ(step & 31u, length) << next;
    }
  }
}

TEST(MpegFastPathsTest, CoefficientStepsAreTheCodesPastTheFirstPosition) {
  auto const& steps = MpegVideoVlc::coefficientSteps;
  for (uint32_t next = 0; next < 0x10000; ++next) {
    uint32_t step = steps[next >> 8];
    if ((step & MpegVideoVlc::kStepKind) == MpegVideoVlc::kStepLink) {
      step = steps[(step >> 16) + ((next & 0xFFu) >> (8 - ((step >> 8) & 15u)))];
    }
    uint32_t const kind = step & MpegVideoVlc::kStepKind;
    uint32_t const length = step & 31u;
    auto const [value, treeLength] = walk(MpegVideoVlc::coefficient, next);
    if (value == 0x0001) {
      // 10 ends the block, 11 is run 0 level 1.
      bool const levelOne = (next >> 14) & 1u;
      ASSERT_EQ(kind, levelOne ? 0u : MpegVideoVlc::kStepEnd) << next;
      ASSERT_EQ(length, 2u) << next;
      if (levelOne) {
        ASSERT_EQ(step >> 8, 0x100u) << next;
      }
    } else if (value == MpegVideoVlc::kCoefficientEscape) {
      ASSERT_EQ(kind, MpegVideoVlc::kStepEscape) << next;
      ASSERT_EQ(length, 6u) << next;
    } else {
      ASSERT_EQ(kind, 0u) << next;
      ASSERT_EQ(length, treeLength) << next;
      ASSERT_EQ((step >> 8) & 0xFFu, static_cast<uint32_t>(value >> 8)) << next;
      ASSERT_EQ(step >> 16, static_cast<uint32_t>(value & 0xFF)) << next;
    }
  }
}

// The plain transform and clamp, as the decoder did them one sample at a time.
void writePlainly(std::array<int32_t, 64> block, uint8_t* dest, int stride, bool intra) {
  mpegInverseTransform(block.data());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      int const v = block[y * 8 + x] + (intra ? 0 : dest[y * stride + x]);
      dest[y * stride + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

TEST(MpegFastPathsTest, TheBlockWriterMatchesThePlainTransform) {
  struct Case {
    char const* name;
    int coefficients;  // how many positions get a value
    int level;         // dequantized levels in -level..level
    int dc;            // intra DC (times 256) in -dc..dc
  };
  // Levels times the premultiplier: real blocks, and blocks at the extremes
  // that clamp.
  std::vector<Case> const cases = {
      {"few small", 4, 40, 255 * 256},
      {"many mid", 24, 400, 255 * 256},
      {"full range", 64, 2048, 2047 * 256},
  };
  constexpr int kStride = 24;
  std::mt19937 random(7);
  auto check = [&](char const* name, std::array<int32_t, 64> block, bool intra) {
    std::array<uint8_t, 8 * kStride> prediction;
    for (uint8_t& p : prediction) p = static_cast<uint8_t>(random());
    auto expected = prediction;
    auto actual = prediction;
    writePlainly(block, expected.data() + 3, kStride, intra);
    mpegWriteBlock(block.data(), actual.data() + 3, kStride, intra);
    EXPECT_EQ(actual, expected) << name << (intra ? " intra" : " added");
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int32_t v) { return v == 0; })) << name;

    std::array<int32_t, 64> only{};
    only[0] = block[0];
    expected = actual = prediction;
    writePlainly(only, expected.data() + 3, kStride, intra);
    mpegWriteDcBlock(only[0], actual.data() + 3, kStride, intra);
    EXPECT_EQ(actual, expected) << name << " dc " << only[0];
  };
  for (Case const& c : cases) {
    for (int trial = 0; trial < 400; ++trial) {
      bool const intra = trial % 2 == 0;
      std::array<int32_t, 64> block{};
      for (int i = 0; i < c.coefficients; ++i) {
        int const z = static_cast<int>(random() % 64);
        int const level = static_cast<int>(random() % (2 * c.level + 1)) - c.level;
        block[z] = std::clamp(level, -2048, 2047) * MpegVideoTables::premultiplier[z];
      }
      if (intra) block[0] = static_cast<int32_t>(random() % (2 * c.dc + 1)) - c.dc;
      check(c.name, block, intra);
      if (HasFailure()) return;
    }
  }
  // The largest values the transform can meet: every level at its limit,
  // its sign that of the cosine it weighs for sample (x, y), which is then
  // as large as dequantization lets it be.
  double const pi = std::acos(-1.0);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      for (int sign : {1, -1}) {
        std::array<int32_t, 64> block{};
        for (int u = 0; u < 8; ++u) {
          for (int v = 0; v < 8; ++v) {
            double const weight = std::cos((2 * y + 1) * u * pi / 16) * std::cos((2 * x + 1) * v * pi / 16);
            int const level = (weight < 0 ? -sign : sign) > 0 ? 2047 : -2048;
            block[u * 8 + v] = level * MpegVideoTables::premultiplier[u * 8 + v];
          }
        }
        check("largest levels", block, false);
        block[0] = (sign > 0 ? 2047 : -2048) * 256;
        check("largest levels", block, true);
      }
    }
  }
}

TEST(MpegFastPathsTest, CoefficientsReadTheSameFromWholeWordsAndNearTheEnd) {
  std::span<MpegVlcCode const> codes;
  for (MpegVlcTable const& table : mpegVideoVlcTables()) {
    if (table.name == "dct_coefficient") codes = table.codes;
  }
  ASSERT_FALSE(codes.empty());
  std::array<uint8_t, 64> matrix;
  for (int i = 0; i < 64; ++i) matrix[i] = static_cast<uint8_t>(8 + i);
  std::mt19937 random(11);
  for (int trial = 0; trial < 600; ++trial) {
    bool const intra = trial % 3 == 0;
    int const quantizer = 1 + trial % 31;
    // Codes of the table, run 0 level 1 in both its forms, and escapes with
    // short and long levels; then the end of block (a non-intra block has at
    // least one coefficient).
    testing::BitWriter bits;
    std::map<int, bool> negative;  // written position -> sign
    int n = intra ? 1 : 0;
    bool pastTheEnd = false;
    for (int count = static_cast<int>(random() % 12) + (intra ? 0 : 1); count > 0; --count) {
      int run = 0;
      int level = 1;
      uint32_t const kind = random() % 8;
      MpegVlcCode const& code = codes[random() % codes.size()];
      bool const escape = kind == 1;
      if (escape) {
        run = static_cast<int>(random() % 64);
        level = static_cast<int>(random() % 511) - 255;
        bits.code("0000 01").bits(static_cast<uint32_t>(run), 6);
        if (level >= 1 && level <= 127) {
          bits.bits(static_cast<uint32_t>(level), 8);
        } else if (level <= -1 && level >= -127) {
          bits.bits(static_cast<uint32_t>(level + 256), 8);
        } else if (level >= 0) {
          bits.bits(0, 8).bits(static_cast<uint32_t>(level), 8);
        } else {
          bits.bits(128, 8).bits(static_cast<uint32_t>(level + 256), 8);
        }
      } else if (kind == 0 || code.value == 0x0001 || code.value == MpegVideoVlc::kCoefficientEscape) {
        bits.code(n == 0 ? "1" : "11");
      } else {
        bits.code(code.bits);
        run = code.value >> 8;
        level = code.value & 0xFF;
      }
      if (!escape) {
        if (random() % 2) level = -level;
        bits.bits(level < 0 ? 1 : 0, 1);
      }
      n += run;
      if (n > 63) {
        pastTheEnd = true;
        break;
      }
      negative[MpegVideoTables::zigzag[n]] = level < 0;
      ++n;
    }
    bits.code("10");
    size_t const end = bits.bitCount();
    std::vector<uint8_t> const exact = std::move(bits).take();
    std::vector<uint8_t> padded = exact;
    padded.resize(exact.size() + 16, 0);

    auto read = [&](std::vector<uint8_t> const& bytes, std::array<int32_t, 64>& block, uint64_t& position) {
      auto buffer = MpegBitBuffer::fromBytes(bytes);
      block.fill(0);
      int const last = mpegReadCoefficients(*buffer, block.data(), matrix.data(), quantizer, intra, intra ? 1 : 0);
      position = buffer->bitIndex();
      return last;
    };
    std::array<int32_t, 64> near{};
    std::array<int32_t, 64> whole{};
    uint64_t nearPosition = 0;
    uint64_t wholePosition = 0;
    int const nearLast = read(exact, near, nearPosition);
    int const wholeLast = read(padded, whole, wholePosition);
    ASSERT_EQ(nearLast, wholeLast) << "trial " << trial;
    ASSERT_EQ(near, whole) << "trial " << trial;
    ASSERT_EQ(nearPosition, wholePosition) << "trial " << trial;
    if (pastTheEnd) {
      EXPECT_EQ(wholeLast, -1) << "trial " << trial;
      continue;
    }
    EXPECT_EQ(wholeLast, n) << "trial " << trial;
    EXPECT_EQ(wholePosition, end) << "trial " << trial;
    for (int z = intra ? 1 : 0; z < 64; ++z) {
      auto const written = negative.find(z);
      if (written == negative.end()) {
        EXPECT_EQ(whole[z], 0) << "trial " << trial << " z " << z;
      } else if (z != 0 || !intra) {
        EXPECT_NE(whole[z], 0) << "trial " << trial << " z " << z;
        if (whole[z] != 0) {
          EXPECT_EQ(whole[z] < 0, written->second) << "trial " << trial << " z " << z;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zalvern
