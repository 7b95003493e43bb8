/*
 * Filters and orders the screen sizes to offer, and tests a single stored size against similar
 * bounds. Both functions depend only on their arguments and the limits in the header, and both
 * treat the desktop as unknown unless its two sides are positive.
 */
#include "game/ui/display_modes.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <set>

namespace zalvern::game {

std::vector<OptionsScreen::Host::DisplayMode> listDisplayModes(std::vector<std::pair<int, int>> const& modes,
                                                               int desktopWidth, int desktopHeight) {
  bool const bounded = desktopWidth > 0 && desktopHeight > 0;
  auto fits = [&](std::pair<int, int> const& m) {
    return m.first >= kSmallestScreenWidth && m.second >= kSmallestScreenHeight &&
           (!bounded || (m.first <= desktopWidth && m.second <= desktopHeight));
  };
  std::vector<std::pair<int, int>> accepted;
  std::set<std::pair<int, int>> seen;
  for (auto const& m : modes) {
    // The size test runs first, so `seen` holds accepted sizes only.
    if (fits(m) && seen.insert(m).second) accepted.push_back(m);
  }
  // The fallback passes the same filter: a 1366 x 768 desktop keeps the first four entries, and
  // one below 640 x 480 leaves the list empty.
  if (accepted.empty()) {
    static constexpr std::pair<int, int> kFallback[] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                                        {1280, 960},  {1600, 900}, {1920, 1080}};
    for (auto const& m : kFallback) {
      if (fits(m)) accepted.push_back(m);
    }
  }
  // Pixel counts are multiplied in 64 bits to avoid overflow. Equal counts put the narrower first,
  // such as 1200 x 1200 before 1600 x 900.
  std::sort(accepted.begin(), accepted.end(), [](auto const& a, auto const& b) {
    int64_t const pa = int64_t{a.first} * a.second;
    int64_t const pb = int64_t{b.first} * b.second;
    return pa != pb ? pa < pb : a.first < b.first;
  });
  std::vector<OptionsScreen::Host::DisplayMode> out;
  out.reserve(accepted.size());
  for (auto const& [w, h] : accepted) out.push_back({w, h, 32});
  return out;
}

// The first failing test supplies the reason, so the order matters: 300 x 4000 is reported for its
// shape (4000 > 2400), not for its small width. Sizes exactly on a limit pass.
std::optional<std::string> unusableScreenSize(int width, int height, int desktopWidth, int desktopHeight) {
  if (width > kLargestScreenSide || height > kLargestScreenSide) {
    return fmt::format("a side past the {} pixels the GPU takes", kLargestScreenSide);
  }
  if (desktopWidth > 0 && desktopHeight > 0 && (width > desktopWidth || height > desktopHeight)) {
    return fmt::format("larger than the screen's {} x {}", desktopWidth, desktopHeight);
  }
  int64_t const longer = std::max(width, height);
  int64_t const shorter = std::min(width, height);
  if (longer > shorter * kWidestScreenShape) {
    return fmt::format("no display mode has its shape (one side more than {} times the other)", kWidestScreenShape);
  }
  if (width < kSmallestScreenWidth || height < kSmallestScreenHeight) {
    return fmt::format("smaller than the smallest display mode, {} x {}", kSmallestScreenWidth, kSmallestScreenHeight);
  }
  return std::nullopt;
}

}  // namespace zalvern::game
