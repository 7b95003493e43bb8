/*
 * Runs the timed commands of a scene script: bank animation, path movement, scaling, sounds and
 * waiting. runCommand wraps the command in a ScriptCommandContext and picks the handler by code;
 * the handler reads its parameters from the script's pool and writes its progress back there,
 * which is how a command resumes at the next step. A handler answers 1 while it has more to do, 0
 * when it is over and 255 on some errors, but a reported problem turns the answer into kFailed.
 * reinitCommand rewinds the stored progress so that a command can start afresh. Nodes, characters
 * and sounds are reached through ScriptEffects.
 */
#include "game/loop/scene_scripts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/characters/perso.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;

constexpr uint32_t kPlayBank = 0x2000004;
constexpr uint32_t kPlayBankOnPath = 0x200002A;
constexpr uint32_t kFollowPath = 0x3000008;
constexpr uint32_t kScaleX = 0x3000023;
constexpr uint32_t kScaleY = 0x3000024;
constexpr uint32_t kScaleZ = 0x3000025;
constexpr uint32_t kPlaySound = 0x5000014;
constexpr uint32_t kPlaySoundAtTime = 0x5000015;
constexpr uint32_t kStopSound = 0x5000016;
constexpr uint32_t kWait = 0x6000017;
constexpr uint32_t kDisplay3DSpriteOnPath = 0x400000D;
constexpr uint32_t kSpriteFirst = 0x400001B;
constexpr uint32_t kSpriteLast = 0x400001D;
constexpr uint32_t kMorphPaletteSprite = 0x4000020;
constexpr uint32_t kDisplay3DSprite = 0x4000028;
// One degree in radians; path angles are stored in degrees.
constexpr float kDegrees = 0.017453292f;
// Start offsets of the bank commands are written in the script's own unit.
constexpr float kOffsetScale = 0.39370078f;

std::string num(uint64_t value) { return std::to_string(value); }

Vec3 add(Vec3 a, Vec3 const& b) {
  for (size_t i = 0; i < 3; ++i) a[i] += b[i];
  return a;
}
Vec3 sub(Vec3 a, Vec3 const& b) {
  for (size_t i = 0; i < 3; ++i) a[i] -= b[i];
  return a;
}

// A run is counted and, below the run limit, started again.
bool runsAgain(formats::ScxCommand& command) {
  // This both counts the run and decides, so it must be called once per finished run. With a limit
  // of 3 the first and second run answer true and the third false; -1 repeats without end, and 0
  // gives no repeat.
  ++command.runsDone;
  return command.runLimit == -1 || (command.runLimit > 0 && command.runsDone < static_cast<uint32_t>(command.runLimit));
}

// True when the command has used up its runs and must not act again. An object or a command with
// the limit -1 is not held back. A command limit of 0 is reached before the first run, so such a
// command acts only inside an object that loops without end.
bool guarded(ScriptCommandContext const& c) {
  return c.object.loopLimit != -1 && c.command.runLimit != -1 &&
         c.command.runsDone >= static_cast<uint32_t>(std::max(c.command.runLimit, 0));
}

std::span<formats::ScxPath const> const* pathFile(ScriptCommandContext const& c, uint32_t f) {
  if (f >= c.script.paths.size()) return nullptr;
  return &c.script.paths[f];
}

// ---- commands ------------------------------------------------------------------

Vec3 scaledOffset(ScriptCommandContext& c, uint32_t first) {
  return {kOffsetScale * c.readParamFloat(first), kOffsetScale * c.readParamFloat(first + 1),
          kOffsetScale * c.readParamFloat(first + 2)};
}

// The last command of step `step`'s chain; null when the chain leaves the
// command list or does not end (the scene graph reports those chains).
formats::ScxCommand* lastCommandOfStep(formats::ScxObject& object, size_t step) {
  formats::ScxCommand* last = &object.steps[step];
  // A chain without a cycle cannot follow more links than there are commands, so reaching that
  // count means the chain runs in a circle and the walk is given up.
  for (size_t walked = 0; last->next != -1; ++walked) {
    if (last->next < 0 || static_cast<size_t>(last->next) >= object.commands.size() ||
        walked >= object.commands.size()) {
      return nullptr;
    }
    last = &object.commands[static_cast<size_t>(last->next)];
  }
  return last;
}

