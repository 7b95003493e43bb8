#pragma once
// PasserSystem: the crowds and the traffic of the outdoor areas. It loads an
// area's crowd animations and trajectory graph through the scene graph's
// PathHooks, loads the skins of the passers and vehicles, and spawns them
// along the paths into fixed pools (240 traffic objects shared by 200 passer
// records and 40 vehicle slots). The passers, the objects and the combat
// records point into the loaded animation file; the file is held in shared
// ownership, and every holder keeps the file it points into alive. Each game
// step moves every object along its path (a lead point runs ahead on the
// path, the body follows it), plays the passers' spots and places their
// shadows; the draw lists hand the objects to the renderer.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/ani_file.h"
#include "formats/anim_bank.h"
#include "formats/game_files.h"
#include "formats/opt_graph.h"
#include "formats/scene_records.h"
#include "formats/three_do_model.h"
#include "game/characters/collision_entries.h"
#include "game/scenario/random_stream.h"
#include "game/scenario/repeated_messages.h"
#include "game/scene/scene_load_hooks.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_sources.h"
#include "game/traffic/traffic_camera_host.h"

namespace zalvern::game {

// What the crowds and traffic hold for one game besides the loaded area's
// lists: the player's lane and slider call, the touches, the slider in use
// (currentSlot, the pending value), the slot timer and the call's points, the
// slider's error, the dialogue speaker noted, the passer picked and the
// counter of the link and spot choices. Put back whole by
// PasserSystem::resetForNewGame.
struct PasserSystemPlay {
  uint8_t playerOnLane = 0;
  int32_t sliderCallObject = -1;
  std::array<float, 3> exitPosition{};
  int32_t touchedPasser = -1;
  float touchedPasserTimer = 0.0f;
  int32_t touchingSlot = -1;
  float touchingTimer = 0.0f;
  int32_t currentSlot = -1;
  float slotTimer = 0.0f;
  std::array<float, 3> callPoint{};
  std::array<float, 3> callQuery{};
  std::string sliderError;
  // The character slot of kind 1 noted by the last area load with passer
  // paths: the speaker of dialogue lines spoken by no one. -1 none.
  int32_t dialogueSlot = -1;
  int32_t pickedPasser = -1;
  // Advanced by each link and spot choice: a new game's crowds take the
  // routes a fresh session's take, whatever the last game's walked.
  uint32_t selectionCounter = 0x31415927u;
};

class PasserSystem : public PathHooks, public PasserSystemPlay {
 public:
  using Vec3 = std::array<float, 3>;
  using Mat3 = std::array<float, 9>;  // row-major

  static constexpr int kObjectCount = 240;
  static constexpr int kPasserCount = 200;
  static constexpr int kSlotCount = 40;
  static constexpr int kPlayerSliderSlot = 40;
  static constexpr int kBodyIdBase = 0x10000;
  // Camera target ids of the vehicles: this base plus the slot.
  static constexpr int kSliderTargetBase = 0x40000000;
  static constexpr uint32_t kNoPath = 0xFFFFFFFFu;
  static constexpr uint32_t kWalkKind = 9;
  static constexpr uint32_t kStandKind = 11;
  static constexpr uint32_t kSpotEnterKind = 14;
  static constexpr uint32_t kSpotLeaveKind = 16;
  // The number of list nodes: a walk through a chain stops after them.
  static constexpr int kNodeCount = kObjectCount;

  // Object flags.
  static constexpr uint32_t kBlocked = 0x1;
  static constexpr uint32_t kInUse = 0x2;
  static constexpr uint32_t kStoppedForPlayer = 0x4;
  static constexpr uint32_t kPlaced = 0x8;
  static constexpr uint32_t kOnLink = 0x10;
  static constexpr uint32_t kSideStepping = 0x20;
  static constexpr uint32_t kAtSpot = 0x80;
  static constexpr uint32_t kStanding = 0x100;
  static constexpr uint32_t kPlayerSliderFlag = 0x200;
  static constexpr uint32_t kStopRequested = 0x400;

  // Keys of the random draws.
  static constexpr int kVariantKey = 0x43460F;
  static constexpr int kSpeedFactorKey = 0x4537A6;
  static constexpr int kPasserClassKey = 0x453F40;
  static constexpr int kVehicleKindKey = 0x4546E9;

  struct Skin;

