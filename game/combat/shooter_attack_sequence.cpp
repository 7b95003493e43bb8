// The flying adversary: it works through a fixed list of moves (dive,
// hover, walk, climb, descend, wait) chosen by its health, shoots from its
// fire nodes, and strikes or bites when the player comes close.

#include <cmath>
#include <functional>
#include <span>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"

namespace zalvern::game {

namespace {

// type is the state a move starts, and count is how many times in a row it is given before the
// cursor goes on.
struct SequenceRow {
  int32_t type;
  int32_t count;
};

// Each list ends with a row of type 0.
constexpr std::array<SequenceRow, 14> kHighSequence{{{23, 1}, {23, 1}, {24, 2}, {20, 2}, {24, 2}, {23, 1}, {20, 1},
                                                      {23, 1}, {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1}}};
constexpr std::array<SequenceRow, 10> kMiddleSequence{
    {{24, 5}, {23, 2}, {20, 5}, {23, 2}, {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1}}};
constexpr std::array<SequenceRow, 13> kLowSequence{{{24, 5}, {23, 3}, {24, 5}, {23, 3}, {20, 5}, {24, 5}, {23, 3},
                                                     {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1}}};

// The state each sequence action starts, by action.
constexpr std::array<int32_t, 12> kActionStates{17, 18, 19, 23, 24, 20, 21, 25, 26, 22, 27, 16};

constexpr float kFlightFloor = -147.0f;
// Limits for the model's height less bodyHeight: state 17 ends at this one or below, state 18 at
// the next or above.
constexpr float kLowestFlight = -150.0f;
constexpr float kHighestFlight = 250.0f;
constexpr uint32_t kWaitKey = 0x47E4F6;
constexpr uint32_t kLandingAttackKey = 0x47EB15;
constexpr uint32_t kDiveAttackKey = 0x47F021;
constexpr uint32_t kHoverShotKey = 0x47EDAA;
constexpr uint32_t kHoverAttackKey = 0x47EE3D;
constexpr uint32_t kWalkAttackKey = 0x47F1E7;

math::Vec3 add(math::Vec3 const& a, math::Vec3 const& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
math::Vec3 sub(math::Vec3 const& a, math::Vec3 const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The offset of a world vector in a node's frame: the rotation times the vector.
math::Vec3 rotateInto(math::Vec3 const& v, math::Mat3 const& r) {
  double const x = v[0];
  double const y = v[1];
  double const z = v[2];
  return {static_cast<float>(r[0] * x + r[1] * y + r[2] * z), static_cast<float>(r[3] * x + r[4] * y + r[5] * z),
          static_cast<float>(r[6] * x + r[7] * y + r[8] * z)};
}

}  // namespace

// A value of 0x003C0001 gives 60. The cast keeps the sign, so 0xFFFF in the high half is -1.
int Shooter::classCooldown(CombatRecord const& r) {
  // The class's word: the flag byte low, the cooldown in ticks in the high half.
  return r.animationClass != nullptr ? static_cast<int16_t>(r.animationClass->value >> 16) : 0;
}

// Puts the character at flight height in state 23 and resets the cursor that nextSequenceStep
// uses. This opening move is not counted, so the first step taken from the list is still its first
// row.
void Shooter::startAttackSequence(int slot, Perso& perso) {
  CombatRecord& r = records[static_cast<size_t>(slot)];
  r.shotCount = 0;
  r.action = 0;
  r.stepCount = 0;
  r.flags |= kScripted | kAlerted;
  // A move of zero tests the cell the character stands in and, if it is clear, stores it in the
  // record. If it is blocked or off the grid, character and model are shifted together to the
  // snapped point.
  if (moveOnGrid(r, perso.position[0], perso.position[2], 0.0f, 0.0f, 1) != 0) {
    Vec3 snapped = perso.position;
    if (nav.snapToGrid(r.navLayer == 0xFF ? -1 : r.navLayer, snapped)) {
      Vec3 const shift{snapped[0] - perso.position[0], 0.0f, snapped[2] - perso.position[2]};
      perso.position[0] = snapped[0];
      perso.position[2] = snapped[2];
      persos.translateModel(slot, shift);
    }
  }
  // translateModel takes a shift, so the present height is subtracted: from -100 the model moves
  // by -47.
  persos.translateModel(slot, {0.0f, kFlightFloor - persos.modelPosition(slot)[1], 0.0f});
  r.floorY = kFlightFloor;
  // Distance per unit of dt: a stat of 10 gives 13.
  r.travel = static_cast<float>(stat(slot, 3, 0) * 39 / 30);
  r.flags |= kInvulnerable;
  playAiAnimation(perso, r, pickAnimation(r, 19), 0);
  r.state = 23;
  r.attackCooldown = classCooldown(r);
  headNode = {};
  if (SceneNodeTree* tree = persos.treeOf(perso.sceneEntry); tree != nullptr && tree->valid(perso.rootNode)) {
    int const head = tree->findSubstring(perso.rootNode, "D3Tete", SceneNodeTree::Match::first);
    if (head >= 0) headNode = {tree, head, 0};
  }
  sequenceRestart = false;
}

// Reads the list for the present health, with action as the row and stepCount as the repeats
// already given. shotCount holds the health band here: 0 from the start, 1 for 51 to 100, 2 for 50
// or less. In the middle list, row {24, 5} answers five calls with 24, and the sixth returns 23
// from the next row.
int Shooter::nextSequenceStep(CombatRecord& r) {
  std::span<SequenceRow const> table = kHighSequence;
  if (r.health <= 100) {
    uint8_t const band = r.health >= 51 ? 1 : 2;
    table = band == 1 ? std::span<SequenceRow const>(kMiddleSequence) : std::span<SequenceRow const>(kLowSequence);
    if (r.shotCount != band) {
      r.shotCount = band;
      r.action = 0;
      r.stepCount = 0;
    }
  }
  // A cursor left by a longer list starts this one again.
  if (r.action < 0 || static_cast<size_t>(r.action) + 1 >= table.size()) r.action = 0;
  // The check above keeps the cursor before the closing row, so the look at the following row
  // below stays inside the table.
  SequenceRow const& row = table[static_cast<size_t>(r.action)];
  if (r.stepCount < row.count) {
    ++r.stepCount;
    return row.type;
  }
  r.stepCount = 1;
  if (table[static_cast<size_t>(r.action) + 1].type == 0) {
    r.action = 0;
    return table[0].type;
  }
  ++r.action;
  return table[static_cast<size_t>(r.action)].type;
}

// Inverse of kActionStates: type 23 gives action 3. A type that is not found gives 0, which starts
// state 17.
int Shooter::sequenceActionOf(int type) {
  for (size_t action = 0; action < kActionStates.size(); ++action) {
    if (kActionStates[action] == type) return static_cast<int>(action);
  }
  return 0;
}

// Sets the state, the kInvulnerable flag and, for most moves, the animation. The flag is cleared
// for states 20 and 24 and set for the others except 16, which keeps both flag and animation from
// the move before. An action out of range counts as 0.
void Shooter::startSequenceAction(Perso& perso, CombatRecord& r, int action) {
  if (action < 0 || static_cast<size_t>(action) >= kActionStates.size()) action = 0;
  int const state = kActionStates[static_cast<size_t>(action)];
  auto byId = [&](int id) { return animationById(r, id); };
  switch (state) {
    case 16:
      // Gives 30 to 61, which runSequenceState counts down by dt.
      r.waitTimer = static_cast<float>(30 + (random.next(kWaitKey) & 31));
      break;
    case 17:
    case 18:
      r.flags |= kInvulnerable;
      break;
    case 19:
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, pickAnimation(r, 17), 0);
      break;
    case 20:
      r.flags &= ~uint32_t{kInvulnerable};
      playAiAnimation(perso, r, pickAnimation(r, 11), 0);
      break;
    case 21:
    case 22:
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, pickAnimation(r, 18), 0);
      break;
    case 23:
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, pickAnimation(r, 19), 0);
      r.attackCooldown = classCooldown(r);
      break;
    case 24:
      r.flags &= ~uint32_t{kInvulnerable};
      playAiAnimation(perso, r, pickAnimation(r, 11), 0);
      r.attackCooldown = classCooldown(r);
      break;
    case 25:
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, byId(1), 0);
      break;
    case 26:
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, byId(9), 0);
      break;
    default:  // 27
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, byId(6), 0);
      break;
  }
  r.state = state;
}

