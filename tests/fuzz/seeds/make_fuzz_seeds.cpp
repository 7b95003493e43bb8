// Writes seed inputs for the libFuzzer targets of tests/fuzz: one folder per
// target (its name without "_fuzz") holding a few valid files of its format,
// made by the test writers, so that a bounded fuzz run starts from inputs that
// reach past the headers. Every seed is first read back by the reader its
// target drives; a seed that reader refuses makes the program fail, so the
// seeds cannot drift away from the formats unnoticed.
//
// Usage: make_fuzz_seeds OUTPUT_FOLDER

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "audio/adp_stream.h"
#include "audio/wav_file.h"
#include "formats/ani_file.h"
#include "formats/anim_bank.h"
#include "formats/bitmap.h"
#include "formats/camera_record.h"
#include "formats/ctl_file.h"
#include "formats/dialog.h"
#include "formats/engine_settings.h"
#include "formats/fnt_font.h"
#include "formats/games_file.h"
#include "formats/global.h"
#include "formats/iam_archive.h"
#include "formats/lzss.h"
#include "formats/morph.h"
#include "formats/object_table.h"
#include "formats/opt_graph.h"
#include "formats/option_block.h"
#include "formats/recording.h"
#include "formats/world_names.h"
#include "game/combat/nav_map.h"
#include "formats/scenario_state.h"
#include "formats/scene_effects.h"
#include "formats/scene_records.h"
#include "formats/scx.h"
#include "formats/scx_camera.h"
#include "formats/three_do_model.h"
#include "formats/three_dt_texture.h"
#include "formats/trace_inputs.h"
#include "formats/vdf.h"
#include "formats/wireframe.h"
#include "render/cloud_effect.h"
#include "movie/mpeg_movie.h"
#include "tests/support/adp_writer.h"
#include "tests/support/ani_writer.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/fnt_writer.h"
#include "tests/support/games_writer.h"
#include "tests/support/global_writer.h"
#include "tests/support/iam_writer.h"
#include "tests/support/lzss_writer.h"
#include "tests/support/mp2_writer.h"
#include "tests/support/mpt_writer.h"
#include "tests/support/opt_writer.h"
#include "tests/support/outdoor_fixture.h"
#include "tests/support/record_writer.h"
#include "tests/support/scene_writer.h"
#include "tests/support/scx_camera_writer.h"
#include "tests/support/scx_writer.h"
#include "tests/support/sfx_writer.h"
#include "tests/support/start_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/three_dm_writer.h"
#include "tests/support/three_do_writer.h"
#include "tests/support/ttf_writer.h"
#include "tests/support/three_dt_writer.h"
#include "tests/support/trace_builder.h"
#include "tests/support/wav_writer.h"
#include "tests/support/wre_writer.h"
#include "tests/support/world_names_writer.h"
#include "game/ui/vector_font.h"
#include "tests/fuzz/session_script_case.h"
#include "tests/fuzz/session_script_seeds.h"
#include "vm/tag_decoder.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing {
namespace {

namespace fs = std::filesystem;
using formats::Bytes;
using Seed = std::vector<uint8_t>;

// Writes seeds under one output folder, counting those their reader refuses.
class SeedWriter {
 public:
  explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

  // Writes `bytes` as <root>/<target>/<name> when `check` (the reader's answer
  // on these bytes, or on the part of them the target reads) is a success.
  template <typename T>
  void add(std::string_view target, std::string_view name, Bytes bytes, Result<T> const& check) {
    // A refused seed is counted but not written, and the run goes on, so one run reports every
    // refusal.
    if (!check.ok()) {
      // A string_view need not end in a zero, so its length is passed along with its pointer.
      std::fprintf(stderr, "make_fuzz_seeds: %.*s/%.*s refused: %s\n", static_cast<int>(target.size()), target.data(),
                   static_cast<int>(name.size()), name.data(), check.error().c_str());
      ++failures_;
      return;
    }
    fs::path const folder = root_ / target;
    // A folder that already exists is no error here. A real failure is kept in `error` and looked
    // at after the write, together with the stream's state.
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so it has to come before the test below; a full disk may
    // show only at this point.
    out.close();
    if (error || !out) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (folder / name).string().c_str());
      ++failures_;
      return;
    }
    ++written_;
  }

  int failures() const { return failures_; }
  int written() const { return written_; }

 private:
  fs::path root_;
  int failures_ = 0;
  int written_ = 0;
};

