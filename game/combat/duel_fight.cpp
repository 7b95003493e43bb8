/*
 * Runs the fighting side of a duel between a and b, with its recording and replay. In a normal
 * step each fighter's frames and health are synced, its move graph is stepped, and the new move is
 * decoded into kinds, flags and strike nodes. Hit detection tests those nodes against the other
 * fighter's boxes and raises hitCount, which the scoring step turns into damage, reactions and a
 * winner before both fighters are recorded. Once the loser is down the replay phase starts;
 * stepping and scoring then pause while the recorded entries are played back.
 */
#include <algorithm>
#include <cmath>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"

namespace zalvern::game {

namespace {

constexpr char const* kFightResetSprites = "ResetSpriteSystem";
constexpr float kFightRadToDeg = 57.29577951308232f;

// Which body part strikes for each bit of a move's strike mask.
struct StrikeRow {
  int32_t bit;
  int part;
};
// The row order is also the order in which postStep adds strike nodes: a mask of 0x21 adds part
// 14, then part 8.
constexpr std::array<StrikeRow, 13> kStrikeTable{{{0x1000, 1},
                                                  {0x20, 14},
                                                  {0x10, 12},
                                                  {0x8, 10},
                                                  {0x2, 5},
                                                  {0x4, 7},
                                                  {0x1, 8},
                                                  {0x800, 15},
                                                  {0x400, 13},
                                                  {0x200, 11},
                                                  {0x80, 4},
                                                  {0x100, 6},
                                                  {0x40, 9}}};

bool isDown(int kind) { return kind == Duel::kDown || kind == Duel::kDownStill; }

// Yields null for a missing character, a missing file or an index out of range, so callers have
// one pointer to test. The result points into the character's file.
Duel::Move const* moveAt(Perso const* perso, formats::CtlRef ref) {
  if (perso == nullptr || !perso->ctlFile || ref.group < 0 || ref.move < 0) return nullptr;
  auto const& groups = perso->ctlFile->groups;
  if (static_cast<size_t>(ref.group) >= groups.size()) return nullptr;
  auto const& moves = groups[static_cast<size_t>(ref.group)].moves;
  return static_cast<size_t>(ref.move) < moves.size() ? &moves[static_cast<size_t>(ref.move)] : nullptr;
}

float distance(math::Vec3 const& p, math::Vec3 const& q) {
  float const dx = p[0] - q[0];
  float const dy = p[1] - q[1];
  float const dz = p[2] - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The squared distance of a node-frame point from a box; a point on the
// maximum face counts as outside by 0.
double boxExcess(math::Vec3 const& v, std::array<float, 3> const& lo, std::array<float, 3> const& hi) {
  // A point 3 below the box in x and 4 above it in y gives 9 + 16 = 25, which a sphere of radius 5
  // just reaches.
  double sum = 0.0;
  for (size_t i = 0; i < 3; ++i) {
    double e = 0.0;
    if (v[i] < lo[i]) e = static_cast<double>(lo[i]) - v[i];
    else if (v[i] >= hi[i]) e = static_cast<double>(v[i]) - hi[i];
    sum += e * e;
  }
  return sum;
}

// Decides whether p may be turned toward other. kTurnToFace overrides the rest, and the kinds
// listed in the switch keep their heading.
bool turns(Duel::Participant const& p, Duel::Participant const& other) {
  if ((p.flags & Duel::kTurnToFace) != 0) return true;
  switch (p.kind) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 9:
    case 21:
    case 11:
    case 12: return false;
    default: break;
  }
  return other.kind != Duel::kDownReaction && (p.flags & (Duel::kHeld | Duel::kGroupNoPush)) == 0 &&
         (p.kindByte3 & 0x20) == 0;
}

// The heading in degrees, from 0 to 360: a target straight along +z gives 180 and one along +x
// gives 90.
float headingToward(math::Vec3 const& from, math::Vec3 const& to) {
  return std::atan2(from[0] - to[0], to[2] - from[2]) * kFightRadToDeg + 180.0f;
}

}  // namespace

// --- The fighter step ------------------------------------------------------------

void Duel::updateDuelAI(Perso& perso) {
  // With no time passed nothing is stepped, so a paused frame can't advance a move.
  if (dt() == 0.0f) return;
  int const slot = persos.slotOf(perso);
  if (slot == persos.controlledSlot()) {
    syncStats(a);
    // During a replay the graph is left alone, because replayStep sets the move and frame itself.
    if (replayPhase() == 0) updater.stepMoveGraph(perso, CharacterUpdater::kStepFailed);
    postStep(a);
    if (perso.controlSlot >= 0 && updater.physics != nullptr) updater.physics->applyCharacterPhysics(perso);
  } else if (slot == opponentSlot) {
    syncStats(b);
    if (replayPhase() == 0) {
      if (!aiDisabled) aiStep(perso.controlSlot);
      updater.stepMoveGraph(perso, CharacterUpdater::kStepFailed);
    }
    postStep(b);
    if (perso.controlSlot >= 0) {
      if (updater.physics != nullptr) updater.physics->applyCharacterPhysics(perso);
      // The collision body follows last, so that it takes the position the physics step has left.
      if (perso.bodyEntry >= 0) persos.collisionEntries().moveBody(perso.bodyEntry, perso.position);
    }
  }
}

void Duel::applyOpponentPose(int n) {
  if (n < 0 || n > 1) return;
  FighterNodes const& f = fighters[static_cast<size_t>(n)];
  if (!f.active || f.opponent > 1) return;
  FighterNodes& o = fighters[f.opponent];
  // An opponent already marked as posed has had its transforms applied by its own detectHits call,
  // so the work isn't repeated.
  if (!o.active || o.posed || o.root.tree == nullptr || o.root.node < 0) return;
  if (o.pose) o.pose();
  o.root.tree->applyTransforms(o.root.node);
}

void Duel::detectHits(int n) {
  if (n < 0 || n > 1) return;
  FighterNodes& f = fighters[static_cast<size_t>(n)];
  if (!f.active || f.opponent > 1 || !fighters[f.opponent].active) return;
  FighterNodes const& o = fighters[f.opponent];
  if (f.root.tree != nullptr && f.root.node >= 0) {
    if (f.pose) f.pose();
    f.root.tree->applyTransforms(f.root.node);
  }
  // Tells applyOpponentPose, when it runs for the other fighter, that this one's transforms are
  // done.
  f.posed = true;
  for (ObjectRef const& s : f.strikeNodes) {
    if (s.tree == nullptr || !s.tree->valid(s.node)) continue;
    auto const source = s.tree->modelNodeOf(s.node);
    if (source.node == nullptr) continue;
    SceneNodeTree::Node const& sn = s.tree->node(s.node);
    // The strike node is tested as a sphere: its centre is rotated and moved into the world here.
    Vec3 centre = math::vectorTimesMatrixDouble(source.node->boundingCentre(), sn.worldRotation);
    for (size_t i = 0; i < 3; ++i) centre[i] += sn.transformedPosition[i];
    double const radius = source.node->boundingRadius();
    for (ObjectRef const& body : o.bodyNodes) {
      if (body.tree == nullptr || !body.tree->valid(body.node)) continue;
      auto const box = body.tree->modelNodeOf(body.node);
      if (box.node == nullptr) continue;
      SceneNodeTree::Node const& bn = body.tree->node(body.node);
      Vec3 const rel{centre[0] - bn.transformedPosition[0], centre[1] - bn.transformedPosition[1],
                     centre[2] - bn.transformedPosition[2]};
      // Multiplying from the other side undoes the body node's rotation, which brings the centre
      // into the box's own axes.
      Vec3 const local = math::matrixTimesVectorDouble(bn.worldRotation, rel);
      if (boxExcess(local, box.node->boxMin(), box.node->boxMax()) <= radius * radius && hitCount < kMaxHits) {
        ++hitCount;
      }
    }
  }
}

// --- Scoring ------------------------------------------------------------------------

bool Duel::updateFighters() {
  if (replayPhase() != 0) return false;
  // The hook can supply a contact when the sphere test found none; it doesn't add to hits already
  // counted.
  if (contactHook && contactHook() && hitCount == 0) hitCount = 1;
  // a is resolved first, so if its hit decides the fight, b's strike in the same step no longer
  // scores.
  resolveHit(a, b);
  resolveHit(b, a);
  face(a, b, false);
  face(b, a, false);
  // a must be recorded before b, since a's call opens the history entry that b's call completes.
  recordHistory(a);
  recordHistory(b);
  return true;
}

void Duel::jump(Participant& p, CtlRef target, float frame) {
  Perso* perso = persoOf(p);
  if (perso != nullptr && perso->control && target.valid()) perso->control->jumpTo(target, frame, false);
}

// The reaction is used as an index without a check, so it has to lie within p.reactions.
void Duel::jumpToReaction(Participant& p, int reaction) { jump(p, p.reactions[static_cast<size_t>(reaction)], 1.0f); }

void Duel::applyDamage(Participant& defender, int damage) {
  defender.lastDamage = static_cast<int16_t>(damage);
  // Health may go below zero here; the callers test for that and set the loser to 0 where they
  // need it.
  defender.health = static_cast<int16_t>(defender.health - damage);
}

// The price of a blocked strike: 2 for the controlled character, 1 for the opponent. It can still
// end the fight.
void Duel::chipDamage(Participant& attacker, Participant& defender) {
  applyDamage(defender, defender.slot == persos.controlledSlot() ? 2 : 1);
  if (defender.health > 0) return;
  decide(attacker, defender);
  jumpToReaction(defender, kReactKnockout);
  defender.health = 0;
}

int Duel::damageFor(Participant const& attacker, Participant const& defender, int base) const {
  bool const player = defender.slot == persos.controlledSlot();
  // A base of 10 against the player with attackFactor 0.5 gives 30; a damageReduction of 0.25
  // leaves 22.5, which is cut to 22.
  float x = (attacker.attackFactor + 1.0f) * static_cast<float>(player ? 2 * base : base);
  x -= defender.damageReduction * x;
  // A strike that lands always costs at least 1.
  return x >= 1.0f ? static_cast<int>(x) : 1;
}

void Duel::decide(Participant& w, Participant& l) {
  // Addresses are kept and later compared with &p, so w and l must be the duel's own participants,
  // not copies.
  winner = &w;
  loser = &l;
  fightIsOver = true;
  for (Participant* p : {&w, &l}) {
    if (Perso* perso = persoOf(*p); perso != nullptr && perso->control) {
      // Both fighters lose input until the loser's next postStep gives it back.
      perso->control->setInputEnabled(false);
      perso->control->flags &= ~kInputDriven;
    }
  }
}

void Duel::resolveHit(Participant& x, Participant& y) {
  if (x.kindByte3 != 8 && (y.flags & kHolds) != 0) return;
  // Several overlaps of one strike count as a single hit.
  if (hitCount != 0) hitCount = 1;
  // A move scores once; postStep clears scoredMove when the current move changes.
  if (fightIsOver || x.move == x.scoredMove) return;
  if (y.aiAction == 8) y.flags |= kOpen;
  if (x.kind == kThrower || x.kind == kThrown || !x.move.valid()) return;
  Perso* px = persoOf(x);
  Perso* py = persoOf(y);
  Move const* m = moveAt(px, x.move);
  if (m == nullptr || !m->isAttack() || (m->reaction1() == 0 && m->reaction2() == 0) || hitCount == 0) return;
  Move const* defence = moveAt(py, y.move);
  uint32_t const c = defence != nullptr ? defence->guardBits : 0;
  uint32_t const type = m->attackType();
  if (((type & 0x4) != 0 && y.kind == kHighReaction) || ((type & 0x2) != 0 && y.kind == kLowReaction)) return;
  float const s = m->hitWindowStart();
  float const e = m->hitWindowEnd();
  // The window has one frame of slack on both sides. With a window of 10 to 12, a step from 10 to
  // 11 counts and so does one from 8 to 14 that jumps right over it, but a step from 8 to 11
  // waits.
  if (x.frame < s - 1.0f || x.previousFrame > e + 1.0f || (x.previousFrame < s - 1.0f && x.frame < e + 1.0f)) return;
  // Marked before the outcome is known, so a throw that fails the tests below isn't tried again on
  // the next step.
  x.scoredMove = x.move;
  // Read now because the throw branch changes y.kind.
  bool const down = isDown(y.kind);

  if (x.kind == kThrow) {
    if (!(y.kind == kStand || y.kind == kGuard || y.kind == kReachOut || down) || px == nullptr || py == nullptr) return;
    // The striking move names the thrower's follow-up r1, and r1 in turn names the victim's move
    // r2.
    CtlRef const r1 = findMoveById(*px, static_cast<uint32_t>(m->reaction1()));
    Move const* t = moveAt(px, r1);
    if (t == nullptr) return;
    CtlRef const r2 = findMoveById(*px, static_cast<uint32_t>(t->reaction1()));
    // The throw offset is given relative to the victim, so it is turned by the victim's angles
    // before it is added to the victim's position.
    math::Mat3 const turn = math::eulerDegreesToMatrix(py->angles[0], py->angles[1], py->angles[2]);
    Vec3 const offset = math::vectorTimesMatrixDouble(t->throwOffset(), turn);
    Vec3 const place{py->position[0] + offset[0], py->position[1] + offset[1], py->position[2] + offset[2]};
    // The model is moved by a difference, so this has to run before px->position is overwritten.
    persos.translateModel(x.slot, {place[0] - px->position[0], place[1] - px->position[1], place[2] - px->position[2]});
    px->position[0] = place[0];
    px->position[2] = place[2];
    y.flags |= kTurnToFace;
    if (turns(x, y)) px->angles[1] = headingToward(px->position, py->position);
    y.flags &= ~kTurnToFace;
    jump(x, r1, 1.0f);
    jump(y, r2, 1.0f);
    // Set at once, without waiting for postStep to decode them, so that the second resolveHit of
    // this step sees a throw and stops.
    x.kind = kThrower;
    y.kind = kThrown;
    // The damage comes from the follow-up t, not from the move that made the grab.
    applyDamage(y, damageFor(x, y, t->damage()));
    if (Move const* reaction = moveAt(px, r2); reaction != nullptr && (reaction->kindWord & kKeepsHealth) != 0)
      y.syncSuppressed = true;
    if (y.health <= 0) decide(x, y);
    return;
  }

  // This flag blocks whatever the strike's type; bit 0x2 merely picks the low reaction over the
  // high one.
  if ((y.flags & kBlocks) != 0) {
    jumpToReaction(y, (type & 0x2) != 0 ? kReactLow : kReactHigh);
    chipDamage(x, y);
    return;
  }

  bool const open = (c & 0x2) == 0;
  bool const guarding = y.kind == kGuard;
  bool lands = false;
  // Type 0x2 alone lands unless y crouches or guards with guard bit 0x2 set. Both type bits
  // together land on anyone not guarding. Type 0x4 alone also misses a standing or downed fighter.
  if ((type & 0x4) == 0) lands = (type & 0x2) == 0 || ((open || !guarding) && y.kind != kCrouch);
  else if ((type & 0x2) != 0) lands = !guarding;
  else lands = (c & 0x2) == 0 && !guarding && y.kind != kStand && !down;
  // A reaction id of -1 means the strike has no answer to that guard bit, so it is handled as
  // blocked.
  if (lands && (c & 0x1) != 0 && m->reaction1() == -1) lands = false;
  if (lands && !open && m->reaction2() == -1) lands = false;

  // kOpen makes a strike land even where the rules above said it was blocked.
  if (lands || (y.flags & kOpen) != 0) {
    applyDamage(y, damageFor(x, y, m->damage()));
    CtlRef reaction;
    if (down) {
      reaction = y.reactions[kReactDown];
    } else if (py != nullptr) {
      if ((c & 0x1) != 0) reaction = findMoveById(*py, static_cast<uint32_t>(m->reaction1()));
      // Checked second on purpose or not, bit 0x2 takes precedence: with both bits set, reaction2
      // replaces reaction1.
      if (!open) reaction = findMoveById(*py, static_cast<uint32_t>(m->reaction2()));
    }
    if (Move const* r = moveAt(py, reaction); r != nullptr && (r->kindWord & kKeepsHealth) != 0) y.syncSuppressed = true;
    if (y.health > 0) {
      jump(y, reaction, 1.0f);
      return;
    }
    decide(x, y);
    if (down) jumpToReaction(y, kReactDown);
    else if (y.syncSuppressed) jump(y, reaction, 1.0f);
    else jumpToReaction(y, kReactKnockout);
    y.health = 0;
    return;
  }

  // Here the attacker's own guard bits choose the block reaction. If neither case fits, y keeps
  // its move but still pays the chip damage.
  if ((m->guardBits & 0x1) != 0 && (y.kind == kStand || ((c & 0x1) != 0 && guarding))) {
    jumpToReaction(y, kReactHigh);
  } else if ((m->guardBits & 0x2) != 0 && (y.kind == kCrouch || (!open && guarding))) {
    jumpToReaction(y, kReactLow);
  }
  chipDamage(x, y);
}

void Duel::face(Participant& p, Participant const& o, bool smooth) {
  Perso* pp = persoOf(p);
  Perso const* po = persoOf(o);
  if (pp == nullptr || po == nullptr || !turns(p, o)) return;
  float const heading = headingToward(pp->position, po->position);
  // Smoothing goes three quarters of the way: from 0 toward 80 it gives 60.
  pp->angles[1] = smooth ? 0.25f * pp->angles[1] + 0.75f * heading : heading;
}

void Duel::syncStats(Participant& p) {
  Perso const* perso = persoOf(p);
  // These frames are read before the graph is stepped; resolveHit compares them with the hit
  // window.
  p.previousFrame = perso != nullptr && perso->animator ? perso->animator->previousFrame : 0.0f;
  p.frame = perso != nullptr && perso->animator ? perso->animator->frame : 0.0f;
  // The frames above are refreshed even while the health write is held back. The camera's update
  // clears the flag during a knockout.
  if (p.syncSuppressed) return;
  auto written = characters.SetCharacterStat(p.slot, 1, static_cast<unsigned>(static_cast<int>(p.health)));
  if (!written.ok()) report("SetCharacterStat(1): " + written.error());
}

Duel::CtlRef Duel::findMoveById(Perso const& perso, uint32_t id) const {
  // An id of -1 has to be refused first, because the search compares the low 16 bits and could
  // match a move ending in 0xFFFF.
  if (!perso.ctlFile || id == 0xFFFFFFFFu) return {};
  auto const& groups = perso.ctlFile->groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t m = 0; m < groups[g].moves.size(); ++m) {
      if ((groups[g].moves[m].id & 0xFFFF) == (id & 0xFFFF))
        return CtlRef{static_cast<int32_t>(g), static_cast<int32_t>(m)};
    }
  }
  return {};
}

