#pragma once
// The game's object table as the session keeps it: IAM/OBJECT read once into
// five lists indexed by object id (the record's index in the file): the
// header the object lists and the character statistics read, the long text,
// the type, the model file's base name and the name. Texts stay in the
// game's own encoding (Windows-1252), the one the text layout draws.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/object_table.h"
#include "game/scenario/object_lists.h"

namespace zalvern::game {

struct ObjectRecordCache {
  // Where an object's price and value sit among its header's seven words.
  static constexpr std::size_t kPrice = 5;
  static constexpr std::size_t kValue = 6;

  std::vector<ObjectLists::Header> headers;
  std::vector<std::string> texts;  // the long text, raw
  std::vector<int16_t> types;
  std::vector<std::string> files;  // the model file's base name, UTF-8
  std::vector<std::string> names;  // raw

  // Appends the definitions in file order.
  void append(std::vector<formats::ObjectDefinition> const& definitions);
  bool holds(int id) const { return id >= 0 && static_cast<std::size_t>(id) < headers.size(); }
  int16_t price(int id) const { return holds(id) ? headers[static_cast<std::size_t>(id)].values[kPrice] : int16_t{0}; }
};

}  // namespace zalvern::game