// Takes the head by value so that a braced list of selector bytes can be passed directly and grown
// in place. Targets that read options from their first bytes get their seeds this way.
Seed concat(Seed head, Bytes tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// ---- Archives, records and scenario state ----

void iamArchiveSeeds(SeedWriter& out) {
  // The middle record is absent (nullopt), which is a different case from a record of no bytes.
  auto const small = writeIamArchive({Seed{1, 2, 3}, std::nullopt, Seed{9}});
  out.add("iam_archive", "three_records", small, formats::parseIamArchive(small));
  IamRecords many;
  // Records 3, 10, 17 and so on up to 297 are absent, 43 of the 300. The others hold i % 13 bytes,
  // so 0, 13 and 26 are present but empty, and the longest has 12.
  for (int i = 0; i < 300; ++i) {
    if (i % 7 == 3) many.push_back(std::nullopt);
    else many.push_back(Seed(static_cast<size_t>(i % 13), static_cast<uint8_t>(i)));
  }
  auto const twoPages = writeIamArchive(many);
  out.add("iam_archive", "two_pages", twoPages, formats::parseIamArchive(twoPages));
  auto const padded = writeIamArchive({Seed(40, 0x11), Seed(70, 0x22)}, 3);
  out.add("iam_archive", "three_pages", padded, formats::parseIamArchive(padded));
}

GlobalLayout fullGlobal() {
  GlobalLayout layout;
  layout.value0 = 11;
  layout.value1 = 22;
  layout.combinations = {{1, 2, 3, 0}, {4, 5, 6, -1}};
  // The names cover the plain case, one of 32 characters and one with bytes above 127.
  layout.destinations = {{9, 3, "Port"}, {10, 4, std::string(32, 'N')}, {11, 5, "\xE9t\xE9"}};
  layout.cameras = {cameraRow({{256, 256, 256}, {}, 5}), cameraRow({{-512, 0, 9}, {1, 2, 3}, 6, 1, 1024, 512})};
  for (int i = 0; i < 24; ++i) layout.settings[static_cast<size_t>(i)] = static_cast<int16_t>(100 + i);
  // The rows go in with offset 0 first, because the tail starts after the tables and its place
  // depends on how many rows they have. The offsets are filled in once that is known.
  layout.scripts = {{0, 1, 7}, {0, 2, 8}};
  layout.tail = {0x02, 0x03, 0x02, 0x03};
  // Must follow the last change to the tables; a row added later would move the tail and leave
  // both script offsets pointing at the wrong bytes. The four tail bytes make two scripts of two
  // bytes, at tail and tail + 2.
  uint32_t const tail = globalTailOffset(layout);
  layout.scripts[0].offset = tail;
  layout.scripts[1].offset = tail + 2;
  return layout;
}

void globalSeeds(SeedWriter& out) {
  auto const full = writeGlobal(fullGlobal());
  out.add("global", "global_full", full, formats::parseGlobal(full));
  // A default layout, to cover the file with nothing filled in.
  auto const empty = writeGlobal({});
  out.add("global", "global_empty", empty, formats::parseGlobal(empty));
  auto const objects = writeFixedRecords(
      {objectRecord({1, 5, 2, 0, 0, 0, 9}, "short", "Key", "A \xE9 key"), objectRecord({3}, "", "Lamp", "A lamp")},
      2048);
  // The global folder serves four readers: whole file, object table, single object and camera row.
  // Each seed is checked by the reader meant for it, since the others need not accept it.
  out.add("global", "object_table", objects, formats::parseObjectTable(objects));
  auto const object = objectRecord({7, 1, 0, 0, 0, 0, 0}, "k", "Rope", "A long rope");
  out.add("global", "object_record", object, formats::parseObjectDefinition(object));
  auto const camera = cameraRow({{256, 0, -256}, {512, 1, 2}, 7, -3, 1024, -1024, {1, 2, 3, 4, 5, 6}});
  out.add("global", "camera_row", camera, formats::readCameraRecord(camera));
}

// A scene with one row in every table; texts and bytecode in the tail.
SceneRecordLayout fullScene(bool area) {
  // Built in two passes. Zones, characters and addresses hold offsets into the tail, so they first
  // get blank rows that fix the table sizes, and the real rows replace them once the tail's place
  // is known.
  SceneRecordLayout layout;
  layout.tables[0] = {characterPlacementRow(-1, 12, {256, 0, -256}, 1024, 3)};
  layout.tables[1] = {objectPlacementRow(2, 40, {256, 256, 256}, {1024, -1024, 11}, 5)};
  layout.tables[3] = {objectDefinitionRow({40, 1, 2, 3, 4, 5, 6}, "CRATE")};
  layout.tables[5] = {pointRow({256, 256, 256}, 1024, 9)};
  layout.tables[6] = {cameraRow({{256, 0, 0}, {}, 3})};
  layout.tables[2] = {zoneRow({}, {}, 0, 0, 0, 0)};
  layout.tables[4] = {characterRow({})};
  layout.tables[7] = {addressRow(0, 17, 1), addressRow(0, 18, 2)};
  // An area puts its tail elsewhere than a scene, so the same rows get different offsets; the flag
  // must match the writer the layout is handed to.
  uint32_t const tail = sceneTailOffset(layout, area);
  // The tail holds "One" at 0, a one-letter text at 4 and a single byte of code at 6, each text
  // with its closing zero. The offsets below (tail, tail + 4, tail + 6) rely on these lengths.
  layout.tail = {'O', 'n', 'e', 0, 0xE9, 0, 0x2A};
  layout.entryScript = tail + 6;
  layout.tables[2][0] =
      zoneRow({tail + 6, 0, tail + 6}, {256, 256, 256, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1024, 512, -4, 8);
  layout.tables[4][0] = characterRow(
      {tail, tail + 4, "Hero", "Forty", "HEROANIM", "T108", "HEROMOD", {{152, 77}, {200, -5}}, -2, 0x1234});
  // Only the first address gets a script; the second keeps offset 0, so both cases are in the
  // table.
  layout.tables[7][0] = addressRow(tail + 6, 17, 1);
  return layout;
}

void sceneRecordsSeeds(SeedWriter& out) {
  auto const scene = writeScene(fullScene(false));
  out.add("scene_records", "scene_full", scene, formats::parseScene(scene));
  auto const emptyScene = writeScene({});
  out.add("scene_records", "scene_empty", emptyScene, formats::parseScene(emptyScene));
  AreaHeaderLayout header;
  header.decor = "DECOR0";
  header.script = "AREA0";
  header.sky = "SKY";
  header.musicTrack = 3;
  header.fogDistance = 4000;
  // The same full tables again, laid out for an area and written behind its header.
  auto const area = writeArea(fullScene(true), header);
  out.add("scene_records", "area_full", area, formats::parseArea(area));
}

void dialogSeeds(SeedWriter& out) {
  DialogLayout layout;
  layout.headerValue = 0x77;
  layout.lines.resize(2);
  layout.cameras = {cameraRow({{256, 0, 0}, {}, 4}), cameraRow({{}, {}, 5})};
  // The number of lines and cameras must be final here, as the tail follows them; the contents of
  // the lines may still change, and do below.
  uint32_t const tail = dialogTailOffset(layout);
  // Line 0 reads the first six texts, line 1 the six after "Hello".
  layout.tail = dialogTexts({"Hello", "\xE9", "", "four", "five", "six", "seven"});
  layout.tail.push_back(0x2A);
  layout.lines[0] = {{tail + 29, 0, 0, 0, 0, 0, 0, tail}, tail, {1, 2, 3, 4, 5}, "Anna", {6, 7, 8, -9}};
  // Starts at tail + 6, just behind "Hello" and its zero, so the two lines share five of their
  // texts.
  layout.lines[1] = {{}, tail + 6, {}, "Bo", {}};
  auto const full = writeDialog(layout);
  out.add("dialog", "two_lines", full, formats::parseDialog(full));
  auto const empty = writeDialog({});
  out.add("dialog", "empty", empty, formats::parseDialog(empty));
}

void scenarioStateSeeds(SeedWriter& out) {
  auto const image = writeScenarioImage(smallScenario());
  out.add("scenario_state", "small_image", image, formats::parseScenarioState(image));
  // Starts from the small scenario and changes only what is set here, so fields not named keep
  // values already known to be valid.
  ScenarioImageLayout larger = smallScenario();
  larger.variables = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  larger.linkedScenes = {0, 1, -1, 2, -1};
  larger.placements = 40;
  larger.characters = 30;
  larger.addresses = 64;
  larger.zones = 50;
  // Area 3 must be one of the five linkedScenes entries, and entry 3 holds 2, the same scene as
  // currentLinkedScene.
  larger.currentArea = 3;
  larger.currentLinkedScene = 2;
  larger.activeCharacterId = 5;
  larger.position = {100, -20, 300};
  larger.angle = 90;
  larger.firstText = "first";
  larger.secondText = "second";
  larger.objectList0 = {1, 2, 3};
  auto const largerImage = writeScenarioImage(larger);
  out.add("scenario_state", "larger_image", largerImage, formats::parseScenarioState(largerImage));
  // The target also tries its input as a start file, which has a size of its own, so the same
  // scenario is written in that form too.
  auto const start = writeStartFile(smallScenario());
  out.add("scenario_state", "start_file", start, formats::parseStartFile(start));
}

void worldNamesSeeds(SeedWriter& out) {
  // The reader takes text and a seed is bytes, so the characters are copied one for one and the
  // check runs on the original string.
  std::string const text = writeWorldNames(sampleWorldNamesSections());
  Seed const bytes(text.begin(), text.end());
  out.add("world_names", "sample", bytes, formats::parseWorldNames(text));
}

void optionBlockSeeds(SeedWriter& out) {
  auto const defaults = writeOptionBlock({});
  out.add("option_block", "defaults", defaults, formats::GameSettingsBlock::parse(defaults));
  OptionBlockLayout layout;
  layout.width = 800;
  layout.height = 600;
  // Nonzero on purpose: the target leaves bytes 1444 and 1445 out of its comparison for the old
  // version, so the filled block has to carry something there.
  layout.byte1444 = 4;
  layout.byte1445 = 5;
  layout.detail = 0;
  layout.keyboard = {1, 2, 3};
  // Two tables are filled, one partly and one with five entries, with the times rising in each;
  // the other tables stay empty.
  layout.bestTimes[1] = {{"Ann", 10}, {"Bob", 20}};
  layout.bestTimes[3] = {{"Cy", 5}, {"Di", 6}, {"Ed", 7}, {"Flo", 8}, {"Gus", 9}};
  auto const filled = writeOptionBlock(layout);
  out.add("option_block", "filled", filled, formats::GameSettingsBlock::parse(filled));
  // 0x10000 is stored low byte first as 00 00 01 00, so byte 8 of the file is 0, which is how the
  // target tells the old version. Nothing else in the layout changes.
  layout.version = 0x10000;
  auto const old = writeOptionBlock(layout);
  out.add("option_block", "old_version", old, formats::GameSettingsBlock::parse(old));
}

void saveSlotSeeds(SeedWriter& out) {
  std::vector<uint8_t> const state = writeScenarioImage(smallScenario());
  // Slot 0 carries a scenario state; slot 1 has none given and a name of 32 characters, the
  // longest the target lets a parsed slot have.
  auto const image = writeSaveGamesImage(writeOptionBlock({}), {{.slot = 0, .name = "First", .day = 3, .timeOfDay = 4000, .state = state},
                                                                {.slot = 1, .name = std::string(32, 'N'), .day = 9}});
  // Slot 2 was not given to the writer, so it covers an unused slot; it too must parse. Each seed
  // is one slot cut out of the image, because the target takes a slot and not the whole file.
  for (int slot : {0, 1, 2}) {
    Bytes const bytes = Bytes(image).subspan(formats::saveSlotOffset(slot), formats::kSaveSlotSize);
    out.add("save_slot", "slot" + std::to_string(slot), bytes, formats::parseSaveSlot(bytes));
  }
}

// ---- Models, textures, animation ----

void animBankSeeds(SeedWriter& out) {
  // The first track has two keys of three values and one of four; the second has none of the first
  // sort and two of the other, so an empty key list is read as well.
  AnimBankSpec const twoTracks{24,
                               {{7, "Bip01 \xE9paule", {{1, 2, 3}, {4, 5, 6}}, {{1, 0, 0, 0}}},
                                {9, "Root", {}, {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0}}}}};
  auto const whole = writeAnimBank(twoTracks);
  out.add("anim_bank", "file", whole, formats::parseAnimBankFile(whole));
  // The target also reads a bank at offset data[0] % 16 of the bytes after data[0].
  for (uint8_t offset : {0, 5}) {
    // A different, smaller bank for the nonzero offset, so the two seeds differ in more than
    // padding.
    AnimBankSpec const spec = offset == 0 ? twoTracks : AnimBankSpec{3, {{1, "Hips", {{0, 1, 0}}, {}}}};
    // The offset counts from the byte after the selector. For 5 the seed is 05, five filler bytes,
    // then the bank; being under 16, the selector comes through the target's remainder unchanged.
    Seed inner = concat(Seed(offset, 0xCC), writeAnimBank(spec));
    Seed const seed = concat({offset}, inner);
    out.add("anim_bank", "at_offset" + std::to_string(offset), seed, formats::parseAnimBank(inner, offset));
  }
}

void aniFileSeeds(SeedWriter& out) {
  // Of the three animations only this one has a bank, so files with and without embedded banks are
  // both covered.
  AniAnimationSpec walk{2, 11, AnimBankSpec{30, {{1, "Hips", {{0, 1, 0}}, {{1, 0, 0, 0}}}}},
                        {-4.0f, 12.0f}, {17, -1}, "WALK\xE9"};
  AniAnimationSpec idle{1, 0, std::nullopt, {0, 0}, {-1, -1}, "IDLE"};
  AniAnimationSpec run{2, 12, std::nullopt, {3, 4}, {5, 6}, "RUN"};
  // The first and third classes both have number 1, and the second has no animations: a repeated
  // class and an empty one in the same file.
  auto const three = writeAniFile({{1, 77, {4, 5, 6}, {walk, idle, run}}, {2, 0, {}, {}}, {1, 1, {}, {idle}}});
  out.add("ani_file", "three_classes", three.bytes, formats::parseAniFile(three.bytes));
  auto const one = writeAniFile({{4, 0, {}, {walk}}});
  out.add("ani_file", "one_class", one.bytes, formats::parseAniFile(one.bytes));
}

// Fills the three fields every move here needs; callers set the rest only where a case calls for
// it.
CtlMoveSpec ctlMove(uint32_t id, uint32_t flags, std::string name = {}) {
  CtlMoveSpec m;
  m.id = id;
  m.flags = flags;
  m.name = std::move(name);
  return m;
}

void ctlFileSeeds(SeedWriter& out) {
  constexpr uint32_t kNoName = 0x8002;
  CtlMoveSpec walk = ctlMove(10, 0x20 | 0x40 | 0x10, "Walk");
  // The numbers here are ids of other moves in this file: 11 and 12 stand in the same group and 20
  // in the next. Move 12 is both parent and child, so following the links without a stop would go
  // round.
  walk.parentIds = {12};
  walk.childIds = {11, 12};
  walk.linkId = 20;
  walk.words3to6 = {3, 4, 5, 6};
  walk.shorts = {0, -2, 3, 4, 5};
  walk.rotationBlock = {1, 2, 3, 4, 5};
  walk.secondName = "Mode";
  walk.bank = writeAnimBank({9, {{1, "Hips", {{1, 1, 1}}, {}}}});
  // The name differs from "Walk" only in case, which gives a lookup by name two near matches. This
  // move has no bank but a voice and two more blocks of values.
  CtlMoveSpec walkAgain = ctlMove(11, 0x80 | 0x2000000, "WALK");
  walkAgain.secondBlock = {6, 7, 8, 9, 10};
  walkAgain.parameterBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  formats::CtlFile::Voice voice;
  voice.head = {1, 2, 3};
  voice.value = 44;
  voice.shorts = {-5, 6};
  voice.last = 99;
  walkAgain.voices = {voice};
  CtlMoveSpec hidden = ctlMove(12, kNoName | 0x100 | 0x200, "ignored");
  CtlMoveSpec run = ctlMove(20, 0x20, "Run");
  // Links back into the first group, so links between groups run both ways.
  run.linkId = 12;
  run.bank = writeAnimBank({4, {{2, "Root", {{1, 2, 3}}, {}}}});
  CtlProfileSpec fight;
  fight.id = 5;
  fight.values = {1, -2, 3, -4};
  fight.slotValues[0] = 70;
  // The second item has an empty list, next to a first one with three values. The other slots keep
  // their defaults.
  fight.slotItems[0] = {{1, 2, {7, 8, 9}}, {3, 4, {}}};
  // Two groups, the first with three moves and the second with one, followed by a single profile.
  CtlSpec const full{0xABCD, {{100, 0, "Stand", {walk, walkAgain, hidden}}, {101, 1, "Go", {run}}}, {fight}};
  auto const fullBytes = writeCtlFile(full);
  out.add("ctl_file", "two_groups", fullBytes, formats::parseCtlFile(fullBytes));
  auto const empty = writeCtlFile({});
  out.add("ctl_file", "empty", empty, formats::parseCtlFile(empty));
  // The least that still has a move: one group, one move without flags, and no profiles.
  CtlSpec const single{0, {{1, 0, "One", {ctlMove(1, 0, "Only")}}}, {}};
  auto const singleBytes = writeCtlFile(single);
  out.add("ctl_file", "one_move", singleBytes, formats::parseCtlFile(singleBytes));
}

// Sets every word of a vertex to the same value, so vertices can be told apart in the file while
// their fields need no meaning here.
formats::ThreeDoModel::VertexRecord vertexWithWord(uint32_t w) {
  formats::ThreeDoModel::VertexRecord v;
  v.words.fill(w);
  return v;
}

// A top node with one triangle and a child with vertices, a quad and a
// triangle; one texture, material, touch sphere, light and camera.
ThreeDoModelFixture smallModel() {
  using formats::ThreeDoModel;
  ThreeDoModelFixture fixture;
  fixture.textures.push_back({"wall", "wallpal", "c", 100, 8, 64, 32});
  ThreeDoModel::Triangle triangle;
  triangle.corners = {0x8000, 1, 2};
  triangle.bytes = {1, 2, 3, 4, 5, 6};
  triangle.values = {0.5f, -1.0f, 2.0f};
  ThreeDoNodeFixture top;
  top.id = 10;
  top.name = "top";
  // Nodes refer to each other by id and not by place in the list. The top's childId, the child's
  // parentId and the fixture's topNodeId must agree: 10 leads to 20, and 20 back to 10.
  top.childId = 20;
  top.vertices = {vertexWithWord(1)};
  top.triangles = {triangle};
  ThreeDoNodeFixture child;
  child.id = 20;
  child.name = "child";
  child.parentId = 10;
  child.flags = 0x1000;
  child.position = {1, 2, 3};
  child.vertices = {vertexWithWord(2), vertexWithWord(3)};
  ThreeDoModel::Quad quad;
  quad.corners = {0, 1, 2, 3};
  quad.values = {1, 1, 1};
  child.quads = {quad};
  // The same triangle goes into both nodes, so each has one while the quad is the child's alone.
  child.triangles = {triangle};
  fixture.nodes = {top, child};
  fixture.topNodeId = 10;
  fixture.materials.push_back({"mat", {20}});
  fixture.touchSpheres.push_back({1, 2, 3, 4});
  ThreeDoLightFixture light;
  light.name = "lamp";
  light.values = {3, 4, 5, 6, 7};
  light.points = {{{0, 0, 2}, {9, 9, 9}, {-1, 5, 0}, {0, -3, 0}, {0, 0, 7}}};
  fixture.lights.push_back(light);
  ThreeDoModel::Camera camera;
  camera.name = "cam";
  camera.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  fixture.cameras.push_back(camera);
  return fixture;
}

void threeDoModelSeeds(SeedWriter& out) {
  auto const small = writeThreeDo(smallModel());
  out.add("three_do_model", "small", small.span(), formats::parseThreeDoModel(small.span()));
  // Boxes come from the helper that also makes textures; only the model half is used here, once
  // with a single box and once with several.
  for (int boxes : {1, 3}) {
    auto const files = makeTexturedBoxes(boxes, TextureStorage::Raw);
    out.add("three_do_model", "boxes" + std::to_string(boxes), files.model, formats::parseThreeDoModel(files.model));
  }
}

// The target reads data[0] % 5 texture entries of eight bytes (stored size,
// format code, width, height) before the 3DT bytes.
void threeDtTextureSeeds(SeedWriter& out) {
  // The first three fields end up in the seed's head; storage only tells the writer how to pack
  // the pixels.
  struct Texture { uint8_t format; uint16_t width, height; TextureStorage storage; };
  std::vector<std::vector<Texture>> const sets{
      {{8, 64, 64, TextureStorage::Lzss}},
      {{4, 32, 16, TextureStorage::Raw}, {8, 16, 16, TextureStorage::Lzss}},
      {{1, 8, 8, TextureStorage::Raw}, {2, 16, 4, TextureStorage::Lzss}, {8, 128, 8, TextureStorage::Lzss}},
  };
  for (size_t n = 0; n < sets.size(); ++n) {
    ThreeDtWriter writer;
    std::vector<formats::ThreeDoModel::TextureEntry> entries;
    ByteWriter head;
    // The sets have 1, 2 and 3 textures, and a count below 5 survives the target's data[0] % 5 as
    // it is.
    head.u8(static_cast<uint8_t>(sets[n].size()));
    for (Texture const& t : sets[n]) {
      entries.push_back(writer.add(rampPalette(t.format), checkerPixels(t.width, t.height, t.format), t.format,
                                   t.width, t.height, t.storage));
      // Two bytes of stored size and one of format; with the width, the height and three zeros of
      // the next line that makes the eight bytes of an entry.
      head.u16(static_cast<uint16_t>(entries.back().compressedSize)).u8(t.format);
      // One byte for each side, so a texture added here must stay below 256 pixels; the largest is
      // 128. The check at the end uses the full entries and would not notice a side cut short in
      // the head.
      head.u8(static_cast<uint8_t>(t.width)).u8(static_cast<uint8_t>(t.height)).zeros(3);
    }
    auto const seed = concat(head.data(), writer.bytes());
    out.add("three_dt_texture", "textures" + std::to_string(sets[n].size()), seed,
            formats::parseThreeDtTextures(entries, writer.bytes()));
  }
}

// The first three values differ by frame and by vertex, so mixed-up frames or vertices show; the
// second three are the same throughout.
formats::Vertex morphVertex(float k, float v) { return {{k, v, 1}, {0, 1, 0}}; }

// The target takes the root track id from data[0] and the default root index
// from data[1].
void morphSeeds(SeedWriter& out) {
  // Builds one frame whose values all derive from k, with as many rotations as tracks and as many
  // vertices as asked. These counts must match the fixture's trackIds and vertexCount.
  auto frame = [](float k, size_t tracks, size_t vertices) {
    ThreeDmFrameFixture f;
    for (size_t t = 0; t < tracks; ++t) f.rotations.push_back({k, static_cast<float>(t), 0.5f, -1});
    f.rootTranslation = {k, k + 1, k + 2};
    for (size_t v = 0; v < vertices; ++v) f.vertices.push_back(morphVertex(k, static_cast<float>(v)));
    return f;
  };
  struct Case { char const* name; int32_t rootTrack; uint8_t rootId; int8_t defaultRoot; size_t frames; };
  // The tracks are 10, 20 and 30. Root id 20 is found at index 1; 99 is not among them, so the
  // default decides: 0 gives track 0, and -1 gives no root at all. rootTrack holds that expected
  // index for the writer.
  for (Case const c : {Case{"root_by_id", 1, 20, -1, 2}, Case{"root_by_default", 0, 99, 0, 3},
                       Case{"no_root", -1, 99, -1, 1}}) {
    ThreeDmFixture fixture;
    fixture.flags = 0x81;
    fixture.extraBytes = 5;
    fixture.vertexCount = 2;
    fixture.thirdWord = 42;
    fixture.trackIds = {10, 20, 30};
    fixture.rootTrack = c.rootTrack;
    for (size_t f = 0; f < c.frames; ++f) fixture.frames.push_back(frame(static_cast<float>(f + 1), 3, 2));
    Seed const morph = std::move(writeThreeDm(fixture)).take();
    // A default root of -1 is stored as the byte 0xFF, which reads as -1 again when taken as a
    // signed byte. The check gets the morph without these two bytes but with the same two values.
    Seed const seed = concat({c.rootId, static_cast<uint8_t>(c.defaultRoot)}, morph);
    out.add("morph", c.name, seed, formats::parseThreeDmMorph(morph, c.rootId, c.defaultRoot));
  }
}

void wireframeSeeds(SeedWriter& out) {
  // Three points but only two lines, 0 to 1 and 2 to 0, so the shape is left open.
  auto const small = writeWre({{1, 2, 3}, {-4, 5.5f, 6}, {7, 8, 9}}, {{0, 1}, {2, 0}});
  out.add("wireframe", "triangle", small.span(), formats::parseWreWireframe(small.span()));
  std::vector<std::array<float, 3>> ring;
  std::vector<std::pair<uint16_t, uint16_t>> segments;
  for (uint16_t i = 0; i < 40; ++i) {
    // 40 steps of 0.157 make 6.28, very nearly a full turn, on a circle of radius 10 in the plane
    // of the first and third axes.
    ring.push_back({std::cos(i * 0.157f) * 10, 0.0f, std::sin(i * 0.157f) * 10});
    // The remainder closes the ring: point 39 joins point 0 instead of a point 40 that does not
    // exist.
    segments.emplace_back(i, static_cast<uint16_t>((i + 1) % 40));
  }
  auto const ringBytes = writeWre(ring, segments);
  out.add("wireframe", "ring", ringBytes.span(), formats::parseWreWireframe(ringBytes.span()));
  auto const empty = writeWre({}, {});
  out.add("wireframe", "empty", empty.span(), formats::parseWreWireframe(empty.span()));
}


void optGraphSeeds(SeedWriter& out) {
  auto const full = writeOpt(sampleOptGraph());
  out.add("opt_graph", "sample", full.span(), formats::parseOptGraph(full.span()));
  auto const empty = writeOpt({});
  out.add("opt_graph", "empty", empty.span(), formats::parseOptGraph(empty.span()));
  // The traffic target reads OPT graphs too, so its seed is made here. The check covers only the
  // parsing of the graph, not the loading of an area from it.
  auto const outdoor = writeOpt(outdoorGraph());
  out.add("passer_area", "outdoor", outdoor.span(), formats::parseOptGraph(outdoor.span()));
}

void sceneEffectsSeeds(SeedWriter& out) {
  SfxFileFixture fixture = sampleSfxFixture();
  auto const full = writeSfx(fixture);
  out.add("scene_effects", "full", full.span(), formats::parseSceneEffects(full.span()));
  // The same fixture with only the tail switched off, so the two seeds differ in how the file
  // ends.
  fixture.hasTail = false;
  auto const noTail = writeSfx(fixture);
  out.add("scene_effects", "no_tail", noTail.span(), formats::parseSceneEffects(noTail.span()));
  auto const empty = writeSfx({});
  out.add("scene_effects", "empty", empty.span(), formats::parseSceneEffects(empty.span()));
}

// ---- Scene scripts ----

formats::ScxCommand scxCommand(uint32_t code, uint32_t parameter, int32_t next) {
  // `parameter` is an index into the script's parameter pool. `next` is an index into the object's
  // own command list, or -1 to end the chain; the remaining values are fixed filler.
  return {code, 0x55, parameter, next, -1, 0};
}

ScxCameraSpec sampleCamera() {
  ScxCameraSpec spec;
  // Id 10 is used twice, for the first and the third state, so looking a state up by id has to
  // settle on one of them.
  spec.states = {{10, {1, 2, 3, 4, 5, 6, 7, 8}}, {20, {}}, {10, {9, 9, 9, 9, 9, 9, 9, 9}}};
  // The second number names a state by id. Key 100 is repeated as well, once with state 10 and
  // once with state 20.
  spec.keys = {{100, 10, 0.0f}, {101, 20, 1.5f}, {100, 20, 3.0f}};
  // Takes name keys by id, and not in the order of the table; take 8 has no keys and take 7 comes
  // twice.
  spec.takes = {{7, {101, 100}}, {8, {}}, {7, {100}}};
  // Editings name takes by id: the first lists the empty take 8 before 7, and the second lists
  // none.
  spec.editings = {{3, 12.5f, 42, {8, 7}}, {4, 1.0f, -1, {}}};
  return spec;
}

void scxCameraSeeds(SeedWriter& out) {
  auto const sample = writeScxCamera(sampleCamera());
  out.add("scx_camera", "sample", sample, formats::parseScxCamera(sample));
  auto const empty = writeScxCamera({});
  out.add("scx_camera", "empty", empty, formats::parseScxCamera(empty));
}

// The target reads its input as a whole scene script and also as the payload
// of a well-formed header; seeds of both kinds.
void scxSeeds(SeedWriter& out) {
  using formats::ScxPathKey;
  ScxPathKey const k0{0.0f, {1, 2, 3}, {1, 0, 0, 0}};
  ScxPathKey const k1{2.0f, {4, 5, 6}, {0, 1, 0, 0}};
  // The step uses parameter 0 and goes on to command 0; that uses parameter 1 and goes to command
  // 1, which uses parameter 2 and ends with -1. So the pool needs at least three values, and both
  // objects tables below are given exactly three.
  ScxObjectSpec door{"Porte\xE9", 7, 0x12F, 2, 3, 1, 0.5f, 0x04, 0, std::nullopt,
                     {scxCommand(1, 0, 0)}, {scxCommand(2, 1, 1), scxCommand(0x1000001, 2, -1)},
                     {"Node1", "Node2"}, {"x"}};
  // Refers to the door by name, so the string must match the door's byte for byte and both have to
  // be in the same script.
  ScxObjectSpec lever{"Lever", 8, 0, 0, -1, 0, 0.0f, 0x01, 0, std::string("Porte\xE9"), {}, {}, {}, {}};

  ScxWriter full;
  // One row holds a path with two keys and a path with none; the other row has no paths, so both
  // levels are also read empty.
  full.paths({{"Row A", 11, {{"PathOne", 40, {k0, k1}}, {"PathTwo", -1, {}}}}, {"Row B", 12, {}}});
  full.banks({{"Bank", 21, writeAnimBank({12, {{3, "Bone", {{1, 2, 3}}, {}}}})}});
  full.objects({door, lever}, {100, 101, 102});
  full.sounds({{"Splash", 4, {1, 2, 3}}});
  full.sprites({{"Spark", 9, {9, 9}, {8, 8, 8}}});
  full.models({});
  full.nodes(2);
  full.messageNames({"Hello", "World"});
  full.emptyTag();
  // The block is a complete camera file, the same one that serves as the camera target's own seed.
  full.camera(writeScxCamera(sampleCamera()));
  full.end();
  auto const fullBytes = full.bytes();
  out.add("scx", "full", fullBytes, formats::parseScx(fullBytes));

  // A shorter script without paths, banks, sounds or camera, which leaves a fuzzer fewer bytes to
  // change before it hits the objects.
  ScxWriter objects;
  objects.objects({door, lever}, {100, 101, 102});
  objects.nodes(3);
  objects.messageNames({"Msg"});
  objects.end();
  auto const objectBytes = objects.bytes();
  out.add("scx", "objects", objectBytes, formats::parseScx(objectBytes));
  // The same tables without a header: the target wraps them in one.
  Bytes const payload = objects.payload().span();
  // The check is given the file with its header, because the bare payload becomes a whole script
  // only once the target has put its 16 header bytes in front.
  out.add("scx", "objects_payload", payload, formats::parseScx(objectBytes));
}

// ---- Pictures and fonts ----

void vectorFontSeeds(SeedWriter& out) {
  // Three kinds of glyph: 'A' with one contour, the space with none, and the euro sign with two
  // and a code that does not fit in one byte.
  auto const font = writeTtf({{'A', {ttfSquare(0, 0, 800, 1000)}},
                              {' ', {}},
                              {0x20AC, {ttfTriangle(0, 0, 600, 800), ttfSquare(100, 100, 200, 200)}}});
  // create gives no reason when it refuses, so the outcome is turned into a Result with a message
  // of its own.
  Result<bool> check = game::VectorFont::create(font) ? Result<bool>(true) : Result<bool>(Failure{"not a rune font"});
  out.add("vector_font", "three_glyphs", font, check);
}

void textLayoutSeeds(SeedWriter& out) {
  // Two selector bytes (style flags, screen size), then the text.
  struct Text {
    uint8_t flags, screen;
    std::string_view text;
  };
  // Between them the texts have codes in braces with and without numbers, sections in square
  // brackets, a line break, and a word too long to be broken at a space.
  std::array<Text, 4> const texts = {{
      {0x0a, 0x00, "{C}two words {D}right\nnext line"},
      {0x02, 0x04, "[first {B}section] [second]{I255000000} red"},
      {0x10, 0x01, "{X050050}{fD}small {L}screen {E}"},
      {0x00, 0x02, "a very long word abcdefghijklmnopqrstuvwxyz0123456789 and more"},
  }};
  int n = 0;
  for (auto const& t : texts) {
    Seed bytes{t.flags, t.screen};
    bytes.insert(bytes.end(), t.text.begin(), t.text.end());
    // No reader is asked: the check is a constant success, so only a failed write can count
    // against these seeds.
    out.add("text_layout", "text" + std::to_string(n++), bytes, Result<bool>(true));
  }
}

void cloudSeeds(SeedWriter& out) {
  BmpFixture map;
  map.width = 256;
  map.height = 256;
  map.bits = 8;
  // Sixteen equal greys, while the stored pixels run up to 255; what varies in this picture is the
  // stored values and not the colours.
  map.palette.assign(16, 0x808080);
  map.coloursUsed = 16;
  // 256 * 7 is a multiple of 256, so the value rises by 7 for each pixel to the right and by 3 for
  // each row down, wrapping at 256. Pixel 1 is 7, and pixel 256, the first of the second row, is
  // 3.
  for (uint32_t i = 0; i < 256 * 256; ++i) map.storedPixels.push_back((i * 7 + i / 256 * 3) & 255);
  auto const bytes = writeBmp(map);
  out.add("cloud_effect", "slopes", bytes.span(), render::CloudEffect::load(bytes.span()));
}

void bitmapSeeds(SeedWriter& out) {
  BmpFixture rgb;
  rgb.width = 2;
  rgb.height = 2;
  // Two pixels of three bytes make rows of 6 bytes, which a BMP pads to 8, so the padding is read
  // as well.
  rgb.storedPixels = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  auto const bottomUp = writeBmp(rgb);
  out.add("bitmap", "rgb_bottom_up", bottomUp.span(), formats::parseBitmap(bottomUp.span()));
  BmpFixture topDown;
  topDown.width = 5;
  // A negative height marks a picture stored from the top row down; it still has three rows, hence
  // the 15 pixels below.
  topDown.height = -3;
  // Gives every pixel a colour of its own. The last, 14 * 0x112233, is 0xEFDECA, so the mask does
  // not cut off anything at this size.
  for (uint32_t i = 0; i < 15; ++i) topDown.storedPixels.push_back((i * 0x112233u) & 0xFFFFFF);
  auto const topDownBytes = writeBmp(topDown);
  out.add("bitmap", "rgb_top_down", topDownBytes.span(), formats::parseBitmap(topDownBytes.span()));
  BmpFixture paletted;
  paletted.width = 3;
  paletted.height = 2;
  paletted.bits = 8;
  paletted.palette = {0x102030, 0x405060, 0x708090};
  // Must equal the number of palette entries, and the pixels may only use 0 to 2.
  paletted.coloursUsed = 3;
  paletted.storedPixels = {1, 0, 2, 2, 1, 0};
  auto const palettedBytes = writeBmp(paletted);
  out.add("bitmap", "paletted", palettedBytes.span(), formats::parseBitmap(palettedBytes.span()));
}

void fntFontSeeds(SeedWriter& out) {
  // A glyph's pixel list has width times height values: six for the 3 x 2 letter, one for the
  // other, whose code is above 127. The first has a negative offset.
  auto const two = writeFnt({{'A', -2, 3, 2, {1, 2, 3, 4, 5, 6}}, {0xE9, 1, 1, 1, {31}}});
  out.add("fnt_font", "two_glyphs", two.span(), formats::parseFntFont(two.span()));
  std::vector<FntGlyphFixture> glyphs;
  for (int c = '0'; c <= '9'; ++c) {
    // '0' is 48, so the widths start at 3 and repeat 3, 4, 5, 6 through the digits; glyphs of
    // unequal width keep a reader from assuming a fixed step.
    int16_t const width = static_cast<int16_t>(3 + c % 4);
    glyphs.push_back({static_cast<uint8_t>(c), 0, width, 7, std::vector<uint8_t>(static_cast<size_t>(width) * 7, 15)});
  }
  auto const digits = writeFnt(glyphs);
  out.add("fnt_font", "digits", digits.span(), formats::parseFntFont(digits.span()));
}

// ---- Streams and sounds ----

// The target takes the output size from data[0..1] and decodes the rest.
void lzssSeeds(SeedWriter& out) {
  auto seed = [&](std::string_view name, Bytes stream, size_t outputSize) {
    std::vector<uint8_t> output(outputSize);
    // The size goes in high byte first: 2000 is stored as 07 D0. Two bytes allow at most 65535, so
    // a longer output would not fit this head.
    Seed const bytes = concat({static_cast<uint8_t>(outputSize >> 8), static_cast<uint8_t>(outputSize)}, stream);
    out.add("lzss", name, bytes, formats::lzssDecompress(stream, output));
  };
  // Written token by token, so that each kind the writer offers occurs even where the compressor
  // of the next seeds would not choose it.
  seed("every_kind", LzssStreamWriter(1).literal(2).literal(3).run(4).nearCopy(2, 1).farCopy(1, 0, 3).bytes(), 64);
  Seed text(2000);
  // The phrase is 20 characters long and repeats, which gives the compressor long copies. From 700
  // and again from 1400 each letter moves up by one, 't' becoming 'u', so the copies have to start
  // afresh.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("the quick brown fox "[i % 20] + i / 700);
  seed("text", lzssCompress(text), text.size());
  seed("pixels", lzssCompress(checkerPixels(64, 64, 8)), 64 * 64);
}

void wavFileSeeds(SeedWriter& out) {
  std::vector<int16_t> tone(400);
  // A wave of about 50 samples a turn, eight turns in all, with a peak of 8000 that stays well
  // inside 16 bits.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(8000 * std::sin(i * 0.125)));
  auto const mono = wavFile({}, pcm16Bytes(tone));
  out.add("wav_file", "mono16", mono, audio::parseWav(mono));
  WavSpec stereo;
  stereo.channels = 2;
  stereo.rate = 11025;
  stereo.bits = 8;
  // 8-bit WAV samples are unsigned, so 0x80 is silence; the 200 bytes are 100 samples for each of
  // the two channels.
  auto const stereoBytes = wavFile(stereo, std::vector<uint8_t>(200, 0x80));
  out.add("wav_file", "stereo8", stereoBytes, audio::parseWav(stereoBytes));
  WavSpec chunks;
  chunks.extensionSize = 0;
  // Two chunks stand between the format and the data, and the reader has to step over both by
  // their sizes to reach the samples.
  chunks.chunksBeforeData = {{"LIST", std::vector<uint8_t>(26, 'x')}, {"fact", {0, 0, 0, 0}}};
  auto const chunkBytes = wavFile(chunks, pcm16Bytes(tone));
  out.add("wav_file", "chunks", chunkBytes, audio::parseWav(chunkBytes));
}

// The WAV files of wavFileSeeds behind the mixer target's first byte: looping
// (bit 0), volume (bits 1-3), slot or positional instance (bit 4).
void wavMixerSeeds(SeedWriter& out) {
  std::vector<int16_t> tone(400);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(8000 * std::sin(i * 0.125)));
  WavSpec stereo;
  stereo.channels = 2;
  stereo.rate = 11025;
  stereo.bits = 8;
  struct Case { char const* name; Seed wav; uint8_t control; };
  // 0x13 is 0001 0011 in binary: looping, volume step 1 and the slot bit set. In 0x40 bits 0 to 4
  // are all clear: no looping, volume step 0 and a positional instance.
  Case const cases[] = {
      {"slot_loop_mono16", wavFile({}, pcm16Bytes(tone)), 0x13},
      {"instance_stereo8", wavFile(stereo, std::vector<uint8_t>(200, 0x60)), 0x40},
  };
  for (Case const& c : cases) {
    Seed seed{c.control};
    seed.insert(seed.end(), c.wav.begin(), c.wav.end());
    // Only the WAV part is parsed; the control byte in front belongs to the target and would spoil
    // the file's signature.
    out.add("wav_mixer", c.name, seed, audio::parseWav(c.wav));
  }
}

