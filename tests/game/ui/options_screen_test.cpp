/*
 * Tests the options screen, mostly opened over the start menu, together with its item table and
 * label helpers. A page fills its rows from the settings block, the engine settings and the host
 * when it is entered, so a test prepares these first, then calls goTo, then sends keys to a row. A
 * changed value goes straight into the settings and marks them as changed; most changes also call
 * applySettings, while key bindings reach the game when their page is left. Results are read from
 * the items, the settings and the host's call list.
 */
#include "game/ui/options_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ui/option_items.h"
#include "game/ui/ui_system.h"
#include "tests/game/ui/menu_hosts.h"
#include "tests/game/ui/screen_driver.h"

namespace zalvern::game {
namespace {

using testing::RecordingMenuHost;
using testing::RecordingOptionsHost;
using ui::kInputLeft;
using ui::kInputRight;
using ui::kInputValidate;

constexpr int kStartScreen = I2dScreens::kStartMenuScreen;
constexpr int kOptionsScreenId = I2dScreens::kOptionsScreen;
constexpr uint32_t kOptionsMainPage = 0x4DD438;
constexpr uint32_t kOptionsConfirmPage = 0x4DD3D0;
constexpr uint32_t kVideoPage = 0x4DD4A0;
constexpr uint32_t kSoundPage = 0x4DD508;
constexpr uint32_t kControlsPage = 0x4DD5D8;
constexpr uint32_t kLayoutsPage = 0x4DD640;
constexpr uint32_t kLayout0Page = 0x4DD6A8;
// First row of the list that the pages share; its rows lie 72 apart.
constexpr uint32_t kFirstRow = 0x4DCDE8;

// A base class rather than members, because bases are built in the order they are listed: the
// hosts exist before ScreenDriver receives their addresses, and they outlive it. Listing
// ScreenDriver first would hand it hosts that are not yet built.
struct HostHolder {
  RecordingMenuHost menu;
  RecordingOptionsHost options;
};

// The options over the start menu, with the focus.
class OptionsDriver : private HostHolder, public testing::ScreenDriver {
 public:
  // With false the screen gets a null options host; host() still returns the unused fake.
  explicit OptionsDriver(bool withOptionsHost = true)
      : ScreenDriver(&menu, withOptionsHost ? &options : nullptr) {
    screens.open(kStartScreen, -1, -1);
    screens.focusScreen(kOptionsScreenId);
  }

  RecordingOptionsHost& host() { return options; }
  OptionsScreen& screen() { return screens.options; }
  ui::Instance& in() { return *instance(kOptionsScreenId); }
  int row(uint32_t pageId) { return screens.system.pageIndex(pageId); }
  // Row 7, for example, has the id 0x4DCDE8 + 504 = 0x4DCFE0.
  ui::Element& listRow(int slot) { return element(kFirstRow + 72u * static_cast<uint32_t>(slot)); }
  // Goes to a page as a link row would, and waits out its input pause.
  void goTo(uint32_t pageId) {
    screens.system.goToPage(in(), row(pageId));
    idle(600);
  }
  // The device is kept in the controls page's extra field: 1 is keyboard and mouse, 2 the gamepad.
  // Call this before goTo, since the layout pages choose their rows by it on entry.
  void chooseDevice(int device) { screens.system.pageAt(row(kControlsPage))->extra = device; }
  // Sets the selection directly, so a test need not know which rows the arrow keys would skip.
  void select(int slot) { group(0x4DD2A8).selected = slot; }
  // Presses a key on a row, then waits out any input pause.
  void on(int slot, uint32_t bits) {
    select(slot);
    step(bits);
    idle(600);
  }
};

TEST(OptionsScreen, OverTheStartMenuTheMainPageHasABackRow) {
  OptionsDriver d;
  EXPECT_EQ(d.in().variant, 1);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kOptionsMainPage);
  EXPECT_EQ(d.listRow(7).value, 72);
  EXPECT_EQ(d.listRow(0).value, 1);
  EXPECT_EQ(d.listRow(0).targetPage, d.row(kVideoPage));
  // A value of -1 marks a row without an item; the main page uses rows 0 to 7 here.
  EXPECT_EQ(d.listRow(8).value, -1);
  EXPECT_EQ(d.listRow(0).y, 120);
  // Eight rows of height 20 leave 120 of 280, and 120 / 7 gives gaps of 17 in whole numbers. The
  // step is thus 37 and the second row lies at 157.
  EXPECT_EQ(d.listRow(1).y, 120 + (-20 * 8 + 280) / 7 + 20);
  EXPECT_EQ(d.element(kFirstRow).x, 70);

