/*
 * Mirrors the texture pool's pages as GPU textures. materialsFor asks the pool first and uploads
 * afterwards, because the lookup can change pages that the returned materials refer to.
 */
#include "render/gpu_texture_cache.h"

#include <utility>

#include "render/gpu_upload.h"

namespace zalvern::render {

namespace {
constexpr uint32_t kPageSize = 256;
}  // namespace

GpuTextureCache::GpuTextureCache(SDL_GPUDevice* device, GameFiles files) : device_(device), pool_(std::move(files)) {}

// The textures are released through the device, so the cache must be destroyed before it.
GpuTextureCache::~GpuTextureCache() { clear(); }

ModelMaterials GpuTextureCache::materialsFor(formats::ThreeDoModel const& model) {
  ModelMaterials const materials = pool_.materialsFor(model);
  uploadPages();
  return materials;
}

void GpuTextureCache::releasePages() {
  for (SDL_GPUTexture*& texture : pageTextures_) {
    if (texture != nullptr && device_ != nullptr) SDL_ReleaseGPUTexture(device_, texture);
    texture = nullptr;
  }
}

void GpuTextureCache::uploadPages() {
  // Old textures go before the dirty pages are uploaded; the other order would release the new
  // ones.
  if (pool_.pagesInvalid()) {
    pool_.resetPagesInvalid();
    releasePages();
  }
  // Dirty page numbers index this vector, so it must cover the page count first. New slots start
  // null.
  if (pageTextures_.size() < static_cast<std::size_t>(pool_.pageCount())) {
    pageTextures_.resize(static_cast<std::size_t>(pool_.pageCount()), nullptr);
  }
  for (int page : pool_.takeDirtyPages()) {
    SDL_GPUTexture*& texture = pageTextures_[static_cast<std::size_t>(page)];
    if (texture != nullptr && device_ != nullptr) SDL_ReleaseGPUTexture(device_, texture);
    // A failed upload leaves null in the slot.
    texture = uploadGpuTexture(device_, kPageSize, kPageSize, pool_.pagePixels(page));
  }
}

void GpuTextureCache::clear() {
  releasePages();
  pageTextures_.clear();
  pool_.clear();
  // Consumes the pool's pending marks, so the next upload does not act on pages from before the
  // clear.
  pool_.resetPagesInvalid();
  pool_.takeDirtyPages();
}

}  // namespace zalvern::render
