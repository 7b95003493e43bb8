/*
 * Builds small ADP files in memory, opens them as AdpStream objects and checks what decode hands
 * back, byte for byte or within a tolerance. A file starts as a header, gets entries and payload
 * appended, and is shared with the stream; the decoded bytes are then read as interleaved left and
 * right 16-bit samples. Header mistakes are expected from open, layout mistakes from blocksError,
 * and broken frames from decode. Decoder state lives in the stream, so successive decode calls
 * continue one another until rewind starts over.
 */
#include "audio/adp_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/adp_writer.h"
#include "tests/support/byte_writer.h"

namespace zalvern::audio {
namespace {

using testing::AdpLayout;
using testing::adpFile;

AdpStream::File share(std::vector<uint8_t> bytes) {
  return std::make_shared<std::vector<uint8_t> const>(std::move(bytes));
}

AdpStream openOk(std::vector<uint8_t> bytes, AdpDescriptor descriptor = {22050, 2}, int32_t track = -1) {
  auto opened = AdpStream::open(share(std::move(bytes)), descriptor, track);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
  return std::move(opened).value();
}

// Bytes are joined low byte first, and the cast turns the top bit into the sign: FB FF becomes
// 0xFFFB, which is -5. An odd last byte is dropped by the halved size.
std::vector<int16_t> samplesOf(std::vector<uint8_t> const& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}

// Decodes the whole stream in calls of `chunk` bytes; stops at 0 bytes or an error.
std::vector<int16_t> decodeAll(AdpStream& stream, size_t chunk, std::string* error = nullptr) {
  std::vector<uint8_t> all;
  std::vector<uint8_t> buffer(chunk);
  // The cap on calls ends the test even if a stream keeps returning data without reaching its end.
  for (int calls = 0; calls < 100000; ++calls) {
    auto got = stream.decode(buffer);
    // Samples gathered before the failure are still returned, so a caller that cares about errors
    // must pass a string and look at it.
    if (!got.ok()) {
      if (error) *error = got.error();
      break;
    }
    if (got.value() == 0) break;
    // A call may fill less than the buffer; bytes past the returned count are left over from
    // earlier calls and must not be copied.
    all.insert(all.end(), buffer.begin(), buffer.begin() + got.value());
  }
  return samplesOf(all);
}

// The block size takes three bytes, low byte first, so 0xFFFFFF is the largest it can hold. The
// fixed part is 16 bytes, followed by 4 for each track id.
std::vector<uint8_t> header(uint32_t payloadPerBlock, uint8_t codec, uint32_t voices, std::vector<int32_t> tracks) {
  testing::ByteWriter w;
  w.u8(payloadPerBlock & 0xFF).u8((payloadPerBlock >> 8) & 0xFF).u8(payloadPerBlock >> 16).u8(codec);
  w.u32(voices).u32(0).u32(static_cast<uint32_t>(tracks.size()));
  for (int32_t id : tracks) w.i32(id);
  return std::move(w).take();
}

// The payload is appended raw. When the header declares voices or tracks, the caller has to
// include the bytes of their entries itself.
std::vector<uint8_t> withPayload(std::vector<uint8_t> head, std::vector<uint8_t> const& payload) {
  head.insert(head.end(), payload.begin(), payload.end());
  return head;
}

TEST(AdpStreamOpenTest, RefusesShortFilesAndPicksTheRate) {
  EXPECT_EQ(AdpStream::open(nullptr, {22050, 2}, -1).error(), "ADP stream: truncated header");
  // One byte less than the 16-byte fixed header gives the same error as no file at all.
  EXPECT_EQ(AdpStream::open(share(std::vector<uint8_t>(15)), {22050, 2}, -1).error(), "ADP stream: truncated header");

  struct Case { uint8_t codec; uint32_t rate; };
  // The descriptor holds 22080 throughout: codecs 0 and 1 report that rate, while 2 and 3 report
  // 21600 in spite of it.
  for (Case c : {Case{0, 22080}, Case{1, 22080}, Case{2, 21600}, Case{3, 21600}}) {
    AdpStream stream = openOk(header(16, c.codec, 0, {}), {22080, 1});
    EXPECT_EQ(stream.rate(), c.rate) << int(c.codec);
    EXPECT_EQ(stream.codecByte(), c.codec) << "the header is read on opening";
  }
}

TEST(AdpStreamOpenTest, EmptyStreamDecodesNothing) {
  AdpStream stream = openOk(header(16, 0, 0, {}));
  std::vector<uint8_t> buffer(64);
  auto got = stream.decode(buffer);
  ASSERT_TRUE(got.ok());
  // Zero bytes with an ok result is the normal end of a stream, which decodeAll relies on to stop.
  EXPECT_EQ(got.value(), 0u);
}

// What a player checks before it plays: a file with no payload after the
// first block's entries, or a block larger than the whole file, is broken; a
// short last block is how a stream ends.
TEST(AdpStreamOpenTest, BlocksErrorOfBrokenLayouts) {
  struct Case {
    char const* name;
    std::vector<uint8_t> file;
    AdpError error;
  };
  // In the second row the 40 zero bytes are used up by the entries of one voice and one track. The
  // two accepted rows end in a short block: 50 bytes are 40 + 10, and 150 bytes are 64 + 64 + 22.
  Case const cases[] = {
      {"the header alone", header(16, 0, 0, {}), AdpError::TruncatedFrame},
      {"track ids and entries, no payload",
       withPayload(header(16, 0, 1, {5}), std::vector<uint8_t>(16 + 24, 0)), AdpError::TruncatedFrame},
      {"blocks of no payload", withPayload(header(0, 0, 0, {}), std::vector<uint8_t>(50, 0)), AdpError::TruncatedFrame},
      {"a block larger than the file", withPayload(header(0xFFFFFF, 1, 0, {}), std::vector<uint8_t>(200, 0x31)),
       AdpError::TruncatedFrame},
      {"a whole block and a short one", withPayload(header(40, 1, 0, {}), std::vector<uint8_t>(50, 0x31)),
       AdpError::None},
      {"whole blocks then a short one",
       testing::adpFile({1, 64, 2, {3, 4}, -1}, std::vector<uint8_t>(150, 0x31)), AdpError::None},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // These files still open without error; the broken layout shows up when blocksError is asked.
    EXPECT_EQ(openOk(c.file).blocksError(), c.error);
  }
}

TEST(AdpStreamHeaderTest, HeaderFailuresOnOpeningFrameFailuresOnFirstDecode) {
  struct Case { std::vector<uint8_t> file; char const* message; };
  std::vector<uint8_t> shortIds = header(16, 0, 0, {1, 2});
  // Two ids need 8 bytes; keeping 6 cuts the second id in half.
  shortIds.resize(16 + 6);
  // 201 and 31 are each one above the accepted limit. 0xFFFFFFFF would be -1 as a signed number
  // and slip under the limit, so the voice count must be compared as unsigned.
  Case const cases[] = {
      {header(16, 0, 201, {}), "Game internal error : too much voices"},
      {header(16, 0, 0xFFFFFFFF, {}), "Game internal error : too much voices"},
      {header(16, 0, 0, std::vector<int32_t>(31, 0)), "Game internal error : too much tracks"},
      {shortIds, "ADP stream: truncated track ids"},
  };
  for (Case const& c : cases) {
    auto opened = AdpStream::open(share(c.file), {22050, 2}, -1);
    ASSERT_FALSE(opened.ok()) << c.message;
    EXPECT_EQ(opened.error(), c.message);
  }

  // Ten bytes are too few for the entry of one voice. Opening does not look that far, so the
  // failure waits for decode.
  AdpStream missingEntries = openOk(withPayload(header(16, 0, 1, {}), std::vector<uint8_t>(10, 0)));
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(missingEntries.decode(buffer).error(), "ADP stream: truncated frame");
  // 200 voices and 30 tracks are still accepted.
  AdpStream limits = openOk(withPayload(header(1, 0, 200, std::vector<int32_t>(30, 0)), {}));
  // Nothing at all follows the ids here, which counts as the end of the stream, whereas the ten
  // bytes above start a frame and break off inside it.
  EXPECT_TRUE(limits.decode(buffer).ok());
}

TEST(AdpStreamImaTest, MonoTakesTheHighNibbleFirstAndCarriesTheLowOne) {
  // Nibble 7 at index 0: delta (7 x 7) >> 2 = 12, index 8. Nibble 3 at index 8
  // (step 16): delta (3 x 16) >> 2 = 12.
  AdpStream stream = openOk(withPayload(header(1, 0, 0, {}), {0x73}), {22080, 1});
  // Four bytes hold one stereo frame, and a mono nibble yields one frame with the sample in both
  // channels. The low nibble of 0x73 therefore has to be kept for the second call, where 12 + 12
  // gives 24.
  std::vector<uint8_t> buffer(4);
  ASSERT_EQ(stream.decode(buffer).value(), 4u);
  EXPECT_EQ(samplesOf(buffer), (std::vector<int16_t>{12, 12}));
  ASSERT_EQ(stream.decode(buffer).value(), 4u);
  EXPECT_EQ(samplesOf(buffer), (std::vector<int16_t>{24, 24}));
  EXPECT_EQ(stream.decode(buffer).value(), 0u);
}

TEST(AdpStreamImaTest, StereoSplitsEachByteHighLeftLowRight) {
  // Left nibble 0xB: 8 + 3, negative, delta (3 x 7) >> 2 = 5. Right nibble 4: delta 7.
  AdpStream stream = openOk(withPayload(header(2, 1, 0, {}), {0xB4}), {22050, 1});
  std::vector<uint8_t> buffer(16);
  // One payload byte makes one frame, so 4 bytes come back although 16 would fit and the block was
  // declared as 2 bytes.
  ASSERT_EQ(stream.decode(buffer).value(), 4u);
  EXPECT_EQ(stream.kind(), 2u) << "codec byte 1 is stereo whatever the descriptor says";
  EXPECT_EQ(samplesOf(buffer).at(0), -5);
  EXPECT_EQ(samplesOf(buffer).at(1), 7);
}

TEST(AdpStreamImaTest, StepTableAndClamping) {
  // Nibble 7 moves the index by 8 each time and adds (7 x step) >> 2, so a
  // run of them walks the step table at 0, 8, ..., 88 and then clamps.
  int const steps[] = {7, 16, 34, 73, 157, 337, 724, 1552, 3327, 7132, 15289, 32767};
  std::vector<uint8_t> payload(8, 0x77);
  AdpStream stream = openOk(withPayload(header(64, 0, 0, {}), payload), {22080, 1});
  std::vector<int16_t> const out = decodeAll(stream, 64);
  ASSERT_EQ(out.size(), 32u);
  int expected = 0;
  for (size_t i = 0; i < 16; ++i) {
    // From the twelfth nibble on the index stays at 88, so the last step, 32767, is used again.
    int const step = steps[std::min<size_t>(i, 11)];
    // The sum reaches 23375 at sample 9; the next delta, (7 x 15289) >> 2 = 26755, would pass the
    // 16-bit range, so the output holds at 32767 from sample 10.
    expected = std::min(expected + ((7 * step) >> 2), 32767);
    EXPECT_EQ(out[2 * i], expected) << "sample " << i;
    EXPECT_EQ(out[2 * i + 1], expected);
  }
  EXPECT_EQ(out.back(), 32767);
}

TEST(AdpStreamImaTest, ChunkSizeDoesNotChangeTheOutput) {
  std::vector<uint8_t> payload(300);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 37 + 11);
  // The 300 payload bytes fill six blocks of 50, with entries in between to skip. Id 4 occurs at
  // index 0 and again at index 2, and the stream is opened for that id.
  AdpLayout layout{0, 50, 2, {4, 9, 4}, 2};
  auto const file = adpFile(layout, payload);
  AdpStream whole = openOk(file, {22080, 1}, 4);
  AdpStream pieces = openOk(file, {22080, 1}, 4);
  std::vector<int16_t> const a = decodeAll(whole, 1 << 16);
  // One frame per call stops the decoder after every nibble, including at block borders, so any
  // state lost between calls would show as a difference.
  std::vector<int16_t> const b = decodeAll(pieces, 4);
  // Each byte holds two nibbles, and each nibble becomes a left and a right sample.
  EXPECT_EQ(a.size(), payload.size() * 4);
  EXPECT_EQ(a, b);
}

// A tone that fades in, so that the adaptive codecs can follow from the start.
std::vector<int16_t> tone(size_t frames, int channels) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    double const level = 9000.0 * std::min(1.0, i / 300.0);
    for (int c = 0; c < channels; ++c) {
      // Different pitches per channel make swapped or mixed channels exceed the tolerance.
      double const hz = c == 0 ? 440.0 : 660.0;
      out.push_back(static_cast<int16_t>(std::lround(level * std::sin(2.0 * M_PI * hz * i / 22050.0))));
    }
  }
  return out;
}

