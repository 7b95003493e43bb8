#pragma once
// The game camera: requests name a mode with the characters, objects or scene
// places to look at, and each step the camera turns them into a view (eye,
// target, roll and field of view). Four rigs hold camera states: two take
// turns as the current camera, one holds the blended view while the camera
// travels from one to the other, and one keeps the view of an interrupted
// travel. The camera reads the world only through CameraHost and never fails
// a call: what it cannot do is counted under its message text.

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/camera_record.h"
#include "game/scenario/repeated_messages.h"
#include "math/rotation.h"

namespace zalvern::game {

using math::Vec3;

// A camera state: a camera record of the game data or a mode preset.
struct CameraEntity {
  int32_t id = -1;
  Vec3 eye{};     // a world position when eyeKind is -1, else an offset from the binding
  Vec3 target{};  // the same for the target
  float roll = 0.0f;         // degrees
  float fieldOfView = 0.0f;  // degrees
  int16_t mode = 0;
  int16_t eyeKind = -1;
  int16_t targetKind = -1;
  int16_t targetSmoothing = 0;  // ticks
  int16_t eyeSmoothing = 0;
  int16_t angleSmoothing = 0;

  static CameraEntity fromRecord(formats::CameraRecord const& record);
};

// What callers fill to change the camera.
struct CameraRequest {
  CameraEntity const* entity = nullptr;
  int16_t mode = 0;
  int32_t targetSlot = -1;
  int32_t eyeSlot = -1;
  int32_t targetSlot2 = -1;
  int32_t eyeSlot2 = -1;
  float travelTime = 0.0f;
  int32_t travelKind = -1;
  int32_t freezePrevious = 0;
  int32_t eventId = -1;
  int32_t sceneEntry = -1;