  d.press(ui::kInputBack);
  EXPECT_EQ(d.focused(), std::vector<int>{kStartScreen});
  ui::Page const& main = d.screens.system.pages[static_cast<std::size_t>(d.row(kOptionsMainPage))];
  EXPECT_NE(main.flags2 & ui::bit(15), 0u);  // sliding
  // Wherever the slide starts, it must end at x 640.
  EXPECT_EQ(main.slideStartX + main.slideDx, 640);

  // The back row does the same.
  d.screens.focusScreen(kOptionsScreenId);
  d.on(7, kInputValidate);
  EXPECT_EQ(d.focused(), std::vector<int>{kStartScreen});
}

TEST(OptionsScreen, OverASneakScreenNoBackRowAndTheFocusGoesBack) {
  ui::System system;
  RecordingOptionsHost host;
  host.sneakOpen = true;
  // Built without the driver, so that the fake's isScreenOpen decides what lies underneath.
  OptionsScreen options(system, host);
  ui::Instance instance;
  instance.screenId = kOptionsScreenId;
  instance.isOptions = 1;
  // Variant and hidden start with values that open must replace; otherwise the checks below would
  // prove nothing.
  instance.variant = 7;
  instance.hidden = 1;
  options.open(instance);
  EXPECT_EQ(instance.variant, 0);
  EXPECT_EQ(instance.hidden, 0);
  EXPECT_EQ(instance.state, ui::Instance::kRunning);
  ui::Element const& back = system.elements[static_cast<std::size_t>(system.elementIndex(kFirstRow + 72 * 7))];
  EXPECT_EQ(back.value, -1);
  // Bit 2 of flags goes with the value -1 on an unused row.
  EXPECT_NE(back.flags & ui::bit(2), 0u);
  EXPECT_EQ(system.elements[static_cast<std::size_t>(system.elementIndex(kFirstRow))].y, 80);
  // Left and Right hand the focus back to screen 9, while Back asks for that screen to be closed
  // later.
  for (uint32_t key : {kInputLeft, kInputRight, ui::kInputBack}) {
    instance.input = key;
    system.update(instance);
  }
  EXPECT_EQ(host.calls, (std::vector<std::string>{"focusScreen 9", "focusScreen 9", "closeScreenLater 9"}));
}

TEST(OptionsScreen, VolumeSliders) {
  struct Case {
    int32_t attenuation;
    uint32_t key;
    int32_t shown;
    int32_t stored;
  };
  // The slider shows 100 - 2.5 * attenuation, held at 0 or above, and a key moves it by 10. An
  // attenuation of 36 shows 10; Left makes it 0, stored as 40. Validate steps up like Right. A
  // stored 70 shows 0 and stays 70 until a key is pressed.
  Case const cases[] = {
      {4, kInputRight, 90, 0},    // to 100: full volume
      {36, kInputLeft, 10, 40},   // to 0: none
      {40, 0, 0, 40},             // shown as 0
      {20, 0, 50, 20},
      {38, kInputLeft, 5, 40},    // 5 - 10 stops at 0
      {2, kInputValidate, 95, 0},  // 95 + 10 stops at 100
      {70, 0, 0, 70},
  };
  for (Case const& c : cases) {
    OptionsDriver d;
    d.host().block.musicAttenuation = c.attenuation;
    d.goTo(kSoundPage);
    EXPECT_EQ(d.screen().item(11).value(), c.shown) << c.attenuation;
    // Key 0 means no press: entering the page alone must neither rewrite the stored value nor mark
    // the settings as changed.
    if (c.key != 0) d.on(2, c.key);
    EXPECT_EQ(d.host().block.musicAttenuation, c.stored) << c.attenuation;
    EXPECT_EQ(d.screen().settingsChanged, c.key != 0 ? 1 : 0);
  }
  OptionsDriver d;
  d.goTo(kSoundPage);
  d.on(1, kInputLeft);
  // The slider ends at 90, and (100 - 90) / 2.5 gives 4.
  EXPECT_EQ(d.host().block.voiceAttenuation, 4);
  EXPECT_EQ(d.host().calls, (std::vector<std::string>{"playVoiceSample", "applySettings"}));
}

TEST(OptionsScreen, AStoredSizeMissingFromTheModesIsInserted) {
  OptionsDriver d;
  d.host().block.screenWidth = 1000;
  d.host().block.screenHeight = 700;
  // The stored 1000 x 700 is not among these modes. It must be set before goTo, because the list
  // is built on entry.
  d.host().modes = {{800, 600, 32}, {1024, 768, 32}, {1280, 960, 32}};
  d.goTo(kVideoPage);
  EXPECT_EQ(d.screen().modeTexts,
            (std::vector<std::string>{"800 x 600 x 32 bpp", "1000 x 700 x 32 bpp", "1024 x 768 x 32 bpp",
                                      "1280 x 960 x 32 bpp"}));
  // Field 1 is the number of choices and value() the selected index: four sizes, with the inserted
  // one at index 1.
  EXPECT_EQ(d.screen().item(2).field(1), 4);
  EXPECT_EQ(d.screen().item(2).value(), 1);
  EXPECT_EQ(d.screen().driverNames, std::vector<std::string>{"vulkan"});
  d.on(1, kInputRight);
  EXPECT_EQ(d.host().block.screenWidth, 1024);
  EXPECT_EQ(d.host().calls, (std::vector<std::string>{"setDisplayMode 1024x768", "applySettings"}));
  // A list's value is its selection, even past the fields of the item.
  EXPECT_EQ(d.screen().item(2).value(), 2);
  // A copy, so that the odd selection does not reach the screen's own item.
  OptionItem wide = d.screen().item(2);
  wide.f[2] = 13;
  EXPECT_EQ(wide.value(), 13);
  EXPECT_EQ(wide.field(35), 0);
  EXPECT_EQ(wide.field(-1), 0);
  // Item numbers outside the table, on either side, give an item that reads 0 instead of failing.
  EXPECT_EQ(d.screen().item(94).field(0), 0);
  EXPECT_EQ(d.screen().item(-1).field(0), 0);
}

TEST(OptionsScreen, NoStoredSizeAndNoModesGiveAnEmptyList) {
  OptionsDriver d;
  d.goTo(kVideoPage);
  EXPECT_TRUE(d.screen().modeTexts.empty());
  EXPECT_EQ(d.screen().item(2).field(1), 0);
  // With zero choices a step must neither pick an index nor call the host.
  d.on(1, kInputRight);  // nothing to choose
  EXPECT_TRUE(d.host().calls.empty());
}

TEST(OptionsScreen, ConfirmationPage) {
  OptionsDriver d;
  d.goTo(kOptionsConfirmPage);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kOptionsMainPage);  // nothing changed: straight back

