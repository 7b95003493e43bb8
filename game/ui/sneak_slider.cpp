// The Sneak's slider page (calling a traffic slider here, to a chosen place,
// boarding it) and its document list.

#include "game/ui/sneak.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kSliderHidden = ui::kFlags2 | ui::bit(0);

constexpr uint32_t kListInputKey = 0x49C050;
constexpr uint32_t kSliderEnterKey = 0x49D170;
constexpr uint32_t kSliderLeaveKey = 0x49D320;
constexpr uint32_t kSliderInputKey = 0x49D4D0;
constexpr uint32_t kCallHereKey = 0x49D400;
constexpr uint32_t kChoosePlaceKey = 0x49D480;
constexpr uint32_t kBoardKey = 0x49D4A0;
constexpr uint32_t kDocumentsEnterKey = 0x49D750;
constexpr uint32_t kDocumentsLeaveKey = 0x49D860;
constexpr uint32_t kDocumentsInputKey = 0x49D8B0;

// Used as a mask, so either input counts, whatever other bits are set with it.
constexpr uint32_t kBackOrClose = ui::kInputBack | ui::kInputClose;
constexpr int kListRows = 9;
constexpr int kDocumentRows = 5;
// The item state of a document with a picture.
constexpr int kPictureItemState = 5;

// Focus positions of the slider page.
constexpr int kTabsFocus = 0;
constexpr int kSliderFocus = 1;
constexpr int kListFocus = 2;
// Focus position of the list on the document page.
constexpr int kDocumentListFocus = 1;

}  // namespace

