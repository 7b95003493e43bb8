// The HUD as the player sees it: a text box blitted from the screen image,
// both side gauges with the level bar, and the radar, drawn through the UI
// renderer at 640 x 480 on the machine's Vulkan driver and checked by region.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/hud.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/radar_map.h"
#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"
#include "render/ui_renderer.h"
#include "tests/render/gpu_fixture.h"
#include "tests/support/font_files.h"
#include "tests/support/wre_writer.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr std::array<int, 3> kNavy{0, 0, 64};

// A w x h image, rows above `split` in one colour and the rest in another
// (0xRRGGBB each).
std::shared_ptr<formats::Bitmap const> twoTone(int32_t w, int32_t h, int32_t split, uint32_t upper, uint32_t lower) {
  auto image = std::make_shared<formats::Bitmap>();
  image->width = w;
  image->height = h;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t const rgb = y < split ? upper : lower;
    for (int32_t x = 0; x < w; ++x) {
      image->pixels.push_back(0xFF000000u | (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    }
  }
  return image;
}

class HudPicture : public render::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    std::string error;
    ASSERT_TRUE(renderer.init(device(), kColour, error)) << error;
    target = makeTexture(kColour, kWidth, kHeight);
    ASSERT_NE(target, nullptr) << SDL_GetError();
  }

  void TearDown() override {
    renderer.destroy();
    SDL_ReleaseGPUTexture(device(), target);
    GpuTest::TearDown();
  }

  std::vector<uint8_t> draw(render::Ui2dList const& list, render::UiRenderer::Sources const& sources) {
    renderer.prepare(list, kWidth, kHeight, sources);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo colour{};
    colour.texture = target;
    colour.clear_color = SDL_FColor{0.0f, 0.0f, 64.0f / 255.0f, 1.0f};
    colour.load_op = SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
    for (render::UiRenderer::Segment const& segment : renderer.segments()) {
      renderer.drawBatches(commands, pass, kWidth, kHeight, segment.firstBatch, segment.endBatch);
    }
    SDL_EndGPURenderPass(pass);
    EXPECT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
    return readBack(target, kWidth, kHeight);
  }

  static std::array<int, 3> pixel(std::vector<uint8_t> const& pixels, int x, int y) {
    std::size_t const at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }

  render::UiRenderer renderer;
  SDL_GPUTexture* target = nullptr;
};

