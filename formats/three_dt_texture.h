#pragma once
// 3DT textures: for each texture entry of a model, in table order, its
// palette ((1 << format code) RGB triples) and its pixel data (one palette
// index per pixel), stored raw when its size is width x height and LZSS
// compressed otherwise.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"
#include "formats/three_do_model.h"

namespace zalvern::formats {

struct ThreeDtTexture {
  std::string nameA;
  std::string nameB;
  std::string nameC;
  uint32_t compressedSize = 0;
  uint8_t formatCode = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> palette;  // (1 << formatCode) x 3 bytes, R, G, B
  std::vector<uint8_t> pixels;   // width x height palette indices, rows in file order
  uint8_t flag = 0;
};

struct ThreeDtTextureSet {
  std::vector<ThreeDtTexture> textures;
  uint64_t leftOver = 0;  // bytes after the last texture
};

// The game path of the 3DT file beside a model's 3DO file ("MESHES/" + its path
// with ".3DT" for its extension); empty when the model has no such path.
std::string textureFilePath(ThreeDoModel const& model);

// Entries whose sides pass the 3DO header's limit (1 to 256) fail before
// anything is allocated for them.
Result<ThreeDtTextureSet> parseThreeDtTextures(std::span<ThreeDoModel::TextureEntry const> entries,
                                               Bytes bytes);

}  // namespace zalvern::formats
