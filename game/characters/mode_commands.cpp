/*
 * Resolves the command names carried by character moves to table indices, queues those of the
 * controlled character and carries out a command by its index. The commands work together through
 * the shared ModeCommandState: the action and step commands choose a target slot and an approach
 * that the later get and put commands use, a jump is prepared before its velocity is applied and
 * its landing judged, and the run and walk counts are kept until a stop command reads them. Much
 * of the remaining work goes to the character host, the player controller or the camera requests.
 */
#include "game/characters/mode_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr float kReachDistance = 59.05512f;
constexpr float kStepDistance = 47.244095f;
constexpr float kLongFall = 118.11024f;
constexpr float kVeryLongFall = 196.85039f;

// The position of a row is its command index, and the switch in executeModeCommand relies on it. A
// row inserted in the middle would shift the commands after it, and the menu block at 33 to 46
// with them.
constexpr std::array<ModeCommandRow, kModeCommandCount> kTable{{
    {"MDSNEAK0", 0x46ADF0, "ExecuteSneakModeCommand"},
    {"MDHEAD00", 0x46AE70, "ExecuteMdHead00Command"},
    {"MDHEAD01", 0x46AEA0, "ExecuteMdHead01Command"},
    {"MDACTION", 0x46AEC0, "ExecuteMdActionCommand"},
    {"MDGETOBJ", 0x46B380, "ExecuteMdGetObjectCommand"},
    {"MDLETOBJ", 0x46B460, "ExecuteMdLetObjectCommand"},
    {"MDPUTSNK", 0x46B4B0, "ExecuteMdPutSinkCommand"},
    {"MDNOTAKE", 0x46B530, "StartPersoPutAnimation"},
    {"MDSHOOT0", 0x46B610, "ExecuteMdShoot0Command"},
    {"MDCAMADV", 0x46B7C0, "ExecuteMdCamAdvCommand"},
    {"MDCAMSHT", 0x46B7D0, "ExecuteMdCamShtCommand"},
    {"MDCAMFGT", 0x46B7E0, "ExecuteMdCamFgtCommand"},
    {"MDSLIDIN", 0x46B7F0, "EnterSliderInterfaceMode"},
    {"MDSLIDOU", 0x46B890, "ExitSliderInterfaceMode"},
    {"MDJUMP0A", 0x46BB50, "ExecuteMdJump0ACommand"},
    {"MDJUMP0B", 0x46BC50, "ExecuteMdJump0BCommand"},
    {"MDJUMP01", 0x46BD50, "ExecuteMdJump01Command"},
    {"MDRG", 0x46B630, "ExecuteMdRgCommand"},
    {"MDRD", 0x46B640, "ExecuteMdRdCommand"},
    {"MDAR", 0x46B650, "ExecuteMdArCommand"},
    {"MDAV", 0x46B660, "ExecuteMdAvCommand"},
    {"MDCO", 0x46B670, "ExecuteMdCoCommand"},
    {"MDRA", 0x46B680, "ExecuteMdRaCommand"},
    {"MDDT", 0x46B690, "ExecuteMdDtCommand"},
    {"MDDG", 0x46B6A0, "ExecuteMdDgCommand"},
    {"MDDD", 0x46B6B0, "ExecuteMdDdCommand"},
    {"MDUP", 0x46B6C0, "ExecuteMdUpCommand"},
    {"MDDO", 0x46B6D0, "ExecuteMdDoCommand"},
    {"MDLUP", 0x46B6E0, "ExecuteMdLupCommand"},
    {"MDLDO", 0x46B6F0, "ExecuteMdLdoCommand"},
    {"MDGUN", 0x46B740, "SpawnAttachedScenarioObject"},
    {"MDRDP", 0x46B7A0, "ExecuteMdRdpCommand"},
    {"MDRDM", 0x46B7B0, "ExecuteMdRdmCommand"},
    {"I2DMU", 0x42B950, "ExecuteI2dMenuUpCommand"},
    {"I2DMD", 0x42B960, "ExecuteI2dMenuDownCommand"},
    {"I2DML", 0x42B970, "ExecuteI2dMenuLeftCommand"},
    {"I2DMR", 0x42B980, "ExecuteI2dMenuRightCommand"},
    {"I2DM0", 0x42B990, "ExecuteI2dMenuKey0Command"},
    {"I2DM1", 0x42B9A0, "ExecuteI2dMenuKey1Command"},
    {"I2DM2", 0x42B9B0, "ExecuteI2dMenuKey2Command"},
    {"I2DM3", 0x42B9C0, "ExecuteI2dMenuKey3Command"},
    {"I2DM4", 0x42B9D0, "ExecuteI2dMenuKey4Command"},
    {"I2DM5", 0x42B9E0, "ExecuteI2dMenuKey5Command"},
    {"I2DM6", 0x42B9F0, "ExecuteI2dMenuKey6Command"},
    {"I2DM7", 0x42BA00, "ExecuteI2dMenuKey7Command"},
    {"I2DM8", 0x42BA10, "ExecuteI2dMenuKey8Command"},
    {"I2DM9", 0x42BA20, "ExecuteI2dMenuKey9Command"},
    {"MDTR", 0x46B700, "ExecuteMdTrCommand"},
    {"MDJP", 0x46B710, "ExecuteMdJpCommand"},
    {"MDJUMP02", 0x46BD90, "ExecuteMdJump02Command"},
    {"MDJUMP03", 0x46BE40, "ExecuteMdJump03Command"},
    {"MDRAISE0", 0x46BED0, "ExecuteMdRaise0Command"},
    {"MDHEAD01", 0x46B720, "ExecuteMdHeadAltCommand"},
    {"MDHEAD02", 0x46B730, "ExecuteMdHead02Command"},
    {"MDDIVEND", 0x46BEF0, "ExecuteMdDiveEndCommand"},
    {"MDSW2SD", 0x46BF20, "ExecuteMdSw2SdCommand"},
    {"MDSTAND", 0x46BF90, "UpdatePersoIdleAnimation"},
    {"RSTAVNT", 0x46C120, "ExecuteRstAvntCommand"},
    {"RSTNAGE", 0x46C150, "ExecuteRstNageCommand"},
    {"MDRUN", 0x46C0C0, "ExecuteMdRunCommand"},
    {"MDWALK", 0x46C050, "ExecuteMdWalkCommand"},
    {"MDSTOPR", 0x46C0E0, "ExecuteMdStopRun"},
    {"MDSTOPW", 0x46C070, "ExecuteMdStopWalk"},
    {"MDADJSTP", 0x46B2D0, "ExecuteMdAdjustStepCommand"},
    {"MDROT000", 0x46C170, "ExecuteMdRot000Command"},
    {"MDDIVBEG", 0x46C180, "ExecuteMdDiveBeginCommand"},
}};

