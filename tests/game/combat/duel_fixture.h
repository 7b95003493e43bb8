#pragma once
// A small duel arena: the character pool over one shown scene slot with two
// fighters built from an in-memory model whose nodes carry touch spheres and
// boxes, a control file written by the test writer with attack, throw and
// reaction moves and an AI profile, a statistics table, a recording host of
// the duel and its hooks (time, scene ray cast, end of the fight).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "formats/ctl_file.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/combat/duel.h"
#include "game/scenario/random_stream.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/recording_character_host.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::testing {

// Move ids of the arena's control file.
enum DuelMoveId : uint32_t {
  kStandId = 100,
  kPunchId = 101,
  kThrowId = 102,
  kThrowerId = 103,
  kThrownId = 104,
  kKickId = 105,
  kCrouchId = 106,
  kGuardId = 107,
  kHighReactionId = 201,
  kLowReactionId = 202,
  kKnockoutId = 203,
  kDownId = 204,
  kKnockedDownId = 205,
  kDownReactionId = 206,
  kFarId = 207,
  kCloseId = 208,
  kDownStillId = 209,
};

// The kind word of a move: kind in byte 0, bytes 2 and 3.
constexpr uint32_t duelKindWord(uint32_t kind, uint32_t byte2 = 0, uint32_t byte3 = 0) {
  return kind | (byte2 << 16) | (byte3 << 24);
}

// An animation of ten frames that keeps every node of the fighter model
// (track ids 0 to 5) still.
inline std::vector<uint8_t> duelStillBank() {
  AnimBankSpec bank;
  bank.frameCount = 10;
  for (uint32_t id = 0; id < 6; ++id) {
    AnimTrackSpec track;
    track.id = id;
    track.translations.assign(11, {0.0f, 0.0f, 0.0f});
    track.rotations.assign(11, {1.0f, 0.0f, 0.0f, 0.0f});
    bank.tracks.push_back(track);
  }
  return writeAnimBank(bank);
}

inline CtlMoveSpec duelMove(uint32_t id, std::string name, uint32_t kindWord, int16_t kind = 0) {
  static std::vector<uint8_t> const bank = duelStillBank();
  CtlMoveSpec m;
  m.bank = bank;
  m.id = id;
  m.name = std::move(name);
  m.kindWord = kindWord;
  m.kind = kind;
  return m;
}

// Group 1 (the start group): stand (entry), the attacks and the throw;
// group 2: the reactions, by reaction kind.
inline CtlSpec duelControlSpec(int32_t punchDamage = 10, float punchFrom = 2.0f, float punchTo = 6.0f) {
  CtlGroupSpec fight{1, 1, "FIGHT", {}};
  CtlMoveSpec stand = duelMove(kStandId, "STAND", duelKindWord(1));
  stand.flags = 0x20;
  fight.moves.push_back(stand);
  CtlMoveSpec punch = duelMove(kPunchId, "PUNCH", duelKindWord(16));
  punch.guardBits = 0x1;
  setAttackFields(punch, {0, punchDamage, 0x1, punchFrom, punchTo, static_cast<int32_t>(kHighReactionId),
                          static_cast<int32_t>(kLowReactionId), {}});
  fight.moves.push_back(punch);
  CtlMoveSpec thrw = duelMove(kThrowId, "THROW", duelKindWord(10));
  setAttackFields(thrw, {0, 0, 0x1, 0.0f, 10.0f, static_cast<int32_t>(kThrowerId), -1, {}});
  fight.moves.push_back(thrw);
  CtlMoveSpec thrower = duelMove(kThrowerId, "THROWER", duelKindWord(11));
  setAttackFields(thrower, {0, 20, 0, 0.0f, 0.0f, static_cast<int32_t>(kThrownId), -1, {0.0f, 0.0f, 30.0f}});
  fight.moves.push_back(thrower);
  fight.moves.push_back(duelMove(kThrownId, "THROWN", duelKindWord(12)));
  CtlMoveSpec kick = duelMove(kKickId, "KICK", duelKindWord(16));
  kick.guardBits = 0x2;
  setAttackFields(kick, {0x2, 8, 0x20, 0.0f, 4.0f, static_cast<int32_t>(kHighReactionId),
                         static_cast<int32_t>(kLowReactionId), {}});
  fight.moves.push_back(kick);
  CtlMoveSpec crouch = duelMove(kCrouchId, "CROUCH", duelKindWord(2));
  crouch.guardBits = 0x2;
  fight.moves.push_back(crouch);
  CtlMoveSpec guard = duelMove(kGuardId, "GUARD", duelKindWord(8));
  guard.guardBits = 0x1;
  fight.moves.push_back(guard);

  CtlGroupSpec reactions{2, 0, "REACT", {}};
  reactions.moves.push_back(duelMove(kHighReactionId, "HIGH", duelKindWord(3), 3));
  reactions.moves.push_back(duelMove(kLowReactionId, "LOW", duelKindWord(4), 4));
  reactions.moves.push_back(duelMove(kKnockoutId, "KO", duelKindWord(6, 0, 0x1), 5));
  reactions.moves.push_back(duelMove(kDownId, "DOWN", duelKindWord(6), 6));
  reactions.moves.push_back(duelMove(kKnockedDownId, "KNOCKED", duelKindWord(7), 7));
  reactions.moves.push_back(duelMove(kDownReactionId, "DOWNHIT", duelKindWord(9), 9));
  reactions.moves.push_back(duelMove(kFarId, "FAR", duelKindWord(1), 18));
  reactions.moves.push_back(duelMove(kCloseId, "CLOSE", duelKindWord(1), 20));
  reactions.moves.push_back(duelMove(kDownStillId, "STILL", duelKindWord(21), 21));

  CtlProfileSpec profile;
  profile.id = 2;
  profile.values = {100, 300, 500, 700};
  profile.slotValues = {30, 20, 30, 40, 25, 25, 40, 0, 20, 30, 40, 50};
  for (size_t s = 0; s < 8; ++s) {
    uint32_t const word = 0x100u + static_cast<uint32_t>(s);
    profile.slotItems[s] = {CtlItemSpec{0, 0, {word, word + 0x10}}, CtlItemSpec{0, 0, {word + 0x20}}};
  }
  return CtlSpec{0, {fight, reactions}, {profile}};
}