// A library list and an application manifest as Steam writes them.
void vdfSeeds(SeedWriter& out) {
  // The two libraries are written in the two forms such a list can take: a block with a path
  // inside, and a bare string, here with doubled backslashes. The comment at the end has to be
  // skipped.
  std::string const libraries =
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/player/.local/share/Steam\"\n"
      "\t\t\"apps\"\n\t\t{\n\t\t\t\"4242\"\t\t\"123456\"\n\t\t}\n\t}\n"
      "\t\"1\"\t\"D:\\\\Games\\\\Steam\"\n}\n// a comment\n";
  std::string const manifest =
      "\"AppState\"\n{\n\t\"appid\"\t\"4242\"\n\t\"name\"\t\"Zalvern - The Velmora\"\n"
      "\t\"installdir\"\t\"Zalvern\"\n}\n";
  // A view and not a copy, so the string has to outlive it; both are locals that last until the
  // end of this function.
  auto bytesOf = [](std::string const& text) { return Bytes(reinterpret_cast<uint8_t const*>(text.data()), text.size()); };
  // These parsers do not return a Result, so what they found is judged here and given a message.
  auto found = [](bool ok, char const* what) { return ok ? Result<bool>(true) : Result<bool>(Failure{what}); };
  out.add("vdf", "libraryfolders", bytesOf(libraries),
          found(parseLibraryFolders(libraries).size() == 2, "VDF: two library folders expected"));
  out.add("vdf", "appmanifest", bytesOf(manifest), found(parseAppManifest(manifest).has_value(), "VDF: no manifest"));
}