// Clears the shot mark after the new move is set up, so that the move can fire or hit once more.
void Shooter::startNextSequenceMove(Perso& perso, CombatRecord& r) {
  startSequenceAction(perso, r, sequenceActionOf(nextSequenceStep(r)));
  r.flags &= ~uint32_t{kDodging | kShotThisStep};
}

// A running one-shot comes first, then a pending restart, then the current state, and the cell is
// taken back at the end. The two early returns leave it released.
void Shooter::attackSequenceAi(Perso& perso, CombatRecord& r) {
  int const slot = persos.slotOf(perso);
  if (CharacterHost* host = characterHost()) host->DrawHudBar(r.health, 200, 1, 0);
  // Released before the moves below, since moveOnGrid would take the character's own mark for an
  // obstacle.
  releaseCell(r);
  if (r.health < 1) {
    addZone(3, slot);
    return;
  }
  if (r.flags & kOneShot) {
    r.flags |= kInvulnerable;
    Vec3 motion{};
    // A result other than 0 means the one-shot still runs. At its end the animation saved in
    // previousAnimation comes back, and the model returns to position and floorY, because the
    // one-shot moved the model alone.
    if (advanceSequenceAnimation(perso, r.animation, motion, true) != 0) return;
    playAiAnimation(perso, r, r.previousAnimation, 0);
    persos.placeModel(slot, {perso.position[0], r.floorY, perso.position[2]});
  }
  if (sequenceRestart) {
    sequenceRestart = false;
    startNextSequenceMove(perso, r);
  }
  // True means that the move is over. The model is brought back to the character's position before
  // the next move begins, so root motion does not add up from move to move.
  if (runSequenceState(perso, r, slot)) {
    persos.placeModel(slot, {perso.position[0], r.floorY, perso.position[2]});
    startNextSequenceMove(perso, r);
  }
  occupyCell(perso, r);
}

