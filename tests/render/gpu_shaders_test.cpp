// The embedded shader table and the synchronous upload helpers on a real
// device with validation on.
#include "render/gpu_shaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/gpu_upload.h"
#include "tests/render/gpu_fixture.h"

namespace zalvern::render {
namespace {

using testing::GpuTest;

// The order of this list matters as well as the names, because entry i is compared with name i.
// These table tests use no device, so they run without the GPU fixture.
TEST(GpuShaderTable, HoldsSixteenNamedShadersInBothForms) {
  char const* const names[] = {"ui_vs",        "ui_color",      "ui_texture", "ui_noise",       "ui_shift",
                               "z3de_vs",      "z3de_main",     "z3de_depth", "z3de_main_ms",   "z3de_depth_ms",
                               "screen_vs",    "ssao_occlusion", "ssao_composite", "film_grain", "model_vs",
                               "model_fs"};
  auto const entries = GpuShaders::entries();
  ASSERT_EQ(entries.size(), 16u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(entries[i].name, names[i]);
    // A SPIR-V module opens with a five-word header, 20 bytes, and consists of whole 32-bit words.
    // The first word is the magic number, copied out with memcpy so that the check needs no
    // aligned pointer.
    ASSERT_GE(entries[i].spirvSize, 20u);
    EXPECT_EQ(entries[i].spirvSize % 4, 0u);
    uint32_t magic = 0;
    std::memcpy(&magic, entries[i].spirv, 4);
    EXPECT_EQ(magic, 0x07230203u);
    EXPECT_NE(std::strstr(entries[i].msl, " main0("), nullptr);
    // The lookup returns the table's own entry, not a copy, and it is case-sensitive, as the
    // upper-case name below shows.
    EXPECT_EQ(GpuShaders::find(names[i]), &entries[i]);
  }
  EXPECT_EQ(GpuShaders::find("Z3DE_VS"), nullptr);
  EXPECT_EQ(GpuShaders::find(nullptr), nullptr);
}

TEST(GpuShaderTable, SpecialisesBooleanConstantsInBothForms) {
  GpuShaderEntry const* entry = GpuShaders::find("z3de_main");
  ASSERT_NE(entry, nullptr);
  std::vector<uint32_t> words(entry->spirvSize / 4);
  std::memcpy(words.data(), entry->spirv, entry->spirvSize);
  // Kept to compare against after each edit, since specialiseSpirv changes the words in place.
  std::vector<uint32_t> const original = words;
  ASSERT_TRUE(specialiseSpirv(words, {0, false}));
  std::size_t changed = 0;
  for (std::size_t i = 0; i < words.size(); ++i) changed += words[i] != original[i] ? 1 : 0;
  EXPECT_EQ(changed, 1u) << "one constant's opcode";
  // Setting the constant back to true restores every word, which shows that true is its default in
  // the embedded module.
  ASSERT_TRUE(specialiseSpirv(words, {0, true}));
  EXPECT_EQ(words, original);
  EXPECT_FALSE(specialiseSpirv(words, {7, false})) << "no such constant";
  std::vector<uint32_t> truncated(original.begin(), original.begin() + 40);
  // The high half of an instruction's first word is its length in words, so this value claims
  // 65535 words at the last position of a 40-word module.
  truncated[39] = 0xFFFF0000u;  // an instruction running past the end
  EXPECT_FALSE(specialiseSpirv(truncated, {0, false}));

  std::string msl = entry->msl;
  ASSERT_TRUE(specialiseMsl(msl, {1, false}));
  // The edit changes the fallback value after the colon in the MSL text. Constant 1 now falls back
  // to false, while the per-pixel lights line must still read true.
  EXPECT_NE(msl.find("? kEnvironment_tmp : false;"), std::string::npos);
  EXPECT_NE(msl.find("? kPerPixelLights_tmp : true;"), std::string::npos);
  EXPECT_FALSE(specialiseMsl(msl, {2, false}));
  // This shader has no boolean constant 0, so the edit has to report failure; the create test
  // below expects the matching error text.
  std::string ui = GpuShaders::find("ui_color")->msl;
  EXPECT_FALSE(specialiseMsl(ui, {0, false}));
}

class GpuShadersTest : public GpuTest {};

TEST_F(GpuShadersTest, CreatesByExactNameAndNamesAnUnknownOne) {
  SDL_GPUShader* model = GpuShaders::create(device(), "model_vs", SDL_GPU_SHADERSTAGE_VERTEX, {0, 0, 1});
  ASSERT_NE(model, nullptr) << SDL_GetError();
  // The device is shared by the whole suite, and validation messages at its destruction fail the
  // suite, so each object made here is released in its own test.
  SDL_ReleaseGPUShader(device(), model);

  EXPECT_EQ(GpuShaders::create(device(), "Model_vs", SDL_GPU_SHADERSTAGE_VERTEX, {0, 0, 1}), nullptr);
  EXPECT_STREQ(SDL_GetError(), "GPU shaders: unknown shader Model_vs");

  // Both constants of z3de_main are switched off together, so creation has to apply the whole list
  // and still yield a shader the driver accepts.
  std::array<GpuSpecialisation, 2> const plain{{{0, false}, {1, false}}};
  SDL_GPUShader* specialised =
      GpuShaders::create(device(), "z3de_main", SDL_GPU_SHADERSTAGE_FRAGMENT, {2, 1, 1}, plain);
  ASSERT_NE(specialised, nullptr) << SDL_GetError();
  SDL_ReleaseGPUShader(device(), specialised);
  std::array<GpuSpecialisation, 1> const missing{{{0, false}}};
  EXPECT_EQ(GpuShaders::create(device(), "ui_color", SDL_GPU_SHADERSTAGE_FRAGMENT, {0, 0, 0}, missing), nullptr);
  EXPECT_STREQ(SDL_GetError(), "GPU shaders: ui_color has no boolean specialisation constant 0");
}

TEST_F(GpuShadersTest, UploadsABufferAndATextureAndRefusesAShortBitmap) {
  std::vector<uint8_t> const bytes(300, 7);
  SDL_GPUBuffer* buffer = uploadGpuBuffer(device(), SDL_GPU_BUFFERUSAGE_VERTEX, bytes.data(), 300);
  ASSERT_NE(buffer, nullptr) << SDL_GetError();
  // Rewrites 100 bytes of the 300-byte buffer, so a copy smaller than the buffer has to be
  // accepted.
  EXPECT_TRUE(copyToGpuBuffer(device(), buffer, bytes.data(), 100, true));
  SDL_ReleaseGPUBuffer(device(), buffer);

  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // Red takes the byte offset, 0 to 60 in steps of 4, so all 16 pixels differ.
    pixels[i] = static_cast<uint8_t>(i);
    pixels[i + 1] = 200;
    pixels[i + 2] = 10;
    pixels[i + 3] = 255;
  }
  SDL_GPUTexture* texture = uploadGpuTexture(device(), 4, 4, pixels);
  ASSERT_NE(texture, nullptr) << SDL_GetError();
  SDL_ReleaseGPUTexture(device(), texture);

  // One pixel short: refused instead of read past its end.
  pixels.resize(pixels.size() - 4);
  EXPECT_EQ(uploadGpuTexture(device(), 4, 4, pixels), nullptr);
  // The size needed is 4 x 4 pixels of 4 bytes, 64 in all; 15 pixels give only 60.
  EXPECT_STREQ(SDL_GetError(), "GPU upload: a 4 x 4 texture needs 64 bytes, not 60");
  // An empty bitmap does match a 0 x 0 size, so the length check alone would let this through; the
  // zero size itself must be refused.
  EXPECT_EQ(uploadGpuTexture(device(), 0, 0, {}), nullptr);
}

}  // namespace
}  // namespace zalvern::render
