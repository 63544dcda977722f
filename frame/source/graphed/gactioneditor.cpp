// The Edit History window's logic: the controller's values and their effects on the history,
// the filter items, and the rows of the action list with the execution line.
#include "graphed/gactioneditor.h"

#include "collect/cmcontainer.h"
#include "collect/fmessage.h"
#include "graphed/gactionbranchview.h"
#include "graphed/gactionnodeiterator.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/upolygon.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/uscrollview.h"

#include <algorithm>

namespace vorn {

namespace {

// The list is created on first use and nothing here deletes it, so the items stay valid for code
// that still asks for them during shutdown.
std::vector<IPtr<GActionFilterItem>>& filterItems()
{
    static std::vector<IPtr<GActionFilterItem>>* items = new std::vector<IPtr<GActionFilterItem>>();
    return *items;
}

constexpr const char16_t* kRemoveQuestion = u"This will remove all inactive redo branches.\n\nDo you want to continue?";

// The window's templates, for a skin that brings none. The branch panel is the extension of
// "branchesEnabled", built and taken out as the option switches; the filter menu is a variant,
// built when the window opens with filters offered.
constexpr const char* kDefaultTemplates = R"(<skin><templates>
<template name="UndoRedoDialog" title="Edit History" size="0,0,590,330" style="panelstyle|sizable|sizegrip|rememberpos">
  <rowcol style="vertical" spacing="0,0,5,5" attach="all">
    <extensible name="branchesEnabled" size="0,0,580,300" attach="all" style="bottom|resize|separator|no-defsize" base="UndoRedoMatrix" extension="UndoRedoBranches"/>
    <variant condition="hasFilters">
      <optmenu name="filterList" title="Filter" size="5,0,580,20" style="border|title" displaywidth="200" attach="bottom|left"/>
      <view size="0,0,5,5" attach="bottom"/>
    </variant>
  </rowcol>
</template>
<template name="UndoRedoMatrix">
  <view name="matrix" size="0,0,580,300" attach="all"/>
</template>
<template name="UndoRedoBranches" size="0,0,580,200">
  <rowcol style="vertical" attach="all">
    <rowcol style="horizontal" spacing="2,2,5,5">
      <switch name="activateSelected" title="Activate Selected" size="0,0,0,20" style="button|rollover"/>
      <switch name="removeInactive" title="Remove Inactive" size="0,0,0,20" style="button|rollover"/>
    </rowcol>
    <view name="branches" size="0,24,580,176" attach="all"/>
  </rowcol>
</template>
</templates></skin>)";

constexpr uint64_t kMatrixStyle = 0x400018017;
constexpr int32_t kBranchesStyle = 0x18013;
// The two fours are independent: one is the column index that cellHit and editCell test, the other
// the tag by which onChanged recognises the value of the details editor.
constexpr int32_t kDetailsColumn = 4;
constexpr int32_t kDetailsTag = 4;

bool sameText(const ConstString& a, const char* b)
{
    const ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

// The execution line's colours, from the current scheme when it has them.
UColor schemeColor(UView* view, const char* name, const UColor& fallback)
{
    // Without a view or a scheme the fallback is returned. The result of getColor is not looked
    // at, so the fallback also stands for a name the scheme does not write.
    UColor colour(fallback);
    if (UScheme* scheme = view ? view->getScheme() : nullptr)
        scheme->getColor(name, colour);
    return colour;
}

} // namespace

// ---- filter items ----

GActionFilterItem::~GActionFilterItem()
{
    // For a filter that is not owned, the registering code has to keep it alive as long as the
    // item is listed, since getActiveFilter hands out the bare pointer.
    if (owned_)
        delete filter_;
}

// Items are appended, and their index is what a controller's filter list counts on. Controllers
// read the list once, in their constructor, so a filter registered later is not among the choices
// of a controller that already exists.
void registerActionFilter(CmObjectFilter* filter, bool owned, const ConstString& title)
{
    filterItems().push_back(IPtr<GActionFilterItem>::adopt(new GActionFilterItem(filter, owned, title)));
}

int32_t countActionFilters() { return int32_t(filterItems().size()); }

GActionFilterItem* getActionFilter(int32_t index)
{
    return index >= 0 && index < countActionFilters() ? filterItems()[size_t(index)].get() : nullptr;
}

// ---- GActionProcessorController ----

GActionProcessorController::GActionProcessorController(GActionProcessor* processor, CmObjectFilter* fixedFilter)
    : processor_(processor), fixedFilter_(fixedFilter)
{
    // The reference keeps the processor alive as long as the controller; the dependency brings its
    // changes to onChanged.
    if (processor_) {
        processor_->addRef();
        FObject::addDependent(static_cast<FObject*>(processor_), this);
    }
    // With a fixed filter, or none registered, the list value is not created at all, and
    // getActiveFilter has to cope with findValue returning null.
    if (testCondition("hasFilters")) {
        UValue* list = newStringListValue(this, kFilterList, "filterList");
        auto* choices = static_cast<UStringListValue*>(list);
        // The dash takes choice 0 and means no filter, which shifts the filters by one: choice 2
        // is getActionFilter(1).
        choices->add("-");
        for (int32_t i = 0; i < countActionFilters(); ++i)
            choices->add(String(getActionFilter(i)->getTitle()).text16());
    }
    newValue(this, kActivateSelected, "activateSelected");
    newValue(this, kRemoveInactive, "removeInactive");
    newValue(this, kBranchesEnabled, "branchesEnabled");
    newValue(this, kPerformUndo, "performUndo");
    newValue(this, kPerformRedo, "performRedo");
    updateValues();
}

// The dependency is taken back before the reference, since that release may be the last one and
// destroy the processor.
GActionProcessorController::~GActionProcessorController()
{
    if (processor_) {
        FObject::removeDependent(static_cast<FObject*>(processor_), this);
        processor_->release();
    }
}

// A selection of -1 stands for the current branch. With current 2 and selection -1 both sides are
// 2 and Activate Selected is off; with selection 0 it is on. The setting for branches lies outside
// the controller, so its value is only brought into line when the two differ.
void GActionProcessorController::updateValues()
{
    const int32_t current = processor_ ? processor_->getCurrentPosition() : 0;
    const int32_t selected = selected_ < 0 ? current : selected_;
    if (UValue* activate = findValue(kActivateSelected))
        activate->setFlagBits(UValue::kEnabled, selected != current);
    if (UValue* remove = findValue(kRemoveInactive))
        remove->setFlagBits(UValue::kEnabled, processor_ && processor_->countPositions() > 1);
    if (UValue* branches = findValue(kBranchesEnabled); branches && branches->getInt() != (getUndoBranches() ? 1 : 0))
        branches->setInt(getUndoBranches() ? 1 : 0, false);
}

// The current branch is stored as -1, so that "no other branch selected" has a single form: with
// current 2, selecting 2 stores -1. An unchanged selection returns early and spares the listeners
// a rebuild. The position is not checked against the number of branches here.
void GActionProcessorController::setSelectedPosition(int32_t position)
{
    if (processor_ && position == processor_->getCurrentPosition())
        position = -1;
    if (position == selected_)
        return;
    selected_ = position;
    updateValues();
    changed(kSelectionChanged);
}

// A fixed filter comes before the user's choice. Null means that every action is shown: it results
// from choice 0, from a missing list and from an index without an item.
CmObjectFilter* GActionProcessorController::getActiveFilter()
{
    if (fixedFilter_)
        return fixedFilter_;
    UValue* list = findValue(kFilterList);
    const int32_t chosen = list ? list->getInt() : 0;
    GActionFilterItem* item = chosen > 0 ? getActionFilter(chosen - 1) : nullptr;
    return item ? item->getFilter() : nullptr;
}

// Undo and redo work on the current branch, while the rows show the selected one. The line may
// therefore move only when both are the same; moveExecutionLineTo and handleKey ask here first.
bool GActionProcessorController::isLinePositionable()
{
    return processor_ && (selected_ < 0 || selected_ == processor_->getCurrentPosition());
}

// The answer to "hasFilters" decides both whether the constructor creates the list value and
// whether the template's variant with the filter menu is built, so the menu does not appear
// without its value.
bool GActionProcessorController::testCondition(const char* name)
{
    const ConstString condition(name);
    if (condition.compare(ConstString("hasFilters")) == 0)
        return !fixedFilter_ && countActionFilters() > 0;
    if (condition.compare(ConstString("showBranches")) == 0)
        return getUndoBranches();
    return UValueContainer::testCondition(name);
}

// Answering 1 marks the window as the one of this processor; the searches by model in
// openEditHistory and closeEditHistory depend on it.
int64_t GActionProcessorController::notify(FMessage* message)
{
    if (message && message->isId("ModelCompare") && processor_ && message->getObject("Model") == processor_)
        return 1;
    // Opening the history again makes a new window: a closed one goes at the next idle.
    UWindow::cancelOnceClosedBy(message);
    return UValueContainer::notify(message);
}

// Only a result of 1 counts as consent; any other leaves the branches as they are.
bool GActionProcessorController::askRemoveBranches()
{
    return showAlert(kRemoveQuestion, u"Continue", u"Cancel") == 1;
}

void GActionProcessorController::valueChanged(int32_t tag, int32_t value)
{
    // The cases below run alerts, history steps and listeners, any of which may drop the last
    // outside reference. Without this one the code after the switch could work on a destroyed
    // controller.
    IPtr<GActionProcessorController> keep(this);
    switch (tag) {
    case kFilterList:
        changed(kFilterChanged);
        break;
    case kActivateSelected:
        // The selection is cleared only after the move has succeeded, because the selected branch
        // is then the current one. If the move fails, the selection stays and the list goes on
        // showing that branch.
        if (value && processor_ && selected_ >= 0 && processor_->goToPosition(selected_)) {
            selected_ = -1;
            updateValues();
            changed(kSelectionChanged);
        }
        break;
    case kRemoveInactive:
        // The question is asked only when there is more than one branch, so a press without
        // anything to remove passes silently.
        if (value && processor_ && processor_->countPositions() > 1 && askRemoveBranches())
            processor_->pruneBranches();
        break;
    case kBranchesEnabled:
        // The setting is shared by all processors, so switching it off asks if any of them has
        // branches, not just this one. On a refusal the value goes back to 1 and the setting is
        // left untouched.
        if (!value && anyProcessorHasBranches() && !askRemoveBranches()) {
            findValue(kBranchesEnabled)->setInt(1, false);
            break;
        }
        setUndoBranches(value != 0);
        // Without a processor no history change can reach onChanged, which would otherwise refresh
        // the values.
        if (!processor_)
            updateValues();
        break;
    case kPerformUndo:
    case kPerformRedo:
        if (value && processor_) {
            // With a filter active the steps it rejects are not in the list, so a plain undo or
            // redo could move the history without any visible row changing. The filter is
            // therefore handed on to the processor.
            CmObjectFilter* filter = getActiveFilter();
            const bool undo = tag == kPerformUndo;
            if (filter)
                undo ? processor_->undoUntil(filter) : processor_->redoUntil(filter);
            else
                undo ? processor_->undo() : processor_->redo();
        }
        break;
    default:
        break;
    }
    // The buttons act on turning on: they are put back for the next press.
    if (value && tag != kFilterList && tag != kBranchesEnabled)
        if (UValue* button = findValue(tag))
            button->setInt(0, false);
}

void GActionProcessorController::onChanged(CmObject* changedObject, int32_t message)
{
    // The controller's own values report here and are told apart by tag. This is also how a value
    // set by handleKey ends up in valueChanged.
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        valueChanged(value->getTag(), value->getInt());
        return;
    }
    if (changedObject != processor_ || !processor_) {
        UValueContainer::onChanged(changedObject, message);
        return;
    }
    // While moveExecutionLineTo steps through the history, each step would otherwise rebuild the
    // rows it is working from. It refreshes them itself once the steps are over.
    if (processor_->isPositioning())
        return;
    // Removing or clearing steps numbers the branches again: a pending selection would name
    // another branch, or none.
    const bool renumbered = message == kChangeTree || message == kChangeCleared;
    if ((message == kChangeRecorded || renumbered) && selected_ >= 0) {
        selected_ = -1;
        updateValues();
        changed(kSelectionChanged);
    }
    updateValues();
    // The flag is read from the processor and not derived from the message, so listeners learn
    // whether the tree changed shape or just its state.
    changed((processor_->getFlags() & GActionProcessor::kTreeChangedFlag) ? kShapeChanged : kHistoryChanged);
}

