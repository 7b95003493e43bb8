#pragma once
// Animation banks: a table of node tracks, each with translation keys (three
// f32) and rotation keys (quaternions, scalar first). A bank stands alone in a
// .3DA file or is embedded in scene scripts, control files and ANI files.
// The tracks, their names and keys lie in one arena per file (formats/arena.h)
// and a bank views them; each bank keeps that storage alive.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/arena.h"
#include "formats/byte_reader.h"
#include "formats/decode_budget.h"
#include "formats/result.h"

namespace zalvern::formats {

struct AnimBank {
  using Translation = std::array<float, 3>;
  using Rotation = std::array<float, 4>;

  struct Track {
    uint32_t id = 0;
    std::string_view name;
    std::span<Translation const> translations;
    // Banks of control files keep the bytes they were read from, so that keys
    // past the track's own can still be read from the data that follows.
    Bytes sharedBytes;
    uint64_t translationOffset = 0;  // absolute offset of the keys in sharedBytes
    std::span<Rotation const> rotations;

    // Key `index`: the track's own key, else the 12 bytes at that key's place
    // in the shared bytes while they last, else (0, 0, 0).
    std::array<float, 3> translationAt(int64_t index) const;
  };

  uint32_t frameCount = 0;
  std::span<Track const> tracks;
  // The highest offset, from the bank's start, covered by its table and keys.
  uint64_t extent = 0;
  // What the tracks view: the arena of the file the bank was read from, or
  // the tracks of a bank built in memory.
  std::shared_ptr<void const> storage;

  Track const* findTrack(uint32_t id) const;
};

// Whether a bank's tracks keep the bytes it was read from (control files).
enum class KeepBytes : bool { kNo, kYes };

// Reads the bank that starts at `offset` of `bytes` into `arena`; its offsets
// are counted from there. With KeepBytes::kYes, `bytes` must lie in the arena
// (Arena::copyBytes) and tracks with translation keys keep them; their keys
// are then read in place where they are aligned, and their names viewed in
// place. Tracks may point their keys
// at the same bytes: the keys decoded are charged to `budget`, the budget of
// the whole input the bank lies in. The bank's storage is left to the caller.
Result<AnimBank> readAnimBank(Arena& arena, Bytes bytes, uint64_t offset, KeepBytes keep, DecodeBudget& budget);

// A bank read alone into an arena of its own, charged to a budget of the bytes
// from `offset` on; with KeepBytes::kYes its tracks keep a copy of `bytes`.
Result<AnimBank> parseAnimBank(Bytes bytes, uint64_t offset, KeepBytes keep = KeepBytes::kNo);

// A whole .3DA file: one bank at offset 0.
Result<AnimBank> parseAnimBankFile(Bytes bytes);

// The keys of a track built in memory (a pose computed at run time, a test).
struct AnimTrackKeys {
  uint32_t id = 0;
  std::string name;
  std::vector<AnimBank::Translation> translations;
  std::vector<AnimBank::Rotation> rotations;
};

// A bank over tracks built in memory; it keeps them.
AnimBank makeAnimBank(uint32_t frameCount, std::vector<AnimTrackKeys> tracks);

}  // namespace zalvern::formats
