/*
 * Looks up a built-in shader by name, picks the code form the device accepts and creates the SDL
 * shader from it. When constants are given, create copies the code and passes that copy through
 * specialiseSpirv or specialiseMsl once per constant. A constant that cannot be set ends the
 * creation with an error, so no shader runs with an unintended default.
 */
#include "render/gpu_shaders.h"

#include <cstring>
#include <string_view>

namespace zalvern::render {
namespace {

// SPIR-V: a five-word header, then instructions whose first word holds the
// word count (high half) and the opcode (low half).
constexpr std::size_t kSpirvHeaderWords = 5;
constexpr uint32_t kOpDecorate = 71;
constexpr uint32_t kDecorationSpecId = 1;
constexpr uint32_t kOpSpecConstantTrue = 48;
constexpr uint32_t kOpSpecConstantFalse = 49;

}  // namespace

// Walks the instructions once, first finding which result id carries the wanted constant id, then
// the boolean constant with that result id.
bool specialiseSpirv(std::vector<uint32_t>& words, GpuSpecialisation constant) {
  // Decorations come before the constants they decorate.
  uint32_t target = 0;
  // A module of five words or fewer skips the loop and fails.
  for (std::size_t at = kSpirvHeaderWords; at < words.size();) {
    uint32_t const count = words[at] >> 16;
    uint32_t const opcode = words[at] & 0xFFFF;
    // A zero count would loop forever, and one past the end would read outside the module. This
    // check also makes the operand reads below valid.
    if (count == 0 || count > words.size() - at) return false;
    if (opcode == kOpDecorate && count >= 4 && words[at + 2] == kDecorationSpecId && words[at + 3] == constant.id) {
      // SPIR-V ids are never 0, so 0 can stand for not found yet.
      target = words[at + 1];
    } else if ((opcode == kOpSpecConstantTrue || opcode == kOpSpecConstantFalse) && count == 3 && target != 0 &&
               words[at + 2] == target) {
      // The opcode itself holds the default, so true to false turns 0x00030030 into 0x00030031 and
      // no other word moves.
      words[at] = (count << 16) | (constant.value ? kOpSpecConstantTrue : kOpSpecConstantFalse);
      return true;
    }
    at += count;
  }
  return false;
}

// Finds the name declared with the attribute, then the default in the choice that uses it. For id
// 3 and a name glow_tmp it looks for "? glow_tmp : " and replaces the word up to the semicolon.
// The closing bracket in the attribute keeps id 1 from matching id 12.
bool specialiseMsl(std::string& text, GpuSpecialisation constant) {
  // constant bool name_tmp [[function_constant(id)]];
  // constant bool name = is_function_constant_defined(name_tmp) ? name_tmp : true;
  std::string const attribute = " [[function_constant(" + std::to_string(constant.id) + ")]];";
  std::size_t const end = text.find(attribute);
  // An attribute at position 0 has no name before it, and end - 1 would wrap around.
  if (end == std::string::npos || end == 0) return false;
  std::size_t const start = text.rfind(' ', end - 1);
  if (start == std::string::npos) return false;
  std::string const choice = "? " + text.substr(start + 1, end - start - 1) + " : ";
  std::size_t const value = text.find(choice, end);
  if (value == std::string::npos) return false;
  std::size_t const from = value + choice.size();
  std::size_t const to = text.find(';', from);
  // Without a semicolon the view is empty and fails the next test. It points into text, so it must
  // not be used after the replace.
  std::string_view const current = std::string_view(text).substr(from, to == std::string::npos ? 0 : to - from);
  if (current != "true" && current != "false") return false;
  text.replace(from, current.size(), constant.value ? "true" : "false");
  return true;
}

GpuShaderEntry const* GpuShaders::find(char const* name) {
  if (name == nullptr) return nullptr;
  for (GpuShaderEntry const& entry : entries()) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

SDL_GPUShader* GpuShaders::create(SDL_GPUDevice* device, char const* name, SDL_GPUShaderStage stage,
                                  GpuShaderCounts counts, std::span<GpuSpecialisation const> constants) {
  GpuShaderEntry const* entry = find(name);
  if (entry == nullptr) {
    SDL_SetError("GPU shaders: unknown shader %s", name != nullptr ? name : "");
    return nullptr;
  }
  SDL_GPUShaderCreateInfo info{};
  // The specialised copy of the code, when there is one.
  std::vector<uint32_t> words;
  std::string text;
  // Gives both branches the same error; returning its result leaves create with a null shader.
  auto lacks = [&](GpuSpecialisation const& constant) {
    SDL_SetError("GPU shaders: %s has no boolean specialisation constant %u", entry->name, constant.id);
    return nullptr;
  };
  SDL_GPUShaderFormat const formats = SDL_GetGPUShaderFormats(device);
  // SPIR-V wins when the device takes both forms.
  if ((formats & SDL_GPU_SHADERFORMAT_SPIRV) != 0) {
    info.code = entry->spirv;
    info.code_size = entry->spirvSize;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    if (!constants.empty()) {
      // The size is in bytes and the vector counts words. The rewrite keeps the length, so
      // code_size stays as set above.
      words.resize(entry->spirvSize / 4);
      std::memcpy(words.data(), entry->spirv, words.size() * 4);
      // The constants are applied one after another to the same copy, so their changes add up.
      for (GpuSpecialisation const& constant : constants) {
        if (!specialiseSpirv(words, constant)) return lacks(constant);
      }
      info.code = reinterpret_cast<Uint8 const*>(words.data());
    }
  } else if ((formats & SDL_GPU_SHADERFORMAT_MSL) != 0) {
    info.code = reinterpret_cast<Uint8 const*>(entry->msl);
    info.code_size = std::strlen(entry->msl);
    info.entrypoint = "main0";
    info.format = SDL_GPU_SHADERFORMAT_MSL;
    if (!constants.empty()) {
      text = entry->msl;
      for (GpuSpecialisation const& constant : constants) {
        if (!specialiseMsl(text, constant)) return lacks(constant);
      }
      info.code = reinterpret_cast<Uint8 const*>(text.c_str());
      // The length must be read again, since true and false differ by one character.
      info.code_size = text.size();
    }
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
  // The words and text copies are declared at function level because info.code may point into them
  // until this call.
  return SDL_CreateGPUShader(device, &info);
}

}  // namespace zalvern::render