// Like the inventory handlers, these keep a bare this pointer to the Sneak.
void Sneak::bindSliderAndDocumentHandlers() {
  // The list input is shared by all list modes. In the document list a handled scroll also has to
  // renew the preview, or it would keep showing the document selected before.
  ui_->bindHandler(kListInputKey, [this](ui::Instance& instance, int group) {
    if (!ui_->scrollListInput(instance, group)) return 0;
    if (listMode == kDocuments) selectDocument(selectedItem());
    return 1;
  });
  ui_->bindHandler(kSliderEnterKey, [this](ui::Instance& instance, int) {
    enterSliderPage(instance);
    return 0;
  });
  // The camera goes to the slider when variant 1 is left by back or close. Leaving through a sent
  // call or a tab, without those inputs, does not move it.
  ui_->bindHandler(kSliderLeaveKey, [this](ui::Instance& instance, int) {
    if (instance.variant == 1 && (instance.input & kBackOrClose) != 0) host_->attachCameraToSlider();
    return 0;
  });
  ui_->bindHandler(kSliderInputKey, [this](ui::Instance& instance, int page) { return sliderPageInput(instance, page); });
  ui_->bindHandler(kCallHereKey, [this](ui::Instance& instance, int) {
    Position position{};
    if (host_->playerPosition(position)) sendSlider(instance, position);
    return 0;
  });
  // Just moves the focus to the list. The place is chosen there, through validateListRow in
  // kSliderPlaces mode.
  ui_->bindHandler(kChoosePlaceKey, [this](ui::Instance& instance, int) {
    setPageFocus(instance.page, kListFocus);
    return 1;
  });
  ui_->bindHandler(kBoardKey, [this](ui::Instance& instance, int argument) {
    // If boarding is refused the page stays open.
    if (host_->boardSlider(instance, argument)) instance.state = ui::Instance::kClosing;
    return 0;
  });

  ui_->bindHandler(kDocumentsEnterKey, [this](ui::Instance& instance, int) {
    enterDocuments(instance);
    return 0;
  });
  ui_->bindHandler(kDocumentsLeaveKey, [](ui::Instance&, int) { return 0; });
  ui_->bindHandler(kDocumentsInputKey, [this](ui::Instance& instance, int page) {
    ui::Page const* p = ui_->pageAt(page);
    // focusedGroup is a position in the page's group list, so it is range-checked before indexing
    // and the group found there is compared. The test runs before moveGroupFocus, so it describes
    // the focus as it was when this input arrived.
    bool const onList = p != nullptr && p->focusedGroup >= 0 &&
                        static_cast<std::size_t>(p->focusedGroup) < p->groups.size() &&
                        p->groups[p->focusedGroup] == listGroup_;
    showElement(kDocumentPreviewId, onList);
    return ui_->moveGroupFocus(instance, page, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
  });
}

// A successful call closes the screen, while a refused one shows a message and leaves the page
// open. The result lets validateListRow remember the call object only when a slider is coming.
bool Sneak::sendSlider(ui::Instance& instance, Position const& position) {
  if (host_->callSlider(position)) {
    instance.state = ui::Instance::kClosing;
    return true;
  }
  host_->showSneakMessage(kNoSliderMessage);
  return false;
}

// Variant 1 offers choosing a place and boarding, with position 1 selected. Other variants offer
// calling the slider here, with position 0 selected.
void Sneak::enterSliderPage(ui::Instance& instance) {
  bool const choosing = instance.variant == 1;
  if (ui::Group* slider = ui_->groupAt(sliderGroup_)) slider->selected = choosing ? 1 : 0;
  offerElement(kCallHereId, !choosing);
  offerElement(kChoosePlaceId, choosing);
  offerElement(kBoardId, choosing);
  ui_->setGroupFlags(listGroup_, kSliderHidden, false);
  if (ui::Group* list = ui_->groupAt(listGroup_)) list->count = kListRows;
  listMode = kSliderPlaces;
  ui_->setList(listGroup_, 0, kSliderPlaces);
  clearListScrollMarks();
  takeTabColour(listGroup_, kSliderTabId);
  takeTabColour(footerGroup_, kSliderTabId);
  // Checked after setList, so the length is that of the places. Focus on an empty list would leave
  // nothing to select.
  if (listLength() == 0 && pageFocus(sliderPage_) == kListFocus) setPageFocus(sliderPage_, kTabsFocus);
}

namespace {

// The first (direction +1) or last (-1) position of the group whose element
// is not skipped; -1 when none is.
int usableEnd(ui::System const& ui, int group, int direction) {
  ui::Group const* g = ui.groupAt(group);
  if (g == nullptr) return -1;
  int const n = ui.memberCount(*g);
  for (int k = 0; k < n; ++k) {
    // With four members, direction -1 tries positions 3, 2, 1, 0. The result is a position in the
    // group, comparable with Group::selected, and not an element index.
    int const position = direction > 0 ? k : n - 1 - k;
    ui::Element const* e = ui.elementAt(g->members[position]);
    // A missing element is passed over like a skipped one.
    if (e != nullptr && (e->flags & ui::bit(2)) == 0) return position;
  }
  return -1;
}

}  // namespace

// With a call point marked, any key sends the slider there. Otherwise left
// and right move between the tabs and the slider buttons, up and down
// between the buttons and the list.
int Sneak::sliderPageInput(ui::Instance& instance, int page) {
  uint32_t const in = instance.input;
  int const callObject = host_->sliderCallObject();
  if (callObject != -1) {
    // The handler can run without any input, and that must not send the slider.
    if (in == 0) return 0;
    Position position{};
    // The position is asked for on each key, so the call goes to where the object is now. If it
    // has none, nothing is sent.
    if (host_->objectPosition(callObject, position)) sendSlider(instance, position);
    return 0;
  }
  bool const sideways = (in & (ui::kInputLeft | ui::kInputRight)) != 0;
  // A group takes the focus only if it is not skipped and has at least one usable element. focusOn
  // returns 0 otherwise and leaves the focus where it was.
  auto canTake = [this](int group) { return !groupSkipped(group) && usableEnd(*ui_, group, 1) != -1; };
  auto focusOn = [&](int position, int group) {
    if (!canTake(group)) return 0;
    setPageFocus(page, position);
    return 1;
  };
  ui::Group* list = ui_->groupAt(listGroup_);
  ui::Group* slider = ui_->groupAt(sliderGroup_);
  switch (pageFocus(page)) {
    case kListFocus: {
      if (list == nullptr) return 0;
      // Compared with the usable ends rather than with 0 and the last index, because end rows may
      // be skipped. If rows 0 and 1 are skipped, up leaves the list from row 2.
      bool const upAtTop = (in & ui::kInputUp) != 0 && list->selected == usableEnd(*ui_, listGroup_, 1);
      bool const downAtEnd = (in & ui::kInputDown) != 0 && list->selected == usableEnd(*ui_, listGroup_, -1);
      if (upAtTop || downAtEnd) return focusOn(kSliderFocus, sliderGroup_);
      if (sideways) return focusOn(kTabsFocus, tabsGroup_);
      return 0;
    }
    case kTabsFocus:
      // Left and right both lead to the slider buttons, because the two groups form a ring
      // sideways.
      return sideways ? focusOn(kSliderFocus, sliderGroup_) : 0;
    case kSliderFocus: {
      if (slider == nullptr) return 0;
      // Left leaves the buttons only from the first usable one and right only from the last. With
      // a single usable button, both leave at once.
      bool const leftAtFirst = (in & ui::kInputLeft) != 0 && slider->selected == usableEnd(*ui_, sliderGroup_, 1);
      bool const rightAtLast = (in & ui::kInputRight) != 0 && slider->selected == usableEnd(*ui_, sliderGroup_, -1);
      if (leftAtFirst || rightAtLast) return focusOn(kTabsFocus, tabsGroup_);
      bool const up = (in & ui::kInputUp) != 0;
      // focusOn moves the focus as a side effect, so it stands last in the condition. Up enters
      // the list at its last usable row and down at its first: with nine usable rows, at 8 and at
      // 0. If both are pressed, up wins.
      if ((up || (in & ui::kInputDown) != 0) && focusOn(kListFocus, listGroup_) != 0) {
        if (list != nullptr) list->selected = usableEnd(*ui_, listGroup_, up ? -1 : 1);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void Sneak::enterDocuments(ui::Instance& instance) {
  // Coming back from the reader keeps the focus where it was. From any other page it starts at
  // position 0.
  if (instance.previousPage != readerPage_) setPageFocus(documentsPage_, 0);
  if (ui::Group* list = ui_->groupAt(listGroup_)) list->count = kDocumentRows;
  listMode = kDocuments;
  ui_->setList(listGroup_, 0, kDocuments);
  clearListScrollMarks();
  // An empty list still has to go through selectDocument, with -1, to drop the document shown
  // before. The focus then leaves the list.
  if (listLength() > 0) {
    selectDocument(selectedItem());
  } else {
    selectDocument(-1);
    if (pageFocus(documentsPage_) == kDocumentListFocus) setPageFocus(documentsPage_, 0);
  }
  // Hidden on entry. The page's input handler shows the preview once it finds the focus on the
  // list.
  showElement(kDocumentPreviewId, false);
  takeTabColour(listGroup_, kDocumentsTabId);
  takeTabColour(footerGroup_, kDocumentsTabId);
  ui_->setElementColour(ui_->elementIndex(kFooterTextId), 0, 0, 0);
}

// The selected document is the item of the preview, which the reader shows
// whole: its text becomes the shown object's label, and a picture's image
// the selected picture, as the object view shows an inventory object.
void Sneak::selectDocument(int item) {
  selectedDocument = item;
  setElementValue(kDocumentPreviewId, item);
  // The -1 is stored first, which empties the preview, and the host is not asked to show an item
  // that does not exist.
  if (item == -1) return;
  host_->showObject(item);
  if (host_->objectItemState(item) == kPictureItemState) {
    host_->selectObject(item);
  } else {
    // Without this, a text document would keep the picture of the one selected before it.
    host_->clearSelectedObject();
  }
}

}  // namespace zalvern::game
