/*
 * Turns a clock time into a character's pose, position and face. start gathers what playback
 * needs: the yaw, the summed root path, copied ambient keys, pose banks and a writable face mesh.
 * update derives the frame from the elapsed time alone, so calls may skip or repeat frames; it
 * fills a bank nobody else holds, hands it to the characters and finishes with the face. stop must
 * run while slot, sceneSlot and faceNode still name what was changed.
 */
#include "game/characters/speech_morph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "game/characters/node_pose.h"
#include "game/characters/perso_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kNoId = 0xFFFFFFFFu;
constexpr math::Quat kMorphIdentityQuat{1, 0, 0, 0};

// The index of the first morph track with `id`; -1 when none has it.
int32_t morphTrackOf(formats::ThreeDmMorph const& morph, uint32_t id) {
  auto const found = std::find(morph.trackIds.begin(), morph.trackIds.end(), id);
  return found == morph.trackIds.end() ? -1 : static_cast<int32_t>(found - morph.trackIds.begin());
}

void storeFloats(SpeechMorph::VertexRecord& record, std::size_t first, math::Vec3 const& v) {
  for (std::size_t i = 0; i < 3; ++i) record.words[first + i] = std::bit_cast<uint32_t>(v[i]);
}

}  // namespace

bool SpeechMorph::start(int characterSlot, std::string const& name, uint32_t timeMs) {
  stop();
  Perso* p = persos->perso(characterSlot);
  if (p == nullptr || p->rootNode < 0 || p->sceneEntry < 0 || !p->model) return false;
  SceneNodeTree* tree = persos->treeOf(p->sceneEntry);
  if (tree == nullptr || !tree->valid(p->rootNode)) return false;
  SceneNodeTree::ModelNode const root = tree->modelNodeOf(p->rootNode);
  uint32_t const rootId = root.node != nullptr ? root.node->id : kNoId;

  std::string const path = name.find('\\') != std::string::npos ? name : "MORPH\\" + name;
  // Set before the file is read, so that a failed read or parse still leaves a speech for
  // isFinished to time and stop to end.
  slot = characterSlot;
  startTime = timeMs;
  frameIndex = 0;
  failed = false;
  // Names come from dialogue data and the command line: GameFiles refuses
  // any path that would leave the game folder.
  auto bytes = files->read(path);
  if (!bytes.ok()) {
    failed = true;
    return true;
  }
  auto parsed = formats::parseThreeDmMorph(std::move(bytes).value(), rootId, rootTrackIndex);
  if (!parsed.ok()) {
    warnings.push_back("Speech: " + path + ": " + parsed.error());
    return true;
  }
  morph = std::move(parsed).value();
  loaded = true;
  rootTrackIndex = morph.rootTrack;

  // The yaw between the root node's world frame and the character's heading.
  math::Mat3 const r = persos->worldRotation(characterSlot);
  // An identity rotation gives atan2(-1, 0) = -90 degrees, so adding 90 yields 0 and, with a
  // heading of 0, no yaw offset.
  double const worldYaw = std::atan2(-static_cast<double>(r[8]), -static_cast<double>(r[6])) * 180.0 / std::numbers::pi;
  yawOffset = static_cast<float>(worldYaw + 90.0 - static_cast<double>(p->angles[1]));
  float const yawRadians = static_cast<float>(static_cast<double>(yawOffset) * std::numbers::pi / 180.0);
  yawMatrix = math::eulerToMatrix(0.0f, yawRadians, 0.0f);
  yawQuaternion = math::eulerToQuaternion(0.0f, yawRadians, 0.0f);
  startPosition = persos->modelPosition(characterSlot);

  rootPath.clear();
  if (morph.rootTrack >= 0) {
    rootPath.reserve(morph.frameCount);
    // Running sums let update look up any frame directly. Entry 0 already includes the first step,
    // which is why update subtracts it.
    math::Vec3 sum{};
    for (uint64_t i = 0; i < morph.frameCount; ++i) {
      math::Vec3 const step = morph.rootTranslation(static_cast<int64_t>(i));
      for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += step[axis];
      rootPath.push_back(sum);
    }
  }

  ambient = p->animator ? p->animator->current : nullptr;
  ambientFrame = p->animator ? p->animator->frame : 0.0f;
  if (ambient != nullptr) {
    // A quarter of the morph, at most 30 frames: 60 frames blend over 15, and 200 over 30 rather
    // than 50.
    blendInFrames = std::min(0.25f * static_cast<float>(morph.frameCount), kMaxBlendFrames);
    // With 0 here, h > n - blendOutFrames in update cannot hold, as h stops at n - 1, so the
    // division by blendOutFrames is not reached.
    blendOutFrames = name.size() >= 6 && name.find("02E19A") != std::string::npos ? 0.0f : blendInFrames;
  } else {
    blendInFrames = blendOutFrames = 0.0f;
  }
  sceneSlot = p->sceneEntry;
  faceNode = p->bodyPartNodes[0];
  buildLayouts();

  if (tree->valid(faceNode)) {
    auto const vertices = tree->vertexSpan(faceNode);
    // Morph vertices are matched to mesh vertices by index, so a face with another count keeps its
    // own mesh and updateFace does nothing.
    if (!vertices.empty() && vertices.size() == morph.vertexCount) {
      restVertices.assign(vertices.begin(), vertices.end());
      faceMesh = std::make_shared<std::vector<VertexRecord>>(restVertices);
      tree->node(faceNode).meshOverride = faceMesh;
    }
  }
  update(timeMs);
  return true;
}

