// One second of audio (22050 frames, mixed in output-sized calls of 512 frames)
// with 16 playing instances and 4 ADP streams. The "realtime" counter is the
// mixer's time over the second of sound it made.
#include <benchmark/benchmark.h>

#include <cmath>

#include "audio/sound_device.h"
#include "tests/support/adp_writer.h"

namespace zalvern::audio {
namespace {

std::vector<int16_t> tone(size_t frames, int channels, double step) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(6000 * std::sin(i * step * (c + 1))));
  }
  return out;
}

void BM_MixOneSecond(benchmark::State& state) {
  SoundDevice device;

  // Sixteen instances over sounds of every format, half of them positional.
  std::vector<uint16_t> sounds;
  for (int i = 0; i < 4; ++i) {
    auto pcm = std::make_shared<SoundDevice::Pcm>();
    pcm->channels = static_cast<uint16_t>(1 + i % 2);
    pcm->bits = static_cast<uint16_t>(i < 2 ? 16 : 8);
    pcm->rate = i == 3 ? 11025 : 22050;
    auto const samples = tone(5000, pcm->channels, 0.05 + 0.01 * i);
    for (int16_t s : samples) {
      if (pcm->bits == 16) {
        pcm->bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        pcm->bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
      } else {
        pcm->bytes.push_back(static_cast<uint8_t>(128 + s / 256));
      }
    }
    sounds.push_back(device.addPcm(pcm));
  }
  for (int i = 0; i < 16; ++i) {
    std::optional<SoundDevice::Emitter> emitter;
    if (i % 2 == 0) {
      emitter = SoundDevice::Emitter{{float(i * 20), 0.0f, 100.0f}, {}, 50.0f, 800.0f};
    }
    device.playInstance(sounds[i % 4], true, emitter, i);
  }
  device.updateSpatial();

  // Four looping streams, one per codec.
  auto const stereo = tone(30000, 2, 0.03);
  auto const mono = tone(30000, 1, 0.04);
  std::vector<std::vector<uint8_t>> const files = {
      testing::adpFile({1, 4096, 0, {}, -1}, testing::encodeImaStereo(stereo)),
      testing::adpFile({0, 4096, 0, {}, -1}, testing::encodeImaMono(mono)),
      testing::adpFile({3, 4096, 0, {}, -1}, testing::encodeFilterStereo(stereo)),
      testing::adpFile({2, 4096, 0, {}, -1}, testing::encodeFilterMono(mono)),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    auto file = std::make_shared<std::vector<uint8_t> const>(files[i]);
    AdpDescriptor const descriptor{22050, i == 1 ? 1u : 2u};
    uint16_t const sound = device.openStream(AdpStream::open(file, descriptor, -1).value(), true);
    device.play(sound, true, true);
  }

  std::vector<int16_t> out(2 * 512);
  for (auto _ : state) {
    for (size_t done = 0; done < SoundDevice::kOutputRate; done += 512) {
      size_t const frames = std::min<size_t>(512, SoundDevice::kOutputRate - done);
      device.mix(out.data(), frames);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Seconds of mixing per second of sound.
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zalvern::audio
