#include "tests/support/synthetic_combat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "math/rotation.h"
#include "tests/support/ani_writer.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/mpt_writer.h"
#include "tests/support/scx_writer.h"
#include "tests/support/sfx_writer.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/wre_writer.h"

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

// Move flags: a mode command named in the move, reading the input queue,
// taking the input off the queue on entry.
constexpr uint32_t kModeCommand = 0x10;
constexpr uint32_t kInputDriven = 0x400;
constexpr uint32_t kPopOnEntry = 0x100000;

enum class Motion { still, strike, fall };
// A bank of `frames` frames on the character's hip and head: still, or (a
// strike) the head thrown back and forth, or (a fall) the hip tipping over;
// a walk moves the root `stride` units a frame forwards (the models face -z).
AnimBankSpec fightBank(Motion motion, int frames, float stride = 0.0f) {
  AnimTrackSpec hip{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  for (int k = 0; k <= frames; ++k) {
    float const t = static_cast<float>(k) / static_cast<float>(frames);
    float const nod = motion == Motion::strike ? 0.2f * std::sin(t * 3.14159265f) : 0.0f;
    float const tip = motion == Motion::fall ? 0.7f * t : 0.0f;
    hip.translations.push_back({0.0f, 0.0f, k == 0 ? 0.0f : -stride});
    hip.rotations.push_back({std::cos(tip), std::sin(tip), 0.0f, 0.0f});
    head.rotations.push_back({std::cos(nod), std::sin(nod), 0.0f, 0.0f});
  }
  return {static_cast<uint32_t>(frames), {hip, head}};
}


// The boss's grid: nine cells of kBossCellFrames frames (SyntheticGame),
// the middle one (4) straight ahead; in cell k the head turns (k % 3 - 1) x
// 30 degrees towards the model's +x and (1 - k / 3) x 20 degrees up (+y is
// down), and the hip stands still.
AnimBankSpec bossGridBank() {
  constexpr int kCells = 9;
  int const cell = SyntheticGame::kBossCellFrames;
  int const frames = kCells * cell - 1;
  AnimTrackSpec hip{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  constexpr double kHalfDegree = 3.14159265358979323846 / 360.0;
  for (int k = 0; k <= frames; ++k) {
    int const c = std::min(k / cell, kCells - 1);
    double const yaw = (c % 3 - 1) * 30.0 * kHalfDegree;
    double const pitch = (1 - c / 3) * 20.0 * kHalfDegree;
    math::Quat const turn{static_cast<float>(std::cos(yaw)), 0.0f, static_cast<float>(std::sin(yaw)), 0.0f};
    math::Quat const lift{static_cast<float>(std::cos(pitch)), static_cast<float>(std::sin(pitch)), 0.0f, 0.0f};
    hip.translations.push_back({0.0f, 0.0f, 0.0f});
    hip.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    head.rotations.push_back(math::quaternionProduct(turn, lift));
  }
  return {static_cast<uint32_t>(frames), {hip, head}};
}

CtlMoveSpec fightMove(uint32_t id, std::string name, uint32_t word, int16_t kind, Motion motion, int frames = 10) {
  CtlMoveSpec m;
  m.id = id;
  m.name = std::move(name);
  m.kindWord = word;
  m.kind = kind;
  m.bank = writeAnimBank(fightBank(motion, frames));
  return m;
}

}  // namespace

std::vector<uint8_t> duelFightControlFile() {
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

void addShootingMoves(CtlMoveSpec& stand, std::vector<CtlMoveSpec>& startMoves, std::vector<CtlGroupSpec>& groups,
                      uint32_t firstKeyed, uint32_t firstGroupMove) {
  // As the duel's stance and punch: the stand reads the input queue; a keyed
  // move takes its input off the queue, plays out and goes back. Each round
  // of the stand takes the input at the queue's front off too, so a key no
  // move answers does not hold up the keys after it.
  // Their move parameter -1 makes them the weapon's moves: the combat step
  // runs in them and a shot asked for waits for it.
  stand.flags |= 0x20 | kInputDriven | kPopOnEntry;
  stand.words3to6[0] = static_cast<uint32_t>(-1);  // the move parameter
  auto keyed = [&](uint32_t id, std::string name, uint32_t input, std::string command) {
    CtlMoveSpec m = fightMove(id, std::move(name), 0, 0, Motion::still, 2);
    m.flags = 0x1 | kModeCommand | kPopOnEntry;
    m.secondName = std::move(command);
    m.linkId = stand.id;
    setMoveFields(m, {.inputCondition = input, .moveParameter = -1, .linkFrame = 1.0f});
    stand.childIds.push_back(id);
    startMoves.push_back(m);
  };
  keyed(firstKeyed, "Shoot", SyntheticGame::kFireInput, "MDSHOOT0");
  keyed(firstKeyed + 1, "Left", SyntheticGame::kTurnLeftInput, "MDRG");
  keyed(firstKeyed + 2, "Right", SyntheticGame::kTurnRightInput, "MDRD");
  groups.push_back({200, 0, "Cycle", {fightMove(firstGroupMove, "Cycle", 0, 0, Motion::still, 8)}});
  // The fall is its group's start move: its frames are how long a floored
  // player stays down.
  CtlMoveSpec down = fightMove(firstGroupMove + 1, "Down", 0, 0, Motion::fall, 30);
  down.flags = 0x20;
  groups.push_back({201, 0, "Down", {down}});
  groups.push_back({202, 0, "Aim", {fightMove(firstGroupMove + 2, "Aim", 0, 0, Motion::still, 4)}});
}

std::vector<uint8_t> shootingControlFile() {
  CtlMoveSpec stand = fightMove(10, "Stand", 0, 0, Motion::still, 4);
  std::vector<CtlMoveSpec> keyed;
  std::vector<CtlGroupSpec> groups;
  addShootingMoves(stand, keyed, groups, 12, 20);
  std::vector<CtlMoveSpec> idle{stand};
  idle.insert(idle.end(), keyed.begin(), keyed.end());
  groups.insert(groups.begin(), CtlGroupSpec{100, 1, "Idle", idle});
  return writeCtlFile(CtlSpec{0, groups, {}});
}

std::vector<uint8_t> enemyAnimationFile() {
  struct Entry {
    uint32_t kind;
    Motion motion;
    int frames;
    float stride;
    char const* name;
  };
  Entry const entries[] = {
      {9, Motion::still, 8, 2.0f, "walk"},   {10, Motion::still, 8, 4.0f, "run"},
      {11, Motion::still, 8, 0.0f, "idle"},  {25, Motion::strike, 8, 0.0f, "idle2"},
      {13, Motion::still, 8, 0.0f, "back"},  {18, Motion::still, 4, 0.0f, "aim"},
      {17, Motion::still, 4, 0.0f, "aim0"},  {4, Motion::strike, 6, 0.0f, "hurt"},
      {5, Motion::fall, 12, 0.0f, "die"},    {6, Motion::fall, 12, 0.0f, "dieb"},
      {7, Motion::fall, 12, 0.0f, "diec"},   {8, Motion::fall, 12, 0.0f, "died"},
      {30, Motion::still, 6, 0.0f, "left"},  {31, Motion::still, 6, 0.0f, "right"},
      {32, Motion::still, 6, 0.0f, "about"}, {33, Motion::still, 6, 0.0f, "sidea"},
      {34, Motion::still, 6, 0.0f, "sideb"}, {23, Motion::still, 6, 0.0f, "recover"},
  };
  AniClassSpec enemy;
  enemy.id = static_cast<uint32_t>(SyntheticGame::kEnemyKind);
  // The flag byte (no firearm: the enemy fires from its own fire node) and
  // the ticks between shots in the high half.
  enemy.value = static_cast<uint32_t>(SyntheticGame::kEnemyShotInterval) << 16;
  uint32_t id = 1;
  for (Entry const& e : entries) {
    enemy.animations.push_back({e.kind, id++, fightBank(e.motion, e.frames, e.stride), {}, {-1, -1}, e.name});
  }
  // The boss's class: the stance (id 1) and the shoot action (id 13) are
  // its grids; a walk (kind 9) takes it along a path and an idle (kind 11)
  // stands.
  AniClassSpec boss;
  boss.id = static_cast<uint32_t>(SyntheticGame::kBossKind);
  boss.value = enemy.value;
  boss.animations = {{0, 1, bossGridBank(), {}, {-1, -1}, "stance"},
                     {0, 13, bossGridBank(), {}, {-1, -1}, "shoot"},
                     {9, 14, fightBank(Motion::still, 8, 2.0f), {}, {-1, -1}, "walk"},
                     {11, 15, fightBank(Motion::still, 8), {}, {-1, -1}, "idle"}};
  return writeAniFile({enemy, boss}).bytes;
}

std::vector<uint8_t> shootingNavMap() {
  // Cells of kNavCell units from area 0's floor corner (x -260, z -300).
  std::vector<std::string> rows(SyntheticGame::kNavRows, std::string(SyntheticGame::kNavColumns, '.'));
  std::vector<std::string_view> const view(rows.begin(), rows.end());
  game::NavLayer layer = gridLayer(view, SyntheticGame::kNavOrigin[0], SyntheticGame::kNavOrigin[1],
                                   SyntheticGame::kFloorHeight);
  game::NavPath patrol;
  patrol.id = SyntheticGame::kPatrolPath;
  patrol.flags = game::NavPath::kBackAndForth;
  for (auto const& [x, z] : SyntheticGame::kPatrolCells) patrol.points.push_back({x, z, 0});
  layer.paths.push_back(patrol);
  return writeMpt(navMap(SyntheticGame::kNavCell, {layer}));
}

std::vector<uint8_t> areaRadarWireframe() {
  float const y = -SyntheticGame::kFloorHeight;
  float const nearZ = SyntheticGame::kWallDistance;
  return std::move(writeWre({{-260.0f, y, nearZ}, {260.0f, y, nearZ}, {260.0f, y, 110.0f}, {-260.0f, y, 110.0f}},
                            {{0, 1}, {1, 2}, {2, 3}, {3, 0}}))
      .take();
}

std::vector<uint8_t> shootEffectsFile() {
  EffectFields hit;
  hit.id = 93;  // the shooter's sprite of a hit
  hit.spriteId = SyntheticGame::kHitSprite;
  hit.count = 3;
  hit.lifetime = 8.0f;
  hit.direction = {0.0f, -1.0f, 0.0f};
  SfxFileFixture fixture;
  fixture.slots = {effectSlot(hit)};
  return writeSfx(fixture).data();
}

std::vector<uint8_t> shootScriptData() {
  std::vector<uint8_t> const spark = writeThreeDo(decorFixture("hit", 3, "h")).data();
  return ScxWriter().sprites({{"hit", static_cast<uint16_t>(SyntheticGame::kHitSprite), spark, {5, 6, 7, 8}}}).end().bytes();
}

}  // namespace zalvern::testing
