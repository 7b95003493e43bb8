/*
 * Draws an open screen's pages into the frame's 2D list. The current page's slide is stepped
 * first, then its background, dim and overlay are drawn, then its groups; a second page adds only
 * its groups. Visible members get their selection and focus flags just before they are drawn, so
 * drawing also writes to the element records. Backgrounds and dims fill the frame and ignore the
 * slide, which shifts only the elements.
 */
#include <cstddef>

#include "game/ui/page_background.h"
#include "game/ui/ui_element_drawing.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"
#include "render/ui2d_list.h"

namespace zalvern::game::ui {
namespace {

constexpr uint32_t kNoBackground = kFlags2 | bit(13);
constexpr uint32_t kNoBlackQuad = kFlags2 | bit(11);
constexpr uint32_t kDimmed = kFlags2 | bit(12);
constexpr uint32_t kWholeBitmap = kFlags2 | bit(14);
constexpr uint32_t kGroupHidden = kFlags2 | bit(0);
constexpr int kTileUnits = 64;
// Seven rows of 64 units reach 448, so row 7 has only 32 of the 480 units left.
constexpr int kLastTileRow = 7;

// Does not test c.list, so callers must have ruled out a null list.
void addFrameQuad(UiDrawContext& c, uint32_t colour, uint32_t mode, int layer) {
  render::Ui2dQuad q;
  int const w = c.width(), h = c.height();
  q.points = {render::Ui2dPoint{0, 0, colour}, render::Ui2dPoint{w, 0, colour}, render::Ui2dPoint{w, h, colour},
              render::Ui2dPoint{0, h, colour}};
  q.flags = mode;
  c.list->addQuad(q, layer);
}

// Null for a row outside the static table; callers then draw no tiles and no overlay.
PageBackgroundRow const* backgroundRowOf(Page const& page) {
  if (page.staticRow < 0 || page.staticRow >= kPageBackgroundRows) return nullptr;
  return &kPageBackgroundTable[static_cast<std::size_t>(page.staticRow)];
}

void drawTiles(BackgroundTileLayout const& layout, UiDrawContext& c) {
  int const W = c.width(), H = c.height();
  // Each tile edge is scaled on its own, so that the tiles meet and the last
  // ones end on the frame's edges at any frame size.
  auto const edgeX = [W](int units) { return W * units / 640; };
  auto const edgeY = [H](int units) { return H * units / 480; };
  for (int i = 0; i < kBackgroundTiles; ++i) {
    int const col = i % 10, row = i / 10;
    // At a width of 1366 the first edges fall on 0, 136 and 273: tiles of 136 and 137 pixels
    // without a gap.
    render::Ui2dBox d{edgeX(col * kTileUnits), edgeY(row * kTileUnits), edgeX((col + 1) * kTileUnits),
                      edgeY((row + 1) * kTileUnits)};
    // Row 7 would end at 512 units, below the frame, so its lower edge is set to the frame's
    // height.
    if (row == kLastTileRow) d.y1 = H;
    int const t = layout[static_cast<std::size_t>(i)];
    int const sourceRow = t / 10;
    render::Ui2dBox s{kTileUnits * (t % 10), kTileUnits * sourceRow, kTileUnits * (t % 10) + kTileUnits,
                      kTileUnits * sourceRow + kTileUnits};
    // Source row 7 is itself a half-height strip, 448 to 480, and is taken whole.
    if (sourceRow == kLastTileRow) {
      s.y0 = 448;
      s.y1 = 480;
    } else if (row == kLastTileRow) {
      // A full tile squeezed into the half-height bottom row shows the strip
      // centred on its top edge.
      s.y0 = kTileUnits * sourceRow - 32;
      s.y1 = kTileUnits * sourceRow + 32;
    }
    c.list->addBitmap(s, d, c.backgroundBitmap, 3);
  }
}

}  // namespace

// When both page fields name the same page in two-page mode, background, dim and overlay are left
// out, and the test further down keeps the slide from stepping and the groups from being drawn
// twice.
void System::drawInstance(Instance const& instance, UiDrawContext& context) {
  bool const twoPages = instance.twoPages != 0;
  if (instance.page >= 0) {
    stepPageSlide(instance.page, context.dt);
    if (!(twoPages && instance.page == instance.previousPage)) {
      drawPageBackground(instance.page, context);
      drawPageDim(instance.page, instance.screenId, context);
      Page const* page = pageAt(instance.page);
      PageBackgroundRow const* row = page != nullptr ? backgroundRowOf(*page) : nullptr;
      if (row != nullptr && row->overlay == kCloudOverlayKey) {
        if (context.cloudOverlayHook) context.cloudOverlayHook();
        else context.countMissing("DrawCloudOverlayHook");
      }
    }
    drawPageGroups(instance.page, instance.page, context);
  }
  if (twoPages && instance.previousPage >= 0 && instance.previousPage != instance.page) {
    stepPageSlide(instance.previousPage, context.dt);
    // Focus still comes from the current page, so a group of the previous page is drawn focused
    // only if the current page focuses that same group row.
    drawPageGroups(instance.previousPage, instance.page, context);
  }
}

void System::drawPageBackground(int pageRow, UiDrawContext& context) const {
  Page const* page = pageAt(pageRow);
  // Without a background bitmap even the black quad is left out.
  if (context.list == nullptr || page == nullptr || pageFlags(*page, kNoBackground) != 0 ||
      context.backgroundBitmap == 0) {
    return;
  }
  // A page that dims the world under it keeps that world: it is cleared to
  // black only when no world is drawn.
  bool const keepsWorld = pageFlags(*page, kDimmed) != 0 && context.worldShown != 0;
  if (pageFlags(*page, kNoBlackQuad) == 0 && !keepsWorld) addFrameQuad(context, 0, 0, 0);
  if (pageFlags(*page, kWholeBitmap) != 0) {
    context.list->addBitmap({0, 0, 640, 480}, {0, 0, context.width(), context.height()}, context.backgroundBitmap, 3);
    return;
  }
  PageBackgroundRow const* row = backgroundRowOf(*page);
  // A row without a usable layout keeps whatever the black quad did and gets no tiles.
  if (row == nullptr || row->layout < 0 || row->layout >= kBackgroundTileLayoutCount) return;
  drawTiles(kBackgroundTileLayouts[static_cast<std::size_t>(row->layout)], context);
}

void System::drawPageDim(int pageRow, int screenId, UiDrawContext& context) const {
  Page const* page = pageAt(pageRow);
  if (page == nullptr) return;
  uint32_t alpha = 40;
  if (pageFlags(*page, kNoBlackQuad) != 0) {
    alpha = 100;
    // Set before the kDimmed test, so the context is marked even when this page adds no dim quad.
    context.dimmed = 1;
  }
  if (pageFlags(*page, kDimmed) == 0 || context.list == nullptr) return;
  // Black with the chosen alpha in the top byte: 40 gives 0x28000000.
  addFrameQuad(context, alpha << 24, 4, screenId == 31 ? 12 : 2);
}

void System::drawPageGroups(int pageRow, int focusPage, UiDrawContext& context) {
  Page const* page = pageAt(pageRow);
  if (page == nullptr) return;
  Page const* focus = pageAt(focusPage);
  int focusedGroup = -1;
  if (focus != nullptr && focus->focusedGroup >= 0 && focus->focusedGroup < static_cast<int>(focus->groups.size())) {
    // Page::focusedGroup is a position in the page's list; it is turned into a group row here to
    // be compared with the rows drawn below.
    focusedGroup = focus->groups[static_cast<std::size_t>(focus->focusedGroup)];
  }
  // Read once, so all groups of the page share one offset.
  PagePosition const offset{page->slideX, page->slideY};
  // By position, the page looked up again each time: the hooks of the
  // drawing may change the page's group list.
  for (std::size_t i = 0;; ++i) {
    page = pageAt(pageRow);
    if (page == nullptr || i >= page->groups.size()) break;
    int32_t const group = page->groups[i];
    if (group < 0 || groupFlags(group, kGroupHidden) != 0) continue;
    drawGroupMembers(group, group == focusedGroup, offset, context);
  }
}

// Draws one group with the focus of its own page; an unknown page only means that the group is
// drawn unfocused.
void System::drawGroup(int pageRow, int group, PagePosition offset, UiDrawContext& context) {
  Page const* page = pageAt(pageRow);
  bool focused = false;
  if (page != nullptr && page->focusedGroup >= 0 && page->focusedGroup < static_cast<int>(page->groups.size())) {
    focused = page->groups[static_cast<std::size_t>(page->focusedGroup)] == group;
  }
  if (group < 0 || groupFlags(group, kGroupHidden) != 0) return;
  drawGroupMembers(group, focused, offset, context);
}

void System::drawGroupMembers(int group, bool focused, PagePosition offset, UiDrawContext& context) {
  Group const* g = groupAt(group);
  if (g == nullptr) return;
  // Read once: a selection changed by a hook shows from the next draw on.
  int const selected = g->selected;
  // The count is read again each time: a kind hook may change the group.
  for (int i = 0; i < memberCount(*g); ++i) {
    int const e = g->members[static_cast<std::size_t>(i)];
    if (elementAt(e) == nullptr) continue;
    UiElementView view = elementView(e);
    if ((view.flags2 & bit(15)) != 0) context.countMissing("MovePointTowardTarget");
    // Skipped before the flags are touched, so a hidden element keeps its old ones. showListItems
    // sets this bit on rows past the list's end.
    if ((view.flags2 & bit(0)) != 0) continue;
    if (i == selected) {
      setElementFlags(e, kFlags1 | bit(1), true);
      // The selected member keeps bit 1 in an unfocused group too; bit 0 needs both selection and
      // focus.
      setElementFlags(e, kFlags1 | bit(0), focused);
      if (focused) context.focusedElement = e;
    } else {
      setElementFlags(e, kFlags1 | bit(0) | bit(1), false);
    }
    // Taken again so that drawElement sees the flags just written.
    view = elementView(e);
    drawElement(view, offset, context);
  }
}

}  // namespace zalvern::game::ui
