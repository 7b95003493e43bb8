#pragma once
// Sneak: the player's hand-held device (screens 7 and 9). Sneak::Host is what
// the Sneak and shop screens ask of the game beyond ui::Host: using, buying,
// selling and combining objects, places and sliders, messages and sounds.
// The screen has six tabs: the character panels, calling a traffic slider,
// the inventory (use, combine, view, district travel), the documents with a
// reader, the options (the options screen under it) and leaving. The screen
// object also binds the group input that moves a selection left and right,
// which the groups of several screens use.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/ui_host.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

// What the Sneak screen holds for one game: its list and its combination
// under way. Read by the drawing each frame: the list rows whose item is one
// of the three combine values are marked while combining.
struct SneakPlay {
  // What the list group shows.
  enum ListMode : int32_t { kObjects = 0, kDocuments = 2, kSliderPlaces = 4 };
  int32_t listMode = kObjects;
  bool combining = false;
  int32_t combineFirst = -1;
  int32_t combineHeld = -1;
  int32_t combineSecond = -1;
  int32_t selectedDocument = -1;
};

class Sneak : public SneakPlay {
 public:
  using Position = std::array<float, 3>;

  class Host : public ui::Host {
   public:
    // Status done: used; value: an object to attach to the player.
    virtual ui::HostResult useObject(int /*item*/) { return {0, ui::HostResult::kNone}; }
    virtual ui::HostResult buyObject(int /*item*/) { return {0, ui::HostResult::kRefused}; }
    virtual ui::HostResult sellObject(int /*item*/) { return {0, ui::HostResult::kRefused}; }
    virtual int playerStat(int /*stat*/) { return 0; }
    virtual int addZoneToScene(int /*kind*/, int /*value*/) { return 0; }
    virtual void attachObjectToPlayer(int /*object*/) {}
    // Combines two objects, or acts on the first alone (second -1).
    virtual bool objectAction(int /*first*/, int /*second*/) { return false; }
    virtual bool playerPosition(Position& /*out*/) { return false; }
    virtual bool objectPosition(int /*object*/, Position& /*out*/) { return false; }
    virtual std::string currentSceneName() { return {}; }
    virtual int travelToDistrict(std::string const& /*sceneName*/) { return 0; }
    virtual void stopSequence(int /*sequence*/) {}
    virtual bool callSlider(Position const& /*position*/) { return false; }
    virtual int sliderCallObject() { return -1; }
    virtual void setSliderCallObject(int /*object*/) {}
    virtual void closeObjectView() {}
    virtual bool boardSlider(ui::Instance& /*instance*/, int /*argument*/) { return false; }
    virtual void attachCameraToSlider() {}
    virtual void setSneakReleased() {}
    virtual void showSneakMessage(int /*entry*/) {}
    virtual void showScreenMessage(int /*screenId*/, int /*entry*/) {}
    virtual void playSound(int /*sound*/) {}
    // 5: the item has a 3D model to show.
    virtual int objectItemState(int /*item*/) { return 0; }
  };

  // Group input: the selection moves with left and right.
  static constexpr uint32_t kSideMoveHandler = 0x42A930;

  // Message entries of the "Sneak" text bank and screen sounds.
  static constexpr int kCombineRefusedMessage = 35;
  static constexpr int kNoSliderMessage = 42;
  static constexpr int kCombinedSound = 12;
  static constexpr int kUseFailedSound = 13;
  static constexpr int kViewOpenSound = 8;
  static constexpr int kViewCloseSound = 9;

