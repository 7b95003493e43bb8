/*
 * Builds small 3DM files with a fixture writer, parses them and compares the values read back.
 * After a 16-byte header and the 4-byte track ids come frames of equal size, holding track
 * rotations, vertices, extra bytes and, where there is a root track, its translation. The parser
 * picks the root by track id, or else by a fallback index, and that choice moves offsets within
 * the frame, so the fixture's rootTrack has to agree with it. Reads outside the frames give
 * neutral values instead of errors.
 */
#include "formats/morph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/three_dm_writer.h"

namespace zalvern::formats {
namespace {

using testing::ThreeDmFrameFixture;
using testing::ThreeDmFixture;
using testing::writeThreeDm;

// k marks the frame and the second number marks the track or vertex, so a read from a wrong place
// returns a value that shows where it came from.
ThreeDmFrameFixture frame(float k, std::size_t tracks, std::size_t vertices) {
  ThreeDmFrameFixture f;
  for (std::size_t t = 0; t < tracks; ++t) f.rotations.push_back({k, float(t), 0.5f, -1});
  f.rootTranslation = {k, k + 1, k + 2};
  for (std::size_t v = 0; v < vertices; ++v) f.vertices.push_back({{k, float(v), 1}, {0, 1, 0}});
  return f;
}

ThreeDmFixture threeTracks(int32_t root) {
  ThreeDmFixture fixture;
  fixture.flags = 0x81;
  // An odd number of extra bytes gives frames of odd length, so the floats of the second frame are
  // not aligned to 4 bytes.
  fixture.extraBytes = 5;
  fixture.vertexCount = 2;
  fixture.thirdWord = 42;
  fixture.trackIds = {10, 20, 30};
  fixture.rootTrack = root;
  fixture.frames = {frame(1, 3, 2), frame(2, 3, 2)};
  return fixture;
}

TEST(ThreeDmMorph, ReadsFramesAroundTheRootTrack) {
  auto bytes = writeThreeDm(threeTracks(1)).take();
  // A frame is 48 + 48 + 5 + 12 = 113 bytes, so (255 - 28) / 113 gives 2 whole frames and one byte
  // left over.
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
  // Track 1 is the root, so the 12 translation bytes lie between track 0 and its own rotation: 28
  // + 113 + 16 + 12 = 169.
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
  // The neutral rotation is the identity, with its 1 in the first component, while translations
  // and vertices fall back to zeros.
  std::array<float, 4> const identity{1, 0, 0, 0};
  EXPECT_EQ(m.trackRotation(2, 0), identity);
  EXPECT_EQ(m.trackRotation(0, 3), identity);
  EXPECT_EQ(m.trackRotation(-1, 0), identity);
  EXPECT_EQ(m.rootTranslation(2), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.vertex(0, 2).position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.vertex(5, 0).normal, (std::array<float, 3>{0, 0, 0}));
}

TEST(ThreeDmMorph, WithoutARootTracksFollowEachOther) {
  ThreeDmFixture fixture = threeTracks(-1);
  auto result = parseThreeDmMorph(writeThreeDm(fixture).take(), 99, -1);
  ASSERT_TRUE(result.ok()) << result.error();
  ThreeDmMorph const& m = result.value();
  EXPECT_EQ(m.rootTrack, -1);
  EXPECT_EQ(m.trackOffset(0, 2), 28u + 32);
  EXPECT_EQ(m.trackRotation(0, 2), (std::array<float, 4>{1, 2, 0.5f, -1}));
  EXPECT_EQ(m.rootTranslation(0), (std::array<float, 3>{0, 0, 0}));
  // This vertex lies in the second frame, so it is right only if the computed frame size agrees
  // with the written one.
  EXPECT_EQ(m.vertex(1, 0).position, (std::array<float, 3>{2, 0, 1}));
}

TEST(ThreeDmMorph, DefaultRootAndTheLastMatchingTrack) {
  ThreeDmFixture fixture = threeTracks(0);
  auto byDefault = parseThreeDmMorph(writeThreeDm(fixture).take(), 99, 0);
  ASSERT_TRUE(byDefault.ok());
  EXPECT_EQ(byDefault.value().rootTrack, 0);
  EXPECT_EQ(byDefault.value().rootTranslation(1), (std::array<float, 3>{2, 3, 4}));

  // Id 20 occurs twice and the later track wins; picking track 0 would look for the translation in
  // the wrong place.
  fixture.trackIds = {20, 5, 20};
  fixture.rootTrack = 2;
  auto last = parseThreeDmMorph(writeThreeDm(fixture).take(), 20, -1);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last.value().rootTrack, 2);
  EXPECT_EQ(last.value().rootTranslation(0), (std::array<float, 3>{1, 2, 3}));
}

TEST(ThreeDmMorph, ShorterThanOneFrame) {
  ThreeDmFixture fixture = threeTracks(1);
  fixture.frames.clear();
  auto bytes = writeThreeDm(fixture).take();
  // 100 bytes are less than one 113-byte frame. The filler is non-zero, so reading it by mistake
  // would not look like a neutral value.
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
  // 200 vertices and 30 tracks are the largest counts accepted. Each failing row exceeds one limit
  // by one and stays within the other.
  std::vector<Case> const cases{{200, 30, ""},
                                {201, 1, "3DM: too many vertices (201)"},
                                {0, 31, "3DM: too many tracks (31)"}};
  for (auto const& c : cases) {
    ThreeDmFixture fixture;
    fixture.vertexCount = c.vertices;
    fixture.trackIds.assign(c.tracks, 1);
    fixture.rootTrack = static_cast<int32_t>(c.tracks) - 1;  // the last track of id 1
    fixture.frames = {frame(1, c.tracks, c.vertices)};
    auto result = parseThreeDmMorph(writeThreeDm(fixture).take(), 1, -1);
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
  ThreeDmFixture fixture = threeTracks(1);
  fixture.frames.clear();
  auto bytes = writeThreeDm(fixture).take();
  // With no frames the file ends with the ids, so the lost byte belongs to the last id: 27 bytes
  // where 28 are needed.
  bytes.pop_back();
  EXPECT_EQ(parseThreeDmMorph(bytes, 0, -1).error(), "3DM: truncated track ids");
}

}  // namespace
}  // namespace zalvern::formats