// Returns 0 when the animation ends, 2 from its half on and 1 before that; with 40 frames, 2
// begins at frame 20. A missing animation or animator also gives 1, so it does not read as an end.
// Root motion goes to the model, not to perso.position.
int Shooter::advanceSequenceAnimation(Perso& perso, Animation const* animation, Vec3& out, bool oneShot) {
  out = {};
  int const slot = persos.slotOf(perso);
  CharacterAnimator* animator = perso.animator.get();
  if (animation == nullptr || animation->bank == nullptr || animator == nullptr) {
    persos.translateModel(slot, out);
    return 1;
  }
  float const dt = updater.globals.dt;
  float const frames = static_cast<float>(animation->bank->frameCount);
  animator->previousFrame = animator->frame;
  animator->frame += dt;
  int result = 1;
  if (animator->frame >= frames) {
    animator->previousFrame = 1.0f;
    animator->frame = dt + 1.0f;
    if (oneShot) return 0;
    result = 0;
  } else if (animator->frame >= frames * 0.5f) {
    result = 2;
  }
  animator->rootMotion(animation->bank.get(), animator->previousFrame, animator->frame, out);
  persos.translateModel(slot, out);
  return result;
}

// Moves perso.position along the facing by speed times dt and leaves in move the shift actually
// made, which the caller applies to the model. targetGeometry must be current, because the facing
// comes from it.
void Shooter::slideOnGrid(CombatRecord& r, Perso& perso, float move[2], float speed) {
  float const x = perso.position[0];
  float const z = perso.position[2];
  // A clear probe also stores the cell in the record, so the step taken must be the one just
  // probed.
  auto probe = [&](float dx, float dz) { return moveOnGrid(r, x, z, dx, dz, 1); };
  if (probe(0.0f, 0.0f) != 0) {
    Vec3 snapped = perso.position;
    if (nav.snapToGrid(r.navLayer == 0xFF ? -1 : r.navLayer, snapped)) {
      move[0] = snapped[0] - x;
      move[1] = snapped[2] - z;
    } else {
      move[0] = 0.0f;
      move[1] = 0.0f;
    }
  } else {
    float const dt = updater.globals.dt;
    // The back vector is the reverse of the facing, hence the minus signs: at heading 90 backX is
    // -1 and the step goes toward +X.
    move[0] = -targetGeometry.backX * speed * dt;
    move[1] = -targetGeometry.backZ * speed * dt;
  }
  int const blocked = probe(move[0], move[1]);
  if (blocked == 0) {
    perso.position[0] += move[0];
    perso.position[2] += move[1];
    return;
  }
  auto stepX = [&](float dx) {
    move[1] = 0.0f;
    move[0] = dx;
    perso.position[0] += dx;
  };
  auto stepZ = [&](float dz) {
    move[0] = 0.0f;
    move[1] = dz;
    perso.position[2] += dz;
  };
  auto still = [&] {
    move[0] = 0.0f;
    move[1] = 0.0f;
  };
  if (blocked == 3) {  // a cell of value 2
    float xStep = move[0];
    if (std::fabs(move[1]) > std::fabs(move[0])) {
      if (probe(0.0f, move[1]) == 0) return stepZ(move[1]);
    } else {
      move[1] = 0.0f;
      if (probe(speed, 0.0f) == 0) return stepX(speed);
      move[0] = 0.0f;
      xStep = speed;
    }
    if (probe(xStep, 0.0f) == 0) return stepX(xStep);
    if (probe(0.0f, speed) != 0) return still();
    return stepZ(speed);
  }
  // For the other obstacles the X part is tried alone, then the Z part, so the character slides
  // along them.
  if (probe(move[0], 0.0f) == 0) return stepX(move[0]);
  if (probe(0.0f, move[1]) != 0) return still();
  stepZ(move[1]);
}

