#pragma once
// 3DM morph files for tests.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/morph.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct ThreeDmFrameSpec {
  std::vector<std::array<float, 4>> rotations;  // one per track
  std::array<float, 3> rootTranslation{};
  std::vector<formats::Vertex> vertices;        // vertexCount of them
};

struct ThreeDmSpec {
  uint32_t flags = 0;
  uint32_t extraBytes = 0;
  uint32_t vertexCount = 0;
  uint32_t thirdWord = 0;
  std::vector<uint32_t> trackIds;
  int32_t rootTrack = -1;  // the track whose rotation follows the translation
  std::vector<ThreeDmFrameSpec> frames;
};

ByteWriter writeThreeDm(ThreeDmSpec const& spec);

}  // namespace zalvern::testing
