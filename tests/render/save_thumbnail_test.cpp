/*
 * Checks how a frame of four-byte pixels shrinks to a save thumbnail of 128 x 96 words of 16 bits:
 * which pixel each cell samples, how colours are packed, and that unusable frames come out black.
 * The first three tests choose frames for which every cell must hold one known word, so a single
 * wrong sample shows. The last test also stores the result in a save slot and reads the bytes
 * back.
 */
#include "render/save_thumbnail.h"

#include <gtest/gtest.h>

#include <limits>

#include "formats/games_file.h"
#include "formats/option_block.h"

namespace zalvern::render {
namespace {

uint16_t pixelAt(SaveThumbnail const& t, int row, int column) {
  // Rows follow each other without padding, two bytes a pixel, low byte first: bytes 0x43, 0x04
  // read as 0x0443.
  std::size_t const at = static_cast<std::size_t>(row * kSaveThumbnailWidth + column) * 2;
  return static_cast<uint16_t>(t[at] | t[at + 1] << 8);
}

std::vector<uint8_t> solidFrame(int width, int height, std::array<uint8_t, 4> pixel) {
  std::vector<uint8_t> frame;
  for (int i = 0; i < width * height; ++i) frame.insert(frame.end(), pixel.begin(), pixel.end());
  return frame;
}

bool allPixels(SaveThumbnail const& t, uint16_t value) {
  for (int row = 0; row < kSaveThumbnailHeight; ++row) {
    for (int column = 0; column < kSaveThumbnailWidth; ++column) {
      if (pixelAt(t, row, column) != value) return false;
    }
  }
  return true;
}

// The frames are white wherever they have bytes, so a pixel read in spite of a bad size would show
// as non-black. 65536 x 65536 x 4 is 2^34, which wraps to 0 in 32 bits and would then seem to fit
// the 64 bytes given.
TEST(SaveThumbnail, UnusableFramesGiveBlack) {
  auto const white = solidFrame(4, 4, {255, 255, 255, 255});
  struct Case {
    const char* name;
    std::span<uint8_t const> frame;
    int width;
    int height;
  } const cases[] = {
      {"empty frame", {}, 4, 4},
      {"zero width", white, 0, 4},
      {"negative height", white, 4, -1},
      {"one byte short", std::span(white).first(white.size() - 1), 4, 4},
      {"size overflowing an int", white, 65536, 65536},
      {"the largest size", white, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
  };
  for (auto const& c : cases) {
    EXPECT_TRUE(allPixels(makeSaveThumbnail(c.frame, c.width, c.height, false), 0)) << c.name;
  }
}

// Each channel keeps its top five bits, red from bit 10, green from 5 and blue from 0; alpha is
// ignored and bit 15 stays clear. Read as R, G, B, (8, 16, 24) gives 1, 2, 3, so 0x400 + 0x40 + 3
// = 0x443; read as B, G, R it gives 0xC41.
TEST(SaveThumbnail, ColoursDropTheirLowBits) {
  struct Case {
    std::array<uint8_t, 4> pixel;
    bool bgra;
    uint16_t word;
  } const cases[] = {
      {{255, 0, 0, 255}, false, 0x7C00},  {{0, 0, 255, 255}, true, 0x7C00},  {{255, 255, 255, 0}, false, 0x7FFF},
      {{7, 7, 7, 255}, false, 0x0000},    {{8, 16, 24, 255}, false, 0x0443}, {{8, 16, 24, 255}, true, 0x0C41},
      {{0, 255, 0, 255}, true, 0x03E0},
  };
  for (auto const& c : cases) {
    auto const frame = solidFrame(1, 1, c.pixel);
    EXPECT_TRUE(allPixels(makeSaveThumbnail(frame, 1, 1, c.bgra), c.word)) << std::hex << c.word;
  }
}

TEST(SaveThumbnail, SamplesCellCentres) {
  // 1280 x 960: the samples are rows 5, 15, ..., 955 and columns 5, 15, ...,
  // 1275; only those pixels are white.
  int const width = 1280;
  int const height = 960;
  std::vector<uint8_t> frame(static_cast<std::size_t>(width * height * 4), 0);
  // Cells are 10 pixels square, 1280 / 128 and 960 / 96, so a sample off by one pixel lands on
  // black.
  for (int y = 5; y < height; y += 10) {
    for (int x = 5; x < width; x += 10) {
      std::fill_n(frame.begin() + (y * width + x) * 4, 4, uint8_t{255});
    }
  }
  EXPECT_TRUE(allPixels(makeSaveThumbnail(frame, width, height, true), 0x7FFF));
}

TEST(SaveThumbnail, KnownPictureGoesIntoTheSlotUnchanged) {
  // 4:3 quadrants: red top left, green top right, blue bottom left, grey
  // bottom right, in B, G, R, A order.
  int const width = 320;
  int const height = 240;
  std::vector<uint8_t> frame;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool const right = x >= width / 2;
      bool const bottom = y >= height / 2;
      std::array<uint8_t, 4> const bgra = !bottom ? (right ? std::array<uint8_t, 4>{0, 255, 0, 255}
                                                            : std::array<uint8_t, 4>{0, 0, 255, 255})
                                                  : (right ? std::array<uint8_t, 4>{128, 128, 128, 255}
                                                           : std::array<uint8_t, 4>{255, 0, 0, 255});
      frame.insert(frame.end(), bgra.begin(), bgra.end());
    }
  }
  SaveThumbnail const thumbnail = makeSaveThumbnail(frame, width, height, true);
  for (int row = 0; row < kSaveThumbnailHeight; ++row) {
    for (int column = 0; column < kSaveThumbnailWidth; ++column) {
      // A cell is 2.5 pixels wide and high, so column 64 starts at pixel 160 and row 48 at pixel
      // 120, right on the borders of the quadrants.
      bool const right = column >= 64;
      bool const bottom = row >= 48;
      uint16_t const expected = !bottom ? (right ? 0x03E0 : 0x7C00) : (right ? 0x4210 : 0x001F);
      ASSERT_EQ(pixelAt(thumbnail, row, column), expected) << row << ", " << column;
    }
  }

  auto const header = formats::GameSettingsBlock().serialize();
  auto image = formats::newGamesImage(header).value();
  std::vector<uint8_t> const state(formats::kSaveStateSize, 0x11);
  formats::SaveSlotData data;
  data.nameField[0] = 'A';
  data.state = state;
  data.thumbnail = thumbnail;
  ASSERT_TRUE(formats::storeSaveSlot(image, 7, header, data).ok());
  // The picture sits behind the slot's header and state.
  auto const stored = std::span(image).subspan(formats::saveSlotOffset(7) + formats::kSaveSlotHeaderSize +
                                                 formats::kSaveStateSize, formats::kThumbnailSize);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), thumbnail.begin(), thumbnail.end()));
}

}  // namespace
}  // namespace zalvern::render
