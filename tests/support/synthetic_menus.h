#pragma once
// The synthetic game's start and saved-game stages: the title area's script
// of the new-game variant, which follows the start menu's choice as a game's
// title script does: a new game gets its first belongings and statistic, a
// walk to a save point, and then the game's first area;
// a game saved at that save point goes on into the first area as it loads.

#include <cstdint>
#include <vector>

namespace zalvern::testing {

// The entry script of the title area in the new-game variant (see
// SyntheticGame::kMenuChoiceVariable).
std::vector<uint8_t> newGameTitleScript();
// The script of the title's save point, entered (see
// SyntheticGame::kTitleSavePointTag).
std::vector<uint8_t> titleSavePointScript();

}  // namespace zalvern::testing
