#include "tests/support/dialog_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

uint32_t dialogTailOffset(DialogSpec const& spec) {
  return static_cast<uint32_t>(8 + 64 * spec.lines.size() + 44 * spec.cameras.size());
}

std::vector<uint8_t> writeDialog(DialogSpec const& spec) {
  ByteWriter out;
  int16_t const cameras = spec.cameraCount.value_or(static_cast<int16_t>(spec.cameras.size()));
  out.u16(spec.headerValue).i16(spec.lineCount.value_or(static_cast<int16_t>(spec.lines.size())));
  out.i16(cameras).i16(spec.cameraCountAgain.value_or(cameras));
  for (auto const& line : spec.lines) {
    for (uint32_t s : line.scripts) out.u32(s);
    out.u32(line.textOffset);
    for (int16_t v : line.values) out.i16(v);
    out.fixedString(line.name, 10);
    for (int16_t v : line.moreValues) out.i16(v);
  }
  for (auto const& c : spec.cameras) out.bytes(c);
  out.bytes(spec.tail);
  return std::move(out).take();
}

std::vector<uint8_t> dialogTexts(std::vector<std::string> const& texts) {
  ByteWriter out;
  for (auto const& t : texts) out.bytes(t).u8(0);
  return std::move(out).take();
}

}  // namespace zalvern::testing
