/*
 * Lays out the camera record in field order: 24 bytes of eye and target, four 16-bit fields, then
 * `rest` from offset 32.
 */
#include "tests/support/record_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> cameraRow(CameraRowLayout const& layout) {
  ByteWriter out;
  for (int32_t v : layout.eye) out.i32(v);
  for (int32_t v : layout.target) out.i32(v);
  out.i16(layout.id).i16(layout.mode).i16(layout.roll).i16(layout.fieldOfView);
  for (int16_t v : layout.rest) out.i16(v);
  return std::move(out).take();
}

}  // namespace zalvern::testing
