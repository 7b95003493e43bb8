// Edge cases of the video and Layer II decoders on small streams written bit
// by bit.
#include <gtest/gtest.h>

#include "movie/mpeg_audio_decoder.h"
#include "movie/mpeg_video_decoder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/mp2_writer.h"

namespace zalvern {
namespace {

using testing::BitWriter;

// With both matrix flags at 0 the header is 96 bits, exactly 12 bytes. The all-ones 18-bit field
// is MPEG-1's mark for a variable bit rate.
void sequenceHeader(BitWriter& b, int width, int height, int rateCode = 3) {
  b.bits(0x1B3, 32).bits(static_cast<uint32_t>(width), 12).bits(static_cast<uint32_t>(height), 12);
  b.bits(1, 4).bits(static_cast<uint32_t>(rateCode), 4).bits(0x3FFFF, 18).bits(1, 1).bits(20, 10).bits(0, 1);
  b.bits(0, 1).bits(0, 1);  // default matrices
}

// Start codes must lie on a byte boundary, so the writer is aligned first; the slices before it
// end at odd bit positions.
void pictureHeader(BitWriter& b, int type, int temporal) {
  b.align().bits(0x100, 32).bits(static_cast<uint32_t>(temporal), 10).bits(static_cast<uint32_t>(type), 3);
  b.bits(0xFFFF, 16);
  // With f_code 1 a motion code carries no residual bits, so predictedPicture can write the bare
  // code for each component.
  if (type == 2 || type == 3) b.bits(0, 1).bits(1, 3);  // half-pel, f_code 1
  if (type == 3) b.bits(0, 1).bits(1, 3);
  b.bits(0, 1);  // no extra information
}

// One intra macroblock at the top left: luma `luma` (128 + a 3-bit
// differential), chroma 128.
void intraPicture(BitWriter& b, int temporal, int luma) {
  pictureHeader(b, 1, temporal);
  // Start code 0x101 is the slice of the first macroblock row; its quantizer scale is 8.
  b.align().bits(0x101, 32).bits(8, 5).bits(0, 1);
  b.code("1").code("1");  // increment 1, intra
  // Size code 101 announces a 3-bit differential, and one with its top bit set is positive, so
  // luma must be 132 to 135: 135 gives 7, written 111, and 133 gives 5, written 101.
  int const diff = luma - 128;  // 4..7
  b.code("101").bits(static_cast<uint32_t>(diff), 3).code("10");
  // The other three luma blocks and both chroma blocks have a differential of size 0, so they keep
  // the predicted DC: the first block's luma, and 128 for chroma. Each 10 ends its block.
  for (int i = 0; i < 3; ++i) b.code("100").code("10");
  for (int i = 0; i < 2; ++i) b.code("00").code("10");
}

// One forward-predicted macroblock without coefficients; `vertical` is the
// motion code of the vertical component.
void predictedPicture(BitWriter& b, int temporal, char const* vertical) {
  pictureHeader(b, 2, temporal);
  b.align().bits(0x101, 32).bits(8, 5).bits(0, 1);
  // Increment 1, then the type with a forward vector and no coded pattern, then a horizontal
  // motion code of 0. The result is a bare copy from the reference.
  b.code("1").code("001").code("1").code(vertical);
}

std::vector<uint8_t> finish(BitWriter& b) {
  // Room for the 1088 bits the sequence header asks for.
  b.align().bits(0x1B2, 32);
  // 200 bytes are 1600 bits, more than the 1088 needed, and a run of zeros cannot form another
  // start code.
  for (int i = 0; i < 200; ++i) b.bits(0, 8);
  return std::move(b).take();
}

// The luma sample is copied while the decoder still exists, because an MpegFrame refers to its
// planes by pointer. After decodeAll returns, use only the sizes in `frame`, not its samples.
struct Output {
  double time;
  uint8_t luma;
  MpegFrame frame;
};

std::vector<Output> decodeAll(std::vector<uint8_t> bytes) {
  auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromBytes(std::move(bytes)));
  std::vector<Output> out;
  while (MpegFrame const* frame = decoder->decodeFrame()) out.push_back({frame->time, frame->y.data[0], *frame});
  return out;
}

// In IID the 135 picture comes out when the 133 one is decoded, the D-picture gives 135 again, and
// 133 follows at the end of the data. In the P cases the zero vector copies 135 onward.
TEST(MpegVideoEdgeTest, OutputOrderAndReferences) {
  struct Case {
    char const* name;
    std::vector<int> types;  // 1 I (luma 135), 5 I (luma 133), 2 P (vector 0), 4 D
    std::vector<uint8_t> lumas;
  };
  std::vector<Case> const cases = {
      // The first picture comes out when the second is decoded, the last after the end.
      {"IP", {1, 2}, {135, 135}},
      {"IPP", {1, 2, 2}, {135, 135, 135}},
      // A D-picture repeats the older reference.
      {"IID", {1, 5, 4}, {135, 135, 133}},
  };
  for (Case const& c : cases) {
    BitWriter b;
    sequenceHeader(b, 16, 16);
    int temporal = 0;
    for (int type : c.types) {
      if (type == 1) intraPicture(b, temporal, 135);
      if (type == 5) intraPicture(b, temporal, 133);
      if (type == 2) predictedPicture(b, temporal, "1");
      // The D-picture is a header without slices, so whatever comes out for it must be an earlier
      // picture.
      if (type == 4) pictureHeader(b, 4, temporal);
      ++temporal;
    }
    auto const out = decodeAll(finish(b));
    ASSERT_EQ(out.size(), c.lumas.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].luma, c.lumas[i]) << c.name << " " << i;
      // Rate code 3 is 25 pictures a second and times follow output order, so the third picture is
      // at 2 / 25 = 0.08 s.
      EXPECT_DOUBLE_EQ(out[i].time, static_cast<double>(i) / 25.0) << c.name << " " << i;
    }
  }
}