// Copies the ambient keys now; later updates only compare ambient with null. playing_ takes each
// morph track that has an id, with or without an ambient partner, while blendingOut_ takes just
// the tracks found in both.
void SpeechMorph::buildLayouts() {
  playing_.tracks.clear();
  blendingOut_.tracks.clear();
  for (std::size_t i = 0; i < morph.trackIds.size(); ++i) {
    uint32_t const id = morph.trackIds[i];
    if (id == kNoId) continue;
    PoseTrack track;
    track.morphTrack = static_cast<int32_t>(i);
    if (ambient != nullptr) {
      if (formats::AnimBank::Track const* a = ambient->findTrack(id)) {
        track.hasAmbient = true;
        track.ambientKey = clampedRotationKey(*a, static_cast<int64_t>(std::trunc(ambientFrame)));
      }
    }
    playing_.tracks.push_back(track);
  }
  if (ambient != nullptr) {
    for (auto const& a : ambient->tracks) {
      if (a.id == kNoId) continue;
      int32_t const m = morphTrackOf(morph, a.id);
      if (m < 0) continue;
      // Blending out aims at key 1 of the ambient track, whereas blending in starts from the key
      // at ambientFrame.
      blendingOut_.tracks.push_back({m, true, clampedRotationKey(a, 1)});
    }
  }
  auto makeBanks = [this](PoseLayout& layout, bool wanted) {
    for (auto& bank : layout.banks) bank = wanted ? makePoseBank(layout) : nullptr;
  };
  makeBanks(playing_, true);
  makeBanks(blendingOut_, ambient != nullptr);
}

// Sizes rotations before taking spans into it, since a later reallocation would leave them
// pointing at freed memory. Track 3 owns entries 6 and 7: 6 stays identity and 7 is the one update
// writes.
std::shared_ptr<SpeechMorph::PoseBank> SpeechMorph::makePoseBank(PoseLayout const& layout) const {
  auto pose = std::make_shared<PoseBank>();
  std::size_t const count = layout.tracks.size();
  pose->rotations.assign(2 * count, kMorphIdentityQuat);
  pose->tracks.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    pose->tracks[i].id = morph.trackIds[static_cast<std::size_t>(layout.tracks[i].morphTrack)];
    pose->tracks[i].rotations = std::span(pose->rotations).subspan(2 * i, 2);
  }
  pose->bank.frameCount = 1;
  pose->bank.tracks = pose->tracks;
  return pose;
}

std::shared_ptr<SpeechMorph::PoseBank> SpeechMorph::freeBank(PoseLayout& layout) {
  for (auto& bank : layout.banks) {
    // A count of 1 means that only the layout holds the bank.
    if (bank.use_count() == 1) return bank;
  }
  // Someone kept both earlier poses: this one gets a bank of its own.
  layout.banks[0] = makePoseBank(layout);
  return layout.banks[0];
}

// Reads frameIndex, so update must set it before filling a pose.
math::Quat SpeechMorph::morphRotation(int32_t track) const {
  math::Quat const m = morph.trackRotation(static_cast<int64_t>(frameIndex), track);
  return track == morph.rootTrack ? math::quaternionProduct(m, yawQuaternion) : m;
}

