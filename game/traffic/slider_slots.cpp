// The slider the player uses: the current slot and its object (a traffic
// slot or the player's own slider), the camera requests that follow it, the
// door placements of the player, boarding and leaving, the door tracks, the
// collision shapes of the vehicles, and the player's own slider kept across
// areas.

#include <cmath>

#include "game/characters/perso.h"
#include "game/characters/perso_move_groups.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

// Vertical gap between the slider's body centre and the height the doors work at. placeAtDoor and
// bindSliderAnimation must use the same value, or the player and the drawn slider stop lining up.
constexpr float kDoorHeight = 33.149605f;
constexpr int kEntryGroup = 0x3C;
constexpr int kExitGroup = 0x3D;
constexpr int kPlayerSliderBodyId = 0x100F0;

// A bank with no moving track gives the zero vector, so an offset built from it simply keeps the
// other operand.
PasserSystem::Vec3 firstKey(formats::AnimBank const* bank) {
  formats::AnimBank::Track const* track = firstMovingTrack(bank);
  return track != nullptr ? track->translations.front() : PasserSystem::Vec3{};
}

// The first key of the start move of the player's move group, or null when
// the player has no such group.
std::optional<PasserSystem::Vec3> startMoveKey(Perso const& player, int groupId) {
  // No graph or no group gives null, while a group whose start move or bank index is out of range
  // gives a zero key. Callers start the move group in the second case but not in the first.
  if (!player.ctlFile) return std::nullopt;
  formats::CtlFile const& ctl = *player.ctlFile;
  formats::CtlFile::Group const* group = ctl.findGroup(static_cast<uint32_t>(groupId));
  if (group == nullptr) return std::nullopt;
  // The group's index comes from pointer subtraction, so findGroup's result must point into
  // ctl.groups.
  formats::CtlRef const ref = ctl.startMove(static_cast<int32_t>(group - ctl.groups.data()));
  PasserSystem::Vec3 key{};
  if (ref.valid() && ref.move >= 0 && static_cast<std::size_t>(ref.move) < group->moves.size()) {
    int32_t const bank = group->moves[static_cast<std::size_t>(ref.move)].bankIndex;
    if (bank >= 0 && static_cast<std::size_t>(bank) < ctl.banks.size()) key = firstKey(&ctl.banks[static_cast<std::size_t>(bank)]);
  }
  return key;
}

// Returns a pointer into the caller's optional, good as long as that optional keeps its value, or
// null when the file could not be read or parsed.
formats::AnimBank const* loadTrackOnce(GameFiles const& files, char const* path, std::optional<formats::AnimBank>& track,
                                       bool& loaded) {
  if (!loaded) {
    // Set before the read, so a failed load is not tried again on each call.
    loaded = true;
    Result<std::vector<uint8_t>> bytes = files.read(path);
    if (bytes.ok()) {
      Result<formats::AnimBank> parsed = formats::parseAnimBankFile(bytes.value());
      if (parsed.ok()) track = std::move(parsed).value();
    }
  }
  return track ? &*track : nullptr;
}

}  // namespace

// The indices 0 to kSlotCount - 1 name traffic slots, and kPlayerSliderSlot names the kept slider
// while it is present. Anything else, -1 included, gives null.
PasserSystem::Slot* PasserSystem::currentSlotRecord() {
  if (currentSlot >= 0 && currentSlot < kSlotCount) return &slots[static_cast<std::size_t>(currentSlot)];
  if (currentSlot == kPlayerSliderSlot && playerSlider.present != 0) return &playerSlider.slot;
  return nullptr;
}

// Can be null while currentSlotRecord is not, when the slot has no valid object. That is why
// boarding and leaving check both.
PasserSystem::TrafficObject* PasserSystem::currentSlider() {
  if (currentSlot == kPlayerSliderSlot) return playerSlider.present != 0 ? &playerSlider.object : nullptr;
  Slot* slot = currentSlotRecord();
  if (slot == nullptr || slot->object < 0 || static_cast<std::size_t>(slot->object) >= objects.size()) return nullptr;
  return &objects[static_cast<std::size_t>(slot->object)];
}

// No current slot reads as mode 0, the same as a slot in ordinary traffic.
int PasserSystem::currentMode() {
  Slot const* slot = currentSlotRecord();
  return slot != nullptr ? slot->mode : 0;
}

void PasserSystem::setCurrentMode(int mode) {
  if (Slot* slot = currentSlotRecord()) slot->mode = mode;
}

