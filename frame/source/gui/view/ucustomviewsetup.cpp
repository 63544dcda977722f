// The custom view setup dialog: the visible and hidden item lists, the show, hide and move
// commands on their selections, and the presets of the arrangement.
#include "gui/view/ucustomviewsetup.h"

#include "gui/app/uwindow.h"
#include "gui/controls/upresetcontrols.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ucustomview.h"
#include "storage/fpresetpool.h"

#include <algorithm>

namespace vorn {

namespace {

// Runs a dialog over one shared set of settings items, shown as two lists that keep no rows of
// their own. Each list filters the items anew for every question, so a row number holds only until
// an item changes its hidden flag or its place. The dialog's buttons arrive as tagged values in
// onChanged, which flips or moves the items behind the selected rows and then has the settings
// rebuild. The commands do nothing until createView has built the list they read from. A notice
// from the settings themselves only recounts and redraws both lists.
constexpr uint64_t kListStyle = 0x200012;
constexpr int32_t kListSizeParameter = 16;
constexpr int32_t kTextInset = 3;
constexpr int32_t kBlack = 0;
constexpr int32_t kGrey = 7;

} // namespace

// ---- UCustomItemListDef ----

bool UCustomItemListDef::lists(UCustomSettingsItem* item) const
{
    // The dialog's two lists differ only in hidden_, so an available item that is not fixed stands
    // in exactly one of them and a fixed or unavailable item in neither.
    return !item->isFixed() && settings_->isItemAvailable(item) && item->isHidden() == hidden_;
}

int32_t UCustomItemListDef::countRows() const
{
    int32_t rows = 0;
    for (int32_t i = 0; i < settings_->getItems().count(); ++i)
        rows += lists(static_cast<UCustomSettingsItem*>(settings_->getItems().at(i))) ? 1 : 0;
    return rows;
}

UCustomSettingsItem* UCustomItemListDef::itemAt(int32_t row) const
{
    // The row number counts down over listed items only. For row 1 of A (listed), B (not listed)
    // and C (listed), A lowers it to 0, B leaves it alone because the test stops at lists(), and C
    // is answered. A negative row ends the loop at once and gives null.
    for (int32_t i = 0; i < settings_->getItems().count() && row >= 0; ++i) {
        auto* item = static_cast<UCustomSettingsItem*>(settings_->getItems().at(i));
        if (lists(item) && row-- == 0)
            return item;
    }
    return nullptr;
}

// The inverse of itemAt for the list as it stands now. An item that this list does not show, or
// null, gives -1.
int32_t UCustomItemListDef::rowOf(const UCustomSettingsItem* item) const
{
    int32_t row = 0;
    for (int32_t i = 0; i < settings_->getItems().count(); ++i) {
        auto* listed = static_cast<UCustomSettingsItem*>(settings_->getItems().at(i));
        if (!lists(listed))
            continue;
        if (listed == item)
            return row;
        ++row;
    }
    return -1;
}

void UCustomItemListDef::recount()
{
    // Without a view there is no count to set. The view draws through itemAt, so its count has to
    // follow each change of the items.
    if (UMatrixView* view = getMatrixView())
        view->setRowCount(countRows());
}

bool UCustomItemListDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UCustomSettingsItem* item = column == 0 ? itemAt(row) : nullptr;
    // A cell outside column 0 or beyond the last listed item stays blank and is still answered as
    // drawn.
    if (!item)
        return true;
    if (!settings_->isItemAvailable(item) && port.getFont().color.equals(UColor(kBlack))) {
        UFont grey(port.getFont());
        grey.setColor(UColor(kGrey));
        port.setFont(grey);
    }
    port.drawString(item->title.text16(), rect, 1, kTextInset);
    return true;
}

// ---- UCustomViewSetupController ----

UCustomViewSetupController::UCustomViewSetupController(UCustomViewSettings* settings)
    : UDialogController(kTemplateName), settings_(settings)
{
    settings_->addRef();
    // The settings are registered under their CmObject pointer, the same one that onChanged
    // compares a notice with.
    FObject::addDependent(static_cast<CmObject*>(settings_), this);
    addValue(new UValue(), this, kShowItems, "showItems");
    addValue(new UValue(), this, kHideItems, "hideItems");
    addValue(new UValue(), this, kMoveUp, "moveUp");
    addValue(new UValue(), this, kMoveDown, "moveDown");
}

UCustomViewSetupController::~UCustomViewSetupController()
{
    // The registration ends before the references go, as the release below may be the last one and
    // destroy the settings. The presets go first because they were built over these settings.
    FObject::removeDependent(static_cast<CmObject*>(settings_), this);
    if (presets_)
        presets_->release();
    settings_->release();
}

IController* UCustomViewSetupController::getSubController(const char* name)
{
    if (!name || std::string(name) != "Preset" || settings_->getName().isEmpty())
        return nullptr;
    if (!presets_) {
        FPresetPool* pool = FPresetPool::instance();
        // Nothing is stored when the pool is missing, so a later request tries again. Once made,
        // the controller is kept for the dialog's life and answered without a reference for the
        // caller.
        if (!pool)
            return nullptr;
        FPresetList* list = pool->getMemoryList(settings_->getName().text16(), false);
        presets_ = new UPresetController(new UPresetListValue(settings_, list, settings_));
    }
    return presets_;
}