  d.goTo(kSoundPage);
  d.on(4, kInputRight);  // spatial sound
  EXPECT_EQ(d.host().calls, (std::vector<std::string>{"spatial off", "applySettings"}));
  d.on(5, kInputValidate);  // the back row leads to the confirmation
  ASSERT_EQ(d.pageId(kOptionsScreenId), kOptionsConfirmPage);
  // Entry 0 saves, yet the page opens on entry 1, so a hasty Validate does not write the settings.
  EXPECT_EQ(d.group(0x4DD3B0).selected, 1);

  // A failed save keeps the page and what is unsaved.
  d.host().saveFails = true;
  d.group(0x4DD3B0).selected = 0;
  d.press(kInputValidate);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kOptionsConfirmPage);
  EXPECT_EQ(d.screen().settingsChanged, 1);
  d.host().saveFails = false;
  // The selection is still on entry 0, as the failed save did not re-enter the page.
  d.press(kInputValidate);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kOptionsMainPage);
  EXPECT_EQ(d.screen().settingsChanged, 0);
  // Both the failed and the successful attempt are recorded.
  EXPECT_EQ(std::count(d.host().calls.begin(), d.host().calls.end(), "saveSettings"), 2);
}

TEST(OptionsScreen, KeyCapture) {
  OptionsDriver d;
  d.chooseDevice(1);
  d.goTo(kLayout0Page);
  EXPECT_EQ(d.group(0x4DD2A8).selected, 1);  // row 0 is a title
  EXPECT_EQ(d.listRow(1).value, 29);          // layout 0, action 2, "Up"
  // A reference into the host's block, so it follows what the capture writes.
  auto& kb = d.host().block.keyboardBindings;
  ASSERT_EQ(kb[2], 200);
  ASSERT_EQ(kb[0], 203);

  d.on(1, kInputValidate);
  EXPECT_EQ(d.screen().capturing, 1);
  // Bit 1 of flags2 marks the row that waits for a key.
  EXPECT_NE(d.listRow(1).flags2 & ui::bit(1), 0u);
  d.press(ui::kInputBack);  // locked while capturing
  EXPECT_EQ(d.pageId(kOptionsScreenId), kLayout0Page);

  // Input is a pair of device and code; device 1 is the keyboard. The step with no key bits lets
  // the capture poll it.
  d.host().input = {{1, 1}};  // Escape neither binds nor ends
  d.step(0);
  EXPECT_EQ(d.screen().capturing, 1);
  EXPECT_EQ(kb[2], 200);

  d.host().input = {{1, 203}};  // "Left", bound to action 0: swapped
  d.step(0);
  EXPECT_EQ(d.screen().capturing, 0);
  EXPECT_EQ(d.listRow(1).flags2 & ui::bit(1), 0u);
  // Action 2 had 200 and action 0 had 203. The two codes change places, so action 0 is not left
  // without a key.
  EXPECT_EQ(kb[2], 203);
  EXPECT_EQ(kb[0], 200);
  // Item 31 shows action 0. Its keyboard field must follow the swap, although another row was
  // being captured.
  EXPECT_EQ(d.screen().item(31).field(24), 200);
  EXPECT_EQ(d.screen().settingsChanged, 1);
  EXPECT_TRUE(d.host().calls.empty());  // bindings go to the game when the page is left

  d.idle(600);
  d.on(1, kInputValidate);
  d.host().input = {{1, 5}};  // the key "4"
  d.step(0);
  EXPECT_EQ(kb[2], 5);
  d.idle(600);
  d.press(ui::kInputBack);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kLayoutsPage);
  // Two captures were made, but leaving the page applies the bindings once.
  EXPECT_EQ(d.host().calls, std::vector<std::string>{"applyInputBindings"});
}

