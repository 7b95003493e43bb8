/*
 * Plays synthetic morphs through start, update, isFinished and stop, and checks what reaches the
 * character: its speech pose, model position and face mesh. A morph has to be written to the
 * temporary folder before start reads it. Times are absolute milliseconds, and 30 frames pass per
 * second, so an update 200 ms after the start shows frame 6. The fixture turns track t of frame f
 * by 10 f + t degrees, which lets an expected angle name both. Several tests start again on the
 * same speech object without stopping it first.
 */
#include "game/characters/speech_morph.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "tests/game/characters/speech_fixture.h"

namespace zalvern::game {
namespace {

// Compares component by component, so a quaternion and its negative, though the same rotation, do
// not match.
void expectQuat(math::Quat const& actual, math::Quat const& expected, char const* what) {
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

// Each test gets a new scene with its own folder and speech object, and reaches their members
// directly.
struct SpeechMorphTest : ::testing::Test, SpeechScene {};

TEST_F(SpeechMorphTest, NinetyFramesLastThreeSecondsAndAThirtieth) {
  writeMorph("LINE.3DM", morphFixture(90));
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  EXPECT_TRUE(speech.loaded);
  EXPECT_EQ(speech.slot, kSpeakerSlot);
  EXPECT_EQ(speech.startTime, kSpeechStart);
  speech.update(kSpeechStart + 1500);
  EXPECT_EQ(speech.frameIndex, 45u);
  // The end comes one frame time after the 90 frames: 3000 + 33.3 ms, reached at 3033 in whole
  // milliseconds.
  EXPECT_FALSE(speech.isFinished(kSpeechStart + 3032));
  EXPECT_TRUE(speech.isFinished(kSpeechStart + 3033));
  speech.update(kSpeechStart + 9000);  // past the end the last frame stays
  EXPECT_EQ(speech.frameIndex, 89u);
  speech.stop();
  // After stop the speech is finished whatever the time, even at its own start time.
  EXPECT_TRUE(speech.isFinished(kSpeechStart));
  EXPECT_EQ(persos.speaker(), -1);
}

TEST_F(SpeechMorphTest, ThePoseShowsEachTrackAtTheFrameShown) {
  // Without an animator bank the morph shows at full weight from the start.
  // Its rotations differ by frame and by track, so a frame read as a track
  // (or the other way round) shows.
  writeMorph("LINE.3DM", morphFixture(20));
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  EXPECT_EQ(speech.ambient, nullptr);
  EXPECT_EQ(speech.blendInFrames, 0.0f);
  EXPECT_EQ(speech.rootTrackIndex, 0);
  speech.update(kSpeechStart + 200);  // frame 6
  ASSERT_EQ(persos.speaker(), kSpeakerSlot);
  expectQuat(poseRotation(1), turnY(61), "track 1");
  expectQuat(poseRotation(2), turnY(62), "track 2");
  // The root alone is turned further by the yaw correction found at start; the other tracks are
  // taken as they are.
  expectQuat(poseRotation(0), math::quaternionProduct(turnY(60), speech.yawQuaternion), "root track");

  // The pose reaches the face node; stopping leaves its last frame in the
  // animator's pose.
  int const head = speaker().bodyPartNodes[PersoSystem::kHeadPart];
  // The pose reaches the nodes when it is applied, so the check on the head has to follow this
  // call.
  persos.applyPose(speaker());
  math::Mat3 const shown = math::quaternionToMatrix(turnY(62));
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(tree().node(head).rotation[i], shown[i], 1e-6f) << i;
  speech.stop();
  EXPECT_EQ(persos.speechPose(), nullptr);
  persos.applyPose(speaker());
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(tree().node(head).rotation[i], shown[i], 1e-6f) << i;
}

TEST_F(SpeechMorphTest, TheRootFollowsTheTranslationsTurnedByTheYaw) {
  writeMorph("LINE.3DM", morphFixture(20));
  persos.placeModel(kSpeakerSlot, {100, -30, 200});
  speaker().angles[1] = 30.0f;  // the root's world yaw stays 0
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  // The offset is the root's world yaw less the character's angle: 0 - 30.
  EXPECT_NEAR(speech.yawOffset, -30.0f, 1e-4f);
  speech.update(kSpeechStart + 300);  // frame 9: nine units along x from frame 0
  // The fixture moves the root one unit per frame, so 300 ms give nine units; turned by the 30
  // degrees they leave about 7.8 along x and 4.5 in size along z.
  math::Vec3 const along = math::vectorTimesMatrix({9, 0, 0}, math::eulerToMatrix(0, -30.0f * std::numbers::pi_v<float> / 180.0f, 0));
  math::Vec3 const at = persos.modelPosition(kSpeakerSlot);
  EXPECT_NEAR(at[0], 100 + along[0], 1e-3f);
  EXPECT_NEAR(at[1], -30 + along[1], 1e-3f);
  EXPECT_NEAR(at[2], 200 + along[2], 1e-3f);
}

TEST_F(SpeechMorphTest, BlendsWithTheAmbientPose) {
  formats::AnimBank const ambient = zalvern::testing::turningBank(8, {0, 1, 2}, 100.0);
  // Blend lengths are fixed at start from the frame count, the file name and whether an ambient
  // bank plays. Forty frames give 10 and 10, two hundred give 30 and 30, the same forty under the
  // second name lose the blend out, and without a bank there is no blend.
  struct Case {
    char const* name;
    int frames;
    bool withAmbient;
    float blendIn;
    float blendOut;
  } const cases[] = {
      {"LINE.3DM", 40, true, 10, 10},     {"LINE.3DM", 200, true, 30, 30}, {"0002E19A.3DM", 40, true, 10, 0},
      {"LINE.3DM", 40, false, 0, 0},
  };
  for (auto const& c : cases) {
    writeMorph(c.name, morphFixture(c.frames));
    // Must be set before start, which works out the blend lengths from it.
    speaker().animator->current = c.withAmbient ? &ambient : nullptr;
    speaker().animator->frame = 3.0f;
    ASSERT_TRUE(speech.start(kSpeakerSlot, c.name, kSpeechStart)) << c.name;
    EXPECT_EQ(speech.blendInFrames, c.blendIn) << c.name << " " << c.frames;
    EXPECT_EQ(speech.blendOutFrames, c.blendOut) << c.name << " " << c.frames;
  }

  // 40 frames with the ambient bank at frame 3: three frames into the blend
  // in of ten, the morph weighs trunc(0.3 x 255) = 76 / 256.
  writeMorph("LINE.3DM", morphFixture(40));
  speaker().animator->current = &ambient;
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  // Taken before any update moves the model, because the blend out leads back to this point.
  math::Vec3 const start = speech.startPosition;
  speech.update(kSpeechStart + 100);
  expectQuat(poseRotation(2), math::slerpQuaternions(turnY(103), turnY(32), 76), "blending in");
  speech.update(kSpeechStart + 500);
  // At 500 ms, frame 15 lies past the blend in and before the blend out at frame 30, so the
  // ambient bank has no share: 10 x 15 + 2 = 152.
  expectQuat(poseRotation(2), turnY(152), "between the blends");
  // Three frames into the blend out: the morph turns back towards the
  // ambient key 1, and the root goes back to where it started by as much.
  speech.update(kSpeechStart + 1100);
  expectQuat(poseRotation(2), math::slerpQuaternions(turnY(332), turnY(101), 76), "blending out");
  // Frame 33 has carried the root 33 units, of which 0.7 remain, so 23.1. The position uses the
  // exact share, while the rotation above uses the truncated 76 / 256.
  math::Vec3 const along = math::vectorTimesMatrix({33.0f * 0.7f, 0, 0}, speech.yawMatrix);
  math::Vec3 const at = persos.modelPosition(kSpeakerSlot);
  for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(at[axis], start[axis] + along[axis], 1e-3f) << axis;
}

TEST_F(SpeechMorphTest, TheFaceMeshFollowsTheMorphAndFadesBack) {
  writeMorph("LINE.3DM", morphFixture(35));
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  // The node and the speech share one mesh object, so later updates show on the node without
  // installing it again.
  auto const& installed = tree().node(faceNode()).meshOverride;
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed.get(), speech.faceMesh.get());
  speech.update(kSpeechStart + 400);  // frame 12
  // This span is read again after the next update, which works because the mesh is rewritten in
  // place.
  auto const vertices = tree().vertexSpan(faceNode());
  ASSERT_EQ(vertices.size(), kFaceVertices);
  EXPECT_EQ(vertices[2].position(), (math::Vec3{12, 2, 0}));
  EXPECT_EQ(vertices[2].normal(), (math::Vec3{0, 1, 0}));
  // The morph supplies positions and normals; the further word and the colour come from the
  // model's own vertices.
  EXPECT_EQ(vertices[2].furtherWord(), 0xABCu);
  EXPECT_EQ(vertices[2].colour(), 0x00FF8040u);

  // Five frames before the end the face is halfway back to its rest mesh:
  // rest vertex 2 lies at (2, 2, 2) with the normal (2, 2, 1).
  speech.update(kSpeechStart + 1000);
  ASSERT_EQ(speech.frameIndex, 30u);
  math::Vec3 const p = vertices[2].position();
  // Frame 30 puts the morph's vertex at (30, 2, 0), and halfway to the rest place (2, 2, 2) is
  // (16, 2, 1).
  EXPECT_NEAR(p[0], 2 + (30 - 2) * 0.5f, 1e-4f);
  EXPECT_NEAR(p[1], 2.0f, 1e-4f);
  EXPECT_NEAR(p[2], 1.0f, 1e-4f);
  math::Vec3 const n = vertices[2].normal();
  // Halfway between the normals (2, 2, 1) and (0, 1, 0) is (1, 1.5, 0.5), which is then scaled
  // back to unit length.
  float const length = std::sqrt(1.0f + 1.5f * 1.5f + 0.5f * 0.5f);
  EXPECT_NEAR(n[0], 1.0f / length, 1e-4f);
  EXPECT_NEAR(n[1], 1.5f / length, 1e-4f);
  EXPECT_NEAR(n[2], 0.5f / length, 1e-4f);

  speech.stop();
  EXPECT_EQ(tree().node(faceNode()).meshOverride, nullptr);
  // The span is fetched again because the node now reads the model's own vertices.
  EXPECT_EQ(tree().vertexSpan(faceNode())[2].position(), (math::Vec3{2, 2, 2}));
}

// Four morph vertices don't fit the face's three, so no mesh is installed, but the bones are still
// driven: frame 3 turns track 1 by 31 degrees.
TEST_F(SpeechMorphTest, AFaceOfAnotherVertexCountKeepsItsMesh) {
  writeMorph("LINE.3DM", morphFixture(30, kFaceVertices + 1));
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  EXPECT_EQ(speech.faceMesh, nullptr);
  EXPECT_EQ(tree().node(faceNode()).meshOverride, nullptr);
  speech.update(kSpeechStart + 100);
  expectQuat(poseRotation(1), turnY(31), "the rotations still play");
}

TEST_F(SpeechMorphTest, StopTakesAnyVertexOverrideOffTheFace) {
  // Another face mesh laid on the node during the speech, with the speech's
  // own face mesh installed or not.
  struct Case {
    char const* name;
    uint32_t morphVertices;
  } const cases[] = {{"over the speech's mesh", kFaceVertices}, {"without a speech mesh", kFaceVertices + 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    writeMorph("LINE.3DM", morphFixture(30, c.morphVertices));
    ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
    int const face = faceNode();
    auto const other = std::make_shared<std::vector<formats::ThreeDoModel::VertexRecord>>(kFaceVertices);
    tree().node(face).meshOverride = other;
    // Stop clears the node's override without checking that it is the speech's own. The test still
    // holds the other mesh, so just the node's reference goes.
    speech.stop();
    EXPECT_EQ(tree().node(face).meshOverride, nullptr);
  }
}

TEST_F(SpeechMorphTest, FilesThatDoNotPlayCountAsSpeakingForFiveSeconds) {
  folder.write("MORPH/BAD.3DM", std::string_view("short"));
  // Start succeeds for both. A missing file sets failed and gives no warning; a file that is found
  // but can't be parsed gives a warning and leaves failed unset.
  struct Case {
    char const* name;
    bool failed;
    char const* warning;
  } const cases[] = {
      {"MISSING.3DM", true, nullptr},
      {"BAD.3DM", false, "Speech: MORPH\\BAD.3DM: 3DM: file too short"},
  };
  for (auto const& c : cases) {
    speech.warnings.clear();
    ASSERT_TRUE(speech.start(kSpeakerSlot, c.name, kSpeechStart)) << c.name;
    EXPECT_EQ(speech.failed, c.failed) << c.name;
    EXPECT_FALSE(speech.loaded) << c.name;
    if (c.warning != nullptr) {
      ASSERT_EQ(speech.warnings.size(), 1u) << c.name;
      EXPECT_EQ(speech.warnings[0], c.warning);
    } else {
      EXPECT_TRUE(speech.warnings.empty()) << c.name;
    }
    speech.update(kSpeechStart + 100);
    EXPECT_EQ(persos.speechPose(), nullptr) << c.name;
    // The wait ends after more than 5000 ms, so exactly 5000 still counts as speaking.
    EXPECT_FALSE(speech.isFinished(kSpeechStart + 5000)) << c.name;
    EXPECT_TRUE(speech.isFinished(kSpeechStart + 5001)) << c.name;
  }
}

TEST(SpeechMorphNames, NamesThatLeaveTheGameFolderAreRefused) {
  // A playable morph lies beside the game folder and inside it.
  zalvern::testing::TempFolder outside;
  // The file outside is a valid morph, so a refusal can't come from its contents.
  outside.write("LINE.3DM", zalvern::testing::writeThreeDm(morphFixture(10)).data());
  outside.write("game/MORPH/LINE.3DM", zalvern::testing::writeThreeDm(morphFixture(10)).data());
  BareScene scene;
  scene.models.models["SPEAKER.3DO"] = speakerModel();
  ASSERT_TRUE(scene.persos.loadModel(kSpeakerSlot, "SPEAKER.3DO", -1));
  GameFiles files{outside.path() / "game"};
  SpeechMorph speech{files, scene.persos};
  // Shows first that the plain name plays, so the refusals below are down to the names. It also
  // leaves loaded set, which the next start has to clear.
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  EXPECT_TRUE(speech.loaded);
  std::string const absolute = (outside.path() / "LINE.3DM").string();
  for (std::string const& name : {std::string("..\\..\\LINE.3DM"), std::string("../../LINE.3DM"),
                                  std::string("..\\LINE.3DM"), std::string("\\..\\..\\LINE.3DM"),
                                  std::string("C:\\LINE.3DM"), std::string("MORPH\\..\\..\\LINE.3DM"), absolute}) {
    // A refused name is handled like a missing file: start returns true and failed is set.
    ASSERT_TRUE(speech.start(kSpeakerSlot, name, kSpeechStart)) << name;
    EXPECT_TRUE(speech.failed) << name;
    EXPECT_FALSE(speech.loaded) << name;
  }
}

TEST_F(SpeechMorphTest, ACharacterWithoutAModelDoesNotSpeak) {
  writeMorph("LINE.3DM", morphFixture(30));
  // A speech is running first, so the failed starts below must also end it: the speaker is
  // released and the face loses its mesh.
  ASSERT_TRUE(speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  for (int slot : {50, -1, 100}) {
    EXPECT_FALSE(speech.start(slot, "LINE.3DM", kSpeechStart)) << slot;
    EXPECT_EQ(speech.slot, -1) << slot;
    // Here start returns false, and unlike a file that can't play there is no five second wait.
    EXPECT_TRUE(speech.isFinished(kSpeechStart)) << slot;
  }
  EXPECT_EQ(persos.speaker(), -1);
  EXPECT_EQ(tree().node(faceNode()).meshOverride, nullptr);
}

}  // namespace
}  // namespace zalvern::game
