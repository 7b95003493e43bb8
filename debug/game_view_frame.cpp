// Drawing and batch runs of the game view. The game's renderers are not part
// of the engine yet: a frame is the view's clear colour, and the operations
// that need the renderers say so.
#include <spdlog/spdlog.h>

#include "debug/game_view.h"

namespace zalvern::debug {

void GameView::render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target, uint32_t width, uint32_t height) {
  if (commands == nullptr || target == nullptr || width == 0 || height == 0) return;
  SDL_GPUColorTargetInfo colour{};
  colour.texture = target;
  colour.clear_color = SDL_FColor{clearColour_[0], clearColour_[1], clearColour_[2], 1.0f};
  colour.load_op = SDL_GPU_LOADOP_CLEAR;
  colour.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
  if (pass != nullptr) SDL_EndGPURenderPass(pass);
}

void GameView::postFrame() {}

bool GameView::supportsSampleCount(int samples) const {
  if (device_ == nullptr) return false;
  SDL_GPUSampleCount const count = samples < 2   ? SDL_GPU_SAMPLECOUNT_1
                                   : samples < 4 ? SDL_GPU_SAMPLECOUNT_2
                                   : samples < 8 ? SDL_GPU_SAMPLECOUNT_4
                                                 : SDL_GPU_SAMPLECOUNT_8;
  return SDL_GPUTextureSupportsSampleCount(device_, swapchainFormat_, count) &&
         SDL_GPUTextureSupportsSampleCount(device_, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, count) &&
         SDL_GPUTextureSupportsSampleCount(device_, SDL_GPU_TEXTUREFORMAT_R32_FLOAT, count);
}

void GameView::runFrames(int count) {
  for (int i = 0; i < count; ++i) step(steadyNowUs());
}

bool GameView::saveScreenshot(std::string const& /*path*/, int /*width*/, int /*height*/) {
  error_ = "Game view: screenshots are not available yet";
  return false;
}

bool GameView::bench(int /*frames*/, int /*width*/, int /*height*/, std::string const& /*csvPath*/) {
  error_ = "Game view: benchmarks are not available yet";
  return false;
}

}  // namespace zalvern::debug
