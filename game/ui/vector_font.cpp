/*
 * Loads a TrueType font from memory and renders single Windows-1252 characters into small coverage
 * cells. VectorFont::create copies the bytes, has FontChecks walk the tables before stb_truetype
 * parses them, and then records a glyph index for each byte value whose outline also passes.
 * hasGlyph, glyphBox and rasterize work from that glyph table, so an outline that failed its check
 * is not handed to the parser. The parser's info points into the font's own byte copy, which must
 * therefore stay unchanged and live as long as the info.
 */
#include "game/ui/vector_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace zalvern::game {
namespace {

// Code points of the Windows-1252 bytes 0x80-0x9F; 0 where it defines none.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Also ends the recursion for composites that contain themselves, which would otherwise never
// finish.
constexpr int kMaxCompositeDepth = 8;

// Offsets count from the start of the file. Both fields are 64 bits wide, so adding two 32-bit
// values from the file cannot wrap.
struct Table {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t end() const { return offset + length; }
};

// Bounds-checked big-endian reads of the font file.
class FontBytes {
 public:
  explicit FontBytes(std::span<uint8_t const> bytes) : bytes_(bytes) {}

  // The subtraction comes after the offset test and so cannot underflow, and no sum is formed that
  // could overflow. With 100 bytes, offset 90 and count 20 fail because only 10 remain.
  bool has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
  // The readers index directly without a test of their own; callers must establish the range
  // first, with has or an equivalent length check.
  uint32_t u8(uint64_t at) const { return bytes_[at]; }
  uint32_t u16(uint64_t at) const { return uint32_t(bytes_[at]) << 8 | bytes_[at + 1]; }
  int32_t s16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
  uint64_t size() const { return bytes_.size(); }

 private:
  std::span<uint8_t const> bytes_;
};

// The checks that keep the parser inside the file: every table it reads,
// the character map it chooses and the glyphs it may draw.
class FontChecks {
 public:
  FontChecks(FontBytes const& file, uint64_t fontStart) : file_(file), start_(fontStart) {}

  bool checkTables() {
    if (!file_.has(start_, 12)) return false;
    uint64_t count = file_.u16(start_ + 4);
    // The directory follows the 12-byte header with 16 bytes per table, and find relies on this
    // test for its reads.
    if (!file_.has(start_ + 12, count * 16)) return false;
    cmap_ = find("cmap", count);
    loca_ = find("loca", count);
    head_ = find("head", count);
    glyf_ = find("glyf", count);
    hhea_ = find("hhea", count);
    hmtx_ = find("hmtx", count);
    maxp_ = find("maxp", count);
    auto cff = find("CFF ", count);
    for (auto const* table : {&cmap_, &loca_, &head_, &glyf_, &hhea_, &hmtx_, &maxp_, &cff}) {
      if (*table && !file_.has((*table)->offset, (*table)->length)) return false;
    }
    // Only TrueType outlines are drawn: a CFF-only font is no rune font.
    if (!cmap_ || !loca_ || !head_ || !glyf_ || !hhea_ || !hmtx_) return false;
    if (head_->length < 54) return false;
    // Format 0 stores glyph offsets as halved 16-bit words, format 1 as plain 32-bit words;
    // checkGlyph depends on it being one of these.
    locaFormat_ = file_.u16(head_->offset + 50);
    if (locaFormat_ > 1) return false;
    if (maxp_) {
      if (maxp_->length < 6) return false;
      // Without a maxp table the count keeps its 0xFFFF default, and the length of loca becomes
      // the effective limit in checkGlyph.
      numGlyphs_ = file_.u16(maxp_->offset + 4);
    }
    return checkCmap();
  }

