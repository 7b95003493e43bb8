/*
 * Hands out the version text that the build supplies as ZALVERN_VERSION.
 */
#include "platform/engine_version.h"

namespace zalvern {

std::string_view engineVersion() { return ZALVERN_VERSION; }

}  // namespace zalvern
