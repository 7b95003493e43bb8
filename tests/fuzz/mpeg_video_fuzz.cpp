// Decodes arbitrary bytes as an MPEG-1 video elementary stream and converts
// every picture to RGBA.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/mpeg_video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern;
  auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromMemory(data, size));
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 256; ++i) {
    MpegFrame const* frame = decoder->decodeFrame();
    if (frame == nullptr) break;
    rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
    MpegVideoDecoder::toRgba(*frame, rgba.data(), static_cast<size_t>(frame->width) * 4);
  }
  return 0;
}
