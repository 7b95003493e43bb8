#pragma once
// The program's log: a coloured console sink and a file in the preference folder.

#include <filesystem>
#include <string_view>

namespace zalvern {

// SDL's preference folder for organisation "Zalvern", application
// "new-zalvern"; empty when SDL gives none. engine.ini and the log live there.
std::filesystem::path prefFolder();

// Creates the default logger: console on standard output, plus `fileName` in
// the preference folder (a fresh file at every start, which replaces a link of
// that name rather than follow it) when it can be made; flushed at every
// warning and once a second.
void logSetup(std::string_view fileName);

}  // namespace zalvern
