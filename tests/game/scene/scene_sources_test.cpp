/*
 * Reads areas, scenes, models and scene scripts from a synthetic game folder on disk and checks
 * how long each source keeps what it parsed. Areas and scenes are parsed on every load, decor and
 * character models are shared while some caller holds them, and scene scripts stay with their
 * source for good. Failed loads are not remembered, so a file that turns up later can be read by
 * the same source. Tests let go of a model by assigning a Failure to the result that owns it.
 */
#include "game/scene/scene_sources.h"

#include <gtest/gtest.h>

#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// The folder is declared before files, which takes its path. The game is written in the
// constructor body, after files exists, so reading must wait until the first load.
struct SourcesTest : ::testing::Test {
  SourcesTest() { testing::writeSyntheticGame(folder); }
  testing::TempFolder folder;
  GameFiles files{folder.path()};
};

TEST_F(SourcesTest, AreasAndScenesParseAgainOnEveryLoad) {
  GameSceneSource source(files);
  auto first = source.loadArea(SyntheticGame::kArea);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value()->decorName, "DECOR0");
  auto second = source.loadArea(SyntheticGame::kArea);
  ASSERT_TRUE(second.ok());
  // Both results are still held here, so different addresses prove two separate parses.
  EXPECT_NE(first.value().get(), second.value().get());
  auto scene = source.loadScene(SyntheticGame::kScene);
  ASSERT_TRUE(scene.ok()) << scene.error();
  EXPECT_EQ(scene.value()->zones.size(), 1u);
}

TEST_F(SourcesTest, IdsOutsideTheArchiveFail) {
  GameSceneSource source(files);
  struct Case {
    bool area;
    int id;
    char const* message;
  } const cases[] = {
      {true, 2, "Scene slots: area 2 not in IAM\\AREA"},
      {true, -1, "Scene slots: area -1 not in IAM\\AREA"},
      {false, 1, "Scene slots: scene 1 not in IAM\\SCENE"},
      {false, -1, "Scene slots: scene -1 not in IAM\\SCENE"},
  };
  for (Case const& c : cases) {
    std::string const error = c.area ? source.loadArea(c.id).error() : source.loadScene(c.id).error();
    EXPECT_EQ(error, c.message);
  }
}

TEST(SceneSources, AMissingArchiveIsReadAgainOnTheNextCall) {
  testing::TempFolder folder;
  GameFiles files(folder.path());
  GameSceneSource source(files);
  auto missing = source.loadArea(0);
  ASSERT_FALSE(missing.ok());
  // rfind with position 0 matches only at the start of the text, so this tests the prefix.
  EXPECT_EQ(missing.error().rfind("Game files: ", 0), 0u) << missing.error();
  // The same files and source objects are used again: the earlier failure must not stick once the
  // archive exists.
  testing::writeSyntheticGame(folder);
  EXPECT_TRUE(source.loadArea(0).ok());
}

TEST_F(SourcesTest, ModelsAreSharedWhileHeldWhateverTheCase) {
  GameDecorSource source(files);
  auto upper = source.load("DECOR0.3DO");
  ASSERT_TRUE(upper.ok()) << upper.error();
  EXPECT_EQ(upper.value()->path, "DECORS/DECOR0.3DO");
  auto lower = source.load("decor0.3do");
  ASSERT_TRUE(lower.ok());
  // The name differs in letter case alone, and the cache has one entry for both spellings.
  EXPECT_EQ(upper.value().get(), lower.value().get());
  EXPECT_EQ(source.cache().size(), 1u);

  uint64_t const serial = upper.value()->serial;
  // Both results must let go, since either one would keep the shared model alive and the next load
  // would return it.
  upper = Failure{"released"};
  lower = Failure{"released"};
  auto again = source.load("Decor0.3DO");
  ASSERT_TRUE(again.ok());
  // Serials are compared because a new model may be placed at the address of the freed one.
  EXPECT_NE(again.value()->serial, serial);  // parsed again
  EXPECT_EQ(again.value()->path, "DECORS/Decor0.3DO");
  EXPECT_EQ(source.cache().size(), 1u);  // the dead entry was purged
}

