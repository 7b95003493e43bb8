#include "formats/engine_settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>

#include "formats/regular_file.h"
#include "formats/replace_file.h"

namespace zalvern {
namespace fs = std::filesystem;

namespace {

// White space of the file: space, tab and carriage return (a carriage return
// left by another system's editor disappears here). Other control bytes stay.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Picks the index of `value` in `names`; none when it is not one of them.
template <std::size_t N>
std::optional<int> indexOf(std::array<std::string_view, N> const& names, std::string_view value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == value) return static_cast<int>(i);
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 2> kFilters{"bilinear", "nearest"};
constexpr std::array<std::string_view, 4> kFilmGrain{"off", "low", "medium", "high"};
constexpr std::array<std::string_view, 4> kCrowdDetail{"original", "near", "far", "max"};

void setSwitch(bool& field, std::string_view value) {
  if (value == "on") field = true;
  if (value == "off") field = false;
}

// One of the listed numbers, compared as text.
template <std::size_t N>
void setChoice(int& field, std::array<std::string_view, N> const& allowed, std::string_view value) {
  if (auto const i = indexOf(allowed, value)) field = std::stoi(std::string(allowed[*i]));
}

// An optional '-', then digits only, within the signed 32-bit range; taken
// when, seen as an unsigned 32-bit number, it is at most 100 (so "-0" is 0).
void setSensitivity(int& field, std::string_view value) {
  bool negative = false;
  if (!value.empty() && value.front() == '-') {
    negative = true;
    value.remove_prefix(1);
  }
  if (value.empty()) return;
  int64_t magnitude = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 2147483648LL) return;
  }
  if (!negative && magnitude > 2147483647LL) return;
  int64_t const number = negative ? -magnitude : magnitude;
  if (static_cast<uint32_t>(number) <= 100u) field = static_cast<int>(static_cast<uint32_t>(number));
}

void applySetting(EngineSettings& s, std::string_view key, std::string_view value) {
  static constexpr std::array<std::string_view, 3> kSupersampling{"1", "2", "4"};
  static constexpr std::array<std::string_view, 4> kMsaa{"1", "2", "4", "8"};
  static constexpr std::array<std::string_view, 2> kFrameRates{"30", "60"};

  if (key == "texture_filter") {
    if (auto const i = indexOf(kFilters, value)) s.textureFilter = static_cast<EngineSettings::TextureFilter>(*i);
  } else if (key == "supersampling") {
    setChoice(s.supersampling, kSupersampling, value);
  } else if (key == "msaa") {
    setChoice(s.msaa, kMsaa, value);
  } else if (key == "font_scaling") {
    setSwitch(s.fontScaling, value);
  } else if (key == "vector_rune_font") {
    setSwitch(s.vectorRuneFont, value);
  } else if (key == "right_stick_aiming") {
    setSwitch(s.rightStickAiming, value);
  } else if (key == "widescreen") {
    setSwitch(s.widescreen, value);
  } else if (key == "enhanced_lighting") {
    setSwitch(s.enhancedLighting, value);
  } else if (key == "ambient_occlusion") {
    setSwitch(s.ambientOcclusion, value);
  } else if (key == "smooth_light_transitions") {
    setSwitch(s.smoothLightTransitions, value);
  } else if (key == "film_grain") {
    if (auto const i = indexOf(kFilmGrain, value)) s.filmGrain = static_cast<EngineSettings::FilmGrainLevel>(*i);
  } else if (key == "frame_rate") {
    setChoice(s.frameRate, kFrameRates, value);
  } else if (key == "crowd_detail") {
    if (auto const i = indexOf(kCrowdDetail, value)) s.crowdDetail = static_cast<EngineSettings::CrowdDetail>(*i);
  } else if (key == "loading_logo") {
    setSwitch(s.loadingLogo, value);
  } else if (key == "subtitles") {
    setSwitch(s.subtitles, value);
  } else if (key == "left_stick_sensitivity") {
    setSensitivity(s.leftStickSensitivity, value);
  } else if (key == "right_stick_sensitivity") {
    setSensitivity(s.rightStickSensitivity, value);
  }
}

