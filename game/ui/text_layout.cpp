/*
 * Turns a marked-up byte string into lines of glyphs inside a box, draws them into the screen
 * image and returns the height used. drawTextBox fills the TextBox from the caller's style and
 * hands it to a Layout, whose run() walks the bytes and steps back to the last space when a line
 * overflows. Characters collect as cells in the context's buffer until a line ends or the
 * alignment changes; the cells are then cut into runs of one style for drawGlyphRun. The TextBox
 * is both input and live state, since commands in the text alter it. textSection works apart from
 * this and cuts one bracketed section out of a text.
 */
#include "game/ui/text_layout.h"

#include <algorithm>
#include <array>

namespace zalvern::game {
namespace {

constexpr int kAlignmentMask = 0x1e;
constexpr int kVerticalMask = 0x1c00;
// A change in these bits ends the current segment. Highlight is left out because it only starts a
// new run within one.
constexpr int kCompareMask = kAlignmentMask | kVerticalMask;
constexpr std::size_t kInitialCells = 1024;
constexpr std::size_t kCellGrowth = 256;

bool isSmall(TextContext const& ctx) { return ctx.width < 640 || ctx.height < 480; }

// The markup state a wrapped line resumes from: the bytes after its last
// space are read again, so whatever they toggled or counted is undone first.
struct MarkupState {
  // Flags as the markup last set them. box_.flags keeps those of the segment being collected until
  // endSegment copies these over.
  int running = 0;
  uint8_t red = 0, green = 0, blue = 0;
  int font = 0;
  int value = 0;
  // Index of the last '[' read, counted from 0; -1 before the first.
  int section = -1;
  uint8_t savedRed = 0, savedGreen = 0, savedBlue = 0;
  int savedFont = 0;
  int savedFlags = 0;
  int savedValue = 0;
};

// One pass over one text. The cells live in the context, so a context can serve only one layout at
// a time, and the box, context and text must outlive the object.
class Layout {
 public:
  Layout(TextBox& box, TextContext const& ctx, std::string_view text, bool measure, bool raw)
      : box_(box), ctx_(ctx), fonts_(*ctx.fonts), text_(text), measure_(measure), raw_(raw),
        boxWidth_(box.right - box.left) {
    if (ctx_.cells.size() < kInitialCells) ctx_.cells.resize(kInitialCells);
  }

  int run() {
    markup_.running = box_.flags;
    lineLeft_ = box_.left;
    int height = fontHeight();
    // This places the first line only; later lines run down from it. With a box from 0 to 100 and
    // a font height of 20, bottom starts at 80 and middle at 40.
    if (box_.flags & kTextBottom) lineY_ = box_.bottom - height;
    else if (box_.flags & kTextMiddle) lineY_ = box_.top + (box_.bottom - box_.top - height) / 2;
    else lineY_ = box_.top;
    maxY_ = box_.top;

    std::size_t i = 0;
    for (;;) {
      uint8_t c = at(i);
      std::size_t next = i + 1;
      bool compare = true;
      if (!raw_ && (c == '{' || c == '}' || c == '[' || c == ']')) {
        structural(c);
      } else if (inBraces_ && !raw_) {
        if (c == 0) {
          if (flagsDiffer()) endSegment(false, false);
          break;
        }
        compare = command(c, i, next);
      } else {
        Ending ending = character(c, i);
        if (ending != Ending::None) {
          bool atSpace = ending == Ending::AtSpace;
          // After a break at a space, reading goes back to the byte behind that space, so the
          // overflowing word is laid out again on the next line. Otherwise the byte that ended the
          // line is dropped.
          std::size_t resume = atSpace ? breakPosition_ : i;
          endSegment(true, atSpace);
          // Zero here means that the text has ended, or that the space broken at was its last
          // byte.
          if (at(resume) == 0) break;
          i = atSpace ? resume : next;
          continue;
        }
      }
      // Most alignment commands skip this check, so the segment ends at the closing brace: in
      // "ab{C}cd", "ab" is drawn with the old alignment and "cd" starts a centred segment on the
      // same line.
      if (compare && flagsDiffer()) endSegment(false, false);
      i = next;
    }
    return maxY_ - box_.top;
  }

