#include "formats/anim_bank.h"

#include <algorithm>

#include "formats/game_text.h"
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

}  // namespace

std::array<float, 3> AnimBank::Track::translationAt(int64_t index) const {
  if (index < 0) return {0.0f, 0.0f, 0.0f};
  auto const k = static_cast<uint64_t>(index);
  if (k < translations.size()) return translations[k];
  if (sharedBytes) {
    uint64_t const at = extentOf(translationOffset, k, kTranslationSize);
    if (extentFits(sharedBytes->size(), at, kTranslationSize)) {
      uint8_t const* p = sharedBytes->data() + at;
      return {loadF32(p), loadF32(p + 4), loadF32(p + 8)};
    }
  }
  return {0.0f, 0.0f, 0.0f};
}

AnimBank::Track const* AnimBank::findTrack(uint32_t id) const {
  for (auto const& track : tracks) {
    if (track.id == id) return &track;
  }
  return nullptr;
}

Result<AnimBank> parseAnimBank(Bytes bytes, uint64_t offset,
                               std::shared_ptr<std::vector<uint8_t> const> shared, DecodeBudget* budget) {
  if (!extentFits(bytes.size(), offset, kHeaderSize)) {
    return Failure{"Animation bank: truncated header"};
  }
  Bytes const bank = bytes.subspan(static_cast<size_t>(offset));
  uint8_t const* base = bank.data();
  DecodeBudget ownBudget(bank.size());
  if (budget == nullptr) budget = &ownBudget;

  AnimBank out;
  out.frameCount = loadU32(base);
  uint32_t const trackCount = loadU32(base + 4);
  auto trackTable = tableAt(bank, kHeaderSize, trackCount, kTrackRowSize, "Animation bank: truncated track table");
  if (!trackTable.ok()) return failureOf(trackTable);
  TableRows const& trackRows = trackTable.value();
  out.extent = kHeaderSize + kTrackRowSize * trackCount;
  out.tracks.resize(trackCount);

  for (size_t i = 0; i < trackCount; ++i) {
    uint8_t const* row = trackRows.row(i);
    AnimBank::Track& track = out.tracks[i];
    track.id = loadU32(row);
    track.name = gameTextToUtf8(row + 4, 20);

    uint32_t const translationCount = loadU32(row + 24);
    uint32_t const translationOffset = loadU32(row + 28);
    if (translationOffset != 0) {
      auto keys = tableAt(bank, translationOffset, translationCount, kTranslationSize,
                          [i] { return trackFailure(i, "translation keys outside the bank"); });
      if (!keys.ok()) return failureOf(keys);
      if (!budget->take(kTranslationSize * translationCount)) return overBudget(i, *budget);
      keys.value().readInto(track.translations, [](uint8_t const* p) {
        return std::array<float, 3>{loadF32(p), loadF32(p + 4), loadF32(p + 8)};
      });
      if (shared) {
        track.sharedBytes = shared;
        track.translationOffset = offset + translationOffset;
      }
      out.extent = std::max(out.extent, translationOffset + kTranslationSize * translationCount);
    }

    uint32_t const rotationCount = loadU32(row + 32);
    uint32_t const rotationOffset = loadU32(row + 36);
    if (rotationOffset != 0) {
      auto keys = tableAt(bank, rotationOffset, rotationCount, kRotationSize,
                          [i] { return trackFailure(i, "rotation keys outside the bank"); });
      if (!keys.ok()) return failureOf(keys);
      if (!budget->take(kRotationSize * rotationCount)) return overBudget(i, *budget);
      keys.value().readInto(track.rotations, [](uint8_t const* p) {
        return std::array<float, 4>{loadF32(p), loadF32(p + 4), loadF32(p + 8), loadF32(p + 12)};
      });
      out.extent = std::max(out.extent, rotationOffset + kRotationSize * rotationCount);
    }
  }
  return out;
}

Result<AnimBank> parseAnimBankFile(Bytes bytes) { return parseAnimBank(bytes, 0); }

}  // namespace zalvern::formats
