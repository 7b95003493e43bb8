/*
 * Checks the ground shadows built from the body parts of characters: which characters cast one,
 * which parts each level includes, and the exact points, shades and texture corners of a part. A
 * ShadowScene supplies the characters, the floor and the shadow model; a test changes its input or
 * a character and then either builds the whole scene or adds a single part directly. The results
 * land in two meshes, one for each scene slot, so a test can tell two characters apart by placing
 * them in different slots.
 */
#include "render/character_shadows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "math/rotation.h"
#include "tests/render/shadow_fixture.h"

namespace zalvern::render {
namespace {

using namespace testing;

// Every triangle names points the mesh holds, and the points come in whole parts.
void expectWholeParts(Mesh const& mesh) {
  // Both limits hold for a mesh as a whole, whatever the number of characters that share it.
  EXPECT_LE(mesh.points.size(), CharacterShadows::kMaxPoints);
  EXPECT_LE(mesh.triangles.size(), CharacterShadows::kMaxTriangles);
  EXPECT_EQ(mesh.points.size() % CharacterShadows::kPartPoints, 0u);
  for (CharacterShadows::Triangle const& t : mesh.triangles) {
    for (uint16_t point : t.points) ASSERT_LT(point, mesh.points.size());
  }
}

// The world position under which each part's centre lies, in mesh order.
std::vector<std::array<float, 2>> centres(Mesh const& mesh) {
  std::vector<std::array<float, 2>> out;
  // A part's four corners come first and its centre fifth, so the centres stand at 4, 9, 14 and so
  // on.
  for (std::size_t i = 4; i < mesh.points.size(); i += CharacterShadows::kPartPoints) {
    // The height is left out because a shadow point lies near the ground and not at its node.
    out.push_back({mesh.points[i][0], mesh.points[i][2]});
  }
  return out;
}

// The bust comes last and the forearms and arms first, so a lower level is the tail of the level 2
// list: ten parts, then six, then one. Level -1 still gives the player the bust, while levels
// outside -1 to 2 give nothing. Ten parts make 50 points and 40 triangles.
TEST(CharacterShadows, EachLevelAddsItsPartsInTableOrder) {
  struct Case {
    int level;
    std::vector<char const*> parts;
  } const cases[] = {
      {2, {"Avantg", "Avantd", "Brasg", "Brasd", "Tete", "Cuisseg", "Cuissed", "Jambeg", "Jambed", "Buste"}},
      {1, {"Tete", "Cuisseg", "Cuissed", "Jambeg", "Jambed", "Buste"}},
      {0, {"Buste"}},
      {-1, {"Buste"}},
      {3, {}},
      {-2, {}},
  };
  for (Case const& c : cases) {
    ShadowScene scene;
    Perso& hero = scene.player();
    scene.input.level = c.level;
    scene.build();
    SCOPED_TRACE(c.level);
    Mesh const& mesh = scene.meshes[0];
    EXPECT_EQ(mesh.points.size(), c.parts.size() * CharacterShadows::kPartPoints);
    EXPECT_EQ(mesh.triangles.size(), c.parts.size() * CharacterShadows::kPartTriangles);
    std::vector<std::array<float, 2>> expected;
    for (char const* part : c.parts) {
      // Read after the build, which brings the world positions up to date. The comparison below is
      // exact, so a centre has to carry the node's x and z unchanged.
      math::Vec3 const& p = scene.treeOf(hero).node(scene.partNode(hero, part)).transformedPosition;
      expected.push_back({p[0], p[2]});
    }
    EXPECT_EQ(centres(mesh), expected);
    // The player stands in scene slot 0, so the other slot's mesh must stay empty.
    EXPECT_TRUE(scene.meshes[1].points.empty());
  }
}

TEST(CharacterShadows, APartIsAQuadOnTheGroundBelowTheTurnedNode) {
  ShadowScene scene;
  Perso& hero = scene.player(700.0f, 380.0f);
  SceneNodeTree& tree = scene.treeOf(hero);
  // A quarter turn of the root, and a move the transforms have not seen yet:
  // the build brings the node's world position up to date.
  tree.setRotation(hero.rootNode, math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f));
  // Only the local position changes here; the expected x of 725 below is 700 + 25 plus the turned
  // offset.
  tree.node(hero.rootNode).position[0] += 25.0f;
  scene.input.level = 0;  // the bust alone
  scene.build();

