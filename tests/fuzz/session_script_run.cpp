#include "tests/fuzz/session_script_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "formats/game_files.h"
#include "game/characters/perso.h"
#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/iam_writer.h"
#include "tests/support/scene_writer.h"
#include "tests/support/synthetic_area.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_folder.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing::session_script {
namespace {

using G = SyntheticGame;
using game::GameSession;
using game::Perso;
using vm::TagOpcode;

// The scenario variable a screen place's screen answers into.
constexpr int16_t kAnswerVariable = 2;
// The steps a mode of the player may outlast its taker (a second).
constexpr int kLeftSteps = 30;

// ---- The watch over each step ---------------------------------------------

// A thread that stops the process when a step has not returned within its
// bound: a hang is a finding, and the fuzzer records the stop as one.
class StepWatch {
 public:
  StepWatch() : thread_([this] { watch(); }) {}
  ~StepWatch() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void begin(std::string what) {
    std::lock_guard lock(mutex_);
    what_ = std::move(what);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(kStepBoundSeconds);
    armed_ = true;
    wake_.notify_all();
  }
  void end() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "session-script: FINDING: %s did not return within %d s\n", what_.c_str(),
                     kStepBoundSeconds);
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool armed_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string what_;
  std::thread thread_;
};

StepWatch& stepWatch() {
  static StepWatch watch;
  return watch;
}

// ---- The game the case runs in --------------------------------------------

std::vector<uint8_t> picture(uint32_t colour) {
  BmpFixture bmp;
  bmp.width = 32;
  bmp.height = 24;
  bmp.storedPixels.assign(static_cast<std::size_t>(bmp.width * bmp.height), colour);
  return writeBmp(bmp).take();
}

// IAM/DIALOG: dialogue 0, owned by the second character, says a line and
// offers two answers; the first leads to a second line (which one answer
// ends) or ends the dialogue, the second ends it. The case's script is the
// line script or the condition of the first answer, or of the second.
// Dialogue 1, of the same owner, is one line and one answer that ends it.
// No line is spoken: a line waits for the validation key.
std::vector<uint8_t> dialogueArchive(Case const& c) {
  bool const scripted = c.place == Place::dialogueAnswer || c.place == Place::dialogueCondition;
  std::vector<uint8_t> const code = scriptCode(c, true);
  std::size_t const answer = (c.options & kSecondAnswer) != 0 ? 1 : 0;

  auto line = [](int16_t id, std::array<int16_t, 4> next) {
    DialogLineLayout l;
    l.values = {next[0], next[1], next[2], next[3], id};
    l.moreValues = {-1, -1, -1, -1};
    return l;
  };
  auto dialog = [](std::vector<DialogLineLayout> lines, std::vector<std::vector<std::string>> const& texts,
                   std::vector<uint8_t> const& script, std::size_t scriptLine, int scriptField) {
    DialogLayout d;
    d.headerValue = static_cast<uint16_t>(G::kOpponentId);
    d.lines = std::move(lines);
    uint32_t const tail = dialogTailOffset(d);
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
      d.lines[i].textOffset = tail + static_cast<uint32_t>(d.tail.size());
      std::vector<uint8_t> const bytes = dialogTexts(texts[i]);
      d.tail.insert(d.tail.end(), bytes.begin(), bytes.end());
    }
    if (scriptField >= 0) {
      d.lines[scriptLine].scripts[static_cast<std::size_t>(scriptField)] = tail + static_cast<uint32_t>(d.tail.size());
      d.tail.insert(d.tail.end(), script.begin(), script.end());
    }
    return writeDialog(d);
  };

  int16_t const firstNext = (c.options & kAnswerLeadsOn) != 0 ? 1 : -1;
  int const field = !scripted ? -1 : static_cast<int>(answer) + (c.place == Place::dialogueAnswer ? 4 : 0);
  IamRecords records;
  records.push_back(dialog({line(0, {firstNext, -1, -1, -1}), line(1, {-1, -1, -1, -1})},
                           {{"A LINE.", "FIRST ANSWER", "SECOND ANSWER", "", "", ""},
                            {"A SECOND LINE.", "GOODBYE", "", "", "", ""}},
                           code, 0, field));
  records.push_back(dialog({line(0, {-1, -1, -1, -1})}, {{"ANOTHER DIALOGUE.", "BYE", "", "", "", ""}}, {}, 0, -1));
  return writeIamArchive(records);
}