// engine.ini as the engine writes it, with every setting away from its default.
void engineSettingsSeeds(SeedWriter& out) {
  EngineSettings changed;
  changed.textureFilter = EngineSettings::TextureFilter::nearest;
  changed.supersampling = 4;
  changed.msaa = 8;
  changed.fontScaling = changed.vectorRuneFont = changed.rightStickAiming = changed.widescreen = true;
  changed.enhancedLighting = changed.ambientOcclusion = changed.smoothLightTransitions = true;
  changed.filmGrain = EngineSettings::FilmGrainLevel::high;
  changed.frameRate = 60;
  changed.crowdDetail = EngineSettings::CrowdDetail::far;
  changed.loadingLogo = changed.subtitles = false;
  changed.leftStickSensitivity = 0;
  changed.rightStickSensitivity = 100;
  // The space and the # are there to be carried through the round trip, as a # could be taken for
  // the start of a comment.
  changed.gameDir = "/games/Zalvern #2";
  for (auto const& [name, settings] : {std::pair{"defaults", EngineSettings{}}, std::pair{"changed", changed}}) {
    std::string const text = EngineSettings::format(settings);
    // parse reports no errors of its own, so comparing the settings read back with those written
    // is the test. A field that is not written, or not read, fails the changed seed as long as it
    // was moved from its default above.
    bool const same = EngineSettings::parse(text) == settings;
    out.add("engine_settings", name, Bytes(reinterpret_cast<uint8_t const*>(text.data()), text.size()),
            same ? Result<bool>(true) : Result<bool>(Failure{"engine.ini: does not read back"}));
  }
}

