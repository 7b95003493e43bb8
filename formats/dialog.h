#pragma once
// DIALOG records: one entry of IAM/DIALOG per dialogue, with its lines (each
// up to eight scripts, six texts and a name) and the camera records it uses.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/camera_record.h"
#include "formats/result.h"

namespace zalvern::formats {

struct DialogLine {
  std::array<uint32_t, 8> scripts{};  // offsets in the entry; 0 = none
  std::array<std::string, 6> texts;   // UTF-8
  std::array<std::string, 6> rawTexts;
  std::array<int16_t, 5> values{};
  std::string name;                   // UTF-8
  std::array<int16_t, 4> moreValues{};
};

struct Dialog {
  uint16_t headerValue = 0;
  int16_t lineCount = 0;
  int16_t cameraCount = 0;
  int16_t cameraCountAgain = 0;
  std::vector<DialogLine> lines;
  std::vector<CameraRecord> cameras;
  std::vector<uint8_t> bytes;  // the whole entry; the line scripts run on it
};

Result<Dialog> parseDialog(std::span<uint8_t const> entry);

}  // namespace zalvern::formats
