/*
 * Drives a SoundDevice by calling mix directly and comparing the 16-bit stereo samples it writes,
 * so results can be checked as exact numbers. Sounds enter a slot through addPcm, loadWav or
 * openStream, and are heard either through play on the slot itself or through playInstance, which
 * plays the slot's samples separately. Instances depend on updateSpatial, which starts them,
 * applies distance and direction, and frees them after they end. Mixing moves a playing sound
 * forward, so the order and length of the mix calls decide which samples come next.
 */
#include "audio/sound_device.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/adp_writer.h"
#include "tests/support/wav_writer.h"

namespace zalvern::audio {
namespace {

using Pcm = SoundDevice::Pcm;
using Emitter = SoundDevice::Emitter;

// The default rate of 22050 equals the output rate, so one source frame gives one output frame and
// the expected samples can be read straight from the input. With two channels the samples are
// interleaved.
std::shared_ptr<Pcm const> pcm16(std::vector<int16_t> const& samples, uint16_t channels = 1, uint32_t rate = 22050) {
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = channels;
  pcm->bits = 16;
  pcm->rate = rate;
  pcm->bytes = testing::pcm16Bytes(samples);
  return pcm;
}

std::shared_ptr<Pcm const> pcm8(std::vector<uint8_t> bytes) {
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = 1;
  pcm->bits = 8;
  pcm->rate = 22050;
  pcm->bytes = std::move(bytes);
  return pcm;
}

// The buffer starts at 12345, so silence shows as 0 only if the device really writes it. A mix
// that left frames untouched would fail the comparison.
std::vector<int16_t> mix(SoundDevice& device, size_t frames) {
  std::vector<int16_t> out(frames * 2, 12345);
  device.mix(out.data(), frames);
  return out;
}

std::vector<int16_t> constant(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

Emitter emitterAt(float x, float y, float z, float minDistance, float maxDistance) {
  Emitter e;
  e.position = {x, y, z};
  e.minDistance = minDistance;
  e.maxDistance = maxDistance;
  return e;
}

TEST(SoundDevicePoolTest, SlotsAndInstancesRunOut) {
  SoundDevice device;
  auto const pcm = pcm16(constant(8, 100));
  for (size_t i = 0; i < SoundDevice::kSlotCount; ++i) ASSERT_EQ(device.addPcm(pcm), i);
  EXPECT_EQ(device.addPcm(pcm), SoundDevice::kNoSound);

  // updateSpatial isn't called in this test, so no instance ends and all 16 stay taken until one
  // is stopped.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(device.playInstance(3, false, std::nullopt, 0), i);
  EXPECT_EQ(device.playInstance(3, false, std::nullopt, 0), -1);
  EXPECT_TRUE(device.stopInstance(5));
  EXPECT_EQ(device.playInstance(7, false, std::nullopt, 42), 5) << "the first inactive instance is taken";
  EXPECT_EQ(device.findInstance(7, 42), 5);
  // Sound and owner must both match: instance 5 plays sound 7, but for owner 42.
  EXPECT_EQ(device.findInstance(7, 0), -1);

  EXPECT_TRUE(device.unload(20));
  EXPECT_EQ(device.addPcm(pcm), 20) << "a freed slot is used again";
  EXPECT_EQ(device.playInstance(SoundDevice::kNoSound, false, std::nullopt, 0), -1);
}

TEST(SoundDevicePoolTest, RefusedFormats) {
  auto make = [](uint16_t channels, uint16_t bits, uint32_t rate) {
    auto pcm = std::make_shared<Pcm>();
    pcm->channels = channels;
    pcm->bits = bits;
    pcm->rate = rate;
    pcm->bytes.assign(16, 0);
    return pcm;
  };
  SoundDevice device;
  EXPECT_EQ(device.addPcm(nullptr), SoundDevice::kNoSound);
  EXPECT_EQ(device.addPcm(make(3, 16, 22050)), SoundDevice::kNoSound);
  EXPECT_EQ(device.addPcm(make(0, 16, 22050)), SoundDevice::kNoSound);
  EXPECT_EQ(device.addPcm(make(1, 12, 22050)), SoundDevice::kNoSound);
  EXPECT_EQ(device.addPcm(make(2, 16, 0)), SoundDevice::kNoSound);
  // Index 0 also shows that none of the refused sounds used up a slot.
  EXPECT_EQ(device.addPcm(make(2, 8, 44100)), 0);
}

TEST(SoundDevicePoolTest, LoadWavAddsTheSound) {
  // loadWav goes through the same path as addPcm; it must not wait on the
  // device's own lock.
  auto const file = testing::wavFile({}, testing::pcm16Bytes(constant(4, 1000)));
  auto wav = parseWav(file);
  ASSERT_TRUE(wav.ok());
  SoundDevice device;
  uint16_t const sound = device.loadWav(wav.value());
  ASSERT_EQ(sound, 0);
  ASSERT_TRUE(device.play(sound, false, true));
  EXPECT_EQ(mix(device, 2), (std::vector<int16_t>{1000, 1000, 1000, 1000}));

  // A 12-bit file still parses, so the refusal comes from the device's format check and not from
  // parseWav.
  testing::WavSpec spec;
  spec.bits = 12;
  auto const refused = testing::wavFile(spec, testing::pcm16Bytes(constant(4, 1000)));
  EXPECT_EQ(device.loadWav(parseWav(refused).value()), SoundDevice::kNoSound);
}

TEST(SoundDeviceMixTest, ClampsInsteadOfWrapping) {
  SoundDevice device;
  uint16_t const a = device.addPcm(pcm16({32767, -32768, 20000}));
  uint16_t const b = device.addPcm(pcm16({32767, -32768, -20000}));
  device.play(a, false, true);
  device.play(b, false, true);
  // Frame 0 sums to 65534 and frame 1 to -65536; wrapped to 16 bits they would be -2 and 0. The
  // third pair cancels out, and the fourth frame lies past the end of both sounds.
  EXPECT_EQ(mix(device, 4), (std::vector<int16_t>{32767, 32767, -32768, -32768, 0, 0, 0, 0}));
}

TEST(SoundDeviceMixTest, EightBitSamplesAreCentredOn128) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm8({128, 255, 0}));
  device.play(sound, false, true);
  // A byte b becomes (b - 128) x 256: 255 gives 127 x 256 = 32512, and 0 gives -32768.
  EXPECT_EQ(mix(device, 3), (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768}));
}