  // A glyph that the parser may read whole, its components included.
  bool checkGlyph(uint32_t glyph, int depth = 0) const {
    if (depth > kMaxCompositeDepth || glyph >= numGlyphs_) return false;
    uint64_t g1 = 0;
    uint64_t g2 = 0;
    if (locaFormat_ == 0) {
      // A glyph's extent runs from its own offset to the next one, so two entries must fit: glyph
      // 10 in the short format needs 24 bytes.
      if (uint64_t(glyph) * 2 + 4 > loca_->length) return false;
      g1 = uint64_t(file_.u16(loca_->offset + glyph * 2ull)) * 2;
      g2 = uint64_t(file_.u16(loca_->offset + glyph * 2ull + 2)) * 2;
    } else {
      if (uint64_t(glyph) * 4 + 8 > loca_->length) return false;
      g1 = file_.u32(loca_->offset + glyph * 4ull);
      g2 = file_.u32(loca_->offset + glyph * 4ull + 4);
    }
    if (g1 == g2) return true;  // no outline
    // Ten bytes are the fixed glyph header: the contour count and the four box coordinates.
    if (g1 > g2 || g2 > glyf_->length || g2 - g1 < 10) return false;
    uint64_t begin = glyf_->offset + g1;
    uint64_t end = glyf_->offset + g2;
    // The sign selects the layout: positive is a simple outline with that many contours, negative
    // a composite, and zero has nothing further to check.
    int32_t contours = file_.s16(begin);
    if (contours > 0) return checkSimpleGlyph(begin + 10, end, uint32_t(contours));
    if (contours < 0) return checkCompositeGlyph(begin + 10, end, depth);
    return true;
  }

  uint32_t numGlyphs() const { return numGlyphs_; }

 private:
  std::optional<Table> find(char const* tag, uint64_t count) const {
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t record = start_ + 12 + 16 * i;
      if (file_.u8(record) == uint8_t(tag[0]) && file_.u8(record + 1) == uint8_t(tag[1]) &&
          file_.u8(record + 2) == uint8_t(tag[2]) && file_.u8(record + 3) == uint8_t(tag[3])) {
        // The first record with the tag wins; its offset and length are still unchecked here, and
        // checkTables tests them afterwards.
        return Table{file_.u32(record + 8), file_.u32(record + 12)};
      }
    }
    return std::nullopt;
  }

