// The scene graph's scene-script objects: activation, the per-step run of
// their command lists and camera editings, and the character swap.

#include <spdlog/spdlog.h>

#include <cstdio>
#include <string>

#include "game/scene/scene_graph.h"

namespace zalvern::game {

namespace {

// The stateFlags of an object pack three things: the low nibble is non-zero while it is busy, bits
// 8 to 11 hold the index of its current camera editing, and 0x1000 records that a step did work.
// 0x1201 thus means editing index 2, worked, last result 1.
constexpr uint16_t kBusyBits = 0x000F;
constexpr uint16_t kEditingBits = 0x0F00;
constexpr int kEditingShift = 8;
constexpr uint16_t kWorkedBit = 0x1000;
constexpr uint8_t kActivationFlagBit = 0x04;
constexpr uint32_t kStartMarker = 0x1000001;
constexpr uint32_t kEndMarker = 0x1000002;
constexpr uint8_t kNotRunning = 2;
constexpr uint8_t kWaitsForChain = 4;

std::string num(int value) { return std::to_string(value); }

formats::ScxObject* objectWithId(formats::Scx& scene, int objectId) {
  for (formats::ScxObject& object : scene.objects) {
    if (object.objectId == objectId) return &object;
  }
  return nullptr;
}

// The partner field is an index into the scene's object list, not an object id. A negative or too
// large index gives null, which the callers treat as having no chained object.
formats::ScxObject* chainedObject(formats::Scx& scene, formats::ScxObject const& object) {
  if (object.partner < 0 || static_cast<size_t>(object.partner) >= scene.objects.size()) return nullptr;
  return &scene.objects[static_cast<size_t>(object.partner)];
}

// A limit of -1 never runs out, and 0 or any other negative limit never lets the command run. With
// a limit of 3 the command passes while runsDone is 0, 1 or 2.
bool underLimit(formats::ScxCommand const& command) {
  return command.runLimit == -1 || (command.runLimit > 0 && command.runsDone < static_cast<uint32_t>(command.runLimit));
}

// The camera editing slot a step plays from editing index `from`: the first
// non-empty id from there on, else the one at index 0.
size_t editingTaken(formats::ScxObject const& object, size_t from) {
  // With ids {5, 0, 7} and from = 1 this takes index 2; with {5, 0, 0} and from = 1 nothing is
  // left, so it goes back to index 0. The slot at index 0 may itself be empty, which editingOf
  // turns into null.
  for (size_t k = from; k < object.cameraEditings.size(); ++k) {
    if (object.cameraEditings[k] != 0) return k;
  }
  return 0;
}

formats::ScxCameraFile::Editing const* editingOf(formats::Scx const& scene, formats::ScxObject const& object,
                                                 size_t taken) {
  uint8_t const id = object.cameraEditings[taken];
  return id != 0 && scene.hasCamera && scene.camera ? scene.camera->findEditing(id) : nullptr;
}

// Whether a later step still plays one of the object's camera editings:
// from the current editing index, each editing taken in turn whose time has
// passed hands on to the next, until one has time left. An id the camera
// file lacks ends the turn there, and the elapsed time never goes back.
bool editingLeft(formats::Scx const& scene, formats::ScxObject const& object) {
  size_t from = (object.stateFlags & kEditingBits) >> kEditingShift;
  // Since the index wraps to the front, the search would circle for good once every editing's time
  // has passed. The turn count ends it after each slot had its chance.
  for (size_t turn = 0; turn <= object.cameraEditings.size(); ++turn) {
    size_t const taken = editingTaken(object, from);
    formats::ScxCameraFile::Editing const* editing = editingOf(scene, object, taken);
    if (editing == nullptr) return false;
    if (object.elapsedTime < editing->totalDuration) return true;
    from = taken + 1 < object.cameraEditings.size() ? taken + 1 : 0;
  }
  return false;
}

}  // namespace

// The counter sees every report, but only the first one of a text goes on to the warnings, so a
// fault that recurs each step does not flood them.
void SceneGraph::reportRepeated(std::string message) {
  if (repeated_.report(message)) reportError(std::move(message));
}

SceneGraph::Entry* SceneGraph::entryOfArea(int area) {
  int const index = slotOfArea(area);
  return index < 0 ? nullptr : &entries_[static_cast<size_t>(index)];
}

// The other area is the first non-empty entry holding a different area, hidden ones included, or
// -1 when there is none. runObject later uses scriptArea_ to choose the entry whose camera it
// marks active.
void SceneGraph::setScriptAreas(int area) {
  scriptArea_ = area;
  otherArea_ = -1;
  for (Entry const& e : entries_) {
    if (e.state != kEmpty && e.areaId != area) {
      otherArea_ = e.areaId;
      break;
    }
  }
}

// The head command lies in object.steps, while the links index object.commands. False comes back
// only when visit asked to stop; a step out of range and a damaged chain both count as walked to
// the end, so callers carry on normally.
template <typename Visit>
bool SceneGraph::forEachCommand(formats::ScxObject& object, size_t step, Visit&& visit) {
  if (step >= object.steps.size()) return true;
  if (!visit(object.steps[step])) return false;
  int32_t next = object.steps[step].next;
  // A chain that ends visits each command at most once.
  for (size_t walked = 0; next != -1; ++walked) {
    // With three commands linked in a ring, the head and three linked commands are visited, then
    // walked reaches 3 and the chain is cut.
    if (next < 0 || static_cast<size_t>(next) >= object.commands.size() || walked >= object.commands.size()) {
      reportRepeated("Scene graph: object \"" + std::string(object.name) + "\": command list " + num(static_cast<int>(step)) +
                     " does not end");
      return true;
    }
    formats::ScxCommand& command = object.commands[static_cast<size_t>(next)];
    if (!visit(command)) return false;
    next = command.next;
  }
  return true;
}

// The pointer aims into the entry's working copy of the scene script, so it must not be kept
// beyond that copy.
formats::ScxObject* SceneGraph::findSceneObject(int objectId, int areaId) {
  Entry* e = entryOfArea(areaId);
  if (e == nullptr || !e->scriptedScenePresent) return nullptr;
  return objectWithId(e->scriptedScene, objectId);
}

// Only the busy bits and the active mark are cleared. The editing index, the elapsed time, the
// current step and any activation row pointing at the object stay as they were.
formats::ScxObject* SceneGraph::stopSceneObject(int objectId, int areaId) {
  formats::ScxObject* object = findSceneObject(objectId, areaId);
  if (object == nullptr) return nullptr;
  object->stateFlags &= static_cast<uint16_t>(~kBusyBits);
  object->active = 0;
  return object;
}

bool SceneGraph::objectHasCameraEditing(int16_t objectId, int areaId) {
  formats::ScxObject const* object = findSceneObject(objectId, areaId);
  if (object == nullptr) return false;
  for (uint8_t id : object->cameraEditings) {
    if (id != 0) return true;
  }
  return false;
}

// True means that the object was found, not that it began anew: startObject leaves a busy object,
// or one whose chained object is busy, as it is.
bool SceneGraph::restartObject(int objectId, int areaId) {
  Entry* e = entryOfArea(areaId);
  if (e == nullptr || !e->scriptedScenePresent) return false;
  formats::ScxObject* object = objectWithId(e->scriptedScene, objectId);
  if (object == nullptr) return false;
  setScriptAreas(areaId);
  startObject(e->scriptedScene, *object);
  return true;
}

void SceneGraph::activateObject(int16_t objectId, int areaId, vm::TagContextRef waiting, int flag) {
  Entry* e = entryOfArea(areaId);
  if (e == nullptr || !e->scriptedScenePresent) {
    reportRepeated("Scene graph: activating object " + num(objectId) + ": no scripted scene for area " + num(areaId));
    return;
  }
  formats::ScxObject* object = objectWithId(e->scriptedScene, objectId);
  if (object == nullptr) {
    reportRepeated("Scene graph: activation: object " + num(objectId) + " is not in the scene of area " +
                   num(areaId));
    return;
  }
  // The waiting script's slot doubles as the row index, and -1 stands for nobody waiting. This and
  // the checks above come before any change, so a rejected activation leaves the script areas, the
  // object and the rows untouched.
  int const row = waiting.empty() ? -1 : waiting.slot;
  if (row >= kActivationRows) {
    reportRepeated("Scene graph: activation: table slot " + num(row) + " outside the scene object table");
    return;
  }
  setScriptAreas(areaId);
  startObject(e->scriptedScene, *object);
  // The row is written whether or not startObject really restarted the object, so a script that
  // activates a running object still waits for its end. Whatever the row held before is replaced.
  if (row != -1) rows_[static_cast<size_t>(row)] = {flag, areaId, object, waiting};
  object->objectFlags = static_cast<uint8_t>(flag != 0 ? object->objectFlags | kActivationFlagBit
                                                       : object->objectFlags & ~kActivationFlagBit);
  if (hooks.objectActivated) hooks.objectActivated(object->objectId);
}

// Unlike activateObject, trouble with the body command or the row index is only reported here, and
// the object is started all the same. Only a missing scene or object gives null.
formats::ScxObject* SceneGraph::SwapSceneObject(int objectId, int areaId, int value, vm::TagContextRef waiting) {
  Entry* e = entryOfArea(areaId);
  if (e == nullptr || !e->scriptedScenePresent) {
    reportRepeated("SwapSceneObject: no scripted scene for area " + num(areaId));
    return nullptr;
  }
  formats::Scx& scene = e->scriptedScene;
  formats::ScxObject* object = objectWithId(scene, objectId);
  if (object == nullptr) {
    reportRepeated("SwapSceneObject: object " + num(objectId) + " is not in the scene of area " + num(areaId));
    return nullptr;
  }
  formats::ScxCommand const* body = nullptr;
  for (size_t step = 0; step < object->steps.size() && body == nullptr; ++step) {
    // The first command in the range 0x2000000 to 0x200FFFF wins. Returning false ends the walk of
    // this list, and the non-null body ends the loop over the steps.
    forEachCommand(*object, step, [&body](formats::ScxCommand const& command) {
      if (command.code < 0x2000000 || command.code > 0x200FFFF) return true;
      body = &command;
      return false;
    });
  }
  if (body == nullptr) {
    reportRepeated("SwapSceneObject: object " + num(objectId) + " has no body command");
  } else if (body->code == 0x2000004 || body->code == 0x2000026 || body->code == 0x200002A) {
    if (body->parameterIndex >= scene.parameterPool.size()) {
      reportRepeated("SwapSceneObject: node parameter outside the pool");
    } else {
      // The node is found in two hops: with a parameterIndex of 12 and a pool value of 2 at that
      // place, the override goes to node slot 2. A slot beyond the node names is passed over
      // without a report.
      uint32_t const slot = scene.parameterPool[body->parameterIndex];
      if (slot < object->nodeNames.size()) {
        // The overrides are made as long as the node names on first use, with -1 in the slots that
        // nobody has set.
        if (object->nodeParameterOverrides.size() < object->nodeNames.size()) {
          object->nodeParameterOverrides.resize(object->nodeNames.size(), -1);
        }
        object->nodeParameterOverrides[slot] = value;
      }
    }
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", body->code);
    reportRepeated(std::string("SwapSceneObject: Script_GetNumParam does not know command 0x") + hex);
  }
  setScriptAreas(areaId);
  // The override is in place before this call, so the handlers that reinitialise the commands
  // already find it on the object.
  startObject(scene, *object);
  if (int const row = waiting.empty() ? -1 : waiting.slot; row != -1) {
    if (row >= kActivationRows) {
      reportRepeated("SwapSceneObject: table slot " + num(row) + " outside the scene object table");
    } else {
      rows_[static_cast<size_t>(row)] = {0, areaId, object, waiting};
    }
  }
  object->objectFlags = static_cast<uint8_t>(object->objectFlags & ~kActivationFlagBit);
  if (hooks.objectActivated) hooks.objectActivated(object->objectId);
  return object;
}

void SceneGraph::startObject(formats::Scx& scene, formats::ScxObject& object, bool repeat) {
  // A busy object, or one whose chained partner is busy, is left alone without any report. Callers
  // that want a running object to begin again must clear its busy bits first, as runObject does
  // for a repeat.
  if (object.stateFlags & kBusyBits) return;
  formats::ScxObject const* chained = chainedObject(scene, object);
  if (chained != nullptr && (chained->stateFlags & kBusyBits)) return;
  object.stateFlags &= static_cast<uint16_t>(~kBusyBits);
  object.active = 1;
  object.currentStep = 0;
  object.elapsedTime = 0.0f;
  if (!repeat) object.loopsDone = 0;
  // All lists are reset, not just the first, because a command that used up its run limit in an
  // earlier pass would otherwise be skipped in this one. The camera editing index in stateFlags is
  // not reset.
  for (size_t step = 0; step < object.steps.size(); ++step) {
    forEachCommand(object, step, [&](formats::ScxCommand& command) {
      command.runsDone = 0;
      handlers_->reinitCommand(scene, object, command);
      return true;
    });
  }
}

uint8_t SceneGraph::runObject(formats::Scx& scene, formats::ScxObject& object, float dt) {
  if (object.active == 0) return kNotRunning;
  formats::ScxObject* chained = chainedObject(scene, object);
  // An object with a partner runs only while it holds the turn. Without it the object goes
  // inactive here, so later steps answer kNotRunning until it is started again.
  if (object.partner != -1 && object.holdsTurn == 0) {
    object.stateFlags &= static_cast<uint16_t>(~kBusyBits);
    object.active = 0;
    return kWaitsForChain;
  }

  bool played = false;
  if (scene.hasCamera && scene.camera) {
    size_t const taken = editingTaken(object, (object.stateFlags & kEditingBits) >> kEditingShift);
    if (formats::ScxCameraFile::Editing const* editing = editingOf(scene, object, taken)) {
      // The elapsed time is shared by all editings of the object and is not reset between them.
      // With durations of 30 and 90, the index moves on once the time reaches 30, nothing plays in
      // that step, and the second editing is entered near its own time 30 rather than at 0.
      if (object.elapsedTime < editing->totalDuration) {
        playCameraEditing(*scene.camera, *editing, object.elapsedTime);
        for (Entry& e : entries_) {
          if (e.state != kEmpty && e.areaId == scriptArea_) e.cameraActive = true;
        }
        played = true;
      } else {
        size_t const next = taken + 1 < object.cameraEditings.size() ? taken + 1 : 0;
        object.stateFlags = static_cast<uint16_t>((object.stateFlags & ~kEditingBits) | (next << kEditingShift));
      }
    }
  }

  uint8_t result = 0;
  if (object.steps.empty()) {
    // Without command lists only its camera keeps it running: once no
    // editing is left to play it stops (below) and frees its activation
    // row, where it would otherwise hold a waiting context for good.
    if (!played && editingLeft(scene, object)) {
      // This is the one way to answer 0 with the object still active. Returning early also keeps
      // the elapsed time, so the next step plays the newly chosen editing from this same moment.
      object.stateFlags &= static_cast<uint16_t>(~kBusyBits);
      return 0;
    }
  } else {
    bool failed = false;
    forEachCommand(object, object.currentStep, [&](formats::ScxCommand& command) {
      // Skipped commands add nothing to the result, so a list whose commands are all spent counts
      // as finished and lets the object move on.
      if (!underLimit(command) || command.code == kStartMarker || command.code == kEndMarker) return true;
      uint8_t const answer = handlers_->runCommand(scene, object, command, dt);
      if (answer == ScriptHandlers::kFailed) {
        failed = true;
        return false;
      }
      result |= answer;
      return true;
    });
    // A failure leaves before the elapsed time and the state bits are updated, and the object
    // stays active on the same step.
    if (failed) return ScriptHandlers::kFailed;
    // Zero means that no command of the list is still busy. Moving to the next list sets the
    // result to 1, because the object must not be taken for finished before that list has run.
    if (result == 0) {
      if (object.currentStep + 1 < object.steps.size()) {
        ++object.currentStep;
        result = 1;
      } else {
        ++object.loopsDone;
        // With a loopLimit of 3, loopsDone is 1 and then 2 after the first passes and the object
        // repeats; after the third pass 3 > 3 fails and it ends. A limit of 0 gives a single pass.
        if (object.loopLimit == -1 || (object.loopLimit > 0 && static_cast<uint32_t>(object.loopLimit) > object.loopsDone)) {
          // startObject refuses a busy object, so the bits left by the previous step have to go
          // first.
          object.stateFlags &= static_cast<uint16_t>(~kBusyBits);
          startObject(scene, object, true);
          result = 1;
        }
      }
    }
  }

  object.elapsedTime += dt;
  // A playing camera counts as work, so the object stays busy after its last list is done until
  // the editing's time is over.
  if (played) ++result;
  if (result != 0) {
    object.stateFlags = static_cast<uint16_t>((object.stateFlags & kEditingBits) | kWorkedBit | result);
  } else {
    if (chained != nullptr) {
      // The turn passes to the partner only when the object has finished. Clearing its own mark
      // first lets an object chained to itself keep the turn.
      object.holdsTurn = 0;
      chained->holdsTurn = 1;
    }
    object.stateFlags &= static_cast<uint16_t>(~kBusyBits);
    object.active = 0;
  }
  return result;
}

// The takes play one after another, each with key times counted from its own start, and the values
// are blended linearly between two neighbouring keys. When no pair of keys encloses the time, the
// script camera keeps its previous values.
void SceneGraph::playCameraEditing(formats::ScxCameraFile const& camera,
                                   formats::ScxCameraFile::Editing const& editing, float time) {
  float offset = 0.0f;
  for (uint32_t takeIndex : editing.takes) {
    if (takeIndex >= camera.takes.size()) continue;
    std::span<uint32_t const> const take = camera.takes[takeIndex];
    formats::ScxCameraFile::Key const* last = nullptr;
    for (size_t j = 0; j < take.size(); ++j) {
      if (take[j] >= camera.keys.size()) continue;
      formats::ScxCameraFile::Key const& key = camera.keys[take[j]];
      // The interval includes its first key and excludes its second, so the two key times differ
      // whenever it matches and the division by d below cannot be by zero.
      if (last != nullptr && offset + last->time <= time && time < offset + key.time &&
          last->state < camera.states.size() && key.state < camera.states.size()) {
        auto const& a = camera.states[last->state].values;
        auto const& b = camera.states[key.state].values;
        float const d = key.time - last->time;
        float const u = time - offset - last->time;
        // If the first take ends at 30 and the second has keys at 0 and 20, time 45 gives d = 20
        // and u = 15; a value going from 10 to 30 becomes 25. A state must not hold more values
        // than scriptCamera_ has room for.
        for (size_t v = 0; v < a.size(); ++v) scriptCamera_.values[v] = a[v] + (b[v] - a[v]) / d * u;
        return;
      }
      last = &key;
    }
    // The last usable key's time serves as the take's length, which relies on the keys being in
    // rising time order.
    if (last != nullptr) offset += last->time;
  }
}

}  // namespace zalvern::game
