#pragma once
// A speaking character over a bare scene: a model whose face node has three
// vertices, 3DM morphs written for it into a temporary game folder, and the
// speech morph that plays them.

#include <bit>
#include <memory>
#include <string>

#include "game/characters/speech_morph.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/support/pose_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_dm_writer.h"

namespace zalvern::game {

using zalvern::testing::turnY;

inline constexpr int kSpeakerSlot = 3;
inline constexpr uint32_t kSpeechStart = 10000;
inline constexpr std::size_t kFaceVertices = 3;

// A speaker: the root "Hanche" (node id 0) with the face "Visage" (id 1,
// three vertices) and the head "Tete" (id 2) below it.
inline ModelPtr speakerModel() {
  auto model = std::make_shared<formats::ThreeDoModel>(
      *buildModel({{"Hanche", -1, {0, -30, 0}, 4}, {"Visage", 0, {0, -62, 2}}, {"Tete", 0, {0, -60, 0}}}));
  for (std::size_t i = 0; i < kFaceVertices; ++i) {
    formats::ThreeDoModel::VertexRecord v;
    for (std::size_t w = 0; w < 6; ++w) v.words[w] = std::bit_cast<uint32_t>(w == 5 ? 1.0f : static_cast<float>(i));
    v.words[6] = 0xABC;
    v.words[7] = 0x00FF8040;
    model->vertices.push_back(v);
  }
  model->nodes[1].firstVertex = 0;
  model->nodes[1].vertexCount = kFaceVertices;
  return model;
}

// Track t of frame f turns by 10 f + t degrees; the root track (id 0) also
// moves one unit along x per frame; vertex i of frame f lies at (f, i, 0)
// with the normal (0, 1, 0).
inline zalvern::testing::ThreeDmFixture morphFixture(int frames, uint32_t vertices = kFaceVertices) {
  zalvern::testing::ThreeDmFixture fixture;
  fixture.vertexCount = vertices;
  fixture.trackIds = {0, 1, 2};
  fixture.rootTrack = 0;
  for (int f = 0; f < frames; ++f) {
    zalvern::testing::ThreeDmFrameFixture frame;
    for (int t = 0; t < 3; ++t) frame.rotations.push_back(turnY(10.0 * f + t));
    frame.rootTranslation = {1, 0, 0};
    for (uint32_t i = 0; i < vertices; ++i) {
      frame.vertices.push_back({{static_cast<float>(f), static_cast<float>(i), 0}, {0, 1, 0}});
    }
    fixture.frames.push_back(frame);
  }
  return fixture;
}

struct SpeechScene : BareScene {
  SpeechScene() {
    models.models["SPEAKER.3DO"] = speakerModel();
    slots.characterIds()[kSpeakerSlot] = 500;
    EXPECT_TRUE(persos.loadModel(kSpeakerSlot, "SPEAKER.3DO", -1));
  }
  void writeMorph(std::string const& name, zalvern::testing::ThreeDmFixture const& fixture) {
    folder.write("MORPH/" + name, zalvern::testing::writeThreeDm(fixture).data());
  }
  Perso& speaker() { return *persos.perso(kSpeakerSlot); }
  SceneNodeTree& tree() { return graph.entry(0).tree; }
  int faceNode() { return speaker().bodyPartNodes[0]; }
  // The speech pose's rotation of a node id.
  math::Quat poseRotation(uint32_t id) {
    auto const& pose = persos.speechPose();
    if (!pose) return {0, 0, 0, 0};
    formats::AnimBank::Track const* track = pose->findTrack(id);
    return track != nullptr ? track->rotations[1] : math::Quat{0, 0, 0, 0};
  }

  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  SpeechMorph speech{files, persos};
};

}  // namespace zalvern::game
