/*
 * Assembles a minimal TrueType font in memory. Each table is built in its own big-endian buffer,
 * collected in a map by tag, and finally written behind a table directory. Glyph order links the
 * tables: outlines, offsets, metrics and the character map all number the glyph at list position i
 * as i + 1. Checksums are written as zero.
 */
#include "tests/support/ttf_writer.h"

#include <algorithm>
#include <map>
#include <string>

namespace zalvern::testing {
namespace {

// Appends values high byte first, as TrueType stores them; calls can be chained.
class BigEndian {
 public:
  BigEndian& u16(uint32_t v) {
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v));
    return *this;
  }
  BigEndian& i16(int32_t v) { return u16(uint32_t(v) & 0xFFFF); }
  BigEndian& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  BigEndian& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // Pads to a multiple of 4 within this buffer, so it aligns in the file only if the buffer itself
  // starts aligned.
  void align4() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  std::vector<uint8_t> bytes;
};

struct Box {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Starts from an inverted box that the first point replaces. A glyph without contours would keep
// the inverted values, so callers test for that first.
Box boxOf(TtfGlyphFixture const& glyph) {
  Box box{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
  for (auto const& contour : glyph.contours) {
    for (auto const& p : contour) {
      box.x0 = std::min(box.x0, p[0]);
      box.y0 = std::min(box.y0, p[1]);
      box.x1 = std::max(box.x1, p[0]);
      box.y1 = std::max(box.y1, p[1]);
    }
  }
  return box;
}

std::vector<uint8_t> glyphData(TtfGlyphFixture const& glyph) {
  BigEndian w;
  if (glyph.contours.empty()) return {};
  Box box = boxOf(glyph);
  w.i16(int16_t(glyph.contours.size())).i16(box.x0).i16(box.y0).i16(box.x1).i16(box.y1);
  // Contours are stored by the index of their last point, counted over the whole glyph: two
  // squares give 3 and 7.
  int last = -1;
  for (auto const& contour : glyph.contours) {
    last += int(contour.size());
    w.u16(uint32_t(last));
  }
  w.u16(0);  // no instructions
  for (auto const& contour : glyph.contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) w.bytes.push_back(0x01);  // on curve, 16-bit deltas
  }
  // Coordinates are differences from the previous point, and the chain runs on across contours;
  // resetting it per contour would shift every contour after the first. All x values come before
  // all y values.
  int previous = 0;
  for (auto const& contour : glyph.contours) {
    for (auto const& p : contour) {
      w.i16(p[0] - previous);
      previous = p[0];
    }
  }
  previous = 0;
  for (auto const& contour : glyph.contours) {
    for (auto const& p : contour) {
      w.i16(p[1] - previous);
      previous = p[1];
    }
  }
  return w.bytes;
}

std::vector<uint8_t> characterMap(std::vector<TtfGlyphFixture> const& glyphs) {
  std::vector<std::pair<uint16_t, uint16_t>> codes;  // code point, glyph
  for (std::size_t i = 0; i < glyphs.size(); ++i) codes.push_back({glyphs[i].codePoint, uint16_t(i + 1)});
  // Format 4 needs its segments in ascending code order, whatever order the fixtures come in.
  std::sort(codes.begin(), codes.end());
  // One segment per code, plus the closing 0xFFFF segment the format requires.
  uint32_t segments = uint32_t(codes.size()) + 1;
  uint32_t power = 1, selector = 0;
  // Finds the largest power of two not above segments, and its exponent, for the search fields:
  // three codes make 4 segments, so power is 4 and selector 2.
  while (power * 2 <= segments) {
    power *= 2;
    ++selector;
  }
  BigEndian w;
  w.u16(0).u16(1);           // version, one encoding record
  w.u16(3).u16(1).u32(12);  // Windows Unicode BMP
  w.u16(4).u16(16 + 8 * segments).u16(0);
  w.u16(2 * segments).u16(2 * power).u16(selector).u16(2 * segments - 2 * power);
  for (auto const& c : codes) w.u16(c.first);
  w.u16(0xFFFF).u16(0);
  for (auto const& c : codes) w.u16(c.first);
  w.u16(0xFFFF);
  // The reader adds the delta to the code modulo 65536: code 65 for glyph 1 stores 0xFFC0, and 65
  // + 0xFFC0 wraps to 1. The closing segment's delta of 1 takes 0xFFFF to glyph 0.
  for (auto const& c : codes) w.u16(uint16_t(c.second - c.first));
  w.u16(1);
  // A range offset of zero tells the reader to use the delta alone.
  for (uint32_t i = 0; i < segments; ++i) w.u16(0);
  return w.bytes;
}

}  // namespace