// The names tested here are those of the view elements in the templates; a skin with its own
// templates must use the same ones. Any other name yields null.
UView* GActionProcessorController::createView(FTagNode* element, UIDescription* description)
{
    if (!element)
        return nullptr;
    // The builder asks only for view elements.
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    if (sameText(element->getName(), "matrix")) {
        auto* columns = new UColumnList();
        // The order of the columns is fixed: getCellText picks the text by index, and
        // kDetailsColumn has to remain the index of Details.
        columns->addColumn(20, ConstString(u"#"), 10);
        columns->addColumn(150, ConstString(u"Action"), 10);
        columns->addColumn(80, ConstString(u"Time"), 10);
        columns->addColumn(80, ConstString(u"State"), 10);
        columns->addColumn(250, ConstString(u"Details"), 100);
        auto* view = new UMatrixView(frame, kMatrixStyle, new GActionProcessorDef(this), columns, -1, 0);
        view->setName(ConstString(u"matrix"));
        return view;
    }
    if (sameText(element->getName(), "branches")) {
        auto* scroller = new UScrollView(frame, kBranchesStyle, new GActionBranchView(this), -1);
        if (UScheme* scheme = scroller->getScheme(); scheme && scroller->getClient())
            scroller->getClient()->setBackgroundBrush(scheme->getBrush(28));
        scroller->setName(ConstString(u"branches"));
        return scroller;
    }
    return nullptr;
}