  // One traffic object: a passer or a vehicle.
  struct TrafficObject {
    Vec3 lead{};
    Vec3 from{};
    Vec3 direction{};
    Vec3 body{};
    float remaining = 0.0f;
    float baseSpeed = 0.0f;
    float speed = 0.0f;
    float radius = 0.0f;
    int32_t node = 0;
    int32_t ahead = -1;
    int32_t path = -1;
    int32_t link = -1;
    Vec3 drawPosition{};
    formats::AnimBank const* animBank = nullptr;
    float animTime = 0.0f;
    Mat3 rotation = SceneNodeTree::kIdentity;
    int32_t spotState = -1;
    int32_t spot = -1;
    uint32_t flags = 0;
    int32_t bodyIndex = -1;
    int32_t target = 0;
    Skin const* skin = nullptr;
    int32_t lod = 0;
    int32_t kind = 0;  // 1 passer, 2 vehicle
    int32_t record = -1;
    int32_t serial = 0;
    int32_t area = -1;
    uint8_t drawn = 0;
    uint8_t fullDetail = 0;
  };

  struct Passer {
    char const* name = nullptr;
    int32_t object = -1;
    formats::AniAnimation const* animation = nullptr;
    float frame = 1.0f;
    float frameCount = 0.0f;
    int32_t passerClass = 0;
    float rootY = 0.0f;
    float heightOffset = 0.0f;
    std::array<float, 2> sideStep{};
    float sideStepLeft = 0.0f;
    float speedFactor = 1.0f;
    Vec3 shadowPosition{};
    Mat3 shadowRotation{};
    Vec3 groundNormal{};
    uint8_t noShadow = 0;
    uint8_t hasShadow = 0;
  };

  struct LodLevel {
    int32_t node = -1;
    float distance = 0.0f;
  };

  // One model with its levels of detail.
  struct Skin {
    std::string name;
    std::shared_ptr<formats::ThreeDoModel const> model;
    int32_t quota = 1;
    std::array<float, 4> radius{};
    int32_t lodCount = 0;
    std::shared_ptr<SceneNodeTree> tree;
    std::array<int32_t, 4> lodRoot{-1, -1, -1, -1};
    std::vector<LodLevel> lods;
    int32_t leftFoot = -1;
    int32_t rightFoot = -1;
  };

  struct Slot {
    int32_t object = -1;
    int32_t soundInstance = -1;
    int32_t called = 0;
    int32_t mode = 0;
    float maxSpeed = 0.0f;
  };

  struct ListNode {
    int32_t object = -1;
    int32_t next = -1;
  };

  struct PlayerSlider {
    Slot slot;
    TrafficObject object;
    Skin skin;
    uint8_t present = 0;
  };

  // The runtime state of one spot: the passer playing it walks to its
  // position, plays the enter animation, repeats the main one and leaves.
  struct SpotState {
    uint8_t active = 0;
    Vec3 position{};
    formats::AniAnimation const* animation = nullptr;  // null: the state is free
    formats::AniAnimation const* enterAnimation = nullptr;
    formats::AniAnimation const* leaveAnimation = nullptr;
    int32_t phase = 0;  // 0 walking there, 1 enter, 2 main, 3 leave
    int32_t spot = -1;
    int32_t animationId = 0;
    float angle = 0.0f;
    int32_t waitCount = 0;
  };

  // One traffic object for the renderer.
  struct DrawInstance {
    Skin const* skin = nullptr;
    int32_t rootNode = -1;
    bool switchLevels = false;
    Vec3 position{};
    float const* rotation = nullptr;
    formats::AnimBank const* animBank = nullptr;
    float animTime = 0.0f;
    int32_t index = 0;  // the object index, 240 for the player's own slider
  };

  // One passer shadow.
  struct ShadowInstance {
    Vec3 position{};
    Mat3 rotation{};
    int32_t passer = -1;
  };

  PasserSystem(GameFiles const& files, PersoModelSource& models, CollisionEntries& bodies);

  // PathHooks. The scene slot argument of loadPaths is not used.
  void loadAnimations(std::string const& name) override;
  void loadPaths(std::string const& name, int slot, formats::Area const& area) override;
  void clear() override;

  // Reads "ANIMS/" + name; false (and a message in `errors`) on failure.
  bool loadAnimationFile(std::string const& name);
  // The area load from the trajectory file at `path` ("TRAJECTOIRES/" + name).
  bool loadPersoControlBanks(std::string const& path, unsigned slot, formats::Area const& area);

  // The class with that id of the loaded animation file. The pointer also
  // holds the file: it stays valid after another file is loaded.
  std::shared_ptr<formats::AniClass const> findCharacterAnimation(int classId);
  // One animation of that kind, drawn with the variant key; null without.
  formats::AniAnimation const* pickAnimationVariant(formats::AniClass const* cls, int kind);

  // The traffic step: passers, the picked passer, the vehicle slots.
  void updateTraffic(float stepDt);