void applyLine(EngineSettings& s, std::string_view line) {
  // The game folder takes everything after the '=': a '#' is part of a
  // folder name ("Disc #2"), never a comment.
  if (auto const eq = line.find('='); eq != std::string_view::npos) {
    if (trimmed(line.substr(0, eq)) == "game_dir") {
      s.gameDir = std::string(trimmed(line.substr(eq + 1)));
      return;
    }
  }
  if (auto const hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  auto const eq = line.find('=');
  if (eq == std::string_view::npos) return;
  applySetting(s, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
}

char const* onOff(bool value) { return value ? "on" : "off"; }

template <std::size_t N>
std::string_view nameOf(std::array<std::string_view, N> const& names, int value) {
  return value >= 0 && value < static_cast<int>(N) ? names[static_cast<std::size_t>(value)] : names[0];
}

// UTF-16 text that begins without its byte-order mark: the first line, a
// comment or a key, is ASCII, so one byte of each of its first pairs is zero
// and the other is not, the zero always on the same side. UTF-8 text holds
// no zero there.
bool utf16WithoutMark(std::string_view text) {
  std::size_t const pairs = std::min<std::size_t>(text.size() / 2, 8);
  if (pairs == 0) return false;
  auto sideZero = [&](std::size_t zero) {
    for (std::size_t i = 0; i < pairs; ++i) {
      if (text[2 * i + zero] != '\0' || text[2 * i + 1 - zero] == '\0') return false;
    }
    return true;
  };
  return sideZero(0) || sideZero(1);
}

}  // namespace

bool gameDirReadsBack(std::string_view text) {
  return text.find('\n') == std::string_view::npos && trimmed(text) == text;
}

bool holdsControlCharacter(std::string_view text) {
  for (char c : text) {
    auto const byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

Result<EngineSettings> EngineSettings::load(fs::path const& path) {
  if (path.empty()) return EngineSettings{};
  std::error_code ec;
  fs::file_status const status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return EngineSettings{};
  std::string const failure = "Engine settings: cannot read " + path.string();
  if (ec || fs::is_directory(status)) return Failure{failure};
  // A FIFO would block the opening until something writes into it.
  if (formats::isSpecialFile(path)) return Failure{"Engine settings: " + formats::notRegularFileMessage(path)};
  auto tooLarge = [&path](uintmax_t size) {
    return Failure{"Engine settings: " + path.string() + " is " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(kMaxFileBytes) + " an engine.ini may hold"};
  };
  // Known before anything is read: a huge file costs neither the memory nor
  // the time to read it.
  if (uintmax_t const size = fs::file_size(path, ec); !ec && size > kMaxFileBytes) return tooLarge(size);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{failure};
  // At most one byte more than allowed, for a file that grew since.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return Failure{failure};
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) return tooLarge(text.size());
  // Saved as "Unicode" by an editor: every other byte a zero, no line read.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || utf16WithoutMark(text)) {
    return Failure{failure + ": it is UTF-16 text; engine.ini is read as UTF-8"};
  }
  return parse(text);
}

EngineSettings EngineSettings::parse(std::string_view text) {
  EngineSettings settings;
  // Some editors begin a UTF-8 file with its byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    auto const end = text.find('\n');
    applyLine(settings, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return settings;
}

std::string EngineSettings::format(EngineSettings const& s) {
  std::string out;
  auto line = [&out](std::string_view key, std::string_view value, std::string_view comment) {
    out.append(key).append(" = ").append(value).append(comment).push_back('\n');
  };
  out +=
      "# Reimplementation-only settings (Video Enhancement, Joypad Enhancement and Interface "
      "Enhancement pages of the options screen)\n";
  line("texture_filter", s.textureFilter == TextureFilter::nearest ? "nearest" : "bilinear",
       "  # bilinear | nearest (page Video Enhancement)");
  line("supersampling", std::to_string(s.supersampling), "  # 1 | 2 | 4 (page Video Enhancement)");
  line("msaa", std::to_string(s.msaa), "  # 1 | 2 | 4 | 8 (page Video Enhancement)");
  line("font_scaling", onOff(s.fontScaling), "  # off | on (page Interface Enhancement)");
  line("vector_rune_font", onOff(s.vectorRuneFont), "  # off | on (page Interface Enhancement)");
  line("right_stick_aiming", onOff(s.rightStickAiming), "  # off | on (page Joypad Enhancement)");
  line("widescreen", onOff(s.widescreen), "  # off | on (page Video Enhancement)");
  line("enhanced_lighting", onOff(s.enhancedLighting), "  # off | on (page Video Enhancement)");
  line("ambient_occlusion", onOff(s.ambientOcclusion), "  # off | on (page Video Enhancement)");
  line("smooth_light_transitions", onOff(s.smoothLightTransitions), "  # off | on (page Video Enhancement)");
  line("film_grain", nameOf(kFilmGrain, static_cast<int>(s.filmGrain)),
       "  # off | low | medium | high (page Video Enhancement)");
  line("frame_rate", std::to_string(s.frameRate), "  # 30 | 60 (page Video Enhancement)");
  line("crowd_detail", nameOf(kCrowdDetail, static_cast<int>(s.crowdDetail)),
       "  # original | near | far | max (page Video Enhancement)");
  line("loading_logo", onOff(s.loadingLogo), "  # on | off (page Interface Enhancement)");
  line("subtitles", onOff(s.subtitles), "  # on | off (page Interface Enhancement)");
  line("left_stick_sensitivity", std::to_string(s.leftStickSensitivity), "  # 0 .. 100 (page Joypad Enhancement)");
  line("right_stick_sensitivity", std::to_string(s.rightStickSensitivity), "  # 0 .. 100 (page Joypad Enhancement)");
  if (!s.gameDir.empty() && gameDirReadsBack(s.gameDir)) {
    out += "# Game installation folder (found or chosen on first launch)\n";
    out += "game_dir = " + s.gameDir + "\n";
  }
  return out;
}

std::optional<EngineSettings::Kept> EngineSettings::keptAsItIs(fs::path const& path) {
  // A folder holds no settings to keep: writing over it fails by itself.
  std::error_code ec;
  if (path.empty() || fs::is_directory(path, ec)) return std::nullopt;
  if (refusedAsReadOnly(path)) return Kept::readOnly;
  if (!load(path).ok()) return Kept::unreadable;
  return std::nullopt;
}

bool EngineSettings::save(EngineSettings const& settings, fs::path const& path, std::string* error) {
  auto fail = [&](std::string const& reason) {
    if (error) *error = "Engine settings: cannot write " + path.string() + reason;
    return false;
  };
  if (auto const kept = keptAsItIs(path)) {
    return fail(*kept == Kept::readOnly ? ": read-only" : ": it could not be read");
  }
  std::error_code ignored;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  ReplaceStage failed = ReplaceStage::create;
  if (!replaceLinkedFile(path, format(settings), &failed).ok()) {
    return fail(failed == ReplaceStage::readOnly ? ": read-only" : "");
  }
  return true;
}

}  // namespace zalvern
