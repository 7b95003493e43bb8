/*
 * Fills the element, group and page vectors from constant tables and gives checked access to them
 * by row. Pages list groups and groups list elements by row number, so a change to an element
 * shows through every group that lists it. Lookups by id return a row or -1, and the row accessors
 * turn a bad row into null, which the setters skip. Handlers are stored by key, two of them bound
 * at construction. The tables must be built before a row means anything.
 */
#include "game/ui/ui_system.h"

#include <algorithm>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_tables.h"

namespace zalvern::game::ui {

System::System() {
  buildTables();
  // Closing only marks the instance's state here; nothing is torn down inside the handler.
  bindHandler(kCloseHandler, [](Instance& instance, int) {
    instance.state = Instance::kClosing;
    return 0;
  });
  // The lambda keeps this pointer, so it scrolls this very System and must not be called after the
  // object is gone.
  bindHandler(kScrollTextHandler, [this](Instance& instance, int group) { return scrollText(instance, group); });
}

void System::resetForNewGame() {
  // Assigning through the base reference resets the SystemPlay part alone; members declared in
  // System itself are not touched by this line.
  static_cast<SystemPlay&>(*this) = {};
  buildTables();
}

// Clears before filling, so it can run again for a new game. Pointers taken earlier from the row
// accessors are invalid afterwards, while row numbers keep their meaning because the order is
// fixed by the tables.
void System::buildTables() {
  elements.clear();
  groups.clear();
  pages.clear();
  elements.reserve(kElementCount);
  for (int row = 0; row < kElementCount; ++row) {
    UiElementRow const& r = kUiElementTable[row];
    // The two element tables run in parallel: the same row in both describes one element, so they
    // must keep the same order and length.
    UiElementDesign const& l = kUiElementDesignTable[row];
    Element e;
    e.id = r.id;
    e.textWord = l.textWord;
    e.textSource = l.textSource;
    e.fontWord = l.font;
    e.handlerKey = r.handlerKey;
    e.targetPage = r.targetPage;
    e.flags = r.flags;
    e.flags2 = l.flags2;
    e.flags3 = l.flags3;
    e.value = 0;
    e.x = l.x;
    e.y = l.y;
    e.width = l.width;
    e.height = l.height;
    e.red = l.red;
    e.green = l.green;
    e.blue = l.blue;
    e.layer = l.layer;
    e.spriteX = l.spriteX;
    e.spriteY = l.spriteY;
    e.spriteAltX = l.spriteAltX;
    e.spriteAltY = l.spriteAltY;
    elements.push_back(e);
  }
  groups.reserve(kGroupCount);
  for (UiGroupRow const& r : kUiGroupTable) {
    Group g;
    g.id = r.id;
    g.count = r.memberCount;
    g.selected = r.selected;
    g.inputKey = r.inputKey;
    g.activateKey = r.activateKey;
    // Copies a slice of the shared member list: firstMember 10 with memberCount 3 takes entries
    // 10, 11 and 12.
    g.members.assign(kUiGroupMemberList.begin() + r.firstMember,
                     kUiGroupMemberList.begin() + r.firstMember + r.memberCount);
    g.flags = r.flags;
    g.flags2 = r.flags2;
    g.listLength = r.listLength;
    groups.push_back(std::move(g));
  }
  pages.reserve(kStaticPageCount + kPageCloneCount);
  for (int row = 0; row < kStaticPageCount; ++row) {
    UiPageRow const& r = kUiPageTable[row];
    Page p;
    p.id = r.id;
    p.backPage = r.backPage;
    p.enterKey = r.enterKey;
    p.leaveKey = r.leaveKey;
    p.inputKey = r.inputKey;
    p.focusedGroup = r.focusedGroup;
    p.groups.assign(kUiPageGroupList.begin() + r.firstGroup, kUiPageGroupList.begin() + r.firstGroup + r.groupCount);
    p.flags = r.flags;
    p.flags2 = r.flags2;
    p.extra = r.extra;
    p.staticRow = row;
    pages.push_back(std::move(p));
  }
  // Clones come after the static pages because pageIndex searches the pages built so far. A clone
  // can therefore copy an earlier clone but not a later one, and one whose source is not found is
  // skipped, which moves the following clones up a row.
  for (UiPageClone const& clone : kUiPageClones) {
    int source = pageIndex(clone.sourceId);
    if (source < 0) continue;
    // The copy keeps the source's groups, flags and staticRow; id and enterKey are always
    // replaced.
    Page copy = pages[source];
    copy.id = clone.newId;
    copy.enterKey = clone.newEnterKey;
    // A backPageId of 0 keeps the source's back page. Otherwise the id becomes a row, or -1 if
    // that page is not built yet.
    if (clone.backPageId != 0) copy.backPage = pageIndex(clone.backPageId);
    pages.push_back(std::move(copy));
  }
}

void System::bindHandler(uint32_t key, Handler handler) { handlers[key] = std::move(handler); }

// Linear search; with duplicate ids the lowest row wins.
int System::pageIndex(uint32_t id) const {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int System::groupIndex(uint32_t id) const {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int System::elementIndex(uint32_t id) const {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

Page* System::pageAt(int row) {
  return row >= 0 && static_cast<std::size_t>(row) < pages.size() ? &pages[row] : nullptr;
}
Group* System::groupAt(int row) {
  return row >= 0 && static_cast<std::size_t>(row) < groups.size() ? &groups[row] : nullptr;
}
Element* System::elementAt(int row) {
  return row >= 0 && static_cast<std::size_t>(row) < elements.size() ? &elements[row] : nullptr;
}
// The const overloads borrow the range check of the non-const ones, which modify nothing, and hand
// the result back as const.
Page const* System::pageAt(int row) const { return const_cast<System*>(this)->pageAt(row); }
Group const* System::groupAt(int row) const { return const_cast<System*>(this)->groupAt(row); }
Element const* System::elementAt(int row) const { return const_cast<System*>(this)->elementAt(row); }

int System::memberCount(Group const& group) const {
  // Keeps loops inside the member list whatever count holds: with 3 members, a count of 5 gives 3
  // and a count of -1 gives 0.
  return std::clamp(group.count, 0, static_cast<int>(group.members.size()));
}

Element* System::memberAt(Group const& group, int position) {
  if (position < 0 || position >= memberCount(group)) return nullptr;
  return elementAt(group.members[position]);
}

// selected is a position within the group, while the result is an element row: members {40, 41,
// 42} with selected 1 give 41. No valid selection gives -1.
int System::selectedElement(int group) const {
  Group const* g = groupAt(group);
  if (g == nullptr || g->selected < 0 || g->selected >= memberCount(*g)) return -1;
  return g->members[g->selected];
}

uint32_t System::groupFlags(int group, uint32_t selector) const {
  Group const* g = groupAt(group);
  return g == nullptr ? 0 : testSelector(selector, g->flags, g->flags2, 0, 2);
}

uint32_t System::pageFlags(Page const& page, uint32_t selector) {
  return testSelector(selector, page.flags, page.flags2, 0, 2);
}

void System::setElementFlags(int element, uint32_t selector, bool on) {
  if (Element* e = elementAt(element)) applySelector(selector, on, &e->flags, &e->flags2, &e->flags3);
}

void System::setGroupElementFlags(int group, uint32_t selector, bool on) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  for (int i = 0; i < memberCount(*g); ++i) setElementFlags(g->members[i], selector, on);
}

void System::setGroupFlags(int group, uint32_t selector, bool on) {
  if (Group* g = groupAt(group)) applySelector(selector, on, &g->flags, &g->flags2, nullptr);
}

void System::setPageFlags(Page& page, uint32_t selector, bool on) {
  applySelector(selector, on, &page.flags, &page.flags2, nullptr);
}

void System::setElementColour(int element, uint8_t red, uint8_t green, uint8_t blue) {
  if (Element* e = elementAt(element)) {
    e->red = red;
    e->green = green;
    e->blue = blue;
  }
}

void System::setGroupColour(int group, uint8_t red, uint8_t green, uint8_t blue) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  for (int i = 0; i < memberCount(*g); ++i) setElementColour(g->members[i], red, green, blue);
}

void System::copyElementColourToGroup(int group, int element) {
  Element const* source = elementAt(element);
  // The colours are passed by value, so the source element may itself belong to the group.
  if (source != nullptr) setGroupColour(group, source->red, source->green, source->blue);
}

void System::setGroupElementX(int group, int16_t x) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  for (int i = 0; i < memberCount(*g); ++i) {
    if (Element* e = elementAt(g->members[i])) e->x = x;
  }
}

void System::setGroupElementHeight(int group, int16_t height) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  for (int i = 0; i < memberCount(*g); ++i) {
    if (Element* e = elementAt(g->members[i])) e->height = height;
  }
}

void System::stackGroupElements(int group, int start, int step) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  for (int i = 0; i < memberCount(*g); ++i) {
    // Position i counts even when its element row is invalid, so a gap stays in the stack. Start
    // 100 and step 20 give 100, 120, 140.
    if (Element* e = elementAt(g->members[i])) e->y = static_cast<int16_t>(start + i * step);
  }
}

// Held keys first turn level-triggered after an input pause; then up and
// down move the text box by 8 on every step they are held.
int System::scrollText(Instance& instance, int group) {
  // While held keys are set, the call clears them, requests the delayed action if one is
  // installed, and returns before any scrolling or activation.
  if (host->heldKeys() != 0) {
    host->setHeldKeys(0);
    if (delayedAction) delayedAction(6, 500, instance);
    return 0;
  }
  // Up and down are tested separately, so holding both leaves the offset unchanged.
  if ((instance.input & kInputUp) != 0) scrollOffset -= 8;
  if ((instance.input & kInputDown) != 0) scrollOffset += 8;
  return activateSelection(instance, group);
}

}  // namespace zalvern::game::ui