// Starts a close attack if one reaches the target, and draws nothing for it otherwise. True means
// that the state has been replaced, so the caller must not report the old move as over.
bool Shooter::startSequenceAttack(Perso& perso, CombatRecord& r, uint32_t key) {
  int const a = chooseCloseAttack(r);
  r.closeAttack = a;
  if (a == 0) return false;
  static constexpr std::array<int, 3> kLimits{100, 70, 40};
  int const draw = random.next(key) % 100;
  // Action 7 needs a draw above the band's limit. With 100 a draw of 0 to 99 cannot pass, with 70
  // it takes 71 to 99, and with 40 it takes 41 to 99; the rest give action 8.
  bool const strike = r.shotCount < kLimits.size() ? kLimits[r.shotCount] < draw : true;
  startSequenceAction(perso, r, strike ? 7 : 8);
  r.flags &= ~uint32_t{kDodging | kShotThisStep};
  return true;
}

// Finds the layer edge nearest to the character: 7 for low X, 6 for high X, 8 for low Z, 5 for
// high Z. Ties go to the edge tested first, so distances of 50, 30, 30 and 40 give 6. Without a
// usable layer the result is 7.
int Shooter::strikeZone(CombatRecord const& r, Perso const& perso) const {
  if (r.navLayer == 0xFF || static_cast<size_t>(r.navLayer) >= nav.data.layers.size() || nav.cellSize <= 0.0f) return 7;
  NavLayer const& layer = nav.data.layers[r.navLayer];
  float const lowX = perso.position[0] - layer.originX;
  float const highX = layer.originX + static_cast<float>(layer.width) * nav.cellSize - perso.position[0];
  float const lowZ = perso.position[2] - layer.originZ;
  float const highZ = layer.originZ + static_cast<float>(layer.height) * nav.cellSize - perso.position[2];
  int zone = 7;
  float best = lowX;
  if (highX < best) zone = 6, best = highX;
  if (lowZ < best) zone = 8, best = lowZ;
  if (highZ < best) zone = 5;
  return zone;
}