void Duel::measureDistance() {
  Perso const* pa = persoOf(a);
  Perso const* pb = persoOf(b);
  // If a fighter is missing, the last measured distance stays in place.
  if (pa != nullptr && pb != nullptr) fighterDistance = distance(pb->position, pa->position);
}

// --- The post-step ----------------------------------------------------------------

void Duel::postStep(Participant& p) {
  if (dt() == 0.0f) return;
  if (replayPhase() != 0) {
    replayStep(p);
    return;
  }
  Perso* perso = persoOf(p);
  if (perso == nullptr) return;
  Participant& o = other(p);
  p.historyFrame = perso->animator ? perso->animator->previousFrame : 0.0f;
  CtlRef const e = perso->control ? perso->control->current : CtlRef{};
  // Once the current move is a different one, the fighter may score again.
  if (e != p.scoredMove) p.scoredMove = {};
  if (e != p.move) p.move = e;
  Move const* m = moveAt(perso, e);

  int const fighterSlot = perso->duelIndex;
  if (fighterSlot >= 0 && fighterSlot <= 1) {
    // The nodes are emptied on each step, so a move that doesn't strike leaves nothing for
    // detectHits.
    fighters[static_cast<size_t>(fighterSlot)].strikeNodes.fill(ObjectRef{nullptr, -1, 0});
    if (m != nullptr && m->isAttack() && m->strikeMask() != 0) {
      for (StrikeRow const& row : kStrikeTable) {
        if ((m->strikeMask() & row.bit) != 0)
          addStrikeNode(fighterSlot, nodeRef(*perso, perso->bodyPartNodes[static_cast<size_t>(row.part)]));
      }
    }
  }
  // A non-null m proves that the file exists and that e.group is in range, so the group is indexed
  // directly.
  bool const groupNoPush =
      m != nullptr && (perso->ctlFile->groups[static_cast<size_t>(e.group)].flags & 0x2) != 0;
  p.flags = groupNoPush ? p.flags | kGroupNoPush : p.flags & ~kGroupNoPush;
  // p.kind still holds the value from before this step's decoding.
  bool const looks = p.kind == kStand || p.kind == kCrouch || p.kind == kGuard || p.kind == kReachOut;
  perso->lookAtTarget = looks ? o.slot : -1;
  p.previousKind = p.kind;
  uint32_t const word = m != nullptr ? m->kindWord : 0;
  // A kindWord of 0x08050012 gives kind 0x12, kindByte2 5 and kindByte3 8; no move gives 0 for all
  // three.
  p.kind = static_cast<int32_t>(word & 0xFF);
  p.kindByte2 = static_cast<int32_t>((word >> 16) & 0xFF);
  p.kindByte3 = static_cast<int32_t>((word >> 24) & 0xFF);

  if (fightIsOver && loser == &p) {
    for (Participant* q : {&a, &b}) {
      if (Perso* qp = persoOf(*q); qp != nullptr && qp->control) qp->control->setInputEnabled(true);
    }
    // The replay starts when the loser reaches the ground, and the phase test keeps it from
    // starting twice.
    if ((p.kind == kDown || p.kind == kKnockedDown) && replayPhase() == 0) {
      host->callRoutine(kFightResetSprites);
      setReplayPhase(1);
      host->setScreenFadeMode(1);
    }
  }
  if (p.kind == kReachOut) {
    measureDistance();
    if (fighterDistance > kFarDistance) jumpToReaction(p, kReactFar);
  } else if (p.kind == kReachIn) {
    measureDistance();
    if (fighterDistance <= kCloseDistance) jumpToReaction(p, kReactClose);
  }
  // kHolds and the partner's kHeld are set and cleared as a pair: the camera and resolveHit read
  // the first, turns() the second.
  if (p.kind == kHolding) {
    p.flags |= kHolds;
    o.flags |= kHeld;
  } else if ((p.flags & kHolds) != 0) {
    o.flags &= ~kHeld;
    p.flags &= ~kHolds;
  }
  // On the first step of lying still after a throw, the move is looked up by id and entered again
  // at its current frame.
  if (p.kind == kDownStill && p.previousKind == kThrown && m != nullptr && perso->control) {
    CtlRef const same = findMoveById(*perso, m->id);
    if (same.valid()) perso->control->jumpTo(same, perso->control->frame, false);
  }
}

