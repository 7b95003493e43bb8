#include "tests/support/synthetic_area.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "tests/support/dialog_writer.h"
#include "tests/support/iam_writer.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/three_dm_writer.h"

namespace zalvern::testing {

using vm::TagOpcode;

// The file's own names, in a namespace of their own: the test support is
// compiled several files to a unit.
namespace synthetic_area {

using WorldPoint = std::array<float, 3>;

// Moves a node's vertices, given in world coordinates, into the frame of a
// node standing unturned at `origin`.
void moveIntoNode(ThreeDoNodeFixture& node, WorldPoint const& origin) {
  for (auto& vertex : node.vertices) {
    WorldPoint const p = vertex.position();
    for (std::size_t k = 0; k < 3; ++k) vertex.words[k] = std::bit_cast<uint32_t>(p[k] - origin[k]);
  }
}

// The hall's floor, kHallStep above area 0's, facing up, and its far wall,
// 200 units high, facing the room.
void addHallFaces(ThreeDoNodeFixture& floorNode, ThreeDoNodeFixture& wallNode) {
  using G = SyntheticGame;
  float const floor = G::kFloorHeight - G::kHallStep;
  float const wall = G::kHallWallDistance;
  addAxisFace(floorNode, 1, floor, false, {-260, 0, wall}, {260, 0, G::kHallNear}, G::kHallFloorColour);
  addAxisFace(wallNode, 2, wall, true, {-260, floor - 200, 0}, {260, floor, 0}, G::kHallWallColour);
}

}  // namespace synthetic_area

int32_t fileDistance(float world) { return static_cast<int32_t>(std::lround((world + 1.0) * 2.54 * 256.0 / 100.0)); }

void enableDoorZone(TagAssembler& entry) {
  using namespace synthetic_area;
  entry.op(TagOpcode::EnableTagZone).v(SyntheticGame::kDoorZoneTag);
}

void showAnswerMessage(TagAssembler& script, int variable, int32_t right) {
  using namespace synthetic_area;
  std::string const wrong = "wrong answer " + std::to_string(variable);
  std::string const shown = "answer shown " + std::to_string(variable);
  script.op(TagOpcode::PushTagScenarioVariable).v(static_cast<int16_t>(variable)).pushInt(right);
  script.op(TagOpcode::CompareTagEqualValues);
  script.op(TagOpcode::JumpTagIfFalse).j(wrong);
  script.op(SyntheticGame::kEntryCommand).w(SyntheticGame::kObjectId).op(TagOpcode::JumpTagRelative).j(shown);
  script.label(wrong).op(SyntheticGame::kEntryCommand).w(SyntheticGame::kNoteObject);
  script.label(shown);
}

std::vector<uint8_t> dialogueArchive(std::vector<uint8_t> const& firstAnswerScript, bool firstAnswerLeadsOn,
                                     std::vector<uint8_t> const& firstAnswerCondition) {
  using namespace synthetic_area;
  using G = SyntheticGame;
  constexpr int16_t kScratchVariable = 0;
  constexpr int16_t kPlayer = -1;
  DialogLayout dialog;
  dialog.headerValue = static_cast<uint16_t>(G::kOpponentId);
  DialogLineLayout line;
  line.values = {-1, -1, -1, -1, 0};   // every answer ends the dialogue; the line's own id 0
  line.moreValues = {-1, -1, -1, -1};  // no cameras
  line.name = G::kDialogueSpeech;      // spoken: its morph and voice
  dialog.lines = {line};
  // Led on to: the next line, spoken by no one, with one answer that ends
  // the dialogue.
  if (firstAnswerLeadsOn) {
    dialog.lines[0].values[0] = G::kDialogueNextLineId;
    DialogLineLayout next;
    next.values = {-1, -1, -1, -1, G::kDialogueNextLineId};
    next.moreValues = {-1, -1, -1, -1};
    dialog.lines.push_back(next);
  }
  uint32_t const tail = dialogTailOffset(dialog);
  // The spoken line, the four answers and no choice header.
  std::vector<uint8_t> texts =
      dialogTexts({G::kDialogueLine, G::kDialogueYes, G::kDialogueNo, G::kDialogueAsk, G::kDialogueLeave, ""});
  if (firstAnswerLeadsOn) {
    dialog.lines[1].textOffset = tail + static_cast<uint32_t>(texts.size());
    std::vector<uint8_t> const nextTexts = dialogTexts({G::kDialogueNextLine, G::kDialogueGoodbye, "", "", "", ""});
    texts.insert(texts.end(), nextTexts.begin(), nextTexts.end());
  }
  // The first answer's line script: the player's money becomes the reward,
  // unless the variant gives another.
  TagAssembler reward;
  reward.op(TagOpcode::SetTagVariableShort).v(kScratchVariable).v(G::kDialogueReward);
  reward.op(TagOpcode::AssignTagCharacterStatFromVar).v(kPlayer).v(G::kDialogueStat).v(kScratchVariable);
  std::vector<uint8_t> const rewardCode = firstAnswerScript.empty() ? reward.end().build() : firstAnswerScript;
  dialog.lines[0].textOffset = tail;
  dialog.lines[0].scripts[4] = tail + static_cast<uint32_t>(texts.size());
  dialog.tail = texts;
  dialog.tail.insert(dialog.tail.end(), rewardCode.begin(), rewardCode.end());
  // The first answer's condition, run as the answers are offered.
  if (!firstAnswerCondition.empty()) {
    dialog.lines[0].scripts[0] = tail + static_cast<uint32_t>(dialog.tail.size());
    dialog.tail.insert(dialog.tail.end(), firstAnswerCondition.begin(), firstAnswerCondition.end());
  }
  IamRecords dialogues(static_cast<std::size_t>(G::kDialogue) + 1);
  dialogues[static_cast<std::size_t>(G::kDialogue)] = writeDialog(dialog);
  return writeIamArchive(dialogues);
}

std::vector<uint8_t> dialogueSpeech() {
  using G = SyntheticGame;
  // The hip (node 1) and the head (node 3) of the character's model: the
  // head nods while the line is spoken, and the mouth, the lower edge of the
  // face, opens and closes without ever shutting.
  ThreeDoNodeFixture const face = characterFace();
  ThreeDmFixture morph;
  morph.trackIds = {1, 3};
  morph.rootTrack = 0;
  morph.vertexCount = static_cast<uint32_t>(face.vertices.size());
  for (int f = 0; f < G::kDialogueSpeechFrames; ++f) {
    float const half = 0.01f * static_cast<float>(f % 10);
    ThreeDmFrameFixture frame;
    frame.rotations = {{1, 0, 0, 0}, {std::cos(half), std::sin(half), 0, 0}};
    float const opening = G::kMouthOpening * (1.0f + 0.2f * static_cast<float>(f % 10));
    for (auto const& rest : face.vertices) {
      formats::Vertex vertex{rest.position(), rest.normal()};
      if (vertex.position[1] > -7.0f) vertex.position[1] += opening;  // down the face
      frame.vertices.push_back(vertex);
    }
    morph.frames.push_back(frame);
  }
  return writeThreeDm(morph).take();
}

std::vector<uint8_t> cameraRow(int16_t id) {
  std::vector<uint8_t> row(44, 0);
  row[24] = static_cast<uint8_t>(id & 0xFF);
  row[25] = static_cast<uint8_t>((id >> 8) & 0xFF);
  return row;
}

std::array<int32_t, 12> zoneCorners(float left, float right, float near, float far, float floor) {
  float const above = floor - 130.0f;
  std::array<std::array<float, 3>, 4> const corners{std::array<float, 3>{left, floor, near},
                                                    std::array<float, 3>{right, floor, near},
                                                    std::array<float, 3>{right, above, far},
                                                    std::array<float, 3>{left, above, far}};
  std::array<int32_t, 12> out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t axis = 0; axis < 3; ++axis) out[c * 3 + axis] = fileDistance(corners[c][axis]);
  }
  return out;
}

