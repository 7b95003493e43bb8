/*
 * Turns the HUD's small draw records into quads, bitmaps and text boxes of a draw list.
 * loadHudResources reads the pictures and names beforehand, and the drawings consult its flags, so
 * a gauge whose picture did not load still gets its frame and plain fills. Positions are given on
 * the 640 x 480 scale and pass through sx and sy; percent and frame come ready from Hud::setGauge.
 */
#include "game/ui/hud_drawing.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "formats/bitmap.h"
#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kBlack = 0;
constexpr uint32_t kLightGrey = 0xE0E0E0;
constexpr uint32_t kDarkBlue = 0x103080;
constexpr uint32_t kFrameFlags = 4;
constexpr int kFrameLayer = 2;
constexpr int kImageLayer = 3;
constexpr int kFillLayer = 4;
constexpr int kPanelFont = kFontComputer;
constexpr std::array<uint32_t, 6> kRowColours = {0xFF2ABA, 0x838EFF, 0xDFFF87, 0x65CFFF, 0xFF9547, 0x83FFD7};
// Counted from 0 among the nul-separated entries of "IAM/SNEAK": 26 to 31 are the stat names, 36
// to 40 the rank names.
constexpr int kStatNameEntry = 26;
constexpr int kRankNameEntry = 36;

void addRect(render::Ui2dList& list, int x0, int y0, int x1, int y1, uint32_t colour, uint32_t flags, int layer) {
  render::Ui2dQuad quad;
  quad.points = {render::Ui2dPoint{x0, y0, colour}, render::Ui2dPoint{x1, y0, colour}, render::Ui2dPoint{x1, y1, colour},
                 render::Ui2dPoint{x0, y1, colour}};
  quad.flags = flags;
  list.addQuad(quad, layer);
}

// The corners run left, top, right, bottom, so the outline does not cross itself.
void addDiamond(render::Ui2dList& list, int cx, int cy, int halfWidth, int halfHeight, uint32_t colour, uint32_t flags,
                int layer) {
  render::Ui2dQuad quad;
  quad.points = {render::Ui2dPoint{cx - halfWidth, cy, colour}, render::Ui2dPoint{cx, cy - halfHeight, colour},
                 render::Ui2dPoint{cx + halfWidth, cy, colour}, render::Ui2dPoint{cx, cy + halfHeight, colour}};
  quad.flags = flags;
  list.addQuad(quad, layer);
}

void addImage(render::Ui2dList& list, uint64_t bitmap, render::Ui2dBox source, render::Ui2dBox destination) {
  list.addBitmap(source, destination, bitmap, kImageLayer);
}

// With a null out the file is still read and decoded, but only the answer is kept.
bool readsAsBitmap(GameFiles const& files, std::string_view path, formats::Bitmap* out) {
  auto bytes = files.read(path);
  if (!bytes.ok()) return false;
  auto bitmap = formats::parseBitmap(bytes.value());
  if (!bitmap.ok()) return false;
  if (out != nullptr) *out = std::move(bitmap.value());
  return true;
}

