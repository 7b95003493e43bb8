#pragma once
// The intro movies of the synthetic game's start, made by ffmpeg: a long
// first one (for a key to skip), two short ones, and the title image.

#include <cstdint>

#include "tests/support/temp_folder.h"

namespace zalvern::testing {

// The title image's one colour.
constexpr uint32_t kTitleImageColour = 0x336699;

// Writes FLIS/KORVA.mpg (1,500 frames), FLIS/BRENTIX.mpg and FLIS/GAME.mpg
// (10 frames each) and IMAGES/zalvern.BMP into the game folder; false, with
// nothing written, when ffmpeg could not make the clips.
bool writeIntroMovies(TempFolder const& game);

}  // namespace zalvern::testing
