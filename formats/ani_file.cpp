/*
 * Decodes an ANI file into classes with their animations, and looks them up by id or kind. Parsing
 * takes the class table row by row and follows each class's chain of file offsets from record to
 * record. Banks are decoded into one shared arena and cached by offset, while a single budget
 * covers records and banks alike.
 */
#include "formats/ani_file.h"

#include <unordered_map>
#include <unordered_set>

#include "formats/decode_budget.h"
#include "formats/game_text.h"
#include "formats/table_reader.h"

namespace zalvern::formats {
namespace {

constexpr uint32_t kMagic = 0x56302E33;  // "3.0V"
constexpr uint64_t kClassRowSize = 24;
constexpr uint64_t kRecordSize = 36;

Failure classFailure(uint32_t classId, std::string const& what) {
  return Failure{"ANI: class " + std::to_string(classId) + ": " + what};
}

}  // namespace

AniAnimation const* AniClass::findAnimation(uint32_t animationId) const {
  if (animationId == 0) return nullptr;
  for (auto const& animation : animations) {
    if (animation.id == animationId) return &animation;
  }
  return nullptr;
}

// The pointers lead into `animations` and hold only while that vector is left unchanged.
std::vector<AniAnimation const*> AniClass::animationsOfKind(uint32_t kind) const {
  std::vector<AniAnimation const*> out;
  for (auto const& animation : animations) {
    if (animation.kind == kind) out.push_back(&animation);
  }
  return out;
}

AniClass const* AniFile::findClass(uint32_t classId) const {
  for (auto const& aniClass : classes) {
    if (aniClass.id == classId) return &aniClass;
  }
  return nullptr;
}

Result<AniFile> parseAniFile(Bytes bytes) {
  if (bytes.size() < 8 || loadU32(bytes.data()) != kMagic) {
    return Failure{"ANI: missing \"3.0V\" magic"};
  }
  uint32_t const classCount = loadU32(bytes.data() + 4);
  // Checked against the file's real length before the reserve, so a huge count in a short file
  // fails here instead of allocating.
  auto table = tableAt(bytes, 8, classCount, kClassRowSize, "ANI: truncated class table");
  if (!table.ok()) return failureOf(table);
  TableRows const& rows = table.value();

  AniFile out;
  out.classes.reserve(classCount);
  // Each bank is read once, at the first record that names it, into the
  // file's one arena.
  std::unordered_map<uint32_t, std::shared_ptr<AnimBank const>> banks;
  auto arena = std::make_shared<Arena>(bytes.size());
  DecodeBudget budget(bytes.size());
  for (size_t c = 0; c < classCount; ++c) {
    uint8_t const* row = rows.row(c);
    AniClass aniClass;
    aniClass.id = loadU32(row);
    uint32_t offset = loadU32(row + 4);
    aniClass.value = loadU32(row + 8);
    aniClass.values = {loadU16(row + 12), loadU16(row + 14), loadU16(row + 16)};

    // Each class walks its own list; records may be shared between classes.
    std::unordered_set<uint32_t> visited;
    // Offsets count from the start of the file and 0 ends the list. A record at 100 that leads to
    // 200 and back to 100 fails on its second visit, before it is copied again.
    while (offset != 0) {
      if (!extentFits(bytes.size(), offset, kRecordSize)) {
        return classFailure(aniClass.id, "animation outside the file");
      }
      if (!visited.insert(offset).second) {
        return classFailure(aniClass.id, "animation list loops");
      }
      // A record shared by several classes is charged once per class, because each class gets its
      // own copy.
      if (!budget.take(kRecordSize)) {
        return Failure{"ANI: class " + std::to_string(aniClass.id) + " decodes to more than " +
                       std::to_string(budget.limit()) + " bytes"};
      }
      uint8_t const* record = bytes.data() + offset;
      AniAnimation animation;
      animation.kind = loadU32(record);
      animation.id = loadU32(record + 4);
      uint32_t const bankOffset = loadU32(record + 8);
      animation.cueTimes = {loadF32(record + 12), loadF32(record + 16)};
      animation.cueSounds = {loadI16(record + 20), loadI16(record + 22)};
      uint32_t const next = loadU32(record + 24);
      animation.name = gameTextToUtf8(record + 28, 8);
      if (bankOffset != 0) {
        // The first use of an offset inserts a null entry, which is filled below; a failed read
        // ends the whole parse, so no null entry is met later.
        auto& shared = banks[bankOffset];
        if (!shared) {
          // With kNo the names and keys are copied, so the result does not depend on `bytes`
          // staying alive.
          auto bank = readAnimBank(*arena, bytes, bankOffset, KeepBytes::kNo, budget);
          if (!bank.ok()) {
            return classFailure(aniClass.id,
                                "animation " + std::to_string(animation.id) + ": " + bank.error());
          }
          // Each bank shares ownership of the arena, which therefore lives until the last of them
          // is gone.
          bank.value().storage = arena;
          shared = std::make_shared<AnimBank const>(std::move(bank).value());
        }
        animation.hasBank = true;
        animation.bank = shared;
      }
      aniClass.animations.push_back(std::move(animation));
      offset = next;
    }
    out.classes.push_back(std::move(aniClass));
  }
  return out;
}

}  // namespace zalvern::formats
