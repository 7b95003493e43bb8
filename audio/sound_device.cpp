/*
 * Keeps the sound slots and the play instances that the mixer reads. A sound enters as PCM or as a
 * stream and gets the index of a free slot as its handle for later calls. Instances share a slot's
 * samples but have their own position, level and flags. Playing, stopping and pausing only change
 * these records; sound is made when they are mixed. The private helpers expect the mutex to be
 * held already.
 */
#include "audio/sound_device.h"

#include <algorithm>

namespace zalvern::audio {
namespace {

// Mix calls larger than this grow the buffer once on the audio thread; the
// output asks for far less per call.
constexpr size_t kReservedMixFrames = 16384;

// Levels are hundredths of a decibel. The bottom, -10000, scales by 0.00001, which turns even a
// full 16-bit sample (32768) into 0.33, rounded to 0.
bool isLevel(int32_t volume) { return volume >= -10000 && volume <= 0; }

}  // namespace

SoundDevice::SoundDevice() { mixBuffer_.reserve(kReservedMixFrames * 2); }

SoundDevice::~SoundDevice() = default;

// kNoSound lies beyond the last slot, so it is refused like the handle of a free slot. The pointer
// may be used only while the mutex is held.
SoundDevice::Slot* SoundDevice::loadedSlot(uint16_t sound) {
  if (sound >= kSlotCount || !slots_[sound].loaded) return nullptr;
  return &slots_[sound];
}

// Takes the lowest free index, so a handle is used again after unload and an old copy of it then
// names the new sound.
uint16_t SoundDevice::storeSlot(Slot slot) {
  for (size_t i = 0; i < kSlotCount; ++i) {
    if (!slots_[i].loaded) {
      slot.loaded = true;
      slots_[i] = std::move(slot);
      return static_cast<uint16_t>(i);
    }
  }
  return kNoSound;
}

uint16_t SoundDevice::addPcmLocked(std::shared_ptr<Pcm const> pcm) {
  // A rate of 0 would give mixRecord a step of 0 and a sound that never ends. Empty samples pass
  // this test and stop at their first mix.
  if (!pcm || (pcm->channels != 1 && pcm->channels != 2) || (pcm->bits != 8 && pcm->bits != 16) || pcm->rate == 0) {
    return kNoSound;
  }
  Slot slot;
  slot.pcm = std::move(pcm);
  return storeSlot(std::move(slot));
}

uint16_t SoundDevice::addPcm(std::shared_ptr<Pcm const> pcm) {
  std::lock_guard lock(mutex_);
  return addPcmLocked(std::move(pcm));
}

uint16_t SoundDevice::loadWav(WavData const& wav) {
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = wav.channels;
  pcm->bits = wav.bitsPerSample;
  pcm->rate = wav.rate;
  pcm->bytes.assign(wav.samples.begin(), wav.samples.end());
  // Locked only after the samples are copied, so the audio thread does not wait for the copy.
  std::lock_guard lock(mutex_);
  return addPcmLocked(std::move(pcm));
}

uint16_t SoundDevice::openStream(AdpStream stream, bool loop) {
  // This Pcm holds no samples: it carries the rate from which mixRecord works out the step.
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = 2;
  pcm->bits = 16;
  pcm->rate = stream.rate();
  Slot slot;
  slot.pcm = std::move(pcm);
  slot.stream = std::make_shared<AdpStream>(std::move(stream));
  slot.streamLoop = loop;
  // Refills on the audio thread stay within this capacity.
  slot.streamBuffer.reserve(kStreamChunkBytes / 2);
  std::lock_guard lock(mutex_);
  return storeSlot(std::move(slot));
}

bool SoundDevice::play(uint16_t sound, bool loop, bool rewind) {
  std::lock_guard lock(mutex_);
  Slot* slot = loadedSlot(sound);
  if (!slot) return false;
  if (rewind) slot->position = 0.0;
  slot->playing = true;
  slot->loop = loop;
  return true;
}

bool SoundDevice::stop(uint16_t sound) {
  std::lock_guard lock(mutex_);
  Slot* slot = loadedSlot(sound);
  if (!slot) return false;
  slot->playing = false;
  return true;
}

bool SoundDevice::isPlaying(uint16_t sound) {
  std::lock_guard lock(mutex_);
  Slot const* slot = loadedSlot(sound);
  return slot && slot->playing;
}

bool SoundDevice::streamFinished(uint16_t sound) {
  std::lock_guard lock(mutex_);
  Slot const* slot = loadedSlot(sound);
  // A stream that has run out keeps its playing flag, so isPlaying does not show its end.
  // streamEnded is also set after a failed decode; streamError tells the two apart.
  return slot && slot->streamEnded;
}

AdpError SoundDevice::streamError(uint16_t sound) {
  std::lock_guard lock(mutex_);
  Slot const* slot = loadedSlot(sound);
  return slot ? slot->streamError : AdpError::None;
}

bool SoundDevice::setVolume(uint16_t sound, int32_t volume) {
  std::lock_guard lock(mutex_);
  Slot* slot = loadedSlot(sound);
  if (!slot || !isLevel(volume)) return false;
  slot->volume = volume;
  return true;
}

bool SoundDevice::unload(uint16_t sound) {
  std::lock_guard lock(mutex_);
  Slot* slot = loadedSlot(sound);
  if (!slot) return false;
  // Instances hold their own share of the samples and would play on, under a slot number that may
  // soon belong to another sound.
  for (Instance& instance : instances_) {
    if (instance.slot.loaded && instance.sound == sound) freeInstance(instance);
  }
  *slot = Slot{};
  return true;
}

void SoundDevice::freeInstance(Instance& instance) {
  instance.slot = Slot{};
  instance.flags = 0;
  instance.sound = -1;
  instance.owner = 0;
}

int32_t SoundDevice::playInstance(uint16_t sound, bool loop, std::optional<Emitter> emitter, int32_t owner) {
  std::lock_guard lock(mutex_);
  Slot const* source = loadedSlot(sound);
  if (!source) return -1;
  for (size_t i = 0; i < kInstanceCount; ++i) {
    Instance& instance = instances_[i];
    if (instance.slot.loaded) continue;
    instance.slot = Slot{};
    // Only the samples are shared, not the slot's level, pan or position. playing stays false, so
    // mix passes over the instance until its pending start is carried out.
    instance.slot.pcm = source->pcm;
    instance.slot.loaded = true;
    if (emitter) {
      instance.emitter = *emitter;
      instance.lastDistance = -1.0f;
      instance.baseRate = static_cast<float>(source->rateOverride != 0 ? source->rateOverride : source->pcm->rate);
      instance.slot.positional = true;
      instance.flags = kStartPending;
    } else {
      instance.slot.positional = false;
      instance.flags = kStartPending | kNotPositional;
    }
    if (loop) instance.flags |= kLoopFlag;
    instance.sound = sound;
    instance.owner = owner;
    return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t SoundDevice::findInstance(uint16_t sound, int32_t owner) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < kInstanceCount; ++i) {
    Instance const& instance = instances_[i];
    if (instance.slot.loaded && instance.sound == sound && instance.owner == owner) return static_cast<int32_t>(i);
  }
  return -1;
}

bool SoundDevice::stopInstance(int32_t index) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int32_t>(kInstanceCount)) return false;
  Instance& instance = instances_[index];
  if (!instance.slot.loaded) {
    instance.sound = -1;
    instance.owner = 0;
    return false;
  }
  freeInstance(instance);
  return true;
}

