#pragma once
// 3DM morphs: fixed-size frames holding a rotation per track, the
// translation of one root track and the vertices of a face mesh. The header
// is checked once; the accessors read frames out of the kept bytes and
// answer neutral values outside them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/result.h"

namespace zalvern::formats {

// A vertex of a morph frame.
struct Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
};

struct ThreeDmMorph {
  static constexpr uint32_t kMaxVertices = 200;
  static constexpr uint32_t kMaxTracks = 30;

  uint32_t flags = 0;       // top 8 bits of the first word
  uint32_t extraBytes = 0;  // low 24 bits: extra bytes per frame
  uint32_t vertexCount = 0;
  uint32_t thirdWord = 0;
  uint32_t trackCount = 0;
  std::vector<uint32_t> trackIds;
  int32_t rootTrack = -1;
  uint64_t frameSize = 0;
  uint64_t frameCount = 0;
  uint64_t firstFrame = 0;
  std::shared_ptr<std::vector<uint8_t> const> bytes;

  // Byte offset of a track's rotation in a frame.
  uint64_t trackOffset(uint64_t frame, uint64_t track) const;
  // Scalar-first quaternion; the identity outside the frames or tracks.
  std::array<float, 4> trackRotation(int64_t frame, int64_t track) const;
  // The root track's translation; zero outside the frames or without a root.
  std::array<float, 3> rootTranslation(int64_t frame) const;
  // Zero outside the frames or vertices.
  Vertex vertex(int64_t frame, int64_t index) const;

 private:
  bool hasFrame(int64_t frame) const { return frame >= 0 && uint64_t(frame) < frameCount; }
  bool rootIsTrack() const { return rootTrack >= 0 && uint32_t(rootTrack) < trackCount; }
  float floatAt(uint64_t offset) const;
};

// `bytes` is taken over and shared by the result. The root track is the last
// track whose id is `rootTrackId`, else `defaultRootTrack`.
Result<ThreeDmMorph> parseThreeDmMorph(std::vector<uint8_t> bytes, uint32_t rootTrackId,
                                       int32_t defaultRootTrack);

}  // namespace zalvern::formats
