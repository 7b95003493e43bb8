/*
 * Lays out a WAV front to back in one ByteWriter, taking the spec's fields as given, and fills in
 * the overall size last.
 */
#include "tests/support/wav_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> wavFile(WavSpec const& spec, std::span<uint8_t const> samples) {
  ByteWriter w;
  w.bytes("RIFF").u32(0).bytes("WAVEfmt ");
  w.u32(spec.extensionSize ? 18 : 16);
  // Two channels of 16 bits give 4, and at 22050 a byte rate of 88200.
  uint16_t const blockAlign = static_cast<uint16_t>(spec.channels * (spec.bits / 8));
  w.u16(spec.formatTag).u16(spec.channels).u32(spec.rate).u32(spec.rate * blockAlign).u16(blockAlign).u16(spec.bits);
  if (spec.extensionSize) w.u16(*spec.extensionSize);
  for (WavChunk const& chunk : spec.chunksBeforeData) {
    w.bytes(chunk.id).u32(static_cast<uint32_t>(chunk.body.size())).bytes(chunk.body);
  }
  w.bytes("data").u32(static_cast<uint32_t>(samples.size())).bytes(samples);
  // Known only now, the size leaves out the first 8 bytes: a 48-byte file stores 40.
  w.patchU32(4, static_cast<uint32_t>(w.size() - 8));
  return std::move(w).take();
}

std::vector<uint8_t> pcm16Bytes(std::span<int16_t const> samples) {
  ByteWriter w;
  for (int16_t s : samples) w.i16(s);
  return std::move(w).take();
}

}  // namespace zalvern::testing
