// Parses arbitrary bytes as IAM/GLOBAL, as an IAM/OBJECT file and as a camera record.
#include <cstddef>
#include <cstdint>

#include "formats/camera_record.h"
#include "formats/global.h"
#include "formats/object_table.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::span<uint8_t const> const bytes(data, size);
  if (auto global = zalvern::formats::parseGlobal(bytes); global.ok()) {
    for (auto const& script : global.value().scripts) {
      if (script.offset >= global.value().bytes.size()) __builtin_trap();
    }
  }
  (void)zalvern::formats::parseObjectTable(bytes);
  (void)zalvern::formats::parseObjectDefinition(bytes);
  (void)zalvern::formats::readCameraRecord(bytes);
  return 0;
}
