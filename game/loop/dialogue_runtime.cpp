// The dialogue scenes: loading, the text-menu state machine, line scripts,
// speech and the dialogue cameras.

#include "game/loop/dialogue_runtime.h"

#include <algorithm>
#include <tuple>

#include "formats/game_files.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"
#include "game/scenario/scene_slot_services.h"
#include "game/scene/scene_graph.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kHeaderColour = 0x8080C0;
constexpr int kMargin = 32;
// An answer's box on the classic 480 lines; it grows with the text area, as
// the fonts scaled to it do.
constexpr int kChoiceHeight = 96;
constexpr uint32_t kScriptBudget = 0x100000;
// Lines whose speech ends them in their own way.
constexpr char const* kEndsOnAnyKey = "125338";
constexpr char const* kEndsOnInterruption = "02E19A";

std::string dialogueNumber(long long value) { return std::to_string(value); }

// The box of a spoken line or a choice header, drawn under the grey frame:
// the text area's height x 64 / 480 from menuTop, cut where the frame ends,
// so that no line shows below the frame (the rest scrolls into view).
struct LineBox {
  int top = 0;
  int height = 0;
};
LineBox greyFramedBox(int areaHeight) {
  int const height = areaHeight * 64 / 480;
  int const top = areaHeight - height;
  int const frameBottom = areaHeight - DialogueTextMenu::kFrameInset;
  int const entriesTop = top - DialogueTextMenu::kGreyFrameLift;
  return {top, std::clamp(frameBottom - entriesTop, 0, height)};
}

// The box of a choice header: no key scrolls it, so the grey frame grows
// upwards until the whole header shows, up to the top of the text area.
LineBox headerBox(int areaHeight, int needed) {
  LineBox box = greyFramedBox(areaHeight);
  if (needed <= box.height) return box;
  int const frameBottom = areaHeight - DialogueTextMenu::kFrameInset;
  int const tallest = frameBottom - DialogueTextMenu::kFrameMargin;
  box.height = std::min(needed, tallest);
  box.top = frameBottom - box.height + DialogueTextMenu::kGreyFrameLift;
  return box;
}

// Whether the object is scripted to run for ever: no loop limit, or a command
// reached from one of its steps without a run limit.
bool runsForEver(formats::ScxObject const& object) {
  if (object.loopLimit == -1) return true;
  for (formats::ScxCommand const& step : object.steps) {
    if (step.runLimit == -1) return true;
    int32_t next = step.next;
    for (std::size_t visited = 0; next >= 0 && static_cast<std::size_t>(next) < object.commands.size() &&
                                  visited < object.commands.size();
         ++visited) {
      formats::ScxCommand const& command = object.commands[static_cast<std::size_t>(next)];
      if (command.runLimit == -1) return true;
      next = command.next;
    }
  }
  return false;
}

}  // namespace

int32_t& DialogueRuntime::state() { return updater_.globals.textMenuState; }

bool DialogueRuntime::running() const { return dialogue_ != nullptr && updater_.globals.textMenuState != 0; }

void DialogueRuntime::traced(char const* routine, int index) const {
  if (trace) trace(routine, currentLine, index, 0, 0);
}

std::pair<int, int> DialogueRuntime::areaSize() const { return textAreaSize ? textAreaSize() : std::pair{640, 480}; }

int DialogueRuntime::measure(int left, int top, int right, int bottom, std::string const& text) const {
  return drawDialogueText ? drawDialogueText(left, top, right, bottom, text) : 0;
}

formats::DialogLine const* DialogueRuntime::findLine(int id) const {
  if (!dialogue_) return nullptr;
  auto const found = std::find_if(dialogue_->lines.begin(), dialogue_->lines.end(),
                                  [id](formats::DialogLine const& line) { return line.values[4] == id; });
  return found != dialogue_->lines.end() ? &*found : nullptr;
}

void DialogueRuntime::lineMissing(int id) {
  reportError("UpdateTextMenu: entry " + dialogueNumber(id) + " missing from the dialogue");
  state() = 0;
}

