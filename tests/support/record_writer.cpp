#include "tests/support/record_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> cameraRow(CameraRowSpec const& spec) {
  ByteWriter out;
  for (int32_t v : spec.eye) out.i32(v);
  for (int32_t v : spec.target) out.i32(v);
  out.i16(spec.id).i16(spec.mode).i16(spec.roll).i16(spec.fieldOfView);
  for (int16_t v : spec.rest) out.i16(v);
  return std::move(out).take();
}

}  // namespace zalvern::testing
