/*
 * Feeds small scenes through the raster list and checks what comes out at each stage. A submitted
 * tree, instance, sprite or shadow mesh goes through tests such as distance, facing, near plane
 * and screen edges; what is left becomes triangles, each filed under a key made of a page and
 * state bits. Building the draw list then turns the keys into buckets of screen vertices. The
 * counts in the stats tell at which stage something was dropped, which is why many tests check
 * them beside the triangles themselves.
 */
#include "render/scene_raster_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/render/bucket_fixture.h"
#include "tests/render/raster_fixture.h"

namespace zalvern::render {
namespace {

using namespace testing;

// The page that pageFive() gives material 0. It fills the low bits of a key, below the state bits.
constexpr uint32_t kPage = 5;

// The environment goes in when the list is made, so a test that needs a triangle limit, colour
// limits or lights fills it in before this call.
SceneRasterList listFor(RasterEnvironment environment = {}) { return SceneRasterList(testView(), environment); }

// The quad counts as one tested face but splits into two triangles, hence 2 faces and 3 triangles.
// Triangles are numbered in the order they were added, while a key lists them newest first. The
// last argument of submitTree names a root to leave out; -1 leaves out none.
TEST(SceneRasterList, ATriangleAndAQuadOnOneNode) {
  TreeScene scene({triangleAndQuad()});
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, pageFive(), -1);
  auto const& s = list.stats();
  EXPECT_EQ(s.objectsTested, 1u);
  EXPECT_EQ(s.objectsDrawn, 1u);
  EXPECT_EQ(s.nodesDrawn, 1u);
  EXPECT_EQ(s.facesTested, 2u);
  EXPECT_EQ(s.triangles, 3u);
  ASSERT_EQ(list.roots().size(), 1u);
  EXPECT_EQ(list.roots()[0].drawn, 1);
  uint32_t const key = kPage | SceneRasterList::kKeyNoFog;
  EXPECT_EQ(list.usedKeys(), (std::vector<uint32_t>{key}));
  EXPECT_EQ(list.trianglesOfKey(key), (std::vector<int32_t>{2, 1, 0}));
  RasterVertex const& a = list.triangles()[0].vertices[0];
  // Corner (-1, -1) at z 10 lands 320 / 10 = 32 pixels left of and above the centre, so y is not
  // flipped on the way to the screen.
  EXPECT_FLOAT_EQ(a.screenX, 320 - 32);
  EXPECT_FLOAT_EQ(a.screenY, 240 - 32);
  EXPECT_FLOAT_EQ(a.inverseZ, 0.1f);
  EXPECT_EQ(list.triangles()[0].sourceNode, 0);
  // The quad's uv bytes / 256.
  EXPECT_FLOAT_EQ(list.triangles()[1].vertices[1].u, 0.25f);

  auto const buckets = list.buildDrawList(testView(), DrawListSettings{});
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].key, key);
  // Three triangles with three vertices each; corners shared by the quad's halves are stored
  // twice.
  ASSERT_EQ(buckets[0].vertices.size(), 9u);
  // Newest first: the quad's second half, its first half, then the triangle.
  EXPECT_FLOAT_EQ(buckets[0].vertices[0].x, 384);
  EXPECT_FLOAT_EQ(buckets[0].vertices[4].x, 384);
  EXPECT_FLOAT_EQ(buckets[0].vertices[5].y, 272);
  EXPECT_FLOAT_EQ(buckets[0].vertices[6].x, 288);
}

// Material 0 maps to page 9 and material 1 to page 3. The page 9 triangle is added first, yet its
// bucket comes second because buckets follow the key. Triangle 0 is the one on page 9, 1 is the
// second triangle, and 2 and 3 are the quad's halves.
TEST(SceneRasterList, BucketsInKeyOrderEachNewestFirst) {
  NodeSpec spec = triangleAndQuad();
  spec.triangles.push_back(triangle(0, 1, 2, 1));
  spec.quads[0].word = 1;
  TreeScene scene({spec});
  static uint16_t const pages[] = {9, 3};
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, [](ThreeDoModel const&) {
    ModelMaterials m;
    m.pages = pages;
    m.pageCount = 2;
    return m;
  }, -1);
  auto const buckets = list.buildDrawList(testView(), DrawListSettings{});
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0].key, 3u | 0x80);
  EXPECT_EQ(buckets[1].key, 9u | 0x80);
  ASSERT_EQ(buckets[0].vertices.size(), 9u);
  ASSERT_EQ(buckets[1].vertices.size(), 3u);
  EXPECT_FLOAT_EQ(buckets[0].vertices[0].x, 384);  // the quad, added after the second triangle
  EXPECT_FLOAT_EQ(buckets[0].vertices[6].x, 288);
  EXPECT_EQ(list.trianglesOfKey(3 | 0x80), (std::vector<int32_t>{3, 2, 1}));
}

// Cutting off one corner leaves a four-sided shape, so two triangles; cutting off two corners
// leaves one smaller triangle. A face wholly behind the plane is dropped without counting as
// clipped.
TEST(SceneRasterList, NearClipping) {
  struct Case {
    const char* name;
    std::array<float, 3> z;
    uint64_t triangles;
    uint64_t nearClipped;
  } const cases[] = {
      {"none behind", {10, 10, 10}, 1, 0},
      {"one behind", {1, 10, 10}, 2, 1},
      {"two behind", {1, 1, 10}, 1, 1},
      {"all behind", {1, 1, 1}, 0, 0},
  };
  for (auto const& c : cases) {
    NodeSpec spec;
    spec.vertices = {vertex(-1, -1, c.z[0], 0x000000), vertex(0, 1, c.z[1], 0xC8C8C8),
                     vertex(1, -1, c.z[2], 0xC8C8C8)};
    spec.triangles = {triangle(0, 1, 2)};
    // With the tree at the origin a vertex's model z is its view z, so the cases can state depths
    // directly.
    TreeScene scene({spec}, {0, 0, 0});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    EXPECT_EQ(list.stats().triangles, c.triangles) << c.name;
    EXPECT_EQ(list.stats().nearClipped, c.nearClipped) << c.name;
    for (auto const& t : list.triangles()) {
      for (auto const& v : t.vertices) {
        EXPECT_GE(v.viewZ, 2.0f) << c.name;
        // Cut corners lie exactly at near and no corner of the cases does, so this comparison
        // picks out the new ones. Their base colour is 0 even on an edge between two 0xC8C8C8
        // corners, as in the case with two behind, so it is not interpolated like the colour.
        if (v.viewZ == 2.0f) {
          EXPECT_FLOAT_EQ(v.inverseZ, 0.5f) << c.name;
          EXPECT_EQ(v.baseColour, 0u) << c.name;
        }
      }
    }
  }
}