Result<bool> DialogueRuntime::LoadDialogFile(int n) {
  if (!archive_) {
    auto bytes = files_.read("IAM/DIALOG");
    if (!bytes.ok()) return Failure{"LoadDialogFile: " + bytes.error()};
    auto parsed = formats::parseIamArchive(std::move(bytes).value());
    if (!parsed.ok()) return Failure{"LoadDialogFile: " + parsed.error()};
    archive_ = std::move(parsed).value();
  }
  if (n < 0 || static_cast<std::size_t>(n) >= archive_->entries.size()) {
    return Failure{"LoadDialogFile: dialogue " + dialogueNumber(n) + " out of IAM\\DIALOG"};
  }
  auto entry = archive_->entry(static_cast<std::size_t>(n));
  if (!entry.ok()) return Failure{"LoadDialogFile: " + entry.error()};
  auto parsed = formats::parseDialog(entry.value());
  if (!parsed.ok()) return Failure{"LoadDialogFile: dialogue " + dialogueNumber(n) + ": " + parsed.error()};
  dialogue_ = std::make_shared<formats::Dialog const>(std::move(parsed).value());
  auto const owner = slots_.characterSlot(dialogue_->headerValue, slots_.areaOf(slots_.currentSlot()));
  speakerSlot = owner.ok() ? owner.value() : -1;
  if (dialogueLoaded) dialogueLoaded();
  return StartDialogueScene(speakerSlot, 0);
}

Result<bool> DialogueRuntime::StartDialogueScene(int slot, int lineId) {
  if (slot == -1) slot = fallbackSpeaker ? fallbackSpeaker() : -1;
  if (slot < 0 || slot >= PersoSystem::kSlotCount) {
    return Failure{"StartDialogueScene: no dialogue character (owner not in the area, no controlled character)"};
  }
  Perso* player = persos_.controlled();
  if (player == nullptr) return Failure{"StartDialogueScene: no player"};
  if (updater_.globals.host != nullptr) FlushInputBuffers(*player, *updater_.globals.host, updater_.globals);
  player->velocity = {};
  player->aimAngles = {};
  player->angles[0] = 0.0f;  // no pitch: the character stands upright to talk
  player->fallState = 0;
  player->rotation = math::eulerDegreesToMatrix(player->angles[0], player->angles[1], player->angles[2]);
  (void)persos_.worldRotation(persos_.controlledSlot());  // refreshes the model's rotation
  dialogueCharacter = slot;
  currentLine = lineId;
  state() = 1;
  return true;
}