void PasserSystem::setPlayerSliderFlag(bool on) {
  TrafficObject* o = currentSlider();
  if (o == nullptr) return;
  o->flags = on ? o->flags | kPlayerSliderFlag : o->flags & ~kPlayerSliderFlag;
}

// Flips the detail instead of setting it, so a second call undoes the first.
void PasserSystem::toggleFullDetail() {
  if (TrafficObject* o = currentSlider()) o->fullDetail = o->fullDetail != 0 ? 0 : 1;
}

PasserSystem::TrafficObject* PasserSystem::bindCurrentSliderToArea(int area) {
  TrafficObject* o = currentSlider();
  if (o == nullptr) return nullptr;
  o->area = area;
  // The draw lists sort by ascending serial, so a fresh number moves the slider behind everything
  // placed before it.
  o->serial = ++serialCounter;
  return o;
}

// With no current slot the clamp turns -1 into 0, so the id is that of slot 0 and not one below
// the base.
int PasserSystem::sliderTargetId() const { return kSliderTargetBase + std::max(currentSlot, 0); }

// The request's two targets are the slots its target and its eye bind to
// (mode 10 looks from the slider at a destination); no second pair.
void PasserSystem::sendCamera(int mode, int target, int secondTarget, float blend, bool flag) {
  // The request record is reused, so the entity, second pair and event left by an earlier request
  // are cleared here too.
  CameraRequest& r = activeCameraRequest();
  r.entity = nullptr;
  r.mode = static_cast<int16_t>(mode);
  r.targetSlot = target;
  r.eyeSlot = secondTarget;
  r.targetSlot2 = -1;
  r.eyeSlot2 = -1;
  r.travelTime = blend;
  r.travelKind = flag ? 1 : -1;
  r.eventId = -1;
  activeHost().setCameraMode(r);
}

void PasserSystem::followSlotWithCamera(int slot) {
  // updateSlot calls this on every step of modes 2 and 6; the check keeps it from restarting the
  // camera move each time.
  if (activeHost().getCameraMode() == 8) return;
  sendCamera(8, kSliderTargetBase + slot, kSliderTargetBase + slot, 0.0f);
}

void PasserSystem::cameraBackToPlayer(float blend, bool flag) {
  TrafficCameraHost& h = activeHost();
  int const player = h.playerIndex();
  if (player != -1) {
    int const mode = h.getCameraMode();
    // In camera modes 0 and 17 no request is sent. The fade and the hold on the controls are
    // released below in either case, even without a player.
    if (mode != 0 && mode != 17) sendCamera(0, player, player, blend, flag);
  }
  // The player never stays held once the slider is there.
  h.setScreenFadeMode(0);
  h.pausePlayerControl(false);
}

formats::AnimBank const* PasserSystem::loadExitTrack() {
  return loadTrackOnce(*files, "ANIMS/slf_113.3da", exitTrack, exitTrackLoaded);
}

formats::AnimBank const* PasserSystem::loadEntryTrack() {
  return loadTrackOnce(*files, "ANIMS/slf_112.3da", entryTrack, entryTrackLoaded);
}

// The offset is in the slider's own axes and is turned by its rotation before being added to the
// body position.
void PasserSystem::placeAtDoor(Perso& player, TrafficObject const& o, Vec3 const& offset) {
  Vec3 const turned = math::vectorTimesMatrix(offset, o.rotation);
  Vec3 const at{o.body[0] + turned[0], o.body[1] + turned[1] - kDoorHeight, o.body[2] + turned[2]};
  // Taken before the record is overwritten, because the host moves the model by the displacement
  // and not to a position.
  Vec3 const delta{at[0] - player.position[0], at[1] - player.position[1], at[2] - player.position[2]};
  player.position = at;
  player.lastValidPosition = at;
  // The old floor height belongs to the place the player just left.
  player.floorHeight = Perso::kNoFloor;
  TrafficCameraHost& h = activeHost();
  h.setPlayerPosition(delta);
  h.setPlayerTransform(o.rotation.data());
}

// Accepts only mode 3, which ExecuteMdActionCommand sets, and moves it to mode 4, in which
// updateSlot holds the slider still.
bool PasserSystem::enterSlider() {
  Slot* slot = currentSlotRecord();
  if (slot == nullptr) {
    sliderError = "no active slider !";
    return false;
  }
  if (slot->mode != 3) {
    sliderError = "slider is not in open mode !";
    return false;
  }
  slot->mode = 4;
  return true;
}