  // The draw lists, in increasing serial. Each fills `out` (cleared first,
  // its capacity kept).
  void freeTrafficInstances(std::vector<DrawInstance>& out) const;
  void areaTrafficInstances(int area, bool otherAreas, std::function<bool(int area)> const& isHidden,
                            std::vector<DrawInstance>& out) const;
  void passerInstances(std::vector<ShadowInstance>& out) const;

  // Loads "shadows.3DO" once; a failed load is tried again at the next call.
  // A model whose texture file does not read or decode is not taken: no
  // shadow is drawn rather than an untextured square.
  void loadShadowModel();
  // Why the model's texture file cannot be had (its path named), or nothing
  // when it has none to read or it decodes.
  std::optional<std::string> textureFault(formats::ThreeDoModel const& model) const;
  // The MDACTION fallback: the player starts an interaction with a passer
  // playing its spot in front of the player.
  bool actOnNearbyPasser(Perso& player);

  // The path engine shared by passers and vehicles.
  void advanceOnPath(TrafficObject& o);
  int changeSegment(TrafficObject& o, int oldPath, uint32_t newFlags, int oldTarget);
  bool moveJunctionLocks(int link, int from, int to);
  bool checkAheadOnPath(TrafficObject& o, Vec3 const& point, int path, int start);
  int regulateLeadSpeed(TrafficObject& o, Vec3 const& toLead, float distance, float const bands[2]);
  void pushToList(int& head, int node);
  void removeFromList(int& head, int node);
  void syncBody(TrafficObject& o);
  void updateSlot(int slot);
  void moveSlider(int slot);

  // The passer step and its parts.
  void stepPasser(int index);
  void walkPasser(Passer& p);
  void spotPasser(Passer& p);
  bool advanceSpotAnimation(Passer& p, TrafficObject& o, Vec3& delta);
  void advanceSpotState(Passer& p, SpotState& s);
  void updateShadow(Passer& p, TrafficObject& o);
  void placeShadow(Passer& p, Skin const& skin, int rootNode);

  // The vehicle slot the player uses or called, and its object; null when
  // there is none.
  Slot* currentSlotRecord();
  TrafficObject* currentSlider();
  int currentMode();
  void setCurrentMode(int mode);
  void setPlayerSliderFlag(bool on);
  void toggleFullDetail();
  TrafficObject* bindCurrentSliderToArea(int area);
  // Unless the camera already follows a slider: follow this slot's.
  void followSlotWithCamera(int slot);

  // The player and the sliders: calling one to a point, boarding and
  // leaving it (false with the reason in `sliderError`), the door places.
  bool callSlider(Vec3 const& point);
  void sendSlotToPath(int slot, int path, int pointIndex);
  bool enterSlider();
  bool exitSlider(Perso& player);
  bool ExecuteMdActionCommand(Perso& player);
  void AttachCameraToObject(Perso& player);
  TrafficObject* bindSliderAnimation(bool exit, float time);
  // The shape of a vehicle's collision body; false when the id has none.
  bool collisionBody(int id, CollisionEntries::Body& out);
  // The player's own slider between areas.
  int restorePlayerSlider(int slot, int object);
  void keepCurrentAsPlayerSlider();
  // Forgets the player's own slider with its collision body (a new game
  // starts without the last one's slider; one set down where no vehicles
  // run is gone).
  void dropPlayerSlider();
  // The door tracks, read on first use; null when they failed.
  formats::AnimBank const* loadExitTrack();
  formats::AnimBank const* loadEntryTrack();

  // The host and the camera request record in use (the defaults while the
  // session gave none).
  TrafficCameraHost& activeHost() { return host != nullptr ? *host : defaultHost; }
  CameraRequest& activeCameraRequest() { return cameraRequest != nullptr ? *cameraRequest : defaultCameraRequest; }

  int random(int key);
  int allocateObject();
  void reportError(std::string const& message);

  // The loaded animation file (null when none).
  std::shared_ptr<formats::AniFile const> const& animationFile() const { return animations; }

  // A new game starts without the last one's crowds and traffic: the slider
  // the player used or called is forgotten first (it does not come back as
  // the player's own), the player's own slider goes with its body, the
  // loaded area's passers and traffic go (clear), and PasserSystemPlay is a
  // fresh session's.
  void resetForNewGame();

