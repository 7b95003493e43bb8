/*
 * Builds the table of option items and translates engine settings to and from the integers those
 * items hold. An item is a flat array of numbers: makeItem fills the common fields, and small
 * builders add choices, slider data or binding data on top. initialOptionItems places the items at
 * fixed positions that the page tables use as references. Engine items get keys computed from an
 * engine index, the same index the two switch functions take, so a new setting needs its item, its
 * key index and both switches kept in step.
 */
#include "game/ui/option_items.h"

#include <initializer_list>
#include <utility>

namespace zalvern::game {
namespace {

using Choice = std::pair<int32_t, int32_t>;  // (label entry, value)
constexpr int32_t kOptionTexts = 0;
constexpr int32_t kEngine = OptionsScreen::kEngineLabels;

// Field 3 holds the apply key and field 4 the refresh key, which are the same for ordinary items;
// engineItem replaces both. Field 6 is the label entry and field 7 its section.
OptionItem makeItem(OptionItem::Kind kind, int32_t label, int32_t section, int32_t setting) {
  OptionItem it;
  it.f.fill(0);
  it.f[0] = kind;
  it.f[3] = setting;
  it.f[4] = setting;
  it.f[6] = label;
  it.f[7] = section;
  // Five choice places follow, with labels in 13 to 17 and their sections in 18 to 22. The value
  // -1 marks a place as unused, since 0 is a real entry and a real section.
  for (int c = 0; c < 5; ++c) {
    it.f[13 + c] = -1;
    it.f[18 + c] = -1;
  }
  return it;
}

// A choice whose labels are all in one section.
OptionItem choice(int32_t label, int32_t setting, std::initializer_list<Choice> choices, int32_t section = kOptionTexts,
                  int32_t labelSection = kOptionTexts) {
  // The arrays have room for five choices; a sixth label would land on the first section field. As
  // an example, {62, 0} and {63, 1} give labels 62 and 63 in fields 13 and 14, values 0 and 1 in
  // fields 23 and 24, and a count of 2 in field 1.
  OptionItem it = makeItem(OptionItem::kChoice, label, labelSection, setting);
  int c = 0;
  for (auto const& [entry, value] : choices) {
    it.f[13 + c] = entry;
    it.f[18 + c] = section;
    it.f[23 + c] = value;
    ++c;
  }
  it.f[1] = c;
  return it;
}

OptionItem title(int32_t label, int32_t section = kOptionTexts) {
  return makeItem(OptionItem::kTitle, label, section, kNoSetting);
}

// Field 1 holds the sort here, while a choice keeps its count there, so the item kind must be
// known before reading it.
OptionItem slider(int32_t label, int32_t setting, int32_t sort, int32_t section = kOptionTexts) {
  OptionItem it = makeItem(OptionItem::kSlider, label, section, setting);
  it.f[1] = sort;
  return it;
}

// Bindings share one setting key, so the layout in field 23 and the action in field 28 tell them
// apart. Fields 24 to 26, which takeBinding fills with codes, stay 0 here.
OptionItem binding(int32_t label, int32_t layout, int32_t action) {
  OptionItem it = makeItem(OptionItem::kBinding, label, kOptionTexts, kBindingSetting);
  it.f[23] = layout;
  it.f[28] = action;
  return it;
}

// Steps of two leave room for the refresh key after each apply key: index 12 gives 0xE0000019 to
// apply and 0xE000001A to refresh.
uint32_t engineKey(int index) { return kEngineKeyBase + 2u * static_cast<uint32_t>(index); }

// Overwrites the kNoSetting keys the builders put in. As signed numbers these keys are negative,
// so they cannot collide with the small OptionSetting values.
OptionItem engineItem(OptionItem it, int index) {
  it.f[3] = static_cast<int32_t>(engineKey(index));
  it.f[4] = static_cast<int32_t>(engineKey(index) + 1);
  return it;
}

// An engine on/off choice: options texts 62 and 63.
OptionItem engineSwitch(int32_t label, int index) {
  return engineItem(choice(label, kNoSetting, {{62, 0}, {63, 1}}, kOptionTexts, kEngine), index);
}

// Labels and actions are walked in parallel, so both lists need the same length. The items go into
// consecutive positions starting at first.
void addBindings(std::array<OptionItem, OptionsScreen::kItemCount>& items, int first, int layout,
                 std::initializer_list<int32_t> labels, std::initializer_list<int32_t> actions) {
  auto action = actions.begin();
  int n = first;
  for (int32_t label : labels) items[static_cast<std::size_t>(n++)] = binding(label, layout, *action++);
}

}  // namespace

// Positions matter here: the page tables name items by these numbers, so inserting one in the
// middle would shift what the pages show.
std::array<OptionItem, OptionsScreen::kItemCount> initialOptionItems() {
  std::array<OptionItem, OptionsScreen::kItemCount> items{};
  items[0] = title(33);
  items[1] = title(0);
  items[2] = makeItem(OptionItem::kList, 1, kOptionTexts, kResolutionSetting);
  items[3] = choice(2, kViewDistanceSetting, {{7, 25}, {6, 50}, {5, 100}, {4, 150}, {3, 200}});
  items[4] = choice(8, kSkySetting, {{60, 0}, {61, 1}});
  items[5] = choice(9, kShadowsSetting, {{60, 0}, {61, 1}});
  items[6] = choice(10, kCrowdDensitySetting, {{15, 0}, {14, 1}, {13, 2}, {12, 3}, {11, 4}});
  items[7] = choice(72, kRenderQualitySetting, {{73, 0}, {65, 1}, {75, 2}});
  items[8] = makeItem(OptionItem::kList, 67, kOptionTexts, kRendererSetting);
  items[9] = title(16);
  items[10] = slider(17, kVoiceSetting, 0);
  items[11] = slider(18, kMusicSetting, 0);
  items[12] = slider(19, kEffectsSetting, 0);
  items[13] = choice(20, kSpatialSoundSetting, {{62, 0}, {63, 1}});
  items[14] = title(21);
  items[15] = choice(25, kGameFlag25Setting, {{62, 0}, {63, 1}});
  items[16] = choice(26, kDuelLevelSetting, {{64, 0}, {65, 1}, {66, 2}});
  items[17] = choice(27, kShootLevelSetting, {{64, 0}, {65, 1}, {66, 2}});
  items[18] = choice(22, kGameFlag30Setting, {{23, 0}, {24, 1}});
  items[19] = title(28);
  items[20] = title(77);
  items[21] = title(78);
  items[22] = title(69);
  items[23] = slider(29, kMouseXSetting, 2);
  items[24] = slider(30, kMouseYSetting, 2);
  items[25] = choice(31, kMouseOptionSetting, {{62, 0}, {63, 1}});
  items[26] = title(70);
  items[27] = choice(32, kOption37Setting, {{62, 0}, {63, 1}});
  items[28] = title(35);
  items[39] = title(47);
  items[47] = title(50);
  items[61] = title(55);
  // Each run exactly fills the gap up to the next item set above or below. Ten labels from 29 end
  // at 38, before the title at 39; thirteen from 48 end at 60, before the title at 61; ten from 62
  // end at 71, before the back item at 72.
  addBindings(items, 29, 0, {36, 37, 38, 39, 79, 42, 43, 44, 45, 46}, {2, 3, 0, 1, 10, 4, 5, 7, 11, 13});
  addBindings(items, 40, 1, {36, 37, 38, 39, 42, 48, 49}, {2, 3, 0, 1, 4, 5, 11});
  addBindings(items, 48, 2, {36, 37, 40, 41, 51, 42, 52, 53, 54, 38, 39, 82, 83},
              {2, 3, 10, 11, 4, 8, 5, 6, 13, 0, 1, 9, 12});
  addBindings(items, 62, 3, {36, 37, 40, 41, 52, 53, 56, 57, 58, 59}, {1, 0, 10, 11, 2, 3, 4, 5, 6, 7});
  items[72] = makeItem(OptionItem::kBack, 80, kOptionTexts, kNoSetting);
  items[73] = makeItem(OptionItem::kReset, 81, kOptionTexts, kNoSetting);

  // The engine's own settings; labels from its label table.
  items[74] = engineItem(choice(0, kNoSetting, {{1, 0}, {2, 1}}, kEngine, kEngine), 0);
  // The first label comes from the options texts and the other two from the engine table, so the
  // section of the first choice is patched afterwards.
  OptionItem supersampling = choice(3, kNoSetting, {{62, 1}, {4, 2}, {5, 4}}, kEngine, kEngine);
  supersampling.f[18] = kOptionTexts;
  items[75] = engineItem(supersampling, 1);
  items[76] = title(6, kEngine);
  items[77] = engineSwitch(7, 2);
  items[78] = engineSwitch(8, 3);
  items[79] = engineSwitch(9, 4);
  items[80] = engineSwitch(10, 5);
  items[81] = engineSwitch(11, 6);
  items[82] = engineSwitch(12, 7);
  items[83] = engineSwitch(13, 8);
  items[84] = engineItem(choice(14, kNoSetting, {{62, 0}, {73, 1}, {74, 2}, {75, 3}}, kOptionTexts, kEngine), 9);
  // The reverse mix: entries 16 and 17 belong to the engine table, so the first and fourth
  // sections are patched, while 6 and 4 stay options texts.
  OptionItem crowd = choice(15, kNoSetting, {{16, 0}, {6, 1}, {4, 2}, {17, 3}}, kOptionTexts, kEngine);
  crowd.f[18] = kEngine;
  crowd.f[21] = kEngine;
  items[85] = engineItem(crowd, 10);
  items[86] = engineSwitch(18, 11);
  items[87] = title(19, kEngine);
  items[88] = engineItem(slider(20, kNoSetting, 1, kEngine), kEngineLeftStick);
  items[89] = engineItem(slider(21, kNoSetting, 1, kEngine), kEngineRightStick);
  items[88].f[23] = 50;
  items[89].f[23] = 50;
  items[90] = engineSwitch(22, 14);
  items[91] = title(23, kEngine);
  // Holds a single choice at construction, so its count is 1.
  items[92] = engineItem(choice(24, kNoSetting, {{62, 1}}, kOptionTexts, kEngine), kEngineMsaa);
  items[93] = engineItem(choice(26, kNoSetting, {{27, 30}, {28, 60}}, kEngine, kEngine), 16);
  // Field 34 numbers the items from 1, so the item at position 93 carries 94.
  for (int n = 0; n < OptionsScreen::kItemCount; ++n) items[static_cast<std::size_t>(n)].f[34] = n + 1;
  return items;
}

// The index is the engine index from 0 to 16, not the item position. An index outside that range
// reads as 0.
int32_t engineSettingValue(EngineSettings const& s, int index) {
  switch (index) {
    case 0: return static_cast<int32_t>(s.textureFilter);
    case 1: return s.supersampling;
    case 2: return s.fontScaling ? 1 : 0;
    case 3: return s.vectorRuneFont ? 1 : 0;
    case 4: return s.rightStickAiming ? 1 : 0;
    case 5: return s.widescreen ? 1 : 0;
    case 6: return s.enhancedLighting ? 1 : 0;
    case 7: return s.ambientOcclusion ? 1 : 0;
    case 8: return s.smoothLightTransitions ? 1 : 0;
    case 9: return static_cast<int32_t>(s.filmGrain);
    case 10: return static_cast<int32_t>(s.crowdDetail);
    case 11: return s.loadingLogo ? 1 : 0;
    case 12: return s.leftStickSensitivity;
    case 13: return s.rightStickSensitivity;
    case 14: return s.subtitles ? 1 : 0;
    case 15: return s.msaa;
    case 16: return s.frameRate;
    default: return 0;
  }
}

// Switches take any nonzero value as on, and the texture filter folds it to 1. Film grain and
// crowd detail are cast as they come, and the numeric settings are stored without a range check,
// so callers must pass a value the option offers. An unknown index changes nothing.
void setEngineSetting(EngineSettings& s, int index, int32_t v) {
  switch (index) {
    case 0: s.textureFilter = static_cast<EngineSettings::TextureFilter>(v != 0 ? 1 : 0); break;
    case 1: s.supersampling = v; break;
    case 2: s.fontScaling = v != 0; break;
    case 3: s.vectorRuneFont = v != 0; break;
    case 4: s.rightStickAiming = v != 0; break;
    case 5: s.widescreen = v != 0; break;
    case 6: s.enhancedLighting = v != 0; break;
    case 7: s.ambientOcclusion = v != 0; break;
    case 8: s.smoothLightTransitions = v != 0; break;
    case 9: s.filmGrain = static_cast<EngineSettings::FilmGrainLevel>(v); break;
    case 10: s.crowdDetail = static_cast<EngineSettings::CrowdDetail>(v); break;
    case 11: s.loadingLogo = v != 0; break;
    case 12: s.leftStickSensitivity = v; break;
    case 13: s.rightStickSensitivity = v; break;
    case 14: s.subtitles = v != 0; break;
    case 15: s.msaa = v; break;
    case 16: s.frameRate = v; break;
    default: break;
  }
}

}  // namespace zalvern::game