inline std::shared_ptr<formats::CtlFile const> duelControlFile(int32_t punchDamage = 10, float punchFrom = 2.0f,
                                                               float punchTo = 6.0f) {
  auto parsed = formats::parseCtlFile(writeCtlFile(duelControlSpec(punchDamage, punchFrom, punchTo)));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return std::make_shared<formats::CtlFile const>(std::move(parsed).value());
}

// Node values of a touch sphere of radius r at the node's origin and a box
// of +-h around it.
inline void setTouch(formats::ThreeDoModel::Node& node, float r, float h) {
  std::array<float, 10> const touch{r, 0.0f, 0.0f, 0.0f, -h, -h, -h, h, h, h};
  for (size_t i = 0; i < touch.size(); ++i) node.values[i] = std::bit_cast<uint32_t>(touch[i]);
}

// A fighter: root "Hanche" of radius 20 (the fighters' minimum distance),
// head, chest, left hand 15 units ahead and left foot; every node a sphere of
// 4 and a box of +-6.
inline game::ModelPtr duelFighterModel() {
  auto model = std::make_shared<formats::ThreeDoModel>(*game::buildModel({{"Ombre"},
                                                                          {"Hanche", -1, {0, -30, 0}, 4},
                                                                          {"Tete", 1, {0, -60, 0}},
                                                                          {"Buste", 1, {0, -45, 0}},
                                                                          {"Maing", 1, {0, -40, -15}},
                                                                          {"Piedg", 1, {0, 0, -5}}}));
  for (auto& node : model->nodes) setTouch(node, 4.0f, 6.0f);
  setTouch(model->nodes[1], 20.0f, 6.0f);
  return model;
}

