/*
 * Builds small models in memory, asks a texture pool for their materials, and checks which page or
 * cell each texture got, how its UVs moved and what colours the page holds. The request itself
 * places the texture and fills the page, so it has to come before pixels, names or dirty pages are
 * looked at. Most pools get a folder that does not exist, which leaves the bytes carried by the
 * model as the source of texels; one test reads a temporary folder instead. Models are held by
 * shared_ptr because an entry lasts through evictUnused only while a model using it is alive.
 */
#include "render/texture_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/three_dt_writer.h"

namespace zalvern::render {
namespace {

using formats::ThreeDoModel;
using testing::TextureStorage;
using testing::ThreeDtWriter;

// The palette holds 2 to the power of `bits` colours of three bytes: 16 for 4 bits, 32 for 5, 256
// for 8. A `colours` that is given should have that length.
struct TextureSpec {
  std::string name;
  std::string palette;
  uint8_t bits = 8;
  uint16_t size = 64;
  std::vector<uint8_t> colours;  // empty: a ramp
  uint8_t fill = 1;              // every texel's index, except texel 0 which is index 0
};

std::vector<uint8_t> texelsOf(TextureSpec const& spec) {
  std::vector<uint8_t> texels(std::size_t{spec.size} * spec.size, spec.fill);
  // Index 0 at the first texel lets a test read both colour 0 and the fill colour from one
  // texture.
  texels[0] = 0;
  return texels;
}

// A model whose textures travel with it; one triangle and one quad use texture 0.
std::shared_ptr<ThreeDoModel> makeModel(std::vector<TextureSpec> const& specs, std::string path = "DECORS/M.3DO") {
  auto model = std::make_shared<ThreeDoModel>();
  // Each model built here gets a serial of its own, so a new model allocated where a released one
  // stood can still be told apart.
  static uint64_t serial = 1000;
  model->serial = ++serial;
  model->path = std::move(path);
  model->name = model->path;
  ThreeDtWriter writer;
  for (auto const& spec : specs) {
    std::vector<uint8_t> colours = spec.colours.empty() ? testing::rampPalette(spec.bits) : spec.colours;
    auto entry = writer.add(colours, texelsOf(spec), spec.bits, spec.size, spec.size, TextureStorage::Raw);
    entry.nameA = spec.name;
    entry.nameB = spec.palette;
    model->textures.push_back(entry);
  }
  // Taken after the loop, when the writer has every texture of the model.
  model->textureBytes = std::make_shared<std::vector<uint8_t> const>(writer.bytes());
  ThreeDoModel::Triangle triangle;
  // Three u, v pairs; the u of 250 passes 255 once a cell offset of 64 is added.
  triangle.bytes = {1, 2, 3, 4, 250, 6};
  triangle.word = 0;
  model->triangles.push_back(triangle);
  ThreeDoModel::Quad quad;
  quad.bytes = {0, 0, 63, 0, 63, 63, 0, 63};
  quad.word = 0;
  model->quads.push_back(quad);
  return model;
}

std::array<uint8_t, 4> pixelAt(TexturePool const& pool, int page, int x, int y) {
  auto const& pixels = pool.pagePixels(page);
  std::size_t const at = (static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

TEST(TexturePool, WholePagesAreSharedByNameAndKeptWhileUsed) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  auto a = makeModel({{"wall", "wallpal", 8, 256}});
  auto b = makeModel({{"wall", "wallpal", 8, 256}});
  ModelMaterials const ma = pool.materialsFor(*a);
  ModelMaterials const mb = pool.materialsFor(*b);
  ASSERT_EQ(ma.pageCount, 1u);
  ASSERT_EQ(mb.pageCount, 1u);
  uint16_t const page = ma.pages[0];
  EXPECT_GE(page, TextureAtlas::kCellPages);
  EXPECT_EQ(mb.pages[0], page);

  a.reset();
  pool.evictUnused();
  EXPECT_EQ(pool.entryCount(), 1u);
  EXPECT_TRUE(pool.atlas().pages()[page].inUse);
  EXPECT_EQ(pool.atlas().pages()[page].name, "wall");

  b.reset();
  pool.evictUnused();
  EXPECT_EQ(pool.entryCount(), 0u);
  EXPECT_FALSE(pool.atlas().pages()[page].inUse);
  EXPECT_EQ(pool.clearCount(), 0u);
}

TEST(TexturePool, SmallTexturesTakeCellsAndMoveTheirUvs) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  auto first = makeModel({{"a", "p", 4, 64}});
  auto second = makeModel({{"b", "q", 4, 64}});
  // Called for its effect on the atlas: it takes cell 0, which sends the second texture to cell 1.
  pool.materialsFor(*first);
  ModelMaterials const m = pool.materialsFor(*second);
  ASSERT_EQ(m.pageCount, 1u);
  EXPECT_EQ(m.pages[0], 0);
  ASSERT_EQ(m.triangleUvCount, 1u);
  ASSERT_EQ(m.quadUvCount, 1u);
  // Cell 1 of page 0 lies at x 64: u moves by 64, v stays; 250 + 64 wraps.
  EXPECT_EQ(m.triangleUvs[0], 65);
  EXPECT_EQ(m.triangleUvs[1], 2);
  EXPECT_EQ(m.triangleUvs[4], static_cast<uint8_t>(250 + 64));
  EXPECT_EQ(m.quadUvs[2], 127);
}

TEST(TexturePool, The65thSmallTextureClearsThePoolAndIsPlacedAgain) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  std::vector<std::shared_ptr<ThreeDoModel>> models;
  // The models stay in the vector, so no cell can be won back by eviction. Sixteen 64 x 64 cells
  // fit a 256 x 256 page, so 64 textures fill four pages.
  for (int i = 0; i < 64; ++i) {
    models.push_back(makeModel({{"t" + std::to_string(i), "p", 8, 64}}));
    ASSERT_EQ(pool.materialsFor(*models.back()).pageCount, 1u) << i;
  }
  EXPECT_EQ(pool.clearCount(), 0u);
  auto last = makeModel({{"t64", "p", 8, 64}});
  ModelMaterials const m = pool.materialsFor(*last);
  EXPECT_EQ(pool.clearCount(), 1u);
  EXPECT_TRUE(pool.pagesInvalid());
  // The error that led to the clear stays readable although the second attempt succeeded.
  EXPECT_EQ(pool.lastError(), "Materials: texture 0 (t64): no free atlas cell");
  ASSERT_EQ(m.pageCount, 1u);
  EXPECT_EQ(m.pages[0], 0);
  // The 64 earlier entries are gone although their models still live; those models have to ask for
  // their materials again.
  EXPECT_EQ(pool.entryCount(), 1u);
}

TEST(TexturePool, BlackColourZeroIsTransparent) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  std::vector<uint8_t> black(16 * 3, 200);
  black[0] = black[1] = black[2] = 0;
  std::vector<uint8_t> grey(16 * 3, 200);
  grey[0] = grey[1] = grey[2] = 1;
  auto dark = makeModel({{"dark", "p", 4, 64, black}});
  auto light = makeModel({{"light", "q", 4, 64, grey}});
  pool.materialsFor(*dark);
  pool.materialsFor(*light);
  EXPECT_EQ(pixelAt(pool, 0, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(pool, 0, 1, 0), (std::array<uint8_t, 4>{200, 200, 200, 255}));
  // The second texture's colour 0 is not black: opaque.
  EXPECT_EQ(pixelAt(pool, 0, 64, 0), (std::array<uint8_t, 4>{1, 1, 1, 255}));
}

TEST(TexturePool, ATextureThatNeverFitsIsRememberedWithoutClearing) {
  struct Case {
    const char* name;
    TextureSpec spec;
    const char* error;
  } const cases[] = {
      {"odd size", {"odd", "p", 4, 32}, "Materials: texture 0 (odd): no free atlas cell"},
      {"palette of 32 colours", {"wide", "p", 5, 64}, "Materials: texture 0 (wide): no free palette line"},
  };
  for (auto const& c : cases) {
    TexturePool pool{GameFiles{"/nonexistent"}};
    auto placed = makeModel({{"kept", "k", 4, 64}});
    pool.materialsFor(*placed);
    auto model = makeModel({c.spec});
    // A pool that cleared and retried would do so on each of the three rounds. Clearing cannot
    // help here, because neither texture fits even an empty atlas, so the failure is kept and the
    // white page stands in.
    for (int frame = 0; frame < 3; ++frame) {
      ModelMaterials const m = pool.materialsFor(*model);
      EXPECT_EQ(m.pageCount, 0u) << c.name;
      EXPECT_EQ(pageWordOf(m, 0), kWhitePage) << c.name;
    }
    EXPECT_EQ(pool.clearCount(), 0u) << c.name;
    EXPECT_EQ(pool.lastError(), c.error) << c.name;
    EXPECT_EQ(pool.materialsFor(*placed).pageCount, 1u) << c.name;
  }
}

TEST(TexturePool, DamagedTextureBytesDoNotClearThePool) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  auto model = makeModel({{"a", "p", 4, 64}});
  // Ten bytes cannot hold the texture, so the failure lies in the data and freeing atlas space
  // would gain nothing.
  model->textureBytes = std::make_shared<std::vector<uint8_t> const>(std::vector<uint8_t>(10, 0));
  EXPECT_EQ(pool.materialsFor(*model).pageCount, 0u);
  EXPECT_EQ(pool.materialsFor(*model).pageCount, 0u);
  EXPECT_EQ(pool.clearCount(), 0u);
  EXPECT_NE(pool.lastError().find("3DT: texture 0"), std::string::npos);
}

