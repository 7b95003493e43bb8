// The shop's main page and the Sneak's inventory page, opened through the
// screen manager with a recording host's object list and drawn through the
// element drawing and the UI renderer at 640 x 480: the list rows with their
// names, the red highlight of a row the host refuses, the selection text, and
// the chosen row's particle highlight, through which its name reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui/shop_screen.h"
#include "game/ui/sneak.h"
#include "game/ui/text_bank.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_text_sources.h"
#include "render/effect_quads.h"
#include "tests/game/ui/screen_driver.h"
#include "tests/game/ui/ui_screen_picture.h"
#include "tests/support/text_bank_writer.h"

namespace zalvern::game::ui {
namespace {

using render::testing::UiScreenPicture;

constexpr int kListPictureWidth = 640;
constexpr int kListPictureHeight = 480;
constexpr uint32_t kShopSelectionSource = 0x4AEFD0;
constexpr uint32_t kSneakSelectionSource = 0x49DC20;
constexpr std::array<int, 3> kUnavailableRed{255, 50, 50};

// A screen with a list of three objects whose second one the host refuses
// by every availability test, and the text hooks and kind hook of the frame.
struct ListScreenScene {
  explicit ListScreenScene(int screenId) : screen(screenId) {
    d.host.listLength = 3;
    d.host.listStatus = HostResult::kValid;
    d.host.unavailable = {1};
    d.host.refusedCommands = {{1, 9}, {1, 10}};
    d.host.prices = {{0, 40}, {2, 60}};
    d.screens.open(screen, -1, -1);

    std::vector<std::string> entries;
    for (int n = 0; n < 120; ++n) entries.push_back("ENTRY " + std::to_string(n));
    bank = TextBank(zalvern::testing::writeTextBank(entries));
    objects.listId = 0;
    objects.itemCount = 3;
    objects.entry = [](int index) {
      ObjectEntry e;
      e.name = "ITEM " + std::to_string(index);
      e.price = 40;
      return e;
    };
  }

  System& system() { return d.screens.system; }
  Instance& instance() { return *d.instance(screen); }

  void bind(UiDrawContext& context) {
    selection.system = &system();
    selection.page = instance().page;
    selection.variant = instance().variant;
    selection.bank = &bank;
    selection.objects = &objects;
    selection.playerStat = [](int) { return 0; };
    hooks.system = &system();
    hooks.screenId = static_cast<uint32_t>(screen);
    hooks.pageId = system().pageAt(instance().page)->id;
    context.text.width = kListPictureWidth;
    context.text.height = kListPictureHeight;
    context.textBank = &bank;
    context.dt = 1.0e6f;  // any page slide ends at once
    context.textHooks[kItemTextSource] = [this](UiElementView const& view) {
      std::string out;
      objects.itemText(view.value, view.flags, out);
      return out;
    };
    context.textHooks[kShopSelectionSource] = [this](UiElementView const&) { return shopSelectionText(selection); };
    context.textHooks[kSneakSelectionSource] = [this](UiElementView const& view) {
      return sneakSelectionText(selection, view);
    };
    context.kindHook = [this, &context](unsigned kind, UiElementView& view, PagePosition offset) {
      drawElementOfKind(kind, view, offset, context, hooks);
    };
  }

  // The element of the current page's groups that takes its text from the
  // source; -1 none.
  int elementWithSource(uint32_t source) {
    Page const* page = system().pageAt(instance().page);
    for (int32_t g : page->groups) {
      Group const* group = system().groupAt(g);
      if (group == nullptr) continue;
      for (int i = 0; i < system().memberCount(*group); ++i) {
        int const e = group->members[static_cast<std::size_t>(i)];
        if (system().elementView(e).textSource == source) return e;
      }
    }
    return -1;
  }

