#pragma once
// Duel: the fighting mode. The player and one opponent face each other in
// control mode 2, each driven by its control file's move graph: the player by
// input, the opponent by an AI that picks input words from a profile of its
// control file. Strikes are found between the touch spheres of a fighter's
// striking nodes and the boxes of the other's body nodes, and scored by the
// moves' data into damage, guards, throws and reaction moves. A camera rig
// frames both fighters, orbits during throws and shakes at a knockout, and a
// knockout is replayed twice from a ring of the last 60 steps before the duel
// ends and the waiting Tag context resumes. The session owns one Duel, fills
// its hooks and implements its Host. Nothing is allocated per step; errors
// are messages, each kept once with its count.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/game_files.h"
#include "game/scenario/combat_services.h"
#include "game/scenario/random_source.h"
#include "game/scenario/repeated_messages.h"
#include "game/scenario/tag_characters.h"
#include "game/scene/scene_node_tree.h"
#include "math/rotation.h"

namespace zalvern::game {

class CharacterHost;
class CharacterUpdater;
class PersoSystem;
class RandomStream;
class SceneGraph;
class SceneSlots;
struct CharacterCameraRequest;
struct Perso;

// What the fighting mode holds for one game: the fighters and their nodes,
// the fight's state, its camera and its replay history. Put back whole by
// Duel::resetForNewGame; the types its members are made of are its own.
struct DuelPlay {
  using Vec3 = math::Vec3;
  using CtlRef = formats::CtlRef;
  using Move = formats::CtlFile::Move;
  using Profile = formats::CtlFile::Profile;

  static constexpr int kNodeCount = 25;
  static constexpr int kHistorySize = 60;
  static constexpr uint16_t kNoFighter = 0xFFFF;

  struct FighterNodes {
    bool active = false;
    ObjectRef root;
    uint16_t opponent = kNoFighter;
    bool posed = false;
    std::function<void()> pose;
    std::array<ObjectRef, kNodeCount> strikeNodes{};
    std::array<ObjectRef, kNodeCount> bodyNodes{};
  };

  struct Participant {
    int32_t slot = -1;
    float historyFrame = 0.0f;
    CtlRef move;
    CtlRef scoredMove;
    float previousFrame = 0.0f;
    float frame = 0.0f;
    // Kinds 3, 4, 5, 9, 18 and 20, in that order.
    std::array<CtlRef, 6> reactions{};
    int32_t previousKind = 0;
    int32_t kind = 0;
    int32_t kindByte2 = 0;
    int32_t kindByte3 = 0;
    uint32_t flags = 0;
    Profile const* profile = nullptr;
    int32_t aiAction = 0;
    uint32_t decisionTime = 0;
    uint32_t nextDecisionTime = 0;
    uint32_t wakeTime = 0;
    uint32_t wakeDeadline = 0;
    int16_t health = 0;
    int16_t lastDamage = 0;
    bool syncSuppressed = false;
    float attackFactor = 0.0f;
    float damageReduction = 0.0f;
  };

  struct HistoryEntry {
    Vec3 positionA{};
    Vec3 positionB{};
    Vec3 anglesA{};
    Vec3 anglesB{};
    CtlRef moveA;
    CtlRef moveB;
    float frameA = 0.0f;
    float frameB = 0.0f;
    float dt = 0.0f;
  };

  struct CameraRig {
    Vec3 eye{};
    Vec3 target{};
    bool style = true;
    bool knockout = false;
    float eyeSmoothing = 0.5f;
    float targetSmoothing = 0.1f;
    uint32_t updateCounter = 0;
    uint32_t updateInterval = 1;
    float blendSteps = 0.0f;
    float blendTime = 0.0f;
    uint32_t blendDirection = 0;
    bool orbitStarted = false;
    float orbitAngle = 0.0f;
    float orbitDistance = 0.0f;
    float orbitHeight = 0.0f;
    float orbitSpeed = 0.0f;
    uint32_t replayPhaseSeen = 0;
    float shakeBaseEyeY = 0.0f;
    float shakeBaseTargetY = 0.0f;
    float shakePhase = 0.0f;
    float knockoutTimer = 0.0f;
    float shakeAmplitude = 0.0f;
  };