void DialogueRuntime::UpdateTextMenu(int type, unsigned flags) {
  switch (type) {
    case 1: {
      formats::DialogLine const* line = findLine(currentLine);
      if (line == nullptr) return lineMissing(currentLine);
      traced("GetDialogEntryText");
      menu.menuActive = true;
      std::shared_ptr<formats::Dialog const> const held = dialogue_;
      if (!line->rawTexts[0].empty()) {
        showLine(*line, true);
      } else if (buildChoices()) {
        state() = 4;
      } else if (dialogue_ == held) {  // a condition script may have started another
        // Neither text nor answers: nothing would ever end the dialogue.
        endOfDialogue();
      }
      return;
    }
    case 2: {
      CharacterGlobals& globals = updater_.globals;
      bool const ends = (flags & kValidate) != 0 || (state() == 7 && (flags & ~(kUp | kDown)) != 0) ||
                        ((state() == 8 || hideText) && globals.interrupted != 0);
      if (ends) {
        globals.interrupted = 1;
        if (stopSpeech) stopSpeech();
        state() = 3;
      }
      if ((flags & kDown) != 0 && menu.scroll < menu.scrollMax) ++menu.scroll;
      if ((flags & kUp) != 0 && menu.scroll > 0) --menu.scroll;
      if (menu.scrollMax >= 1) {
        menu.arrows = menu.scroll == 0 ? DialogueTextMenu::kMoreBelow
                      : menu.scroll == menu.scrollMax ? DialogueTextMenu::kMoreAbove
                                                      : DialogueTextMenu::kMoreAbove | DialogueTextMenu::kMoreBelow;
      }
      return;
    }
    case 3: {
      formats::DialogLine const* line = findLine(currentLine);
      if (line == nullptr) return lineMissing(currentLine);
      menu.choices.clear();
      hideText = false;
      menu.arrows = 0;
      menu.menuLines.clear();
      traced("SkipDialogChoiceStrings");
      if (!line->rawTexts[5].empty()) {
        currentText = line->rawTexts[5];
        auto const [w, h] = areaSize();
        LineBox const box = headerBox(h, measure(kMargin, 0, w - kMargin, h, currentText));
        menu.scroll = 0;
        menu.menuLines = {{0, kHeaderColour, currentText, kMargin, 0, w - 2 * kMargin, box.height}};
        menu.menuTop = box.top;
        state() = 5;
      } else {
        state() = 6;
      }
      return;
    }
    case 4: {
      auto const count = static_cast<int>(menu.choices.size());
      auto highlight = [this](int index, bool on) {
        if (index < 0 || static_cast<std::size_t>(index) >= menu.menuLines.size()) return;
        menu.menuLines[static_cast<std::size_t>(index)].selected = on ? 1 : 0;
        menu.menuLines[static_cast<std::size_t>(index)].colour = on ? kWhite : kGrey;
      };
      if ((flags & kDown) != 0 && menu.selected < count - 1) {
        highlight(menu.selected, false);
        highlight(++menu.selected, true);
      }
      if ((flags & kUp) != 0 && menu.selected > 0) {
        highlight(menu.selected, false);
        highlight(--menu.selected, true);
      }
      if ((flags & kValidate) == 0) return;
      if (menu.choices.empty()) {
        reportError("UpdateTextMenu: validation without a choice");
        // No answer leads on: the dialogue ends here.
        endOfDialogue();
        return;
      }
      formats::DialogLine const* line = findLine(currentLine);
      if (line == nullptr) {
        reportError("UpdateTextMenu: entry " + dialogueNumber(currentLine) + " missing from the dialogue");
        return;
      }
      int const selected = std::clamp(menu.selected, 0, count - 1);
      auto const i = static_cast<std::size_t>(menu.choices[static_cast<std::size_t>(selected)].choiceIndex & 3);
      traced("RunDialogEntryScript", static_cast<int>(i));
      // The line is read from the dialogue held here: the answer's script
      // may start another dialogue, which then runs from its own start.
      std::shared_ptr<formats::Dialog const> const held = dialogue_;
      if (line->scripts[i + 4] != 0) (void)runDialogueScript(line->scripts[i + 4], false);
      if (dialogue_ != held) return;
      traced("GetDialogEntryValuePtr", static_cast<int>(i));
      int const next = line->values[i];
      if (next < 0) {
        endOfDialogue();
        return;
      }
      currentLine = next;
      traced("ResetDialogParam");
      if (formats::DialogLine const* following = findLine(next)) {
        menu.choices.clear();
        showLine(*following, false);
      } else {
        lineMissing(next);
      }
      return;
    }
    case 5:
      if ((flags & kValidate) != 0) state() = 6;
      return;
    case 6: {
      std::shared_ptr<formats::Dialog const> const held = dialogue_;
      if (buildChoices()) state() = 4;
      else if (dialogue_ == held) endOfDialogue();  // a condition script may have started another
      return;
    }
    default: return;
  }
}

void DialogueRuntime::endOfDialogue() {
  menu.menuActive = false;
  state() = 0;
  traced("EndDialogue");
  if (dialogueEnded) dialogueEnded();
  else EndDialogue();
}

void DialogueRuntime::showLine(formats::DialogLine const& line, bool traceFlag) {
  traced("GetDialogEntryFields3C3E");
  if (line.moreValues[2] != -1) {
    SetupDialogCamera(line.moreValues[2], line.moreValues[3], persos_.controlledSlot(), dialogueCharacter);
  }
  currentText = line.rawTexts[0];
  if (!traceFlag) traced("GetDialogEntryText");
  auto const [w, h] = areaSize();
  LineBox const box = greyFramedBox(h);
  menu.menuLines = {{0, kWhite, currentText, kMargin, 0, w - 2 * kMargin, box.height}};
  menu.menuTop = box.top;
  menu.frameStyle = DialogueTextMenu::kGreyFrame;
  menu.menuActive = true;
  menu.scroll = 0;
  int const needed = measure(kMargin, 0, w - kMargin, box.height, currentText);
  menu.scrollMax = needed - box.height;
  menu.arrows = 0;
  traced("GetDialogEntryData");
  state() = line.name == kEndsOnInterruption ? 8 : line.name == kEndsOnAnyKey ? 7 : 2;
  speaking = false;
  if (!line.name.empty()) startSpeech(dialogueCharacter, line.name + ".3dm");
  hideText = subtitlesEnabled && !subtitlesEnabled() && speaking;
}

