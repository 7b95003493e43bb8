#pragma once
// A small synthetic game folder for the scene runtime: two areas whose decors
// share a node name, a scene linked to the first area, a sky, a scene script,
// a placed object and a placed character with its model and control file,
// with the scenario state that links them. The first area's room hangs away
// from the origin under a node that its script turns, as a real decor's
// pieces do. Variants add to it, among them a start that opens the start
// menu and a saved game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/ctl_file.h"
#include "formats/scenario_state.h"
#include "tests/support/scene_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

struct SyntheticGame {
  // Area 0: decor DECOR0 (with the shared node), scene script AREA0, sky SKY,
  // one placed object (id kObjectId, model KEY, placement state 0) and scene 0
  // linked. Area 1: decor DECOR1 (also with the shared node), no scene, no sky.
  static constexpr int kArea = 0;
  static constexpr int kNeighbourArea = 1;
  static constexpr int kScene = 0;
  static constexpr int16_t kObjectId = 7;
  static constexpr int kObjectPlacement = 0;
  static constexpr int16_t kScriptKind = 3;  // a script-table row of area 0
  static constexpr int16_t kZoneTag = 40;    // a zone of scene 0
  static constexpr int16_t kCameraId = 12;   // a camera record of area 0
  // Area 0's entry script starts the room's turn, then runs this host command
  // (DisplayTagMessage) once.
  static constexpr uint8_t kEntryCommand = 92;
  static constexpr int16_t kEntryMessage = 1;
  static inline std::string const kSharedNode = "porte";
  // The door (scene-script object 1): its path and camera editing.
  static constexpr int32_t kDoorPathTime = 10;
  static constexpr float kDoorRise = 50.0f;
  static constexpr uint8_t kDoorEditing = 1;
  static constexpr float kDoorEditingTime = 30.0f;
  static inline std::string const kObjectModel = "KEY";
  // With SyntheticGameVariant::keyWithinReach, where the key lies (file
  // units, as the start data's positions): on area 0's floor (world x 30,
  // z -130), ahead of the saved game's walk to the door, a little aside of it.
  static constexpr std::array<int32_t, 3> kKeyPlace{202, 202, -839};
  // The character of area 0: model HERO (root "Hanche" beside a geometry-less
  // "Ombre", body parts "Buste", "Tete" and "Maing", fire node "Tire1" aimed
  // by "Vise1"), control file ANIMS/HEROANIM.CTL whose start move stands
  // and whose walk (entered while kForwardInput is held) moves the root
  // kWalkStride units a frame, placed at kCharacterPosition facing
  // kCharacterHeading (file units: 1024 is a quarter turn) with its placed
  // bit set.
  static constexpr int16_t kCharacterId = 300;
  static constexpr int16_t kCharacterPlacedBit = 2;
  static constexpr int16_t kCharacterHeading = 1024;
  static constexpr std::array<int32_t, 3> kCharacterPosition{5120, -2560, 7680};
  // Where the start data puts the active character (file units, 256 to 100
  // world units x 0.3937) and its heading (4096 a turn).
  static constexpr std::array<int32_t, 3> kStartPosition{256, 0, -256};
  static constexpr int32_t kStartHeading = 1024;
  static inline std::string const kCharacterModel = "HERO";
  static inline std::string const kCharacterAnimations = "HEROANIM";
  // The input bit of the forward action, and the walk's root motion a frame
  // (along the model's x).
  static constexpr uint32_t kForwardInput = 0x4;
  static constexpr float kWalkStride = 2.0f;
  // The scene effects of area 0 (SCPTDATA/AREA0.SFX): effect kEffectId
  // bursts kEffectParticles sprites of the script's sprite kEffectSprite (a
  // model of two frames) every step from the decor node kEmitterNode, which
  // is marked as an emitter node.
  static constexpr int32_t kEffectId = 1;
  static constexpr int16_t kEffectSprite = 20;
  static constexpr int kEffectParticles = 2;
  static inline std::string const kEmitterNode = "room1";
  // Area 0's room (world units, y pointing down): a floor at kFloorHeight
  // from x -260 to 260 and z kWallDistance to 110, and a wall at z
  // kWallDistance facing +z, 200 units high. The area's four ambient colours
  // (its fog and clear colour) are kAmbientColour.
  static constexpr float kFloorHeight = 30.0f;
  static constexpr float kWallDistance = -300.0f;
  // The room is not on the decor's root: the floor (node kFloorNode) and the
  // wall (node kWallNode) hang at offsets of their own under the node
  // kRoomNode, which stands at kRoomPosition and which the area's scene
  // script (object kTurnObject, which the area's entry script starts) turns a
  // quarter about y in its first tick. Their vertices are in their own
  // frames, so that only the nodes' world positions and rotations put the
  // room where it is.
  static inline std::string const kRoomNode = "salle";
  static inline std::string const kFloorNode = "sol";
  static inline std::string const kWallNode = "mur";
  static constexpr std::array<float, 3> kRoomPosition{400.0f, 30.0f, -100.0f};
  static constexpr std::array<float, 3> kFloorOffset{20.0f, 0.0f, -40.0f};
  static constexpr std::array<float, 3> kWallOffset{-30.0f, -60.0f, 50.0f};
  // With SyntheticGameVariant::roomEmitter, the scene effects' emitter is a
  // torch on the room (node kRoomEmitterNode at kRoomEmitterOffset under
  // kRoomNode) instead of kEmitterNode: only the room's turn puts it where
  // it is drawn.
  static inline std::string const kRoomEmitterNode = "torche";
  static constexpr std::array<float, 3> kRoomEmitterOffset{60.0f, -80.0f, 20.0f};
  static constexpr int16_t kTurnObject = 2;
  static constexpr uint32_t kFloorColour = 0x708060;
  static constexpr uint32_t kWallColour = 0x906848;
  static constexpr uint32_t kAmbientColour = 0x283848;
  // The character's body: boxes of one colour each on its hip (legs), chest
  // (torso) and head nodes, 72 units from the feet to the top of the head;
  // the feet are where its lowest touch sphere ends, kHipHeight units below
  // the model's root, the hip, as in a game's characters: a character's
  // position on a floor is that far above it.
  static constexpr float kHipHeight = 32.0f;
  static constexpr uint32_t kLegsColour = 0x2848A0;
  static constexpr uint32_t kTorsoColour = 0xC03828;
  static constexpr uint32_t kHeadColour = 0xE8C8A0;
  // The decor's light (SyntheticGameVariant::decorLight) stands above the
  // room's floor at z -100 and lights it from above. Its box reaches the
  // whole room, or with SyntheticGameVariant::nearLightBox only the part in
  // front of z kNearLightBoxEnd, which the walk from the saved game's place
  // leaves.
  static constexpr float kNearLightBoxEnd = -160.0f;

