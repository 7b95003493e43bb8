/*
 * Checks parseWav on small files built in memory: what it reads from the format chunk, where it
 * finds the samples and which message a broken file gives. Good files come from wavFile with a
 * WavSpec, and most failures are made by cutting such a file short or overwriting bytes at fixed
 * offsets. Those offsets rest on the plain layout: 36 bytes up to the end of the format fields, 8
 * for the data chunk's header, then the samples.
 */
#include "audio/wav_file.h"

#include <gtest/gtest.h>

#include "tests/support/byte_writer.h"
#include "tests/support/wav_writer.h"

namespace zalvern::audio {
namespace {

using testing::WavChunk;
using testing::WavSpec;
using testing::wavFile;

std::vector<uint8_t> const kSamples = {1, 2, 3, 4, 5, 6};

TEST(WavFileTest, ReadsTheFormatAndFindsTheSamples) {
  WavSpec spec;
  spec.channels = 2;
  spec.rate = 11025;
  spec.bits = 8;
  auto const file = wavFile(spec, kSamples);
  auto wav = parseWav(file);
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_EQ(wav.value().formatTag, 1);
  EXPECT_EQ(wav.value().channels, 2);
  EXPECT_EQ(wav.value().rate, 11025u);
  EXPECT_EQ(wav.value().byteRate, 22050u);
  EXPECT_EQ(wav.value().blockAlign, 2);
  EXPECT_EQ(wav.value().bitsPerSample, 8);
  // The samples are a view into the input, not a copy, so file has to outlive wav. They start
  // after 12 + 8 + 16 + 8 = 44 bytes.
  EXPECT_EQ(wav.value().samples.data(), file.data() + 44);
  EXPECT_EQ(std::vector<uint8_t>(wav.value().samples.begin(), wav.value().samples.end()), kSamples);
}

TEST(WavFileTest, ZeroExtensionSizeAndChunksBeforeData) {
  WavSpec spec;
  spec.extensionSize = 0;
  spec.chunksBeforeData = {{"LIST", std::vector<uint8_t>(26, 'x')}, {"fact", {0, 0, 0, 0}}};
  auto const file = wavFile(spec, kSamples);
  auto wav = parseWav(file);
  ASSERT_TRUE(wav.ok()) << wav.error();
  // 38 + (8 + 26) + (8 + 4) + 8
  EXPECT_EQ(wav.value().samples.data(), file.data() + 92);
  EXPECT_EQ(wav.value().samples.size(), kSamples.size());
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(WavFileTest, Failures) {
  auto const good = wavFile({}, kSamples);
  auto notPcm = good;
  notPcm[20] = 3;
  auto badMagic = good;
  badMagic[8] = 'w';

  // A chunk whose size runs past the end: "data" and others differ in their message.
  auto dataTooLong = good;
  // Byte 40 is the low byte of the data size: the chunk now claims 7 bytes where 6 are left.
  dataTooLong[40] = 7;
  WavSpec listSpec;
  listSpec.chunksBeforeData = {{"LIST", {1, 2}}};
  auto listTooLong = wavFile(listSpec, kSamples);
  // With a LIST chunk in front, bytes 40 to 43 hold its size and not that of the data chunk.
  listTooLong[40] = 0xFF;
  listTooLong[41] = 0xFF;
  listTooLong[42] = 0xFF;
  listTooLong[43] = 0xFF;

  struct Case { std::vector<uint8_t> bytes; char const* message; };
  // The cuts at 19, 35 and 43 bytes each end one byte short of a complete header.
  Case const cases[] = {
      {{}, "bad filesize !"},
      {cut(good, 19), "read error in header !"},
      {badMagic, "bad wav format !"},
      {cut(good, 35), "read error in pcm header !"},
      {notPcm, "bad wav format !"},
      {cut(good, 36), "cant read dummy byte for extended header !"},
      {cut(good, 37), "cant read dummy byte for extended header !"},
      {cut(good, 43), "read error in data header !"},
      {dataTooLong, "read error in wave file !"},
      {listTooLong, "read error in data header !"},
  };
  for (Case const& c : cases) {
    auto wav = parseWav(c.bytes);
    ASSERT_FALSE(wav.ok()) << c.message;
    EXPECT_EQ(wav.error(), c.message) << "size " << c.bytes.size();
  }
}

TEST(WavFileTest, HugeChunkSizesNeverWrapPastTheEnd) {
  // A chunk of 0xFFFFFFF0 bytes would bring a 32-bit offset back before the
  // file's end; in 64 bits it is simply too long.
  testing::ByteWriter w;
  w.bytes("RIFF").u32(0).bytes("WAVEfmt ").u32(16).u16(1).u16(1).u32(22050).u32(44100).u16(2).u16(16);
  // The content of junk starts at offset 44, and 44 + 0xFFFFFFF0 kept to 32 bits is 28, inside
  // this 54-byte file.
  w.bytes("junk").u32(0xFFFFFFF0u).bytes("data").u32(2).u16(0);
  auto wav = parseWav(w.span());
  ASSERT_FALSE(wav.ok());
  EXPECT_EQ(wav.error(), "read error in data header !");
}

}  // namespace
}  // namespace zalvern::audio
