#include "tests/fuzz/session_script_seeds.h"

#include <algorithm>

#include "tests/support/synthetic_game.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing::session_script {
namespace {

using G = SyntheticGame;
using vm::TagOpcode;

Call call(TagOpcode opcode, std::vector<int32_t> args = {}) { return {static_cast<uint8_t>(opcode), std::move(args)}; }

// An ordinary script at its place, which marks that it ran.
SeedCase atPlace(std::string name, Place place, uint8_t options, std::vector<Call> calls) {
  calls.push_back(call(TagOpcode::SetTagVariableShort, {kMarkVariable, kMark}));
  return {std::move(name), {place, options, std::move(calls)}, true, {}};
}

// An input that found a fault.
SeedCase found(std::string name, Place place, uint8_t options, std::vector<Call> calls, std::string open = {}) {
  return {std::move(name), {place, options, std::move(calls)}, false, std::move(open)};
}

}  // namespace

std::vector<SeedCase> seedCases() {
  uint8_t const terminal = 0 << kScreenShift;
  uint8_t const lock = 1 << kScreenShift;
  uint8_t const shop = 2 << kScreenShift;
  return {
      // One a place: an ordinary script there.
      atPlace("area-entry-message", Place::areaEntry, 0, {call(TagOpcode::DisplayTagMessage, {G::kNoteObject})}),
      atPlace("answer-sets-money", Place::dialogueAnswer, 0,
              {call(TagOpcode::SetTagVariableShort, {0, 100}), call(TagOpcode::AssignTagCharacterStatFromVar, {-1, 4, 0})}),
      atPlace("condition-shows-answer", Place::dialogueCondition, 0, {call(TagOpcode::PushTagConstantInt, {1})}),
      atPlace("price-checks-object", Place::savePrice, 0, {call(TagOpcode::HandleObjectCheckTag, {0, G::kObjectId, 0})}),
      atPlace("zone-enables-address", Place::zone, 0, {call(TagOpcode::EnableTagAddress, {G::kPlaceAddress})}),
      atPlace("terminal-result-fades", Place::screenResult, terminal,
              {call(TagOpcode::BeginTagScreenColorFade, {0x3060C0, 15, 0})}),
      atPlace("picture-then-message", Place::duringPicture, 0, {call(TagOpcode::DisplayTagMessage, {G::kWarningObject})}),
      atPlace("lock-up-object", Place::duringScreen, lock, {call(TagOpcode::AddTaggedObject, {2, G::kNoteObject})}),
      atPlace("shop-up-timer", Place::duringScreen, shop, {call(TagOpcode::ResetTagGameTimer)}),
      atPlace("line-up-music", Place::duringLine, 0, {call(TagOpcode::PlayTagMusic, {G::kMusicTrack, 1, 0})}),
      atPlace("slider-ride-radar", Place::duringSlider, 0, {call(TagOpcode::EnableTagRadar)}),
      atPlace("duel-reads-stat", Place::duringDuel, 0,
              {call(TagOpcode::ReadTagCharacterStatIntoVar, {G::kOpponentId, 1, 0})}),
      atPlace("shooting-shakes", Place::duringShooting, 0, {call(TagOpcode::StartTagCameraShake, {15, 2})}),
      // The inputs that found faults, kept: an answer's picture left the
      // player in the dialogue's mode.
      found("answer-shows-picture", Place::dialogueAnswer, 0, {call(TagOpcode::LoadTagBitmap, {G::kCutsceneImage})}),
      // A dialogue started while a screen held the player (by the price
      // script, or by a script while a screen is up) left the player in the
      // dialogue's mode once it ended.
      found("price-starts-dialogue", Place::savePrice, 0, {call(TagOpcode::LoadTagDialog, {0})}),
      found("screen-up-starts-dialogue", Place::duringScreen, 0, {call(TagOpcode::LoadTagDialog, {0})}),
      // A dialogue's answer that loaded a dialogue freed the line its menu
      // went on reading; the save menu's price script, run inside the
      // screen's handler, opened a screen and moved the screens the handler
      // went on reading.
      found("answer-loads-dialogue", Place::dialogueAnswer, 0, {call(TagOpcode::LoadTagDialog, {1})}),
      found("price-opens-screen", Place::savePrice, 0, {call(TagOpcode::ShowTagI2DBitmap, {5, -1, -1})}),
      // An area switch or an area transition asked by a script that runs at
      // once and is freed (an answer, a condition, the price) named the freed
      // pool slot as the one to wake: the area's load set running whatever
      // script held the slot then, from where it stood (in the middle of an
      // instruction), and the transition's stages woke it later.
      found("answer-switches-area", Place::dialogueAnswer, 0, {call(TagOpcode::SwitchTagArea, {1})}),
      found("condition-handles-areas", Place::dialogueCondition, 0,
            {call(TagOpcode::HandleAreasTag, {0, 1, 1}), call(TagOpcode::PushTagConstantInt, {1})}),
      // A script's screen that the screens do not open (the options screen,
      // which only the start menu and the Sneak open) took the player all the
      // same, and nothing gave it back: its script waited for a result for
      // ever.
      found("entry-opens-options", Place::areaEntry, 0, {call(TagOpcode::ShowTagI2DBitmap, {35, -1, -1})}),
  };
}

std::vector<OpenFault> openFaults() {
  // None now. A row names a fault found and not mended yet: the places of
  // the scripts that come to it (every place when none is named), the call
  // they hold and its first value when one is named.
  return {};
}

OpenFault const* comesToOpenFault(Case const& c) {
  static std::vector<OpenFault> const faults = openFaults();
  for (OpenFault const& fault : faults) {
    if (!fault.places.empty() && std::find(fault.places.begin(), fault.places.end(), c.place) == fault.places.end()) {
      continue;
    }
    for (Call const& call : c.calls) {
      if (call.opcode != fault.opcode) continue;
      if (!fault.firstValue || (!call.args.empty() && call.args.front() == *fault.firstValue)) return &fault;
    }
  }
  return nullptr;
}

}  // namespace zalvern::testing::session_script