  // IAM/OBJECT, one record per object id: a weapon (type 2, weapon class,
  // model GUN) that weapon set kWeaponSet names, an object applied when it is
  // taken (flag bit 0, type 12: it adds kAppliedAmount to the player's
  // statistic 4), a picture (type 16, PLAN.BMP in Images/ and IMAGES/), a
  // note whose file names the voice-off ZVOT12 (kNoteText), the text of the
  // system messages 0 and 1 (kWarningText, no file) and the key of area 0
  // (kObjectId, discardable, priced kKeyPrice), then the lantern of the Sneak
  // stage (kLanternObject). The other ids have empty records.
  static constexpr int16_t kWeaponObject = 1;
  static constexpr int16_t kAppliedObject = 2;
  static constexpr int16_t kPictureObject = 3;
  static constexpr int16_t kNoteObject = 4;
  static constexpr int16_t kWarningObject = 5;
  static inline std::string const kNoteText = "MEET ME AT THE OLD GATE";
  static inline std::string const kWarningText = "Not here.";
  static constexpr int kWeaponSet = 10;
  static constexpr int16_t kAppliedAmount = 25;
  static constexpr int16_t kKeyPrice = 40;
  static constexpr int kObjectCount = 9;
  static inline std::string const kWeaponModel = "GUN";
  // The purse's model in the Sneak stage, shown when the Sneak's inventory
  // selects it (elsewhere the purse has none).
  static inline std::string const kPurseModel = "PURSE";
  static inline std::string const kPictureFile = "PLAN";
  // IAM/GLOBAL: the key with the applied object makes the picture once the
  // key was used alone (the special object is the key); two places, the
  // first (address kHiddenAddress in area 0) not enabled, the second
  // (address kPlaceAddress in area 1, at kPlacePosition) enabled in the start
  // data.
  static constexpr int16_t kHiddenAddress = 4;
  static constexpr int16_t kPlaceAddress = 5;
  static constexpr std::array<int32_t, 3> kPlacePosition{40, 30, -60};
  static inline std::string const kPlaceName = "Hall";
  // The pictures: the loading logo, the weather flakes, the HUD gauges (each
  // of one colour) and the cloud map; the start script's (aventure.SCX) sound
  // kStartSound and sprite kStartSprite.
  static constexpr int16_t kStartSound = 31;
  static constexpr uint32_t kLogoColour = 0x20C0E0;
  static constexpr int kLogoWidth = 48;
  static constexpr int kLogoHeight = 24;
  static constexpr uint32_t kSnowColour = 0xF0F0F0;
  static constexpr uint32_t kSandColour = 0xD0A050;
  static constexpr int16_t kStartSprite = 30;
  // With SyntheticGameVariant::walkSprite: how long the walk's sprites show.
  static constexpr float kWalkSpriteTicks = 200.0f;
  // The command-94 variant's picture (IMAGES/001a2b.BMP), 320 x 240 of one colour.
  static constexpr int32_t kCutsceneImage = 0x1A2B;
  static constexpr uint32_t kCutsceneColour = 0xC02080;

  // Area 0's music: track kMusicTrack, TRACKS/2.ADP (a short stereo tone).
  static constexpr int kMusicTrack = 2;
  // The voice-offs in VOICEOFF/ (short mono tones): the key's (the object
  // model name), one of the names the messages replace by the jingle
  // kTagJingle, the jingle itself and the system messages' jingle.
  static inline std::string const kKeyVoiceOff = "KEY.ADP";
  static inline std::string const kJingleVoiceOff = "ZVOT12.ADP";
  static inline std::string const kTagJingle = "JINGOFF3.ADP";
  static inline std::string const kSystemJingle = "JINGOFF2.ADP";
  // The character's duel move graph (its row's bank 2, also the opponent's):
  // ANIMS/HERODUEL.CTL, the same graph as its own.
  static inline std::string const kDuelAnimations = "HERODUEL";
  // The duel variant's fight script (SCPTDATA/fight.SCX): its sprite.
  static constexpr int16_t kFightSprite = 32;

