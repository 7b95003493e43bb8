#pragma once
// The option items of the options screen as they stand at construction, the
// keys that name the setting each item writes and reads, and the engine's
// own label table in English and French.

#include <array>
#include <cstdint>

#include "game/ui/options_screen.h"

namespace zalvern::game {

// Apply and refresh keys of the option block's items (engine items use
// kEngineKeyBase + 2 e for apply and + 1 more for refresh, e = 0..16).
enum OptionSetting : int32_t {
  kNoSetting = 0,
  kResolutionSetting,
  kViewDistanceSetting,
  kSkySetting,
  kShadowsSetting,
  kCrowdDensitySetting,
  kRenderQualitySetting,
  kRendererSetting,
  kVoiceSetting,
  kMusicSetting,
  kEffectsSetting,
  kSpatialSoundSetting,
  kGameFlag25Setting,
  kDuelLevelSetting,
  kShootLevelSetting,
  kGameFlag30Setting,
  kMouseXSetting,
  kMouseYSetting,
  kMouseOptionSetting,
  kOption37Setting,
  kBindingSetting,
};

inline constexpr uint32_t kEngineKeyBase = 0xE0000001u;
inline constexpr int kEngineSettingCount = 17;
// Engine setting indexes with a behaviour of their own.
inline constexpr int kEngineLeftStick = 12;
inline constexpr int kEngineRightStick = 13;
inline constexpr int kEngineMsaa = 15;
inline constexpr int kEngineLabelCount = 29;

// The 94 items with their labels, choices, keys and binding actions.
std::array<OptionItem, OptionsScreen::kItemCount> initialOptionItems();

// An engine setting's value as the options see it (on/off as 0 or 1).
int32_t engineSettingValue(EngineSettings const& settings, int index);
void setEngineSetting(EngineSettings& settings, int index, int32_t value);

}  // namespace zalvern::game
