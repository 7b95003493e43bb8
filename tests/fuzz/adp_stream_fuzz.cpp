// Decodes arbitrary bytes as an ADP stream, with the first input byte choosing
// the descriptor, the wanted track and the size of each decode call. Also
// rewinds once, so both passes over the header are exercised, then plays the
// same bytes through the mixer, looping or not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/adp_stream.h"
#include "audio/sound_device.h"

using zalvern::audio::AdpDescriptor;
using zalvern::audio::AdpStream;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  uint8_t const control = data[0];
  auto file = std::make_shared<std::vector<uint8_t> const>(data + 1, data + size);
  AdpDescriptor const descriptor{22050, static_cast<uint32_t>(control & 3)};
  auto opened = AdpStream::open(file, descriptor, (control >> 2) & 3);
  if (!opened.ok()) return 0;
  AdpStream stream = std::move(opened).value();

  size_t const chunk = size_t{1} + (control >> 4) * 613;
  std::vector<uint8_t> buffer(chunk + 8, 0xA5);
  for (int pass = 0; pass < 2; ++pass) {
    // Every call consumes input or fails, so the data bounds the calls; the
    // caps keep each input quick (small calls cover the first part of a
    // stream, large ones all of it; the pass after the rewind only its start)
    // and guard against a decoder that stalls.
    size_t decoded = 0;
    int const maxCalls = pass == 0 ? 2048 : 16;
    for (int calls = 0; calls < maxCalls && decoded < 262144; ++calls) {
      auto got = stream.decode(std::span<uint8_t>(buffer.data(), chunk));
      if (!got.ok() || got.value() == 0) break;
      if (got.value() > chunk) __builtin_trap();
      decoded += got.value();
    }
    // Nothing past the destination may be written.
    for (size_t i = chunk; i < buffer.size(); ++i) {
      if (buffer[i] != 0xA5) __builtin_trap();
    }
    stream.rewind();
  }

  // One device for every input (its mix buffer is large to set up); the
  // sound is unloaded at the end, which leaves the device as it was made.
  static zalvern::audio::SoundDevice device;
  uint16_t const sound = device.openStream(AdpStream::open(file, descriptor, -1).value(), (control & 0x40) != 0);
  device.play(sound, true, true);
  // The first refill of the stream's buffer (4096 frames), and with bit 7
  // the next one, looping or not.
  size_t const frames = (control & 0x80) != 0 ? 2560 : 128;
  std::vector<int16_t> out(2 * frames);
  for (int i = 0; i < 2; ++i) device.mix(out.data(), frames);
  if (!device.unload(sound)) __builtin_trap();
  return 0;
}
