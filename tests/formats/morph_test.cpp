#include "formats/morph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/three_dm_writer.h"

namespace zalvern::formats {
namespace {

using testing::ThreeDmFrameSpec;
using testing::ThreeDmSpec;
using testing::writeThreeDm;

ThreeDmFrameSpec frame(float k, std::size_t tracks, std::size_t vertices) {
  ThreeDmFrameSpec f;
  for (std::size_t t = 0; t < tracks; ++t) f.rotations.push_back({k, float(t), 0.5f, -1});
  f.rootTranslation = {k, k + 1, k + 2};
  for (std::size_t v = 0; v < vertices; ++v) f.vertices.push_back({{k, float(v), 1}, {0, 1, 0}});
  return f;
}

ThreeDmSpec threeTracks(int32_t root) {
  ThreeDmSpec spec;
  spec.flags = 0x81;
  spec.extraBytes = 5;
  spec.vertexCount = 2;
  spec.thirdWord = 42;
  spec.trackIds = {10, 20, 30};
  spec.rootTrack = root;
  spec.frames = {frame(1, 3, 2), frame(2, 3, 2)};
  return spec;
}

TEST(ThreeDmMorph, ReadsFramesAroundTheRootTrack) {
  auto bytes = writeThreeDm(threeTracks(1)).take();
  bytes.push_back(0);  // a partial frame is ignored
  auto result = parseThreeDmMorph(bytes, 20, -1);
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDmMorph const& m = result.value();
  EXPECT_EQ(m.flags, 0x81u);
  EXPECT_EQ(m.extraBytes, 5u);
  EXPECT_EQ(m.thirdWord, 42u);
  EXPECT_EQ(m.trackIds, (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_EQ(m.rootTrack, 1);
  EXPECT_EQ(m.frameSize, 16u * 3 + 24 * 2 + 5 + 12);
  EXPECT_EQ(m.frameCount, 2u);
  EXPECT_EQ(m.firstFrame, 28u);
  EXPECT_EQ(m.trackOffset(1, 0), 28 + m.frameSize);
  EXPECT_EQ(m.trackOffset(1, 1), 28 + m.frameSize + 16 + 12);

  EXPECT_EQ(m.trackRotation(1, 2), (std::array<float, 4>{2, 2, 0.5f, -1}));
  EXPECT_EQ(m.trackRotation(0, 0), (std::array<float, 4>{1, 0, 0.5f, -1}));
  EXPECT_EQ(m.rootTranslation(1), (std::array<float, 3>{2, 3, 4}));
  Vertex const v = m.vertex(1, 1);
  EXPECT_EQ(v.position, (std::array<float, 3>{2, 1, 1}));
  EXPECT_EQ(v.normal, (std::array<float, 3>{0, 1, 0}));
}

TEST(ThreeDmMorph, NeutralValuesOutsideTheFrames) {
  auto result = parseThreeDmMorph(writeThreeDm(threeTracks(1)).take(), 20, -1);
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDmMorph const& m = result.value();
  std::array<float, 4> const identity{1, 0, 0, 0};
  EXPECT_EQ(m.trackRotation(2, 0), identity);
  EXPECT_EQ(m.trackRotation(0, 3), identity);
  EXPECT_EQ(m.trackRotation(-1, 0), identity);
  EXPECT_EQ(m.rootTranslation(2), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.vertex(0, 2).position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.vertex(5, 0).normal, (std::array<float, 3>{0, 0, 0}));
}

TEST(ThreeDmMorph, WithoutARootTracksFollowEachOther) {
  ThreeDmSpec spec = threeTracks(-1);
  auto result = parseThreeDmMorph(writeThreeDm(spec).take(), 99, -1);
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDmMorph const& m = result.value();
  EXPECT_EQ(m.rootTrack, -1);
  EXPECT_EQ(m.trackOffset(0, 2), 28u + 32);
  EXPECT_EQ(m.trackRotation(0, 2), (std::array<float, 4>{1, 2, 0.5f, -1}));
  EXPECT_EQ(m.rootTranslation(0), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.vertex(1, 0).position, (std::array<float, 3>{2, 0, 1}));
}

TEST(ThreeDmMorph, DefaultRootAndTheLastMatchingTrack) {
  ThreeDmSpec spec = threeTracks(0);
  auto byDefault = parseThreeDmMorph(writeThreeDm(spec).take(), 99, 0);
  ASSERT_TRUE(byDefault.ok());
  EXPECT_EQ(byDefault.value().rootTrack, 0);
  EXPECT_EQ(byDefault.value().rootTranslation(1), (std::array<float, 3>{2, 3, 4}));

  spec.trackIds = {20, 5, 20};
  spec.rootTrack = 2;
  auto last = parseThreeDmMorph(writeThreeDm(spec).take(), 20, -1);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.value().rootTrack, 2);
  EXPECT_EQ(last.value().rootTranslation(0), (std::array<float, 3>{1, 2, 3}));
}

TEST(ThreeDmMorph, ShorterThanOneFrame) {
  ThreeDmSpec spec = threeTracks(1);
  spec.frames.clear();
  auto bytes = writeThreeDm(spec).take();
  bytes.resize(bytes.size() + 100, 0x7F);
  auto result = parseThreeDmMorph(bytes, 20, -1);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().frameCount, 0u);
  EXPECT_EQ(result.value().trackRotation(0, 0), (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(result.value().vertex(0, 0).position, (std::array<float, 3>{0, 0, 0}));
}

TEST(ThreeDmMorph, Limits) {
  struct Case {
    uint32_t vertices, tracks;
    std::string error;
  };
  std::vector<Case> const cases{{200, 30, ""},
                                {201, 1, "3DM: too many vertices (201)"},
                                {0, 31, "3DM: too many tracks (31)"}};
  for (auto const& c : cases) {
    ThreeDmSpec spec;
    spec.vertexCount = c.vertices;
    spec.trackIds.assign(c.tracks, 1);
    spec.rootTrack = static_cast<int32_t>(c.tracks) - 1;  // the last track of id 1
    spec.frames = {frame(1, c.tracks, c.vertices)};
    auto result = parseThreeDmMorph(writeThreeDm(spec).take(), 1, -1);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value().frameCount, 1u);
      EXPECT_EQ(result.value().vertex(0, 199).position[1], 199.0f);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(ThreeDmMorph, ShortFiles) {
  EXPECT_EQ(parseThreeDmMorph(std::vector<uint8_t>(15, 0), 0, -1).error(), "3DM: file too short");
  ThreeDmSpec spec = threeTracks(1);
  spec.frames.clear();
  auto bytes = writeThreeDm(spec).take();
  bytes.pop_back();
  EXPECT_EQ(parseThreeDmMorph(bytes, 0, -1).error(), "3DM: truncated track ids");
}

}  // namespace
}  // namespace zalvern::formats