  // The camera-wait variant: after its message, area 0's entry script asks
  // for camera kCameraId with a travel of kCameraTravel ticks and waits for
  // it (WaitTagCameraEntity), then runs host command kCameraWaitCommand.
  static constexpr int16_t kCameraTravel = 20;
  static constexpr uint8_t kCameraWaitCommand = 150;
  // The entry-fade variant: after its message, area 0's entry script begins
  // a fade to kEntryFadeColour over kEntryFadeTicks ticks (host command 118).
  static constexpr uint32_t kEntryFadeColour = 0x3060C0;
  static constexpr int16_t kEntryFadeTicks = 30;
  // The scene-flash variant: scene 0's entry script, which starts right
  // after area 0's, begins a flash of kSceneFlashColour (host command 119).
  static constexpr uint32_t kSceneFlashColour = 0x20A040;
  // The duel variant: a second character (id kOpponentId, the HERO model)
  // placed in area 0 at kOpponentPosition facing the player (file units)
  // with its placed bit set, and an entry script that starts a duel with it
  // (StartTagDuel) after its message.
  static constexpr int16_t kOpponentId = 301;
  static constexpr int16_t kOpponentPlacedBit = 3;
  static constexpr std::array<int32_t, 3> kOpponentPosition{-256, 0, -256};
  static constexpr int16_t kOpponentHeading = 3072;
  // Its record names a second text (a title) and no first text.
  static constexpr char const* kOpponentTitle = "the stranger";
  static constexpr int16_t kDuelCameraTravel = 40;
  // Stage: the fighting duel (SyntheticGameVariant::duelFight). The duel
  // variant's fight, fought: the fighters' duel graph is
  // tests/support/synthetic_combat's, in which the held kPunchInput throws a
  // punch of kPunchDamage with the left hand, whose fist (a box of
  // kFistColour) stands kFistReach units ahead of the chest; the opponent
  // stands kFightOpponentPosition (file units), a punch's reach in front of
  // the saved game's player, and both have kFighterHealth in statistic 1.
  // After the duel, area 0's entry script shows picture kCutsceneImage.
  static constexpr uint32_t kPunchInput = 0x10;
  static constexpr int32_t kPunchDamage = 40;
  static constexpr int16_t kFighterHealth = 100;
  static constexpr float kFistReach = 20.0f;
  static constexpr uint32_t kFistColour = 0xF0D020;
  static constexpr std::array<int32_t, 3> kFightOpponentPosition{256, 0, -384};
  // Stage: the shooting sequence (SyntheticGameVariant::shooting). Area 0's
  // entry script starts the shooting mode with the player's weapon (the
  // object kWeaponObject, which the player carries with kPlayerAmmunition
  // rounds, kPlayerHealth in statistic 1), brings the enemy (id kEnemyId,
  // model GUARD: the HERO firing from its chest; kind kEnemyKind,
  // kEnemyHealth) into it and sends it along its patrol path kPatrolPath;
  // the enemy fires from its fire node, every kEnemyShotInterval ticks,
  // shots of kEnemyDamage. Area 0's script of zone kind kEnemyDownZone (an
  // enemy down) ends the sequence (ResetTagInventory, EndTagFight) and shows
  // picture kCutsceneImage. Its script of zone kind kPlayerDownZone (the
  // player floored by the enemy's shots) gives the player kPlayerHealth
  // back (through variable kPlayerDownVariable) and shows picture
  // kPlayerDownImage while it is down; the player gets up once its graph's
  // fall (group 201) has played. The player's keys in the shooting mode (the
  // inputs of the shooting set's Space, Left and Right keys): kFireInput
  // fires, kTurnLeftInput and kTurnRightInput turn it. The
  // fighters' hands (the player's weapon, the enemy's fire node) are at
  // their chests' height.
  static constexpr uint32_t kFireInput = 0x20;
  static constexpr uint32_t kTurnLeftInput = 0x400;
  static constexpr uint32_t kTurnRightInput = 0x800;
  static constexpr int16_t kEnemyId = 302;
  static inline std::string const kEnemyModel = "GUARD";
  static constexpr int16_t kEnemyPlacedBit = 4;
  static constexpr int kEnemyKind = 3;
  static constexpr int16_t kEnemyHealth = 21;
  static constexpr int16_t kEnemyDamage = 5;
  static constexpr int16_t kEnemyShotInterval = 30;
  static constexpr std::array<int32_t, 3> kEnemyPosition{-1229, 0, -579};
  static constexpr int16_t kEnemyHeading = 1024;
  static constexpr int16_t kPlayerHealth = 100;
  static constexpr int16_t kPlayerAmmunition = 50;
  // With SyntheticGameVariant::boss the enemy is the boss: of kind
  // kBossKind, it stands in its shoot action, whose grid cells are
  // kBossCellFrames frames long.
  static constexpr int kBossKind = 13;
  static constexpr int kBossCellFrames = 10;
  static constexpr int16_t kEnemyDownZone = 3;
  static constexpr int16_t kPlayerDownZone = 9;
  static constexpr int kPlayerDownVariable = 0;
  // With SyntheticGameVariant::weatherZones, area 0's scripts of the zones
  // that the weather adds as it begins (23) and as it ends (24) each count
  // their runs in a scenario variable of their own (the start data has them
  // in that variant, 0 at the start).
  static constexpr int16_t kWeatherBeginsZone = 23;
  static constexpr int16_t kWeatherEndsZone = 24;
  static constexpr int kWeatherBeganVariable = 5;
  static constexpr int kWeatherEndedVariable = 6;
  static constexpr int32_t kPlayerDownImage = 0x1A2C;
  static constexpr uint32_t kPlayerDownColour = 0x3070C0;
  // With SyntheticGameVariant::timeUp: area 0's script of zone kind
  // kTimeUpZone, which the game timer's end enters, adds 1 to variable
  // kTimeUpVariable (0 in the start data and in the saved game).
  static constexpr int16_t kTimeUpZone = 18;
  static constexpr int kTimeUpVariable = 3;
  // With SyntheticGameVariant::mecaPlayer the player is of the Meca's kind
  // (statistic 7): its shoot screen is the Meca screen (33), not screen 34.
  static constexpr int16_t kMecaKind = 5;
  // The shooting mode's hit sprite (SCPTDATA/shoot2.SCX).
  static constexpr int16_t kHitSprite = 34;
  // With SyntheticGameVariant::radar: the radar's name of area 0 (its
  // navigation map's), which a radar table lists for the session to load
  // RADAR/AREA0.WRE, the outline of area 0's floor.
  static inline std::string const kRadarScene = "AREA0";
  // The navigation map (MAP2D/AREA0.MPT): cells of kNavCell units over the
  // floor from kNavOrigin (x, z); the patrol runs back and forth between
  // the cells kPatrolCells (column, row).
  static constexpr int32_t kNavCell = 20;
  static constexpr int kNavColumns = 26;
  static constexpr int kNavRows = 20;
  static constexpr std::array<float, 2> kNavOrigin{-260.0f, -300.0f};
  static constexpr int32_t kPatrolPath = 1;
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 2> kPatrolCells{{{3, 10}, {7, 10}}};
  // The HUD's gauge pictures (Images/jauge1.bmp and jauge2.bmp): the
  // player's health on the left, a duel's opponent's on the right.
  static constexpr uint32_t kPlayerGaugeColour = 0x20A020;
  static constexpr uint32_t kOpponentGaugeColour = 0xA02020;
  // The fixed-camera variant: area 0's entry script first sets its camera
  // kFixedCameraId, whose eye stands 118 units along +z from the origin and
  // looks at it with a field of view of 75 degrees (SetTagCameraEntity).
  static constexpr int16_t kFixedCameraId = 13;

  // With a start menu (SyntheticGameVariant::startMenu): the title area,
  // where the start data begins; its decor TITLE is a floor under the start
  // position, and its entry script opens the start menu (I2D screen 29) and
  // waits for it to close.
  static constexpr int kTitleArea = 2;
  static constexpr int kStartMenuScreen = 29;
  // With a saved game (SyntheticGameVariant::savedGame): slot kSavedSlot of
  // IAM/GAMES, named kSavedName, holds area 0 with scene 0 linked and the
  // active character at kSavedPosition facing kSavedHeading (file units, as
  // the start data's), which faces the room's wall.
  static constexpr int kSavedSlot = 0;
  static inline std::string const kSavedName = "SYNTHETIC";
  static constexpr std::array<int32_t, 3> kSavedPosition{256, 0, -512};
  static constexpr int32_t kSavedHeading = 3072;

  // The 2D screens: the text banks (IAM/<short name>, entry n reads "<short
  // name> <n>") and backgrounds (I2D/bitmaps/, 640 x 480 of one colour) of
  // the terminal (screen 5), the Sneak (7), the start, save and pause menus
  // (29, 30, 31), and every UI sound (I2D/sounds/); also the options' text
  // bank (IAM/Options), which the Sneak's options tab opens. The active
  // character holds kSavePoints in statistic 5, so the save menu does not
  // refuse.
  static constexpr int kTextBankEntries = 100;
  static constexpr uint32_t kTerminalColour = 0x30A0C0;
  static constexpr uint32_t kSneakColour = 0xB07030;
  static constexpr uint32_t kMenuColour = 0x6040B0;
  static constexpr int kSavePoints = 3;
  // The fonts (FONTS/): 8 units wide letters of 10 rows, those of the menus'
  // big font (MENUINTR) of kMenuFontHeight.
  static constexpr int16_t kMenuFontHeight = 24;
  // The terminal variant: area 0's entry script opens terminal kTerminalScreen
  // and waits for its result in variable kTerminalVariable, which holds
  // kTerminalVariableStart until then.
  static constexpr int kTerminalScreen = 5;
  static constexpr int kTerminalVariable = 2;
  static constexpr int32_t kTerminalVariableStart = 77;