  uint16_t hitCount = 0;
  std::array<FighterNodes, 2> fighters{};
  Participant a;
  Participant b;
  int32_t opponentSlot = -1;
  bool fightIsOver = false;
  Participant* winner = nullptr;
  Participant* loser = nullptr;
  uint32_t replayRounds = 2;
  uint32_t cameraMode = 0;
  uint32_t aiInputFlags = 0;
  float fighterDistance = 0.0f;
  float minimumDistance = 0.0f;
  CameraRig camera;
  uint64_t replayCursor = 0;
  int32_t replaySteps = 0;

 protected:
  std::array<HistoryEntry, kHistorySize> history_{};
  size_t historyStart_ = 0;
  size_t historyCount_ = 0;
};

class Duel : public DuelService, public DuelPlay {
 public:

  static constexpr uint16_t kMaxHits = 16;
  static constexpr int kFighterMode = 2;

  // Distances of the fight, in world units.
  static constexpr float kWalkInDistance = 78.74016f;
  static constexpr float kCloseDistance = 59.05512f;
  static constexpr float kFarDistance = 118.11024f;

  // Move kinds (byte 0 of a move's kind word).
  enum Kind : int32_t {
    kStand = 1,
    kCrouch = 2,
    kHighReaction = 3,
    kLowReaction = 4,
    kKnockout = 5,
    kDown = 6,
    kKnockedDown = 7,
    kGuard = 8,
    kDownReaction = 9,
    kThrow = 10,
    kThrower = 11,
    kThrown = 12,
    kReachOut = 13,
    kSpecial15 = 15,
    kHolding = 17,
    kReachIn = 19,
    kDownStill = 21,
  };

  // Participant flags.
  enum ParticipantFlag : uint32_t {
    kOpen = 0x1,
    kTurnToFace = 0x2,
    kGroupNoPush = 0x20,
    kBlocks = 0x40,
    kGuardReaction = 0x100,
    kHolds = 0x200,
    kHeld = 0x400,
  };

  // Control flags the duel sets and clears.
  static constexpr uint32_t kDuelPlayer = 0x400;
  static constexpr uint32_t kInputDriven = 0x4;
  // A move's flag of an attack, and a reaction's flag that keeps the health.
  static constexpr uint32_t kAttackMove = 0x2000000;
  static constexpr uint32_t kKeepsHealth = 0x10000000;

  // What the duel asks of the session.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void setCameraMode(CharacterCameraRequest const& /*request*/) {}
    virtual void loadFightScript() {}
    virtual void initializeHudGauges() {}
    virtual void setScreenFadeMode(int /*mode*/) {}
    virtual void callRoutine(char const* /*name*/) {}
  };


  // Indexes of Participant::reactions.
  enum Reaction : int { kReactHigh = 0, kReactLow, kReactKnockout, kReactDown, kReactFar, kReactClose };
  static constexpr std::array<int16_t, 6> kReactionKinds{3, 4, 5, 9, 18, 20};


  // Camera modes.
  enum CameraMode : uint32_t { kSideView = 1, kThrowOrbit = 2, kBlendBack = 4, kReplayView = 7 };


  Duel(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& characters, SceneSlots& slots,
       SceneGraph& graph, GameFiles const& files, RandomStream& random);
  Duel(Duel const&) = delete;
  Duel& operator=(Duel const&) = delete;
  ~Duel() override;

  // DuelService.
  Result<bool> StartTagDuel(vm::TagHostCall const& call) override;
  Result<bool> EndTagFight(vm::TagHostCall const& call) override;
  void updateDuelAI(Perso& perso) override;
  bool updateFighters() override;
  int fighter(int index) const override;
  void clearStepFlags() override;
  void applyOpponentPose(int fighter) override;
  void detectHits(int fighter) override;

