// The scene renderer drawing hand-built raster lists offscreen at 64 x 64,
// checked by region on lavapipe with validation on.
#include "render/z3de_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/gpu_upload.h"
#include "tests/render/gpu_fixture.h"

namespace zalvern::render {
namespace {

using testing::GpuTest;

constexpr uint32_t kTranslucent = 1u << 13;
constexpr uint32_t kAdditive = 1u << 8;
constexpr uint32_t kSubtractive = 1u << 9;
constexpr uint32_t kNoFog = 1u << 7;
constexpr uint32_t kAlphaKey = 1u << 10;
constexpr uint32_t kDoubleFog = 1u << 11;
constexpr uint32_t kBlend = 1u << 12;

// Two triangles covering the pixels [x0, x1) x [y0, y1) at view depth z, with
// texture coordinates running 0..1 across.
DrawBucket quad(uint32_t key, float x0, float y0, float x1, float y1, float z, uint32_t argb) {
  DrawBucket bucket;
  bucket.key = key;
  auto vertex = [&](float x, float y, float u, float v) {
    DrawVertex out;
    out.x = x;
    out.y = y;
    out.z = z;
    out.u = u;
    out.v = v;
    out.colour = argb;
    return out;
  };
  bucket.vertices = {vertex(x0, y0, 0, 0), vertex(x1, y0, 1, 0), vertex(x1, y1, 1, 1),
                     vertex(x0, y0, 0, 0), vertex(x1, y1, 1, 1), vertex(x0, y1, 0, 1)};
  return bucket;
}

Z3deRenderer::FrameParams frameParams() {
  Z3deRenderer::FrameParams frame;
  frame.viewportWidth = GpuTest::kSize;
  frame.viewportHeight = GpuTest::kSize;
  frame.fogStart = 100.0f;
  frame.fogEnd = 200.0f;
  frame.fogColour = {0.0f, 0.0f, 1.0f};
  return frame;
}

class Z3deRendererTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    std::string error;
    ASSERT_TRUE(renderer_.init(device(), kColour, kDepth, error)) << error;
    std::vector<uint8_t> const white(256 * 256 * 4, 0xFF);
    pages_.push_back(uploadGpuTexture(device(), 256, 256, white));
    // Page 1: a 2 x 1 texture whose left texel is transparent.
    std::vector<uint8_t> const keyed{255, 255, 255, 0, 255, 255, 255, 255};
    pages_.push_back(uploadGpuTexture(device(), 2, 1, keyed));
    ASSERT_NE(pages_[0], nullptr);
    ASSERT_NE(pages_[1], nullptr);
    colour_ = makeTexture(kColour);
    depth_ = makeDepth();
    viewDepth_ = makeTexture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT);
  }

  void TearDown() override {
    renderer_.destroy();
    for (SDL_GPUTexture* page : pages_) SDL_ReleaseGPUTexture(device(), page);
    for (SDL_GPUTexture* texture : {colour_, depth_, viewDepth_}) SDL_ReleaseGPUTexture(device(), texture);
    GpuTest::TearDown();
  }

  // Begins a pass on the colour (or `colour`) and depth targets (plus the
  // view-depth target while the renderer writes it), clearing them or keeping
  // their contents.
  SDL_GPURenderPass* begin(SDL_GPUCommandBuffer* commands, bool clear, std::array<float, 3> background,
                           SDL_GPUTexture* colour = nullptr) {
    std::array<SDL_GPUColorTargetInfo, 2> targets{};
    targets[0].texture = colour != nullptr ? colour : colour_;
    targets[0].clear_color = SDL_FColor{background[0], background[1], background[2], 1.0f};
    targets[1].texture = viewDepth_;
    for (auto& target : targets) {
      target.load_op = clear ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
      target.store_op = SDL_GPU_STOREOP_STORE;
    }
    SDL_GPUDepthStencilTargetInfo depth{};
    depth.texture = depth_;
    depth.clear_depth = 0.0f;
    depth.load_op = clear ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
    depth.store_op = SDL_GPU_STOREOP_STORE;
    depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    return SDL_BeginGPURenderPass(commands, targets.data(), renderer_.writesViewDepth ? 2 : 1, &depth);
  }

  // Uploads the buckets and submits one pass of kind 0 over the background
  // into `colour` (the colour target by default) without waiting for it.
  void submit(std::vector<DrawBucket> const& buckets, std::array<float, 3> background = {0, 0, 0},
              Z3deRenderer::FrameParams const& frame = frameParams(), SDL_GPUTexture* environment = nullptr,
              SDL_GPUTexture* colour = nullptr) {
    renderer_.upload(buckets, frame);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPURenderPass* pass = begin(commands, true, background, colour);
    renderer_.draw(commands, pass, pages_, environment, Z3deRenderer::kPassAll);
    SDL_EndGPURenderPass(pass);
    SDL_SubmitGPUCommandBuffer(commands);
  }

  // The same, then the picture read back.
  std::vector<uint8_t> render(std::vector<DrawBucket> const& buckets, std::array<float, 3> background = {0, 0, 0},
                              Z3deRenderer::FrameParams const& frame = frameParams()) {
    submit(buckets, background, frame);
    return readBack(colour_);
  }

  Z3deRenderer renderer_;
  std::vector<SDL_GPUTexture*> pages_;
  SDL_GPUTexture* colour_ = nullptr;
  SDL_GPUTexture* depth_ = nullptr;
  SDL_GPUTexture* viewDepth_ = nullptr;
};