TEST(SceneRasterList, ClippedVertexInterpolates) {
  NodeSpec spec;
  spec.vertices = {vertex(-1, -1, 0, 0x000000), vertex(0, 1, 4, 0xC8C8C8), vertex(1, -1, 4, 0xC8C8C8)};
  spec.triangles = {triangle(0, 1, 2)};
  TreeScene scene({spec}, {0, 0, 0});
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, pageFive(), -1);
  ASSERT_EQ(list.triangles().size(), 2u);
  // Halfway from z 4 to z 0 the edge meets the near plane at z 2.
  RasterVertex const& e = list.triangles()[0].vertices[2];
  EXPECT_FLOAT_EQ(e.viewZ, 2.0f);
  // Each channel is halfway between 200 and 0: 100, or 0x64.
  EXPECT_EQ(e.colour, 0x646464u);
  // At z 2 one unit covers 320 / 2 = 160 pixels.
  EXPECT_FLOAT_EQ(e.screenX, e.viewX * 160.0f + 320.0f);
}

// The faces are counted as tested even where nothing is drawn, so it is the face's screen test
// that drops them and not the object's. In the last case the corners land at x -32, 0 and 32, and
// one corner inside is enough to keep the triangle.
TEST(SceneRasterList, ScreenCull) {
  struct Case {
    const char* name;
    std::array<float, 3> position;
    uint64_t triangles;
  } const cases[] = {
      {"left", {-100, 0, 10}, 0},  {"right", {100, 0, 10}, 0}, {"above", {0, -100, 10}, 0},
      {"below", {0, 100, 10}, 0},  {"one vertex on the screen", {-10, 0, 10}, 1},
  };
  for (auto const& c : cases) {
    NodeSpec spec = triangleAndQuad();
    spec.quads.clear();
    TreeScene scene({spec}, c.position);
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    EXPECT_EQ(list.stats().triangles, c.triangles) << c.name;
    EXPECT_EQ(list.stats().facesTested, 1u) << c.name;
  }
}

// The order of the corners on the screen decides which way a face looks, and both faces here run
// backwards. For a double-sided face the list exchanges the ends: (0, 2, 1) becomes (1, 2, 0),
// which runs the same way round as the front-facing (0, 1, 2).
TEST(SceneRasterList, BackFacesAndDoubleSidedFaces) {
  for (uint32_t flags : {0u, SceneRasterList::kFlagDoubleSided}) {
    NodeSpec spec = triangleAndQuad(flags);
    spec.triangles = {triangle(0, 2, 1)};
    spec.quads = {quad(6, 5, 4, 3)};
    TreeScene scene({spec});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    if (flags == 0) {
      EXPECT_EQ(list.stats().triangles, 0u);
      continue;
    }
    ASSERT_EQ(list.stats().triangles, 3u);
    // The triangle's first and third corners are exchanged: (1, 2, 0).
    auto const& t = list.triangles()[0].vertices;
    EXPECT_FLOAT_EQ(t[0].screenX, 320);
    EXPECT_FLOAT_EQ(t[2].screenX, 288);
  }
}

// Flags 0x800 and 0x8000 share the bit 0x400, and 0x4000000 gives 0x40 only together with a second
// layer. 0x20000000, which makes a shadow face double-sided further down, leaves the key alone.
// The page is not part of this value.
TEST(SceneRasterList, MaterialKeyBits) {
  struct Case {
    uint32_t flags;
    bool secondLayer;
    uint32_t key;
  } const cases[] = {
      {0x2000, false, 0x100},   {0x4000, false, 0x200},    {0x800, false, 0x400},
      {0x8000, false, 0x400},   {0x10000, false, 0x800},   {0x1000, false, 0x2000},
      {0x4000000, true, 0x40},  {0x4000000, false, 0},     {0x20000000, false, 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(SceneRasterList::materialKey(c.flags, c.secondLayer), c.key) << std::hex << c.flags;
  }
}

// Bit 0x80 marks a triangle in front of the fog and 0x1000 one beyond its end; inside the band
// neither is set. Flag 0x10000 puts 0x800 in place of 0x1000, and 0x20000 lets a face live on past
// far.
TEST(SceneRasterList, FogBits) {
  struct Case {
    const char* name;
    float z;
    uint32_t flags;
    uint32_t key;
  } const cases[] = {
      {"nearer than fog start", 10, 0, kPage | 0x80},
      {"inside the fog band", 500, 0, kPage},
      {"beyond fog end", 950, 0, kPage | 0x1000},
      {"beyond fog end at half depth", 950, 0x10000, kPage | 0x800},
      {"beyond far without far culling", 1100, 0x20000, kPage | 0x1000},
  };
  for (auto const& c : cases) {
    NodeSpec spec = triangleAndQuad(c.flags);
    // Large enough to stay on the screen at every distance.
    for (auto& v : spec.vertices) {
      for (int k = 0; k < 2; ++k) {
        // At z 10 the enlarged triangle has no corner on the screen, but its corners are not all
        // past the same edge, so it is kept. The quad begins at x 320 + 200 x 32 = 6720 and is
        // culled, which leaves the triangle to supply the key.
        float value = std::bit_cast<float>(v.words[static_cast<std::size_t>(k)]) * 100.0f;
        v.words[static_cast<std::size_t>(k)] = std::bit_cast<uint32_t>(value);
      }
    }
    TreeScene scene({spec}, {0, 0, c.z});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    EXPECT_EQ(list.usedKeys(), (std::vector<uint32_t>{c.key})) << c.name;
  }
}

// The default radius of 100000 carries the object through its own distance test, so both faces are
// tested and then dropped one by one for their depth of 1100.
TEST(SceneRasterList, BeyondFarIsDroppedUnlessFarCullingIsOff) {
  NodeSpec spec = triangleAndQuad();
  TreeScene scene({spec}, {0, 0, 1100});
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, pageFive(), -1);
  EXPECT_EQ(list.stats().facesTested, 2u);
  EXPECT_EQ(list.stats().triangles, 0u);
}

