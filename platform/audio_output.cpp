#include "platform/audio_output.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include "audio/sound_device.h"

namespace zalvern {

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(audio::SoundDevice& device) {
  close();
  if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0 && !SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    spdlog::warn("Audio: SDL_InitSubSystem(AUDIO): {}", SDL_GetError());
    return false;
  }
  device_ = &device;
  // The callback's buffer is sized here, so the audio thread does not allocate
  // for the usual request sizes.
  buffer_.reserve(kReservedFrames * 2);
  SDL_AudioSpec const spec{SDL_AUDIO_S16LE, 2, audio::SoundDevice::kOutputRate};
  stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &AudioOutput::callback, this);
  if (stream_ == nullptr) {
    spdlog::warn("Audio: no output device ({})", SDL_GetError());
    device_ = nullptr;
    return false;
  }
  SDL_ResumeAudioStreamDevice(stream_);
  return true;
}

void AudioOutput::close() {
  // Destroying the stream waits for a running callback and stops further ones,
  // so the device pointer is only cleared once nothing can use it.
  if (stream_ != nullptr) SDL_DestroyAudioStream(stream_);
  stream_ = nullptr;
  device_ = nullptr;
}

void SDLCALL AudioOutput::callback(void* user, SDL_AudioStream* stream, int additional, int) {
  static_cast<AudioOutput*>(user)->feed(stream, additional);
}

void AudioOutput::feed(SDL_AudioStream* stream, int additionalBytes) {
  if (additionalBytes <= 0 || device_ == nullptr) return;
  size_t const frames = static_cast<size_t>(additionalBytes) / 4;
  // Grows only when a larger amount than ever before is asked for.
  if (buffer_.size() < frames * 2) buffer_.resize(frames * 2);
  // mix() holds the device's lock only while it runs: no SDL stream call is
  // ever made under it, so SDL's stream lock (held around this callback) and
  // the device's lock are always taken in that one order.
  device_->mix(buffer_.data(), frames);
  SDL_PutAudioStreamData(stream, buffer_.data(), static_cast<int>(frames * 4));
}

}  // namespace zalvern
