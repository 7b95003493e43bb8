#pragma once
// Synchronous GPU uploads: a buffer or an RGBA texture created and filled in
// one copy pass of its own command buffer, submitted at once. Each returns
// null and leaves nothing allocated when a creation, the mapping, the command
// buffer or the submission fails (SDL's error text says why). They run outside
// render passes.

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace zalvern::render {

// A new buffer of `usage` holding a copy of the bytes.
SDL_GPUBuffer* uploadGpuBuffer(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, void const* data,
                               uint32_t size);

// Copies the bytes to the start of an existing buffer of at least `size`
// bytes. With `cycle`, a buffer the GPU still reads is replaced by a fresh one
// behind the same handle instead of being overwritten. False on failure.
bool copyToGpuBuffer(SDL_GPUDevice* device, SDL_GPUBuffer* buffer, void const* data, uint32_t size, bool cycle);

// A new width x height R8G8B8A8 sampler texture (one level, one sample) of
// tightly packed rows, top row first. Refuses pixels whose size is not
// width x height x 4 bytes.
SDL_GPUTexture* uploadGpuTexture(SDL_GPUDevice* device, uint32_t width, uint32_t height,
                                 std::span<uint8_t const> pixels);

}  // namespace zalvern::render
