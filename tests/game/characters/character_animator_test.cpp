/*
 * Checks how the animator turns banks of keys into a pose and a root motion. The tests set its
 * frame fields by hand, make a call, then compare the fields, the motion and the rotations with
 * values worked out from synthetic banks. Those banks are regular: key k moves the root by (k,
 * 10k, 100k), so an expected motion is a simple sum. Plain playing, fades, grids of
 * sub-animations, aiming and stepping with a callback are covered. The order of calls matters
 * within a test, because a fade left running changes what the next play does.
 */
#include "game/characters/character_animator.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/pose_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::chainModel;
using zalvern::testing::turnY;
using zalvern::testing::turningBank;
using zalvern::testing::turningTracks;
using Vec3 = math::Vec3;

// Compares element by element with a small tolerance, since the rotations pass through quaternions
// and a blend before they become matrices.
void expectNear(math::Mat3 const& actual, math::Mat3 const& expected) {
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// A two-node chain with banks A and B of equal track counts and C of one track.
struct AnimatorFixture : ::testing::Test {
  formats::ThreeDoModel model = chainModel(2);
  formats::AnimBank a = turningBank(10, {0, 1}, 0.0);
  formats::AnimBank b = turningBank(10, {0, 1}, 40.0);
  formats::AnimBank c = turningBank(10, {0}, 80.0);
  // Holds the address of model, so model is declared above it and outlives it.
  CharacterAnimator animator{&model};
};

// A bank of 41 frames cut into four leaves three frames between the parts: (41 - 3) / 4 = 9.5. The
// step length keeps the fraction while frameCount drops it to 9. A count of 1 gives the whole bank
// and leaves grid mode.
TEST_F(AnimatorFixture, SetAnimationCountsSubAnimations) {
  formats::AnimBank const bank = turningBank(41, {0, 1}, 0.0);
  EXPECT_FLOAT_EQ(animator.setAnimation(&bank, 4), 9.5f);
  EXPECT_FLOAT_EQ(animator.stepFrames, 9.5f);
  EXPECT_EQ(animator.frameCount(&bank), 9u);
  EXPECT_TRUE(animator.gridMode);
  EXPECT_FLOAT_EQ(animator.setAnimation(&bank, 1), 41.0f);
  EXPECT_EQ(animator.frameCount(&bank), 41u);
  EXPECT_FALSE(animator.gridMode);
}

// play returns true only when it begins a fade. A false result can mean that nothing changed, as
// for the bank already playing, or that the new bank was switched to at once.
TEST_F(AnimatorFixture, PlayFadesOnlyBetweenBanksOfEqualTrackCounts) {
  animator.start(&a);
  animator.frame = 8.0f;
  EXPECT_FALSE(animator.play(&a, 0.0f));  // already playing
  EXPECT_FLOAT_EQ(animator.frame, 8.0f);
  EXPECT_EQ(animator.fadeFrom, nullptr);

  struct Case {
    float frame, rewind, sourceFrame;
  };
  // The source frame is the current frame less the rewind, held within the bank: 8 - 3 = 5, then 2
  // - 3 = -1 raised to 1, then 50 lowered to the last frame, 10.
  for (Case const cs : {Case{8.0f, 3.0f, 5.0f}, Case{2.0f, 3.0f, 1.0f}, Case{50.0f, 0.0f, 10.0f}}) {
    // Starting again ends the fade of the case before; otherwise play would find b current
    // already.
    animator.start(&a);
    animator.frame = cs.frame;
    ASSERT_TRUE(animator.play(&b, cs.rewind));
    EXPECT_EQ(animator.fadeFrom, &a);
    EXPECT_EQ(animator.fadeTo, &b);
    EXPECT_EQ(animator.current, &b);
    EXPECT_FLOAT_EQ(animator.fadeLength, 5.0f);
    EXPECT_FLOAT_EQ(animator.fadeToFrame, 1.0f);
    EXPECT_FLOAT_EQ(animator.fadeFromFrame, cs.sourceFrame);
  }
  // A play during a fade, and one between different track counts, switch at once.
  EXPECT_FALSE(animator.play(&a, 0.0f));
  EXPECT_EQ(animator.fadeFrom, nullptr);
  EXPECT_EQ(animator.current, &a);
  EXPECT_FALSE(animator.play(&c, 0.0f));
  EXPECT_EQ(animator.fadeFrom, nullptr);
  EXPECT_EQ(animator.current, &c);
}

// For a controlled character play switches at once, even between banks of equal track counts.
// blendTo still fades, over the length it is given.
TEST_F(AnimatorFixture, AControlledCharacterFadesOnlyThroughBlendTo) {
  animator.isControlled = true;
  animator.start(&a);
  EXPECT_FALSE(animator.play(&b, 0.0f));
  EXPECT_EQ(animator.fadeFrom, nullptr);
  EXPECT_EQ(animator.current, &b);
  ASSERT_TRUE(animator.blendTo(&b, 3.0f, &a, 1.0f, 4));
  EXPECT_EQ(animator.fadeFrom, &b);
  EXPECT_EQ(animator.fadeTo, &a);
  EXPECT_FLOAT_EQ(animator.fadeLength, 4.0f);
  // A fade needs a bank to go to, so a null target is refused.
  EXPECT_FALSE(animator.blendTo(&a, 1.0f, nullptr, 1.0f, 4));
}

// Fades from frame 4 of a to frame 1 of b over five frames. During the fade the root moves by a
// constant height per frame, and its x and z stay still.
TEST_F(AnimatorFixture, AFadeBlendsThePoseAndMovesTheRootOnlyVertically) {
  animator.start(&a);
  animator.frame = 4.0f;
  ASSERT_TRUE(animator.play(&b, 0.0f));
  Vec3 motion{};
  EXPECT_TRUE(animator.advance(0.0f, 2.0f, motion));
  // Heights: b's first key (10) against a's first four (100), over 5 frames.
  EXPECT_FLOAT_EQ(animator.fadeRootRate, -18.0f);
  // Two frames at the rate (10 - 100) / 5 = -18 make -36.
  EXPECT_EQ(motion, (Vec3{0.0f, -36.0f, 0.0f}));
  // Blend weights run from 0 to 255, here 2/5 of 255 = 102.
  unsigned const weight = static_cast<unsigned>(2.0f / 5.0f * 255.0f);
  expectNear(animator.pose.rotations[1],
             math::quaternionToMatrix(math::slerpQuaternions(a.tracks[1].rotations[4], b.tracks[1].rotations[1], weight)));

  // The orientation's y scale turns the vertical motion.
  animator.setOrientation({1, 0, 0, 0, -1, 0, 0, 0, -1});
  // One frame at -18, turned by the y scale of -1, gives +18.
  EXPECT_TRUE(animator.advance(2.0f, 3.0f, motion));
  EXPECT_EQ(motion, (Vec3{0.0f, 18.0f, 0.0f}));

  // Reaching the fade length ends the fade at the new bank's first frame.
  EXPECT_FALSE(animator.advance(4.0f, 5.0f, motion));
  // The step that reaches the length clears the fade and returns false, where the steps inside it
  // returned true.
  EXPECT_EQ(animator.fadeFrom, nullptr);
  EXPECT_FLOAT_EQ(animator.frame, 1.0f);
  EXPECT_EQ(motion, (Vec3{1.0f, -10.0f, -100.0f}));  // key 1 of b, turned
}

// With a null source the fade starts from lastBlend, the pose recorded by earlier samples. Nothing
// has been recorded here, so that pose is the identity, which the slerp below uses as its first
// end.
TEST_F(AnimatorFixture, AFadeFromTheRecordedPoseDoesNotRecord) {
  animator.start(&a);
  animator.previousFrame = 2.0f;
  ASSERT_TRUE(animator.blendTo(nullptr, 0.0f, &b, 1.0f, 4));
  EXPECT_EQ(animator.fadeFrom, nullptr);
  EXPECT_EQ(animator.fadeTo, &b);
  EXPECT_EQ(animator.current, &b);
  EXPECT_FLOAT_EQ(animator.fadeElapsed, 2.0f);
  // The flag keeps sampling from writing lastBlend, which this fade still reads as its source.
  EXPECT_EQ(animator.fadeFlags, CharacterAnimator::kFadeNoRecord);

  Vec3 motion{};
  animator.frame = 2.0f;
  animator.previousFrame = 1.0f;
  ASSERT_TRUE(animator.sample(&motion));
  // Half of 255 is 127.5, cut to 127 by the conversion.
  unsigned const weight = static_cast<unsigned>(2.0f / 4.0f * 255.0f);
  expectNear(animator.pose.rotations[0],
             math::quaternionToMatrix(math::slerpQuaternions({1, 0, 0, 0}, b.tracks[0].rotations[1], weight)));
  // Still the identity after a successful sample, so the blended pose was not written back.
  EXPECT_EQ(animator.lastBlend[0], (math::Quat{1, 0, 0, 0}));
}

// The range from previousFrame to frame has to lie inside the bank and run forwards. Frame 11 of a
// ten-frame bank and a range from 4 back to 3 are both refused.
TEST_F(AnimatorFixture, SampleRefusesRangesOutsideTheBank) {
  // Starts from values no sample gives, to show that a refused sample sets the motion to zero
  // rather than leaving it.
  Vec3 motion{9, 9, 9};
  EXPECT_FALSE(animator.sample(&motion));  // nothing playing
  EXPECT_EQ(motion, (Vec3{0, 0, 0}));
  animator.start(&a);
  animator.frame = 11.0f;
  EXPECT_FALSE(animator.sample(&motion));
  animator.frame = 3.0f;
  animator.previousFrame = 4.0f;
  EXPECT_FALSE(animator.sample(&motion));
  animator.previousFrame = 2.0f;
  EXPECT_TRUE(animator.sample(&motion));
  // The step from frame 2 to 3 is covered by key 3 alone.
  EXPECT_EQ(motion, (Vec3{3, 30, 300}));
  // Without a track for the root nothing plays.
  formats::AnimBank const rootless = turningBank(10, {1}, 0.0);
  EXPECT_EQ(animator.start(&rootless), (Vec3{0, 0, 0}));
  EXPECT_FALSE(animator.sample(&motion));
  EXPECT_FALSE(animator.rootMotion(&rootless, 1.0f, 2.0f, motion));
}

// A turn angle sets which sub-animations are mixed and how far. Offsets are multiples of 10, nine
// frames and the one after them, and the sign of the angle chooses the side.
TEST_F(AnimatorFixture, TurnAnglePicksTheGridCell) {
  formats::AnimBank const grid = turningBank(49, {0, 1}, 0.0);  // five sub-animations of 9 frames
  animator.setTurnAngle(45.0f);  // nothing playing: nothing changes
  EXPECT_EQ(animator.gridOffsets, (std::array<uint16_t, 4>{}));
  animator.setAnimation(&grid, 5);
  struct Case {
    float degrees;
    std::array<uint16_t, 4> offsets;
    int32_t weight;
  };
  Case const cases[] = {
      {45.0f, {30, 10, 10, 30}, 128},  {-45.0f, {20, 0, 0, 20}, 128}, {135.0f, {50, 10, 10, 50}, 128},
      {-135.0f, {40, 0, 0, 40}, 128},  {90.0f, {30, 10, 10, 30}, 256}, {0.0f, {30, 10, 10, 30}, 0},
  };
  // The weight runs from 0 to 256 over each quarter turn: 45 degrees give 45 / 90 * 256 = 128, and
  // 135 degrees give the same 128, counted from 90. The second weight stays 0 because a turn has
  // one axis.
  for (Case const& c : cases) {
    animator.setTurnAngle(c.degrees);
    EXPECT_EQ(animator.gridOffsets, c.offsets) << c.degrees;
    EXPECT_EQ(animator.gridWeights, (std::array<int32_t, 2>{c.weight, 0})) << c.degrees;
  }
}

// Nine sub-animations form a grid of three by three with cell 4, offset 44, in the middle. The two
// angles choose the three neighbours to mix with it, here cells 1, 0 and 3, then 7, 8 and 5.
TEST_F(AnimatorFixture, AimAnglesWeighTheGrid) {
  formats::AnimBank const nine = turningBank(9 * 10 + 8, {0, 1}, 0.0);  // F = 10 + 1
  animator.setAnimation(&nine, 9);
  animator.setAimAngles(-60.0f, 51.0f);  // side clamped to -50
  EXPECT_EQ(animator.gridOffsets, (std::array<uint16_t, 4>{44, 11, 0, 33}));
  EXPECT_EQ(animator.gridWeights, (std::array<int32_t, 2>{256, 256}));
  animator.setAimAngles(25.0f, -26.5f);
  EXPECT_EQ(animator.gridOffsets, (std::array<uint16_t, 4>{44, 77, 88, 55}));
  // Both angles lie halfway: 25 of 50 and 26.5 of 53 give 128 of 256 each.
  EXPECT_EQ(animator.gridWeights, (std::array<int32_t, 2>{128, 128}));
}

// advanceTo goes from previousFrame to the given frame. With 1 as its fourth argument it cuts the
// way into steps of one frame and calls back for each piece, the last one being shorter.
TEST_F(AnimatorFixture, FrameByFrameAdvanceCallsBackPerFrame) {
  animator.start(&a);
  animator.previousFrame = 2.5f;
  std::vector<Vec3> delivered;
  float next = 0.0f;
  ASSERT_TRUE(animator.advanceTo(5.0f, false, 1.0f, 1, [&](Vec3 const& m) { delivered.push_back(m); }, next));
  // [2.5, 3.5], [3.5, 4.5], [4.5, 5].
  ASSERT_EQ(delivered.size(), 3u);
  // Half of key 3 and half of key 4: 1.5 + 2 = 3.5.
  EXPECT_FLOAT_EQ(delivered[0][0], 3.5f);
  EXPECT_FLOAT_EQ(delivered[1][0], 4.5f);
  EXPECT_FLOAT_EQ(delivered[2][0], 2.5f);
  EXPECT_FLOAT_EQ(animator.previousFrame, 5.0f);
  // The frame reached plus one step, 5 + 1, which the caller would ask for next.
  EXPECT_FLOAT_EQ(next, 6.0f);

  delivered.clear();
  // With 2 the two frames arrive in a single call, as one sum: 60 + 70 = 130.
  ASSERT_TRUE(animator.advanceTo(7.0f, true, 1.0f, 2, [&](Vec3 const& m) { delivered.push_back(m); }, next));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], (Vec3{0.0f, 130.0f, 0.0f}));  // keys 6 and 7, x and z dropped
  delivered.clear();
  ASSERT_TRUE(animator.advanceTo(8.0f, false, 1.0f, 0, [&](Vec3 const& m) { delivered.push_back(m); }, next));
  // With 0 there is no callback, yet the next frame is still worked out.
  EXPECT_TRUE(delivered.empty());
  EXPECT_FLOAT_EQ(next, 9.0f);
}