// Motion code 0011 is -2 in half samples, one row up, so the source block would start at row -1.
// The expected 0 tells a skipped prediction from one clamped to the picture edge, which would
// still give 135.
TEST(MpegVideoEdgeTest, AVectorAboveThePictureLeavesTheBlockUnpredicted) {
  for (auto [vertical, luma] : {std::pair{"1", 135}, std::pair{"0011", 0}}) {
    BitWriter b;
    sequenceHeader(b, 16, 16);
    intraPicture(b, 0, 135);
    predictedPicture(b, 1, vertical);
    auto const out = decodeAll(finish(b));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].luma, luma) << vertical;
  }
}

// 350 x 238 needs 22 x 15 macroblocks, so luma is 352 x 240 and chroma half of that each way,
// while the frame keeps the unrounded picture size. The picture codes a single macroblock, as the
// sizes come from the sequence header.
TEST(MpegVideoEdgeTest, PlaneSizesAreWholeMacroblocks) {
  for (auto [width, height] : {std::pair{352, 240}, std::pair{350, 238}}) {
    BitWriter b;
    sequenceHeader(b, width, height);
    intraPicture(b, 0, 135);
    auto const out = decodeAll(finish(b));
    ASSERT_EQ(out.size(), 1u);
    MpegFrame const& f = out[0].frame;
    EXPECT_EQ(f.width, static_cast<uint32_t>(width));
    EXPECT_EQ(f.height, static_cast<uint32_t>(height));
    EXPECT_EQ(f.y.width, 352u);
    EXPECT_EQ(f.y.height, 240u);
    EXPECT_EQ(f.cr.width, 176u);
    EXPECT_EQ(f.cr.height, 120u);
    EXPECT_EQ(f.cb.width, 176u);
    EXPECT_EQ(f.cb.height, 120u);
  }
}

// The comparison is exact: code 1 must give 23.976 itself, not 24000 / 1001. Codes outside 1 to 8
// give 0.
TEST(MpegVideoEdgeTest, PictureRates) {
  struct Case {
    uint32_t code;
    double rate;
  };
  for (Case const c : {Case{0, 0.0}, Case{1, 23.976}, Case{3, 25.0}, Case{8, 60.0}, Case{9, 0.0}, Case{15, 0.0}}) {
    EXPECT_EQ(MpegVideoDecoder::pictureRate(c.code), c.rate) << c.code;
  }
}

TEST(MpegVideoEdgeTest, CorruptFirstIncrementStaysOutsideThePicture) {
  // The first macroblock of slice 1 with an invalid increment code (address
  // -1), then garbage: nothing may be written outside the planes.
  BitWriter b;
  sequenceHeader(b, 16, 16);
  pictureHeader(b, 1, 0);
  b.align().bits(0x101, 32).bits(8, 5).bits(0, 1).code("0000 0000 0001 1");
  // Repeated 0xA5 holds no start code, so the garbage belongs to the slice until the 0x1B2 that
  // finish writes.
  for (int i = 0; i < 40; ++i) b.bits(0xA5, 8);
  auto const out = decodeAll(finish(b));
  EXPECT_EQ(out.size(), 1u);
}

// Pixels are converted in pairs, so width 7 gives three pairs and column 6 keeps the fill value 7.
// Alpha also stays 7 everywhere: toRgba does not write it, and the caller has to set it.
TEST(MpegVideoEdgeTest, ToRgbaOfAnOddWidthLeavesTheLastColumn) {
  std::array<uint8_t, 16 * 16> y;
  std::array<uint8_t, 8 * 8> c;
  y.fill(200);
  c.fill(128);
  MpegFrame frame;
  frame.width = 7;
  frame.height = 2;
  frame.y = {16, 16, y.data()};
  frame.cb = {8, 8, c.data()};
  frame.cr = {8, 8, c.data()};
  std::vector<uint8_t> rgba(7 * 2 * 4, 7);
  MpegVideoDecoder::toRgba(frame, rgba.data(), 7 * 4);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 7; ++x) {
      uint8_t const* p = rgba.data() + (row * 7 + x) * 4;
      uint8_t const want = x < 6 ? 214 : 7;  // (200 - 16) x 1.164 for columns 0..5
      EXPECT_EQ(p[0], want) << row << "," << x;
      EXPECT_EQ(p[3], 7) << row << "," << x;
    }
  }
}