TEST(TexturePool, MixedPalettesKeepTheirOwnColours) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  std::vector<uint8_t> red(16 * 3, 0);
  std::vector<uint8_t> green(16 * 3, 0);
  for (int i = 0; i < 16; ++i) {
    // Red and green encode the index, so a pixel names both its palette and its texel: 103 in red
    // is index 3 of the first palette, 105 in green index 5 of the second.
    red[i * 3] = static_cast<uint8_t>(100 + i);
    green[i * 3 + 1] = static_cast<uint8_t>(100 + i);
  }
  // The first takes palette line 0; the 256 x 256 one with 16 colours line 1.
  auto small = makeModel({{"small", "r", 4, 64, red, 3}});
  auto big = makeModel({{"big", "g", 4, 256, green, 5}});
  pool.materialsFor(*small);
  ModelMaterials const m = pool.materialsFor(*big);
  ASSERT_EQ(m.pageCount, 1u);
  EXPECT_EQ(pixelAt(pool, m.pages[0], 10, 10), (std::array<uint8_t, 4>{0, 105, 0, 255}));

  // 64 x 64 textures on a shared 256-colour palette.
  std::vector<uint8_t> blue(256 * 3, 0);
  for (int i = 0; i < 256; ++i) blue[i * 3 + 2] = static_cast<uint8_t>(i);
  auto one = makeModel({{"one", "shared", 8, 64, blue, 7}});
  auto two = makeModel({{"two", "shared", 8, 64, blue, 9}});
  ModelMaterials const m1 = pool.materialsFor(*one);
  ModelMaterials const m2 = pool.materialsFor(*two);
  ASSERT_EQ(m1.pageCount, 1u);
  ASSERT_EQ(m2.pageCount, 1u);
  // Cells 1 and 2 of page 0 (cell 0 holds "small").
  EXPECT_EQ(pixelAt(pool, 0, 64 + 5, 5), (std::array<uint8_t, 4>{0, 0, 7, 255}));
  EXPECT_EQ(pixelAt(pool, 0, 128 + 5, 5), (std::array<uint8_t, 4>{0, 0, 9, 255}));
  EXPECT_EQ(pixelAt(pool, 0, 5, 5), (std::array<uint8_t, 4>{103, 0, 0, 255}));
}