TEST(OptionsScreen, GamepadCaptureRefusesItsYAxis) {
  OptionsDriver d;
  d.chooseDevice(2);
  d.goTo(kLayout0Page);
  auto& pad = d.host().block.gamepadBindings;
  d.on(6, kInputValidate);  // action 4
  // The gamepad is polled as device 4, while the controls page knows it as device 2. Code 4 is
  // refused and the capture goes on.
  d.host().input = {{4, 4}};
  d.step(0);
  EXPECT_EQ(d.screen().capturing, 1);
  d.host().input = {{4, 53}};
  d.step(0);
  EXPECT_EQ(d.screen().capturing, 0);
  EXPECT_EQ(pad[4], 53);
  d.idle(600);
  d.on(6, kInputValidate);
  d.host().input = {{1, 30}};  // a keyboard key ends the capture unbound
  d.step(0);
  EXPECT_EQ(d.screen().capturing, 0);
  EXPECT_EQ(pad[4], 53);
  // The code 30 must not slip into the keyboard binding of the same action either.
  EXPECT_EQ(d.host().block.keyboardBindings[4], 28);
}

// The empty code, Escape and code 4 never bind on any device: the row keeps
// its binding and the capture goes on until a code that binds comes.
TEST(OptionsScreen, CaptureRefusesTheSameCodesOnEveryDevice) {
  struct Case {
    char const* what;
    int bindingDevice;  // the controls page's device
    int polled;         // the device the code comes from
    int row;            // the list row of a binding
    int slot;           // the binding's field: 24 keyboard, 25 gamepad, 26 mouse
  } const cases[] = {
      {"keyboard", 1, 1, 1, 24},
      {"mouse", 1, 2, 1, 26},
      {"gamepad", 2, 4, 6, 25},
  };
  for (Case const& c : cases) {
    // A fresh driver for each code keeps a leftover capture or binding from hiding a failure.
    for (unsigned refused : {0u, 1u, 4u}) {
      SCOPED_TRACE(std::string(c.what) + " code " + std::to_string(refused));
      OptionsDriver d;
      d.chooseDevice(c.bindingDevice);
      d.goTo(kLayout0Page);
      int const item = d.listRow(c.row).value;
      int32_t const before = d.screen().item(item).field(c.slot);
      // 57 is the code that binds at the end; if the row already held it, the last check could not
      // tell a new binding from the old one.
      ASSERT_NE(before, 57);
      d.on(c.row, kInputValidate);
      ASSERT_EQ(d.screen().capturing, 1);
      d.host().input = {{c.polled, refused}};
      d.step(0);
      EXPECT_EQ(d.screen().capturing, 1);
      EXPECT_EQ(d.screen().item(item).field(c.slot), before);
      EXPECT_EQ(d.screen().settingsChanged, 0);
      // Accepting this code without another Validate proves that the refused one left the capture
      // running.
      d.host().input = {{c.polled, 57}};
      d.step(0);
      EXPECT_EQ(d.screen().capturing, 0);
      EXPECT_EQ(d.screen().item(item).field(c.slot), 57);
    }
  }
}

