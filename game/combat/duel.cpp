/*
 * Starts, separates and ends a fight between the controlled character and one opponent.
 * StartTagDuel leads to startPersoDuel, which claims two fighter records, lists their body nodes,
 * takes control of both characters and has startFight reset the participants and read their stats.
 * The participants hold slots, not pointers, so a step looks its character up again and copes with
 * one that is gone. fightOver reads a and b before blanking them but leaves opponentSlot and the
 * fighter records to startPersoDuel or reset, while end works on the controlled character alone.
 */
#include "game/combat/duel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/control_takes.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_slots.h"
#include "vm/tag_context.h"

namespace zalvern::game {

namespace {

constexpr char const* kAdventureScript = "LoadScptDataScene(aventure.scx)";
constexpr char const* kResetSprites = "ResetSpriteSystem";
constexpr int kCameraModeDuel = 14;
constexpr uint32_t kFirstDecisionKey = 0x46531F;
// The body parts a fighter can be struck on, after parts 1 and 2 and the root.
constexpr std::array<int, 12> kLaterBodyParts{7, 5, 8, 6, 4, 9, 10, 12, 14, 11, 13, 15};

// Has both marks of a free entry, a null tree and a negative node; addNode looks for either one.
ObjectRef emptyRef() { return ObjectRef{nullptr, -1, 0}; }

}  // namespace

// host starts on the duel's own do-nothing Host, so calls through it need no null check.
Duel::Duel(PersoSystem& persos_, CharacterUpdater& updater_, TagCharacters& characters_, SceneSlots& slots,
           SceneGraph& graph, GameFiles const& files_, RandomStream& random)
    : host(&defaultHost),
      persos(persos_),
      updater(updater_),
      characters(characters_),
      sceneSlots(slots),
      sceneGraph(graph),
      files(files_),
      randomStream(random) {
  for (auto& f : fighters) clearNodes(f);
  // queueAction copies at most kQueueSize words into this list, so it does not grow during a
  // fight.
  scratch_.reserve(CharacterControl::kQueueSize);
}

Duel::~Duel() = default;

// --- Small helpers -----------------------------------------------------------

Perso* Duel::persoOf(Participant const& p) const { return persos.perso(p.slot); }

// A set override replaces the stream for the draw, and the stream is not advanced by it. The key
// tells the override which decision is asking.
int Duel::random(uint32_t key) const {
  if (randomOverride) return randomOverride(key);
  return randomStream.next(key);
}

float Duel::dt() const { return updater.globals.dt; }

// The phase lives in the updater's globals and not in DuelPlay, so putting DuelPlay back does not
// touch it; startFight, fightOver and reset set it to 0 themselves.
uint32_t Duel::replayPhase() const { return updater.globals.frozen; }

void Duel::setReplayPhase(uint32_t phase) { updater.globals.frozen = phase; }

CharacterHost* Duel::characterHost() const { return updater.globals.host; }

void Duel::report(std::string const& text) { messages.report(text); }

// A failed read is reported and counts as 0, so the fight goes on with, for example, a health or
// attack factor of 0.
int Duel::stat(int slot, int stat) {
  auto value = characters.GetCharacterStat(slot, stat, 0);
  if (!value.ok()) {
    report("GetCharacterStat(" + std::to_string(stat) + "): " + value.error());
    return 0;
  }
  return value.value();
}

// Between fights both participants are blank and their slots are -1, the same answer as for an
// index out of range.
int Duel::fighter(int index) const {
  if (index == 0) return a.slot;
  if (index == 1) return b.slot;
  return -1;
}

void Duel::clearStepFlags() {
  hitCount = 0;
  for (auto& f : fighters) f.posed = false;
}

ObjectRef Duel::nodeRef(Perso const& perso, int node) const {
  SceneNodeTree* tree = persos.treeOf(perso.sceneEntry);
  if (tree == nullptr || !tree->valid(node)) return emptyRef();
  return ObjectRef{tree, node, 0};
}

// Assigns in place, so winner and loser go on pointing at a and b, now blank. The slots become -1,
// so anything that needs the characters must run first.
void Duel::resetParticipants() {
  a = Participant{};
  b = Participant{};
}

Duel::Vec3 Duel::midpoint() const {
  Perso const* pa = persoOf(a);
  Perso const* pb = persoOf(b);
  // With either fighter missing the result is the origin, which a caller cannot tell from a real
  // midpoint there.
  if (pa == nullptr || pb == nullptr) return {};
  return {(pa->position[0] + pb->position[0]) * 0.5f, (pa->position[1] + pb->position[1]) * 0.5f,
          (pa->position[2] + pb->position[2]) * 0.5f};
}

// --- Fighter slots -------------------------------------------------------------

void Duel::clearNodes(FighterNodes& f) {
  f.strikeNodes.fill(emptyRef());
  f.bodyNodes.fill(emptyRef());
}

void Duel::addNode(std::array<ObjectRef, kNodeCount>& list, ObjectRef node) {
  // The first 24 places are searched for a free one. Once they are full, the last place is
  // overwritten by each further node. An empty ref stored here leaves its place free, so the next
  // node takes it and missing parts leave no gaps.
  for (int i = 0; i < kNodeCount - 1; ++i) {
    ObjectRef& entry = list[static_cast<size_t>(i)];
    if (entry.tree == nullptr || entry.node < 0) {
      entry = node;
      return;
    }
  }
  list[kNodeCount - 1] = node;
}

void Duel::addBodyNode(int fighter, ObjectRef node) {
  if (fighter < 0 || fighter > 1) return;
  addNode(fighters[static_cast<size_t>(fighter)].bodyNodes, node);
}

void Duel::addStrikeNode(int fighter, ObjectRef node) {
  if (fighter < 0 || fighter > 1) return;
  addNode(fighters[static_cast<size_t>(fighter)].strikeNodes, node);
}

// Takes the first inactive record and returns its index, or -1 when both are in use. Nodes,
// opponent and pose of an earlier fight are dropped here and not at release.
int Duel::allocateFighter(ObjectRef root) {
  for (int i = 0; i < 2; ++i) {
    FighterNodes& f = fighters[static_cast<size_t>(i)];
    if (f.active) continue;
    f.active = true;
    f.root = root;
    clearNodes(f);
    f.opponent = kNoFighter;
    f.pose = nullptr;
    return i;
  }
  return -1;
}

void Duel::releaseFighters() {
  for (size_t i = 0; i < fighters.size(); ++i) {
    if (!fighters[i].active) continue;
    fighters[i].active = false;
    for (auto& other : fighters) {
      // Unlinks a record that still points at the one just released. Record 0 goes first and
      // clears the link of 1; when 1 follows, 0 is already inactive and keeps its old link until
      // allocateFighter resets it.
      if (other.active && other.opponent == i) other.opponent = kNoFighter;
    }
  }
}

// --- Starting and ending -------------------------------------------------------

Result<bool> Duel::StartTagDuel(vm::TagHostCall const& call) {
  // Without a calling context the character is looked up with area -1.
  int const area = call.context != nullptr ? sceneSlots.areaOf(call.context->ownerKind) : -1;
  auto const found = sceneSlots.characterSlot(call.args[0], area);
  if (!found.ok()) return Failure{"StartTagDuel: " + found.error()};
  int const opponent = found.value();
  int const player = persos.controlledSlot();
  if (persos.perso(player) == nullptr) return Failure{"StartTagDuel: no player"};
  // Both banks are loaded before the duel's state changes, so a failed load returns with no fight
  // half started.
  if (auto loaded = characters.LoadPersoAnimBank(player, 2); !loaded.ok()) return loaded;
  if (auto loaded = characters.LoadPersoAnimBank(opponent, 2); !loaded.ok()) return loaded;
  startPersoDuel(opponent, call.args[2]);
  CharacterCameraRequest& request = updater.characterCamera;
  request.mode = kCameraModeDuel;
  // A negative speed argument becomes 0.
  request.speed = call.args[1] < 0 ? 0.0f : static_cast<float>(call.args[1]);
  request.enabled = 1;
  request.target = -1;
  host->setCameraMode(request);
  return false;
}

Result<bool> Duel::EndTagFight(vm::TagHostCall const& /*call*/) {
  end();
  return false;
}

// Drops the opponent's control and its host, so a later startPersoDuel installs a fresh control
// from the control file. Whatever still needs that control, such as fightOver, must run before
// this.
void Duel::releaseOpponent() {
  if (Perso* o = persos.perso(opponentSlot); o != nullptr) {
    o->control.reset();
    o->controlHost.reset();
    o->controlSlot = -1;
  }
  opponentSlot = -1;
  updater.duelOpponent = -1;
}

void Duel::startPersoDuel(int opponent, int profileIndex) {
  // A duel still on record is wound up first, so an opponent of -1 just ends it. fightOver
  // precedes releaseOpponent because it gives control back and clears flags on the opponent's
  // control. The duel indexes are cleared again by slot, since fightOver may have run earlier and
  // blanked a and b while opponentSlot stayed set.
  if (opponentSlot != -1) {
    fightOver();
    releaseFighters();
    if (Perso* p = persos.controlled(); p != nullptr) p->duelIndex = -1;
    if (Perso* o = persos.perso(opponentSlot); o != nullptr) {
      o->duelIndex = -1;
      o->groupId = -1;
    }
    releaseOpponent();
  }
  if (opponent == -1) return;
  int const playerSlot = persos.controlledSlot();
  Perso* player = persos.perso(playerSlot);
  Perso* enemy = persos.perso(opponent);
  if (player == nullptr) {
    report("StartPersoDuel: no player");
    return;
  }
  if (enemy == nullptr) return;
  // Comes before the nodeRef calls below, which find the node tree through the character's
  // sceneEntry.
  persos.placeInScene(opponent);
  if (enemy->ctlFile && !enemy->control) {
    // The control shares a copy of the control file, separate from the character's own. A failure
    // is reported and the set-up carries on.
    if (!updater.installControl(opponent, std::make_shared<formats::CtlFile const>(*enemy->ctlFile), false)) {
      report("StartPersoDuel: opponent combat graph has no start move");
    }
  }
  enemy->groupId = static_cast<int16_t>(persos.firstFreeGroupId());
  opponentSlot = opponent;
  updater.duelOpponent = opponent;

  int const pf = allocateFighter(nodeRef(*player, player->rootNode));
  player->duelIndex = static_cast<int16_t>(pf);
  int const of = allocateFighter(nodeRef(*enemy, enemy->rootNode));
  enemy->duelIndex = static_cast<int16_t>(of);
  auto poseOf = [this](int slot) {
    // Captures the slot and not the character, so the pose is looked up at each call and does
    // nothing when the slot is empty.
    return [this, slot] {
      if (Perso* p = persos.perso(slot); p != nullptr) persos.applyPose(*p);
    };
  };
  if (pf >= 0) fighters[static_cast<size_t>(pf)].pose = poseOf(playerSlot);
  if (of >= 0) fighters[static_cast<size_t>(of)].pose = poseOf(opponent);
  // The link is made both ways or not at all; otherwise both keep kNoFighter.
  if (pf >= 0 && of >= 0) {
    fighters[static_cast<size_t>(pf)].opponent = static_cast<uint16_t>(of);
    fighters[static_cast<size_t>(of)].opponent = static_cast<uint16_t>(pf);
  }
  for (auto [fighterPerso, f] : {std::pair{player, pf}, std::pair{enemy, of}}) {
    auto* p = fighterPerso;  // named: clang cannot capture a structured binding
    auto part = [p](int i) { return p->bodyPartNodes[static_cast<size_t>(i)]; };
    // Fills 15 of the 25 places: parts 1 and 2, the root, then the twelve later parts. With an
    // index of -1 addBodyNode ignores the calls.
    addBodyNode(f, nodeRef(*p, part(1)));
    addBodyNode(f, nodeRef(*p, part(2)));
    addBodyNode(f, nodeRef(*p, p->rootNode));
    for (int i : kLaterBodyParts) addBodyNode(f, nodeRef(*p, part(i)));
  }
  for (int slot : {playerSlot, opponent}) {
    Perso& fighter = *persos.perso(slot);
    persos.releaseScriptObject(slot);
    // The duel takes each fighter from what holds it (a dialogue whose
    // answer started the fight) and gives that back at the fight's end.
    if (fighter.takes.top() != TakeKind::duel) takeControl(fighter, TakeKind::duel);
    fighter.controlMode = kFighterMode;
  }
  startFight(playerSlot, opponent);

  // Picks the side the AI drives by the same kind of test as aiStep. It must come after
  // startFight, whose reset would wipe the profile and the decision times.
  Participant& side = player->controlSlot == enemy->controlSlot ? a : b;
  Perso const* sideCharacter = persoOf(side);
  // Profiles are looked up one above the index given, so index 0 asks for profile 1. With none
  // found the pointer is null and setNextDecision leaves the time at 0.
  side.profile = sideCharacter != nullptr && sideCharacter->ctlFile
                     ? sideCharacter->ctlFile->findProfile(static_cast<uint32_t>(profileIndex + 1))
                     : nullptr;
  aiInputFlags = 0;
  // 10 is one of the waiting actions, so aiStep goes on to its timed decision. decisionTime has to
  // be set before setNextDecision, which adds the delay to it.
  side.aiAction = 10;
  side.decisionTime = now();
  setNextDecision(side, kFirstDecisionKey);
}

void Duel::startFight(int playerSlot, int opponentSlot_) {
  host->initializeHudGauges();
  resetParticipants();
  a.slot = playerSlot;
  b.slot = opponentSlot_;
  Perso* pa = persoOf(a);
  Perso* pb = persoOf(b);
  if (pa != nullptr && pa->control) {
    pa->control->flags |= kDuelPlayer;
    // The product is cut to a whole number: a stat of 100 gives 2.44, so level 2.
    pa->control->level = static_cast<uint16_t>(static_cast<int16_t>(stat(a.slot, 19) * 0.024390243f));
  }
  if (pb != nullptr && pb->control) pb->control->flags &= ~kDuelPlayer;
  a.health = static_cast<int16_t>(stat(a.slot, 1));
  b.health = static_cast<int16_t>(stat(b.slot, 1));
  for (Participant* p : {&a, &b}) {
    // A stat of 100 gives an attack factor of 0.5, and a stat of 100 for the reduction gives 0.5 *
    // 0.25 = 0.125.
    p->attackFactor = static_cast<float>(stat(p->slot, 16)) * 0.005f;
    p->damageReduction = static_cast<float>(stat(p->slot, 18)) * 0.005f * 0.25f;
  }
  // Only a gets this bonus: a reduction of 0.125 becomes 0.625 at difficulty 0 and 0.375 at 1.
  // Higher difficulties add nothing.
  if (difficulty == 0) a.damageReduction += 0.5f;
  if (difficulty == 1) a.damageReduction += 0.25f;
  // The larger of the two radii, not their sum, is the distance keepFightersApart holds.
  minimumDistance = std::max(persos.modelRadius(a.slot), persos.modelRadius(b.slot));
  for (Participant* p : {&a, &b}) {
    Perso const* perso = persoOf(*p);
    for (size_t r = 0; r < kReactionKinds.size(); ++r) {
      p->reactions[r] = CtlRef{};
      if (perso == nullptr || !perso->ctlFile) continue;
      auto const& groups = perso->ctlFile->groups;
      // Takes the first move of the wanted kind in group order, then move order. The break leaves
      // the inner loop and the valid() test stops the outer one. A kind the file lacks keeps an
      // invalid ref.
      for (size_t g = 0; g < groups.size() && !p->reactions[r].valid(); ++g) {
        for (size_t m = 0; m < groups[g].moves.size(); ++m) {
          if (groups[g].moves[m].kind == kReactionKinds[r]) {
            p->reactions[r] = CtlRef{static_cast<int32_t>(g), static_cast<int32_t>(m)};
            break;
          }
        }
      }
    }
  }
  setReplayPhase(0);
  replayRounds = 2;
  fightIsOver = false;
  winner = nullptr;
  loser = nullptr;
  // A count of 0 is enough to empty the ring; the old entries stay in memory until overwritten.
  historyStart_ = 0;
  historyCount_ = 0;
  camera.style = cameraStyle;
  replayCursor = 0;
  cameraMode = kSideView;
  camera.updateCounter = 0;
  camera.updateInterval = 1;
  sideView(false, 0.0f, -9.84252f, -13.779528f);
  a.flags |= kTurnToFace;
  face(a, b, false);
  a.flags &= ~kTurnToFace;
  face(b, a, false);
  host->loadFightScript();
  // Binding set 3 serves the fight; fightOver, end and reset put set 0 back.
  if (CharacterHost* h = characterHost(); h != nullptr) h->ApplyInputBindings(3);
  if (pa != nullptr && pa->control) pa->control->resetQueue();
}

void Duel::fightOver() {
  setReplayPhase(0);
  Perso* pa = persoOf(a);
  Perso* pb = persoOf(b);
  // What the fight took goes back to each fighter: a fighter taken inside
  // another take (a dialogue) goes back to it as it was.
  GivenBack const backA = pa != nullptr ? giveBackControl(*pa, TakeKind::duel) : GivenBack{};
  GivenBack const backB = pb != nullptr ? giveBackControl(*pb, TakeKind::duel) : GivenBack{};
  // True when no other take lies beneath the duel's, so the duel must choose the ending mode
  // itself. Otherwise the state given back by the outer take is left alone.
  auto ownEnd = [](GivenBack const& given) {
    return given.where == GivenBack::kOutermost || given.where == GivenBack::kNotHeld;
  };
  if (pa != nullptr && pa->control && ownEnd(backA)) pa->control->setInputEnabled(true);
  for (Perso* p : {pa, pb}) {
    if (p == nullptr) continue;
    if (p->control) {
      p->control->level = 0;
      p->control->flags &= ~kDuelPlayer;
    }
    p->duelIndex = -1;
  }
  host->callRoutine(kAdventureScript);
  host->callRoutine(kResetSprites);
  if (pa != nullptr && ownEnd(backA)) {
    // The player walks on after a win or an undecided fight; after a loss its mode is kModeNone.
    // This reads winner, so it must precede the clearing below.
    pa->controlMode = winner == nullptr || winner == &a ? Perso::kModeControlFile : Perso::kModeNone;
    if (pa->control) pa->control->flags |= kInputDriven;
  }
  if (pb != nullptr && ownEnd(backB)) pb->controlMode = Perso::kModeNone;
  // Runs while winner, loser and both participants are still filled in, so the hook can read the
  // outcome.
  if (fightFinished) fightFinished();
  resetParticipants();
  fightIsOver = false;
  winner = nullptr;
  loser = nullptr;
  camera.orbitStarted = false;
  if (CharacterHost* h = characterHost(); h != nullptr) h->ApplyInputBindings(0);
  if (Perso* player = persos.controlled(); player != nullptr && player->control) player->control->resetQueue();
}

void Duel::end() {
  if (duelEnding) duelEnding();
  host->callRoutine(kAdventureScript);
  CharacterHost* h = characterHost();
  Perso* player = persos.controlled();
  // Ended while it holds the player, the duel gives back what it took; once
  // it is over, the player walks again unless another take holds it then.
  GivenBack const given = player != nullptr ? giveBackControl(*player, TakeKind::duel) : GivenBack{};
  // A player the duel no longer holds walks too, provided its take stack is empty; fightOver has
  // then already given the duel's take back.
  bool const walks = given.where == GivenBack::kOutermost ||
                     (given.where == GivenBack::kNotHeld && player != nullptr && player->takes.empty());
  if (player != nullptr) {
    if (walks) {
      player->controlMode = Perso::kModeControlFile;
      // Restarts the move graph at its start group, so the player does not stay in a fighting
      // move.
      if (player->control && player->ctlFile) player->control->startMoveGroup(player->ctlFile->startGroupIndex());
    }
    if (player->carriedObject >= 0 && player->carriedObject <= 47 && h != nullptr)
      h->DetachObjectRecordFromPersoRef(*player, 1);
  }
  updater.player.player = nullptr;
  if (updater.physics != nullptr) updater.physics->scale = 1.0f;
  if (h != nullptr) {
    h->DispatchObjectTick();
    h->ApplyInputBindings(0);
  }
}

// Drops the fight without calling the hooks or giving takes back. The player's control is restored
// through a.slot, so that step must come before resetParticipants.
void Duel::reset() {
  setReplayPhase(0);
  releaseFighters();
  if (CharacterHost* h = characterHost(); h != nullptr) h->ApplyInputBindings(0);
  if (Perso* player = persos.controlled(); player != nullptr && player->control) player->control->resetQueue();
  host->callRoutine(kAdventureScript);
  host->callRoutine(kResetSprites);
  if (Perso* pa = persoOf(a); pa != nullptr && pa->control) {
    pa->control->setInputEnabled(true);
    pa->control->flags |= kInputDriven;
  }
  resetParticipants();
  if (opponentSlot != -1) releaseOpponent();
}

// --- Keeping the fighters apart --------------------------------------------------

void Duel::keepFightersApart(Perso& perso) {
  int const slot = persos.slotOf(perso);
  Participant const* p = slot == a.slot ? &a : slot == b.slot ? &b : nullptr;
  // Fighters in a throw are left where the throw puts them. The test reads just the participant of
  // the character passed in, and fighterDistance keeps its last value on this return.
  if (p == nullptr || p->kind == kThrower || p->kind == kThrown || (p->flags & kGroupNoPush) != 0) return;
  Perso* pa = persoOf(a);
  Perso* pb = persoOf(b);
  if (pa == nullptr || pb == nullptr) return;
  Vec3 const apart{pa->position[0] - pb->position[0], pa->position[1] - pb->position[1],
                   pa->position[2] - pb->position[2]};
  float const d = std::sqrt(apart[0] * apart[0] + apart[1] * apart[1] + apart[2] * apart[2]);
  // Stored before the distance test because aiStep chooses its actions by it even when nobody is
  // pushed.
  fighterDistance = d;
  if (d >= minimumDistance || updater.physics == nullptr) return;
  Vec3 push{};
  if (d > 0.0f) {
    // Scales the vector from b to a to the missing length: at distance 30 with a minimum of 40 the
    // scale is 10 / 30, giving a push 10 long.
    float const scale = (minimumDistance - d) / d;
    push = {apart[0] * scale, apart[1] * scale, apart[2] * scale};
  } else {
    // On one spot there is no direction between them: the opponent goes in
    // front of the player.
    float const h = pa->angles[1] * 0.017453292519943295f;
    // At heading 0 and a minimum of 40 the push is (0, 0, 40), and its reverse moves the opponent
    // 40 along -z.
    push = {-std::sin(h) * minimumDistance, 0.0f, std::cos(h) * minimumDistance};
  }
  bool const isPlayer = slot == persos.controlledSlot();
  if (!isPlayer && slot != opponentSlot) return;
  // The character passed in is self, and the other one is pushed. The push points from b to a, so
  // the sign turns it round when b is the mover.
  Perso& mover = isPlayer ? *pb : *pa;
  Perso& self = isPlayer ? *pa : *pb;
  float const sign = isPlayer ? -1.0f : 1.0f;
  Vec3 back{};
  updater.physics->resolveCharacterCollision(mover, {push[0] * sign, push[1] * sign, push[2] * sign}, back, 1, 1);
  // Whatever the collision call writes into back is applied to self, to its position and its model
  // alike, so the two do not drift apart.
  for (size_t i = 0; i < 3; ++i) self.position[i] += back[i];
  persos.translateModel(persos.slotOf(self), back);
}

}  // namespace zalvern::game
