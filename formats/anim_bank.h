#pragma once
// Animation banks: a table of node tracks, each with translation keys (three
// f32) and rotation keys (quaternions, scalar first). A bank stands alone in a
// .3DA file or is embedded in scene scripts, control files and ANI files.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/decode_budget.h"
#include "formats/result.h"

namespace zalvern::formats {

struct AnimBank {
  struct Track {
    uint32_t id = 0;
    std::string name;
    std::vector<std::array<float, 3>> translations;
    // Banks of control files keep the bytes they were read from, so that keys
    // past the track's own can still be read from the data that follows.
    std::shared_ptr<std::vector<uint8_t> const> sharedBytes;
    uint64_t translationOffset = 0;  // absolute offset of the keys in sharedBytes
    std::vector<std::array<float, 4>> rotations;

    // Key `index`: the track's own key, else the 12 bytes at that key's place
    // in the shared bytes while they last, else (0, 0, 0).
    std::array<float, 3> translationAt(int64_t index) const;
  };

  uint32_t frameCount = 0;
  std::vector<Track> tracks;
  // The highest offset, from the bank's start, covered by its table and keys.
  uint64_t extent = 0;

  Track const* findTrack(uint32_t id) const;
};

// Reads the bank that starts at `offset` of `bytes`; its offsets are counted
// from there. `shared`, when given, is kept by tracks with translation keys.
// Tracks may point their keys at the same bytes: the keys copied out are
// charged to `budget`, the budget of the whole input the bank lies in, or
// without one to a budget of the bytes from `offset` on.
Result<AnimBank> parseAnimBank(Bytes bytes, uint64_t offset,
                               std::shared_ptr<std::vector<uint8_t> const> shared = nullptr,
                               DecodeBudget* budget = nullptr);

// A whole .3DA file: one bank at offset 0.
Result<AnimBank> parseAnimBankFile(Bytes bytes);

}  // namespace zalvern::formats
