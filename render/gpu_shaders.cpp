#include "render/gpu_shaders.h"

#include <cstring>

namespace zalvern::render {

GpuShaderEntry const* GpuShaders::find(char const* name) {
  if (name == nullptr) return nullptr;
  for (GpuShaderEntry const& entry : entries()) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

SDL_GPUShader* GpuShaders::create(SDL_GPUDevice* device, char const* name, SDL_GPUShaderStage stage,
                                  GpuShaderCounts counts) {
  GpuShaderEntry const* entry = find(name);
  if (entry == nullptr) {
    SDL_SetError("GPU shaders: unknown shader %s", name != nullptr ? name : "");
    return nullptr;
  }
  SDL_GPUShaderCreateInfo info{};
  SDL_GPUShaderFormat const formats = SDL_GetGPUShaderFormats(device);
  if ((formats & SDL_GPU_SHADERFORMAT_SPIRV) != 0) {
    info.code = entry->spirv;
    info.code_size = entry->spirvSize;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
  } else if ((formats & SDL_GPU_SHADERFORMAT_MSL) != 0) {
    info.code = reinterpret_cast<Uint8 const*>(entry->msl);
    info.code_size = std::strlen(entry->msl);
    info.entrypoint = "main0";
    info.format = SDL_GPU_SHADERFORMAT_MSL;
  } else {
    char const* driver = SDL_GetGPUDeviceDriver(device);
    SDL_SetError("GPU shaders: backend %s supports neither SPIR-V nor MSL", driver != nullptr ? driver : "");
    return nullptr;
  }
  info.stage = stage;
  info.num_samplers = counts.samplers;
  info.num_storage_textures = 0;
  info.num_storage_buffers = counts.storageBuffers;
  info.num_uniform_buffers = counts.uniformBuffers;
  return SDL_CreateGPUShader(device, &info);
}

}  // namespace zalvern::render