SceneRecordLayout withZones(SceneRecordLayout layout, AreaHeaderLayout const& header,
                            std::vector<ZoneScripts> const& zones) {
  uint32_t const before = sceneTailOffset(layout, true, header);
  std::size_t const firstRow = layout.tables[2].size();
  for (std::size_t i = 0; i < zones.size(); ++i) layout.tables[2].push_back({});
  uint32_t const tail = sceneTailOffset(layout, true, header);
  layout.entryScript += tail - before;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    std::array<uint32_t, 3> offsets{};
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<uint8_t> const& code = zones[i].scripts[k];
      if (code.empty()) continue;
      offsets[k] = tail + static_cast<uint32_t>(layout.tail.size());
      layout.tail.insert(layout.tail.end(), code.begin(), code.end());
    }
    // No facing window.
    layout.tables[2][firstRow + i] = zoneRow(offsets, zones[i].corners, 0, 0, zones[i].tag, zones[i].camera);
  }
  return layout;
}

SceneRecordLayout withDoorZone(SceneRecordLayout layout, AreaHeaderLayout const& header) {
  using G = SyntheticGame;
  // Entered: area 1 loads into the other slot and shows once loaded, with no
  // door object to open. Left, with the player on the hall's floor: the
  // area left behind, now the other slot's, is hidden.
  std::vector<uint8_t> const entered =
      TagAssembler().op(TagOpcode::HandleAreasTag).v(G::kNeighbourArea).v(-1).v(-1).end().build();
  std::vector<uint8_t> const left = TagAssembler().op(TagOpcode::StartTagAreaTransition).v(-1).end().build();
  ZoneScripts const door{{entered, {}, left},
                         zoneCorners(G::kDoorLeft, G::kDoorRight, G::kDoorNear, G::kDoorFar, G::kFloorHeight),
                         G::kDoorZoneTag};
  return withZones(std::move(layout), header, {door});
}

ThreeDoModelFixture hallDecorFixture() {
  using namespace synthetic_area;
  using G = SyntheticGame;
  ThreeDoModelFixture decor = decorFixture("decor1", 5, "hall", {G::kSharedNode});
  auto const floorId = static_cast<uint32_t>(decor.nodes.size() + 1);
  decor.nodes.back().siblingId = floorId;
  auto node = [](uint32_t id, std::string const& name, WorldPoint const& position) {
    ThreeDoNodeFixture n;
    n.id = id;
    n.name = name;
    n.parentId = 1;
    n.position = position;
    n.parentOffset = position;
    return n;
  };
  WorldPoint const floorAt{0.0f, G::kFloorHeight - G::kHallStep, (G::kHallNear + G::kHallWallDistance) / 2.0f};
  WorldPoint const wallAt{40.0f, G::kFloorHeight - 100.0f, G::kHallWallDistance};
  ThreeDoNodeFixture floor = node(floorId, "dalle", floorAt);
  floor.siblingId = floorId + 1;
  ThreeDoNodeFixture wall = node(floorId + 1, "fond", wallAt);
  addHallFaces(floor, wall);
  // The root's bounds hold the whole hall.
  ThreeDoNodeFixture whole;
  addHallFaces(whole, whole);
  decor.nodes.front().values = rootBounds(whole);
  moveIntoNode(floor, floorAt);
  boundVertices(floor);
  moveIntoNode(wall, wallAt);
  boundVertices(wall);
  decor.nodes.push_back(floor);
  decor.nodes.push_back(wall);
  return decor;
}

}  // namespace zalvern::testing