// IAM/SCENE: scene 0, linked to area 0, with its empty zone (tag
// G::kZoneTag) and a zone around the player's place in area 0 (tag kZoneTag,
// which the zone place's data enables); its script, entered, is the case's
// in the zone place. In the save menu's place the scene's script of kind 25
// (the save menu's price) is the case's.
std::vector<uint8_t> sceneArchive(Case const& c) {
  SceneRecordLayout layout;
  std::array<float, 3> const start = worldPlace(G::kStartPosition);
  layout.tables[2].push_back(zoneRow({0, 0, 0}, {}, 0, 0, G::kZoneTag, 0));
  layout.tables[2].push_back({});
  bool const price = c.place == Place::savePrice;
  if (price) layout.tables[7].push_back({});
  uint32_t const tail = sceneTailOffset(layout, false);
  std::vector<uint8_t> const end = TagAssembler().end().build();
  std::vector<uint8_t> const code = scriptCode(c, true);
  layout.entryScript = tail;
  layout.tail = end;
  uint32_t const scriptAt = tail + static_cast<uint32_t>(layout.tail.size());
  layout.tail.insert(layout.tail.end(), code.begin(), code.end());
  uint32_t const zoneScript = c.place == Place::zone ? scriptAt : tail;
  layout.tables[2][1] = zoneRow({zoneScript, 0, 0},
                                zoneCorners(start[0] - 120.0f, start[0] + 120.0f, start[2] + 100.0f,
                                            start[2] - 150.0f, G::kFloorHeight),
                                0, 0, kZoneTag, -1);
  if (price) layout.tables[7][0] = addressRow(scriptAt, 25, 0);
  return writeIamArchive({writeScene(layout)});
}

// The variant and area 0's entry code that bring the game to the place.
SyntheticGameVariant variantOf(Case const& c) {
  SyntheticGameVariant v;
  // The speaker stands by and the player's graph talks; no stage starts by
  // itself.
  v.dialogue = true;
  v.scriptedStages = true;
  TagAssembler entry;
  std::vector<uint8_t> const code = scriptCode(c, false);
  int const screen = placeScreen(c.options);
  switch (c.place) {
    case Place::areaEntry: entry.raw(code); break;
    case Place::dialogueAnswer:
    case Place::dialogueCondition:
    case Place::duringLine: entry.op(TagOpcode::LoadTagDialog).v(0); break;
    case Place::savePrice:
      // As a save point opens it: saving costs no point.
      entry.op(TagOpcode::ShowTagI2DBitmap).v(G::kSaveMenuScreen).v(0).v(-1);
      break;
    case Place::zone: entry.op(TagOpcode::EnableTagZone).v(kZoneTag); break;
    case Place::screenResult:
      entry.op(TagOpcode::ShowTagI2DBitmap).v(static_cast<int16_t>(screen)).v(-1).v(kAnswerVariable);
      entry.raw(code);
      break;
    case Place::duringPicture:
      entry.op(TagOpcode::LoadTagBitmap).v(static_cast<int16_t>(G::kCutsceneImage));
      entry.raw(code);
      break;
    case Place::duringScreen:
      entry.op(TagOpcode::ShowTagI2DBitmap).v(static_cast<int16_t>(screen)).v(-1).v(kAnswerVariable);
      break;
    case Place::duringSlider: v.outdoor = true; break;
    case Place::duringDuel:
      v.duel = true;
      entry.op(TagOpcode::StartTagDuel).v(G::kOpponentId).v(G::kDuelCameraTravel).v(0);
      break;
    case Place::duringShooting:
      v.shooting = true;
      // The sequence as the shooting variant's entry script starts it.
      entry.op(TagOpcode::StartTagSpawnSearch).v(G::kWeaponObject);
      entry.op(TagOpcode::TriggerTagCharacterAction).v(G::kEnemyId);
      entry.op(TagOpcode::HandleCharactersCombatTag).v(G::kEnemyId).v(1).v(static_cast<int16_t>(G::kPatrolPath));
      break;
    case Place::count: break;
  }
  v.entryCode = entry.build();
  return v;
}

