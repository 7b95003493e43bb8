#pragma once
// The effect system: the scene effects of the SFX files. It keeps three effect
// sets (0 for the shooting mode, 1 and 2 for the areas of the two scene
// slots); an effect starts as an emission request which, when its timers run
// out, plays the definition's sound and spawns its particles, each owning one
// sprite of a fixed pool that moves, spins, grows, fades and changes colour.
// Decor nodes emit effects with looping sounds near the listener, character
// moves start timed sprite and sound events, cinematic records run effects
// along scene animations, and movers carry effects along routes. Sprites are
// grouped by a node key (an area id) so the renderer draws each shown area's
// sprites with that area's frame. Everything outside the system is reached
// through hooks that the session fills; an empty hook is skipped.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/scene_effects.h"
#include "game/scenario/random_stream.h"
#include "game/scenario/repeated_messages.h"
#include "game/scene/effect_free_slots.h"
#include "game/scene/sprite_model.h"

namespace zalvern::game {

class EffectSystem {
 public:
  using Vec3 = std::array<float, 3>;
  using Matrix = std::array<float, 9>;  // row-major 3 x 3
  using Definition = formats::SceneEffects::EmitterSlot;

  static constexpr int kSpriteCount = 2048;
  static constexpr int kEmissionCount = 100;
  static constexpr int kParticleCount = 1000;
  static constexpr int kNodeEmitterCount = 256;
  static constexpr int kCharacterEventCount = 100;
  static constexpr int kShooterSet = 0;
  static constexpr unsigned kShooterSoundArea = static_cast<unsigned>(-2);
  static constexpr int kMaxReferenceDepth = 8;

  // Caller keys of the random draws.
  enum DrawKey : uint32_t {
    kJitterXKey = 0x46E429,
    kJitterYKey = 0x46E445,
    kJitterZKey = 0x46E461,
    kExtraDrawKey = 0x46DDB6,
    kSpreadKey = 0x46DE4C,
    kAzimuthKey = 0x46DE66,
    kLifetimeKey = 0x46DF5B,
    kAngleKey = 0x46DFCB,
    kPhaseKey = 0x44FA80,
    kEventAngleKey = 0x45B505,
  };

  // The frame of a character found by key: position and rotation.
  struct ParentFrame {
    Vec3 position{};
    Matrix rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  };

  // The moves of a character's control that start its events: the current
  // and previous move, the current move's time now and before its last
  // update, and whether a move group started between two steps entered the
  // current move since the events last looked (its events then start as a
  // new move's).
  struct CharacterMoves {
    formats::CtlRef current;
    formats::CtlRef previous;
    float frame = 0.0f;
    float prevFrame = 0.0f;
    bool groupStarted = false;
  };

  // What a cinematic channel step needs of the animation.
  struct CinematicRequest {
    float frameCount = 0.0f;
    float dt = 0.0f;
    Vec3 delta{};
    // 0: no such node; 1: a root node (its world position); 2: a child node
    // (its rotated world position).
    std::function<int(int id, Vec3& position)> lookup;
  };

  struct Sprite {
    uint8_t used = 0;
    int32_t key = -1;
    SpriteModel const* model = nullptr;
    Vec3 position{};
    uint16_t mode = 0;
    int16_t frame = -1;
    float width = 1.0f;
    float height = 1.0f;
    float angle = 0.0f;
    float transparency = 0.9f;
    std::array<uint32_t, 2> unused{};
    uint32_t colour = 0xFFFFFF;
    int32_t next = -1;
    int32_t previous = -1;
  };

  struct Emission {
    float soundDelay = 0.0f;
    float particleDelay = 0.0f;
    Definition const* definition = nullptr;
    int32_t set = 0;
    Vec3 position{};
    Matrix rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  };

  struct Particle {
    float lifetime = 0.0f;
    float age = 0.0f;
    Vec3 velocity{};
    float acceleration = 0.0f;
    int32_t sprite = -1;
    float fadeRate = 0.0f;
    Vec3 colour{};
    Vec3 colourRates{};
    Vec3 endColour{};  // the ramp stops here
    int32_t next = -1;
    float spinRate = 0.0f;
    float sizeRate = 0.0f;
    int16_t frameCount = 0;
    uint8_t used = 0;
  };

  struct NodeEmitter {
    Definition const* definition = nullptr;
    int32_t node = 0;
    unsigned area = 0;
    uint8_t active = 0;
    float lifetime = 0.0f;  // free when exactly 0
    float period = 0.0f;
    float phase = 0.0f;
    int32_t soundInstance = -1;
  };