  // The start and the saved game (SyntheticGameVariant::newGame): the title
  // area's script keeps the start menu's choice in kMenuChoiceVariable; a new
  // game gives the player the note (kNewGameObject, into the documents'
  // object list kNewGameList; the start data holds the Sneak stage's other
  // belongings) and sets its statistic kNewGameStat (the money, 0 in the
  // start data) to kNewGameStatValue, so that it holds what the saved game of
  // the Sneak stage holds; it enables the save point and waits for a camera
  // travel of camera kCameraId (kNewGameWalkTicks ticks) while the player
  // walks. The save point is the zone kTitleSavePointTag at the end of the
  // walk (x kTitleSaveLeft to kTitleSaveRight, z kTitleSaveNear down to the
  // wall), which waits for the player however long the walk takes: entered,
  // a unit before where the wall stops the walk, its script disables it,
  // lets the walk go on to the wall for kSavePointTicks ticks (a camera
  // travel), and opens the save menu (its argument 0: saving costs no
  // point), which holds the player where it stands. The new
  // game starts at kTitleStartPosition facing kSavedHeading (file units) on
  // the title's floor, at kTitleFloorHeight; the walk, along -z, ends at the
  // title's wall at z kTitleWallDistance (world units). A load puts the player
  // of a save made there a unit short of its place, into the wall's reach,
  // which sets it back where the walk ended: within a tenth of a unit of where
  // a load of the saved game of savedGame puts its player, at the same height
  // and facing the same way. Once the save menu has closed, the save
  // point's script leads into the game's first area: area 0 loads and shows, the
  // title is hidden, and the player, over area 0's floor, is in area 0, whose
  // entry script starts the game's stages (in the whole game, the terminal).
  // A game saved at the save point keeps the choice: as it loads, the
  // title's script goes on into area 0 at once. Such a game stays in the
  // title area (the current area) until the player's first step on area 0's
  // floor, after area 0's terminal, lock and shops have held it; so the title
  // lists area 0's objects, which the buying shop sells.
  static constexpr int kMenuChoiceVariable = 0;
  static constexpr int16_t kNewGameObject = kNoteObject;
  static constexpr int kNewGameList = 2;
  static constexpr int kNewGameStat = 4;
  static constexpr int32_t kNewGameStatValue = 100;  // kSneakMoney
  static constexpr int kNewGameStatVariable = 1;
  static constexpr int16_t kNewGameWalkTicks = 120;
  static constexpr std::array<int32_t, 3> kTitleStartPosition{264, 0, -128};
  static constexpr float kTitleFloorHeight = kFloorHeight + 1.0f;
  static constexpr float kTitleWallDistance = -92.74f;
  static constexpr int16_t kTitleSavePointTag = 13;
  static constexpr float kTitleSaveLeft = 20.0f;
  static constexpr float kTitleSaveRight = 60.0f;
  static constexpr float kTitleSaveNear = kTitleWallDistance + 14.0f;
  static constexpr int16_t kSavePointTicks = 15;
  static constexpr int kSaveMenuScreen = 30;
  // Stage: the script's screens answer. Once a screen area 0's entry script
  // waits for has closed, the script shows a tag message by the answer: the
  // key's (kObjectId) when it is the right one, the note's (kNoteObject)
  // otherwise. Terminal 5 answers kTerminalRead when keys 3 and 4 were read.
  // The lock variant: the entry script opens the wheel lock kLockScreen and
  // waits for its answer in variable kLockVariable, kLockSolved when solved.
  static constexpr int32_t kTerminalRead = 3;
  static constexpr int kLockScreen = 13;
  static constexpr int kLockVariable = 1;
  static constexpr int32_t kLockSolved = 1;
  static constexpr uint32_t kLockColour = 0x8830A0;
  // Stage: a dialogue. The dialogue variant places the duel variant's second
  // character (kOpponentId, in the start data and in the saved game), and
  // area 0's entry script then starts dialogue kDialogue of IAM/DIALOG, which
  // that character owns: one line, kDialogueLine, then four answers,
  // kDialogueYes, kDialogueNo, kDialogueAsk (two lines on the classic screen)
  // and kDialogueLeave (three lines). The first's line script sets the
  // player's statistic kDialogueStat (its money) to kDialogueReward; each ends
  // the dialogue.
  static constexpr int kDialogue = 0;
  static inline std::string const kDialogueLine = "WELL MET. THE OLD GATE IS SHUT TONIGHT, BUT I KNOW A WAY IN.";
  static inline std::string const kDialogueYes = "SHOW ME THE WAY";
  static inline std::string const kDialogueNo = "NOT TONIGHT";
  static inline std::string const kDialogueAsk =
      "WHO ARE YOU, STRANGER, AND WHY WOULD YOU SHOW A WAY INTO THE CITY TO SOMEONE YOU HAVE NEVER MET BEFORE?";
  static inline std::string const kDialogueLeave =
      "I HAVE HEARD OF THE WAYS UNDER THE WALL, AND OF THOSE WHO WENT DOWN THEM AND WERE NEVER SEEN AGAIN. KEEP "
      "YOUR WAY IN, I WILL WAIT FOR THE MORNING WHEN THE GATE OPENS.";
  static constexpr int kDialogueStat = 4;
  static constexpr int kDialogueReward = 120;
  // The line is spoken: the morph MORPH/<kDialogueSpeech>.3dm of
  // kDialogueSpeechFrames frames moves the speaker while it lasts, its head
  // nodding and its mouth (the face's lower vertices) opening by
  // kMouthOpening units and more.
  static inline std::string const kDialogueSpeech = "HELLO";
  static constexpr int kDialogueSpeechFrames = 120;
  static constexpr uint32_t kFaceNodeId = 10;
  static constexpr float kMouthOpening = 1.0f;
  // With SyntheticGameVariant::firstAnswerLeadsOn, the first answer leads on
  // to a second line (id kDialogueNextLineId, kDialogueNextLine, spoken by no
  // one), whose one answer, kDialogueGoodbye, ends the dialogue.
  static constexpr int16_t kDialogueNextLineId = 1;
  static inline std::string const kDialogueNextLine = "THEN FOLLOW ME, AND KEEP QUIET.";
  static inline std::string const kDialogueGoodbye = "GOODBYE";
  // With SyntheticGameVariant::actingDialogues, IAM/DIALOG also holds
  // dialogues whose scripts act from inside the dialogue, none of which
  // starts by itself; each is owned by the second character and has a line
  // kActingLine (id 0) with one answer kActingAnswer. Dialogue
  // kFollowingDialogue's line is kFollowingLine, and its answer ends it. The
  // answer's line script of kAnswerStartsDialogue starts kFollowingDialogue
  // (LoadTagDialog); kConditionStartsDialogue's answer is offered by a
  // condition script that does. The answer's line script of
  // kAnswerOpensScreen opens terminal kTerminalScreen (ShowTagI2DBitmap, its
  // result into kTerminalVariable), kAnswerAwaitsTrack's waits for a track of
  // move group kMissingTrack, which the player lacks (AwaitTagPlayerTrack),
  // kAnswerAwaitsObject's waits for the door (scene-script object 1) to
  // play its path (LoadTagAreaScene), kAnswerLoadsArea's loads area 1 into
  // the other scene slot and waits for it (HandleAreasTag, no entry or exit
  // object) and kAnswerAwaitsCamera's waits for a camera travel of camera
  // kCameraId lasting kCameraWaitTicks (WaitTagCameraEntity), and these four
  // answers end the dialogue. The answers of kAnswerStartsDialogue and kAnswerOpensScreen
  // lead on to line 1, kLeadOnLine, whose answer ends the dialogue.
  static constexpr int kFollowingDialogue = 1;
  static constexpr int kAnswerStartsDialogue = 2;
  static constexpr int kConditionStartsDialogue = 3;
  static constexpr int kAnswerOpensScreen = 4;
  static constexpr int kAnswerAwaitsTrack = 5;
  static constexpr int kAnswerAwaitsObject = 6;
  static constexpr int kAnswerLoadsArea = 7;
  static constexpr int kAnswerAwaitsCamera = 8;
  static constexpr int16_t kCameraWaitTicks = 600;
  static constexpr int16_t kMissingTrack = 999;
  static constexpr int16_t kDoorObject = 1;
  static inline std::string const kActingLine = "A WORD BEFORE YOU GO.";
  static inline std::string const kActingAnswer = "GO ON";
  static inline std::string const kFollowingLine = "AND ONE MORE THING.";
  static inline std::string const kLeadOnLine = "AS I WAS SAYING.";
  // With SyntheticGameVariant::priceOpensScreen, IAM/GLOBAL holds the save
  // menu's price script (kind kPriceScriptKind, run at once when the buy page
  // asks the price): it puts kSavePrice into the price variable
  // kPriceVariable and opens terminal kTerminalScreen.
  // With either variant the scenario has kActingVariables variables, from
  // kFirstFreeVariable on free for a test's own scripts.
  static constexpr std::size_t kActingVariables = 16;
  static constexpr int16_t kFirstFreeVariable = 10;
  static constexpr int16_t kPriceScriptKind = 25;
  static constexpr int16_t kPriceVariable = 9;
  static constexpr int16_t kSavePrice = 2;

