/*
 * Loads the bitmap fonts into sources_ and derives fonts_ from them, the set that lookups and text
 * measuring use. Changing the scale, the rune switch or an override while the switch is on leads
 * to rebuild, which starts again from sources_, so scaling errors never accumulate. Each rebuilt
 * font is either a plain copy or the output of scaleFont, which draws every glyph from the vector
 * font or resamples its bitmap. Both vectors keep the table's order, which keeps the fallback font
 * in front.
 */
#include "game/ui/font_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/fnt_font.h"
#include "game/ui/vector_font.h"

namespace zalvern::game {
namespace {

struct FontRow {
  char id;
  char const* name;
  int16_t letterSpacing;
  int16_t spaceAdvance;
  int16_t height;
};

// The load order; the first row is the fallback font.
constexpr std::array<FontRow, FontSet::kFontCount> kFontTable = {{
    {'I', "MENUINTR", 2, 15, 36},
    {'M', "MENUSAVE", 1, 8, 17},
    {'D', "DIALOGUE", 1, 6, 17},
    {'R', "DIALSELE", -1, 6, 17},
    {'P', "PARCHEMI", 1, 6, 17},
    {'C', "COMPUTER", 0, 6, 14},
    {'S', "SNEAK", 1, 6, 20},
    {'J', "JOURNAL", 1, 6, 17},
    {'V', "VOIXOFF", 1, 6, 23},
    {'1', "GENERIC1", 2, 6, 12},
    {'2', "GENERIC2", 3, 6, 18},
    {'3', "GENERIC3", 3, 6, 24},
    {'L', "SMALL", 0, 6, 12},
}};

// A scaled font's pixels begin with this many zero bytes, so that no glyph lands at offset 0, the
// value that means the byte has no glyph.
constexpr std::size_t kScaledStoreStart = 2048;

// `source` names the font in a failure: its name, or its file.
Result<FontSet::Font> parseFont(FontRow const& row, std::vector<uint8_t> const& bytes, std::string const& source) {
  auto parsed = formats::parseFntFont(bytes);
  if (!parsed.ok()) return Failure{"Fonts: " + source + ": " + parsed.error()};
  FontSet::Font font;
  font.id = row.id;
  font.name = row.name;
  font.letterSpacing = row.letterSpacing;
  font.spaceAdvance = row.spaceAdvance;
  font.height = row.height;
  for (std::size_t i = 0; i < 256; ++i) {
    auto const& glyph = parsed.value().glyphs[i];
    font.glyphs[i] = {static_cast<int32_t>(glyph.pixelOffset), glyph.second, glyph.width, glyph.height};
  }
  // The parser's bytes are taken over unchanged, so the glyph offsets copied above index them
  // directly.
  font.pixels = std::move(parsed.value().bytes);
  return font;
}

// Halves round away from zero: at scale 1.5 a spacing of -1 becomes -2 and an advance of 15
// becomes 23.
int16_t scaled(double s, int16_t value) { return static_cast<int16_t>(std::lround(s * value)); }

// The view points into the font's own pixels and is valid only while they stay unchanged.
std::span<uint8_t const> glyphPixels(FontSet::Font const& font, FontSet::Glyph const& glyph) {
  return std::span<uint8_t const>(font.pixels).subspan(std::size_t(glyph.pixelOffset),
                                                        std::size_t(glyph.width) * std::size_t(glyph.height));
}

}  // namespace

Result<FontSet> FontSet::fromFiles(std::span<std::vector<uint8_t> const> files) {
  FontSet set;
  for (std::size_t i = 0; i < kFontTable.size(); ++i) {
    // A row without a matching entry in `files` is parsed as empty bytes.
    auto font = parseFont(kFontTable[i], i < files.size() ? files[i] : std::vector<uint8_t>{}, kFontTable[i].name);
    if (!font.ok()) return failureOf(font);
    set.add(std::move(font).value(), kFontTable[i].name);
  }
  // At scale 1.0 with the rune switch off the active fonts equal the sources, so no rebuild is
  // needed.
  set.fonts_ = set.sources_;
  return set;
}

// A font without glyphs is still stored, which keeps positions in line with the table.
void FontSet::add(Font font, std::string const& source) {
  bool const glyphless = std::ranges::all_of(font.glyphs, [](Glyph const& glyph) { return glyph.pixelOffset == 0; });
  if (glyphless) warnings_.push_back("Fonts: " + source + ": no glyphs");
  sources_.push_back(std::move(font));
}

Result<FontSet> FontSet::load(GameFiles const& files) {
  FontSet set;
  for (auto const& row : kFontTable) {
    std::string const path = std::string("FONTS/") + row.name + ".FNT";
    auto bytes = files.read(path);
    if (!bytes.ok()) return failureOf(bytes);
    auto font = parseFont(row, bytes.value(), path);
    if (!font.ok()) return failureOf(font);
    set.add(std::move(font).value(), path);
  }
  set.fonts_ = set.sources_;
  return set;
}

// The cast makes the comparison independent of whether plain char is signed. The fallback needs a
// non-empty set, which a successful load or fromFiles provides.
FontSet::Font const& FontSet::font(int id) const {
  for (auto const& font : fonts_) {
    if (static_cast<signed char>(font.id) == id) return font;
  }
  return fonts_.front();
}

// Widths come from the active font and are already scaled. In the unscaled 'J' font a byte without
// glyph advances 1 + 6 = 7.
int FontSet::advance(unsigned char c, int fontId) const {
  Font const& f = font(fontId);
  Glyph const& glyph = f.glyphs[c];
  return f.letterSpacing + (glyph.pixelOffset != 0 ? glyph.width : f.spaceAdvance);
}

int FontSet::textWidth(std::string_view text, int fontId) const {
  int width = 0;
  for (char c : text) {
    if (c == '\0') break;
    // The unsigned cast lets bytes above 127 index the upper half of the glyph table instead of
    // going negative.
    width += advance(static_cast<unsigned char>(c), fontId);
  }
  return width;
}

void FontSet::setScale(double scale) {
  // Written as a negation so that NaN also becomes 1.0.
  if (!(scale >= 1.0)) scale = 1.0;
  if (scale == scale_) return;
  scale_ = scale;
  rebuild();
}

void FontSet::setVectorRuneFont(bool on) {
  if (on == vectorRuneFont_) return;
  vectorRuneFont_ = on;
  rebuild();
}

// Finds how many bitmap pixels one font unit covers by a least-squares line through the glyph
// widths and heights. Samples (100, 10) and (200, 20) give 1000 / 10000 = 0.1. Measuring sources_
// rather than fonts_ keeps the result independent of the current scale.
void FontSet::setVectorFont(int fontId, std::shared_ptr<VectorFont> vectorFont) {
  // The old entry goes first, so a font id has at most one override, and none if the fit below
  // fails.
  std::erase_if(overrides_, [fontId](VectorOverride const& o) { return o.fontId == fontId; });
  if (vectorFont) {
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    auto sample = [&](double x, double y) {
      n += 1;
      sumX += x;
      sumY += y;
      sumXX += x * x;
      sumXY += x * y;
    };
    for (auto const& source : sources_) {
      if (static_cast<signed char>(source.id) != fontId) continue;
      for (int c = 0; c < 256; ++c) {
        Glyph const& glyph = source.glyphs[std::size_t(c)];
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (glyph.pixelOffset == 0 || !vectorFont->glyphBox(static_cast<unsigned char>(c), &x0, &y0, &x1, &y1)) {
          continue;
        }
        sample(double(x1 - x0), double(glyph.width));
        sample(double(y1 - y0), double(glyph.height));
      }
    }
    double denominator = n * sumXX - sumX * sumX;
    // Fewer than two samples, or samples of one identical size, define no slope; 0 then keeps the
    // override from being registered.
    double slope = (n >= 2 && denominator > 0) ? (n * sumXY - sumX * sumY) / denominator : 0.0;
    if (slope > 0) overrides_.push_back({fontId, std::move(vectorFont), slope});
  }
  if (vectorRuneFont_) rebuild();
}

// Clearing fonts_ ends the life of every reference that font() handed out, so callers must look
// their fonts up again.
void FontSet::rebuild() {
  fonts_.clear();
  fonts_.reserve(sources_.size());
  for (auto const& source : sources_) {
    VectorOverride const* match = nullptr;
    if (vectorRuneFont_) {
      for (auto const& o : overrides_) {
        if (o.fontId == static_cast<signed char>(source.id)) {
          match = &o;
          break;
        }
      }
    }
    // An override sends a font through scaleFont even at scale 1.0, since its glyphs have to be
    // drawn anew.
    if (scale_ != 1.0 || match != nullptr) {
      fonts_.push_back(scaleFont(source, scale_, match ? match->font.get() : nullptr, match ? match->pixelsPerUnit : 0.0));
    } else {
      fonts_.push_back(source);
    }
  }
}

double fontScaleFor(int width, int height) {
  if (width <= 0 || height <= 0) return 1.0;
  double fit = std::min(double(height) / 480.0, double(width) / 640.0);
  // Rounds to the nearest eighth, which can exceed the exact fit: 1366 x 768 fits 1.6 times, 12.8
  // eighths become 13, and the scale is 1.625.
  return std::max(1.0, std::round(fit * 8.0) / 8.0);
}

FontSet::Font scaleFont(FontSet::Font const& source, double s, VectorFont const* vectorFont, double pixelsPerUnit) {
  FontSet::Font font;
  font.id = source.id;
  font.name = source.name;
  font.letterSpacing = scaled(s, source.letterSpacing);
  font.spaceAdvance = scaled(s, source.spaceAdvance);
  font.height = scaled(s, source.height);
  font.pixels.assign(kScaledStoreStart, 0);
  std::vector<uint8_t> cell;
  for (std::size_t c = 0; c < 256; ++c) {
    FontSet::Glyph const& glyph = source.glyphs[c];
    if (glyph.pixelOffset == 0) continue;
    // The cell size follows the bitmap glyph even when the vector font draws it, so text measures
    // the same with either.
    int width = std::max<int>(1, std::lround(s * glyph.width));
    int height = std::max<int>(1, std::lround(s * glyph.height));
    // The current end of the store is the glyph's offset, so this must come before the cell is
    // appended.
    font.glyphs[c] = {static_cast<int32_t>(font.pixels.size()), scaled(s, glyph.baseline), static_cast<int16_t>(width),
                      static_cast<int16_t>(height)};
    bool drawn = vectorFont != nullptr &&
                 vectorFont->rasterize(static_cast<unsigned char>(c), s * pixelsPerUnit, width, height, cell);
    // Also covers single characters that the vector font fails to draw, so one font can mix both
    // kinds of glyph.
    if (!drawn) cell = resampleGlyph(glyphPixels(source, glyph), glyph.width, glyph.height, width, height);
    font.pixels.insert(font.pixels.end(), cell.begin(), cell.end());
  }
  return font;
}

std::vector<uint8_t> resampleGlyph(std::span<uint8_t const> pixels, int width, int height, int newWidth,
                                   int newHeight) {
  std::vector<uint8_t> out(std::size_t(newWidth) * std::size_t(newHeight));
  auto sample = [&](int y, int x) -> double {
    y = std::clamp(y, 0, height - 1);
    x = std::clamp(x, 0, width - 1);
    // Capping before the blend keeps the result within 31 too, as a weighted mean cannot exceed
    // its inputs.
    return std::min<int>(pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)], 31);
  };
  for (int i = 0; i < newHeight; ++i) {
    double sy = (i + 0.5) * height / newHeight - 0.5;
    // Positions at the edge can be negative, so floor is needed to keep the fraction between 0 and
    // 1. Widening 2 pixels to 4 puts column 0 at -0.25, which clamps to the edge pixel, and column
    // 1 at 0.25, which takes 75% of pixel 0 and 25% of pixel 1.
    double y0 = std::floor(sy);
    double fy = sy - y0;
    for (int j = 0; j < newWidth; ++j) {
      double sx = (j + 0.5) * width / newWidth - 0.5;
      double x0 = std::floor(sx);
      double fx = sx - x0;
      int yi = int(y0), xi = int(x0);
      double p00 = sample(yi, xi), p01 = sample(yi, xi + 1);
      double p10 = sample(yi + 1, xi), p11 = sample(yi + 1, xi + 1);
      double v = (p00 * (1 - fx) + p01 * fx) * (1 - fy) + (p10 * (1 - fx) + p11 * fx) * fy;
      out[std::size_t(i) * std::size_t(newWidth) + std::size_t(j)] = static_cast<uint8_t>(std::lround(v));
    }
  }
  return out;
}

}  // namespace zalvern::game
