// UColumnsController: the values of the column chooser, its list of columns with visibility check
// boxes, the buttons' actions, OK and Cancel in both editing modes, and the dialog run.
#include "gui/matrix/ucolumnscontroller.h"

#include "base/bitset.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// The dialog shows one list of columns and turns button, check box and width field input into
// edits of that list. Each control is bound to a value of the controller, so a press or a typed
// width arrives in onChanged, which picks the action by tag and changes the edited list. That
// list's own change message then comes back to onChanged and repaints the rows. The table's
// definition asks the controller for each row and hands clicks and selections back to it. OK,
// Cancel or closing the window settles the run once, in decide, which is where the second list
// comes into play.
constexpr int32_t kCheckBoxSize = 13;
constexpr int32_t kCheckMarkInset = 3;
constexpr int32_t kCheckColumnWidth = 20;
constexpr int32_t kTitleColumnWidth = 100;
constexpr int32_t kListHeaderHeight = 16;
constexpr int32_t kTextInset = 2;
constexpr int32_t kHideableMark = 13;
constexpr int32_t kFixedMark = 21;
// Vertical bar, style bit 4, row selection, single selection, never empty, a click selects one.
constexpr uint64_t kListStyle = UScrollView::kVerticalBar | (1ull << 4) | UMatrixView::kRowSelection |
                                UMatrixView::kSingleSelection | UMatrixView::kNeverEmpty |
                                UMatrixView::kClickSelectsOne;
constexpr int32_t kDialogMargin = 8;
constexpr int32_t kButtonGap = 4;
constexpr int32_t kDialogWidth = 320;
constexpr int32_t kDialogHeight = 330;
constexpr int32_t kRowHeight = 20;
constexpr int32_t kLabelWidth = 300;
constexpr int32_t kWidthLabelWidth = 220;

// A transparent display of the translated text, as a skin's label is shown.
void addLabel(UModalDialog& dialog, const URect& frame, const char16_t* text)
{
    IPtr<UStringValue> value = IPtr<UStringValue>::adopt(new UStringValue(UTranslator::translateText(text)));
    dialog.addView(
        new UTextDisplay(frame, UTextDisplay::kTransparent | UTextDisplay::kNoTitle, value.get(), ConstString(""), -1));
}

// Row i is the edited list's column at position i.
class ColumnChooserDef : public UMatrixDef
{
public:
    explicit ColumnChooserDef(UColumnsController* controller) : controller_(controller) {}

    // Called by the controller's destructor, since the view and this definition may outlive it.
    // Afterwards the controller is null and every callback here checks for that before using it.
    void forgetController() { controller_ = nullptr; }

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override
    {
        // Rows are looked up on each paint, so no UColumn pointer is kept across a move or an
        // assign. A row outside the list gives null and is not drawn.
        UColumn* entry = controller_ ? controller_->getColumnAt(row) : nullptr;
        UMatrixView* view = getMatrixView();
        if (!entry || !view)
            return false;
        UScheme* scheme = view->getScheme();
        if (column == 0) {
            // Centres the box in its cell: a cell 20 wide leaves (20 - 13) / 2 = 3, so the box
            // covers 3 to 16 from the cell's left edge.
            const int32_t left = rect.left + (rect.getWidth() - kCheckBoxSize) / 2;
            const int32_t top = rect.top + (rect.getHeight() - kCheckBoxSize) / 2;
            const URect box(left, top, left + kCheckBoxSize, top + kCheckBoxSize);
            scheme->drawElement(port, box, UScheme::kDataFieldElement, nullptr);
            if (entry->isVisible()) {
                URect mark = box;
                mark.inset(kCheckMarkInset, kCheckMarkInset);
                // The mark's colour shows whether the column can be hidden at all; on one that
                // cannot, a click changes nothing.
                scheme->drawCheckMark(port, mark, scheme->getColor(entry->isHideable() ? kHideableMark : kFixedMark));
            }
        } else if (column == 1) {
            port.drawString(entry->getTitle().text16(), rect, UDrawDevice::kAlignLeft, kTextInset);
        }
        return true;
    }

    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override
    {
        if (!controller_ || row < 0 || row >= controller_->countColumns())
            return false;
        if (column == 1) {
            UController* gui = UController::instance();
            // In the title column a single click is accepted without an edit, so a row can be
            // selected by its title without changing its visibility.
            if (gui && gui->isDoubleClick())
                controller_->toggleVisible(row);
            return true;
        }
        if (column == 0)
            controller_->toggleVisible(row);
        return true;
    }

    bool rowSelected(int32_t row) override
    {
        // The row is passed on because updateControls falls back to it while the view reports no
        // selection.
        if (controller_)
            controller_->updateControls(row);
        return true;
    }

    void setMatrixView(UMatrixView* view) override
    {
        UMatrixDef::setMatrixView(view);
        // Tells the controller that its view is going away. onChanged compares this object with
        // the view's definition and then drops its plain view pointer.
        if (!view && controller_)
            controller_->onChanged(this, kMsgDestroyed);
    }

private:
    UColumnsController* controller_;
};

} // namespace