  // An event of a move of a control file, named over its voice record.
  struct MoveEvent {
    enum Flag : uint8_t { kFollow = 0x1, kRepeating = 0x2, kRandomAngle = 0x4, kSpin = 0x8, kEndsWithMove = 0x10 };
    float duration = 0.0f;
    float start = 0.0f;
    float end = 0.0f;  // 0: 10000
    float soundTime = 0.0f;
    uint32_t colour = 0;
    uint16_t spriteId = 0;
    uint16_t soundId = 0;
    uint8_t bodyPart = 0;
    uint8_t flags = 0;
    float size = 0.0f;
    static MoveEvent of(formats::CtlFile::Voice const& voice);
  };

  struct CharacterEvent {
    enum State : uint16_t { kSoundDone = 0x1, kSpriteBound = 0x2 };
    uint16_t inUse = 0;  // index + 1
    uint16_t state = 0;
    MoveEvent event;
    float time = 0.0f;
    float frames = 0.0f;
    int32_t sprite = -1;
    uint8_t placed = 0;
    formats::CtlRef move;
    int32_t character = -1;
  };

  struct CinematicChannel {
    uint8_t active = 0;
    float time = 0.0f;
    int32_t effectId = 0;
    float start = 0.0f;
    float end = 0.0f;
    int32_t nodeId = 0;
    bool emits = false;
    Vec3 position{};
  };

  struct CinematicState {
    int32_t recordId = 0;
    CinematicChannel a;
    CinematicChannel b;
  };

  struct Reference {
    int32_t type = 0;
    int32_t index = -1;
    int32_t key = 0;
    bool valid = false;
  };

  struct Mover {
    enum Flag : uint32_t {
      kActive = 0x1,
      kStartReversed = 0x4,
      kReversed = 0x8,
      kPingPong = 0x10,
      kWaiting = 0x20,
      kSmoothed = 0x40,
      kBanks = 0x80,
      kInterpolatedBank = 0x100,
    };
    int32_t id = 0;
    std::string name;
    uint32_t triggerKind = 0;
    int32_t triggerObject = 0;
    int32_t routeId = -1;
    int32_t referenceType = 0;
    int32_t referenceKey = 0;
    int32_t effectId = 0;
    float startDelay = 0.0f;
    float time = 0.0f;
    int32_t loopCount = 0;
    int32_t loopsDone = 0;
    uint32_t flags = 0;
    int32_t route = -1;
    int32_t currentPoint = -1;
    Vec3 position{};
    Reference reference;
  };

  struct Route {
    using Point = formats::SceneEffects::NodeGroup::Point;
    int32_t id = 0;
    std::string name;
    int32_t value = 0;
    std::vector<Point> points;
    std::vector<Reference> references;
    float totalTime = 0.0f;
  };

  struct EffectSet {
    unsigned area = 0;
    bool loaded = false;
    std::shared_ptr<formats::SceneEffects const> effects;
    std::vector<SpriteModel> models;
    std::vector<Mover> movers;
    std::vector<Route> routes;
    bool hasMovers = false;
    bool shootingMode = false;
    Definition defaultSlot;
  };

  // The random source; without one every draw is 0.
  RandomStream* random = nullptr;

  std::function<bool(int key, ParentFrame& frame)> parentFrame;
  std::function<bool(unsigned area, int node, Vec3& position)> nodePosition;
  std::function<bool(Vec3& position, float& fogDistance)> listener;
  std::function<bool(unsigned& area)> currentArea;
  std::function<int(unsigned area, short soundId, bool loop, Vec3 const* position, float minDistance,
                    float maxDistance, unsigned owner)>
      playSound;
  std::function<void(int instance)> stopSound;
  std::function<bool(int character, int part, Vec3& position)> characterPartPosition;
  std::function<formats::CtlRef(int character)> characterMove;

  EffectSystem();
  EffectSystem(EffectSystem const&) = delete;
  EffectSystem& operator=(EffectSystem const&) = delete;