// Node 1 belongs to the aimed group but has a single key, while the bank has ten frames. Whatever
// direction is asked for, in and beyond the grid, that key must be shown.
TEST_F(AnimatorFixture, AnAimNodeWithOneKeyShowsItInEveryDirection) {
  std::vector<formats::AnimTrackKeys> tracks = turningTracks(10, {0}, 0.0);
  formats::AnimTrackKeys one;
  one.id = 1;
  one.rotations = {turnY(33.0)};
  tracks.push_back(one);
  formats::AnimBank const aim = formats::makeAnimBank(10, tracks);
  std::vector<int32_t> const groups{0, 1};
  animator.groupTable = groups;
  animator.start(&aim);
  Vec3 motion{};
  for (float vertical : {-1.2f, -0.3f, 0.0f, 0.4f, 1.0f}) {
    for (float horizontal : {-2.0f, -0.2f, 0.3f, 25.0f}) {
      ASSERT_TRUE(animator.sampleAiming(1.0f, 2.0f, {vertical, horizontal, 0.0f, nullptr}, &motion));
      expectNear(animator.pose.rotations[1], math::quaternionToMatrix(one.rotations[0]));
    }
  }
  // The root follows key 2 of its own track; aiming does not touch it.
  EXPECT_EQ(motion, (Vec3{2, 20, 200}));
}