// When the step before the current one ends with the same bank command, the
// animation goes on at that command's overshoot past its own bank's end,
// capped at this bank's frame count F. False (reported) when that bank is
// missing.
bool continueFromLastStep(ScriptCommandContext& c, float F, float& tNow) {
  uint32_t const s = c.object.currentStep;
  if (s == 0 || s > c.object.steps.size()) return true;
  formats::ScxCommand* last = lastCommandOfStep(c.object, s - 1);
  if (last == nullptr || last->code != c.command.code) return true;
  // The earlier command gets its own context because parameters are found through the command's
  // pool index. Its failed flag is separate too and has to be carried over by hand, or a bad read
  // there would go unnoticed.
  ScriptCommandContext previous{c.script, c.object, *last, c.dt, c.warnings, c.effects, c.repeated};
  uint32_t const n = previous.readParamU32(1);
  float const lastTime = previous.readParamFloat(3);
  if (previous.failed) c.failed = true;
  if (n >= c.script.bankHeaders.size()) {
    c.report("animation bank " + num(n) + " missing (last command)");
    return false;
  }
  float const Fn = static_cast<float>(c.script.bankHeaders[n].first);
  // Frame times start at 1, hence the 1 added below. With a 20-frame bank and a stored time of
  // 20.5 the overshoot is 0.5 and this bank starts at 1.5; a stored time of 20 or less starts it
  // at 1. Longer overshoots are first brought below the length of the earlier bank.
  float over = std::max(0.0f, lastTime - Fn);
  while (over >= Fn && Fn > 0.0f) over -= Fn;
  tNow = std::min(F, over + 1.0f);
  c.writeParamFloat(3, tNow);
  return true;
}

