#include "game/characters/node_pose.h"

#include <gtest/gtest.h>

#include "tests/support/pose_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::chainModel;
using zalvern::testing::turnY;
using zalvern::testing::turningBank;

constexpr math::Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

void expectNear(math::Mat3 const& actual, math::Mat3 const& expected) {
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

math::Mat3 keyMatrix(formats::AnimBank const& bank, std::size_t track, std::size_t key) {
  return math::quaternionToMatrix(bank.tracks[track].rotations[key]);
}

TEST(NodePoseTest, SampleFrameShowsTheKeyOfTheTruncatedFrame) {
  auto const model = chainModel(3, {0, 1, kNoTrackId});
  auto const bank = turningBank(4, {0}, 10.0);  // node 1 has no track
  NodePose pose(&model);
  pose.rotations[1] = pose.rotations[2] = math::Mat3{2, 2, 2, 2, 2, 2, 2, 2, 2};
  pose.bindTracks(&bank);
  ASSERT_EQ(pose.tracks[0], &bank.tracks[0]);
  EXPECT_EQ(pose.tracks[1], nullptr);

  pose.sampleFrame(0.3f);
  EXPECT_EQ(pose.rotations[0], keyMatrix(bank, 0, 1));
  EXPECT_EQ(pose.rotations[1], kIdentity);  // no track: identity
  EXPECT_EQ(pose.rotations[2][0], 2.0f);    // no id: left alone
  pose.sampleFrame(2.9f);
  EXPECT_EQ(pose.rotations[0], keyMatrix(bank, 0, 2));
  // Past the last key the previous rotation stays.
  pose.sampleFrame(9.0f);
  EXPECT_EQ(pose.rotations[0], keyMatrix(bank, 0, 2));
}

TEST(NodePoseTest, SampleFromLooksTracksUpWithoutBindingThem) {
  auto const model = chainModel(2);
  auto const bound = turningBank(4, {0, 1}, 0.0);
  auto const other = turningBank(4, {1}, 50.0);
  NodePose pose(&model);
  pose.bindTracks(&bound);
  pose.sampleFrom(other, 2.0f);
  EXPECT_EQ(pose.rotations[0], kIdentity);
  EXPECT_EQ(pose.rotations[1], keyMatrix(other, 0, 2));
  EXPECT_EQ(pose.tracks[1], &bound.tracks[1]);
}

TEST(NodePoseTest, GroupBindingTouchesOnlyTheGroupsNodes) {
  auto const model = chainModel(4, {0, 1, 2, kNoTrackId});
  auto const first = turningBank(4, {0, 1, 2}, 0.0);
  auto const second = turningBank(4, {0, 1, 2}, 30.0);
  std::vector<int32_t> const groups{0, 1, 1};
  NodePose pose(&model);
  pose.bindTracks(&first);
  pose.bindGroupTracks(&second, groups, 1);
  EXPECT_EQ(pose.tracks[0], &first.tracks[0]);
  EXPECT_EQ(pose.tracks[1], &second.tracks[1]);
  EXPECT_EQ(pose.tracks[2], &second.tracks[2]);
  EXPECT_EQ(pose.tracks[3], nullptr);
}

TEST(NodePoseTest, GridBlendsFourSubAnimations) {
  auto const model = chainModel(2);
  auto const bank = turningBank(20, {0}, 0.0);
  NodePose pose(&model);
  pose.bindTracks(&bank);
  std::array<uint16_t, 4> const offsets{1, 5, 9, 13};
  pose.sampleGrid(2.0f, 0, 0, offsets);
  expectNear(pose.rotations[0], keyMatrix(bank, 0, 3));
  EXPECT_EQ(pose.rotations[1], kIdentity);
  pose.sampleGrid(2.0f, 256, 0, offsets);
  expectNear(pose.rotations[0], keyMatrix(bank, 0, 7));
  pose.sampleGrid(2.0f, 256, 256, offsets);
  expectNear(pose.rotations[0], keyMatrix(bank, 0, 11));
  pose.sampleGrid(2.0f, 0, 256, offsets);
  expectNear(pose.rotations[0], keyMatrix(bank, 0, 15));
  // A grid reaching past the keys keeps the rotation.
  pose.sampleGrid(8.0f, 0, 0, offsets);
  expectNear(pose.rotations[0], keyMatrix(bank, 0, 15));
}

TEST(IntegrateRootMotionTest, SumsTheKeysOverFractionalFrames) {
  auto const bank = turningBank(6, {0}, 0.0);  // key k = (k, 10k, 100k)
  auto const* track = &bank.tracks[0];
  struct Case {
    float from, to;
    float x;  // expected x; y and z follow as 10x and 100x
  };
  Case const cases[] = {
      {1.5f, 1.75f, 2 * 0.25f},
      {1.5f, 3.25f, 2 * 0.5f + 3 + 4 * 0.25f},
      {2.0f, 4.0f, 3 + 4},
      {0.0f, 1.0f, 1},
      {3.0f, 3.0f, 0},
      {5.5f, 9.0f, 6 * 0.5f},             // keys past the end are zero
      {1.0f, 1e9f, 2 + 3 + 4 + 5 + 6},    // a huge range ends at the keys
      {-1e9f, 2.0f, 1 + 2},
  };
  for (Case const& c : cases) {
    math::Vec3 const m = integrateRootMotion(track, nullptr, c.from, c.to);
    EXPECT_FLOAT_EQ(m[0], c.x) << c.from << " to " << c.to;
    EXPECT_FLOAT_EQ(m[1], 10 * c.x) << c.from << " to " << c.to;
    EXPECT_FLOAT_EQ(m[2], 100 * c.x) << c.from << " to " << c.to;
  }
  EXPECT_EQ(integrateRootMotion(nullptr, nullptr, 1.0f, 3.0f), (math::Vec3{0, 0, 0}));
}

TEST(IntegrateRootMotionTest, TurnsTheSumByTheOrientation) {
  auto const bank = turningBank(6, {0}, 0.0);
  auto const* track = &bank.tracks[0];
  math::Mat3 const identity = kIdentity;
  EXPECT_EQ(integrateRootMotion(track, &identity, 1.5f, 3.25f), integrateRootMotion(track, nullptr, 1.5f, 3.25f));
  // Row vector times a quarter turn: (x, y, z) -> (-z, y, x).
  math::Mat3 const quarter{0, 0, 1, 0, 1, 0, -1, 0, 0};
  math::Vec3 const m = integrateRootMotion(track, &quarter, 2.0f, 3.0f);
  EXPECT_EQ(m, (math::Vec3{-300, 30, 3}));
}

// A character turned about all three axes: each product of a component and
// a matrix element is rounded to single precision before the three are
// summed, as a replay of a recorded run needs. Summed unrounded, y and z
// would come out a few float steps off (-7.47851181, 301.321655).
TEST(IntegrateRootMotionTest, RoundsEachProductOfTheTurn) {
  auto const bank = turningBank(6, {0}, 0.0);
  math::Mat3 const turned{0.996042967f, -0.0871424675f, -0.0174524058f, 0.088624917f,  0.988583863f,
                          0.121850781f, 0.00663478905f, -0.122915335f, 0.992394984f};
  math::Vec3 const m = integrateRootMotion(&bank.tracks[0], &turned, 2.0f, 3.0f);  // key 3: (3, 30, 300)
  math::Vec3 const expected{7.63731289f, -7.47851038f, 301.321686f};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(m[k], expected[k]) << "component " << k;
}

}  // namespace
}  // namespace zalvern::game