UView* UCustomViewSetupController::createView(FTagNode* element, UIDescription* description)
{
    auto* node = dynamic_cast<FViewNode*>(element);
    if (!node)
        return nullptr;
    const std::string name = node->getName().text8();
    const bool hiddenList = name == "hiddenItems";
    if (!hiddenList && name != "visibleItems")
        return nullptr;
    // The reference lets one path fill either member, so the commands later find the list by its
    // role.
    UCustomItemListDef*& slot = hiddenList ? hidden_ : visible_;
    auto* definition = new UCustomItemListDef(settings_, hiddenList);
    auto* view = new UMatrixView(URect(node->getRect()), kListStyle, definition, nullptr, kListSizeParameter, 0);
    slot = definition;
    // The count goes to the view, so this has to come after the view was built with the
    // definition.
    definition->recount();
    return view;
}

void UCustomViewSetupController::refreshLists()
{
    for (UCustomItemListDef* list : {visible_, hidden_}) {
        if (!list)
            continue;
        // The new count goes in before the redraw, so that the view does not ask for rows by the
        // old one.
        list->recount();
        if (UMatrixView* view = list->getMatrixView())
            view->invalidateRow(-1);
    }
}

std::vector<UCustomSettingsItem*> UCustomViewSetupController::selectedItems(UCustomItemListDef* list) const
{
    std::vector<UCustomSettingsItem*> items;
    UMatrixView* view = list ? list->getMatrixView() : nullptr;
    if (!view)
        return items;
    // Rows are turned into items here because the commands change the lists: an item pointer still
    // names the same item afterwards, a row number may not.
    for (int32_t row = 0; row < view->getRowCount(); ++row) {
        if (view->isRowSelected(row)) {
            if (UCustomSettingsItem* item = list->itemAt(row))
                items.push_back(item);
        }
    }
    return items;
}

void UCustomViewSetupController::toggleSelected(UCustomItemListDef* list)
{
    bool toggled = false;
    // The selection is collected completely before the first flag changes. With A, B and C in rows
    // 0 to 2 and A and B selected, hiding A during a walk over the rows would put C into selected
    // row 1 and B into row 0, already passed.
    for (UCustomSettingsItem* item : selectedItems(list)) {
        if (item->isFixed())
            continue;
        // Flipping serves both commands: items from the visible list become hidden, those from the
        // hidden list visible.
        item->setHidden(!item->isHidden());
        toggled = true;
    }
    if (!toggled)
        return;
    // Both selections are dropped because the selected rows of either list may now stand for other
    // items.
    for (UCustomItemListDef* each : {visible_, hidden_}) {
        if (each && each->getMatrixView())
            each->getMatrixView()->deselectAll();
    }
    refreshLists();
    settings_->setCurrentVariant(-1);
    settings_->rebuild();
}

void UCustomViewSetupController::moveSelected(bool up)
{
    UMatrixView* view = visible_ ? visible_->getMatrixView() : nullptr;
    std::vector<UCustomSettingsItem*> selected = selectedItems(visible_);
    if (!view || selected.empty())
        return;
    // The selection is in row order, so its ends give the block's outer rows. With rows 2 and 4
    // selected, moving up takes row 1 as the anchor and moving down row 5. A selection that
    // touches the edge finds no anchor, and nothing moves.
    const int32_t first = visible_->rowOf(selected.front());
    const int32_t last = visible_->rowOf(selected.back());
    UCustomSettingsItem* anchor = visible_->itemAt(up ? first - 1 : last + 1);
    if (!anchor)
        return;
    selected.erase(std::remove_if(selected.begin(), selected.end(), [](UCustomSettingsItem* item) { return item->isFixed(); }),
                   selected.end());
    if (up)
        settings_->moveItemsBefore(anchor, selected);
    else
        settings_->moveItemsAfter(anchor, selected);
    UWindow* window = view->getWindow();
    // The earlier collecting state is put back afterwards, so a caller that was already collecting
    // updates keeps doing so.
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    view->deselectAll();
    // The rows are looked up after the move, so the selection follows the items and the same
    // command can be given again.
    for (UCustomSettingsItem* item : selected)
        view->selectRow(visible_->rowOf(item));
    if (window)
        window->collectUpdates(wasCollecting);
    view->invalidateRow(-1);
    settings_->setCurrentVariant(-1);
    settings_->rebuild();
}

void UCustomViewSetupController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || message != kMsgChanged)
        return;
    if (changedObject == static_cast<CmObject*>(settings_)) {
        refreshLists();
        return;
    }
    // The type is checked before the cast below, which checks nothing itself.
    if (!changedObject->isTypeOf("UValue", true))
        return;
    // A command may give up the last outside reference to the controller, for instance by closing
    // the dialog, so one is held until the switch is done.
    IPtr<UCustomViewSetupController> self(this);
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case 1: cancelDialog(); break;
    // Showing reads the selection of the hidden list, hiding that of the visible one. Moving works
    // on the visible list alone.
    case kShowItems: toggleSelected(hidden_); break;
    case kHideItems: toggleSelected(visible_); break;
    case kMoveUp: moveSelected(true); break;
    case kMoveDown: moveSelected(false); break;
    default: break;
    }
}

} // namespace vorn
