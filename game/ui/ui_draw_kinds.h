#pragma once
// The element draw kinds: an element whose draw kind is not 0 gets a drawing
// of its own besides its text, sprite and highlight: a bitmap, a save
// thumbnail, a noise panel, a 3D scene, the save-slot rows, the text input
// line, an option row, the character sheet and stats, the district map or the
// score table. drawElementOfKind picks the drawing by the kind key; the frame
// builder binds it to the draw context's kind hook and fills the hook state
// it reads.

#include <array>
#include <cstdint>
#include <string>

#include "game/ui/ui_draw_context.h"
#include "game/ui/ui_hook_state.h"

namespace zalvern::game::ui {

// Kind keys.
inline constexpr uint32_t kKindSceneMedium = 0x4779C0;
inline constexpr uint32_t kKindItemScene = 0x477AD0;
inline constexpr uint32_t kKindBitmap = 0x477CA0;
inline constexpr uint32_t kKindThumbnail = 0x477E00;
inline constexpr uint32_t kKindNoise = 0x477ED0;
inline constexpr uint32_t kKindSessionText = 0x477F60;
inline constexpr uint32_t kKindItemDisplay = 0x4780A0;
inline constexpr uint32_t kKindLiveView = 0x4782B0;
inline constexpr uint32_t kKindTextInput = 0x47A510;
inline constexpr uint32_t kKindSlotRows = 0x47B180;
inline constexpr uint32_t kKindSlotConnector = 0x47B470;
inline constexpr uint32_t kKindOptionRow = 0x493380;
inline constexpr uint32_t kKindMarkedRow = 0x49C090;
inline constexpr uint32_t kKindCharacterSheet = 0x49C2B0;
inline constexpr uint32_t kKindCharacterStats = 0x49CA30;
inline constexpr uint32_t kKindScene3 = 0x49DEE0;
inline constexpr uint32_t kKindScene2 = 0x49DF30;
inline constexpr uint32_t kKindScene4 = 0x49DF80;
inline constexpr uint32_t kKindDistrictMap = 0x49E6F0;
inline constexpr uint32_t kKindScoreTable = 0x4ADAD0;

// Elements the slot drawings read or change.
inline constexpr uint32_t kSlotArrowsElement = 0x4CEBB8;
inline constexpr uint32_t kSlotListElement = 0x4CEB70;
inline constexpr uint32_t kSlotHighlightElement = 0x4CEAB8;
// The sneak page whose list rows are marked.
inline constexpr uint32_t kMarkedRowsPage = 0x4DEEB8;

// Draws the element's kind part; false for a key it does not know.
bool drawElementOfKind(unsigned kind, UiElementView& view, PagePosition offset, UiDrawContext& ctx,
                       UiHookState& hooks);

// The first slot of the window of at most nine rows that shows `selected`
// of `count` slots; -1 (the row before the slots) for short lists.
int firstSlotRow(int selected, int count);

// Rank of the character: entry 36 + stat / 41 for a stat of 0 to 204, else
// entry 27.
int rankTextEntry(int stat);

// A score time in milliseconds as minutes (modulo 60), seconds and hundredths.
std::string scoreTimeText(uint32_t ms);

// The rows of the district map: origin and span of each district on the map.
struct DistrictMapRow {
  int32_t id = 0;
  float originX = 0.0f;
  float originZ = 0.0f;
  float spanX = 0.0f;
  float spanZ = 0.0f;
};
extern std::array<DistrictMapRow, 4> const kDistrictMapTable;
// The world positions of the fixed places, in the order of the place names
// (three places in five languages).
extern std::array<std::array<float, 3>, 15> const kFixedMapPlaces;

// The per-kind drawings.
void drawSceneKind(UiScene const& scene, float distance, UiElementView const& view, PagePosition offset,
                   UiDrawContext& ctx);
void drawItemScene(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawSessionText(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawItemDisplay(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawTextInputLine(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawSlotRows(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawSlotConnector(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawOptionRow(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);
void drawCharacterSheet(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                        UiHookState const& hooks);
void drawCharacterStats(UiElementView const& view, PagePosition offset, UiDrawContext& ctx,
                        UiHookState const& hooks);
void drawDistrictMap(UiElementView const& view, UiDrawContext& ctx, UiHookState const& hooks);
void drawScoreTable(UiElementView const& view, PagePosition offset, UiDrawContext& ctx, UiHookState const& hooks);

}  // namespace zalvern::game::ui