// Menu-key bits of "I2DMU" (33) .. "I2DM9" (46).
constexpr std::array<uint32_t, 14> kMenuKeys{0x4,   0x8,   0x1,   0x2,   0x10,  0x20,  0x40,
                                             0x80,  0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};

int modeOf(Perso const& p) { return p.controlMode; }

// Climbing and swimming give the key their own meaning. Otherwise an object in reach takes it, and
// the character's own action, then the default action, follow only when none is in reach or the
// mode is kModeNoHudStats.
void actionKey(ModeCommandContext& c, Perso& p) {
  ModeCommandState& s = c.state;
  int const mode = modeOf(p);
  if (mode == Perso::kModeScripted || mode == 11) return;
  if (mode == Perso::kModeClimbing) {
    c.host.TryClimbLedge(p);
    return;
  }
  if (mode == Perso::kModeSwimming) {
    c.host.CheckScenarioActive();
    return;
  }
  s.approachPending = 0;
  int slot = -1;
  float distance = -1.0f;
  c.host.FindNearestSceneObject(p, slot, distance, s.distance, s.lastSlot);
  if (slot != -1 && mode != Perso::kModeNoHudStats) {
    s.lastSlot = slot;
    if (distance <= kReachDistance) {
      // Cleared first, so that a move result of 0 leaves -1 behind and MDNOTAKE then starts group
      // -1 instead of one of its put groups.
      s.approach = -1;
      // A character already carrying something plays group 45 and keeps the earlier targetSlot.
      if (p.carriedObject != -1) {
        startPersoMoveGroup(p, 45);
        return;
      }
      int const r = c.host.MoveCharacterTowardTarget(p, slot, 0);
      if (r != 0) {
        s.targetSlot = slot;
        // Result 2 is stored as 3 and other nonzero results as 0, which MDNOTAKE turns into groups
        // 9 and 140.
        s.approach = r == 2 ? 3 : 0;
      }
      return;
    }
  }
  if (!c.host.ExecuteMdActionCommand(p)) c.persos.runDefaultAction(c.host, c.updater.globals, p);
}

