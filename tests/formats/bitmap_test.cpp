/*
 * Checks parseBitmap and blackKeyAlpha. A BmpFixture describes a picture, writeBmp turns it into
 * bytes, and the decoded pixels are compared as whole 32-bit words, which pins down row order and
 * channel order together. Fixture colours are 0xRRGGBB, decoded ones 0xAABBGGRR with the top row
 * first, so the colour bytes of an expected value are reversed. Some failure cases set odd fixture
 * fields; others edit the finished bytes at fixed header positions.
 */
#include "formats/bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace zalvern::formats {
namespace {

using testing::BmpFixture;
using testing::writeBmp;

// 2 x 2, 24-bit; the first stored pixel is blue.
BmpFixture twoByTwo(int32_t height) {
  BmpFixture fixture;
  fixture.width = 2;
  fixture.height = height;
  fixture.bits = 24;
  // Four different colours, so that swapped rows, columns or channels each change the result.
  fixture.storedPixels = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  return fixture;
}

TEST(Bitmap, BottomUpPutsTheFirstStoredRowAtTheBottom) {
  auto result = parseBitmap(writeBmp(twoByTwo(2)).span());
  ASSERT_TRUE(result.ok()) << result.error();
  Bitmap const& b = result.value();
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.height, 2);
  EXPECT_EQ(b.pixels, (std::vector<uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
  // Row 1, column 0 is the bottom left corner. It holds the first stored pixel, 0x0000FF, as
  // 0xFFFF0000: blue in the third byte, with alpha set to 0xFF.
  EXPECT_EQ(b.pixels[1 * 2 + 0], 0xFFFF0000u);
}

TEST(Bitmap, TopDownKeepsTheStoredOrder) {
  auto result = parseBitmap(writeBmp(twoByTwo(-2)).span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().height, 2);
  // A negative height only marks the row order; the decoded height is positive.
  EXPECT_EQ(result.value().pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
}

TEST(Bitmap, EightBitPaletteAndRowPadding) {
  BmpFixture fixture;
  fixture.width = 3;
  // One row of three one-byte indices, padded to four bytes in the file.
  fixture.height = -1;
  fixture.bits = 8;
  fixture.palette = {0x102030, 0x405060};
  fixture.coloursUsed = 2;
  fixture.storedPixels = {1, 0, 5};  // 5 lies past the used colours
  auto result = parseBitmap(writeBmp(fixture).span());
  ASSERT_TRUE(result.ok()) << result.error();
  // Palette entry 1, 0x405060, becomes 0xFF605040. An index past the used colours is no error: it
  // gives 0, black with zero alpha.
  EXPECT_EQ(result.value().pixels, (std::vector<uint32_t>{0xFF605040, 0xFF302010, 0x00000000}));
}

TEST(Bitmap, EightBitWithNoColoursUsedNeedsAFullPalette) {
  BmpFixture fixture;
  fixture.width = 1;
  fixture.height = 1;
  fixture.bits = 8;
  fixture.palette = {0x112233, 0x445566};
  // Zero colours used stands for all 256 entries of 4 bytes, so 1024 bytes of palette are needed
  // and two entries are too few.
  fixture.coloursUsed = 0;
  fixture.storedPixels = {1};
  auto result = parseBitmap(writeBmp(fixture).span());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "BMP: truncated palette");

  // Resizing keeps the first two entries, so index 1 still selects 0x445566.
  fixture.palette.resize(256, 0x777777);
  auto full = parseBitmap(writeBmp(fixture).span());
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full.value().pixels[0], 0xFF665544u);
}

TEST(Bitmap, Failures) {
  auto patched = [](BmpFixture fixture, auto change) {
    auto bytes = writeBmp(fixture).take();
    change(bytes);
    return bytes;
  };
  auto setI32 = [](std::vector<uint8_t>& b, std::size_t at, int32_t v) {
    // Writes the value little-endian. Going through uint32_t gives negative values their two's
    // complement bytes.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  // Three 24-bit pixels take 9 bytes and are padded to 12. The byte that OneByteShort removes is
  // thus padding, which means the last row must be present with its padding too.
  BmpFixture threeWide = twoByTwo(2);
  threeWide.width = 3;
  threeWide.storedPixels.resize(6, 0);
  BmpFixture core = twoByTwo(2);
  core.infoSize = 12;
  BmpFixture rle = twoByTwo(2);
  rle.compression = 1;
  BmpFixture sixteen = twoByTwo(2);
  sixteen.bits = 16;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // The two headers take 14 + 40 = 54 bytes, so 53 are too few. Width is at byte 18, height at 22
  // and the pixel offset at 10. 8192 is the largest side accepted. INT32_MIN has no positive
  // counterpart in 32 bits, so it must be refused before the sign is dropped. An 8192 x 8192
  // picture passes the size check but needs 24,576 x 8192 = 201,326,592 bytes of pixels.
  std::vector<Case> const cases{
      {"Short", std::vector<uint8_t>(53, 'B'), "BMP: missing header"},
      {"NotBm", patched(twoByTwo(2), [](auto& b) { b[1] = 'A'; }), "BMP: missing header"},
      {"CoreHeader", writeBmp(core).take(), "BMP: unsupported info header (12 bytes)"},
      {"Compressed", writeBmp(rle).take(), "BMP: unsupported compression"},
      {"SixteenBits", writeBmp(sixteen).take(), "BMP: unsupported bit depth (16 bits)"},
      {"ZeroWidth", patched(twoByTwo(2), [&](auto& b) { setI32(b, 18, 0); }), "BMP: invalid dimensions"},
      {"WideWidth", patched(twoByTwo(2), [&](auto& b) { setI32(b, 18, 8193); }), "BMP: invalid dimensions"},
      {"ZeroHeight", patched(twoByTwo(2), [&](auto& b) { setI32(b, 22, 0); }), "BMP: invalid dimensions"},
      {"TallHeight", patched(twoByTwo(2), [&](auto& b) { setI32(b, 22, -8193); }), "BMP: invalid dimensions"},
      {"MinimumHeight", patched(twoByTwo(2), [&](auto& b) { setI32(b, 22, INT32_MIN); }), "BMP: invalid dimensions"},
      {"OneByteShort", patched(threeWide, [](auto& b) { b.pop_back(); }), "BMP: truncated pixels"},
      {"DataOffsetPastEnd", patched(twoByTwo(2), [&](auto& b) { setI32(b, 10, -1); }), "BMP: truncated pixels"},
      {"LargestPictureInASmallFile",
       patched(twoByTwo(2), [&](auto& b) { setI32(b, 18, 8192); setI32(b, 22, 8192); }), "BMP: truncated pixels"},
  };
  for (auto const& c : cases) {
    auto result = parseBitmap(c.bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  // The three-pixel rows use a 12-byte stride: the whole file decodes.
  auto whole = parseBitmap(writeBmp(threeWide).span());
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(writeBmp(threeWide).size(), testing::bmpDataOffset(threeWide) + 24);
}

TEST(Bitmap, BlackKeyAlpha) {
  EXPECT_EQ(blackKeyAlpha(0x00070707), 0x00070707u);
  // The alpha passed in has no influence: a colour with all channels below 8 gets alpha 0 even if
  // it was opaque.
  EXPECT_EQ(blackKeyAlpha(0xFF070707), 0x00070707u);
  // One channel reaching 8 is enough for full alpha, and the colour bits stay as they are.
  EXPECT_EQ(blackKeyAlpha(0x00000008), 0xFF000008u);
  EXPECT_EQ(blackKeyAlpha(0x00080000), 0xFF080000u);
}

}  // namespace
}  // namespace zalvern::formats
