// The game's objects in the running session: the object table read on first
// use, the texts of the object lists, the object shown by a list screen, the
// places a player can be sent to, combinations, using, moving, buying and
// selling objects. An object leaves its list at the index the screen passed
// when the screen shows that list, and by its id otherwise, so that a screen
// showing another list never takes the wrong entry.

#include <algorithm>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

using ui::HostResult;

// The UI scene of the object in slot n is kept under 256 + n, so slot 3 uses scene id 259.
constexpr int kObjectSceneBase = 256;
constexpr std::size_t kLabelLimit = 1024;
// Added to a place's address to form placePosition's answer: address 5 gives 0x20000005, while -1
// stands for no place.
constexpr int kPlaceTarget = 0x20000000;
constexpr uint32_t kNoSecondIndex = 0xFFFF;
constexpr int kMoneyStat = 4;
constexpr int kSpareStat = 5;
constexpr int16_t kAppliedFlag = 0x1;
constexpr int16_t kDiscardableFlag = 0x2;

// Takes the object out of list `from`: at `index` when that is the list the
// screen shows, else by its id (the index counts in another list).
void takeOut(ObjectLists& lists, int from, int shown, int index, int id) {
  // Where a list holds the same id more than once, the index takes out exactly the entry the
  // player picked.
  if (shown == from) {
    lists.removeAt(from, index);
  } else {
    lists.remove(from, id);
  }
}

}  // namespace

// The flag is raised before the read, so a failure is reported once and not tried again. The cache
// then gets no records, and lookups answer as for unknown ids.
void GameSession::readObjectTable() {
  if (objectIndexRead) return;
  objectIndexRead = true;
  auto bytes = files->read("IAM/OBJECT");
  if (!bytes.ok()) {
    reportStartFailure("IAM/OBJECT: " + bytes.error());
  } else if (auto table = formats::parseObjectTable(bytes.value()); !table.ok()) {
    reportStartFailure("IAM/OBJECT: " + table.error());
  } else if (table.value().empty()) {
    // A game without a single object: the file is cut or empty.
    reportStartFailure("IAM/OBJECT: no whole object record in " + std::to_string(bytes.value().size()) +
                       " byte(s)");
  } else {
    objectRecordCache.append(table.value());
  }
}

// Several callers drop the result and call this only so that the table has been read before they
// use the cache. The cache's headers, names, texts and files are all indexed by the same id, so a
// non-null answer covers them too.
ObjectLists::Header const* GameSession::objectRecord(int id) {
  readObjectTable();
  return objectRecordCache.holds(id) ? &objectRecordCache.headers[static_cast<std::size_t>(id)] : nullptr;
}

// Here n counts the enabled destinations only. With the first destination disabled and the next
// two enabled, 0 gives the second and 1 the third, so a place's number shifts when an earlier one
// is switched on or off. A failed lookup counts as disabled.
formats::Global::Destination const* GameSession::enabledPlace(int n) const {
  if (n < 0) return nullptr;
  for (formats::Global::Destination const& place : global->destinations) {
    auto const enabled = world.state().addressEnabled(place.address);
    if (!enabled.ok() || enabled.value() == 0) continue;
    if (n-- == 0) return &place;
  }
  return nullptr;
}

// This must use the same test as enabledPlace: the valid numbers there run from 0 to this count
// minus 1.
int GameSession::flagListCount() const {
  int count = 0;
  for (formats::Global::Destination const& place : global->destinations) {
    auto const enabled = world.state().addressEnabled(place.address);
    if (enabled.ok() && enabled.value() != 0) ++count;
  }
  return count;
}

// The list id and the item count are fixed at this call, but the callbacks read the session when
// they run, including the list then selected. Build a new source after a list change, and do not
// keep one beyond the session.
ui::ObjectTextSource GameSession::objectTextSource() {
  GameSession* s = this;
  ui::ObjectTextSource source;
  source.listId = objectListIndex;
  source.itemCount = ObjectLists::validList(objectListIndex) ? world.objects().count(objectListIndex) : 0;
  source.entry = [s](int index) {
    int const id = s->world.objects().at(s->objectListIndex, index);
    ui::ObjectEntry entry;
    // An id without a record leaves the entry at its defaults.
    if (ObjectLists::Header const* header = s->objectRecord(id)) {
      auto const at = static_cast<std::size_t>(id);
      entry.name = s->objectRecordCache.names[at];
      entry.type = header->type();
      entry.flags = static_cast<uint16_t>(header->flags());
      entry.value = header->values[ObjectRecordCache::kValue];
      entry.price = header->values[ObjectRecordCache::kPrice];
    }
    return entry;
  };
  source.typeCount = [s](int kind) { return static_cast<int>(s->world.state().activeCharacterKindCount(kind)); };
  // The index is a number among the enabled places, not an entry of the object list; past the last
  // one there is no text.
  source.overrideText = [s](int index) -> std::optional<std::string> {
    formats::Global::Destination const* place = s->enabledPlace(index);
    if (place == nullptr) return std::nullopt;
    return place->rawName;
  };
  return source;
}

