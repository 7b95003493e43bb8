/*
 * Splits the bytes of a 3DT file into textures, guided by the model's texture entries. One cursor
 * walks the file, with each palette followed directly by its pixel data, so the entries must be in
 * file order. The first failure drops the whole set.
 */
#include "formats/three_dt_texture.h"

#include "formats/lzss.h"

namespace zalvern::formats {

Result<ThreeDtTextureSet> parseThreeDtTextures(std::span<ThreeDoModel::TextureEntry const> entries,
                                               Bytes bytes) {
  uint64_t const size = bytes.size();
  ThreeDtTextureSet set;
  set.textures.reserve(entries.size());
  uint64_t p = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto const& entry = entries[i];
    std::string const prefix = "3DT: texture " + std::to_string(i) + ": ";
    // Checked before anything is allocated for the pixels.
    if (!textureSidesValid(entry.width, entry.height)) return Failure{prefix + "invalid dimensions"};
    // The mask keeps the shift below 64, where it would be undefined, for entries that did not
    // pass the header parse. Code 8 gives 256 colours and 768 bytes.
    uint64_t const paletteSize = extentOf(0, uint64_t{1} << (entry.formatCode & 63), 3);
    if (!extentFits(size, p, paletteSize)) return Failure{prefix + "truncated palette"};
    uint64_t const dataStart = p + paletteSize;
    uint64_t const stored = entry.compressedSize;
    if (!extentFits(size, dataStart, stored)) return Failure{prefix + "truncated data"};

    ThreeDtTexture texture;
    texture.nameA = entry.nameA;
    texture.nameB = entry.nameB;
    texture.nameC = entry.nameC;
    texture.compressedSize = entry.compressedSize;
    texture.formatCode = entry.formatCode;
    texture.width = entry.width;
    texture.height = entry.height;
    texture.palette.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                           bytes.begin() + static_cast<std::ptrdiff_t>(dataStart));

    Bytes const data = bytes.subspan(static_cast<std::size_t>(dataStart), static_cast<std::size_t>(stored));
    uint64_t const pixelCount = uint64_t{entry.width} * entry.height;
    if (stored == pixelCount) {
      texture.pixels.assign(data.begin(), data.end());
    } else {
      // The buffer gets its full size first because the decoder writes into it. A stream that
      // yields fewer bytes is caught by the count below.
      texture.pixels.resize(static_cast<std::size_t>(pixelCount));
      auto decoded = lzssDecompress(data, texture.pixels);
      if (!decoded.ok()) return Failure{prefix + decoded.error()};
      if (decoded.value() != pixelCount) {
        return Failure{prefix + std::to_string(decoded.value()) + " bytes decompressed instead of " +
                       std::to_string(pixelCount)};
      }
    }
    set.textures.push_back(std::move(texture));
    // Advances by the stored size, whatever the decoder made of the data.
    p = dataStart + stored;
  }
  set.leftOver = size - p;
  return set;
}

std::string textureFilePath(ThreeDoModel const& model) {
  // Drops the last four characters without looking at them: "A.3DO" becomes "MESHES/A.3DT".
  if (model.path.size() <= 4) return {};
  return "MESHES/" + model.path.substr(0, model.path.size() - 4) + ".3DT";
}

}  // namespace zalvern::formats