// Works like the object branch of actionKey, but over the shorter step distance and with empty
// hands only. Out of range, only lastSlot and what the search itself writes can change; approach
// and targetSlot stay.
void adjustStep(ModeCommandContext& c, Perso& p) {
  ModeCommandState& s = c.state;
  int slot = -1;
  float distance = -1.0f;
  c.host.FindNearestSceneObject(p, slot, distance, s.distance, s.lastSlot);
  if (slot == -1 || modeOf(p) == Perso::kModeNoHudStats) return;
  s.lastSlot = slot;
  if (distance <= kStepDistance && p.carriedObject == -1) {
    int const r = c.host.MoveCharacterTowardTarget(p, slot, 1);
    s.approach = r;
    if (r != 0) {
      s.targetSlot = slot;
      s.approach = r == 2 ? 3 : 0;
    }
    s.approachPending = 0;
  }
}

// Grades the landing by the height fallen. With a jump prepared at y 100 and a landing at y 240, h
// is 140, which is past 118.11 but short of 196.85, so fallState becomes 3. The long falls are
// tested before landingThreshold, so a large threshold cannot hide them.
void landing(ModeCommandContext& c, Perso& p) {
  c.state.jumping = 0;
  // The height fallen since the jump was prepared (heights grow downward).
  float const h = p.position[1] - c.state.jumpStart[1];
  uint8_t kind = 1;
  if (h >= kVeryLongFall) {
    kind = 4;
  } else if (h >= kLongFall) {
    kind = 3;
  } else if (h < c.state.landingThreshold) {
    // A drop below the threshold, including a landing far enough above the start, gets state 2 and
    // neither the landing move nor the camera request.
    p.fallState = 2;
    return;
  }
  p.fallState = kind;
  startMoveGroupUnlessBusy(p, 2);
  requestCharacterCamera(c.persos, c.host, c.updater, p, 18, true);
}

// After more than 10 repeats of the current move, groups 43 and 44 are played in turn; if neither
// was played last, 43 comes first. Held input or a mode other than kModeControlFile prevents it.
void idleVariation(ModeCommandContext& c, Perso& p) {
  ModeCommandState& s = c.state;
  if (p.control && (p.control->flags & CharacterControl::kInputHeld) == 0 && modeOf(p) == Perso::kModeControlFile) {
    s.idleRepeats = p.control->repeatCount;
    if (s.idleRepeats > 10) {
      int const group = s.idleGroup == 43 ? 44 : 43;
      startPersoMoveGroup(p, group);
      s.idleGroup = group;
    }
  }
  // Cleared even when no variation plays, so a stop command that follows standing finds a run
  // count of 0 and starts no stopping move.
  s.runCount = 0;
  s.walkCount = 0;
}

}  // namespace

std::array<ModeCommandRow, kModeCommandCount> const& modeCommandTable() { return kTable; }

int findModeCommand(std::string_view name) {
  // Only the first 8 characters count, so a longer name beginning with MDACTION still matches.
  // Shorter names must match whole: MDRDP is not taken for MDRD. Where a name is listed twice, the
  // lower index is returned.
  std::string_view const cut = name.substr(0, std::min<size_t>(name.size(), 8));
  for (int i = 0; i < kModeCommandCount; ++i) {
    if (cut == kTable[static_cast<size_t>(i)].name) return i;
  }
  return -1;
}

bool ModeCommandRegistry::registerCommand(Perso const* character, Perso const* controlled, std::string const& name) {
  // These cases are refused without a report. The null test is needed because a null character
  // would otherwise equal a null controlled one. A full queue also refuses before the lookup, so
  // an unknown name goes unreported then.
  if (name.empty() || name == "none" || commands.size() >= kMaxPending || character == nullptr ||
      character != controlled)
    return false;
  int const index = findModeCommand(name);
  if (index < 0) {
    unmatchedNames.report(name);
    return false;
  }
  commands.push_back(index);
  return true;
}

// Acts only while the camera is in mode 1, the one MDGETOBJ asks for, so putting an object down
// leaves other cameras alone. The request fields must be filled before the request is sent.
void releaseObjectCamera(ModeCommandContext& c) {
  if (c.host.GetCameraMode() != 1) return;
  CharacterCameraRequest& r = c.updater.characterCamera;
  r.mode = 16;
  r.speed = 30.0f;
  r.enabled = 1;
  c.updater.sendCameraRequest();
}