// Decodes a whole ADP stream as the target does, failing on a decode error.
Result<bool> decodesWhole(Seed const& file, audio::AdpDescriptor descriptor, int32_t track) {
  // Opens the stream on a shared copy of the file, so the caller's bytes are not tied to the life
  // of the stream.
  auto opened = audio::AdpStream::open(std::make_shared<Seed const>(file), descriptor, track);
  if (!opened.ok()) return failureOf(opened);
  audio::AdpStream stream = std::move(opened).value();
  std::vector<uint8_t> buffer(4096);
  // Zero bytes from decode mean the end. The limit turns a stream that never ends into a failed
  // seed instead of a program that hangs.
  for (int calls = 0; calls < 100000; ++calls) {
    auto got = stream.decode(buffer);
    if (!got.ok()) return failureOf(got);
    if (got.value() == 0) return true;
  }
  return Failure{"ADP stream: no end"};
}

// The target's first byte: descriptor kind (bits 0-1), wanted track (bits
// 2-3), decode size (bits 4-7) and looping (bit 6).
void adpStreamSeeds(SeedWriter& out) {
  struct Case { char const* name; AdpLayout layout; int channels; uint8_t control; };
  // 0x31 is kind 1, track 0, size 3; 0x52 is kind 2, track 0, size 5 with looping; 0x06 is kind 2,
  // track 1, size 0; 0x4D is kind 1, track 3, size 4 with looping. Looping shares bit 6 with the
  // size, so a looping seed has a size of at least 4.
  Case const cases[] = {
      {"ima_mono", {0, 512, 0, {}, -1}, 1, 0x31},
      {"ima_stereo", {1, 999, 2, {2, 0}, 1}, 2, 0x52},
      {"filter_mono", {2, 999, 3, {7, -1, 5}, -1}, 1, 0x06},
      {"filter_stereo", {3, 4096, 0, {3}, 0}, 2, 0x4D},
  };
  for (Case const& c : cases) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < 1500; ++i) {
      // Fades in over the first 300 samples, reaching 4500 at sample 150 and 9000 from 300 on, so
      // the coders start from quiet and have to adapt.
      double const level = 9000.0 * std::min(1.0, static_cast<double>(i) / 300.0);
      // Samples are interleaved and the second channel has a higher pitch, so swapped or mixed
      // channels are not the same signal.
      for (int ch = 0; ch < c.channels; ++ch) {
        samples.push_back(static_cast<int16_t>(std::lround(level * std::sin((ch == 0 ? 0.125 : 0.19) * i))));
      }
    }
    // Adds 120 silent samples per channel, 1620 in all, which makes the coders come down again
    // from full level.
    samples.resize(samples.size() + 120 * static_cast<size_t>(c.channels), 0);
    Seed payload;
    // Codec bytes 0 and 1 take the IMA encoders and 2 and 3 the filter ones; the encoder has to
    // agree with the byte that adpFile writes into the file.
    if (c.layout.codecByte <= 1) payload = c.channels == 1 ? encodeImaMono(samples) : encodeImaStereo(samples);
    else payload = c.channels == 1 ? encodeFilterMono(samples) : encodeFilterStereo(samples);
    Seed const file = adpFile(c.layout, payload);
    // Kind and track come out of the control byte just as the target takes them, so the check
    // decodes the stream under the same choice.
    audio::AdpDescriptor const descriptor{22050, static_cast<uint32_t>(c.control & 3)};
    out.add("adp_stream", c.name, concat({c.control}, file), decodesWhole(file, descriptor, (c.control >> 2) & 3));
  }
}