  // Page ids.
  static constexpr uint32_t kPanelsPageId = 0x4DED80;
  static constexpr uint32_t kSliderPageId = 0x4DEDE8;
  static constexpr uint32_t kInventoryPageId = 0x4DEE50;
  static constexpr uint32_t kDocumentsPageId = 0x4DEF88;
  static constexpr uint32_t kOptionsPageId = 0x4DF058;
  static constexpr uint32_t kLeavePageId = 0x4DF0C0;
  static constexpr uint32_t kObjectActionsPageId = 0x4DEEB8;
  static constexpr uint32_t kReaderPageId = 0x4DEFF0;
  static constexpr uint32_t kObjectViewPageId = 0x4DEF20;
  static constexpr uint32_t kDistrictPageId = 0x4DF190;
  // Group ids.
  static constexpr uint32_t kTabsGroupId = 0x4DE210;
  static constexpr uint32_t kListGroupId = 0x4DE6F0;
  static constexpr uint32_t kActionsGroupId = 0x4DE318;
  static constexpr uint32_t kSliderGroupId = 0x4DEA08;
  static constexpr uint32_t kPanelGroupId = 0x4DE900;
  static constexpr uint32_t kConfirmGroupId = 0x4DEBA0;
  static constexpr uint32_t kFooterGroupId = 0x4DEC58;
  static constexpr uint32_t kPlacesGroupId = 0x4DE420;
  // Element ids.
  static constexpr uint32_t kPanelsTabId = 0x4DDFB0;
  static constexpr uint32_t kSliderTabId = 0x4DDFF8;
  static constexpr uint32_t kInventoryTabId = 0x4DE040;
  static constexpr uint32_t kDocumentsTabId = 0x4DE088;
  static constexpr uint32_t kOptionsTabId = 0x4DE0D0;
  static constexpr uint32_t kLeaveTabId = 0x4DE118;
  static constexpr uint32_t kCharacterPanelId = 0x4DE810;
  static constexpr uint32_t kStatisticsPanelId = 0x4DE858;
  static constexpr uint32_t kCallHereId = 0x4DE920;
  static constexpr uint32_t kChoosePlaceId = 0x4DE968;
  static constexpr uint32_t kBoardId = 0x4DE9B0;
  static constexpr uint32_t kUseId = 0x4DE230;
  static constexpr uint32_t kCombineId = 0x4DE278;
  static constexpr uint32_t kViewId = 0x4DE2C0;
  static constexpr uint32_t kObjectViewBoxId = 0x4DE710;
  static constexpr uint32_t kDocumentPreviewId = 0x4DEA98;
  static constexpr uint32_t kFooterTextId = 0x4DEC08;
  static constexpr uint32_t kTravelSequenceId = 0x4DEC78;
  static constexpr uint32_t kDistrictNumberId = 0x4DECC0;

  Sneak(ui::System& system, Host& host);
  Sneak(Sneak const&) = delete;
  Sneak& operator=(Sneak const&) = delete;

  void bindHandlers();
  // Prepares and enters the screen: variant 0 the inventory, 1 the slider
  // call. The instance keeps the variant; the handlers read it there.
  void open(ui::Instance& instance, int variant);
  // The screen manager removes a Sneak instance.
  void close(ui::Instance& instance);

  // Filled by the screen manager: focus to the options screen, and hide or
  // show the options instance under the Sneak screen.
  std::function<void()> activateOptions;
  std::function<void(bool hidden)> optionsLeft;

  // The Sneak of a new game starts as a fresh session's.
  void resetForNewGame() { static_cast<SneakPlay&>(*this) = {}; }

  int inventoryPage() const { return inventoryPage_; }
  int sliderPage() const { return sliderPage_; }
  int listGroup() const { return listGroup_; }

 private:
  // Handlers of the tabs, the panels, the options and the leave pages.
  void bindPageHandlers();
  // Handlers of the inventory, its object pages and the district travel.
  void bindInventoryHandlers();
  // Handlers of the slider page and of the document list.
  void bindSliderAndDocumentHandlers();

  int panelFocus(ui::Instance& instance, int page);
  void showPanel(int selection);
  void enterSliderPage(ui::Instance& instance);
  int sliderPageInput(ui::Instance& instance, int page);
  // Sends a slider to the position; closes the screen when one was sent,
  // else shows the refusal. True when sent.
  bool sendSlider(ui::Instance& instance, Position const& position);
  int validateListRow(ui::Instance& instance, int row);
  int useObject(ui::Instance& instance);
  int combineObject();
  int viewObject(ui::Instance& instance);
  void enterInventory();
  void enterDistrictTravel(ui::Instance& instance);
  void enterDocuments(ui::Instance& instance);
  void selectDocument(int item);
  void backToInventory(ui::Instance& instance);

  // The item of the list group's selected row; -1 none.
  int selectedItem() const;
  int elementValue(uint32_t id) const;
  void setElementValue(uint32_t id, int value);
  void setElementValueAt(int row, int value);
  void showElement(uint32_t id, bool shown);
  // Shown and usable, or hidden and skipped.
  void offerElement(uint32_t id, bool offered);
  void setGroupSkipped(int group, bool skipped);
  bool groupSkipped(int group) const;
  // The page's focused group position, -1 without a page.
  int pageFocus(int page) const;
  void setPageFocus(int page, int position);
  void takeTabColour(int group, uint32_t tabId);
  void clearListScrollMarks();
  int listLength() const;

  ui::System* ui_;
  Host* host_;
  int inventoryPage_ = -1;
  int sliderPage_ = -1;
  int panelsPage_ = -1;
  int documentsPage_ = -1;
  int objectActionsPage_ = -1;
  int readerPage_ = -1;
  int objectViewPage_ = -1;
  int leavePage_ = -1;
  int districtPage_ = -1;
  int tabsGroup_ = -1;
  int listGroup_ = -1;
  int actionsGroup_ = -1;
  int sliderGroup_ = -1;
  int panelGroup_ = -1;
  int confirmGroup_ = -1;
  int footerGroup_ = -1;
  int placesGroup_ = -1;
};

}  // namespace zalvern::game