TEST(OptionsScreen, WithoutAHostABindingRowStartsNoCapture) {
  OptionsDriver d(false);
  d.chooseDevice(1);
  d.goTo(kLayout0Page);
  // With no host to poll, a capture could not end and would lock the page, so none starts and Back
  // still works.
  d.on(1, kInputValidate);
  EXPECT_EQ(d.screen().capturing, 0);
  d.press(ui::kInputBack);
  EXPECT_EQ(d.pageId(kOptionsScreenId), kLayoutsPage);
}

TEST(OptionsScreen, DevicesShowTheirRowsAndResetTheirBindings) {
  for (int device : {1, 2}) {
    OptionsDriver d;
    auto& block = d.host().block;
    // 99 differs from the defaults, so the comparisons after the reset show which device's
    // bindings were restored.
    block.keyboardBindings.fill(99);
    block.mouseBindings.fill(99);
    block.gamepadBindings.fill(99);
    d.chooseDevice(device);
    d.goTo(kLayoutsPage);
    EXPECT_EQ(d.listRow(0).value, device == 1 ? 20 : 21);
    d.goTo(kLayout0Page);
    for (int slot = 1; slot <= 4; ++slot) {
      // Rows 1 to 4 hold items 29 to 32 for the keyboard. For the gamepad they are empty and
      // hidden, so the selection starts on row 5.
      EXPECT_EQ(d.listRow(slot).value, device == 1 ? 28 + slot : -1) << device;
      EXPECT_EQ((d.listRow(slot).flags & ui::bit(2)) != 0, device == 2) << device;
    }
    EXPECT_EQ(d.group(0x4DD2A8).selected, device == 1 ? 1 : 5);
    d.on(11, kInputValidate);  // reset
    // A newly built block holds the defaults. Device 1 resets keyboard and mouse together, device
    // 2 just the gamepad.
    formats::GameSettingsBlock const defaults;
    EXPECT_EQ(block.keyboardBindings == defaults.keyboardBindings, device == 1);
    EXPECT_EQ(block.mouseBindings == defaults.mouseBindings, device == 1);
    EXPECT_EQ(block.gamepadBindings == defaults.gamepadBindings, device == 2);
    EXPECT_EQ(d.screen().settingsChanged, 1);
    EXPECT_EQ(d.screen().item(35).field(24), device == 1 ? 57 : 99);  // refreshed
    // The page is entered again; nothing is applied.
    EXPECT_EQ(d.host().calls, std::vector<std::string>{"applyInputBindings"});
  }
}

