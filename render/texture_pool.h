#pragma once
// TexturePool: the textures of every drawn model packed into the texture
// atlas. A model's 3DT textures are read the first time it is drawn, placed,
// and converted to RGBA page buffers; the pool answers with the model's
// materials (the page of each texture and the face texture coordinates moved
// to their place in the atlas). When a model does not fit, the pool is cleared
// and the model placed again in the empty atlas, but only when it would fit
// there: a model that can never be placed is remembered and drawn with the
// white page, so it does not clear the pool on every lookup. The GPU side
// takes the dirty page buffers and uploads them.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/game_files.h"
#include "formats/three_do_model.h"
#include "render/model_materials.h"
#include "render/texture_atlas.h"

namespace zalvern::render {

class TexturePool {
 public:
  // The atlas pages and the white page.
  static constexpr int kPageCount = TextureAtlas::kPages + 1;
  static constexpr std::size_t kPageBufferBytes = TextureAtlas::kPageBytes * 4;

  explicit TexturePool(GameFiles files);

  ModelMaterials materialsFor(formats::ThreeDoModel const& model);
  // Drops the entries of models that no longer exist.
  void evictUnused();
  void clear();
  // The pages converted since the last call, ascending.
  std::vector<int> takeDirtyPages();

  // RGBA bytes of a page, 256 x 256 x 4; empty until the page is first written.
  std::vector<uint8_t> const& pagePixels(int page) const { return pagePixels_[static_cast<std::size_t>(page)]; }
  int pageCount() const { return static_cast<int>(pagePixels_.size()); }
  uint64_t clearCount() const { return clearCount_; }
  bool pagesInvalid() const { return pagesInvalid_; }
  void resetPagesInvalid() { pagesInvalid_ = false; }
  std::string const& lastError() const { return lastError_; }
  TextureAtlas const& atlas() const { return atlas_; }
  std::size_t entryCount() const { return entries_.size(); }

 private:
  struct Materials {
    std::vector<formats::ThreeDoModel::TextureEntry> textures;
    std::vector<TexturePlacement> placements;
    bool inUse = false;
  };

  struct Entry {
    int32_t materials = -1;
    uint64_t serial = 0;
    std::weak_ptr<formats::ThreeDoModel const> model;
    bool tracked = false;
    std::vector<uint16_t> pageOfTexture;
    std::vector<uint8_t> triangleUvs;
    std::vector<uint8_t> quadUvs;
  };

  // The decoded textures of a model, or why there are none.
  struct Loaded;

  Loaded readTextures(formats::ThreeDoModel const& model);
  Result<int32_t> allocateMaterials(TextureAtlas& atlas, std::vector<Materials>& records,
                                    formats::ThreeDoModel const& model, Loaded const& loaded);
  void releaseRecord(TextureAtlas& atlas, std::vector<Materials>& records, Materials& record);
  void releaseMaterials(int32_t index);
  void finishEntry(Entry& entry, formats::ThreeDoModel const& model, int32_t materials);
  void ensurePageBuffers();
  ModelMaterials viewOf(Entry const& entry) const;

  GameFiles files_;
  TextureAtlas atlas_;
  std::vector<Materials> materials_;
  std::unordered_map<formats::ThreeDoModel const*, Entry> entries_;
  std::vector<std::vector<uint8_t>> pagePixels_;
  std::vector<bool> dirtyPages_;
  uint64_t clearCount_ = 0;
  bool pagesInvalid_ = false;
  std::string lastError_;
};

}  // namespace zalvern::render
