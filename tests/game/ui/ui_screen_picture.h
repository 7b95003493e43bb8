#pragma once
// A 2D screen as the player sees it: an open instance drawn through
// ui::System::drawInstance into a Ui2dList, with the sample fonts, a text
// bank and a screen bitmap of the test's own, rendered by the UI renderer
// into an offscreen target over a plain "world" colour and read back, so
// that tests can check regions of the picture.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "game/ui/font_set.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_system.h"
#include "render/ui2d_list.h"
#include "render/ui_renderer.h"
#include "tests/render/gpu_fixture.h"
#include "tests/support/font_files.h"

namespace zalvern::render::testing {

class UiScreenPicture : public GpuTest {
 public:
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA rows from the top
    std::vector<game::TextRun> runs;

    std::array<int, 3> at(int x, int y) const {
      std::size_t const i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
      return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Every pixel of [x0, x1) x [y0, y1) within 3 of the colour.
    ::testing::AssertionResult regionIs(int x0, int y0, int x1, int y1, std::array<int, 3> colour) const {
      return regionIsIn(pixels, static_cast<uint32_t>(width), x0, y0, x1, y1, colour, 3);
    }
    // Pixels of [x0, x1) x [y0, y1) within 3 of the colour.
    int count(int x0, int y0, int x1, int y1, std::array<int, 3> colour) const {
      return countWhere(x0, y0, x1, y1, [&colour](std::array<int, 3> const& p) {
        bool near = true;
        for (std::size_t c = 0; c < 3; ++c) near = near && std::abs(p[c] - colour[c]) <= 3;
        return near;
      });
    }
    // Pixels of [x0, x1) x [y0, y1) (clipped to the picture) that the test
    // accepts.
    int countWhere(int x0, int y0, int x1, int y1, std::function<bool(std::array<int, 3> const&)> const& accept) const {
      int n = 0;
      for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) n += accept(at(x, y)) ? 1 : 0;
      }
      return n;
    }
    // The first visible text run of exactly this text, or null.
    game::TextRun const* run(std::string const& text) const {
      for (game::TextRun const& r : runs) {
        if (r.visible && r.text == text) return &r;
      }
      return nullptr;
    }
    // Pixels of the run's glyph rectangle in the run's colour.
    int inkOf(game::TextRun const& r) const { return count(r.left, r.top, r.right, r.bottom, {r.red, r.green, r.blue}); }
  };

  // An element's rectangle (640 x 480 units) in frame pixels, truncating as
  // the drawing does.
  struct PixelBox {
    int x0, y0, x1, y1;
  };
  static PixelBox elementPixels(game::ui::System const& system, uint32_t id, int width, int height) {
    game::ui::UiElementView const v = system.elementView(system.elementIndex(id));
    return {v.x * width / 640, v.y * height / 480, (v.x + v.width) * width / 640, (v.y + v.height) * height / 480};
  }

  // What a shape of this colour and alpha drawn with the inverse-alpha blend
  // (the highlights, the dimming, the slider bars) leaves over `under`.
  static std::array<int, 3> overInverseAlpha(std::array<int, 3> colour, int alpha, std::array<int, 3> under) {
    std::array<int, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) out[c] = (colour[c] * (255 - alpha) + under[c] * alpha + 127) / 255;
    return out;
  }

  static constexpr std::array<int, 3> kWorld{40, 200, 120};

  void SetUp() override {
    GpuTest::SetUp();
    std::string error;
    ASSERT_TRUE(renderer.init(device(), kColour, error)) << error;
    fonts = std::make_unique<game::FontSet>(std::move(game::FontSet::fromFiles(zalvern::testing::writeSampleFonts()).value()));
  }

  void TearDown() override {
    renderer.destroy();
    GpuTest::TearDown();
  }

  // Draws the instance at the context's frame size (set by the caller) and
  // renders it; `bitmaps` answers the bitmap ids of the list.
  Picture draw(game::ui::System& system, game::ui::Instance const& instance, game::ui::UiDrawContext& context,
               std::function<std::shared_ptr<formats::Bitmap const>(int)> bitmaps = {}) {
    Picture picture;
    picture.width = context.width();
    picture.height = context.height();
    game::ScreenImage screen;
    screen.width = picture.width;
    screen.height = picture.height;
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height), 0);
    Ui2dList list;
    context.list = &list;
    context.text.fonts = fonts.get();
    context.text.image = &screen;
    context.text.runs = &picture.runs;
    system.drawInstance(instance, context);
    context.list = nullptr;
    context.text.image = nullptr;
    context.text.runs = nullptr;

    formats::Bitmap const screenBitmap{screen.width, screen.height, screen.pixels};
    UiRenderer::Sources sources;
    sources.screenImage = &screenBitmap;
    sources.bitmapImage = std::move(bitmaps);
    sources.cloudImage = cloudImage;
    uint32_t const w = static_cast<uint32_t>(picture.width), h = static_cast<uint32_t>(picture.height);
    SDL_GPUTexture* target = makeTexture(kColour, w, h);
    EXPECT_NE(target, nullptr) << SDL_GetError();
    if (target == nullptr) return picture;
    renderer.prepare(list, picture.width, picture.height, sources);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo colour{};
    colour.texture = target;
    colour.clear_color = SDL_FColor{kWorld[0] / 255.0f, kWorld[1] / 255.0f, kWorld[2] / 255.0f, 1.0f};
    colour.load_op = SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
    for (UiRenderer::Segment const& segment : renderer.segments()) {
      renderer.drawBatches(commands, pass, w, h, segment.firstBatch, segment.endBatch);
    }
    SDL_EndGPURenderPass(pass);
    EXPECT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
    picture.pixels = readBack(target, w, h);
    SDL_ReleaseGPUTexture(device(), target);
    return picture;
  }

  UiRenderer renderer;
  std::unique_ptr<game::FontSet> fonts;
  std::shared_ptr<formats::Bitmap const> cloudImage;  // the cloud surface's picture, when a test draws one
};

}  // namespace zalvern::render::testing
