/*
 * Draws 2D lists through UiRenderer on a GPU device and checks the colours read back. One path
 * goes from a list through prepare() and a render pass over a grey target to readBack(), and pins
 * down blending, bitmap sampling and clipping. The other copies a world picture into the target
 * and draws shift and noise over it, both of which read from the separate world texture. prepare()
 * has to run before any draw, because the draw calls work from the batches and segments it built.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "render/gpu_upload.h"
#include "render/noise_effect.h"
#include "render/shift_effect.h"
#include "render/ui_renderer.h"
#include "tests/render/ui_quads.h"
#include "tests/render/gpu_fixture.h"

namespace zalvern::render {
namespace {

using testing::rectQuad;

using testing::GpuTest;

// Signed form of the target's side, for the int32_t pixel arithmetic below; the fixed region
// coordinates count on a side of 64.
constexpr int32_t kSide = static_cast<int32_t>(GpuTest::kSize);

// A width x height image whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
template <typename Colour>
std::shared_ptr<formats::Bitmap> makeImage(int32_t width, int32_t height, Colour colour) {
  auto image = std::make_shared<formats::Bitmap>();
  image->width = width;
  image->height = height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t const rgb = colour(x, y);
      // Bitmap pixels keep red in the lowest byte, so red and blue trade places and alpha is set
      // to opaque: 0xFF0000 becomes 0xFF0000FF and 0x0000FF becomes 0xFFFF0000.
      image->pixels.push_back(0xFF000000u | (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    }
  }
  return image;
}

// Pairs a renderer with the texture it draws to. world stays null unless a test uploads a picture,
// and TearDown releases it only then.
class UiRendererGpu : public GpuTest {
 protected:
  void SetUp() override {
    // The base goes first because renderer.init and makeTexture depend on its device.
    GpuTest::SetUp();
    std::string error;
    ASSERT_TRUE(renderer.init(device(), kColour, error)) << error;
    target = makeTexture(kColour);
    ASSERT_NE(target, nullptr) << SDL_GetError();
  }

  void TearDown() override {
    // The renderer and the textures were made with device(), so they go before the base fixture's
    // own teardown.
    renderer.destroy();
    SDL_ReleaseGPUTexture(device(), target);
    if (world != nullptr) SDL_ReleaseGPUTexture(device(), world);
    GpuTest::TearDown();
  }

  // Prepares the list and draws all of its batches over a mid-grey target.
  std::vector<uint8_t> drawBatches(Ui2dList const& list, UiRenderer::Sources const& sources) {
    renderer.prepare(list, kSide, kSide, sources);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo colour{};
    colour.texture = target;
    // Given as 128/255 so that untouched pixels read back as 128, the value the expected blend
    // results are worked out from.
    colour.clear_color = SDL_FColor{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    colour.load_op = SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
    renderer.drawBatches(commands, pass, kSize, kSize, 0, renderer.batches().size());
    SDL_EndGPURenderPass(pass);
    EXPECT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
    return readBack(target);
  }

  UiRenderer renderer;
  SDL_GPUTexture* target = nullptr;
  SDL_GPUTexture* world = nullptr;
};

TEST_F(UiRendererGpu, DrawsTheBlendKindsAndBitmaps) {
  std::map<int, std::shared_ptr<formats::Bitmap const>> images;
  // Quadrants: red, green / blue, white.
  images[4] = makeImage(2, 2, [](int32_t x, int32_t y) -> uint32_t {
    static constexpr uint32_t kQuadrants[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
    return kQuadrants[y][x];
  });
  // Columns 0-1 blue, 2-3 green.
  images[9] = makeImage(4, 4, [](int32_t x, int32_t) -> uint32_t { return x < 2 ? 0x0000FF : 0x00FF00; });
  UiRenderer::Sources sources;
  // Captures images by reference, so replacing an entry later changes what the next prepare() sees
  // without rebuilding sources.
  sources.bitmapImage = [&](int id) -> std::shared_ptr<formats::Bitmap const> {
    auto found = images.find(id);
    return found == images.end() ? nullptr : found->second;
  };

  Ui2dList list;
  // The mode in force when a command is added decides whether clip() moves it: these shapes stay
  // in place, while the bitmap added under kModeLayout43 is cut and shifted.
  list.horizontalMode = Ui2dList::kModeScreen;
  ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 16, 16, 0xFFFF0000), 0));
  ASSERT_TRUE(list.addQuad(rectQuad(16, 0, 32, 16, 0xFF404040, kUi2dAdditive), 1));
  ASSERT_TRUE(list.addQuad(rectQuad(32, 0, 48, 16, 0xFF808080, kUi2dSubtractive), 2));
  ASSERT_TRUE(list.addQuad(rectQuad(48, 0, 64, 16, 0x40FF0000, kUi2dInverseAlpha), 3));
  ASSERT_TRUE(list.addBitmap({0, 0, 2, 2}, {0, 16, 16, 32}, 4, 4));
  // Half off the left edge of a 48-wide layout centred with offset 8: the
  // clipping pass keeps the right half of the source and moves it to 8..24.
  list.horizontalMode = Ui2dList::kModeLayout43;
  ASSERT_TRUE(list.addBitmap({0, 0, 4, 4}, {-16, 32, 16, 48}, 9, 5));
  list.clip(8, 48);

  std::vector<uint8_t> const pixels = drawBatches(list, sources);
  // Additive gives 128 + 64 = 192. Subtractive scales the target by one minus the source, 128 * (1
  // - 128/255), about 64, and not 128 - 128 = 0. Inverse alpha weights the source by 1 - a and the
  // target by a: with a = 0x40/255, about 0.25, red is 191 + 32 = 223 and the other channels are
  // 32.
  struct Region {
    char const* name;
    int x0, y0, x1, y1;
    std::array<int, 3> colour;
  } const regions[] = {
      {"opaque", 0, 0, 16, 16, {255, 0, 0}},
      {"additive", 16, 0, 32, 16, {192, 192, 192}},
      {"subtractive", 32, 0, 48, 16, {64, 64, 64}},
      {"inverse alpha", 48, 0, 64, 16, {223, 32, 32}},
      {"bitmap red", 0, 16, 8, 24, {255, 0, 0}},
      {"bitmap green", 8, 16, 16, 24, {0, 255, 0}},
      {"bitmap blue", 0, 24, 8, 32, {0, 0, 255}},
      {"bitmap white", 8, 24, 16, 32, {255, 255, 255}},
      {"left of the clipped bitmap", 0, 32, 8, 48, {128, 128, 128}},
      {"clipped bitmap", 8, 32, 24, 48, {0, 255, 0}},
      {"right of the clipped bitmap", 24, 32, 64, 48, {128, 128, 128}},
      {"untouched", 0, 48, 64, 64, {128, 128, 128}},
  };
  for (auto const& r : regions) EXPECT_TRUE(regionIs(pixels, r.x0, r.y0, r.x1, r.y1, r.colour)) << r.name;

  // The same key with a new image draws the new pixels.
  images[4] = makeImage(2, 2, [](int32_t, int32_t) -> uint32_t { return 0xFFFF00; });
  // The list is unchanged and only the lookup's answer differs, so a texture cached by id alone
  // would still show the quadrants.
  std::vector<uint8_t> const again = drawBatches(list, sources);
  EXPECT_TRUE(regionIs(again, 0, 16, 16, 32, {255, 255, 0}));
  EXPECT_TRUE(regionIs(again, 0, 0, 16, 16, {255, 0, 0}));
}

TEST_F(UiRendererGpu, NoiseAndShiftRewriteTheWorldPicture) {
  // The world picture: red left half, blue right half.
  auto const picture = makeImage(kSide, kSide, [](int32_t x, int32_t) -> uint32_t { return x < 32 ? 0xFF0000 : 0x0000FF; });
  auto const* bytes = reinterpret_cast<uint8_t const*>(picture->pixels.data());
  world = uploadGpuTexture(device(), kSize, kSize, {bytes, picture->pixels.size() * 4});
  ASSERT_NE(world, nullptr) << SDL_GetError();

  auto shift = std::make_shared<ShiftEffect>();
  shift->width = kSide;
  // A row holds the target pixel, its first band and its band count; bands.size() is read before
  // the push, so it is the index of the band added next. A band holds the source pixel, a shift
  // and a 5-6-5 mask.
  for (int32_t y = 0; y < 8; ++y) {
    int32_t const left = y * kSide + 32;  // takes its left neighbour: red
    int32_t const masked = y * kSide + 40;  // keeps only its red bits: black
    shift->rows.push_back({left, static_cast<int32_t>(shift->bands.size()), 1});
    shift->bands.push_back({static_cast<uint32_t>(left - 1), 0, 0xFFFF});
    shift->rows.push_back({masked, static_cast<int32_t>(shift->bands.size()), 1});
    shift->bands.push_back({static_cast<uint32_t>(masked), 0, 0xF800});
  }

  auto noise = std::make_shared<NoiseEffect>();
  noise->stride = kSide;
  // A move holds the target pixel, the source pixel or -1 for a solid colour, that colour, and
  // bits to mix in. The copies to x 40..47 read x 8..15, which the solid moves paint white in the
  // target. Red is expected all the same, because noise reads the untouched world texture.
  for (int32_t y = 32; y < 40; ++y) {
    for (int32_t x = 0; x < 16; ++x) noise->moves.push_back({y * kSide + x, -1, 0xFFFF, 0});  // white
    for (int32_t x = 40; x < 48; ++x) noise->moves.push_back({y * kSide + x, y * kSide + x - 32, 0, 0});  // red
  }
  for (int32_t y = 48; y < 56; ++y) {
    // Red tinted with every blue bit: magenta.
    for (int32_t x = 40; x < 48; ++x) noise->moves.push_back({y * kSide + x, y * kSide + x - 32, 0, 0x001F});
  }

  Ui2dList list;
  list.shiftEffect = shift;
  ASSERT_TRUE(list.addNoise({0, 32, kSide, 24}, 0));
  // addNoise() records just the rectangle; the effect is attached here, which has to happen before
  // prepare().
  list.refreshNoise([&](Ui2dRect const&) { return std::shared_ptr<NoiseEffect const>(noise); });
  renderer.prepare(list, kSide, kSide, {});
  ASSERT_TRUE(renderer.hasEffects());
  // The noise closes the first segment, and an empty one follows it.
  ASSERT_EQ(renderer.segments().size(), 2u);

  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
  SDL_GPUTextureLocation from{};
  from.texture = world;
  SDL_GPUTextureLocation to{};
  to.texture = target;
  // The render pass below loads the target instead of clearing it, so the picture must be in place
  // first. SDL allows one open pass per command buffer, hence the copy pass ends before the render
  // pass begins.
  SDL_CopyGPUTextureToTexture(copy, &from, &to, kSize, kSize, 1, false);
  SDL_EndGPUCopyPass(copy);
  SDL_GPUColorTargetInfo colour{};
  colour.texture = target;
  colour.load_op = SDL_GPU_LOADOP_LOAD;
  colour.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
  // Shift lies beneath the list, so it is drawn ahead of the segments; within a segment the noise
  // goes over the batches.
  renderer.drawShift(commands, pass, kSize, kSize, world);
  for (UiRenderer::Segment const& segment : renderer.segments()) {
    renderer.drawBatches(commands, pass, kSize, kSize, segment.firstBatch, segment.endBatch);
    renderer.drawNoise(commands, pass, kSize, kSize, world, segment);
  }
  SDL_EndGPURenderPass(pass);
  ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
  std::vector<uint8_t> const pixels = readBack(target);

  struct Region {
    char const* name;
    int x0, y0, x1, y1;
    std::array<int, 3> colour;
  } const regions[] = {
      {"world left", 0, 0, 32, 8, {255, 0, 0}},
      {"shifted from the left", 32, 0, 33, 8, {255, 0, 0}},
      {"world right", 33, 0, 40, 8, {0, 0, 255}},
      {"masked to red bits", 40, 0, 41, 8, {0, 0, 0}},
      {"world below the shift", 32, 8, 64, 32, {0, 0, 255}},
      {"solid noise", 0, 32, 16, 40, {255, 255, 255}},
      {"world beside the noise", 16, 32, 32, 40, {255, 0, 0}},
      {"copied noise", 40, 32, 48, 40, {255, 0, 0}},
      {"tinted noise", 40, 48, 48, 56, {255, 0, 255}},
      {"world right of the noise", 48, 32, 64, 64, {0, 0, 255}},
  };
  for (auto const& r : regions) EXPECT_TRUE(regionIs(pixels, r.x0, r.y0, r.x1, r.y1, r.colour)) << r.name;
}

TEST_F(UiRendererGpu, InitWithoutADeviceFails) {
  UiRenderer other;
  std::string error;
  EXPECT_FALSE(other.init(nullptr, kColour, error));
  // rfind() with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(error.rfind("UI renderer: shaders: ", 0), 0u) << error;
  other.destroy();
}

}  // namespace
}  // namespace zalvern::render
