/*
 * Builds palette textures and a model that uses them. The texture writer appends palette and
 * pixels to one buffer and hands back the matching table entry, which the caller puts into the
 * model fixture. Entries hold no offset into that buffer, so they must be listed in the order in
 * which they were added. The pattern functions supply palettes and indices, and the box builder
 * combines all of this with the model writer.
 */
#include "tests/support/three_dt_writer.h"

#include <bit>
#include <cmath>

#include "tests/support/lzss_writer.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

formats::ThreeDoModel::TextureEntry ThreeDtWriter::add(std::vector<uint8_t> const& palette,
                                                       std::vector<uint8_t> const& pixels, uint8_t formatCode,
                                                       uint16_t width, uint16_t height, TextureStorage storage) {
  // compressedSize below is the size as stored, so for Raw it equals the pixel count.
  std::vector<uint8_t> const data = storage == TextureStorage::Raw ? pixels : lzssCompress(pixels);
  writer_.bytes(palette).bytes(data);
  formats::ThreeDoModel::TextureEntry entry;
  // The name uses the buffer size after appending, which differs for each texture that adds bytes:
  // 768 palette bytes and 4096 raw pixels give "tex4864".
  entry.nameA = "tex" + std::to_string(writer_.size());
  entry.nameB = "pal";
  entry.compressedSize = static_cast<uint32_t>(data.size());
  entry.formatCode = formatCode;
  entry.width = width;
  entry.height = height;
  return entry;
}

std::vector<uint8_t> rampPalette(uint8_t formatCode) {
  std::size_t const n = std::size_t{1} << formatCode;
  std::vector<uint8_t> palette;
  for (std::size_t i = 0; i < n; ++i) {
    // Spreads 0 to 255 over the entries, both ends included: with 16 colours the step is 17. The
    // inner test avoids dividing by zero for a single entry.
    auto const v = static_cast<uint8_t>(i * 255 / (n > 1 ? n - 1 : 1));
    palette.insert(palette.end(), {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)});
  }
  return palette;
}

std::vector<uint8_t> checkerPixels(uint16_t width, uint16_t height, uint8_t formatCode) {
  unsigned const colours = 1u << formatCode;
  std::vector<uint8_t> pixels(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      unsigned const square = ((x / 8) + (y / 8)) & 1;
      // Light and dark squares run through the palette in opposite directions: with 256 colours,
      // pixel (0, 0) is 255 and (8, 0) is 2. The subtraction may wrap below zero, but since
      // colours is a power of two the remainder stays right: 15 - 20 with 16 colours gives 11.
      pixels[y * width + x] = static_cast<uint8_t>((square ? (x + y) / 4 : colours - 1 - (x + y) / 4) % colours);
    }
  }
  return pixels;
}

namespace {

// The words hold the bit patterns of the floats, position in 0 to 2 and normal in 3 to 5.
formats::ThreeDoModel::VertexRecord vertex(std::array<float, 3> p, std::array<float, 3> normal) {
  formats::ThreeDoModel::VertexRecord v;
  for (std::size_t i = 0; i < 3; ++i) {
    v.words[i] = std::bit_cast<uint32_t>(p[i]);
    v.words[3 + i] = std::bit_cast<uint32_t>(normal[i]);
  }
  v.words[7] = 0x00FFFFFF;
  return v;
}

}  // namespace

std::vector<uint8_t> radialPixels(uint16_t side, std::function<uint8_t(float distance)> const& level) {
  std::vector<uint8_t> pixels(std::size_t{side} * side);
  // For an even side the middle falls between pixels: 64 gives 31.5, so the smallest distance
  // passed to level is about 0.71, not 0.
  float const middle = (static_cast<float>(side) - 1.0f) / 2.0f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      pixels[static_cast<std::size_t>(y * side + x)] =
          level(std::hypot(static_cast<float>(x) - middle, static_cast<float>(y) - middle));
    }
  }
  return pixels;
}

TexturedModelFiles makeTexturedBoxes(int boxes, TextureStorage storage) {
  constexpr uint8_t kFormat = 8;
  constexpr uint16_t kSide = 64;
  ThreeDtWriter textures;
  ThreeDoModelFixture fixture;
  fixture.textures.push_back(
      textures.add(rampPalette(kFormat), checkerPixels(kSide, kSide, kFormat), kFormat, kSide, kSide, storage));

  ThreeDoNodeFixture top;
  top.id = 1;
  top.name = "boxes";
  // The top node has id 1 and the boxes count from 2. The top links only to the first box; the
  // others hang on the sibling chain, so three boxes run 2, 3, 4 and end with 0xFFFFFFFF.
  top.childId = boxes > 0 ? 2 : 0xFFFFFFFF;
  fixture.nodes.push_back(top);
  fixture.topNodeId = 1;

  // Corner c of a unit box: bit 0 x, bit 1 y, bit 2 z.
  constexpr std::array<std::array<uint16_t, 4>, 6> kFaces{{
      {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
  // Entry f must be the outward normal of kFaces[f]: the last face uses corners 1, 3, 7 and 5,
  // which all have bit 0 set, hence +x.
  constexpr std::array<std::array<float, 3>, 6> kNormals{{
      {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}}};
  formats::ThreeDoModel::Material material;
  material.name = "box";
  for (int b = 0; b < boxes; ++b) {
    ThreeDoNodeFixture node;
    node.id = static_cast<uint32_t>(2 + b);
    node.name = "box" + std::to_string(b);
    node.parentId = 1;
    node.siblingId = b + 1 < boxes ? node.id + 1 : 0xFFFFFFFF;
    // Spacing of 2 leaves a gap of 1 between unit boxes.
    node.position = {2.0f * static_cast<float>(b), 0.0f, 0.0f};
    for (uint16_t c = 0; c < 8; ++c) {
      // Corner 5 is binary 101, so it lies at (0.5, -0.5, 0.5). Its normal, twice that, points out
      // diagonally and is not of unit length.
      std::array<float, 3> const p{float(c & 1) - 0.5f, float((c >> 1) & 1) - 0.5f, float((c >> 2) & 1) - 0.5f};
      node.vertices.push_back(vertex(p, {p[0] * 2, p[1] * 2, p[2] * 2}));
    }
    for (std::size_t f = 0; f < kFaces.size(); ++f) {
      formats::ThreeDoModel::Quad quad;
      quad.corners = kFaces[f];
      // Four byte pairs, one per corner, going round the full 0 to 255 square.
      quad.bytes = {0, 0, 255, 0, 255, 255, 0, 255};
      quad.word = 0;  // material / texture 0
      quad.values = kNormals[f];
      node.quads.push_back(quad);
    }
    material.nodeIds.push_back(node.id);
    fixture.nodes.push_back(std::move(node));
  }
  fixture.materials.push_back(material);

  TexturedModelFiles files;
  files.model = std::move(writeThreeDo(fixture)).take();
  files.textures = textures.bytes();
  return files;
}

}  // namespace zalvern::testing