void SpeechMorph::update(uint32_t timeMs) {
  if (slot < 0 || !loaded || morph.frameCount == 0) return;
  double const n = static_cast<double>(morph.frameCount);
  // Signed 64-bit subtraction keeps a time before startTime negative instead of wrapping; 500 ms
  // after the start gives c = 15.
  double const c = static_cast<double>(static_cast<int64_t>(timeMs) - static_cast<int64_t>(startTime)) *
                   kFramesPerSecond / 1000.0;
  double const shown = std::max(c, 0.0);
  frameIndex = std::min(morph.frameCount - 1, static_cast<uint64_t>(shown));
  double const h = std::min(n - 1.0, shown);
  bool const blendingIn = ambient != nullptr && h < blendInFrames;
  // For 60 frames and a 15-frame blend, blending out starts past h = 45; h = 52.5 gives a progress
  // of 0.5 and a weight of 127.
  bool const blendingOut = ambient != nullptr && !blendingIn && h > n - blendOutFrames;
  double const outProgress = blendingOut ? (h - (n - blendOutFrames)) / blendOutFrames : 0.0;

  PoseLayout& layout = blendingOut ? blendingOut_ : playing_;
  std::shared_ptr<PoseBank> pose = freeBank(layout);
  if (blendingOut) {
    auto const w = static_cast<unsigned>(std::trunc(outProgress * 255.0));
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
      PoseTrack const& t = layout.tracks[i];
      pose->rotations[2 * i + 1] = math::slerpQuaternions(morphRotation(t.morphTrack), t.ambientKey, w);
    }
  } else {
    auto const w = blendingIn ? static_cast<unsigned>(std::trunc(h / blendInFrames * 255.0)) : 0u;
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
      PoseTrack const& t = layout.tracks[i];
      math::Quat const m = morphRotation(t.morphTrack);
      pose->rotations[2 * i + 1] = blendingIn && t.hasAmbient ? math::slerpQuaternions(t.ambientKey, m, w) : m;
    }
  }
  // The characters hold the bank by a pointer that shares the pose's ownership.
  formats::AnimBank const* bank = &pose->bank;
  // bank was taken in its own statement because pose is empty once moved from. The shared
  // ownership also raises the use count that freeBank checks, so this bank is not refilled while
  // held.
  persos->setSpeechPose(slot, std::shared_ptr<formats::AnimBank const>(std::move(pose), bank));

  if (!rootPath.empty()) {
    math::Vec3 const at = math::vectorTimesMatrix(rootPath[frameIndex], yawMatrix);
    math::Vec3 const origin = math::vectorTimesMatrix(rootPath[0], yawMatrix);
    math::Vec3 p{};
    // Subtracting the first entry makes frame 0 land exactly on startPosition.
    for (std::size_t axis = 0; axis < 3; ++axis) p[axis] = at[axis] - origin[axis] + startPosition[axis];
    if (blendingOut) {
      auto const k = static_cast<float>(outProgress);
      for (std::size_t axis = 0; axis < 3; ++axis) p[axis] = startPosition[axis] * k + p[axis] * (1.0f - k);
    }
    persos->placeModel(slot, p);
  }
  updateFace(c);
}

void SpeechMorph::updateFace(double c) {
  if (!faceMesh || morph.vertexCount == 0) return;
  double const remaining = static_cast<double>(morph.frameCount) - c;
  // c is not clamped to the last frame, so the fade can reach 0. With 60 frames, c = 55 leaves 5
  // and gives t = 0.5; from c = 60 on, the rest mesh shows.
  auto const t = static_cast<float>(remaining <= kFaceFadeFrames ? std::max(remaining, 0.0) * 0.1 : 1.0);
  std::vector<VertexRecord>& mesh = *faceMesh;
  std::size_t const count = std::min<std::size_t>(mesh.size(), morph.vertexCount);
  for (std::size_t i = 0; i < count; ++i) {
    formats::Vertex const v = morph.vertex(static_cast<int64_t>(frameIndex), static_cast<int64_t>(i));
    VertexRecord& out = mesh[i];
    // Restoring the whole record first keeps the words other than position and normal at their
    // rest values.
    out = restVertices[i];
    if (t == 1.0f) {
      storeFloats(out, 0, v.position);
      storeFloats(out, 3, v.normal);
      continue;
    }
    math::Vec3 const restPosition = restVertices[i].position();
    math::Vec3 const restNormal = restVertices[i].normal();
    math::Vec3 position{};
    math::Vec3 normal{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      position[axis] = restPosition[axis] + (v.position[axis] - restPosition[axis]) * t;
      normal[axis] = restNormal[axis] + (v.normal[axis] - restNormal[axis]) * t;
    }
    // Mixing two unit normals shortens them, and opposite ones can cancel out; a length of 0.0001
    // or less gives a zero normal instead of dividing by almost nothing.
    float const length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (float& axis : normal) axis = length > 0.0001f ? axis / length : 0.0f;
    storeFloats(out, 0, position);
    storeFloats(out, 3, normal);
  }
}

// The pose and the mesh override are removed before the indices that locate them are cleared.
void SpeechMorph::stop() {
  if (slot >= 0) {
    persos->setSpeechPose(slot, nullptr);
    SceneNodeTree* tree = faceNode >= 0 && sceneSlot >= 0 ? persos->treeOf(sceneSlot) : nullptr;
    if (tree != nullptr && tree->valid(faceNode)) tree->node(faceNode).meshOverride.reset();
  }
  slot = faceNode = sceneSlot = -1;
  loaded = false;
  morph = formats::ThreeDmMorph{};
  faceMesh.reset();
  restVertices.clear();
  ambient = nullptr;
  playing_ = PoseLayout{};
  blendingOut_ = PoseLayout{};
}

// stop must come first: the assignment wipes slot and faceNode, after which the pose and the face
// override could no longer be found. Only the base part is assigned, so the wiring and the
// warnings survive.
void SpeechMorph::resetForNewGame() {
  stop();
  static_cast<SpeechMorphPlay&>(*this) = {};
}

bool SpeechMorph::isFinished(uint32_t timeMs) const {
  if (slot < 0) return true;
  uint32_t const elapsed = timeMs - startTime;
  if (failed || !loaded) return elapsed > kNoMorphMs;
  // One frame time beyond the last: 60 frames end at 61000 / 30 = 2033 ms, when c has passed 60
  // and the face fade is complete.
  return elapsed >= (morph.frameCount * 1000 + 1000) / kFramesPerSecond;
}

}  // namespace zalvern::game
