#pragma once
// Shooter: the shooting mode. While a scenario runs a shooting sequence the
// player and up to 99 other characters carry weapons, fire projectiles at
// each other and lose health. The Shooter keeps one combat record per
// character slot, arms characters from the objects they carry, flies the
// projectiles of a fixed pool and finds what they hit (characters by their
// model nodes, the scene through the session's ray-cast hooks), deals direct,
// splash and scripted damage, alerts the characters nearby, and starts the
// combat actions (idle, patrol, chase, retreat ...) with the crowd animations
// of each character's kind. Records name navigation paths by NavRef and hold
// their animation class by a shared reference, so a replaced map or
// animation file is never followed. Errors go to `messages`; nothing throws;
// a message reported every step is kept once and counted.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/ani_file.h"
#include "formats/result.h"
#include "formats/scene_effects.h"
#include "formats/three_do_model.h"
#include "game/characters/character_animator.h"
#include "game/characters/player_controller.h"
#include "game/combat/nav_map.h"
#include "game/scenario/tag_characters.h"
#include "game/scenario/combat_services.h"
#include "game/scenario/random_source.h"
#include "game/scenario/repeated_messages.h"
#include "game/scene/scene_node_tree.h"
#include "math/rotation.h"

namespace zalvern::game {

class CharacterHost;
class CharacterUpdater;
class EffectSystem;
class PasserSystem;
class PersoSystem;
class SceneObjects;
class SceneSlots;
struct Perso;

// What the shooting mode holds for one game: the sequence, its records and
// projectiles, the weapon set, the truce and the suspended AI, the pending
// Meca code and the aim pitch, the bosses' state. Put back whole by
// Shooter::resetForNewGame, so that the next game's first sequence starts as
// a fresh session's does; the types its members are made of are its own.
struct ShooterPlay {
  using Vec3 = math::Vec3;
  using Mat3 = math::Mat3;
  using Animation = formats::AniAnimation;
  using AnimationClass = formats::AniClass;
  using ShootEffect = formats::SceneEffects::AnimationDescriptor;

  static constexpr int kRecordCount = 100;
  static constexpr int kProjectileCount = 256;

  // One row of a weapon table, indexed by weapon type.
  struct Weapon {
    float fireInterval = 0.0f;  // ticks between shots
    float speed = 0.0f;         // world units per tick of the projectile
    int32_t damage = 0;
    int32_t type = 0;
    int32_t ammoIndex = 0;  // 0: no ammunition; n: element n - 1 of stat 35
  };

  struct CombatRecord {
    uint32_t behaviour = 0;
    NavRef route;
    Animation const* animation = nullptr;
    Animation const* previousAnimation = nullptr;
    Animation const* nextAnimation = nullptr;
    // Holds the animation file, so the animations above stay valid.
    std::shared_ptr<AnimationClass const> animationClass;
    NavRef path;
    float fireRange = 0.0f;
    float sightRange = 0.0f;
    float loseRange = 0.0f;
    float viewCosine = 0.0f;
    float moveTargetX = 0.0f;
    float moveTargetZ = 0.0f;
    float postX = 0.0f;
    float postZ = 0.0f;
    float floorY = 0.0f;
    float bodyHeight = 0.0f;
    float travel = 0.0f;
    float lastFreeX = 0.0f;
    float lastFreeZ = 0.0f;
    int32_t kind = 0;
    int32_t nodeMaskTable = 0;
    int32_t idleCounter = 0;
    int32_t health = 0;
    int32_t target = 0;
    int32_t stepCount = 0;
    int32_t fleeLevel = 0;
    int32_t closeAttack = 0;
    std::array<int32_t, 4> attackAnimationIds{};
    int32_t actionArgument = 0;
    int32_t deferredArgument = 0;
    int32_t cellX = 0;
    int32_t cellZ = 0;
    int32_t action = 0;
    int32_t followAction = 0;
    int32_t deferredAction = 0;
    int32_t state = 0;
    uint32_t flags = 0;
    int32_t attackCooldown = 0;
    float waitTimer = 0.0f;
    float fireCooldown = 0.0f;
    float aimBlend = 0.0f;
    Weapon const* weapon = nullptr;
    float turnRate = 0.0f;
    uint8_t navLayer = 0;
    uint8_t cellKind = 0;
    uint8_t shotCount = 0;
    // What the character holds on the map until it lets go, given back as
    // it was taken: the cell its mark is on (layer 0xFF: none), which gets
    // cellKind back, whether that cell's door counts the character, and the
    // map it was taken in (NavMap::mapNumber).
    struct CellHold {
      uint8_t layer = 0xFF;
      bool inDoor = false;
      int32_t x = 0;
      int32_t z = 0;
      uint32_t map = 0;
    };
    CellHold held;
  };

