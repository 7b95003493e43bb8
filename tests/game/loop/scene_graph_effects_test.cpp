// The scene-script commands against the loaded world: which node tree a
// command works on, the collision test of a moving scripted object against
// the controlled character, the node positions handed to the cinematic
// effects, and the scene sounds with their owner tags.

#include "game/loop/scene_graph_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <optional>

#include "audio/game_audio.h"
#include "audio/wav_file.h"
#include "formats/three_do_model.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/effect_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/support/sfx_writer.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_writer.h"

namespace zalvern::game {
namespace {

using Vec3 = std::array<float, 3>;

constexpr int kArea = 3;
constexpr int kOtherArea = 4;

// A tree whose root "room" has the named children.
SceneNodeTree namedTree(std::vector<std::string> const& names) {
  SceneNodeTree tree;
  int const root = tree.addNode("room", -1);
  for (std::string const& name : names) tree.addNode(name, root);
  return tree;
}

// Entry 0 holds the other area, entry 1 the scripted one; a step of the
// scene graph makes the last loaded entry's area the script area.
void loadEntries(SceneGraph& graph, SceneNodeTree const& scripted, SceneNodeTree const& other) {
  graph.entry(0).areaId = kOtherArea;
  graph.entry(0).state = SceneGraph::kShown;
  graph.entry(0).tree = other;
  graph.entry(1).areaId = kArea;
  graph.entry(1).state = SceneGraph::kShown;
  graph.entry(1).tree = scripted;
  graph.update(0.0f);
}

// ---- Tree choices ------------------------------------------------------------

enum class Trees { kNoSceneGraph, kNoEntry, kEmptyTree, kLoadedDecor };

struct TreeCase {
  char const* name;
  Trees trees;
};

class TreeChoice : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeChoice, NodeTreesAndNodeLookups) {
  SceneGraph graph;
  SceneGraphEffects effects;
  Trees const trees = GetParam().trees;
  if (trees != Trees::kNoSceneGraph) {
    effects.sceneGraph = &graph;
    bool const empty = trees == Trees::kEmptyTree;
    loadEntries(graph, empty ? SceneNodeTree{} : namedTree({"wall", "porte"}),
                empty ? SceneNodeTree{} : namedTree({"porte"}));
    ASSERT_EQ(graph.scriptArea(), kArea);
    ASSERT_EQ(graph.otherArea(), kOtherArea);
    if (trees == Trees::kNoEntry) {
      graph.entry(0).areaId = 8;
      graph.entry(1).areaId = 9;
    }
  }
  SceneNodeTree& own = effects.ScriptEffects::nodeTree();
  if (trees == Trees::kLoadedDecor) {
    SceneNodeTree& scripted = graph.entry(1).tree;
    EXPECT_EQ(&effects.nodeTree(), &scripted);
    EXPECT_EQ(effects.otherNodeTree(), &graph.entry(0).tree);
    EXPECT_EQ(effects.findOrAddNode("porte"), 2);
    // Nothing is added to a loaded decor.
    EXPECT_EQ(effects.findOrAddNode("missing"), -1);
    EXPECT_EQ(scripted.nodeCount(), 3);
    EXPECT_EQ(own.nodeCount(), 0);
    return;
  }
  EXPECT_EQ(&effects.nodeTree(), &own);
  EXPECT_EQ(effects.otherNodeTree(), nullptr);
  // The own tree grows by the names it does not know yet.
  EXPECT_EQ(effects.findOrAddNode("porte"), 0);
  EXPECT_EQ(effects.findOrAddNode("wall"), 1);
  EXPECT_EQ(effects.findOrAddNode("porte"), 0);
  EXPECT_EQ(own.nodeCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(SceneGraphEffects, TreeChoice,
                         ::testing::Values(TreeCase{"NoSceneGraph", Trees::kNoSceneGraph},
                                           TreeCase{"NoEntryForTheArea", Trees::kNoEntry},
                                           TreeCase{"EmptyTree", Trees::kEmptyTree},
                                           TreeCase{"LoadedDecor", Trees::kLoadedDecor}),
                         [](auto const& info) { return std::string(info.param.name); });

// ---- Moves of scripted objects -------------------------------------------------

constexpr uint32_t kDamages = SceneGraphEffects::kSurfaceDamages;
constexpr uint32_t kPushes = SceneGraphEffects::kSurfacePushes;
constexpr uint32_t kSkipped = SceneNodeTree::kFlagSharedWithShownArea;

// The scripted area's decor: the object "porte", a wall facing +z on the
// plane z = 0, with a child "handle", and a distant panel "far". The
// character stands on the +z side, kGap from the wall's surface.
struct ScriptedMove : ::testing::Test {
  static constexpr float kStart = 20.0f;

  void SetUp() override {
    auto bytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
    auto parsed = formats::parseThreeDoModel(bytes.data());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    heroModel = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
    persos.setScene(&graph, nullptr);
    updater.globals.dt = 1.0f;
    updater.globals.host = &host;
    updater.persos = &persos;
    effects.sceneGraph = &graph;
    effects.persos = &persos;
    effects.physics = &physics;
    effects.damageCharacter = [this](int character, int amount, float const* point) {
      damage.push_back({character, amount, {point[0], point[1], point[2]}});
      return 0;
    };
  }

  // Loads the decor (the object's surface flags and node flags as given) and
  // places the controlled character.
  void load(uint32_t surfaceFlags, uint32_t nodeFlags = 0) {
    std::shared_ptr<formats::ThreeDoModel> decor = testing::buildDecor(
        {
            {{0, -50, 0}, nodeFlags, {testing::rectangle({-50, -100, 0}, {50, 0, 0}, {0, 0, 1})}, surfaceFlags},
            {{0, -50, -500}, 0, {testing::rectangle({-50, -100, -500}, {50, 0, -500}, {0, 0, 1})}, 0},
        },
        SceneNodeTree::kIdentity);
    decor->nodes[0].name = "room";
    decor->nodes[0].child = 1;
    decor->nodes[1].name = "porte";
    decor->nodes[1].parent = 0;
    decor->nodes[1].sibling = 2;
    decor->nodes[2].name = "far";
    decor->nodes[2].parent = 0;
    SceneNodeTree tree(decor);
    tree.addNode("handle", 1);
    loadEntries(graph, tree, SceneNodeTree{});
    trees.trees = {&graph.entry(1).tree};

    SceneNodeTree& scripted = graph.entry(1).tree;
    Perso& hero = *persos.perso(kHero);
    hero.state = Perso::kPlaced;
    hero.model = heroModel;
    hero.sceneEntry = 1;
    hero.modelGroup = scripted.addModel(heroModel);
    hero.rootNode = scripted.groupRoot(hero.modelGroup);
    hero.boundsMinY = -62;
    hero.boundsMaxY = -20;
    persos.activate(kHero);
    persos.setPosition(kHero, {0, 0, kStart}, 0.0f);
    ASSERT_EQ(persos.modelPosition(kHero), (Vec3{0, 0, kStart}));
  }

  Perso& hero() { return *persos.perso(kHero); }
  SceneNodeTree& tree() { return graph.entry(1).tree; }

  struct Damage {
    int character;
    int amount;
    Vec3 point;
  };

  static constexpr int kHero = 4;
  std::shared_ptr<formats::ThreeDoModel const> heroModel;
  SceneGraph graph;
  PersoSystem persos;
  CharacterHost host;
  CharacterUpdater updater;
  CollisionTreeList trees;
  CharacterPhysics physics{&updater, &graph, &trees};
  SceneGraphEffects effects;
  std::vector<Damage> damage;
};

// The object moves 30 units toward the character, which stands about 8 units
// clear of the wall: the move runs into it.
constexpr Vec3 kTowardHero{0, 0, 30};

TEST_F(ScriptedMove, OutcomesOfAMoveIntoTheCharacter) {
  struct Case {
    char const* name;
    uint32_t surface;
    bool blocked;
    bool damaged;
    bool pushed;
  };
  for (Case const& c : {Case{"blocks", 0, true, false, false}, Case{"damages", kDamages, false, true, false},
                        Case{"damages before it pushes", kDamages | kPushes, false, true, false},
                        Case{"pushes", kPushes, false, false, true}}) {
    SCOPED_TRACE(c.name);
    damage.clear();
    effects.blockedMoves = 0;
    load(c.surface);
    EXPECT_EQ(effects.moveBlocked("porte", kTowardHero), c.blocked);
    EXPECT_EQ(effects.blockedMoves, c.blocked ? 1u : 0u);
    ASSERT_EQ(damage.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_EQ(damage[0].character, kHero);
      EXPECT_EQ(damage[0].amount, -1);
      EXPECT_EQ(damage[0].point, kTowardHero);
    }
    if (!c.pushed) {
      // The test leaves the character where it stood.
      EXPECT_EQ(hero().position, (Vec3{0, 0, kStart}));
      EXPECT_EQ(persos.modelPosition(kHero), (Vec3{0, 0, kStart}));
      continue;
    }
    // The push moves the character away from the object, and the model
    // root with it.
    EXPECT_GT(hero().position[2], kStart);
    EXPECT_LT(hero().position[2], kStart + 30.0f);
    EXPECT_FLOAT_EQ(hero().position[0], 0.0f);
    EXPECT_EQ(hero().lastValidPosition, hero().position);
    EXPECT_EQ(persos.modelPosition(kHero), hero().position);
  }
}

TEST_F(ScriptedMove, PushIsThePartOfTheMoveHeldBack) {
  load(kPushes);
  ASSERT_FALSE(effects.moveBlocked("porte", kTowardHero));
  float const pushed = hero().position[2] - kStart;
  // The character moved alone against the standing wall, opposite to the
  // object's move, shows how much of the move gets through.
  persos.setPosition(kHero, {0, 0, kStart}, 0.0f);
  ObjectRef const wall{&tree(), 1, 1};
  Vec3 result{};
  ASSERT_TRUE(physics.resolveCharacterCollision(hero(), {0, 0, -30}, result, 6, 1, &wall));
  float const travelled = kStart - hero().position[2];
  EXPECT_GT(travelled, 0.0f);
  EXPECT_LT(travelled, 30.0f);
  EXPECT_NEAR(pushed, 30.0f - travelled, 1e-3);
}

TEST_F(ScriptedMove, AMoveClearOfTheCharacterOrWithoutOneIsNotBlocked) {
  load(0);
  // Away from the character.
  EXPECT_FALSE(effects.moveBlocked("porte", {0, 0, -30}));
  ASSERT_EQ(physics.collision.lastHit.node, -1);
  EXPECT_TRUE(effects.moveBlocked("porte", kTowardHero));
  ASSERT_EQ(physics.collision.lastHit.node, 1);
  // Another object moves while the physics' last hit still names the wall.
  EXPECT_FALSE(effects.moveBlocked("far", kTowardHero));
  EXPECT_FALSE(effects.moveBlocked("handle", kTowardHero));
  EXPECT_FALSE(effects.moveBlocked("missing", kTowardHero));
  EXPECT_EQ(effects.blockedMoves, 1u);

  // No controlled character.
  persos.activate(-1);
  EXPECT_FALSE(effects.moveBlocked("porte", kTowardHero));
  persos.activate(kHero);
  // No physics, no characters, no scene graph.
  effects.physics = nullptr;
  EXPECT_FALSE(effects.moveBlocked("porte", kTowardHero));
  effects.physics = &physics;
  effects.persos = nullptr;
  EXPECT_FALSE(effects.moveBlocked("porte", kTowardHero));
  effects.persos = &persos;
  effects.sceneGraph = nullptr;
  EXPECT_FALSE(effects.moveBlocked("porte", kTowardHero));
  effects.sceneGraph = &graph;
  EXPECT_TRUE(effects.moveBlocked("porte", kTowardHero));
  EXPECT_EQ(effects.blockedMoves, 2u);
}

TEST_F(ScriptedMove, AnEmptyDamageHookIsNotCalled) {
  load(kDamages);
  effects.damageCharacter = nullptr;
  EXPECT_FALSE(effects.moveBlocked("porte", kTowardHero));
  EXPECT_EQ(hero().position, (Vec3{0, 0, kStart}));
}

TEST_F(ScriptedMove, AnObjectSkippedByCollisionIsStillTestedAndKeepsTheFlagBelowIt) {
  load(0, kSkipped);
  ASSERT_EQ(tree().node(3).name, "handle");
  EXPECT_EQ(tree().node(3).flags & kSkipped, 0u);
  EXPECT_TRUE(effects.moveBlocked("porte", kTowardHero));
  EXPECT_NE(tree().node(1).flags & kSkipped, 0u);
  EXPECT_NE(tree().node(3).flags & kSkipped, 0u);
  // An object without the flag keeps its nodes as they were.
  load(0);
  EXPECT_TRUE(effects.moveBlocked("porte", kTowardHero));
  EXPECT_EQ(tree().node(1).flags & kSkipped, 0u);
  EXPECT_EQ(tree().node(3).flags & kSkipped, 0u);
}

TEST_F(ScriptedMove, CharactersByRootNodeAndTheirCollisionBodies) {
  load(0);
  EXPECT_EQ(effects.findCharacter(hero().rootNode), &hero());
  EXPECT_EQ(effects.findCharacter(1), nullptr);
  graph.entry(1).areaId = 9;  // the area is no longer loaded
  EXPECT_EQ(effects.findCharacter(hero().rootNode), nullptr);
  graph.entry(1).areaId = kArea;
  effects.persos = nullptr;
  EXPECT_EQ(effects.findCharacter(hero().rootNode), nullptr);
  effects.persos = &persos;

  // Only characters other than the controlled one move their bodies.
  CollisionEntries& entries = persos.collisionEntries();
  int const body = entries.addBodyAt(kHero + 1, {0, 0, 0});
  ASSERT_GE(body, 0);
  hero().bodyEntry = static_cast<int16_t>(body);
  effects.syncCharacterCollision(hero());
  EXPECT_EQ(entries.entries()[static_cast<std::size_t>(body)].position, (Vec3{0, 0, 0}));
  persos.activate(-1);
  effects.syncCharacterCollision(hero());
  EXPECT_EQ(entries.entries()[static_cast<std::size_t>(body)].position, hero().position);
}

// ---- Node positions for the cinematic effects ------------------------------------

// A root "body" (hID 10) with a chain arm (11), hand (12) and ring (12 too).
std::shared_ptr<formats::ThreeDoModel> animatedModel() {
  auto model = std::make_shared<formats::ThreeDoModel>();
  auto node = [&model](std::string name, uint32_t hid, int parent, Vec3 position, Vec3 offset) {
    formats::ThreeDoModel::Node n;
    n.name = std::move(name);
    n.thirdWord = hid;
    n.parent = parent;
    n.position = position;
    n.parentOffset = offset;
    model->nodes.push_back(n);
  };
  node("body", 10, -1, {100, 0, 0}, {});
  node("arm", 11, 0, {100, 0, 5}, {0, 0, 5});
  node("hand", 12, 1, {100, 0, 9}, {0, 0, 4});
  node("ring", 12, 2, {100, 0, 10}, {0, 0, 1});
  model->nodes[0].child = 1;
  model->nodes[1].child = 2;
  model->nodes[2].child = 3;
  model->topNode = 0;
  return model;
}

// A quarter turn about y: +z turns to +x.
constexpr std::array<float, 9> kQuarterTurn{0, 0, -1, 0, 1, 0, 1, 0, 0};

TEST(SceneGraphEffectsCinematic, NodePositionAnswers) {
  auto model = animatedModel();
  SceneNodeTree tree(model);
  tree.setRotation(0, kQuarterTurn);
  auto const lookup = SceneGraphEffects::nodePosition(tree, 0);

  Vec3 at{-1, -1, -1};
  EXPECT_EQ(lookup(99, at), 0);
  EXPECT_EQ(at, (Vec3{-1, -1, -1}));
  EXPECT_EQ(lookup(10, at), 1);
  EXPECT_EQ(at, (Vec3{100, 0, 0}));
  EXPECT_EQ(lookup(11, at), 2);
  Vec3 const turned = math::vectorTimesMatrix({0, 0, 5}, tree.node(0).worldRotation);
  EXPECT_EQ(at, (Vec3{100 + turned[0], turned[1], turned[2]}));
  EXPECT_NE(at, tree.node(1).position);
  // The last node of the walk with the id wins.
  EXPECT_EQ(lookup(12, at), 2);
  EXPECT_EQ(at, tree.node(3).transformedPosition);
  // Only the animated node's subtree is searched.
  EXPECT_EQ(SceneGraphEffects::nodePosition(tree, 2)(11, at), 0);
}

TEST(SceneGraphEffectsCinematic, TheAnimatedSubtreePlacesTheEffectsBoundToItsBank) {
  SceneGraph graph;
  loadEntries(graph, SceneNodeTree(animatedModel()), SceneNodeTree{});
  SceneNodeTree& tree = graph.entry(1).tree;
  tree.setRotation(0, kQuarterTurn);
  // Effect 3 bound to bank value 7: channel A emits over frames 2 to 4 and
  // channel B at frame 1, both at the node of hID 11 (stored as 12).
  zalvern::testing::EffectFields definition;
  definition.id = 3;
  auto file = std::make_shared<formats::SceneEffects>();
  file->slots.push_back(zalvern::testing::effectSlot(definition));
  formats::SceneEffects::AnimationRecord record;
  record.first = 1;
  record.second = 7;
  auto const real = [](float v) { return std::bit_cast<uint32_t>(v); };
  record.words = {0x98, 3, real(2.0f), real(4.0f), 12, 3, real(1.0f), real(1.0f), 12};
  file->records = {record};
  EffectSystem fx;
  ASSERT_TRUE(fx.loadSceneEffects(kArea, file, {}, false, {}, {7}));
  SceneGraphEffects effects;
  effects.sceneGraph = &graph;
  effects.effects = &fx;

  // The hand's subtree has no node of hID 11.
  EXPECT_FALSE(effects.updateSfx(0, 2, {0, 0, 0}, 6.0f, 1.0f));
  EXPECT_EQ(fx.warnings().back(), "for Cin-SFX, Object with hID 11 not found");

  int emitted = 0;
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_TRUE(effects.updateSfx(0, 0, {0, 0, 0}, 6.0f, 1.0f));
    for (auto const& emission : fx.emissions()) {
      if (emission.definition == nullptr) continue;
      ++emitted;
      EXPECT_EQ(emission.position, tree.node(1).transformedPosition);
    }
  }
  EXPECT_GT(emitted, 0);
  EXPECT_EQ(tree.node(1).transformedPosition, (Vec3{105, 0, 0}));
  // A bank without bound effects.
  EXPECT_TRUE(effects.updateSfx(1, 0, {0, 0, 0}, 6.0f, 1.0f));
}

TEST(SceneGraphEffectsCinematic, WithoutItsPartsTheEffectsCallSucceeds) {
  SceneGraphEffects effects;
  EXPECT_TRUE(effects.updateSfx(1, 0, {0, 0, 0}, 6.0f, 1.0f));
  SceneGraph graph;
  effects.sceneGraph = &graph;
  EXPECT_TRUE(effects.updateSfx(1, 0, {0, 0, 0}, 6.0f, 1.0f));
}

// ---- Scene sounds -----------------------------------------------------------------

// The game's audio with a scene bank of its own: entry i of area kArea is
// the i-th loaded sound. Every start is recorded and then made for real.
class BankAudio : public audio::GameAudio {
 public:
  struct Start {
    uint16_t handle;
    bool loop;
    std::optional<Vec3> position;
    float minDistance;
    float maxDistance;
    int32_t owner;
  };