// Runs the current state and returns true when it is over and the next move should be chosen.
// False also covers a state that has replaced itself, since true would make the caller overwrite
// that choice.
bool Shooter::runSequenceState(Perso& perso, CombatRecord& r, int slot) {
  Vec3 const model = persos.modelPosition(slot);
  Pose const own{model[0], model[1], model[2], perso.angles[1]};
  // Without a target the character's own pose stands in, at distance 0, which measureTarget does
  // not report as seen.
  bool const hasTarget = r.target >= 0 && r.target < kRecordCount;
  Pose const target = hasTarget ? poseOf(r.target) : own;
  auto measure = [&] { return measureTarget(r, own, target); };
  auto turn = [&] { (void)turnTowardTarget(perso, false); };
  float move[2] = {0.0f, 0.0f};
  auto slide = [&] { slideOnGrid(r, perso, move, r.travel); };
  Vec3 root{};
  auto advance = [&] { return advanceSequenceAnimation(perso, r.animation, root, true); };
  float const dt = updater.globals.dt;
  Vec3 const aim{target.x, target.y, target.z};

  switch (r.state) {
    case 18:
    case 17:
    default: {
      bool const up = r.state == 18;
      (void)measure();
      turn();
      // Keeps floorY at the model's height, so that placing the model at the end of the move
      // leaves it at the height reached.
      r.floorY = model[1];
      slide();
      float const height = model[1] - r.bodyHeight;
      bool const arrived = up ? height >= kHighestFlight : height <= kLowestFlight;
      float const climb = arrived ? 0.0f : (up ? dt * r.travel : -dt * r.travel);
      persos.translateModel(slot, {move[0], climb, move[1]});
      return arrived;
    }
    case 19: {
      (void)measure();
      turn();
      if (advance() != 0) return false;
      // An attack begun here has already set the next state, so the move is then not reported as
      // over.
      return !startSequenceAttack(perso, r, kLandingAttackKey);
    }
    case 23: {
      bool const seen = measure();
      if ((r.flags & kShotThisStep) == 0) turn();
      int const phase = advance();
      if (phase == 0) return true;
      // Fires once per move, in the second half and with the target in view. The spawn comes last
      // so that nothing is fired when another condition fails.
      if (phase == 2 && seen && (r.flags & kShotThisStep) == 0 && SpawnProjectile(perso, 1, aim)) {
        r.flags |= kShotThisStep;
      }
      (void)startSequenceAttack(perso, r, kDiveAttackKey);
      return false;
    }
    case 24: {
      bool const seen = measure();
      turn();
      slide();
      int const phase = advance();
      // Fires on an odd draw at each step, without the once-per-move test of state 23. Nothing is
      // drawn while the target is out of view.
      if (seen && (random.next(kHoverShotKey) & 1) != 0 && SpawnProjectile(perso, 0, aim)) r.flags |= kShotThisStep;
      persos.translateModel(slot, {move[0], 0.0f, move[1]});
      if (phase == 0) return true;
      (void)startSequenceAttack(perso, r, kHoverAttackKey);
      return false;
    }
    case 20: {
      (void)measure();
      turn();
      slide();
      // The slide is not lost by this return: it is already in perso.position, where the caller
      // then places the model.
      if (advance() == 0) return true;
      persos.translateModel(slot, {move[0], 0.0f, move[1]});
      (void)startSequenceAttack(perso, r, kWalkAttackKey);
      return false;
    }
    case 21:
    case 22:
      (void)measure();
      turn();
      return advance() == 0;
    case 27:
      return advance() == 0;
    case 25: {
      (void)measure();
      if (advance() != 0) return false;
      // Decided at the end of the animation: contact adds a zone and leaves the choice of the next
      // move to a later step through sequenceRestart, while a miss goes on to state 27.
      if (touchesPlayer(perso)) {
        addZone(strikeZone(r, perso), r.target);
        sequenceRestart = true;
        return false;
      }
      r.flags |= kInvulnerable;
      playAiAnimation(perso, r, animationById(r, 6), 0);
      r.flags &= ~uint32_t{kDodging | kShotThisStep};
      r.state = 27;
      return false;
    }
    case 26: {
      (void)measure();
      int const phase = advance();
      // kShotThisStep limits the move to one hit. touchesPlayer comes last because it has to pose
      // both models.
      if (phase == 2 && (r.flags & kShotThisStep) == 0 && hasTarget && touchesPlayer(perso)) {
        (void)damageCharacter(r.target, stat(slot, 22, 11), {target.x - own.x, 0.0f, target.z - own.z});
        r.flags |= kShotThisStep;
      }
      return phase == 0;
    }
    case 16:
      (void)measure();
      turn();
      slide();
      persos.translateModel(slot, {move[0], 0.0f, move[1]});
      r.waitTimer -= dt;
      return r.waitTimer <= 0.0f;
  }
}

