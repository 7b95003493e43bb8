// The game step: the automation of unattended runs, the input gathered from
// keyboard, mouse and gamepad (or replayed from a recording or an input
// trace), the step record and its recording, then the session's own step.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "debug/game_view.h"
#include "game/ui/i2d_screens.h"
#include "platform/frame_input.h"
#include "platform/input_map.h"

namespace zalvern::debug {
namespace {

constexpr uint32_t kPauseKeyBit = 0x80000000u;
constexpr int kInputQueueCopies = 16;
constexpr int kHoldDelay = 60;
constexpr uint32_t kForceFadeDelay = 150;
// Steps after which a slot still waiting for a start menu is reported.
constexpr uint32_t kStartMenuWait = 300;
constexpr int kLookDeadZone = 8000;

// a + b held to the 32-bit range: the queue's deltas add up over the frames in
// which nothing drains it, and a replayed delta may be as large as a record holds.
int32_t saturatingAdd(int32_t a, int32_t b) {
  int64_t const sum = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t takeWholePart(float& accumulator) {
  float const whole = std::trunc(accumulator);
  accumulator -= whole;
  return static_cast<int32_t>(whole);
}

}  // namespace

bool GameView::due(int delay) const {
  // Signed, so that a negative delay means "already due" instead of wrapping.
  return slotRequested_ && static_cast<int64_t>(stepCount_) >= static_cast<int64_t>(requestFrame_) + delay;
}

void GameView::step(uint64_t timestampUs) {
  if (!session_) return;
  game::ViewSession& session = *session_;

  runAutomation();
  formats::TraceInputs::Frame const* traceFrame = gatherStepInput(timestampUs);

  session.setStepFlags(record_.pauseKey, record_.padStart);
  session.setGameClockMs(record_.gameTime);
  if (traceWriter_) writeFrameInputs(*traceWriter_, stepCount_ + 1, record_);
  traceFrame_ = traceFrame;
  drawAnswered_.assign(traceFrame != nullptr ? traceFrame->draws.size() : 0, false);

  if (!clock_.fixedStep()) countMeasuredStep(timestampUs);
  session.step(record_.dt);
  // The step has read the keys, the options screen's capture included.
  keyLatch_.take();
  // A cut breaks the view's continuity with the previous frame.
  if (session.takeCameraCut()) spdlog::debug("Game view: frame {}: camera cut", stepCount_ + 1);
  // Materials shimmer and scroll with the game's own time, so they stand
  // still under the pause menu.
  environmentShown_ = environmentRunning_;
  environmentRunning_.advance(session.stepDt());
  clock_.afterStep(timestampUs, session.speechSyncState(), session.paused());
  ++stepCount_;
  if (stepCount_ % 100 == 0) logNewWarnings();
  if (stepCount_ == kStartMenuWait) slotNotRequested();
  traceFrame_ = nullptr;
  if (traceWriter_) recordFrameCheck();
  if (replayed_) checkReplayFrame();

  bool const gamePaused = session.paused();
  if (gamePaused != lastPaused_) {
    lastPaused_ = gamePaused;
    spdlog::info("Game view: frame {}: game {}", stepCount_, gamePaused ? "suspended (pause)" : "resumed");
  }
}

bool GameView::slotNotRequested() {
  if (startMenuSlot_ < 0 || slotRequested_) return false;
  if (!slotWarned_) {
    slotWarned_ = true;
    spdlog::warn("Game view: frame {}: save {} not requested: no start menu has opened", stepCount_, startMenuSlot_);
  }
  return true;
}

void GameView::runAutomation() {
  game::ViewSession& session = *session_;
  AutomationSettings& a = automation_;

  if (startMenuSlot_ >= 0 && !slotRequested_ && session.closeStartMenu()) {
    session.requestLoad(startMenuSlot_);
    slotRequested_ = true;
    requestFrame_ = stepCount_;
    spdlog::info("Game view: frame {}: save {} requested from the start menu", stepCount_, startMenuSlot_);
  }
  if (a.forceFade && slotRequested_ && stepCount_ == requestFrame_ + kForceFadeDelay) {
    int const previous = session.fadeType();
    session.setFadeCurtain(true);
    bool const armed = session.startFade(1, 0x336699, 60, 0);
    spdlog::info("Game view: frame {}: --force-fade: curtain closed, blue fade {} (previous type: {})", stepCount_,
                 armed ? "armed" : "refused", previous);
  }
  if (a.forceFadeNoise && slotRequested_ && !session.fadeNoiseRunning()) session.startFadeNoise();
  if (a.forceWeather && slotRequested_ && session.weatherState() == 0) {
    session.startWeather(2, session.worldTimeMs(), 0x3FFFFFFF, 200);
  }
  if (a.speakPending && due(a.speakDelay)) {
    a.speakPending = false;
    int const character = a.speakCharacter >= 0 ? a.speakCharacter : session.playerCharacter();
    spdlog::info("Game view: frame {}: --speak: character {} says {}", stepCount_, character, a.speakText);
    session.startSpeech(character, a.speakText);
  }
  if (a.tagMessageId >= 0 && due(a.tagMessageDelay)) {
    spdlog::info("Game view: frame {}: --tag-message: DisplayTagMessage({})", stepCount_, a.tagMessageId);
    session.displayTagMessage({a.tagMessageId});
    a.tagMessageId = -1;
  }
  // No screen comes over the pause menu, the menu itself aside: one due
  // while the game stands under it opens once the menu is gone. Over the
  // menu, on the standing time, a terminal would never take a key, and a
  // screen without a close button would keep a pad player there for good.
  bool const overTheMenu = session.paused() && a.openScreen != game::I2dScreens::kPauseMenuScreen;
  if (a.openScreen >= 0 && due(a.openScreenDelay) && !overTheMenu) {
    session.openScreen(a.openScreen, -1, -1);
    a.openScreen = -1;
  }
}

formats::TraceInputs::Frame const* GameView::gatherStepInput(uint64_t timestampUs) {
  game::ViewSession& session = *session_;
  uint32_t const frame = stepCount_ + 1;
  game::ControlBindings const bindings = session.controlBindings(std::clamp(session.bindingSet(), 0, 3));
  bool const overlay = overlayWantsKeyboard();
  bool const aiming = session.isRightStickAiming();

  uint32_t keyboard = 0;
  uint32_t pad = 0;
  if (!overlay) {
    for (int i = 0; i < game::ControlBindings::kActions; ++i) {
      if (InputMap::keyDown(bindings.keyboard[i], keyLatch_)) keyboard |= 1u << i;
    }
    PadState const state = InputMap::pollGamepad(FrameInput::deadZone(session.leftStickSensitivity()));
    pad = aiming ? FrameInput::padActionsAiming(state, bindings.gamepad)
                 : FrameInput::padActions(state, bindings.gamepad);
  }
  uint32_t const mouse = mouseButtons();

  uint32_t const suppressed = suppression_.update(session.pauseCounter(), session.paused(), keyboard | pad | mouse);
  uint32_t raw = (keyboard | pad) & ~suppressed;

  formats::TraceInputs::Frame const* traceFrame = nullptr;
  if (traceInputs_) {
    traceFrame = traceInputs_->frame(frame);
    if (traceFrame != nullptr && traceFrame->hasMask) traceMask_ = traceFrame->mask;
    raw = traceMask_;
  }

  bool holdActive = false;
  if (holdIndex_ < automation_.holds.size() && due(kHoldDelay)) {
    HoldEntry const& hold = automation_.holds[holdIndex_];
    raw = hold.mask;
    holdActive = true;
    // A count of zero or less still holds for this one step.
    if (static_cast<int64_t>(++holdCounter_) >= hold.frames) {
      holdCounter_ = 0;
      ++holdIndex_;
    }
  }

  // A replayed recording hands the step everything it recorded.
  if (replayed_) {
    replayed_->copyFrame(frame, record_);
    raw = record_.inputMask;
  }

  uint32_t const inputMask = raw & ~kPauseKeyBit;
  game::CharacterInputQueues& queues = session.inputQueues();
  if (replayed_) {
    queues.masks.assign(kInputQueueCopies, record_.firstQueuedMask);
  } else if (traceFrame != nullptr && !traceFrame->keyEvents.empty()) {
    queues.masks.clear();
    for (auto const& [order, mask] : traceFrame->keyEvents) queues.masks.push_back(mask);
  } else {
    uint32_t const mouseActions = holdActive || traceInputs_ ? 0u : (mouse & ~suppressed);
    queues.masks.assign(kInputQueueCopies, inputMask | mouseActions);
  }

  int32_t mouseDx = 0;
  int32_t mouseDy = 0;
  if (traceInputs_) {
    queues.mouse.clear();
    if (traceFrame != nullptr) {
      for (auto const& event : traceFrame->mouseEvents) queues.mouse.push_back({event.dx, event.dy});
    }
  } else {
    if (!holdActive && !overlay && !replayed_ && aiming) {
      PadState const state = InputMap::pollGamepad(kLookDeadZone);
      auto const [dx, dy] = FrameInput::mouseLook(state.rightX, state.rightY,
                                                  FrameInput::lookGain(session.rightStickSensitivity()));
      mouseAccumY_ += dy;
      mouseAccumX_ += dx / lookRateFactor();
    }
    mouseDx = takeWholePart(mouseAccumX_);
    mouseDy = takeWholePart(mouseAccumY_);
    if (replayed_) {
      mouseDx = record_.mouseDx;
      mouseDy = record_.mouseDy;
    }
    if (mouseDx != 0 || mouseDy != 0) {
      if (queues.mouse.empty()) {
        queues.mouse.push_back({mouseDx, mouseDy});
      } else {
        queues.mouse.front().first = saturatingAdd(queues.mouse.front().first, mouseDx);
        queues.mouse.front().second = saturatingAdd(queues.mouse.front().second, mouseDy);
      }
    }
  }

  session.setInputMask(inputMask);

  if (replayed_) {
    if (session.wantsTextInput()) {
      for (uint8_t c : record_.typedChars) session.setTypedChar(c);
    }
    return traceFrame;
  }
  record_.inputMask = inputMask;
  record_.firstQueuedMask = queues.masks.empty() ? inputMask : queues.masks.front();
  if (traceInputs_) {
    record_.pauseKey = traceFrame != nullptr && traceFrame->pauseKey;
    record_.padStart = false;
  } else {
    record_.pauseKey = escapeHeld_ || keyLatch_.pressedSince(SDL_SCANCODE_ESCAPE) || (raw & kPauseKeyBit) != 0;
    record_.padStart = !overlay && (InputMap::pollGamepad(kLookDeadZone).buttons[kPadStart] & 0x80) != 0;
  }
  record_.mouseDx = mouseDx;
  record_.mouseDy = mouseDy;
  record_.gameTime = clock_.gameTimeMs(frame, timestampUs);
  record_.dt = clock_.currentDt();
  record_.typedChars.clear();
  for (int c : pendingTypedChars_) record_.typedChars.push_back(static_cast<uint8_t>(c));
  pendingTypedChars_.clear();
  record_.bindingCaptures.clear();
  return traceFrame;
}

void GameView::countMeasuredStep(uint64_t timestampUs) {
  float const dt = record_.dt;
  if (measured_.count++ == 0) {
    measured_.minDt = dt;
    measured_.maxDt = dt;
    measured_.firstUs = timestampUs;
  }
  measured_.lastUs = timestampUs;
  measured_.totalDt += dt;
  measured_.minDt = std::min(measured_.minDt, dt);
  measured_.maxDt = std::max(measured_.maxDt, dt);
}

uint32_t GameView::mouseButtons() const {
  if (!session_) return 0;
  game::ControlBindings const bindings = session_->controlBindings(std::clamp(session_->bindingSet(), 0, 3));
  SDL_MouseButtonFlags const buttons = SDL_GetMouseState(nullptr, nullptr);
  // Mouse codes 12..15: left, right, middle, first extra button.
  static constexpr SDL_MouseButtonFlags kMasks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK,
                                                     SDL_BUTTON_X1MASK};
  uint32_t mask = 0;
  for (int i = 0; i < game::ControlBindings::kActions; ++i) {
    int32_t const code = bindings.mouse[i];
    if (code >= 12 && code <= 15 && (buttons & kMasks[code - 12]) != 0) mask |= 1u << i;
  }
  return mask;
}

bool GameView::captureBindingInput(int device, int& code) {
  code = 0;
  if (replayed_) {
    // The recorded capture of this step, never the input pressed now.
    auto& captures = record_.bindingCaptures;
    auto const found = std::find_if(captures.begin(), captures.end(),
                                    [device](auto const& capture) { return capture.first == device; });
    if (found == captures.end()) return false;
    code = found->second;
    captures.erase(found);
    return true;
  }
  if (traceInputs_ || overlayWantsKeyboard()) return false;
  bool const captured = captureLiveInput(device, code);
  if (captured && traceWriter_) traceWriter_->writeCapturedInput(device, code);
  return captured;
}

bool GameView::captureLiveInput(int device, int& code) const {
  switch (device) {
    case 1:
      for (int key = 0; key < 256; ++key) {
        if (InputMap::keyDown(key, keyLatch_)) {
          code = key;
          return true;
        }
      }
      return false;
    case 2: {
      SDL_MouseButtonFlags const buttons = SDL_GetMouseState(nullptr, nullptr);
      if (buttons & SDL_BUTTON_LMASK) code = 12;
      else if (buttons & SDL_BUTTON_RMASK) code = 13;
      else if (buttons & SDL_BUTTON_MMASK) code = 14;
      return code != 0;
    }
    case 4: {
      int const sensitivity = session_ ? session_->leftStickSensitivity() : 50;
      return FrameInput::firstPadButton(InputMap::pollGamepad(FrameInput::deadZone(sensitivity)), code);
    }
    default:
      return false;
  }
}

}  // namespace zalvern::debug
