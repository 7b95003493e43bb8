#pragma once
// GameAudio: the sound of a running game over its own SoundDevice: the music
// track (one ADP stream with a fade-in, a ramp and a scripted target), one
// voice stream (voice-overs, jingles, dialogue speech), the per-area banks of
// WAV sounds embedded in scene scripts, the 45 screen sounds, the looping
// engine sound of the traffic slider, the step sounds of animations and the
// listener that follows the camera. Every failure is appended to the error
// list as "Audio: " + path + ": " + the reader's message; nothing is thrown.
// The per-step operations allocate nothing.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_device.h"
#include "formats/ani_file.h"
#include "formats/game_files.h"
#include "formats/scx.h"

namespace zalvern::audio {

// The music's levels of one game: its fade-in, the ramp of fadeMusicTo, the
// scripted attenuation, and the attenuations last applied (-1: work them out
// at the next update). Put back whole by GameAudio::resetForNewGame.
struct GameAudioPlay {
  int32_t fadeIn_ = 0;
  int32_t rampStep_ = 0;
  int32_t rampTarget_ = 0;
  int32_t rampCurrent_ = 0;
  int32_t scriptedCurrent_ = 0;
  int32_t scriptedTarget_ = 0;
  float scriptedFraction_ = 0.0f;
  int32_t appliedMusicAttenuation_ = -1;
  int32_t appliedVoiceAttenuation_ = -1;
  int32_t appliedEffectAttenuation_ = -1;
};

class GameAudio : private GameAudioPlay {
 public:
  using Vec3 = std::array<float, 3>;
  static constexpr uint16_t kNoSound = SoundDevice::kNoSound;
  // The bank of the current global scene script (adventure, fight, shooting).
  static constexpr uint32_t kGlobalBank = 0xFFFFFFFE;
  static constexpr int32_t kStepSoundOwner = 4409760;
  static constexpr size_t kUiRows = 128;

  explicit GameAudio(GameFiles const& files);
  virtual ~GameAudio() = default;
  GameAudio(GameAudio const&) = delete;
  GameAudio& operator=(GameAudio const&) = delete;

  // The three-letter place name of the combination lock's screen sounds
  // 30..34 ("I2D/sounds/" + name + "001".."005" + ".wav").
  void setLockPlaceName(std::string name) { lockPlaceName_ = std::move(name); }

  // The attenuations of updateMusic: 0 dB (full level) to silence.
  static constexpr int32_t kSilentAttenuation = 100;

  // Once per game step, with the option block's attenuations (0..100 dB).
  void updateMusic(float dt, int32_t voiceAttenuation, int32_t musicAttenuation, int32_t effectAttenuation,
                   bool force);
  void updateListener(std::optional<Vec3> eye, std::optional<Vec3> target, float dt);

  // Stops the music; false for tracks 0 and 1 (compared unsigned), else sets
  // the fade-in and answers true: the caller then reads the track and calls
  // startMusicTrack.
  bool prepareMusic(int32_t track, bool loopAndFadeIn);
  bool playMusic(int32_t track, bool loopAndFadeIn);
  bool startMusicTrack(int32_t track, bool loop);
  void fadeMusicTo(int32_t level, int32_t steps);
  // Scripted music attenuation in dB, reached at 1 per tick of dt.
  void setMusicVolumeTarget(int32_t target) { scriptedTarget_ = target; }
  // The music's levels of a new game: the ramp of fadeMusicTo, the scripted
  // attenuation and the fade-in back at rest, as before any game, so that
  // the next game's tracks play at the option block's level. The tracks and
  // the voice are stopped by their own calls.
  void resetForNewGame() { static_cast<GameAudioPlay&>(*this) = {}; }

  // Plays a voice or jingle file in place of the last one; true when it
  // started (a missing or unreadable file is silent).
  bool playVoice(std::string const& path);
  void stopVoice();
  void pauseAll();
  void resumeAll();

  void loadSceneSounds(uint32_t area, std::string const& name, formats::Scx const& scx);
  void unloadSceneSounds(uint32_t area);
  virtual uint16_t sceneSound(uint32_t area, size_t index) const;
  uint16_t sceneSoundById(uint32_t area, int16_t id) const;

  // The instance index, -1 for kNoSound or when none is free.
  virtual int32_t playSound(uint16_t handle, bool loop, std::optional<Vec3> position, float minDistance,
                            float maxDistance, int32_t owner);
  void playAnimationSounds(formats::AniAnimation const* animation, float previousTime, float newTime,
                           Vec3 const& position);

  void loadUiSounds(std::array<int32_t, 12> const& ids);
  void stopUiSounds(std::array<int32_t, 12> const& ids);
  void playUiSound(int32_t id);
  // "I2D/sounds/" file name of a screen sound without extension; empty when
  // the id has none.
  std::string uiSoundName(int32_t id) const;

  void loadEngineSound();
  void updateEngineSound(int32_t& instance, Vec3 const& position, Vec3 const& direction, float speed, bool stopped,
                         float divisor, int32_t owner);

  SoundDevice& device() { return device_; }
  std::vector<std::string> const& errors() const { return errors_; }
  std::vector<std::string> takeErrors();

  int32_t musicVolume() const { return musicVolume_; }
  int32_t voiceVolume() const { return voiceVolume_; }
  uint16_t music() const { return music_; }
  int32_t musicTrack() const { return musicTrack_; }
  uint16_t voice() const { return voice_; }
  bool paused() const { return paused_; }
  uint16_t engineSound() const { return engineSound_; }
  // Sounds started by playSound.
  uint64_t soundsStarted() const { return soundsStarted_; }

  struct UiRow {
    int32_t id = -1;
    uint16_t handle = kNoSound;
    bool loaded = false;
  };
  std::array<UiRow, kUiRows> const& uiRows() const { return uiSounds_; }

 private:
  struct Bank {
    std::vector<uint16_t> handles;
    std::vector<int16_t> ids;
  };

  void error(std::string const& path, std::string const& message);
  void stopMusic();
  // The checked WAV at a game path loaded into a slot; kNoSound on failure.
  uint16_t loadWavFile(std::string const& path);

  // Kept from game to game: the files and the mixer; the area banks, which
  // go with their areas, and the decoded sounds; the option block's
  // attenuations and the step; the errors; the volumes worked out each
  // update; the music track and the voice that play (stopped by the run-time
  // reset's own calls); the pause of the pause menu; the engine and screen
  // sounds loaded once; the listener, which follows the camera; the lock's
  // place name; the count of sounds started.
  GameFiles const& files_;
  SoundDevice device_;
  std::map<uint32_t, Bank> banks_;
  std::map<std::string, std::vector<std::shared_ptr<SoundDevice::Pcm const>>> decodedCache_;
  int32_t voiceAttenuation_ = 0;
  int32_t musicAttenuation_ = 0;
  int32_t effectAttenuation_ = 0;
  float dt_ = 1.0f;
  std::vector<std::string> errors_;
  int32_t musicVolume_ = 0;
  int32_t voiceVolume_ = 0;
  uint16_t music_ = kNoSound;
  int32_t musicTrack_ = -1;
  uint16_t voice_ = kNoSound;
  bool paused_ = false;
  uint16_t engineSound_ = kNoSound;
  std::array<UiRow, kUiRows> uiSounds_{};
  Vec3 lastEye_{};
  std::string lockPlaceName_ = "plc";
  uint64_t soundsStarted_ = 0;
};

}  // namespace zalvern::audio
