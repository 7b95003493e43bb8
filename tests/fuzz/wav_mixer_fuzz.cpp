// Plays arbitrary bytes as a WAV sound through the mixer, as the game plays its
// short sounds: the first input byte chooses looping, the volume, and whether
// the sound plays in its slot or as a positional instance.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sound_device.h"
#include "audio/wav_file.h"

using zalvern::audio::SoundDevice;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  uint8_t const control = data[0];
  auto wav = zalvern::audio::parseWav(std::span<uint8_t const>(data + 1, size - 1));
  if (!wav.ok()) return 0;
  SoundDevice device;
  uint16_t const sound = device.loadWav(wav.value());
  if (sound == SoundDevice::kNoSound) return 0;
  bool const loop = (control & 1) != 0;
  device.setVolume(sound, -1000 * static_cast<int32_t>((control >> 1) & 7));
  if (control & 0x10) {
    device.play(sound, loop, true);
  } else {
    SoundDevice::Emitter emitter;
    emitter.position = {static_cast<float>(control >> 5) * 50.0f, 0.0f, 10.0f};
    emitter.minDistance = 1.0f;
    emitter.maxDistance = 400.0f;
    device.setSpatialMode(static_cast<uint8_t>((control >> 5) & 1));
    if (device.playInstance(sound, loop, emitter, 0) < 0) __builtin_trap();
    device.updateSpatial();
  }
  std::vector<int16_t> out(2 * 1024);
  for (int i = 0; i < 3; ++i) device.mix(out.data(), 1024);
  return 0;
}