// ---- GActionProcessorDef ----

GActionProcessorDef::GActionProcessorDef(GActionProcessorController* controller) : controller_(controller)
{
    if (controller_) {
        controller_->addRef();
        FObject::addDependent(static_cast<FObject*>(controller_), this);
    }
    // No matrix view is attached yet, so this fills the rows only; setMatrixView passes their
    // number on later.
    refreshRows();
}

GActionProcessorDef::~GActionProcessorDef()
{
    if (controller_) {
        FObject::removeDependent(static_cast<FObject*>(controller_), this);
        controller_->release();
    }
}

// Rebuilds the rows from the branch selected in the controller, leaving out what the active filter
// rejects, and derives the execution line from them. It runs after each controller change that
// matters to the list and after each move of the line.
void GActionProcessorDef::refreshRows()
{
    // An open editor belongs to a row of the old list, so it is closed before the rows are
    // replaced.
    if (UMatrixView* view = getMatrixView())
        view->setEditControl(nullptr, false);
    rows_.clear();
    executionRow_ = -1;
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor)
        return;
    CmObjectFilter* filter = controller_->getActiveFilter();
    const int32_t selected = controller_->getSelectedPosition();
    IPtr<IActionNodeIterator> walk = IPtr<IActionNodeIterator>::adopt(processor->createNodeIterator(selected));
    int32_t done = 0;
    while (!walk->isDone()) {
        GAction* action = walk->nextAction();
        if (!action || (filter && !action->matchFilter(filter, 0, nullptr)))
            continue;
        rows_.emplace_back(action);
        if (action->getState() == kActionDone)
            ++done;
    }
    // The line stands below this row. With five rows of which the first three are done it is 2,
    // and the line runs between rows 2 and 3; with none done it is -1, above row 0. Actions hidden
    // by the filter are not counted.
    executionRow_ = done - 1;
    UMatrixView* view = getMatrixView();
    if (!view)
        return;
    // The list scrolls to the line only when the number of rows has changed, so plain undo and
    // redo keep the user's scroll position. The redraw below is needed in both cases, as the
    // states may differ.
    if (view->getRowCount() != countRows()) {
        view->setRowCount(countRows());
        view->scrollCellIntoView(0, std::max(executionRow_, 0));
    }
    view->invalidateRow(-1);
}

