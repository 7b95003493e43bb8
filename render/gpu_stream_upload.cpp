/*
 * Moves per-frame data to the GPU through one reusable mapped buffer. A frame reserves its
 * destination buffers, calls map, writes into the returned span and calls submit with the list of
 * copies. Capacities grow but do not shrink until release, which has to come before the device is
 * destroyed.
 */
#include "render/gpu_stream_upload.h"

#include <algorithm>
#include <limits>

namespace zalvern::render {

// The sum is 64-bit so it saturates instead of wrapping. Capacity 1000 grows to 1500 for a size of
// 1200, but to 4000 for a size of 4000.
uint32_t grownCapacity(uint32_t capacity, uint32_t size) {
  uint64_t const grown = uint64_t{capacity} + capacity / 2;
  return static_cast<uint32_t>(std::clamp<uint64_t>(grown, size, std::numeric_limits<uint32_t>::max()));
}

bool GpuStreamBuffer::reserve(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, uint32_t size) {
  // The usage is not compared, so a kept buffer has the usage it was created with; pass the same
  // one each time.
  if (buffer_ != nullptr && capacity_ >= size) return true;
  // Computed before release sets capacity_ to 0. A size of 0 still asks for at least one byte.
  uint32_t const capacity = grownCapacity(capacity_, std::max<uint32_t>(size, 1));
  release(device);
  if (device == nullptr) return false;
  SDL_GPUBufferCreateInfo info{};
  info.usage = usage;
  info.size = capacity;
  buffer_ = SDL_CreateGPUBuffer(device, &info);
  if (buffer_ == nullptr) return false;
  capacity_ = capacity;
  return true;
}

void GpuStreamBuffer::release(SDL_GPUDevice* device) {
  if (buffer_ != nullptr && device != nullptr) SDL_ReleaseGPUBuffer(device, buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
}

std::span<uint8_t> GpuStreamUpload::map(SDL_GPUDevice* device, uint32_t size) {
  if (device == nullptr || size == 0) return {};
  if (device != device_ || capacity_ < size) {
    // Growth builds on the old capacity for the same device; a new device starts from the exact
    // size. release below still uses the old device_.
    uint32_t const capacity = device == device_ ? grownCapacity(capacity_, size) : size;
    release();
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = capacity;
    transfer_ = SDL_CreateGPUTransferBuffer(device, &info);
    if (transfer_ == nullptr) return {};
    // Stored after success, so a failed creation leaves the object empty and the next map tries
    // again.
    device_ = device;
    capacity_ = capacity;
  }
  // Cycling: while an earlier copy still reads the buffer, SDL maps a fresh
  // one behind the same handle instead of letting us overwrite it.
  void* mapped = SDL_MapGPUTransferBuffer(device_, transfer_, true);
  if (mapped == nullptr) return {};
  mapped_ = true;
  // The span has the requested size, even when the buffer is larger.
  return {static_cast<uint8_t*>(mapped), size};
}

bool GpuStreamUpload::submit(std::span<Copy const> copies) {
  if (!mapped_) return false;
  SDL_UnmapGPUTransferBuffer(device_, transfer_);
  // Cleared before the steps that can fail, so a failed submit still leaves the buffer ready for
  // the next map.
  mapped_ = false;
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_);
  if (commands == nullptr) return false;
  SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
  if (pass == nullptr) {
    SDL_CancelGPUCommandBuffer(commands);
    return false;
  }
  for (Copy const& copy : copies) {
    // Lets callers list destinations that are missing or empty this frame.
    if (copy.buffer == nullptr || copy.size == 0) continue;
    SDL_GPUTransferBufferLocation source{};
    source.transfer_buffer = transfer_;
    source.offset = copy.offset;
    SDL_GPUBufferRegion destination{};
    destination.buffer = copy.buffer;
    destination.size = copy.size;
    SDL_UploadToGPUBuffer(pass, &source, &destination, true);
  }
  SDL_EndGPUCopyPass(pass);
  return SDL_SubmitGPUCommandBuffer(commands);
}

void GpuStreamUpload::release() {
  if (transfer_ != nullptr) {
    // Covers a map that was not followed by submit.
    if (mapped_) SDL_UnmapGPUTransferBuffer(device_, transfer_);
    SDL_ReleaseGPUTransferBuffer(device_, transfer_);
  }
  device_ = nullptr;
  transfer_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

}  // namespace zalvern::render