// The synthetic game folders the cases run in, one a kind of variant,
// written once a process: a case writes only the files its script is in
// (the areas, the scene, the dialogues). A session writes nothing into its
// game folder.
class GameFolders {
 public:
  TempGameFolder const& folderFor(SyntheticGameVariant const& variant) {
    int const kind = variant.outdoor ? 1 : variant.duel ? 2 : variant.shooting ? 3 : 0;
    std::unique_ptr<TempGameFolder>& folder = folders_[static_cast<std::size_t>(kind)];
    if (!folder) {
      folder = std::make_unique<TempGameFolder>();
      writeSyntheticGame(*folder, variant);
      folder->write("IMAGES/001a2b.BMP", picture(G::kCutsceneColour));
      folder->write("IMAGES/001a2c.BMP", picture(G::kPlayerDownColour));
    }
    return *folder;
  }

 private:
  std::array<std::unique_ptr<TempGameFolder>, 4> folders_;
};

GameFolders& gameFolders() {
  static GameFolders folders;
  return folders;
}

// A session over a game folder, stepped as the game view steps it (as the
// session tests' SessionWorld does).
struct CaseWorld {
  explicit CaseWorld(TempGameFolder const& folder) : files(folder.path()) {}

  bool make() {
    auto created = GameSession::create(files);
    if (!created.ok()) return false;
    session = std::move(created).value();
    return true;
  }

  // The input mask, also queued, the clock, then the session's step.
  void step(uint32_t mask) {
    session->setInputMask(mask);
    session->inputQueues().masks.assign(16, mask);
    session->setGameClockMs(clockMs += 33);
    session->step(1.0f);
  }

  // A script of the current scene slot started as a scene's script starts;
  // it runs in the next step's scenario pass. False when the pool is full.
  bool runScript(std::vector<uint8_t> const& body) {
    std::vector<uint8_t> code{static_cast<uint8_t>(TagOpcode::TagOpcodeNop)};  // entry 0 means none
    code.insert(code.end(), body.begin(), body.end());
    scripts.push_back(std::move(code));
    vm::TagContext* context = session->tagVm.allocateContext(
        static_cast<uint8_t>(session->sceneSlots.currentSlot()), scripts.back(), 1, 0, 0);
    return context != nullptr && session->tagVm.postEvent(*context, vm::kTagEventStart);
  }

  GameFiles files;
  uint32_t clockMs = 0;
  std::deque<std::vector<uint8_t>> scripts;  // the machine runs them where they lie
  std::unique_ptr<GameSession> session;
};

// ---- Stepping and the checks ----------------------------------------------

bool dialogueRunning(GameSession& s) {
  return s.characters.globals.textMenuState != 0 || s.loop->engine().state() == 3;
}

// What holds the player now, by name; empty when nothing does.
std::vector<std::string> playerHolders(GameSession& s) {
  std::vector<std::string> holders;
  auto const& picture = s.tagMessageState.cutscene;
  if (dialogueRunning(s)) holders.emplace_back("a dialogue");
  if (picture.shown != 0 && picture.freed == 0) holders.emplace_back("a picture");
  if (!s.screens.instances.empty()) holders.emplace_back("a screen");
  if (s.duel->opponentSlot != -1) holders.emplace_back("a duel");
  if (s.shooter.active) holders.emplace_back("a shooting sequence");
  if (s.slider->driving != 0) holders.emplace_back("a slider");
  if (s.characters.globals.pendingGroup > 0) holders.emplace_back("a scripted move group");
  Perso const* player = s.persos.controlled();
  if (player != nullptr && player->scriptObject != -1) holders.emplace_back("a scene object");
  return holders;
}

// The player's takes still saved to be given back; -1 when the session
// cannot tell. The session keeps one slot for them, which every take writes
// and none empties, so it cannot; once the takes are kept in nesting order,
// this is the count of those not given back.
int savedPlayerTakes(GameSession& /*s*/) { return -1; }

