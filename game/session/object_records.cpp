/*
 * Splits object definitions into five parallel lists; each definition must add one entry to every
 * list, or later ids would pair unrelated records.
 */
#include "game/session/object_records.h"

namespace zalvern::game {

void ObjectRecordCache::append(std::vector<formats::ObjectDefinition> const& definitions) {
  for (formats::ObjectDefinition const& definition : definitions) {
    headers.push_back(ObjectLists::Header{definition.values});
    texts.push_back(definition.rawDescription);
    types.push_back(definition.type());
    files.push_back(definition.shortText);
    names.push_back(definition.rawName);
  }
}

}  // namespace zalvern::game
