/*
 * Checks the animated cloud picture from its source bitmap to the finished pixels. Each test makes
 * an 8-bit BMP in memory from a formula, loads it, and then looks at the stored indices, the
 * 64-colour palette or the 16-bit surface. The surface is tested after calls to animate, and since
 * each step carries on from the one before, results depend on the number of steps taken.
 */
#include "render/cloud_effect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace zalvern::render {
namespace {

// A 256 x 256 8-bit BMP whose palette index at (row, column), rows top
// first, is index(row, column).
std::vector<uint8_t> cloudBmp(std::function<uint32_t(int, int)> const& index, int32_t coloursUsed = 0,
                              int32_t height = 256) {
  zalvern::testing::BmpFixture fixture;
  fixture.width = 256;
  fixture.height = height;
  fixture.bits = 8;
  fixture.coloursUsed = coloursUsed;
  // In a BMP header a colour count of 0 stands for the full 256 entries of an 8-bit picture, so
  // the palette needs all of them.
  fixture.palette.assign(coloursUsed == 0 ? 256 : static_cast<std::size_t>(coloursUsed), 0);
  for (int stored = 0; stored < height; ++stored) {
    // BMP rows are stored from the bottom up: the first stored row is picture row 255, the last is
    // row 0.
    for (int column = 0; column < 256; ++column) fixture.storedPixels.push_back(index(height - 1 - stored, column));
  }
  return zalvern::testing::writeBmp(fixture).take();
}

uint32_t slopes(int row, int column) { return static_cast<uint32_t>((column * 3 + row * 5 + (row * column) / 64) & 255); }

// The 64-bit FNV-1a hash. Each value goes in low byte first by shifting, so the result does not
// depend on the machine's byte order.
uint64_t fnv1a(std::vector<uint16_t> const& values) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint16_t v : values) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (v >> shift) & 0xFF;
      hash *= 0x100000001B3ull;
    }
  }
  return hash;
}

TEST(CloudEffect, LoadChecksTheFile) {
  std::vector<uint8_t> sixteen = cloudBmp(slopes, 16);
  // 54 bytes of headers, 16 palette entries of 4 bytes, and 256 * 256 indices.
  ASSERT_EQ(sixteen.size(), 54u + 64u + 65536u);
  std::vector<uint8_t> shortByOne(sixteen.begin(), sixteen.end() - 1);
  std::vector<uint8_t> hugeCount = sixteen;
  // Bytes 46 to 49 hold the colour count. At 0xFFFFFFFF, four bytes per colour would wrap in 32
  // bits to -4 and put the indices at offset 50, where they would seem to fit, so the size check
  // must not wrap.
  hugeCount[46] = hugeCount[47] = hugeCount[48] = hugeCount[49] = 0xFF;

  struct Case {
    char const* name;
    std::vector<uint8_t> bytes;
    std::string error;  // empty: loads
  } const cases[] = {
      {"16 colours used", sixteen, ""},
      {"all 256 colours", cloudBmp(slopes), ""},
      {"one index byte short", shortByOne, "CLOUD.BMP: expected 256 x 256 indices"},
      {"colour count beyond the file", hugeCount, "CLOUD.BMP: expected 256 x 256 indices"},
      {"256 x 128", cloudBmp(slopes, 0, 128), "CLOUD.BMP: expected 256 x 256 indices"},
      {"40 bytes", std::vector<uint8_t>(40, 0), "CLOUD.BMP: file too short"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Result<CloudEffect> loaded = CloudEffect::load(c.bytes);
    if (c.error.empty()) {
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      EXPECT_EQ(loaded.value().surfaceWidth(), 640);
      EXPECT_EQ(loaded.value().surface().size(), 640u * 480u);
    } else {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error(), c.error);
    }
  }
}

TEST(CloudEffect, RowsAreStoredBottomUp) {
  // Only the top row holds 200 and only column 5 adds 1, so a flipped or transposed picture shows
  // at once: the top row must read 201 there and the bottom row 1.
  Result<CloudEffect> loaded = CloudEffect::load(cloudBmp([](int row, int column) { return (row == 0 ? 200u : 0u) + (column == 5 ? 1u : 0u); }));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().index(0, 0), 200);
  EXPECT_EQ(loaded.value().index(0, 5), 201);
  EXPECT_EQ(loaded.value().index(255, 5), 1);
}