// Writing -1 back is what frees the slot, since showObject looks for that value. shownObjectId is
// left as it was, so each caller has to set it afterwards.
void GameSession::hideShownObject() {
  if (shownObjectSlot < 0) return;
  uiScenes.remove(kObjectSceneBase + shownObjectSlot);
  if (shownObjectSlot < SceneSlots::kObjectSlots) sceneSlots.objectIds()[static_cast<std::size_t>(shownObjectSlot)] = -1;
  shownObjectSlot = -1;
}

// Answers the place's target code, or -1 when the place or its address is not found, in which case
// the position is left untouched. The position may be null when the caller wants only the code.
int GameSession::placePosition(int n, std::array<float, 3>* position) {
  formats::Global::Destination const* place = enabledPlace(n);
  if (place == nullptr) return -1;
  formats::ScenePoint const* address = nullptr;
  std::shared_ptr<formats::Area const> destination;
  if (place->area != sceneSlots.slot(sceneSlots.currentSlot()).areaId) {
    // The switch frees the scene slots, the Tag contexts and the characters
    // that the caller (a screen's update, the traffic) may still be using:
    // it runs once the game step is over, and the position comes from the
    // destination's own record.
    pendingAreaSwitch = place->area;
    auto loaded = sceneSource.loadArea(place->area);
    // The loaded area is held outside this block because the address found below points into it
    // and is read after the block ends.
    if (loaded.ok()) destination = std::move(loaded).value();
    if (destination != nullptr) {
      auto const& points = destination->scene.points;
      auto const found = std::find_if(points.begin(), points.end(),
                                      [place](formats::ScenePoint const& row) { return row.value == place->address; });
      if (found != points.end()) address = &*found;
    }
  } else {
    address = sceneSlots.findAddress(place->address);
  }
  if (address == nullptr) return -1;
  if (position != nullptr) {
    *position = {static_cast<float>(address->position[0]), static_cast<float>(address->position[1]),
                 static_cast<float>(address->position[2])};
  }
  return kPlaceTarget + place->address;
}

// Unlike placePosition, this only looks at an area the scene slots already hold. It loads nothing
// and requests no switch, and it leaves the position untouched when it answers false.
bool GameSession::placeWhere(int n, std::array<float, 3>& position) const {
  formats::Global::Destination const* place = enabledPlace(n);
  if (place == nullptr) return false;
  formats::Area const* area = sceneSlots.areaById(place->area);
  if (area == nullptr) return false;
  auto const& points = area->scene.points;
  auto const found = std::find_if(points.begin(), points.end(),
                                  [place](formats::ScenePoint const& row) { return row.value == place->address; });
  if (found == points.end()) return false;
  position = {static_cast<float>(found->position[0]), static_cast<float>(found->position[1]),
              static_cast<float>(found->position[2])};
  return true;
}