 private:
  enum class Ending { None, LineBreak, AtSpace };

  uint8_t at(std::size_t i) const { return i < text_.size() ? static_cast<uint8_t>(text_[i]) : 0; }
  int fontHeight() const { return fonts_.font(box_.font).height; }
  bool flagsDiffer() const { return ((markup_.running ^ box_.flags) & kCompareMask) != 0; }

  void structural(uint8_t c) {
    switch (c) {
      case '{':
        inBraces_ = true;
        break;
      case '}':
        inBraces_ = false;
        break;
      case '[':
        // Counting starts at -1, so the first section is 0 and the default selection of -1 matches
        // no opening bracket.
        ++markup_.section;
        if (markup_.section == box_.selected) {
          markup_.savedRed = box_.red;
          markup_.savedGreen = box_.green;
          markup_.savedBlue = box_.blue;
          markup_.savedFont = box_.font;
          markup_.savedFlags = markup_.running;
          markup_.savedValue = box_.value;
          box_.red = box_.altRed;
          box_.green = box_.altGreen;
          box_.blue = box_.altBlue;
          box_.font = box_.altFont;
          // Only the alignment bits are exchanged; highlight and vertical placement carry on
          // through the section.
          markup_.running = (markup_.running & ~kAlignmentMask) | (box_.altFlags & kAlignmentMask);
          box_.value = box_.altValue;
        }
        break;
      default:  // ']'
        if (markup_.section == box_.selected) {
          box_.red = markup_.savedRed;
          box_.green = markup_.savedGreen;
          box_.blue = markup_.savedBlue;
          box_.font = markup_.savedFont;
          markup_.running = markup_.savedFlags;
          box_.value = markup_.savedValue;
        }
        break;
    }
  }

  // Reads exactly three bytes as a decimal number and keeps the low 8 bits: "128" gives 128, "300"
  // gives 44.
  int digits(std::size_t from) const {
    int v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v * 10 + (int(at(from + k)) - '0');
    return v & 0xFF;
  }

  void setAlignment(int bit) { markup_.running = (markup_.running & ~kAlignmentMask) | bit; }
  void setVertical(int bit) { markup_.running = (markup_.running & ~kVerticalMask) | bit; }

  // One command inside braces; whether the flags are compared after it.
  bool command(uint8_t c, std::size_t i, std::size_t& next) {
    switch (c) {
      case 'B':
        // A toggle, so in a text whose style starts highlighted the first B switches the highlight
        // off.
        markup_.running ^= kTextHighlight;
        dirty_ = true;
        return false;
      case 'C':
        setAlignment(kTextCentred);
        return false;
      case 'D':
        setAlignment(kTextRight);
        return false;
      case 'G':
        setAlignment(kTextLeft);
        return false;
      case 'F':
        setAlignment(kTextLeftLike);
        return true;
      case 'H':
        box_.top = 0;
        lineY_ = 0;
        setVertical(kTextTop);
        return false;
      case 'L':
        setVertical(kTextBottom);
        lineY_ = box_.bottom - fontHeight();
        return false;
      case 'M':
        setVertical(kTextMiddle);
        lineY_ = box_.top + (box_.bottom - box_.top - fontHeight()) / 2;
        return false;
      case 'E':
        box_.value = at(i + 1);
        // Steps over the argument byte, which would otherwise be read as a command or a bracket.
        next = i + 2;
        dirty_ = true;
        return false;
      case 'I':
        // Nine digits follow, three for each channel: "I255128000" gives red 255, green 128, blue
        // 0.
        box_.red = uint8_t(digits(i + 1));
        box_.green = uint8_t(digits(i + 4));
        box_.blue = uint8_t(digits(i + 7));
        next = i + 10;
        dirty_ = true;
        return false;
      case 'X': {
        // Both numbers are percentages of the frame, not of the box: "X050025" on a 640 x 480
        // frame moves to 320, 120.
        int x = digits(i + 1) * ctx_.width / 100;
        int y = digits(i + 4) * ctx_.height / 100;
        next = i + 7;
        lineLeft_ = x;
        lineY_ = y;
        // The box also serves as the clip window, so it is stretched left and up to take in the
        // new position. The wrap width stays as it was, since boxWidth_ is fixed at construction.
        box_.left = std::min(box_.left, x);
        box_.top = std::min(box_.top, y);
        return true;
      }
      case 'f':
        // The argument is consumed on small frames too, although those keep the small font.
        next = i + 2;
        if (!isSmall(ctx_)) {
          // The font id is the byte's own value, not a digit: the character '1' selects id 49.
          box_.font = at(i + 1);
          dirty_ = true;
        }
        return false;
      case 'g':
        return false;
      default:
        return true;
    }
  }

