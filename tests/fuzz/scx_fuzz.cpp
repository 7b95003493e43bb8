// Reads arbitrary bytes as a scene script, after a valid header so that the
// payload tables are reached, and checks the invariants of a read script and
// of its copy (which has steps and commands of its own).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/scx.h"

namespace {

void check(zalvern::formats::Scx const& scx, size_t fileSize) {
  if (scx.dataEnd > fileSize) __builtin_trap();
  for (auto const& block : scx.blocks) {
    if (block.dataOffset + block.size + block.secondSize > fileSize) __builtin_trap();
  }
  for (auto const& object : scx.objects) {
    for (auto const* list : {&object.steps, &object.commands}) {
      for (auto const& c : *list) {
        if (c.parameterIndex >= scx.parameterPool.size()) __builtin_trap();
        if (c.next != -1 && (c.next < 0 || static_cast<size_t>(c.next) >= object.commands.size())) __builtin_trap();
      }
    }
    if (object.partner >= static_cast<int32_t>(scx.objects.size())) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::formats;
  auto raw = parseScx(Bytes(data, size));
  if (raw.ok()) {
    check(raw.value(), size);
    Scx const copy = raw.value();
    check(copy, size);
  }

  // The same bytes as the payload of a well-formed header.
  std::vector<uint8_t> file(16 + size);
  uint32_t const header[4] = {0x00DEAD00, 5, 0, static_cast<uint32_t>(size)};
  for (size_t i = 0; i < 16; ++i) file[i] = static_cast<uint8_t>(header[i / 4] >> (8 * (i % 4)));
  std::copy(data, data + size, file.begin() + 16);
  auto wrapped = parseScx(file);
  if (wrapped.ok()) check(wrapped.value(), file.size());
  return 0;
}
