/*
 * Builds byte-level test data in which a script acts while its caller is still running. One path
 * assembles small dialogues and writes them into a copy of an existing dialogue archive; the other
 * adds a script to the global tables. Both append bytecode to a tail and store its offset in a
 * table, so every row must be in place before the tail's offset is asked for. Nothing is kept
 * between calls.
 */
#include "tests/support/synthetic_acting_scripts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/iam_archive.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/iam_writer.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {

using vm::TagOpcode;

// The file's own names, in a namespace of their own: the test support is
// compiled several files to a unit.
namespace synthetic_acting {

using G = SyntheticGame;

// What an acting dialogue's answer does.
enum class Act { ends, startsDialogue, conditionStartsDialogue, opensScreen, awaitsTrack, awaitsObject, loadsArea, awaitsCamera };

// Takes the assembler by value, so `end()` closes a copy and the caller's own script stays open.
std::vector<uint8_t> code(TagAssembler script) { return script.end().build(); }

// A dialogue of the second character: line 0 (`text`) with one answer,
// which `act` gives a script; an answer that leads on shows line 1 next.
std::vector<uint8_t> actingDialogue(std::string const& text, Act act) {
  DialogLayout dialog;
  dialog.headerValue = static_cast<uint16_t>(G::kOpponentId);
  bool const leadsOn = act == Act::startsDialogue || act == Act::opensScreen;
  DialogLineLayout first;
  // The first value is the line the first answer leads to: 1 matches the id in the second line's
  // last value, and -1 ends the dialogue.
  first.values = {static_cast<int16_t>(leadsOn ? 1 : -1), -1, -1, -1, 0};
  first.moreValues = {-1, -1, -1, -1};
  DialogLineLayout second;
  second.values = {-1, -1, -1, -1, 1};
  second.moreValues = {-1, -1, -1, -1};
  dialog.lines = {first};
  if (leadsOn) dialog.lines.push_back(second);
  // Taken only once the second line, if any, is in: the offset is worked out from the layout, and
  // a line added later would leave it stale.
  uint32_t const tail = dialogTailOffset(dialog);

  std::vector<uint8_t> texts = dialogTexts({text, G::kActingAnswer, "", "", "", ""});
  // Read before the second line's texts are appended, while the size still marks where they will
  // start.
  uint32_t const secondTexts = static_cast<uint32_t>(texts.size());
  if (leadsOn) {
    std::vector<uint8_t> const more = dialogTexts({G::kLeadOnLine, G::kActingAnswer, "", "", "", ""});
    texts.insert(texts.end(), more.begin(), more.end());
  }
  std::vector<uint8_t> script;
  TagAssembler startFollowing;
  startFollowing.op(TagOpcode::LoadTagDialog).v(G::kFollowingDialogue);
  switch (act) {
    case Act::ends: break;
    case Act::startsDialogue: script = code(startFollowing); break;
    // The 1 pushed after the dialogue is started is what the condition leaves as its result; a
    // value other than 0 lets the answer be offered.
    case Act::conditionStartsDialogue: script = code(startFollowing.pushInt(1)); break;
    case Act::opensScreen:
      script = code(TagAssembler().op(TagOpcode::ShowTagI2DBitmap).v(G::kTerminalScreen).v(-1).v(G::kTerminalVariable));
      break;
    case Act::awaitsTrack: script = code(TagAssembler().op(TagOpcode::AwaitTagPlayerTrack).v(G::kMissingTrack)); break;
    case Act::awaitsObject:
      script = code(TagAssembler().op(TagOpcode::LoadTagAreaScene).w(G::kDoorObject).v(0).v(1));
      break;
    case Act::awaitsCamera:
      script = code(TagAssembler().op(TagOpcode::WaitTagCameraEntity).v(G::kCameraId).v(G::kCameraWaitTicks).v(0));
      break;
    case Act::loadsArea:
      script = code(TagAssembler().op(TagOpcode::HandleAreasTag).v(G::kNeighbourArea).v(-1).v(-1));
      break;
  }
  dialog.lines[0].textOffset = tail;
  if (leadsOn) dialog.lines[1].textOffset = tail + secondTexts;
  uint32_t const scriptAt = tail + static_cast<uint32_t>(texts.size());
  // Slot 0 is the first answer's condition, run as the answers are offered; slot 4 is its line
  // script, run when it is chosen. `Act::ends` has no code and leaves both as they were.
  if (act == Act::conditionStartsDialogue) dialog.lines[0].scripts[0] = scriptAt;
  else if (!script.empty()) dialog.lines[0].scripts[4] = scriptAt;
  dialog.tail = texts;
  // Texts first, then code: the offsets stored above count on this order.
  dialog.tail.insert(dialog.tail.end(), script.begin(), script.end());
  return writeDialog(dialog);
}

}  // namespace synthetic_acting

