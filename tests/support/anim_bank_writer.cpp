/*
 * Writes a bank as two counts, a table of 40-byte track entries and then the float keys, with key
 * offsets worked out from the sizes before any key is written.
 */
#include "tests/support/anim_bank_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeAnimBank(AnimBankSpec const& spec) {
  ByteWriter out;
  out.u32(spec.frameCount).u32(static_cast<uint32_t>(spec.tracks.size()));
  // Offsets count from the start of the bank: a single track with two translations and one
  // rotation has them at 48 and 72.
  uint32_t keys = static_cast<uint32_t>(8 + 40 * spec.tracks.size());
  for (auto const& track : spec.tracks) {
    uint32_t const translationBytes = static_cast<uint32_t>(12 * track.translations.size());
    uint32_t const rotationBytes = static_cast<uint32_t>(16 * track.rotations.size());
    out.u32(track.id).fixedString(track.name, 20);
    out.u32(static_cast<uint32_t>(track.translations.size())).u32(track.translations.empty() ? 0 : keys);
    keys += translationBytes;
    out.u32(static_cast<uint32_t>(track.rotations.size())).u32(track.rotations.empty() ? 0 : keys);
    keys += rotationBytes;
  }
  // Keys must go out in the same order in which the offsets were assigned.
  for (auto const& track : spec.tracks) {
    for (auto const& key : track.translations) {
      for (float v : key) out.f32(v);
    }
    for (auto const& key : track.rotations) {
      for (float v : key) out.f32(v);
    }
  }
  return std::move(out).take();
}

}  // namespace zalvern::testing