  MarkupState snapshot() const {
    MarkupState state = markup_;
    state.red = box_.red;
    state.green = box_.green;
    state.blue = box_.blue;
    state.font = box_.font;
    state.value = box_.value;
    return state;
  }

  // Undoes what was read since the last space. If a wrap falls inside a word holding '[', the
  // bracket is read again, and without this its section would be counted twice.
  void restore(MarkupState const& state) {
    markup_ = state;
    box_.red = state.red;
    box_.green = state.green;
    box_.blue = state.blue;
    box_.font = state.font;
    box_.value = state.value;
  }

  // A byte outside braces (every byte of a raw text).
  Ending character(uint8_t c, std::size_t i) {
    if (!inSegment_) {
      inSegment_ = true;
      cellCount_ = 0;
      width_ = 0;
      hasSpace_ = false;
      // Forces the first cell of a segment to carry a style, which drawCells relies on.
      dirty_ = true;
    }
    if (c == '\r') return Ending::None;
    if (c == '\n') return Ending::LineBreak;
    width_ += fonts_.advance(c, box_.font);
    if (width_ > boxWidth_) {
      // The line is full. With a space behind, the line ends there; without one, the word keeps
      // growing past the box edge until a space, a line break or the end, and the clip window cuts
      // it off.
      if (hasSpace_) return Ending::AtSpace;
      if (c == ' ' || c == 0) return Ending::LineBreak;
      store(c);
      return Ending::None;
    }
    if (c == 0) return Ending::LineBreak;
    if (c == ' ') {
      breakPosition_ = i + 1;
      // The count is taken before the space is stored, so a line broken here neither draws the
      // space nor includes it when it is centred or right-aligned.
      breakCells_ = cellCount_;
      hasSpace_ = true;
      atSpace_ = snapshot();
    }
    store(c);
    return Ending::None;
  }

  void store(uint8_t c) {
    auto& cells = ctx_.cells;
    // Growing may move the cells, so the reference to the new one is taken only afterwards.
    if (cellCount_ >= cells.size()) cells.resize(cells.size() + kCellGrowth);
    TextCell& cell = cells[cellCount_++];
    cell.byte = c;
    // Cells are reused between lines, so colour and font of an unstyled cell are leftovers and
    // must not be read.
    cell.styled = dirty_;
    if (dirty_) {
      bool red = (markup_.running & kTextHighlight) != 0 && ctx_.highlight != 0;
      cell.red = red ? 255 : box_.red;
      cell.green = red ? 0 : box_.green;
      cell.blue = red ? 0 : box_.blue;
      cell.font = box_.font;
      dirty_ = false;
    }
  }

  void endSegment(bool lineBreak, bool atSpace) {
    if (!measure_) {
      // Cells behind the break belong to the word that moves to the next line.
      std::size_t count = atSpace ? breakCells_ : cellCount_;
      if (count > 0) drawCells(count);
    }
    if (atSpace) restore(atSpace_);
    // Must come after drawCells, which aligns the finished segment by the old flags.
    box_.flags = markup_.running;
    if (lineBreak) {
      // Line spacing is 120 percent of the height of the font in force at the break: a height of
      // 20 moves down 24. The end of the text counts as a break too, so a single line measures 24,
      // and a trailing line break adds another line.
      lineY_ += fontHeight() * 120 / 100;
      maxY_ = std::max(maxY_, lineY_);
    }
    inSegment_ = false;
    cellCount_ = 0;
  }

