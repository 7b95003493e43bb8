// Ambient occlusion over a synthetic view depth, and film grain, on lavapipe
// with validation on.
#include "render/ssao.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/film_grain.h"
#include "tests/render/gpu_fixture.h"

namespace zalvern::render {
namespace {

using testing::GpuTest;

// Both helpers hand back a texture that the test owns and must release. Each upload covers the
// full kSize x kSize area, so `filled` needs bytes for exactly that many texels of the given
// format.
class PostProcessTest : public GpuTest {
 protected:
  // A texture of `format` filled with the bytes.
  static SDL_GPUTexture* filled(SDL_GPUTextureFormat format, std::vector<uint8_t> const& bytes) {
    SDL_GPUTexture* texture = makeTexture(format);
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = static_cast<Uint32>(bytes.size());
    SDL_GPUTransferBuffer* staging = SDL_CreateGPUTransferBuffer(device(), &info);
    std::memcpy(SDL_MapGPUTransferBuffer(device(), staging, false), bytes.data(), bytes.size());
    SDL_UnmapGPUTransferBuffer(device(), staging);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    // The row and layer pitch stay zero, which tells SDL that the texels are packed with no
    // padding.
    SDL_GPUTextureTransferInfo source{};
    source.transfer_buffer = staging;
    SDL_GPUTextureRegion region{};
    region.texture = texture;
    region.w = kSize;
    region.h = kSize;
    region.d = 1;
    SDL_UploadToGPUTexture(pass, &source, &region, false);
    SDL_EndGPUCopyPass(pass);
    SDL_SubmitGPUCommandBuffer(commands);
    // Releasing straight after the submit is allowed, since SDL keeps the buffer until the copy
    // that reads it has finished.
    SDL_ReleaseGPUTransferBuffer(device(), staging);
    return texture;
  }

  static SDL_GPUTexture* uniform(std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> bytes(kSize * kSize * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = rgba[i % 4];
    return filled(kColour, bytes);
  }
};

TEST(PostProcessRules, SampleClassesAndGrainUniforms) {
  struct Case {
    uint32_t samples;
    int sampleClass;
  };
  // The class is the base 2 logarithm of the sample count rounded down and capped at 3, with 0
  // counted as 1 sample: 3 gives 1, 7 gives 2, 16 gives 3.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{7, 2}, Case{8, 3}, Case{16, 3}}) {
    EXPECT_EQ(Ssao::sampleClassOf(c.samples), c.sampleClass) << c.samples;
  }
  EXPECT_EQ(FilmGrain::uniformsFor(1, 720, 9).strength, 0.015f);
  EXPECT_EQ(FilmGrain::uniformsFor(3, 720, 9).strength, 0.05f);
  // The cell grows with the height, 1440 / 720 = 2, but does not drop below 1 at 480, where the
  // same division would give 0.67.
  EXPECT_EQ(FilmGrain::uniformsFor(2, 1440, 9).cell, 2.0f);
  EXPECT_EQ(FilmGrain::uniformsFor(2, 480, 9).cell, 1.0f);
  EXPECT_EQ(FilmGrain::uniformsFor(2, 480, 9).seed, 9u);
}

TEST_F(PostProcessTest, AmbientOcclusionDarkensACreaseAndLeavesTheBackground) {
  Ssao ssao;
  std::string error;
  ASSERT_TRUE(ssao.init(device(), kColour, error)) << error;
  // A valley whose floor runs down the middle column at depth 100, its walls
  // rising to depth 60 at the sides; the top 16 rows are background (0).
  std::vector<uint8_t> depth(kSize * kSize * 4);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      // At x 32 the distance to the middle is 0.5 and the depth 100 - 40 * 0.5 / 32 = 99.375; at x
      // 4 it is 27.5 and the depth 65.625. The added half measures from the pixel's centre.
      float const d = y < 16 ? 0.0f : 100.0f - 40.0f * std::fabs(static_cast<float>(x) + 0.5f - 32.0f) / 32.0f;
      std::memcpy(&depth[(y * kSize + x) * 4], &d, 4);
    }
  }
  SDL_GPUTexture* viewDepth = filled(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, depth);
  // Alpha differs from the colour, so a pass that wrote alpha or scaled it with the colour would
  // show up in the check below.
  SDL_GPUTexture* frame = uniform({200, 200, 200, 128});
  SsaoParams params;
  params.width = kSize;
  params.height = kSize;
  params.scaleX = 64.0f;
  params.scaleY = 64.0f;
  params.centreX = 32.0f;
  params.centreY = 32.0f;
  params.fadeStart = 1000.0f;
  params.fadeEnd = 2000.0f;
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  ssao.render(commands, viewDepth, frame, kSize, kSize, params, 1);
  SDL_SubmitGPUCommandBuffer(commands);
  auto const pixels = readBack(frame);
  EXPECT_TRUE(regionIs(pixels, 0, 0, 64, 16, {200, 200, 200}, 0));
  auto const crease = pixelAt(pixels, 32, 40);
  auto const wall = pixelAt(pixels, 4, 40);
  EXPECT_LT(crease[0], 180) << "the crease is darkened";
  EXPECT_LT(crease[0], wall[0]);
  EXPECT_EQ(crease[0], crease[1]);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) ASSERT_EQ(pixelAt(pixels, x, y)[3], 128) << "alpha kept";
  }
  EXPECT_EQ(ssao.occlusionWidth(), kSize);

  // The occlusion image is 1 on the background.
  auto const occlusion = readBack(ssao.occlusionTexture(), kSize, kSize, 1);
  EXPECT_EQ(occlusion[4 * kSize + 4], 255);

  // The same size keeps the occlusion texture; a new size re-creates it once.
  SDL_GPUTexture* const first = ssao.occlusionTexture();
  // The size arguments decide the occlusion size: params keeps its width and height of kSize
  // throughout, yet the width read after the loop is 32.
  for (uint32_t size : {kSize, 32u, 32u}) {
    commands = SDL_AcquireGPUCommandBuffer(device());
    ssao.render(commands, viewDepth, frame, size, size, params, 1);
    SDL_SubmitGPUCommandBuffer(commands);
    if (size == kSize) {
      EXPECT_EQ(ssao.occlusionTexture(), first);
    }
  }
  EXPECT_EQ(ssao.occlusionWidth(), 32u);
  EXPECT_EQ(ssao.occlusionHeight(), 32u);

  // A target of 4 samples uses the composite pipeline of its class, made on first use.
  EXPECT_FALSE(ssao.hasCompositePipeline(2));
  // The argument here is a sample count, while hasCompositePipeline takes a class: 4 samples fall
  // in class 2.
  EXPECT_NE(ssao.compositePipeline(4), nullptr);
  EXPECT_TRUE(ssao.hasCompositePipeline(2));

  // Depths at or beyond the fade end are not occluded, and a degenerate
  // projection draws nothing.
  SDL_GPUTexture* untouched = uniform({10, 20, 30, 40});
  // The nearest wall depth is 60.625, so an end of 60 puts the whole valley past the fade and the
  // colours must come back exact.
  params.fadeStart = 10.0f;
  params.fadeEnd = 60.0f;
  commands = SDL_AcquireGPUCommandBuffer(device());
  ssao.render(commands, viewDepth, untouched, kSize, kSize, params, 1);
  SDL_SubmitGPUCommandBuffer(commands);
  EXPECT_TRUE(regionIs(readBack(untouched), 0, 0, 64, 64, {10, 20, 30}, 0));
  // The end goes back to 2000, which brings the valley within the fade range again, so only the
  // zero scale can explain an untouched frame.
  params.fadeEnd = 2000.0f;
  params.scaleX = 0.0f;
  commands = SDL_AcquireGPUCommandBuffer(device());
  ssao.render(commands, viewDepth, untouched, kSize, kSize, params, 1);
  SDL_SubmitGPUCommandBuffer(commands);
  EXPECT_TRUE(regionIs(readBack(untouched), 0, 0, 64, 64, {10, 20, 30}, 0));

  ssao.destroy();
  ssao.destroy();
  for (SDL_GPUTexture* texture : {viewDepth, frame, untouched}) SDL_ReleaseGPUTexture(device(), texture);
}

