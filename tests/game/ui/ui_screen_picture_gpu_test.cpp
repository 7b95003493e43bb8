// Screens drawn through the element drawing and the UI renderer on the
// machine's Vulkan driver, checked by region at 640 x 480 and 1280 x 960.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/text_bank.h"
#include "game/ui/ui_system.h"
#include "tests/game/ui/ui_screen_picture.h"
#include "tests/support/text_bank_writer.h"

namespace zalvern::game::ui {
namespace {

using render::testing::UiScreenPicture;

struct FrameSize {
  int width;
  int height;
};
constexpr FrameSize kPictureSizes[] = {{640, 480}, {1280, 960}};

// A bank whose entry n reads "ENTRY n" for every n up to `count`.
TextBank numberedBank(int count) {
  std::vector<std::string> entries;
  for (int n = 0; n < count; ++n) entries.push_back("ENTRY " + std::to_string(n));
  return TextBank(zalvern::testing::writeTextBank(entries));
}

// The pixel rectangle of an element (640 x 480 units) in a frame.
struct PixelRect {
  int x0, y0, x1, y1;
};
PixelRect pixelsOf(System const& system, uint32_t id, FrameSize size) {
  UiElementView const v = system.elementView(system.elementIndex(id));
  return {v.x * size.width / 640, v.y * size.height / 480, (v.x + v.width) * size.width / 640,
          (v.y + v.height) * size.height / 480};
}

int scaled(int v, int size, int units) { return v * size / units; }

TEST_F(UiScreenPicture, PauseMenuDimsTheWorldUnderItsEntries) {
  TextBank const bank = numberedBank(90);
  for (FrameSize size : kPictureSizes) {
    SCOPED_TRACE(size.width);
    System system;
    Instance instance;
    instance.screenId = 31;
    instance.page = system.pageIndex(0x4E26C8);
    UiDrawContext context;
    context.text.width = size.width;
    context.text.height = size.height;
    context.textBank = &bank;
    context.backgroundBitmap = 32;
    Picture const picture = draw(system, instance, context);
    EXPECT_EQ(context.dimmed, 1);

    // The world under the strong dimming: 100 / 255 of its colour.
    std::array<int, 3> dimmedWorld{};
    for (std::size_t c = 0; c < 3; ++c) dimmedWorld[c] = (kWorld[c] * 100 + 127) / 255;
    EXPECT_TRUE(picture.regionIs(scaled(400, size.width, 640), scaled(300, size.height, 480),
                                 scaled(620, size.width, 640), scaled(460, size.height, 480), dimmedWorld));
    // The three entries: the focused one in its colour, the others at half
    // brightness, each inside its own rectangle and over the dimmed world.
    struct Entry {
      uint32_t id;
      std::array<int, 3> colour;
    };
    Entry const entries[] = {{0x4E2448, {230, 210, 160}}, {0x4E2490, {115, 105, 80}}, {0x4E24D8, {115, 105, 80}}};
    for (Entry const& e : entries) {
      PixelRect const r = pixelsOf(system, e.id, size);
      EXPECT_GT(picture.count(r.x0, r.y0, r.x1, r.y1, e.colour), 40) << std::hex << e.id;
      EXPECT_GT(picture.count(r.x0, r.y0, r.x1, r.y1, dimmedWorld), 40) << std::hex << e.id;
    }
  }
}

TEST_F(UiScreenPicture, StartMenuEntriesOverTheCloudOverlay) {
  TextBank const bank = numberedBank(90);
  std::array<int, 3> const cloud{200, 200, 224};
  for (FrameSize size : kPictureSizes) {
    SCOPED_TRACE(size.width);
    System system;
    Instance instance;
    instance.screenId = 29;
    instance.page = system.pageIndex(0x4CF218);
    UiDrawContext context;
    context.text.width = size.width;
    context.text.height = size.height;
    context.textBank = &bank;
    context.backgroundBitmap = 30;  // the page draws no tiles of it
    context.cloudOverlayHook = [&context, cloud] {
      uint32_t const colour = 0xFF000000u | static_cast<uint32_t>(cloud[0]) << 16 |
                              static_cast<uint32_t>(cloud[1]) << 8 | static_cast<uint32_t>(cloud[2]);
      render::Ui2dQuad q;
      q.points = {render::Ui2dPoint{0, 0, colour}, render::Ui2dPoint{context.width(), 0, colour},
                  render::Ui2dPoint{context.width(), context.height(), colour},
                  render::Ui2dPoint{0, context.height(), colour}};
      context.list->addQuad(q, 1);
    };
    int bitmapsAsked = 0;
    Picture const picture = draw(system, instance, context, [&bitmapsAsked](int) {
      ++bitmapsAsked;
      return std::shared_ptr<formats::Bitmap const>();
    });
    EXPECT_EQ(bitmapsAsked, 0);
    EXPECT_TRUE(picture.regionIs(scaled(340, size.width, 640), 0, size.width, size.height, cloud));
    EXPECT_TRUE(picture.regionIs(0, scaled(200, size.height, 480), size.width, size.height, cloud));
    uint32_t const entries[] = {0x4CE6F0, 0x4CE738, 0x4CE780, 0x4CE7C8};
    for (uint32_t id : entries) {
      PixelRect const r = pixelsOf(system, id, size);
      std::array<int, 3> const colour = id == entries[0] ? std::array<int, 3>{230, 210, 160}
                                                         : std::array<int, 3>{115, 105, 80};
      EXPECT_GT(picture.count(r.x0, r.y0, r.x1, r.y1, colour), 40) << std::hex << id;
      EXPECT_GT(picture.count(r.x0, r.y0, r.x1, r.y1, cloud), 40) << std::hex << id;
    }
  }
}

// A 640 x 480 screen bitmap whose 64-unit tiles each have a colour of their
// own.
std::array<int, 3> tileColour(int tile) { return {25 * (tile % 10) + 5, 30 * (tile / 10) + 5, 100}; }

std::shared_ptr<formats::Bitmap const> tiledBitmap() {
  auto image = std::make_shared<formats::Bitmap>();
  image->width = 640;
  image->height = 480;
  image->pixels.resize(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::array<int, 3> const c = tileColour(y / 64 * 10 + x / 64);
      image->pixels[static_cast<std::size_t>(y * 640 + x)] =
          0xFF000000u | static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[0]);
    }
  }
  return image;
}

