/*
 * Answers whether Shift is down and ties the process to its parent's console. The launch check
 * works without SDL; the later one combines it with SDL's modifier and key states.
 */
#include "platform/platform.h"

#include <SDL3/SDL.h>

#ifdef _WIN32
#include <windows.h>
#include <cstdio>
#endif

namespace zalvern {

bool shiftHeldAtLaunch() {
#ifdef _WIN32
  // The high bit means down at this moment.
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
#else
  return false;
#endif
}

bool shiftHeldNow() {
  // SDL's key state changes only as events are pumped.
  SDL_PumpEvents();
  if (shiftHeldAtLaunch()) return true;
  if ((SDL_GetModState() & SDL_KMOD_SHIFT) != 0) return true;
  int count = 0;
  bool const* keys = SDL_GetKeyboardState(&count);
  auto down = [&](int scancode) { return keys != nullptr && scancode < count && keys[scancode]; };
  return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
}

void attachParentConsole() {
#ifdef _WIN32
  HANDLE const out = GetStdHandle(STD_OUTPUT_HANDLE);
  // An output handle that already exists, such as a redirection, is kept.
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
    HANDLE const console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    // Reopening the C streams leaves the Win32 standard handles alone, so they are set separately.
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    SetStdHandle(STD_ERROR_HANDLE, console);
  }
#endif
}

}  // namespace zalvern
