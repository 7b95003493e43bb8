/*
 * Packs records into two kinds of file image: an archive with a directory of offsets and sizes,
 * and a plain array of equal-sized records without one.
 */
#include "tests/support/iam_writer.h"

#include <algorithm>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeIamArchive(IamRecords const& records, unsigned minimumPages) {
  // A 2,048-byte page holds 256 entries of 8 bytes. Rounding up gives 257 records two pages, and
  // no records still get one.
  size_t const pages = std::max<size_t>({1, minimumPages, (records.size() + 255) / 256});
  ByteWriter out;
  out.zeros(pages * 2048);
  for (size_t n = 0; n < records.size(); ++n) {
    // A missing record keeps its zeroed entry, while a present but empty one gets an offset with
    // size 0.
    if (!records[n]) continue;
    // The current end of the output is the record's offset, so the entry has to be patched before
    // the bytes are appended.
    out.patchU32(8 * n, static_cast<uint32_t>(out.size()));
    out.patchU32(8 * n + 4, static_cast<uint32_t>(records[n]->size()));
    out.bytes(*records[n]);
  }
  return std::move(out).take();
}

std::vector<uint8_t> writeFixedRecords(std::vector<std::vector<uint8_t>> const& records, unsigned stride) {
  std::vector<uint8_t> out(records.size() * stride, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    // Shorter records keep the zeros already in the buffer as padding.
    size_t const n = std::min<size_t>(records[i].size(), stride);
    std::copy_n(records[i].begin(), n, out.begin() + static_cast<std::ptrdiff_t>(i * stride));
  }
  return out;
}

}  // namespace zalvern::testing