  int screen;
  zalvern::testing::ScreenDriver d;
  TextBank bank;
  ObjectTextSource objects;
  SelectionTextSource selection;
  UiHookState hooks;
};

// Checks the rows of the list group: the three names in their rows, each
// row's highlight over the background (red for the refused object, if any),
// the empty rows left undrawn, and the selection text in the element that
// shows it.
void expectListPicture(ListScreenScene& scene, UiScreenPicture::Picture const& picture, uint32_t listGroupId,
                       int refusedItem, uint32_t selectionSource, std::string const& selectionText) {
  System& system = scene.system();
  Group const& list = system.groups[static_cast<std::size_t>(system.groupIndex(listGroupId))];
  ASSERT_GE(system.memberCount(list), 4);
  auto const box = [&](int member) {
    return UiScreenPicture::elementPixels(system, system.elements[static_cast<std::size_t>(list.members[static_cast<std::size_t>(member)])].id,
                                          picture.width, picture.height);
  };
  // Under the first empty row nothing is drawn but the page's background.
  UiScreenPicture::PixelBox const empty = box(3);
  std::array<int, 3> const background = picture.at(empty.x0 + 2, empty.y0 + 2);
  EXPECT_TRUE(picture.regionIs(empty.x0, empty.y0, std::min(empty.x1, empty.x0 + 120), empty.y1, background));

  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    UiElementView const view = system.elementView(list.members[static_cast<std::size_t>(item)]);
    EXPECT_EQ(view.value, item);
    UiScreenPicture::PixelBox const row = box(item);
    // The name, inked inside its row.
    TextRun const* name = nullptr;
    for (TextRun const& r : picture.runs) {
      if (r.visible && r.text == "ITEM " + std::to_string(item) && r.top >= row.y0 - 1 && r.bottom <= row.y1 + 1 &&
          r.left >= row.x0 && r.right <= row.x1) {
        name = &r;
      }
    }
    ASSERT_NE(name, nullptr);
    EXPECT_GT(picture.inkOf(*name), 20);
    // The row's highlight: most of the row's left part, the text aside; the
    // refused object's in red, the others' in the row's colour.
    std::array<int, 3> const normal =
        UiScreenPicture::overInverseAlpha({view.red, view.green, view.blue}, 200, background);
    std::array<int, 3> const red = UiScreenPicture::overInverseAlpha(kUnavailableRed, 200, background);
    int const right = std::min(row.x1, row.x0 + 120);
    int const area = (right - row.x0) * (row.y1 - row.y0);
    bool const refused = item == refusedItem;
    EXPECT_GT(picture.count(row.x0, row.y0, right, row.y1, refused ? red : normal), area / 2);
    EXPECT_EQ(picture.count(row.x0, row.y0, right, row.y1, refused ? normal : red), 0);
  }

  int const selection = scene.elementWithSource(selectionSource);
  ASSERT_GE(selection, 0);
  UiScreenPicture::PixelBox const where =
      UiScreenPicture::elementPixels(system, system.elements[static_cast<std::size_t>(selection)].id, picture.width,
                                     picture.height);
  TextRun const* shown = nullptr;
  for (TextRun const& r : picture.runs) {
    if (r.visible && r.text == selectionText && r.left >= where.x0 && r.top >= where.y0 - 1 && r.top < where.y1) {
      shown = &r;
    }
  }
  ASSERT_NE(shown, nullptr) << selectionText;
  EXPECT_GT(picture.inkOf(*shown), 20);
}

TEST_F(UiScreenPicture, ShopMainPageShowsItsListAndTheSelectedName) {
  ListScreenScene scene(21);  // the first buying shop
  ASSERT_EQ(scene.d.pageId(21), ShopScreen::kMainPageId);
  UiDrawContext context;
  scene.bind(context);
  Picture const picture = draw(scene.system(), scene.instance(), context);
  EXPECT_EQ(scene.system().pageAt(scene.instance().page)->slideX, 0);
  // The selected row is the first object: its name is the selection text.
  expectListPicture(scene, picture, ShopScreen::kRowsGroupId, 1, kShopSelectionSource, "ITEM 0");
}

// A message of the shop (a purchase refused, a purchase made) shows in the
// box of the mode's text, a long one over a few lines: none of its lines
// stands over the rows of the list.
TEST_F(UiScreenPicture, ShopMessageStandsClearOfTheList) {
  ListScreenScene scene(21);
  UiDrawContext context;
  scene.bind(context);
  std::string const message = "YOU DO NOT HAVE ENOUGH MONEY TO BUY THIS OBJECT, COME BACK WITH MORE";
  scene.selection.overrideSet = 1;
  scene.selection.override = message;
  context.textHooks[0x4AEE30] = [&scene](UiElementView const&) { return shopElementText(scene.selection); };
  Picture const picture = draw(scene.system(), scene.instance(), context);
  System const& system = scene.system();
  Group const& rows = system.groups[static_cast<std::size_t>(system.groupIndex(ShopScreen::kRowsGroupId))];
  std::size_t words = 0;
  for (TextRun const& run : picture.runs) {
    if (!run.visible || run.text.empty() || message.find(run.text) == std::string::npos) continue;
    words += run.text.size();
    for (int32_t row : rows.members) {
      UiScreenPicture::PixelBox const box =
          UiScreenPicture::elementPixels(system, system.elements[static_cast<std::size_t>(row)].id, picture.width,
                                         picture.height);
      bool const over = run.left < box.x1 && run.right > box.x0 && run.top < box.y1 && run.bottom > box.y0;
      EXPECT_FALSE(over) << "\"" << run.text << "\" over the list's row at " << box.x0 << "," << box.y0;
    }
  }
  EXPECT_GT(words, message.size() / 2) << "the message shows";
}

// How far a colour is from another: the largest channel difference.
int colourDistance(std::array<int, 3> const& a, std::array<int, 3> const& b) {
  int d = 0;
  for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(a[c] - b[c]));
  return d;
}

