/*
 * Parses the compiled-in text inside the initialiser of a function-local static, so later calls
 * return the same record without parsing it again.
 */
#include "game/ui/world_names_data.h"

#include <spdlog/spdlog.h>

namespace zalvern::game {

formats::WorldNames const& builtInWorldNames() {
  static formats::WorldNames const names = [] {
    Result<formats::WorldNames> parsed = formats::parseWorldNames(worldNamesText());
    if (parsed.ok()) return std::move(parsed).value();
    spdlog::error("{}", parsed.error());
    return formats::WorldNames{};
  }();
  return names;
}

}  // namespace zalvern::game
