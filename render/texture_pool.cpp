/*
 * Turns a model's textures into RGBA page images and moved texture coordinates, cached by the
 * model's address. materialsFor() answers from entries_, or else decodes, places and converts: the
 * atlas assigns space, a Materials record remembers it, and finishEntry() writes pixels and
 * coordinates. Entries refer to records by index, so records are reused in place and not shifted.
 * When the atlas has no room for a model that would fit an empty one, the whole pool is emptied
 * and the model placed again. Changed pages are flagged for takeDirtyPages().
 */
#include "render/texture_pool.h"

#include <cstdio>
#include <utility>

#include "formats/three_dt_texture.h"
#include "render/model_fields.h"

namespace zalvern::render {

namespace {

// Texture table fields: the texture's name, its palette's name.
std::string const& textureName(formats::ThreeDoModel::TextureEntry const& entry) { return entry.nameA; }
std::string const& paletteName(formats::ThreeDoModel::TextureEntry const& entry) { return entry.nameB; }

// Moves each corner's u and v by the texture's place in its page (8-bit wrap).
template <typename Face>
void appendMovedUvs(std::vector<uint8_t>& out, Face const& face, std::vector<TexturePlacement> const& placements) {
  // A material outside the placement list, negative included, leaves the coordinates as they are.
  // Otherwise u = 200 in a cell at x = 128 becomes 328 - 256 = 72.
  int32_t const material = face.material();
  bool const placed = material >= 0 && static_cast<std::size_t>(material) < placements.size();
  for (std::size_t c = 0; c < face.corners.size(); ++c) {
    uint8_t u = faceU(face, c);
    uint8_t v = faceV(face, c);
    if (placed) {
      u = static_cast<uint8_t>(u + placements[static_cast<std::size_t>(material)].offsetX);
      v = static_cast<uint8_t>(v + placements[static_cast<std::size_t>(material)].offsetY);
    }
    out.push_back(u);
    out.push_back(v);
  }
}

}  // namespace

struct TexturePool::Loaded {
  // Only Decoded leads to placement; the other kinds end as an untextured entry. Untextured covers
  // an empty texture path or an unreadable file, Failed covers bytes that did not parse.
  enum class Kind { NoTextures, Untextured, Failed, Decoded } kind = Kind::NoTextures;
  std::vector<formats::ThreeDtTexture> textures;
};

TexturePool::TexturePool(GameFiles files) : files_(std::move(files)) {}

TexturePool::Loaded TexturePool::readTextures(formats::ThreeDoModel const& model) {
  Loaded loaded;
  if (model.textures.empty()) return loaded;
  std::vector<uint8_t> fileBytes;
  formats::Bytes bytes;
  if (model.textureBytes && !model.textureBytes->empty()) {
    bytes = *model.textureBytes;
  } else {
    // Set before the path and the read are tried, so both early returns carry it. An empty path
    // leaves lastError_ alone.
    loaded.kind = Loaded::Kind::Untextured;
    std::string const path = formats::textureFilePath(model);
    if (path.empty()) return loaded;
    auto read = files_.read(path);
    if (!read.ok()) {
      lastError_ = read.error();
      return loaded;
    }
    fileBytes = std::move(read).value();
    bytes = fileBytes;
  }
  auto parsed = formats::parseThreeDtTextures(model.textures, bytes);
  if (!parsed.ok()) {
    lastError_ = parsed.error();
    loaded.kind = Loaded::Kind::Failed;
    return loaded;
  }
  loaded.kind = Loaded::Kind::Decoded;
  loaded.textures = std::move(parsed).value().textures;
  return loaded;
}

// Works only on the atlas and records passed in, so materialsFor() can also run it as a trial. A
// texture that finds no room undoes the ones placed before it, and the record list changes only on
// success.
Result<int32_t> TexturePool::allocateMaterials(TextureAtlas& atlas, std::vector<Materials>& records,
                                               formats::ThreeDoModel const& model, Loaded const& loaded) {
  Materials record;
  record.textures = model.textures;
  record.placements.assign(model.textures.size(), TexturePlacement{});
  record.inUse = true;
  for (std::size_t i = 0; i < record.textures.size() && i < loaded.textures.size(); ++i) {
    auto const& entry = record.textures[i];
    auto const& decoded = loaded.textures[i];
    AtlasTexture const texture{textureName(entry), paletteName(entry), entry.formatCode, entry.width,
                               entry.height,       decoded.palette,    decoded.pixels};
    auto placed = atlas.place(texture);
    if (!placed.ok()) {
      releaseRecord(atlas, records, record);
      return Failure{"Materials: texture " + std::to_string(i) + " (" + textureName(entry) + "): " + placed.error()};
    }
    record.placements[i] = placed.value();
  }
  // Reusing an idle slot keeps the other indexes valid: with slots 0 and 2 in use, the record goes
  // to 1.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].inUse) {
      records[i] = std::move(record);
      return static_cast<int32_t>(i);
    }
  }
  records.push_back(std::move(record));
  return static_cast<int32_t>(records.size() - 1);
}