  // The record as it stands between requests: nothing asked, no mode.
  static CameraRequest cleared() {
    CameraRequest r;
    r.mode = -1;
    return r;
  }
};

// The view of the scene script's own camera.
struct SceneScriptCamera {
  Vec3 eye{};
  Vec3 target{};
  float roll = 0.0f;
  float fieldOfView = 0.0f;
};

// Where a character stands, as the camera sees it.
struct PersoPose {
  bool present = false;
  Vec3 position{};
  Vec3 angles{};
  float height = 0.0f;   // the model's foot offset
  float heading = 0.0f;  // the second angle
  int32_t controlMode = 0;
  bool hasRoot = false;
  Vec3 rootPosition{};
  Vec3 lookAngles{};
};

// Two nodes of a character's model and its heading in degrees.
struct AimPoints {
  bool present = false;
  Vec3 first{};
  Vec3 second{};
  float heading = 0.0f;
};

// How the camera reads the world. Every answer defaults to "nothing there".
class CameraHost {
 public:
  virtual ~CameraHost() = default;
  virtual bool sceneScriptCamera(SceneScriptCamera& /*out*/, double /*dt*/) { return false; }
  virtual PersoPose persoPose(int /*characterSlot*/) { return {}; }
  virtual PersoPose playerPose() { return {}; }
  virtual AimPoints persoAimPoints(int /*characterSlot*/) { return {}; }
  virtual bool objectPose(int /*objectSlot*/, Vec3& /*position*/, Vec3& /*angles*/) { return false; }
  virtual int playerSlot() { return -1; }
  virtual bool isSlotShown(int /*sceneEntry*/) { return false; }
  // The distance down to the floor under the point; height comes in holding
  // the previous value.
  virtual bool groundHeight(Vec3 const& /*position*/, float& /*height*/, bool& /*water*/) { return false; }
  virtual bool raycast(Vec3 const& /*from*/, Vec3 const& /*to*/, Vec3& /*hitPoint*/, bool& /*water*/) {
    return false;
  }
  virtual void cameraCut() {}
  virtual void cameraMoveFinished(int /*eventId*/) {}
  virtual void setPlayerUnderwater(bool /*underwater*/) {}
  virtual bool trafficObjectPosition(int /*id*/, Vec3& /*position*/) { return false; }
  virtual bool trafficObjectDirection(int /*id*/, Vec3& /*direction*/) { return false; }
  virtual bool addressPose(int /*id*/, Vec3& /*position*/, int16_t& /*angle*/) { return false; }
  virtual bool isDuelActive() { return false; }
  virtual bool duelCameraPoints(Vec3& /*eye*/, Vec3& /*target*/) { return false; }
};

// Bits of CameraRig::flags.
namespace camera_flags {
inline constexpr uint32_t kFresh = 0x1;            // a state was just applied: no smoothing once
inline constexpr uint32_t kSuspended = 0x2;        // not updated while not fresh
inline constexpr uint32_t kGroundTracking = 0x4;   // obstacle handling and ground tracking
inline constexpr uint32_t kShortening = 0x8;       // follow that shortens towards obstacles
inline constexpr uint32_t kGroundDrop = 0x10;      // reacts to a ground that drops away
inline constexpr uint32_t kTargetMoved = 0x20;
inline constexpr uint32_t kEyeMoved = 0x40;
inline constexpr uint32_t kNoSmoothing = 0x80;
inline constexpr uint32_t kMinimumY = 0x100;
inline constexpr uint32_t kEyeDamping = 0x200;
inline constexpr uint32_t kTargetDamping = 0x400;
inline constexpr uint32_t kWaterTest = 0x800;
inline constexpr uint32_t kWaterStops = 0x1000;
inline constexpr uint32_t kCut = 0x2000;
inline constexpr uint32_t kBlending = 0x4000;      // also enables the underwater sway
inline constexpr uint32_t kDistanceFallback = 0x8000;
}  // namespace camera_flags

// The obstacle handling and follow values of a rig, cleared together when a
// mode is set up.
struct CameraFollow {
  int32_t obstacleState = 0;  // 0 free, 1 blocked, 2 recovering
  Vec3 obstaclePoint{};
  Vec3 closeEyeOffset{};
  Vec3 closeTargetOffset{};
  Vec3 savedEyeOffset{};
  Vec3 savedTargetOffset{};
  Vec3 eyeAngleDelta{};
  float angleThreshold = 0.0f;
  int32_t blendSmoothing = 0;
  int32_t savedEyeSmoothing = 0;
  int32_t savedTargetSmoothing = 0;
  float reachFactor = 0.0f;
  float farRatio = 0.0f;
  float nearRatio = 0.0f;
  float eyeHeightOffset = 0.0f;
  float targetHeightOffset = 0.0f;
  float distanceSmoothing = 0.0f;
  float heightSmoothing = 0.0f;
  float followDistance = 0.0f;
  float floorHeight = 0.0f;
  float characterHeight = 0.0f;
  float groundY = 0.0f;
  float previousGroundY = 0.0f;
  float minimumY = 0.0f;
  int32_t dropping = 0;
};

// One of the camera's four camera states.
struct CameraRig {
  int32_t number = 0;
  int32_t entityId = -1;
  int32_t mode = -1;
  int32_t sceneEntry = 0;
  Vec3 eye{};
  Vec3 target{};
  float roll = 0.0f;
  float fieldOfView = 0.0f;
  Vec3 workEye{};
  Vec3 workTarget{};
  Vec3 eyeAngles{};
  int32_t targetKind = -1;
  int32_t targetSlot = -1;
  int32_t targetSlot2 = -1;
  Vec3 targetBoundPosition{};
  Vec3 targetBoundAngles{};
  Vec3 targetOffset{};
  int32_t targetSmoothing = 0;
  int32_t eyeKind = -1;
  int32_t eyeSlot = -1;
  int32_t eyeSlot2 = -1;
  Vec3 eyeBoundPosition{};
  Vec3 eyeBoundAngles{};
  Vec3 eyeOffset{};
  int32_t eyeSmoothing = 0;
  int32_t angleSmoothing = 0;
  float shakeDuration = 0.0f;
  float shakeElapsed = 0.0f;
  float shakeAmplitude = 0.0f;
  CameraFollow follow;
  uint32_t flags = 0;
};

// The travel from the previous camera to the current one.
struct CameraTravel {
  int32_t active = 0;
  int32_t freezePrevious = 0;
  float time = 0.0f;
  float elapsed = 0.0f;
  float progress = 0.0f;
  float step = 0.0f;  // the progress added in the last update
  // The eye distance of the travel the current one interrupted, then the
  // one kinds 2 and 4 cover.
  float lastDistance = 0.0f;
  int32_t kind = -1;
  int32_t eventId = -1;
  // The progress step of the interrupted travel: kinds 2 and 4 carry on at
  // its speed (lastDistance x interruptedStep per tick).
  float interruptedStep = 0.0f;
  float switchTime = 0.0f;
  float firstConstant = 0.0f;
  float firstLinear = 0.0f;
  float firstSquare = 0.0f;
  float secondConstant = 0.0f;
  float secondLinear = 0.0f;
  float secondSquare = 0.0f;
};

// The camera of one game: its four rigs, the travel between them, the view
// and the water state. Put back whole by Camera::resetForNewGame.
struct CameraPlay {
  static constexpr int kRigCount = 4;
  struct View {
    Vec3 eye{};
    Vec3 target{};
    float roll = 0.0f;
    float fieldOfView = 0.0f;
  };
  std::array<CameraRig, kRigCount> rigs_ = numbered();
  int currentRig_ = 0;
  int previousRig_ = -1;
  CameraTravel travel_;
  View view_;
  float waterLevel_ = 0.0f;
  float swayPhase_ = 0.0f;
  float previousSwayPhase_ = 0.0f;
  int32_t underwater_ = 0;