  int const bust = scene.partNode(hero, "Buste");
  math::Vec3 const p = tree.node(bust).transformedPosition;
  // The bust's offset from the root goes through the same quarter turn as the root, so its world
  // position is the root's plus this vector.
  math::Vec3 const offset = math::vectorTimesMatrix({3.0f, -8.0f, 5.0f}, math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f));
  EXPECT_FLOAT_EQ(p[0], 725.0f + offset[0]);
  // Heights grow downwards: -48 is 48 units above a floor at 0.
  EXPECT_FLOAT_EQ(p[1], -48.0f);
  EXPECT_FLOAT_EQ(p[2], 380.0f + offset[2]);
  // Makes sure the turn really moved the offset; otherwise the checks above would also pass for an
  // unturned hero.
  EXPECT_NE(offset[0], 3.0f);
  Mesh const& mesh = scene.meshes[0];
  ASSERT_EQ(mesh.points.size(), 5u);
  ASSERT_EQ(mesh.triangles.size(), 4u);

  // 48 units above the ground, 1 unit above it; the hero's size over the
  // shadow's (40 / 10) times the shadow node's scale ratio of the bust
  // (16 / 10 = 1.6, held at 1.5).
  float const height = 48.0f;
  float const k = 1.5f;
  // 40 / 10 * 1.5 = 6, so a corner 10 units out in the shadow model lies 60 units from the centre.
  float const sideScale = kHeroRadius / 10.0f * k;
  // The corner's own y is 0, so the flattening factor 0.25 adds nothing and the result is -48 + 48
  // - 1 = -1, level with the centre.
  float const groundY = p[1] + (0.0f * 0.25f * k + height - 1.0f);
  EXPECT_EQ(mesh.points[4], (std::array<float, 3>{p[0], p[1] + height - 1.0f, p[2]}));
  // Corner 0 stays on the negative side of both axes and corner 2 on the positive side: the root's
  // quarter turn moves the quad but does not turn it.
  EXPECT_EQ(mesh.points[0], (std::array<float, 3>{p[0] - 10.0f * sideScale, groundY, p[2] - 10.0f * sideScale}));
  EXPECT_EQ(mesh.points[2], (std::array<float, 3>{p[0] + 10.0f * sideScale, groundY, p[2] + 10.0f * sideScale}));

  // The shade grows with the height: 48 * 255 / 141.73228 = 86.4, cut to 86. The grey is then 255
  // - 86 = 169, or 0xA9 in each of the three colour bytes, so a part higher up is darker in this
  // list.
  uint32_t const shade = static_cast<uint32_t>(static_cast<double>(height) * 255.0 / 141.73228f);
  uint32_t const grey = (255 - shade) * 0x010101u;
  // The face's corners 1, 2, 3, 0 in turn, each side to the centre.
  std::array<std::array<uint16_t, 3>, 4> const points{{{1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 1, 4}}};
  std::array<std::array<uint8_t, 2>, 4> const uvs{{{255, 0}, {255, 255}, {0, 254}, {0, 0}}};
  std::array<uint8_t, 2> const middle{127, 127};  // (255 + 255 + 0 + 0) / 4, (0 + 255 + 254 + 0) / 4
  for (std::size_t i = 0; i < 4; ++i) {
    CharacterShadows::Triangle const& t = mesh.triangles[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.points, points[i]);
    EXPECT_EQ(t.uvs[0], uvs[i]);
    // Neighbouring triangles share a corner. The last one goes from corner 0 back to corner 1,
    // hence the wrap to the first entry.
    EXPECT_EQ(t.uvs[1], uvs[(i + 1) % 4]);
    // The average is cut to a whole number: 510 / 4 and 509 / 4 both give 127.
    EXPECT_EQ(t.uvs[2], middle);
    EXPECT_EQ(t.colours, (std::array<uint32_t, 3>{grey, grey, grey}));
    EXPECT_EQ(t.model, scene.shadowTree.groupModel(0).get());
    EXPECT_EQ(t.material, 3);
    EXPECT_EQ(t.flags, kShadowFlags);
    EXPECT_EQ(t.alpha, 0.5f);
    EXPECT_EQ(t.face, 0) << "the shadow node's quad, whose bytes the raster list moves";
  }
}