GAction* GActionProcessorDef::getRowAction(int32_t row) const
{
    return row >= 0 && row < int32_t(rows_.size()) ? rows_[size_t(row)].get() : nullptr;
}

// Returns false for a row without an action and for an unknown column; drawCell then draws no
// text.
bool GActionProcessorDef::getCellText(int32_t column, int32_t row, String& text) const
{
    GAction* action = getRowAction(row);
    if (!action)
        return false;
    switch (column) {
    case 0:
        text.printf8("%d", row + 1);
        return true;
    case 1:
        text = action->getTitle();
        return true;
    case 2:
        return action->getTimeStamp().format(text, true);
    case 3:
        // An action that is neither done nor undone shows "~~~". The number of branches follows
        // only where the history forks, as in "Undone - Br: 3".
        text = action->getState() == kActionDone ? "Executed" : action->getState() == kActionUndone ? "Undone" : "~~~";
        if (action->countBranches() > 1) {
            String branches;
            branches.printf8(" - Br: %d", action->countBranches());
            text.append(branches);
        }
        return true;
    case 4:
        // Cleared first, so that an action whose getDescription writes nothing gives an empty cell
        // and not the caller's old text.
        text = String();
        action->getDescription(text);
        return true;
    default:
        return false;
    }
}

// Undoes or redoes until the line stands above the given row. The row is clamped to 0 up to the
// number of rows, the latter meaning below the last one. False means that nothing had to move,
// that the line may not move now, or that a step failed.
bool GActionProcessorDef::moveExecutionLineTo(int32_t row)
{
    if (!controller_ || !controller_->isLinePositionable())
        return false;
    GActionProcessor* processor = controller_->getProcessor();
    if (row < 0)
        row = 0;
    if (row > int32_t(rows_.size()))
        row = int32_t(rows_.size());
    // With executionRow_ at 2 the line already stands above row 3, so row 3 returns here. An empty
    // list returns here too: the row is clamped to 0 and executionRow_ is -1.
    if (row - 1 == executionRow_)
        return false;
    // The line stands above row n once the action before row n's is the last done one.
    GAction* target = nullptr;
    // The target comes from the history, not from the row above, because a filter may hide steps
    // between two rows; those hidden steps stay done when the line stops above this row. A null
    // target means undoing everything.
    if (GAction* action = getRowAction(row))
        target = action->getPreviousAction();
    else if (!rows_.empty())
        target = rows_.back().get();
    // The direction is settled once, before the first step. With executionRow_ at 2, row 1 gives 0
    // < 2 and undoes, while row 5 gives 4 and redoes.
    const bool undoing = row - 1 < executionRow_;
    IPtr<GActionProcessor> keep(processor);
    // Makes the controller ignore the processor's notices during the loop. It must be reset before
    // the rows are refreshed, also after a failed step, or the list would stop following the
    // history.
    processor->setPositioning(true);
    bool failed = false;
    while (processor->getUndoAction() != target)
        if (!(undoing ? processor->undo() : processor->redo())) {
            failed = true;
            break;
        }
    processor->setPositioning(false);
    // Needed after a failure as well: the line then shows where the history really stopped.
    refreshRows();
    return !failed;
}

