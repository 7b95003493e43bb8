// Screens drawn through the element drawing and the UI renderer on the
// machine's Vulkan driver, checked by region at 640 x 480 and 1280 x 960.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/options_screen.h"
#include "game/ui/text_bank.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_system.h"
#include "tests/game/ui/menu_hosts.h"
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
UiScreenPicture::PixelBox pixelsOf(System const& system, uint32_t id, FrameSize size) {
  return UiScreenPicture::elementPixels(system, id, size.width, size.height);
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
      PixelBox const r = pixelsOf(system, e.id, size);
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
      PixelBox const r = pixelsOf(system, id, size);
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

// The full pages cover the frame to its last column and row at any frame
// size and shape: the tiled page of a terminal, and the start menu over its
// cloud surface. The world's colour shows nowhere along the edges, nor the
// black that a page clears to under its tiles.
TEST_F(UiScreenPicture, FullPagesCoverTheFrameToItsEdges) {
  auto const bitmap = tiledBitmap();
  std::array<int, 3> const cloud{200, 200, 224};
  cloudImage = std::make_shared<formats::Bitmap const>(formats::Bitmap{
      640, 480, std::vector<uint32_t>(640 * 480, 0xFF000000u | 224u << 16 | 200u << 8 | 200u)});
  constexpr FrameSize kEdgeSizes[] = {{640, 480}, {1024, 768}, {1366, 768}, {800, 600}, {1280, 720}};
  struct FullPage {
    int screen;
    uint32_t page;
  };
  for (FullPage const full : {FullPage{5, 0x4E4108}, FullPage{29, 0x4CF218}}) {
    for (FrameSize size : kEdgeSizes) {
      SCOPED_TRACE(::testing::Message() << "screen " << full.screen << " at " << size.width << " x " << size.height);
      System system;
      Instance instance;
      instance.screenId = full.screen;
      instance.page = system.pageIndex(full.page);
      UiDrawContext context;
      context.text.width = size.width;
      context.text.height = size.height;
      context.backgroundBitmap = 6;
      context.cloudOverlayHook = [&context] { context.list->addCloudSurface(context.width(), context.height(), 1, 640); };
      Picture const picture = draw(system, instance, context, [&bitmap](int id) {
        return id == 6 ? bitmap : std::shared_ptr<formats::Bitmap const>();
      });
      int const w = size.width, h = size.height;
      EXPECT_EQ(picture.count(w - 2, 0, w, h, kWorld), 0) << "the right edge";
      EXPECT_EQ(picture.count(0, h - 2, w, h, kWorld), 0) << "the bottom edge";
      if (full.screen == 5) {
        // The page's tiles, not the black under them.
        EXPECT_EQ(picture.count(w - 2, 0, w, h, {0, 0, 0}), 0) << "the tiles to the right edge";
        EXPECT_EQ(picture.count(0, h - 2, w, h, {0, 0, 0}), 0) << "the tiles to the bottom edge";
      } else {
        EXPECT_EQ(picture.count(w - 2, 0, w, h, cloud), 2 * h) << "the clouds to the right edge";
        EXPECT_EQ(picture.count(0, h - 2, w, h, cloud), 2 * w) << "the clouds to the bottom edge";
      }
    }
  }
  cloudImage.reset();
}

// The options screen over the start menu, its list rows drawn by their draw
// kind from the screen's own option items, as the session's frame binds them.
struct OptionsPictureSetup {
  OptionsPictureSetup() : options(system, host) {
    std::vector<std::string> entries;
    for (int n = 0; n < 100; ++n) {
      entries.push_back(zalvern::testing::textBankSections({"OPT " + std::to_string(n), "ALT " + std::to_string(n)}));
    }
    bank = TextBank(zalvern::testing::writeTextBank(entries));
    host.modes = {{640, 480, 32}, {1280, 960, 32}};
    instance.screenId = 35;
    instance.isOptions = 1;
    instance.variant = 1;
    options.open(instance);
    hooks.system = &system;
    hooks.screenId = 35;
    hooks.optionField = [this](int row, int field) { return options.item(row).field(field); };
    hooks.optionChoices = [this](int row) -> std::vector<std::string> const* {
      if (row == OptionsScreen::kResolutionItem) return &options.modeTexts;
      if (row == OptionsScreen::kRendererItem) return &options.driverNames;
      return nullptr;
    };
  }
  void enter(uint32_t pageId) { system.goToPage(instance, system.pageIndex(pageId)); }
  // A context at this frame size whose kind hook draws the option rows.
  void bind(UiDrawContext& context, FrameSize size) {
    context.text.width = size.width;
    context.text.height = size.height;
    context.textBank = &bank;
    context.dt = 1.0e6f;  // any page slide ends at once
    hooks.pageId = system.pageAt(instance.page)->id;
    context.kindHook = [this, &context](unsigned kind, UiElementView& view, PagePosition offset) {
      drawElementOfKind(kind, view, offset, context, hooks);
    };
  }
  uint32_t rowId(int slot) const {
    return OptionsScreen::kFirstListRowId + OptionsScreen::kListRowStep * static_cast<uint32_t>(slot);
  }

  System system;
  zalvern::testing::RecordingOptionsHost host;
  OptionsScreen options;
  TextBank bank;
  Instance instance;
  UiHookState hooks;
};

// Whether a text run's middle line lies within the rows of a box.
bool insideRows(TextRun const& run, UiScreenPicture::PixelBox const& box) {
  int const middle = (run.top + run.bottom) / 2;
  return middle >= box.y0 && middle < box.y1;
}

TEST_F(UiScreenPicture, OptionsVideoPageShowsLabelsAndChoiceTexts) {
  for (FrameSize size : kPictureSizes) {
    SCOPED_TRACE(size.width);
    OptionsPictureSetup o;
    o.enter(OptionsScreen::kVideoPageId);
    UiDrawContext context;
    o.bind(context, size);
    Picture const picture = draw(o.system, o.instance, context);
    Page const& page = *o.system.pageAt(o.instance.page);
    ASSERT_EQ(page.id, OptionsScreen::kVideoPageId);
    ASSERT_EQ(page.slideX, 0);
    ASSERT_EQ(page.slideY, 0);
    EXPECT_TRUE(context.missingHooks.empty());

    int shownRows = 0;
    int values = 0;
    for (int slot = 0; slot < OptionsScreen::kListRows; ++slot) {
      UiElementView const view = o.system.elementView(o.system.elementIndex(o.rowId(slot)));
      if (view.value < 0) continue;
      SCOPED_TRACE(view.value);
      ++shownRows;
      OptionItem const& item = o.options.item(view.value);
      PixelBox const row = elementPixels(o.system, o.rowId(slot), size.width, size.height);
      // The label: inked in the row's left half (a title across the row).
      Picture const& p = picture;
      TextRun const* label = p.run("OPT " + std::to_string(item.f[6]));
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(insideRows(*label, row));
      EXPECT_GT(p.inkOf(*label), 20);
      // The value: from 20 units right of the row's middle.
      std::string value;
      int const pick = item.f[2];
      if (item.f[0] == OptionItem::kChoice && pick >= 0 && pick < item.f[1] && item.f[13 + pick] != -1) {
        value = "OPT " + std::to_string(item.f[13 + pick]);
      }
      if (item.f[0] == OptionItem::kList) {
        std::vector<std::string> const* choices = o.hooks.optionChoices(view.value);
        ASSERT_NE(choices, nullptr);
        ASSERT_LT(static_cast<std::size_t>(pick), choices->size());
        value = (*choices)[static_cast<std::size_t>(pick)];
      }
      if (value.empty()) continue;
      // The value's runs in its half of the row, joined.
      int const valueLeft = context.px(view.x + view.width / 2 + 20);
      std::string joined;
      for (TextRun const& r : p.runs) {
        if (!r.visible || r.left < valueLeft || !insideRows(r, row)) continue;
        std::string part = r.text;
        while (!part.empty() && part.back() == ' ') part.pop_back();
        joined += (joined.empty() ? "" : " ") + part;
        EXPECT_GT(p.inkOf(r), 10) << part;
        EXPECT_LT(label->right, r.left) << part;
      }
      // A value too long for the half row goes on below it: the row shows
      // its first words.
      EXPECT_FALSE(joined.empty()) << value;
      EXPECT_EQ(value.rfind(joined, 0), 0u) << joined << " | " << value;
      ++values;
    }
    // The title, five choices, the resolution and renderer lists and the way back.
    EXPECT_EQ(shownRows, 9);
    EXPECT_GE(values, 6);
    EXPECT_NE(picture.run("vulkan"), nullptr);
  }
}

TEST_F(UiScreenPicture, OptionsSliderBarsGrowWithTheirLevel) {
  for (FrameSize size : kPictureSizes) {
    SCOPED_TRACE(size.width);
    OptionsPictureSetup o;
    o.enter(0x4DD508);  // the sound page: three sliders
    int const levels[] = {25, 100, 0};
    int sliders = 0;
    for (int slot = 0; slot < OptionsScreen::kListRows; ++slot) {
      UiElementView const view = o.system.elementView(o.system.elementIndex(o.rowId(slot)));
      if (view.value < 0 || o.options.item(view.value).f[0] != OptionItem::kSlider) continue;
      OptionItem& item = o.options.items[static_cast<std::size_t>(view.value)];
      item.f[static_cast<std::size_t>(23 + item.f[2])] = levels[sliders % 3];
      ++sliders;
    }
    ASSERT_EQ(sliders, 3);
    UiDrawContext context;
    o.bind(context, size);
    Picture const picture = draw(o.system, o.instance, context);

    // The bar's yellow-to-red ramp shows far more red than blue; nothing
    // else on the page does.
    auto const bar = [](std::array<int, 3> const& p) { return p[0] - p[2] > 50; };
    int seen = 0;
    for (int slot = 0; slot < OptionsScreen::kListRows; ++slot) {
      UiElementView const view = o.system.elementView(o.system.elementIndex(o.rowId(slot)));
      if (view.value < 0) continue;
      OptionItem const& item = o.options.item(view.value);
      PixelBox const row = elementPixels(o.system, o.rowId(slot), size.width, size.height);
      if (item.f[0] != OptionItem::kSlider) {
        EXPECT_EQ(picture.countWhere(0, row.y0, size.width, row.y1, bar), 0) << view.value;
        continue;
      }
      SCOPED_TRACE(view.value);
      int const level = levels[seen++ % 3];
      int const left = context.px(view.x + view.width / 2 + 20);
      int const right = context.px(view.x + view.width / 2 + 20 + 2 * level);
      int const middle = context.py(view.y + view.height / 2);
      EXPECT_NE(picture.run("OPT " + std::to_string(item.f[6])), nullptr);
      // Along the bar's middle line: every pixel of the bar, none past its end.
      EXPECT_EQ(picture.countWhere(left + 1, middle, right - 1, middle + 1, bar), std::max(0, right - left - 2));
      EXPECT_EQ(picture.countWhere(right + 1, row.y0, size.width, row.y1, bar), 0);
      EXPECT_EQ(picture.countWhere(0, row.y0, left - 1, row.y1, bar), 0);
    }
  }
}

}  // namespace
}  // namespace zalvern::game::ui
