/*
 * Converts the option block between its byte layout and typed fields, and keeps the best-time
 * tables sorted. Parsing stores the raw block in `kept` beside the decoded fields; serializing
 * starts from those bytes and overlays the fields, so both directions must use the same offsets. A
 * change to a field shows in the output, whereas a change to `kept` shows just in the bytes no
 * field covers.
 */
#include "formats/option_block.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_reader.h"

namespace zalvern::formats {

namespace {

constexpr char kSignature[8] = {'Z', 'L', 'V', '_', 'S', 'A', 'V', 'E'};
constexpr uint32_t kVersionOld = 0x10000;
constexpr uint32_t kVersion = 0x10001;
constexpr std::size_t kKeyboardOffset = 52;
constexpr std::size_t kMouseOffset = 276;
constexpr std::size_t kGamepadOffset = 500;
constexpr std::size_t kBestTimesOffset = 724;
constexpr std::size_t kBestTimeSize = 36;

// One row of 14 actions for each control set, indexed as 14 * set + action.
constexpr GameSettingsBlock::Bindings kDefaultKeyboard = {
    203, 205, 200, 208, 28, 57,  0,   38, 0,  0,  157, 54,  0,  15,
    203, 205, 200, 208, 28, 157, 0,   38, 0,  0,  0,   54,  0,  0,
    75,  77,  200, 208, 54, 57,  157, 0,  28, 72, 203, 205, 80, 56,
    203, 205, 200, 208, 16, 17,  30,  31, 0,  0,  211, 207, 0,  0};
constexpr GameSettingsBlock::Bindings kDefaultGamepad = {
    0, 0, 4, 4, 48, 49, 0,  50, 0,  0,  58, 59, 0,  51,
    0, 0, 4, 4, 48, 49, 0,  0,  0,  0,  0,  59, 0,  0,
    0, 0, 4, 4, 50, 49, 56, 0,  48, 53, 58, 59, 52, 51,
    0, 0, 4, 4, 50, 51, 48, 49, 0,  0,  58, 59, 0,  0};

// Control set 3 gets no mouse binding; the others are written as set start plus action, so
// mouse[28 + 5] is action 5 of set 2.
GameSettingsBlock::Bindings defaultMouse() {
  GameSettingsBlock::Bindings mouse{};
  mouse[7] = 12;
  mouse[14 + 7] = 12;
  mouse[28 + 4] = 12;
  mouse[28 + 5] = 13;
  return mouse;
}

void store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Lowest byte first whatever the host's byte order: 0x10001 is stored as 01 00 01 00.
void storeBlock32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Assigning a fresh block also empties `kept`, so a later serialize() fills the uninterpreted
// bytes with zeros.
void GameSettingsBlock::setDefaults() { *this = GameSettingsBlock(); }

GameSettingsBlock::GameSettingsBlock()
    : keyboardBindings(kDefaultKeyboard), gamepadBindings(kDefaultGamepad), mouseBindings(defaultMouse()) {}

// Input longer than kSize is accepted and the rest ignored. Nothing is returned until the size,
// signature and version have passed.
Result<GameSettingsBlock> GameSettingsBlock::parse(std::span<uint8_t const> bytes) {
  if (bytes.size() < kSize) return Failure{"Settings: IAM\\GAMES header too short"};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
    return Failure{"Settings: IAM\\GAMES lacks the ZLV_SAVE signature"};
  }
  GameSettingsBlock block;
  block.kept.assign(bytes.begin(), bytes.begin() + kSize);
  uint8_t const* p = block.kept.data();
  uint32_t const version = loadU32(p + 8);
  if (version != kVersionOld && version != kVersion) return Failure{"Settings: unknown IAM\\GAMES header version"};

