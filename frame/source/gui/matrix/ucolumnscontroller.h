// UColumnsController, the controller of the "Choose Columns" dialog, which lists every column of a
// column list with its visibility and lets the user move, show, hide and size them; and
// runColumnChooser, which runs that dialog.
#pragma once

#include "gui/graphics/urect.h"
#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class UColumn;
class UColumnList;
class UMatrixView;

// Live: the dialog edits the list itself and Cancel restores a copy taken at the start; else it
// edits a copy that OK assigns to the list. GUI thread only.
class UColumnsController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UColumnsController, UValueContainer)

    static constexpr int32_t kUpTag = 100;
    static constexpr int32_t kDownTag = 101;
    static constexpr int32_t kShowTag = 102;
    static constexpr int32_t kHideTag = 103;
    static constexpr int32_t kWidthTag = 104;
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kMaxWidth = 10000;

    // Retains the list.
    UColumnsController(UColumnList* columns, bool live);
    UColumnsController(const UColumnsController&) = delete;
    UColumnsController& operator=(const UColumnsController&) = delete;

    void onChanged(CmObject* changedObject, int32_t message) override;
    // A dialog that ends other than by OK or Cancel (its close box, Escape) ends as by Cancel.
    int64_t notify(FMessage* message) override;

    // The dialog's "columns" list (made once; later calls answer null): a matrix view on the
    // rectangle with one row per column, owned by the caller (the dialog).
    UMatrixView* createListView(const URect& rect);
    UMatrixView* getListView() const { return listView_; }
    // Shows the width of the column at the position and enables the buttons for it.
    void updateControls(int32_t row);
    // Flips the visibility of a hideable column at the position.
    void toggleVisible(int32_t row);
    // -1 without a list view or selection.
    int32_t getSelectedRow() const;
    int32_t countColumns() const;
    // Null out of range.
    UColumn* getColumnAt(int32_t position) const;
    UColumnList* getEditedList() const { return edited_; }
    bool isLive() const { return live_; }

protected:
    ~UColumnsController() override;

private:
    // OK keeps the edits (copy mode: assigns them to the list), Cancel drops them (live mode:
    // puts the kept copy back).
    void decide(bool accepted);
    // Decides, then closes the dialog.
    void finish(bool accepted);

    bool live_;
    // OK or Cancel has decided the run.
    bool finished_ = false;
    UColumnList* edited_ = nullptr;
    UColumnList* other_ = nullptr;
    UMatrixView* listView_ = nullptr;
};

// Runs the "Choose Columns" dialog modally with the controller; answers the dialog's result.
int32_t runColumnChooser(UColumnsController* controller);

} // namespace vorn
