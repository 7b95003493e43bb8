// Buying an extra save on the save menu.

#include "game/ui/start_menu.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {

// Refills the list group and copies the value of its selected row into the cost text, or -1 when
// the list is empty or has no such row. Both buy pages call this on entry.
void StartMenu::showBuyList(ui::Instance& instance) {
  ui->setList(buyListGroup, 0, kBuyList);
  ui::Group const* list = ui->groupAt(buyListGroup);
  int item = -1;
  if (list != nullptr && list->listLength > 0) {
    if (ui::Element const* row = ui->elementAt(ui->selectedElement(buyListGroup))) item = row->value;
  }
  if (ui::Element* e = ui->elementAt(costText)) e->value = item;
  (void)instance;
}

void StartMenu::enterBuyPage(ui::Instance& instance) {
  // The price is fetched once here; buyYes charges this stored figure, not a fresh one.
  saveCost = host->AddZoneAndGetVariable();
  setTextEntry(buyMessage, 6);
  setElementShown(buyMessage, true);
  if (ui::Element* e = ui->elementAt(buyMessage)) e->y = 400;
  setTextSection(costText, 0);
  // The confirm page and buyYes set bit 7 and leave it set, so it has to be cleared on each entry
  // here.
  ui->setElementFlags(costText, ui::kFlags2 | ui::bit(7) | ui::bit(0), false);
  if (ui::Element* e = ui->elementAt(costText)) e->y = 250;
  setElementShown(costValue, true);
  setElementShown(buyDone, false);
  showBuyList(instance);
  ui::Group const* list = ui->groupAt(buyListGroup);
  // An empty list cannot take the focus, so group 1 gets it; otherwise the focus stays as it was.
  if (list != nullptr && list->listLength <= 0) {
    if (ui::Page* page = ui->pageAt(buyPage)) page->focusedGroup = 1;
  }
}

void StartMenu::enterBuyConfirmPage(ui::Instance& instance) {
  setTextEntry(buyMessage, 6);
  setElementShown(buyMessage, true);
  if (ui::Element* e = ui->elementAt(buyMessage)) e->y = 290;
  setTextSection(costText, 0);
  ui->setElementFlags(costText, ui::kFlags2 | ui::bit(7), true);
  setElementShown(costText, false);
  if (ui::Element* e = ui->elementAt(costText)) e->y = 180;
  setGroupShown(buyButtons, true);
  showBuyList(instance);
  ui::Group const* list = ui->groupAt(buyListGroup);
  if (ui::Page* page = ui->pageAt(buyConfirmPage)) page->focusedGroup = list != nullptr && list->listLength > 0 ? 0 : 1;
}

void StartMenu::buyYes(ui::Instance& instance) {
  // When the stat does not cover the cost, nothing on the page changes and the buttons stay up.
  if (!host->spendStat5(saveCost)) return;
  // Section 1 replaces the section 0 text that both page entries put back.
  setTextSection(costText, 1);
  ui->setElementFlags(costText, ui::kFlags2 | ui::bit(7), true);
  setElementShown(costText, true);
  setGroupShown(buyButtons, false);
  setElementShown(buyMessage, false);
  setElementShown(costValue, false);
  setElementShown(buyDone, true);
  if (ui::Page* page = ui->pageAt(instance.page)) page->focusedGroup = 1;
}

}  // namespace zalvern::game
