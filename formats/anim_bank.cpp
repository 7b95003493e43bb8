/*
 * Decodes animation banks from bytes, or builds them from keys in memory, as tracks that view
 * storage the bank keeps alive. readAnimBank checks the track table and key ranges against the
 * input and charges the keys to a budget before placing them; parseAnimBank supplies the arena and
 * budget for a bank read alone. Tracks that kept their bytes can also answer for keys past their
 * own count.
 */
#include "formats/anim_bank.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "formats/table_reader.h"

namespace zalvern::formats {
namespace {

constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kTrackRowSize = 40;
constexpr uint64_t kTranslationSize = 12;
constexpr uint64_t kRotationSize = 16;

Failure trackFailure(size_t track, char const* what) {
  return Failure{"Animation bank: track " + std::to_string(track) + ": " + what};
}

Failure overBudget(size_t track, DecodeBudget const& budget) {
  return Failure{"Animation bank: track " + std::to_string(track) + " decodes to more than " +
                 std::to_string(budget.limit()) + " bytes"};
}

// `count` keys of N f32 at `keys`: viewed where they lie when that memory is
// the arena's and the keys are aligned and little-endian like the memory,
// else copied into the arena.
template <std::size_t N>
std::span<std::array<float, N> const> keysAt(Arena& arena, uint8_t const* keys, uint32_t count, KeepBytes keep) {
  using Key = std::array<float, N>;
  // kNo always copies, since the bytes then belong to the caller and may go before the bank does.
  if (keep == KeepBytes::kYes && std::endian::native == std::endian::little &&
      reinterpret_cast<std::uintptr_t>(keys) % alignof(Key) == 0) {
    return {reinterpret_cast<Key const*>(keys), count};
  }
  // Else a copy, in one block where the layouts agree.
  if constexpr (std::endian::native == std::endian::little) return arena.copyOf<Key>(keys, count);
  return arena.make<Key>(count, [keys](std::size_t i) {
    uint8_t const* p = keys + sizeof(Key) * i;
    Key key;
    for (std::size_t c = 0; c < N; ++c) key[c] = loadF32(p + 4 * c);
    return key;
  });
}

}  // namespace

std::array<float, 3> AnimBank::Track::translationAt(int64_t index) const {
  if (index < 0) return {0.0f, 0.0f, 0.0f};
  auto const k = static_cast<uint64_t>(index);
  if (k < translations.size()) return translations[k];
  // Carries on past the track's own keys, up to the end of the whole input and not of the bank:
  // with keys at 100, key 5 is read at 100 + 5 * 12 = 160.
  uint64_t const at = extentOf(translationOffset, k, kTranslationSize);
  if (!sharedBytes.empty() && extentFits(sharedBytes.size(), at, kTranslationSize)) {
    uint8_t const* p = sharedBytes.data() + at;
    return {loadF32(p), loadF32(p + 4), loadF32(p + 8)};
  }
  return {0.0f, 0.0f, 0.0f};
}

AnimBank::Track const* AnimBank::findTrack(uint32_t id) const {
  for (auto const& track : tracks) {
    if (track.id == id) return &track;
  }
  return nullptr;
}

Result<AnimBank> readAnimBank(Arena& arena, Bytes bytes, uint64_t offset, KeepBytes keep, DecodeBudget& budget) {
  // Comes first because taking a subspan from beyond the end is undefined.
  if (!extentFits(bytes.size(), offset, kHeaderSize)) {
    return Failure{"Animation bank: truncated header"};
  }
  Bytes const bank = bytes.subspan(static_cast<size_t>(offset));
  uint8_t const* base = bank.data();

  AnimBank out;
  out.frameCount = loadU32(base);
  uint32_t const trackCount = loadU32(base + 4);
  auto trackTable = tableAt(bank, kHeaderSize, trackCount, kTrackRowSize, "Animation bank: truncated track table");
  if (!trackTable.ok()) return failureOf(trackTable);
  TableRows const& trackRows = trackTable.value();
  out.extent = kHeaderSize + kTrackRowSize * trackCount;
  std::span<AnimBank::Track> const tracks = arena.room<AnimBank::Track>(trackCount);

  for (size_t i = 0; i < trackCount; ++i) {
    uint8_t const* row = trackRows.row(i);
    // room() hands out raw memory, so the track is constructed before its fields are set;
    // out.tracks is assigned only once all of them exist.
    AnimBank::Track& track = *std::construct_at(&tracks[i]);
    track.id = loadU32(row);
    track.name = keep == KeepBytes::kYes ? arena.textInPlace(row + 4, 20) : arena.text(row + 4, 20);

    uint32_t const translationCount = loadU32(row + 24);
    uint32_t const translationOffset = loadU32(row + 28);
    // Offset 0 means no keys, whatever the count says.
    if (translationOffset != 0) {
      if (!extentFits(bank.size(), translationOffset, extentOf(0, translationCount, kTranslationSize))) {
        return trackFailure(i, "translation keys outside the bank");
      }
      // Charged before the keys are copied, and in 64 bits, so even the largest 32-bit count
      // cannot wrap the product.
      if (!budget.take(kTranslationSize * translationCount)) return overBudget(i, budget);
      track.translations = keysAt<3>(arena, base + translationOffset, translationCount, keep);
      if (keep == KeepBytes::kYes) {
        track.sharedBytes = bytes;
        // Made absolute because sharedBytes is the whole input: a bank at 1000 with keys at 48
        // gives 1048.
        track.translationOffset = offset + translationOffset;
      }
      // Keys may lie in any order, hence the maximum: ten keys at 128 end at 128 + 120 = 248.
      out.extent = std::max(out.extent, translationOffset + kTranslationSize * translationCount);
    }

    uint32_t const rotationCount = loadU32(row + 32);
    uint32_t const rotationOffset = loadU32(row + 36);
    if (rotationOffset != 0) {
      if (!extentFits(bank.size(), rotationOffset, extentOf(0, rotationCount, kRotationSize))) {
        return trackFailure(i, "rotation keys outside the bank");
      }
      if (!budget.take(kRotationSize * rotationCount)) return overBudget(i, budget);
      track.rotations = keysAt<4>(arena, base + rotationOffset, rotationCount, keep);
      out.extent = std::max(out.extent, rotationOffset + kRotationSize * rotationCount);
    }
  }
  out.tracks = tracks;
  return out;
}

Result<AnimBank> parseAnimBank(Bytes bytes, uint64_t offset, KeepBytes keep) {
  // Keeping the bytes puts a full copy in the arena, so the size is doubled to leave room for
  // tracks and keys beside it.
  auto arena = std::make_shared<Arena>((keep == KeepBytes::kYes ? 2 : 1) * bytes.size() + 4096);
  if (keep == KeepBytes::kYes) bytes = arena->copyBytes(bytes);
  // An offset past the end would wrap the subtraction; the budget is 0 instead and the header
  // check reports the failure.
  DecodeBudget budget(offset <= bytes.size() ? bytes.size() - offset : 0);
  auto bank = readAnimBank(*arena, bytes, offset, keep, budget);
  if (bank.ok()) bank.value().storage = std::move(arena);
  return bank;
}

Result<AnimBank> parseAnimBankFile(Bytes bytes) { return parseAnimBank(bytes, 0); }

AnimBank makeAnimBank(uint32_t frameCount, std::vector<AnimTrackKeys> tracks) {
  struct Built {
    std::vector<AnimTrackKeys> keys;
    std::vector<AnimBank::Track> tracks;
  };
  auto built = std::make_shared<Built>();
  // The keys settle in their final place before the tracks view them; resizing this vector
  // afterwards would leave names and spans dangling.
  built->keys = std::move(tracks);
  built->tracks.resize(built->keys.size());
  for (size_t i = 0; i < built->keys.size(); ++i) {
    AnimTrackKeys const& keys = built->keys[i];
    AnimBank::Track& track = built->tracks[i];
    track.id = keys.id;
    track.name = keys.name;
    track.translations = keys.translations;
    track.rotations = keys.rotations;
  }
  AnimBank bank;
  bank.frameCount = frameCount;
  // Taken before `built` is moved away, which leaves it null.
  bank.tracks = built->tracks;
  bank.storage = std::move(built);
  return bank;
}

}  // namespace zalvern::formats
