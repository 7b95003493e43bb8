// Mixing: every playing slot and instance into one float buffer, then
// rounded and clamped to signed 16-bit.
#include <algorithm>
#include <bit>
#include <cmath>

#include "audio/sound_device.h"
#include "formats/byte_reader.h"

namespace zalvern::audio {
namespace {

// Produces one block of output while holding the device's mutex. mix clears the sum buffer and
// passes each playing record to mixRecord, which works out its two gains and its step and hands it
// to the decoded or the stream path. Both add into the buffer unchecked, so mix must size it
// first. Each record's position carries playback from one block to the next.
struct Frame {
  float left;
  float right;
};

// Brings each format to the 16-bit scale: an 8-bit 200 becomes (200 - 128) * 256 = 18432. Mono
// goes to both sides. The frame index is not checked here.
template <int Bits, int Channels>
Frame readFrame(uint8_t const* data, size_t frame) {
  constexpr size_t kFrameBytes = Bits / 8 * Channels;
  uint8_t const* p = data + frame * kFrameBytes;
  auto sample = [](uint8_t const* s) -> float {
    if constexpr (Bits == 8) return static_cast<float>((int{s[0]} - 128) * 256);
    else return static_cast<float>(formats::loadI16(s));
  };
  if constexpr (Channels == 1) {
    float const v = sample(p);
    return {v, v};
  } else {
    return {sample(p), sample(p + Bits / 8)};
  }
}

// Linear interpolation between neighbouring frames, stepping `step` source
// frames per output frame; stops (not looping) or wraps (looping) at the end.
template <int Bits, int Channels>
void mixFrames(SoundDevice::Slot& record, float* acc, size_t outFrames, float left, float right, double step) {
  uint8_t const* const data = record.pcm->bytes.data();
  // An incomplete last frame is dropped: 10 bytes of 16-bit stereo are 2 frames. mixDecoded has
  // ruled out 0 frames, for which fmod below would give NaN.
  size_t const frames = record.pcm->bytes.size() / (Bits / 8 * Channels);
  double const end = static_cast<double>(frames);
  for (size_t k = 0; k < outFrames; ++k) {
    if (record.position >= end) {
      if (!record.loop) {
        record.playing = false;
        record.position = 0.0;
        return;
      }
      // Keeps the overshoot so the loop stays in time: 100.5 in a sound of 100 frames goes on at
      // 0.5.
      record.position = std::fmod(record.position, end);
    }
    size_t const i = static_cast<size_t>(record.position);
    float const t = static_cast<float>(record.position - static_cast<double>(i));
    size_t j = i + 1;
    // The last frame blends into the first when looping and is held otherwise.
    if (j >= frames) j = record.loop ? 0 : i;
    Frame const a = readFrame<Bits, Channels>(data, i);
    Frame const b = readFrame<Bits, Channels>(data, j);
    acc[2 * k] += (a.left + (b.left - a.left) * t) * left;
    acc[2 * k + 1] += (a.right + (b.right - a.right) * t) * right;
    record.position += step;
  }
}

int16_t toSample(float value) {
  float const rounded = std::round(value);  // half away from zero
  // Clamped before the cast, since converting an out-of-range float to int16_t is undefined. NaN
  // fails both comparisons and is caught by the next test.
  if (rounded >= 32767.0f) return 32767;
  if (rounded <= -32768.0f) return -32768;
  if (rounded != rounded) return 0;
  return static_cast<int16_t>(rounded);
}

}  // namespace

void SoundDevice::mix(int16_t* out, size_t frames) {
  std::lock_guard lock(mutex_);
  // Within the reserved capacity this only clears: no allocation.
  mixBuffer_.assign(frames * 2, 0.0f);
  for (Slot& slot : slots_) {
    if (slot.loaded && slot.playing) mixRecord(slot, frames);
  }
  for (Instance& instance : instances_) {
    if (instance.slot.loaded && instance.slot.playing) mixRecord(instance.slot, frames);
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = toSample(mixBuffer_[i]);
}

void SoundDevice::mixRecord(Slot& record, size_t frames) {
  // 2000 hundredths of a decibel are a factor of 10, so -2000 gives 0.1. Pan then lowers one side
  // only.
  float left = static_cast<float>(std::pow(10.0, record.volume / 2000.0));
  float right = left;
  if (record.pan < 0) right = left * static_cast<float>(std::pow(10.0, record.pan / 2000.0));
  else if (record.pan > 0) left = left * static_cast<float>(std::pow(10.0, -record.pan / 2000.0));
  // Direction takes at most half from the far side: panFactor 0.4 leaves 0.8 on the left and 1 on
  // the right, before the distance gain.
  if (record.positional && spatialMode_ != 0) {
    left *= record.gain * (record.panFactor > 0.0f ? 1.0f - 0.5f * record.panFactor : 1.0f);
    right *= record.gain * (record.panFactor < 0.0f ? 1.0f + 0.5f * record.panFactor : 1.0f);
  }
  uint32_t const rate = record.rateOverride != 0 ? record.rateOverride : record.pcm->rate;
  // A rate of 11025 gives 0.5, so each source frame lasts two output frames; 44100 gives 2.
  double const step = static_cast<double>(rate) / kOutputRate;
  if (record.stream) mixStream(record, frames, left, right, step);
  else mixDecoded(record, frames, left, right, step);
}

void SoundDevice::mixDecoded(Slot& record, size_t frames, float left, float right, double step) {
  Pcm const& pcm = *record.pcm;
  size_t const frameBytes = size_t{pcm.bits} / 8 * pcm.channels;
  if (frameBytes == 0 || pcm.bytes.size() / frameBytes == 0) {
    record.playing = false;
    return;
  }
  float* const acc = mixBuffer_.data();
  if (pcm.bits == 16 && pcm.channels == 2) mixFrames<16, 2>(record, acc, frames, left, right, step);
  else if (pcm.bits == 16 && pcm.channels == 1) mixFrames<16, 1>(record, acc, frames, left, right, step);
  else if (pcm.bits == 8 && pcm.channels == 2) mixFrames<8, 2>(record, acc, frames, left, right, step);
  else if (pcm.bits == 8 && pcm.channels == 1) mixFrames<8, 1>(record, acc, frames, left, right, step);
  else record.playing = false;
}

void SoundDevice::mixStream(Slot& record, size_t frames, float left, float right, double step) {
  float* const acc = mixBuffer_.data();
  for (size_t k = 0; k < frames; ++k) {
    size_t p = static_cast<size_t>(record.position);
    // position counts frames within the buffered chunk, not the whole track. The first mix finds
    // the buffer empty and decodes here. A refill may yield too few frames to reach p, hence the
    // loop.
    while (p >= record.streamBuffer.size() / 2 && !record.streamEnded) {
      refillStream(record);
      p = static_cast<size_t>(record.position);
    }
    if (record.streamEnded) return;
    acc[2 * k] += record.streamBuffer[2 * p] * left;
    acc[2 * k + 1] += record.streamBuffer[2 * p + 1] * right;
    record.position += step;
  }
}

void SoundDevice::refillStream(Slot& record) {
  // Carries the part beyond the old chunk into the new one: 4096.5 becomes 0.5.
  record.position -= static_cast<double>(record.streamBuffer.size() / 2);
  if (record.position < 0.0) record.position = 0.0;
  // Within the capacity reserved when the stream was opened: no allocation.
  // The decoder writes little-endian samples straight into the buffer.
  static_assert(std::endian::native == std::endian::little);
  record.streamBuffer.assign(kStreamChunkBytes / 2, 0);
  auto const bytes = std::span<uint8_t>(reinterpret_cast<uint8_t*>(record.streamBuffer.data()), kStreamChunkBytes);
  size_t produced = 0;
  if (record.streamError == AdpError::None) {
    AdpDecoded const first = record.stream->decodeInto(bytes);
    record.streamError = first.error;
    if (record.streamError == AdpError::None) produced = first.bytes;
    // A looping track fills the rest of the chunk from its start, repeatedly if it is shorter than
    // the chunk. The break on zero bytes keeps an empty stream from looping forever.
    while (produced < kStreamChunkBytes && record.streamError == AdpError::None && record.streamLoop) {
      record.stream->rewind();
      // Back to a whole sample: after 10001 bytes the next decode writes at 10000.
      size_t const start = produced & ~size_t{1};
      AdpDecoded const more = record.stream->decodeInto(bytes.subspan(start));
      record.streamError = more.error;
      if (record.streamError != AdpError::None || more.bytes == 0) break;
      produced = start + more.bytes;
    }
  }
  // The buffer shrinks to what was decoded, so a short last chunk still plays and only the next,
  // empty refill sets the end.
  record.streamBuffer.resize(produced / 2);
  if (produced == 0) record.streamEnded = true;
}

}  // namespace zalvern::audio