// The low 16 bits are the first list index and the high 16 bits the second: 0x00020001 combines
// entries 1 and 2, while 0xFFFF0001 picks entry 1 alone. Picking one object sets combineState, and
// a later pair is accepted only if its row asks for that state.
HostResult GameSession::combineObjects(unsigned packed) {
  int const list = objectListIndex;
  if (!ObjectLists::validList(list)) return {0, HostResult::kNone};
  ObjectLists& lists = world.objects();
  int const count = lists.count(list);
  // The signed cast turns a low half of 0xFFFF into -1, which the range check then refuses.
  int const first = static_cast<int16_t>(packed & 0xFFFF);
  uint32_t const second = packed >> 16;
  if (first < 0 || first >= count) return {0, HostResult::kRefused};
  int const a = lists.at(list, first);
  if (second == kNoSecondIndex) {
    combineState = a == global->inventoryObject() ? 1 : 0;
    return {0, combineState == 1 ? HostResult::kDone : HostResult::kRefused};
  }
  if (second >= static_cast<uint32_t>(count)) return {0, HostResult::kRefused};
  int const b = lists.at(list, static_cast<int>(second));
  for (formats::Global::Combination const& row : global->combinations) {
    // The two objects match a row in either order.
    bool const pair = (row.first == a && row.second == b) || (row.first == b && row.second == a);
    if (!pair) continue;
    // The first row that names the pair decides; a later row for the same pair with another state
    // is not tried.
    if (row.value != combineState) return {0, HostResult::kRefused};
    // Both ids were read beforehand, so the index shift caused by the first removal does not
    // matter.
    lists.remove(list, a);
    lists.remove(list, b);
    lists.pushFront(list, row.result);
    // The state is used up, so a row that asks for 0 or 1 needs a new single pick first.
    combineState = -1;
    return {0, HostResult::kDone};
  }
  return {0, HostResult::kRefused};
}

// An object either takes effect at once and is used up, or is placed in the current area as a
// scene object. Only the second way answers kDone, with the slot it was given.
HostResult GameSession::UseObjectFromList(int index) {
  int const list = objectListIndex;
  ObjectLists& lists = world.objects();
  if (!ObjectLists::validList(list)) return {0, HostResult::kNone};
  if (index < 0 || index >= lists.count(list)) return {0, HostResult::kRefused};
  int const id = lists.at(list, index);
  ObjectLists::Header const* header = objectRecord(id);
  // The object leaves the inventory (list 0), whichever list the screen shows.
  if (header == nullptr || lists.indexOf(0, id) < 0) return {0, HostResult::kRefused};
  // This answer is kRefused even though the object has been used up, so a caller cannot read it as
  // "nothing changed".
  if ((header->flags() & kAppliedFlag) != 0) {
    if (lists.applyObject) lists.applyObject(*header);
    takeOut(lists, 0, list, index, id);
    return {0, HostResult::kRefused};
  }
  int const area = sceneSlots.slot(sceneSlots.currentSlot()).areaId;
  // The object is placed before it leaves the inventory, so the player keeps it when loading
  // fails.
  int const slot = sceneObjects.addObjectToArea(static_cast<int16_t>(id),
                                                objectRecordCache.files[static_cast<std::size_t>(id)] + ".3DO", area);
  if (slot < 0) {
    reportError("UseObjectFromList: object " + std::to_string(id) + " could not be loaded into area " +
                std::to_string(area));
    return {0, HostResult::kRefused};
  }
  takeOut(lists, 0, list, index, id);
  tagVm.setBlockWatch(true);
  return {slot, HostResult::kDone};
}

void GameSession::setObjectList(int list) { objectListIndex = list; }

// An empty list answers 0 with kValid; kNone means that no valid list is selected.
HostResult GameSession::objectCount() {
  if (!ObjectLists::validList(objectListIndex)) return {0, HostResult::kNone};
  return {world.objects().count(objectListIndex), HostResult::kValid};
}

// Asking again for the object already shown answers the same slot without reloading anything. A
// negative slot with kValid means that only the label is available.
HostResult GameSession::showObject(int index) {
  int const list = objectListIndex;
  ObjectLists& lists = world.objects();
  if (!ObjectLists::validList(list) || index < 0 || index >= lists.count(list)) return {0, HostResult::kNone};
  int const id = lists.at(list, index);
  if (id != shownObjectId) {
    hideShownObject();
    objectRecord(id);
    objectLabel.clear();
    if (objectRecordCache.holds(id)) {
      std::string const& text = objectRecordCache.texts[static_cast<std::size_t>(id)];
      objectLabel.assign(text, 0, std::min(text.size(), kLabelLimit));
    }
    // List 2 shows the label alone and takes no scene slot.
    if (list != 2) {
      auto& ids = sceneSlots.objectIds();
      auto const free = std::find(ids.begin(), ids.end(), int16_t{-1});
      shownObjectSlot = free == ids.end() ? -1 : static_cast<int>(free - ids.begin());
      // The slot is claimed even if the record is absent or names no model, and stays claimed
      // until hideShownObject. With no free slot the model is skipped.
      if (shownObjectSlot >= 0) {
        *free = static_cast<int16_t>(id);
        if (objectRecordCache.holds(id)) showObjectModel(objectRecordCache.files[static_cast<std::size_t>(id)]);
      }
    }
    shownObjectId = id;
  }
  return {shownObjectSlot, HostResult::kValid};
}

