// Parses arbitrary bytes as an option block; a parsed block serialises back to
// the same bytes apart from the version and, for the old version, 1444-1445.
// Serialising the parsed block again changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/option_block.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using zalvern::formats::GameSettingsBlock;
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < GameSettingsBlock::kSize && size >= 12) {
    // Give short inputs a valid signature and version so the field reading runs.
    bytes.resize(GameSettingsBlock::kSize);
    std::copy_n("ZLV_SAVE", 8, bytes.begin());
    bytes[8] = 0x01; bytes[9] = 0; bytes[10] = 0x01; bytes[11] = 0;
    if (data[0] & 1) bytes[8] = 0;
  }
  auto block = GameSettingsBlock::parse(bytes);
  if (!block.ok()) return 0;
  auto out = block.value().serialize();
  if (out.size() != GameSettingsBlock::kSize) __builtin_trap();
  for (size_t i = 12; i < out.size(); ++i) {
    if ((i == 1444 || i == 1445) && bytes[8] == 0) continue;
    if (out[i] != bytes[i]) __builtin_trap();
  }
  auto again = GameSettingsBlock::parse(out);
  if (!again.ok() || again.value().serialize() != out) __builtin_trap();
  GameSettingsBlock b = block.value();
  uint8_t name[32] = {1};
  b.insertBestTime(static_cast<int>(size % 6) - 1, name, static_cast<int>(size));
  return 0;
}
