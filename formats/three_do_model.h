#pragma once
// 3DO models: a root node with the model's counts, a texture table, shared
// vertex, triangle and quad tables, a node hierarchy whose nodes own
// contiguous ranges of those tables, materials, touch spheres, lights and
// cameras. Names are kept as raw bytes (no code-page conversion).

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

class ThreeDoModel : public std::enable_shared_from_this<ThreeDoModel> {
 public:
  // Three floats stored as words from `first` on.
  template <std::size_t N>
  static std::array<float, 3> floatsAt(std::array<uint32_t, N> const& words, std::size_t first) {
    return {std::bit_cast<float>(words[first]), std::bit_cast<float>(words[first + 1]),
            std::bit_cast<float>(words[first + 2])};
  }

  // One row of the texture table; the pixels live in the model's 3DT file.
  struct TextureEntry {
    std::string nameA;
    std::string nameB;
    std::string nameC;
    uint32_t compressedSize = 0;  // bytes of the texture's pixel data in the 3DT file
    uint8_t formatCode = 0;       // the palette has 1 << formatCode entries
    uint16_t width = 0;
    uint16_t height = 0;
  };

  // A 32-byte vertex record, carried unchanged for the node tree and the
  // renderer: position, normal, a further word and the colour.
  struct VertexRecord {
    std::array<uint32_t, 8> words{};

    std::array<float, 3> position() const { return floatsAt(words, 0); }
    std::array<float, 3> normal() const { return floatsAt(words, 3); }
    uint32_t furtherWord() const { return words[6]; }
    uint32_t colour() const { return words[7]; }  // 0x00RRGGBB
  };

  struct Triangle {
    std::array<uint16_t, 3> corners{};  // vertex indices; bit 15 of the first is a flag
    std::array<uint8_t, 6> bytes{};     // three uv words
    uint32_t word = 0;                  // material index
    std::array<float, 3> values{};      // face normal

    // Corner c's uv word: low byte u, high byte v, in 1/256.
    uint16_t uvWord(std::size_t c) const {
      return static_cast<uint16_t>(bytes[2 * c] | (bytes[2 * c + 1] << 8));
    }
    int32_t material() const { return static_cast<int32_t>(word); }  // -1 none
    std::array<float, 3> const& normal() const { return values; }
  };

  struct Quad {
    std::array<uint16_t, 4> corners{};
    std::array<uint8_t, 8> bytes{};  // u then v of corners 0 to 3
    uint32_t word = 0;               // material index
    std::array<float, 3> values{};   // face normal

    uint8_t u(std::size_t c) const { return bytes[2 * c]; }
    uint8_t v(std::size_t c) const { return bytes[2 * c + 1]; }
    int32_t material() const { return static_cast<int32_t>(word); }  // -1 none
    std::array<float, 3> const& normal() const { return values; }
  };

  struct Node {
    uint32_t flags = 0;
    uint32_t secondWord = 0;  // collision flags of the node's surfaces (0x8 damaging, 0x100 pushing)
    uint32_t id = 0;
    uint32_t thirdWord = 0;   // the node's hID
    std::string name;
    std::array<float, 3> position{};
    uint32_t parentId = 0;
    uint32_t childId = 0;
    uint32_t siblingId = 0;
    // The ten words at offsets 76 to 112, unchanged: the bounding sphere
    // (radius, centre) and the box (minimum, maximum), in the node's frame.
    std::array<uint32_t, 10> values{};
    std::array<float, 3> parentOffset{};
    // Ranges of the shared tables; the first indices are running sums over
    // the preceding nodes.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstTriangle = 0;
    uint32_t triangleCount = 0;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
    // Node indices of the linked ids, -1 when no node has that id.
    int32_t parent = -1;
    int32_t child = -1;
    int32_t sibling = -1;
    int32_t material = -1;  // index of the material listing the node, -1 for none
    float factor = 1.0f;
    uint32_t effectiveFlags = 0;

