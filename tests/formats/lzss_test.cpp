/*
 * Feeds hand-built compressed streams to two decoders and checks the exact output or error
 * message. A stream starts with one plain byte and a flag byte; the items after them are literals,
 * runs of the previous byte, or copies of earlier output at near, far or whole-page distances.
 * controlKinds() builds the table, and the parameterised test runs each case through both entries
 * of kDecoders. Two further tests guard the output bound and send data through the encoder and
 * back.
 */
#include "formats/lzss.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/support/lzss_writer.h"

namespace zalvern::formats {
namespace {

using testing::LzssStreamWriter;

// A non-empty error marks a case that must fail, and expected is then not looked at. outputSize
// may exceed the decoded length, because the decoder returns how many bytes it wrote.
struct LzssCase {
  std::string name;
  std::vector<uint8_t> stream;
  std::size_t outputSize;
  std::vector<uint8_t> expected;  // output when it succeeds
  std::string error;              // message when it fails
};

std::vector<uint8_t> sequence(std::size_t count) {
  std::vector<uint8_t> v(count);
  std::iota(v.begin(), v.end(), uint8_t{0});
  return v;
}

std::vector<LzssCase> controlKinds() {
  std::vector<LzssCase> cases;
  cases.push_back({"TwoBytesGiveOneByte", {7, 0}, 4, {7}, ""});
  cases.push_back({"Literals", LzssStreamWriter(1).literal(2).literal(3).bytes(), 3, {1, 2, 3}, ""});
  // A run of n adds n + 2 bytes, so run(1) gives 1 + 3 = 4 bytes in all and run(0) gives 1 + 2 =
  // 3.
  cases.push_back({"RunRepeatsPreviousByte", LzssStreamWriter(9).run(1).bytes(), 4, {9, 9, 9, 9}, ""});
  cases.push_back({"RunFillsOutputExactly", LzssStreamWriter(9).run(0).bytes(), 3, {9, 9, 9}, ""});
  cases.push_back({"RunOneByteTooLong", LzssStreamWriter(9).run(1).bytes(), 3, {}, "LZSS: output overflow"});
  // A near copy (n, d) takes n + 3 bytes from d + 1 back. Here that is 4 bytes from 2 back, so the
  // copy must also read bytes it has just written.
  cases.push_back({"NearCopyOverlaps", LzssStreamWriter(1).literal(2).nearCopy(1, 1).bytes(), 6,
                   {1, 2, 1, 2, 1, 2}, ""});
  cases.push_back({"NearCopyBeforeStart", LzssStreamWriter(1).nearCopy(0, 1).bytes(), 8, {},
                   "LZSS: reference before start of output"});
  // The far distance is high byte x 256 + low byte + 1, so 0 and 2 reach 3 back, to the first
  // byte.
  cases.push_back({"FarCopyDistancePlusOne", LzssStreamWriter(5).literal(6).literal(7).farCopy(0, 0, 2).bytes(), 6,
                   {5, 6, 7, 5, 6, 7}, ""});
  cases.push_back({"FarCopyTruncated", LzssStreamWriter(5).farCopy(0, 0, 0).bytes(), 8, {}, ""});
  // Dropping the last byte cuts into the reference just written. This edits the newest case, so it
  // must directly follow its push_back.
  cases.back().stream.pop_back();
  cases.back().error = "LZSS: truncated reference";
  cases.push_back({"NearCopyTruncated", LzssStreamWriter(5).nearCopy(0, 0).bytes(), 8, {}, ""});
  cases.back().stream.pop_back();
  cases.back().error = "LZSS: truncated reference";
  cases.push_back({"PageCopyZeroDistance", LzssStreamWriter(5).pageCopy(0, 0).bytes(), 8, {},
                   "LZSS: reference before start of output"});
  cases.push_back({"LiteralPastOutput", LzssStreamWriter(1).literal(2).bytes(), 1, {}, "LZSS: output overflow"});
  cases.push_back({"CopyPastOutput", LzssStreamWriter(1).literal(2).nearCopy(0, 1).bytes(), 4, {},
                   "LZSS: output overflow"});
  cases.push_back({"StreamTooShort", {1}, 4, {}, "LZSS: stream too short"});
  cases.push_back({"EmptyOutput", {1, 0}, 0, {}, "LZSS: empty output buffer"});

  // Page copy: distance byte x 256, no + 1.
  LzssStreamWriter page(0);
  for (int i = 1; i < 256; ++i) page.literal(static_cast<uint8_t>(i));
  // 256 bytes are written and the copy goes back exactly 256; one more would reach before the
  // start.
  page.pageCopy(1, 1);
  std::vector<uint8_t> paged = sequence(256);
  paged.insert(paged.end(), {0, 1, 2, 3});
  cases.push_back({"PageCopyWholePages", page.bytes(), 260, paged, ""});

  // More than eight items: the flag byte after the eighth item governs the rest.
  LzssStreamWriter many(0);
  for (int i = 1; i <= 9; ++i) many.literal(static_cast<uint8_t>(i));
  // The ninth literal and this run are items nine and ten, so both depend on the second flag byte.
  many.run(0);
  std::vector<uint8_t> manyOut = sequence(10);
  manyOut.insert(manyOut.end(), {9, 9});
  cases.push_back({"FlagByteAfterEightItems", many.bytes(), 12, manyOut, ""});

  // Long and short copies at every short distance, far from the output's
  // end: each overlapping copy repeats the bytes before it with the
  // distance's period.
  LzssStreamWriter overlaps(0);
  std::vector<uint8_t> overlapsOut = {0};
  for (uint8_t distance = 1; distance <= 20; ++distance) {
    for (uint8_t k = 1; k <= distance; ++k) {
      // The literals of one round differ from each other, so a copy with a wrong period gives
      // wrong bytes.
      overlaps.literal(static_cast<uint8_t>(distance * 7 + k));
      overlapsOut.push_back(static_cast<uint8_t>(distance * 7 + k));
    }
    for (uint8_t n : {63, 0, 5}) {
      overlaps.nearCopy(n, static_cast<uint8_t>(distance - 1));
      // The expected bytes are added one at a time so that each can come from one just added: at
      // distance 1 a copy of 66 bytes repeats a single value.
      for (int i = 0; i < n + 3; ++i) overlapsOut.push_back(overlapsOut[overlapsOut.size() - distance]);
    }
    overlaps.run(63);
    overlapsOut.insert(overlapsOut.end(), 65, overlapsOut.back());
  }
  cases.push_back({"OverlappingCopiesFarFromTheEnd", overlaps.bytes(), overlapsOut.size() + 2000, overlapsOut, ""});

  LzssStreamWriter early(0);
  for (int i = 0; i < 100; ++i) early.literal(static_cast<uint8_t>(i));
  early.farCopy(0, 1, 0);  // 257 back, with 101 bytes written
  cases.push_back({"FarCopyBeforeStartFarFromTheEnd", early.bytes(), 4000, {},
                   "LZSS: reference before start of output"});

  // The same past the first 256 bytes, where whole flag groups are decoded
  // at once: a far copy one byte too far back, and a page copy of no pages.
  LzssStreamWriter later(0);
  for (int i = 0; i < 299; ++i) later.literal(static_cast<uint8_t>(i));
  // The writer is copied before the bad reference goes in, so both cases share the same 300 valid
  // bytes.
  LzssStreamWriter laterPage = later;
  later.farCopy(0, 1, 44);  // 301 back, with 300 bytes written
  for (int i = 0; i < 32; ++i) later.literal(0);
  cases.push_back({"FarCopyBeforeStartInFlagGroups", later.bytes(), 4000, {},
                   "LZSS: reference before start of output"});
  laterPage.pageCopy(0, 0);
  for (int i = 0; i < 32; ++i) laterPage.literal(0);
  cases.push_back({"PageCopyZeroDistanceInFlagGroups", laterPage.bytes(), 4000, {},
                   "LZSS: reference before start of output"});
  return cases;
}

// The decoder as callers get it (with the wider moves where the processor
// has them) and the one every other machine gets: both must decode alike.
struct Decoder {
  char const* name;
  Result<std::size_t> (*decode)(Bytes, std::span<uint8_t>);
};
constexpr Decoder kDecoders[] = {{"lzssDecompress", lzssDecompress},
                                 {"portable", detail::lzssDecompressPortable}};

class LzssControlKinds : public ::testing::TestWithParam<LzssCase> {};

TEST_P(LzssControlKinds, DecodeOrFailWithMessage) {
  LzssCase const& c = GetParam();
  for (Decoder const& decoder : kDecoders) {
    SCOPED_TRACE(decoder.name);
    // The 0xEE fill makes a byte that was never written show up in the comparison instead of
    // passing as 0.
    std::vector<uint8_t> out(c.outputSize, 0xEE);
    auto result = decoder.decode(c.stream, out);
    if (!c.error.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result.value(), c.expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
              c.expected);
  }
}

// GoogleTest needs unique names made of letters, digits and underscores here, so new case names
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, LzssControlKinds, ::testing::ValuesIn(controlKinds()),
                         [](auto const& info) { return info.param.name; });

TEST(Lzss, WritesNothingPastAShortOutput) {
  // The stream decodes to 1 + 12 = 13 bytes but may use just 4, and buffer[4] is the first byte
  // that must stay untouched.
  auto stream = LzssStreamWriter(3).run(10).bytes();
  std::vector<uint8_t> buffer(8, 0xEE);
  auto result = lzssDecompress(stream, std::span<uint8_t>(buffer).first(4));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(buffer[4], 0xEE);
}

TEST(Lzss, EncoderRoundTrips) {
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({42});
  inputs.push_back(std::vector<uint8_t>(1000, 5));
  std::vector<uint8_t> noise(5000);
  // Four possible values make short repeats frequent, and the fixed seed gives the same noise on
  // each run.
  for (auto& b : noise) b = static_cast<uint8_t>(random() & 3);
  inputs.push_back(noise);
  std::vector<uint8_t> far(70000);
  // The pattern repeats after 300 bytes, so many matches lie more than 256 back. The second term
  // shifts the values after each 20000 bytes.
  for (std::size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>((i % 300) * 7 + i / 20000);
  inputs.push_back(far);
  for (auto const& input : inputs) {
    auto const stream = testing::lzssCompress(input);
    for (Decoder const& decoder : kDecoders) {
      SCOPED_TRACE(decoder.name);
      std::vector<uint8_t> out(input.size());
      auto result = decoder.decode(stream, out);
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), input.size());
      EXPECT_EQ(out, input);
    }
  }
}

}  // namespace
}  // namespace zalvern::formats
