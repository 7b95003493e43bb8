#include "tests/support/synthetic_combat.h"

#include <cmath>
#include <string>

#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::testing {

namespace {

enum FightMoveId : uint32_t {
  kStance = 100,
  kPunch = 101,
  kHighHit = 201,
  kLowHit = 202,
  kKnockout = 203,
  kDown = 204,
  kKnockedDown = 205,
  kDownHit = 206,
  kFar = 207,
  kClose = 208,
  kDownStill = 209,
};

constexpr uint32_t kindWord(uint32_t kind, uint32_t byte3 = 0) { return kind | (byte3 << 24); }

// A bank of `frames` frames on the character's hip and head: still, or (a
// strike) the head thrown back and forth, or (a fall) the hip tipping over.
enum class Motion { still, strike, fall };
std::vector<uint8_t> fightBank(Motion motion, int frames) {
  AnimTrackSpec hip{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  for (int k = 0; k <= frames; ++k) {
    float const t = static_cast<float>(k) / static_cast<float>(frames);
    float const nod = motion == Motion::strike ? 0.2f * std::sin(t * 3.14159265f) : 0.0f;
    float const tip = motion == Motion::fall ? 0.6f * t : 0.0f;
    hip.translations.push_back({0.0f, 0.0f, 0.0f});
    hip.rotations.push_back({std::cos(tip), std::sin(tip), 0.0f, 0.0f});
    head.rotations.push_back({std::cos(nod), std::sin(nod), 0.0f, 0.0f});
  }
  return writeAnimBank({static_cast<uint32_t>(frames), {hip, head}});
}

CtlMoveSpec fightMove(uint32_t id, std::string name, uint32_t word, int16_t kind, Motion motion, int frames = 10) {
  CtlMoveSpec m;
  m.id = id;
  m.name = std::move(name);
  m.kindWord = word;
  m.kind = kind;
  m.bank = fightBank(motion, frames);
  return m;
}

}  // namespace

std::vector<uint8_t> duelFightControlFile() {
  constexpr uint32_t kInputDriven = 0x400;
  constexpr uint32_t kPopOnEntry = 0x100000;
  CtlGroupSpec fight{100, 1, "FIGHT", {}};
  CtlMoveSpec stance = fightMove(kStance, "STANCE", kindWord(1), 0, Motion::still, 4);
  stance.flags = 0x20 | kInputDriven;
  stance.childIds = {kPunch};
  fight.moves.push_back(stance);
  CtlMoveSpec punch = fightMove(kPunch, "PUNCH", kindWord(16), 0, Motion::strike);
  punch.flags = 0x1 | kPopOnEntry;
  punch.guardBits = 0x1;
  punch.linkId = kStance;
  setMoveFields(punch, {.inputCondition = SyntheticGame::kPunchInput, .linkFrame = 1.0f});
  setAttackFields(punch, {0, SyntheticGame::kPunchDamage, 0x1, 2.0f, 6.0f, static_cast<int32_t>(kHighHit),
                          static_cast<int32_t>(kLowHit), {}});
  fight.moves.push_back(punch);

  CtlGroupSpec reactions{200, 0, "REACT", {}};
  for (uint32_t const id : {kHighHit, kLowHit}) {
    CtlMoveSpec hit = fightMove(id, id == kHighHit ? "HIGH" : "LOW", kindWord(id == kHighHit ? 3 : 4),
                                id == kHighHit ? 3 : 4, Motion::strike, 6);
    hit.linkId = kStance;
    setMoveFields(hit, {.linkFrame = 1.0f});
    reactions.moves.push_back(hit);
  }
  reactions.moves.push_back(fightMove(kKnockout, "KO", kindWord(6, 0x1), 5, Motion::fall, 20));
  reactions.moves.push_back(fightMove(kDown, "DOWN", kindWord(6), 6, Motion::fall));
  reactions.moves.push_back(fightMove(kKnockedDown, "KNOCKED", kindWord(7), 7, Motion::fall));
  reactions.moves.push_back(fightMove(kDownHit, "DOWNHIT", kindWord(9), 9, Motion::fall));
  reactions.moves.push_back(fightMove(kFar, "FAR", kindWord(1), 18, Motion::still));
  reactions.moves.push_back(fightMove(kClose, "CLOSE", kindWord(1), 20, Motion::still));
  reactions.moves.push_back(fightMove(kDownStill, "STILL", kindWord(21), 21, Motion::fall));

  // Decisions every 100 to 300 ms, waking after 500 to 700 ms; the words of
  // the action lists are none the graph offers a move for.
  CtlProfileSpec profile;
  profile.id = 1;
  profile.values = {100, 300, 500, 700};
  profile.slotValues = {30, 20, 30, 40, 25, 25, 40, 0, 20, 30, 40, 50};
  for (size_t s = 0; s < 8; ++s) {
    uint32_t const word = 0x100u + static_cast<uint32_t>(s);
    profile.slotItems[s] = {CtlItemSpec{0, 0, {word, word + 0x10}}, CtlItemSpec{0, 0, {word + 0x20}}};
  }
  return writeCtlFile(CtlSpec{0, {fight, reactions}, {profile}});
}

}  // namespace zalvern::testing
