// Scene content of a running session over the synthetic game: the start
// script's data, area 0's effects as the session wires them and their sprites
// in the world entry frame, the shooter's effects and the models of the 2D
// screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/session/game_session.h"
#include "math/rotation.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/sfx_writer.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct SessionContentTest : testing::SessionFixture {
  std::vector<std::string> effectWarnings() const { return session->effects.warnings(); }
  long emitters() const {
    auto const& all = session->effects.nodeEmitters();
    return std::count_if(all.begin(), all.end(), [](auto const& e) { return e.lifetime != 0.0f; });
  }
};

render::MaterialsProvider const kSpritesUntextured = [](formats::ThreeDoModel const&) { return render::ModelMaterials{}; };

TEST_F(SessionContentTest, TheStartScriptsDataIsReadOnceAndGivesTheGlobalBankItsSounds) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  ASSERT_EQ(s.scriptDataSets.count(GameSession::kStartScript), 1u);
  auto const& sprites = s.scriptDataSets.at(GameSession::kStartScript);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].id, SyntheticGame::kStartSprite);
  ASSERT_EQ(s.effects.spriteModels().size(), 1u);
  EXPECT_EQ(s.effects.spriteModels()[0].id, SyntheticGame::kStartSprite);
  EXPECT_NE(s.audio.sceneSoundById(audio::GameAudio::kGlobalBank, SyntheticGame::kStartSound),
            audio::GameAudio::kNoSound);

  // Again: the cached set is installed, nothing is read.
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "SCPTDATA" / "aventure.SCX"));
  s.effects.setSpriteModels({});
  s.loadScriptData(GameSession::kStartScript);
  EXPECT_EQ(s.effects.spriteModels().size(), 1u);
  EXPECT_TRUE(effectWarnings().empty()) << effectWarnings().front();
}

TEST_F(SessionContentTest, AMissingScriptIsWarnedOnceAndLeavesAnEmptySet) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.loadScriptData("fight.SCX");
  s.loadScriptData("fight.SCX");
  ASSERT_EQ(effectWarnings().size(), 1u);
  EXPECT_EQ(effectWarnings()[0], "fight.SCX: Game files: not found: SCPTDATA/fight.SCX");
  EXPECT_TRUE(s.scriptDataSets.at("fight.SCX").empty());
  EXPECT_TRUE(s.effects.spriteModels().empty());
}

TEST_F(SessionContentTest, AreaZeroLoadsItsEffectsAndTheFrameDrawsTheirSprites) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const set = s.effects.setOfArea(SyntheticGame::kArea);
  ASSERT_GE(set, 1) << (effectWarnings().empty() ? "" : effectWarnings().front());
  EXPECT_EQ(emitters(), 1);
  s.step(1.0f);
  auto const sprites = s.effects.spritesOfNode(SyntheticGame::kArea);
  ASSERT_FALSE(sprites.empty());

  // A view of the emitted sprites, wherever the decor puts them.
  int const slot = s.currentAreaSlot();
  formats::Area const area = *s.loadArea(SyntheticGame::kArea);
  render::SceneView view;
  view.target = sprites[0]->position;
  view.eye = {view.target[0], view.target[1] - 20.0f, view.target[2] - 60.0f};
  render::DrawListSettings settings;
  settings.width = 1280;
  render::WorldEntryFrame frame;
  s.buildWorldEntryFrame(slot, area, view, settings, render::EnvironmentAnimation{}, kSpritesUntextured, frame);
  ASSERT_TRUE(frame.valid);
  ASSERT_EQ(s.frameSprites.size(), sprites.size());
  EXPECT_EQ(s.frameSprites[0].position, sprites[0]->position);
  EXPECT_EQ(s.frameSprites[0].sheet, sprites[0]->model->model.get());
  EXPECT_FLOAT_EQ(s.frameSprites[0].scaleX, sprites[0]->width);
  EXPECT_FLOAT_EQ(s.frameSprites[0].alpha, sprites[0]->transparency);
  uint64_t const withSprites = frame.stats.triangles;

  s.effects.unloadArea(SyntheticGame::kArea);
  s.buildWorldEntryFrame(slot, area, view, settings, render::EnvironmentAnimation{}, kSpritesUntextured, frame);
  EXPECT_TRUE(s.frameSprites.empty());
  EXPECT_GT(withSprites, frame.stats.triangles);
}

