#pragma once
// IAM record archives (IAM/AREA, IAM/SCENE, IAM/DIALOG): a page directory of
// {offset, size} rows, one per record number, followed by the records. The
// archive keeps the whole file and hands out records as views into it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/result.h"

namespace zalvern::formats {

struct IamEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
  bool empty() const { return offset == 0 && size == 0; }
};

struct IamArchive {
  std::vector<uint8_t> bytes;     // the whole file
  std::vector<IamEntry> entries;  // file order, trailing empty rows removed

  // The bytes of record n: a view into `bytes`, valid while the archive lives.
  Result<std::span<uint8_t const>> entry(std::size_t n) const;
};

// Takes the file's bytes and parses the page directory. Every row is checked
// against the file size, whether or not anyone asks for its record.
Result<IamArchive> parseIamArchive(std::vector<uint8_t> bytes);

// The `size` bytes at index x stride of a file made of equal records.
Result<std::span<uint8_t const>> fixedRecord(std::span<uint8_t const> data, unsigned stride,
                                             unsigned index, unsigned size);

}  // namespace zalvern::formats
