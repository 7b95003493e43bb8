#pragma once
// The resolutions the options screen offers: the window's full-screen modes
// of at least 640 x 480 that fit the desktop, each size once, smallest pixel
// count first; a fixed list of common sizes when the window reports none.

#include <utility>
#include <vector>

#include "game/ui/options_screen.h"

namespace zalvern::game {

// modes: (width, height) pairs as the window reports them. A desktop size
// of 0 in either dimension sets no upper bound.
std::vector<OptionsScreen::Host::DisplayMode> listDisplayModes(std::vector<std::pair<int, int>> const& modes,
                                                               int desktopWidth, int desktopHeight);

}  // namespace zalvern::game
