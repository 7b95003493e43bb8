// Page slides: a page's offset moves from where it is to a target over a
// duration, advanced by the drawing once per frame.

#include <cmath>

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game::ui {

void System::movePage(int pageRow, int kind, float duration, uint32_t selector) {
  Page* page = pageAt(pageRow);
  if (page == nullptr) return;
  int tx = kind;
  int ty = kind;
  switch (kind) {
    case 0: tx = 0; ty = 0; break;
    case 1: tx = page->slideX; ty = -480; break;
    case 2: tx = page->slideX; ty = 480; break;
    case 3: tx = 640; ty = page->slideY; break;
    case 4: tx = -640; ty = page->slideY; break;
    default: break;
  }
  if (duration < 0.0f) return;
  if (duration == 0.0f) {
    page->slideX = static_cast<int16_t>(tx);
    page->slideY = static_cast<int16_t>(ty);
    return;
  }
  setPageFlags(*page, selector, true);
  page->slideDx = (page->flags2 & bit(23)) != 0 ? 0 : static_cast<int16_t>(tx - page->slideX);
  page->slideDy = (page->flags2 & bit(24)) != 0 ? 0 : static_cast<int16_t>(ty - page->slideY);
  page->slideStartX = page->slideX;
  page->slideStartY = page->slideY;
  page->slideDuration = duration;
  page->slideElapsed = 0.0f;
  page->flags2 |= bit(15);
}

void System::stepPageSlide(int pageRow, float elapsed) {
  Page* page = pageAt(pageRow);
  if (page == nullptr || (page->flags2 & bit(15)) == 0) return;
  if ((page->flags2 & bit(16)) != 0) {
    double const r = static_cast<double>(page->slideElapsed) / static_cast<double>(page->slideDuration);
    page->slideX = static_cast<int16_t>(page->slideStartX + static_cast<int>(std::trunc(page->slideDx * r)));
    page->slideY = static_cast<int16_t>(page->slideStartY + static_cast<int>(std::trunc(page->slideDy * r)));
    page->slideElapsed += elapsed;
    if (!(page->slideDuration > page->slideElapsed)) {
      page->slideX = static_cast<int16_t>(page->slideStartX + page->slideDx);
      page->slideY = static_cast<int16_t>(page->slideStartY + page->slideDy);
    }
  }
  // The slide is over: running, moving, bit 17 and the keep-x and keep-y bits go.
  if (!(page->slideDuration > page->slideElapsed)) page->flags2 &= 0xFE7C7FFFu;
}

}  // namespace zalvern::game::ui
