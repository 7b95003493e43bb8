/*
 * Reads a directory whose length is not stored: it ends where the lowest record offset begins.
 * Parsing collects rows page by page, checks each against the file size, and only then moves the
 * bytes into the archive. Lookups afterwards return views and fail on missing or empty rows.
 */
#include "formats/iam_archive.h"

#include <optional>
#include <string>

#include "formats/byte_reader.h"

namespace zalvern::formats {

namespace {

constexpr uint64_t kPageBytes = 2048;
constexpr size_t kRowsPerPage = 256;
constexpr uint64_t kMaxPages = 64;

Failure entryFailure(uint64_t n, char const* what) {
  return Failure{"IAM: entry " + std::to_string(n) + what};
}

}  // namespace

Result<IamArchive> parseIamArchive(std::vector<uint8_t> bytes) {
  uint64_t const fileSize = bytes.size();
  if (fileSize < kPageBytes) return Failure{"IAM: truncated page directory"};

  std::vector<IamEntry> entries;
  std::optional<uint32_t> lowest;
  for (uint64_t page = 0;; ++page) {
    uint8_t const* rows = bytes.data() + page * kPageBytes;
    for (size_t r = 0; r < kRowsPerPage; ++r) {
      IamEntry const row{loadU32(rows + 8 * r), loadU32(rows + 8 * r + 4)};
      entries.push_back(row);
      if (!row.empty() && (!lowest || row.offset < *lowest)) lowest = row.offset;
    }
    uint64_t const end = (page + 1) * kPageBytes;
    // With a lowest offset of 4096, page 0 ends at 2048 and reading goes on; page 1 ends at 4096
    // and is the last.
    if (lowest && end >= *lowest) break;
    // A first page with only empty rows gives no offset to stop at, so it fails at once.
    if (!lowest || page + 1 == kMaxPages) return Failure{"IAM: unterminated page directory"};
    // The next page ends at (page + 2) * kPageBytes and must lie wholly in the file before the
    // loop reads it.
    if ((page + 2) * kPageBytes > fileSize) return Failure{"IAM: truncated page directory"};
  }

  while (!entries.empty() && entries.back().empty()) entries.pop_back();
  for (size_t n = 0; n < entries.size(); ++n) {
    if (!extentFits(fileSize, entries[n].offset, entries[n].size)) {
      return entryFailure(n, " outside the file");
    }
  }

  IamArchive archive;
  archive.bytes = std::move(bytes);
  archive.entries = std::move(entries);
  return archive;
}

Result<std::span<uint8_t const>> IamArchive::entry(std::size_t n) const {
  if (n >= entries.size()) return entryFailure(n, " does not exist");
  IamEntry const& row = entries[n];
  if (row.empty()) return entryFailure(n, " is empty");
  // The parse checked every row; check again so an archive edited by hand
  // cannot hand out a view past its bytes.
  if (!extentFits(bytes.size(), row.offset, row.size)) return entryFailure(n, " outside the file");
  return std::span<uint8_t const>(bytes).subspan(row.offset, row.size);
}

Result<std::span<uint8_t const>> fixedRecord(std::span<uint8_t const> data, unsigned stride,
                                             unsigned index, unsigned size) {
  // Widened before multiplying: 70000 * 70000 would wrap in 32 bits. Only `size` bytes must fit,
  // so the last record may be shorter than the stride.
  uint64_t const start = static_cast<uint64_t>(index) * stride;
  if (!extentFits(data.size(), start, size)) return entryFailure(index, " outside the file");
  return data.subspan(static_cast<size_t>(start), size);
}

}  // namespace zalvern::formats
