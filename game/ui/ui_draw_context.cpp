#include "game/ui/ui_draw_context.h"

#include <utility>

#include "render/ui2d_list.h"

namespace zalvern::game::ui {

UiDrawContext::UiDrawContext() {
  text.width = 1280;
  text.height = 720;
}

int UiDrawContext::drawText(int left, int top, int right, int bottom, std::string_view string,
                            TextStyle const& style) {
  // The runs of this text go to the caller's list, or, without one, to the
  // kept scratch list whose texts are recycled afterwards; each visible one
  // gets its screen-image command here.
  std::vector<TextRun>* const previous = text.runs;
  std::vector<TextRun>& runs = previous != nullptr ? *previous : scratchRuns;
  std::size_t const first = runs.size();
  text.runs = &runs;
  TextBox box;
  int const textHeight = drawTextBox(box, text, left, top, right, bottom, string, &style);
  text.runs = previous;
  for (std::size_t i = first; i < runs.size(); ++i) {
    TextRun& run = runs[i];
    if (run.visible && list != nullptr) {
      render::Ui2dBox const rect{run.left, run.top, run.right, run.bottom};
      run.blitted = list->addScreenImage(rect, rect, 1, run.layer);
    }
  }
  if (previous == nullptr) {
    if (text.spareTexts != nullptr) {
      for (TextRun& run : scratchRuns) text.spareTexts->push_back(std::move(run.text));
    }
    scratchRuns.clear();
  }
  return textHeight;
}

int UiDrawContext::measureText(std::string_view string, int left, int top, int right, int bottom,
                               TextStyle const& style) const {
  TextStyle measure = style;
  measure.flags |= kTextMeasure;
  TextBox box;
  return drawTextBox(box, text, left, top, right, bottom, string, &measure);
}

}  // namespace zalvern::game::ui