// Largest difference between the decoded frames and the source frames
// (mono sources are compared with both decoded channels).
int maxError(std::vector<int16_t> const& decoded, std::vector<int16_t> const& source, int channels) {
  size_t const frames = source.size() / channels;
  EXPECT_GE(decoded.size() / 2, frames);
  int worst = 0;
  // The size check above does not stop the test, so the loop also guards against running past a
  // decoded result that is too short.
  for (size_t f = 0; f < frames && 2 * f + 1 < decoded.size(); ++f) {
    for (int c = 0; c < 2; ++c) {
      int const want = source[f * channels + (channels == 2 ? c : 0)];
      worst = std::max(worst, std::abs(decoded[2 * f + c] - want));
    }
  }
  return worst;
}

TEST(AdpStreamRoundTripTest, EncodedTonesDecodeCloseToTheirSource) {
  struct Case { char const* name; uint8_t codec; uint32_t kind; int channels; int tolerance; };
  // Only codec 0 takes its channel count from the descriptor. The rows for the other codecs pass a
  // kind that disagrees with their channels, to show that it is ignored.
  Case const cases[] = {
      {"IMA mono", 0, 1, 1, 400},
      {"IMA stereo by descriptor", 0, 2, 2, 400},
      {"IMA stereo", 1, 1, 2, 400},
      {"filter mono", 2, 2, 1, 100},
      {"filter stereo", 3, 1, 2, 100},
  };
  for (Case const& c : cases) {
    std::vector<int16_t> const source = tone(3000, c.channels);
    std::vector<int16_t> padded = source;
    padded.resize(padded.size() + 120 * c.channels, 0);  // the end of a stream is left undecoded
    std::vector<uint8_t> payload;
    if (c.codec <= 1) payload = c.channels == 1 ? testing::encodeImaMono(padded) : testing::encodeImaStereo(padded);
    else payload = c.channels == 1 ? testing::encodeFilterMono(padded) : testing::encodeFilterStereo(padded);
    // Blocks of an odd size and entries to skip: state runs on across blocks.
    AdpLayout const layout{c.codec, 999, 3, {7, -1, 5}, 1};
    AdpStream stream = openOk(adpFile(layout, payload), {22050, c.kind}, -1);
    std::string error;
    std::vector<int16_t> const decoded = decodeAll(stream, 16384, &error);
    EXPECT_EQ(error, "") << c.name;
    // The comparison runs over the unpadded source, so the silent frames added at the end are not
    // judged.
    EXPECT_LE(maxError(decoded, source, c.channels), c.tolerance) << c.name;

    stream.rewind();
    // Equality holds only if rewind resets the predictor state along with the read position.
    EXPECT_EQ(decodeAll(stream, 16384), decoded) << c.name << ": a rewound stream decodes the same";
  }
}