TEST_F(HudPicture, TextGaugesLevelBarAndRadar) {
  render::Ui2dList list;

  // The text box: glyphs into the screen image, each run blitted from it.
  auto fontFiles = zalvern::testing::writeSampleFonts();
  FontSet fonts = std::move(FontSet::fromFiles(fontFiles).value());
  ScreenImage screen;
  screen.width = kWidth;
  screen.height = kHeight;
  screen.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  std::vector<TextRun> runs;
  TextContext ctx;
  ctx.fonts = &fonts;
  ctx.image = &screen;
  ctx.runs = &runs;
  TextBox box;
  ASSERT_GT(drawTextBox(box, ctx, 200, 300, 440, 360, "HUD TEXT", nullptr), 0);
  ASSERT_FALSE(runs.empty());
  int textLeft = kWidth, textTop = kHeight, textRight = 0, textBottom = 0;
  for (TextRun const& run : runs) {
    if (!run.visible) continue;
    render::Ui2dBox const area{run.left, run.top, run.right, run.bottom};
    ASSERT_TRUE(list.addScreenImage(area, area, 0, run.layer));
    textLeft = std::min(textLeft, run.left);
    textTop = std::min(textTop, run.top);
    textRight = std::max(textRight, run.right);
    textBottom = std::max(textBottom, run.bottom);
  }
  formats::Bitmap screenBitmap{screen.width, screen.height, screen.pixels};

  // Both gauges half full and the level bar at a quarter.
  HudResources resources;
  resources.width = 10;
  resources.height = 40;
  resources.leftGaugeLoaded = 1;
  resources.rightGaugeLoaded = 1;
  resources.levelBarLoaded = 1;
  std::map<int, std::shared_ptr<formats::Bitmap const>> images{
      {static_cast<int>(kLeftGaugeBitmap), twoTone(10, 40, 20, 0xFFFFFF, 0x00FF00)},
      {static_cast<int>(kRightGaugeBitmap), twoTone(10, 40, 20, 0xFFFFFF, 0xFF0000)},
      {static_cast<int>(kLevelBarBitmap), twoTone(10, 4, 4, 0xFFFF00, 0xFFFF00)}};
  HudViewport view;
  view.drawGaugeFrame({0, 50, 240, 2}, resources, list);
  view.drawGaugeFrame({1, 50, 240, 2}, resources, list);
  view.drawLevelBar({25, 1}, resources, list);

  // The radar: one level line ahead of the player, and the player's marker.
  RadarMap radar({"scene-a", "scene-b", "scene-c", "scene-d", "scene-e", "scene-f", "scene-g", "scene-h", "scene-i"});
  uint8_t shown = 1;
  radar.visible = &shown;
  std::vector<uint8_t> const wre = zalvern::testing::writeWre({{-60, 0, -354.33f}, {60, 0, -354.33f}}, {{0, 1}}).take();
  radar.load("scene-a.SCX", [&](std::string const&) -> Result<std::vector<uint8_t>> { return wre; });
  ASSERT_TRUE(radar.loaded);
  shown = 1;
  radar.useStandardLayout(kWidth, kHeight);
  RadarView radarView;
  radarView.focalX = 320;
  radarView.focalY = 320;
  radarView.viewWidth = kWidth;
  radarView.viewHeight = kHeight;
  std::array<RadarEntry, RadarMap::kEntries> entries{};
  std::size_t const before = list.commands().size();
  radar.draw(radarView, entries, list);
  std::vector<render::Ui2dLine> radarLines;
  for (std::size_t i = before; i < list.commands().size(); ++i) {
    if (auto const* line = std::get_if<render::Ui2dLine>(&list.commands()[i].payload)) radarLines.push_back(*line);
  }
  ASSERT_EQ(radarLines.size(), 1u);

  render::UiRenderer::Sources sources;
  sources.screenImage = &screenBitmap;
  sources.bitmapImage = [&](int id) -> std::shared_ptr<formats::Bitmap const> {
    auto found = images.find(id);
    return found == images.end() ? nullptr : found->second;
  };
  std::vector<uint8_t> const pixels = draw(list, sources);

  struct Region {
    char const* name;
    int x0, y0, x1, y1;
    std::array<int, 3> colour;
  } const regions[] = {
      // Left gauge around x = 24: black frame, the image's empty part dimmed
      // by the light-grey fill, its filled part green.
      {"left frame", 18, 100, 21, 400, {0, 0, 0}},
      {"left gauge empty", 21, 30, 27, 235, {31, 31, 31}},
      {"left gauge filled", 21, 245, 27, 450, {0, 255, 0}},
      {"right frame", 620, 100, 623, 400, {0, 0, 0}},
      {"right gauge empty", 613, 30, 619, 235, {31, 31, 31}},
      {"right gauge filled", 613, 245, 619, 450, {255, 0, 0}},
      // Level bar from 100 to 540 at y = 24, filled up to 210 and tinted
      // dark blue there; the rest dimmed.
      {"level bar frame", 105, 18, 535, 20, {0, 0, 0}},
      {"level bar filled", 105, 22, 205, 26, {255, 255, 128}},
      {"level bar rest", 215, 22, 535, 26, {31, 31, 0}},
      {"between the gauges", 100, 100, 440, 290, kNavy},
  };
  for (auto const& r : regions) {
    EXPECT_TRUE(regionIsIn(pixels, kWidth, r.x0, r.y0, r.x1, r.y1, r.colour)) << r.name;
  }

  // The text: white glyph pixels, all inside the runs' rectangle, and navy
  // around it.
  int white = 0;
  for (int y = 290; y < 370; ++y) {
    for (int x = 190; x < 450; ++x) {
      if (pixel(pixels, x, y) != std::array<int, 3>{255, 255, 255}) continue;
      ++white;
      EXPECT_TRUE(x >= textLeft && x < textRight && y >= textTop && y < textBottom) << x << "," << y;
    }
  }
  EXPECT_GE(white, 7 * 8 * 10);  // seven solid 8 x 10 glyphs
  EXPECT_TRUE(regionIsIn(pixels, kWidth, 190, 290, 200, 370, kNavy));

  // The radar line: grey somewhere within a pixel of its middle.
  render::Ui2dLine const& line = radarLines[0];
  int const mx = (line.points[0].x + line.points[1].x) / 2;
  int const my = (line.points[0].y + line.points[1].y) / 2;
  int const shade = static_cast<int>(line.points[0].colour & 0xFF);
  bool covered = false;
  for (int y = my - 1; y <= my + 1; ++y) {
    std::array<int, 3> const p = pixel(pixels, mx, y);
    covered = covered || (std::abs(p[0] - shade) <= 3 && std::abs(p[1] - shade) <= 3 && std::abs(p[2] - shade) <= 3);
  }
  EXPECT_TRUE(covered) << "no line at " << mx << "," << my;
  EXPECT_TRUE(regionIsIn(pixels, kWidth, mx - 4, my - 20, mx + 4, my - 6, kNavy));
}

}  // namespace
}  // namespace zalvern::game