  // The door variant (a walk through a door into area 1): area 0's entry
  // script enables the door zone kDoorZoneTag, a quadrilateral on the room's
  // floor across the saved game's walk, x from kDoorLeft to kDoorRight and z
  // from kDoorNear down to kDoorFar (world units). Entered, its script loads
  // area 1 into the other scene slot and shows it (HandleAreasTag, no entry
  // or exit object); left, it hides the area left behind
  // (StartTagAreaTransition). Area 1's decor is then a hall: a floor
  // kHallStep units above area 0's from z kHallNear down to its wall at
  // kHallWallDistance, which faces the room, each of its own colour, under
  // the hall's ambient colour; its music track kHallTrack is there.
  static constexpr int16_t kDoorZoneTag = 9;
  static constexpr float kDoorLeft = 0.0f;
  static constexpr float kDoorRight = 80.0f;
  static constexpr float kDoorNear = -180.0f;
  static constexpr float kDoorFar = -270.0f;
  static constexpr float kHallStep = 1.0f;
  static constexpr float kHallNear = -230.0f;
  static constexpr float kHallWallDistance = -520.0f;
  static constexpr uint32_t kHallFloorColour = 0x50A878;
  static constexpr uint32_t kHallWallColour = 0xA8A030;
  static constexpr uint32_t kHallAmbientColour = 0x402838;
  static constexpr int kHallTrack = 5;
  // The Sneak stage (SyntheticGameVariant::sneak): the player's control file
  // opens the Sneak (mode command "MDSNEAK0") while the Sneak key, action 13
  // (Tab in the first control set), is held. The player, in the start data
  // and in the saved game, carries the purse and the key (object list 0) and
  // the note (list 2, the documents), with kSneakMoney in statistic 4.
  static constexpr uint32_t kSneakInput = 0x2000;
  static constexpr int16_t kSneakMoney = 100;
  // With SyntheticGameVariant::shop, area 0's own objects (its record's
  // object list, list 3) are the lantern (kLanternObject, priced
  // kLanternPrice), which its entry script offers in a buying shop (screen
  // kBuyShopScreen), then it opens the selling shop (screen kSellShopScreen),
  // each time waiting for it to close. Every variant has the shops' text bank
  // (IAM/Buy) and background (I2D/bitmaps/boutiq.bmp, of kShopColour).
  static constexpr int16_t kLanternObject = 8;
  static constexpr int16_t kLanternPrice = 30;
  static constexpr int kBuyShopScreen = 21;
  static constexpr int kSellShopScreen = 20;
  static constexpr uint32_t kShopColour = 0x3C8C50;

  // Stage order: the whole game (SyntheticGameVariant::chained). Once the
  // dialogue it starts is over, area 0's entry script waits
  // kDialoguePauseTicks ticks (a camera travel of camera kCameraId) before it
  // starts the shooting sequence.
  static constexpr int16_t kDialoguePauseTicks = 240;
  // Let go after the dialogue, the player steps clear of the speaker, who
  // stands close behind it; the sequence's end puts it on the duel's mark,
  // area 0's address kDuelMarkAddress (where the saved game stands it, facing
  // the same way), a punch's reach from the speaker, and the duel's end puts
  // it back there, facing the door.
  static constexpr int16_t kDuelMarkAddress = 6;