void TexturePool::releaseRecord(TextureAtlas& atlas, std::vector<Materials>& records, Materials& record) {
  auto usedElsewhere = [&](auto matches) {
    for (Materials const& other : records) {
      // The record must not count itself, or its whole pages would never be freed; idle records
      // hold nothing.
      if (&other == &record || !other.inUse) continue;
      for (TexturePlacement const& p : other.placements) {
        if (matches(p)) return true;
      }
    }
    return false;
  };
  for (TexturePlacement& placement : record.placements) {
    if (placement.page == TexturePlacement::kNone && placement.palettePage == TexturePlacement::kNone) continue;
    bool const pageUsed = usedElsewhere([&](TexturePlacement const& p) { return p.page == placement.page; });
    bool const paletteUsed =
        usedElsewhere([&](TexturePlacement const& p) { return p.palettePage == placement.palettePage; });
    atlas.release(placement, pageUsed, paletteUsed);
    // Resetting makes another release of the same record do nothing, so it cannot free space given
    // out since.
    placement = TexturePlacement{};
  }
  record.inUse = false;
}

void TexturePool::releaseMaterials(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= materials_.size()) return;
  releaseRecord(atlas_, materials_, materials_[static_cast<std::size_t>(index)]);
}

void TexturePool::ensurePageBuffers() {
  // Works only on first use and after clear(), which empties the vectors. Pages other than the
  // white one stay empty until a texture lands on them.
  if (pagePixels_.size() == static_cast<std::size_t>(kPageCount)) return;
  pagePixels_.assign(kPageCount, {});
  dirtyPages_.assign(kPageCount, false);
  pagePixels_[kWhitePage].assign(kPageBufferBytes, 0xFF);
  dirtyPages_[kWhitePage] = true;
}

void TexturePool::finishEntry(Entry& entry, formats::ThreeDoModel const& model, int32_t materials) {
  entry.materials = materials;
  Materials const& record = materials_[static_cast<std::size_t>(materials)];
  entry.pageOfTexture.clear();
  for (TexturePlacement const& p : record.placements) {
    // An unplaced texture maps to page 0, which keeps this list parallel to the model's texture
    // table.
    entry.pageOfTexture.push_back(p.page == TexturePlacement::kNone ? uint16_t{0} : p.page);
  }
  entry.triangleUvs.clear();
  entry.triangleUvs.reserve(model.triangles.size() * 6);
  for (auto const& triangle : model.triangles) appendMovedUvs(entry.triangleUvs, triangle, record.placements);
  entry.quadUvs.clear();
  entry.quadUvs.reserve(model.quads.size() * 8);
  for (auto const& quad : model.quads) appendMovedUvs(entry.quadUvs, quad, record.placements);

  // Converts the newly placed textures into their pages; a texture sharing an
  // already filled whole page has no cell and is not converted again.
  for (std::size_t t = 0; t < record.placements.size(); ++t) {
    TexturePlacement const& p = record.placements[t];
    if (p.page == TexturePlacement::kNone || p.palettePage == TexturePlacement::kNone ||
        p.cell == TexturePlacement::kNone) {
      continue;
    }
    auto const& texture = record.textures[t];
    std::vector<uint8_t>& pixels = pagePixels_[p.page];
    if (pixels.empty()) pixels.assign(kPageBufferBytes, 0);
    dirtyPages_[p.page] = true;
    uint8_t const* plane = atlas_.texels(p.page);
    uint8_t const* palette = atlas_.palette(p.palettePage);
    // When the texture's first colour is pure black, it acts as the transparent index: texels
    // holding paletteBase get alpha 0. Black at another index stays opaque.
    bool const firstIsBlack = palette[p.paletteBase * 3] == 0 && palette[p.paletteBase * 3 + 1] == 0 &&
                              palette[p.paletteBase * 3 + 2] == 0;
    for (int i = 0; i < texture.height && p.offsetY + i < TextureAtlas::kPageSize; ++i) {
      int const y = p.offsetY + i;
      for (int j = 0; j < texture.width && p.offsetX + j < TextureAtlas::kPageSize; ++j) {
        int const x = p.offsetX + j;
        std::size_t const at = static_cast<std::size_t>(y) * TextureAtlas::kPageSize + static_cast<std::size_t>(x);
        // The atlas has already added the base, so k indexes the whole palette page: base 48 and
        // index 5 read colour 53.
        uint8_t const k = plane[at];
        uint8_t* out = pixels.data() + at * 4;
        out[0] = palette[k * 3];
        out[1] = palette[k * 3 + 1];
        out[2] = palette[k * 3 + 2];
        out[3] = (k == p.paletteBase && firstIsBlack) ? 0 : 255;
      }
    }
  }
}

