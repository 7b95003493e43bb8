/*
 * Serialises a GlobalLayout into one file image: an 80-byte header, four tables packed one after
 * another, then the tail bytes. The header holds the table offsets and counts, worked out from the
 * table sizes before anything is written, so the tables must be written in the same order with the
 * same row sizes. globalTailOffset repeats that sum for callers, and objectRecord builds a
 * separate kind of record.
 */
#include "tests/support/global_writer.h"

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

// Depends only on the row counts, so it can be called before the script offsets are filled in. One
// script and one destination give 80 + 8 + 36 = 124.
uint32_t globalTailOffset(GlobalLayout const& layout) {
  return static_cast<uint32_t>(80 + 8 * layout.scripts.size() + 8 * layout.combinations.size() +
                               36 * layout.destinations.size() + 44 * layout.cameras.size());
}

std::vector<uint8_t> writeGlobal(GlobalLayout const& layout) {
  // The header is six 32-bit values, four 16-bit counts and 24 settings of 16 bits: 24 + 8 + 48 =
  // 80 bytes.
  uint32_t const scripts = 80;
  uint32_t const combinations = scripts + static_cast<uint32_t>(8 * layout.scripts.size());
  uint32_t const destinations = combinations + static_cast<uint32_t>(8 * layout.combinations.size());
  uint32_t const cameras = destinations + static_cast<uint32_t>(36 * layout.destinations.size());
  ByteWriter out;
  out.u32(layout.value0).u32(layout.value1).u32(scripts).u32(combinations).u32(destinations).u32(cameras);
  // Counts are stored as signed 16-bit numbers, so a table can have at most 32,767 rows.
  out.i16(static_cast<int16_t>(layout.scripts.size())).i16(static_cast<int16_t>(layout.combinations.size()));
  out.i16(static_cast<int16_t>(layout.destinations.size())).i16(static_cast<int16_t>(layout.cameras.size()));
  for (int16_t v : layout.settings) out.i16(v);
  for (auto const& s : layout.scripts) out.u32(s.offset).i16(s.kind).i16(s.value);
  for (auto const& c : layout.combinations) out.i16(c.first).i16(c.second).i16(c.result).i16(c.value);
  for (auto const& d : layout.destinations) out.i16(d.address).i16(d.area).fixedString(d.name, 32);
  // Rows are copied as given; one that is not 44 bytes long would put the tail off
  // globalTailOffset.
  for (auto const& c : layout.cameras) out.bytes(c);
  out.bytes(layout.tail);
  return std::move(out).take();
}

std::vector<uint8_t> objectRecord(std::array<int16_t, 7> values, std::string const& shortText,
                                  std::string const& name, std::string const& description) {
  ByteWriter out;
  for (int16_t v : values) out.i16(v);
  // The sizes add up to 14 + 10 + 32 + 224 + 1,024 = 1,304 bytes.
  out.fixedString(shortText, 10).fixedString(name, 32).zeros(224).fixedString(description, 1024);
  return std::move(out).take();
}

}  // namespace zalvern::testing