  block.screenWidth = loadU16(p + 12);
  block.screenHeight = loadU16(p + 14);
  block.viewDistancePercent = loadI32(p + 20);
  block.skyEnabled = p[16];
  block.shadowsEnabled = p[17];
  block.voiceAttenuation = loadI32(p + 24);
  block.musicAttenuation = loadI32(p + 28);
  block.effectsAttenuation = loadI32(p + 32);
  block.spatialSound = p[36];
  block.gameFlag25 = p[37];
  block.duelLevel = loadU16(p + 38);
  block.shootLevel = loadU16(p + 40);
  block.gameFlag30 = p[42];
  block.mouseSensitivityX = loadU16(p + 44);
  block.mouseSensitivityY = loadU16(p + 46);
  block.mouseOption = p[48];
  block.option37 = p[49];
  // These two bytes count from version 0x10001 on, so an older block reads them as 0 whatever it
  // holds. The two bytes after them are read in both versions.
  block.rendererChoice = version == kVersionOld ? 0 : p[1444];
  block.rendererChoice2 = version == kVersionOld ? 0 : p[1445];
  block.crowdDensity = p[1446];
  block.renderQuality = p[1447];
  // Each table takes 56 * 4 = 224 bytes, so the three run without gaps from 52 through 723 in file
  // order keyboard, mouse, gamepad.
  for (std::size_t i = 0; i < kBindings; ++i) {
    block.keyboardBindings[i] = loadI32(p + kKeyboardOffset + 4 * i);
    block.mouseBindings[i] = loadI32(p + kMouseOffset + 4 * i);
    block.gamepadBindings[i] = loadI32(p + kGamepadOffset + 4 * i);
  }
  // Twenty entries of 36 bytes fill 724 to 1443, just short of the renderer bytes. Entry 3 of
  // table 2 is number 5 * 2 + 3 = 13, at 724 + 36 * 13 = 1192.
  for (int t = 0; t < kBestTimeTables; ++t) {
    for (int e = 0; e < kBestTimeEntries; ++e) {
      uint8_t const* entry = p + kBestTimesOffset + kBestTimeSize * static_cast<std::size_t>(kBestTimeEntries * t + e);
      BestTime& best = block.bestTimes[t][e];
      std::copy_n(entry, best.name.size(), best.name.begin());
      best.time = loadI32(entry + 32);
    }
  }
  return block;
}

std::vector<uint8_t> GameSettingsBlock::serialize() const {
  // Starting from the kept bytes carries over those no field covers, such as 18, 19 and 1448
  // onwards. Without a full kept block they become zeros.
  std::vector<uint8_t> out = kept.size() == kSize ? kept : std::vector<uint8_t>(kSize, 0);
  uint8_t* p = out.data();
  std::memcpy(p, kSignature, sizeof kSignature);
  // The current version is written even if the block was read as 0x10000. The renderer bytes
  // written below then hold the fields' values, 0 if unchanged since parsing, so the next parse
  // gives the same result.
  storeBlock32(p + 8, kVersion);
  store16(p + 12, screenWidth);
  store16(p + 14, screenHeight);
  p[16] = skyEnabled;
  p[17] = shadowsEnabled;
  storeBlock32(p + 20, static_cast<uint32_t>(viewDistancePercent));
  storeBlock32(p + 24, static_cast<uint32_t>(voiceAttenuation));
  storeBlock32(p + 28, static_cast<uint32_t>(musicAttenuation));
  storeBlock32(p + 32, static_cast<uint32_t>(effectsAttenuation));
  p[36] = spatialSound;
  p[37] = gameFlag25;
  store16(p + 38, duelLevel);
  store16(p + 40, shootLevel);
  p[42] = gameFlag30;
  store16(p + 44, mouseSensitivityX);
  store16(p + 46, mouseSensitivityY);
  p[48] = mouseOption;
  p[49] = option37;
  for (std::size_t i = 0; i < kBindings; ++i) {
    storeBlock32(p + kKeyboardOffset + 4 * i, static_cast<uint32_t>(keyboardBindings[i]));
    storeBlock32(p + kMouseOffset + 4 * i, static_cast<uint32_t>(mouseBindings[i]));
    storeBlock32(p + kGamepadOffset + 4 * i, static_cast<uint32_t>(gamepadBindings[i]));
  }
  for (int t = 0; t < kBestTimeTables; ++t) {
    for (int e = 0; e < kBestTimeEntries; ++e) {
      uint8_t* entry = p + kBestTimesOffset + kBestTimeSize * static_cast<std::size_t>(kBestTimeEntries * t + e);
      std::copy(bestTimes[t][e].name.begin(), bestTimes[t][e].name.end(), entry);
      storeBlock32(entry + 32, static_cast<uint32_t>(bestTimes[t][e].time));
    }
  }
  p[1444] = rendererChoice;
  p[1445] = rendererChoice2;
  p[1446] = crowdDensity;
  p[1447] = renderQuality;
  return out;
}

bool GameSettingsBlock::insertBestTime(int table, uint8_t const* name32, int time) {
  // The cast turns a negative table number into a huge one, so a single comparison refuses both
  // ends.
  if (static_cast<unsigned>(table) > 3 || name32 == nullptr) return false;
  BestTimeTable& entries = bestTimes[table];
  // Stops at the first empty or slower entry. Equal times are passed over, so the earlier holder
  // stays ahead: inserting 60 into 50, 60, 70 gives position 2.
  int position = 0;
  while (position < kBestTimeEntries && !entries[position].empty() && entries[position].time <= time) ++position;
  if (position == kBestTimeEntries) return false;
  // Runs from the end so that no entry is overwritten before it has been moved; the last one drops
  // out.
  for (int k = kBestTimeEntries - 1; k > position; --k) entries[k] = entries[k - 1];
  // Reads a full 32 bytes, so name32 must point to that many, and not into this table, whose
  // entries have just shifted. A name starting with 0 would leave the entry counting as empty.
  std::copy_n(name32, entries[position].name.size(), entries[position].name.begin());
  entries[position].time = time;
  return true;
}

}  // namespace zalvern::formats
