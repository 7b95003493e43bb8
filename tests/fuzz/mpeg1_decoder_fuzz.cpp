// Plays arbitrary bytes as a whole movie file: the stream layer, both
// decoders and the movie wrapper must stay inside their buffers and end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/mpeg_movie.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern;
  auto decoder = Mpeg1Decoder::createFromMemory(data, size);
  volatile uint32_t sink = 0;
  (void)decoder->hasHeaders();
  (void)decoder->width();
  (void)decoder->sampleRate();
  if (size % 3 == 0) (void)decoder->probe(0x100000);
  decoder->setAudioStream(static_cast<int>(size % 5));
  decoder->setVideoCallback([&](Mpeg1Decoder&, MpegFrame const& frame) { sink = sink + frame.y.data[0]; });
  decoder->setAudioCallback([&](Mpeg1Decoder&, MpegAudioFrame const& frame) {
    sink = sink + static_cast<uint32_t>(frame.interleaved[0] != 0.0f);
  });
  for (int i = 0; i < 64 && !decoder->hasEnded(); ++i) decoder->decode(0.25);

  auto movie = MpegMovie::open(std::vector<uint8_t>(data, data + size));
  if (movie.ok()) {
    for (int i = 0; i < 64 && !movie.value()->ended(); ++i) {
      if (movie.value()->decode(0.25)) sink = sink + movie.value()->rgba()[0];
      movie.value()->samples().clear();
    }
  }
  return 0;
}