  struct Projectile {
    bool active = false;
    Vec3 position{};
    Mat3 orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float speed = 0.0f;
    float travelled = 0.0f;
    Vec3 velocity{};
    Vec3 effectScale{1.0f, 1.0f, 1.0f};
    float effectGrowTime = 0.0f;
    int32_t owner = -1;
    ShootEffect const* effect = nullptr;
    float delay = 0.0f;
    int32_t damage = 0;
    std::shared_ptr<formats::ThreeDoModel const> model;
    int32_t node = -1;
    uint32_t flags = 0;
    Vec3 drawScale{1.0f, 1.0f, 1.0f};
    int32_t ownerEntry = -1;
  };

  // A weak point of the large adversary: its node and the hits it still takes.
  struct WeakPoint {
    ObjectRef node;
    int32_t hitsLeft = 0;
  };

  // The last target measurement, whichever character it was made for.
  struct TargetGeometry {
    float distance = 0.0f;         // 3D
    float distanceSquared = 0.0f;  // horizontal
    float forward = 0.0f;
    float lateral = 0.0f;
    float backX = 0.0f;
    float backZ = 0.0f;
  };

  // The player's aim cone of one step and the best character in it so far.
  struct AimCone {
    float bestHorizontal = 100000.0f;
    float bestDistance = 100000.0f;
    float bestHorizontalCosine = 0.0f;
    float bestVerticalCosine = 0.0f;
    float horizontalLimit = 0.0f;
    float verticalLimit = 0.0f;
    Vec3 best{};
    Vec3 origin{};
    Vec3 forward{};
  };
  AimCone aimCone;
  float aimPitch = 0.0f;
  float respawnDelay = 0.0f;
  bool active = false;
  std::array<CombatRecord, kRecordCount> records{};
  int32_t aiCharacter = 0;
  uint8_t hudEvent = 0;
  int32_t weaponSet = -1;
  bool weaponChosen = false;
  bool cycleWeapon = false;
  bool combatFlagDefault = false;
  bool controlSuspended = false;
  std::array<Projectile, kProjectileCount> projectiles{};
  std::vector<ShootEffect> shootEffects;
  TargetGeometry targetGeometry;
  // Per character slot and fire node: ticks before the node may fire again.
  std::array<std::array<float, 4>, kRecordCount> fireNodeTimers{};
  // The centre (x, z) of the cell the last grid motion ended in or was stopped at.
  std::array<float, 2> snapPoint{};
  // The weak-point boss and the attack-sequence head.
  int32_t weakPointsDestroyed = 0;
  bool shootActionActive = false;
  ObjectRef backNode;
  ObjectRef headNode;
  std::array<WeakPoint, 6> weakPoints{};
  // The descriptor in shootEffects whose delay the large adversary sets; -1 none.
  int32_t bossEffect = -1;
  float bossSpeed = 1.0f;
  float difficultyFactor = 1.0f;
  std::array<float, 2> leapVector{};
  // Set when a strike reached the player: the next step starts a new move.
  bool sequenceRestart = false;
};

class Shooter : public ShooterService, public ShooterPlay {
 public:
  // Character stats that hold distances are in these units.
  static constexpr float kStatUnit = 39.0f;
  // A projectile that flew this far without a hit is gone.
  static constexpr float kProjectileRange = 1968.5039f;
  static constexpr float kDegrees = 0.017453292519943295f;

  // Sprite ids of the shooting effect set.
  static constexpr int kDamageSprite = 93;
  static constexpr int kHeadHitSprite = 19;
  static constexpr int kBackHitSprite = 20;

