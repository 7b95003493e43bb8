// Parses arbitrary bytes as an IAM archive and reads every record it lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/iam_archive.h"

// Touches the first and last byte of each record through a volatile, so the reads can't be
// optimised away and a bad range shows up. The loop also asks for one entry past the list. The
// first four input bytes then choose a stride, index and length for a fixed record.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto archive = zalvern::formats::parseIamArchive(std::vector<uint8_t>(data, data + size));
  if (archive.ok()) {
    auto const& a = archive.value();
    for (size_t n = 0; n <= a.entries.size(); ++n) {
      auto entry = a.entry(n);
      if (entry.ok() && !entry.value().empty()) {
        volatile uint8_t sink = entry.value().front();
        sink = entry.value().back();
        (void)sink;
      }
    }
  }
  if (size >= 4) {
    unsigned const stride = data[0] | (data[1] << 8);
    unsigned const index = data[2];
    unsigned const length = data[3] * 16u;
    auto record = zalvern::formats::fixedRecord({data, size}, stride, index, length);
    if (record.ok() && !record.value().empty()) {
      volatile uint8_t sink = record.value().back();
      (void)sink;
    }
  }
  return 0;
}