// Parameters: 0 node, 1 bank, 2 previous time, 3 current time, 4 to 6 the character's angles. The
// plain form has its offset in 7 to 9; the path form has the path file in 7, the path in 8 and the
// offset in 9 to 11.
uint8_t runPlayBank(ScriptCommandContext& c, bool onPath) {
  if (guarded(c)) return 0;
  uint32_t const b = c.readParamU32(1);
  if (b >= c.script.bankHeaders.size()) {
    c.report("animation bank " + num(b) + " missing");
    return 255;
  }
  float const F = static_cast<float>(c.script.bankHeaders[b].first);
  // The frame count comes from the header, while the bank itself may be absent. The command then
  // still keeps time and updates the effects, but plays no animation on the character.
  formats::AnimBank const* bank = b < c.script.banks.size() ? c.script.banks[b].get() : nullptr;
  float const tPrev = c.readParamFloat(2);
  float tNow = c.readParamFloat(3);
  int const node = c.resolveNode(0);
  if (node < 0) return 255;
  Vec3 const angles{c.readParamFloat(4), c.readParamFloat(5), c.readParamFloat(6)};
  SceneNodeTree& tree = c.effects->nodeTree();
  Perso* character = c.effects->findCharacter(node);
  // The character's animation player, when the bank plays on it.
  CharacterAnimator* animator = character != nullptr && bank != nullptr ? character->animator.get() : nullptr;

  // A previous time of 0 marks the first step of a run. The node is placed here, and because a
  // repeat stores 0 again, each new run returns to the starting place instead of going on from
  // where the last one stopped.
  if (tPrev == 0.0f) {
    if (animator != nullptr) animator->pose.bindTracks(bank);
    Vec3 base = tree.node(node).position;
    if (onPath) {
      auto const* file = pathFile(c, c.readParamU32(7));
      uint32_t const i = c.readParamU32(8);
      if (file == nullptr || i >= file->size()) {
        c.report("relative animation path missing");
        return 255;
      }
      (*file)[i].sampleAt(1.0f, base, nullptr, 1);
      base = add(base, scaledOffset(c, 9));
    } else {
      // Only a root node takes its base from the first translation of the root track. A child node
      // keeps its own position as the base, since its position is relative to its parent.
      if (animator != nullptr && !tree.valid(tree.node(node).parent)) {
        CharacterAnimator::Track const* root = animator->rootTrack();
        if (root != nullptr && !root->translations.empty()) base = root->translations.front();
      }
      base = add(base, scaledOffset(c, 7));
    }
    tree.setPosition(node, base);
    if (character != nullptr) {
      character->position = character->lastValidPosition = base;
      // The character has just been set to a new place, so the floor height remembered from the
      // old one no longer applies.
      character->previousFloorHeight = Perso::kNoFloor;
      c.effects->syncCharacterCollision(*character);
    }
    // This may change tNow and so has to come before the root motion is taken from tPrev to tNow.
    if (!continueFromLastStep(c, F, tNow)) return 255;
  }

  Vec3 delta{};
  if (animator != nullptr) {
    animator->setOrientation(character->rotation);
    Vec3 motion{};
    if (animator->rootMotion(bank, tPrev, tNow, motion)) delta = motion;
  }
  // When the effects answer false the command ends here, before the character or the node has
  // moved and before new times are stored.
  if (!c.effects->updateSfx(b, node, delta, F, c.dt)) return 0;
  if (character != nullptr) {
    character->angles = angles;
    // The character takes the sideways motion alone, axes 0 and 2; its height is left as it is.
    // The node further down receives the whole delta.
    for (size_t axis : {size_t{0}, size_t{2}}) {
      character->position[axis] += delta[axis];
      character->lastValidPosition[axis] += delta[axis];
    }
    c.effects->syncCharacterCollision(*character);
    if (animator != nullptr) {
      animator->current = bank;
      animator->frame = tNow;
    }
    // The pose is applied after the bank, the frame, the angles and the position are set, so that
    // it is built from this step's values.
    c.effects->applyCharacterPose(*character);
  }
  Vec3& position = tree.node(node).position;
  position = add(position, delta);

  float tNext = tNow + c.dt;
  if (tNext <= F) {
    c.writeParamFloat(2, tNow);
    c.writeParamFloat(3, tNext);
    return 1;
  }
  if (animator != nullptr) {
    Vec3 discarded{};
    animator->rootMotion(bank, tNow, F, discarded);
  }
  if (!runsAgain(c.command)) return 0;
  // The time beyond the end is carried into the next run. With F = 20, tNow = 19.5 and dt = 1,
  // tNext is 20.5, which becomes 0.5 and then 1.5 because frames start at 1. The test for F > 0
  // keeps an empty bank from looping forever.
  tNext -= F;
  while (tNext >= F && F > 0.0f) tNext -= F;
  tNext += 1.0f;
  c.writeParamFloat(2, 0.0f);
  c.writeParamFloat(3, tNext);
  return 1;
}

// Restores the state of a first step: time 1, previous time 0. Resolving the node fills the
// object's cache and reports a missing node already now. The reinit functions leave runsDone
// alone, so a command held back by guarded stays so until the count is changed elsewhere.
void reinitPlayBank(ScriptCommandContext& c) {
  uint32_t const b = c.readParamU32(1);
  if (b >= c.script.bankHeaders.size()) {
    c.report("animation bank " + num(b) + " missing");
    return;
  }
  c.writeParamFloat(3, 1.0f);
  c.writeParamFloat(2, 0.0f);
  c.resolveNode(0);
}

// Parameter 0 is the duration, 1 the time waited so far. With a duration of 1 and dt = 0.4 the
// stored time goes 0.4, 0.8, 1.2, and the third step ends the wait. The final time stays stored,
// so a later call returns at once and does not count another run.
uint8_t runWait(ScriptCommandContext& c) {
  if (guarded(c)) return 0;
  float const d = c.readParamFloat(0);
  if (d == 0.0f) return 0;
  float e = c.readParamFloat(1);
  if (e >= d) return 0;
  e += c.dt;
  c.writeParamFloat(1, e);
  if (e < d) return 1;
  if (!runsAgain(c.command)) return 0;
  c.writeParamFloat(1, 0.0f);
  return 1;
}