  // Behaviour keys of the combat records.
  static constexpr uint32_t kPatrolAndEngage = 0x424DE0;
  static constexpr uint32_t kAttackSequence = 0x47F6F0;
  static constexpr uint32_t kWeakPoint = 0x4800C0;

  // Record flag bits.
  enum RecordFlag : uint32_t {
    kAiPrevious = 0x1,
    kFrozen = 0x2,
    kOneShot = 0x8,
    kAlerted = 0x20,
    kFilled = 0x40,
    kShotThisStep = 0x80,
    kInvulnerable = 0x800,
    kHitThisStep = 0x1000,
    kDodging = 0x2000,
    kScripted = 0x4000,
    kCombatFlag = 0x8000,
    kShotLeft = 0x10000,
    kCellChanged = 0x20000,
    kShotRequested = 0x40000,
    kAimStarted = 0x80000,
    kStat37Bit20 = 0x100000,
    kIdleVariant = 0x600000,
    kStat37Bit4 = 0x800000,
    kStat37Bit2 = 0x1000000,
    kStat37Bit8 = 0x2000000,
    kStat37Bit10 = 0x4000000,
    kDeferred = 0x8000000,
    kAimBound = 0x10000000,
    kAimBinding = 0x20000000,
    kBlended = 0x80000000,
  };

  static std::array<Weapon, 7> const kPlayerWeapons;
  static std::array<Weapon, 7> const kOtherWeapons;
  // The row for a weapon type (1-6 or -2) of one table; null for other types.
  static Weapon const* weaponRow(bool player, int type);

  // Node-group tables handed to a character's animator: group 1 takes the
  // tracks of the aim animation.
  static std::array<int32_t, 43> const kNodeGroups;
  static std::array<int32_t, 23> const kKind13NodeGroups;


  static constexpr uint32_t kLaunched = 0x80;
  static constexpr uint32_t kHeld = 0x2;

  struct RayHit {
    int32_t entry = -1;
    int32_t node = -1;  // -1: no hit
    float distance = 0.0f;
  };
  // Start (x, y, z) then end (x, y, z).
  using Segment = std::array<float, 6>;

  // A character's ground pose: position and heading in degrees.
  struct Pose {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
  };

  // The player controller's results go to the character host and the pool.
  class PlayerHost : public PlayerController::Host {
   public:
    explicit PlayerHost(Shooter& shooter) : shooter_(&shooter) {}
    void setCameraTarget(math::Vec3 const& target) override;
    void placeCharacter(Perso& player, math::Vec3 const& motion) override;

   private:
    Shooter* shooter_;
  };

  // The fields of a shooting effect descriptor: its four-character key, the
  // sprite triple (launch, trail, impact), three growth rates per tick, the
  // growth time and the delay in ticks.
  struct EffectView {
    int32_t key = 0;
    std::array<int32_t, 3> sprites{};
    Vec3 growthRates{};
    float growthTime = 0.0f;
    float delay = 0.0f;
  };
  static EffectView viewOf(ShootEffect const& effect);
  // The descriptor word that holds the start delay of the projectiles.
  static constexpr size_t kEffectDelayWord = 8;


  Shooter(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& characters, SceneSlots& slots, NavMap& nav,
          PasserSystem& passers, SceneObjects& objects);
  Shooter(Shooter const&) = delete;
  Shooter& operator=(Shooter const&) = delete;
  ~Shooter() override;

  // Records, stats and weapons.
  int stat(int slot, int stat, int index);
  bool readCombatStats(int slot);
  Weapon const* selectWeapon(Perso& perso, CombatRecord& record, int slot);
  int nextWeaponObject(Perso& perso);
  void spawnAttachedObject(Perso& perso);
  void addMessage(std::string text);
  CombatRecord* record(int slot) {
    return slot >= 0 && slot < kRecordCount ? &records[static_cast<size_t>(slot)] : nullptr;
  }
  int playerSlot() const;
  // Sets the combat flag on every record, or clears it.
  void setCombatFlagOnAll(bool on);

