#pragma once
// Where the session's save-games file lies: the override path when one is
// set (a --save file, or a replay's copy), else IAM/GAMES of the game folder
// found without regard to case, else a GAMES file beside the game's IAM
// folder; the file itself may not exist yet.

#include <filesystem>

#include "formats/game_files.h"

namespace zalvern::game {

std::filesystem::path savesFilePath(GameFiles const& files, std::filesystem::path const& override);

}  // namespace zalvern::game