// Gives the node and its namesake in the other area's tree the same place and rotation. A null
// position turns them without moving them. The caller must pass a mirrored index of 0 or more only
// when the other tree exists.
void placeBoth(ScriptCommandContext& c, int node, int mirrored, Vec3 const* position, Mat3 const& rotation) {
  SceneNodeTree& tree = c.effects->nodeTree();
  SceneNodeTree* other = c.effects->otherNodeTree();
  if (position != nullptr) tree.setPosition(node, *position);
  if (position != nullptr && mirrored >= 0) other->setPosition(mirrored, *position);
  tree.setRotation(node, rotation);
  if (mirrored >= 0) other->setRotation(mirrored, rotation);
}

// Parameters: 0 node, 1 path file in the low 16 bits, 2 path, 3 mode, 4 direction, 5 relative, 6
// duration, 7 time, 8 previous time, 9 to 11 the starting position of a relative run, 12 to 14
// angles in degrees. Direction 0 runs the time from 0 up to T, direction 1 from T down to 0.
uint8_t runFollowPath(ScriptCommandContext& c) {
  if (guarded(c)) return 0;
  uint32_t const f = c.readParamU32(1) & 0xFFFF;
  auto const* file = pathFile(c, f);
  if (file == nullptr) {
    c.report("path file " + num(f) + " missing");
    return 255;
  }
  uint32_t const i = c.readParamU32(2);
  if (i >= file->size()) {
    c.report("path " + num(i) + " missing (the file has " + num(file->size()) + ")");
    return 255;
  }
  formats::ScxPath const& path = (*file)[i];
  float const T = static_cast<float>(static_cast<uint32_t>(path.value));
  int32_t const dir = c.readParamS32(4);
  bool const relative = c.readParamU32(5) != 0;
  float const run = c.readParamFloat(6);
  float t = c.readParamFloat(7);
  float const tPrev = c.readParamFloat(8);
  Vec3 const angles{c.readParamFloat(12), c.readParamFloat(13), c.readParamFloat(14)};
  bool const rotated = angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f;
  int32_t const mode = c.readParamS32(3);
  if (mode == 2) {
    c.report("spline interpolation not ported");
    return 255;
  }
  int const node = c.resolveNode(0);
  if (node < 0) return 255;
  SceneNodeTree& tree = c.effects->nodeTree();
  std::string const name = tree.node(node).name;
  SceneNodeTree* other = c.effects->otherNodeTree();
  // The same object may exist in the other area's tree. It is found by name, as node indices
  // belong to one tree, and is moved along; -1 means there is nothing to mirror.
  int const mirrored = other != nullptr ? other->find(name, 0) : -1;

  Vec3 const cur = tree.node(node).position;
  Vec3 pos = cur;
  Mat3 rot = SceneNodeTree::kIdentity;
  path.sampleAt(t, pos, &rot, mode);

  // Despite its name this is the time at which a run begins: 0 going forwards, T going backwards.
  // The path point there serves as the pivot of the rotation and as the origin of relative
  // movement.
  float const endTime = dir == 0 ? 0.0f : T;
  Vec3 P0 = dir == 0 ? cur : Vec3{};
  Mat3 M = SceneNodeTree::kIdentity;
  if (rotated) {
    path.sampleAt(endTime, P0, nullptr, mode);
    M = math::eulerToMatrix(angles[0] * kDegrees, angles[1] * kDegrees, angles[2] * kDegrees);
    pos = add(P0, math::vectorTimesMatrix(sub(pos, P0), M));
  }
  Vec3 S{};
  Vec3 B{};
  Vec3 target = pos;
  if (relative) {
    S = dir == 0 ? cur : Vec3{};
    path.sampleAt(endTime, S, nullptr, mode);
    if (rotated) S = add(P0, math::vectorTimesMatrix(sub(S, P0), M));
    // While the previous time still has its starting value, the object's present position is
    // stored as the base. A repeat resets that time, so relative runs add up, each starting where
    // the one before ended.
    bool const first = (dir == 0 && tPrev == 0.0f) || (dir == 1 && tPrev == T);
    if (first) {
      B = cur;
      for (uint32_t k = 0; k < 3; ++k) c.writeParamFloat(9 + k, cur[k]);
    } else {
      B = {c.readParamFloat(9), c.readParamFloat(10), c.readParamFloat(11)};
    }
    // Only the distance covered along the path counts. An object that stood at 100 on a path that
    // begins at 10 and has reached 13 is put at 103.
    target = add(B, sub(pos, S));
  }

  bool blocked = false;
  // The obstacle test is made for objects with flag 0x04 and is skipped while both times are 0. It
  // can also hurt or push the character, so it must be called once per step.
  if ((tPrev != 0.0f || t != 0.0f) && (c.object.objectFlags & 0x04)) {
    blocked = c.effects->moveBlocked(name, sub(target, cur));
  }
  auto turned = [&](Mat3 const& r) {
    if (!rotated) return r;
    Mat3 const back = math::eulerToMatrix(-angles[0] * kDegrees, -angles[1] * kDegrees, -angles[2] * kDegrees);
    return math::matrixProduct(math::matrixProduct(M, r), back);
  };
  placeBoth(c, node, mirrored, blocked ? nullptr : &target, turned(rot));

  // A blocked object keeps its time as well as its position, so the same move is tried again at
  // the next step and the path is not cut short.
  if (!blocked) {
    // The time advances so that the whole path takes the given duration: T = 60, a duration of 2
    // and dt = 0.5 give 15 per step, four steps in all. A duration of 0 acts like 1.
    float const step = run != 0.0f ? T * c.dt / run : T * c.dt;
    c.writeParamFloat(8, t);
    t = dir == 0 ? t + step : t - step;
    c.writeParamFloat(7, t);
  }
  if ((dir == 0 && t < T) || (dir == 1 && t > 0.0f)) return 1;

  Vec3 E = dir == 0 ? pos : tree.node(node).position;
  // The last step usually overshoots the end, so the object is put exactly on the final point with
  // the same rotation and relative offset as before.
  path.sampleAt(dir == 0 ? T : 0.0f, E, &rot, mode);
  if (rotated) E = add(P0, math::vectorTimesMatrix(sub(E, P0), M));
  if (relative) E = add(B, sub(E, S));
  placeBoth(c, node, mirrored, &E, turned(rot));

  if (!runsAgain(c.command)) return 0;
  // A forward repeat begins at time 1 and a backward one at T. The previous time gets the starting
  // value that the test for a relative run's first step looks for.
  if (dir == 0) {
    c.writeParamFloat(8, 0.0f);
    c.writeParamFloat(7, 1.0f);
  } else if (dir == 1) {
    c.writeParamFloat(8, T);
    c.writeParamFloat(7, T);
  }
  return 1;
}