// The duel's host, recording every call in order.
struct RecordingDuelHost : game::Duel::Host {
  void setCameraMode(game::CharacterCameraRequest const& r) override {
    requests.push_back(r);
    calls.push_back("setCameraMode");
  }
  void loadFightScript() override { calls.push_back("loadFightScript"); }
  void initializeHudGauges() override { calls.push_back("initializeHudGauges"); }
  void setScreenFadeMode(int mode) override { calls.push_back("setScreenFadeMode " + std::to_string(mode)); }
  void callRoutine(char const* name) override { calls.push_back(std::string("callRoutine ") + name); }
  int count(std::string const& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  std::vector<std::string> calls;
  std::vector<game::CharacterCameraRequest> requests;
};

// The character host's calls the duel makes, recorded. With `duel` set it
// serves the duel as the game's character host does: the character step
// begins by clearing the duel's per-step flags, a character in control mode
// 2 is stepped by the duel, and the player's HUD step scores the exchange.
struct DuelCharacterHost : game::RecordingCharacterHost {
  void ApplyInputBindings(int32_t mode) override { bindings.push_back(mode); }
  void DetachObjectRecordFromPersoRef(game::Perso&, int) override { calls.push_back("DetachObjectRecordFromPersoRef"); }
  void beginCharacterStep() override {
    if (duel != nullptr) duel->clearStepFlags();
  }
  void UpdateDuelAI(game::Perso& perso) override {
    if (duel != nullptr) duel->updateDuelAI(perso);
    else RecordingCharacterHost::UpdateDuelAI(perso);
  }
  void updatePlayerHud(game::Perso& perso, int, int) override {
    if (duel != nullptr && perso.controlMode == game::Duel::kFighterMode) duel->updateFighters();
  }
  std::vector<int> bindings;
  game::Duel* duel = nullptr;
};

struct DuelArena : game::BareScene {
  static constexpr int kPlayer = 0;
  static constexpr int kOpponent = 1;
  static constexpr int kOpponentId = 501;

  explicit DuelArena(std::shared_ptr<formats::CtlFile const> file = duelControlFile(), uint32_t seed = 7)
      : control(std::move(file)) {
    random.seed(seed);
    updater.duel = &duel;
    models.models["FIGHTER.3DO"] = duelFighterModel();
    updater.attach(persos, host);
    updater.physics = &physics;
    duel.host = &duelHost;
    duel.timeMs = [this] { return clock; };
    duel.fightFinished = [this] { ++finished; };
    duel.raycastScene = [this](std::array<float, 3> const& from, std::array<float, 3> const& to,
                               std::array<float, 3>& hit) {
      rays.push_back({from, to});
      if (!wall) return false;
      hit = *wall;
      return true;
    };
    for (int slot : {kPlayer, kOpponent}) {
      slots.characterIds()[static_cast<size_t>(slot)] = static_cast<int16_t>(kOpponentId - 1 + slot);
      EXPECT_TRUE(persos.loadModel(slot, "FIGHTER.3DO", -1));
      EXPECT_TRUE(persos.placeInScene(slot));
      game::Perso& p = *persos.perso(slot);
      p.animator = std::make_unique<game::CharacterAnimator>(p.model.get());
      p.ctlFile = control;
      stats.set(slot, 1, 100);
      stats.set(slot, 16, 0);
      stats.set(slot, 18, 0);
      stats.set(slot, 19, 41);
    }
    persos.activate(kPlayer);
    EXPECT_TRUE(updater.installControl(kPlayer, control, true));
    persos.setPosition(kPlayer, {0.0f, 0.0f, 0.0f}, 0.0f);
    persos.setPosition(kOpponent, {0.0f, 0.0f, -30.0f}, 180.0f);
  }

  game::Perso& player() { return *persos.perso(kPlayer); }
  game::Perso& opponent() { return *persos.perso(kOpponent); }
  // The move of a character's file with that id.
  formats::CtlRef ref(uint32_t id) { return duel.findMoveById(player(), id); }
  // Starts the duel against the opponent with profile index 1.
  void start(int profile = 1) { duel.startPersoDuel(kOpponent, profile); }
  // Puts a participant into a move: the control jumps there and the duel
  // takes its kind as the post-step would.
  void enter(game::Duel::Participant& p, uint32_t id) {
    game::Perso& perso = *persos.perso(p.slot);
    ASSERT_TRUE(perso.control);
    ASSERT_TRUE(perso.control->jumpTo(ref(id), 1.0f, false)) << id;
    duel.postStep(p);
  }
  // One game step of both fighters, in the game's order.
  void step() {
    duel.clearStepFlags();
    duel.updateDuelAI(player());
    if (duel.opponentSlot != -1) duel.updateDuelAI(opponent());
    duel.updateFighters();
    duel.update();
    clock += 33;
  }

  std::shared_ptr<formats::CtlFile const> control;
  TempFolder folder;
  GameFiles files{folder.path()};
  DuelCharacterHost host;
  game::CharacterUpdater updater;
  game::CharacterPhysics physics{&updater, &graph, nullptr};
  game::StatTable stats;
  game::RandomStream random;
  RecordingDuelHost duelHost;
  game::Duel duel{persos, updater, stats, slots, graph, files, random};
  unsigned clock = 1000;
  int finished = 0;
  std::optional<std::array<float, 3>> wall;
  std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> rays;
};

}  // namespace zalvern::testing