bool PasserSystem::exitSlider(Perso& /*player*/) {
  Slot* slot = currentSlotRecord();
  TrafficObject* o = currentSlider();
  if (slot == nullptr || o == nullptr) {
    sliderError = "no active slider !";
    return false;
  }
  // Leaving starts from mode 5, set by AttachCameraToObject. A call already in mode 7 keeps the
  // exitPosition stored earlier, the point updateSlot puts the slider back to once the player has
  // walked away.
  if (slot->mode != 7) {
    exitPosition = o->body;
    if (slot->mode != 5) {
      sliderError = "bad mode for slider !";
      return false;
    }
  }
  slot->mode = 7;
  toggleFullDetail();
  return true;
}

// Starts boarding if the slider has stopped for the player, who must be on the door side and
// within reach. The slot then stays in mode 3 until enterSlider advances it.
bool PasserSystem::ExecuteMdActionCommand(Perso& player) {
  traceAt(0x46AEC0);
  Slot* slot = currentSlotRecord();
  TrafficObject* o = currentSlider();
  if (slot == nullptr || o == nullptr || player.controlMode == Perso::kModeNoHudStats ||
      (o->flags & kStoppedForPlayer) == 0) {
    return false;
  }
  Vec3 const side = math::vectorTimesMatrix({1.0f, 0.0f, 0.0f}, o->rotation);
  Vec3 const v{o->body[0] - player.position[0], o->body[1] + kDoorHeight - player.position[1],
               o->body[2] - player.position[2]};
  // The vector v runs from player to slider, so the player must stand on the slider's negative x
  // side. With no rotation and the slider at x = 100, a player at x = 0 gives 100 and passes,
  // while one at x = 200 gives -100 and is refused.
  if (side[0] * v[0] + side[1] * v[1] + side[2] * v[2] < 0.0f) return false;
  if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >= 157.48032f) return false;
  if (slot->mode == 7) o->flags &= ~kPlayerSliderFlag;
  slot->mode = 3;

  // A missing group is reported but does not stop the boarding: the start key counts as zero and
  // no move is started.
  std::optional<Vec3> const a = startMoveKey(player, kEntryGroup);
  if (!a) sliderError = "ExecuteMdActionCommand: player graph has no table 0x3C";
  Vec3 const b = firstKey(loadEntryTrack());
  Vec3 const start = a.value_or(Vec3{});
  // Subtracting the door track's first key makes the player's move and the slider's track begin at
  // the same point. A start key of (10, 0, 5) against a track key of (4, 0, 5) gives the offset
  // (6, 0, 0).
  placeAtDoor(player, *o, {start[0] - b[0], start[1] - b[1], start[2] - b[2]});

  toggleFullDetail();
  player.controlMode = Perso::kModeSliderEnter;
  if (a) startPersoMoveGroup(player, kEntryGroup);
  sendCamera(9, sliderTargetId(), sliderTargetId(), 60.0f);
  return true;
}

// Sets the player down beside the stopped slider and starts the leaving move. Mode 5 set here is
// what exitSlider expects next, and it replaces the mode 4 that updateSlot writes just before
// calling.
void PasserSystem::AttachCameraToObject(Perso& player) {
  traceAt(0x468FA0);
  activeHost().showPlayerModel();
  Slot* slot = currentSlotRecord();
  TrafficObject* o = currentSlider();
  if (slot == nullptr || o == nullptr) {
    sliderError = "AttachCameraToObject: no camera object";
    return;
  }
  slot->mode = 5;
  // Drops the hover offset that moveSlider gives the drawn position.
  o->drawPosition = o->body;
  o->baseSpeed = 0.0f;
  std::optional<Vec3> const a = startMoveKey(player, kExitGroup);
  if (!a) sliderError = "AttachCameraToObject: player graph has no table 0x3D";
  Vec3 const b = firstKey(loadExitTrack());
  Vec3 const start = a.value_or(Vec3{});
  placeAtDoor(player, *o, {start[0] - b[0], start[1] - b[1], start[2] - b[2]});
  player.controlMode = Perso::kModeSliderExit;
  player.savedControlMode = Perso::kModeSliderExit;
  if (a) startPersoMoveGroup(player, kExitGroup);
}

