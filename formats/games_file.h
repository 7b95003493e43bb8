#pragma once
// The save-games file (IAM/GAMES): the 3,496-byte option block, then 256 save
// slots of 32,808 bytes (32-byte name, day, time of day, the 8,192-byte
// scenario state and a 128 x 96 RGB555 thumbnail). The operations work on a
// whole in-memory image of the file; an operation that fails changes nothing.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_lock.h"
#include "formats/result.h"

namespace zalvern::formats {

inline constexpr std::size_t kGamesHeaderSize = 3496;
inline constexpr std::size_t kSaveSlotSize = 32808;
inline constexpr int kSaveSlotCount = 256;
inline constexpr std::size_t kGamesFileSize = kGamesHeaderSize + kSaveSlotCount * kSaveSlotSize;  // 8,402,344
inline constexpr std::size_t kSaveSlotHeaderSize = 40;
inline constexpr std::size_t kSaveStateSize = 8192;
inline constexpr std::size_t kThumbnailSize = 128 * 96 * 2;

// The byte offset of slot n (0..255) in the file.
constexpr std::size_t saveSlotOffset(int slot) {
  return kGamesHeaderSize + static_cast<std::size_t>(slot) * kSaveSlotSize;
}

// A slot as read.
struct SaveSlot {
  std::string name;                   // up to the first NUL, at most 32 bytes, unconverted
  std::array<uint8_t, 32> nameField{};
  int32_t day = 0;
  int32_t timeOfDay = 0;
  std::vector<uint8_t> state;         // 8,192 bytes

  bool empty() const { return nameField[0] == 0; }
};

// What a save stores; the views belong to the caller.
struct SaveSlotData {
  std::array<uint8_t, 32> nameField{};
  int32_t day = 0;
  int32_t timeOfDay = 0;
  std::span<uint8_t const> state;      // 8,192 bytes
  std::span<uint8_t const> thumbnail;  // 24,576 bytes
};

// The whole file, which must be exactly 8,402,344 bytes; a FIFO, a device or
// a socket is refused before it is opened.
Result<std::vector<uint8_t>> readGamesFile(std::filesystem::path const& path);
Result<bool> checkGamesImage(std::span<uint8_t const> image, std::span<uint8_t const> header);
Result<std::vector<uint8_t>> newGamesImage(std::span<uint8_t const> header);
Result<bool> storeGamesHeader(std::span<uint8_t> image, std::span<uint8_t const> header);
Result<bool> storeSaveSlot(std::span<uint8_t> image, int slot, std::span<uint8_t const> header,
                           SaveSlotData const& data);
// The slot's bytes, from its offset to the end of the slot or of the image.
Result<SaveSlot> parseSaveSlot(std::span<uint8_t const> slotBytes);
Result<bool> clearSaveSlot(std::span<uint8_t> image, int slot);
// Clears every slot whose name field equals `name`; answers how many.
Result<int> clearSaveSlotsByName(std::span<uint8_t> image, std::string_view name);

// Writes the first 8,402,344 bytes of the image through path + ".tmp": the
// temporary file is made afresh, flushed to disk and renamed over the path,
// so the file at the path is always either the old one or the whole new one.
// A link is written through (its target replaced in the target's folder), the
// file's permissions are kept, and a file marked read-only or that the user
// may not write is refused.
Result<bool> writeGamesFile(std::filesystem::path const& path, std::span<uint8_t const> image);

// How long a save waits while another run of the game saves into the file.
inline constexpr std::chrono::milliseconds kGamesLockWait{10000};

// The lock that a change of the save-games file holds from its read to its
// write, so that two runs of the game saving into one file never write over
// each other's games: GAMES.lock beside the file the path's links lead to.
// Holding it, no save owns a temporary file of the file, and one left by a
// save that was killed is removed. A folder where no file can be made gives a
// lock that holds nothing (writes fail there anyway; reads need no lock).
Result<FileLock> lockGamesFile(std::filesystem::path const& path, std::chrono::milliseconds wait = kGamesLockWait);

// Removes the temporary file a killed save left beside the save-games file,
// unless a save that runs now holds the lock (and so owns it).
void removeStaleGamesTemporary(std::filesystem::path const& path);

// dividend % divisor, or 0 when the divisor is 0 or -1.
int safeRemainder(int dividend, int divisor);

}  // namespace zalvern::formats
