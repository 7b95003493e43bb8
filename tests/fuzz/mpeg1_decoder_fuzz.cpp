// Plays arbitrary bytes as a whole movie file: the stream layer, both
// decoders and the movie wrapper must stay inside their buffers and end.
// Within the bounds of mpeg_fuzz_bounds.h: picture sizes held small, short
// steps of the clock, a frame of sound. Each input plays through one of the
// two interfaces, the decoder's own or the movie's, chosen by its size: each
// sets up four elementary buffers' worth of decoders, which costs more than
// the rest of a small input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/mpeg_movie.h"
#include "tests/fuzz/mpeg_fuzz_bounds.h"

namespace {

using namespace zalvern;

// Steps of a sixtieth of a second: at most a picture and a frame of sound
// each, 0.8 seconds of movie in all.
constexpr int kSteps = 48;
constexpr double kStep = 1.0 / 60.0;

volatile uint32_t sink = 0;

void playDecoder(std::vector<uint8_t> const& bytes) {
  size_t const size = bytes.size();
  auto decoder = Mpeg1Decoder::createFromMemory(bytes.data(), size);
  (void)decoder->hasHeaders();
  (void)decoder->width();
  (void)decoder->sampleRate();
  if (size % 3 == 0) (void)decoder->probe(0x100000);
  decoder->setAudioStream(static_cast<int>(size % 5));
  decoder->setVideoCallback([](Mpeg1Decoder&, MpegFrame const& frame) { sink = sink + frame.y.data[0]; });
  // The first frame of sound is the last: the stream goes on with pictures.
  decoder->setAudioCallback([](Mpeg1Decoder& d, MpegAudioFrame const& frame) {
    sink = sink + static_cast<uint32_t>(frame.interleaved[0] != 0.0f);
    d.setAudioEnabled(false);
  });
  for (int i = 0; i < kSteps && !decoder->hasEnded(); ++i) decoder->decode(kStep);
}

void playMovie(std::vector<uint8_t> bytes) {
  auto movie = MpegMovie::open(std::move(bytes));
  if (!movie.ok()) return;
  MpegMovie& m = *movie.value();
  for (int i = 0; i < kSteps && !m.ended(); ++i) {
    if (m.decode(kStep)) sink = sink + m.rgba()[0];
    if (!m.samples().empty()) m.disableAudio();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  fuzzing::boundPictureSizes(bytes);
  if (size % 2 == 0) {
    playDecoder(bytes);
  } else {
    playMovie(std::move(bytes));
  }
  return 0;
}