TEST(TexturePool, TexturesAreReadFromTheMeshesFolder) {
  testing::TempGameFolder folder;
  auto model = makeModel({{"a", "p", 4, 64}}, "A.3DO");
  folder.write("MESHES/A.3DT", *model->textureBytes);
  // Without bytes of its own the model has to be read from the file just written, whose name is
  // the model path with its extension exchanged.
  model->textureBytes.reset();
  auto shortName = makeModel({{"b", "p", 4, 64}}, "ABC");
  shortName->textureBytes.reset();
  auto missing = makeModel({{"c", "p", 4, 64}}, "DECORS/GONE.3DO");
  missing->textureBytes.reset();

  TexturePool pool{GameFiles{folder.path()}};
  EXPECT_EQ(pool.materialsFor(*model).pageCount, 1u);
  EXPECT_EQ(pool.materialsFor(*shortName).pageCount, 0u);
  // Checked before the next request, which sets the error. The path "ABC" has no extension to
  // exchange; it gives no textures but does not count as an error.
  EXPECT_TRUE(pool.lastError().empty());
  EXPECT_EQ(pool.materialsFor(*missing).pageCount, 0u);
  EXPECT_NE(pool.lastError().find("MESHES/DECORS/GONE.3DT"), std::string::npos);
  EXPECT_EQ(pool.clearCount(), 0u);
}

TEST(TexturePool, DirtyPagesAndAddressReuse) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  auto model = makeModel({{"wall", "wp", 8, 256}});
  ModelMaterials const m = pool.materialsFor(*model);
  std::vector<int> const dirty = pool.takeDirtyPages();
  // The white page is dirty from the start, so the first upload includes it; taking the list
  // empties it.
  EXPECT_EQ(dirty, (std::vector<int>{m.pages[0], static_cast<int>(kWhitePage)}));
  EXPECT_TRUE(pool.takeDirtyPages().empty());
  EXPECT_EQ(pixelAt(pool, kWhitePage, 17, 200), (std::array<uint8_t, 4>{255, 255, 255, 255}));

  // Another model at the same address (a new serial) replaces the entry.
  uint16_t const oldPage = m.pages[0];
  // The object is changed in place, so its address stays and the serial is what marks it as
  // another model.
  model->serial += 1;
  model->textures[0].nameA = "floor";
  ModelMaterials const again = pool.materialsFor(*model);
  ASSERT_EQ(again.pageCount, 1u);
  EXPECT_EQ(pool.atlas().pages()[again.pages[0]].name, "floor");
  EXPECT_EQ(again.pages[0], oldPage);  // the released page is taken again
  EXPECT_EQ(pool.entryCount(), 1u);
}

TEST(TexturePool, ClearReleasesEverything) {
  TexturePool pool{GameFiles{"/nonexistent"}};
  auto model = makeModel({{"a", "p", 4, 64}});
  pool.materialsFor(*model);
  pool.clear();
  EXPECT_EQ(pool.clearCount(), 1u);
  EXPECT_TRUE(pool.pagesInvalid());
  EXPECT_EQ(pool.entryCount(), 0u);
  // The page filled before the clear is not reported: clearing drops the dirty marks too.
  EXPECT_TRUE(pool.takeDirtyPages().empty());
  EXPECT_EQ(pool.atlas().pages()[0].cellUsage[0], 0);
}

}  // namespace
}  // namespace zalvern::render