// 64 bytes are fewer than any accepted frame here needs, so the cases exercise the header alone.
std::vector<uint8_t> header(uint8_t b1, uint8_t b2, uint8_t b3) {
  std::vector<uint8_t> bytes = {0xFF, b1, b2, b3};
  bytes.resize(64, 0);
  return bytes;
}

// A frame has 144 x bit rate / sample rate bytes, rounded down: 144 x 128000 / 44100 gives 417,
// less the 4 header bytes is 413. Padding adds one byte and the CRC word takes two off. At 192k
// and 48 kHz it is 576 - 4 = 572.
TEST(MpegAudioEdgeTest, HeaderSizesAndRefusals) {
  struct Case {
    char const* name;
    std::vector<uint8_t> bytes;
    int size;  // bytes after the header, 0 refused
  };
  std::vector<Case> const cases = {
      {"128k44NoCrc", header(0xFD, 0x80, 0x00), 413},
      {"128k44Padded", header(0xFD, 0x82, 0x00), 414},
      {"128k44Crc", header(0xFC, 0x80, 0x00), 411},
      {"192k48", header(0xFD, 0xA4, 0x00), 572},
      {"LayerThree", header(0xFB, 0x90, 0x00), 0},
      {"LayerOne", header(0xFF, 0x90, 0x00), 0},
      {"MpegTwoRate", header(0xF5, 0x80, 0x00), 0},
      {"FreeFormat", header(0xFD, 0x00, 0x00), 0},
      {"BitRate15", header(0xFD, 0xF0, 0x00), 0},
      {"ReservedRate", header(0xFD, 0x8C, 0x00), 0},
  };
  for (Case const& c : cases) {
    auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromBytes(c.bytes));
    EXPECT_EQ(decoder->pendingFrameBytes(), c.size) << c.name;
    EXPECT_EQ(decoder->hasHeader(), c.size != 0) << c.name;
  }
  auto none = MpegAudioDecoder::create(MpegBitBuffer::fromBytes({}));
  EXPECT_EQ(none->sampleRate(), 0);
}

// Times count decoded frames, not places in the stream: of frames 0 to 6, 3 and 4 drop out, and
// frame 5 gets 3 x 1152 / 48000 = 0.072 s.
TEST(MpegAudioEdgeTest, ARateChangeIsRefusedAndTheFirstRateGoesOn) {
  testing::Mp2Spec spec;
  spec.frames = 7;
  auto bytes = testing::mp2Frames(spec);
  size_t const frame = static_cast<size_t>(testing::mp2FrameBytes(spec.bitrateIndex));
  // Frames 3 and 4 claim 44.1 kHz.
  for (size_t i : {3u, 4u}) bytes[i * frame + 2] = static_cast<uint8_t>(bytes[i * frame + 2] & ~0x0C);
  auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromBytes(bytes));
  std::vector<double> times;
  // A fixed number of calls, so that a null result in the middle of the stream does not end the
  // loop.
  for (int i = 0; i < 20; ++i) {
    if (MpegAudioFrame const* f = decoder->decode()) times.push_back(f->time);
  }
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(decoder->sampleRate(), 48000);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], static_cast<double>(i) * 0.024);
}

// Seven bytes that begin with a valid sync but name Layer III precede the frames, so the decoder
// has to search on to find both.
TEST(MpegAudioEdgeTest, ALayerThreeHeaderIsPassedOver) {
  std::vector<uint8_t> bytes = {0xFF, 0xFB, 0x90, 0x00, 0x11, 0x22, 0x33};
  testing::Mp2Spec spec;
  spec.frames = 2;
  auto const frames = testing::mp2Frames(spec);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromBytes(bytes));
  int count = 0;
  for (int i = 0; i < 10; ++i) count += decoder->decode() != nullptr;
  EXPECT_EQ(count, 2);
}

TEST(MpegAudioEdgeTest, MonoGivesTwoEqualChannels) {
  testing::Mp2Spec spec;
  spec.mode = 3;
  spec.bitrateIndex = 6;
  spec.levels = 31;
  auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromBytes(testing::mp2Frames(spec)));
  int frames = 0;
  while (MpegAudioFrame const* f = decoder->decode()) {
    ++frames;
    EXPECT_EQ(f->count, 1152u);
    for (size_t i = 0; i < f->interleaved.size(); i += 2) ASSERT_EQ(f->interleaved[i], f->interleaved[i + 1]);
  }
  EXPECT_EQ(frames, spec.frames);
}

}  // namespace
}  // namespace zalvern