TEST(SoundDeviceMixTest, VolumeInHundredthsOfADecibel) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(8, 10000)));
  EXPECT_FALSE(device.setVolume(sound, 100));
  EXPECT_FALSE(device.setVolume(sound, -10001));
  // -2000 is -20 dB, and 10^(-20 / 20) = 0.1, so 10000 becomes 1000. The accepted range runs from
  // -10000 to 0.
  EXPECT_TRUE(device.setVolume(sound, -2000));  // a tenth
  device.play(sound, false, true);
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{1000, 1000}));
  EXPECT_FALSE(device.setVolume(SoundDevice::kNoSound, 0));
}

TEST(SoundDeviceMixTest, StopsAtTheEndOrLoopsWithInterpolation) {
  SoundDevice device;
  // 11025 Hz: half a source frame per output frame.
  uint16_t const sound = device.addPcm(pcm16({0, 1000, 2000}, 1, 11025));
  device.play(sound, false, true);
  // The source position goes 0, 0.5, 1 and so on up to 2.5. There is no frame 3 to lean towards,
  // so 2.5 repeats 2000; position 3 is the end and gives silence.
  EXPECT_EQ(mix(device, 8), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2000, 2000, 0, 0,
                                                  0, 0}));
  EXPECT_FALSE(device.isPlaying(sound));

  // Looping: the last frame leans towards frame 0, then the position wraps.
  device.play(sound, true, true);
  // At 2.5 the sample lies halfway between frame 2 (2000) and frame 0 (0), hence 1000. Position 3
  // then wraps to 0.
  EXPECT_EQ(mix(device, 8), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 1000, 1000, 0,
                                                  0, 500, 500}));
  EXPECT_TRUE(device.isPlaying(sound));
  EXPECT_TRUE(device.stop(sound));
  EXPECT_FALSE(device.isPlaying(sound));
  EXPECT_TRUE(device.play(sound, true, false));
  // The eight looped frames moved the position by 4, which wraps to 1, so frame 1 comes next. A
  // rewind would give 0.
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{1000, 1000})) << "play without rewind resumes";
}