// ---- Tag bytecode ----

// Every instruction of `script` from its start decodes.
Result<bool> decodesThrough(Bytes script) {
  // Goes through the bytes in address order and does not follow jumps, so code behind a jump is
  // checked too. An instruction is its opcode byte plus its operands, and a wrong operand size
  // would put every later step out of place.
  for (uint32_t at = 0; at < script.size();) {
    auto instruction = vm::decodeTagInstruction(script, at);
    if (!instruction.ok()) return failureOf(instruction);
    at += 1u + instruction.value().operandBytes;
  }
  return true;
}

// The target starts context 0 at data[0..2] % size: three no-ops up front put
// its three entries on the third, and the code follows.
TagAssembler tagProgram() {
  // The no-ops are also the entry bytes: each is 2, and 2 % size is 2 for a program of more than
  // two bytes. Adding or removing one here would move the entries.
  TagAssembler a;
  a.op(0x02).op(0x02).op(0x02);
  return a;
}

void tagMachineSeeds(SeedWriter& out) {
  auto add = [&](std::string_view name, TagAssembler const& a) {
    // Both bytecode targets take the same programs, so each is written twice, under the same name
    // in two folders.
    auto const bytes = a.build();
    out.add("tag_machine", name, bytes, decodesThrough(bytes));
    out.add("tag_code", name, bytes, decodesThrough(bytes));
  };
  TagAssembler arithmetic = tagProgram();
  arithmetic.op(0x0D).v(1).op(0x0E).v(2).b(-128).op(0x10).v(4).d(100000).op(0x0F).v(5).v(300);
  arithmetic.op(0x11).v(6).v(4).op(0x07).b(7).op(0x12).v(7).op(0x07).b(3).op(0x13).v(3);
  arithmetic.op(0x07).b(4).op(0x14).v(3).op(0x07).b(6).op(0x15).v(3).op(0x07).b(4).op(0x16).v(3);
  arithmetic.op(0x0A).v(3).op(0x0C).v(1).end();
  add("arithmetic", arithmetic);

  TagAssembler branches = tagProgram();
  branches.pushInt(5).op(0x05).j("taken").op(0x0D).v(1).label("taken").pushInt(0).op(0x06).j("skip");
  // 300 is 256 + 44, so the byte operand 44 matches only the low eight bits of the value pushed.
  // The two tests that follow carry the full 300 in wider operands, each with its own label to
  // jump to.
  branches.op(0x0D).v(2).label("skip").pushInt(300).op(0x2A).j("notByte").b(44).op(0x0D).v(3);
  branches.label("notByte").op(0x2B).j("notShort").v(300).op(0x0D).v(4);
  branches.label("notShort").op(0x2C).j("notInt").d(300).op(0x0D).v(5).label("notInt").end();
  add("branches", branches);

  TagAssembler locals = tagProgram();
  locals.op(0x08).v(0x4001).op(0x04).j("on").op(0x0D).v(1).label("on").op(0x08).v(0x4002).end();
  add("locals", locals);

  // Every host instruction with small operands, in two scripts.
  for (int half = 0; half < 2; ++half) {
    TagAssembler host = tagProgram();
    for (size_t r = 0; r < vm::TagHostOpcodeTable.size(); ++r) {
      // Even table rows go into the first script and odd rows into the second, so each host
      // instruction appears in exactly one of them.
      if (static_cast<int>(r % 2) != half) continue;
      vm::TagOpcodeRow const& row = vm::tagOpcodeRow(vm::TagHostOpcodeTable[r].opcode);
      host.op(row.opcode);
      // Starts again at 1 for each instruction, so its operands are 1, 2, 3 and so on, and two
      // operands read in the wrong order can be told apart.
      int16_t n = 1;
      for (char const letter : row.operands) {
        // The row's letters decide how wide each operand is written: b and d have widths of their
        // own, and any other letter is written as a word. A new letter of another width would need
        // a branch here, or the decoding check would lose its place.
        if (letter == 'b') host.b(static_cast<int8_t>(n));
        else if (letter == 'd') host.d(n);
        else host.w(n);
        ++n;
      }
    }
    add(half == 0 ? "host_even" : "host_odd", host.end());
  }
}

