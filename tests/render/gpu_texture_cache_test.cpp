// The GPU texture cache: pages placed by the pool are uploaded once, drawn
// through the scene renderer, and all released by clear.
#include "render/gpu_texture_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/z3de_renderer.h"
#include "tests/render/gpu_fixture.h"
#include "tests/support/three_dt_writer.h"

namespace zalvern::render {
namespace {

using formats::ThreeDoModel;
using testing::GpuTest;

// A model with one 256 x 256 texture (a whole atlas page) whose texels are
// all palette index 1.
std::shared_ptr<ThreeDoModel> wholePageModel(std::string const& name) {
  auto model = std::make_shared<ThreeDoModel>();
  static uint64_t serial = 5000;
  model->serial = ++serial;
  model->path = "DECORS/" + name + ".3DO";
  model->name = model->path;
  zalvern::testing::ThreeDtWriter writer;
  std::vector<uint8_t> texels(256 * 256, 1);
  auto entry = writer.add(zalvern::testing::rampPalette(8), texels, 8, 256, 256, zalvern::testing::TextureStorage::Raw);
  entry.nameA = name;
  entry.nameB = name + "pal";
  model->textures.push_back(entry);
  model->textureBytes = std::make_shared<std::vector<uint8_t> const>(writer.bytes());
  return model;
}

class GpuTextureCacheTest : public GpuTest {};

TEST_F(GpuTextureCacheTest, UploadsAPlacedPageOnceDrawsItAndReleasesIt) {
  GpuTextureCache cache(device(), GameFiles{"/nonexistent"});
  auto model = wholePageModel("wall");
  ModelMaterials const materials = cache.materialsFor(*model);
  ASSERT_EQ(materials.pageCount, 1u);
  uint16_t const page = materials.pages[0];
  ASSERT_LT(page, cache.pageTextures().size());
  SDL_GPUTexture* texture = cache.pageTextures()[page];
  ASSERT_NE(texture, nullptr);
  // Besides the white page, no other page is on the GPU.
  EXPECT_NE(cache.pageTextures()[kWhitePage], nullptr);
  for (std::size_t i = 0; i < cache.pageTextures().size(); ++i) {
    if (i != page && i != kWhitePage) {
      EXPECT_EQ(cache.pageTextures()[i], nullptr) << i;
    }
  }

  // The same texture again: already on its page, nothing uploaded.
  auto again = wholePageModel("wall");
  cache.materialsFor(*again);
  EXPECT_EQ(cache.pageTextures()[page], texture);

  // Drawn through the renderer, the page shows its texels' colour.
  Z3deRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.init(device(), kColour, kDepth, error)) << error;
  renderer.nearestFiltering = true;
  DrawBucket bucket;
  bucket.key = page;
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {64.0f, 0.0f}, {64.0f, 64.0f}, {0.0f, 0.0f}, {64.0f, 64.0f}, {0.0f, 64.0f}}) {
    DrawVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.u = x / 64.0f;
    vertex.v = y / 64.0f;
    vertex.z = 10.0f;
    vertex.colour = 0xFFFFFFFF;
    bucket.vertices.push_back(vertex);
  }
  Z3deRenderer::FrameParams frame;
  frame.viewportWidth = kSize;
  frame.viewportHeight = kSize;
  frame.fogStart = 1000.0f;
  frame.fogEnd = 2000.0f;
  renderer.upload({bucket}, frame);
  SDL_GPUTexture* colour = makeTexture(kColour);
  SDL_GPUTexture* depth = makeDepth();
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
  SDL_GPUColorTargetInfo target{};
  target.texture = colour;
  target.load_op = SDL_GPU_LOADOP_CLEAR;
  target.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPUDepthStencilTargetInfo depthTarget{};
  depthTarget.texture = depth;
  depthTarget.load_op = SDL_GPU_LOADOP_CLEAR;
  depthTarget.store_op = SDL_GPU_STOREOP_DONT_CARE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, &depthTarget);
  renderer.draw(commands, pass, cache.pageTextures(), nullptr, Z3deRenderer::kPassAll);
  SDL_EndGPURenderPass(pass);
  SDL_SubmitGPUCommandBuffer(commands);
  auto const pixels = readBack(colour);
  auto const& page_pixels = cache.pool().pagePixels(page);
  std::size_t const texel = (100 * 256 + 100) * 4;
  EXPECT_TRUE(regionIs(pixels, 4, 4, 60, 60, {page_pixels[texel], page_pixels[texel + 1], page_pixels[texel + 2]}, 1));
  renderer.destroy();
  SDL_ReleaseGPUTexture(device(), colour);
  SDL_ReleaseGPUTexture(device(), depth);

  cache.clear();
  EXPECT_TRUE(cache.pageTextures().empty());
  EXPECT_EQ(cache.pool().entryCount(), 0u);
}

TEST_F(GpuTextureCacheTest, APoolClearDropsEveryPageBeforeTheNextUpload) {
  GpuTextureCache cache(device(), GameFiles{"/nonexistent"});
  std::vector<std::shared_ptr<ThreeDoModel>> models;
  // More whole-page textures than the atlas holds: the pool clears and
  // places the last one again in the empty atlas.
  uint64_t clears = 0;
  for (int i = 0; i < 80 && clears == 0; ++i) {
    models.push_back(wholePageModel("t" + std::to_string(i)));
    cache.materialsFor(*models.back());
    clears = cache.pool().clearCount();
  }
  ASSERT_EQ(clears, 1u);
  EXPECT_FALSE(cache.pool().pagesInvalid());
  std::size_t uploaded = 0;
  for (std::size_t i = 0; i < cache.pageTextures().size(); ++i) {
    uploaded += cache.pageTextures()[i] != nullptr && i != kWhitePage ? 1 : 0;
  }
  EXPECT_EQ(uploaded, 1u) << "only the page placed after the clear";
}

}  // namespace
}  // namespace zalvern::render
