#pragma once
// The engine's GPU programs, each built into the program in two forms: a
// SPIR-V module (entry point "main") and the same program as Metal Shading
// Language text (entry point "main0"). GpuShaders::create makes a shader by
// name in whichever form the device takes, optionally with some of its boolean
// specialisation constants set; failures are reported only through SDL's
// error text, which the caller prefixes with its own component name.

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// A boolean specialisation constant (GLSL `layout(constant_id = id) const
// bool`) and the value it takes.
struct GpuSpecialisation {
  uint32_t id = 0;
  bool value = true;
};

class GpuShaders {
 public:
  // The table, in its fixed order.
  static std::span<GpuShaderEntry const> entries();
  // The entry of that exact name, or null.
  static GpuShaderEntry const* find(char const* name);
  // A new shader, or null with SDL's error text set. SDL passes no
  // specialisation to the driver, so each of `constants` is set by rewriting
  // its default in a copy of the code; a constant the shader lacks is an
  // error.
  static SDL_GPUShader* create(SDL_GPUDevice* device, char const* name, SDL_GPUShaderStage stage,
                               GpuShaderCounts counts, std::span<GpuSpecialisation const> constants = {});
};

// The SPIR-V module with the default of the boolean specialisation constant
// `id` set to `value`; false, leaving the words alone, when the module has no
// such constant or is malformed.
bool specialiseSpirv(std::vector<uint32_t>& words, GpuSpecialisation constant);
// The same for the MSL text of such a module (spirv-cross's form: the constant
// is its function constant when defined, else the default written here).
bool specialiseMsl(std::string& text, GpuSpecialisation constant);

}  // namespace zalvern::render
