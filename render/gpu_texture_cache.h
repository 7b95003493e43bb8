#pragma once
// GpuTextureCache keeps one GPU texture per page of the texture pool it owns.
// Each materials lookup lets the pool place the model's textures, then
// uploads the pages the pool converted since the last upload; after a pool
// clear every page texture is dropped first, so no stale page survives. The
// page textures, indexed by page number, are what the scene renderer binds.

#include <SDL3/SDL_gpu.h>

#include <span>
#include <vector>

#include "formats/game_files.h"
#include "formats/three_do_model.h"
#include "render/model_materials.h"
#include "render/texture_pool.h"

namespace zalvern::render {

class GpuTextureCache {
 public:
  GpuTextureCache(SDL_GPUDevice* device, GameFiles files);
  GpuTextureCache(GpuTextureCache const&) = delete;
  GpuTextureCache& operator=(GpuTextureCache const&) = delete;
  ~GpuTextureCache();

  // The pool's materials of the model, after uploading the changed pages.
  ModelMaterials materialsFor(formats::ThreeDoModel const& model);
  void uploadPages();
  // Releases every page texture and empties the pool.
  void clear();

  // Null for pages never uploaded (or whose upload failed).
  std::span<SDL_GPUTexture* const> pageTextures() const { return pageTextures_; }
  TexturePool& pool() { return pool_; }

 private:
  void releasePages();

  SDL_GPUDevice* device_ = nullptr;
  TexturePool pool_;
  std::vector<SDL_GPUTexture*> pageTextures_;
};

}  // namespace zalvern::render