// shownObjectSlot must be set before this call, as the scene id is derived from it.
void GameSession::showObjectModel(std::string const& file) {
  // An object whose record names no model (a purse, a note) shows only its
  // label: there is no file to load and nothing to report.
  if (file.empty()) return;
  auto model = objectModelSource.load(file + ".3DO");
  if (!model.ok()) {
    reportError("Object " + file + ": " + model.error());
    return;
  }
  int const id = kObjectSceneBase + shownObjectSlot;
  uiScenes.set(id, std::move(model).value());
  // The model was moved into uiScenes, so the tree has to be fetched from there to be changed.
  SceneNodeTree* tree = uiScenes.find(id);
  if (tree == nullptr || tree->groupCount() == 0) return;
  if (int const root = tree->groupRoot(0); tree->valid(root)) {
    tree->node(root).lit = 1;
    tree->node(root).flags |= SceneNodeTree::kFlagSparedByHide;
  }
  if (int const muzzle = tree->find("tir", 0); muzzle >= 0) tree->detach(muzzle);
}

HostResult GameSession::objectPrice(int index) {
  int const list = objectListIndex;
  if (!ObjectLists::validList(list) || index < 0 || index >= world.objects().count(list)) {
    return {0, HostResult::kNone};
  }
  int const id = world.objects().at(list, index);
  // Called only to have the table read before the price is looked up.
  objectRecord(id);
  return {objectRecordCache.price(id), HostResult::kDone};
}

// An index out of range or an unknown command answers the command number itself as the status.
HostResult GameSession::objectCommand(int index, int command) {
  int const list = objectListIndex;
  ObjectLists& lists = world.objects();
  if (!ObjectLists::validList(list)) return {0, HostResult::kNone};
  if (index < 0 || index >= lists.count(list)) return {0, command};
  int const id = lists.at(list, index);
  ObjectLists::Header const* header = objectRecord(id);
  if (header == nullptr) return {0, HostResult::kValid};
  bool const discardable = (header->flags() & kDiscardableFlag) != 0;
  switch (command) {
    case 6:  // discard from the second list
      if (!discardable || lists.indexOf(1, id) < 0) return {0, HostResult::kRefused};
      takeOut(lists, 1, list, index, id);
      return {0, HostResult::kDone};
    case 7:  // from the inventory to the second list
      if (header->type() == 1 || lists.count(1) >= lists.capacity(1) || lists.indexOf(0, id) < 0) {
        return {0, HostResult::kRefused};
      }
      // The push shifts list 1 only. If the screen shows list 0 its index still holds, and if it
      // shows list 1 the removal from list 0 goes by id.
      lists.pushFront(1, id);
      takeOut(lists, 0, list, index, id);
      return {0, HostResult::kDone};
    case 8:  // from the second list to the inventory
      if (lists.count(0) >= lists.capacity(0) || lists.indexOf(1, id) < 0) return {0, HostResult::kRefused};
      // When admit answers false the object is not added to the inventory, yet it still leaves the
      // second list and the move counts as done.
      if (lists.admit(0, *header)) lists.pushFront(0, id);
      takeOut(lists, 1, list, index, id);
      return {0, HostResult::kDone};
    // Commands 9 and 10 change nothing: they apply the type test of command 7 and the flag test of
    // command 6, without checking room or whether the object is there.
    case 9:
      return {0, header->type() == 1 ? HostResult::kRefused : HostResult::kDone};
    case 10:
      return {0, discardable ? HostResult::kDone : HostResult::kRefused};
    default:
      return {0, command};
  }
}

// Refuses an object of types 2 to 6 that is already in list 0 or 1. Everything else in list 3 gets
// kDone, as does an index out of range.
HostResult GameSession::objectStatus(int index) {
  if (objectListIndex != 3) return {0, HostResult::kNone};
  ObjectLists& lists = world.objects();
  if (index < 0 || index >= lists.count(3)) return {0, HostResult::kDone};
  int const id = lists.at(3, index);
  ObjectLists::Header const* header = objectRecord(id);
  bool const held = lists.indexOf(0, id) >= 0 || lists.indexOf(1, id) >= 0;
  bool const weapon = header != nullptr && header->type() >= 2 && header->type() <= 6;
  return {0, weapon && held ? HostResult::kRefused : HostResult::kDone};
}