void GActionProcessorDef::setRowDetails(int32_t row, const char16_t* text)
{
    if (GAction* action = getRowAction(row))
        action->setDescriptionID(text);
}

// A click on a cell moves the line above its row and then lets it follow the pointer. A double
// click on the details leaves the line alone and only notes the click for editCell. The note is
// set anew on each hit, so an old one cannot open the editor later.
bool GActionProcessorDef::cellHit(int32_t row, int32_t column, bool byMouse)
{
    UController* controller = UController::instance();
    detailsClick_ = byMouse && column == kDetailsColumn && controller && controller->isDoubleClick();
    if (detailsClick_)
        return true;
    UMatrixClient* client = getMatrixView() ? getMatrixView()->getMatrixClient() : nullptr;
    if (byMouse) {
        moveExecutionLineTo(row);
    } else if (row < 0 && column < 0 && client) {
        // The list reports a press off the cells so: below the rows it means the row after the
        // last action.
        UPoint point;
        if (!client->getMousePosition(point) || point.y < getMatrixView()->getRowHeight() * countRows())
            return true;
        moveExecutionLineTo(countRows() - 1);
    } else {
        return true;
    }
    followPointer();
    return true;
}

// Without a view or a row height the answer is 0, which also avoids a division by zero. A pointer
// above the list gives row 0, so dragging upwards out of the view takes the line to the top.
int32_t GActionProcessorDef::rowAtClientY(int32_t y) const
{
    const int32_t height = getMatrixView() ? getMatrixView()->getRowHeight() : 0;
    if (height <= 0 || y < 0)
        return 0;
    return std::min(y / height, countRows() - 1);
}

