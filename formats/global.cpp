#include "formats/global.h"

#include <string>

#include "formats/byte_reader.h"
#include "formats/game_text.h"

namespace zalvern::formats {

namespace {
constexpr uint64_t kHeaderSize = 80;
constexpr uint64_t kRowSizes[4] = {8, 8, 36, CameraRecord::kSize};
}  // namespace

Result<Global> parseGlobal(std::span<uint8_t const> bytes) {
  if (bytes.size() < kHeaderSize) return Failure{"GLOBAL: file too short"};
  uint8_t const* p = bytes.data();
  uint32_t offsets[4];
  int16_t counts[4];
  for (int t = 0; t < 4; ++t) {
    offsets[t] = loadU32(p + 8 + 4 * t);
    counts[t] = loadI16(p + 24 + 2 * t);
  }
  for (int16_t count : counts) {
    if (count < 0) return Failure{"GLOBAL: negative count"};
  }
  for (int t = 0; t < 4; ++t) {
    if (extentOf(offsets[t], static_cast<uint64_t>(counts[t]), kRowSizes[t]) > bytes.size()) {
      return Failure{"GLOBAL: table extends past end of file"};
    }
  }

  Global global;
  global.value0 = loadU32(p);
  global.value1 = loadU32(p + 4);
  for (int i = 0; i < counts[0]; ++i) {
    uint8_t const* row = p + offsets[0] + 8 * static_cast<size_t>(i);
    Global::Script script{loadU32(row), loadI16(row + 4), loadI16(row + 6)};
    if (script.offset >= bytes.size()) {
      return Failure{"GLOBAL: script " + std::to_string(i) + " outside the file"};
    }
    global.scripts.push_back(script);
  }
  for (int i = 0; i < counts[1]; ++i) {
    uint8_t const* row = p + offsets[1] + 8 * static_cast<size_t>(i);
    int16_t const value = loadI16(row + 6);
    global.combinations.push_back({loadI16(row), loadI16(row + 2), loadI16(row + 4), value != 0, value});
  }
  for (int i = 0; i < counts[2]; ++i) {
    uint8_t const* row = p + offsets[2] + 36 * static_cast<size_t>(i);
    global.destinations.push_back({loadI16(row), loadI16(row + 2), gameTextToUtf8(row + 4, 32), rawField(row + 4, 32)});
  }
  for (int i = 0; i < counts[3]; ++i) {
    auto camera = readCameraRecord(bytes.subspan(offsets[3] + CameraRecord::kSize * static_cast<size_t>(i)));
    if (!camera.ok()) return failureOf(camera);
    global.cameras.push_back(camera.value());
  }
  for (size_t i = 0; i < global.settings.size(); ++i) global.settings[i] = loadI16(p + 32 + 2 * i);
  global.bytes.assign(bytes.begin(), bytes.end());
  return global;
}

}  // namespace zalvern::formats
