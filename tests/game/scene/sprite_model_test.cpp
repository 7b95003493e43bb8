// Script sprites: the sprite blocks of a scene script as shared models.

#include "game/scene/sprite_model.h"

#include <gtest/gtest.h>

#include "formats/scx.h"
#include "tests/support/scx_writer.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::game {
namespace {

struct SpriteModelTest : ::testing::Test {
  SpriteModelTest() {
    spark = testing::writeThreeDo(testing::decorFixture("spark", 3, "f")).data();
    smoke = testing::writeThreeDo(testing::decorFixture("smoke", 4, "f")).data();
    // Each sprite gives its name, id, model bytes and texture bytes. The ids are stored as 16
    // bits, so 0xFFFE is 65534 and reads back as 65534 - 65536 = -2.
    std::vector<uint8_t> const bytes = testing::ScxWriter()
                                           .sprites({{"spark", 20, spark, {1, 2, 3}}, {"smoke", 0xFFFE, smoke, {4, 5}}})
                                           .end()
                                           .bytes();
    folder.write("SCPTDATA/FX.SCX", bytes);
    // The parsed script and the file on disk come from the same bytes, so the block positions in
    // the script fit the file that loadScriptSprites reads.
    auto parsed = formats::parseScx(bytes);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    if (parsed.ok()) script = parsed.value();
  }
  testing::TempFolder folder;
  GameFiles files{folder.path()};
  std::vector<uint8_t> spark;
  std::vector<uint8_t> smoke;
  formats::Scx script;
};

TEST_F(SpriteModelTest, BlocksBecomeTaggedModels) {
  auto models = loadScriptSprites(files, "FX.SCX", script);
  ASSERT_TRUE(models.ok()) << models.error();
  ASSERT_EQ(models.value().size(), 2u);
  SpriteModel const& first = models.value()[0];
  EXPECT_EQ(first.id, 20);
  // The frame count is one less than the number given to the fixture: 3 gives 2 here, and 4 gives
  // 3 for the second sprite.
  EXPECT_EQ(first.frameCount(), 2);
  EXPECT_EQ(*first.model->textureBytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(first.model->name, "FX.SCX, sprite 0 (spark)");
  SpriteModel const& second = models.value()[1];
  EXPECT_EQ(second.id, -2);  // the row's id as s16
  EXPECT_EQ(second.frameCount(), 3);
  EXPECT_EQ(*second.model->textureBytes, (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(second.model->name, "FX.SCX, sprite 1 (smoke)");
}

// Rows carry the ids and blocks carry the models, and the n-th row goes with the n-th sprite
// block. Whatever is left over on either side yields no model: the extra row with id 7 has no
// block and does not appear.
TEST_F(SpriteModelTest, RowsAndBlocksPairInOrder) {
  struct Case {
    char const* name;
    std::function<void(formats::Scx&)> change;
    std::vector<int16_t> ids;
  };
  for (Case const& c : {
           Case{"more blocks than rows", [](formats::Scx& s) { s.sprites.pop_back(); }, {20}},
           Case{"fewer blocks than rows", [](formats::Scx& s) { s.sprites.push_back({"extra", 7}); }, {20, -2}},
           Case{"another block between",
                [](formats::Scx& s) {
                  formats::ScxBlock sound;
                  sound.kind = formats::ScxBlock::kSound;
                  // The sound block lands between the two sprite blocks and must be passed over
                  // without using up a row, or the second sprite would lose its id.
                  s.blocks.insert(s.blocks.begin() + 1, sound);
                },
                {20, -2}},
       }) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy, and the file on disk stays as it was, so the block positions
    // remain valid.
    formats::Scx changed = script;
    c.change(changed);
    auto models = loadScriptSprites(files, "FX.SCX", changed);
    ASSERT_TRUE(models.ok()) << models.error();
    std::vector<int16_t> ids;
    for (auto const& m : models.value()) ids.push_back(m.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(SpriteModelTest, Failures) {
  formats::Scx rowless = script;
  rowless.sprites.clear();
  auto none = loadScriptSprites(files, "MISSING.SCX", rowless);
  // With no sprite rows the result is an empty list before the file is opened, so a missing name
  // does no harm. With rows, the same name fails below.
  ASSERT_TRUE(none.ok());  // nothing is read
  EXPECT_TRUE(none.value().empty());

  EXPECT_FALSE(loadScriptSprites(files, "MISSING.SCX", script).ok());

  formats::Scx pastEnd = script;
  // The size of the second part is raised by 100 bytes, so the check has to cover both parts of a
  // block, not just the model.
  pastEnd.blocks.back().secondSize += 100;  // the model part alone still fits
  auto past = loadScriptSprites(files, "FX.SCX", pastEnd);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), "FX.SCX: sprite block past end of file");

  formats::Scx broken = script;
  // Eight bytes are too few for the model, so parsing fails. One bad sprite fails the whole load,
  // although the smoke block is intact, and the error names the sprite.
  broken.blocks.front().size = 8;
  auto bad = loadScriptSprites(files, "FX.SCX", broken);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("FX.SCX: sprite spark: ", 0), 0u) << bad.error();
}

}  // namespace
}  // namespace zalvern::game