TEST(CharacterShadows, OnePartsEdgeCases) {
  struct Case {
    char const* name;
    std::function<void(ShadowScene&, Perso&, int& node)> prepare;
    float greatestHeight;
    std::size_t points;
    std::size_t triangles;
    uint32_t grey;  // of the triangles
  } const cases[] = {
      {"a node exactly at the height limit casts grey 0",
       [](ShadowScene&, Perso&, int&) {}, 48.0f, 5, 4, 0x000000},
      {"a node on the ground casts grey 255",
       [](ShadowScene& s, Perso& hero, int& node) {
         // The world position is set by hand because addPart uses it as it stands. At height 0 the
         // shade is 0 and the grey stays 255.
         s.treeOf(hero).node(node).transformedPosition[1] = kFloorY;
       },
       48.0f, 5, 4, 0xFFFFFF},
      {"a node above the height limit casts nothing", [](ShadowScene&, Perso&, int&) {}, 47.9f, 0, 0, 0},
      {"without collision: points but no triangle",
       [](ShadowScene& s, Perso&, int&) { s.input.collision = nullptr; }, 48.0f, 5, 0, 0},
      {"no ground below: points but no triangle",
       [](ShadowScene& s, Perso& hero, int& node) {
         // Far to the side of the floor, so the search below the node finds nothing.
         s.treeOf(hero).node(node).transformedPosition[0] = 5000.0f;
       },
       48.0f, 5, 0, 0},
      {"a character in scene slot -1", [](ShadowScene&, Perso& hero, int&) { hero.pinnedSceneSlot = -1; }, 48.0f,
       0, 0, 0},
      {"a character in scene slot 2", [](ShadowScene&, Perso& hero, int&) { hero.pinnedSceneSlot = 2; }, 48.0f, 0,
       0, 0},
      {"no node", [](ShadowScene&, Perso&, int& node) { node = -1; }, 48.0f, 0, 0, 0},
      {"a node without a model record",
       [](ShadowScene& s, Perso& hero, int& node) { node = s.treeOf(hero).addNode("extra", hero.rootNode); }, 48.0f,
       0, 0, 0},
      {"a shadow node without a model record",
       [](ShadowScene& s, Perso&, int&) { s.input.shadowNode = s.shadowTree.addNode("extra", 0); }, 48.0f, 0, 0, 0},
      {"a shadow node of three points",
       [](ShadowScene& s, Perso&, int&) {
         // The model is copied before it is changed, and a new tree is made around the copy.
         auto model = std::make_shared<formats::ThreeDoModel>(*s.shadowTree.groupModel(0));
         model->nodes[1].vertexCount = 3;
         s.shadowTree = SceneNodeTree(model);
       },
       48.0f, 0, 0, 0},
      {"a shadow node without a face",
       [](ShadowScene& s, Perso&, int&) {
         auto model = std::make_shared<formats::ThreeDoModel>(*s.shadowTree.groupModel(0));
         model->nodes[1].quadCount = 0;
         s.shadowTree = SceneNodeTree(model);
       },
       48.0f, 0, 0, 0},
      {"a face naming a point beyond the quad's four",
       [](ShadowScene& s, Perso&, int&) {
         auto model = std::make_shared<formats::ThreeDoModel>(*s.shadowTree.groupModel(0));
         model->quads[0].corners[2] = 7;
         s.shadowTree = SceneNodeTree(model);
       },
       48.0f, 0, 0, 0},
  };
  for (Case const& c : cases) {
    ShadowScene scene;
    Perso& hero = scene.player();
    SceneNodeTree& tree = scene.treeOf(hero);
    // A full build would do this itself; with a direct call to addPart the test has to. It must
    // come before the row's change, which would otherwise be overwritten.
    tree.applyTransforms(hero.rootNode);
    int node = scene.partNode(hero, "Buste");
    c.prepare(scene, hero, node);
    CharacterShadows shadows(scene.input, scene.meshes);
    shadows.addPart(hero, tree, node, 10.0f, c.greatestHeight);
    SCOPED_TRACE(c.name);
    Mesh const& mesh = scene.meshes[0];
    EXPECT_EQ(mesh.points.size(), c.points);
    ASSERT_EQ(mesh.triangles.size(), c.triangles);
    // The loop checks the grey only where triangles exist; in the other rows that column has no
    // effect.
    for (CharacterShadows::Triangle const& t : mesh.triangles) EXPECT_EQ(t.colours[0], c.grey);
    EXPECT_TRUE(scene.meshes[1].points.empty());
  }
}

