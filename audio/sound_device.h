#pragma once
// The engine's software mixer. Mixes every playing sound into interleaved
// signed 16-bit stereo at 22050 frames per second.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zalvern::audio {

class SoundDevice {
 public:
  static constexpr int kOutputRate = 22050;

  SoundDevice() = default;
  SoundDevice(SoundDevice const&) = delete;
  SoundDevice& operator=(SoundDevice const&) = delete;

  // Called on the audio thread: writes frames x 2 interleaved samples.
  void mix(int16_t* out, size_t frames);

 private:
  std::mutex mutex_;
};

}  // namespace zalvern::audio
