/*
 * Draws one row of the options screen: the label on the left and, for the four known row types,
 * the value on the right. The element's value is the row number, and everything about the row is
 * read through hooks.optionField by field number. Field 0 selects how the value is shown: a text
 * label, a slider bar, key names or an entry of a list. Other types get a label across the full
 * width.
 */
#include <string>
#include <vector>

#include "game/ui/options_screen.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/ui_text_sources.h"

namespace zalvern::game::ui {

using namespace kinds;

namespace {

constexpr int kRowChoice = 0;
constexpr int kRowSlider = 1;
constexpr int kRowBinding = 3;
constexpr int kRowList = 4;
constexpr uint32_t kHorizontalAlignment = kTextLeft | kTextRight | kTextCentred | kTextLeftLike;

// A label pair, written into `out`: an engine label in the screen's
// language, or a text-bank entry and section.
void labelText(UiDrawContext const& ctx, int entry, int section, std::string& out) {
  out.clear();
  if (entry == -1) return;
  if (section == OptionsScreen::kEngineLabels) {
    bool const french = ctx.textBank != nullptr && isFrenchMenuText(ctx.textBank->entry(0));
    optionLabel(entry, french, out);
    return;
  }
  textBankEntry(ctx.textBank, entry, section, out);
}

TextStyle leftAligned(TextStyle style) {
  // The old alignment bits have to go before the left one is set, or a centred label style would
  // leave two alignments on the value.
  style.flags = (style.flags & ~kHorizontalAlignment) | kTextLeft;
  return style;
}

// Slider bar colours: the green falls as the value rises.
std::array<uint32_t, 4> sliderColours(int value) {
  float const share = static_cast<float>(value) / 100.0f;
  // The colours run top left, top right, bottom right, bottom left, with the bottom at half the
  // strength of the top. At 50 the green on the right is 245 - 122 = 123 above and 61 below; at 0
  // it equals the left side, and at 100 it is gone.
  uint32_t const kk = static_cast<uint32_t>(245 - static_cast<int>(245.0f * share)) & 0xFFu;
  uint32_t const jj = (kk & ~1u) >> 1;
  return {0x64FFF500u, 0x64FF0000u | (kk << 8), 0x647F0000u | (jj << 8), 0x647F7A00u};
}

}  // namespace

void drawOptionRow(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks) {
  int const row = view.value;
  if (row == -1 || !hooks.optionField) return;
  auto const f = [&](int k) { return hooks.optionField(row, k); };
  int const type = f(0);
  int const pick = f(2);
  int const x = view.x + offset.x;
  int const y = view.y + offset.y;
  int const w = view.width;
  int const h = view.height;
  int const top = ctx.py(y);
  int const bottom = ctx.py(y + h);
  int const valueLeft = ctx.px(x + w / 2 + 20);
  int const rowRight = ctx.px(x + w);

  std::string& label = ctx.scratch.label;
  labelText(ctx, f(6), f(7), label);
  TextStyle const style = elementTextStyle(view, &label, ctx);
  bool const withValue = type == kRowChoice || type == kRowSlider || type == kRowBinding || type == kRowList;
  int labelLeft = ctx.px(x);
  int const labelRight = withValue ? ctx.px(x) + ctx.px(w / 2 - 20) : rowRight;
  // With enlarged fonts a label may do better in a wider box. It is measured from its own left
  // edge and from the screen edge, with the same right edge, and moves to 0 only if that measures
  // smaller.
  if (ctx.text.fonts != nullptr && ctx.text.fonts->scale() > 1.0 && labelLeft > 0 && !label.empty()) {
    int const fromLeft = ctx.measureText(label, labelLeft, top, labelRight, bottom, style);
    int const fromZero = ctx.measureText(label, 0, top, labelRight, bottom, style);
    if (fromZero < fromLeft) labelLeft = 0;
  }
  ctx.drawText(labelLeft, top, labelRight, bottom, label, style);

  switch (type) {
    case kRowChoice: {
      std::string& value = ctx.scratch.value;
      // Fields 13 on hold the entries and 18 on the sections, which leaves room for picks 0 to 4.
      labelText(ctx, f(13 + pick), f(18 + pick), value);
      ctx.drawText(valueLeft, top, rowRight, bottom, value, leftAligned(style));
      break;
    }
    case kRowSlider: {
      if (ctx.list == nullptr) break;
      int const level = f(23 + pick);
      int const barLeft = x + w / 2 + 20;
      std::array<uint32_t, 4> const colours = sliderColours(level);
      render::Ui2dQuad bar;
      int const x0 = ctx.px(barLeft);
      // Two units for each step of the level, so 50 gives a bar 100 units long. It fills the
      // middle half of the row: 5 to 15 in a row 20 high.
      int const x1 = ctx.px(barLeft + 2 * level);
      int const y0 = ctx.py(y + h / 4);
      int const y1 = ctx.py(y + 3 * h / 4);
      bar.points = {render::Ui2dPoint{x0, y0, colours[0]}, render::Ui2dPoint{x1, y0, colours[1]},
                    render::Ui2dPoint{x1, y1, colours[2]}, render::Ui2dPoint{x0, y1, colours[3]}};
      bar.flags = 12;
      ctx.list->addQuad(bar, view.layer);
      break;
    }
    case kRowBinding: {
      auto const name = [&](int device, int field) {
        return hooks.keyName ? hooks.keyName(device, static_cast<unsigned>(f(field))) : std::string();
      };
      std::string value;
      // Device 1 shows two names, from fields 24 and 26; device 2 shows one, from field 25. Any
      // other device leaves the value empty.
      if (hooks.inputDevice == 1) value = name(1, 24) + "; " + name(3, 26);
      else if (hooks.inputDevice == 2) value = name(2, 25);
      TextStyle bindingStyle = leftAligned(style);
      bindingStyle.flags |= kTextRaw;
      // The box runs a full row width past the row's right edge, which leaves room for two long
      // names.
      ctx.drawText(valueLeft, top, ctx.px(x) + 2 * ctx.px(w), bottom, value, bindingStyle);
      break;
    }
    case kRowList: {
      std::string value;
      std::vector<std::string> const* choices = hooks.optionChoices ? hooks.optionChoices(row) : nullptr;
      // A missing list or a pick outside it draws an empty value instead of reading past the end.
      if (choices != nullptr && pick >= 0 && static_cast<std::size_t>(pick) < choices->size()) {
        value = (*choices)[static_cast<std::size_t>(pick)];
      }
      // Field 1 counts from 1 and pick from 0, so a field of 3 matches pick 2.
      if (row == 8 && hooks.choiceOverride != 0 && f(1) == pick + 1) value = textBankEntry(ctx.textBank, 68, 0);
      ctx.drawText(valueLeft, top, rowRight, bottom, value, leftAligned(style));
      break;
    }
    default:
      break;
  }
}

}  // namespace zalvern::game::ui
