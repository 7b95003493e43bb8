// Text on the session's screens: the text context every writer lays out
// with (the game's bitmap fonts and the rune font, loaded on first use), the
// text image that HUD and overlay texts are drawn into and its panels, the
// 2D screens' text banks, and the texts of the step's overlay: the dialogue's
// choices, the message line and the game timer.

#include "game/session/game_session.h"
#include "game/ui/text_menu.h"
#include "game/ui/vector_font.h"

namespace zalvern::game {

namespace {

// The fonts the rune font replaces.
constexpr int kRuneFontIds[] = {73, 83};
// A page that shows the world behind its screen.
constexpr uint32_t kPageShowsWorld = 0x40000800;
// A screen that keeps the world hidden while its page does not change.
constexpr uint32_t kScreenKeepsWorldHidden = 0x8000000;
constexpr int kSelectionMode = 9;

}  // namespace

int GameSession::classicWidth() const {
  auto const [width, height] = screenSize();
  if (engineSettings.widescreen && width * 3 > height * 4) return height * 4 / 3;
  return width;
}

void GameSession::loadFonts() {
  // Without the font files every text would try them again: once a step at most.
  uint64_t const stepNow = loop->stepCount();
  if (fonts.loaded || fonts.triedStep == stepNow) return;
  fonts.triedStep = stepNow;
  auto loaded = FontSet::load(*files);
  if (!loaded.ok()) {
    // Without them no screen draws its texts: said once (the messages repeat).
    reportError(loaded.error());
    return;
  }
  fonts.set = std::move(loaded).value();
  fonts.loaded = true;
  // A font without glyphs loads, and its texts draw as blanks: said once.
  for (std::string const& warning : fonts.set.warnings()) reportError(warning);
  auto rune = files->read("FONTS/ZALVERN.TTF");
  if (!rune.ok()) return;
  std::shared_ptr<VectorFont> font = VectorFont::create(rune.value());
  if (font == nullptr) return;
  for (int id : kRuneFontIds) fonts.set.setVectorFont(id, font);
}

TextContext const& GameSession::textContext(std::vector<TextRun>* panels) {
  loadFonts();
  TextContext& context = textContextState;
  context.fonts = fonts.loaded ? &fonts.set : nullptr;
  context.width = classicWidth();
  context.height = screenSize().second;
  context.clipSlack = options.rendererChoice2 != 0;
  context.highlight = 0;
  context.image = panels != nullptr && hudEnabled ? &textCoverage : nullptr;
  context.runs = panels;
  context.spareTexts = panels == &hudPanelEntries ? &spareRunTexts : nullptr;
  if (fonts.loaded) {
    fonts.set.setScale(engineSettings.fontScaling ? fontScaleFor(context.width, context.height) : 1.0);
    fonts.set.setVectorRuneFont(engineSettings.vectorRuneFont);
  }
  return context;
}

ui::TextBank const* GameSession::textBank(std::string const& name) {
  auto found = textBankCache.find(name);
  if (found == textBankCache.end()) {
    std::string const path = "IAM/" + name;
    auto bytes = files->read(path);
    found = textBankCache.emplace(name, ui::TextBank(bytes.ok() ? std::move(bytes).value() : std::vector<uint8_t>{}))
                .first;
    // A bank that is there but gives no texts leaves its screen without them:
    // said once, when it is read. Some screens have no bank of their own.
    if (!bytes.ok() && files->resolve(path).ok()) {
      reportError("Text bank " + path + ": " + bytes.error());
    } else if (std::string const fault = found->second.fault(); bytes.ok() && !fault.empty()) {
      reportError("Text bank " + path + ": " + fault);
    }
  }
  return &found->second;
}

// The text image holds what the last step's panels wrote; a new step clears
// just those rectangles (the image can be several megabytes), or gives the
// image the text area's size.
void GameSession::prepareTextImage() {
  bool const sized = hudEnabled;
  int width = 0;
  int height = 0;
  if (sized) {
    TextContext const& context = textContext(nullptr);
    width = context.width;
    height = context.height;
  }
  if (sized && (textCoverage.width != width || textCoverage.height != height)) {
    textCoverage.width = width;
    textCoverage.height = height;
    textCoverage.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    textCoverageChanged = true;
  } else if (sized) {
    for (TextRun const& panel : hudPanelEntries) {
      int const x0 = std::clamp(panel.left, 0, width);
      int const x1 = std::clamp(panel.right, x0, width);
      int const y0 = std::clamp(panel.top, 0, height);
      int const y1 = std::clamp(panel.bottom, y0, height);
      if (x0 == x1) continue;
      for (int y = y0; y < y1; ++y) {
        auto const row = textCoverage.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        std::fill(row + x0, row + x1, 0u);
        textCoverageChanged = true;
      }
    }
  }
  // The texts keep their memory for the panels of this step.
  for (TextRun& panel : hudPanelEntries) spareRunTexts.push_back(std::move(panel.text));
  hudPanelEntries.clear();
}

void GameSession::markWorldShownByScreens() {
  CharacterGlobals& globals = characters.globals;
  for (ui::Instance const& instance : screens.instances) {
    if (instance.state != ui::Instance::kRunning || instance.page < 0) continue;
    I2dScreenInfo const* info = findI2dScreenInfo(instance.screenId);
    bool const keepsHidden = info != nullptr && (info->flags & kScreenKeepsWorldHidden) != 0;
    auto noted = notedPages.find(instance.serial);
    if (keepsHidden && noted != notedPages.end() && noted->second == instance.page) continue;
    notedPages[instance.serial] = instance.page;
    ui::Page const* page = screens.system.pageAt(instance.page);
    if (page != nullptr && ui::System::pageFlags(*page, kPageShowsWorld) != 0) globals.worldShown = 1;
  }
}

void GameSession::drawOverlayTexts() {
  if (characters.globals.textMenuSuspended != 0) return;
  uint32_t const now = world.timeMs();
  DialogueTextMenu const& menu = dialogues.menu;
  if (menu.menuActive && !dialogues.hideText) {
    TextContext const& context = textContext(&hudPanelEntries);
    TextMenu::draw(menu, 0, menu.menuTop, menu.scroll, context.height - 1, static_cast<unsigned>(menu.arrows), now,
                   context, overlayDrawList);
  }
  Perso const* player = persos.controlled();
  bool const selecting = player != nullptr && player->controlMode == kSelectionMode;
  bool const shown = engineSettings.subtitles || !tagMessageState.voicePlaying;
  screenMessage.draw(static_cast<int>(now), selecting, textContext(&hudPanelEntries), shown);
}

std::pair<int, int> GameSession::textAreaSize() {
  TextContext const& context = textContext(nullptr);
  return {context.width, context.height};
}

// The dialogue measures its texts in the font its menu draws them with, so
// that the menu leaves them the room they take on screen.
int GameSession::drawDialogueText(int left, int top, int right, int bottom, std::string const& text) {
  TextStyle style;
  style.flags = kTextMeasure | kTextFont;
  style.font = kFontDialogue;
  style.altFont = kFontDialogue;
  TextBox box;
  return drawTextBox(box, textContext(nullptr), left, top, right, bottom, text, &style);
}

void GameSession::LoopHost::showTimerText(std::string const& text) {
  drawGameTimerText(text, session->textContext(&session->hudPanelEntries));
}

}  // namespace zalvern::game
