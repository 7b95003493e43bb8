#pragma once
// 3DM morph files for tests.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/morph.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct ThreeDmFrameFixture {
  std::vector<std::array<float, 4>> rotations;  // one per track
  std::array<float, 3> rootTranslation{};
  std::vector<formats::Vertex> vertices;        // vertexCount of them
};

struct ThreeDmFixture {
  uint32_t flags = 0;
  uint32_t extraBytes = 0;
  uint32_t vertexCount = 0;
  uint32_t thirdWord = 0;
  std::vector<uint32_t> trackIds;
  int32_t rootTrack = -1;  // the track whose rotation follows the translation
  std::vector<ThreeDmFrameFixture> frames;
};

ByteWriter writeThreeDm(ThreeDmFixture const& fixture);

}  // namespace zalvern::testing
