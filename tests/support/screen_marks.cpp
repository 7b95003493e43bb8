#include "tests/support/screen_marks.h"

#include <algorithm>
#include <array>
#include <map>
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

}  // namespace

PictureRegion inWindow(PictureRegion const& window, PictureRegion const& units) {
  int const w = window.x1 - window.x0, h = window.y1 - window.y0;
  return {window.x0 + units.x0 * w / 640, window.y0 + units.y0 * h / 480, window.x0 + units.x1 * w / 640,
          window.y0 + units.y1 * h / 480};
}

int letterBlocks(ScreenPicture const& picture, PictureRegion const& r, uint32_t colour) {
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
      int const rows = before == standing.end() ? 1 : before->second + 1;
      row[span] = rows;
      if (rows >= kLetterRows) letters.insert(span);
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

bool saveMenuShown(ScreenPicture const& picture) {
  return letterBlocks(picture, kSaveMenuEntry, kSelectedEntry) >= kWordLetters;
}

bool slotPageShown(ScreenPicture const& picture) {
  return letterBlocks(picture, kNewSaveRow, kWhite) >= kWordLetters;
}

bool pauseMenuShown(ScreenPicture const& picture) {
  return letterBlocks(picture, kPauseEntries, kSelectedEntry) >= kWordLetters;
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