  // The parser takes the last Unicode encoding record; its subtable must be
  // of a format it reads and lie inside the file.
  bool checkCmap() const {
    if (cmap_->length < 4) return false;
    uint64_t records = file_.u16(cmap_->offset + 2);
    if (4 + 8 * records > cmap_->length) return false;
    uint64_t map = 0;
    for (uint64_t i = 0; i < records; ++i) {
      uint64_t record = cmap_->offset + 4 + 8 * i;
      uint32_t platform = file_.u16(record);
      uint32_t encoding = file_.u16(record + 2);
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
        map = cmap_->offset + file_.u32(record + 4);
      }
    }
    if (map == 0 || !file_.has(map, 4)) return false;
    switch (file_.u16(map)) {
      case 0:
        // The subtable's own length field is used, but at least the 6 header bytes must exist.
        return file_.has(map, std::max<uint64_t>(6, file_.u16(map + 2)));
      case 6:
        return file_.has(map, 10) && file_.has(map + 10, 2ull * file_.u16(map + 8));
      case 4:
        return checkSegmentMap(map);
      case 12:
      case 13:
        return file_.has(map, 16) && file_.has(map + 16, 12ull * file_.u32(map + 12));
      default:
        return false;
    }
  }

  // Segment mapping: the four arrays inside the file, the binary search
  // fields those of the segment count (the parser follows them blindly),
  // and every glyph id that a segment's range offset points at.
  bool checkSegmentMap(uint64_t map) const {
    if (!file_.has(map, 14)) return false;
    // The file stores twice the segment count. The four arrays take 8 bytes per segment, and 2
    // more are padding between the first and second array, which is why later offsets start at 16
    // instead of 14.
    uint64_t segments = file_.u16(map + 6) >> 1;
    if (segments == 0 || !file_.has(map + 14, 8 * segments + 2)) return false;
    uint64_t power = 1;
    uint64_t selector = 0;
    // Finds the largest power of two not above the segment count. For 39 segments that is 32 with
    // selector 5, so the stored fields must be 64, 5 and 14.
    while (power * 2 <= segments) {
      power *= 2;
      ++selector;
    }
    if (file_.u16(map + 8) != 2 * power || file_.u16(map + 10) != selector ||
        file_.u16(map + 12) != 2 * segments - 2 * power) {
      return false;
    }
    for (uint64_t item = 0; item < segments; ++item) {
      uint64_t last = file_.u16(map + 14 + 2 * item);
      uint64_t first = file_.u16(map + 16 + 2 * segments + 2 * item);
      uint64_t rangeAt = map + 16 + 6 * segments + 2 * item;
      uint64_t rangeOffset = file_.u16(rangeAt);
      // A zero range offset means the glyph id is computed from the delta alone, so no array is
      // read.
      if (rangeOffset == 0 || last < first) continue;
      // The range offset counts from the position of its own word. Testing the last code of the
      // segment covers the lower ones, since they read earlier words.
      if (!file_.has(rangeAt + rangeOffset + (last - first) * 2, 2)) return false;
    }
    return true;
  }

  bool checkSimpleGlyph(uint64_t at, uint64_t end, uint32_t contours) const {
    if (at + 2ull * contours + 2 > end) return false;
    uint32_t previous = 0;
    bool lastStartsContour = false;
    uint32_t lastPoint = file_.u16(at + 2ull * (contours - 1));
    for (uint32_t i = 0; i < contours; ++i) {
      uint32_t last = file_.u16(at + 2ull * i);
      // End points may not decrease, so the last one also gives the total number of points.
      if (i > 0 && last < previous) return false;
      // Detects a final contour that begins on the very last point, as with end points 4 and 5.
      if (i + 1 < contours && last + 1 == lastPoint) lastStartsContour = true;
      previous = last;
    }
    uint64_t points = uint64_t(previous) + 1;
    // The parser looks one point ahead of a contour that starts off the
    // curve: the last point may not be such a start.
    if (lastPoint == 0) lastStartsContour = true;
    at += 2ull * contours;
    // Skips the instruction length word and the instructions. The position may now lie past the
    // end; the flag loop tests it before each read.
    at += 2 + file_.u16(at);
    uint64_t coordinates = 0;
    uint32_t flags = 0;
    uint32_t repeat = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (at >= end) return false;
        flags = file_.u8(at++);
        // Bit 3 says the next byte holds how many further points share these flags, so flags stays
        // unchanged while repeat counts down.
        if (flags & 8) {
          if (at >= end) return false;
          repeat = file_.u8(at++);
        }
      } else {
        --repeat;
      }
      if (i + 1 == points && lastStartsContour && (flags & 1) == 0) return false;
      // Adds up the coordinate bytes without reading them: a short coordinate takes 1 byte, a
      // repeated one 0 and a full one 2. Flags 0x12 mean 1 byte for x and 2 for y.
      coordinates += (flags & 2) ? 1 : ((flags & 16) ? 0 : 2);
      coordinates += (flags & 4) ? 1 : ((flags & 32) ? 0 : 2);
    }
    return at + coordinates <= end;
  }

  bool checkCompositeGlyph(uint64_t at, uint64_t end, int depth) const {
    for (;;) {
      if (at + 4 > end) return false;
      uint32_t flags = file_.u16(at);
      uint32_t component = file_.u16(at + 2);
      // The parser places components by their x and y offsets only.
      if ((flags & 2) == 0) return false;
      // Bit 0 selects 16-bit offsets, 4 bytes for the pair instead of 2. The optional scale that
      // follows takes 2, 4 or 8 bytes, matching the order in which the parser tests these bits.
      at += 4 + ((flags & 1) ? 4 : 2);
      if (flags & 8) at += 2;
      else if (flags & 0x40) at += 4;
      else if (flags & 0x80) at += 8;
      if (at > end || !checkGlyph(component, depth + 1)) return false;
      // Bit 5 announces another component; without it the composite is complete.
      if ((flags & 0x20) == 0) return true;
    }
  }

  // Held by reference, so the FontBytes must outlive the checks; create keeps both as locals.
  FontBytes const& file_;
  uint64_t start_ = 0;
  std::optional<Table> cmap_, loca_, head_, glyf_, hhea_, hmtx_, maxp_;
  uint32_t locaFormat_ = 0;
  uint32_t numGlyphs_ = 0xFFFF;
};

