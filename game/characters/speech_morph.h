#pragma once
// SpeechMorph: plays one 3DM morph file of the MORPH\ folder on one speaking
// character. Each update lays a one-frame speech pose of the morph's track
// rotations over the character's animation (blended in from, and out to, the
// pose its animator showed when the speech began), moves its root along the
// morph's root translations and writes the morph's vertices into a working
// copy of the face mesh, installed as the face node's vertex override. A
// missing file counts as speaking for 5000 ms; a file that does not parse
// adds a warning. The clock is the world's time in milliseconds. The update
// allocates nothing: the pose banks are built when the speech starts and
// filled in place.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/game_files.h"
#include "formats/morph.h"
#include "formats/three_do_model.h"
#include "math/rotation.h"

namespace zalvern::game {

class PersoSystem;

// The speech of one game: the speaking character, its morph and face, the
// ambient pose it blends with and the poses it hands the character. Put back
// whole by SpeechMorph::resetForNewGame.
struct SpeechMorphPlay {
  using VertexRecord = formats::ThreeDoModel::VertexRecord;

  int32_t slot = -1;
  int32_t rootTrackIndex = 0;
  uint32_t startTime = 0;
  uint64_t frameIndex = 0;
  bool failed = false;
  formats::ThreeDmMorph morph;
  bool loaded = false;
  int32_t faceNode = -1;
  int32_t sceneSlot = -1;
  std::shared_ptr<std::vector<VertexRecord>> faceMesh;
  std::vector<VertexRecord> restVertices;
  float yawOffset = 0.0f;
  math::Mat3 yawMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  math::Quat yawQuaternion{1, 0, 0, 0};
  math::Vec3 startPosition{};
  formats::AnimBank const* ambient = nullptr;
  float ambientFrame = 0.0f;
  float blendInFrames = 0.0f;
  float blendOutFrames = 0.0f;
  std::vector<math::Vec3> rootPath;

 protected:
  // One track of a speech pose: the morph track it shows and the ambient
  // rotation it blends with, taken when the speech starts (the ambient bank
  // may be released while the character speaks).
  struct PoseTrack {
    int32_t morphTrack = -1;
    bool hasAmbient = false;
    math::Quat ambientKey{1, 0, 0, 0};
  };
  // A speech pose as an animation bank of one frame: for each track an
  // identity key and the key shown, which each update writes.
  struct PoseBank {
    std::vector<formats::AnimBank::Rotation> rotations;  // two per track
    std::vector<formats::AnimBank::Track> tracks;
    formats::AnimBank bank;  // over the two above
  };
  // The speech pose of one blend phase, and two banks for it so that a new
  // pose never overwrites the one the characters still hold.
  struct PoseLayout {
    std::vector<PoseTrack> tracks;
    std::array<std::shared_ptr<PoseBank>, 2> banks;
  };

  PoseLayout playing_;
  PoseLayout blendingOut_;
};

class SpeechMorph : public SpeechMorphPlay {
 public:
  static constexpr uint32_t kFramesPerSecond = 30;
  // How long a speech without a playable morph counts as speaking.
  static constexpr uint32_t kNoMorphMs = 5000;
  // The longest blend into or out of the morph, in frames.
  static constexpr float kMaxBlendFrames = 30.0f;
  // The last frames fade the face back to its rest mesh.
  static constexpr float kFaceFadeFrames = 10.0f;

  // Both outlive the morph.
  SpeechMorph(GameFiles const& gameFiles, PersoSystem& characters) : files(&gameFiles), persos(&characters) {}
  SpeechMorph(SpeechMorph const&) = delete;
  SpeechMorph& operator=(SpeechMorph const&) = delete;

  // Stops the speech that plays and starts `name` (a file of MORPH\, or a
  // game path when it holds a backslash) on the character in `slot`. False
  // only for a slot without a bound model; a file that cannot be read or
  // parsed still counts as speaking.
  bool start(int slot, std::string const& name, uint32_t timeMs);
  void update(uint32_t timeMs);
  // Clears the speech pose (its last frame stays in the animator's pose) and
  // gives the face its own mesh back.
  void stop();
  bool isFinished(uint32_t timeMs) const;
  // A new game's speech is a fresh session's: the speech that plays stops
  // (stop) and SpeechMorphPlay goes back whole.
  void resetForNewGame();

  // Kept from game to game: the files and the characters it is wired to,
  // and the warnings.
  GameFiles const* files = nullptr;
  PersoSystem* persos = nullptr;
  std::vector<std::string> warnings;

 private:
  void buildLayouts();
  // A bank for `layout`, filled with identity keys.
  std::shared_ptr<PoseBank> makePoseBank(PoseLayout const& layout) const;
  // A bank of `layout` that nobody else holds.
  std::shared_ptr<PoseBank> freeBank(PoseLayout& layout);
  // The morph rotation of a track at the frame shown, turned by the yaw for
  // the root track.
  math::Quat morphRotation(int32_t track) const;
  void updateFace(double c);

};

}  // namespace zalvern::game
