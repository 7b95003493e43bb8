// The session's settings: the option block at the head of the save-games
// file and engine.ini, read at start, and the option values the parts copy.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>

#include "formats/games_file.h"
#include "formats/regular_file.h"
#include "game/session/game_session.h"
#include "game/ui/display_modes.h"
#include "game/ui/options_screen.h"

namespace zalvern::game {

void GameSession::loadSettings() {
  std::filesystem::path path = savesPathOverride;
  if (path.empty()) {
    auto resolved = files->resolve("IAM/GAMES");
    if (resolved.ok()) path = resolved.value();
  }
  // A save killed while it wrote leaves its temporary file beside the file;
  // one that no running save owns goes now, not at this session's first save.
  if (savedGames.savesWritable) formats::removeStaleGamesTemporary(savedGames.savesFolder());
  options.setDefaults();
  savedGames.optionBlockUnreadable = false;
  savedGames.unusedScreenSize = {0, 0};
  std::error_code error;
  if (!path.empty() && std::filesystem::exists(path, error)) {
    // A file that is there but whose block cannot be had keeps the defaults,
    // silently; the slot saves keep the block the file holds.
    std::vector<uint8_t> header(formats::GameSettingsBlock::kSize, 0);
    std::ifstream in = formats::openRegularFile(path);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    bool const whole = in && in.gcount() == static_cast<std::streamsize>(header.size());
    auto parsed = whole ? formats::GameSettingsBlock::parse(header) : Failure{"short"};
    if (parsed.ok()) {
      options = std::move(parsed).value();
    } else {
      savedGames.optionBlockUnreadable = true;
    }
  }
  setAsideUnusableScreenSize(path);
  engineSettings = EngineSettings{};
  auto loaded = EngineSettings::load(engineIniPath);
  if (!loaded.ok()) {
    reportError(loaded.error());
  } else {
    engineSettings = std::move(loaded).value();
  }
  applySettings();
  sceneGraph.setLightMarking(options.rendererChoice2);
}

void GameSession::setAsideUnusableScreenSize(std::filesystem::path const& saves) {
  int const width = options.screenWidth;
  int const height = options.screenHeight;
  if (width == 0 || height == 0) return;
  // The options screen stores only the display's own modes: another size
  // comes from a damaged or edited file, and the window and the screens'
  // layout would be made at it.
  WindowDisplayModes const window = viewHooks.displayModes ? viewHooks.displayModes() : WindowDisplayModes{};
  auto const reason = unusableScreenSize(width, height, window.desktopWidth, window.desktopHeight);
  if (!reason) return;
  spdlog::warn("Game: the screen size {} x {} of {} is not used, as if none were stored: {}", width, height,
               saves.string(), *reason);
  // The file keeps it: it may be a real size of another screen, which the
  // player finds again there.
  savedGames.unusedScreenSize = {options.screenWidth, options.screenHeight};
  options.screenWidth = 0;
  options.screenHeight = 0;
}

void GameSession::applySettings() {
  // The block keeps what its file stored; the game takes each value within
  // what the options screen shows for it. A level past hard plays hard, as
  // the screen shows it (the shooter's damage and the boss's pace, the duel's
  // guard), and a sensitivity past the slider turns as its end does, where
  // one past 32767 turned the look the other way.
  shooter.difficulty = std::min<int32_t>(options.shootLevel, OptionsScreen::kHardestLevel);
  duel->difficulty = std::min<int32_t>(options.duelLevel, OptionsScreen::kHardestLevel);
  duel->cameraStyle = options.gameFlag30 != 0;
  passers.density = options.crowdDensity;
  characters.player.sensitivityX =
      static_cast<int16_t>(std::min<int32_t>(options.mouseSensitivityX, OptionsScreen::kSliderMax));
  characters.player.sensitivityY =
      static_cast<int16_t>(std::min<int32_t>(options.mouseSensitivityY, OptionsScreen::kSliderMax));
  characters.player.invertY = options.mouseOption != 0 ? 1 : 0;
}

}  // namespace zalvern::game