// Poses the current slider at a time of its door track. The body stays put and only the drawn
// position moves; the root motion is taken from time 0 on each call, so nothing accumulates
// between calls.
PasserSystem::TrafficObject* PasserSystem::bindSliderAnimation(bool exit, float time) {
  TrafficObject* o = currentSlider();
  if (o == nullptr) return nullptr;
  formats::AnimBank const* track = exit ? loadExitTrack() : loadEntryTrack();
  o->animTime = time;
  o->animBank = track;
  formats::AnimBank::Track const* moving = firstMovingTrack(track);
  Vec3 const offset = moving != nullptr ? integrateRootMotion(moving, &o->rotation, 0.0f, time) : Vec3{};
  o->drawPosition = {o->body[0] + offset[0], o->body[1] - kDoorHeight + offset[1], o->body[2] + offset[2]};
  return o;
}

// Fills out with pointers to the object's own rotation and model, so the result must not outlive
// the object or its skin.
bool PasserSystem::collisionBody(int id, CollisionEntries::Body& out) {
  auto fill = [&](TrafficObject const& o) {
    // The level of detail counts from 1 and picks radius[lod - 1]; a level outside 1 to 4 has no
    // collision shape.
    if (o.skin == nullptr || !o.skin->model || o.lod < 1 || o.lod > 4) return false;
    out.reach = static_cast<int32_t>(o.skin->radius[static_cast<std::size_t>(o.lod - 1)]);
    out.orientation = &o.rotation;
    out.shape = o.skin->model.get();
    return true;
  };
  if (id == kPlayerSliderBodyId) return playerSlider.present != 0 && fill(playerSlider.object);
  int const index = id - kBodyIdBase;
  if (index < 0 || static_cast<std::size_t>(index) >= objects.size()) return false;
  TrafficObject const& o = objects[static_cast<std::size_t>(index)];
  // Pool objects must be in use. The kept slider above is judged by its present mark instead.
  return (o.flags & kInUse) != 0 && fill(o);
}

// Moves the kept slider into traffic slot k and object c and makes k current. Both indices are
// used unchecked, so the caller must pass free, valid ones.
int PasserSystem::restorePlayerSlider(int k, int c) {
  Slot& slot = slots[static_cast<std::size_t>(k)];
  slot = playerSlider.slot;
  bodies->removeBody(kPlayerSliderBodyId);
  currentSlot = k;
  TrafficObject& o = objects[static_cast<std::size_t>(c)];
  // The node belongs to the pool object, so it is saved across the copy.
  int32_t const node = o.node;
  o = playerSlider.object;
  o.node = node;
  // The copied pointer still leads to playerSlider.skin, which is emptied below.
  o.skin = &sliderSkins[0];
  o.lod = 2;
  o.area = -1;
  o.serial = ++serialCounter;
  o.bodyIndex = bodies->addBody(kBodyIdBase + c);
  o.kind = 2;
  o.record = k;
  bool const driving = (playerSlider.object.flags & kPlayerSliderFlag) != 0;
  o.fullDetail = driving ? 0 : 1;
  // Flags are rebuilt, not copied: apart from being in use, only the player's claim on the slider
  // survives.
  o.flags = driving ? (kPlayerSliderFlag | kInUse) : kInUse;
  slot.object = c;
  playerSlider.skin = Skin{};
  playerSlider.object.skin = nullptr;
  playerSlider.present = 0;
  return k;
}

// Leaves currentSlot alone; if it still names the kept slider, currentSlotRecord returns null from
// here on.
void PasserSystem::dropPlayerSlider() {
  if (playerSlider.present == 0) return;
  bodies->removeBody(kPlayerSliderBodyId);
  playerSlider = PlayerSlider{};
}

// Copies the current traffic slider into playerSlider, so it no longer depends on the slot and
// object pools. The original slot and object are left as they are.
void PasserSystem::keepCurrentAsPlayerSlider() {
  if (currentSlot == -1 || currentSlot == kPlayerSliderSlot) return;
  TrafficObject* current = currentSlider();
  if (current == nullptr) {
    currentSlot = -1;
    return;
  }
  Slot const& slot = slots[static_cast<std::size_t>(currentSlot)];
  playerSlider.slot = slot;
  // The copy has no place in the object pool; restorePlayerSlider assigns a new one.
  playerSlider.slot.object = -1;
  playerSlider.object = *current;
  playerSlider.skin = current->skin != nullptr ? *current->skin : Skin{};
  // Points at the copied skin, so the slider can be drawn without the traffic's skin.
  playerSlider.object.skin = &playerSlider.skin;
  playerSlider.object.bodyIndex = bodies->addBody(kPlayerSliderBodyId);
  playerSlider.object.area = activeHost().currentAreaCode();
  playerSlider.object.serial = ++serialCounter;
  playerSlider.present = 1;
  currentSlot = kPlayerSliderSlot;
}

}  // namespace zalvern::game