// Spreads the jump over the n frames given by the current move's parameter. With distance 60 and n
// 20 the horizontal part is 3 per frame, turned by the character's rotation; with gravity 3 the
// vertical part is -(20 / 2) * 3 / 30 = -1, negative because y points down. The start position is
// kept for landing.
void prepareJump(ModeCommandContext& c, Perso& p, float distance) {
  ModeCommandState& s = c.state;
  s.jumping = 1;
  s.jumpStart = {p.position[0], p.position[1], p.position[2]};
  uint32_t n = 0;
  if (p.control) {
    if (formats::CtlFile::Move const* move = p.control->currentMove())
      n = static_cast<uint32_t>(move->moveParameter());
    // Half the frames in whole numbers, so 15 gives 7; MDJUMP02 sets the same length again from
    // jumpFrames.
    p.control->setLinkBlendFrames(static_cast<unsigned short>(n / 2));
  }
  s.jumpFrames = n;
  // n is also 0 without a control or a current move. Returning here keeps the divisions below from
  // dividing by zero.
  if (n == 0) {
    // No frames to spread the jump over: it stands still.
    s.jumpVelocity = {};
    return;
  }
  math::Vec3 const offset = math::vectorTimesMatrix({0.0f, 0.0f, -distance}, p.rotation);
  float const frames = static_cast<float>(n);
  // The rise is as long as the jump's frames ask; only the fall is capped, by
  // the physics.
  float const up = -static_cast<float>(n / 2) * p.gravity * (1.0f / 30.0f);
  s.jumpVelocity = {offset[0] / frames, up, offset[2] / frames};
}

