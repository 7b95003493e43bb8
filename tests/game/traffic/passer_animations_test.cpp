#include <gtest/gtest.h>

#include "tests/game/traffic/passer_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::AniClassSpec;
using zalvern::testing::outdoorAnimationClasses;
using zalvern::testing::outdoorArea;
using zalvern::testing::outdoorGraph;

TEST(PasserAnimations, VariantsAreDrawnAmongTheAnimationsOfTheKind) {
  PasserFixture f;
  f.write();
  ASSERT_TRUE(f.passers.loadAnimationFile(zalvern::testing::OutdoorFixture::kAnimationName));
  std::shared_ptr<formats::AniClass const> cls = f.passers.findCharacterAnimation(1);
  ASSERT_NE(cls, nullptr);
  // Two walks: the draw, taken as an unsigned 64-bit value, modulo 2.
  struct Row {
    int draw;
    char const* name;
  };
  for (Row const row : {Row{0, "walk1"}, Row{1, "walk1b"}, Row{4, "walk1"}, Row{-1, "walk1b"}, Row{-2, "walk1"}}) {
    f.answers[PasserSystem::kVariantKey] = row.draw;
    formats::AniAnimation const* a = f.passers.pickAnimationVariant(cls.get(), 9);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, row.name) << row.draw;
  }
  f.draws.clear();
  EXPECT_EQ(f.passers.pickAnimationVariant(cls.get(), 3)->name, "spot");
  EXPECT_EQ(f.passers.pickAnimationVariant(cls.get(), 7), nullptr);
  EXPECT_EQ(f.passers.pickAnimationVariant(nullptr, 9), nullptr);
  EXPECT_EQ(f.draws[PasserSystem::kVariantKey], 1);  // only the kind that exists draws
  EXPECT_TRUE(f.errors().empty());
}

TEST(PasserAnimations, MissingClassesAndFilesAreReported) {
  PasserFixture f;
  f.write();
  EXPECT_EQ(f.passers.findCharacterAnimation(1), nullptr);  // nothing loaded yet
  EXPECT_FALSE(f.passers.loadAnimationFile("NONE.ANI"));
  f.folder.write("ANIMS/BAD.ANI", std::string_view("xx"));
  EXPECT_FALSE(f.passers.loadAnimationFile("BAD.ANI"));
  ASSERT_TRUE(f.passers.loadAnimationFile(zalvern::testing::OutdoorFixture::kAnimationName));
  EXPECT_EQ(f.passers.findCharacterAnimation(7), nullptr);
  EXPECT_EQ(f.passers.findCharacterAnimation(7), nullptr);
  ASSERT_EQ(f.errors().size(), 4u);
  EXPECT_EQ(f.errors()[0], "Passers: character 1 not in the .ani");
  EXPECT_NE(f.errors()[1].find("NONE.ANI"), std::string::npos) << f.errors()[1];
  EXPECT_EQ(f.errors()[2].rfind("ANIMS/BAD.ANI: ", 0), 0u) << f.errors()[2];
  EXPECT_EQ(f.errors()[3], "Passers: character 7 not in the .ani");
  EXPECT_EQ(f.passers.errors.repeatsOf("Passers: character 7 not in the .ani"), 1u);
}

TEST(PasserAnimations, RandomDrawsComeFromTheOverrideThenTheStream) {
  PasserFixture f;
  f.answers[0x1234] = 77;
  EXPECT_EQ(f.passers.random(0x1234), 77);
  f.passers.randomOverride = nullptr;
  // Without a stream each draw is 0 and the message is kept once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.passers.random(0x1234), 0);
  EXPECT_EQ(f.errors(), std::vector<std::string>{"Passers: no random stream"});
  EXPECT_EQ(f.passers.errors.occurrences("Passers: no random stream"), 3u);
  RandomStream stream;
  RandomStream same;
  stream.seed(99);
  same.seed(99);
  f.passers.randomStream = &stream;
  EXPECT_EQ(f.passers.random(0x1234), same.next(0x1234));
}

// The passers and a combat record holding a class point into an animation
// file that a new area's file replaces before the paths are reloaded.
TEST(PasserAnimations, AReplacedFileLivesWhileAnythingPointsIntoIt) {
  PasserFixture f;
  f.write();
  f.load();
  ASSERT_EQ(f.placedPassers(), 7);
  std::shared_ptr<formats::AniClass const> record = f.passers.findCharacterAnimation(1);
  ASSERT_NE(record, nullptr);

  std::vector<AniClassSpec> other = outdoorAnimationClasses();
  for (AniClassSpec& c : other) {
    for (auto& a : c.animations) a.name += "-n";  // names hold 8 bytes
  }
  f.folder.write("ANIMS/NEXT.ANI", zalvern::testing::writeAniFile(other).bytes);
  f.passers.loadAnimations("NEXT.ANI");
  ASSERT_NE(f.passers.animationFile(), nullptr);

  // Between the two load steps the old passers still read their animations.
  for (PasserSystem::Passer const& p : f.passers.passers) {
    if (p.object < 0) continue;
    ASSERT_NE(p.animation, nullptr);
    EXPECT_EQ(p.animation->name, "walk1");
    formats::AnimBank const* bank = f.passers.objects[static_cast<std::size_t>(p.object)].animBank;
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->frameCount, 11u);
  }

  f.passers.loadPaths(zalvern::testing::OutdoorFixture::kGraphName, 0, outdoorArea());
  ASSERT_EQ(f.placedPassers(), 7);
  EXPECT_EQ(f.passers.passers[0].animation->name, "walk1-n");
  // The record's file is gone from the system but not from the record.
  EXPECT_EQ(record->animations[0].name, "walk1");
  EXPECT_EQ(record->animations[0].bank->tracks[1].translations.size(), 11u);
  f.passers.clear();
  EXPECT_EQ(f.passers.pickAnimationVariant(record.get(), 9)->name, "walk1");
}

}  // namespace
}  // namespace zalvern::game
