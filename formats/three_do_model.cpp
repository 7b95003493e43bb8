/*
 * Decodes the bytes of a 3DO file into a ThreeDoModel and offers two helpers that find
 * light-effect nodes and compare decor paths. parseThreeDoModel first runs parseThreeDoHeader,
 * whose checks on the magic, version and root node make its own direct reads possible. The order
 * of the later steps matters: node counts must add up to the mesh tables, node ids are then mapped
 * to indices, and materials use that map to write their index into nodes. A failed check returns a
 * Failure instead of a partial model. The one piece of state that outlives a call is the atomic
 * serial counter.
 */
#include "formats/three_do_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "formats/decode_budget.h"
#include "formats/game_text.h"
#include "formats/table_reader.h"

namespace zalvern::formats {

namespace {

constexpr uint32_t kModelMagic = 0x5833444F;  // "OD3X"
constexpr uint32_t kModelVersion = 4;

// Row sizes in bytes, which tableAt takes as the distance between rows. Field offsets used on a
// row must stay below its size: the last point of a light starts at 80 + 32 * 4 = 208 and ends at
// 220, inside the 304.
constexpr uint64_t kTextureEntrySize = 80;
constexpr uint64_t kVertexSize = 32;
constexpr uint64_t kTriangleSize = 28;
constexpr uint64_t kQuadSize = 32;
constexpr uint64_t kModelNodeSize = 140;
constexpr uint64_t kMaterialSize = 28;
constexpr uint64_t kTouchSphereSize = 16;
constexpr uint64_t kLightSize = 304;
constexpr uint64_t kCameraSize = 52;

// Offsets inside the root node.
constexpr uint64_t kRootTopNode = 180;
constexpr uint64_t kRootValue = 184;
constexpr uint64_t kRootTriangleCount = 188;
constexpr uint64_t kRootQuadCount = 192;
constexpr uint64_t kRootVertexCount = 196;
constexpr uint64_t kRootTextureCount = 208;
constexpr uint64_t kRootCameraCount = 220;
constexpr uint64_t kRootNodeCount = 224;
constexpr uint64_t kRootMaterialCount = 228;
constexpr uint64_t kRootLightCount = 240;
constexpr uint64_t kRootTouchSphereCount = 244;
constexpr uint64_t kRootTouchSpheres = 248;
constexpr uint64_t kRootWord = 260;
// The end of the texture count (208 + 4), which is as much of the root node as the header parse
// reads. Raise it if that parse starts to read a later root field.
constexpr uint64_t kRootPresent = 212;

// Atomic so that parses on different threads draw different serials. Starting at 1 leaves 0 for a
// model that was default constructed and never parsed.
std::atomic<uint64_t> nextSerial{1};

// Reads at absolute offsets that the caller has already checked.
struct At {
  // Not owned, so the bytes must outlive the reader. It points at the whole file in some uses and
  // at a single table row in others, and offsets count from whichever it is.
  uint8_t const* base;
  uint32_t u32(uint64_t offset) const { return loadU32(base + offset); }
  uint16_t u16(uint64_t offset) const { return loadU16(base + offset); }
  float f32(uint64_t offset) const { return loadF32(base + offset); }
  std::array<float, 3> triple(uint64_t offset) const {
    return {f32(offset), f32(offset + 4), f32(offset + 8)};
  }
  std::string name(uint64_t offset, std::size_t length) const { return rawField(base + offset, length); }
};

// A header word that older, shorter files leave out.
uint32_t optionalWord(Bytes bytes, uint64_t offset) {
  return extentFits(bytes.size(), offset, 4) ? loadU32(bytes.data() + offset) : 0;
}

// Fills only what the row itself holds. The first indices, the parent, child and sibling indices
// and the material keep their defaults until parseThreeDoModel has seen the whole table.
ThreeDoModel::Node readNode(At at, uint64_t o) {
  ThreeDoModel::Node node;
  node.flags = at.u32(o);
  node.secondWord = at.u32(o + 4);
  node.id = at.u32(o + 8);
  node.thirdWord = at.u32(o + 12);
  node.name = at.name(o + 16, 20);
  node.position = at.triple(o + 36);
  node.parentId = at.u32(o + 48);
  node.childId = at.u32(o + 52);
  node.siblingId = at.u32(o + 56);
  node.vertexCount = at.u32(o + 64);
  node.triangleCount = at.u32(o + 68);
  node.quadCount = at.u32(o + 72);
  for (std::size_t i = 0; i < node.values.size(); ++i) node.values[i] = at.u32(o + 76 + 4 * i);
  node.parentOffset = at.triple(o + 128);

  node.effectiveFlags = node.flags;
  if (node.flags & 0x1000) node.factor = 0.5f;
  // Tested after 0x1000 on purpose: a node with both bits ends with factor 0.7, not 0.5.
  if (node.flags & 0x20000000) {
    node.factor = 0.7f;
    // Clears 0x2000 and 0x4000 and sets 0x1000 in the copy, while flags keeps the stored word.
    // Flags of 0x20006000 give effective flags of 0x20001000.
    node.effectiveFlags = (node.flags & ~uint32_t{0x6000}) | 0x1000;
  }
  return node;
}

ThreeDoModel::Light readLight(At at, uint64_t o) {
  ThreeDoModel::Light light;
  light.kind = at.u32(o);
  light.name = at.name(o + 4, 20);
  for (std::size_t i = 0; i < light.values.size(); ++i) light.values[i] = at.f32(o + 24 + 4 * i);
  for (std::size_t i = 0; i < light.bytes.size(); ++i) light.bytes[i] = at.base[o + 44 + i];
  light.position = at.triple(o + 48);
  // The points lie 32 bytes apart, at 80, 112, 144, 176 and 208, and only the first 12 bytes of
  // each step are read.
  for (std::size_t i = 0; i < light.points.size(); ++i) light.points[i] = at.triple(o + 80 + 32 * i);

  // The difference and its length in double precision, so that large
  // coordinates cannot overflow; a zero (or non-finite) length has no
  // direction to divide out and takes the fixed one instead.
  double const dx = double{light.points[0][0]} - light.position[0];
  double const dy = double{light.points[0][1]} - light.position[1];
  double const dz = double{light.points[0][2]} - light.position[2];
  double const length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A NaN length already fails the first comparison, and an infinite one passes it and is stopped
  // by isfinite. With the position at the origin and points[0] at (3, 4, 0) the length is 5 and
  // the direction (0.6, 0.8, 0).
  if (length > 0.0 && std::isfinite(length)) {
    light.direction = {static_cast<float>(dx / length), static_cast<float>(dy / length),
                       static_cast<float>(dz / length)};
  } else {
    light.direction = kUndirectedLightDirection;
  }
  light.squares = {light.values[0] * light.values[0], light.values[1] * light.values[1]};
  return light;
}

}  // namespace

void ThreeDoModel::Light::bounds(std::array<float, 3>& min, std::array<float, 3>& max) const {
  std::array<std::array<float, 3> const*, 6> const corners{&position, &points[0], &direction,
                                                           &points[2], &points[3], &points[4]};
  // Starting from a real point rather than from zeros keeps the origin out of a box that does not
  // reach it.
  min = position;
  max = position;
  for (auto const* corner : corners) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], (*corner)[axis]);
      max[axis] = std::max(max[axis], (*corner)[axis]);
    }
  }
}

