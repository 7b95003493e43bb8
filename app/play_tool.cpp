#include "app/play_tool.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>
#include <spdlog/spdlog.h>

#include <memory>

#include "audio/adp_stream.h"
#include "audio/sound_device.h"
#include "audio/wav_file.h"
#include "formats/game_file_caps.h"
#include "formats/game_files.h"
#include "platform/audio_output.h"

namespace zalvern {
namespace {

// The stream parameters that the game uses for music tracks and for voice-overs.
constexpr audio::AdpDescriptor kMusic{22050, 2};
constexpr audio::AdpDescriptor kVoice{22080, 1};

std::string playAsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Loads and starts the file's sound; the handle, or kNoSound after logging why.
uint16_t startSound(audio::SoundDevice& device, std::string const& name, std::vector<uint8_t> bytes, bool loop) {
  std::string const lower = playAsciiLower(name);
  if (lower.size() >= 5 && lower.ends_with(".wav")) {
    auto wav = audio::parseWav(bytes);
    if (!wav.ok()) {
      spdlog::error("Play: {}: {}", name, wav.error());
      return audio::SoundDevice::kNoSound;
    }
    audio::WavData const& data = wav.value();
    spdlog::info("Play: {}: PCM {} Hz, {} channel(s), {} bits, {} bytes", name, data.rate, data.channels,
                 data.bitsPerSample, data.samples.size());
    uint16_t const handle = device.loadWav(data);
    if (handle == audio::SoundDevice::kNoSound) {
      spdlog::error("Play: {}: the mixer refused the sound (unusable format or no free sound slot)", name);
      return handle;
    }
    device.play(handle, loop, true);
    return handle;
  }

  bool const music = lower.starts_with("tracks");
  auto file = std::make_shared<std::vector<uint8_t> const>(std::move(bytes));
  auto stream = audio::AdpStream::open(std::move(file), music ? kMusic : kVoice, -1);
  if (!stream.ok()) {
    spdlog::error("Play: {}: {}", name, stream.error());
    return audio::SoundDevice::kNoSound;
  }
  if (audio::AdpError const error = stream.value().blocksError(); error != audio::AdpError::None) {
    spdlog::error("Play: {}: {}", name, audio::adpErrorMessage(error));
    return audio::SoundDevice::kNoSound;
  }
  spdlog::info("Play: {}: {} stream, mode {}, {} Hz output", name, music ? "music" : "voice",
               stream.value().codecByte(), stream.value().rate());
  uint16_t const handle = device.openStream(std::move(stream).value(), loop);
  if (handle == audio::SoundDevice::kNoSound) {
    spdlog::error("Play: {}: the mixer refused the stream (no free sound slot)", name);
    return handle;
  }
  device.play(handle, true, true);
  return handle;
}

// Whether a quit was asked for (Ctrl+C, a termination signal, a closed
// session) since the last call; the other events are dropped.
bool quitAsked() {
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_EVENT_QUIT;
  return quit;
}

}  // namespace

int playFile(std::filesystem::path const& gameFolder, std::string const& name, bool loop) {
  auto bytes = GameFiles{gameFolder}.read(name, formats::kMaxSoundFileBytes);
  if (!bytes.ok()) {
    spdlog::error("Play: {}: {}", name, bytes.error());
    return 1;
  }

  // The output is declared after the device, so it is closed (its callback
  // gone) before the device it mixes is destroyed, on every path.
  audio::SoundDevice device;
  AudioOutput output;
  if (!output.open(device)) return 1;

  uint16_t const handle = startSound(device, name, std::move(bytes).value(), loop);
  if (handle == audio::SoundDevice::kNoSound) return 1;

  bool quit = false;
  while (device.isPlaying(handle) && !device.streamFinished(handle)) {
    quit = quitAsked();
    if (quit) break;
    SDL_Delay(50);
  }
  if (!quit) SDL_Delay(300);  // let the output play the mixer's last buffers
  output.close();
  if (audio::AdpError const error = device.streamError(handle); error != audio::AdpError::None) {
    spdlog::error("Play: {}: {}", name, audio::adpErrorMessage(error));
    return 1;
  }
  if (quit) spdlog::info("Play: {}: stopped", name);
  return 0;
}

}  // namespace zalvern