  // Projectiles and hits. The step first gives back the cells of the
  // characters taken out of the scene.
  void step();
  bool raycastObjects(Segment const& segment, int excluded, RayHit& out, ObjectRef const* filter);
  int damageCharacter(int slot, int amount, Vec3 const& point);
  bool SpawnProjectile(Perso& perso, int fireNode, Vec3 const& target);
  bool AddFireProjectile(Perso& perso);
  int projectileHit(int slot, int damage, Projectile const& projectile, Segment const& segment);
  void applyDamage(int slot, Perso& perso, CombatRecord& record, bool isPlayer, int amount, Pose const& pose,
                   Vec3 const& direction);
  void explode(Vec3 const& point, int damage, int excluded, int excluded2);
  void alertNearby(int excluded, Vec3 const& point);
  void killPlayer(int slot);
  void hurtReaction(int slot);
  void playerKnockback(int side);
  int weakPointHitTest(int slot, Perso& perso, int damage, Segment const& segment);
  void cancelDelayedProjectiles(int slot);
  ShootEffect const* findShootEffect(std::string const& name) const;
  void launchProjectile(Projectile& projectile, Mat3 const& orientation, Vec3 const& localDirection);
  void attachProjectileModel(Projectile& projectile, SceneNodeTree* tree, int node, int entry, bool fromFireNode);
  Pose poseOf(int slot) const;
  // The frame count of the start move of a move group of the character's control file; 0 without.
  float respawnDuration(Perso const& perso, uint32_t groupId) const;
  Projectile* freeProjectile();

  // The weapon step, the shot and the per-step update of a character.
  void updateCombat(Perso& perso, bool& fire);
  int combatStep(Perso& perso, int target, bool fireWanted, CombatRecord& record);
  bool aimTest(int slot);
  int choosePlayerTarget(Perso& player, int slot);
  void dodgeIfAimedAt(int slot, int shooterSlot);
  bool sideCellBlocked(int side, int slot, Pose const& pose, int layer);
  bool fireWeapon(Perso& perso);
  void updateCharacter(Perso& perso);
  void updatePlayerNavigation(Perso& perso, int slot);
  // Hides the player's model and asks for the shooting camera; an error
  // message when the player's move graph has no aiming group, else empty.
  std::string setPlayerCameraMode(Perso& perso, int slot, float parameter);
  // The controller lets go of the character it drives.
  void releasePlayerController();
  static std::span<int32_t const> nodeGroupsOf(CombatRecord const& record);
  // The bank of the start move of a move group of the character's control file.
  static formats::AnimBank const* groupStartBank(Perso const& perso, uint32_t groupId);


  // Combat actions.
  bool PersoCombatAction(int slot, int type, int argument);

  // The sequence as the scenario drives it.
  Result<bool> StartTagSpawnSearch(vm::TagHostCall const& call) override;
  Result<bool> TriggerTagCharacterAction(vm::TagHostCall const& call) override;
  Result<bool> HandleCharactersCombatTag(vm::TagHostCall const& call) override;
  Result<bool> ResetTagInventory() override;
  Result<bool> ResetTagSpawn() override;
  // Sets or clears the combat flag of every record and makes it the default
  // of the records filled later; nothing while no sequence runs.
  void setCombatFlag(bool on) override;
  // Starts a sequence around the player; the error of its camera set-up.
  Result<bool> start();
  // Ends the sequence: every character returns to its ordinary control, and
  // the bosses' node references go with their fight.
  void stopShooting();
  // A new game's shooting mode starts as a fresh session's: every member of
  // ShooterPlay goes back whole.
  void resetForNewGame() { static_cast<ShooterPlay&>(*this) = {}; }
  // Opens the shooting screen of the character's kind.
  void LoadI2DBitmap(int slot);
  // Puts a character into the running sequence; false when it cannot take
  // part, an error when no walkable cell can take it.
  Result<bool> StartTagCharacterShooting(int slot);
  // Stores the layer under the point and, when the point's cell is free, the cell.
  bool placeOnNavGrid(int slot, Vec3 const& point, int kind, int excludedLayer);
  // Hands the player to the player controller and arms it.
  void setupPlayerMotion(Perso& perso, int slot);
  // Set-ups of the flying adversary and of the weak-point boss.
  void startAttackSequence(int slot, Perso& perso);
  void initializeShootAction(int slot, Perso& perso);

