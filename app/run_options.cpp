#include "app/run_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <spdlog/spdlog.h>

#include "debug/bench_report.h"

namespace zalvern {

namespace {

// The model viewer's options belong to another program.
constexpr std::array<std::string_view, 16> kViewerOptions = {
    "--model", "--texture", "--yaw", "--pitch", "--anim", "--anim-class", "--anim-id", "--anim-frame",
    "--walk-frames", "--fade-id", "--fade-frames", "--fade-steps", "--ctl-input", "--ctl-frames",
    "--area", "--eye"};

// The numbers follow atoi (decimal) and strtoul/strtol with base 0 (the
// others): leading white space, a sign, then the longest run of digits; no
// digits give 0. Every conversion is checked: a count outside its range is
// refused, and any other value past its type's range saturates at its nearest
// end instead of being undefined or wrapped.
int clampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int decimal(char const* text) { return clampToInt(std::strtoll(text, nullptr, 10)); }

int signedWithBase(char const* text) { return clampToInt(std::strtoll(text, nullptr, 0)); }

// A negative value wraps as strtoul does (`-5` is 2^32 - 5); a magnitude past
// 32 bits saturates, as strtoul does where `unsigned long` has 32 bits.
uint32_t unsignedWithBase(char const* text) {
  char const* digits = text;
  while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
  bool const negative = *digits == '-';
  if (*digits == '-' || *digits == '+') ++digits;
  // A second sign or a space after the sign leaves no number.
  if (*digits == '-' || *digits == '+' || std::isspace(static_cast<unsigned char>(*digits))) return 0;
  unsigned long long const magnitude = std::strtoull(digits, nullptr, 0);
  if (magnitude > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  uint32_t const value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

constexpr long long kMaxCount = std::numeric_limits<int>::max();

}  // namespace

std::vector<std::string> parseCommandLine(int argc, char const* const* argv, RunOptions& o) {
  std::vector<std::string> refusals;
  // A count reads as a decimal number does, and is refused, by the text given,
  // when it falls outside low .. high (a number past 64 bits is past it too).
  auto count = [&refusals](int& field, std::string_view option, char const* text, long long low, long long high) {
    long long const number = std::strtoll(text, nullptr, 10);
    if (number < low || number > high) {
      refusals.push_back(std::string(option) + " " + text + ": out of range (" + std::to_string(low) + " to " +
                         std::to_string(high) + ")");
      return;
    }
    field = static_cast<int>(number);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view const arg = argv[i];
    // How many positions follow this one.
    int const left = argc - 1 - i;
    auto value = [&](int k) { return argv[i + k]; };

    if (arg == "--play" && left >= 1) o.playName = value(1);
    if (arg == "--loop") o.loop = true;

    bool viewer = false;
    for (std::string_view option : kViewerOptions) viewer = viewer || arg == option;
    if (viewer) {
      spdlog::warn("{}: viewer option, pass it to zalvern-viewer", arg);
      continue;
    }

    if (arg == "--nofmv" || arg == "NOFMV") o.noMovies = true;
    if (arg == "--debug") o.debug = true;
    if (arg == "--deterministic") o.deterministic = true;
    if (arg == "--realtime") o.realtime = true;
    if (arg == "--force-noise") o.forceNoise = true;
    if (arg == "--force-fade") o.forceFade = true;
    if (arg == "--force-weather") o.forceWeather = true;
    if (arg == "--force-grayscale") o.forceGrayscale = true;
    if (arg == "--force-fade-noise") o.forceFadeNoise = true;

    if (left < 1) continue;
    if (arg == "--frames") count(o.frames, arg, value(1), 0, kMaxCount);
    if (arg == "--game-dir") o.gameFolder = std::filesystem::path(reinterpret_cast<char8_t const*>(value(1)));
    if (arg == "--hold" && left >= 2) {
      HoldOption hold{unsignedWithBase(value(1)), 0};
      count(hold.frames, arg, value(2), 0, kMaxCount);
      o.holds.push_back(hold);
    }
    if (arg == "--tag-message" && left >= 2) {
      o.tagMessageId = signedWithBase(value(1));
      count(o.tagMessageFrame, arg, value(2), 0, kMaxCount);
    }
    if (arg == "--speak" && left >= 3) {
      o.speakCharacter = decimal(value(1));
      o.speakText = value(2);
      count(o.speakFrame, arg, value(3), 0, kMaxCount);
    }
    if (arg == "--open-screen") o.openScreen = decimal(value(1));
    if (arg == "--open-screen-after") count(o.openScreenAfter, arg, value(1), 0, kMaxCount);
    if (arg == "--save") o.saveFile = value(1);
    if (arg == "--seed") o.seed = unsignedWithBase(value(1));
    if (arg == "--slot") count(o.slot, arg, value(1), 0, kMaxCount);
    if (arg == "--run-frames") count(o.runFrames, arg, value(1), 0, kMaxCount);
    if (arg == "--screenshot") o.screenshot = value(1);
    if (arg == "--screenshot-sequence") count(o.screenshotSequence, arg, value(1), 0, kMaxCount);
    if (arg == "--record") o.recordFolder = value(1);
    if (arg == "--replay") o.replay = value(1);
    if (arg == "--bench") count(o.benchFrames, arg, value(1), 1, debug::kMaxBenchFrames);
    if (arg == "--bench-csv") o.benchCsv = value(1);
  }
  return refusals;
}

}  // namespace zalvern
