/*
 * Makes a sprite model and its texture by arithmetic: a palette of 16 colours, pixels that index
 * it by their distance from the middle, and quads that each show the whole image. The model keeps
 * what the texture writer's add() returns, which ties the two results together.
 */
#include "tests/support/spark_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/synthetic_game.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

TexturedModelFiles sparkSheet() {
  constexpr uint8_t kFormat = 4;
  constexpr int kColours = 16;
  // Black first, the texture's transparent colour, then from a dim orange
  // to white.
  std::vector<uint8_t> palette = {0, 0, 0};
  // Green and blue rise later than red: entry 1 is (166, 61, 0) and entry 15 is (255, 255, 255).
  for (int i = 1; i < kColours; ++i) {
    float const t = static_cast<float>(i) / (kColours - 1);
    palette.push_back(static_cast<uint8_t>(std::lround(160.0f + 95.0f * t)));
    palette.push_back(static_cast<uint8_t>(std::lround(60.0f + 195.0f * t * t)));
    palette.push_back(static_cast<uint8_t>(std::lround(255.0f * t * t * t)));
  }
  float const middle = (kSparkSide - 1) / 2.0f;
  std::vector<uint8_t> const pixels = radialPixels(kSparkSide, [middle](float distance) {
    // The clamp keeps the corners black: about 44.5 pixels out the factor would be -0.41, and its
    // square would give index 3. Halfway to the rim, 15 * 0.25 rounds to index 4.
    float const glow = std::clamp(1.0f - distance / middle, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(static_cast<float>(kColours - 1) * glow * glow));
  });
  ThreeDtWriter textures;
  ThreeDoModelFixture sheet = decorFixture("spark", 3, "f");
  auto const side = static_cast<uint16_t>(kSparkSide);
  sheet.textures.push_back(textures.add(palette, pixels, kFormat, side, side, TextureStorage::Raw));
  // Each frame's quad (corners (0, 0), (0, 2), (2, 2), (2, 0) of its node)
  // takes the whole texture.
  constexpr uint8_t kLast = kSparkSide - 1;
  for (ThreeDoNodeFixture& node : sheet.nodes) {
    for (formats::ThreeDoModel::Quad& quad : node.quads) {
      // Coordinate pairs in corner order: (0, 0), (0, 63), (63, 63), (63, 0).
      quad.bytes = {0, 0, 0, kLast, kLast, kLast, kLast, 0};
      quad.word = 0;  // texture 0
    }
  }
  return {writeThreeDo(sheet).data(), textures.bytes()};
}

}  // namespace zalvern::testing
