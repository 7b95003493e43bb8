#pragma once
// EngineSettings: the contents of engine.ini, the settings the engine adds to
// the game's own options (the Video, Joypad and Interface Enhancement pages of
// the options screen) and the game folder once it is known.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/result.h"

namespace zalvern {

struct EngineSettings {
  enum class TextureFilter : uint8_t { bilinear = 0, nearest = 1 };
  enum class FilmGrainLevel : int { off = 0, low = 1, medium = 2, high = 3 };
  enum class CrowdDetail : int { original = 0, near = 1, far = 2, max = 3 };

  TextureFilter textureFilter = TextureFilter::bilinear;
  int supersampling = 1;           // 1, 2, 4
  int msaa = 1;                    // 1, 2, 4, 8
  bool fontScaling = false;
  bool vectorRuneFont = false;
  bool rightStickAiming = false;
  bool widescreen = false;
  bool enhancedLighting = false;
  bool ambientOcclusion = false;
  bool smoothLightTransitions = false;
  FilmGrainLevel filmGrain = FilmGrainLevel::off;
  int frameRate = 30;              // 30, 60
  CrowdDetail crowdDetail = CrowdDetail::original;
  bool loadingLogo = true;
  bool subtitles = true;
  int leftStickSensitivity = 50;   // 0 .. 100
  int rightStickSensitivity = 50;  // 0 .. 100
  std::string gameDir;             // UTF-8 path text; empty when unknown

  bool operator==(EngineSettings const&) const = default;

  // The largest engine.ini read, far above any the engine writes (under a
  // kilobyte, a long game folder's name included).
  static constexpr uintmax_t kMaxFileBytes = 1 << 20;

  // Defaults when the path is empty or nothing is there; an error when
  // something is there that cannot be read, a file larger than
  // kMaxFileBytes, or UTF-16 text with or without its byte-order mark (which
  // this reader does not decode). Bad lines are skipped silently.
  static Result<EngineSettings> load(std::filesystem::path const& path);
  // The defaults with the valid lines of the text applied in order; a UTF-8
  // byte-order mark before the first line is skipped.
  static EngineSettings parse(std::string_view text);
  // The whole file text, line feeds only. A game folder whose line would not
  // read back the same (gameDirReadsBack) is left out.
  static std::string format(EngineSettings const& settings);
  // Why a save leaves the file at the path as it is: the player marked it
  // read-only, or load() refuses it (UTF-16 text, too large, not a regular
  // file, unreadable): the player's settings in a form this reader does not
  // take, which a save would replace with the defaults. None when nothing is
  // there, the file reads, or a folder is there (which no save replaces).
  enum class Kept { readOnly, unreadable };
  static std::optional<Kept> keptAsItIs(std::filesystem::path const& path);
  // Writes format()'s text, replacing the file whole as the save-games file
  // is: through its links, keeping its mode, and never over a file kept as
  // it is (keptAsItIs; the error then ends in ": read-only" or ": it could
  // not be read").
  static bool save(EngineSettings const& settings, std::filesystem::path const& path,
                   std::string* error);
};

// True when the text holds a byte below 0x20 or the byte 0x7F.
bool holdsControlCharacter(std::string_view text);
// True when the game folder's line reads back as this text: it holds no line
// feed, and no white space (space, tab, carriage return) at either end,
// which the reader trims. Every text the reader gives does.
bool gameDirReadsBack(std::string_view text);

}  // namespace zalvern