TEST(Z3deRendererRules, BlendKindsDepthWritingAndUniforms) {
  struct Case {
    uint32_t flags;
    int kind;
    bool depthWrite;
  };
  Case const cases[] = {
      {0, Z3deRenderer::kBlendNone, true},
      {kBlend, Z3deRenderer::kBlendAlpha, true},
      {kDoubleFog, Z3deRenderer::kBlendAlpha, true},
      {kBlend | kNoFog, Z3deRenderer::kBlendNone, true},
      {kTranslucent, Z3deRenderer::kBlendAlpha, false},
      {kTranslucent | kAdditive | kNoFog, Z3deRenderer::kBlendAdd, false},
      {kTranslucent | kAdditive | kSubtractive, Z3deRenderer::kBlendAdd, false},
      {kTranslucent | kSubtractive | kBlend, Z3deRenderer::kBlendSubtract, false},
      {kAdditive | kSubtractive, Z3deRenderer::kBlendNone, true},
  };
  for (auto const& c : cases) {
    auto const blend = Z3deRenderer::blendOf(c.flags);
    EXPECT_EQ(blend.kind, c.kind) << std::hex << c.flags;
    EXPECT_EQ(blend.depthWrite, c.depthWrite) << std::hex << c.flags;
  }

  Z3deRenderer renderer;
  renderer.upload({}, frameParams());
  EXPECT_FALSE(renderer.hasVertexBuffer());
  EXPECT_TRUE(renderer.ranges().empty());
  // Bit 11 doubles both fog distances; translucent ranges are never fogged.
  auto doubled = renderer.uniformsFor(kDoubleFog | kAlphaKey | 1u << 6, true);
  EXPECT_EQ(doubled.fog, (std::array<float, 4>{200.0f, 400.0f, 1.0f, 1.0f}));
  EXPECT_EQ(doubled.flags, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(doubled.fogColour[3], 1.0f);
  auto additive = renderer.uniformsFor(kTranslucent | kAdditive | 1u << 6, false);
  EXPECT_EQ(additive.fog[2], 0.0f);
  EXPECT_EQ(additive.fogColour[3], 0.0f);
  EXPECT_EQ(additive.flags[2], 0.0f) << "no environment texture given";
  renderer.multisampleLevel = 2;
  EXPECT_EQ(renderer.uniformsFor(0, false).fog[3], 4.0f);
}

TEST(Z3deRendererRules, VerticesCarryClipPositionsAndLightRanges) {
  auto frame = frameParams();
  DrawVertex vertex;
  vertex.x = 16.0f;
  vertex.y = 48.0f;
  vertex.z = 10.0f;
  vertex.colour = 0x80FF4000;
  auto const plain = Z3deRenderer::toGpuVertex(vertex, 5, frame);
  EXPECT_FLOAT_EQ(plain.position[0], -5.0f);
  EXPECT_FLOAT_EQ(plain.position[1], -5.0f);
  EXPECT_EQ(plain.position[2], 1.0f);
  EXPECT_EQ(plain.position[3], 10.0f);
  EXPECT_FLOAT_EQ(plain.colour[0], 1.0f);
  EXPECT_FLOAT_EQ(plain.colour[1], 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(plain.colour[3], 128.0f / 255.0f);
  EXPECT_EQ(plain.light, (std::array<float, 2>{0.0f, 0.0f}));
  vertex.lightFirst = 2;
  vertex.lightCount = 3;
  vertex.unlit = 0x00FF0000;
  auto const lit = Z3deRenderer::toGpuVertex(vertex, 5, frame);
  EXPECT_EQ(lit.light, (std::array<float, 2>{7.0f, 3.0f}));
  EXPECT_EQ(lit.ambient, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(lit.viewPosition[2], 10.0f);

  RasterLight light;
  light.colour = {0, 0, 255};  // blue, green, red
  light.outerRange = 3.0f;
  light.outerRangeSquared = 9.0f;
  EXPECT_EQ(Z3deRenderer::toGpuLight(light).colour[0], 1.0f);
  EXPECT_EQ(Z3deRenderer::toGpuLight(light).position[3], 9.0f);
}

TEST_F(Z3deRendererTest, OpaqueQuadsKeepTheNearerSurface) {
  // The farther red quad is drawn after the nearer green one.
  auto const pixels = render({quad(0, 8, 8, 40, 40, 10.0f, 0xFF00FF00), quad(0, 24, 24, 56, 56, 30.0f, 0xFFFF0000)});
  EXPECT_TRUE(regionIs(pixels, 10, 10, 38, 38, {0, 255, 0}));
  EXPECT_TRUE(regionIs(pixels, 42, 42, 54, 54, {255, 0, 0}));
  EXPECT_TRUE(regionIs(pixels, 0, 44, 20, 64, {0, 0, 0}));
  EXPECT_EQ(renderer_.vertexCount(), 12u);
  ASSERT_EQ(renderer_.ranges().size(), 2u);
  EXPECT_EQ(renderer_.ranges()[1].firstVertex, 6u);
  EXPECT_EQ(renderer_.lightCount(), 1u) << "one zero light keeps the storage buffer non-empty";
}

TEST_F(Z3deRendererTest, BlendKindsMixWithTheBackground) {
  std::array<float, 3> const grey{100.0f / 255.0f, 100.0f / 255.0f, 100.0f / 255.0f};
  // Alpha: half red over grey; additive: adds; subtractive: darkens by the colour.
  auto const pixels = render({quad(kBlend, 0, 0, 20, 64, 10.0f, 0x80FF0000),
                              quad(kTranslucent | kAdditive, 22, 0, 42, 64, 10.0f, 0xFF640000),
                              quad(kTranslucent | kSubtractive, 44, 0, 64, 64, 10.0f, 0xFFFF8000)},
                             grey);
  EXPECT_TRUE(regionIs(pixels, 2, 2, 18, 62, {178, 50, 50}));
  EXPECT_TRUE(regionIs(pixels, 24, 2, 40, 62, {200, 100, 100}));
  EXPECT_TRUE(regionIs(pixels, 46, 2, 62, 62, {0, 50, 100}));
}

TEST_F(Z3deRendererTest, AlphaKeyDropsTransparentTexelsAndMissingPagesAreSkipped) {
  renderer_.nearestFiltering = true;
  // Page 1's left texel is transparent; page 63 does not exist.
  auto const pixels = render({quad(kAlphaKey | 1u, 0, 0, 64, 32, 10.0f, 0xFFFFFF00),
                              quad(63u, 0, 32, 64, 64, 10.0f, 0xFFFFFFFF)});
  EXPECT_TRUE(regionIs(pixels, 0, 0, 30, 32, {0, 0, 0}));
  EXPECT_TRUE(regionIs(pixels, 34, 0, 64, 32, {255, 255, 0}));
  EXPECT_TRUE(regionIs(pixels, 0, 32, 64, 64, {0, 0, 0}));
}

TEST_F(Z3deRendererTest, FogTurnsFarSurfacesToTheFogColourUnlessOff) {
  // Fog from 100 to 200: at 300 the surface is all fog colour, at 150 half.
  auto const pixels = render({quad(0, 0, 0, 20, 64, 300.0f, 0xFFFF0000), quad(kNoFog, 22, 0, 42, 64, 300.0f, 0xFFFF0000),
                              quad(0, 44, 0, 64, 64, 150.0f, 0xFFFF0000)});
  EXPECT_TRUE(regionIs(pixels, 2, 2, 18, 62, {0, 0, 255}));
  EXPECT_TRUE(regionIs(pixels, 24, 2, 40, 62, {255, 0, 0}));
  EXPECT_TRUE(regionIs(pixels, 46, 2, 62, 62, {128, 0, 128}));
}

TEST_F(Z3deRendererTest, OpaqueThenTranslucentPassesEqualOnePass) {
  std::vector<DrawBucket> const scene{quad(0, 4, 4, 44, 44, 20.0f, 0xFF00FF00),
                                      quad(kTranslucent | kAdditive, 20, 20, 60, 60, 10.0f, 0xFF800000),
                                      quad(kBlend, 0, 30, 30, 64, 5.0f, 0x800000FF)};
  auto const single = render(scene);

  renderer_.upload(scene, frameParams());
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  renderer_.writesViewDepth = true;
  SDL_GPURenderPass* pass = begin(commands, true, {0, 0, 0});
  renderer_.draw(commands, pass, pages_, nullptr, Z3deRenderer::kPassOpaque);
  SDL_EndGPURenderPass(pass);
  renderer_.writesViewDepth = false;
  pass = begin(commands, false, {0, 0, 0});
  renderer_.draw(commands, pass, pages_, nullptr, Z3deRenderer::kPassTranslucent);
  SDL_EndGPURenderPass(pass);
  SDL_SubmitGPUCommandBuffer(commands);
  auto const split = readBack(colour_);
  for (int y = 0; y < static_cast<int>(kSize); y += 3) {
    for (int x = 0; x < static_cast<int>(kSize); x += 3) {
      auto const a = pixelAt(single, x, y);
      auto const b = pixelAt(split, x, y);
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(a[c], b[c], 1) << x << "," << y;
    }
  }
  EXPECT_TRUE(regionIs(split, 6, 6, 18, 18, {0, 255, 0}));

  // The opaque pass wrote the view depth of the green quad.
  auto const depth = readBack(viewDepth_);
  float inside = 0.0f;
  std::memcpy(&inside, &depth[(10 * kSize + 10) * 4], 4);
  EXPECT_FLOAT_EQ(inside, 20.0f);
}

TEST_F(Z3deRendererTest, MultisampledDrawsResolveToTheSamePicture) {
  ASSERT_TRUE(SDL_GPUTextureSupportsSampleCount(device(), kColour, SDL_GPU_SAMPLECOUNT_4));
  SDL_GPUTexture* colour = makeTexture(kColour, kSize, kSize, SDL_GPU_SAMPLECOUNT_4, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
  SDL_GPUTexture* depth = makeDepth(SDL_GPU_SAMPLECOUNT_4);
  ASSERT_NE(colour, nullptr) << SDL_GetError();
  ASSERT_NE(depth, nullptr) << SDL_GetError();
  renderer_.multisampleLevel = 2;
  renderer_.nearestFiltering = true;
  renderer_.upload({quad(0, 8, 8, 40, 40, 10.0f, 0xFF00FF00), quad(kAlphaKey | 1u, 0, 44, 64, 64, 10.0f, 0xFFFF0000)},
                   frameParams());
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  SDL_GPUColorTargetInfo target{};
  target.texture = colour;
  target.resolve_texture = colour_;
  target.load_op = SDL_GPU_LOADOP_CLEAR;
  target.store_op = SDL_GPU_STOREOP_RESOLVE;
  SDL_GPUDepthStencilTargetInfo depthTarget{};
  depthTarget.texture = depth;
  depthTarget.load_op = SDL_GPU_LOADOP_CLEAR;
  depthTarget.store_op = SDL_GPU_STOREOP_DONT_CARE;
  depthTarget.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
  depthTarget.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, &depthTarget);
  renderer_.draw(commands, pass, pages_, nullptr, Z3deRenderer::kPassAll);
  SDL_EndGPURenderPass(pass);
  SDL_SubmitGPUCommandBuffer(commands);
  auto const pixels = readBack(colour_);
  EXPECT_TRUE(regionIs(pixels, 9, 9, 39, 39, {0, 255, 0}));
  EXPECT_TRUE(regionIs(pixels, 42, 0, 64, 40, {0, 0, 0}));
  EXPECT_TRUE(regionIs(pixels, 0, 46, 28, 64, {0, 0, 0}));
  EXPECT_TRUE(regionIs(pixels, 36, 46, 64, 64, {255, 0, 0}));
  SDL_ReleaseGPUTexture(device(), colour);
  SDL_ReleaseGPUTexture(device(), depth);
}

TEST_F(Z3deRendererTest, PerPixelLightsAddToTheAmbientWithinTheirRange) {
  // Black vertex colours: what shows is the lit colour. Ambient 32 / 255;
  // each quad's surface faces its light (normal -z, light direction +z), at
  // view position (0, 0, 10).
  auto lit = [](DrawBucket bucket, uint32_t first, uint32_t count) {
    for (DrawVertex& vertex : bucket.vertices) {
      vertex.normal = {0.0f, 0.0f, -2.0f};  // normalised by the shader
      vertex.unlit = 0x00202020;
      vertex.lightFirst = first;
      vertex.lightCount = count;
    }
    return bucket;
  };
  auto light = [](std::array<uint8_t, 3> bgr, float intensity, float inner, float outer) {
    RasterLight out;
    out.direction = {0.0f, 0.0f, 1.0f};
    out.colour = bgr;
    out.intensity = intensity;
    out.innerRange = inner;
    out.outerRange = outer;
    out.innerRangeSquared = inner * inner;
    out.outerRangeSquared = outer * outer;
    return out;
  };
  // Left: a red light at full strength (distance 10 within the inner range
  // 50), 0.5 of it. Middle: the same light at 1.0 saturates softly. Right:
  // the bucket's second light, blue, 10 away between its inner range 5 and
  // outer range 20 (two thirds of 0.75); its first light, green, is not in
  // the vertices' set, and a third, white one is out of range.
  DrawBucket left = lit(quad(0, 0, 0, 20, 64, 10.0f, 0xFF000000), 0, 1);
  left.lights = {light({0, 0, 255}, 0.5f, 50.0f, 100.0f)};
  DrawBucket middle = lit(quad(0, 22, 0, 42, 64, 10.0f, 0xFF000000), 0, 1);
  middle.lights = {light({0, 0, 255}, 1.0f, 50.0f, 100.0f)};
  DrawBucket right = lit(quad(0, 44, 0, 64, 64, 10.0f, 0xFF000000), 1, 2);
  right.lights = {light({0, 255, 0}, 1.0f, 50.0f, 100.0f), light({255, 0, 0}, 0.75f, 5.0f, 20.0f),
                  light({255, 255, 255}, 1.0f, 5.0f, 9.0f)};
  auto const pixels = render({left, middle, right});
  EXPECT_TRUE(regionIs(pixels, 2, 2, 18, 62, {160, 32, 32}));
  // 0.75 + (1 - exp(-(1 + 32 / 255 - 0.75) / 0.25)) x 0.25 of red.
  EXPECT_TRUE(regionIs(pixels, 24, 2, 40, 62, {241, 32, 32}));
  EXPECT_TRUE(regionIs(pixels, 46, 2, 62, 62, {32, 32, 160}));
  EXPECT_EQ(renderer_.lightCount(), 5u);
}

TEST_F(Z3deRendererTest, EnvironmentTextureTintsOnlyItsRangesWithOrWithoutLights) {
  // Ranges without lights or the environment texture run specialised
  // shaders; each feature set must give the same picture as the full one.
  std::vector<uint8_t> const orange{255, 128, 0, 255};
  SDL_GPUTexture* environment = uploadGpuTexture(device(), 1, 1, orange);
  ASSERT_NE(environment, nullptr);
  constexpr uint32_t kEnvironmentBit = 1u << 6;
  DrawBucket tinted = quad(kEnvironmentBit, 0, 0, 20, 64, 10.0f, 0xFFFFFFFF);
  DrawBucket plain = quad(0, 22, 0, 42, 64, 10.0f, 0xFFFFFFFF);
  // Lit by a white light at half strength over ambient 0.5: white, then tinted.
  DrawBucket both = quad(kEnvironmentBit, 44, 0, 64, 64, 10.0f, 0xFF000000);
  for (DrawVertex& vertex : both.vertices) {
    vertex.normal = {0.0f, 0.0f, -1.0f};
    vertex.unlit = 0x00808080;
    vertex.lightCount = 1;
  }
  RasterLight light;
  light.direction = {0.0f, 0.0f, 1.0f};
  light.colour = {255, 255, 255};
  light.intensity = 0.25f;
  light.innerRange = light.outerRange = 100.0f;
  light.innerRangeSquared = light.outerRangeSquared = 10000.0f;
  both.lights = {light};
  submit({tinted, plain, both}, {0, 0, 0}, frameParams(), environment);
  auto const pixels = readBack(colour_);
  EXPECT_TRUE(regionIs(pixels, 2, 2, 18, 62, {255, 128, 0}));
  EXPECT_TRUE(regionIs(pixels, 24, 2, 40, 62, {255, 255, 255}));
  // 0.5 + 0.25 = 0.75 per channel, times the environment texel.
  EXPECT_TRUE(regionIs(pixels, 46, 2, 62, 62, {191, 96, 0}));
  ASSERT_EQ(renderer_.ranges().size(), 3u);
  EXPECT_FALSE(renderer_.ranges()[0].perPixelLights);
  EXPECT_TRUE(renderer_.ranges()[2].perPixelLights);
  SDL_ReleaseGPUTexture(device(), environment);
}

TEST_F(Z3deRendererTest, LaterUploadsLeaveFramesInFlightTheirOwnLists) {
  // Each frame is submitted without waiting for the one before: the second
  // list is larger (the buffers grow), the third smaller (they are reused),
  // and each picture still shows its own list.
  SDL_GPUTexture* second = makeTexture(kColour);
  SDL_GPUTexture* third = makeTexture(kColour);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  submit({quad(0, 0, 0, 32, 64, 10.0f, 0xFF00FF00)});
  std::vector<DrawBucket> larger(40, quad(0, 32, 0, 64, 64, 10.0f, 0xFFFF0000));
  larger[7].lights.resize(3);
  submit(larger, {0, 0, 0}, frameParams(), nullptr, second);
  submit({quad(0, 0, 0, 64, 32, 10.0f, 0xFF0000FF)}, {0, 0, 0}, frameParams(), nullptr, third);

  auto const first = readBack(colour_);
  EXPECT_TRUE(regionIs(first, 0, 0, 32, 64, {0, 255, 0}));
  EXPECT_TRUE(regionIs(first, 32, 0, 64, 64, {0, 0, 0}));
  auto const middle = readBack(second);
  EXPECT_TRUE(regionIs(middle, 0, 0, 32, 64, {0, 0, 0}));
  EXPECT_TRUE(regionIs(middle, 32, 0, 64, 64, {255, 0, 0}));
  auto const last = readBack(third);
  EXPECT_TRUE(regionIs(last, 0, 0, 64, 32, {0, 0, 255}));
  EXPECT_TRUE(regionIs(last, 0, 32, 64, 64, {0, 0, 0}));
  EXPECT_EQ(renderer_.vertexCount(), 6u);
  EXPECT_EQ(renderer_.lightCount(), 1u);
  SDL_ReleaseGPUTexture(device(), second);
  SDL_ReleaseGPUTexture(device(), third);
}

TEST_F(Z3deRendererTest, EmptyListDrawsNothingAndDestroyIsSafeTwice) {
  auto const pixels = render({}, {0.2f, 0.2f, 0.2f});
  EXPECT_FALSE(renderer_.hasVertexBuffer());
  EXPECT_TRUE(renderer_.hasLightBuffer());
  EXPECT_TRUE(regionIs(pixels, 0, 0, 64, 64, {51, 51, 51}));
  renderer_.destroy();
  renderer_.destroy();
  Z3deRenderer never;
  never.destroy();
}

TEST_F(Z3deRendererTest, FailedInitLeavesNothingAndSaysWhy) {
  Z3deRenderer renderer;
  std::string error;
  EXPECT_FALSE(renderer.init(nullptr, kColour, kDepth, error));
  EXPECT_EQ(error, "Z3DE renderer: shaders: no GPU device");
  EXPECT_EQ(renderer.pipelineFor(0, true), nullptr);
}

// A shader missing from the table fails init with its name; the shaders made
// before it are released (the validation layer names any object left when
// the device goes), and the renderer draws once its shaders are all there.
TEST_F(Z3deRendererTest, AMissingShaderFailsInit) {
  for (size_t missing : {0u, 2u, 4u}) {
    SCOPED_TRACE(missing);
    Z3deRenderer renderer;
    renderer.shaderNames[missing] = "z3de_gone";
    std::string error;
    EXPECT_FALSE(renderer.init(device(), kColour, kDepth, error));
    EXPECT_EQ(error, "Z3DE renderer: shaders: GPU shaders: unknown shader z3de_gone");
    EXPECT_EQ(renderer.pipelineFor(0, true), nullptr);
    renderer.destroy();
  }
  renderer_.shaderNames[3] = "z3de_gone";
  std::string error;
  EXPECT_FALSE(renderer_.init(device(), kColour, kDepth, error));
  renderer_.shaderNames = Z3deRenderer{}.shaderNames;
  ASSERT_TRUE(renderer_.init(device(), kColour, kDepth, error)) << error;
  auto const pixels = render({quad(0, 16, 16, 48, 48, 10.0f, 0xFFFF0000)});
  EXPECT_TRUE(regionIs(pixels, 20, 20, 44, 44, {255, 0, 0}));
}

}  // namespace
}  // namespace zalvern::render