Result<std::vector<ThreeDoModel::TextureEntry>> parseThreeDoHeader(Bytes bytes) {
  uint64_t const size = bytes.size();
  At const at{bytes.data()};
  // The size test has to come first, because the magic is read straight from the buffer. The
  // checks below follow the same pattern with 8 and then 16 bytes.
  if (size < 4 || at.u32(0) != kModelMagic) return Failure{"3DO: bad file type"};
  // A file of 4 to 7 bytes has no complete version word and is reported as version 0.
  uint32_t const version = size >= 8 ? at.u32(4) : 0;
  if (size < 8 || version != kModelVersion) {
    return Failure{"3DO: bad version number (" + std::to_string(version) + ") need 4"};
  }
  if (size < 16) return Failure{"3DO: truncated header"};
  // Widened to 64 bits so that adding a root field offset cannot wrap, even for a stored offset of
  // 0xFFFFFFFF.
  uint64_t const root = at.u32(8);
  if (!extentFits(size, root, kRootPresent)) return Failure{"3DO: root node outside the file"};

  std::vector<ThreeDoModel::TextureEntry> textures;
  uint32_t const textureCount = at.u32(root + kRootTextureCount);
  // Without textures the table offset at 12 is not looked at, and the empty list counts as
  // success.
  if (textureCount != 0) {
    auto table = tableAt(bytes, at.u32(12), textureCount, kTextureEntrySize, "3DO: texture table outside the file");
    if (!table.ok()) return failureOf(table);
    TableRows const& rows = table.value();
    // Reserved only after tableAt has accepted the count, so a count too large for the file fails
    // before it can ask for memory.
    textures.reserve(textureCount);
    for (uint32_t i = 0; i < textureCount; ++i) {
      At const row{rows.row(i)};
      ThreeDoModel::TextureEntry entry;
      entry.nameA = row.name(0, 20);
      entry.nameB = row.name(20, 20);
      // One byte shorter than the other two names: it covers bytes 40 to 58, and byte 59 is not
      // read.
      entry.nameC = row.name(40, 19);
      entry.compressedSize = row.u32(60);
      entry.formatCode = row.base[72];
      entry.width = row.u16(76);
      entry.height = row.u16(78);
      std::string const prefix = "3DO: texture " + std::to_string(i);
      // Codes 1 to 8 mean palettes of 2 to 256 entries, which is as far as a one-byte palette
      // index can reach.
      if (entry.formatCode < 1 || entry.formatCode > 8) {
        return Failure{prefix + ": format code " + std::to_string(entry.formatCode) + " outside 1..8"};
      }
      if (!textureSidesValid(entry.width, entry.height)) {
        return Failure{prefix + ": invalid dimensions"};
      }
      textures.push_back(std::move(entry));
    }
  }
  return textures;
}

