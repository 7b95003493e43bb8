/*
 * Tries three choices in turn; the last joins plain names to the game folder without a lookup, so
 * a path always results.
 */
#include "game/session/saves_path.h"

namespace zalvern::game {

std::filesystem::path savesFilePath(GameFiles const& files, std::filesystem::path const& override) {
  if (!override.empty()) return override;
  if (auto games = files.resolve("IAM/GAMES"); games.ok()) return games.value();
  if (auto iam = files.resolve("IAM"); iam.ok()) return iam.value() / "GAMES";
  return files.folder() / "IAM" / "GAMES";
}

}  // namespace zalvern::game