bool DialogueRuntime::buildChoices() {
  hideText = false;
  menu.choices.clear();
  menu.frameStyle = DialogueTextMenu::kChoiceFrame;
  menu.menuLines.clear();
  formats::DialogLine const* line = findLine(currentLine);
  if (line == nullptr) {
    reportError("UpdateTextMenu: entry " + dialogueNumber(currentLine) + " missing from the dialogue");
    return false;
  }
  auto const [w, h] = areaSize();
  // The overlay stacks the answers downwards from the menu's top, each as
  // tall as its text: the top leaves room for all of them.
  int entriesHeight = 0;
  int const choiceHeight = h * kChoiceHeight / 480;
  // The line is read from the dialogue held here: a condition script may
  // start another dialogue, which then runs from its own start and offers
  // none of these answers.
  std::shared_ptr<formats::Dialog const> const held = dialogue_;
  for (std::size_t i = 0; i < 4; ++i) {
    traced("AdvanceDialogStringPtr", static_cast<int>(i));
    std::string const& text = line->rawTexts[i + 1];
    if (text.empty()) continue;
    traced("ExecuteDialogCommand", static_cast<int>(i));
    bool const offered = line->scripts[i] == 0 || runDialogueScript(line->scripts[i], true) != 0;
    if (dialogue_ != held) {
      menu.choices.clear();
      menu.menuLines.clear();
      return false;
    }
    if (!offered) continue;
    traced("GetDialogEntryFields383A", static_cast<int>(i));
    if (line->moreValues[0] != -1) {
      SetupDialogCamera(line->moreValues[0], line->moreValues[1], persos_.controlledSlot(), dialogueCharacter);
    }
    bool const first = menu.choices.empty();
    menu.menuLines.push_back(
        {first ? 1u : 0u, first ? kWhite : kGrey, text, kMargin, 0, w - 2 * kMargin, choiceHeight});
    entriesHeight += measure(kMargin, 0, w - kMargin, choiceHeight, text);
    menu.choices.push_back({static_cast<int32_t>(i), text});
  }
  menu.scroll = 0;
  menu.menuTop = h - entriesHeight;
  menu.selected = 0;
  return !menu.choices.empty();
}

int DialogueRuntime::runDialogueScript(unsigned offset, bool wantResult) {
  // Held for the run: the script may start another dialogue, which replaces
  // this one.
  std::shared_ptr<formats::Dialog const> const held = dialogue_;
  if (!held) return wantResult ? 1 : 0;
  std::span<uint8_t const> const bytes(held->bytes);
  std::span<uint8_t const> const script = offset <= bytes.size() ? bytes.subspan(offset) : std::span<uint8_t const>();
  vm::TagContext* context = vm_.allocateContext(static_cast<uint8_t>(slots_.currentSlot()), script, 0, 0, 0);
  if (context == nullptr) {
    reportError("Dialogue script: context pool is full");
    return 1;
  }
  context->cursor = 0;
  vm::TagImmediateRun const ran = vm_.runAtOnce(*context, kScriptBudget);
  if (!ran.run.ok()) reportError("Dialogue script: " + ran.run.error());
  return wantResult ? ran.top.value_or(0) : 0;
}

void DialogueRuntime::SetupDialogCamera(int first, int second, int controlledSlot, int character) {
  if (trace) trace("SetupDialogCamera", first, second, controlledSlot, character);
  if (first == -1 || !dialogue_) return;
  auto findCamera = [this](int id) -> formats::CameraRecord const* {
    for (formats::CameraRecord const& record : dialogue_->cameras) {
      if (record.id == static_cast<int16_t>(id)) return &record;
    }
    reportError("SetupDialogCamera: camera " + dialogueNumber(id) + " missing from the dialogue");
    return nullptr;
  };
  formats::CameraRecord const* cut = findCamera(first);
  if (cut == nullptr) return;
  applyCamera(*cut, -1.0f, controlledSlot, character);
  if (second == -1) return;
  if (formats::CameraRecord const* travel = findCamera(second)) applyCamera(*travel, kCameraTravel, controlledSlot, character);
}

