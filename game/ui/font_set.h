#pragma once
// FontSet: the thirteen bitmap fonts of the 2D screens, read from the game's
// FNT files, and the glyph sets the text layout draws with. Each font is kept
// twice: the source as loaded, and the active copy rebuilt at the current UI
// scale, where some fonts may take their glyph shapes from the TrueType rune
// font. Metrics come from a fixed table, not from the files. Glyph bitmaps are
// scaled once per change of scale, rune switch or override, never per draw.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/game_files.h"
#include "formats/result.h"

namespace zalvern::game {

class VectorFont;

// The font ids of the table, one character each.
inline constexpr int kFontMenuIntro = 'I';
inline constexpr int kFontSneak = 'S';
inline constexpr int kFontComputer = 'C';
inline constexpr int kFontDialogue = 'D';
inline constexpr int kFontJournal = 'J';  // the default text font
inline constexpr int kFontVoiceOff = 'V';
inline constexpr int kFontSmall = 'L';  // every text of a screen smaller than 640 x 480

class FontSet {
 public:
  struct Glyph {
    int32_t pixelOffset = 0;  // into the font's pixels; 0: the byte has no glyph
    int16_t baseline = 0;     // bottom edge relative to the baseline, down positive
    int16_t width = 0;
    int16_t height = 0;
  };

  struct Font {
    char id = 0;
    char const* name = "";
    int16_t letterSpacing = 0;
    int16_t spaceAdvance = 0;
    int16_t height = 0;  // top of a line to its baseline; the unit of line pitch
    std::array<Glyph, 256> glyphs{};
    std::vector<uint8_t> pixels;  // levels 0..31, width x height per glyph, rows from the top
  };

  struct VectorOverride {
    int fontId = 0;
    std::shared_ptr<VectorFont> font;
    double pixelsPerUnit = 0.0;  // bitmap pixels per font unit
  };

  static constexpr int kFontCount = 13;

  // Reads "FONTS/" + name + ".FNT" for each font in table order. A read
  // failure is returned unchanged; a parse failure as "Fonts: " + the file's
  // path + ": " + the reader's message. The first failure ends the load. A
  // font that reads but holds no glyph at all (a zero-filled file) loads, and
  // its texts draw as blanks: one of the set's warnings names its file.
  static Result<FontSet> load(GameFiles const& files);
  // The set from fonts already read, in table order (one file's bytes per
  // row); a parse failure names the font instead of its file.
  static Result<FontSet> fromFiles(std::span<std::vector<uint8_t> const> files);

  // The first active font of that id, else the first font (MENUINTR). Invalid
  // after a rebuild.
  Font const& font(int id) const;
  // Letter spacing + glyph width, or + space advance for a byte without glyph.
  int advance(unsigned char c, int fontId) const;
  // The advances of the bytes up to the first NUL.
  int textWidth(std::string_view text, int fontId) const;

  // Raised to 1.0 when below; rebuilds only when it changes.
  void setScale(double scale);
  void setVectorRuneFont(bool on);
  // Fits the rune font to the bitmap glyphs of that font id and registers it
  // (an empty font only removes the override); rebuilds while the switch is on.
  void setVectorFont(int fontId, std::shared_ptr<VectorFont> font);
  void rebuild();

  double scale() const { return scale_; }
  bool vectorRuneFont() const { return vectorRuneFont_; }
  std::vector<Font> const& sources() const { return sources_; }
  std::vector<Font> const& fonts() const { return fonts_; }
  std::vector<VectorOverride> const& overrides() const { return overrides_; }
  // "Fonts: " + the file (or the font's name) + ": no glyphs", for each font
  // without a glyph, in table order.
  std::vector<std::string> const& warnings() const { return warnings_; }

 private:
  void add(Font font, std::string const& source);

  std::vector<Font> sources_;
  std::vector<std::string> warnings_;
  std::vector<Font> fonts_;
  double scale_ = 1.0;
  std::vector<VectorOverride> overrides_;
  bool vectorRuneFont_ = false;
};

// The UI scale of a logical screen: round(min(height / 480, width / 640) x 8)
// / 8, at least 1.0; 1.0 for an empty size.
double fontScaleFor(int width, int height);

// A copy of `source` at scale s; glyphs from the vector font where it has them.
FontSet::Font scaleFont(FontSet::Font const& source, double s, VectorFont const* vectorFont, double pixelsPerUnit);

// Bilinear resampling of width x height levels (capped at 31) to
// newWidth x newHeight, pixel centres aligned.
std::vector<uint8_t> resampleGlyph(std::span<uint8_t const> pixels, int width, int height, int newWidth,
                                   int newHeight);

}  // namespace zalvern::game