    float boundingRadius() const { return std::bit_cast<float>(values[0]); }
    std::array<float, 3> boundingCentre() const { return floatsAt(values, 1); }
    std::array<float, 3> boxMin() const { return floatsAt(values, 4); }
    std::array<float, 3> boxMax() const { return floatsAt(values, 7); }
    // The flags of the node's surfaces; 0x10, 0x20, 0x40 and 0x80 make a
    // floor push along +x, -x, +z and -z.
    uint32_t surfaceFlags() const { return secondWord; }
  };

  struct Material {
    std::string name;
    std::vector<uint32_t> nodeIds;
  };

  // Centre (x, y, z) and radius, in the model's frame.
  struct TouchSphere {
    std::array<uint32_t, 4> words{};

    std::array<float, 3> centre() const { return floatsAt(words, 0); }
    float radius() const { return std::bit_cast<float>(words[3]); }
  };

  struct Light {
    uint32_t kind = 0;
    std::string name;
    std::array<float, 5> values{};
    std::array<uint8_t, 3> bytes{};
    std::array<float, 3> position{};
    std::array<std::array<float, 3>, 5> points{};  // the five further points
    std::array<float, 3> direction{};              // unit vector from position to points[0]
    std::array<float, 2> squares{};                // values[0] and values[1] squared

    // Axis-aligned box of the position, points[0], the direction and points[2..4].
    void bounds(std::array<float, 3>& min, std::array<float, 3>& max) const;
  };

  struct Camera {
    std::string name;
    std::array<float, 9> values{};
  };

  std::shared_ptr<std::vector<uint8_t> const> textureBytes;  // set by loaders
  std::string name;  // set by loaders
  std::string path;  // set by loaders
  std::vector<TextureEntry> textures;
  std::vector<Node> nodes;
  std::vector<VertexRecord> vertices;
  std::vector<Triangle> triangles;
  std::vector<Quad> quads;
  std::vector<Material> materials;
  std::vector<TouchSphere> touchSpheres;
  std::vector<Light> lights;
  std::vector<Camera> cameras;
  int32_t topNode = -1;
  float rootValue = 0.0f;
  uint32_t rootWord = 0;
  uint32_t lightCount = 0;
  // The model's ambient brightness, 0..1. The file holds none: it stays 0
  // unless whoever loads the model sets it.
  float lightLevel = 0.0f;
  uint64_t serial = 0;
};

// The direction given to a light whose first further point is its position:
// straight down (the y axis points down).
inline constexpr std::array<float, 3> kUndirectedLightDirection{0.0f, 1.0f, 0.0f};

// Texture sides run from 1 to this many pixels.
inline constexpr uint16_t kMaxTextureSide = 256;
constexpr bool textureSidesValid(uint16_t width, uint16_t height) {
  return width >= 1 && width <= kMaxTextureSide && height >= 1 && height <= kMaxTextureSide;
}

// Magic, version, header, the root node's presence and the texture table.
Result<std::vector<ThreeDoModel::TextureEntry>> parseThreeDoHeader(Bytes bytes);

// The whole model. Every successful parse takes the next process-wide serial
// (the first is 1); so does a parse that fails after the root node is read.
Result<ThreeDoModel> parseThreeDoModel(Bytes bytes);

// Ascending indices of the nodes named after one of the light-effect nodes.
std::vector<int32_t> findLightEffectNodes(ThreeDoModel const& model);

// The decor whose light-effect nodes the scene graph collects. Which decor
// this is can only be learnt from the game's data; until then the name is a
// placeholder that matches no decor. This is the one place that names it.
inline constexpr std::string_view kLightEffectDecorPath = "MESHES\\DECORS\\UNKNOWN.3DO";

// True when `path` equals `decorPath` ignoring the case of A-Z, and has the
// length of a light-effect decor path (25 characters).
bool isLightEffectDecor(std::string_view path, std::string_view decorPath = kLightEffectDecorPath);

}  // namespace zalvern::formats
