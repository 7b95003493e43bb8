#pragma once
// Per-frame uploads of data that is rewritten every frame. GpuStreamUpload
// keeps one transfer buffer from frame to frame, grown when a frame needs
// more: an upload maps it with cycling (SDL hands out a fresh internal buffer
// only while the GPU still copies from the old one, so nothing is allocated
// in the steady state), the caller writes the bytes of every destination into
// it, and one copy pass of one command buffer copies them into their GPU
// buffers, with cycling too, so a frame still in flight keeps reading what it
// was given. GpuStreamBuffer is such a destination: kept while it is large
// enough, replaced by a larger one when not. Both are released explicitly,
// before their device goes.

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <span>

namespace zalvern::render {

class GpuStreamBuffer {
 public:
  // Makes the buffer hold at least `size` bytes; a buffer that grows loses its
  // content. False when it cannot be made (SDL's error text says why), leaving
  // no buffer.
  bool reserve(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, uint32_t size);
  void release(SDL_GPUDevice* device);

  SDL_GPUBuffer* get() const { return buffer_; }
  uint32_t capacity() const { return capacity_; }

 private:
  SDL_GPUBuffer* buffer_ = nullptr;
  uint32_t capacity_ = 0;
};

class GpuStreamUpload {
 public:
  // `size` bytes from `offset` in the transfer buffer to the start of `buffer`.
  struct Copy {
    SDL_GPUBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  // The transfer buffer, mapped, with room for `size` bytes; empty when it
  // cannot be made or mapped (SDL's error text says why). Each map is
  // followed by one submit.
  std::span<uint8_t> map(SDL_GPUDevice* device, uint32_t size);
  // Unmaps the transfer buffer and records every copy in one copy pass of a
  // new command buffer, which it submits. False when there is no command
  // buffer or the submission fails.
  bool submit(std::span<Copy const> copies);
  void release();

  uint32_t capacity() const { return capacity_; }

 private:
  SDL_GPUDevice* device_ = nullptr;
  SDL_GPUTransferBuffer* transfer_ = nullptr;
  uint32_t capacity_ = 0;
  bool mapped_ = false;
};

// The size to allocate for `size` bytes when `capacity` is too small: half as
// much again as before, so that slowly growing frames do not reallocate every
// frame, and never less than asked.
uint32_t grownCapacity(uint32_t capacity, uint32_t size);

}  // namespace zalvern::render