TEST(CharacterShadows, APartIsAddedOnlyWhenItsFivePointsFit) {
  // A mesh three points short of the limit: a part's first points would fit,
  // its centre and last corners not, and its triangles would name them.
  ShadowScene scene;
  Perso& hero = scene.player();
  SceneNodeTree& tree = scene.treeOf(hero);
  tree.applyTransforms(hero.rootNode);
  Mesh& mesh = scene.meshes[0];
  mesh.points.assign(CharacterShadows::kMaxPoints - 3, {0.0f, 0.0f, 0.0f});
  CharacterShadows shadows(scene.input, scene.meshes);
  shadows.addPart(hero, tree, scene.partNode(hero, "Buste"), 10.0f, 141.73228f);
  // Neither list has changed: the part is refused before its first point goes in.
  EXPECT_EQ(mesh.points.size(), CharacterShadows::kMaxPoints - 3);
  EXPECT_TRUE(mesh.triangles.empty());

  // Exactly five points left: the part goes in whole.
  mesh.points.resize(CharacterShadows::kMaxPoints - 5);
  shadows.addPart(hero, tree, scene.partNode(hero, "Buste"), 10.0f, 141.73228f);
  EXPECT_EQ(mesh.points.size(), CharacterShadows::kMaxPoints);
  EXPECT_EQ(mesh.triangles.size(), 4u);
  for (CharacterShadows::Triangle const& t : mesh.triangles) {
    for (uint16_t point : t.points) EXPECT_LT(point, mesh.points.size());
  }
}

TEST(CharacterShadows, ManyCharactersStayWithinTheLimits) {
  // A hundred heroes, the player at level 2 and the others at level 1, three
  // in four of them in scene slot 0: far more points and triangles than its
  // mesh holds.
  ShadowScene scene;
  scene.player();
  // Slot 0 is the player's. Of slots 1 to 99, the 24 multiples of four go to scene slot 1 and the
  // other 75 join the player, which asks for 10 + 75 * 6 = 460 parts, or 2300 points, in one mesh.
  for (int slot = 1; slot < game::PersoSystem::kSlotCount; ++slot) {
    scene.place(slot, 500.0f + static_cast<float>(slot % 10) * 40.0f, 400.0f + static_cast<float>(slot / 10) * 40.0f,
                slot % 4 == 0 ? 1 : 0);
  }
  scene.build();
  for (Mesh const& mesh : scene.meshes) expectWholeParts(mesh);
  EXPECT_EQ(scene.meshes[0].points.size(), CharacterShadows::kMaxPoints);
  EXPECT_EQ(scene.meshes[0].triangles.size(), CharacterShadows::kMaxTriangles);
  // This mesh stays below its limit, so nothing is dropped: 24 characters with six parts of five
  // points make 720, even though the first mesh is full.
  EXPECT_EQ(scene.meshes[1].points.size(), 24u * 6u * CharacterShadows::kPartPoints);
  // A build empties the meshes first.
  scene.input.enabled = 0;
  scene.build();
  EXPECT_TRUE(scene.meshes[0].points.empty());
  EXPECT_TRUE(scene.meshes[1].triangles.empty());
}