// The view points into the entry's vectors and is good only while the entry lives, so it must not
// be kept across evictUnused(), clear() or a later materialsFor().
ModelMaterials TexturePool::viewOf(Entry const& entry) const {
  ModelMaterials view;
  if (entry.materials < 0) return view;
  view.pages = entry.pageOfTexture.data();
  view.pageCount = entry.pageOfTexture.size();
  view.triangleUvs = entry.triangleUvs.data();
  view.triangleUvCount = entry.triangleUvs.size() / 6;
  view.quadUvs = entry.quadUvs.data();
  view.quadUvCount = entry.quadUvs.size() / 8;
  return view;
}

ModelMaterials TexturePool::materialsFor(formats::ThreeDoModel const& model) {
  ensurePageBuffers();
  auto found = entries_.find(&model);
  // An address can be reused after a model is freed; the serial tells the new model apart. The old
  // record is released before the entry that holds its index goes.
  if (found != entries_.end() && found->second.serial != model.serial) {
    std::fprintf(stderr, "Textures: model address reused: %s (serial %llu, entry was serial %llu)\n",
                 model.name.c_str(), static_cast<unsigned long long>(model.serial),
                 static_cast<unsigned long long>(found->second.serial));
    releaseMaterials(found->second.materials);
    entries_.erase(found);
    found = entries_.end();
  }
  if (found != entries_.end()) return viewOf(found->second);

  auto makeEntry = [&]() -> Entry& {
    Entry& entry = entries_[&model];
    entry = Entry{};
    entry.serial = model.serial;
    entry.model = model.weak_from_this();
    // A model not owned by a shared_ptr gives an expired weak pointer at once; without this flag
    // evictUnused() would drop its entry while the model is in use.
    entry.tracked = !entry.model.expired();
    return entry;
  };
  Entry* entry = &makeEntry();
  Loaded const loaded = readTextures(model);
  // Without decoded textures the entry stays untextured (white) and is kept,
  // so the file is not read again every frame.
  if (loaded.kind != Loaded::Kind::Decoded) return viewOf(*entry);

  auto placed = allocateMaterials(atlas_, materials_, model, loaded);
  if (!placed.ok()) {
    lastError_ = placed.error();
    // Clearing helps only when the model fits an empty atlas; one that never
    // fits is remembered as untextured instead of clearing every lookup.
    TextureAtlas empty;
    std::vector<Materials> scratch;
    if (!allocateMaterials(empty, scratch, model, loaded).ok()) return viewOf(*entry);
    // This destroys the entry made above and the page buffers, so both are made again before
    // placing. Other models are decoded anew at their next lookup.
    clear();
    ensurePageBuffers();
    entry = &makeEntry();
    placed = allocateMaterials(atlas_, materials_, model, loaded);
    if (!placed.ok()) return viewOf(*entry);
  }
  finishEntry(*entry, model, placed.value());
  return viewOf(*entry);
}

void TexturePool::evictUnused() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.tracked && it->second.model.expired()) {
      releaseMaterials(it->second.materials);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

// Pending dirty flags are lost with the buffers, and views handed out earlier become invalid.
// clearCount_ and pagesInvalid_ record that this happened.
void TexturePool::clear() {
  pagePixels_.clear();
  dirtyPages_.clear();
  entries_.clear();
  materials_.clear();
  atlas_ = TextureAtlas();
  ++clearCount_;
  pagesInvalid_ = true;
}

// Reading a flag also clears it, so a page changed several times is reported once and the caller
// must act on the result. Before the buffers exist the list is empty.
std::vector<int> TexturePool::takeDirtyPages() {
  std::vector<int> pages;
  for (std::size_t i = 0; i < dirtyPages_.size(); ++i) {
    if (!dirtyPages_[i]) continue;
    dirtyPages_[i] = false;
    pages.push_back(static_cast<int>(i));
  }
  return pages;
}

}  // namespace zalvern::render