UColumnsController::UColumnsController(UColumnList* columns, bool live) : live_(live)
{
    // The controller holds one reference to each of the two lists: this one on the caller's list
    // and the clone's own. The destructor releases both, whichever role they have.
    columns->addRef();
    auto* copy = static_cast<UColumnList*>(columns->clone());
    // The mode only decides which list is edited_. Apart from construction and destruction, decide
    // alone uses other_; everything else works on edited_ and need not know the mode.
    if (live_) {
        edited_ = columns;
        other_ = copy;
    } else {
        edited_ = copy;
        other_ = columns;
    }
    newValue(this, kUpTag, "up");
    newValue(this, kDownTag, "down");
    newValue(this, kShowTag, "show");
    newValue(this, kHideTag, "hide");
    newValue(this, kOkTag, "ok");
    newValue(this, kCancelTag, "cancel");
    // The upper bound equals UColumn::kMaxStoredWidth, so a width accepted here is also within the
    // limit for stored setups.
    newIntValue(0, kMaxWidth, this, kWidthTag, "width");
    FObject::addDependent(edited_, this);
}

UColumnsController::~UColumnsController()
{
    // The cast relies on createListView being the only place that sets listView_, with a
    // ColumnChooserDef as its definition.
    if (listView_) {
        if (UMatrixDef* definition = listView_->getDefinition())
            static_cast<ColumnChooserDef*>(definition)->forgetController();
    }
    // Must come before the releases, as edited_ may be freed by its release.
    FObject::removeDependent(edited_, this);
    edited_->release();
    other_->release();
}

UMatrixView* UColumnsController::createListView(const URect& rect)
{
    // The pointer becomes null again when the view is destroyed, after which a call makes a new
    // view.
    if (listView_)
        return nullptr;
    // These are the table's own two columns, check box and title, not the columns being edited.
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
    columns->addColumn(kCheckColumnWidth, ConstString());
    columns->addColumn(kTitleColumnWidth, ConstString());
    listView_ = new UMatrixView(rect, kListStyle, new ColumnChooserDef(this), columns, kListHeaderHeight, 0);
    // Set once, because the chooser moves, hides and sizes columns but never adds or removes one.
    listView_->setRowCount(countColumns());
    return listView_;
}

int32_t UColumnsController::getSelectedRow() const { return listView_ ? listView_->getSelectedRow() : -1; }

int32_t UColumnsController::countColumns() const { return edited_->getColumnCount(); }

UColumn* UColumnsController::getColumnAt(int32_t position) const { return edited_->getColumn(position); }

void UColumnsController::updateControls(int32_t row)
{
    UColumn* column = getColumnAt(row);
    if (!column)
        return;
    setInt(kWidthTag, column->getWidth());
    const int32_t selected = getSelectedRow();
    // The row limits use the view's selection and take the passed row only without one. With 5
    // columns and row 4 selected, Up is enabled for a movable column and Down is not, since 4 < 4
    // fails. moveColumn has its own checks and may still refuse.
    const int32_t selectedRow = selected >= 0 ? selected : row;
    if (UValue* show = findValue(kShowTag))
        show->enable(!column->isVisible());
    if (UValue* hide = findValue(kHideTag))
        hide->enable(column->isVisible());
    if (UValue* up = findValue(kUpTag))
        up->enable(column->isMovable() && selectedRow > 0);
    if (UValue* down = findValue(kDownTag))
        down->enable(column->isMovable() && selectedRow < countColumns() - 1);
}

void UColumnsController::toggleVisible(int32_t row)
{
    UColumn* column = getColumnAt(row);
    if (!column || !column->isHideable())
        return;
    BitSet visible;
    // Edits the visibility as a whole set whose bits are column numbers, not rows. With numbers 0
    // and 2 visible, toggling number 2 leaves only 0. The two differ as soon as columns were
    // moved.
    edited_->getVisibleColumns(visible);
    // A negative number would become a huge bit index in the cast.
    if (column->getNumber() >= 0)
        visible.toggleBit(uint32_t(column->getNumber()));
    edited_->setVisibleColumns(visible);
    // Needed here because the list's change message only repaints the rows and leaves the buttons
    // as they were.
    updateControls(row);
}

void UColumnsController::decide(bool accepted)
{
    // Set before the window closes: the "Before Close" message would otherwise run decide(false)
    // and undo an OK.
    finished_ = true;
    if (accepted && !live_) {
        // Only two of the four cases have work to do. An accepted live run already has its edits
        // in the list, and a cancelled copy run simply leaves the caller's list untouched.
        other_->assign(*edited_);
        other_->changed(kMsgChanged);
    } else if (!accepted && live_) {
        edited_->assign(*other_);
        edited_->changed(kMsgChanged);
    }
}

void UColumnsController::finish(bool accepted)
{
    decide(accepted);
    // Without a desktop or a window for this controller the decision still stands and nothing is
    // closed.
    UDesktop* desktop = UDesktop::peek();
    if (UWindow* window = desktop ? desktop->findWindowByController(static_cast<IController*>(this)) : nullptr)
        window->close();
}

