// Reads arbitrary bytes as a scene-script camera file; every resolved index
// must point inside its table.
#include <cstddef>
#include <cstdint>

#include "formats/scx_camera.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto result = parseScxCamera(Bytes(data, size));
  if (!result.ok()) return 0;
  ScxCameraFile const& camera = result.value();
  for (auto const& key : camera.keys) {
    if (key.state >= camera.states.size()) __builtin_trap();
  }
  for (auto const& take : camera.takes) {
    for (uint32_t k : take) {
      if (k >= camera.keys.size()) __builtin_trap();
    }
  }
  for (auto const& editing : camera.editings) {
    for (uint32_t t : editing.takes) {
      if (t >= camera.takes.size()) __builtin_trap();
    }
  }
  return 0;
}
