#pragma once
// The engine's software mixer. Holds every sound the game can play (decoded
// PCM sounds and ADP streams) in 160 sound slots, plays short copies of them as
// 16 positional or plain play instances, keeps one listener, and mixes
// everything into interleaved signed 16-bit stereo at 22050 frames per second.
//
// Threads: the game calls every operation on the main thread; the audio output
// calls mix() on its own thread. One mutex guards the whole device: each public
// operation takes it once for its whole duration and works through unlocked
// helpers, so no operation ever waits on itself. The audio thread only reads
// and writes records that the main thread created: it allocates and frees
// nothing after start-up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/adp_stream.h"
#include "audio/wav_file.h"

namespace zalvern::audio {

class SoundDevice {
 public:
  static constexpr int kOutputRate = 22050;
  static constexpr size_t kSlotCount = 160;
  static constexpr size_t kInstanceCount = 16;
  static constexpr uint16_t kNoSound = 0xFFFF;
  // Streams are decoded in chunks of this many bytes (4096 stereo frames).
  static constexpr size_t kStreamChunkBytes = 16384;

  // Decoded samples: interleaved frames, 8-bit unsigned (128 silence) or
  // 16-bit signed little-endian.
  struct Pcm {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> bytes;
  };

  // Levels (volume, pan) are in hundredths of a decibel.
  struct Slot {
    std::shared_ptr<Pcm const> pcm;
    std::shared_ptr<AdpStream> stream;
    bool streamLoop = false;
    bool streamEnded = false;
    std::vector<int16_t> streamBuffer;
    bool playing = false;
    bool loop = false;
    double position = 0.0;  // in source frames
    int32_t volume = 0;     // -10000..0
    int32_t pan = 0;        // -10000..10000; positive attenuates the left channel
    uint32_t rateOverride = 0;
    bool positional = false;
    float gain = 1.0f;       // distance gain of spatial mode 1
    float panFactor = 0.0f;  // direction of spatial mode 1, -1 left .. 1 right
    bool loaded = false;
    // The error of a decode that failed (None while none has): the buffer
    // plays out and the stream is not asked again.
    AdpError streamError = AdpError::None;
  };

  struct Emitter {
    std::array<float, 3> position{};
    std::array<float, 3> velocity{};  // carried, not used
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
  };

  static constexpr uint32_t kStartPending = 1u << 0;
  static constexpr uint32_t kLoopFlag = 1u << 1;
  static constexpr uint32_t kNotPositional = 1u << 2;
  static constexpr uint32_t kPaused = 1u << 3;

  struct Instance {
    Slot slot;  // slot.loaded: the instance is active
    Emitter emitter;
    float lastDistance = -1.0f;
    float baseRate = 0.0f;
    uint32_t flags = 0;
    int32_t sound = -1;
    int32_t owner = 0;
  };

  struct Listener {
    std::array<float, 3> position{};
    std::array<float, 3> up{0.0f, 1.0f, 0.0f};
    std::array<float, 3> front{0.0f, 0.0f, 1.0f};
    std::array<float, 3> velocity{};  // stored, not used
  };

  SoundDevice();
  ~SoundDevice();
  SoundDevice(SoundDevice const&) = delete;
  SoundDevice& operator=(SoundDevice const&) = delete;

  // ---- Sound slots ----
  // A handle, or kNoSound for a refused format (channels not 1 or 2, bits not
  // 8 or 16, rate 0), a null pointer or a full pool.
  uint16_t addPcm(std::shared_ptr<Pcm const> pcm);
  uint16_t loadWav(WavData const& wav);
  // Nothing is decoded until the slot is mixed.
  uint16_t openStream(AdpStream stream, bool loop);
  bool play(uint16_t sound, bool loop, bool rewind);
  bool stop(uint16_t sound);
  bool isPlaying(uint16_t sound);
  bool streamFinished(uint16_t sound);
  // The error that stopped the sound's stream; None while it decodes, when it
  // ran out normally or when the sound is no stream.
  AdpError streamError(uint16_t sound);
  bool setVolume(uint16_t sound, int32_t volume);
  // Frees every instance made from the sound, then the slot.
  bool unload(uint16_t sound);

  // ---- Play instances ----
  // -1 when all 16 are active or the sound is not loaded. The instance starts
  // sounding at the next updateSpatial.
  int32_t playInstance(uint16_t sound, bool loop, std::optional<Emitter> emitter, int32_t owner);
  int32_t findInstance(uint16_t sound, int32_t owner);
  bool stopInstance(int32_t instance);
  void setInstanceEmitter(int32_t instance, Emitter const& emitter);
  void pauseInstances();
  void resumeInstances();
  void setInstanceAttenuation(uint32_t percent);

  // ---- Listener and spatial update ----
  void setSpatialMode(uint8_t mode);
  void setListener(Listener const& listener);
  std::array<float, 3> listenerPosition();
  // Once per game step, before the step's new listener is set.
  void updateSpatial();

  // ---- Audio thread ----
  // Writes frames x 2 interleaved samples, clamped to the 16-bit range.
  void mix(int16_t* out, size_t frames);

 private:
  uint16_t addPcmLocked(std::shared_ptr<Pcm const> pcm);
  uint16_t storeSlot(Slot slot);
  Slot* loadedSlot(uint16_t sound);
  void freeInstance(Instance& instance);
  void startOrFree(Instance& instance);
  void updatePositional(Instance& instance);
  void updateDirectional(Instance& instance);
  void mixRecord(Slot& record, size_t frames);
  void mixDecoded(Slot& record, size_t frames, float left, float right, double step);
  void mixStream(Slot& record, size_t frames, float left, float right, double step);
  void refillStream(Slot& record);

  std::mutex mutex_;
  std::array<Slot, kSlotCount> slots_;
  std::array<Instance, kInstanceCount> instances_;
  Listener listener_;
  std::array<float, 3> frontNormalised_{0.0f, 0.0f, 1.0f};
  int32_t instanceAttenuation_ = 0;
  uint8_t spatialMode_ = 1;
  std::vector<float> mixBuffer_;
};

}  // namespace zalvern::audio