TEST_F(PostProcessTest, FilmGrainAddsBoundedNoiseOnlyAtLevelsOneToThree) {
  FilmGrain grain;
  std::string error;
  ASSERT_TRUE(grain.init(device(), kColour, error)) << error;
  SDL_GPUTexture* source = uniform({128, 128, 128, 255});
  SDL_GPUTexture* target = uniform({0, 0, 0, 255});
  // The source is grey and the target black, so an unchanged target shows that these levels draw
  // nothing at all, not even a plain copy.
  for (int level : {0, 4}) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    grain.render(commands, source, target, kSize, kSize, level, 7);
    SDL_SubmitGPUCommandBuffer(commands);
    EXPECT_TRUE(regionIs(readBack(target), 0, 0, 64, 64, {0, 0, 0}, 0)) << level;
  }
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  grain.render(commands, source, target, kSize, kSize, 3, 7);
  SDL_SubmitGPUCommandBuffer(commands);
  auto const pixels = readBack(target);
  // Strength 0.05 at full response: within 13 of grey, varying, grey on average.
  EXPECT_TRUE(regionIs(pixels, 0, 0, 64, 64, {128, 128, 128}, 14));
  double sum = 0.0;
  int differing = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      int const value = pixelAt(pixels, x, y)[0];
      sum += value;
      differing += value != 128 ? 1 : 0;
    }
  }
  EXPECT_NEAR(sum / (kSize * kSize), 128.0, 2.0);
  EXPECT_GT(differing, static_cast<int>(kSize * kSize / 2));
  grain.destroy();
  grain.destroy();
  SDL_ReleaseGPUTexture(device(), source);
  SDL_ReleaseGPUTexture(device(), target);
}

TEST_F(PostProcessTest, InitOnAnUnsupportedFormatFailsAndReleasesEverything) {
  // SDL refuses the pipeline with an assertion: let it return null instead.
  SDL_SetAssertionHandler([](SDL_AssertData const*, void*) { return SDL_ASSERTION_IGNORE; }, nullptr);
  Ssao ssao;
  FilmGrain grain;
  std::string error;
  // BC1 is block compressed and cannot be a colour target, so pipeline creation is what fails.
  EXPECT_FALSE(ssao.init(device(), SDL_GPU_TEXTUREFORMAT_BC1_RGBA_UNORM, error));
  EXPECT_EQ(error.rfind("SSAO: pipelines: ", 0), 0u) << error;
  EXPECT_EQ(ssao.compositePipeline(1), nullptr) << "nothing left after the failure";
  EXPECT_FALSE(grain.init(device(), SDL_GPU_TEXTUREFORMAT_BC1_RGBA_UNORM, error));
  EXPECT_EQ(error.rfind("Film grain: pipeline: ", 0), 0u) << error;
  // The handler is global to the process, so the default goes back in place here. The checks in
  // between are EXPECTs, which do not leave the function early and so cannot skip this line.
  SDL_SetAssertionHandler(nullptr, nullptr);
  // The same object takes a new init after a failed one; a null device is already reported at the
  // shader stage.
  EXPECT_FALSE(ssao.init(nullptr, kColour, error));
  EXPECT_EQ(error, "SSAO: shaders: no GPU device");
}

}  // namespace
}  // namespace zalvern::render
