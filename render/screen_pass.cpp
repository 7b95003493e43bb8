/*
 * Fills in SDL GPU descriptions for full-screen drawing and returns the created objects, which the
 * caller has to release on the same device. Both functions keep no state and pass on SDL's null
 * result when creation fails.
 */
#include "render/screen_pass.h"

namespace zalvern::render {

SDL_GPUGraphicsPipeline* makeScreenPipeline(SDL_GPUDevice* device, SDL_GPUShader* vertexShader,
                                            SDL_GPUShader* fragmentShader, SDL_GPUTextureFormat format,
                                            SDL_GPUSampleCount samples, SDL_GPUColorTargetBlendState const& blend) {
  // A shader that failed to load may be passed in as null; the result is then null too, without a
  // call to SDL.
  if (device == nullptr || vertexShader == nullptr || fragmentShader == nullptr) return nullptr;
  SDL_GPUColorTargetDescription target{};
  target.format = format;
  target.blend_state = blend;
  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = vertexShader;
  info.fragment_shader = fragmentShader;
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  // Without culling, the winding of the triangle does not matter.
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.multisample_state.sample_count = samples;
  // This points to a local, which is enough because SDL reads the description during the create
  // call.
  info.target_info.color_target_descriptions = &target;
  info.target_info.num_color_targets = 1;
  info.target_info.has_depth_stencil_target = false;
  return SDL_CreateGPUGraphicsPipeline(device, &info);
}

SDL_GPUSampler* makeClampedNearestSampler(SDL_GPUDevice* device) {
  SDL_GPUSamplerCreateInfo info{};
  info.min_filter = SDL_GPU_FILTER_NEAREST;
  info.mag_filter = SDL_GPU_FILTER_NEAREST;
  info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
  info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  return SDL_CreateGPUSampler(device, &info);
}

}  // namespace zalvern::render
