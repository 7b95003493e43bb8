#pragma once
// What the drawing of a 2D screen works with: the draw-time view of one
// element (UiElementView, a stack copy of its static design row overwritten
// by its live record), the slide offset of a page (PagePosition), and the
// per-frame drawing context (UiDrawContext) that the frame builder fills and
// may keep from frame to frame: the text context and frame size, the target
// draw list, the hooks that draw element kinds, compute texts and draw the
// cloud overlay, the pulse and blend values of the frame, and the counts of
// hooks that were asked for and missing. Everything is in the 640 x 480
// units of the screens, scaled to the frame size with truncating integer
// arithmetic.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/text_bank.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_scene_camera.h"

namespace zalvern::render {
class EffectQuads;
class Ui2dList;
}  // namespace zalvern::render

namespace zalvern::game::ui {

struct PagePosition;
struct UiDrawContext;

// One element as the drawing sees it.
struct UiElementView {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t layer = 0;  // draw-list layer of the text; the rest of the element uses offsets of it
  uint32_t drawKind = 0;              // key of the kind's draw routine; 0 none
  char const* fixedText = nullptr;    // literal text of the element, or null
  int16_t textSection = -1;           // section of the text-bank entry; -1 the whole entry
  uint8_t font = 255;                 // font id; 255 none
  int16_t spriteX = 0;                // lit sprite in the screen bitmap
  int16_t spriteY = 0;
  int16_t spriteAltX = 0;  // unlit sprite
  int16_t spriteAltY = 0;
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  uint32_t flags3 = 0;
  int16_t textIndex = -1;  // entry of the screen's text bank; -1 none
  uint32_t id = 0;
  int32_t value = -1;       // list item, bitmap id, scene slot ...; -1 none
  uint32_t textSource = 0;  // key of the text source; 0 none

  // A 3D-scene command of scene `sceneRef` in the element's rectangle, one
  // layer below its text; nothing for scene 0 or without a draw list.
  void drawScene(PagePosition offset, UiDrawContext& context, int sceneRef, UiSceneCamera const& camera) const;
};

// The slide offset of a page in 640 x 480 units; the element hooks take it
// packed into one word (x in the low half, y in the high half).
struct PagePosition {
  int16_t x = 0;
  int16_t y = 0;

  constexpr uint32_t packed() const {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
  }
  static constexpr PagePosition fromPacked(uint32_t word) {
    return {static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFF)), static_cast<int16_t>(static_cast<uint16_t>(word >> 16))};
  }
  friend constexpr bool operator==(PagePosition, PagePosition) = default;
};

using KindHook = std::function<void(unsigned, UiElementView&, PagePosition)>;
using TextHook = std::function<std::string(UiElementView const&)>;

struct UiDrawContext {
  UiDrawContext();

  // Frame size, fonts, screen image and run list of the text layout; width
  // and height are the frame size every 640 x 480 value is scaled to.
  TextContext text;
  bool scaled = false;                  // the fonts are drawn at the frame's UI scale
  uint8_t blinkPhase = 0;               // 0 or 1, from the screen animator
  void const* glyphCache = nullptr;     // the renderer's glyph cache; opaque here
  int32_t scrollOffset = 0;             // of the one scrolling text box of the frame
  TextBank const* textBank = nullptr;              // the screen's text bank, or null
  std::map<uint32_t, TextHook> textHooks;          // text sources by key
  char fallbackChar = 0;  // one-character text of an element without a source or a registered key
  render::Ui2dList* list = nullptr;  // null: nothing is drawn
  uint8_t pulseAlpha = 0;            // cursors, arrows, pulsing frames
  uint8_t blend1 = 1;
  uint8_t blend2 = 1;
  uint8_t blend3 = 1;
  uint32_t backgroundBitmap = 0;  // bitmap id of the screen's background, 0 none
  uint8_t worldShown = 0;         // the game's world is drawn under the screens
  KindHook kindHook;              // draws an element by its draw kind
  std::function<void(UiElementView const&)> preDrawHook;
  std::map<std::string, int> missingHooks;  // hooks asked for and absent, by name
  uint8_t dimmed = 0;                       // the page asked for the strong dimming
  std::function<void()> cloudOverlayHook;
  uint8_t particlesEnabled = 1;
  render::EffectQuads* effectQuads = nullptr;  // particle generator
  uint8_t particleStyle = 0;
  int32_t sceneYaw = 0;  // degrees applied to the UI scenes
  uint32_t particleParam = 0;
  // The step handed to the page slides and the highlight; 0 in a frame drawn
  // again without a step since the last, in which neither moves.
  float dt = 1.0f;
  std::function<int()> random;
  int32_t focusedElement = -1;  // element row drawn active

  int width() const { return text.width; }
  int height() const { return text.height; }
  // A value of 640 x 480 units in frame pixels, truncating.
  int px(int v) const { return v * text.width / 640; }
  int py(int v) const { return v * text.height / 480; }

  // Lays out the text into a pixel box and adds a screen-image command for
  // every visible run; the height of the text.
  int drawText(int left, int top, int right, int bottom, std::string_view string, TextStyle const& style);
  // The same layout with nothing drawn; the height of the text.
  int measureText(std::string_view string, int left, int top, int right, int bottom, TextStyle const& style) const;
  // Working strings of the element drawers, kept from frame to frame so that
  // a warm frame writes its texts without allocating.
  struct Scratch {
    std::string text;   // an element's own text
    std::string label;  // an option row's label and value
    std::string value;
  } scratch;

  // Counts a hook that was asked for and absent.
  void countMissing(std::string const& name) { ++missingHooks[name]; }

 private:
  // The runs of a drawText without a caller's run list, kept for the next.
  std::vector<TextRun> scratchRuns;
};

}  // namespace zalvern::game::ui