void reinitFollowPath(ScriptCommandContext& c) {
  uint32_t const f = c.readParamU32(1) & 0xFFFF;
  auto const* file = pathFile(c, f);
  if (file == nullptr) {
    c.report("path file " + num(f) + " missing");
    return;
  }
  // Both times are set to the start of the run, 0 for direction 0 and the path's end time
  // otherwise. The path index is needed, and therefore checked, just in the second case.
  float v = 0.0f;
  if (c.readParamS32(4) != 0) {
    uint32_t const i = c.readParamU32(2);
    if (i >= file->size()) {
      c.report("path " + num(i) + " missing");
      return;
    }
    v = static_cast<float>(static_cast<uint32_t>((*file)[i].value));
  }
  c.writeParamFloat(7, v);
  c.writeParamFloat(8, v);
  c.resolveNode(0);
}

// Parameters: 0 node, 1 mode, 2 start, 3 target, 4 current scale, 5 duration, 6 time passed. A
// duration of 0 never reaches the division, because the time passed is then not below it, and the
// target is set at once.
uint8_t runScale(ScriptCommandContext& c, char axis) {
  if (guarded(c)) return 0;
  int const node = c.resolveNode(0);
  if (node < 0) return 0;
  int32_t const mode = c.readParamS32(1);
  float const start = c.readParamFloat(2);
  float const target = c.readParamFloat(3);
  float const cur = c.readParamFloat(4);
  float const d = c.readParamFloat(5);
  float const e = c.readParamFloat(6);
  SceneNodeTree& tree = c.effects->nodeTree();
  if (e < d) {
    if (!tree.setScale(node, axis, cur, mode)) {
      c.report("scale failed");
      return 0;
    }
    // The scale grows evenly: from 1 to 3 in a duration of 2 with dt = 0.5 it gains 0.5 per step.
    // The stored value is the one for the next step, as the current one has just been applied.
    c.writeParamFloat(4, (target - start) / d * c.dt + cur);
    c.writeParamFloat(6, e + c.dt);
    return 1;
  }
  // The exact target is set at the end, so rounding in the summed steps does not remain.
  if (!tree.setScale(node, axis, target, mode)) c.report("scale failed");
  if (!runsAgain(c.command)) return 0;
  c.writeParamFloat(6, 0.0f);
  c.writeParamFloat(4, start);
  return 1;
}

