// Parsing speed of large synthetic scene scripts and control files, in MB/s,
// beside a plain read of every u32 of the same bytes as the anchor: each
// iteration parses and frees the result. A counting allocator gives the heap
// allocations of one parse. Run them side by side, e.g.
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/scx.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/scx_camera_writer.h"
#include "tests/support/scx_writer.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern;

std::vector<uint8_t> largeBank(uint32_t tracks, size_t keys) {
  // The key count stored in the spec and the length of each track's lists come from the same
  // argument, so the two agree.
  testing::AnimBankSpec spec{static_cast<uint32_t>(keys), {}};
  for (uint32_t t = 0; t < tracks; ++t) {
    testing::AnimTrackSpec track{t, "Bone" + std::to_string(t), {}, {}};
    track.translations.assign(keys, {1.0f, 2.0f, 3.0f});
    track.rotations.assign(keys, {1.0f, 0.0f, 0.0f, 0.0f});
    spec.tracks.push_back(std::move(track));
  }
  return testing::writeAnimBank(spec);
}

// `objects` scripted objects, with path blocks and banks in proportion
// (2000 objects: 4.6 MB).
std::vector<uint8_t> largeScx(int objectCount) {
  std::vector<testing::ScxPathBlockSpec> pathBlocks;
  // One block per 50 objects, each with 10 paths of 100 keys: 2000 objects give 40 blocks and
  // 40,000 path keys. Fewer than 50 objects give none.
  for (int b = 0; b < objectCount / 50; ++b) {
    testing::ScxPathBlockSpec block{"Paths" + std::to_string(b), 0, {}};
    for (int p = 0; p < 10; ++p) {
      testing::ScxPathSpec path{"Path" + std::to_string(p), 100, {}};
      for (int k = 0; k < 100; ++k) path.keys.push_back({float(k), {1, 2, 3}, {1, 0, 0, 0}});
      block.paths.push_back(std::move(path));
    }
    pathBlocks.push_back(std::move(block));
  }
  std::vector<testing::ScxBankSpec> banks;
  // One bank per 100 objects, so 2000 objects give 20 banks, each with 30 tracks of 60 keys.
  for (int b = 0; b < objectCount / 100; ++b) banks.push_back({"Bank" + std::to_string(b), 0, largeBank(30, 60)});

  std::vector<uint32_t> pool(5000, 7);
  std::vector<testing::ScxObjectSpec> objects;
  for (int o = 0; o < objectCount; ++o) {
    testing::ScxObjectSpec object{"Object" + std::to_string(o)};
    // The id is 16 bits and signed, so object counts have to stay within 32768 for the ids to
    // remain distinct and non-negative.
    object.objectId = static_cast<int16_t>(o);
    // Each odd object links to the even one just before it, as Object1 does to Object0, so half of
    // the objects carry a link and its target comes earlier in the list.
    if (o % 2 == 1) object.linkName = "Object" + std::to_string(o - 1);
    for (int s = 0; s < 4; ++s) object.steps.push_back({1, 0, uint32_t(s), 0, -1, 0});
    // The fourth value holds the index of the following command and chains all 30: command 0 holds
    // 1, command 28 holds 29, and the last one holds -1.
    for (int c = 0; c < 30; ++c) object.commands.push_back({2, 0, uint32_t(c * 10), c + 1 < 30 ? c + 1 : -1, -1, 0});
    object.nodeNames = {"NodeA", "NodeB", "NodeC"};
    object.otherNames = {"Other"};
    objects.push_back(std::move(object));
  }
  testing::ScxCameraSpec camera;
  for (uint32_t i = 1; i <= 500; ++i) {
    camera.states.push_back({i, {}});
    camera.keys.push_back({i, i, float(i)});
    camera.takes.push_back({i, {i, i}});
  }
  // The counter is 8 bits wide, so the bound must stay at 255 or below; a higher one would make it
  // wrap and loop forever.
  for (uint8_t e = 1; e < 200; ++e) camera.editings.push_back({e, 1.0f, e, {1, 2, 3}});

  testing::ScxWriter w;
  w.paths(pathBlocks).banks(banks).objects(objects, pool);
  w.sounds({{"Sound", 1, std::vector<uint8_t>(4096)}}).nodes(100).messageNames({"a", "b"});
  w.camera(testing::writeScxCamera(camera)).end();
  return w.bytes();
}

