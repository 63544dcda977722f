// The Edit History window's logic: the controller's values and their effects on the history,
// the filter items, and the rows of the action list with the execution line.
#include "graphed/gactioneditor.h"

#include "collect/cmcontainer.h"
#include "collect/fmessage.h"
#include "graphed/gactionnodeiterator.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

std::vector<IPtr<GActionFilterItem>>& filterItems()
{
    static std::vector<IPtr<GActionFilterItem>>* items = new std::vector<IPtr<GActionFilterItem>>();
    return *items;
}

constexpr const char16_t* kRemoveQuestion = u"This will remove all inactive redo branches.\n\nDo you want to continue?";

} // namespace

// ---- filter items ----

GActionFilterItem::~GActionFilterItem()
{
    if (owned_)
        delete filter_;
}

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
    if (processor_) {
        processor_->addRef();
        FObject::addDependent(static_cast<FObject*>(processor_), this);
    }
    if (testCondition("hasFilters")) {
        UValue* list = newStringListValue(this, kFilterList, "filterList");
        auto* choices = static_cast<UStringListValue*>(list);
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

GActionProcessorController::~GActionProcessorController()
{
    if (processor_) {
        FObject::removeDependent(static_cast<FObject*>(processor_), this);
        processor_->release();
    }
}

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

CmObjectFilter* GActionProcessorController::getActiveFilter()
{
    if (fixedFilter_)
        return fixedFilter_;
    UValue* list = findValue(kFilterList);
    const int32_t chosen = list ? list->getInt() : 0;
    GActionFilterItem* item = chosen > 0 ? getActionFilter(chosen - 1) : nullptr;
    return item ? item->getFilter() : nullptr;
}

bool GActionProcessorController::isLinePositionable()
{
    return processor_ && (selected_ < 0 || selected_ == processor_->getCurrentPosition());
}

bool GActionProcessorController::testCondition(const char* name)
{
    const ConstString condition(name);
    if (condition.compare(ConstString("hasFilters")) == 0)
        return !fixedFilter_ && countActionFilters() > 0;
    if (condition.compare(ConstString("showBranches")) == 0)
        return getUndoBranches();
    return UValueContainer::testCondition(name);
}

int64_t GActionProcessorController::notify(FMessage* message)
{
    if (message && message->isId("ModelCompare") && processor_ && message->getObject("Model") == processor_)
        return 1;
    return UValueContainer::notify(message);
}

bool GActionProcessorController::askRemoveBranches()
{
    return showAlert(kRemoveQuestion, u"Continue", u"Cancel") == 1;
}

void GActionProcessorController::valueChanged(int32_t tag, int32_t value)
{
    IPtr<GActionProcessorController> keep(this);
    switch (tag) {
    case kFilterList:
        changed(kFilterChanged);
        break;
    case kActivateSelected:
        if (value && processor_ && selected_ >= 0 && processor_->goToPosition(selected_)) {
            selected_ = -1;
            updateValues();
            changed(kSelectionChanged);
        }
        break;
    case kRemoveInactive:
        if (value && processor_ && processor_->countPositions() > 1 && askRemoveBranches())
            processor_->pruneBranches();
        break;
    case kBranchesEnabled:
        if (!value && anyProcessorHasBranches() && !askRemoveBranches()) {
            findValue(kBranchesEnabled)->setInt(1, false);
            break;
        }
        setUndoBranches(value != 0);
        if (!processor_)
            updateValues();
        break;
    case kPerformUndo:
    case kPerformRedo:
        if (value && processor_) {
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
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        valueChanged(value->getTag(), value->getInt());
        return;
    }
    if (changedObject != processor_ || !processor_) {
        UValueContainer::onChanged(changedObject, message);
        return;
    }
    if (processor_->isPositioning())
        return;
    if (message == kChangeRecorded && selected_ >= 0) {
        selected_ = -1;
        updateValues();
        changed(kSelectionChanged);
    }
    updateValues();
    changed((processor_->getFlags() & GActionProcessor::kTreeChangedFlag) ? kShapeChanged : kHistoryChanged);
}

// ---- GActionProcessorDef ----

GActionProcessorDef::GActionProcessorDef(GActionProcessorController* controller) : controller_(controller)
{
    if (controller_) {
        controller_->addRef();
        FObject::addDependent(static_cast<FObject*>(controller_), this);
    }
    refreshRows();
}

GActionProcessorDef::~GActionProcessorDef()
{
    if (controller_) {
        FObject::removeDependent(static_cast<FObject*>(controller_), this);
        controller_->release();
    }
}

void GActionProcessorDef::refreshRows()
{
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
    executionRow_ = done - 1;
}

GAction* GActionProcessorDef::getRowAction(int32_t row) const
{
    return row >= 0 && row < int32_t(rows_.size()) ? rows_[size_t(row)].get() : nullptr;
}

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
        text = action->getState() == kActionDone ? "Executed" : action->getState() == kActionUndone ? "Undone" : "~~~";
        if (action->countBranches() > 1) {
            String branches;
            branches.printf8(" - Br: %d", action->countBranches());
            text.append(branches);
        }
        return true;
    case 4:
        text = String();
        action->getDescription(text);
        return true;
    default:
        return false;
    }
}

bool GActionProcessorDef::moveExecutionLineTo(int32_t row)
{
    if (!controller_ || !controller_->isLinePositionable())
        return false;
    GActionProcessor* processor = controller_->getProcessor();
    if (row < 0)
        row = 0;
    if (row > int32_t(rows_.size()))
        row = int32_t(rows_.size());
    if (row - 1 == executionRow_)
        return false;
    // The line stands above row n once the action before row n's is the last done one.
    GAction* target = nullptr;
    if (GAction* action = getRowAction(row))
        target = action->getPreviousAction();
    else if (!rows_.empty())
        target = rows_.back().get();
    const bool undoing = row - 1 < executionRow_;
    IPtr<GActionProcessor> keep(processor);
    processor->setPositioning(true);
    bool failed = false;
    while (processor->getUndoAction() != target)
        if (!(undoing ? processor->undo() : processor->redo())) {
            failed = true;
            break;
        }
    processor->setPositioning(false);
    refreshRows();
    return !failed;
}

void GActionProcessorDef::setRowDetails(int32_t row, const char16_t* text)
{
    if (GAction* action = getRowAction(row))
        action->setDescriptionID(text);
}

bool GActionProcessorDef::cellHit(int32_t row, int32_t column, bool byMouse)
{
    if (byMouse && column != 4)
        moveExecutionLineTo(row);
    return true;
}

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
    if (changedObject == controller_ && message != 1003 && message != 1004)
        refreshRows();
}

} // namespace vorn