void reinitScale(ScriptCommandContext& c) {
  // A zero duration is reported and leaves the stored scale and time as they were.
  if (c.readParamFloat(5) == 0.0f) {
    c.report("zero scale duration");
    return;
  }
  if (c.resolveNode(0) >= 0) {
    c.writeParamFloat(6, 0.0f);
    c.writeParamFloat(4, c.readParamFloat(2));
  }
}

// The node name of a sound command: parameter k, or none when it is -1.
bool soundNode(ScriptCommandContext& c, uint32_t k, std::string& name) {
  name.clear();
  // A value of -1 succeeds with an empty name, which the effects take as a sound without a
  // position; a bad index fails and the caller then starts nothing.
  return c.readParamS32(k) == -1 || c.nodeName(k, name);
}

bool knownSound(ScriptCommandContext& c, uint32_t s) {
  return c.effects->hasSceneSound(s, c.script.sounds.size()) && s < c.script.sounds.size();
}

uint8_t runPlaySound(ScriptCommandContext& c) {
  // Parameter 2 remembers that the sound was started, so calling the command again does not start
  // it twice. reinitPlaySound clears it.
  if (c.readParamU32(2) != 0) return 0;
  uint32_t const s = c.readParamU32(0);
  if (!knownSound(c, s)) return 0;
  std::string name;
  if (soundNode(c, 3, name)) {
    c.effects->playSceneSound(s, (c.readParamU32(1) & 1) != 0, name);
    c.writeParamU32(2, 1);
  }
  return 0;
}

void reinitPlaySound(ScriptCommandContext& c) {
  std::string name;
  if (!soundNode(c, 3, name)) return;
  uint32_t const s = c.readParamU32(0);
  if (s >= c.script.sounds.size() || c.readParamU32(2) == 0) return;
  int const instance = c.effects->findSceneSoundInstance(s, name);
  // The mark is cleared when no instance is found or the found one could be stopped. If stopping
  // fails it stays set, and the sound is not started over the one still playing.
  if (instance < 0 || c.effects->stopSceneSoundInstance(instance)) c.writeParamU32(2, 0);
}

uint8_t runPlaySoundAtTime(ScriptCommandContext& c) {
  if (c.readParamU32(3) != 0) return 0;
  // The start time is compared with the object's elapsed time, not with a timer of the command's
  // own; until then the command answers 1 and keeps waiting.
  if (c.readParamFloat(1) > c.object.elapsedTime) return 1;
  uint32_t const s = c.readParamU32(0);
  if (!knownSound(c, s)) return 0;
  std::string name;
  if (soundNode(c, 4, name)) {
    int const instance = c.effects->playSceneSoundNear(s, (c.readParamU32(2) & 1) != 0, name);
    // The instance is stored plus 1, so that 0 means not started. Instance 0 is stored as 1, while
    // a failed start of -1 becomes 0 and may be tried again by a later call.
    c.writeParamU32(3, static_cast<uint32_t>(instance + 1));
  }
  return 0;
}

uint8_t runStopSound(ScriptCommandContext& c) {
  uint32_t const s = c.readParamU32(0);
  std::string name;
  if (knownSound(c, s) && soundNode(c, 1, name)) {
    int const instance = c.effects->findSceneSoundInstance(s, name);
    if (instance >= 0) c.effects->stopSceneSoundInstance(instance);
  }
  return 0;
}

