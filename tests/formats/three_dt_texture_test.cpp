/*
 * Checks the decoding of 3DT texture data, which is read with the help of the texture entries from
 * the matching 3DO model. The textures lie back to back, each a palette followed by its pixels, so
 * an entry with a wrong size shifts what is read after it. ThreeDtWriter appends the data and
 * returns the entry that describes it; the two must be passed on together and in the same order.
 * The failure cases join their bytes by hand to control where the data ends.
 */
#include "formats/three_dt_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/lzss_writer.h"
#include "tests/support/three_dt_writer.h"

namespace zalvern::formats {
namespace {

using testing::TextureStorage;
using testing::ThreeDtWriter;

TEST(ThreeDtTextures, RawAndCompressedTexturesDecode) {
  ThreeDtWriter writer;
  auto const pixelsA = testing::checkerPixels(32, 16, 4);
  auto const pixelsB = testing::checkerPixels(64, 64, 8);
  std::vector<ThreeDoModel::TextureEntry> entries{
      writer.add(testing::rampPalette(4), pixelsA, 4, 32, 16, TextureStorage::Raw),
      writer.add(testing::rampPalette(8), pixelsB, 8, 64, 64, TextureStorage::Lzss)};
  // Makes sure the second texture really was stored smaller. At exactly 4096 bytes it would be
  // taken as raw and the LZSS path would go untested.
  ASSERT_LT(entries[1].compressedSize, 64u * 64u);

  auto result = parseThreeDtTextures(entries, writer.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDtTextureSet const& set = result.value();
  ASSERT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(set.leftOver, 0u);
  EXPECT_EQ(set.textures[0].palette, testing::rampPalette(4));
  EXPECT_EQ(set.textures[0].pixels, pixelsA);
  // Code 8 means 2^8 = 256 colours of three bytes each.
  EXPECT_EQ(set.textures[1].palette.size(), 768u);
  EXPECT_EQ(set.textures[1].pixels, pixelsB);
  EXPECT_EQ(set.textures[1].nameA, entries[1].nameA);
  EXPECT_EQ(set.textures[1].compressedSize, entries[1].compressedSize);
  EXPECT_EQ(set.textures[1].width, 64);
  EXPECT_EQ(set.textures[1].flag, 0);
}

TEST(ThreeDtTextures, StoredSizeOfWidthTimesHeightIsCopiedAsIs) {
  // These bytes are no valid LZSS stream (a zero distance), but the size says raw.
  std::vector<uint8_t> const pixels{0x05, 0x80, 0x03, 0x00};
  ThreeDtWriter writer;
  // Four stored bytes equal 2 * 2, which alone selects the raw copy. The pixel 0x80 lies beyond
  // the two colours of code 1 and still comes through unchanged.
  std::vector<ThreeDoModel::TextureEntry> entries{writer.add({1, 2, 3, 4, 5, 6}, pixels, 1, 2, 2, TextureStorage::Raw)};
  auto result = parseThreeDtTextures(entries, writer.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().textures[0].pixels, pixels);
}

TEST(ThreeDtTextures, LeftOverBytesAreCounted) {
  ThreeDtWriter writer;
  std::vector<ThreeDoModel::TextureEntry> entries{
      writer.add(testing::rampPalette(1), {0, 1, 1, 0}, 1, 2, 2, TextureStorage::Raw)};
  // Bytes after the last texture are no error; they are reported as a count.
  writer.writer().zeros(5);
  auto result = parseThreeDtTextures(entries, writer.bytes());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().leftOver, 5u);

  auto none = parseThreeDtTextures({}, writer.bytes());
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().textures.empty());
  // With no entries nothing is consumed, so the 6 palette bytes, 4 pixels and 5 zeros are all left
  // over.
  EXPECT_EQ(none.value().leftOver, writer.bytes().size());
}

TEST(ThreeDtTextures, Failures) {
  ThreeDoModel::TextureEntry const raw{"a", "b", "c", 4, 1, 2, 2};
  // Differs from raw in its stored size alone: 3 is not 2 * 2, so the data goes through LZSS.
  ThreeDoModel::TextureEntry const packed{"a", "b", "c", 3, 1, 2, 2};
  // Code 63 asks for 3 * 2^63 palette bytes, which do not fit in 64 bits. The size must be refused
  // as truncated and not wrap round to something smaller.
  ThreeDoModel::TextureEntry const hugePalette{"a", "b", "c", 0, 63, 1, 1};
  std::vector<uint8_t> const palette(6, 7);
  auto join = [](std::vector<uint8_t> a, std::vector<uint8_t> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    std::vector<ThreeDoModel::TextureEntry> entries;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // In the first case, texture 0 uses 6 + 4 bytes and leaves 5, one short of the next palette. In
  // the second, 3 bytes are there for 4 raw pixels.
  std::vector<Case> const cases{
      {{raw, raw}, join(join(palette, {0, 0, 0, 0}), {1, 2, 3, 4, 5}), "3DT: texture 1: truncated palette"},
      {{raw}, join(palette, {0, 0, 0}), "3DT: texture 0: truncated data"},
      {{hugePalette}, std::vector<uint8_t>(64, 0), "3DT: texture 0: truncated palette"},
      // A run of four after the first byte overflows a 2 x 2 texture.
      {{packed}, join(palette, {9, 0x80, 0x08}), "3DT: texture 0: LZSS: output overflow"},
      // Three bytes for four pixels: the stream yields two.
      {{packed}, join(palette, {9, 0x00, 8}), "3DT: texture 0: 2 bytes decompressed instead of 4"},
      // Sides past the 3DO header's limit fail before their pixels are
      // allocated: 16 bytes could otherwise ask for 4 GB.
      {{{"a", "b", "c", 3, 1, 0xFFFF, 0xFFFF}}, join(palette, {0, 0, 0}), "3DT: texture 0: invalid dimensions"},
      {{raw, {"a", "b", "c", 3, 1, 257, 1}}, join(join(palette, {0, 0, 0, 0}), join(palette, {0, 0, 0})),
       "3DT: texture 1: invalid dimensions"},
      {{{"a", "b", "c", 0, 1, 0, 4}}, palette, "3DT: texture 0: invalid dimensions"},
  };
  for (auto const& c : cases) {
    auto result = parseThreeDtTextures(c.entries, c.bytes);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ThreeDtTextures, TexturedBoxesDecodeTheSameInBothForms) {
  auto const raw = testing::makeTexturedBoxes(3, TextureStorage::Raw);
  auto const packed = testing::makeTexturedBoxes(3, TextureStorage::Lzss);
  auto rawModel = parseThreeDoModel(raw.model);
  auto packedModel = parseThreeDoModel(packed.model);
  ASSERT_TRUE(rawModel.ok()) << rawModel.error();
  ASSERT_TRUE(packedModel.ok()) << packedModel.error();
  EXPECT_EQ(rawModel.value().nodes.size(), 4u);
  // Three boxes of six faces make 18 quads. Node 3 is the third box, behind two boxes of eight
  // vertices, so it starts at 16; the top node has none of its own.
  EXPECT_EQ(rawModel.value().quads.size(), 18u);
  EXPECT_EQ(rawModel.value().nodes[3].firstVertex, 16u);
  EXPECT_LT(packed.textures.size(), raw.textures.size());

  // Each form is decoded with its own model's entries, because the stored sizes differ between the
  // two.
  auto rawSet = parseThreeDtTextures(rawModel.value().textures, raw.textures);
  auto packedSet = parseThreeDtTextures(packedModel.value().textures, packed.textures);
  ASSERT_TRUE(rawSet.ok()) << rawSet.error();
  ASSERT_TRUE(packedSet.ok()) << packedSet.error();
  EXPECT_EQ(rawSet.value().textures[0].pixels, packedSet.value().textures[0].pixels);
  EXPECT_EQ(rawSet.value().textures[0].pixels, testing::checkerPixels(64, 64, 8));
}

}  // namespace
}  // namespace zalvern::formats
