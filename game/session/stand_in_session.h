#pragma once
// The session that runs while the game itself is not built yet: it checks that
// the folder holds the game (its start files resolve), owns a silent sound
// device, knows where the save-games file lies, and keeps the screen fade and
// the fade noise that the view can force (the fade noise builds its pattern on
// each step, timed by the view's game clock). Failures read "IAM/START: " or
// "IAM/GLOBAL: " and the cause.

#include <memory>

#include "formats/game_files.h"
#include "formats/result.h"
#include "game/session/view_session.h"

namespace zalvern::game {

Result<std::unique_ptr<ViewSession>> createStandInSession(GameFiles const& files);

}  // namespace zalvern::game
