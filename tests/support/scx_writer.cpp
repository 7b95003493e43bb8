/*
 * Builds a scene script in two growing buffers, tags and rows in the payload and bulky blocks in
 * the data area, which bytes() joins behind a header. Rows hold no offset to their blocks, so the
 * two loops of a method must run in the same order. The end tag is written only when end() is
 * called.
 */
#include "tests/support/scx_writer.h"

namespace zalvern::testing {
namespace {

void command(ByteWriter& out, formats::ScxCommand const& c) {
  out.u32(c.code).u32(c.word1).u32(c.parameterIndex).i32(c.next).i32(c.runLimit).u32(c.runsDone);
}

// Between the count and the names lie 8 zero bytes per name: two names take 4 + 16 + 42 = 62
// bytes, and an empty list is the count alone.
void nameList(ByteWriter& out, std::vector<std::string> const& names) {
  out.u32(static_cast<uint32_t>(names.size())).zeros(8 * names.size());
  for (auto const& name : names) out.fixedString(name, 21);
}

uint32_t scxCount(size_t n) { return static_cast<uint32_t>(n); }

}  // namespace

std::vector<uint8_t> writeScxPathBlock(std::vector<ScxPathSpec> const& paths) {
  ByteWriter out;
  out.u32(scxCount(paths.size()));
  // The keys follow their own path's row directly, so the key count is what leads to the next
  // path.
  for (auto const& path : paths) {
    out.fixedString(path.name, 20).i32(path.value).u32(scxCount(path.keys.size()));
    for (auto const& key : path.keys) {
      out.f32(key.time);
      for (float v : key.position) out.f32(v);
      for (float v : key.rotation) out.f32(v);
    }
  }
  return std::move(out).take();
}

ScxWriter& ScxWriter::paths(std::vector<ScxPathBlockSpec> const& blocks) {
  payload_.u32(kTagPaths).u32(scxCount(blocks.size()));
  for (auto const& block : blocks) payload_.fixedString(block.rowName, 24).zeros(4).u32(block.rowValue);
  for (auto const& block : blocks) {
    auto const data = writeScxPathBlock(block.paths);
    data_.u32(0).u32(scxCount(data.size())).bytes(data);
  }
  return *this;
}

ScxWriter& ScxWriter::banks(std::vector<ScxBankSpec> const& banks) {
  payload_.u32(kTagBanks).u32(scxCount(banks.size()));
  for (auto const& bank : banks) payload_.fixedString(bank.rowName, 24).zeros(8).u32(bank.rowValue);
  for (auto const& bank : banks) data_.u32(0).u32(scxCount(bank.bank.size())).bytes(bank.bank);
  return *this;
}

ScxWriter& ScxWriter::objects(std::vector<ScxObjectSpec> const& objects, std::vector<uint32_t> const& pool) {
  payload_.u32(kTagObjects).u32(scxCount(objects.size()));
  for (auto const& o : objects) {
    // The row is zeroed whole and its fields are patched in relative to its start, which leaves
    // the gaps zero. The start has to be taken before the zeros move the end of the payload.
    size_t const at = payload_.size();
    payload_.zeros(100);
    payload_.patchBytes(at + 4, ByteWriter().fixedString(o.name, 20).span());
    payload_.patchU16(at + 26, static_cast<uint16_t>(o.objectId)).patchU16(at + 30, o.stateFlags);
    payload_.patchU32(at + 32, scxCount(o.steps.size())).patchU32(at + 36, o.currentStep);
    payload_.patchU32(at + 44, scxCount(o.commands.size())).patchI32(at + 52, o.loopLimit);
    payload_.patchU32(at + 56, o.loopsDone).patchF32(at + 88, o.elapsedTime);
    payload_.patchU8(at + 92, o.objectFlags).patchU8(at + 93, o.holdsTurn);
  }
  payload_.u32(scxCount(pool.size()));
  for (uint32_t v : pool) payload_.u32(v);
  // The variable-length parts need a second pass, because all the 100-byte rows and the pool come
  // before them. The counts of steps and commands stand in those rows and aren't repeated here.
  for (auto const& o : objects) {
    // The first byte tells whether a name follows: an object without a link takes 1 byte here, one
    // with a link 22.
    if (o.linkName) payload_.u8(1).fixedString(*o.linkName, 21);
    else payload_.u8(0);
    for (auto const& c : o.steps) command(payload_, c);
    for (auto const& c : o.commands) command(payload_, c);
    nameList(payload_, o.nodeNames);
    nameList(payload_, o.otherNames);
  }
  return *this;
}

ScxWriter& ScxWriter::sounds(std::vector<ScxDataSpec> const& sounds) {
  payload_.u32(kTagSounds).u32(scxCount(sounds.size()));
  for (auto const& s : sounds) payload_.fixedString(s.name, 22).zeros(2).u16(s.id);
  for (auto const& s : sounds) data_.u32(0).u32(scxCount(s.data.size())).bytes(s.data);
  return *this;
}

ScxWriter& ScxWriter::sprites(std::vector<ScxSpriteSpec> const& sprites) {
  payload_.u32(kTagSprites).u32(scxCount(sprites.size()));
  for (auto const& s : sprites) payload_.fixedString(s.name, 23).zeros(9).u16(s.id).zeros(2);
  for (auto const& s : sprites) {
    // Both sizes come before both blobs, so the texture starts where the model ends.
    data_.u32(0).u32(scxCount(s.model.size())).u32(scxCount(s.texture.size())).bytes(s.model).bytes(s.texture);
  }
  return *this;
}

ScxWriter& ScxWriter::models(std::vector<std::string> const& names) {
  payload_.u32(kTagModels).u32(scxCount(names.size()));
  for (auto const& name : names) payload_.fixedString(name, 24).zeros(4);
  return *this;
}

ScxWriter& ScxWriter::nodes(uint32_t n) {
  // The 64-bit factor keeps the product from wrapping at 32 bits, which 792 * n would do from
  // about 5.4 million nodes.
  payload_.u32(kTagNodes).u32(n).zeros(792ull * n);
  return *this;
}

ScxWriter& ScxWriter::messageNames(std::vector<std::string> const& names) {
  payload_.u32(kTagMessages).u32(scxCount(names.size()));
  for (auto const& name : names) payload_.fixedString(name, 32);
  return *this;
}

ScxWriter& ScxWriter::emptyTag() {
  payload_.u32(kTagEmpty);
  return *this;
}

ScxWriter& ScxWriter::camera(std::vector<uint8_t> const& cameraFile) {
  payload_.u32(kTagCamera);
  data_.u32(0).u32(scxCount(cameraFile.size())).bytes(cameraFile);
  return *this;
}

ScxWriter& ScxWriter::word(uint32_t value) {
  payload_.u32(value);
  return *this;
}

ScxWriter& ScxWriter::end() { return word(kTagEnd); }

// Copies the buffers and leaves them unchanged, so more tables can be added and the bytes taken
// again. The size in the header covers the payload alone, which puts the data area at 16 + that
// size.
std::vector<uint8_t> ScxWriter::bytes() const {
  ByteWriter out;
  out.u32(0x00DEAD00).u32(5).u32(0).u32(scxCount(payload_.size()));
  out.bytes(payload_.span()).bytes(data_.span());
  return std::move(out).take();
}

}  // namespace zalvern::testing