TEST(SoundDeviceInstanceTest, SilentUntilTheSpatialUpdateThenFreedAfterTheEnd) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(4, 3000)));
  int const instance = device.playInstance(sound, false, std::nullopt, 9);
  ASSERT_EQ(instance, 0);
  // A silent instance doesn't move forward either: all four source frames are still heard after
  // the update, two in each of the next mixes.
  EXPECT_EQ(mix(device, 2), (std::vector<int16_t>{0, 0, 0, 0}));
  device.updateSpatial();
  EXPECT_EQ(mix(device, 2), (std::vector<int16_t>{3000, 3000, 3000, 3000}));
  EXPECT_EQ(mix(device, 4), (std::vector<int16_t>{3000, 3000, 3000, 3000, 0, 0, 0, 0}));
  EXPECT_EQ(device.findInstance(sound, 9), 0) << "ended, but freed only by the next update";
  device.updateSpatial();
  EXPECT_EQ(device.findInstance(sound, 9), -1);
}

TEST(SoundDeviceInstanceTest, PausedInstancesAreKeptAndResume) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(100, 3000)));
  int const instance = device.playInstance(sound, false, std::nullopt, 0);
  device.updateSpatial();
  device.pauseInstances();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0}));
  // The update frees instances that have ended, and must not mistake a paused one for those.
  device.updateSpatial();
  EXPECT_EQ(device.findInstance(sound, 0), instance) << "a paused instance is kept";
  device.resumeInstances();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{3000, 3000}));
}

TEST(SoundDeviceInstanceTest, ResumedBeforeItsStartItPlaysOnce) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(2, 3000)));
  device.playInstance(sound, false, std::nullopt, 0);
  device.pauseInstances();
  device.resumeInstances();
  // Pausing and resuming starts the instance without an update. The later updateSpatial must see
  // that it has already run and free it; starting it then would play the two frames a second time.
  EXPECT_EQ(mix(device, 3), (std::vector<int16_t>{3000, 3000, 3000, 3000, 0, 0}));
  device.updateSpatial();
  EXPECT_EQ(device.findInstance(sound, 0), -1);
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0}));
}

TEST(SoundDeviceInstanceTest, UnloadAndStopFreeAtOnce) {
  SoundDevice device;
  uint16_t const a = device.addPcm(pcm16(constant(100, 1000)));
  uint16_t const b = device.addPcm(pcm16(constant(100, 10)));
  device.playInstance(a, true, std::nullopt, 0);
  device.playInstance(a, true, std::nullopt, 1);
  int const other = device.playInstance(b, true, std::nullopt, 0);
  device.updateSpatial();
  // Takes both instances of the sound with it, with no update in between. Only b, at level 10, is
  // left to be heard.
  EXPECT_TRUE(device.unload(a));
  EXPECT_FALSE(device.unload(a));
  EXPECT_EQ(device.findInstance(a, 0), -1);
  EXPECT_EQ(device.findInstance(a, 1), -1);
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{10, 10}));
  EXPECT_TRUE(device.stopInstance(other));
  EXPECT_FALSE(device.stopInstance(other));
  EXPECT_FALSE(device.stopInstance(16));
  EXPECT_FALSE(device.stopInstance(-1));
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0}));
}

TEST(SoundDeviceInstanceTest, AttenuationAppliesToInstances) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(100, 10000)));
  device.playInstance(sound, true, std::nullopt, 0);
  device.updateSpatial();
  device.setInstanceAttenuation(20);  // -2000: a tenth
  // The attenuation is given in whole decibels and takes effect in the next mix, without a spatial
  // update.
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{1000, 1000}));
  device.setInstanceAttenuation(150);  // capped at 100: -10000
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0}));
}

TEST(SoundDeviceInstanceTest, AnInstanceOfAStreamSlotEndsAtOnce) {
  SoundDevice device;
  auto file = std::make_shared<std::vector<uint8_t> const>(
      testing::adpFile({1, 64, 0, {}, -1}, std::vector<uint8_t>(64, 0x11)));
  uint16_t const stream = device.openStream(AdpStream::open(file, {22050, 2}, -1).value(), false);
  // playInstance accepts a stream slot and returns a valid index, but the instance makes no sound
  // and is freed by the second update.
  int const instance = device.playInstance(stream, false, std::nullopt, 0);
  ASSERT_GE(instance, 0);
  device.updateSpatial();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0}));
  device.updateSpatial();
  EXPECT_EQ(device.findInstance(stream, 0), -1);
}

// Reads only the left channel, which is enough for emitters straight ahead, where both sides are
// equal. Each call also moves the sound on by one frame.
float instanceLevel(SoundDevice& device) {
  auto const out = mix(device, 1);
  return static_cast<float>(out[0]);
}