// Reports a sprite index outside the scene's table. Only the index is checked
// here (no sprite is touched), so the caller goes on with its other resets.
void checkSprite(ScriptCommandContext& c, char const* routine) {
  uint32_t const sprite = c.readParamU32(0);
  if (sprite >= c.script.sprites.size()) {
    c.report(std::string(routine) + ": sprite index " + num(sprite) + " not in the scene table");
  }
}

// Resets the progress of the sprite commands and checks what they refer to. The order matters
// where a return follows: a missing path file leaves parameter 6 alone, whereas the palette morph
// clears parameter 4 before its checks. A code that matches no branch is left untouched.
void reinitSprite(ScriptCommandContext& c) {
  uint32_t const code = c.command.code;
  if (code == kDisplay3DSpriteOnPath) {
    checkSprite(c, "Script_Reinit_Display3DSpriteOnPath");
    uint32_t const f = c.readParamU32(1);
    if (pathFile(c, f) == nullptr) {
      c.report("Script_Reinit_Display3DSpriteOnPath: path file " + num(f) + " missing");
      return;
    }
    c.writeParamU32(6, 0);
    if (c.readParamS32(4) != -1) c.resolveNode(4);
  } else if (code >= kSpriteFirst && code <= kSpriteLast) {
    checkSprite(c, "Script_Reinit_Sprite");
    // Parameter 1 holds a float: its value (its bits) goes into parameter 3.
    c.writeParamFloat(3, c.readParamFloat(1));
    c.writeParamU32(5, 0);
  } else if (code == kMorphPaletteSprite) {
    c.writeParamU32(4, 0);
    if (c.readParamFloat(3) == 0.0f) {
      c.report("Script_Reinit_MorphPaletteSprite: zero duration");
      return;
    }
    checkSprite(c, "Script_Reinit_MorphPaletteSprite");
    uint32_t const source = c.readParamU32(1);
    if (source >= c.script.nodeCount) {
      c.report("Script_Reinit_MorphPaletteSprite: source palette " + num(source) + " missing");
      return;
    }
    uint32_t const target = c.readParamU32(2);
    if (target >= c.script.nodeCount) {
      c.report("Script_Reinit_MorphPaletteSprite: target palette " + num(target) + " missing");
    }
  } else if (code == kDisplay3DSprite) {
    c.writeParamU32(3, 0);
    checkSprite(c, "Script_Reinit_Display3DSprite");
    if (c.readParamFloat(2) == 0.0f) c.report("Script_Reinit_Display3DSprite: zero display duration");
  }
}

}  // namespace

// ---- the context ---------------------------------------------------------------

bool ScriptCommandContext::hasParam(uint32_t k) const {
  // The sum is made in 64 bits, so a huge index cannot wrap round to a small one and pass the
  // test.
  return static_cast<uint64_t>(command.parameterIndex) + k < script.parameterPool.size();
}

uint32_t ScriptCommandContext::readParamU32(uint32_t k) {
  // A read outside the pool gives 0 and the handler goes on with it, but the report marks the
  // context as failed, so runCommand answers kFailed.
  if (!hasParam(k)) {
    report("parameter " + num(k) + " outside the pool");
    return 0;
  }
  return script.parameterPool[command.parameterIndex + k];
}

