/*
 * Finds the preference folder and builds the default logger from a console sink and, when
 * possible, a file sink. A failure to make the file is held back until the logger exists, then
 * reported through it, so logging starts with the console alone.
 */
#include "platform/log_setup.h"

#include <SDL3/SDL.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/replace_file.h"
#include "platform/platform.h"

namespace zalvern {

std::filesystem::path prefFolder() {
  char* path = SDL_GetPrefPath("Zalvern", "new-zalvern");
  if (path == nullptr) return {};
  // SDL gives the path as UTF-8; the char8_t view makes the path class decode it as such instead
  // of by the platform's narrow encoding.
  std::filesystem::path folder(reinterpret_cast<char8_t const*>(path));
  SDL_free(path);
  return folder;
}

void logSetup(std::string_view fileName) {
  // Must come before the console sink is made, since on Windows the sink takes the output handle
  // when constructed.
  attachParentConsole();
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic));

  std::optional<std::string> fileError;
  std::filesystem::path const folder = prefFolder();
  if (!folder.empty()) {
    // A fresh empty file is renamed into place, replacing whatever had the
    // name: a link there is replaced itself, its target never truncated.
    std::filesystem::path const path = folder / fileName;
    auto fresh = replaceFileContents(path, std::string_view{});
    if (!fresh.ok()) {
      fileError = fresh.error();
    } else {
      try {
        // False means append: the file was just replaced by an empty one and needs no truncating.
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false));
      } catch (spdlog::spdlog_ex const& e) {
        fileError = e.what();
      }
    }
  }
  auto logger = std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end());
  logger->flush_on(spdlog::level::warn);
  spdlog::set_default_logger(logger);
  spdlog::flush_every(std::chrono::seconds(1));
  if (fileError) spdlog::warn("Log: could not open file ({})", *fileError);
}

}  // namespace zalvern