// Tests the bounding sphere of the character's root model against the boxes of the model nodes
// under the player's root. Both poses are applied first, so that the transforms read here are
// current.
bool Shooter::touchesPlayer(Perso& perso) {
  Perso* player = persos.controlled();
  if (player == nullptr || player->rootNode < 0 || perso.rootNode < 0) return false;
  SceneNodeTree* tree = persos.treeOf(perso.sceneEntry);
  SceneNodeTree* playerTree = persos.treeOf(player->sceneEntry);
  if (tree == nullptr || playerTree == nullptr || !tree->valid(perso.rootNode) || !playerTree->valid(player->rootNode)) {
    return false;
  }
  persos.applyPose(perso);
  tree->applyTransforms(perso.rootNode);
  poseChanged(persos.slotOf(perso));
  SceneNodeTree::ModelNode const own = tree->modelNodeOf(perso.rootNode);
  if (own.node == nullptr) return false;
  SceneNodeTree::Node const& root = tree->node(perso.rootNode);
  Vec3 const centre = add(math::vectorTimesMatrix(own.node->boundingCentre(), root.worldRotation), root.transformedPosition);
  float const radius = own.node->boundingRadius();
  persos.applyPose(*player);
  playerTree->applyTransforms(player->rootNode);
  poseChanged(persos.controlledSlot());
  bool met = false;
  auto test = [&](int index) {
    // The callback returns nothing to the walk, so after a hit the remaining nodes are passed over
    // here.
    if (met) return;
    SceneNodeTree::ModelNode const m = playerTree->modelNodeOf(index);
    if (m.node == nullptr) return;
    SceneNodeTree::Node const& node = playerTree->node(index);
    // The box is aligned to its node's axes, so the sphere's centre is brought into that frame.
    Vec3 const local = rotateInto(sub(centre, node.transformedPosition), node.worldRotation);
    Vec3 const low = m.node->boxMin();
    Vec3 const high = m.node->boxMax();
    float sum = 0.0f;
    for (size_t i = 0; i < 3; ++i) {
      // Distance past the box on this axis, 0 within it. Excesses of 3 and 4 sum to 25 when
      // squared, which just touches with a radius of 5.
      float excess = 0.0f;
      if (local[i] < low[i]) excess = low[i] - local[i];
      else if (local[i] >= high[i]) excess = local[i] - high[i];
      sum += excess * excess;
    }
    met = sum <= radius * radius;
  };
  playerTree->forEachInSubtree(player->rootNode, std::ref(test));
  return met;
}

}  // namespace zalvern::game
