#pragma once
// The audio output: one SDL audio stream (22050 Hz, stereo, signed 16-bit) that
// the game's software mixer fills from SDL's audio thread.

#include <SDL3/SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zalvern::audio {
class SoundDevice;
}

namespace zalvern {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(AudioOutput const&) = delete;
  AudioOutput& operator=(AudioOutput const&) = delete;

  // Opens the default playback device's stream over `device`; false (with a
  // warning logged) when there is no audio output: the game then runs silent.
  bool open(audio::SoundDevice& device);
  // Destroys the stream first, which stops the callback, then forgets the device.
  void close();
  bool isOpen() const { return stream_ != nullptr; }

  // The stream callback body: mixes additionalBytes / 4 frames and queues them.
  void feed(SDL_AudioStream* stream, int additionalBytes);

 private:
  static constexpr size_t kReservedFrames = 16384;

  static void SDLCALL callback(void* user, SDL_AudioStream* stream, int additional, int total);

  SDL_AudioStream* stream_ = nullptr;
  audio::SoundDevice* device_ = nullptr;
  std::vector<int16_t> buffer_;
};

}  // namespace zalvern
