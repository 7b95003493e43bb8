#pragma once
// Tables of fixed-size rows in game data: a count and an offset (or a count
// followed by its rows), the extent they cover checked against the data in
// 64-bit arithmetic, so that no count read from a file can wrap past the
// check, then the rows read one by one. Each reader keeps its own message for
// a table that does not fit.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

// `count` rows of `rowSize` bytes that lie inside the data they were found
// in (the functions below check that before they make one).
class TableRows {
 public:
  TableRows() = default;
  TableRows(uint8_t const* first, uint64_t count, uint64_t rowSize)
      : first_(first), count_(count), rowSize_(rowSize) {}

  uint64_t count() const { return count_; }
  // The first byte of row `index` (below count()).
  uint8_t const* row(uint64_t index) const { return first_ + rowSize_ * index; }

  // Appends read(row) of every row to `out`.
  template <typename Row, typename Read>
  void readInto(std::vector<Row>& out, Read read) const {
    out.reserve(out.size() + count_);
    for (uint64_t i = 0; i < count_; ++i) out.push_back(read(row(i)));
  }

 private:
  uint8_t const* first_ = nullptr;
  uint64_t count_ = 0;
  uint64_t rowSize_ = 0;
};

// The `count` rows of `rowSize` bytes at `offset` of `data`; fail() when
// they pass its end (called only then, so a message built from numbers
// costs nothing on the way that succeeds).
template <std::invocable Fail>
Result<TableRows> tableAt(Bytes data, uint64_t offset, uint64_t count, uint64_t rowSize, Fail fail) {
  if (!extentFits(data.size(), offset, extentOf(0, count, rowSize))) return fail();
  return TableRows(data.data() + offset, count, rowSize);
}

inline Result<TableRows> tableAt(Bytes data, uint64_t offset, uint64_t count, uint64_t rowSize,
                                 std::string_view message) {
  return tableAt(data, offset, count, rowSize, [message] { return Failure{std::string(message)}; });
}

// The `count` rows of `rowSize` bytes at the cursor, which moves past them;
// fail() when they pass the end.
template <std::invocable Fail>
Result<TableRows> takeRows(ByteCursor& cursor, uint64_t count, uint64_t rowSize, Fail fail) {
  auto rows = tableAt(cursor.data(), cursor.position(), count, rowSize, fail);
  if (rows.ok()) cursor.skip(extentOf(0, count, rowSize));
  return rows;
}

inline Result<TableRows> takeRows(ByteCursor& cursor, uint64_t count, uint64_t rowSize, std::string_view message) {
  return takeRows(cursor, count, rowSize, [message] { return Failure{std::string(message)}; });
}

// A u32 count at the cursor and the rows that follow it; the cursor moves
// past both. fail() when either passes the end.
template <std::invocable Fail>
Result<TableRows> takeCountedRows(ByteCursor& cursor, uint64_t rowSize, Fail fail) {
  if (!cursor.need(4)) return fail();
  uint32_t const count = cursor.u32();
  return takeRows(cursor, count, rowSize, fail);
}

// The directory of `N` tables of a record: their u32 offsets at `offsetsAt`
// and their s16 counts at `countsAt`, which the caller has checked lie inside
// `data`. Every count is checked (`negativeMessage`) before any extent
// (`extentMessage`).
template <std::size_t N>
Result<std::array<TableRows, N>> readTableDirectory(Bytes data, uint64_t offsetsAt, uint64_t countsAt,
                                                    std::array<uint64_t, N> const& rowSizes,
                                                    std::string_view negativeMessage, std::string_view extentMessage) {
  std::array<int16_t, N> counts{};
  for (std::size_t t = 0; t < N; ++t) {
    counts[t] = loadI16(data.data() + countsAt + 2 * t);
    if (counts[t] < 0) return Failure{std::string(negativeMessage)};
  }
  std::array<TableRows, N> tables;
  for (std::size_t t = 0; t < N; ++t) {
    uint32_t const offset = loadU32(data.data() + offsetsAt + 4 * t);
    auto table = tableAt(data, offset, static_cast<uint64_t>(counts[t]), rowSizes[t], extentMessage);
    if (!table.ok()) return failureOf(table);
    tables[t] = table.value();
  }
  return tables;
}

}  // namespace zalvern::formats
