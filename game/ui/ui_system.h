#pragma once
// ui::System: the element model of every 2D screen. It owns the live pages,
// groups and elements (built once from the static tables), the handlers bound
// by the screens under 32-bit keys, the hooks its owner fills, and the host it
// asks for object lists. Input, page changes, lists and page slides run here;
// the screen manager calls update once per step for the instance with the
// focus. Rows handed in are live table rows, not ids; a row or a position
// outside its table is answered as "none".

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/ui/ui_draw_context.h"
#include "game/ui/ui_host.h"
#include "game/ui/ui_records.h"

namespace zalvern::game::ui {

using Handler = std::function<int(Instance&, int)>;

// The live tables and the text scroll of one game's screens: the screens
// change their flags, colours, positions and slides as they run. Put back
// whole by System::resetForNewGame.
struct SystemPlay {
  int32_t scrollOffset = 0;
  std::vector<Page> pages;
  std::vector<Group> groups;
  std::vector<Element> elements;
};

class System : public SystemPlay {
 public:
  // Keys of the two handlers the system binds itself.
  static constexpr uint32_t kCloseHandler = 0x42A990;
  static constexpr uint32_t kScrollTextHandler = 0x42A9A0;

  System();
  System(System const&) = delete;
  System& operator=(System const&) = delete;

  // (Re)builds the live tables from the static tables.
  void buildTables();
  void bindHandler(uint32_t key, Handler handler);

  // Linear lookups by id; -1 when absent.
  int pageIndex(uint32_t id) const;
  int groupIndex(uint32_t id) const;
  int elementIndex(uint32_t id) const;
  // The element row at the group's selected position; -1 when none.
  int selectedElement(int group) const;
  uint32_t groupFlags(int group, uint32_t selector) const;
  static uint32_t pageFlags(Page const& page, uint32_t selector);

  // Setters of live records (selector words pick the flag word).
  void setElementFlags(int element, uint32_t selector, bool on);
  void setGroupElementFlags(int group, uint32_t selector, bool on);
  void setGroupFlags(int group, uint32_t selector, bool on);
  static void setPageFlags(Page& page, uint32_t selector, bool on);
  void setElementColour(int element, uint8_t red, uint8_t green, uint8_t blue);
  void setGroupColour(int group, uint8_t red, uint8_t green, uint8_t blue);
  void copyElementColourToGroup(int group, int element);
  void setGroupElementX(int group, int16_t x);
  void setGroupElementHeight(int group, int16_t height);
  void stackGroupElements(int group, int start, int step);

  // Runs the handler bound to the key, or counts the key as missing; key 0
  // answers 0 and is never counted.
  int dispatch(uint32_t key, Instance& instance, int argument);
  // Enters the instance's current page and sets the instance running.
  void enterPage(Instance& instance);
  // Leaves the current page and enters another; the enter handler's answer.
  int goToPage(Instance& instance, int page);
  // One step of input for one instance.
  void update(Instance& instance);
  int handlePageInput(Instance& instance, int page);
  int activateSelection(Instance& instance, int group);
  int moveSelection(Instance& instance, int group, uint32_t previousMask, uint32_t nextMask);
  bool moveGroupFocus(Instance& instance, int page, uint32_t previousMask, uint32_t nextMask);

  // Lists: a list group shows a window of a host list; each row's value is
  // the item it shows (-1 empty).
  bool scrollListInput(Instance& instance, int group);
  void setList(int group, int first, int list);
  void showListItems(int group, int first);

  // Page slides: kind 0 home, 1 above, 2 below, 3 right, 4 left.
  void movePage(int page, int kind, float duration, uint32_t selector);
  void stepPageSlide(int page, float elapsed);

  // Drawing: the instance's current page (and the previous one of a
  // two-page instance) into the context's draw list.
  void drawInstance(Instance const& instance, UiDrawContext& context);
  void drawPageBackground(int page, UiDrawContext& context) const;
  void drawPageDim(int page, int screenId, UiDrawContext& context) const;
  // Every visible group of the page at its slide offset; `focusPage` is the
  // page whose focused group draws its selection active.
  void drawPageGroups(int page, int focusPage, UiDrawContext& context);
  // One group at an explicit offset.
  void drawGroup(int page, int group, PagePosition offset, UiDrawContext& context);
  // The draw-time copy of an element row; a zero view outside the table.
  UiElementView elementView(int element) const;

  // Checked access: null for a row outside the live table.
  Page* pageAt(int row);
  Group* groupAt(int row);
  Element* elementAt(int row);
  Page const* pageAt(int row) const;
  Group const* groupAt(int row) const;
  Element const* elementAt(int row) const;
  // Members of the group that take part: the first count, within the list.
  int memberCount(Group const& group) const;

  // The live tables built again from the static tables, as a fresh
  // session's; the handlers and hooks stay bound.
  void resetForNewGame();

  // Kept from game to game: the host, the hooks and the handlers the
  // screens bound, and the tally of missing handlers.
  Host defaultHost;
  Host* host = &defaultHost;
  std::function<void(int kind, int ms, Instance&)> delayedAction;
  std::function<void(Instance&)> onPageEnter;
  std::function<void(Instance&)> onUpdate;
  std::function<void(int sound)> playSound;
  std::map<uint32_t, Handler> handlers;
  std::map<uint32_t, int32_t> missingHandlers;

 private:
  // The member element at a position of the group; null outside.
  Element* memberAt(Group const& group, int position);
  bool skipped(Group const& group, int position);
  void drawGroupMembers(int group, bool focused, PagePosition offset, UiDrawContext& context);
  int scrollText(Instance& instance, int group);
};

}  // namespace zalvern::game::ui
