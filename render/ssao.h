#pragma once
// Ssao darkens creases and contacts of the world picture. From the view depth
// that the scene renderer writes as a second colour target it renders an
// occlusion image at the frame's size, then multiplies the frame's colour by a
// depth-aware blur of it, leaving alpha alone. It runs between the opaque and
// the translucent scene passes.

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <string>

namespace zalvern::render {

// Filled by the owner each frame for the world view.
struct SsaoParams {
  float width = 0.0f;  // the frame, pixels
  float height = 0.0f;
  float scaleX = 0.0f;  // projection scales of the world view
  float scaleY = 0.0f;
  float centreX = 0.0f;  // projection centre, pixels
  float centreY = 0.0f;
  float fadeStart = 0.0f;  // the world entry's fog start
  float fadeEnd = 0.0f;    // 0.6 x the view's far distance
};

class Ssao {
 public:
  // The fragment uniform block of the occlusion pass.
  struct Uniforms {
    std::array<float, 4> frame{};
    std::array<float, 4> projection{};
    std::array<float, 4> fade{};
  };
  static_assert(sizeof(Uniforms) == 48);

  // 0..3 for 1, 2, 4, 8 samples (at least 8 count as 8, 4..7 as 4, 2..3 as 2).
  static int sampleClassOf(uint32_t samples);

  Ssao() = default;
  Ssao(Ssao const&) = delete;
  Ssao& operator=(Ssao const&) = delete;
  ~Ssao() = default;

  bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error);
  // The composite pipeline of a target with that many samples; null on failure.
  SDL_GPUGraphicsPipeline* compositePipeline(uint32_t samples);
  // Runs both passes; silently nothing when an input is missing or degenerate.
  void render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* viewDepth, SDL_GPUTexture* target, uint32_t width,
              uint32_t height, SsaoParams const& params, uint32_t samples);
  void destroy();

  SDL_GPUTexture* occlusionTexture() const { return occlusionTexture_; }
  uint32_t occlusionWidth() const { return occlusionWidth_; }
  uint32_t occlusionHeight() const { return occlusionHeight_; }
  bool hasCompositePipeline(int sampleClass) const { return compositePipelines_[sampleClass & 3] != nullptr; }

 private:
  SDL_GPUDevice* device_ = nullptr;
  std::array<SDL_GPUShader*, 3> shaders_{};  // screen_vs, ssao_occlusion, ssao_composite
  SDL_GPUGraphicsPipeline* occlusionPipeline_ = nullptr;
  std::array<SDL_GPUGraphicsPipeline*, 4> compositePipelines_{};
  SDL_GPUTextureFormat colourFormat_ = SDL_GPU_TEXTUREFORMAT_INVALID;
  SDL_GPUSampler* sampler_ = nullptr;
  SDL_GPUTexture* occlusionTexture_ = nullptr;
  uint32_t occlusionWidth_ = 0;
  uint32_t occlusionHeight_ = 0;
};

}  // namespace zalvern::render