  // Rigs 1 to 4, each on scene entry 0.
  static std::array<CameraRig, kRigCount> numbered() {
    std::array<CameraRig, kRigCount> rigs{};
    for (int i = 0; i < kRigCount; ++i) rigs[static_cast<std::size_t>(i)].number = i + 1;
    return rigs;
  }
};

class Camera : private CameraPlay {
 public:
  static constexpr int kModeCount = 22;
  using CameraPlay::kRigCount;
  using CameraPlay::View;
  // Kinds 2 and 4 derive their time from the speed they take over; they
  // never run longer than this.
  static constexpr float kLongestDerivedTravel = 300.0f;



  explicit Camera(CameraHost& host);
  Camera(Camera const&) = delete;
  Camera& operator=(Camera const&) = delete;

  // The preset of a mode 0 to 21.
  static CameraEntity const& preset(int mode);

  void reset();
  // A new game's camera is a fresh session's: its rigs, travel, view and
  // water state, with no scene entry of the last game kept shown.
  void resetForNewGame();
  void SetCameraMode(CameraRequest const& request);
  void update(float dt);
  void advanceSwayPhase(float dt);
  View const& view() const { return view_; }

  // The current rig's mode, eye binding and target offset.
  int currentMode() const { return rigs_[currentRig_].mode; }
  int currentEyeKind() const { return rigs_[currentRig_].eyeKind; }
  std::array<float, 3> targetOffset() const { return rigs_[currentRig_].targetOffset; }
  void setTargetOffset(std::array<float, 3> const& offset) { rigs_[currentRig_].targetOffset = offset; }
  // Sets (on) or clears the bits in the current rig's flags.
  void setFlags(uint32_t bits, bool on);
  // Starts a shake of the current rig; its elapsed time is left as it is.
  void setShake(float shakeDuration, float shakeAmplitude);

  bool isUnderwater() const { return underwater_ != 0; }
  void reportMessage(std::string_view text) { messageCounts_.report(text); }
  RepeatedMessages const& messageCounts() const { return messageCounts_; }

  CameraRig& rig(int index) { return rigs_[index]; }
  CameraRig const& rig(int index) const { return rigs_[index]; }
  int currentRig() const { return currentRig_; }
  int previousRig() const { return previousRig_; }
  CameraTravel const& travel() const { return travel_; }
  double dt() const { return dt_; }
  float waterLevel() const { return waterLevel_; }
  float swayPhase() const { return swayPhase_; }
  float previousSwayPhase() const { return previousSwayPhase_; }

 private:
  // Setting a mode.
  bool ignores(CameraRequest const& request, int mode, PersoPose const& player) const;
  void startTravel(CameraRequest const& request, PersoPose const& player, float runningDistance);
  void skipTravel(int eventId);
  void clearTravel();
  void applyEntity(CameraRig& rig, CameraEntity const& entity);
  void setUpMode(CameraRig& rig, PersoPose const& player);
  void setUpThirdPerson(CameraRig& rig, PersoPose const& player);
  void setUpShoulder(CameraRig& rig, PersoPose const& player);
  void setUpAim(CameraRig& rig);
  void setUpFallAndWater(CameraRig& rig, int fromMode, int controlMode);

  // The step.
  void updateRig(CameraRig& rig);
  void setUpSpeedCurve();
  float speedCurve(float t) const;
  void endTravel();
  void blendTravel();
  void waterTest(CameraRig const& rig);
  void cutTest(CameraRig& rig);
  void showRig(CameraRig const& rig);
  void subjectFallback();

  // Following the bindings.
  bool bind(CameraRig& rig, bool eyeSide);
  bool followTarget(CameraRig& rig);
  bool followEye(CameraRig& rig);
  void shortenToObstacles(CameraRig& rig);
  void blendAtObstacles(CameraRig& rig);
  void reactToGroundDrop(CameraRig& rig);
  float divisor(CameraRig const& rig, int32_t smoothing) const;

  // Kept from game to game: the host, wired once, the step's dt and the
  // messages.
  CameraHost& host_;
  double dt_ = 1.0;
  RepeatedMessages messageCounts_;
};

}  // namespace zalvern::game