// The taker that a mode of the player belongs to while it lasts, and whether
// that taker still holds the player; null for the modes the player is in of
// its own (walking, swimming, climbing...) or that this does not follow.
char const* takerOfMode(GameSession& s, Perso const& player, bool& holds) {
  switch (player.controlMode) {
    case Perso::kModeDialogue:
    case Perso::kModeDialogueMenu:
      holds = dialogueRunning(s);
      return "a dialogue";
    case Perso::kModeCutscene: {
      auto const& picture = s.tagMessageState.cutscene;
      holds = picture.shown != 0 && picture.freed == 0;
      return "a picture";
    }
    case Perso::kModeScriptMachine:
      holds = !s.screens.instances.empty();
      return "a screen";
    case Perso::kModeScripted:
      holds = player.scriptObject != -1;
      return "a scene object";
    default: return nullptr;
  }
}

// A wake-up still to come: the pool slot of the script it will reach, and
// that script's generation once it was seen to ask for it.
struct PendingWake {
  int slot = -1;
  bool asked = false;
  uint32_t generation = 0;
};

// What wakes a script that waits, once it comes: a screen's close or a
// scripted move group's end (the script the character globals name), an
// area's load (the script that took the area gate), both by the script's
// reference, and the stages of an area transition (its record's pool slot).
struct WakeSource {
  char const* what;
  // The script it will reach; null when it reaches nobody.
  vm::TagContext const* (*target)(GameSession&);
  // The states of a script that waits for it.
  std::vector<int> waiting;
};

vm::TagContext const* waitingScript(GameSession& s) { return s.tagVm.resolve(s.characters.globals.pendingVariable); }
vm::TagContext const* gateScript(GameSession& s) {
  return s.tagVm.transitionSlot() < 0 ? nullptr : s.tagVm.transitionContext();
}
// The script in the record's slot, while a stage is to come whose end sets
// that slot's script running: the load of an area with an entry object, and
// the entry's and the exit's activations.
vm::TagContext const* transitionScript(GameSession& s) {
  vm::TagTransition const& record = s.tagVm.transition();
  switch (record.stage) {
    case game::AreaTransition::kLoadingWithEntry:
    case game::AreaTransition::kReleasedWhileLoading:
    case game::AreaTransition::kEntryPlaying:
    case game::AreaTransition::kReleasedWhileEntryPlays:
    case game::AreaTransition::kExitPlaying: return s.tagVm.context(record.contextSlot);
    default: return nullptr;
  }
}

std::vector<WakeSource> const& wakeSources() {
  static std::vector<WakeSource> const sources = {
      {"a screen's close or a move group's end", waitingScript, {vm::kTagWaitScreen, vm::kTagWaitActivation}},
      {"an area's load", gateScript, {vm::kTagWaitAreaLoad, vm::kTagAtAreaGate, vm::kTagWaitTransition}},
      {"an area transition's next stage", transitionScript,
       {vm::kTagWaitAreaLoad, vm::kTagAtAreaGate, vm::kTagWaitTransition, vm::kTagWaitActivation,
        vm::kTagSuperseded, vm::kTagTimedOut}},
  };
  return sources;
}

class Checks {
 public:
  explicit Checks(GameSession& s) : s_(s), wakes_(wakeSources().size()) {}

  // After each step; `last` after the run's last one.
  void afterStep(int step, bool last, std::vector<Finding>& findings) {
    // The parts give the player back in their own order within a step: a
    // mode left without its taker is a fault once it lasts.
    Perso const* player = s_.persos.controlled();
    bool holds = true;
    char const* taker = player != nullptr ? takerOfMode(s_, *player, holds) : nullptr;
    leftSteps_ = taker != nullptr && !holds ? leftSteps_ + 1 : 0;
    if (leftSteps_ >= kLeftSteps || (last && leftSteps_ > 0)) {
      add(findings, step, "the player is left in the mode " + std::to_string(player->controlMode) + " of " + taker +
                              ", and no " + std::string(taker + 2) + " holds it");
    }
    if (playerHolders(s_).empty() && savedPlayerTakes(s_) > 0) {
      add(findings, step, "nothing holds the player, yet " + std::to_string(savedPlayerTakes(s_)) +
                              " of its takes are still to be given back");
    }
    for (std::size_t i = 0; i < wakes_.size(); ++i) checkWake(wakeSources()[i], wakes_[i], step, findings);
  }