// Fractional part, v - floor(v).
float fraction(float v) { return v - std::floor(v); }

}  // namespace

// Deleting needs the complete stbtt_fontinfo type, which the stb include above provides.
void VectorFont::InfoDeleter::operator()(stbtt_fontinfo* info) const { delete info; }

VectorFont::~VectorFont() = default;

uint32_t VectorFont::codePointOf(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kWindows1252High[c - 0x80];
  // Outside 0x80 to 0x9F the byte equals its Unicode code point: 0xE9 stays 0xE9, while 0x80
  // becomes 0x20AC.
  return c;
}

std::shared_ptr<VectorFont> VectorFont::create(std::span<uint8_t const> bytes) {
  if (bytes.size() < 12) return nullptr;
  // A font collection needs 16 bytes, because the offset of its first font is read from bytes 12
  // to 15.
  if (std::memcmp(bytes.data(), "ttcf", 4) == 0 && bytes.size() < 16) return nullptr;
  std::shared_ptr<VectorFont> font(new VectorFont());
  font->bytes_.assign(bytes.begin(), bytes.end());
  unsigned char const* data = font->bytes_.data();
  int start = stbtt_GetFontOffsetForIndex(data, 0);
  if (start < 0) return nullptr;
  FontBytes file(font->bytes_);
  FontChecks checks(file, uint64_t(start));
  // Must come before stbtt_InitFont, which follows the table offsets without knowing the size of
  // the buffer.
  if (!checks.checkTables()) return nullptr;
  font->info_.reset(new stbtt_fontinfo());
  if (stbtt_InitFont(font->info_.get(), data, start) == 0) return nullptr;
  for (int c = 0; c < 256; ++c) {
    uint32_t codePoint = codePointOf(static_cast<unsigned char>(c));
    if (codePoint == 0) continue;
    int glyph = stbtt_FindGlyphIndex(font->info_.get(), int(codePoint));
    // Index 0 is the parser's answer for a missing character and doubles as "no glyph" in the
    // table. A bad outline drops only its own character, not the font.
    if (glyph > 0 && checks.checkGlyph(uint32_t(glyph))) font->glyphs_[c] = glyph;
  }
  return font;
}

bool VectorFont::hasGlyph(unsigned char c) const {
  int glyph = glyphs_[c];
  // A space typically ends here: it is mapped in the font but has no outline.
  if (glyph == 0 || stbtt_IsGlyphEmpty(info_.get(), glyph)) return false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (stbtt_GetGlyphBox(info_.get(), glyph, &x0, &y0, &x1, &y1) == 0) return false;
  return x0 < x1 && y0 < y1;
}

bool VectorFont::glyphBox(unsigned char c, int* x0, int* y0, int* x1, int* y1) const {
  if (!hasGlyph(c)) return false;
  // The box is in unscaled font units with y pointing up; the outputs are not written when the
  // character has no glyph.
  return stbtt_GetGlyphBox(info_.get(), glyphs_[c], x0, y0, x1, y1) != 0;
}