// The id is kept rather than the index, so the selection still names the same object after the
// list shifts. An invalid index leaves the earlier selection.
void GameSession::selectObject(int index) {
  int const list = objectListIndex;
  if (index == -1 || !ObjectLists::validList(list) || index < 0 || index >= world.objects().count(list)) return;
  int const id = world.objects().at(list, index);
  if (objectRecord(id) != nullptr) selectedObject = id;
}

void GameSession::clearSelectedObject() { selectedObject = -1; }

void GameSession::closeObjectView() {
  if (objectListIndex == 0) objectListIndex = -1;
  if (shownObjectSlot >= 0) {
    hideShownObject();
    // Without this, showObject would take the same object as still shown when the view reopens,
    // and would not load its model again.
    shownObjectId = -1;
  }
}

int GameSession::objectItemState(int index) { return objectTextSource().itemState(index); }

// No value means that there is no controlled character or the read failed, which callers can tell
// apart from a stat of 0.
std::optional<int> GameSession::playerStat(int stat) {
  int const player = persos.controlledSlot();
  if (persos.perso(player) == nullptr) return std::nullopt;
  auto const value = tagCharacters.GetCharacterStat(player, stat, 0);
  if (!value.ok()) return std::nullopt;
  return value.value();
}

// Only the low 16 bits are stored, so 65536 would become 0; callers must limit the value first.
bool GameSession::setPlayerStat(int stat, int value) {
  int const player = persos.controlledSlot();
  if (persos.perso(player) == nullptr) return false;
  return tagCharacters.SetCharacterStat(player, stat, static_cast<uint16_t>(value)).ok();
}

// Both sides are compared as signed 16-bit numbers: 10 with a cost of 3 leaves 7, while a stored
// 0xFFFF counts as -1 and cannot pay a cost of 0 or more.
bool GameSession::spendStat5(int amount) {
  std::optional<int> const stat = playerStat(kSpareStat);
  if (!stat) return false;
  auto const have = static_cast<int16_t>(*stat);
  auto const cost = static_cast<int16_t>(amount);
  if (have < cost) return false;
  return setPlayerStat(kSpareStat, static_cast<int16_t>(have - cost));
}

HostResult GameSession::buyObject(int index) {
  int const list = objectListIndex;
  if (list < 0) return {0, HostResult::kNone};
  // For list 2 the argument is an amount of stat 5 to spend, not an index.
  if (list == 2) return {0, spendStat5(index) ? HostResult::kDone : HostResult::kRefused};
  ObjectLists& lists = world.objects();
  if (index < 0 || index >= lists.count(list)) return {0, HostResult::kValid};
  int const id = lists.at(list, index);
  ObjectLists::Header const* header = objectRecord(id);
  if (header == nullptr) return {0, HostResult::kRefused};
  int const price = objectRecordCache.price(id);
  std::optional<int> const money = playerStat(kMoneyStat);
  // Money and room are checked before anything changes, so a refused purchase costs nothing. The
  // bought object also stays in the list it was bought from.
  if (!money || lists.count(0) >= lists.capacity(0) || *money < price) return {0, HostResult::kRefused};
  if (lists.admit(0, *header)) lists.pushFront(0, id);
  setPlayerStat(kMoneyStat, *money - price);
  return {0, HostResult::kDone};
}

HostResult GameSession::sellObject(int index) {
  int const list = objectListIndex;
  if (list < 0) return {0, HostResult::kNone};
  ObjectLists& lists = world.objects();
  if (index < 0 || index >= lists.count(list)) return {0, HostResult::kValid};
  int const id = lists.at(list, index);
  objectRecord(id);
  // What is sold leaves the inventory; an object that is not there earns nothing.
  if (lists.indexOf(0, id) < 0) return {0, HostResult::kRefused};
  // Integer division drops the half: a price of 75 brings 37.
  int const gain = objectRecordCache.price(id) / 2;
  int const money = playerStat(kMoneyStat).value_or(0);
  // The cap is needed because setPlayerStat keeps 16 bits: 65530 + 37 would otherwise wrap round
  // to 31.
  setPlayerStat(kMoneyStat, std::min(money + gain, 0xFFFF));
  takeOut(lists, 0, list, index, id);
  return {0, HostResult::kDone};
}

}  // namespace zalvern::game