TEST_F(SourcesTest, EachModelFolderNamesItsSource) {
  GameMiscMeshSource misc(files);
  GameObjectModelSource objects(files);
  auto sky = misc.load("SKY.3DO");
  ASSERT_TRUE(sky.ok()) << sky.error();
  EXPECT_EQ(sky.value()->path, "MISC/SKY.3DO");
  auto key = objects.load("KEY.3DO");
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key.value()->path, "OBJETS/KEY.3DO");
  // SKY.3DO exists, but under MISC; the object source looks in OBJETS and does not fall back to
  // other folders.
  EXPECT_FALSE(objects.load("SKY.3DO").ok());
}

TEST_F(SourcesTest, CharacterModelsAreSharedAcrossLetterCaseAndReadAgainWhenReleased) {
  GamePersoModelSource source(files);
  auto first = source.load(SyntheticGame::kCharacterModel + ".3DO");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value()->path, "PERSOS/HERO.3DO");
  auto second = source.load("hero.3do");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().get(), second.value().get());
  uint64_t const serial = first.value()->serial;
  first = Failure{"released"};
  second = Failure{"released"};
  auto again = source.load("Hero.3DO");
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value()->serial, serial);
}

TEST_F(SourcesTest, HostileCharacterModelNamesStayInsideThePersosFolder) {
  GamePersoModelSource source(files);
  // The names try parent folders with both kinds of slash, a leading dot, a drive letter and an
  // absolute path. Even "./HERO.3DO", which would lead to a real model, is refused.
  for (std::string const name : {"../DECORS/DECOR0.3DO", "..\\DECORS\\DECOR0.3DO", "./HERO.3DO", "C:HERO.3DO",
                                 "/etc/passwd"}) {
    auto model = source.load(name);
    ASSERT_FALSE(model.ok()) << name;
    EXPECT_EQ(model.error().rfind("Game files: ", 0), 0u) << model.error();
  }
  EXPECT_EQ(source.cache().size(), 0u);
}

TEST_F(SourcesTest, ABrokenModelFailsWithItsNameAndIsNotCached) {
  folder.write("MESHES/DECORS/BROKEN.3DO", std::string_view("not a model"));
  GameDecorSource source(files);
  auto broken = source.load("BROKEN.3DO");
  ASSERT_FALSE(broken.ok());
  // The error starts with the file name, followed by the parser's own message, so a bad file can
  // be told from a missing one.
  EXPECT_EQ(broken.error().rfind("BROKEN.3DO: 3DO: ", 0), 0u) << broken.error();
  EXPECT_EQ(source.cache().size(), 0u);
}

TEST_F(SourcesTest, ScenesScriptsStayLoadedAndFailuresAreNotCached) {
  GameScxSource source(files);
  auto missing = source.load("LATER.SCX");
  ASSERT_FALSE(missing.ok());
  auto first = source.load("AREA0.SCX");
  ASSERT_TRUE(first.ok()) << first.error();
  formats::Scx const* held = first.value().get();
  // Unlike the models, a script survives the release of its last outside holder, so the second
  // load returns the same pointer.
  first = Failure{"released"};
  auto second = source.load("area0.scx");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().get(), held);

  folder.write("SCPTDATA/BAD.SCX", std::string_view("junk"));
  auto bad = source.load("BAD.SCX");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("BAD.SCX: SCX: ", 0), 0u) << bad.error();
  // LATER.SCX failed at the start of this test; with a valid copy in place, the same source now
  // loads it.
  folder.write("SCPTDATA/LATER.SCX", testing::readFile(folder.path() / "SCPTDATA/AREA0.SCX"));
  EXPECT_TRUE(source.load("LATER.SCX").ok());
}

}  // namespace
}  // namespace zalvern::game
