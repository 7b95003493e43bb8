#pragma once
// The materials of one model as the raster list reads them: the texture page
// of each material (texture) index, and the model's face texture coordinates
// moved to where its textures landed in the atlas (6 bytes a triangle, 8 a
// quad: u then v of each corner), indexed by the model's face number. A model
// without placed textures has no pages and is drawn with the white page, so an
// untextured model is never invisible and never borrows another model's page.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/three_do_model.h"

namespace zalvern::render {

// The page drawn for faces without a texture: plain white.
inline constexpr uint32_t kWhitePage = 58;

struct ModelMaterials {
  uint16_t const* pages = nullptr;
  std::size_t pageCount = 0;
  uint8_t const* triangleUvs = nullptr;
  std::size_t triangleUvCount = 0;
  uint8_t const* quadUvs = nullptr;
  std::size_t quadUvCount = 0;
};

using MaterialsProvider = std::function<ModelMaterials(formats::ThreeDoModel const&)>;

// The page word of a face's material index: the white page for a model
// without pages and for a face without a material; the material's page when
// the index is inside the table; the index itself when it is not.
inline uint32_t pageWordOf(ModelMaterials const& materials, int32_t materialIndex) {
  if (materials.pageCount == 0 || materialIndex < 0) return kWhitePage;
  if (static_cast<std::size_t>(materialIndex) < materials.pageCount) return materials.pages[materialIndex];
  return static_cast<uint32_t>(materialIndex);
}

}  // namespace zalvern::render