// The views point into bytes, which must outlive them. Empty entries are kept, because callers
// find names by position: "A", nul, nul, "B" gives three entries, the middle one empty. A nul at
// the very end adds no further entry.
std::vector<std::string_view> splitAtNul(std::vector<uint8_t> const& bytes) {
  std::vector<std::string_view> entries;
  std::string_view all(reinterpret_cast<char const*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    entries.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace

void HudViewport::drawGaugeFrame(HudGaugeDraw const& g, HudResources const& resources, render::Ui2dList& list) const {
  bool left = g.side == 0;
  int c = left ? sx(24) : width - sx(24);
  int top = sy(22);
  int bottom = sy(458);
  addDiamond(list, c, top, sx(17), sy(17), kBlack, kFrameFlags, kFrameLayer);
  addDiamond(list, c, bottom, sx(17), sy(17), kBlack, kFrameFlags, kFrameLayer);
  addRect(list, c - sx(7), top, c + sx(7), bottom, kBlack, kFrameFlags, kFrameLayer);
  int x0 = c - sx(3);
  int x1 = c + sx(3);
  if (left ? resources.leftGaugeLoaded : resources.rightGaugeLoaded) {
    int w = resources.width;
    int e = resources.height;
    // Splits the picture's height where the gauge level lies: at 75 percent a picture 200 high
    // gives 50, so rows 0 to 50 serve the empty part and 50 to 200 the filled part.
    int a = static_cast<int>(int64_t(e) * (100 - g.percent) / 100);
    uint64_t bitmap = left ? kLeftGaugeBitmap : kRightGaugeBitmap;
    // The empty part takes a fixed strip at the picture's edge, while the filled part's strip
    // moves with frame; the right gauge counts both from the right edge, mirroring the left.
    render::Ui2dBox emptySource = left ? render::Ui2dBox{0, 0, 3, a} : render::Ui2dBox{w - 3, 0, w, a};
    // The offsets of sy(3) let a part vanish at its limit: at 100 percent levelY equals top and
    // this box has no height, and at 0 percent levelY equals bottom and the filled box has none.
    addImage(list, bitmap, emptySource, {x0, top + sy(3), x1, g.levelY + sy(3)});
    render::Ui2dBox filledSource =
        left ? render::Ui2dBox{g.frame, a, g.frame + 3, e} : render::Ui2dBox{w - g.frame - 3, a, w - g.frame, e};
    addImage(list, bitmap, filledSource, {x0, g.levelY - sy(3), x1, bottom - sy(3)});
  }
  addRect(list, x0, top + sy(3), x1, g.levelY, kLightGrey, 2, kFillLayer);
}

void HudViewport::drawLevelBar(HudLevelBarDraw const& b, HudResources const& resources, render::Ui2dList& list) const {
  int x0 = sx(100);
  int x1 = sx(540);
  int m = sy(24);
  addDiamond(list, x0, m, sx(17), sy(17), kBlack, kFrameFlags, kFrameLayer);
  addDiamond(list, x1, m, sx(17), sy(17), kBlack, kFrameFlags, kFrameLayer);
  addRect(list, x0, m - sy(7), x1, m + sy(7), kBlack, kFrameFlags, kFrameLayer);
  // The border between filled and empty: at width 640, 50 percent gives 100 + 440 * 50 / 100 =
  // 320, with the filled part to its left.
  int xs = static_cast<int>(x0 + int64_t(x1 - x0) * b.percent / 100);
  int top = m - sy(3);
  int bottom = m + sy(3);
  if (resources.levelBarLoaded) {
    int w = resources.width;
    addImage(list, kLevelBarBitmap, {static_cast<int>(int64_t(b.percent) * w / 100), 0, w, 3}, {xs, top, x1, bottom});
    addImage(list, kLevelBarBitmap, {0, b.frame, static_cast<int>(int64_t(w) * b.percent / 100), b.frame + 3},
             {x0, top, xs, bottom});
  }
  addRect(list, xs, top, x1, bottom, kLightGrey, 2, kFillLayer);
  addRect(list, x0, top, xs, bottom, kDarkBlue, 1, kFillLayer);
}

void HudViewport::drawStatsPanel(HudStatsPanelDraw const& p, HudResources const& resources, render::Ui2dList& list,
                                 TextContext const& ctx) const {
  int u = sy(4);
  int barLeft = sx(70);
  int barRight = sx(170);
  for (int i = 0; i < 6; ++i) {
    int y = sy(348 + 20 * i);
    TextBox box;
    TextStyle style;
    style.font = kPanelFont;
    if (i == 1) {
      // A rank outside 0 to 4 falls back to 0, which keeps the index within the five rank names.
      int rank = p.rank >= 0 && p.rank <= 4 ? p.rank : 0;
      style.flags = kTextFont | kTextLeft;
      drawTextBox(box, ctx, barLeft, y - 2 * u, sx(510), y + 6 * u, resources.rankNames[std::size_t(rank)], &style);
    } else {
      int v = p.stats[std::size_t(i)];
      addRect(list, barLeft, y - u, barRight, y + u, kBlack, kFrameFlags, kFrameLayer);
      // Stats run to 200 here, not 100: at width 640 a stat of 150 ends its bar at 70 + 100 * 150
      // / 200 = 145.
      int e = static_cast<int>(barLeft + int64_t(barRight - barLeft) * v / 200);
      int h = resources.height;
      uint64_t bitmap = resources.levelBarLoaded ? kLevelBarBitmap : 0;
      addImage(list, bitmap, {static_cast<int>(int64_t(200 - v) * h / 200), p.frame, h, p.frame + 3},
               {barLeft, y - sy(2), e, y + sy(2)});
      addRect(list, barLeft, y - sy(2), e, y + sy(2), kRowColours[std::size_t(i)], 1, kImageLayer);
    }
    // Set again for both kinds of row, since the rank row has just used the same style aligned
    // left.
    style.flags = kTextFont | kTextRight;
    drawTextBox(box, ctx, barLeft - 2 * sx(12), y - 2 * u, barLeft - sx(4), y + 6 * u,
                resources.statNames[std::size_t(i)], &style);
  }
}

void HudParticle::draw(render::Ui2dList& list) const { addDiamond(list, x, y, 2, 2, colour, 4, 5); }

void drawCenterCross(int width, int height, int layer, render::Ui2dList& list) {
  constexpr uint32_t kWhite = 0xFFFFFF;
  // Pixel offsets from the centre, not scaled with the screen: each bar is 2 wide and runs from 4
  // to 12 pixels out, leaving the middle open. On a 1280 x 720 screen the first bar covers y 364
  // to 372.
  constexpr std::array<std::array<std::array<int, 2>, 4>, 4> kBars = {{
      {{{-1, 12}, {1, 12}, {1, 4}, {-1, 4}}},
      {{{12, -1}, {12, 1}, {4, 1}, {4, -1}}},
      {{{-12, -1}, {-12, 1}, {-4, 1}, {-4, -1}}},
      {{{-1, -12}, {1, -12}, {1, -4}, {-1, -4}}},
  }};
  int cx = width / 2;
  int cy = height / 2;
  for (auto const& bar : kBars) {
    render::Ui2dQuad quad;
    for (std::size_t k = 0; k < 4; ++k) quad.points[k] = {cx + bar[k][0], cy + bar[k][1], kWhite};
    quad.flags = 8;
    list.addQuad(quad, layer);
  }
}

HudResources loadHudResources(GameFiles const& files) {
  HudResources resources;
  formats::Bitmap gauge;
  if (readsAsBitmap(files, "Images/jauge1.bmp", &gauge)) {
    // Only this picture's size is kept, and the drawings use it for the other two pictures as
    // well; it stays 0 when this one fails to load.
    resources.width = gauge.width;
    resources.height = gauge.height;
    resources.leftGaugeLoaded = 1;
  }
  resources.rightGaugeLoaded = readsAsBitmap(files, "Images/jauge2.bmp", nullptr) ? 1 : 0;
  resources.levelBarLoaded = readsAsBitmap(files, "Images/jaugeg.bmp", nullptr) ? 1 : 0;
  auto sneak = files.read("IAM/SNEAK");
  if (sneak.ok()) {
    auto entries = splitAtNul(sneak.value());
    for (std::size_t i = 0; i < resources.statNames.size(); ++i) {
      std::size_t entry = kStatNameEntry + i;
      if (entry >= entries.size()) break;
      for (char c : entries[entry]) {
        // Drops everything but capital letters, so "Ab CD" becomes "ACD"; the rank names below are
        // taken whole.
        if (c >= 'A' && c <= 'Z') resources.statNames[i].push_back(c);
      }
    }
    for (std::size_t j = 0; j < resources.rankNames.size(); ++j) {
      std::size_t entry = kRankNameEntry + j;
      // Copied into a string, because the entries view the file's bytes, which go when this block
      // ends.
      if (entry < entries.size()) resources.rankNames[j] = std::string(entries[entry]);
    }
  }
  return resources;
}

std::string gaugeNumberText(bool multiply, float a, float b) {
  double n = multiply ? double(a) * double(b) : double(a) + 100.0 * double(b);
  // Converting a double outside the range of int64_t is undefined, so infinities, NaN and sizes
  // from 9.2e18 up count as 0. Otherwise the fraction is cut off: 23 and 7 give 723 as a sum and
  // 161 as a product, and a result of 125000 shows as 25000.
  int64_t whole = std::isfinite(n) && std::fabs(n) < 9.2e18 ? static_cast<int64_t>(n) : 0;
  return "{C}{M}{I255255255}" + std::to_string(whole % 100000);
}

std::string numberTextOrEmpty(int n) { return n == -1 ? std::string() : std::to_string(n); }

std::string centeredNumberText(int n) { return "{C}" + std::to_string(n); }

}  // namespace zalvern::game
