/*
 * Reads, edits and writes the save-games file as one in-memory image. A change takes lockGamesFile
 * first, then gets its image from readGamesFile or newGamesImage, applies store or clear calls and
 * ends with writeGamesFile, holding the lock throughout. The image functions check sizes and the
 * slot number before they touch a byte, which is why a Failure leaves the image as it was.
 */
#include "formats/games_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "formats/byte_reader.h"
#include "formats/regular_file.h"
#include "formats/replace_file.h"

namespace zalvern::formats {

namespace fs = std::filesystem;

namespace {

std::string const kPrefix = "IAM\\GAMES: ";

Failure imageTooShort(std::size_t size) {
  return Failure{kPrefix + std::to_string(size) + " bytes, expected " + std::to_string(kGamesFileSize)};
}

Failure slotOutOfFile(int slot) { return Failure{kPrefix + "slot " + std::to_string(slot) + " out of file"}; }

bool slotInRange(int slot) { return slot >= 0 && slot < kSaveSlotCount; }

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Result<std::vector<uint8_t>> readGamesFile(fs::path const& path) {
  // A folder opens for reading on some systems and reports a bogus size; a
  // FIFO or a device would block the opening or never end.
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Failure{kPrefix + "cannot read " + path.string()};
  if (isSpecialFile(path)) return Failure{kPrefix + notRegularFileMessage(path)};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{kPrefix + "cannot read " + path.string()};
  in.seekg(0, std::ios::end);
  std::streamoff const end = in.tellg();
  if (end < 0) return Failure{kPrefix + path.string() + ": incomplete read"};
  // The file's size is fixed: anything else is not a save-games file, and a
  // larger one is neither read whole nor cut to size by the next save.
  auto const size = static_cast<uint64_t>(end);
  if (size != kGamesFileSize) {
    return Failure{kPrefix + path.string() + " is " + std::to_string(size) + " bytes, expected " +
                   std::to_string(kGamesFileSize)};
  }
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(kGamesFileSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The file can shrink between the size check and this read; the count of bytes read shows it.
  if (static_cast<uint64_t>(in.gcount()) != size) return Failure{kPrefix + path.string() + ": incomplete read"};
  return bytes;
}

// An image longer than the file passes, since the bytes past kGamesFileSize are not used. The
// header must match exactly: it is copied whole to the front, and a longer one would run into slot
// 0.
Result<bool> checkGamesImage(std::span<uint8_t const> image, std::span<uint8_t const> header) {
  if (image.size() < kGamesFileSize) return imageTooShort(image.size());
  if (header.size() != kGamesHeaderSize) {
    return Failure{kPrefix + "header of " + std::to_string(header.size()) + " bytes, expected " +
                   std::to_string(kGamesHeaderSize)};
  }
  return true;
}

Result<std::vector<uint8_t>> newGamesImage(std::span<uint8_t const> header) {
  if (header.size() != kGamesHeaderSize) {
    return Failure{kPrefix + "header of " + std::to_string(header.size()) + " bytes, expected " +
                   std::to_string(kGamesHeaderSize)};
  }
  // The zero fill also makes every slot empty, because a zero first name byte is what
  // SaveSlot::empty looks for.
  std::vector<uint8_t> image(kGamesFileSize, 0);
  std::copy(header.begin(), header.end(), image.begin());
  return image;
}

Result<bool> storeGamesHeader(std::span<uint8_t> image, std::span<uint8_t const> header) {
  auto checked = checkGamesImage(image, header);
  if (!checked.ok()) return checked;
  std::copy(header.begin(), header.end(), image.begin());
  return true;
}

// Saving a slot also replaces the option block with `header`, so the caller passes the current
// options and not just the slot's data.
Result<bool> storeSaveSlot(std::span<uint8_t> image, int slot, std::span<uint8_t const> header,
                           SaveSlotData const& data) {
  auto checked = checkGamesImage(image, header);
  if (!checked.ok()) return checked;
  // Has to come before saveSlotOffset, whose cast would turn a negative slot into a huge offset.
  if (!slotInRange(slot)) return slotOutOfFile(slot);
  if (data.state.size() != kSaveStateSize) {
    return Failure{kPrefix + "scenario state of " + std::to_string(data.state.size()) + " bytes, expected " +
                   std::to_string(kSaveStateSize)};
  }
  if (data.thumbnail.size() != kThumbnailSize) {
    return Failure{kPrefix + "thumbnail of " + std::to_string(data.thumbnail.size()) + " bytes, expected " +
                   std::to_string(kThumbnailSize)};
  }
  std::copy(header.begin(), header.end(), image.begin());
  // Slot 1 starts at 3,496 + 32,808 = 36,304. Inside a slot the name is at 0, the day at 32, the
  // time at 36, the state at 40 and the thumbnail at 8,232, which ends at 32,808.
  uint8_t* p = image.data() + saveSlotOffset(slot);
  std::copy(data.nameField.begin(), data.nameField.end(), p);
  store32(p + 32, static_cast<uint32_t>(data.day));
  store32(p + 36, static_cast<uint32_t>(data.timeOfDay));
  std::copy(data.state.begin(), data.state.end(), p + kSaveSlotHeaderSize);
  std::copy(data.thumbnail.begin(), data.thumbnail.end(), p + kSaveSlotHeaderSize + kSaveStateSize);
  return true;
}

// Needs 40 + 8,192 = 8,232 bytes and ignores the thumbnail, so a shorter span than a whole slot
// will do. An empty slot parses without error; the caller tells it by empty().
Result<SaveSlot> parseSaveSlot(std::span<uint8_t const> slotBytes) {
  constexpr std::size_t kNeeded = kSaveSlotHeaderSize + kSaveStateSize;
  if (slotBytes.size() < kNeeded) {
    return Failure{"Save slot: " + std::to_string(slotBytes.size()) + " bytes, expected " + std::to_string(kNeeded)};
  }
  uint8_t const* p = slotBytes.data();
  SaveSlot slot;
  std::copy_n(p, slot.nameField.size(), slot.nameField.begin());
  // A name that fills all 32 bytes has no NUL; the search then returns the end of the field and
  // the whole field is the name.
  slot.name.assign(slot.nameField.begin(), std::find(slot.nameField.begin(), slot.nameField.end(), uint8_t{0}));
  slot.day = loadI32(p + 32);
  slot.timeOfDay = loadI32(p + 36);
  slot.state.assign(p + kSaveSlotHeaderSize, p + kNeeded);
  return slot;
}

Result<bool> clearSaveSlot(std::span<uint8_t> image, int slot) {
  if (image.size() < kGamesFileSize) return imageTooShort(image.size());
  if (!slotInRange(slot)) return slotOutOfFile(slot);
  // One byte is enough to make the slot empty. The rest of the name, the state and the thumbnail
  // stay in the image until a save overwrites them.
  image[saveSlotOffset(slot)] = 0;
  return true;
}

Result<int> clearSaveSlotsByName(std::span<uint8_t> image, std::string_view name) {
  if (image.size() < kGamesFileSize) return imageTooShort(image.size());
  int cleared = 0;
  for (int slot = 0; slot < kSaveSlotCount; ++slot) {
    uint8_t* field = image.data() + saveSlotOffset(slot);
    bool matches = true;
    for (std::size_t i = 0; i < 32; ++i) {
      // Past the end of `name` a NUL is wanted: "AB" matches the field A, B, 0 whatever follows
      // the NUL, but not "ABC". Only the first 32 bytes of a longer name are compared, and an
      // empty name matches, and counts, the slots that are already empty.
      uint8_t const wanted = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
      if (field[i] != wanted) { matches = false; break; }
      if (wanted == 0) break;
    }
    if (matches) {
      field[0] = 0;
      ++cleared;
    }
  }
  return cleared;
}

Result<bool> writeGamesFile(fs::path const& path, std::span<uint8_t const> image) {
  if (image.size() < kGamesFileSize) {
    return Failure{kPrefix + std::to_string(image.size()) + " bytes to write, expected " + std::to_string(kGamesFileSize)};
  }
  auto const bytes = image.first(kGamesFileSize);
  // Both are passed by address, so that on failure the switch can tell which step failed and name
  // the temporary file of the file really being replaced. `file` starts as the path itself.
  ReplaceStage failed = ReplaceStage::create;
  fs::path file = path;
  auto const replaced = replaceLinkedFile(
      path, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()), &failed, &file);
  if (replaced.ok()) return true;
  switch (failed) {
    case ReplaceStage::link: return Failure{kPrefix + "cannot replace " + path.string() + ": " + replaced.error()};
    case ReplaceStage::readOnly: return Failure{kPrefix + "cannot write " + path.string() + ": read-only"};
    case ReplaceStage::create: return Failure{kPrefix + "cannot create " + temporaryFileFor(file).string()};
    case ReplaceStage::write: return Failure{kPrefix + "incomplete write of " + temporaryFileFor(file).string()};
    case ReplaceStage::replace: break;
  }
  return Failure{kPrefix + "cannot replace " + path.string()};
}

Result<FileLock> lockGamesFile(fs::path const& path, std::chrono::milliseconds wait) {
  // The lock is named after the link's target, so that runs reaching one file by different links
  // compete for one lock.
  auto const target = linkTarget(path);
  if (!target.ok()) return Failure{kPrefix + "cannot lock " + path.string() + ": " + target.error()};
  fs::path lockFile = target.value();
  lockFile += ".lock";
  auto lock = FileLock::acquire(lockFile, wait);
  if (!lock.ok()) return Failure{kPrefix + "cannot lock " + path.string() + ": " + lock.error()};
  // A lock that is not held is still returned as a success, but then the temporary file may belong
  // to another save and is left alone.
  if (lock.value().held()) {
    std::error_code ignored;
    fs::remove(temporaryFileFor(target.value()), ignored);
  }
  return lock;
}

// The removal itself happens inside lockGamesFile once it holds the lock. Looking for the
// temporary file first avoids taking the lock when there is nothing to remove; symlink_status also
// finds one that is a broken link.
void removeStaleGamesTemporary(fs::path const& path) {
  auto const target = linkTarget(path);
  std::error_code ec;
  if (!target.ok() || !fs::exists(fs::symlink_status(temporaryFileFor(target.value()), ec))) return;
  // Taken at once or not at all: a save that holds the lock is writing it.
  (void)lockGamesFile(path, std::chrono::milliseconds(0));  // a busy lock keeps the file, as it should
}

// In C++ the lowest int % -1 overflows, which is undefined, as is a zero divisor. For -1 the
// answer 0 is the true remainder; for 0 it is a convention. Otherwise the sign follows the
// dividend: -7 and 3 give -1.
int safeRemainder(int dividend, int divisor) {
  if (divisor == 0 || divisor == -1) return 0;
  return dividend % divisor;
}

}  // namespace zalvern::formats