Result<ThreeDoModel> parseThreeDoModel(Bytes bytes) {
  auto header = parseThreeDoHeader(bytes);
  if (!header.ok()) return failureOf(header);

  uint64_t const size = bytes.size();
  At const at{bytes.data()};
  uint64_t const root = at.u32(8);
  // The header parse vouched for the first 212 bytes of the root only. The counts read below go up
  // to offset 244, so 248 bytes must be there before the unchecked reads.
  if (!extentFits(size, root, kRootTouchSpheres)) return Failure{"3DO: truncated root node"};

  ThreeDoModel model;
  model.serial = nextSerial.fetch_add(1);
  model.textures = std::move(header).value();
  model.rootValue = at.f32(root + kRootValue);
  // This word lies past the 248 bytes checked above, so a file that ends earlier keeps the default
  // 0. The touch spheres start at 248, so when there are any, these same four bytes are also the
  // radius of the first one.
  if (extentFits(size, root, kRootWord + 4)) model.rootWord = at.u32(root + kRootWord);

  uint32_t const vertexCount = at.u32(root + kRootVertexCount);
  uint32_t const triangleCount = at.u32(root + kRootTriangleCount);
  uint32_t const quadCount = at.u32(root + kRootQuadCount);
  constexpr std::string_view kMeshTablesOutside = "3DO: vertex, triangle or quad table outside the file";
  // The table offsets sit in the file header while the counts come from the root. Reading the
  // header words directly is covered by the root check: a root extent of 248 bytes that fits means
  // the file is at least that long.
  auto vertexTable = tableAt(bytes, at.u32(16), vertexCount, kVertexSize, kMeshTablesOutside);
  if (!vertexTable.ok()) return failureOf(vertexTable);
  auto triangleTable = tableAt(bytes, at.u32(20), triangleCount, kTriangleSize, kMeshTablesOutside);
  if (!triangleTable.ok()) return failureOf(triangleTable);
  auto quadTable = tableAt(bytes, at.u32(24), quadCount, kQuadSize, kMeshTablesOutside);
  if (!quadTable.ok()) return failureOf(quadTable);
  TableRows const& vertexRows = vertexTable.value();
  TableRows const& triangleRows = triangleTable.value();
  TableRows const& quadRows = quadTable.value();
  model.vertices.resize(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    // Copies the row as it stands, so the words array must be exactly kVertexSize bytes (8 words
    // of 4). Change one and the other has to follow.
    std::memcpy(model.vertices[i].words.data(), vertexRows.row(i), kVertexSize);
  }
  model.triangles.resize(triangleCount);
  for (uint32_t i = 0; i < triangleCount; ++i) {
    At const row{triangleRows.row(i)};
    auto& t = model.triangles[i];
    // Corners are copied unmasked: the first still carries its flag in bit 15, which a user must
    // strip before taking it as a vertex index.
    for (std::size_t c = 0; c < 3; ++c) t.corners[c] = row.u16(2 * c);
    std::memcpy(t.bytes.data(), row.base + 6, t.bytes.size());
    t.word = row.u32(12);
    t.values = row.triple(16);
  }
  model.quads.resize(quadCount);
  for (uint32_t i = 0; i < quadCount; ++i) {
    At const row{quadRows.row(i)};
    auto& q = model.quads[i];
    // The fourth corner shifts the later fields compared with a triangle: uv bytes start at 8, the
    // material word at 16 and the normal at 20.
    for (std::size_t c = 0; c < 4; ++c) q.corners[c] = row.u16(2 * c);
    std::memcpy(q.bytes.data(), row.base + 8, q.bytes.size());
    q.word = row.u32(16);
    q.values = row.triple(20);
  }

  uint32_t const nodeCount = at.u32(root + kRootNodeCount);
  auto nodeTable = tableAt(bytes, at.u32(28), nodeCount, kModelNodeSize, "3DO: node table outside the file");
  if (!nodeTable.ok()) return failureOf(nodeTable);
  TableRows const& nodeRows = nodeTable.value();
  model.nodes.reserve(nodeCount);
  // Running sums in 64 bits: counts read from the file cannot wrap them.
  uint64_t vertexSum = 0;
  uint64_t triangleSum = 0;
  uint64_t quadSum = 0;
  for (uint32_t i = 0; i < nodeCount; ++i) {
    ThreeDoModel::Node node = readNode(At{nodeRows.row(i)}, 0);
    // Each node takes the sums before its own counts are added. Vertex counts of 3, 0 and 5 give
    // first vertices 0, 3 and 3, and the root must then state 8 vertices.
    node.firstVertex = static_cast<uint32_t>(vertexSum);
    node.firstTriangle = static_cast<uint32_t>(triangleSum);
    node.firstQuad = static_cast<uint32_t>(quadSum);
    vertexSum += node.vertexCount;
    triangleSum += node.triangleCount;
    quadSum += node.quadCount;
    model.nodes.push_back(std::move(node));
  }
  // Once the sums equal the root's 32-bit counts, every first index above
  // was exact.
  if (vertexSum != vertexCount || triangleSum != triangleCount || quadSum != quadCount) {
    return Failure{"3DO: node counts do not cover the tables"};
  }

  // Node ids to indices, built once: links take the last node of an id, the
  // top node and the materials the first.
  std::unordered_map<uint32_t, int32_t> lastOfId;
  std::unordered_map<uint32_t, int32_t> firstOfId;
  lastOfId.reserve(nodeCount);
  firstOfId.reserve(nodeCount);
  for (uint32_t i = 0; i < nodeCount; ++i) {
    // Assignment overwrites and try_emplace does not, which is what makes one map hold the last
    // and the other the first. For ids 7, 9, 7 the id 7 maps to index 2 here and to index 0 below.
    lastOfId[model.nodes[i].id] = static_cast<int32_t>(i);
    firstOfId.try_emplace(model.nodes[i].id, static_cast<int32_t>(i));
  }
  auto lookup = [](std::unordered_map<uint32_t, int32_t> const& map, uint32_t id) {
    auto const it = map.find(id);
    return it == map.end() ? -1 : it->second;
  };
  // A separate pass, because a node may link to an id that appears later in the table.
  for (auto& node : model.nodes) {
    node.parent = lookup(lastOfId, node.parentId);
    node.child = lookup(lastOfId, node.childId);
    node.sibling = lookup(lastOfId, node.siblingId);
  }
  model.topNode = lookup(firstOfId, at.u32(root + kRootTopNode));
  // An empty node table also ends here, since no id can then be found, so a parsed model has at
  // least one node.
  if (model.topNode < 0) return Failure{"3DO: Internal Error: no top object found"};

  uint32_t const materialCount = at.u32(root + kRootMaterialCount);
  uint64_t const materialTable = optionalWord(bytes, 32);
  auto materials = tableAt(bytes, materialTable, materialCount, kMaterialSize, "3DO: material table outside the file");
  if (!materials.ok()) return failureOf(materials);
  TableRows const& materialRows = materials.value();
  model.materials.reserve(materialCount);
  // Node-id lists may overlap; what they copy out is bounded by the file.
  DecodeBudget budget(size);
  for (uint32_t m = 0; m < materialCount; ++m) {
    At const row{materialRows.row(m)};
    ThreeDoModel::Material material;
    material.name = row.name(0, 20);
    uint32_t const idCount = row.u32(24);
    // The id list offset counts from the start of the material table, not of the file. The sum is
    // made in 64 bits and cannot wrap.
    auto ids = tableAt(bytes, materialTable + row.u32(20), idCount, 4, "3DO: material ids outside the file");
    if (!ids.ok()) return failureOf(ids);
    // Charged before the ids are reserved. Ten materials that share one list of 1,000 ids ask for
    // 40,000 bytes in total, although the file stores only 4,000.
    if (!budget.take(uint64_t{4} * idCount)) {
      return Failure{"3DO: material " + std::to_string(m) + " decodes to more than " + std::to_string(budget.limit()) +
                     " bytes"};
    }
    TableRows const& idRows = ids.value();
    material.nodeIds.reserve(idCount);
    for (uint32_t k = 0; k < idCount; ++k) {
      uint32_t const id = loadU32(idRows.row(k));
      material.nodeIds.push_back(id);
      int32_t const node = lookup(firstOfId, id);
      // When several materials list a node, the last one in the table wins. Where nodes share an
      // id, only the first of them gets the material; an id without a node stays in nodeIds and
      // has no other effect.
      if (node >= 0) model.nodes[static_cast<std::size_t>(node)].material = static_cast<int32_t>(m);
    }
    model.materials.push_back(std::move(material));
  }

  uint32_t const sphereCount = at.u32(root + kRootTouchSphereCount);
  // Unlike the other tables this one has no stored offset: its rows follow the root fields
  // directly.
  auto spheres = tableAt(bytes, root + kRootTouchSpheres, sphereCount, kTouchSphereSize,
                         "3DO: touch spheres outside the file");
  if (!spheres.ok()) return failureOf(spheres);
  TableRows const& sphereRows = spheres.value();
  model.touchSpheres.resize(sphereCount);
  for (uint32_t i = 0; i < sphereCount; ++i) {
    std::memcpy(model.touchSpheres[i].words.data(), sphereRows.row(i), kTouchSphereSize);
  }

  model.lightCount = at.u32(root + kRootLightCount);
  auto lights = tableAt(bytes, optionalWord(bytes, 40), model.lightCount, kLightSize,
                        "3DO: light table outside the file");
  if (!lights.ok()) return failureOf(lights);
  // The row pointer serves as the base here, so readLight is given offset 0.
  lights.value().readInto(model.lights, [](uint8_t const* row) { return readLight(At{row}, 0); });

  uint32_t const cameraCount = at.u32(root + kRootCameraCount);
  auto cameras = tableAt(bytes, optionalWord(bytes, 36), cameraCount, kCameraSize,
                         "3DO: camera table outside the file");
  if (!cameras.ok()) return failureOf(cameras);
  cameras.value().readInto(model.cameras, [](uint8_t const* p) {
    At const row{p};
    ThreeDoModel::Camera camera;
    camera.name = row.name(0, 16);
    // Nine floats from 16 to 51 fill the rest of the 52-byte row.
    for (std::size_t k = 0; k < camera.values.size(); ++k) camera.values[k] = row.f32(16 + 4 * k);
    return camera;
  });
  return model;
}

