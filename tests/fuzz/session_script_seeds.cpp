#include "tests/fuzz/session_script_seeds.h"

#include "tests/support/synthetic_game.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing::session_script {
namespace {

using G = SyntheticGame;
using vm::TagOpcode;

Call call(TagOpcode opcode, std::vector<int32_t> args = {}) { return {static_cast<uint8_t>(opcode), std::move(args)}; }

}  // namespace

// An ordinary script at its place, which marks that it ran.
SeedCase atPlace(std::string name, Place place, uint8_t options, std::vector<Call> calls) {
  calls.push_back(call(TagOpcode::SetTagVariableShort, {kMarkVariable, kMark}));
  return {std::move(name), {place, options, std::move(calls)}, true};
}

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
      // The inputs that found faults, kept.
      {"answer-loads-dialogue", {Place::dialogueAnswer, 0, {call(TagOpcode::LoadTagDialog, {1})}}},
      {"price-opens-screen", {Place::savePrice, 0, {call(TagOpcode::ShowTagI2DBitmap, {5, -1, -1})}}},
      {"answer-shows-picture", {Place::dialogueAnswer, 0, {call(TagOpcode::LoadTagBitmap, {G::kCutsceneImage})}}},
  };
}

}  // namespace zalvern::testing::session_script
