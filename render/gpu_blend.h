#pragma once
// The colour-target blend states of the renderers: colour blended as
// src x source + dst x destination, alpha written as the source's.

#include <SDL3/SDL_gpu.h>

namespace zalvern::render {

inline SDL_GPUColorTargetBlendState colourBlend(SDL_GPUBlendFactor src, SDL_GPUBlendFactor dst) {
  SDL_GPUColorTargetBlendState state{};
  state.enable_blend = true;
  state.color_blend_op = SDL_GPU_BLENDOP_ADD;
  state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
  state.src_color_blendfactor = src;
  state.dst_color_blendfactor = dst;
  state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
  state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
  return state;
}

}  // namespace zalvern::render