std::vector<int32_t> findLightEffectNodes(ThreeDoModel const& model) {
  static constexpr std::array<std::string_view, 10> kNames{
      "eclair c01", "eclair c02", "eclair c03", "cent ext", "cent int",
      "cent med",   "lum fx1",    "lum fx2",    "lum fx3",  "lum ext"};
  auto isLightEffectName = [](std::string_view name) {
    for (auto const base : kNames) {
      if (name == base) return true;
      // Also accepts a listed name with a single 0 appended: "lum fx10" matches through "lum fx1",
      // while "lum fx11" and "lum fx100" do not. The comparison is case-sensitive.
      if (name.size() == base.size() + 1 && name.starts_with(base) && name.back() == '0') return true;
    }
    return false;
  };
  std::vector<int32_t> found;
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    if (isLightEffectName(model.nodes[i].name)) found.push_back(static_cast<int32_t>(i));
  }
  return found;
}

bool isLightEffectDecor(std::string_view path, std::string_view decorPath) {
  constexpr std::size_t kLength = 25;
  // With both lengths fixed, the loop can index the two views together. Equal paths of another
  // length still give false.
  if (path.size() != kLength || decorPath.size() != kLength) return false;
  // Folds a to z by hand, so the result does not depend on the locale. Other characters must match
  // exactly, and a slash does not equal a backslash.
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < kLength; ++i) {
    if (fold(path[i]) != fold(decorPath[i])) return false;
  }
  return true;
}

}  // namespace zalvern::formats