TEST(CloudEffect, PaletteRunsFromOrangeToGreyGreen) {
  Result<CloudEffect> loaded = CloudEffect::load(cloudBmp(slopes));
  ASSERT_TRUE(loaded.ok());
  auto const& palette = loaded.value().palette();
  EXPECT_EQ(palette[0], 0x78E0);
  EXPECT_EQ(palette[31], 0x1081);
  // The two ramps of 32 colours meet in the same dark tone: the first falls to it and the second
  // rises from it.
  EXPECT_EQ(palette[32], 0x1081);
  EXPECT_EQ(palette[63], 0x236C);
  for (uint16_t colour : palette) EXPECT_NE(colour, 0);
}

TEST(CloudEffect, FlatMapShadesWithTheMiddleOfTheRamp) {
  Result<CloudEffect> loaded = CloudEffect::load(cloudBmp([](int, int) { return 77u; }));
  ASSERT_TRUE(loaded.ok());
  CloudEffect effect = std::move(loaded).value();
  effect.animate();
  EXPECT_EQ(effect.lightX(), 75);
  EXPECT_EQ(effect.lightY(), 94);
  // A map of one value has no slopes, so the light makes no difference and every pixel takes entry
  // 32.
  for (uint16_t colour : effect.surface()) ASSERT_EQ(colour, effect.palette()[32]);
  // 0x1081 widened: red 2 -> 0x10, green 4 -> 0x10, blue 1 -> 0x08.
  std::vector<uint32_t> const rgba = effect.toRgba();
  ASSERT_EQ(rgba.size(), 640u * 480u);
  // The expanded blue 0x08 sits in bits 16 to 23, below a full alpha byte.
  EXPECT_EQ(rgba[0], 0xFF081010u);
}

TEST(CloudEffect, SurfaceAfterStepsIsStable) {
  Result<CloudEffect> loaded = CloudEffect::load(cloudBmp(slopes));
  ASSERT_TRUE(loaded.ok());
  CloudEffect effect = std::move(loaded).value();
  struct Case {
    int steps;
    uint64_t hash;
  } const cases[] = {{1, 0x2a88dc971934bdd2ull}, {5, 0x781370d605c216bdull}, {40, 0x709b4de44abb7c24ull}};
  // Counts on across the cases: the effect is not loaded again, so the last case adds 35 steps to
  // the 5 already done.
  int done = 0;
  for (auto const& c : cases) {
    while (done < c.steps) {
      effect.animate();
      ++done;
    }
    EXPECT_EQ(fnv1a(effect.surface()), c.hash) << "after " << c.steps << " steps: 0x" << std::hex
                                                << fnv1a(effect.surface());
  }
}

TEST(CloudEffect, ExtraWidthKeepsTheMiddleColumns) {
  std::vector<uint8_t> const bytes = cloudBmp(slopes);
  CloudEffect narrow = CloudEffect::load(bytes).value();
  CloudEffect wide = CloudEffect::load(bytes).value();
  // The extra width goes on both sides: 640 + 2 * 107 = 854.
  wide.setExtraWidth(107);
  EXPECT_EQ(wide.surfaceWidth(), 854);
  EXPECT_EQ(wide.surface().size(), 854u * 480u);
  for (int step = 0; step < 3; ++step) {
    // Both effects take the same number of steps, so the animation stands at the same point when
    // they are compared.
    narrow.animate();
    wide.animate();
  }
  for (int row = 0; row < 480; ++row) {
    for (int column = 0; column < 640; ++column) {
      // Column 0 of the narrow surface is column 107 of the wide one, and each row starts 854
      // pixels after the last.
      ASSERT_EQ(wide.surface()[static_cast<std::size_t>(row * 854 + 107 + column)],
                narrow.surface()[static_cast<std::size_t>(row * 640 + column)])
          << row << "," << column;
    }
  }
  // A negative width counts as none, and the next step must draw at the smaller size again.
  wide.setExtraWidth(-3);
  EXPECT_EQ(wide.surfaceWidth(), 640);
  wide.animate();
  EXPECT_EQ(wide.surface().size(), 640u * 480u);
}

}  // namespace
}  // namespace zalvern::render