  // The outdoor stage (SyntheticGameVariant::outdoor): the sliders' paths run
  // along a traffic lane (a strip of area 0's floor whose node kSliderLane
  // names it a lane) at x = kSliderLaneX, beside the saved game's position;
  // the passers' and the vehicles' skins have bodies of kPasserColour and
  // kVehicleColour.
  static inline std::string const kSliderLane = "OPlane";
  static constexpr float kSliderLaneX = 150.0f;
  // The player uses a stopped slider with the action key (action 4, Return
  // in the first control set): the control file's action move runs
  // "MDACTION", which puts the player at the slider's door, kSliderDoor in
  // the slider's frame (the first key of the climb's root), and its way in
  // runs "MDSLIDIN", which opens the slider-call screen.
  static constexpr uint32_t kActionInput = 0x10;
  static constexpr std::array<float, 3> kSliderDoor{-40.0f, 0.0f, 0.0f};
  // Where the slider path along the lane's middle starts (z), near the saved
  // game's position: a slider called there stops at once, within the action
  // key's reach.
  static constexpr float kSliderCallStart = -40.0f;
  // The crowd's second spot stands kSeenSpotOffset from its path's point
  // (-150, kFloorHeight, -50), inside the view of area 0's fixed camera.
  static constexpr std::array<float, 3> kSeenSpotOffset{60.0f, 0.0f, -100.0f};
  static constexpr uint32_t kPasserColour = 0xD02CA0;
  static constexpr uint32_t kVehicleColour = 0xE0C020;
  // The outdoor stage's looks: the shadow model (MESHES/MISC/shadows.3DO and
  // its texture, under every passer and every character) is a square holding
  // a soft round spot, grey kShadowSpotGrey (of 255) at its middle, drawn
  // with kShadowFlags (translucent, subtractive): it darkens the floor it
  // lies on and never shows a colour of its own.
  static constexpr uint32_t kShadowSpotGrey = 170;
  static constexpr uint32_t kShadowFlags = 0x1000 | 0x4000;

  // Stage: the outdoor area behind the hall (SyntheticGameVariant::street).
  // The hall's entry script enables two zones of its own. At its far wall,
  // where the walk through the first door ends (x kHallZoneLeft to
  // kHallZoneRight, z kHallTurnNear down to the wall), the action key turns
  // the player round: the zone's activation script puts it on the hall's
  // address kHallTurnAddress, where it stood, facing the way back
  // (kHallTurnHeading). Walking back, the player enters the second zone (z
  // kStreetDoorFar up to kStreetDoorNear), whose script loads the outdoor
  // area kOutdoorArea into the other scene slot and shows it. The outdoor
  // area lies where area 0's room lay, its floor (kOutdoorFloorColour) at
  // area 0's floor height, a step down from the hall's, from z kWallDistance
  // to 110, with the outdoor stage's slider lane (kSliderLane), crowd and
  // traffic, rain (weather kind 1) and the ambient colour
  // kOutdoorAmbientColour. The player steps down onto it where the hall's
  // floor ends and, leaving the zone, hides the hall behind, and the zone's
  // script fades the picture in from kOutdoorFadeColour over
  // kOutdoorFadeTicks ticks.
  static constexpr int kOutdoorArea = 3;
  static constexpr int16_t kHallTurnZoneTag = 10;
  static constexpr int16_t kStreetDoorZoneTag = 11;
  static constexpr int16_t kHallTurnAddress = 7;
  static constexpr int16_t kHallTurnHeading = 1024;
  static constexpr float kHallZoneLeft = 0.0f;
  static constexpr float kHallZoneRight = 80.0f;
  static constexpr float kHallTurnNear = -470.0f;
  static constexpr float kStreetDoorFar = -420.0f;
  static constexpr float kStreetDoorNear = -200.0f;
  static constexpr uint32_t kOutdoorFloorColour = 0x687058;
  static constexpr uint32_t kOutdoorAmbientColour = 0x203040;
  static constexpr uint32_t kOutdoorFadeColour = 0x000000;
  static constexpr int16_t kOutdoorFadeTicks = 45;
  // The outdoor area's save point: its entry script enables the zone
  // kOutdoorSavePointTag (x kOutdoorSaveLeft to kOutdoorSaveRight, z
  // kOutdoorSaveNear down to kOutdoorSaveFar, by the slider lane, clear of
  // the walk in from the hall), whose
  // script opens the save menu (kSaveMenuScreen, argument 0: saving costs no
  // point) and waits for it to close.
  static constexpr int16_t kOutdoorSavePointTag = 12;
  static constexpr float kOutdoorSaveLeft = 55.0f;
  static constexpr float kOutdoorSaveRight = 110.0f;
  static constexpr float kOutdoorSaveNear = -230.0f;
  static constexpr float kOutdoorSaveFar = -290.0f;
  // With SyntheticGameVariant::streetSpeaker, where the dialogue's speaker
  // stands in the outdoor area (file units), aside of the walk in from the
  // hall and of the save point.
  static constexpr std::array<int32_t, 3> kStreetSpeakerPosition{-650, 0, -650};
  // With SyntheticGameVariant::cameraZone: area 0's camera zone, tag
  // kCameraZoneTag, whose camera is the fixed camera (kFixedCameraId); it
  // lies around the start and the saved game's places (x kCameraZoneLeft to
  // kCameraZoneRight, z kCameraZoneNear down to kCameraZoneFar, world units),
  // clear of the door zone, and area 0's entry script enables it.
  static constexpr int16_t kCameraZoneTag = 14;
  static constexpr float kCameraZoneLeft = 0.0f;
  static constexpr float kCameraZoneRight = 80.0f;
  static constexpr float kCameraZoneNear = 0.0f;
  static constexpr float kCameraZoneFar = -100.0f;
};
static_assert(SyntheticGame::kNewGameStatValue == SyntheticGame::kSneakMoney, "a new game has the Sneak's money");

