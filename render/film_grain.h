#pragma once
// FilmGrain overlays animated, luminance-dependent noise on the world picture:
// it reads a copy of the finished frame and rewrites every pixel of the
// target. Levels 1 to 3 choose the strength; any other level leaves the frame
// untouched.

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <string>

namespace zalvern::render {

class FilmGrain {
 public:
  // The fragment uniform block.
  struct Uniforms {
    float strength = 0.0f;
    float cell = 1.0f;
    uint32_t seed = 0;
    uint32_t pad = 0;
  };
  static_assert(sizeof(Uniforms) == 16);

  // The uniforms of a level 1..3 at a frame height; strength 0 for other levels.
  static Uniforms uniformsFor(int level, uint32_t height, uint32_t seed);

  FilmGrain() = default;
  FilmGrain(FilmGrain const&) = delete;
  FilmGrain& operator=(FilmGrain const&) = delete;
  ~FilmGrain() = default;

  bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string& error);
  // Draws the grained copy of `source` into `target`; nothing unless the
  // level is 1, 2 or 3 and every input is present.
  void render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, SDL_GPUTexture* target, uint32_t width,
              uint32_t height, int level, uint32_t seed);
  void destroy();

 private:
  SDL_GPUDevice* device_ = nullptr;
  std::array<SDL_GPUShader*, 2> shaders_{};  // screen_vs, film_grain
  SDL_GPUGraphicsPipeline* pipeline_ = nullptr;
  SDL_GPUSampler* sampler_ = nullptr;
};

}  // namespace zalvern::render
