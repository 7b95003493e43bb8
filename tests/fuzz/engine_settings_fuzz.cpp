// Parses arbitrary text as engine.ini. The text that format() writes must
// read back to the same settings, and format that again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/engine_settings.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using zalvern::EngineSettings;
  EngineSettings const settings = EngineSettings::parse({reinterpret_cast<char const*>(data), size});
  std::string const text = EngineSettings::format(settings);
  EngineSettings const again = EngineSettings::parse(text);
  if (!(again == settings)) __builtin_trap();
  if (EngineSettings::format(again) != text) __builtin_trap();
  return 0;
}
