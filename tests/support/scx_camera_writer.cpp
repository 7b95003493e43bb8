/*
 * Flattens a camera spec into one byte vector: a header with the counts, then states, keys, takes
 * and editings. Take rows and editing rows hold only how many ids they have; the ids themselves
 * follow each table as one flat list.
 */
#include "tests/support/scx_camera_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeScxCamera(ScxCameraSpec const& spec) {
  ByteWriter out;
  out.u32(spec.version).u32(static_cast<uint32_t>(spec.states.size()));
  out.u32(static_cast<uint32_t>(spec.keys.size())).u32(static_cast<uint32_t>(spec.takes.size()));
  out.u32(static_cast<uint32_t>(spec.editings.size())).zeros(16);
  for (auto const& state : spec.states) {
    out.u32(state.id).zeros(12);
    for (float v : state.values) out.f32(v);
    out.zeros(4);
  }
  for (auto const& key : spec.keys) out.u32(key.id).u32(key.stateId).f32(key.time).zeros(16);
  for (auto const& take : spec.takes) {
    out.u32(take.id).zeros(10).u16(static_cast<uint16_t>(take.keyIds.size())).zeros(8);
  }
  // Only the counts in the rows divide this list: takes with 2 and 3 keys give five ids, of which
  // the first two are take 0's.
  for (auto const& take : spec.takes) {
    for (uint32_t id : take.keyIds) out.u32(id);
  }
  for (auto const& editing : spec.editings) {
    out.u8(editing.id).zeros(11).u16(static_cast<uint16_t>(editing.takeIds.size())).zeros(10);
    out.f32(editing.totalDuration).i16(editing.objectId).zeros(2);
  }
  for (auto const& editing : spec.editings) {
    for (uint32_t id : editing.takeIds) out.u32(id);
  }
  return std::move(out).take();
}

}  // namespace zalvern::testing