void DialogueRuntime::applyCamera(formats::CameraRecord const& record, float travelTime, int controlledSlot,
                                  int character) {
  auto bound = [&](int kind) -> std::pair<int, int> {
    switch (kind) {
      case 0:
      case 1: return {controlledSlot, -1};
      case 2:
      case 3: return {character, -1};
      case 6: return {controlledSlot, character};
      default: return {-1, -1};
    }
  };
  cameraEntity = CameraEntity::fromRecord(record);
  CameraRequest& request = updater_.globals.cameraRequest;
  std::tie(request.targetSlot, request.targetSlot2) = bound(cameraEntity.targetKind);
  std::tie(request.eyeSlot, request.eyeSlot2) = bound(cameraEntity.eyeKind);
  request.entity = &cameraEntity;
  request.travelTime = travelTime;
  request.travelKind = 1;
  request.sceneEntry = -1;
  request.mode = 12;
  CharacterHost* host = updater_.globals.host;
  if (host == nullptr) return;
  host->SetCameraMode(request);
  // Placed once, then held without ground tracking.
  host->SetCameraFlag(0x2, true);
  host->SetCameraFlag(0x4, false);
}

void DialogueRuntime::startSpeech(int slot, std::string const& morphFile) {
  if (slot == -1 && fallbackSpeaker) slot = fallbackSpeaker();
  CharacterGlobals& globals = updater_.globals;
  globals.interrupted = 1;
  if (stopSpeech) stopSpeech();
  // No character in the slot: no one to speak, and the speech is over
  // before it began, so nothing waits for it.
  Perso* character = persos_.perso(slot);
  if (character == nullptr || character->state == Perso::kFree) return;
  // A character that speaks again goes on speaking: the take stays the
  // first's. The take begins once a scene object that held the character
  // has let it go, with what that object gives back.
  bool const speaksOn = character->takes.top() == TakeKind::speech && character->controlMode == Perso::kModeSpeaking;
  if (character->controlMode == Perso::kModeScripted) {
    formats::ScxObject* object =
        graph_ != nullptr ? graph_->findSceneObject(character->scriptObject, character->scriptObjectArea) : nullptr;
    if (object != nullptr && runsForEver(*object)) {
      character->savedScriptObjectArea = character->scriptObjectArea;
      character->savedScriptObject = character->scriptObject;
    } else {
      character->savedScriptObjectArea = -1;
      character->savedScriptObject = -1;
    }
    persos_.releaseScriptObject(slot);
    if (!speaksOn) takeControl(*character, TakeKind::speech);
    character->controlMode = Perso::kModeNone;
  } else if (!speaksOn) {
    takeControl(*character, TakeKind::speech);
  }
  speaking = speak ? speak(slot, morphFile) : false;
  globals.interrupted = 0;
  character->controlMode = Perso::kModeSpeaking;
}

void DialogueRuntime::restartCharacterScript(Perso& character) {
  if (updater_.globals.interrupted == 0) return;
  if (stopSpeech) stopSpeech();
  GivenBack const given = giveBackControl(character, TakeKind::speech);
  if (character.savedScriptObject == -1) {
    // Spoken inside another take (the player's dialogue), the character goes
    // back to it; the player, whose speech took its walk, walks again.
    if (given.where == GivenBack::kNested || given.where == GivenBack::kUnder) return;
    bool const player = &character == persos_.controlled();
    character.controlMode = player && given.where == GivenBack::kOutermost ? given.taken.mode : Perso::kModeNone;
    return;
  }
  if (graph_ != nullptr) (void)graph_->restartObject(character.savedScriptObject, character.savedScriptObjectArea);
  character.scriptObjectArea = character.savedScriptObjectArea;
  character.scriptObject = character.savedScriptObject;
  character.savedScriptObjectArea = -1;
  character.savedScriptObject = -1;
  character.controlMode = Perso::kModeScripted;
}

void DialogueRuntime::EndDialogue() {
  dialogue_.reset();
  speakerSlot = -1;
  menu.menuActive = false;
  menu.menuLines.clear();
  hideText = false;
  if (Perso* player = persos_.controlled(); player != nullptr && updater_.globals.host != nullptr) {
    restorePersoAfterDialogue(*player, *updater_.globals.host, updater_.globals);
  }
  dialogueCharacter = -1;
  menu.choices.clear();
  currentText.clear();
}

}  // namespace zalvern::game