  // The flying adversary's moves.
  int nextSequenceStep(CombatRecord& record);
  static int sequenceActionOf(int type);
  void startSequenceAction(Perso& perso, CombatRecord& record, int action);
  bool runSequenceState(Perso& perso, CombatRecord& record, int slot);
  bool startSequenceAttack(Perso& perso, CombatRecord& record, uint32_t randomKey);
  // 0 ended, 1 in the first half, 2 in the second half.
  int advanceSequenceAnimation(Perso& perso, Animation const* animation, Vec3& out, bool oneShot);
  void slideOnGrid(CombatRecord& record, Perso& perso, float move[2], float speed);
  bool touchesPlayer(Perso& perso);

  // The large adversary's moves.
  void handleProjectileImpact(ObjectRef const& hit);
  void setupPersoAnimation(Perso& perso, int slot, CombatRecord& record, Animation const* animation, Pose& out);
  bool aimHeadAtPlayer(Perso& perso);
  bool shootActionStep(Perso& perso, int slot, CombatRecord& record, Pose& own);
  bool chargeStep(Perso& perso, int slot, CombatRecord& record, Pose& own);
  bool leapStep(Perso& perso, int slot, CombatRecord& record, Pose& own);
  bool strikeStep(Perso& perso, int slot, CombatRecord& record, Pose& own);
  void moveCharacterBy(Perso& perso, int slot, Vec3 const& v, Pose& out);

  // The AI's animations.
  void playAiAnimation(Perso& perso, CombatRecord& record, Animation const* animation, int mode);
  Animation const* pickIdleAnimation(CombatRecord& record, uint32_t key);
  formats::AnimBank const* pickAnimationPart(AnimationClass const* cls, int kind);
  Animation const* pickAnimation(CombatRecord const& record, int kind);

  // The AI core.
  void updateAi(Perso& perso);
  void patrolAndEngageAi(Perso& perso, CombatRecord& record);
  // 0 no fire, 1 fire, 2 keep aiming at a target seen across layers; may change state and flags.
  int perceive(CombatRecord& own, Pose const& ownPose, CombatRecord const& target, Pose const& targetPose);
  // Plays the entry animation of the current state; its weapon mode, -1 without animation.
  int enterAiState(Perso& perso, CombatRecord& record, int passOn);
  void attackSequenceAi(Perso& perso, CombatRecord& record);
  void weakPointAi(Perso& perso, CombatRecord& record);
  bool measureTarget(CombatRecord const& record, Pose const& own, Pose const& target);
  int turnTowardGoal(Perso& perso, CombatRecord& record, Pose const& pose);
  int turnTowardTarget(Perso& perso, bool allowTurn);
  void startTurn(Perso& perso, CombatRecord& record, int angle, uint32_t randomKey);
  bool steerOnDistanceField(Perso& perso, CombatRecord& record, bool approach);
  void occupyCell(Perso& perso, CombatRecord& record);
  void releaseCell(CombatRecord& record);
  // Marks the cell as the character's; its value goes to cellKind, and
  // inDoor says whether the cell's door counted the character in.
  void holdCell(CombatRecord& record, int layer, int x, int z, int value, bool inDoor);
  // Lets go of what the character holds; nothing when it holds nothing, and
  // nothing into a map loaded since it took it.
  void leaveCell(CombatRecord& record);
  // Every record lets go of what it holds.
  void leaveAllCells();
  int moveOnGrid(CombatRecord& record, float x, float z, float stepX, float stepZ, int steps);
  void advanceAiAnimation(Perso& perso, CombatRecord& record, Pose const& pose, float dt);
  bool advanceOneShot(Perso& perso, CombatRecord& record, Pose const& pose, float dt);
  int chooseCloseAttack(CombatRecord& record);
  void advanceAnimator(Perso& perso, CombatRecord& record, float from, float to, Vec3& rootMotion,
                       CharacterAnimator::AimInput const* aim);