TEST_F(UiScreenPicture, TerminalPromptPageShowsItsTileLayout) {
  auto const bitmap = tiledBitmap();
  for (FrameSize size : kPictureSizes) {
    SCOPED_TRACE(size.width);
    System system;
    Instance instance;
    instance.screenId = 5;
    instance.page = system.pageIndex(0x4E4108);
    UiDrawContext context;
    context.text.width = size.width;
    context.text.height = size.height;
    context.backgroundBitmap = 6;
    Picture const picture = draw(system, instance, context, [&bitmap](int id) {
      return id == 6 ? bitmap : std::shared_ptr<formats::Bitmap const>();
    });
    // Destination tile -> the source tile shown there.
    struct Tile {
      int destination;
      int source;
    };
    Tile const tiles[] = {{11, 13}, {12, 13}, {13, 13}, {21, 23}, {22, 23}, {31, 33}, {32, 33},
                          {41, 43}, {42, 43}, {14, 14}, {55, 55}, {79, 79}};
    int const tileW = size.width * 64 / 640, tileH = size.height * 64 / 480;
    int const inset = size.width / 160;
    for (Tile const& t : tiles) {
      int const x0 = t.destination % 10 * tileW, y0 = t.destination / 10 * tileH;
      int const bottom = t.destination / 10 == 7 ? y0 + size.height * 32 / 480 : y0 + tileH;
      EXPECT_TRUE(picture.regionIs(x0 + inset, y0 + inset, x0 + tileW - inset, bottom - inset, tileColour(t.source)))
          << t.destination;
    }
  }
}

}  // namespace
}  // namespace zalvern::game::ui