// How a row's name reads in a picture: its glyph pixels (the mask taken from
// a picture without the glow) and the mean distance of the other pixels of
// its rectangle from the text's colour.
struct NameReading {
  int inked = 0;     // glyph pixels that keep the text's colour
  int glyphs = 0;    // glyph pixels of the mask
  int contrast = 0;  // mean distance of the rest from the text's colour
};
NameReading readName(UiScreenPicture::Picture const& picture, std::vector<bool> const& mask, TextRun const& name) {
  std::array<int, 3> const text{name.red, name.green, name.blue};
  NameReading out;
  long long distance = 0;
  int others = 0;
  for (int y = name.top; y < name.bottom; ++y) {
    for (int x = name.left; x < name.right; ++x) {
      int const d = colourDistance(picture.at(x, y), text);
      if (mask[static_cast<std::size_t>(y * picture.width + x)]) {
        ++out.glyphs;
        out.inked += d <= 3 ? 1 : 0;
      } else {
        distance += d;
        ++others;
      }
    }
  }
  out.contrast = others > 0 ? static_cast<int>(distance / others) : 0;
  return out;
}

// The shop's list entered (validate on the buy mode), the chosen row glows
// with the particle highlight, which glides and changes shape from frame to
// frame: over every frame the glow shows over most of the row, and the
// row's name, drawn in the row's own colour, stays readable through it: its
// glyphs keep their colour and the pixels between them stay well apart from
// it.
TEST_F(UiScreenPicture, ShopRowsNameReadsThroughItsParticleHighlight) {
  ListScreenScene scene(21);
  scene.d.step(kInputValidate);
  scene.d.idle(600);
  Group const& rows = scene.system().groups[static_cast<std::size_t>(scene.system().groupIndex(ShopScreen::kRowsGroupId))];
  ASSERT_EQ(scene.d.selectedId(21), scene.system().elements[static_cast<std::size_t>(rows.members[0])].id)
      << "the list has the focus";
  UiDrawContext context;
  scene.bind(context);
  render::EffectQuads quads;
  uint32_t seed = 1;
  context.effectQuads = &quads;
  context.random = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
  };
  context.particleStyle = 232;  // the animator's particle channel runs 230 to 235

  // Without the glow: where the name's glyphs are.
  context.particlesEnabled = 0;
  Picture const plain = draw(scene.system(), scene.instance(), context);
  TextRun const* plainName = plain.run("ITEM 0");
  ASSERT_NE(plainName, nullptr);
  TextRun const name = *plainName;
  std::array<int, 3> const text{name.red, name.green, name.blue};
  std::vector<bool> mask(static_cast<std::size_t>(plain.width * plain.height), false);
  for (int y = name.top; y < name.bottom; ++y) {
    for (int x = name.left; x < name.right; ++x) {
      mask[static_cast<std::size_t>(y * plain.width + x)] = colourDistance(plain.at(x, y), text) <= 3;
    }
  }
  NameReading const before = readName(plain, mask, name);
  ASSERT_GT(before.glyphs, 20);
  ASSERT_GT(before.contrast, 60);

  UiScreenPicture::PixelBox const row =
      elementPixels(scene.system(), scene.system().elements[static_cast<std::size_t>(rows.members[0])].id, plain.width,
                    plain.height);
  int const rowArea = (row.x1 - row.x0) * (row.y1 - row.y0);
  context.particlesEnabled = 1;
  context.dt = 1.0f;
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    Picture const glowing = draw(scene.system(), scene.instance(), context);
    ASSERT_FALSE(glowing.pixels.empty());
    if (frame < 12) continue;  // the swarm gathers on the row
    int changed = 0;
    for (int y = row.y0; y < row.y1; ++y) {
      for (int x = row.x0; x < row.x1; ++x) changed += colourDistance(glowing.at(x, y), plain.at(x, y)) > 3 ? 1 : 0;
    }
    EXPECT_GT(changed, rowArea / 2) << "the glow shows over the row";
    NameReading const through = readName(glowing, mask, name);
    EXPECT_EQ(through.inked, through.glyphs) << "every glyph keeps the text's colour";
    EXPECT_GT(through.contrast, 32) << "the name stands out from its glow (" << before.contrast << " without it)";
  }
}

TEST_F(UiScreenPicture, SneakInventoryPageShowsItsListAndTheSelectedTab) {
  ListScreenScene scene(I2dScreens::kSneakScreen);
  ASSERT_EQ(scene.d.pageId(I2dScreens::kSneakScreen), Sneak::kInventoryPageId);
  UiDrawContext context;
  scene.bind(context);
  Picture const picture = draw(scene.system(), scene.instance(), context);
  EXPECT_EQ(scene.system().pageAt(scene.instance().page)->slideX, 0);
  // The inventory's list tests no availability, so no row is red. With the
  // focus on the list, the selection text in the footer names the inventory
  // tab and counts the objects.
  Element const& tab = scene.d.element(Sneak::kInventoryTabId);
  std::string const tabText = textBankEntry(&scene.bank, tab.textWord & 0xFFFF, -1);
  expectListPicture(scene, picture, Sneak::kListGroupId, -1, kSneakSelectionSource, tabText + "  (3 / 18)");
  EXPECT_EQ(scene.system().elements[static_cast<std::size_t>(scene.elementWithSource(kSneakSelectionSource))].id,
            Sneak::kFooterTextId);
}

}  // namespace
}  // namespace zalvern::game::ui