// Carries out one command for p. Some cases act on other objects than p: the steering cases change
// the player controller, and the camera cases send requests through the updater.
void executeModeCommand(int index, ModeCommandContext& c, Perso& p) {
  ModeCommandState& s = c.state;
  CharacterHost& h = c.host;
  PlayerController& g = c.player;
  CharacterGlobals& globals = c.updater.globals;
  int const slot = c.persos.slotOf(p);
  float const step = globals.dt;
  if (index >= 33 && index <= 46) {
    // Bits are added, so several menu keys given before the mask is cleared all count. Index 33
    // sets 0x4 and index 46 sets 0x2000.
    globals.menuKeys |= kMenuKeys[static_cast<size_t>(index - 33)];
    return;
  }
  switch (index) {
    case kSneakCommand: h.ExecuteSneakModeCommand(p, 0, 0); break;
    case 1:
      // The first MDHEAD00 after an MDHEAD01 reads the mouse deltas and drops them, so they do not
      // turn the view; further ones skip this until the flag is set again.
      if (s.discardMouse != 0) {
        int32_t dx = 0;
        int32_t dy = 0;
        h.GetMouseDeltas(dx, dy);
        s.discardMouse = 0;
      }
      p.lookAroundEnabled = 1;
      break;
    case 2:
      s.discardMouse = 1;
      p.lookAroundEnabled = 0;
      break;
    case 3: actionKey(c, p); break;
    case 4:
      // Uses the slot stored by actionKey or adjustStep, so one of them has to have chosen a
      // target before this command runs.
      h.AttachObjectRecordToPersoRef(p, s.targetSlot);
      c.updater.requestCamera(1, slot, 30.0f);
      h.QueryInventoryRecord(s.targetSlot);
      break;
    case 5:
      releaseObjectCamera(c);
      h.DetachObjectRecordFromPersoRef(p, 0);
      break;
    case 6:
      releaseObjectCamera(c);
      if (h.ReleaseSceneRecordCommand(p)) {
        // Forgets the last search distance once the object is released; if the host declines, the
        // object is detached instead and message 0 is shown.
        s.distance = -1.0f;
      } else {
        h.DetachObjectRecordFromPersoRef(p, 0);
        h.DisplayTextMessage(0);
      }
      break;
    case 7: {
      if (modeOf(p) == Perso::kModeNoHudStats) break;
      static constexpr std::array<int, 4> kPutGroups{140, 6, 7, 9};
      // The bounds test keeps approach a valid index: 0 gives group 140 and 3 gives group 9, while
      // -1 takes the other branch.
      if (s.approach >= 0 && s.approach <= 3) startPersoMoveGroup(p, kPutGroups[static_cast<size_t>(s.approach)]);
      else if (p.control) p.control->startMoveGroup(-1);
      break;
    }
    case 8:
      if (modeOf(p) == Perso::kModeNoHudStats) s.fireRequest = 1;
      break;
    case 9: p.cameraKind = 0; break;
    case 10: p.cameraKind = 1; break;
    case 11: p.cameraKind = 2; break;
    case kSliderEntryCommand:
      if (modeOf(p) != Perso::kModeSliderEnter) {
        c.updater.reportError("bad mode getting in slider !");
      } else if (h.EnterSliderInterfaceMode(p)) {
        p.controlMode = Perso::kModeSlider;
        h.SetGlobalI2DBitmapSlot(p);
      }
      break;
    case 13:
      if (modeOf(p) == Perso::kModeSliderExit) {
        // Set before the host call, so the host already finds the character in its ordinary mode.
        p.controlMode = Perso::kModeControlFile;
        h.ExitSliderInterfaceMode(p);
      } else {
        c.updater.reportError("bad mode getting out of the slider !");
      }
      break;
    case 14: prepareJump(c, p, s.jumpDistanceA); break;
    case 15: prepareJump(c, p, s.jumpDistanceB); break;
    // The factor 30 undoes the 1/30 in prepareJump, so the -1 of its example becomes -30. The
    // horizontal parts are passed on unscaled.
    case 16: p.velocity = {s.jumpVelocity[0], s.jumpVelocity[1] * 30.0f, s.jumpVelocity[2]}; break;
    case 17: g.steer(-50, 0, step, globals.frozen != 0); break;
    case 18: g.steer(50, 0, step, globals.frozen != 0); break;
    case 19: g.forwardKey(false, step); break;
    case 20: g.forwardKey(true, step); break;
    case 21: g.flags |= PlayerController::kRun; break;
    case 24: g.strafeKey(false); break;
    case 25: g.strafeKey(true); break;
    // Standing up clears crouching and free movement together, whereas MDTR adds free movement
    // without touching the crouched bit.
    case 26: g.flags &= ~static_cast<uint32_t>(PlayerController::kCrouched | PlayerController::kFreeMove); break;
    case 27:
      g.flags &= ~static_cast<uint32_t>(PlayerController::kFreeMove);
      g.flags |= PlayerController::kCrouched;
      break;
    case 28: g.steer(0, -25, step, globals.frozen != 0); break;
    case 29: g.steer(0, 25, step, globals.frozen != 0); break;
    case 30: h.SpawnAttachedScenarioObject(p); break;
    case 47: g.flags |= PlayerController::kFreeMove; break;
    case 48:
      // Ends a prepared jump's state before the player controller handles the key.
      s.jumping = 0;
      g.jumpKey();
      break;
    case 49:
      if (p.control) p.control->setLinkBlendFrames(static_cast<unsigned short>(s.jumpFrames / 2));
      break;
    case 50: landing(c, p); break;
    case 51: requestCharacterCamera(c.persos, h, c.updater, p, 0, false); break;
    case 52: g.aimLock(true); break;
    case 53: g.aimLock(false); break;
    case 54:
      p.controlMode = Perso::kModeSwimming;
      h.AddZoneToScene(22);
      break;
    case 55: {
      p.controlMode = Perso::kModeControlFile;
      // No request is sent when the camera is already in mode 0. The camera is aimed at the
      // controlled character, which need not be p.
      if (h.GetCameraMode() != 0) {
        int const controlled = c.persos.controlledSlot();
        c.updater.requestCamera(0, controlled, 50.0f);
      }
      break;
    }
    case 56: idleVariation(c, p); break;
    case 57:
      p.controlMode = Perso::kModeControlFile;
      p.angles[0] = 0.0f;
      h.resetInputBindings();
      // The queue emptied is that of the controlled character, whichever record p is; both null
      // tests are needed, as there may be no such character or it may have no control.
      if (Perso* controlled = c.persos.controlled(); controlled != nullptr && controlled->control)
        controlled->control->resetQueue();
      break;
    case 58:
      p.controlMode = Perso::kModeSwimming;
      p.angles[0] = 0.0f;
      break;
    // Notes how often the run has repeated, for the stop commands. MDWALK leaves this count alone,
    // so a run that slows to a walk is still remembered.
    case 59: s.runCount = p.control ? p.control->repeatCount : 0; break;
    case 60: s.walkCount = p.control ? p.control->repeatCount : 0; break;
    case 61:
      if (s.runCount > 30) startPersoMoveGroup(p, 164);
      s.runCount = 0;
      break;
    case 62:
      // Plays group 166 only when a long run passed through a short walk: 40 run repeats and 2
      // walk repeats qualify, 40 and 3 do not. Both counts are then cleared, so the next stop
      // starts afresh.
      if (s.runCount > 30 && s.walkCount < 3) startPersoMoveGroup(p, 166);
      s.runCount = 0;
      s.walkCount = 0;
      break;
    case 63: adjustStep(c, p); break;
    case 64: p.flags |= 0x1; break;
    case 65: p.flags |= 0x2; break;
    default: break;  // 22, 23, 31, 32 and indices outside the table
  }
}

}  // namespace zalvern::game