// A torch hung on the room, which the room's turn carries round with it:
// its sprites rise from where the torch is drawn, not from where its offsets
// add up unturned (80 units away, behind the wall).
TEST(SessionEmitterTest, AnEmitterOnTheTurnedRoomSendsItsSpritesFromWhereItIsDrawn) {
  testing::SyntheticGameVariant variant;
  variant.roomEmitter = true;
  testing::SessionWorld world(variant);
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_TRUE(s.effects.warnings().empty()) << s.effects.warnings().front();
  int const entry = s.sceneGraph.slotOfArea(SyntheticGame::kArea);
  ASSERT_GE(entry, 0);
  SceneNodeTree& tree = s.sceneGraph.entry(entry).tree;
  int const room = tree.find(SyntheticGame::kRoomNode, 0);
  int const torch = tree.find(SyntheticGame::kRoomEmitterNode, 0);
  ASSERT_GE(room, 0);
  ASSERT_GE(torch, 0);
  ASSERT_TRUE(world.stepUntil([&] { return tree.node(room).rotation != SceneNodeTree::kIdentity; }, 10));
  // Long enough for every sprite sent out before the turn to have gone.
  for (int i = 0; i < 40; ++i) world.step();

  std::array<float, 3> const turned = math::vectorTimesMatrix(SyntheticGame::kRoomEmitterOffset, testing::roomTurn());
  std::array<float, 3> drawn{};
  for (std::size_t k = 0; k < 3; ++k) drawn[k] = SyntheticGame::kRoomPosition[k] + turned[k];
  tree.updateTransforms();
  for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(tree.node(torch).transformedPosition[k], drawn[k], 1e-3);

  auto const sprites = s.effects.spritesOfNode(SyntheticGame::kArea);
  ASSERT_GE(sprites.size(), static_cast<std::size_t>(SyntheticGame::kEffectParticles));
  for (auto const* sprite : sprites) {
    // Straight up from the torch.
    EXPECT_NEAR(sprite->position[0], drawn[0], 1e-3);
    EXPECT_NEAR(sprite->position[2], drawn[2], 1e-3);
    EXPECT_LE(sprite->position[1], drawn[1]);
    EXPECT_GT(sprite->position[1], drawn[1] - 40.0f);
  }
}

TEST_F(SessionContentTest, TheEmitterSwitchOfTheOptionsLeavesNodeEmittersOut) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(emitters(), 1);
  s.options.rendererChoice2 = 1;
  s.SwitchSceneArea(SyntheticGame::kArea);
  EXPECT_GE(s.effects.setOfArea(SyntheticGame::kArea), 1);
  EXPECT_EQ(emitters(), 0);
}

// A scene script's effect file is its name with the last-but-one character
// turned into 'f'; a name of one character has none, so nothing is read,
// even where a file of that very name is there.
TEST_F(SessionContentTest, AScriptNamedByOneCharacterHasNoEffectFile) {
  struct Case {
    char const* script;
    char const* file;  // junk, where the effect file would be read
    std::vector<std::string> warnings;
  };
  std::vector<Case> const cases = {
      {"X", "X", {}},
      {"AB", "fB", {"SCPTDATA/fB: "}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.script);
    testing::SessionWorld world;
    world.folder.write(std::string("SCPTDATA/") + c.file, std::vector<uint8_t>{1, 2, 3});
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    ASSERT_TRUE(s.sceneGraph.hooks.sceneScriptLoaded);
    s.sceneGraph.hooks.sceneScriptLoaded(SyntheticGame::kArea, c.script, formats::Scx{});
    std::vector<std::string> const warnings = s.effects.warnings();
    ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings.front());
    for (std::size_t i = 0; i < warnings.size(); ++i) EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
    EXPECT_LT(s.effects.setOfArea(SyntheticGame::kArea), 0);
  }
}