// --- The history and the replay -----------------------------------------------------

Duel::HistoryEntry const& Duel::historyAt(size_t k) const { return history_[(historyStart_ + k) % kHistorySize]; }

void Duel::recordHistory(Participant& p) {
  Perso const* perso = persoOf(p);
  if (&p == &a) {
    // A full ring drops its oldest entry by moving the start; until then the count grows.
    if (historyCount_ == kHistorySize) historyStart_ = (historyStart_ + 1) % kHistorySize;
    else ++historyCount_;
    history_[(historyStart_ + historyCount_ - 1) % kHistorySize] = HistoryEntry{};
  }
  if (historyCount_ == 0) return;
  HistoryEntry& entry = history_[(historyStart_ + historyCount_ - 1) % kHistorySize];
  bool const isA = &p == &a;
  if (perso != nullptr) {
    (isA ? entry.positionA : entry.positionB) = perso->position;
    (isA ? entry.anglesA : entry.anglesB) = perso->angles;
  }
  (isA ? entry.moveA : entry.moveB) = p.move;
  (isA ? entry.frameA : entry.frameB) = p.historyFrame;
  // b's call comes second and completes the entry with the step's time.
  if (!isA) entry.dt = dt();
}

void Duel::replayStep(Participant& p) {
  // The cursor is unsigned and shared by both fighters, so n < 2 must be tested before n - 2 is
  // formed. With 100 entries the round ends at cursor 98.
  uint64_t const n = historyCount_;
  uint64_t& k = replayCursor;
  bool const isB = &p == &b;
  // With fewer than two entries there is nothing to show: the round is over.
  if (isB && (n < 2 || k >= n - 2)) {
    host->callRoutine(kFightResetSprites);
    setReplayPhase(replayPhase() + 1);
    // Each round plays the recording from the start again until the phase passes replayRounds.
    k = 0;
    if (replayPhase() > replayRounds) {
      host->setScreenFadeMode(0);
      startPersoDuel(-1, 1);
    }
    return;
  }
  if (k >= n) return;
  HistoryEntry const& entry = historyAt(static_cast<size_t>(k));
  if (Perso* perso = persoOf(p); perso != nullptr) {
    perso->position = isB ? entry.positionB : entry.positionA;
    perso->angles = isB ? entry.anglesB : entry.anglesA;
    persos.placeModel(p.slot, perso->position);
    if (perso->control) {
      perso->control->jumpTo(isB ? entry.moveB : entry.moveA, isB ? entry.frameB : entry.frameA, false);
      float previous = 0.0f;
      if (k > 0) {
        HistoryEntry const& before = historyAt(static_cast<size_t>(k - 1));
        previous = isB ? before.frameB : before.frameA;
      }
      // Set after the jump so that this value stands: the move then covers the same span of frames
      // as when it was recorded.
      perso->control->prevFrame = previous;
    }
  }
  // The first call of a round resets the sprites and moves the cursor on, so this is skipped for
  // the rest of the round.
  if (k == 0) {
    replaySteps = 0;
    host->callRoutine(kFightResetSprites);
    ++k;
  }
  if (isB) {
    ++replaySteps;
    // The cursor moves on b's call, after a has read its entry, so a has to be stepped first.
    ++k;
  }
}

}  // namespace zalvern::game
