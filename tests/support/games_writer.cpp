/*
 * Builds option blocks and whole save-games files as byte images for tests. Both writers start
 * from a zeroed buffer of the full size and then patch values in at fixed offsets, so whatever the
 * layout leaves out stays zero. writeSaveGamesImage takes the header as ready bytes, which
 * writeOptionBlock can supply, and falls back on thumbnailPattern for slots without a picture.
 */
#include "tests/support/games_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeOptionBlock(OptionBlockLayout const& layout) {
  ByteWriter out;
  out.zeros(3496);
  // The pattern goes in before the fields, so that a field patched later wins wherever the two
  // meet.
  if (layout.fillUninterpreted) {
    for (size_t at : {18u, 19u, 43u, 50u, 51u}) out.patchU8(at, static_cast<uint8_t>(0xA0 + at));
    for (size_t at = 1448; at < 3496; ++at) out.patchU8(at, static_cast<uint8_t>(at * 7));
  }
  out.patchBytes(0, {reinterpret_cast<uint8_t const*>("ZLV_SAVE"), 8});
  out.patchU32(8, layout.version).patchU16(12, layout.width).patchU16(14, layout.height);
  out.patchU8(16, 1).patchU8(17, layout.shadows).patchI32(20, layout.viewDistance);
  out.patchI32(24, layout.voiceAttenuation).patchI32(28, layout.musicAttenuation);
  out.patchI32(32, layout.effectsAttenuation);
  out.patchU8(36, 1).patchU8(37, 1).patchU16(38, layout.duelLevel).patchU16(40, layout.shootLevel).patchU8(42, 1);
  out.patchU16(44, layout.mouseX).patchU16(46, layout.mouseY);
  // Each table has room for 56 four-byte entries, so the next starts 224 bytes on: 52, 276, 500.
  // Entries past 56 are dropped, as they would run into the next table.
  for (auto const& [table, at] : {std::pair{&layout.keyboard, 52u}, {&layout.mouse, 276u}, {&layout.gamepad, 500u}}) {
    for (size_t i = 0; i < table->size() && i < 56; ++i) out.patchI32(at + 4 * i, (*table)[i]);
  }
  for (size_t t = 0; t < 4; ++t) {
    for (size_t e = 0; e < layout.bestTimes[t].size() && e < 5; ++e) {
      // A row is a 32-byte name and a 4-byte time, five rows to a table: table 1, row 2 lands at
      // 724 + 180 + 72 = 976.
      size_t const at = 724 + 180 * t + 36 * e;
      ByteWriter name;
      name.fixedString(layout.bestTimes[t][e].first, 32);
      out.patchBytes(at, name.data()).patchI32(at + 32, layout.bestTimes[t][e].second);
    }
  }
  out.patchU8(1444, layout.byte1444).patchU8(1445, layout.byte1445).patchU8(1446, 3).patchU8(1447, layout.detail);
  return std::move(out).take();
}

std::vector<uint8_t> writeSaveGamesImage(std::vector<uint8_t> const& header, std::vector<SaveSlotLayout> const& slots) {
  ByteWriter out;
  out.bytes(header);
  // The header must not be longer than the file, since this subtraction is unsigned.
  out.zeros(8402344 - out.size());
  for (auto const& s : slots) {
    // A slot takes 32 + 4 + 4 + 8,192 + 24,576 = 32,808 bytes, and 256 of them after the
    // 3,496-byte header fill the file exactly, so slot numbers run from 0 to 255.
    size_t const at = 3496 + 32808 * static_cast<size_t>(s.slot);
    ByteWriter slot;
    slot.fixedString(s.name, 32).i32(s.day).i32(s.timeOfDay);
    // A given state must be exactly 8,192 bytes, because the thumbnail follows it directly and
    // would otherwise shift.
    if (s.state.empty()) slot.zeros(8192); else slot.bytes(s.state);
    slot.bytes(s.thumbnail.empty() ? thumbnailPattern(s.slot) : s.thumbnail);
    out.patchBytes(at, slot.data());
  }
  return std::move(out).take();
}

std::vector<uint8_t> thumbnailPattern(int seed) {
  ByteWriter out;
  for (int y = 0; y < 96; ++y) {
    // The mask keeps the top bit of the 16-bit pixel clear. The first pixel is seed * 11, so slots
    // 0 and 1 start with 0 and 11.
    for (int x = 0; x < 128; ++x) out.u16(static_cast<uint16_t>((x + y * 3 + seed * 11) & 0x7FFF));
  }
  return std::move(out).take();
}

}  // namespace zalvern::testing