  // Members, in the order of the data model. Kept from game to game: the
  // density and the shadows, which the settings set; the random source, as
  // the random stream is kept; the parts, hooks and files it is wired to;
  // the animation files and the door tracks, read once; the counters,
  // serials and names handed out, which never repeat; the errors. The
  // loaded area's passers, traffic, graph and skins, and the player's own
  // slider, are emptied by resetForNewGame's own calls.
  int32_t density = 3;
  std::function<int(int key)> randomOverride;
  RandomStream* randomStream = nullptr;
  MiscMeshSource* miscMeshes = nullptr;
  std::function<bool(float x, float y, float z, std::array<float, 3>& normal, float& distance)> queryGround;
  uint8_t shadowsEnabled = 1;
  TrafficCameraHost* host = nullptr;
  CameraRequest* cameraRequest = nullptr;
  std::function<void(int zone)> addPlayerZoneToScene;
  std::function<void(int zone)> addZoneToScene;
  std::function<void()> loadEngineSound;
  std::function<void(TrafficObject&, Slot const&, int slot)> updateEngineSound;
  std::function<void(int instance)> stopSound;
  std::function<void(formats::AniAnimation const*, float fromFrame, float toFrame, std::array<float, 3> const& position)>
      playAnimationSounds;
  std::function<int(int key)> characterSlotForKey;
  std::function<void(int routineId)> trace;
  uint64_t listErrors = 0;
  GameFiles const* files = nullptr;
  PersoModelSource* models = nullptr;
  CollisionEntries* bodies = nullptr;
  // The file the next area load uses, and the file the current passers point
  // into (kept until they are cleared).
  std::shared_ptr<formats::AniFile const> animations;
  std::shared_ptr<formats::AniFile const> passerAnimations;
  std::optional<formats::OptGraph> graph;
  std::vector<int> pathHeads;
  std::vector<int> pointHeads;
  std::vector<int> linkHeads;
  std::vector<int> junctionCounts;
  std::vector<int> spotFree;
  float dt = 0.0f;
  std::vector<TrafficObject> objects;
  std::vector<ListNode> nodes;
  std::vector<Passer> passers;
  std::array<Slot, kSlotCount> slots{};
  std::vector<SpotState> spotStates;
  PlayerSlider playerSlider;
  CameraRequest defaultCameraRequest;
  TrafficCameraHost defaultHost;
  std::optional<formats::AnimBank> exitTrack;
  bool exitTrackLoaded = false;
  std::optional<formats::AnimBank> entryTrack;
  bool entryTrackLoaded = false;
  uint8_t trafficActive = 0;
  std::vector<Skin> passerSkins1;
  std::vector<Skin> passerSkins2;
  std::vector<Skin> sliderSkins;
  std::vector<Skin> motoSkins;
  SceneNodeTree* shadowTree = nullptr;
  std::shared_ptr<SceneNodeTree> shadowModel;
  int32_t shadowRoot = -1;
  int32_t serialCounter = 0;
  std::array<uint32_t, 2> nameCounters{};
  RepeatedMessages errors;

 private:
  void traceAt(int routineId) const {
    if (trace) trace(routineId);
  }
  void resetObjects();
  void loadPasserClasses(formats::Area const& area);
  void orientPassers();
  void initializeTrafficScene(uint32_t sliderMask, uint32_t motoMask);
  std::vector<Skin> loadSkins(std::vector<std::string> const& names, unsigned mask, int firstLod,
                              float const* distances, unsigned nodeFlags);
  void spawnAlongPaths(uint32_t count, uint32_t first, float spacingSteps, int (PasserSystem::*spawn)(int), int kind);
  int spawnPasser(int k);
  int spawnSlider(int k);
  void clearPassers();
  void clearTraffic();
  void resetSlots();
  void releaseObject(int object);
  void startAnimation(Passer& p, TrafficObject& o, formats::AniAnimation const* animation);
  // Moves the passer's animation on by one step; false when it wrapped.
  bool advanceFrames(Passer& p, TrafficObject& o, Vec3& delta);
  formats::AniClass const* passerClassOf(Passer const& p) const;
  void chooseSpot(Passer& p, TrafficObject& o);
  void releasePickedPasser();
  bool blocksAsAhead(int node) const;
  // Whether `link` names a link that joins a path with points: the way on
  // from a path's end. The graph check lets a path have no link, a link join
  // no path and a path have no points.
  bool linkJoinsPath(int link) const;
  void testAhead(TrafficObject& o, Vec3 const& point, int node, uint32_t& flags);
  bool checkAheadOnPath(TrafficObject& o, Vec3 const& point, int path, int start, uint32_t& flags);
  void lockJunction(int group, int change);
  void sendCamera(int mode, int target, int secondTarget, float blend, bool flag = true);
  void cameraBackToPlayer(float blend, bool flag = true);
  int sliderTargetId() const;
  void placeAtDoor(Perso& player, TrafficObject const& o, Vec3 const& offset);
  void leaveLists(TrafficObject& o);
  bool drawable(TrafficObject const& o) const;
  DrawInstance drawInstance(TrafficObject const& o, int index) const;

  // The player as the host gave it for the slot being updated.
  Perso* slotPlayer_ = nullptr;
};

}  // namespace zalvern::game
