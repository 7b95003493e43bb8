#pragma once
// Writes IAM record archives: a page directory large enough for every record
// number, then the records in number order.

#include <cstdint>
#include <optional>
#include <vector>

namespace zalvern::testing {

// One record per number; std::nullopt leaves the number empty.
using IamRecords = std::vector<std::optional<std::vector<uint8_t>>>;

// The directory has max(1, ceil(records / 256)) pages (at least `minimumPages`);
// the first record starts right after it, so a reader stops at its last page.
std::vector<uint8_t> writeIamArchive(IamRecords const& records, unsigned minimumPages = 1);

// A file of equal records (IAM/OBJECT): each record padded or cut to `stride`.
std::vector<uint8_t> writeFixedRecords(std::vector<std::vector<uint8_t>> const& records, unsigned stride);

}  // namespace zalvern::testing
