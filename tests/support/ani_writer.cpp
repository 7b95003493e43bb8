/*
 * Lays out an animation class file in two passes: the first writes the class table and fixes the
 * offset of each record, the second writes the records and then the banks they point to.
 */
#include "tests/support/ani_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

AniLayout writeAniFile(std::vector<AniClassSpec> const& classes) {
  AniLayout layout;
  ByteWriter out;
  out.u32(0x56302E33).u32(static_cast<uint32_t>(classes.size()));

  // Offsets are computed ahead of the bytes, so 24 and 36 must match the fields written below: two
  // classes with one and two animations put records at 56, 92 and 128, and banks from 164.
  uint32_t record = static_cast<uint32_t>(8 + 24 * classes.size());
  for (auto const& aniClass : classes) {
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < aniClass.animations.size(); ++i) offsets.push_back(record + 36 * static_cast<uint32_t>(i));
    out.u32(aniClass.id).u32(offsets.empty() ? 0 : offsets.front()).u32(aniClass.value);
    for (uint16_t v : aniClass.values) out.u16(v);
    out.zeros(6);
    record += static_cast<uint32_t>(36 * aniClass.animations.size());
    layout.recordOffsets.push_back(std::move(offsets));
  }

  std::vector<std::vector<uint8_t>> banks;
  uint32_t bank = record;
  for (size_t c = 0; c < classes.size(); ++c) {
    auto const& animations = classes[c].animations;
    for (size_t i = 0; i < animations.size(); ++i) {
      auto const& animation = animations[i];
      uint32_t bankOffset = 0;
      if (animation.bank) {
        banks.push_back(writeAnimBank(*animation.bank));
        bankOffset = bank;
        bank += static_cast<uint32_t>(banks.back().size());
      }
      // 0 ends the chain at the class's last record; links never cross into the next class.
      uint32_t const next = i + 1 < animations.size() ? layout.recordOffsets[c][i + 1] : 0;
      out.u32(animation.kind).u32(animation.id).u32(bankOffset);
      out.f32(animation.cueTimes[0]).f32(animation.cueTimes[1]);
      out.i16(animation.cueSounds[0]).i16(animation.cueSounds[1]);
      out.u32(next).fixedString(animation.name, 8);
    }
  }
  for (auto const& data : banks) out.bytes(data);
  layout.bytes = std::move(out).take();
  return layout;
}

}  // namespace zalvern::testing
