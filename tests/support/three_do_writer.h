#pragma once
// 3DO model files for tests: the tables are written one after another after
// a 44-byte header and the root node, and their offsets are kept so that a
// test can patch any field afterwards.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/three_do_model.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct ThreeDoNodeFixture {
  uint32_t flags = 0;
  uint32_t secondWord = 0;
  uint32_t id = 0;
  uint32_t thirdWord = 0;
  std::string name;
  std::array<float, 3> position{};
  uint32_t parentId = 0xFFFFFFFF;
  uint32_t childId = 0xFFFFFFFF;
  uint32_t siblingId = 0xFFFFFFFF;
  std::array<uint32_t, 10> values{};
  std::array<float, 3> parentOffset{};
  std::vector<formats::ThreeDoModel::VertexRecord> vertices;
  std::vector<formats::ThreeDoModel::Triangle> triangles;
  std::vector<formats::ThreeDoModel::Quad> quads;
};

struct ThreeDoLightFixture {
  uint32_t kind = 0;
  std::string name;
  std::array<float, 5> values{};
  std::array<uint8_t, 3> bytes{};
  std::array<float, 3> position{};
  std::array<std::array<float, 3>, 5> points{};
};

struct ThreeDoModelFixture {
  std::vector<formats::ThreeDoModel::TextureEntry> textures;
  std::vector<ThreeDoNodeFixture> nodes;
  std::vector<formats::ThreeDoModel::Material> materials;
  std::vector<std::array<float, 4>> touchSpheres;
  std::vector<ThreeDoLightFixture> lights;
  std::vector<formats::ThreeDoModel::Camera> cameras;
  uint32_t topNodeId = 0;
  float rootValue = 0.0f;
  uint32_t rootWord = 0;
  uint32_t version = 4;
};

// Where writeThreeDo placed each table; offsets are absolute.
struct ThreeDoLayout {
  static constexpr std::size_t kHeaderSize = 44;
  std::size_t root = 0;
  std::size_t textures = 0;
  std::size_t vertices = 0;
  std::size_t triangles = 0;
  std::size_t quads = 0;
  std::size_t nodes = 0;
  std::size_t materials = 0;
  std::size_t lights = 0;
  std::size_t cameras = 0;
};

// Root node field offsets, for patching.
struct ThreeDoRoot {
  static constexpr std::size_t kTopNode = 180, kTriangleCount = 188, kQuadCount = 192,
                               kVertexCount = 196, kTextureCount = 208, kCameraCount = 220,
                               kNodeCount = 224, kMaterialCount = 228, kLightCount = 240,
                               kTouchSphereCount = 244, kTouchSpheres = 248, kRootWord = 260;
};

ByteWriter writeThreeDo(ThreeDoModelFixture const& fixture, ThreeDoLayout* layout = nullptr);

}  // namespace zalvern::testing