  // The effects of a scene script loaded for an area. nodeKeys: one (key,
  // emits) pair per decor node; bankIds: the value of each row of the
  // script's animation-bank table. False when both scene sets are taken.
  bool loadSceneEffects(unsigned area, std::shared_ptr<formats::SceneEffects const> effects,
                        std::vector<SpriteModel> models, bool skipEmitters,
                        std::vector<std::pair<int32_t, bool>> const& nodeKeys, std::vector<int16_t> const& bankIds);
  void loadShooterEffects(std::shared_ptr<formats::SceneEffects const> effects, std::vector<SpriteModel> models);
  void setSpriteModels(std::vector<SpriteModel> models);
  // A new game has none of the last one's effects: every set, sprite,
  // particle, emission, emitter, event and binding goes. The script data's
  // sprites stay: they are start data.
  void resetForNewGame() { play_ = {}; }
  void unloadArea(unsigned area);
  void clearShooterEffects();

  bool spawnSprite(int effectId, Vec3 const& position, std::optional<Matrix> const& rotation, bool immediate);
  // A weapon's effects: projectile, trail and impact ids.
  bool spawnProjectileSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                             std::optional<Matrix> const& rotation, bool immediate);
  bool spawnTrailSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                        std::optional<Matrix> const& rotation);
  bool spawnImpactSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                         std::optional<Matrix> const& rotation);
  void emitSprite(int set, Definition const& definition, Vec3 const& position, bool immediate,
                  std::optional<Matrix> const& rotation);

  // The sprites bound to a key, from the head of its list.
  std::vector<Sprite const*> spritesOfNode(int key) const;
  // The same without a list: visit(sprite) for each, in that order.
  template <typename Visit>
  void forEachSpriteOfNode(int key, Visit&& visit) const {
    auto const it = play_.spritesByKey_.find(key);
    if (it == play_.spritesByKey_.end()) return;
    for (int i = it->second; i >= 0; i = play_.sprites_[static_cast<std::size_t>(i)].next) {
      visit(play_.sprites_[static_cast<std::size_t>(i)]);
    }
  }

  // One game step: node emitters, movers, then emissions and particles.
  void update(float dt);

  // Character events.
  void updateCharacterSounds(int character, formats::CtlFile const& ctl, CharacterMoves const& control,
                             float animationTime);
  void updateCharacterEvents(float dt, Vec3 const& listener);
  int startCharacterEvent(int character, formats::CtlRef move, MoveEvent const& event, float animationTime,
                          bool withoutSound, bool withoutSprite);

  // Cinematic effects along a scene animation bank; false when the
  // animation's command should end.
  bool updateCinematicSfx(unsigned area, unsigned long long bank, CinematicRequest const& request);

  // Travelling effects.
  void triggerObjectEffects(int objectId);
  void setEffectEnabled(int id, bool enable);

  // 1 or 2 when that scene set is loaded and holds the area, else -1.
  int setOfArea(unsigned area) const;

  EffectSet const& set(int index) const { return play_.sets_[static_cast<std::size_t>(index)]; }
  // The script-data sprites the character events draw with.
  std::vector<SpriteModel> const& spriteModels() const { return spriteModels_; }
  int currentSet() const { return play_.currentSet_; }
  std::vector<Sprite> const& sprites() const { return play_.sprites_; }
  int spriteCount() const { return play_.spriteCount_; }
  std::vector<Emission> const& emissions() const { return play_.emissions_; }
  std::vector<Particle> const& particles() const { return play_.particles_; }
  int particleCount() const { return play_.particleCount_; }
  std::vector<NodeEmitter> const& nodeEmitters() const { return play_.nodeEmitters_; }
  std::vector<CharacterEvent> const& characterEvents() const { return play_.characterEvents_; }
  std::vector<formats::SceneEffects::AnimationRecord> const& cinematicRecords() const {
    return play_.cinematicRecords_;
  }
  int cinematicArea() const { return play_.cinematicArea_; }
  bool hasCinematicBinding(unsigned area, unsigned long long bank) const {
    return play_.cinematicSfx_.count({area, bank}) != 0;
  }
  float lastDt() const { return dt_; }
  // Each problem once, in the order first reported.
  std::vector<std::string> const& warnings() const { return warnings_.entries(); }
  // A problem of the effects met outside the system (the loading of their files).
  void addWarning(std::string const& message) { warnings_.report(message); }
  RepeatedMessages const& repeatedWarnings() const { return warnings_; }

 private:
  struct PairHash {
    std::size_t operator()(std::pair<unsigned, unsigned long long> const& p) const {
      return std::hash<unsigned long long>()(p.second * 31u + p.first);
    }
  };
  // Per mover, the frame it gives its dependants this step.
  struct FrameCache {
    uint32_t resolvedIn = 0;  // the resolution pass that last resolved the mover
    bool valid = false;
    Vec3 origin{};
    Matrix rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  };

  int draw(uint32_t key);
  float unitDraw(uint32_t key) { return static_cast<float>(draw(key)) * (1.0f / 32767.0f); }
  Definition const* findDefinition(int set, int id) const;
  static SpriteModel const* findModel(std::vector<SpriteModel> const& models, int16_t id);
  void emptySet(int set);
  void setUpSet(int set, unsigned area, std::shared_ptr<formats::SceneEffects const> effects,
                std::vector<SpriteModel> models);
  void freeEmissionsOf(int set);

  // Sprites and particles.
  int takeSprite();
  void freeSprite(int index);
  void bindSprite(int index, int32_t key);
  void unbindSprite(int index);
  void releaseParticles();
  void spawnParticles(Emission const& emission);
  void updateEmissions(float dt);
  void updateParticles(float dt);

  // Node emitters and cinematic bindings.
  // False when the records ran out.
  bool startNodeEmitters(int set, std::vector<std::pair<int32_t, bool>> const& nodeKeys);
  void updateNodeEmitters(float dt);
  void bindCinematics(unsigned area, formats::SceneEffects const& effects, std::vector<int16_t> const& bankIds);
  bool channelPosition(CinematicChannel& channel, Vec3 const* offset, CinematicRequest const& request);
  bool loadChannel(CinematicState& state, int index);
  bool emitCinematic(int effectId, Vec3 const& position, bool immediate);
  Vec3 towardListener(Vec3 q) const;

  // Movers.
  void buildMovers(int set);
  void startMover(int set, int index, int depth);
  void resolveMover(int set, int index, int depth);
  Reference resolve(int set, int32_t type, int32_t key) const;
  Vec3 pointPosition(int set, Mover const* mover, Route const& route, int point, int depth);
  // A point's own coordinates placed by its reference alone.
  Vec3 ownPosition(int set, Route const& route, int point, int depth) {
    return pointPosition(set, nullptr, route, point, depth);
  }
  bool frameOf(int set, Reference const& reference, int depth, Vec3& origin, Matrix& rotation);
  void placeMover(int set, int index);
  Vec3 travelDirection(int set, int index, int depth);
  float bankAngle(int set, int index, int depth);
  float pointBank(int set, int index, int point, int depth);
  bool routeClosed(Route const& route) const;
  void updateMovers(float dt);

  // What the effects hold for one game: the effect sets, the sprite and
  // particle pools, the emissions, the node emitters, the character events,
  // the cinematic bindings, the listener and the movers' frames. Put back
  // whole by resetForNewGame.
  struct Play {
    std::array<EffectSet, 3> sets_ = shooterSetFirst();
    int currentSet_ = 1;
    std::vector<Sprite> sprites_ = std::vector<Sprite>(kSpriteCount);
    EffectFreeSlots freeSprites_{kSpriteCount};
    int spriteCount_ = 0;
    std::vector<Emission> emissions_ = std::vector<Emission>(kEmissionCount);
    std::vector<NodeEmitter> nodeEmitters_ = std::vector<NodeEmitter>(kNodeEmitterCount);
    std::vector<CharacterEvent> characterEvents_ = std::vector<CharacterEvent>(kCharacterEventCount);
    std::unordered_map<std::pair<unsigned, unsigned long long>, CinematicState, PairHash> cinematicSfx_;
    std::vector<formats::SceneEffects::AnimationRecord> cinematicRecords_;
    int cinematicArea_ = -1;
    std::vector<Particle> particles_ = std::vector<Particle>(kParticleCount);
    EffectFreeSlots freeParticles_{kParticleCount};
    int firstParticle_ = -1;
    int lastParticle_ = -1;
    int particleCount_ = 0;
    std::unordered_map<int32_t, int32_t> spritesByKey_;
    Vec3 listenerPosition_{};
    std::array<std::vector<FrameCache>, 3> frameCache_;

    // Set 0 is the shooting mode's.
    static std::array<EffectSet, 3> shooterSetFirst() {
      std::array<EffectSet, 3> sets{};
      sets[kShooterSet].shootingMode = true;
      return sets;
    }
  };
  Play play_;
  // Kept from game to game: the script data's sprites, the step's dt, the
  // warnings, and the count of frame resolutions (the frames' stamps).
  std::vector<SpriteModel> spriteModels_;
  float dt_ = 0.0f;
  RepeatedMessages warnings_;
  uint32_t resolvePass_ = 0;
};

}  // namespace zalvern::game