 private:
  // The script a wake-up will reach asked for it, or there is none: a
  // wake-up that reaches nobody is no fault.
  void checkWake(WakeSource const& source, PendingWake& wake, int step, std::vector<Finding>& findings) {
    vm::TagContext const* context = source.target(s_);
    if (context == nullptr) {
      wake = {};
      return;
    }
    int const slot = context->slot;
    if (wake.slot != slot) wake = {slot, false, 0};
    if (wake.asked && context->generation == wake.generation) return;
    // A script that waits for such a wake-up asked for it (the slot may be
    // the same for a new one: a script that asks again after a restart).
    if (std::find(source.waiting.begin(), source.waiting.end(), context->state) != source.waiting.end()) {
      wake.asked = true;
      wake.generation = context->generation;
    } else {
      add(findings, step,
          std::string(source.what) + " will wake pool slot " + std::to_string(slot) + ", whose script did not ask for it");
    }
  }

  void add(std::vector<Finding>& findings, int step, std::string what) {
    for (Finding const& f : findings) {
      if (f.what == what) return;
    }
    findings.push_back({step, std::move(what)});
  }

  GameSession& s_;
  std::vector<PendingWake> wakes_;
  int leftSteps_ = 0;
};

// Whether an error line tells of the game's own state rather than of the data
// it reads: the cases' scripts decode whole, push a few values at most, jump
// nowhere and name no local, so they never leave their bytes, empty or fill
// their stack or run without end; the dialogues hold every line their answers
// lead to. Any other line the game writes for what a script asked (a
// character not in the scene, a fight not fought, a file the game lacks, a
// pool filled by scripts that wait for ever where the player comes again) is
// about the data.
bool tellsOfTheGamesOwnState(std::string_view line) {
  static constexpr std::string_view kOwnState[] = {
      "Tag bytecode:",                // a script run from bytes that are not its instructions
      "Tags: cursor outside",         // ... or past its end
      "Tags: stack",                  // a stack that the script did not fill or empty
      "Tags: jump outside",           // a jump the script does not hold
      "Tags: too many instructions",  // a script that never ends
      "Tags: indirect reference",     // a local the script does not name
      "Tags: local variable",
      "Tags: block leaves the script",
      "UpdateTextMenu:",              // a dialogue that lost its line or its answers
  };
  for (std::string_view own : kOwnState) {
    if (line.find(own) != std::string_view::npos) return true;
  }
  return false;
}

// The keys after the place: the validation (a dialogue's line and answer,
// a screen's entry), the screens' close and the back key in turn, each
// pressed once and let go; a picture ends at any new key.
uint32_t keysAt(int step) {
  switch (step % 12) {
    case 1: return game::ui::kInputValidate;
    case 5: return game::ui::kInputClose;
    case 9: return game::ui::kInputBack;
    default: return 0;
  }
}

}  // namespace

