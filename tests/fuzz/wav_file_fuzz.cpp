// Parses arbitrary bytes as a WAV file: a result's samples must lie inside them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::span<uint8_t const> const bytes(data, size);
  auto wav = zalvern::audio::parseWav(bytes);
  if (wav.ok()) {
    auto const samples = wav.value().samples;
    if (samples.data() < data || samples.data() + samples.size() > data + size) __builtin_trap();
    volatile uint8_t sink = 0;
    for (uint8_t b : samples) sink = sink ^ b;
    (void)sink;
  }
  return 0;
}
