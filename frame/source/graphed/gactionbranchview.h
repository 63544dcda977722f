// GActionBranchView, the lower panel of the Edit History window: the history tree laid out as
// rows of numbered blobs, one row per branch, with the selection of a branch by mouse and keys.
#pragma once

#include "gui/view/uview.h"

#include <memory>
#include <vector>

namespace vorn {

class GAction;
class GActionNode;
class GActionProcessorController;

// Cells are 33 pixels wide and 20 high, rows 40 pixels apart. Listens to its controller.
// GUI thread only.
class GActionBranchView : public UView
{
public:
    VORN_DECLARE_TYPE(GActionBranchView, UView)

    static constexpr int32_t kCellWidth = 33;
    static constexpr int32_t kCellHeight = 20;
    static constexpr int32_t kRowSpacing = 40;
    static constexpr int32_t kNoPosition = -11;

    // One blob of the layout; it lets go of its descendants without recursing along a chain.
    struct Blob
    {
        Blob() = default;
        Blob(const Blob&) = delete;
        Blob& operator=(const Blob&) = delete;
        ~Blob();

        GAction* action = nullptr;
        int32_t row = 0;
        int32_t column = -1;
        bool skipped = false;
        std::vector<std::unique_ptr<Blob>> children;
    };

    // Retains the controller.
    explicit GActionBranchView(GActionProcessorController* controller);

    // Lays the history out again, with the controller's active filter.
    void buildLayout();
    int32_t countRows() const { return int32_t(rowPositions_.size()); }
    // The branch number of the row; -11 outside.
    int32_t getRowPosition(int32_t row) const;
    // The blob of the action, or null.
    const Blob* findBlob(const GAction* action) const;
    int32_t getLargestColumn() const { return largestColumn_; }
    static URect cellRect(int32_t row, int32_t column);

    // Selects the branch of the clicked row; a double click on another branch than the current
    // one moves the history there.
    bool selectAt(const UPoint& point, bool doubleClick);

    // The rows of the branches, the lines between the blobs and the numbered blob pictures of
    // the skin; nothing without all four pictures.
    bool drawContent(const URect& rect) override;
    // Scrolls the cell of the history's last done action into view.
    void scrollToCurrent();

    bool mouseDown(const UPoint& point) override;
    // Up and Down Arrow move the selection a row; Return and Enter activate it.
    bool keyDown(const UKeyCode& key) override;
    bool attached(UView* parent) override;
    // Both redraw the view.
    void onFocusGained() override;
    void onFocusLost() override;
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~GActionBranchView() override;

private:
    // Lays out the nodes below the history's root under the root blob.
    void walk(GActionNode* root);
    int32_t rowOfPosition(int32_t position) const;

    GActionProcessorController* controller_;
    std::unique_ptr<Blob> root_;
    std::vector<int32_t> rowPositions_;
    int32_t largestColumn_ = 0;
};

} // namespace vorn