// A quad is added whole or not at all: with a limit of 2 the triangle takes one place and the one
// left is too few for the quad's two halves. A limit of 0 means no triangles, not an unlimited
// number.
TEST(SceneRasterList, TriangleCap) {
  struct Case {
    uint64_t limit;
    uint64_t triangles;
  } const cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}};
  for (auto const& c : cases) {
    TreeScene scene({triangleAndQuad()});
    RasterEnvironment environment;
    environment.triangleLimit = c.limit;
    SceneRasterList list = listFor(environment);
    list.submitTree(scene.tree, 0, pageFive(), -1);
    EXPECT_EQ(list.stats().triangles, c.triangles) << c.limit;
    EXPECT_EQ(list.triangles().size(), c.triangles) << c.limit;
  }
}

// A root is drawn only while its near side, z less the radius, is strictly before far: 1005 - 5 =
// 1000 fails and 1004.9 - 5 = 999.9 passes.
TEST(SceneRasterList, DistanceTestOfRoots) {
  for (float z : {1005.0f, 1004.9f}) {
    NodeSpec spec = triangleAndQuad();
    spec.radius = 5;
    TreeScene scene({spec}, {0, 0, z});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    EXPECT_EQ(list.stats().objectsDrawn, z < 1005.0f ? 1u : 0u) << z;
  }
}

// Two roots: level 0 (a triangle) and level 1 (a quad).
struct LodScene {
  // The spec builders are static because they run before the scene member exists. Both keep all
  // seven vertices, so the quad's corners 3 to 6 stay valid when the triangle is removed.
  LodScene() : scene({lod0(), lod1()}) {}
  static NodeSpec lod0() {
    NodeSpec spec = triangleAndQuad();
    spec.quads.clear();
    return spec;
  }
  static NodeSpec lod1() {
    NodeSpec spec = triangleAndQuad();
    spec.triangles.clear();
    return spec;
  }
  TreeScene scene;
};