void GActionProcessorDef::followPointer()
{
    UController* controller = UController::instance();
    UMatrixClient* client = getMatrixView() ? getMatrixView()->getMatrixClient() : nullptr;
    if (!controller || !client)
        return;
    // Each yieldStep may handle events that close the window. The references keep this object and
    // the client alive until the loop has ended.
    IPtr<GActionProcessorDef> keep(this);
    IPtr<UMatrixClient> keepClient(client);
    // The row under the pointer counts also when the button was released meanwhile: the line
    // ends where the button came up.
    while (controller->yieldStep()) {
        UPoint point;
        // This may run on every pass, as moveExecutionLineTo returns early while the pointer stays
        // on a row where the line already is.
        if (client->getMousePosition(point))
            moveExecutionLineTo(rowAtClientY(point.y));
        if (client->getMouseButtons() == 0)
            break;
    }
}

bool GActionProcessorDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UMatrixView* view = getMatrixView();
    GAction* action = getRowAction(row);
    if (action) {
        UFont font(port.getFont());
        font.setColor(action->getState() == kActionDone ? getClientColor(UMatrixClient::kOtherText) : UColor(9));
        port.setFont(font);
        String text;
        if (getCellText(column, row, text)) {
            URect textRect(rect);
            textRect.left += 3;
            port.drawString(text.text16(), textRect, 1, 0);
        }
    }
    // While another branch is selected its rows are drawn without the line, which belongs to the
    // current branch.
    if (!controller_ || controller_->getSelectedPosition() >= 0)
        return true;
    // The line is drawn in two halves by the rows that meet there: with executionRow_ at 2, row 2
    // paints one pixel at its bottom and row 3 one at its top. At -1 only row 0 draws its half. A
    // move of the line therefore affects the rows on both sides.
    const bool above = row == executionRow_;
    const bool below = row == executionRow_ + 1;
    if (!above && !below)
        return true;
    // Both colours are looked up once, at the first cell that draws the line, and then kept for
    // the rest of the run.
    static const UColor handle = schemeColor(view, "executionLineHandleColor", UColor(uint32_t(0x3060C0)));
    static const UColor arrow = schemeColor(view, "executionLineArrowColor", UColor(uint32_t(0xC03030)));
    const int32_t line = above ? rect.bottom : rect.top;
    port.setBrush(UBrush(handle));
    port.fillRect(above ? URect(rect.left - 1, line - 1, rect.right + 1, line)
                        : URect(rect.left - 1, line, rect.right + 1, line + 1));
    if (column == 0) {
        // Each half of the arrow head is a triangle as wide and high as a third of the cell: 6
        // pixels for a cell 18 high. The two halves meet on the line and point to the right.
        const int32_t third = rect.getHeight() / 3;
        UPolygon head(6);
        head.moveTo(Point(rect.left, line));
        head.addPoint(rect.left + third, line);
        head.addPoint(rect.left, above ? line - third : line + third);
        port.setBrush(UBrush(arrow));
        port.fillPolygon(head);
    }
    return true;
}

bool GActionProcessorDef::editCell(const URect& rect, int32_t column, int32_t row, bool continued)
{
    GAction* action = getRowAction(row);
    if (column != kDetailsColumn || !action || !getMatrixView())
        return false;
    UMatrixClient* client = getMatrixView()->getMatrixClient();
    // The view may ask for an editor on an ordinary press too. With a button down only the double
    // click noted by cellHit is accepted; with none down, or no client, the request counts as
    // coming from the keyboard.
    const bool byKeyboard = !client || client->getMouseButtons() == 0;
    if (!detailsClick_ && !byKeyboard)
        return false;
    detailsClick_ = false;
    String text;
    action->getDescription(text);
    auto* value = new UStringValue(text.text16());
    auto* editor = new UTextEdit(rect, 0, static_cast<UValue*>(nullptr), ConstString(), 0);
    // The tag is what leads the edited text back: onChanged recognises it and writes the text to
    // the focus row's action.
    return editCellValue(value, kDetailsTag, 0, rect, editor) != nullptr;
}

void GActionProcessorDef::setMatrixView(UMatrixView* view)
{
    // The base class goes first, because the calls below and getMatrixView rely on the view being
    // set. A null view means detaching, with nothing left to set up.
    UMatrixDef::setMatrixView(view);
    if (!view)
        return;
    static const struct
    {
        int32_t slot;
        const char* name;
    } kColours[] = {
        {0, "mbResultMvBackColor"},   {1, "mbResultMvForeColor"},       {2, "mbResultMvSelectColor"},
        {3, "mbResultMvSelectTextColor"}, {4, "mbResultMvSortedTextColor"}, {5, "mbResultMvLine1Color"},
        {6, "mbResultMvLine2Color"},  {7, "mbResultMvFocusColor"},      {10, "mbResultMvStripedRowColor"},
    };
    for (const auto& colour : kColours)
        setColumnColor(colour.slot, colour.name);
    // The constructor has already collected the rows, but had no view to tell.
    view->setRowCount(countRows());
}

