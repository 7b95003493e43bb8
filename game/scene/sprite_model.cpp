/*
 * Cuts a script file's sprite blocks into models, each with its own texture bytes. The parsed
 * script supplies offsets and table rows, the file read again supplies the data, and one bad block
 * fails the whole load.
 */
#include "game/scene/sprite_model.h"

#include <fmt/format.h>

namespace zalvern::game {

Result<std::vector<SpriteModel>> loadScriptSprites(GameFiles const& files, std::string const& name,
                                                   formats::Scx const& script) {
  std::vector<SpriteModel> models;
  if (script.sprites.empty()) return models;
  auto bytes = files.read("SCPTDATA/" + name);
  if (!bytes.ok()) return failureOf(bytes);
  std::vector<uint8_t> const& file = bytes.value();

  std::size_t k = 0;
  for (formats::ScxBlock const& block : script.blocks) {
    if (k >= script.sprites.size()) break;
    if (block.kind != formats::ScxBlock::kSprite) continue;
    // The texture follows the model directly: with offset 100, size 40 and secondSize 16, the
    // model is bytes 100 to 139, the texture 140 to 155, and the file needs at least 156 bytes.
    uint64_t const modelEnd = block.dataOffset + block.size;
    if (block.dataOffset > file.size() || modelEnd + block.secondSize > file.size()) {
      return Failure{name + ": sprite block past end of file"};
    }
    formats::ScxNamedId const& row = script.sprites[k];
    auto parsed = formats::parseThreeDoModel(
        formats::Bytes(file.data() + block.dataOffset, static_cast<std::size_t>(block.size)));
    if (!parsed.ok()) return Failure{name + ": sprite " + std::string(row.name) + ": " + parsed.error()};
    auto model = std::make_shared<formats::ThreeDoModel>(std::move(parsed.value()));
    // The texture is copied because the file buffer goes when this function returns.
    model->textureBytes = std::make_shared<std::vector<uint8_t> const>(file.begin() + static_cast<std::ptrdiff_t>(modelEnd),
                                                                       file.begin() + static_cast<std::ptrdiff_t>(modelEnd + block.secondSize));
    model->name = fmt::format("{}, sprite {} ({})", name, k, row.name);
    models.push_back({static_cast<int16_t>(row.id), std::move(model)});
    // Counts sprite blocks only, so blocks of other kinds do not shift the pairing with the rows.
    ++k;
  }
  return models;
}

}  // namespace zalvern::game