  explicit BankAudio(GameFiles const& files) : GameAudio(files) {}

  uint16_t sceneSound(uint32_t area, size_t index) const override {
    if (area != static_cast<uint32_t>(kArea) || index >= bank.size()) return kNoSound;
    return bank[index];
  }
  int32_t playSound(uint16_t handle, bool loop, std::optional<Vec3> position, float minDistance,
                    float maxDistance, int32_t owner) override {
    starts.push_back({handle, loop, position, minDistance, maxDistance, owner});
    return GameAudio::playSound(handle, loop, position, minDistance, maxDistance, owner);
  }

  std::vector<uint16_t> bank;
  std::vector<Start> starts;
};

struct SceneSounds : ::testing::Test {
  void SetUp() override {
    std::vector<int16_t> const samples(2205, 1000);
    wav = zalvern::testing::wavFile({}, zalvern::testing::pcm16Bytes(samples));
    auto parsed = audio::parseWav(wav);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    for (int i = 0; i < 2; ++i) sound.bank.push_back(sound.device().loadWav(parsed.value()));
    SceneNodeTree tree = namedTree({"torch", "bell"});
    tree.node(1).position = {10, 20, 30};
    tree.node(2).position = {-5, 0, 5};
    loadEntries(graph, tree, SceneNodeTree{});
    effects.sceneGraph = &graph;
    effects.audio = &sound;
  }

  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  BankAudio sound{files};
  std::vector<uint8_t> wav;
  SceneGraph graph;
  SceneGraphEffects effects;
};

TEST_F(SceneSounds, SoundsOfTwoNodesAreToldApart) {
  int const torch = effects.playSceneSound(0, true, "torch");
  int const bell = effects.playSceneSound(0, false, "bell");
  ASSERT_GE(torch, 0);
  ASSERT_GE(bell, 0);
  EXPECT_NE(torch, bell);
  ASSERT_EQ(sound.starts.size(), 2u);
  EXPECT_EQ(sound.starts[0].owner, (kArea << 16) | 2);
  EXPECT_EQ(sound.starts[1].owner, (kArea << 16) | 3);
  EXPECT_TRUE(sound.starts[0].loop);
  EXPECT_FALSE(sound.starts[1].loop);
  EXPECT_EQ(sound.starts[0].position, (Vec3{10, 20, 30}));
  EXPECT_EQ(effects.findSceneSoundInstance(0, "torch"), torch);
  EXPECT_EQ(effects.findSceneSoundInstance(0, "bell"), bell);
  EXPECT_EQ(effects.findSceneSoundInstance(0, ""), -1);
  EXPECT_EQ(effects.findSceneSoundInstance(1, "torch"), -1);

  EXPECT_TRUE(effects.stopSceneSoundInstance(torch));
  EXPECT_FALSE(effects.stopSceneSoundInstance(torch));
  EXPECT_EQ(effects.findSceneSoundInstance(0, "torch"), -1);
  EXPECT_EQ(effects.findSceneSoundInstance(0, "bell"), bell);
}

TEST_F(SceneSounds, AnEmptyNodeNameGivesOwnerZeroAndNoPosition) {
  int const instance = effects.playSceneSound(1, false, "");
  ASSERT_GE(instance, 0);
  ASSERT_EQ(sound.starts.size(), 1u);
  EXPECT_EQ(sound.starts[0].owner, 0);
  EXPECT_FALSE(sound.starts[0].position.has_value());
  EXPECT_EQ(sound.starts[0].handle, sound.bank[1]);
  EXPECT_EQ(effects.findSceneSoundInstance(1, ""), instance);
  EXPECT_EQ(effects.findSceneSoundInstance(1, "torch"), -1);
}

TEST_F(SceneSounds, TheTwoAudibleRanges) {
  ASSERT_GE(effects.playSceneSound(0, false, "torch"), 0);
  ASSERT_GE(effects.playSceneSoundNear(0, false, "torch"), 0);
  ASSERT_EQ(sound.starts.size(), 2u);
  EXPECT_EQ(sound.starts[0].minDistance, 78.0f);
  EXPECT_EQ(sound.starts[0].maxDistance, 1170.0f);
  EXPECT_EQ(sound.starts[1].minDistance, 0.0f);
  EXPECT_EQ(sound.starts[1].maxDistance, 30.0f);
}

TEST_F(SceneSounds, MissingSoundsNodesAndParts) {
  EXPECT_TRUE(effects.hasSceneSound(1, 0));
  // A bank entry that does not exist.
  EXPECT_FALSE(effects.hasSceneSound(2, 2));
  EXPECT_EQ(effects.playSceneSound(2, false, "torch"), -1);
  EXPECT_EQ(effects.playSceneSound(2, false, ""), -1);
  EXPECT_EQ(effects.findSceneSoundInstance(2, "torch"), -1);
  // A node the decor does not have.
  EXPECT_EQ(effects.playSceneSound(0, false, "missing"), -1);
  EXPECT_EQ(sound.starts.size(), 2u);

  // Without a scene graph or without audio, nothing sounds.
  effects.sceneGraph = nullptr;
  EXPECT_FALSE(effects.hasSceneSound(0, 1));
  EXPECT_EQ(effects.playSceneSound(0, false, "torch"), -1);
  EXPECT_EQ(effects.findSceneSoundInstance(0, ""), -1);
  effects.sceneGraph = &graph;
  effects.audio = nullptr;
  EXPECT_FALSE(effects.hasSceneSound(0, 1));
  EXPECT_EQ(effects.playSceneSoundNear(0, false, "torch"), -1);
  EXPECT_EQ(effects.findSceneSoundInstance(0, "torch"), -1);
  EXPECT_FALSE(effects.stopSceneSoundInstance(0));
  EXPECT_EQ(sound.starts.size(), 2u);
}

}  // namespace
}  // namespace zalvern::game