// ---- Recordings and input traces ----

void recordingSeeds(SeedWriter& out) {
  auto add = [&out](std::string_view name, TraceBuilder const& trace) {
    auto const bytes = trace.bytes();
    out.add("recording", name, bytes, formats::parseRecording(bytes, "seed"));
  };
  TraceBuilder frames;
  frames.headerText = TraceBuilder::recordingHeader(7, 3, 1000, "seed_forced=0\n");
  // Number 1 has one record of each kind from 64 to 68; number 2 has only 64 and 68, so the kinds
  // between are missing there and the reader has to manage without them.
  frames.add(64, 1, {0x3F800000, 1033, 4, 4, 1, 0})
      .add(65, 1, {3, -2})
      .add(66, 1, {'a'})
      .add(67, 1, {1, 57})
      .add(68, 1, {12345, 2, 0x3F800000, 0, 0, 0x42B40000})
      .add(64, 2, {0x3F800000, 1066, 0, 0, 2, 0})
      .add(68, 2, {12346, 2, 0, 0, 0, 0});
  add("frames", frames);
  TraceBuilder empty;
  // A header and no records: a recording of no frames, which must still load.
  empty.headerText = TraceBuilder::recordingHeader();
  add("empty", empty);
}

void traceInputsSeeds(SeedWriter& out) {
  auto add = [&out](std::string_view name, TraceBuilder const& trace) {
    auto const bytes = trace.bytes();
    formats::TraceInputs inputs;
    std::string error;
    // loadBytes returns a bool and leaves its reason in `error`; both are joined into a Result so
    // that the reason gets printed.
    Result<bool> const check = inputs.loadBytes(bytes, "seed", &error) ? Result<bool>(true) : Failure{error};
    out.add("trace_inputs", name, bytes, check);
  };
  TraceBuilder trace;
  // One record for each of six kinds, spread over the numbers 1 to 3, which never go down.
  trace.add(2, 1, {0, 42})
      .add(12, 1, {0x41})
      .add(15, 1, {0x8, 0, 2})
      .add(16, 1, {10, 20, 0, 5})
      .add(3, 2, {17, 0x41D6D1})
      .add(14, 3, {27, 0x8000});
  add("inputs", trace);
}

// ---- Movies ----

// ---- Navigation maps ----

// Two floors joined by a passage, a door with its slot and two patrol paths;
// and a map without layers.
void navMapSeeds(SeedWriter& out) {
  game::NavLayer ground = gridLayer({"#######", "#..a..#", "#.#.#.#", "#.....#", "#######"}, -100.0f, -50.0f, 0.0f);
  // Leads to layer 1, the upper floor, from a point at height 0 to one at height -200, the heights
  // the two grids are given. The layer number must match the order in which navMap gets the
  // floors.
  ground.passages.push_back({1, 10.0f, 0.0f, 20.0f, 30.0f, -200.0f, 20.0f});
  // The points are cells of the grid above, column first, and all lie on open floor: (1, 1), (5,
  // 1) and (5, 3) here, (1, 3) and (3, 3) in the next path.
  ground.paths.push_back({5, 1, {{1, 1, 0}, {5, 1, 7}, {5, 3, 0}}});
  ground.paths.push_back({6, 0, {{1, 3, 2}, {3, 3, 0}}});
  game::NavLayer upper = gridLayer({"....", ".2o.", "...."}, 0.0f, 0.0f, -200.0f);
  game::NavMapData arena = navMap(40, {ground, upper});
  // Set after navMap has built the map, since the slots belong to the whole map, 16 for each
  // layer, and not to a floor. Index 0 is the first slot of the ground floor.
  arena.doorSlots[0] = {-1, 12, 13};
  auto const arenaBytes = writeMpt(arena);
  out.add("nav_map", "arena", arenaBytes, game::NavMap::parseMpt(arenaBytes));
  auto const empty = writeMpt(navMap(16, {}));
  out.add("nav_map", "no_layers", empty, game::NavMap::parseMpt(empty));
}