  void drawCells(std::size_t count) {
    auto const& cells = ctx_.cells;
    // The whole segment is measured before any of it is drawn, because right and centred alignment
    // need its full width to find the starting x.
    int width = 0;
    int font = cells[0].font;
    for (std::size_t k = 0; k < count; ++k) {
      if (cells[k].styled) font = cells[k].font;
      width += fonts_.advance(cells[k].byte, font);
    }
    int y = lineY_ - box_.scrollY;
    int x = 0;
    switch (box_.flags & kAlignmentMask) {
      case kTextRight:
        x = box_.right - width;
        break;
      case kTextCentred:
        x = box_.left + (box_.right - box_.left - width) / 2;
        break;
      default:
        // Horizontal scrolling moves only left-aligned segments; the vertical offset applies to
        // all.
        x = lineLeft_ - box_.scrollX;
        break;
    }
    ClipRect clip{box_.left, box_.top, box_.right, box_.bottom};
    std::string& bytes = ctx_.runBytes;
    for (std::size_t k = 0; k < count;) {
      TextCell const& first = cells[k];
      bytes.clear();
      std::size_t end = k;
      // The first cell is itself styled, so it is taken before the test; testing first would give
      // an empty run and never advance.
      do {
        bytes.push_back(static_cast<char>(cells[end].byte));
        ++end;
      } while (end < count && !cells[end].styled);
      RunResult result =
          drawGlyphRun(fonts_, ctx_, ctx_.image, x, y, bytes, first.red, first.green, first.blue, first.font, clip);
      if (ctx_.runs != nullptr) {
        std::string text;
        if (ctx_.spareTexts != nullptr && !ctx_.spareTexts->empty()) {
          // Takes over an old string for its memory; the assign below replaces its contents.
          text = std::move(ctx_.spareTexts->back());
          ctx_.spareTexts->pop_back();
        }
        text.assign(bytes);
        ctx_.runs->push_back(TextRun{x, y, std::move(text), first.red, first.green, first.blue, first.font,
                                     box_.layer, result.left, result.top, result.right, result.bottom, result.visible,
                                     0});
      }
      x = result.penX;
      k = end;
    }
  }

  TextBox& box_;
  TextContext const& ctx_;
  FontSet const& fonts_;
  std::string_view text_;
  bool measure_;
  bool raw_;
  int boxWidth_;

  // Live markup state; together with the colour, font and value in box_ it forms what snapshot()
  // saves.
  MarkupState markup_;
  int lineY_ = 0;
  int lineLeft_ = 0;
  // Lowest line position reached, kept apart from lineY_ because commands can move that back up.
  int maxY_ = 0;
  bool inBraces_ = false;
  // Set when the next stored cell must carry a style and so start a new run.
  bool dirty_ = false;

