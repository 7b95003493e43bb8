#pragma once
// Full-screen passes: a pipeline drawing the one triangle of "screen_vs"
// (3 vertices, no vertex input, no depth) into one colour target, and the
// clamp-to-edge nearest sampler the post-processing shaders read with.

#include <SDL3/SDL_gpu.h>

namespace zalvern::render {

SDL_GPUGraphicsPipeline* makeScreenPipeline(SDL_GPUDevice* device, SDL_GPUShader* vertexShader,
                                            SDL_GPUShader* fragmentShader, SDL_GPUTextureFormat format,
                                            SDL_GPUSampleCount samples, SDL_GPUColorTargetBlendState const& blend);

SDL_GPUSampler* makeClampedNearestSampler(SDL_GPUDevice* device);

}  // namespace zalvern::render
