/*
 * Draws two full-screen passes through SDL's GPU API: the first turns view depth into a
 * single-channel occlusion texture, the second multiplies the target's colour by a value taken
 * from that texture and the same depth. init() has to succeed first, since it makes the shaders
 * that the pipelines are built from. render() then picks a composite pipeline by the target's
 * sample count, building it on first use, and keeps the occlusion texture until the frame size
 * changes.
 */
#include "render/ssao.h"

#include "render/gpu_shaders.h"
#include "render/screen_pass.h"

namespace zalvern::render {

// Rounds down, so 3 samples give class 1 and 16 give class 3. The result is both the index into
// compositePipelines_ and the SDL_GPUSampleCount value, whose constants for 1, 2, 4 and 8 samples
// are 0 to 3.
int Ssao::sampleClassOf(uint32_t samples) {
  if (samples >= 8) return 3;
  if (samples >= 4) return 2;
  if (samples >= 2) return 1;
  return 0;
}

bool Ssao::init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error) {
  // A repeated init must free the old objects while device_ still names the device that made them.
  destroy();
  device_ = device;
  colourFormat_ = colourFormat;
  if (device_ == nullptr) {
    error = "SSAO: shaders: no GPU device";
    return false;
  }
  shaders_[0] = GpuShaders::create(device_, "screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
  shaders_[1] = GpuShaders::create(device_, "ssao_occlusion", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
  shaders_[2] = GpuShaders::create(device_, "ssao_composite", SDL_GPU_SHADERSTAGE_FRAGMENT, {2, 0, 0});
  if (shaders_[0] == nullptr || shaders_[1] == nullptr || shaders_[2] == nullptr) {
    // The SDL message is copied before destroy(), whose own SDL calls could replace it.
    error = std::string("SSAO: shaders: ") + SDL_GetError();
    destroy();
    return false;
  }
  occlusionPipeline_ = makeScreenPipeline(device_, shaders_[0], shaders_[1], SDL_GPU_TEXTUREFORMAT_R8_UNORM,
                                          SDL_GPU_SAMPLECOUNT_1, SDL_GPUColorTargetBlendState{});
  sampler_ = makeClampedNearestSampler(device_);
  // Building the single-sample composite pipeline here makes a bad shader or format fail at once;
  // the other sample classes wait for their first use.
  if (occlusionPipeline_ == nullptr || sampler_ == nullptr || compositePipeline(1) == nullptr) {
    error = std::string("SSAO: pipelines: ") + SDL_GetError();
    destroy();
    return false;
  }
  return true;
}

SDL_GPUGraphicsPipeline* Ssao::compositePipeline(uint32_t samples) {
  int const sampleClass = sampleClassOf(samples);
  // A reference to the slot, so the assignment below fills the cache. A failed build leaves null
  // there and the next call tries again.
  SDL_GPUGraphicsPipeline*& pipeline = compositePipelines_[static_cast<std::size_t>(sampleClass)];
  if (pipeline != nullptr || device_ == nullptr) return pipeline;
  // The frame's colour times the shader's output; the frame's alpha kept.
  SDL_GPUColorTargetBlendState blend{};
  blend.enable_blend = true;
  // With these two colour factors, a frame value of 0.8 under a shader output of 0.5 becomes 0.8 x
  // 0.5 = 0.4.
  blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
  blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_COLOR;
  blend.color_blend_op = SDL_GPU_BLENDOP_ADD;
  blend.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
  blend.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
  blend.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
  pipeline = makeScreenPipeline(device_, shaders_[0], shaders_[2], colourFormat_,
                                static_cast<SDL_GPUSampleCount>(sampleClass), blend);
  return pipeline;
}

void Ssao::render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* viewDepth, SDL_GPUTexture* target, uint32_t width,
                  uint32_t height, SsaoParams const& params, uint32_t samples) {
  if (commands == nullptr || device_ == nullptr) return;
  SDL_GPUGraphicsPipeline* composite = compositePipeline(samples);
  // The scale tests are written as !(x > 0) so that NaN is refused along with zero and negative
  // values.
  if (occlusionPipeline_ == nullptr || composite == nullptr || viewDepth == nullptr || target == nullptr ||
      width == 0 || height == 0 || !(params.scaleX > 0.0f) || !(params.scaleY > 0.0f)) {
    return;
  }
  if (occlusionTexture_ == nullptr || occlusionWidth_ != width || occlusionHeight_ != height) {
    if (occlusionTexture_ != nullptr) SDL_ReleaseGPUTexture(device_, occlusionTexture_);
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    occlusionTexture_ = SDL_CreateGPUTexture(device_, &info);
    occlusionWidth_ = occlusionTexture_ != nullptr ? width : 0;
    occlusionHeight_ = occlusionTexture_ != nullptr ? height : 0;
    if (occlusionTexture_ == nullptr) return;
  }

  SDL_GPUColorTargetInfo occlusion{};
  occlusion.texture = occlusionTexture_;
  occlusion.clear_color = SDL_FColor{1.0f, 1.0f, 1.0f, 1.0f};
  occlusion.load_op = SDL_GPU_LOADOP_CLEAR;
  occlusion.store_op = SDL_GPU_STOREOP_STORE;
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &occlusion, 1, nullptr);
  if (pass == nullptr) return;
  SDL_BindGPUGraphicsPipeline(pass, occlusionPipeline_);
  Uniforms const uniforms{{static_cast<float>(width), static_cast<float>(height), 22.0f, 1.1f},
                          {params.scaleX, params.scaleY, params.centreX, params.centreY},
                          {params.fadeStart, params.fadeEnd, 0.4f, 0.004f}};
  SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
  SDL_GPUTextureSamplerBinding const depth{viewDepth, sampler_};
  SDL_BindGPUFragmentSamplers(pass, 0, &depth, 1);
  SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  // This pass must end before the next begins: SDL allows one open pass at a time on a command
  // buffer, and the texture written here is sampled there.
  SDL_EndGPURenderPass(pass);

  SDL_GPUColorTargetInfo frame{};
  frame.texture = target;
  // LOAD keeps the scene already drawn, which the blend needs as its destination colour.
  frame.load_op = SDL_GPU_LOADOP_LOAD;
  frame.store_op = SDL_GPU_STOREOP_STORE;
  pass = SDL_BeginGPURenderPass(commands, &frame, 1, nullptr);
  if (pass == nullptr) return;
  SDL_BindGPUGraphicsPipeline(pass, composite);
  std::array<SDL_GPUTextureSamplerBinding, 2> const inputs{{{occlusionTexture_, sampler_}, {viewDepth, sampler_}}};
  SDL_BindGPUFragmentSamplers(pass, 0, inputs.data(), static_cast<Uint32>(inputs.size()));
  SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  SDL_EndGPURenderPass(pass);
}

// Clearing the handles after their release makes a second call harmless. The destructor is
// defaulted and frees nothing, so the owner has to call this while the device is still alive.
void Ssao::destroy() {
  if (device_ != nullptr) {
    if (occlusionTexture_ != nullptr) SDL_ReleaseGPUTexture(device_, occlusionTexture_);
    if (occlusionPipeline_ != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, occlusionPipeline_);
    for (SDL_GPUGraphicsPipeline* pipeline : compositePipelines_) {
      if (pipeline != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, pipeline);
    }
    if (sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, sampler_);
    for (SDL_GPUShader* shader : shaders_) {
      if (shader != nullptr) SDL_ReleaseGPUShader(device_, shader);
    }
  }
  occlusionTexture_ = nullptr;
  occlusionWidth_ = 0;
  occlusionHeight_ = 0;
  occlusionPipeline_ = nullptr;
  compositePipelines_.fill(nullptr);
  sampler_ = nullptr;
  shaders_.fill(nullptr);
}

}  // namespace zalvern::render
