/*
 * Picks a size cap from the text of the path alone, without touching the disk: the path is
 * normalised, then the first match of a full name or an ending decides.
 */
#include "formats/game_file_caps.h"

#include <cctype>
#include <string>

#include "formats/scenario_state.h"

namespace zalvern::formats {
namespace {

// The path in upper case with '/' between its non-empty components.
std::string normalised(std::string_view gamePath) {
  std::string out;
  for (char c : gamePath) {
    if (c == '\\') c = '/';
    // Drops leading and repeated separators, so "\iam//start" becomes "IAM/START".
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

uint64_t gameFileSizeCap(std::string_view gamePath) {
  std::string const path = normalised(gamePath);
  // The whole path must match; "X/IAM/START" gets the general cap.
  if (path == "IAM/START") return ScenarioState::kStartFileSize;
  if (endsWith(path, ".MPG") || endsWith(path, ".MPEG")) return kMaxMovieFileBytes;
  if (endsWith(path, ".ADP") || endsWith(path, ".WAV")) return kMaxSoundFileBytes;
  return kMaxGameFileBytes;
}

}  // namespace zalvern::formats