void SoundDevice::setInstanceEmitter(int32_t index, Emitter const& emitter) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int32_t>(kInstanceCount)) return;
  instances_[index].emitter = emitter;
}

void SoundDevice::pauseInstances() {
  std::lock_guard lock(mutex_);
  for (Instance& instance : instances_) {
    if (!instance.slot.loaded) continue;
    // The flag marks what resumeInstances may start again; an instance made during the pause lacks
    // it and keeps its pending start.
    instance.flags |= kPaused;
    instance.slot.playing = false;
  }
}

void SoundDevice::resumeInstances() {
  std::lock_guard lock(mutex_);
  for (Instance& instance : instances_) {
    if (!instance.slot.loaded || !(instance.flags & kPaused)) continue;
    if (isLevel(instanceAttenuation_)) instance.slot.volume = instanceAttenuation_;
    instance.slot.playing = true;
    instance.slot.loop = (instance.flags & kLoopFlag) != 0;
    // An instance paused before its start has started now; leaving the start
    // pending would play it a second time once it ends.
    instance.flags &= ~(kPaused | kStartPending);
  }
}

void SoundDevice::setInstanceAttenuation(uint32_t percent) {
  std::lock_guard lock(mutex_);
  // Limited before the cast, as a huge unsigned value could turn negative. 25 gives -2500 (25 dB
  // down), 250 gives -10000.
  instanceAttenuation_ = static_cast<int32_t>(std::min<uint32_t>(percent, 100)) * -100;
  for (Instance& instance : instances_) {
    if (instance.slot.loaded) instance.slot.volume = instanceAttenuation_;
  }
}

}  // namespace zalvern::audio
