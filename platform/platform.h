#pragma once
// The few platform services of the shell that SDL does not cover. On Windows
// they use the console and key-state calls; elsewhere they are answered from
// SDL or do nothing.

namespace zalvern {

// Whether Shift is held as the program starts, before SDL's video is up. Only
// Windows can tell this early; elsewhere false (shiftHeldNow asks again later).
bool shiftHeldAtLaunch();

// Pumps SDL's events, then whether either Shift key is down.
bool shiftHeldNow();

// Sends the log to the console that started the program when the process has
// none of its own (a GUI program started from a Windows console).
void attachParentConsole();

}  // namespace zalvern