TEST(AdpStreamFilterTest, InvalidFilterAndEndMarker) {
  std::vector<uint8_t> group(16, 0x11);
  // The high nibble of a group's first byte selects the filter and the low nibble gives the shift.
  group[0] = 0x50;  // filter 5
  AdpStream invalid = openOk(withPayload(header(16, 2, 0, {}), group));
  std::vector<uint8_t> buffer(256);
  EXPECT_EQ(invalid.decode(buffer).error(), "ADP stream: invalid filter");

  AdpStream marker = openOk(withPayload(header(16, 2, 0, {}), std::vector<uint8_t>(16, 0x80)));
  EXPECT_EQ(marker.decode(buffer).error(), "ADP stream: final block (the original loops forever)");

  // A group of data, then the marker: the call delivers the group; the next
  // call makes no progress and fails.
  std::vector<uint8_t> payload(16, 0x00);
  payload.push_back(0x80);
  payload.resize(48, 0x80);
  AdpStream ended = openOk(withPayload(header(48, 2, 0, {}), payload));
  auto first = ended.decode(buffer);
  ASSERT_TRUE(first.ok());
  // A 16-byte group is one leading byte and 15 data bytes: 30 nibbles, each a 4-byte frame, give
  // 120.
  EXPECT_EQ(first.value(), 120u);
  EXPECT_EQ(ended.decode(buffer).error(), "ADP stream: final block (the original loops forever)");
}