// Each entry pairs a node with the distance up to which it serves. Depth 50 is within the first
// entry's 100, depth 200 goes on to the second, and a scale of 0 brings every distance down to 0.
// Node 99 is not in the tree, so the instance is refused.
TEST(SceneRasterList, LevelsOfDetail) {
  struct Case {
    const char* name;
    float z;
    float scale;
    int32_t bias;
    int32_t secondNode;
    bool drawn;
    int32_t drawnNode;
  } const cases[] = {
      {"near: level 0", 50, 1, 2, 1, true, 0},
      {"far: level 1", 200, 1, 2, 1, true, 1},
      {"scale 0 keeps the finest level", 200, 0, 2, 1, true, 0},
      {"bias 0 starts at level 1", 50, 1, 0, 1, true, 1},
      {"an invalid level node is not drawn", 200, 1, 2, 99, false, -1},
  };
  for (auto const& c : cases) {
    // Each case needs a new tree, because submitInstance writes the instance's position into the
    // node it picks, as the last check of the loop shows.
    LodScene lod;
    SceneRasterList::LodEntry const lods[] = {{0, 100}, {c.secondNode, 1000}};
    SceneRasterList::ObjectInstance instance;
    instance.tree = &lod.scene.tree;
    instance.root = 0;
    instance.lods = lods;
    instance.lodCount = 2;
    instance.position = {0, 0, c.z};
    instance.lodScale = c.scale;
    instance.lodBias = c.bias;
    SceneRasterList list = listFor();
    EXPECT_EQ(list.submitInstance(instance, pageFive()), c.drawn) << c.name;
    if (!c.drawn) {
      EXPECT_TRUE(list.triangles().empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(list.triangles().empty()) << c.name;
    EXPECT_EQ(list.triangles()[0].sourceNode, c.drawnNode) << c.name;
    EXPECT_EQ(lod.scene.tree.node(c.drawnNode).position[2], c.z) << c.name;
  }
}

TEST(SceneRasterList, InstanceTestsAndRotation) {
  NodeSpec spec = triangleAndQuad();
  spec.radius = 5;
  TreeScene scene({spec});
  std::array<float, 9> const turn{-1, 0, 0, 0, 1, 0, 0, 0, -1};  // half a turn about y
  SceneRasterList::ObjectInstance instance;
  instance.tree = &scene.tree;
  instance.root = 0;
  instance.position = {0, 0, 20};
  instance.rotation = &turn;
  instance.lit = 0;
  SceneRasterList list = listFor();
  // True means that the object passed its own tests, not that a face was visible: no triangle
  // comes out of this call.
  EXPECT_TRUE(list.submitInstance(instance, pageFive()));
  EXPECT_TRUE(scene.tree.node(0).extraRotationSet);
  // Turned, the faces show their backs.
  EXPECT_EQ(list.stats().triangles, 0u);
  // This instance lies further behind the camera than its radius of 5, so it is tested and
  // rejected. The root 7 and the null tree that follow are refused before the test, which is why
  // objectsTested stops at 2.
  instance.position = {0, 0, -50};
  EXPECT_FALSE(list.submitInstance(instance, pageFive()));
  instance.root = 7;
  EXPECT_FALSE(list.submitInstance(instance, pageFive()));
  instance.tree = nullptr;
  EXPECT_FALSE(list.submitInstance(instance, pageFive()));
  EXPECT_EQ(list.stats().objectsTested, 2u);
  EXPECT_EQ(list.stats().objectsDrawn, 1u);
}

// The frame number picks the quad of that index in the sheet, so with one quad only frame 0
// exists; 0xFFFF stands for no frame. A sprite exactly at far, z 1000, is already dropped. Blend
// types add their bits to the fog bit 0x80, and type 8 gives the same bits as type 1.
TEST(SceneRasterList, Sprites) {
  NodeSpec sheetNode;
  sheetNode.vertices = {vertex(0, 0, 0), vertex(4, 0, 0), vertex(4, 2, 0), vertex(0, 2, 0)};
  sheetNode.quads = {quad(0, 1, 2, 3)};
  auto const sheet = buildModel({sheetNode});
  struct Case {
    const char* name;
    uint16_t frame;
    float z;
    uint16_t blend;
    uint32_t keyBits;
    uint64_t triangles;
  } const cases[] = {
      {"opaque", 0, 50, 0, 0x80, 2},          {"blend 1", 0, 50, 1, 0x480, 2},
      {"blend 2", 0, 50, 2, 0x2080, 2},       {"blend 3", 0, 50, 3, 0x2480, 2},
      {"blend 4", 0, 50, 4, 0x2180, 2},       {"blend 5", 0, 50, 5, 0x2580, 2},
      {"blend 6", 0, 50, 6, 0x2280, 2},       {"blend 7", 0, 50, 7, 0x2680, 2},
      {"blend 8", 0, 50, 8, 0x480, 2},        {"beyond fog end", 0, 950, 0, 0x1000, 2},
      {"behind the near plane", 0, 1, 0, 0, 0}, {"beyond far", 0, 1000, 0, 0, 0},
      {"no frame", 0xFFFF, 50, 0, 0, 0},      {"frame outside the sheet", 3, 50, 0, 0, 0},
  };
  for (auto const& c : cases) {
    RasterSprite sprite;
    sprite.position = {0, 0, c.z};
    sprite.frame = c.frame;
    sprite.sheet = sheet.get();
    sprite.blendType = c.blend;
    sprite.alpha = 0.5f;
    sprite.colour = 0x123456;
    SceneRasterList list = listFor();
    list.submitSprites(std::span<RasterSprite const>(&sprite, 1), pageFive());
    ASSERT_EQ(list.stats().triangles, c.triangles) << c.name;
    if (c.triangles == 0) continue;
    RasterTriangle const& t = list.triangles()[0];
    EXPECT_EQ(t.key, kPage | c.keyBits) << c.name;
    // 0.5 x 255 = 127.5 is cut to 127.
    EXPECT_EQ(t.alpha, 127) << c.name;
    // The sprite's own colour is used, not the 0x808080 of the sheet's vertices.
    EXPECT_EQ(t.vertices[0].colour, 0x123456u) << c.name;
  }
  // At z 50 the frame is 4 x 2 units: 25.6 x 12.8 pixels around the centre.
  RasterSprite sprite;
  sprite.position = {0, 0, 50};
  sprite.frame = 0;
  sprite.sheet = sheet.get();
  SceneRasterList list = listFor();
  list.submitSprites(std::span<RasterSprite const>(&sprite, 1), pageFive());
  ASSERT_EQ(list.triangles().size(), 2u);
  RasterVertex const& corner = list.triangles()[0].vertices[0];
  // One unit covers 320 / 50 = 6.4 pixels, so half the width of 4 units is 12.8 pixels and half
  // the height of 2 units is 6.4.
  EXPECT_FLOAT_EQ(corner.screenX, 320 + 12.8f);
  EXPECT_FLOAT_EQ(corner.screenY, 240 - 6.4f);
  EXPECT_FLOAT_EQ(corner.v, 0.0f);
  EXPECT_FLOAT_EQ(list.triangles()[0].vertices[1].u, 0.25f);
}

// A shadow mesh brings its own points, so there is no node to place and the depth of 10 is written
// into the points. A triangle that names point 9 of three is counted as tested or not, but in
// either case gives no output.
TEST(SceneRasterList, ShadowMesh) {
  auto const shadowModel = buildModel({triangleAndQuad()});
  struct Case {
    const char* name;
    std::array<uint16_t, 3> corners;
    uint32_t flags;
    uint64_t triangles;
  } const cases[] = {
      {"facing", {0, 1, 2}, 0, 1},
      {"back face", {0, 2, 1}, 0, 0},
      {"back face, double-sided", {0, 2, 1}, 0x20000000, 1},
      {"a point outside the mesh", {0, 1, 9}, 0, 0},
  };
  for (auto const& c : cases) {
    CharacterShadows::Mesh mesh;
    mesh.points = {{-1, -1, 10}, {0, 1, 10}, {1, -1, 10}};
    CharacterShadows::Triangle triangle;
    triangle.points = c.corners;
    // Colours and uvs belong to the triangle's corner slots, not to the mesh points. When a
    // double-sided back face is turned round, slot 2 comes first and brings its 0x333333 and (0,
    // 128), so v is 128 / 256 = 0.5.
    triangle.uvs = {{{0, 0}, {128, 0}, {0, 128}}};
    triangle.colours = {0x111111, 0x222222, 0x333333};
    triangle.model = shadowModel.get();
    triangle.material = 0;
    triangle.flags = c.flags;
    mesh.triangles = {triangle};
    SceneRasterList list = listFor();
    list.submitShadowMesh(mesh, pageFive());
    ASSERT_EQ(list.stats().triangles, c.triangles) << c.name;
    if (c.triangles == 0) continue;
    RasterTriangle const& t = list.triangles()[0];
    EXPECT_EQ(t.key, kPage | 0x80) << c.name;
    // The test sets no alpha; the list gives these triangles 127, about half of 255.
    EXPECT_EQ(t.alpha, 127) << c.name;
    if (c.flags != 0) {
      // Corners 0 and 2 exchanged with their colours and uvs.
      EXPECT_EQ(t.vertices[0].colour, 0x333333u) << c.name;
      EXPECT_FLOAT_EQ(t.vertices[0].u, 0.0f) << c.name;
      EXPECT_FLOAT_EQ(t.vertices[0].v, 0.5f) << c.name;
    } else {
      EXPECT_EQ(t.vertices[0].colour, 0x111111u) << c.name;
      EXPECT_EQ(t.vertices[1].baseColour, 0x222222u) << c.name;
    }
  }
  CharacterShadows::Mesh empty;
  SceneRasterList list = listFor();
  list.submitShadowMesh(empty, pageFive());
  EXPECT_EQ(list.stats().facesTested, 0u);
}

// A shadow's texture bytes are its model's own; the raster list moves them by
// as much as the materials moved the quad's (to where its texture landed in
// its page, wrapping at 256), also when the triangle reaches behind the near
// plane. Without a quad or moved bytes they stay.
TEST(SceneRasterList, ShadowMeshUvsFollowTheirTexturesPlace) {
  auto const shadowModel = buildModel({triangleAndQuad()});
  // The quad's own bytes are (0, 0), (64, 0), (64, 64), (0, 64); its texture
  // landed 192 texels right and 64 down in page 5.
  static uint16_t const pages[] = {5};
  // Corner 0 gives the shift, (192 - 0, 64 - 0). Corner 1 has the same shift once wrapped: 64 +
  // 192 = 256 becomes 0. The array is static because the returned record only points to it.
  static uint8_t const movedQuad[] = {192, 64, 0, 64, 0, 128, 192, 128};
  MaterialsProvider const moved = [](ThreeDoModel const&) {
    ModelMaterials m;
    m.pages = pages;
    m.pageCount = 1;
    m.quadUvs = movedQuad;
    m.quadUvCount = 1;
    return m;
  };
  using Uv = std::array<float, 2>;
  // The triangle's bytes: (32, 16), (64, 0), (32, 32); moved: (224, 80),
  // (0, 64) after the wrap, (224, 96).
  std::array<Uv, 2> const own{Uv{64 / 256.0f, 0.0f}, Uv{32 / 256.0f, 32 / 256.0f}};
  std::array<Uv, 2> const shifted{Uv{0.0f, 64 / 256.0f}, Uv{224 / 256.0f, 96 / 256.0f}};
  struct Case {
    const char* name;
    int32_t face;
    MaterialsProvider materials;
    float firstZ;
    std::array<Uv, 2> const& uvs;  // of the two corners in front of the near plane
  } const cases[] = {
      {"moved", 0, moved, 10, shifted},
      {"moved, near-clipped", 0, moved, 0, shifted},
      {"no moved bytes", 0, pageFive(), 10, own},
      {"no face", -1, moved, 10, own},
      {"a face outside the model", 1, moved, 10, own},
  };
  for (auto const& c : cases) {
    CharacterShadows::Mesh mesh;
    // A first z of 0 puts that corner behind the near plane, where it is cut away together with
    // its uv. The two corners at z 10 survive in every case, so the expected uvs are theirs.
    mesh.points = {{-1, -1, c.firstZ}, {0, 1, 10}, {1, -1, 10}};
    CharacterShadows::Triangle triangle;
    triangle.points = {0, 1, 2};
    triangle.uvs = {{{32, 16}, {64, 0}, {32, 32}}};
    triangle.model = shadowModel.get();
    triangle.material = 0;
    triangle.face = c.face;
    mesh.triangles = {triangle};
    SceneRasterList list = listFor();
    list.submitShadowMesh(mesh, c.materials);
    ASSERT_FALSE(list.triangles().empty()) << c.name;
    for (Uv const& uv : c.uvs) {
      // Clipping can change the number and order of the triangles, so each uv is looked for among
      // all corners. The search ends at the first match, so the page check inside it covers the
      // triangles up to that point.
      bool const found = std::any_of(list.triangles().begin(), list.triangles().end(), [&](RasterTriangle const& t) {
        EXPECT_EQ(t.key & 0x3F, kPage) << c.name;
        return std::any_of(t.vertices.begin(), t.vertices.end(), [&](RasterVertex const& v) {
          return std::abs(v.u - uv[0]) < 1e-6f && std::abs(v.v - uv[1]) < 1e-6f;
        });
      });
      EXPECT_TRUE(found) << c.name << ": uv " << uv[0] * 256 << ", " << uv[1] * 256;
    }
  }
}

// The root keeps only its triangle and the child only its quad, so the count tells who was drawn:
// 1 + 2 = 3 for both and 2 for the child alone. Flag 0x2 takes out the root's own faces, while
// 0x40 takes the child with it.
TEST(SceneRasterList, HiddenAndSuppressedRoots) {
  NodeSpec child = triangleAndQuad();
  child.parent = 0;
  child.triangles.clear();
  struct Case {
    const char* name;
    uint32_t rootFlags;
    uint8_t drawn;
    uint64_t objectsDrawn;
    uint64_t triangles;
  } const cases[] = {
      {"plain", 0, 1, 1, 3},
      {"hidden root: its child is drawn", 0x2, 1, 1, 2},
      {"suppressed root: recorded, not drawn", 0x40, 0, 0, 0},
  };
  for (auto const& c : cases) {
    NodeSpec root = triangleAndQuad(c.rootFlags);
    root.quads.clear();
    TreeScene scene({root, child});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    ASSERT_EQ(list.roots().size(), 1u) << c.name;
    EXPECT_EQ(list.roots()[0].drawn, c.drawn) << c.name;
    EXPECT_EQ(list.stats().objectsDrawn, c.objectsDrawn) << c.name;
    EXPECT_EQ(list.stats().triangles, c.triangles) << c.name;
  }
  TreeScene scene({triangleAndQuad()});
  SceneRasterList list = listFor();
  // Naming root 0 as the one to leave out still records it, as not drawn, but skips the object
  // test altogether.
  list.submitTree(scene.tree, 0, pageFive(), 0);
  ASSERT_EQ(list.roots().size(), 1u);
  EXPECT_EQ(list.roots()[0].drawn, 0);
  EXPECT_EQ(list.stats().objectsTested, 0u);
}

// A corner with bit 0x8000 set means a lent vertex, and the lower bits are its index at the
// lender. So 0x8000, 0, 0x8002 are the parent's vertex 0, the child's vertex 0 and the parent's
// vertex 2, which together repeat the shape of the parent's front-facing triangle.
TEST(SceneRasterList, LentVertices) {
  // The child draws a triangle from two of its parent's vertices and one of its own.
  NodeSpec parent = triangleAndQuad();
  NodeSpec child;
  child.parent = 0;
  child.flags = SceneRasterList::kFlagFollowsLender;
  child.vertices = {vertex(0, 1, 0)};
  child.triangles = {triangle(0x8000, 0, 0x8002)};
  struct Case {
    const char* name;
    uint32_t parentFlags;
    uint64_t childTriangles;
  } const cases[] = {
      {"drawn lender", 0, 1},
      {"a lender not drawn: the root's parent lends nothing", SceneRasterList::kFlagNotDrawn, 0},
  };
  for (auto const& c : cases) {
    parent.flags = c.parentFlags;
    TreeScene scene({parent, child});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    uint64_t fromChild = 0;
    // A drawn parent adds three triangles of its own, so only those that name node 1 as their
    // source are counted.
    for (auto const& t : list.triangles()) fromChild += t.sourceNode == 1 ? 1 : 0;
    EXPECT_EQ(fromChild, c.childTriangles) << c.name;
  }
  // A root lends nothing to itself: references to lent vertices drop the face.
  NodeSpec root = triangleAndQuad();
  root.triangles = {triangle(0x8000, 1, 2)};
  root.quads.clear();
  TreeScene scene({root});
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, pageFive(), -1);
  EXPECT_EQ(list.stats().facesTested, 1u);
  EXPECT_EQ(list.stats().triangles, 0u);
}

// The limits compare a colour as one number and not channel by channel. 0x3FFFFF is below 0x404040
// and so becomes 0x404040, whereas clamping each channel would give 0x40C0C0.
TEST(SceneRasterList, VertexColoursClampAsWholeWords) {
  NodeSpec spec = triangleAndQuad();
  spec.quads.clear();
  spec.vertices[0] = vertex(-1, -1, 0, 0x3FFFFF);
  spec.vertices[1] = vertex(0, 1, 0, 0xFFFFFF);
  spec.vertices[2] = vertex(1, -1, 0, 0x505050);
  TreeScene scene({spec});
  RasterEnvironment environment;
  environment.minColour = 0x404040;
  environment.maxColour = 0xC0C0C0;
  SceneRasterList list = listFor(environment);
  list.submitTree(scene.tree, 0, pageFive(), -1);
  ASSERT_EQ(list.triangles().size(), 1u);
  EXPECT_EQ(list.triangles()[0].vertices[0].colour, 0x404040u);
  EXPECT_EQ(list.triangles()[0].vertices[1].colour, 0xC0C0C0u);
  EXPECT_EQ(list.triangles()[0].vertices[2].colour, 0x505050u);
}

TEST(SceneRasterList, UntexturedModelsUseTheWhitePage) {
  TreeScene scene({triangleAndQuad()});
  SceneRasterList list = listFor();
  list.submitTree(scene.tree, 0, [](ThreeDoModel const&) { return ModelMaterials{}; }, -1);
  EXPECT_EQ(list.usedKeys(), (std::vector<uint32_t>{kWhitePage | 0x80}));

  // A face without a material in a textured model is white too; one whose
  // material is beyond the table takes the index as its page.
  NodeSpec spec = triangleAndQuad();
  spec.triangles[0].word = 0xFFFFFFFF;
  spec.quads[0].word = 9;
  TreeScene mixed({spec});
  SceneRasterList other = listFor();
  other.submitTree(mixed.tree, 0, pageFive(), -1);
  // Material 9 is past the table's single entry, so the quad lands on page 9. The keys come out in
  // ascending order: page 9 stands first although the white triangle was added before it.
  EXPECT_EQ(other.usedKeys(), (std::vector<uint32_t>{9 | 0x80, kWhitePage | 0x80}));

  // So are sprites: a frame of an untextured sheet or without a material is
  // white; a material beyond the table gives page 0.
  NodeSpec sheetNode;
  sheetNode.vertices = {vertex(0, 0, 0), vertex(4, 0, 0), vertex(4, 2, 0), vertex(0, 2, 0)};
  // The three frames differ in their material alone: 0, none and 9. Sprites treat an index past
  // the table differently from tree faces, taking page 0 where the quad above took page 9.
  sheetNode.quads = {quad(0, 1, 2, 3), quad(0, 1, 2, 3, -1), quad(0, 1, 2, 3, 9)};
  auto const sheet = buildModel({sheetNode});
  struct Case {
    char const* name;
    uint16_t frame;
    MaterialsProvider materials;
    uint32_t page;
  } const cases[] = {
      {"textured", 0, pageFive(), kPage},
      {"untextured sheet", 0, [](ThreeDoModel const&) { return ModelMaterials{}; }, kWhitePage},
      {"frame without a material", 1, pageFive(), kWhitePage},
      {"material beyond the table", 2, pageFive(), 0},
  };
  for (Case const& c : cases) {
    RasterSprite sprite;
    sprite.position = {0, 0, 50};
    sprite.frame = c.frame;
    sprite.sheet = sheet.get();
    SceneRasterList sprites = listFor();
    sprites.submitSprites(std::span<RasterSprite const>(&sprite, 1), c.materials);
    EXPECT_EQ(sprites.usedKeys(), (std::vector<uint32_t>{c.page | 0x80})) << c.name;
  }
}

class DrawListTest : public ::testing::Test {
 protected:
  // Draws one triangle with a single colour at all corners. Scaling x and y by 100 keeps it
  // visible far away: at z 950 a corner 100 off centre is 34 pixels out, where an unscaled one
  // would be a third of a pixel. The buckets are read after the list and scene have been
  // destroyed, so they must own their vertices.
  std::vector<DrawBucket> draw(float z, uint32_t colour, DrawListSettings settings = {}) {
    NodeSpec spec = triangleAndQuad();
    spec.quads.clear();
    for (auto& v : spec.vertices) {
      v.words[7] = colour;
      for (int k = 0; k < 2; ++k) {
        float value = std::bit_cast<float>(v.words[static_cast<std::size_t>(k)]) * 100.0f;
        v.words[static_cast<std::size_t>(k)] = std::bit_cast<uint32_t>(value);
      }
    }
    TreeScene scene({spec}, {0, 0, z});
    SceneRasterList list = listFor();
    list.submitTree(scene.tree, 0, pageFive(), -1);
    return list.buildDrawList(testView(), settings);
  }
};

TEST_F(DrawListTest, GrayscaleAlphaFadeAndFog) {
  DrawListSettings grey;
  grey.grayscale = 1;
  auto buckets = draw(10, 0xFF0000, grey);
  ASSERT_EQ(buckets.size(), 1u);
  // Full red becomes 76, or 0x4C, about 0.3 of 255, in all three channels. At z 10 nothing fades,
  // so alpha is 0xFF.
  EXPECT_EQ(buckets[0].vertices[0].colour, 0xFF4C4C4Cu);

  // Between fog end and far the alpha fades: (1000 - 950) / 100 x 255.
  buckets = draw(950, 0x102030);
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].vertices[0].colour, 0x7F102030u);
  EXPECT_EQ(buckets[0].vertices[0].fog, 0u);  // no fog colour by default

  DrawListSettings fog;
  fog.noFog = 0;
  fog.fogR = 200;
  fog.fogG = 100;
  fog.fogB = 0;
  buckets = draw(500, 0x102030, fog);
  ASSERT_EQ(buckets.size(), 1u);
  // f = (500 - 100) x 256 / 900 = 113.
  EXPECT_EQ(buckets[0].vertices[0].fog, (113u * 200 >> 8) << 16 | (113u * 100 >> 8) << 8);
}