// Weights are held at their upper end, so a steep angle shows the outermost key and does not
// extrapolate past it.
TEST_F(AnimatorFixture, AimWeightsStayWithinTheGrid) {
  // Keys 1..15 of the aim track turn by 100 + k degrees.
  formats::AnimBank aim = turningBank(16, {0, 1}, 100.0);
  std::vector<int32_t> const groups{0, 1};
  animator.groupTable = groups;
  animator.start(&aim);
  // Level aim far to the side: the horizontal weight would pass 256; it
  // stops at key 2 of the first pair instead of running past it.
  ASSERT_TRUE(animator.sampleAiming(1.0f, 1.0f, {0.0f, 2.0f, 0.0f, nullptr}, nullptr));
  expectNear(animator.pose.rotations[1], math::quaternionToMatrix(aim.tracks[1].rotations[2]));
  // A full overlay replaces the grid with the overlay's first key.
  formats::AnimBank const overlay = turningBank(2, {1}, -20.0);
  ASSERT_TRUE(animator.sampleAiming(1.0f, 1.0f, {0.0f, 0.1f, 1.0f, &overlay}, nullptr));
  // The overlay bank holds a track for id 1 alone, so its track 0 belongs to node 1.
  expectNear(animator.pose.rotations[1], math::quaternionToMatrix(overlay.tracks[0].rotations[1]));
}

}  // namespace
}  // namespace zalvern::game
