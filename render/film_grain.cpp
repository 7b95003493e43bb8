/*
 * Runs a full-screen pass that samples a source texture and writes the grained picture to a
 * target. init builds the shaders, pipeline and sampler, render uses them each frame, and destroy
 * releases them. The destructor releases nothing, so destroy has to be called while the device
 * still exists.
 */
#include "render/film_grain.h"

#include <algorithm>

#include "render/gpu_shaders.h"
#include "render/screen_pass.h"

namespace zalvern::render {

FilmGrain::Uniforms FilmGrain::uniformsFor(int level, uint32_t height, uint32_t seed) {
  constexpr std::array<float, 3> kStrength{0.015f, 0.03f, 0.05f};
  Uniforms uniforms;
  // The level is checked before it becomes an index: level 2 reads entry 1, 0.03.
  uniforms.strength = level >= 1 && level <= 3 ? kStrength[static_cast<std::size_t>(level - 1)] : 0.0f;
  // The cell grows with the frame above 720 lines, 1.5 at 1080, and stays at 1 below that.
  uniforms.cell = std::max(1.0f, static_cast<float>(height) / 720.0f);
  uniforms.seed = seed;
  return uniforms;
}

bool FilmGrain::init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error) {
  // Makes a repeated init possible; it must run before device_ is replaced, since the old objects
  // belong to the old device.
  destroy();
  device_ = device;
  if (device_ == nullptr) {
    error = "Film grain: shaders: no GPU device";
    return false;
  }
  shaders_[0] = GpuShaders::create(device_, "screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
  // One sampler for the scene and one uniform buffer, matching the bindings made in render.
  shaders_[1] = GpuShaders::create(device_, "film_grain", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
  if (shaders_[0] == nullptr || shaders_[1] == nullptr) {
    // The error text is copied before destroy makes further SDL calls.
    error = std::string("Film grain: shaders: ") + SDL_GetError();
    destroy();
    return false;
  }
  pipeline_ = makeScreenPipeline(device_, shaders_[0], shaders_[1], colourFormat, SDL_GPU_SAMPLECOUNT_1,
                                 SDL_GPUColorTargetBlendState{});
  sampler_ = makeClampedNearestSampler(device_);
  if (pipeline_ == nullptr || sampler_ == nullptr) {
    error = std::string("Film grain: pipeline: ") + SDL_GetError();
    destroy();
    return false;
  }
  return true;
}

void FilmGrain::render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, SDL_GPUTexture* target,
                       uint32_t width, uint32_t height, int level, uint32_t seed) {
  // After a failed init the pipeline is null, so render does nothing.
  if (commands == nullptr || pipeline_ == nullptr || source == nullptr || target == nullptr || width == 0 ||
      height == 0 || level < 1 || level > 3) {
    return;
  }
  Uniforms const uniforms = uniformsFor(level, height, seed);
  SDL_GPUColorTargetInfo colour{};
  colour.texture = target;
  // The old content need not be loaded, because the draw covers the whole target.
  colour.load_op = SDL_GPU_LOADOP_DONT_CARE;
  colour.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
  if (pass == nullptr) return;
  SDL_BindGPUGraphicsPipeline(pass, pipeline_);
  SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
  SDL_GPUTextureSamplerBinding const scene{source, sampler_};
  SDL_BindGPUFragmentSamplers(pass, 0, &scene, 1);
  // Three vertices form one triangle; no vertex buffer is bound, so the vertex shader has to
  // derive the positions itself.
  SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  SDL_EndGPURenderPass(pass);
}

// Can be called repeatedly, because the handles are nulled after release.
void FilmGrain::destroy() {
  if (device_ != nullptr) {
    if (pipeline_ != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, pipeline_);
    if (sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, sampler_);
    for (SDL_GPUShader* shader : shaders_) {
      if (shader != nullptr) SDL_ReleaseGPUShader(device_, shader);
    }
  }
  pipeline_ = nullptr;
  sampler_ = nullptr;
  shaders_.fill(nullptr);
}

}  // namespace zalvern::render