TEST_F(DrawListTest, OffsetsMirrorAndWhiteVertices) {
  DrawListSettings settings;
  settings.offsetX = 10;
  settings.offsetY = 20;
  auto plain = draw(10, 0x102030, settings);
  settings.mirror = 1;
  settings.width = 640;
  settings.whiteVertices = 1;
  auto mirrored = draw(10, 0x102030, settings);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(mirrored.size(), 1u);
  // The offset is added before mirroring, so a mirrored x is 640 - (x + 10). The first corner
  // projects to 320 - 3200 = -2880; it is -2870 in the plain list and 3510 in the mirrored one.
  // The y offset is kept as it is.
  float const screenX = plain[0].vertices[0].x - 10;
  EXPECT_FLOAT_EQ(mirrored[0].vertices[0].x, 640 - 10 - screenX);
  EXPECT_FLOAT_EQ(mirrored[0].vertices[0].y, plain[0].vertices[0].y);
  EXPECT_EQ(mirrored[0].vertices[0].colour, 0xFFFFFFFFu);
}

TEST(SceneRasterList, LightsAndLightSetsShareOneCopyPerBucket) {
  NodeSpec spec = triangleAndQuad();
  spec.radius = 5;
  // TreeScene builds its model from specs, which carry no lights. The test therefore adds the
  // light to the model first and makes the tree from it afterwards.
  auto model = buildModel({spec});
  ThreeDoModel::Light light;
  light.position = {0, 0, 0};
  light.direction = {0, 0, 1};
  light.points[0] = {0, 0, 50};
  // Outer range 100, inner range 50 and strength 1. The corners at z 10 are well within 50, so the
  // light arrives undiminished.
  light.values = {100, 50, 0, 0, 1};
  light.squares = {10000, 2500};
  light.bytes = {0, 0, 255};
  model->lights.push_back(light);
  game::SceneNodeTree tree(model);
  tree.node(0).position = {0, 0, 10};
  tree.node(0).lit = 1;
  RasterEnvironment environment;
  environment.lighting = 1;
  environment.perPixelLights = 1;
  environment.minColour = 0x101010;
  SceneRasterList list = listFor(environment);
  list.submitTree(tree, 0, pageFive(), -1);
  EXPECT_EQ(list.stats().litInstances, 1u);
  EXPECT_EQ(list.stats().lightApplications, 1u);
  ASSERT_EQ(list.lightSets().size(), 1u);
  ASSERT_EQ(list.triangles().size(), 3u);
  // Lit from the minimum colour: red added at full strength.
  EXPECT_EQ(list.triangles()[0].vertices[0].colour, 0xFF1010u);
  // The vertices' own 0x808080 plays no part. Red saturates, 0x10 + 0xFF to 0xFF, and unlitColour
  // keeps the value from before the light was added.
  EXPECT_EQ(list.triangles()[0].vertices[0].unlitColour, 0x101010u);
  auto const buckets = list.buildDrawList(testView(), DrawListSettings{});
  ASSERT_EQ(buckets.size(), 1u);
  // All nine vertices refer to this one entry by its index in the bucket and a count, so the light
  // is not repeated for each triangle.
  EXPECT_EQ(buckets[0].lights.size(), 1u);
  for (auto const& v : buckets[0].vertices) {
    EXPECT_EQ(v.lightFirst, 0u);
    EXPECT_EQ(v.lightCount, 1u);
    EXPECT_FLOAT_EQ(v.normal[2], -1.0f);
  }

  // Out of the light's box: no light set, nothing applied.
  tree.node(0).position = {0, 0, 500};
  // Moving the node does not carry the light along, so the node leaves its reach. The lit instance
  // is still counted even though no light touches it.
  SceneRasterList far = listFor(environment);
  far.submitTree(tree, 0, pageFive(), -1);
  EXPECT_EQ(far.stats().litInstances, 1u);
  EXPECT_EQ(far.stats().lightApplications, 0u);
  EXPECT_TRUE(far.lightSets().empty());
}

