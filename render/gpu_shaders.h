#pragma once
// The engine's GPU programs, each built into the program in two forms: a
// SPIR-V module (entry point "main") and the same program as Metal Shading
// Language text (entry point "main0"). GpuShaders::create makes a shader by
// name in whichever form the device takes; failures are reported only through
// SDL's error text, which the caller prefixes with its own component name.

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace zalvern::render {

struct GpuShaderEntry {
  char const* name = nullptr;
  unsigned char const* spirv = nullptr;
  std::size_t spirvSize = 0;
  char const* msl = nullptr;  // NUL-terminated
};

struct GpuShaderCounts {
  uint32_t samplers = 0;
  uint32_t storageBuffers = 0;
  uint32_t uniformBuffers = 0;
};

class GpuShaders {
 public:
  // The table, in its fixed order.
  static std::span<GpuShaderEntry const> entries();
  // The entry of that exact name, or null.
  static GpuShaderEntry const* find(char const* name);
  // A new shader, or null with SDL's error text set.
  static SDL_GPUShader* create(SDL_GPUDevice* device, char const* name, SDL_GPUShaderStage stage,
                               GpuShaderCounts counts);
};

}  // namespace zalvern::render
