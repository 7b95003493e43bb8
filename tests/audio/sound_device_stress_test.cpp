// The mixer on its own thread while the main thread loads, plays and unloads:
// run under AddressSanitizer this catches any record freed under the mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/sound_device.h"
#include "tests/support/adp_writer.h"
#include "tests/support/wav_writer.h"

namespace zalvern::audio {
namespace {

TEST(SoundDeviceStressTest, MixerThreadAgainstLoadPlayUnload) {
  SoundDevice device;
  std::atomic<bool> done{false};
  std::atomic<long> mixed{0};
  std::thread mixer([&] {
    std::vector<int16_t> out(2 * 512);
    while (!done.load()) {
      device.mix(out.data(), 512);
      mixed.fetch_add(1);
      // An audio callback comes every few milliseconds; a mixer that never
      // pauses would only measure how unfair the mutex is.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  std::vector<int16_t> tone(600);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
  auto const wav = testing::wavFile({}, testing::pcm16Bytes(tone));
  auto const parsed = parseWav(wav).value();
  auto const adp = std::make_shared<std::vector<uint8_t> const>(
      testing::adpFile({1, 512, 2, {3, 4}, 0}, testing::encodeImaStereo(tone)));

  std::vector<uint16_t> sounds;
  for (int round = 0; round < 3000; ++round) {
    uint16_t sound;
    if (round % 3 == 0) sound = device.openStream(AdpStream::open(adp, {22050, 2}, 3).value(), round % 2 == 0);
    else sound = device.loadWav(parsed);
    if (sound != SoundDevice::kNoSound) {
      device.play(sound, round % 5 == 0, true);
      sounds.push_back(sound);
    }
    if (sounds.empty()) continue;
    SoundDevice::Emitter emitter;
    emitter.position = {float(round % 100), 0.0f, 10.0f};
    emitter.minDistance = 10.0f;
    emitter.maxDistance = 200.0f;
    int const instance = device.playInstance(sounds[round % sounds.size()], round % 7 == 0,
                                             round % 2 ? std::optional(emitter) : std::nullopt, round);
    if (round % 11 == 0) device.setSpatialMode(static_cast<uint8_t>(round % 2));
    if (round % 13 == 0) device.pauseInstances();
    if (round % 17 == 0) device.resumeInstances();
    if (instance >= 0 && round % 4 == 0) device.stopInstance(instance);
    device.updateSpatial();
    if (sounds.size() > 40 || round % 9 == 0) {
      device.unload(sounds.front());
      sounds.erase(sounds.begin());
    }
    if (round % 100 == 0) std::this_thread::yield();
  }
  for (uint16_t sound : sounds) device.unload(sound);
  done.store(true);
  mixer.join();
  EXPECT_GT(mixed.load(), 0);
}

}  // namespace
}  // namespace zalvern::audio
