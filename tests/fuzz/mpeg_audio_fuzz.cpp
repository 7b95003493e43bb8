// Decodes arbitrary bytes as an MPEG-1 Layer II audio elementary stream, fed
// in small pieces as the stream driver would.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "movie/mpeg_audio_decoder.h"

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
  volatile float sink = 0.0f;
  for (int i = 0; i < 512 && !decoder->buffer().hasEnded(); ++i) {
    if (MpegAudioFrame const* frame = decoder->decode()) {
      for (float v : frame->interleaved) {
        if (!std::isfinite(v)) __builtin_trap();
      }
      sink = sink + frame->interleaved[0];
    }
  }
  return 0;
}
