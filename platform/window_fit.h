#pragma once
// Where the first window goes: the size asked for when the screen's usable
// area holds it, else the largest size of the same shape that it holds;
// centred in that area either way.

namespace zalvern {

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(WindowRect const&) const = default;
};

// `usable` without an area (a display that did not answer) leaves the size
// as asked, at usable's corner.
WindowRect fitWindow(int width, int height, WindowRect const& usable);

}  // namespace zalvern