  // Set-up and lifecycle.
  void startPersoDuel(int opponent, int profileIndex);
  void end();
  void reset();
  // A new game's duel starts as a fresh session's: every member of DuelPlay
  // goes back whole (end and reset have let go of the fighters).
  void resetForNewGame() { static_cast<DuelPlay&>(*this) = {}; }
  void keepFightersApart(Perso& perso);
  void startFight(int playerSlot, int opponentSlot);
  void fightOver();
  int allocateFighter(ObjectRef root);
  void releaseFighters();
  void addBodyNode(int fighter, ObjectRef node);
  void addStrikeNode(int fighter, ObjectRef node);
  int stat(int slot, int stat);
  void report(std::string const& text);

  // Fight resolution.
  void resolveHit(Participant& attacker, Participant& defender);
  int damageFor(Participant const& attacker, Participant const& defender, int base) const;
  void decide(Participant& winner, Participant& loser);
  void face(Participant& p, Participant const& other, bool smooth);
  void syncStats(Participant& p);
  void postStep(Participant& p);
  void recordHistory(Participant& p);
  CtlRef findMoveById(Perso const& perso, uint32_t id) const;
  void measureDistance();

  // The AI.
  void aiStep(int aiSlot);
  void makeDecision(Participant& s, uint32_t delayKey, uint32_t choiceKey);
  void pickFirstGroup(Participant& s);
  void pickSecondGroup(Participant& s);
  void setNextDecision(Participant& s, uint32_t key);

  // The camera rig.
  void update();
  void sideView(bool smooth, float angleOffset, float heightOffset, float targetHeightOffset);
  void throwOrbit(float height);
  bool blendBack();

  // The history ring, oldest first.
  size_t historySize() const { return historyCount_; }
  HistoryEntry const& historyAt(size_t k) const;

  // Kept from game to game: the hooks and the host, the AI switch of the
  // tests, the difficulty and the camera style, which the settings set, the
  // parts it is wired to and the messages.
  std::function<bool()> contactHook;
  std::function<int(uint32_t key)> randomOverride;
  std::function<void()> fightFinished;
  std::function<unsigned()> timeMs;
  Host* host;
  std::function<bool(std::array<float, 3> const& from, std::array<float, 3> const& to, std::array<float, 3>& hit)>
      raycastScene;
  std::function<void()> duelEnding;
  bool aiDisabled = false;
  int32_t difficulty = 1;
  bool cameraStyle = true;
  PersoSystem& persos;
  CharacterUpdater& updater;
  TagCharacters& characters;
  SceneSlots& sceneSlots;
  SceneGraph& sceneGraph;
  GameFiles const& files;
  RandomStream& randomStream;
  Host defaultHost;
  RepeatedMessages messages;

 private:
  Perso* persoOf(Participant const& p) const;
  CharacterHost* characterHost() const;
  Participant& other(Participant& p) { return &p == &a ? b : a; }
  int random(uint32_t key) const;
  unsigned now() const { return timeMs ? timeMs() : 0u; }
  float dt() const;
  uint32_t replayPhase() const;
  void setReplayPhase(uint32_t phase);
  void jump(Participant& p, CtlRef target, float frame);
  void jumpToReaction(Participant& p, int reaction);
  void applyDamage(Participant& defender, int damage);
  void chipDamage(Participant& attacker, Participant& defender);
  void replayStep(Participant& p);
  void queue(Participant& p, std::vector<int> const& words, unsigned flags);
  void pickGroup(Participant& s, int first, uint32_t sectionKey, uint32_t actionKey);
  bool queueAction(Participant& s, int section, uint32_t key, unsigned flags);
  Vec3 midpoint() const;
  void releaseOpponent();
  void resetParticipants();
  static void clearNodes(FighterNodes& f);
  static void addNode(std::array<ObjectRef, kNodeCount>& list, ObjectRef node);
  ObjectRef nodeRef(Perso const& perso, int node) const;

  // Kept: a scratch list, emptied where it is used.
  std::vector<int> scratch_;

  // Reused for the action lists the AI queues.
};

}  // namespace zalvern::game
