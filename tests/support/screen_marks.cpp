#include "tests/support/screen_marks.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

namespace {

// The share of the region's pixels within `tolerance` of `colour`.
double shareOf(ScreenPicture const& picture, PictureRegion const& r, uint32_t colour, int tolerance = 24) {
  std::vector<uint32_t> const pixels = picture(r);
  if (pixels.empty()) return 0.0;
  auto const near = [&](uint32_t p) { return nearColour(p, colour, tolerance); };
  return static_cast<double>(std::count_if(pixels.begin(), pixels.end(), near)) /
         static_cast<double>(pixels.size());
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A word of the menus' big font in `colour`, in the region of the window
// (units): letters half the font's height tall at least, where a smaller
// font's (a terminal's keys) are not.
bool wordIn(ScreenPicture const& picture, PictureRegion const& units, uint32_t colour) {
  int const rows = SyntheticGame::kMenuFontHeight / 2 * (kGameWindow.y1 - kGameWindow.y0) / 480;
  return letterBlocks(picture, inWindow(kGameWindow, units), colour, rows) >= kWordLetters;
}

// A menu's rows of entries, each a word: the one of `chosen` bright, the
// others dim (all dim when the chosen entry has no text of its own).
template <std::size_t N>
bool rowsShown(ScreenPicture const& picture, std::array<PictureRegion, N> const& rows, int chosen) {
  for (std::size_t row = 0; row < N; ++row) {
    if (!wordIn(picture, rows[row], static_cast<int>(row) == chosen ? kSelectedEntry : kEntry)) return false;
  }
  return true;
}

}  // namespace

ScreenPicture laidOver(PictureRegion const& place, std::vector<uint32_t> pixels, int width, int height) {
  auto const shot = std::make_shared<std::vector<uint32_t> const>(std::move(pixels));
  return [shot, place, width, height](PictureRegion const& r) {
    PictureRegion const w = place;
    std::vector<uint32_t> out;
    std::size_t const size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || shot->size() != size) return out;
    out.reserve(static_cast<std::size_t>((r.x1 - r.x0) * (r.y1 - r.y0)));
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        bool const inside = x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1;
        int const sx = (x - w.x0) * width / (w.x1 - w.x0), sy = (y - w.y0) * height / (w.y1 - w.y0);
        out.push_back(inside ? (*shot)[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + sx] : 0u);
      }
    }
    return out;
  };
}

ScreenPicture laidOnTheWindow(std::vector<uint32_t> pixels, int width, int height) {
  return laidOver(kGameWindow, std::move(pixels), width, height);
}

int letterBlocks(ScreenPicture const& picture, PictureRegion const& r, uint32_t colour, int rows) {
  int const width = r.x1 - r.x0, height = r.y1 - r.y0;
  std::vector<uint32_t> const pixels = picture(r);
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width * height)) return 0;
  using Span = std::pair<int, int>;
  std::map<Span, int> standing;  // the spans of the row before, with the rows each has kept its place
  std::set<Span> letters;
  for (int y = 0; y < height; ++y) {
    std::map<Span, int> row;
    int start = -1;
    for (int x = 0; x <= width; ++x) {
      bool const on = x < width && nearColour(pixels[static_cast<std::size_t>(y * width + x)], colour, 6);
      if (on && start < 0) start = x;
      if (on || start < 0) continue;
      Span const span{start, x};
      auto const before = standing.find(span);
      int const kept = before == standing.end() ? 1 : before->second + 1;
      row[span] = kept;
      if (kept >= rows) letters.insert(span);
      start = -1;
    }
    standing = std::move(row);
  }
  return static_cast<int>(letters.size());
}

PictureRegion startMenuEntry(int row, PictureRegion const& window) {
  return inWindow(window, {85, 144 + 80 * row, 173, 162 + 80 * row});
}

bool startMenuShown(ScreenPicture const& picture, int selected, PictureRegion const& window) {
  for (int row = 0; row < 4; ++row) {
    uint32_t const colour = row == selected ? kSelectedEntry : kEntry;
    if (letterBlocks(picture, startMenuEntry(row, window), colour) < kWordLetters) return false;
  }
  return true;
}

bool saveMenuShown(ScreenPicture const& picture, int chosen) {
  return chosen >= 0 && chosen < kSaveMenuEntries && rowsShown(picture, kSaveMenuRows, chosen);
}

bool saveMenuOpen(ScreenPicture const& picture) {
  for (int chosen = 0; chosen < kSaveMenuEntries; ++chosen) {
    if (saveMenuShown(picture, chosen)) return true;
  }
  return false;
}

bool slotPageShown(ScreenPicture const& picture) {
  return letterBlocks(picture, inWindow(kGameWindow, kNewSaveRow), kWhite) >= kWordLetters &&
         letterBlocks(picture, inWindow(kGameWindow, kSlotButtons), kSelectedEntry) == 0;
}

bool pauseMenuShown(ScreenPicture const& picture) {
  return wordIn(picture, kPauseTitle, kEntry) &&
         (rowsShown(picture, kPauseRows, 0) || rowsShown(picture, kPauseRows, 1));
}

bool terminalShown(ScreenPicture const& picture) {
  return shareOf(picture, kGamePicture, SyntheticGame::kTerminalColour) > 0.3;
}

bool shootScreenShown(ScreenPicture const& picture) {
  // The cross at the centre of the 640 x 480 units: bars two units thick,
  // from four to twelve units out along each axis.
  static constexpr std::array<PictureRegion, 4> kBars{
      {{319, 228, 321, 236}, {319, 244, 321, 252}, {308, 239, 316, 241}, {324, 239, 332, 241}}};
  // Between them, the centre and a square in each quarter.
  static constexpr std::array<PictureRegion, 5> kBetween{{{317, 237, 323, 243},
                                                          {309, 229, 315, 235},
                                                          {325, 229, 331, 235},
                                                          {309, 245, 315, 251},
                                                          {325, 245, 331, 251}}};
  auto const white = [&](PictureRegion const& units) { return shareOf(picture, inWindow(kGameWindow, units), kWhite); };
  return std::all_of(kBars.begin(), kBars.end(), [&](PictureRegion const& bar) { return white(bar) >= 0.75; }) &&
         std::all_of(kBetween.begin(), kBetween.end(), [&](PictureRegion const& gap) { return white(gap) <= 0.1; });
}

bool duelGaugesShown(ScreenPicture const& picture) {
  // The bar fills the gauge from below as far as the opponent's health goes;
  // the frame runs dark down both its sides.
  static constexpr PictureRegion kBar{614, 60, 618, 440};
  static constexpr std::array<PictureRegion, 2> kFrame{{{609, 60, 612, 440}, {620, 60, 622, 440}}};
  return shareOf(picture, inWindow(kGameWindow, kBar), SyntheticGame::kOpponentGaugeColour) >= 0.1 &&
         std::all_of(kFrame.begin(), kFrame.end(), [&](PictureRegion const& side) {
           return shareOf(picture, inWindow(kGameWindow, side), kBlack) >= 0.9;
         });
}

}  // namespace zalvern::testing