TEST(AdpStreamFilterTest, PredictsFromTheLastTwoSamples) {
  // Filter 1 (K0 = 60), shift 12: nibble 1 scales to 1; each sample adds
  // 60/64 of the previous one, truncated toward zero.
  std::vector<uint8_t> group(16, 0x11);
  group[0] = 0x1C;
  AdpStream stream = openOk(withPayload(header(16, 2, 0, {}), group));
  // Room for 4 of the group's 30 frames is enough to see the prediction build up.
  std::vector<uint8_t> buffer(16);
  ASSERT_EQ(stream.decode(buffer).value(), 16u);
  std::vector<int16_t> const out = samplesOf(buffer);
  // s: 1, 1 + 60/64 = 1, 1, 1 ... (60 x 1 / 64 truncates to 0)
  EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 1, 1, 1, 1, 1, 1}));

  group[0] = 0x10;  // shift 0: nibble 1 is 4096
  // A new stream starts with no sample history, so its first output is the scaled nibble alone.
  // The earlier stream has its own copy of the bytes and is not affected by the change to group.
  AdpStream big = openOk(withPayload(header(16, 2, 0, {}), group));
  ASSERT_EQ(big.decode(buffer).value(), 16u);
  // 4096; 4096 + 4096 x 60 / 64 = 7936; 4096 + 7936 x 60 / 64 = 11536; 4096 + 10815 = 14911
  EXPECT_EQ(samplesOf(buffer), (std::vector<int16_t>{4096, 4096, 7936, 7936, 11536, 11536, 14911, 14911}));
}

}  // namespace
}  // namespace zalvern::audio