float ScriptCommandContext::readParamFloat(uint32_t k) {
  // The pool holds raw 32-bit words. The bits are copied, not converted, so the word 0x3F800000
  // reads as 1.0.
  uint32_t const bits = readParamU32(k);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ScriptCommandContext::writeParamU32(uint32_t k, uint32_t value) {
  if (!hasParam(k)) {
    report("parameter " + num(k) + " outside the pool");
    return;
  }
  // The pool belongs to the script and outlives this context, which is what carries times and
  // marks from one step to the next.
  script.parameterPool[command.parameterIndex + k] = value;
}

void ScriptCommandContext::writeParamFloat(uint32_t k, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  writeParamU32(k, bits);
}

int ScriptCommandContext::resolveNode(uint32_t k) {
  uint32_t const n = readParamU32(k);
  if (n >= object.nodeNames.size()) {
    report("node index " + num(n) + " not in the object table");
    return -1;
  }
  if (object.nodeIndexCache.size() < object.nodeNames.size()) object.nodeIndexCache.resize(object.nodeNames.size(), -1);
  int32_t const cached = object.nodeIndexCache[n];
  // A cached index is used while it lies inside the current tree; beyond that the name is looked
  // up again. Failed lookups are not cached, so a node that appears later can still be found.
  if (cached >= 0 && cached < effects->nodeTree().nodeCount()) return cached;
  int const found = effects->findOrAddNode(std::string(object.nodeNames[n]));
  if (found < 0) {
    report("node \"" + std::string(object.nodeNames[n]) + "\" not found");
    return -1;
  }
  object.nodeIndexCache[n] = found;
  return found;
}

bool ScriptCommandContext::nodeName(uint32_t k, std::string& out) {
  uint32_t const n = readParamU32(k);
  if (n >= object.nodeNames.size()) {
    report("node index " + num(n) + " not in the object table");
    return false;
  }
  // The name comes from the object's table without a search in the node tree, so success does not
  // mean that the node exists.
  out = object.nodeNames[n];
  return true;
}

void ScriptCommandContext::report(std::string const& text) {
  char code[16];
  std::snprintf(code, sizeof code, "%X", command.code);
  std::string line = "Script: object \"" + std::string(object.name) + "\", command 0x" + code + ": " + text;
  // The filter for repeated messages only decides whether the line is added to the warnings. The
  // failure is recorded in either case, so a silenced problem still fails the command.
  if (repeated == nullptr || repeated->report(line)) warnings.push_back(std::move(line));
  failed = true;
}

// ---- SceneScripts -----------------------------------------------------------------

SceneScripts::SceneScripts(ScriptEffects* effects) : effects_(effects != nullptr ? effects : &builtIn_) {}

uint8_t SceneScripts::runCommand(formats::Scx& script, formats::ScxObject& object, formats::ScxCommand& command,
                                 float dt) {
  // The context is built anew for this call, so a failure in one step does not carry over to the
  // next.
  ScriptCommandContext c{script, object, command, dt, warnings_, effects_, &repeated_};
  uint8_t result = 0;
  switch (command.code) {
    case kPlayBank: result = runPlayBank(c, false); break;
    case kPlayBankOnPath: result = runPlayBank(c, true); break;
    case kFollowPath: result = runFollowPath(c); break;
    case kScaleX: result = runScale(c, 'X'); break;
    case kScaleY: result = runScale(c, 'Y'); break;
    case kScaleZ: result = runScale(c, 'Z'); break;
    case kPlaySound: result = runPlaySound(c); break;
    case kPlaySoundAtTime: result = runPlaySoundAtTime(c); break;
    case kStopSound: result = runStopSound(c); break;
    case kWait: result = runWait(c); break;
    // Codes without a case answer 0, as a finished command does, and report nothing.
    default: break;
  }
  return c.failed ? kFailed : result;
}

void SceneScripts::reinitCommand(formats::Scx& script, formats::ScxObject& object, formats::ScxCommand& command) {
  ScriptCommandContext c{script, object, command, 0.0f, warnings_, effects_, &repeated_};
  switch (command.code) {
    case kPlayBank:
    case kPlayBankOnPath: reinitPlayBank(c); break;
    case kFollowPath: reinitFollowPath(c); break;
    case kScaleX:
    case kScaleY:
    case kScaleZ: reinitScale(c); break;
    case kPlaySound: reinitPlaySound(c); break;
    case kPlaySoundAtTime:
      // The mark is cleared without stopping a sound that is still playing. The name fetched next
      // is not used; the lookup serves to report a bad node index early.
      c.writeParamU32(3, 0);
      if (c.readParamS32(4) != -1) {
        std::string name;
        c.nodeName(4, name);
      }
      break;
    case kStopSound:
      if (c.readParamS32(1) != -1) {
        std::string name;
        c.nodeName(1, name);
      }
      break;
    case kWait: c.writeParamFloat(1, 0.0f); break;
    default: reinitSprite(c); break;
  }
}

}  // namespace zalvern::game
