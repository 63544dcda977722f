// Helpers of the list view tests: a definition that records what the view asks of it and paints
// its cells in known colours, and a fixture with a list view in an open headless window.
#pragma once

#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn::matrixtest {

// Records the calls of the view and answers as scripted; cells of column 0 may be filled.
class RecordingDef : public UMatrixDef
{
public:
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override
    {
        drawn.emplace_back(column, row);
        if (fillCells) {
            port.setBrush(UBrush(cellColor));
            port.fillRect(rect);
        }
        return true;
    }
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override
    {
        edits.push_back({column, row, continued});
        log.push_back("edit");
        const bool editable = editableColumns.count(column) > 0;
        if (editable && opensEditors)
            getMatrixView()->setEditControl(new UView(rect, ConstString("editor")), false);
        return editable;
    }
    bool canFocusCell(int32_t column, int32_t row) override { return refusedCells.count({column, row}) == 0; }
    bool cellHit(int32_t row, int32_t column, bool byMouse) override
    {
        hits.push_back({column, row, byMouse});
        log.push_back("hit");
        return true;
    }
    bool rowSelected(int32_t row) override
    {
        log.push_back("select " + std::to_string(row));
        if (ownSelection)
            held.insert(row);
        return true;
    }
    bool rowDeselected(int32_t row) override
    {
        log.push_back("deselect " + std::to_string(row));
        held.erase(row);
        return true;
    }
    bool isRowSelected(int32_t row) override { return held.count(row) > 0; }
    void previewRow(int32_t row) override { previewed.push_back(row); }
    void endRow() override { ++endRows; }
    bool initialize() override
    {
        ++initialized;
        return true;
    }
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject && changedObject->isTypeOf("UColumnList", true)) {
            auto* list = static_cast<UColumnList*>(changedObject);
            sortChanges.push_back(list->getSortingColumn());
            log.push_back("sort");
        }
    }

    struct Call
    {
        int32_t column;
        int32_t row;
        bool flag;
    };
    std::vector<std::pair<int32_t, int32_t>> drawn;
    std::vector<Call> edits;
    std::vector<Call> hits;
    std::vector<std::string> log;
    std::vector<int32_t> previewed;
    std::vector<int32_t> sortChanges;
    std::set<int32_t> editableColumns;
    std::set<std::pair<int32_t, int32_t>> refusedCells;
    std::set<int32_t> held;
    bool ownSelection = true;
    // An editable cell gets an editor as a definition's editCell installs one.
    bool opensEditors = false;
    bool fillCells = false;
    UColor cellColor = UColor(uint32_t(0x00FF00));
    int32_t endRows = 0;
    int32_t initialized = 0;
};

// Windows virtual keys of the tests.
namespace vk {
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kPageDown = 0x22;
constexpr uint8_t kEnd = 0x23;
constexpr uint8_t kHome = 0x24;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kUp = 0x26;
constexpr uint8_t kRight = 0x27;
constexpr uint8_t kDown = 0x28;
} // namespace vk

// A list view at (10, 10) of the test window, 200 x 180, rows of 18 pixels.
class MatrixTest : public controltest::ControlTest
{
protected:
    static constexpr int32_t kRowHeight = 18;

    UMatrixView* makeView(uint64_t style, int32_t rows, std::initializer_list<int32_t> widths = {60, 60, 60},
                          int32_t style2 = 0, uint16_t listFlags = UColumnList::kMovable | UColumnList::kResizable,
                          int32_t headerHeight = 20)
    {
        if (def_)
            def_->release();
        def_ = new RecordingDef();
        def_->addRef();
        auto* columns = new UColumnList(listFlags);
        for (int32_t width : widths)
            columns->addColumn(width, ConstString("col"));
        view_ = new UMatrixView(URect(10, 10, 210, 190), style, def_, columns, headerHeight, style2);
        view_->setRowHeight(kRowHeight);
        show(view_);
        view_->setRowCount(rows);
        controller().flushDeferred();
        return view_;
    }
    void TearDown() override
    {
        ControlTest::TearDown();
        if (def_)
            def_->release();
    }

    UMatrixClient* client() const { return view_->getMatrixClient(); }
    // The middle of a cell (visible column, row) in the client's coordinates.
    UPoint cellPoint(int32_t visibleColumn, int32_t row) const
    {
        URect cell;
        client()->getCellRect(visibleColumn, row, cell);
        return UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    void clickCell(int32_t visibleColumn, int32_t row) { press(client(), cellPoint(visibleColumn, row)); }
    void typeKey(uint8_t key)
    {
        display().injectKey(key, true);
        display().injectKey(key, false);
        controller().flushDeferred();
    }
    // Holds a modifier key (and the controller's state) around the action.
    template <class Action>
    void withModifier(uint8_t key, uint32_t bits, Action action)
    {
        display().injectKey(key, true);
        holdModifiers(bits);
        action();
        holdModifiers(0);
        display().injectKey(key, false);
    }
    std::vector<int32_t> selectedRows() const
    {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < view_->getRowCount(); ++i) {
            if (view_->isRowSelected(i))
                rows.push_back(i);
        }
        return rows;
    }

    RecordingDef* def_ = nullptr;
    UMatrixView* view_ = nullptr;
};

} // namespace vorn::matrixtest