// What a variant of the synthetic game changes or adds.
struct SyntheticGameVariant {
  // The entry script waits for a camera travel, then runs a host command.
  bool cameraWait = false;
  // The entry script begins a screen fade after its message (before the
  // camera wait).
  bool entryFade = false;
  // Scene 0's entry script begins a flash.
  bool sceneFlash = false;
  // A second character, and an entry script that starts a duel with it.
  bool duel = false;
  // The camera stays where area 0's fixed camera puts it.
  bool fixedCamera = false;
  // Outdoors: the traffic of tests/support/outdoor_fixture (its trajectory
  // graph, animations and skins) with passers and slider paths, and the
  // slider's engine sound.
  bool outdoor = false;
  // Its weather kind (1 rain, 2 snow, 3 sand).
  uint16_t weather = 0;
  // Area 0 has scripts for the zones of the weather's beginning and end,
  // which count how often each runs (SyntheticGame::kWeatherBeganVariable,
  // kWeatherEndedVariable).
  bool weatherZones = false;
  // The entry script also runs host command 94 with kCutsceneImage; with
  // the door, area 1's entry script runs it instead, as the player walks
  // into the hall.
  bool cutsceneCommand = false;
  // A light in its decor.
  bool decorLight = false;
  // With the light: its box ends at z SyntheticGame::kNearLightBoxEnd
  // instead of reaching the whole room.
  bool nearLightBox = false;
  // The start opens the start menu, as a game's first screen does, instead
  // of starting in area 0: an automated run's --slot loads its slot from it.
  bool startMenu = false;
  // IAM/GAMES holds a saved game (SyntheticGame::kSavedSlot).
  bool savedGame = false;
  // Area 0's entry script opens terminal 5 and waits for its result.
  bool terminal = false;
  // The title area's script starts a new game chosen on the start menu and
  // leads it into area 0 (needs startMenu).
  bool newGame = false;
  // The second character stands in area 0 and area 0's entry script starts
  // a dialogue with it.
  bool dialogue = false;
  // The second character stands in area 0, and nothing starts with it.
  bool bystander = false;
  // With the dialogue: the second character is of kind 1 (the s32 at row
  // offset 176), the character that an area load of the crowd notes as the
  // speaker of lines spoken by no one.
  bool crowdSpeaker = false;
  // Area 0's entry script opens the wheel lock and waits for its answer.
  bool lock = false;
  // Area 0 has a door zone into area 1, whose decor is a hall beyond it.
  bool door = false;
  // The scene effects' emitter is the torch on the turning room
  // (SyntheticGame::kRoomEmitterNode) instead of SyntheticGame::kEmitterNode.
  bool roomEmitter = false;
  // The Sneak stage: the Sneak key and the player's belongings.
  bool sneak = false;
  // With the Sneak stage: the Sneak key reaches into the bag first
  // (CharacterMoves::sneakReach).
  bool sneakReach = false;
  // The Sneak stage's shops: area 0's entry script opens a buying and a
  // selling shop.
  bool shop = false;
  // With the duel: the duel fought (SyntheticGame::kPunchInput and the
  // fighting graph), the opponent within reach, the fighters' health, and the
  // picture the entry script shows after the duel.
  bool duelFight = false;
  // The shooting sequence: the enemy, its animations and navigation map, the
  // player armed, the scripts that start and end the sequence.
  bool shooting = false;
  // With the shooting sequence: the player is the Meca (kind kMecaKind).
  bool mecaPlayer = false;
  // With the shooting sequence: the enemy is the boss (kind kBossKind).
  bool boss = false;
  // With the shooting sequence: area 0's entry script shows the radar first,
  // the folder holds area 0's radar wireframe (SyntheticGame::kRadarScene),
  // and the enemy down does not end the sequence, as when enemies are left.
  bool radar = false;
  // The whole game: area 0's stages follow one another instead of starting
  // together (tests/support/synthetic_whole): once the dialogue is under
  // way, the shooting sequence (the player's graph walks, talks and shoots),
  // whose end starts the fought duel.
  bool chained = false;
  // With the door and the start menu: a door zone of the hall leads into the
  // outdoor area (area kOutdoorArea) with the crowd, the traffic, the slider
  // lane and rain; the player rides sliders with its action key.
  bool street = false;
  // The walk's move events show a sprite beside the character for
  // SyntheticGame::kWalkSpriteTicks ticks each time the walk starts or
  // wraps its loop, and then play the start script's sound
  // (SyntheticGame::kStartSound): the start script's sprite
  // (SyntheticGame::kStartSprite), and during a shooting sequence, whose
  // script data replaces the start script's, its hit sprite
  // (SyntheticGame::kHitSprite).
  bool walkSprite = false;
  // With the street and the dialogue: the dialogue's speaker also stands in
  // the outdoor area (at SyntheticGame::kStreetSpeakerPosition), where its
  // dialogue can then run.
  bool streetSpeaker = false;
  // Area 0's entry script starts none of the stages above (the duel, the
  // radar, the shooting sequence, the dialogue): a test's own scripts start
  // them when it likes. The player's graph is then the whole game's (it
  // walks, talks, opens the Sneak and shoots).
  bool scriptedStages = false;
  // The key (SyntheticGame::kObjectId) lies on area 0's floor at
  // SyntheticGame::kKeyPlace, in the start data and in the saved game, and
  // the player's graph has the action key (SyntheticGame::kActionInput, which
  // runs "MDACTION"): pressed within reach of the key, the player steps up to
  // it.
  bool keyWithinReach = false;
  // Area 0 has a camera zone (SyntheticGame::kCameraZoneTag) where the
  // player starts: standing in it, the player sees the room through the
  // zone's fixed camera, as in a game's rooms.
  bool cameraZone = false;
  // Put in front of the names of IAM/GLOBAL's two places ("Square" and
  // SyntheticGame::kPlaceName): a district's name and a space, and the
  // district map shows them.
  std::string placePrefix;
  // Area 0 has a script of the game timer's end (SyntheticGame::kTimeUpZone),
  // which counts its runs in SyntheticGame::kTimeUpVariable.
  bool timeUp = false;
  // With the dialogue: the dialogues whose scripts act from inside the
  // dialogue (SyntheticGame::kFollowingDialogue and after).
  bool actingDialogues = false;
  // The save menu's price script opens a screen
  // (SyntheticGame::kPriceScriptKind).
  bool priceOpensScreen = false;
  // With chained: the ticks of the script's pause before the shooting
  // sequence.
  int16_t chainedPauseTicks = SyntheticGame::kDialoguePauseTicks;
  // Code that area 0's entry script runs last, before its end: a test's own
  // stage, as a game's data runs it where the area loads (no end of its own;
  // its jumps relative).
  std::vector<uint8_t> entryCode;
  // With the dialogue: the first answer's line script (Tag bytecode; empty
  // for the reward), whether that answer leads on to a second line
  // (SyntheticGame::kDialogueNextLineId) instead of ending the dialogue, and
  // its condition script (empty for none), run as the answers are offered.
  std::vector<uint8_t> firstAnswerScript;
  bool firstAnswerLeadsOn = false;
  std::vector<uint8_t> firstAnswerCondition;

  // The second character (the duel's opponent, the dialogue's speaker, the
  // bystander) stands in area 0.
  bool secondCharacter() const { return duel || dialogue || bystander; }
};

// The second character's row of an area's character table (the duel's
// opponent, the dialogue's speaker), as the variant gives it.
std::vector<uint8_t> secondCharacterRow(SyntheticGameVariant const& variant);

// The outdoor stage's traffic files (its trajectory graph along the slider
// lane, the crowd's animations, the passers' and the vehicles' skins and the
// slider's engine sound), and the fields of an area record that select them.
void writeOutdoorTraffic(TempFolder const& folder);
void addOutdoorTraffic(AreaHeaderLayout& header);
// The outdoor stage's slider lane, hung on a decor's root.
void addSliderLane(ThreeDoModelFixture& decor);

