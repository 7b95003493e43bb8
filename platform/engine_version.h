#pragma once
// The engine's version, as the log and the debug overlay show it. Its one
// source is the project version of the build.

#include <string_view>

namespace zalvern {

std::string_view engineVersion();

}  // namespace zalvern
