// Upload plus draw of hand-built raster lists on the machine's Vulkan driver
// (lavapipe in the test setup), offscreen at 1280 x 720: the milliseconds of
// Z3deRenderer::upload and one recorded, submitted and finished frame, once
// the frames are steady; the CPU column is the whole process's, the driver's
// rasteriser threads included. tests/bench/render_vs_floor.sh sets it beside
// the like-for-like floor of the same frame.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "render/gpu_upload.h"
#include "render/z3de_renderer.h"

namespace {

using zalvern::render::DrawBucket;
using zalvern::render::DrawVertex;
using zalvern::render::Z3deRenderer;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr int kWarmUpFrames = 10;
constexpr int kMaxWarmUpFrames = 40;

// Small triangles spread over the screen in 64 buckets (opaque and alpha).
std::vector<DrawBucket> makeList(int triangles) {
  std::vector<DrawBucket> buckets(64);
  for (std::size_t b = 0; b < buckets.size(); ++b) buckets[b].key = b % 2 == 0 ? 0u : 1u << 12;
  for (int i = 0; i < triangles; ++i) {
    float const x = static_cast<float>((i * 37) % kWidth);
    float const y = static_cast<float>((i * 91) % kHeight);
    float const z = 10.0f + static_cast<float>(i % 500);
    auto& bucket = buckets[static_cast<std::size_t>(i) % buckets.size()];
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {12.0f, 0.0f}, {0.0f, 12.0f}}) {
      DrawVertex vertex;
      vertex.x = x + dx;
      vertex.y = y + dy;
      vertex.z = z;
      vertex.u = dx / 12.0f;
      vertex.v = dy / 12.0f;
      vertex.colour = 0xC0FFFFFF;
      bucket.vertices.push_back(vertex);
    }
  }
  return buckets;
}

void BM_UploadAndDraw(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_GPUDevice* device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, false, nullptr);
  if (device == nullptr) {
    state.SkipWithError(SDL_GetError());
    SDL_Quit();
    return;
  }
  Z3deRenderer renderer;
  std::string error;
  renderer.init(device, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, error);
  std::vector<uint8_t> const white(256 * 256 * 4, 0xFF);
  std::vector<SDL_GPUTexture*> pages{zalvern::render::uploadGpuTexture(device, 256, 256, white)};
  auto make = [&](SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = kWidth;
    info.height = kHeight;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    return SDL_CreateGPUTexture(device, &info);
  };
  SDL_GPUTexture* colour = make(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
  SDL_GPUTexture* depth = make(SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
  auto const buckets = makeList(static_cast<int>(state.range(0)));
  Z3deRenderer::FrameParams frame;
  frame.viewportWidth = kWidth;
  frame.viewportHeight = kHeight;
  auto frameOnce = [&] {
    renderer.upload(buckets, frame);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUColorTargetInfo target{};
    target.texture = colour;
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPUDepthStencilTargetInfo depthTarget{};
    depthTarget.texture = depth;
    depthTarget.load_op = SDL_GPU_LOADOP_CLEAR;
    depthTarget.store_op = SDL_GPU_STOREOP_DONT_CARE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, &depthTarget);
    renderer.draw(commands, pass, pages, nullptr, Z3deRenderer::kPassAll);
    SDL_EndGPURenderPass(pass);
    SDL_SubmitGPUCommandBuffer(commands);
    SDL_WaitForGPUIdle(device);
  };
  // The first frames are slow (pipelines and buffers made, the driver's
  // shader variants compiled, its memory first touched): not measured. Warm
  // up for at least kWarmUpFrames and until a frame is within a fifth of the
  // fastest so far, then time the steady frames.
  double fastest = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kMaxWarmUpFrames; ++i) {
    auto const start = std::chrono::steady_clock::now();
    frameOnce();
    double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fastest = std::min(fastest, ms);
    if (i + 1 >= kWarmUpFrames && ms <= fastest * 1.2) break;
  }
  for (auto _ : state) frameOnce();
  state.counters["triangles"] = static_cast<double>(state.range(0));
  renderer.destroy();
  SDL_ReleaseGPUTexture(device, pages[0]);
  SDL_ReleaseGPUTexture(device, colour);
  SDL_ReleaseGPUTexture(device, depth);
  SDL_DestroyGPUDevice(device);
  SDL_Quit();
}
BENCHMARK(BM_UploadAndDraw)
    ->Arg(50000)
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