// The whole game that one long run plays: a start menu over a saved game,
// whose area 0, as it loads, opens a terminal, then a wheel lock, each waited
// for, then opens the shops and starts a dialogue; the shooting sequence
// follows, and its end starts the fought duel; a door zone leads into the
// hall of area 1, whose entry script shows a cutscene picture; the Sneak key
// and the player's belongings; a door of the hall into the outdoor area.
SyntheticGameVariant wholeGameVariant();

// Where a scenario's file position (the start data's, a save's) puts the
// active character in world units: file x 100 / 256 x 0.3937, less one.
std::array<float, 3> worldPlace(std::array<int32_t, 3> const& file);

// The rotation that area 0's scene script gives the room's node in its first
// tick (row-major, points turn as p x M), for fixtures that load the area
// without running its scripts.
std::array<float, 9> roomTurn();

// Area 0's decor, as written to MESHES/DECORS/DECOR0.3DO: the root "decor0"
// with the rooms, the shared node and the room's node as children; with
// `roomEmitter`, the room also holds the torch (kRoomEmitterNode), the
// decor's emitter node.
ThreeDoModelFixture areaDecorFixture(bool roomEmitter = false);
// The character's model, as written to MESHES/PERSOS/HERO.3DO.
// With `fist`, the left hand holds a fist ahead of the chest (the fighting
// duel's); with `shoulder`, the chest has a left shoulder, which a step up to
// an object measures from; with `face`, the head has a face
// (characterFace()).
ThreeDoModelFixture characterFixture(bool fist = false, bool shoulder = false, bool face = false);
// The face of the character's model: node "Visage" (id kFaceNodeId) under
// the head, a quad of the head's colour over the front of the head, where
// the mouth is, which the dialogue's morph moves.
ThreeDoNodeFixture characterFace();
// The character's control file, as written to ANIMS/HEROANIM.CTL: one start
// group (id 100) whose entry move "Stand" (move 0) holds the root still and
// offers "Walk" (move 1) while the forward action is held; the walk's root
// moves kWalkStride units a frame along x, round and round while the action
// lasts, and goes back to the stand when the action is let go. Both banks
// have `frames` frames (four in the game). Without `startGroup` the group is
// not marked as the start group: the file has no start move. `extra` adds
// moves of the stages (CharacterMoves).
struct CharacterMoves {
  // The walk's move events (sprites and sounds it starts).
  std::vector<formats::CtlFile::Voice> walkEvents;
  // The dialogue's group (id 400): a listening move whose instant moves
  // turn the validation, down and up inputs into the dialogue menu's keys
  // (mode commands "I2DM0", "I2DMD", "I2DMU").
  bool talks = false;
  // The stand and the walk also offer an instant move on the Sneak key
  // that runs the mode command "MDSNEAK0".
  bool sneakKey = false;
  // With the Sneak key: the key opens the Sneak only once a reach into the
  // bag has played out (sneakReachMoves), as a way in that a player may
  // take in any step, the pause menu's own among them.
  bool sneakReach = false;
  // The stand is also the shooting mode's: it offers the shot and the turns
  // on their keys, and the file has the mode's groups (as the shooting
  // variant's graph, tests/support/synthetic_combat).
  bool shoots = false;
  // The stand and the walk also offer an instant move on the action key that
  // runs "MDACTION", and the file has the slider's ways in (group 0x3C) and
  // out (group 0x3D), as tests/support/synthetic_sneak writes them.
  bool ridesSliders = false;
};
std::vector<uint8_t> characterControlFile(bool startGroup = true, int frames = 4,
                                          CharacterMoves const& extra = {});

// Writes IAM/AREA, IAM/SCENE, the decors, the sky, the object models, the
// scene scripts, the character's files, the music track, the voice-offs, the
// fonts, the pictures, the object table, the shadow model, the screens' text
// banks, backgrounds, sounds and models and the start data (IAM/START and
// IAM/GLOBAL) into the folder.
void writeSyntheticGame(TempFolder const& folder, SyntheticGameVariant const& variant = {});

// IAM/AREA as writeSyntheticGame writes it: area 0 and area 1, then the
// variant's title and outdoor areas.
std::vector<uint8_t> syntheticAreaFile(SyntheticGameVariant const& variant = {});

// The game's start data: area 0 with scene 0 linked, the synthetic character
// active (its row names its model and control file) at kStartPosition facing
// kStartHeading (file units), the area's own placement of it left unplaced;
// in the duel variant the opponent's placed bit is set, and with a start menu
// the start data begins in the title area.
std::vector<uint8_t> syntheticStartFile(SyntheticGameVariant const& variant = {});
// The save-games file of the saved-game variant: an option block of defaults
// and the saved game in slot kSavedSlot (or the given slot). A variant's
// saved game also carries what its start data adds (the second character or
// the enemy placed, the fighters' health, the Sneak's belongings).
std::vector<uint8_t> syntheticSavesFile(int slot = SyntheticGame::kSavedSlot, SyntheticGameVariant const& variant = {});
// A GAMES file of a game never saved: its option block, every slot empty.
std::vector<uint8_t> syntheticUnsavedFile();
std::vector<uint8_t> syntheticGlobalFile(SyntheticGameVariant const& variant = {});

// The scenario state of the synthetic game: area 0 linked to scene 0, the
// object's placement present and set in the scene.
formats::ScenarioState syntheticScenarioState();

// Decor building blocks (world or node units, y pointing down): a quad in
// the plane `axis` = `at` between `low` and `high` on the two other axes,
// facing the positive or the negative side of that axis; a closed box of six
// outward faces; a node's bounding sphere and box around its vertices.
void addAxisFace(ThreeDoNodeFixture& node, std::size_t axis, float at, bool positive, std::array<float, 3> const& low,
                 std::array<float, 3> const& high, uint32_t colour);
void addBox(ThreeDoNodeFixture& node, std::array<float, 3> const& low, std::array<float, 3> const& high,
            uint32_t colour);
void boundVertices(ThreeDoNodeFixture& node);
// The bounds of a decor's root around faces given in world coordinates (the
// node's vertices): their box, and a sphere about the root's own place, the
// origin, which is what a node with children is culled by.
std::array<uint32_t, 10> rootBounds(ThreeDoNodeFixture node);

// A decor of `nodeCount` nodes: a root named `rootName` with the others as
// its children, named `prefix` + index, and `extraNames` as the last children;
// each child is a 2 x 2 untextured panel facing -z.
ThreeDoModelFixture decorFixture(std::string const& rootName, int nodeCount, std::string const& prefix,
                                 std::vector<std::string> const& extraNames = {});

}  // namespace zalvern::testing
