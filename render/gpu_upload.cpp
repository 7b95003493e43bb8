/*
 * Creates GPU buffers and textures from memory and fills them in one blocking-free step. The
 * public functions check their input and describe the destination, while transfer handles the
 * staging buffer, command buffer and submission and calls back to record the copy. Each call
 * submits its own command buffer, which suits data loaded once rather than rewritten every frame.
 */
#include "render/gpu_upload.h"

#include <cstring>
#include <functional>

namespace zalvern::render {
namespace {

// Fills a new transfer buffer with the bytes and records `copy` from it in a
// copy pass of a new command buffer, then submits. The transfer buffer is
// released at once: SDL keeps it until the copy has run.
bool transfer(SDL_GPUDevice* device, void const* data, uint32_t size,
              std::function<void(SDL_GPUCopyPass*, SDL_GPUTransferBuffer*)> const& copy) {
  SDL_GPUTransferBufferCreateInfo info{};
  info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  info.size = size;
  SDL_GPUTransferBuffer* staging = SDL_CreateGPUTransferBuffer(device, &info);
  if (staging == nullptr) return false;
  // No cycling is needed, as the staging buffer is new and no GPU work uses it yet.
  void* mapped = SDL_MapGPUTransferBuffer(device, staging, false);
  if (mapped == nullptr) {
    SDL_ReleaseGPUTransferBuffer(device, staging);
    return false;
  }
  std::memcpy(mapped, data, size);
  // The staging buffer must be unmapped before the copy that reads it is recorded.
  SDL_UnmapGPUTransferBuffer(device, staging);
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
  if (commands == nullptr) {
    SDL_ReleaseGPUTransferBuffer(device, staging);
    return false;
  }
  SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
  if (pass == nullptr) {
    // A command buffer that was acquired must be either submitted or cancelled.
    SDL_CancelGPUCommandBuffer(commands);
    SDL_ReleaseGPUTransferBuffer(device, staging);
    return false;
  }
  copy(pass, staging);
  SDL_EndGPUCopyPass(pass);
  // True means the copy was submitted, not that it has finished.
  bool const submitted = SDL_SubmitGPUCommandBuffer(commands);
  SDL_ReleaseGPUTransferBuffer(device, staging);
  return submitted;
}

}  // namespace

// With cycle set, SDL may give the buffer fresh storage while earlier work still reads the old
// one, so bytes beyond size should not be relied on afterwards. data must hold at least size
// bytes.
bool copyToGpuBuffer(SDL_GPUDevice* device, SDL_GPUBuffer* buffer, void const* data, uint32_t size, bool cycle) {
  if (device == nullptr || buffer == nullptr || size == 0) return false;
  // Capturing by reference works because transfer calls the function before it returns.
  return transfer(device, data, size, [&](SDL_GPUCopyPass* pass, SDL_GPUTransferBuffer* staging) {
    SDL_GPUTransferBufferLocation source{};
    source.transfer_buffer = staging;
    SDL_GPUBufferRegion destination{};
    destination.buffer = buffer;
    destination.size = size;
    SDL_UploadToGPUBuffer(pass, &source, &destination, cycle);
  });
}

SDL_GPUBuffer* uploadGpuBuffer(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, void const* data,
                               uint32_t size) {
  // A size of 0 gives null rather than an empty buffer.
  if (device == nullptr || size == 0) return nullptr;
  SDL_GPUBufferCreateInfo info{};
  info.usage = usage;
  info.size = size;
  SDL_GPUBuffer* buffer = SDL_CreateGPUBuffer(device, &info);
  if (buffer == nullptr) return nullptr;
  // The buffer is new, so nothing can be reading it and cycling has no use.
  if (!copyToGpuBuffer(device, buffer, data, size, false)) {
    // On failure the buffer is released here, so the caller gets either a filled buffer or nothing
    // to free.
    SDL_ReleaseGPUBuffer(device, buffer);
    return nullptr;
  }
  return buffer;
}

SDL_GPUTexture* uploadGpuTexture(SDL_GPUDevice* device, uint32_t width, uint32_t height,
                                 std::span<uint8_t const> pixels) {
  if (device == nullptr) return nullptr;
  // Four bytes per pixel, computed in 64 bits: 256 x 256 needs 262144, while 65536 x 65536 would
  // wrap to 0 in 32 bits.
  uint64_t const expected = uint64_t{width} * height * 4;
  // The upper limit exists because transfer takes a 32-bit size; it makes the cast below lossless.
  if (width == 0 || height == 0 || pixels.size() != expected || expected > UINT32_MAX) {
    SDL_SetError("GPU upload: a %u x %u texture needs %llu bytes, not %zu", width, height,
                 static_cast<unsigned long long>(expected), pixels.size());
    return nullptr;
  }
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
  info.width = width;
  info.height = height;
  // One layer and one mip level, so the single upload below fills the whole texture.
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  info.sample_count = SDL_GPU_SAMPLECOUNT_1;
  SDL_GPUTexture* texture = SDL_CreateGPUTexture(device, &info);
  if (texture == nullptr) return nullptr;
  bool const done = transfer(device, pixels.data(), static_cast<uint32_t>(expected),
                             [&](SDL_GPUCopyPass* pass, SDL_GPUTransferBuffer* staging) {
                               // The row length stays 0, which SDL reads as tightly packed rows,
                               // matching the exact size check above.
                               SDL_GPUTextureTransferInfo source{};
                               source.transfer_buffer = staging;
                               SDL_GPUTextureRegion destination{};
                               destination.texture = texture;
                               destination.w = width;
                               destination.h = height;
                               // A 2D region still needs a depth of 1; the default 0 would
                               // describe an empty one.
                               destination.d = 1;
                               SDL_UploadToGPUTexture(pass, &source, &destination, false);
                             });
  if (!done) {
    // The texture exists but holds no picture, so it is released instead of being returned.
    SDL_ReleaseGPUTexture(device, texture);
    return nullptr;
  }
  return texture;
}

}  // namespace zalvern::render