// Buckets come only from keys in use, so a list without triangles gives no bucket at all rather
// than empty ones.
TEST(SceneRasterList, EmptyListConvertsToNoBuckets) {
  SceneRasterList list = listFor();
  EXPECT_TRUE(list.buildDrawList(testView(), DrawListSettings{}).empty());
  EXPECT_TRUE(list.usedKeys().empty());
}


// A list kept between frames: every view reset into it and drawn into the
// same buckets gives what a fresh list gives, and a view drawn again after an
// empty one refills the vertex arrays of its first draw.
TEST(SceneRasterList, AResetListRefillsTheCallersBucketsLikeAFreshList) {
  // One triangle goes to page 9, another triangle and the quad's two halves to page 3: four
  // triangles in two buckets.
  NodeSpec twoPagesSpec = triangleAndQuad();
  twoPagesSpec.triangles.push_back(triangle(0, 1, 2, 1));
  twoPagesSpec.quads[0].word = 1;
  TreeScene twoPages({twoPagesSpec});
  static uint16_t const resetPages[] = {9, 3};
  MaterialsProvider const nineAndThree = [](ThreeDoModel const&) {
    ModelMaterials m;
    m.pages = resetPages;
    m.pageCount = 2;
    return m;
  };

  NodeSpec litSpec = triangleAndQuad();
  litSpec.radius = 5;
  auto litModel = buildModel({litSpec});
  ThreeDoModel::Light light;
  light.direction = {0, 0, 1};
  light.points[0] = {0, 0, 50};
  light.values = {100, 50, 0, 0, 1};
  light.squares = {10000, 2500};
  light.bytes = {0, 0, 255};
  litModel->lights.push_back(light);
  game::SceneNodeTree litTree(litModel);
  litTree.node(0).position = {0, 0, 10};
  litTree.node(0).lit = 1;
  RasterEnvironment lighting;
  lighting.lighting = 1;
  lighting.perPixelLights = 1;
  lighting.minColour = 0x101010;

  // One view to draw; a null tree means that nothing is submitted.
  struct Drawn {
    game::SceneNodeTree* tree;
    MaterialsProvider materials;
    RasterEnvironment environment;
  };
  Drawn const pages{&twoPages.tree, nineAndThree, {}};
  Drawn const lit{&litTree, pageFive(), lighting};
  Drawn const nothing{nullptr, pageFive(), {}};
  DrawListSettings settings;
  settings.noFog = 0;
  settings.fogR = 40;
  auto fresh = [&](Drawn const& drawn) {
    SceneRasterList list(testView(), drawn.environment);
    if (drawn.tree != nullptr) list.submitTree(*drawn.tree, 0, drawn.materials, -1);
    return list.buildDrawList(testView(), settings);
  };
  SceneRasterList kept;
  std::vector<DrawBucket> buckets;
  auto drawKept = [&](Drawn const& drawn) {
    // The reset must come before the submit: it sets the new view and environment and drops the
    // previous triangles, which would otherwise be drawn again.
    kept.reset(testView(), drawn.environment);
    if (drawn.tree != nullptr) kept.submitTree(*drawn.tree, 0, drawn.materials, -1);
    kept.buildDrawList(testView(), settings, buckets);
  };

  // The order takes the bucket count through 2, 1, 0, 1, 2 and 2, so it shrinks, empties, grows
  // and repeats. Lights or vertices left over from the view before would show as a difference from
  // the fresh list.
  for (Drawn const* drawn : {&pages, &lit, &nothing, &lit, &pages, &pages}) {
    drawKept(*drawn);
    expectSameBuckets(buckets, fresh(*drawn));
  }
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(kept.stats().triangles, 4u);
  // Comparing addresses shows that storage is reused, which equal contents would not. The buckets
  // are empty in between, so their arrays have to be kept elsewhere until the next draw.
  std::vector<DrawVertex const*> const arrays = vertexArraysOf(buckets);
  drawKept(nothing);
  EXPECT_TRUE(buckets.empty());
  drawKept(pages);
  EXPECT_EQ(vertexArraysOf(buckets), arrays);

  // Written after the buckets already there, which stay as they were.
  std::vector<DrawBucket> const litBuckets = fresh(lit);
  kept.reset(testView(), lighting);
  kept.submitTree(litTree, 0, pageFive(), -1);
  // The last argument is how many buckets to leave alone: two from the pages view stay in front
  // and the lit one becomes the third. Its vertices must equal those of a fresh list, so light
  // indexes count within a bucket and do not depend on the buckets before it.
  kept.buildDrawList(testView(), settings, buckets, buckets.size());
  std::vector<DrawBucket> both = fresh(pages);
  both.insert(both.end(), litBuckets.begin(), litBuckets.end());
  expectSameBuckets(buckets, both);
}

}  // namespace
}  // namespace zalvern::render