TEST_F(SessionContentTest, ShootEffectsReportWhatIsMissingAndStillLoad) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.shooter.installShootEffects({1, 2, 3});
  ASSERT_EQ(effectWarnings().size(), 1u);
  EXPECT_EQ(effectWarnings()[0].rfind("shoot2.sfx: ", 0), 0u) << effectWarnings()[0];
  EXPECT_EQ(s.scriptDataSets.count("shoot2.SCX"), 0u);

  testing::SfxFileFixture effects;
  s.shooter.installShootEffects(testing::writeSfx(effects).data());
  ASSERT_EQ(effectWarnings().size(), 2u);
  EXPECT_EQ(effectWarnings()[1], "shoot2.SCX: Game files: not found: SCPTDATA/shoot2.SCX");
  ASSERT_EQ(s.scriptDataSets.count("shoot2.SCX"), 1u);
  EXPECT_TRUE(s.scriptDataSets.at("shoot2.SCX").empty());

  // With the script, its sprites come along.
  folder.write("SCPTDATA/shoot2.SCX", files.read("SCPTDATA/aventure.SCX").value());
  s.shooter.installShootEffects(testing::writeSfx(effects).data());
  EXPECT_EQ(effectWarnings().size(), 2u);
  EXPECT_EQ(s.scriptDataSets.at("shoot2.SCX").size(), 1u);
  EXPECT_EQ(s.effects.spriteModels().size(), 1u);
}

TEST_F(SessionContentTest, TheScreensModelsAndThePosedPlayer) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.loadUiPlayerModel(SyntheticGame::kCharacterAnimations + ".CTL");
  EXPECT_EQ(s.uiScenes.find(5), nullptr) << "no player yet";
  EXPECT_TRUE(s.engineErrors().empty());

  s.start();
  // Of the screens' models only the ring is there, and no pose of the player.
  for (char const* missing : {"MESHES/OBJETS/setek.3DO", "MESHES/OBJETS/imager.3DO", "ANIMS/F1AVNT.CTL"}) {
    std::filesystem::remove(folder.path() / missing);
  }
  s.loadUiModels();
  EXPECT_EQ(s.uiScenes.find(2), nullptr);
  EXPECT_NE(s.uiScenes.find(3), nullptr);
  EXPECT_EQ(s.uiScenes.find(4), nullptr);
  std::vector<std::string> const& errors = s.engineErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].rfind("Scene setek.3DO: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("Scene imager.3DO: ", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2], "ANIMS/F1AVNT.CTL: Game files: not found: ANIMS/F1AVNT.CTL");

  // The stand of the player's move graph nods the head at its first frame.
  s.loadUiPlayerModel(SyntheticGame::kCharacterAnimations + ".CTL");
  SceneNodeTree* player = s.uiScenes.find(5);
  ASSERT_NE(player, nullptr);
  int const head = player->find("Tete", 0);
  ASSERT_GE(head, 0);
  EXPECT_NE(player->node(head).rotation, SceneNodeTree::kIdentity);

  // Without a start group the model keeps its file pose.
  folder.write("ANIMS/NOSTART.CTL", testing::characterControlFile(false));
  s.loadUiPlayerModel("NOSTART.CTL");
  player = s.uiScenes.find(5);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->node(player->find("Tete", 0)).rotation, SceneNodeTree::kIdentity);
  EXPECT_EQ(s.engineErrors().size(), 3u);
}

}  // namespace
}  // namespace zalvern::game
