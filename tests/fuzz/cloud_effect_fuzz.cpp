// Loads arbitrary cloud maps; a map that loads must animate over a widened
// surface and convert every pixel.
#include <cstddef>
#include <cstdint>

#include "render/cloud_effect.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto result = zalvern::render::CloudEffect::load({data, size});
  if (!result.ok()) return 0;
  auto& effect = result.value();
  effect.setExtraWidth(size > 0 ? data[0] : 0);
  effect.animate();
  if (effect.toRgba().size() != static_cast<std::size_t>(effect.surfaceWidth()) * 480) __builtin_trap();
  return 0;
}