std::vector<uint8_t> withActingDialogues(std::vector<uint8_t> const& archive) {
  using namespace synthetic_acting;
  // Sized by kAnswerAwaitsCamera, which must stay the highest number put below, since `put`
  // indexes without a bounds check.
  IamRecords records(static_cast<std::size_t>(G::kAnswerAwaitsCamera) + 1);
  auto parsed = formats::parseIamArchive(archive);
  // Marks the test failed but does not stop it: the acting dialogues are still written, without
  // the archive's own entries.
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  if (parsed.ok()) {
    // Entries past the last acting dialogue are dropped, and one that cannot be read leaves its
    // record empty. The copies go in first, so an acting dialogue replaces an entry of the same
    // number.
    for (std::size_t n = 0; n < parsed.value().entries.size() && n < records.size(); ++n) {
      auto entry = parsed.value().entry(n);
      if (entry.ok()) records[n] = std::vector<uint8_t>(entry.value().begin(), entry.value().end());
    }
  }
  auto put = [&records](int n, std::vector<uint8_t> dialogue) { records[static_cast<std::size_t>(n)] = std::move(dialogue); };
  put(G::kFollowingDialogue, actingDialogue(G::kFollowingLine, Act::ends));
  put(G::kAnswerStartsDialogue, actingDialogue(G::kActingLine, Act::startsDialogue));
  put(G::kConditionStartsDialogue, actingDialogue(G::kActingLine, Act::conditionStartsDialogue));
  put(G::kAnswerOpensScreen, actingDialogue(G::kActingLine, Act::opensScreen));
  put(G::kAnswerAwaitsTrack, actingDialogue(G::kActingLine, Act::awaitsTrack));
  put(G::kAnswerAwaitsObject, actingDialogue(G::kActingLine, Act::awaitsObject));
  put(G::kAnswerLoadsArea, actingDialogue(G::kActingLine, Act::loadsArea));
  put(G::kAnswerAwaitsCamera, actingDialogue(G::kActingLine, Act::awaitsCamera));
  return writeIamArchive(records);
}

void addPriceScript(GlobalLayout& layout) {
  using G = SyntheticGame;
  TagAssembler price;
  // The price is set before the screen opens, so the variable already holds kSavePrice by then.
  price.op(TagOpcode::SetTagVariableShort).v(G::kPriceVariable).v(G::kSavePrice);
  price.op(TagOpcode::ShowTagI2DBitmap).v(G::kTerminalScreen).v(-1).v(-1);
  std::vector<uint8_t> const bytes = price.end().build();
  // The row goes in before the tail's place is taken: the table grows.
  layout.scripts.push_back({0, G::kPriceScriptKind, 0});
  // The code goes after whatever the tail already holds: with 40 bytes there, the script starts 40
  // past the tail's start. The size must be read before the insert below.
  uint32_t const at = globalTailOffset(layout) + static_cast<uint32_t>(layout.tail.size());
  layout.scripts.back().offset = at;
  layout.tail.insert(layout.tail.end(), bytes.begin(), bytes.end());
  layout.settings[20] = G::kPriceVariable;  // the variable the price is read from
}

}  // namespace zalvern::testing
