// Decodes arbitrary bytes as an MPEG-1 video elementary stream and converts
// every picture to RGBA, within the bounds of mpeg_fuzz_bounds.h: picture
// sizes held small, a few dozen pictures, the conversion of a corner.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/mpeg_video_decoder.h"
#include "tests/fuzz/mpeg_fuzz_bounds.h"

namespace {
// Enough for every kind of picture to follow every other (I, P, B and the
// reference swaps between them).
constexpr int kMaxPictures = 24;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern;
  std::vector<uint8_t> bytes(data, data + size);
  fuzzing::boundPictureSizes(bytes);
  auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
  std::vector<uint8_t> rgba;
  for (int i = 0; i < kMaxPictures; ++i) {
    MpegFrame const* frame = decoder->decodeFrame();
    if (frame == nullptr) break;
    MpegFrame const corner = fuzzing::pictureCorner(*frame);
    rgba.resize(static_cast<size_t>(corner.width) * corner.height * 4);
    MpegVideoDecoder::toRgba(corner, rgba.data(), static_cast<size_t>(corner.width) * 4);
  }
  return 0;
}
