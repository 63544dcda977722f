// The Edit History window's logic: GActionProcessorController, which drives a history from the
// window's values; GActionProcessorDef, the rows of its action list with the execution line;
// GActionFilterItem and registerActionFilter, the filters the window offers.
#pragma once

#include "gui/matrix/umatrixdef.h"
#include "gui/values/uvaluecontainer.h"

#include <vector>

namespace vorn {

class CmObjectFilter;
class GAction;
class GActionProcessor;
class UWindow;

// One filter the window offers by its title. With ownership the item deletes the filter.
class GActionFilterItem : public CmObject
{
public:
    VORN_DECLARE_TYPE(GActionFilterItem, CmObject)

    GActionFilterItem(CmObjectFilter* filter, bool owned, const ConstString& title)
        : filter_(filter), owned_(owned), title_(title)
    {
    }
    GActionFilterItem(const GActionFilterItem&) = delete;
    GActionFilterItem& operator=(const GActionFilterItem&) = delete;

    CmObjectFilter* getFilter() const { return filter_; }
    const FString& getTitle() const { return title_; }

protected:
    ~GActionFilterItem() override;

private:
    CmObjectFilter* filter_;
    bool owned_;
    FString title_;
};

// Appends a filter item to the process-wide list, kept until exit.
void registerActionFilter(CmObjectFilter* filter, bool owned, const ConstString& title);
int32_t countActionFilters();
GActionFilterItem* getActionFilter(int32_t index);

// Drives one history from the values "filterList" (100), "activateSelected" (101),
// "removeInactive" (102), "branchesEnabled" (103), "performUndo" (104) and "performRedo" (105).
// Announces 1 (history changed), 1000 (selected position changed), 1001 (history shape changed)
// and 1002 (filter changed) to its views. GUI thread only.
class GActionProcessorController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(GActionProcessorController, UValueContainer)

    enum Tag : int32_t
    {
        kFilterList = 100,
        kActivateSelected = 101,
        kRemoveInactive = 102,
        kBranchesEnabled = 103,
        kPerformUndo = 104,
        kPerformRedo = 105,
    };
    enum Change : int32_t
    {
        kHistoryChanged = 1,
        kSelectionChanged = 1000,
        kShapeChanged = 1001,
        kFilterChanged = 1002,
    };

    // Retains the history and listens to it; a fixed filter (not owned) hides the filter list.
    GActionProcessorController(GActionProcessor* processor, CmObjectFilter* fixedFilter = nullptr);
    GActionProcessorController(const GActionProcessorController&) = delete;
    GActionProcessorController& operator=(const GActionProcessorController&) = delete;

    GActionProcessor* getProcessor() const { return processor_; }
    // -1 when no branch is selected apart from the current one.
    int32_t getSelectedPosition() const { return selected_; }
    // The current position is stored as -1.
    void setSelectedPosition(int32_t position);
    // The fixed filter, else the one chosen in the filter list, else none.
    CmObjectFilter* getActiveFilter();
    // A history and no selection pending.
    bool isLinePositionable();

    // "hasFilters" and "showBranches".
    bool testCondition(const char* name) override;
    // "matrix": the action list with its columns; "branches": a scroll view over the branch
    // view. Others are built normally.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "ModelCompare" answers 1 for its history.
    int64_t notify(FMessage* message) override;
    // The values' edits and the history's changes.
    void onChanged(CmObject* changedObject, int32_t message) override;

    void updateValues();

protected:
    ~GActionProcessorController() override;

private:
    void valueChanged(int32_t tag, int32_t value);
    bool askRemoveBranches();

    GActionProcessor* processor_;
    CmObjectFilter* fixedFilter_;
    int32_t selected_ = -1;
};

// The rows of the action list: the actions of the shown branch (the selected one, else the
// selected path) that pass the active filter, one row more for the line below the last.
class GActionProcessorDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(GActionProcessorDef, UMatrixDef)

    // Retains the controller and listens to it.
    explicit GActionProcessorDef(GActionProcessorController* controller);
    GActionProcessorDef(const GActionProcessorDef&) = delete;
    GActionProcessorDef& operator=(const GActionProcessorDef&) = delete;

    void refreshRows();
    int32_t countRows() const { return int32_t(rows_.size()) + 1; }
    // Null for the row after the last action.
    GAction* getRowAction(int32_t row) const;
    // The row of the last done action; -1 when none is done.
    int32_t getExecutionRow() const { return executionRow_; }
    // The texts of the columns "#", "Action", "Time", "State" and "Details".
    bool getCellText(int32_t column, int32_t row, String& text) const;
    // Undoes or redoes step by step until the line lies directly above the row; only while the
    // line can be positioned. False when nothing moved or a step failed.
    bool moveExecutionLineTo(int32_t row);
    // While a mouse button stays down, moves the line to the row under the pointer (above the
    // list: the first row; below the rows: the row after the last action). Runs nested event
    // processing on the GUI thread.
    void followPointer();
    // The edited details of a row become its action's description.
    void setRowDetails(int32_t row, const char16_t* text);

    // A press moves the line to the row and follows the pointer while the button is down; a
    // double click in "Details" does not (it opens the editor), nor does the keyboard.
    bool cellHit(int32_t row, int32_t column, bool byMouse) override;
    // The column texts, done actions in the list's text colour and others in standard colour 9,
    // and the execution line with its arrow while no branch selection is pending.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // "Details" opens a text editor with the description on a double click or from the keyboard.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // Takes the list's colours from the scheme.
    void setMatrixView(UMatrixView* view) override;
    // Up Arrow undoes, Down Arrow redoes one step.
    bool handleKey(const UKeyCode& key) override;
    // The controller's changes refresh the rows; the details editor's text (tag 4) becomes the
    // focus row's description.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~GActionProcessorDef() override;

private:
    // The row under a point of the list's client, clamped to 0 .. the row after the last action.
    int32_t rowAtClientY(int32_t y) const;

    GActionProcessorController* controller_;
    std::vector<IPtr<GAction>> rows_;
    int32_t executionRow_ = -1;
    bool detailsClick_ = false;
};

// Brings the open Edit History window of the history to the front, or opens a new one from the
// template "UndoRedoDialog" (added to the skin description when it has none) as a panel, a child
// window of the owner (null: the main window). False when the view or window cannot be made.
// GUI thread only.
bool openEditHistory(GActionProcessor* processor, UWindow* owner);
// Closes the open Edit History windows of the history, as Escape does; for a history whose
// document goes away, which the windows would otherwise keep alive. GUI thread only.
void closeEditHistory(GActionProcessor* processor);

} // namespace vorn
