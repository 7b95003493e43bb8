/*
 * Writes a dialog as an 8-byte header, fixed-size line and camera rows, and a free tail. Text
 * offsets are copied as given, so a test first asks for the tail's offset, which depends only on
 * the number of rows, and adds positions inside the tail to it.
 */
#include "tests/support/dialog_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

uint32_t dialogTailOffset(DialogLayout const& layout) {
  // A line row is 32 + 4 + 10 + 10 + 8 = 64 bytes; camera rows must be 44 bytes for this offset to
  // hold.
  return static_cast<uint32_t>(8 + 64 * layout.lines.size() + 44 * layout.cameras.size());
}

std::vector<uint8_t> writeDialog(DialogLayout const& layout) {
  ByteWriter out;
  // An overridden camera count also fills the second count unless that has its own override.
  int16_t const cameras = layout.cameraCount.value_or(static_cast<int16_t>(layout.cameras.size()));
  out.u16(layout.headerValue).i16(layout.lineCount.value_or(static_cast<int16_t>(layout.lines.size())));
  out.i16(cameras).i16(layout.cameraCountAgain.value_or(cameras));
  for (auto const& line : layout.lines) {
    for (uint32_t s : line.scripts) out.u32(s);
    out.u32(line.textOffset);
    for (int16_t v : line.values) out.i16(v);
    out.fixedString(line.name, 10);
    for (int16_t v : line.moreValues) out.i16(v);
  }
  for (auto const& c : layout.cameras) out.bytes(c);
  out.bytes(layout.tail);
  return std::move(out).take();
}

std::vector<uint8_t> dialogTexts(std::vector<std::string> const& texts) {
  ByteWriter out;
  for (auto const& t : texts) out.bytes(t).u8(0);
  return std::move(out).take();
}

}  // namespace zalvern::testing
