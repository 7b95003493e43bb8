// Reads arbitrary bytes as a .3DA animation bank, alone and at an offset
// keeping its bytes, and asks every track for keys inside and past its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/anim_bank.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  Bytes const bytes(data, size);
  (void)parseAnimBankFile(bytes);
  if (size == 0) return 0;
  std::vector<uint8_t> const rest(data + 1, data + size);
  auto bank = parseAnimBank(rest, data[0] % 16, KeepBytes::kYes);
  if (!bank.ok()) return 0;
  for (auto const& track : bank.value().tracks) {
    for (int64_t k : {int64_t{-1}, int64_t{0}, static_cast<int64_t>(track.translations.size()),
                      static_cast<int64_t>(track.translations.size()) + 1, INT64_MAX}) {
      (void)track.translationAt(k);
    }
  }
  return 0;
}
