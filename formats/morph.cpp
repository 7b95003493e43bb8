/*
 * Validates the header of a morph file once, derives the frame layout from it, and then reads
 * floats straight from the shared bytes on demand. A frame holds 16 bytes per track, 12 bytes of
 * translation just before the root track's rotation, 24 bytes per vertex, then the extra bytes.
 * The accessors test frame and index before computing an offset, since the reads themselves are
 * unchecked.
 */
#include "formats/morph.h"

#include <string>

#include "formats/byte_reader.h"

namespace zalvern::formats {

float ThreeDmMorph::floatAt(uint64_t offset) const { return loadF32(bytes->data() + offset); }

uint64_t ThreeDmMorph::trackOffset(uint64_t frame, uint64_t track) const {
  uint64_t offset = firstFrame + frame * frameSize + 16 * track;
  // The root's translation shifts the root and the tracks after it. With root 1, track 0 is at 0,
  // the translation at 16, track 1 at 28 and track 2 at 44.
  if (rootTrack >= 0 && uint64_t(rootTrack) <= track) offset += 12;
  return offset;
}

std::array<float, 4> ThreeDmMorph::trackRotation(int64_t frame, int64_t track) const {
  if (!hasFrame(frame) || track < 0 || uint64_t(track) >= trackCount) return {1.0f, 0.0f, 0.0f, 0.0f};
  uint64_t const o = trackOffset(uint64_t(frame), uint64_t(track));
  return {floatAt(o), floatAt(o + 4), floatAt(o + 8), floatAt(o + 12)};
}

std::array<float, 3> ThreeDmMorph::rootTranslation(int64_t frame) const {
  if (!hasFrame(frame) || !rootIsTrack()) return {0.0f, 0.0f, 0.0f};
  // trackOffset() has already skipped the translation, so step back over it.
  uint64_t const o = trackOffset(uint64_t(frame), uint64_t(rootTrack)) - 12;
  return {floatAt(o), floatAt(o + 4), floatAt(o + 8)};
}

Vertex ThreeDmMorph::vertex(int64_t frame, int64_t index) const {
  if (!hasFrame(frame) || index < 0 || uint64_t(index) >= vertexCount) return {};
  uint64_t const o = firstFrame + uint64_t(frame) * frameSize + 16 * uint64_t{trackCount} +
                     (rootIsTrack() ? 12 : 0) + 24 * uint64_t(index);
  return {{floatAt(o), floatAt(o + 4), floatAt(o + 8)}, {floatAt(o + 12), floatAt(o + 16), floatAt(o + 20)}};
}

Result<ThreeDmMorph> parseThreeDmMorph(std::vector<uint8_t> bytes, uint32_t rootTrackId,
                                       int32_t defaultRootTrack) {
  if (bytes.size() < 16) return Failure{"3DM: file too short"};
  uint8_t const* base = bytes.data();
  ThreeDmMorph morph;
  uint32_t const first = loadU32(base);
  morph.flags = first >> 24;
  morph.extraBytes = first & 0xFFFFFF;
  morph.vertexCount = loadU32(base + 4);
  morph.thirdWord = loadU32(base + 8);
  morph.trackCount = loadU32(base + 12);
  // The limits are checked before the counts size the id list or the frames.
  if (morph.vertexCount > ThreeDmMorph::kMaxVertices) {
    return Failure{"3DM: too many vertices (" + std::to_string(morph.vertexCount) + ")"};
  }
  if (morph.trackCount > ThreeDmMorph::kMaxTracks) {
    return Failure{"3DM: too many tracks (" + std::to_string(morph.trackCount) + ")"};
  }
  morph.firstFrame = 16 + 4 * uint64_t{morph.trackCount};
  if (bytes.size() < morph.firstFrame) return Failure{"3DM: truncated track ids"};

  morph.rootTrack = defaultRootTrack;
  morph.trackIds.reserve(morph.trackCount);
  for (uint32_t i = 0; i < morph.trackCount; ++i) {
    morph.trackIds.push_back(loadU32(base + 16 + 4 * i));
    if (morph.trackIds.back() == rootTrackId) morph.rootTrack = static_cast<int32_t>(i);
  }
  // The 12 translation bytes count even when no track is the root, which also keeps the divisor
  // below from being zero.
  morph.frameSize = 16 * uint64_t{morph.trackCount} + 24 * uint64_t{morph.vertexCount} + morph.extraBytes + 12;
  // Rounds down, so a partial last frame is ignored: 2 tracks and 10 vertices make 284-byte
  // frames, and 576 bytes after the ids hold 2.
  morph.frameCount = (bytes.size() - morph.firstFrame) / morph.frameSize;
  morph.bytes = std::make_shared<std::vector<uint8_t> const>(std::move(bytes));
  return morph;
}

}  // namespace zalvern::formats