TEST(OptionsScreen, EngineItemsApplyAndRefresh) {
  struct Case {
    int item;
    uint32_t page;
    int slot;
    int setting;
    int32_t stored;
    int32_t shown;  // the item's value after the refresh
    int32_t after;  // the setting after one step right
  };
  // One step right flips a switch, moves to the next choice or raises a slider by 10. Choices
  // wrap, as 60 goes to 30 for item 93, while sliders stop at the end, as 95 goes to 100 for item
  // 89. For item 75 a stored 3 shows 1, and the step then gives 2.
  Case const cases[] = {
      {74, 0xE0000104, 3, 0, 1, 1, 0},     {75, 0xE0000104, 4, 1, 2, 2, 4},
      {75, 0xE0000104, 4, 1, 3, 1, 2},     // an unknown value selects the first choice
      {77, 0xE0000100, 2, 2, 0, 0, 1},     {78, 0xE0000100, 3, 3, 1, 1, 0},
      {79, 0xE0000102, 1, 4, 0, 0, 1},     {80, 0xE0000104, 1, 5, 0, 0, 1},
      {81, 0xE0000104, 6, 6, 0, 0, 1},     {82, 0xE0000104, 7, 7, 1, 1, 0},
      {83, 0xE0000104, 8, 8, 0, 0, 1},     {84, 0xE0000104, 9, 9, 3, 3, 0},
      {85, 0xE0000104, 10, 10, 2, 2, 3},   {86, 0xE0000100, 4, 11, 1, 1, 0},
      {88, 0xE0000102, 2, 12, 50, 50, 60}, {89, 0xE0000102, 3, 13, 95, 95, 100},
      {90, 0xE0000100, 1, 14, 1, 1, 0},    {92, 0xE0000104, 5, 15, 4, 4, 1},
      {93, 0xE0000104, 2, 16, 60, 60, 30},
  };
  for (Case const& c : cases) {
    OptionsDriver d;
    // Stored before the page is entered, since the item takes its value from the engine settings
    // at that point.
    setEngineSetting(d.host().engine, c.setting, c.stored);
    d.goTo(c.page);
    ASSERT_EQ(d.listRow(c.slot).value, c.item);
    EXPECT_EQ(d.screen().item(c.item).value(), c.shown) << c.item;
    d.on(c.slot, kInputRight);
    // Read back through the setting's own number, which catches a row that writes to the wrong
    // setting.
    EXPECT_EQ(engineSettingValue(d.host().engine, c.setting), c.after) << c.item;
    EXPECT_EQ(d.host().calls, std::vector<std::string>{"applySettings"}) << c.item;
  }
}

TEST(OptionsScreen, MsaaOffersWhatTheDeviceSupports) {
  OptionsDriver d;
  // The device supports neither 1 nor the stored 8, so both the choices and the selection have to
  // be worked out.
  d.host().msaaSupported = {4};
  d.host().engine.msaa = 8;
  d.goTo(0xE0000104);
  OptionItem const& msaa = d.screen().item(92);
  // The choices are 1 and 4: 1 is offered although the host does not list it. They start at field
  // 23, and the unused field after them is 0.
  EXPECT_EQ(msaa.field(1), 2);
  EXPECT_EQ(msaa.field(23), 1);
  EXPECT_EQ(msaa.field(24), 4);
  EXPECT_EQ(msaa.field(25), 0);
  EXPECT_EQ(msaa.field(13), 62);
  EXPECT_EQ(msaa.field(14), 5);
  EXPECT_EQ(msaa.field(19), OptionsScreen::kEngineLabels);
  EXPECT_EQ(msaa.value(), 4);  // the largest offered at most 8
}

TEST(OptionsScreen, LabelsInEnglishAndFrench) {
  EXPECT_EQ(optionLabel(0, false), "Texture Filtering");
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // c of "cran" would become part of the escape.
  EXPECT_EQ(optionLabel(10, true), "\xC9" "cran large");
  EXPECT_EQ(optionLabel(7, true), "Mise \xE0 l'\xE9" "chelle des polices");
  EXPECT_EQ(optionLabel(28, false), "60 fps");
  // 28 is the last label; numbers past it or below 0 give an empty text.
  EXPECT_EQ(optionLabel(29, false), "");
  EXPECT_EQ(optionLabel(-1, true), "");
  // Two bytes join into one: C3 A9 gives C0 from the lead byte's low bits plus 29 from the second,
  // which is E9.
  EXPECT_EQ(utf8ToLatin1("Vid\xC3\xA9o"), "Vid\xE9o");
  EXPECT_EQ(utf8ToLatin1("a\xC2\xB2"), "a\xB2");
  EXPECT_EQ(utf8ToLatin1("\xC3"), "\xC3");              // a lead byte at the end stays
  EXPECT_EQ(utf8ToLatin1("\xE2\x82\xAC"), "\xE2\x82\xAC");  // other forms are copied
  EXPECT_EQ(utf8ToLatin1(nullptr), "");
  EXPECT_TRUE(isFrenchMenuText("Vid\xE9o"));
  EXPECT_FALSE(isFrenchMenuText("Video"));
  // The text must match exactly; one trailing space is enough to fail.
  EXPECT_FALSE(isFrenchMenuText("Vid\xE9o "));
}

}  // namespace
}  // namespace zalvern::game