std::vector<uint8_t> writeTtf(std::vector<TtfGlyphFixture> const& glyphs, uint16_t unitsPerEm) {
  uint32_t count = uint32_t(glyphs.size()) + 1;
  std::map<std::string, std::vector<uint8_t>> tables;

  BigEndian glyf, loca, hmtx;
  loca.u32(0);
  hmtx.u16(unitsPerEm / 2).i16(0);
  // The two leading zeros are the starts of glyphs 0 and 1; being equal, they make glyph 0 empty.
  // With one end offset per listed glyph, the table has count + 1 entries.
  loca.u32(0);
  for (auto const& glyph : glyphs) {
    auto data = glyphData(glyph);
    glyf.bytes.insert(glyf.bytes.end(), data.begin(), data.end());
    glyf.align4();
    // A glyph without contours adds no data, so its offset repeats the one before, which marks it
    // as having no outline.
    loca.u32(uint32_t(glyf.bytes.size()));
    hmtx.u16(unitsPerEm).i16(glyph.contours.empty() ? 0 : boxOf(glyph).x0);
  }
  tables["glyf"] = glyf.bytes;
  tables["loca"] = loca.bytes;
  tables["hmtx"] = hmtx.bytes;
  tables["cmap"] = characterMap(glyphs);

  BigEndian head;
  head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(unitsPerEm);
  head.zeros(16);
  head.i16(0).i16(0).i16(unitsPerEm).i16(unitsPerEm);
  // The long loca setting must match the 32-bit offsets written above.
  head.u16(0).u16(8).i16(2).i16(1).i16(0);  // macStyle, lowest size, direction, long loca, format
  tables["head"] = head.bytes;

  BigEndian hhea;
  hhea.u32(0x00010000).i16(int16_t(unitsPerEm * 4 / 5)).i16(-int16_t(unitsPerEm / 5)).i16(0).u16(unitsPerEm);
  // The metric count equals the glyph count because each glyph has its own advance in hmtx.
  hhea.zeros(22).u16(count);
  tables["hhea"] = hhea.bytes;

  BigEndian maxp;
  maxp.u32(0x00005000).u16(count);
  tables["maxp"] = maxp.bytes;

  BigEndian file;
  uint32_t n = uint32_t(tables.size());
  file.u32(0x00010000).u16(n).u16(64).u16(3).u16(n * 16 - 64);
  uint32_t offset = 12 + 16 * n;
  // The map iterates in tag order, as the directory requires, and both loops share that order, so
  // the offsets computed here match where the data lands. Sizes are rounded up to 4 just as align4
  // pads: 13 counts as 16.
  for (auto const& [tag, data] : tables) {
    file.bytes.insert(file.bytes.end(), tag.begin(), tag.end());
    file.u32(0).u32(offset).u32(uint32_t(data.size()));
    offset += (uint32_t(data.size()) + 3) & ~3u;
  }
  for (auto const& [tag, data] : tables) {
    file.bytes.insert(file.bytes.end(), data.begin(), data.end());
    file.align4();
  }
  return file.bytes;
}

// With x0 < x1 and y0 < y1 the points run clockwise (y up), the TrueType direction for filled
// outlines; swapping one pair of coordinates reverses it.
TtfContour ttfSquare(int16_t x0, int16_t y0, int16_t x1, int16_t y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }

TtfContour ttfTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  return {{x0, y0}, {int16_t((x0 + x1) / 2), y1}, {x1, y0}};
}

// Records start at 12, so 0 cannot be a real result. A tag matches only if it has exactly four
// characters.
std::size_t ttfTableRecord(std::vector<uint8_t> const& font, std::string_view tag) {
  std::size_t count = std::size_t(font[4]) << 8 | font[5];
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t record = 12 + 16 * i;
    if (std::string_view(reinterpret_cast<char const*>(font.data()) + record, 4) == tag) return record;
  }
  return 0;
}

// The caller must ensure that four bytes exist from offset on. In a directory record the table's
// offset is at + 8 and its length at + 12.
uint32_t readBigEndian32(std::vector<uint8_t> const& bytes, std::size_t offset) {
  return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
         bytes[offset + 3];
}

// Overwrites four existing bytes in place, so nothing after them moves.
void writeBigEndian32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

}  // namespace zalvern::testing
