#pragma once
// The resolutions the options screen offers: the window's full-screen modes
// of at least 640 x 480 that fit the desktop, each size once, smallest pixel
// count first; a fixed list of common sizes when the window reports none.
// And whether a screen size the option block stores can be used at all.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/options_screen.h"

namespace zalvern::game {

// modes: (width, height) pairs as the window reports them. A desktop size
// of 0 in either dimension sets no upper bound.
std::vector<OptionsScreen::Host::DisplayMode> listDisplayModes(std::vector<std::pair<int, int>> const& modes,
                                                               int desktopWidth, int desktopHeight);

// The smallest display mode the options screen offers: it lists no mode
// below it on any screen.
inline constexpr int kSmallestScreenWidth = 640;
inline constexpr int kSmallestScreenHeight = 480;
// The largest side of a picture the GPU device takes (a 2D texture).
inline constexpr int kLargestScreenSide = 16384;
// The widest shape display modes come in, either way round: a span of three
// 21:9 screens is about 7:1, a single screen at most 32:9.
inline constexpr int kWidestScreenShape = 8;

// Why a stored screen size (both sides non-zero) cannot be used: a side past
// kLargestScreenSide, a size past the desktop when its size is known (0 in
// either dimension: unknown), the shape of no display mode (one side more
// than kWidestScreenShape times the other), or a side below the smallest
// display mode (kSmallestScreenWidth x kSmallestScreenHeight), where the
// window and the screens' layout would be too small to show a menu. None
// when it can be used.
std::optional<std::string> unusableScreenSize(int width, int height, int desktopWidth, int desktopHeight);

}  // namespace zalvern::game
