#pragma once
// Text layout and markup: every text of the 2D screens, the HUD, the message
// lines and the dialogue menus is laid out by drawTextBox from a marked-up
// byte string (Windows-1252, one glyph per byte) into a box on the logical
// screen. Lines break at spaces; braces hold commands for colour, font,
// alignment, placement and highlight; brackets mark sections that one style
// may draw differently. The glyphs are written into the frame's 32-bit screen
// image, and each drawn run of one colour and font is listed as a TextRun, so
// that the session can blit just those rectangles into the 2D draw list. A
// caller may measure only; the height of the text is returned in every case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bitmap.h"
#include "game/ui/font_set.h"

namespace zalvern::game {

// The frame's full-screen image; pixels are RGBA bytes in memory order
// (red in the low byte), rows from the top. The layout writes only opaque
// values and zero. It is a bitmap, so the UI renderer uploads it as it is.
using ScreenImage = formats::Bitmap;

struct TextRun {
  int x = 0;  // pen position where the run starts, after scrolling
  int y = 0;  // top of its line
  std::string text;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  int font = 0;
  int layer = 0;  // the 2D draw list layer that receives the run
  // The clipped rectangle of the run's glyphs, end exclusive; meaningful
  // only when visible.
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool visible = false;
  uint8_t group = 0;  // 0 from the layout; callers may mark their runs
  // Set once the run's screen-image command is in the 2D draw list, so that a
  // later blit of the whole run list skips it.
  bool blitted = false;
};

// One character of a line being laid out; the first of a segment and the one
// after a style command carry the style.
struct TextCell {
  uint8_t byte = 0;
  bool styled = false;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  int font = 0;
};

struct TextContext {
  FontSet const* fonts = nullptr;  // null: every text lays out to nothing
  int width = 640;
  int height = 480;
  bool clipSlack = false;  // a clip rectangle reaches two rows below its bottom
  int highlight = 0;       // non-zero: text inside a {B} toggle is red
  ScreenImage* image = nullptr;
  std::vector<TextRun>* runs = nullptr;
  // Strings whose memory the texts of new runs take, last first (a caller
  // that drops its runs again and again recycles their texts here).
  std::vector<std::string>* spareTexts = nullptr;
  // Working storage of the layout, kept between calls so that laying out
  // allocates nothing but the runs' strings.
  mutable std::vector<TextCell> cells;
  mutable std::string runBytes;
};

// Style flags of drawTextBox.
inline constexpr uint32_t kTextColour = 0x1;
inline constexpr uint32_t kTextLeft = 0x2;
inline constexpr uint32_t kTextRight = 0x4;
inline constexpr uint32_t kTextCentred = 0x8;
inline constexpr uint32_t kTextLeftLike = 0x10;
inline constexpr uint32_t kTextFont = 0x20;
inline constexpr uint32_t kTextMeasure = 0x40;
inline constexpr uint32_t kTextScroll = 0x80;
inline constexpr uint32_t kTextAlternate = 0x200;
inline constexpr uint32_t kTextTop = 0x400;
inline constexpr uint32_t kTextBottom = 0x800;
inline constexpr uint32_t kTextMiddle = 0x1000;
inline constexpr uint32_t kTextValue = 0x2000;
inline constexpr uint32_t kTextHighlight = 0x4000;
inline constexpr uint32_t kTextLayer = 0x8000;
inline constexpr uint32_t kTextRaw = 0x10000;

// A caller's overrides; each field is read only when its flag is set.
struct TextStyle {
  uint32_t flags = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  int font = 0;
  int scrollX = 0;
  int scrollY = 0;
  int value = 0;
  int layer = 0;
  int selected = 0;  // the bracketed section drawn in the alternate style
  uint8_t altRed = 0;
  uint8_t altGreen = 0;
  uint8_t altBlue = 0;
  int altFont = 0;
  int altFlags = 0;
  int altValue = 0;
};

// The working record of one call.
struct TextBox {
  uint8_t red = 255, green = 255, blue = 255;
  uint8_t altRed = 255, altGreen = 255, altBlue = 255;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int font = kFontJournal;
  int altFont = kFontJournal;
  int flags = kTextLeft;
  int altFlags = kTextLeft;
  int layer = 11;
  int scrollX = 0;
  int scrollY = 0;
  int selected = -1;
  int value = 0;
  int altValue = 0;
};

struct ClipRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct RunResult {
  int penX = 0;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool visible = false;
};

// Lays out (and draws, unless measuring) the text in the box; the height of
// the laid-out text, 0 when nothing was laid out.
int drawTextBox(TextBox& box, TextContext const& ctx, int left, int top, int right, int bottom, std::string_view text,
                TextStyle const* style);

// Draws one run of glyphs with its pen at x and its line top at y, clipped to
// the window of `clip` (or the whole context), into `image` (may be null).
RunResult drawGlyphRun(FontSet const& fonts, TextContext const& ctx, ScreenImage* image, int x, int y,
                       std::string_view run, uint8_t red, uint8_t green, uint8_t blue, int font,
                       std::optional<ClipRect> clip);

// The n-th top-level bracketed section of the text; "{TEXT ERROR!}" before
// the scanned bytes when the section is missing or malformed.
std::string textSection(int n, char const* text);
// The same of a text that ends at the first NUL or the end of the view,
// written into `out`.
void textSection(int n, std::string_view text, std::string& out);

}  // namespace zalvern::game