bool VectorFont::rasterize(unsigned char c, double scale, int width, int height, std::vector<uint8_t>& out) const {
  // Written as a negated comparison so that a NaN scale is refused too. The failing returns all
  // come before out is assigned, so a false result leaves it unchanged.
  if (width < 1 || height < 1 || !(scale > 0) || !hasGlyph(c)) return false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBox(info_.get(), glyphs_[c], &x0, &y0, &x1, &y1);
  float s = float(scale);
  // The gap left of the centred glyph, negative when the glyph is wider than the cell. A width of
  // 32 and a glyph of 1000 units at scale 0.02 give 6.
  float cx = (float(width) - float(x1 - x0) * s) / 2;
  float cy = (float(height) - float(y1 - y0) * s) / 2;
  // Moves the outline by less than a pixel so that its left edge has the same fraction as cx. With
  // cx 6.25 and a scaled edge at 1.75 the shift is -0.5; the edge moves to 1.25, and its pixel
  // column lands on cell column 6 with the 0.25 kept.
  float shiftX = fraction(cx) - fraction(float(x0) * s);
  float shiftY = fraction(cy) - fraction(-float(y1) * s);
  // A scale far beyond any cell would overflow the pixel box.
  constexpr float kLimit = 1.0e7f;
  // Font y points up and bitmap y down, so the negated y1 becomes the top and y0 the bottom.
  float fx0 = std::floor(float(x0) * s + shiftX), fy0 = std::floor(-float(y1) * s + shiftY);
  float fx1 = std::ceil(float(x1) * s + shiftX), fy1 = std::ceil(-float(y0) * s + shiftY);
  for (float v : {fx0, fy0, fx1, fy1, cx, cy}) {
    if (!std::isfinite(v) || std::fabs(v) > kLimit) return false;
  }
  int bx0 = int(fx0), by0 = int(fy0), bx1 = int(fx1), by1 = int(fy1);
  out.assign(std::size_t(width) * std::size_t(height), 0);
  if (bx1 - bx0 <= 0 || by1 - by0 <= 0) return true;

  // Only the part of the glyph's pixel box that falls into the cell is
  // rendered: bitmap column j lands on cell column left + j.
  int left = int(std::floor(cx));
  int top = int(std::floor(cy));
  // Clips the glyph's columns to the cell. With width 32, left -3 and a box 38 wide, columns 3 to
  // 34 remain and fill cell columns 0 to 31.
  int j0 = std::max(0, -left), j1 = std::min(bx1 - bx0, width - left);
  int i0 = std::max(0, -top), i1 = std::min(by1 - by0, height - top);
  if (j1 <= j0 || i1 <= i0) return true;

  stbtt_vertex* vertices = nullptr;
  int count = stbtt_GetGlyphShape(info_.get(), glyphs_[c], &vertices);
  std::vector<unsigned char> coverage(std::size_t(j1 - j0) * std::size_t(i1 - i0), 0);
  // The buffer holds just the clipped area, so its stride equals its width.
  stbtt__bitmap bitmap{j1 - j0, i1 - i0, j1 - j0, coverage.data()};
  // The offsets start the bitmap at the clipped corner, which keeps the buffer within the cell
  // size even for a huge glyph. The 0.35 is the curve flatness in pixels, and the 1 flips y.
  stbtt_Rasterize(&bitmap, 0.35f, vertices, count, s, s, shiftX, shiftY, bx0 + j0, by0 + i0, 1, nullptr);
  // The shape was allocated by the parser and belongs to this function, so it is freed once drawn.
  STBTT_free(vertices, nullptr);
  for (int i = i0; i < i1; ++i) {
    for (int j = j0; j < j1; ++j) {
      unsigned v = coverage[std::size_t(i - i0) * std::size_t(j1 - j0) + std::size_t(j - j0)];
      // Scales coverage from 0 to 255 down to 0 to 31, rounding to the nearest step: 4 gives 0, 5
      // gives 1, 128 gives 16 and 255 gives 31.
      out[std::size_t(top + i) * std::size_t(width) + std::size_t(left + j)] = uint8_t((v * 31 + 127) / 255);
    }
  }
  return true;
}

}  // namespace zalvern::game
