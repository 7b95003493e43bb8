// Applying an option item to the option block or the engine settings, and
// reading it back; the resolution and multisampling lists.

#include "game/ui/options_screen.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "game/ui/option_items.h"

namespace zalvern::game {
namespace {

// Each engine setting owns two neighbouring keys, the even offset to apply and the odd one to
// refresh, and both give the same index: offsets 4 and 5 give 2. The answer -1 sends the caller on
// to the option block's own keys.
int engineIndexOf(int32_t key) {
  uint32_t const k = static_cast<uint32_t>(key);
  if (k < kEngineKeyBase || k >= kEngineKeyBase + 2u * kEngineSettingCount) return -1;
  return static_cast<int>((k - kEngineKeyBase) / 2u);
}

// Past either end of what the slider stores, an attenuation shows as that
// end: a negative one as full volume, one past silence as none.
int32_t attenuationToSlider(int32_t attenuation) {
  int32_t const shown = std::clamp(attenuation, 0, OptionsScreen::kSliderSilence);
  // One attenuation step is 2.5 slider points, with the fraction dropped: 10 gives 75, and 13
  // gives 67.5, shown as 67.
  return static_cast<int32_t>(std::trunc(OptionsScreen::kSliderMax - shown * 2.5));
}

// The reverse scale, also cut to a whole number: 67 gives 13.2, stored as 13, which shows as 67
// again. Small differences can vanish, as 99 is stored as 0 and shows as 100.
int32_t sliderToAttenuation(int32_t value) { return static_cast<int32_t>(std::trunc((100 - value) * 0.4)); }


}  // namespace

// Writes the item's current value to the setting named by its apply key f[3]. Cases that break out
// of the switch end in host->applySettings(); an unknown key returns without it. n is not checked
// here.
void OptionsScreen::apply(int n) {
  OptionItem const& it = items[static_cast<std::size_t>(n)];
  formats::GameSettingsBlock& o = host->settings();
  int32_t const d = it.value();
  int const engine = engineIndexOf(it.f[3]);
  if (engine >= 0) {
    if ((it.f[3] - static_cast<int32_t>(kEngineKeyBase)) % 2 != 0) return;  // a refresh key
    setEngineSetting(host->engineSettings(), engine, d);
    host->applySettings();
    return;
  }
  switch (it.f[3]) {
    case kResolutionSetting: {
      // The selection indexes displayModes directly, since a mode list can outgrow the five value
      // fields. An empty list leaves the selection at -1, which this test rejects.
      int const s = it.f[2];
      if (s >= 0 && s < static_cast<int>(displayModes.size())) {
        Host::DisplayMode const& m = displayModes[static_cast<std::size_t>(s)];
        o.screenWidth = static_cast<uint16_t>(m.width);
        o.screenHeight = static_cast<uint16_t>(m.height);
        host->setDisplayMode(m.width, m.height);
      }
      break;
    }
    case kViewDistanceSetting: o.viewDistancePercent = std::min(d, 200); break;
    case kSkySetting: o.skyEnabled = static_cast<uint8_t>(d); break;
    case kShadowsSetting: o.shadowsEnabled = static_cast<uint8_t>(d); break;
    case kCrowdDensitySetting: o.crowdDensity = static_cast<uint8_t>(d); break;
    case kRenderQualitySetting: o.renderQuality = static_cast<uint8_t>(d); break;
    case kSpatialSoundSetting:
      o.spatialSound = static_cast<uint8_t>(d);
      host->setSpatialSound(d != 0);
      break;
    case kGameFlag25Setting: o.gameFlag25 = static_cast<uint8_t>(d); break;
    case kGameFlag30Setting: o.gameFlag30 = static_cast<uint8_t>(d); break;
    case kMouseOptionSetting: o.mouseOption = static_cast<uint8_t>(d); break;
    case kOption37Setting: o.option37 = static_cast<uint8_t>(d); break;
    case kDuelLevelSetting: o.duelLevel = static_cast<uint16_t>(d); break;
    case kShootLevelSetting: o.shootLevel = static_cast<uint16_t>(d); break;
    case kVoiceSetting:
      o.voiceAttenuation = sliderToAttenuation(d);
      host->playVoiceSample();
      break;
    case kMusicSetting: o.musicAttenuation = sliderToAttenuation(d); break;
    case kEffectsSetting: o.effectsAttenuation = sliderToAttenuation(d); break;
    case kMouseXSetting: o.mouseSensitivityX = static_cast<uint16_t>(d); break;
    case kMouseYSetting: o.mouseSensitivityY = static_cast<uint16_t>(d); break;
    case kRendererSetting:
      if (it.f[2] >= 0 && it.f[2] < it.f[1]) {
        o.rendererChoice = static_cast<uint8_t>(it.f[2]);
        o.rendererChoice2 = 0;
      }
      // Items 3 to 7 are read back from the settings after a renderer change, even if the
      // selection was out of range.
      for (int k = 3; k <= 7; ++k) refresh(k);
      break;
    case kBindingSetting: {
      // Each layout takes 14 entries, so layout 2 with action 5 is entry 33, and layout 3 with
      // action 13 is entry 55, the last. The three device arrays share this index.
      int const t = it.f[23] * 14 + it.f[28];
      if (t >= 0 && t <= kMaxBinding) {
        o.keyboardBindings[static_cast<std::size_t>(t)] = it.f[24];
        o.gamepadBindings[static_cast<std::size_t>(t)] = it.f[25];
        o.mouseBindings[static_cast<std::size_t>(t)] = it.f[26];
      }
      return;  // the bindings go to the game when the layout page is left
    }
    default:
      return;
  }
  host->applySettings();
}

// The counterpart of apply(): reads the setting named by the refresh key f[4] into the item. An
// unknown key leaves the item as it was.
void OptionsScreen::refresh(int n) {
  if (n < 0 || n >= kItemCount) return;
  OptionItem& it = items[static_cast<std::size_t>(n)];
  formats::GameSettingsBlock const& o = host->settings();
  // Takes the stored value as the selection itself, so a choice item's values must run 0, 1, 2 for
  // apply() to write back the same number. Too large a value picks the last choice: 5 of 3 choices
  // gives 2.
  auto selectValue = [&it](int32_t value) {
    int const count = std::max(it.f[1], 0);
    it.f[2] = value >= count ? count - 1 : value;
  };
  int const engine = engineIndexOf(it.f[4]);
  if (engine >= 0) {
    int32_t const value = engineSettingValue(host->engineSettings(), engine);
    if (engine == kEngineMsaa) {
      // The available choices depend on the host, so the list is built anew and picks its own
      // selection.
      rebuildMsaaChoices(it);
    } else if (it.f[0] == OptionItem::kSlider) {
      it.f[2] = 0;
      it.f[23] = value;
    } else {
      it.f[2] = 0;
      // Only five value fields exist, hence the limit. With no match the first choice stays
      // selected; with duplicates the last match wins.
      for (int c = 0; c < std::min(it.f[1], 5); ++c) {
        if (it.f[23 + c] == value) it.f[2] = c;
      }
    }
    return;
  }
  switch (it.f[4]) {
    case kViewDistanceSetting: {
      int const count = std::max(it.f[1], 1);
      // Picks the first choice not below the stored distance, so the choices must ascend. With
      // choices 50, 100 and 150, a stored 120 selects the third; a stored 180 keeps the last, set
      // here beforehand.
      it.f[2] = count - 1;
      for (int c = 0; c < count; ++c) {
        if (it.f[23 + c] >= o.viewDistancePercent) {
          it.f[2] = c;
          break;
        }
      }
      break;
    }
    case kSkySetting: selectValue(o.skyEnabled); break;
    case kShadowsSetting: selectValue(o.shadowsEnabled); break;
    case kCrowdDensitySetting: selectValue(o.crowdDensity); break;
    case kRenderQualitySetting: selectValue(o.renderQuality); break;
    case kSpatialSoundSetting: selectValue(o.spatialSound); break;
    case kGameFlag25Setting: selectValue(o.gameFlag25); break;
    case kGameFlag30Setting: selectValue(o.gameFlag30); break;
    case kMouseOptionSetting: selectValue(o.mouseOption); break;
    case kOption37Setting: selectValue(o.option37); break;
    case kDuelLevelSetting: selectValue(o.duelLevel); break;
    case kShootLevelSetting: selectValue(o.shootLevel); break;
    case kVoiceSetting:
    case kMusicSetting:
    case kEffectsSetting: {
      int32_t const att = it.f[4] == kVoiceSetting   ? o.voiceAttenuation
                          : it.f[4] == kMusicSetting ? o.musicAttenuation
                                                     : o.effectsAttenuation;
      // With f[2] at -1, value() and listInput() both look at field 23 - 1 = 22, where the slider
      // position is put next.
      it.f[2] = -1;
      it.f[22] = attenuationToSlider(att);
      break;
    }
    // A sensitivity past the slider shows at its end, as the mouse look takes it.
    case kMouseXSetting: it.f[23] = std::min<int32_t>(o.mouseSensitivityX, kSliderMax); break;
    case kMouseYSetting: it.f[23] = std::min<int32_t>(o.mouseSensitivityY, kSliderMax); break;
    case kResolutionSetting:
      // Until rebuildDisplayModes() has run there is no list to count, so the item is left alone.
      // An unknown current mode selects the last entry, or -1 if the list is empty.
      if (modesLoaded != 0) {
        it.f[1] = static_cast<int32_t>(modeTexts.size());
        it.f[2] = currentMode >= 0 && currentMode < it.f[1] ? currentMode : it.f[1] - 1;
      }
      break;
    case kRendererSetting:
      if (driversLoaded != 0) {
        it.f[1] = static_cast<int32_t>(driverNames.size());
        it.f[2] = currentDriver >= 0 && currentDriver < it.f[1] ? currentDriver : it.f[1] - 1;
      }
      break;
    case kBindingSetting: {
      // Must compute the same entry as apply() does, or a row would show one binding and change
      // another.
      int const t = it.f[23] * 14 + it.f[28];
      if (t >= 0 && t <= kMaxBinding) {
        it.f[24] = o.keyboardBindings[static_cast<std::size_t>(t)];
        it.f[25] = o.gamepadBindings[static_cast<std::size_t>(t)];
        it.f[26] = o.mouseBindings[static_cast<std::size_t>(t)];
      }
      break;
    }
    default:
      break;
  }
}

// Packs the sample counts the host supports into the item's choice fields without gaps and selects
// the highest one not above the stored setting. If 4 is unsupported, the choices are 1, 2 and 8,
// and a stored 4 selects 2. The stored setting itself is not changed.
void OptionsScreen::rebuildMsaaChoices(OptionItem& it) {
  struct Candidate {
    int32_t label;
    int32_t section;
    int32_t samples;
  };
  // Must stay in ascending order of samples, because the last candidate that fits becomes the
  // selection.
  static constexpr Candidate kCandidates[] = {{62, 0, 1}, {4, kEngineLabels, 2}, {5, kEngineLabels, 4},
                                              {25, kEngineLabels, 8}};
  int const msaa = host->engineSettings().msaa;
  int count = 0;
  it.f[2] = 0;
  for (Candidate const& c : kCandidates) {
    // One sample is offered without asking the host, so the list is never empty and selection 0 is
    // valid.
    if (c.samples != 1 && !host->supportsMsaa(c.samples)) continue;
    it.f[13 + count] = c.label;
    it.f[18 + count] = c.section;
    it.f[23 + count] = c.samples;
    if (c.samples <= msaa) it.f[2] = count;
    ++count;
  }
  // Clears the slots left over from an earlier, longer list.
  for (int c = count; c < 5; ++c) {
    it.f[13 + c] = -1;
    it.f[18 + c] = -1;
    it.f[23 + c] = 0;
  }
  it.f[1] = count;
}

void OptionsScreen::rebuildDisplayModes() {
  displayModes = host->displayModes();
  formats::GameSettingsBlock const& o = host->settings();
  int const w = o.screenWidth;
  int const h = o.screenHeight;
  auto sameSize = [w, h](Host::DisplayMode const& m) { return m.width == w && m.height == h; };
  // A stored size that the host does not list gets an entry of its own, so that it can be shown as
  // current. A zero width or height counts as no size.
  if (w != 0 && h != 0 && std::none_of(displayModes.begin(), displayModes.end(), sameSize)) {
    // The product needs 64 bits: 65535 x 65535 is 4294836225, too large for a 32-bit int.
    int64_t const pixels = int64_t{w} * h;
    // The new entry goes before the first mode with more pixels: 1280 x 720 lands between 1024 x
    // 768 and 1920 x 1080. If none is larger, it goes at the end.
    auto at = std::find_if(displayModes.begin(), displayModes.end(),
                           [pixels](Host::DisplayMode const& m) { return int64_t{m.width} * m.height > pixels; });
    displayModes.insert(at, Host::DisplayMode{w, h, 32});
  }
  modeTexts.clear();
  currentMode = -1;
  for (std::size_t i = 0; i < displayModes.size(); ++i) {
    Host::DisplayMode const& m = displayModes[i];
    // The texts keep the order of displayModes, so one selection index serves both lists.
    modeTexts.push_back(fmt::format("{} x {} x {} bpp", m.width, m.height, m.bitsPerPixel));
    // Only the size is compared, so among modes differing in colour depth the first becomes
    // current.
    if (currentMode < 0 && sameSize(m)) currentMode = static_cast<int32_t>(i);
  }
  // Has to be set before the refresh, which skips the resolution item while it is 0.
  modesLoaded = 1;
  refresh(kResolutionItem);
}

}  // namespace zalvern::game