void UColumnsController::onChanged(CmObject* changedObject, int32_t message)
{
    // Comes first so that the later branches never use a view that is going away. From here on
    // getSelectedRow answers -1.
    if (listView_ && changedObject == listView_->getDefinition() && message == kMsgDestroyed) {
        listView_ = nullptr;
        return;
    }
    if (changedObject == edited_) {
        if (listView_) {
            listView_->invalidate();
            if (UWindow* window = listView_->getWindow())
                window->redraw();
        }
        return;
    }
    // The type check makes the cast below valid; everything that is not a value goes to the base
    // class.
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UValueContainer::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    const int32_t row = getSelectedRow();
    switch (value->getTag()) {
    case kOkTag:
    case kCancelTag:
        finish(value->getTag() == kOkTag);
        break;
    case kUpTag:
    case kDownTag: {
        // A change to 0 is ignored, so a button value that goes to 1 and back to 0 acts once.
        if (value->getInt() == 0 || row < 0)
            break;
        // Rows equal positions in the edited list, so row 2 goes to 1 or 3. Up on row 0 gives -1
        // and stops below.
        const int32_t target = value->getTag() == kUpTag ? row - 1 : row + 1;
        if (target < 0 || target >= countColumns() || !edited_->moveColumn(row, target))
            break;
        // The selection follows the moved column, so pressing the button again moves the same
        // column on.
        listView_->selectRow(target);
        listView_->scrollCellIntoView(0, target);
        break;
    }
    // Both buttons run the same toggle; updateControls enables only the one that fits the column's
    // present state.
    case kShowTag:
    case kHideTag:
        if (value->getInt() != 0 && row >= 0)
            toggleVisible(row);
        break;
    case kWidthTag:
        // Without a selection the row is -1 and the lookup gives null. The list is addressed by
        // number, not by row, and raises the width to the column's minimum: 20 typed for a minimum
        // of 50 sets 50.
        if (UColumn* column = getColumnAt(row))
            edited_->setColumnWidth(column->getNumber(), value->getInt());
        break;
    default:
        break;
    }
}

int64_t UColumnsController::notify(FMessage* message)
{
    if (message && message->isId("Before Close") && !finished_)
        decide(false);
    return UValueContainer::notify(message);
}

int32_t runColumnChooser(UColumnsController* controller)
{
    if (!controller)
        return UWindow::kModalRefused;
    auto* dialog = new UModalDialog(URect(0, 0, kDialogWidth, kDialogHeight), 0,
                                    ConstString(UTranslator::translateText(u"Choose Columns")));
    dialog->setController(static_cast<IController*>(controller));
    addLabel(*dialog, URect(kDialogMargin, kDialogMargin, kDialogMargin + kLabelWidth, kDialogMargin + kRowHeight),
             u"Select the columns you want to display.");
    // The frames build on each other: 8 + 20 + 4 puts the list at 32, it ends at 332, and the
    // width row starts 8 below it at 340.
    const int32_t listTop = kDialogMargin + kRowHeight + kButtonGap;
    const URect listRect(kDialogMargin, listTop, kDialogMargin + 200, listTop + 300);
    UMatrixView* list = controller->createListView(listRect);
    if (list)
        dialog->addView(list);
    const int32_t widthTop = listRect.bottom + kDialogMargin;
    const URect widthLabel(kDialogMargin, widthTop, kDialogMargin + kWidthLabelWidth, widthTop + kRowHeight);
    addLabel(*dialog, widthLabel, u"Width of selected column (in pixels):");
    const int32_t fieldLeft = widthLabel.right + kButtonGap;
    // The field shares the value that updateControls sets, so it shows the selected column's width
    // and also reports a typed one.
    dialog->addView(new UTextEdit(URect(fieldLeft, widthTop, fieldLeft + 40, widthTop + kRowHeight), UTextDisplay::kBorder,
                                  controller->findValue(UColumnsController::kWidthTag), ConstString(""), -1));
    static const struct
    {
        int32_t tag;
        const char16_t* title;
    } kButtons[] = {{UColumnsController::kUpTag, u"Move Up"},
                    {UColumnsController::kDownTag, u"Move Down"},
                    {UColumnsController::kShowTag, u"Show"},
                    {UColumnsController::kHideTag, u"Hide"}};
    int32_t top = listTop;
    for (const auto& button : kButtons) {
        UControl* control =
            dialog->createButton(controller->findValue(button.tag), UTranslator::translateText(button.title));
        if (!control)
            continue;
        const URect& frame = control->getFrameRect();
        const int32_t left = listRect.right + kDialogMargin;
        // Each button keeps the size createButton gave it and the next starts 4 below: buttons 20
        // high begin at 32, 56 and 80. One that could not be made leaves no gap.
        control->setFrame(URect(left, top, left + frame.getWidth(), top + frame.getHeight()), false);
        top += frame.getHeight() + kButtonGap;
        dialog->addView(control);
    }
    dialog->makeStandardLayout(UColumnsController::kOkTag, UColumnsController::kCancelTag, nullptr);
    return dialog->runModal();
}

} // namespace vorn