Result<bool> videoDecodes(Bytes bytes) {
  // The decoder reads the caller's bytes and is gone when the function returns, so a view of them
  // is enough.
  auto decoder = MpegVideoDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
  // One picture is enough: a stream whose first picture decodes has got past its headers.
  if (decoder->decodeFrame() == nullptr) return Failure{"MPEG: no picture"};
  return true;
}

Result<bool> audioDecodes(Bytes bytes) {
  auto decoder = MpegAudioDecoder::create(MpegBitBuffer::fromMemory(bytes.data(), bytes.size()));
  if (decoder->decode() == nullptr) return Failure{"MPEG: no audio frame"};
  return true;
}

// Layer II frames of our own writer always; clips of ffmpeg's encoders when
// it is installed.
void mpegSeeds(SeedWriter& out) {
  // The sample levels go from the coarse 3 to the fine 65535, each with another channel mode, so
  // three short seeds reach different ways of unpacking samples.
  for (auto const& [name, levels, mode] : {std::tuple{"frames_3_stereo", 3, 0}, std::tuple{"frames_31_joint", 31, 1},
                                           std::tuple{"frames_65535_mono", 65535, 3}}) {
    Mp2Spec spec;
    spec.levels = levels;
    spec.mode = mode;
    // Set for each seed, but in Layer II it counts only in joint stereo, where it tells from which
    // subband on the channels are shared.
    spec.modeExtension = 2;
    spec.crc = mode == 1;
    // In the MPEG-1 Layer II table index 6 is 96 kbit/s and index 10 is 192, so one channel gets
    // the same rate in mono as in stereo.
    spec.bitrateIndex = mode == 3 ? 6 : 10;
    // The target decodes two frames whole and then reads headers alone, so the third frame is the
    // one that reaches that second part.
    spec.frames = 3;
    auto const frames = mp2Frames(spec);
    out.add("mpeg_audio", name, frames, audioDecodes(frames));
  }
  // A missing ffmpeg is not a failure: the seeds above are already written, and the program can
  // still end with success, only with fewer files.
  if (!ffmpegAvailable()) {
    std::fprintf(stderr, "make_fuzz_seeds: no ffmpeg, no movie clips\n");
    return;
  }
  TempFolder folder;
  ClipSpec movie;
  // 32 x 32 is two macroblocks each way and below the picture side the video target keeps, so that
  // target leaves the size in the header as it is.
  movie.video = "testsrc=size=32x32:rate=25";
  movie.frames = 5;
  // Groups of at most four pictures with one B picture between references give I, P and B
  // pictures, and the five pictures run on into a second group.
  movie.videoOptions = "-c:v mpeg1video -g 4 -bf 1 -q:v 8";
  movie.audio = "sine=frequency=440:sample_rate=32000";
  movie.audioSeconds = 0.2;
  movie.audioOptions = "-c:a mp2 -b:a 64k -ac 1";
  auto const clip = ffmpegMake(folder.path(), clipArgs(movie), "clip.mpg");
  // open is given a copy because `clip` is also the data to be written.
  out.add("mpeg1_decoder", "ipb_with_sound", clip, MpegMovie::open(Seed(clip)));

  ClipSpec video = movie;
  video.audio.clear();
  // The video target takes a bare video stream, so the container of the first clip is left off
  // along with the sound.
  video.muxer = "mpeg1video";
  auto const ipb = ffmpegMake(folder.path(), clipArgs(video), "ipb.m1v");
  out.add("mpeg_video", "ipb", ipb, videoDecodes(ipb));
  video.videoOptions = "-c:v mpeg1video -g 1 -q:v 4 -intra_matrix "
                       "9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,"
                       "40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67,68,69,70,"
                       "71,72";
  video.frames = 2;
  auto const intra = ffmpegMake(folder.path(), clipArgs(video), "intra.m1v");
  out.add("mpeg_video", "intra_matrix", intra, videoDecodes(intra));

  ClipSpec audio = movie;
  audio.video.clear();
  audio.audioOptions = "-c:a mp2 -b:a 192k";
  // At 44100 Hz a 192 kbit/s frame would be 144 * 192000 / 44100 = 626.9 bytes, so frames of 626
  // and 627 bytes alternate through the padding bit. At the 32000 Hz and 64 kbit/s used before, a
  // frame is exactly 288 bytes.
  audio.audio = "sine=frequency=900:sample_rate=44100";
  audio.muxer = "mp2";
  auto const stereo = ffmpegMake(folder.path(), clipArgs(audio), "a.mp2");
  out.add("mpeg_audio", "ffmpeg_44k", stereo, audioDecodes(stereo));
}

}  // namespace
}  // namespace zalvern::testing

namespace zalvern::testing {
namespace {

// The session-script target: one input a place, and the inputs that found
// faults (tests/fuzz/session_script_seeds.cpp); those of faults not mended
// yet go beside them, in session_script_open. Each must decode to its case.
void sessionScriptSeeds(SeedWriter& out) {
  for (session_script::SeedCase const& seed : session_script::seedCases()) {
    std::string error;
    // An empty result means the case could not be encoded, and `error` then says why.
    std::vector<uint8_t> const bytes = session_script::encode(seed.c, &error);
    Result<bool> check = true;
    if (bytes.empty()) {
      // Cases are compared through their descriptions, so a difference counts only if describe
      // shows it. The message gives what the bytes decode to, to be held against the case in the
      // seed list.
      check = Failure{error};
    } else if (session_script::describe(session_script::decode(bytes)) != session_script::describe(seed.c)) {
      check = Failure{"decodes to " + session_script::describe(session_script::decode(bytes))};
    }
    // A seed with a note in `open` goes into the second folder, so a run over session_script does
    // not start from it.
    out.add(seed.open.empty() ? "session_script" : "session_script_open", seed.name, bytes, check);
  }
}

}  // namespace
}  // namespace zalvern::testing

// Returns 2 for wrong usage, 1 when at least one seed was refused or could not be written, and 0
// otherwise. The seed functions share only the writer, so their order matters just for the order
// of the messages.
int main(int argc, char** argv) {
  using namespace zalvern::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTPUT_FOLDER\n");
    return 2;
  }
  SeedWriter out{std::filesystem::path(argv[1])};
  iamArchiveSeeds(out);
  globalSeeds(out);
  sceneRecordsSeeds(out);
  dialogSeeds(out);
  scenarioStateSeeds(out);
  optionBlockSeeds(out);
  saveSlotSeeds(out);
  animBankSeeds(out);
  aniFileSeeds(out);
  ctlFileSeeds(out);
  threeDoModelSeeds(out);
  threeDtTextureSeeds(out);
  morphSeeds(out);
  wireframeSeeds(out);
  optGraphSeeds(out);
  sceneEffectsSeeds(out);
  scxCameraSeeds(out);
  scxSeeds(out);
  bitmapSeeds(out);
  cloudSeeds(out);
  fntFontSeeds(out);
  vectorFontSeeds(out);
  textLayoutSeeds(out);
  lzssSeeds(out);
  wavFileSeeds(out);
  wavMixerSeeds(out);
  vdfSeeds(out);
  engineSettingsSeeds(out);
  adpStreamSeeds(out);
  tagMachineSeeds(out);
  worldNamesSeeds(out);
  recordingSeeds(out);
  traceInputsSeeds(out);
  navMapSeeds(out);
  mpegSeeds(out);
  sessionScriptSeeds(out);
  // Looked at only after every function has run, so the messages above it are complete. The seeds
  // that passed stay in the folder even then.
  if (out.failures() != 0) {
    std::fprintf(stderr, "make_fuzz_seeds: %d seeds failed\n", out.failures());
    return 1;
  }
  std::printf("make_fuzz_seeds: %d seeds in %s\n", out.written(), argv[1]);
  return 0;
}