// The gain is min / distance, with the distance held between min and max: 50 counts as 78 and
// gives 1, 5000 counts as 586 and gives 78 / 586 = 0.133, and 156 gives 78 / 156 = 0.5.
TEST(SoundDeviceSpatialTest, ModeOneKeepsAFloorOfMinOverMax) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(100, 10000)));
  int const instance = device.playInstance(sound, true, emitterAt(0, 0, 50, 78, 586), 0);
  device.updateSpatial();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{10000, 10000})) << "inside the min distance: full gain";

  device.setInstanceEmitter(instance, emitterAt(0, 0, 5000, 78, 586));
  device.updateSpatial();
  EXPECT_NEAR(instanceLevel(device), 10000.0f * 78 / 586, 1.0f) << "beyond max: min / max, never silent";

  device.setInstanceEmitter(instance, emitterAt(0, 0, 156, 78, 586));
  device.updateSpatial();
  EXPECT_NEAR(instanceLevel(device), 5000.0f, 1.0f);
}

TEST(SoundDeviceSpatialTest, ModeOnePansTowardsTheSource) {
  SoundDevice device;
  uint16_t const sound = device.addPcm(pcm16(constant(100, 10000)));
  // Up (0, 1, 0) x front (0, 0, 1) = (1, 0, 0): the right-hand side is +x.
  device.playInstance(sound, true, emitterAt(10, 0, 0, 100, 200), 0);
  device.updateSpatial();
  // At distance 10, inside the minimum of 100, there is no loss from distance, so the difference
  // between the sides comes from direction alone.
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{5000, 10000})) << "full right: the left keeps half";
  device.setSpatialMode(1);
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{10000, 10000})) << "a mode change resets gain and pan";
}

TEST(SoundDeviceSpatialTest, ModeZeroFallsSilentAtTheSideAtMaxDistance) {
  SoundDevice device;
  device.setSpatialMode(0);
  uint16_t const sound = device.addPcm(pcm16(constant(100, 10000)));
  int const instance = device.playInstance(sound, true, emitterAt(0, 0, 50, 78, 586), 0);
  device.updateSpatial();  // starts it: volume = the instance attenuation
  device.updateSpatial();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{10000, 10000})) << "inside min: no attenuation";

  // x = 586 is exactly the maximum distance, at a right angle to the front.
  device.setInstanceEmitter(instance, emitterAt(586, 0, 0, 78, 586));
  device.updateSpatial();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{0, 0})) << "to the side at max: -100 dB";
}

TEST(SoundDeviceSpatialTest, ModeZeroWithEqualMinAndMaxStaysFinite) {
  SoundDevice device;
  device.setSpatialMode(0);
  uint16_t const sound = device.addPcm(pcm16(constant(100, 10000)));
  // Exactly at the distance where the fall-off would divide 0 by 0.
  int const instance = device.playInstance(sound, true, emitterAt(0, 0, 100, 100, 100), 0);
  device.updateSpatial();
  device.updateSpatial();
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{10000, 10000})) << "ahead: +10 dB is above full level, ignored";
  device.setInstanceEmitter(instance, emitterAt(0, 0, -400, 100, 100));
  device.updateSpatial();
  // 10^(-10 / 20) = 0.3162, so 10000 becomes 3162. At 400, four times the maximum, distance adds
  // nothing further.
  EXPECT_EQ(mix(device, 1), (std::vector<int16_t>{3162, 3162})) << "behind, no fall-off zone: -10 dB only";
}

TEST(SoundDeviceSpatialTest, ModeZeroDopplerStartsAtZeroDelta) {
  SoundDevice device;
  device.setSpatialMode(0);
  // A ramp: output sample k reads the source at k x rate / 22050.
  std::vector<int16_t> ramp(200);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 10);
  uint16_t const sound = device.addPcm(pcm16(ramp));
  int const instance = device.playInstance(sound, true, emitterAt(0, 0, 100, 1000, 2000), 0);
  // No distance measured yet: delta 0, rate trunc(22050 x 428.99997 / 429) = 22049.
  device.updateSpatial();
  // At 22049 / 22050 of a frame per step, the third sample is read at 1.9999, which gives 19.999
  // and is rounded to 20. Cutting it would give 19.
  EXPECT_EQ(mix(device, 3), (std::vector<int16_t>{0, 0, 10, 10, 20, 20}));
  // Receding by 214.5 units in one step: about half the rate (11024).
  device.setInstanceEmitter(instance, emitterAt(0, 0, 314.5f, 1000, 2000));
  device.updateSpatial();
  // Playback goes on from about frame 3. The factor is (428.99997 - 214.5) / 429, just under a
  // half, so each output frame moves half a source frame, worth 5 on this ramp.
  EXPECT_EQ(mix(device, 3), (std::vector<int16_t>{30, 30, 35, 35, 40, 40}));
}

