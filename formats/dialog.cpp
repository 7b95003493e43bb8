/*
 * Decodes one dialogue entry into a Dialog and fails as a whole at the first count, offset or text
 * that does not fit. The header's counts fix where the line rows end and the cameras begin; that
 * extent is checked once, so the loops read rows without further size checks. Texts are reached by
 * offset instead, so each is checked as it is read and charged to one budget.
 */
#include "formats/dialog.h"

#include <algorithm>
#include <string>

#include "formats/byte_reader.h"
#include "formats/decode_budget.h"
#include "formats/game_text.h"

namespace zalvern::formats {

namespace {
constexpr uint64_t kLineSize = 64;
// The script offsets are checked pairwise, each with the one 16 bytes on.
constexpr int kScriptCheckOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
}  // namespace

Result<Dialog> parseDialog(std::span<uint8_t const> entry) {
  uint64_t const size = entry.size();
  if (size < 8) return Failure{"DIALOG: record too short"};
  uint8_t const* p = entry.data();
  Dialog dialog;
  dialog.headerValue = loadU16(p);
  dialog.lineCount = loadI16(p + 2);
  dialog.cameraCount = loadI16(p + 4);
  dialog.cameraCountAgain = loadI16(p + 6);
  // Must come before the casts below: a count of -1 cast to uint64_t could wrap the extent sum
  // past the size check.
  if (dialog.lineCount < 0 || dialog.cameraCount < 0) return Failure{"DIALOG: negative counts"};
  if (dialog.cameraCountAgain != dialog.cameraCount) return Failure{"DIALOG: camera count duplicate differs"};
  // Two lines put the cameras at 8 + 2 * 64 = 136.
  uint64_t const camerasStart = 8 + kLineSize * static_cast<uint64_t>(dialog.lineCount);
  if (camerasStart + CameraRecord::kSize * static_cast<uint64_t>(dialog.cameraCount) > size) {
    return Failure{"DIALOG: entries or cameras out of record"};
  }

  // Lines may share their texts; what they copy out is bounded by the entry.
  DecodeBudget budget(size);
  for (int j = 0; j < dialog.lineCount; ++j) {
    uint8_t const* row = p + 8 + kLineSize * static_cast<uint64_t>(j);
    DialogLine line;
    for (int s = 0; s < 8; ++s) line.scripts[s] = loadU32(row + 4 * s);
    for (int s : kScriptCheckOrder) {
      if (line.scripts[s] != 0 && line.scripts[s] >= size) {
        return Failure{"DIALOG: entry " + std::to_string(j) + ": script out of record"};
      }
    }
    for (int v = 0; v < 5; ++v) line.values[v] = loadI16(row + 36 + 2 * v);
    line.name = gameTextToUtf8(row + 46, 10);
    for (int v = 0; v < 4; ++v) line.moreValues[v] = loadI16(row + 56 + 2 * v);
    // The offset gives the first text only; the other five follow back to back. A text "ab" at 200
    // has its zero at 202, so the next starts at 203. An offset of 0 leaves all six empty.
    uint64_t position = loadU32(row + 32);
    if (position != 0) {
      for (int t = 0; t < 6; ++t) {
        if (position >= size) return Failure{"DIALOG: entry " + std::to_string(j) + ": unterminated text"};
        auto const begin = entry.begin() + static_cast<std::ptrdiff_t>(position);
        auto const nul = std::find(begin, entry.end(), uint8_t{0});
        if (nul == entry.end()) return Failure{"DIALOG: entry " + std::to_string(j) + ": unterminated text"};
        // The terminator is charged too, so empty texts also use up budget.
        if (!budget.take(static_cast<uint64_t>(nul - begin) + 1)) {
          return Failure{"DIALOG: entry " + std::to_string(j) + " decodes to more than " +
                         std::to_string(budget.limit()) + " bytes"};
        }
        line.rawTexts[t] = std::string(begin, nul);
        line.texts[t] = gameTextToUtf8(line.rawTexts[t]);
        position = static_cast<uint64_t>(nul - entry.begin()) + 1;
      }
    }
    dialog.lines.push_back(std::move(line));
  }
  for (int c = 0; c < dialog.cameraCount; ++c) {
    auto camera = readCameraRecord(entry.subspan(camerasStart + CameraRecord::kSize * static_cast<uint64_t>(c)));
    if (!camera.ok()) return failureOf(camera);
    dialog.cameras.push_back(camera.value());
  }
  dialog.bytes.assign(entry.begin(), entry.end());
  return dialog;
}

}  // namespace zalvern::formats
