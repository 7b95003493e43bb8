// Parses arbitrary SFX files with both readers.
#include <cstddef>
#include <cstdint>

#include "formats/scene_effects.h"

// Gives the same bytes to both readers and traps when the first accepts what the second refuses,
// or reports a table of more than 80 bytes.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto effects = parseSceneEffects({data, size});
  auto descriptors = parseSfxDescriptors({data, size});
  if (effects.ok() && !descriptors.ok()) __builtin_trap();
  if (effects.ok() && effects.value().tableByteCount > 80) __builtin_trap();
  return 0;
}