TEST(SoundDeviceStreamTest, LoopingShortStreamRefillsWithinOneChunk) {
  // 100 stereo frames of IMA: a looping stream repeats inside each 4096-frame refill.
  std::vector<int16_t> samples;
  for (int i = 0; i < 100; ++i) {
    samples.push_back(static_cast<int16_t>(3000 * std::min(1.0, i / 10.0)));
    samples.push_back(static_cast<int16_t>(-3000 * std::min(1.0, i / 10.0)));
  }
  auto const payload = testing::encodeImaStereo(samples);
  auto file = std::make_shared<std::vector<uint8_t> const>(testing::adpFile({1, 4096, 0, {}, -1}, payload));
  SoundDevice device;
  uint16_t const sound = device.openStream(AdpStream::open(file, {22050, 2}, -1).value(), true);
  ASSERT_TRUE(device.play(sound, true, true));
  auto const out = mix(device, 300);
  // The first pass is compared with the second on the left and with the third on the right. IMA
  // decoding depends on earlier samples, so the passes match only if the decoder state is reset at
  // each loop.
  for (size_t f = 0; f < 100; ++f) {
    EXPECT_EQ(out[2 * f], out[2 * (f + 100)]) << f;
    EXPECT_EQ(out[2 * f + 1], out[2 * (f + 200) + 1]) << f;
  }
  // Frame 150 is frame 50 of the second pass, where the input holds 3000 and -3000. The limits of
  // 2000 leave room for coding loss, and the opposite signs would reveal swapped channels.
  EXPECT_GT(out[2 * 150], 2000);
  EXPECT_LT(out[2 * 150 + 1], -2000);
  EXPECT_FALSE(device.streamFinished(sound));
}

TEST(SoundDeviceStreamTest, AnEndedStreamKeepsPlayingSilently) {
  auto file = std::make_shared<std::vector<uint8_t> const>(
      testing::adpFile({1, 4096, 0, {}, -1}, std::vector<uint8_t>(50, 0x31)));
  SoundDevice device;
  uint16_t const sound = device.openStream(AdpStream::open(file, {22050, 2}, -1).value(), false);
  device.play(sound, false, true);
  auto const out = mix(device, 60);
  // A stereo frame takes one byte, four bits per channel, so the 50 payload bytes give frames 0 to
  // 49 and silence follows.
  EXPECT_NE(out[2 * 49], 0);
  EXPECT_EQ(out[2 * 50], 0);
  EXPECT_EQ(out[2 * 59 + 1], 0);
  EXPECT_TRUE(device.streamFinished(sound));
  EXPECT_EQ(device.streamError(sound), AdpError::None);  // ran out, did not fail
  // Unlike a PCM sound, which stops playing at its end, a stream slot stays marked as playing.
  // Callers have to ask streamFinished to learn that it ran out.
  EXPECT_TRUE(device.isPlaying(sound));
}

TEST(SoundDeviceStreamTest, AFailedDecodeEndsEvenALoopingStream) {
  // Filter codec: a good group, then a group with filter 7.
  std::vector<uint8_t> payload(16, 0x22);
  payload[0] = 0x0C;
  std::vector<uint8_t> bad(16, 0x22);
  // The upper four bits of the group's first byte hold the filter: 7 here, 0 in the good group.
  bad[0] = 0x70;
  payload.insert(payload.end(), bad.begin(), bad.end());
  auto file = std::make_shared<std::vector<uint8_t> const>(testing::adpFile({2, 32, 0, {}, -1}, payload));
  SoundDevice device;
  uint16_t const sound = device.openStream(AdpStream::open(file, {22050, 2}, -1).value(), true);
  device.play(sound, true, true);
  EXPECT_EQ(device.streamError(sound), AdpError::None);
  // Runs far past the one good group. Looping doesn't hide the failure by going back to the start:
  // the stream finishes, keeps its error and stays silent.
  mix(device, 5000);
  EXPECT_TRUE(device.streamFinished(sound));
  EXPECT_EQ(device.streamError(sound), AdpError::InvalidFilter);
  EXPECT_EQ(mix(device, 4), (std::vector<int16_t>(8, 0)));
  EXPECT_EQ(device.streamError(SoundDevice::kNoSound), AdpError::None);
}

}  // namespace
}  // namespace zalvern::audio