  bool inSegment_ = false;
  std::size_t cellCount_ = 0;
  int width_ = 0;
  bool hasSpace_ = false;
  std::size_t breakPosition_ = 0;
  std::size_t breakCells_ = 0;
  MarkupState atSpace_;
};

// Reduces several alignment bits to one, left winning over right, and right over the rest. The
// caller has checked that at least one is set, so the last case can only be centred.
int pickAlignment(uint32_t flags) {
  if (flags & kTextLeft) return kTextLeft;
  if (flags & kTextRight) return kTextRight;
  if (flags & kTextLeftLike) return kTextLeftLike;
  return kTextCentred;
}

}  // namespace

int drawTextBox(TextBox& box, TextContext const& ctx, int left, int top, int right, int bottom, std::string_view text,
                TextStyle const* style) {
  // Starts from the defaults, so whatever the style does not flag keeps its default value.
  box = TextBox{};
  box.left = left;
  box.top = top;
  box.right = right;
  box.bottom = bottom;
  bool measure = false;
  bool raw = false;
  if (style != nullptr) {
    uint32_t f = style->flags;
    if (f & kTextColour) {
      box.red = style->red;
      box.green = style->green;
      box.blue = style->blue;
    }
    // Replaces the flags outright, so it has to run before the vertical and highlight bits are
    // added below.
    if (f & kAlignmentMask) box.flags = pickAlignment(f);
    if (f & kTextFont) box.font = style->font;
    measure = (f & kTextMeasure) != 0;
    if (f & kTextScroll) {
      box.scrollX = style->scrollX;
      box.scrollY = style->scrollY;
    }
    if (f & kTextAlternate) {
      box.selected = style->selected;
      box.altRed = style->altRed;
      box.altGreen = style->altGreen;
      box.altBlue = style->altBlue;
      box.altFont = style->altFont;
      box.altValue = style->altValue;
      // Guarantees an alignment bit, since entering the selected section clears the running one
      // and takes this in its place.
      box.altFlags = (style->altFlags & kAlignmentMask) != 0 ? style->altFlags : style->altFlags | kTextLeft;
    }
    if (f & kTextTop) box.flags |= kTextTop;
    else if (f & kTextBottom) box.flags |= kTextBottom;
    else if (f & kTextMiddle) box.flags |= kTextMiddle;
    if (f & kTextValue) box.value = style->value;
    if (f & kTextHighlight) box.flags |= kTextHighlight;
    if (f & kTextLayer) box.layer = style->layer;
    raw = (f & kTextRaw) != 0;
  }
  // Comes after the style so that a small frame overrides the fonts it asked for.
  if (isSmall(ctx)) {
    box.font = kFontSmall;
    box.altFont = kFontSmall;
  }
  // Layout dereferences the font set in its constructor, so the null test has to stay ahead of it.
  if (ctx.fonts == nullptr || ctx.fonts->fonts().empty() || text.empty() || text[0] == '\0') return 0;
  return Layout(box, ctx, text, measure, raw).run();
}

RunResult drawGlyphRun(FontSet const& fonts, TextContext const& ctx, ScreenImage* image, int x, int y,
                       std::string_view run, uint8_t red, uint8_t green, uint8_t blue, int fontId,
                       std::optional<ClipRect> clip) {
  RunResult result;
  result.penX = x;
  // Without a NUL, find gives npos and the minimum keeps the whole run.
  run = run.substr(0, std::min(run.size(), run.find('\0')));
  if (run.empty()) return result;

  int wx0 = 0, wy0 = 0, wx1 = ctx.width, wy1 = ctx.height;
  if (clip) {
    int slack = ctx.clipSlack ? 2 : 0;
    if (clip->left >= ctx.width || clip->right < 0 || clip->top >= ctx.height || clip->bottom + slack < 0) {
      return result;
    }
    wx0 = std::max(clip->left, 0);
    wx1 = std::min(clip->right, ctx.width - 1);
    wy0 = std::max(clip->top, 0);
    wy1 = std::min(clip->bottom + slack, ctx.height - 1);
  }

  bool small = isSmall(ctx);
  FontSet::Font const& font = fonts.font(small ? kFontSmall : fontId);
  int baseline = y + font.height - (small ? 2 : 0);

  // One opaque colour for each coverage level, red in the low byte. Level 31 is the full colour;
  // level 16 of a channel at 255 gives 255 * 16 / 31 = 131.
  std::array<uint32_t, 32> ramp{};
  for (uint32_t i = 0; i < 32; ++i) {
    ramp[i] = (uint32_t(red) * i / 31) | (uint32_t(green) * i / 31) << 8 | (uint32_t(blue) * i / 31) << 16 |
              0xFF000000u;
  }

  int ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
  bool any = false;
  int pen = x;
  for (char ch : run) {
    FontSet::Glyph const& glyph = font.glyphs[static_cast<uint8_t>(ch)];
    // Offset 0 marks a byte without a picture, such as a gap: it moves the pen but adds nothing to
    // the bounds.
    if (glyph.pixelOffset != 0) {
      int gy1 = baseline + glyph.baseline;
      int gy0 = gy1 - glyph.height;
      // The first glyph sets the bounds directly; merging it with the zeros would stretch them to
      // the screen's origin.
      if (!any) {
        ax0 = pen, ax1 = pen + glyph.width, ay0 = gy0, ay1 = gy1;
        any = true;
      } else {
        ax0 = std::min(ax0, pen), ax1 = std::max(ax1, pen + glyph.width);
        ay0 = std::min(ay0, gy0), ay1 = std::max(ay1, gy1);
      }
      pen += font.letterSpacing + glyph.width;
    } else {
      pen += font.letterSpacing + font.spaceAdvance;
    }
  }
  int cx0 = std::max(ax0, wx0), cx1 = std::min(ax1, wx1);
  int cy0 = std::max(ay0, wy0), cy1 = std::min(ay1, wy1);
  // A run without pictures, or wholly outside the window, leaves the image untouched and is
  // reported as not visible.
  if (!any || cx0 >= cx1 || cy0 >= cy1) return result;

  if (image != nullptr) {
    // The image may be smaller than the context's frame, so it bounds the writes as well.
    int ix0 = std::max(cx0, 0), ix1 = std::min(cx1, image->width);
    int iy0 = std::max(cy0, 0), iy1 = std::min(cy1, image->height);
    for (int row = iy0; row < iy1; ++row) {
      // The rectangle is cleared first, so earlier text under it does not show through between the
      // new glyphs.
      for (int col = ix0; col < ix1; ++col) image->pixels[std::size_t(row) * std::size_t(image->width) + std::size_t(col)] = 0;
    }
    // Levels land inside the clip window and the image.
    int lx0 = std::max(wx0, 0), lx1 = std::min(wx1, image->width);
    int ly0 = std::max(wy0, 0), ly1 = std::min(wy1, image->height);
    // The second pass must advance the pen exactly as the first did, or glyphs would leave the
    // measured rectangle.
    pen = x;
    for (char ch : run) {
      FontSet::Glyph const& glyph = font.glyphs[static_cast<uint8_t>(ch)];
      if (glyph.pixelOffset == 0) {
        pen += font.letterSpacing + font.spaceAdvance;
        continue;
      }
      int gy0 = baseline + glyph.baseline - glyph.height;
      uint8_t const* levels = font.pixels.data() + glyph.pixelOffset;
      for (int r = 0; r < glyph.height; ++r) {
        int py = gy0 + r;
        if (py < ly0 || py >= ly1) continue;
        for (int col = 0; col < glyph.width; ++col) {
          int px = pen + col;
          uint8_t level = levels[std::size_t(r) * std::size_t(glyph.width) + std::size_t(col)];
          // Level 0 is skipped, which keeps the background at zero and spares the overlapping part
          // of a neighbouring glyph.
          if (level == 0 || px < lx0 || px >= lx1) continue;
          // Levels above 31 are held to the last ramp entry, which keeps the index inside the
          // table.
          image->pixels[std::size_t(py) * std::size_t(image->width) + std::size_t(px)] = ramp[std::min<int>(level, 31)];
        }
      }
      pen += font.letterSpacing + glyph.width;
    }
  }
  return RunResult{pen, cx0, cy0, cx1, cy1, true};
}

std::string textSection(int n, char const* text) {
  // Tested first because a string_view cannot be built from a null pointer.
  if (text == nullptr) return "{TEXT ERROR !}";
  std::string out;
  textSection(n, std::string_view(text), out);
  return out;
}

// Counts n down at each section closed at the top level and copies the one that opens at n = 0:
// for n = 1, "[a][b]" gives "b". The text must not lie in `out`, which is overwritten before the
// copy.
void textSection(int n, std::string_view text, std::string& out) {
  int depth = 0;
  std::size_t count = 0;
  char const* start = text.data();
  bool error = false;
  for (std::size_t i = 0;; ++i) {
    // The end of the view reads as the terminating NUL.
    char const c = i < text.size() ? text[i] : '\0';
    if (c == '\0') {
      error = true;
      break;
    }
    if (c == '[') {
      if (depth == 0) {
        depth = 1;
        if (n == 0) {
          start = text.data() + i + 1;
          count = 0;
        }
      } else {
        ++depth;
        // An error stays set even if the wanted section is found later: "[[a]][b]" with n = 1
        // gives "{TEXT ERROR!}b".
        error = true;
      }
    } else if (c == ']') {
      --depth;
      if (depth == 0) {
        if (n == 0) break;
        --n;
      } else {
        error = true;
      }
    } else {
      ++count;
    }
  }
  out.assign(error ? "{TEXT ERROR!}" : "");
  out.append(start, count);
}

}  // namespace zalvern::game
