// Reads arbitrary bytes as an ANI file and looks up what it holds.
#include <cstddef>
#include <cstdint>

#include "formats/ani_file.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto result = parseAniFile(Bytes(data, size));
  if (!result.ok()) return 0;
  for (auto const& aniClass : result.value().classes) {
    if (result.value().findClass(aniClass.id) == nullptr) __builtin_trap();
    for (auto const& animation : aniClass.animations) {
      (void)aniClass.findAnimation(animation.id);
      (void)aniClass.animationsOfKind(animation.kind);
    }
  }
  return 0;
}