  // Members, in the order of the data model.
  RandomSource random;
  std::function<bool(Vec3 const& from, Vec3 const& to)> segmentHitsScene;
  std::function<bool(Vec3 const& from, Vec3 const& to, Vec3& hit, ObjectRef* object)> raycastScene;
  std::function<ObjectRef(std::string const& name)> findSceneNode;
  std::function<void(float strength, int duration)> startCameraShake;
  EffectSystem* effects = nullptr;
  std::function<void(std::vector<uint8_t> const& bytes)> installShootEffects;
  std::function<int(int set)> weaponObjectId;
  std::function<int(int objectId)> inventoryIndexOf;
  std::function<std::string(int objectId)> objectFileName;
  std::function<std::optional<int>(int objectId)> objectType;
  std::function<Result<std::vector<uint8_t>>(std::string const& path)> readFile;
  std::function<void(int health)> showHealth;
  std::function<void(int count)> showAmmo;
  std::function<void()> weaponPanelChanged;
  std::function<void(Animation const*, float from, float to, Vec3 const& position)> playAnimationSounds;
  std::function<void(int screen)> openShootScreen;
  // Kept from game to game: the difficulty, which the settings set, the
  // parts and hooks it is wired to, the tallies and the messages.
  int32_t difficulty = 1;
  PersoSystem& persos;
  CharacterUpdater& updater;
  TagCharacters& tags;
  SceneSlots& sceneSlots;
  NavMap& nav;
  PasserSystem& passers;
  SceneObjects& sceneObjects;
  PlayerHost playerHost{*this};
  std::map<std::string, int32_t> unsupportedCalls;
  // Each message once, in the order of first reports, with its count.
  RepeatedMessages messages;

 private:
  // A character taken out of the scene (or freed) stands nowhere: its cell
  // and door go back at once, so that a door it stood in shuts behind it in
  // the step a script took it out, rather than standing open for nobody
  // until the sequence stops.
  void leaveCellsOutOfScene();
  void onStatChanged(int slot, int stat, unsigned value);
  CharacterHost* characterHost() const;
  void addZone(int kind, int slot);
  void setHudEvent(uint8_t event);
  void clearCombatFlagIfDefault();
  void startDeath(int slot, Perso& perso, CombatRecord& record, int side);
  int setStat(int slot, int stat, unsigned value, char const* context);
  // Whether the character's pose was applied in this step and may be reused.
  bool poseCurrent(int slot) const;
  void poseChanged(int slot);
  void moveProjectile(Projectile& projectile, float dt);
  void moveByRootMotion(Perso& perso, int slot, Vec3 const& motion);
  void startEffect(Projectile& projectile);
  void turnWithAnimation(Perso& perso, CombatRecord& record, int kind, float turn, float fallback);
  void restartPlayerControls(Perso& player, int slot);
  void dropShootEffects();
  // The weak points, the shoot action and the bosses' head and back
  // references: each points into a scene tree that a later area reuses.
  void dropBossNodes();
  float layerFloor(int layer) const;
  static int classCooldown(CombatRecord const& record);
  Animation const* animationById(CombatRecord const& record, int id) const;
  void startNextSequenceMove(Perso& perso, CombatRecord& record);
  int strikeZone(CombatRecord const& record, Perso const& perso) const;
  void setHiddenBelow(ObjectRef const& ref, bool hidden);
  void updateCellOf(CombatRecord& record, Pose const& own);
  static float animationFrames(CombatRecord const& record);
  // A boss's animation moves on by the boss speed; the frame it left is kept.
  void advanceBossFrame(CharacterAnimator& animator) const {
    animator.previousFrame = animator.frame;
    animator.frame += bossSpeed;
  }
  Animation const* chooseSideStep(Perso& perso, CombatRecord& record);
  void crossIntoPassage(Perso& perso, CombatRecord& record, Pose const& own);
  void crossPassage(Perso& perso, CombatRecord& record, Pose const& own);
  void holdWeapon(Perso& perso, CombatRecord& record);
  void useWeapon(Perso& perso, CombatRecord& record, Pose const& own, Pose const& target, int mode);

  std::array<uint32_t, kRecordCount> poseStep_{};
  uint32_t stepCounter_ = 1;
};

}  // namespace zalvern::game
