// Decodes arbitrary bytes as an MPEG-1 Layer II audio elementary stream, fed
// in small pieces as the stream driver would. The synthesis of a frame is the
// same arithmetic whatever the frame holds and costs most of the time, so the
// first frames are decoded whole and the headers after them are read as the
// decoder reads them, each frame's data passed over.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "movie/mpeg_audio_decoder.h"

namespace {
// Frames decoded whole: two, so that the second meets the state the first
// left (the synthesis ring, a joint-stereo bound).
constexpr int kWholeFrames = 2;
// Headers read after them: the checks of a header against the first one.
constexpr int kMoreHeaders = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern;
  auto buffer = MpegBitBuffer::growable(64);
  size_t offset = 0;
  buffer->setLoadCallback([&](MpegBitBuffer& b) {
    size_t const n = size - offset < 300 ? size - offset : 300;
    b.append(data + offset, n);
    offset += n;
    if (offset == size) b.setTotalSize(b.length());
  });
  auto decoder = MpegAudioDecoder::create(std::move(buffer));
  MpegBitBuffer& b = decoder->buffer();
  volatile float sink = 0.0f;
  int frames = 0;
  for (int i = 0; i < 512 && frames < kWholeFrames && !b.hasEnded(); ++i) {
    if (MpegAudioFrame const* frame = decoder->decode()) {
      for (float v : frame->interleaved) {
        if (!std::isfinite(v)) __builtin_trap();
      }
      sink = sink + frame->interleaved[0];
      ++frames;
    }
  }
  for (int i = 0; i < kMoreHeaders && frames == kWholeFrames && !b.hasEnded(); ++i) {
    int const bytes = decoder->decodeHeader();
    if (bytes > 0 && b.has(static_cast<uint64_t>(bytes) << 3)) b.skip(static_cast<uint64_t>(bytes) << 3);
  }
  return 0;
}