RunReport runCase(Case const& c) {
  RunReport report;
  SyntheticGameVariant const variant = variantOf(c);
  TempGameFolder const& folder = gameFolders().folderFor(variant);
  folder.write("IAM/AREA", syntheticAreaFile(variant));
  folder.write("IAM/DIALOG", dialogueArchive(c));
  folder.write("IAM/SCENE", sceneArchive(c));
  CaseWorld world(folder);
  if (!world.make()) {
    report.findings.push_back({-1, "the session was not made"});
    return report;
  }
  GameSession& s = *world.session;
  // No voice plays a line: the text shows and waits for the player.
  s.engineSettings.subtitles = true;
  StepWatch& watch = stepWatch();
  Checks checks(s);
  std::string const name = describe(c);

  auto step = [&](uint32_t mask, bool last = false) {
    watch.begin("step " + std::to_string(report.steps) + " of " + name);
    world.step(mask);
    watch.end();
    checks.afterStep(report.steps, last, report.findings);
    ++report.steps;
  };
  auto stepUntil = [&](std::function<bool()> const& done, int limit, uint32_t mask = 0) {
    for (int i = 0; i < limit && !done(); ++i) step(mask);
    return done();
  };
  auto press = [&](uint32_t key) {
    step(key);
    step(0);
  };

  watch.begin("the start of " + name);
  s.start();
  watch.end();

  auto runHere = [&] { return world.runScript(scriptCode(c, true)); };
  int32_t const& menuState = s.characters.globals.textMenuState;
  auto screenUp = [&](int id) { return stepUntil([&] { return s.screens.isOpen(id); }, 30); };
  switch (c.place) {
    case Place::areaEntry:
    case Place::duringPicture:
    case Place::zone:
      // The area's entry script runs as the area loads.
      report.reached = true;
      break;
    case Place::dialogueAnswer:
    case Place::dialogueCondition:
      // The line, then the answers; the chosen answer's script runs.
      if (stepUntil([&] { return menuState == 2; }, 30)) {
        press(game::ui::kInputValidate);
        if (c.place == Place::dialogueCondition) {
          report.reached = true;
        } else if (stepUntil([&] { return menuState == 4; }, 10)) {
          if ((c.options & kSecondAnswer) != 0) press(game::ui::kInputDown);
          press(game::ui::kInputValidate);
          report.reached = true;
        }
      }
      break;
    case Place::duringLine:
      report.reached = stepUntil([&] { return menuState == 2; }, 30) && runHere();
      break;
    case Place::savePrice:
      if (screenUp(G::kSaveMenuScreen)) {
        // The main page's cost entry leads to the buy page, whose opening
        // asks the price.
        for (uint32_t key : {game::ui::kInputDown, game::ui::kInputValidate}) press(key);
        report.reached = true;
      }
      break;
    case Place::screenResult:
      if (screenUp(placeScreen(c.options))) {
        // The close key closes a screen; the save menu is left by its
        // last entry.
        if (placeScreen(c.options) == G::kSaveMenuScreen) {
          for (uint32_t key : {game::ui::kInputDown, game::ui::kInputDown, game::ui::kInputValidate}) press(key);
        } else {
          press(game::ui::kInputClose);
        }
        report.reached = !s.screens.isOpen(placeScreen(c.options));
      }
      break;
    case Place::duringScreen:
      report.reached = screenUp(placeScreen(c.options)) && runHere();
      break;
    case Place::duringSlider: {
      // The slider of the nearest path is called, stops with its doors open
      // and is boarded.
      step(0);
      game::PasserSystem& passers = s.passers;
      if (passers.callSlider(s.persos.controlled()->position) && passers.currentSlot >= 0) {
        auto const& slot = passers.slots[static_cast<std::size_t>(passers.currentSlot)];
        report.reached = stepUntil([&] { return slot.mode == 1; }, 300) && s.slider->board() && runHere();
      }
      break;
    }
    case Place::duringDuel:
      report.reached = stepUntil([&] { return s.duel->opponentSlot != -1; }, 60) && runHere();
      break;
    case Place::duringShooting:
      report.reached = stepUntil([&] { return s.shooter.active; }, 30) && runHere();
      break;
    case Place::count: break;
  }
  for (int i = 0; i < kStepsAfterPlace; ++i) step(keysAt(i), i + 1 == kStepsAfterPlace);

  for (int i = 0; i < kReportedVariables; ++i) {
    auto const value = s.world.state().variable(i);
    report.variables.push_back(value.ok() ? value.value() : 0);
  }
  report.errors = s.collectWarnings();
  for (std::string const& line : report.errors) {
    if (tellsOfTheGamesOwnState(line)) report.findings.push_back({-1, "an error line: " + line});
  }
  return report;
}

std::string reportText(Case const& c, RunReport const& report) {
  std::string text = "case: " + describe(c) + (report.reached ? "" : " (its place not reached)") + "\n";
  for (Finding const& f : report.findings) {
    text += "  finding";
    if (f.step >= 0) text += " after step " + std::to_string(f.step);
    text += ": " + f.what + "\n";
  }
  return text;
}

}  // namespace zalvern::testing::session_script