// The player casts at the set level and the others at one less, so level 2 gives ten parts against
// six. Naming a character in fullLevelCharacter lifts it to the player's level and also waives the
// need to have been drawn in the last view. Hiding the player leaves the others' shadows alone.
TEST(CharacterShadows, WhoCastsAShadowAndAtWhichLevel) {
  constexpr std::size_t kLevelTwo = 10;  // parts
  constexpr std::size_t kLevelOne = 6;
  struct Case {
    char const* name;
    std::function<void(ShadowScene&, Perso& other)> prepare;
    std::size_t playerParts;
    std::size_t otherParts;  // the character in slot 5, in scene slot 1
  } const cases[] = {
      {"the player at the level, the others one less", [](ShadowScene&, Perso&) {}, kLevelTwo, kLevelOne},
      {"the player hidden", [](ShadowScene& s, Perso&) { s.input.hidePlayer = 1; }, 0, kLevelOne},
      {"the duel opponent at the player's level", [](ShadowScene& s, Perso&) { s.input.fullLevelCharacter = 5; },
       kLevelTwo, kLevelTwo},
      {"a character not drawn in the last view", [](ShadowScene&, Perso& other) { other.drawnInView = 0; },
       kLevelTwo, 0},
      {"the duel opponent even when not drawn",
       [](ShadowScene& s, Perso& other) {
         other.drawnInView = 0;
         s.input.fullLevelCharacter = 5;
       },
       kLevelTwo, kLevelTwo},
      {"on a slider", [](ShadowScene&, Perso& other) { other.controlMode = Perso::kModeSlider; }, kLevelTwo, 0},
      {"falling", [](ShadowScene&, Perso& other) { other.controlMode = 11; }, kLevelTwo, 0},
      {"swimming", [](ShadowScene&, Perso& other) { other.controlMode = Perso::kModeSwimming; }, kLevelTwo, 0},
      {"in mode 15", [](ShadowScene&, Perso& other) { other.controlMode = Perso::kModeShooting; }, kLevelTwo,
       kLevelOne},
      {"only loaded", [](ShadowScene&, Perso& other) { other.state = Perso::kLoaded; }, kLevelTwo, 0},
      {"without a root node", [](ShadowScene&, Perso& other) { other.rootNode = -1; }, kLevelTwo, 0},
      {"without a scene slot", [](ShadowScene&, Perso& other) { other.sceneEntry = -1; }, kLevelTwo, 0},
      {"shadows off", [](ShadowScene& s, Perso&) { s.input.enabled = 0; }, 0, 0},
      {"no shadow model", [](ShadowScene& s, Perso&) { s.input.shadowTree = nullptr; }, 0, 0},
      {"no shadow node", [](ShadowScene& s, Perso&) { s.input.shadowNode = -1; }, 0, 0},
      {"no characters", [](ShadowScene& s, Perso&) { s.input.persos = nullptr; }, 0, 0},
  };
  for (Case const& c : cases) {
    ShadowScene scene;
    scene.player();
    // Scene slot 1 keeps this character's parts in the second mesh, where they can be counted
    // apart from the player's.
    Perso& other = scene.place(5, 820.0f, 610.0f, 1);
    scene.input.level = 2;
    c.prepare(scene, other);
    scene.build();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scene.meshes[0].points.size(), c.playerParts * CharacterShadows::kPartPoints);
    EXPECT_EQ(scene.meshes[1].points.size(), c.otherParts * CharacterShadows::kPartPoints);
    EXPECT_EQ(scene.meshes[1].triangles.size(), c.otherParts * CharacterShadows::kPartTriangles);
  }
}

// A radius of zero leaves no size ratio to scale by, so the shadow node's own 0.5 takes its place.
// The limit of 1.5 on the bust's ratio still applies, and corner 0 lies 10 * 0.5 * 1.5 = 7.5 units
// out instead of 60.
TEST(CharacterShadows, WithoutSizesTheShadowNodesOwnScaleApplies) {
  ShadowScene scene;
  auto bare = std::make_shared<formats::ThreeDoModel>(*scene.models.models["HERO.3DO"]);
  setRadius(bare->nodes[0], 0.0f);
  // Swapped in before the hero is placed; the copy leaves the first model as it was.
  scene.models.models["HERO.3DO"] = bare;
  Perso& hero = scene.player();
  scene.input.level = 0;
  scene.build();
  Mesh const& mesh = scene.meshes[0];
  ASSERT_EQ(mesh.points.size(), 5u);
  // Corner 0 is (-10, 0, -10): x and z by the node's 0.5 times the bust's 1.5.
  math::Vec3 const& p = scene.treeOf(hero).node(scene.partNode(hero, "Buste")).transformedPosition;
  EXPECT_FLOAT_EQ(mesh.points[0][0], p[0] - 10.0f * 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(mesh.points[0][2], p[2] - 10.0f * 0.5f * 1.5f);
}

}  // namespace
}  // namespace zalvern::render