// `groups` groups of 60 moves, a bank per 4 moves (100 groups: 5.6 MB).
std::vector<uint8_t> largeCtl(uint32_t groups) {
  testing::CtlSpec spec;
  for (uint32_t g = 0; g < groups; ++g) {
    testing::CtlGroupSpec group{1000 + g, g == 0 ? 1u : 0u, "Group" + std::to_string(g), {}};
    for (uint32_t m = 0; m < 60; ++m) {
      testing::CtlMoveSpec move;
      // Ids step by 100 per group and a group uses 60 of them, so they don't collide: group 0 has
      // 1 to 60 and group 1 has 101 to 160.
      move.id = g * 100 + m + 1;
      move.flags = 0x20 | 0x40 | 0x80 | 0x10 | (m % 3 == 0 ? 0x2000000u : 0u);
      // There are 15 names per group for 60 moves, so each name is used four times. With 100
      // groups, the moves counted 0, 1500, 3000 and 4500 across the file are all "Move0".
      move.name = "Move" + std::to_string((g * 60 + m) % (15 * groups));
      // Within a group the moves form a chain linked both ways. The first has no parent and the
      // last has no child.
      if (m > 0) move.parentIds = {move.id - 1};
      if (m + 1 < 60) move.childIds = {move.id + 1};
      // Points at the first move of the next group, and the modulo closes the ring: of 100 groups,
      // group 0 links to id 101 and group 99 back to id 1.
      move.linkId = ((g + 1) % groups) * 100 + 1;
      move.bank = largeBank(8, 12);
      group.moves.push_back(std::move(move));
    }
    spec.groups.push_back(std::move(group));
  }
  for (uint32_t p = 0; p < 50; ++p) {
    testing::CtlProfileSpec profile;
    profile.id = p;
    for (auto& items : profile.slotItems) items = {{1, 2, {3, 4, 5}}, {6, 7, {8}}};
    spec.profiles.push_back(std::move(profile));
  }
  return testing::writeCtlFile(spec);
}

// The files of both sizes, made once.
std::vector<uint8_t> const& scxBytes(int64_t objects) {
  static std::map<int64_t, std::vector<uint8_t>> files;
  // try_emplace reports an insertion the first time a size is asked for, so each file is built
  // once and later runs reuse it. Map nodes don't move, so a returned reference stays valid when
  // another size is added.
  auto [at, made] = files.try_emplace(objects);
  if (made) at->second = largeScx(static_cast<int>(objects));
  return at->second;
}

std::vector<uint8_t> const& ctlBytes(int64_t groups) {
  // A map of its own, since group counts and object counts could be equal as keys.
  static std::map<int64_t, std::vector<uint8_t>> files;
  auto [at, made] = files.try_emplace(groups);
  if (made) at->second = largeCtl(static_cast<uint32_t>(groups));
  return at->second;
}

template <typename Parse>
void parse(benchmark::State& state, std::vector<uint8_t> const& bytes, Parse parseBytes) {
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    auto result = parseBytes(bytes);
    if (!result.ok()) {
      // SkipWithError doesn't leave the loop by itself, hence the break.
      state.SkipWithError(result.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }  // the result is freed here, inside the timed loop
  // Read before the counters below are added, since adding them can allocate and would be charged
  // to the parses.
  uint64_t const after = allocations.load();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  // The lower bound of 1 keeps the division defined when no iteration was counted.
  state.counters["allocations/parse"] =
      static_cast<double>(after - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// The anchor: every u32 of the bytes read and summed.
void readU32s(benchmark::State& state, std::vector<uint8_t> const& bytes) {
  for (auto _ : state) {
    uint32_t sum = 0;
    // Stops before an incomplete word, so up to three trailing bytes are left out: 10 bytes give
    // the words at 0 and 4. The unsigned sum may wrap without harm.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) sum += formats::loadU32(bytes.data() + i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The full size, and half of it: the allocations of a parse are the same.
void BM_ParseScx(benchmark::State& state) {
  parse(state, scxBytes(state.range(0)), [](formats::Bytes bytes) { return formats::parseScx(bytes); });
}
BENCHMARK(BM_ParseScx)->Arg(2000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadU32Scx(benchmark::State& state) { readU32s(state, scxBytes(state.range(0))); }
BENCHMARK(BM_ReadU32Scx)->Arg(2000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ParseCtl(benchmark::State& state) {
  parse(state, ctlBytes(state.range(0)), [](formats::Bytes bytes) { return formats::parseCtlFile(bytes); });
}
BENCHMARK(BM_ParseCtl)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ReadU32Ctl(benchmark::State& state) { readU32s(state, ctlBytes(state.range(0))); }
BENCHMARK(BM_ReadU32Ctl)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