// The arrow keys go through the same values as the undo and redo commands, so the active filter
// applies and valueChanged puts the value back to 0. While another branch is selected the key is
// still reported as handled, though no step is made.
bool GActionProcessorDef::handleKey(const UKeyCode& key)
{
    if (key.modifiers != 0 || !controller_ || (key.type != UKeyType::kUp && key.type != UKeyType::kDown))
        return false;
    UValue* value = controller_->findValue(key.type == UKeyType::kUp ? GActionProcessorController::kPerformUndo
                                                                    : GActionProcessorController::kPerformRedo);
    if (!value)
        return false;
    if (controller_->isLinePositionable())
        value->setInt(1, true);
    return true;
}

void GActionProcessorDef::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == controller_ && message != 1003 && message != 1004) {
        refreshRows();
        return;
    }
    // The cast comes before the type test, so the pointer must not be used until isTypeOf has
    // confirmed it.
    auto* value = static_cast<UValue*>(changedObject);
    if (changedObject && changedObject->isTypeOf("UValue", true) && value->getTag() == kDetailsTag && getMatrixView()) {
        String text;
        value->toString(text);
        setRowDetails(getMatrixView()->getFocusRow(), text.text16());
    }
}

// ---- the window ----

bool openEditHistory(GActionProcessor* processor, UWindow* owner)
{
    UDesktop* desktop = UDesktop::instance();
    if (!processor || !desktop)
        return false;
    // There is one window per processor; a second request brings the open one to the front.
    if (UWindow* open = desktop->findWindowByModel("UWindow", processor)) {
        open->activate();
        return true;
    }
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!description)
        return false;
    // The built-in templates are loaded only when the skin has no such dialog, so a skin's own
    // version takes precedence.
    if (!description->findTemplate("UndoRedoDialog"))
        wizard->loadText(kDefaultTemplates);
    // This reference covers the building of the view and ends with the function. The list's
    // definition and the branch view take their own while they are created.
    IPtr<GActionProcessorController> controller =
        IPtr<GActionProcessorController>::adopt(new GActionProcessorController(processor));
    UView* view = wizard->createView("UndoRedoDialog", static_cast<IController*>(controller.get()), nullptr);
    if (!view)
        return false;
    // The kind is checked before the cast, as only a template node has the title that names the
    // window.
    if (FTagNode* found = description->findTemplate("UndoRedoDialog"); found && found->getKind() == kTagTemplate)
        view->setName(static_cast<FTemplateNode*>(found)->getTitle());
    // For an owner titled "Song" the default name becomes "Edit History - Song", which tells apart
    // the windows of several histories.
    if (owner && !owner->getTitle().isEmpty()) {
        String title(view->getName());
        title.append8(" - ");
        title.append(owner->getTitle());
        view->setName(title);
    }
    // The window takes over the view's reference; without one the view goes. The window hands
    // its messages ("ModelCompare" among them) to the controller.
    UWindow* parent = owner ? owner : desktop->getMainWindow();
    if (view->isTypeOf("UBaseView", true)) {
        auto* base = static_cast<UBaseView*>(view);
        base->setController(static_cast<CmObject*>(controller.get()));
        if (UWindow* window = base->setWindowType(UBaseView::kPanel, true, true, parent)) {
            // Escape closes it, as it closes a dialog.
            window->setStyleFlags(window->getStyleFlags() | UWindow::kCloseKeys);
            // Opened by the user, it takes the keys at once: the list's arrow keys undo and redo.
            window->activate();
            return true;
        }
    }
    view->release();
    return false;
}

// A refusal is not reported, so a caller that needs the windows gone has to look for them again.
void closeEditHistory(GActionProcessor* processor)
{
    UDesktop* desktop = UDesktop::peek();
    if (!processor || !desktop)
        return;
    // A closed window leaves the desktop, so each pass finds the next one; a refusal ends it.
    while (UWindow* open = desktop->findWindowByModel("UWindow", processor))
        if (!open->close())
            return;
}

} // namespace vorn
