#pragma once
// MultiplanScreen: the storage terminal (screen 2). Four modes on the left
// choose what the object list on the right shows and what validating a row
// does: send one of the player's objects to the storage, take one back, view
// a stored object, or discard one after a confirmation.

#include <cstdint>

#include "game/ui/sneak.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

class MultiplanScreen {
 public:
  static constexpr uint32_t kMainPageId = 0x4E5930;
  static constexpr uint32_t kViewPageId = 0x4E5998;
  static constexpr uint32_t kConfirmPageId = 0x4E5A00;
  static constexpr uint32_t kModesGroupId = 0x4E53A0;
  static constexpr uint32_t kRowsGroupId = 0x4E5670;
  static constexpr uint32_t kInfoGroupId = 0x4E5910;
  static constexpr uint32_t kFirstModeId = 0x4E5270;
  static constexpr uint32_t kLastModeId = 0x4E5348;
  static constexpr uint32_t kViewBoxId = 0x4E57E0;
  static constexpr uint32_t kFirstRowId = 0x4E53C0;

  // Object commands and message entries of the "Sneak" text bank.
  enum Command : int { kDiscard = 6, kStore = 7, kTakeBack = 8, kCanStore = 9, kCanDiscard = 10 };
  static constexpr int kDoneMessage = 8;
  static constexpr int kStoreRefusedMessage = 7;
  static constexpr int kTakeRefusedMessage = 6;
  static constexpr int kDiscardRefusedMessage = 4;

  MultiplanScreen(ui::System& system, Sneak::Host& host);
  MultiplanScreen(MultiplanScreen const&) = delete;
  MultiplanScreen& operator=(MultiplanScreen const&) = delete;

  void bindHandlers();
  // Enters the main page with the first mode and the player's objects.
  void open(ui::Instance& instance);

  // The host object list shown: 0 the player's, 1 the storage.
  int32_t listKind = 0;

  int mainPage() const { return mainPage_; }
  int rowsGroup() const { return rowsGroup_; }

 private:
  int moveMode(ui::Instance& instance, int group);
  int mainPageInput(ui::Instance& instance);
  // Mode element handlers: show list kind (-1: keep) and focus the rows.
  int chooseMode(ui::Instance& instance, int kind);
  int validateRow(ui::Instance& instance, int row);
  int confirmDiscard(ui::Instance& instance);
  // Shows the host list with the row filter of the mode element.
  void showList(int kind, int modeElement);
  // Refills the list after a change; an emptied list gives the focus back
  // to the modes.
  void refreshList();
  int modePosition() const;
  int selectedItem() const;
  int listLength() const;
  void focusRows(int position);

  ui::System* ui_;
  Sneak::Host* host_;
  int mainPage_ = -1;
  int viewPage_ = -1;
  int confirmPage_ = -1;
  int modesGroup_ = -1;
  int rowsGroup_ = -1;
  int infoGroup_ = -1;
  int firstMode_ = -1;
  int lastMode_ = -1;
  int viewBox_ = -1;
  int firstRow_ = -1;
};

}  // namespace zalvern::game
