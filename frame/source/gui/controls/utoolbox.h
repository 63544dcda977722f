// UToolBox, a grid of tool cells choosing the tool of an integer value with hover hints, and
// UToolBar, the plain view that holds tool controls.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/matrix/umatrixdef.h"

#include <cstdint>

namespace vorn {

class UFilmStrip;
class UMatrixView;
class UToolBox;

// The grid's definition: draws the tool cells and selects the pressed tool. Refers back to its
// tool box without retaining it.
class UToolBoxDef : public UMatrixDef
{
public:
    explicit UToolBoxDef(UToolBox* toolBox) : toolBox_(toolBox) {}

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // A press on a cell: the tool is edited into the value unless it is beyond the maximum or
    // already current (then false, nothing sent).
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // The grid's client hears the mouse over the cells and tells the tool box's hovered cell,
    // (-1, -1) when the mouse leaves.
    bool hoverCell(int32_t column, int32_t row) override;

private:
    UToolBox* toolBox_;
};

// One cell per value from the value's minimum to its maximum, numbered down each column first.
// The bound value holds the current tool. An idle client of the controller from construction to
// destruction: resting the mouse on a cell for more than 500 ms shows the tool's name as a hint.
// GUI thread only.
class UToolBox : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UToolBox, UControl)

    static constexpr int32_t kMinimumCell = 26;
    static constexpr uint32_t kHintDelay = 500;

    // Retains the film strip (may be null: the cells show the tools' texts). A column count
    // below 1 is taken as 1.
    UToolBox(const URect& frame, const ConstString& title, UValue* value, int32_t columns, UFilmStrip* filmStrip);
    // The fields and a grid of its own; registered as an idle client as well.
    UToolBox(const UToolBox& other);

    CmObject* clone() const override { return new UToolBox(*this); }

    // "Idle" runs the hint timing (answer 1); every other message answers 0.
    int64_t notify(FMessage* message) override;
    // The children, then the hint while it is shown.
    bool draw(const URect& updateRect) override;
    bool mouseEntered(const UPoint&) override { return true; }

    // The tool of a cell; beyond the maximum for empty cells.
    int32_t toolAt(int32_t column, int32_t row) const;
    int32_t getRowCount() const { return rows_; }
    int32_t getColumnCount() const { return columns_; }
    const URect& getCell() const { return cell_; }
    UMatrixView* getGrid() const { return grid_; }
    UFilmStrip* getFilmStrip() const { return filmStrip_; }
    bool isHintShown() const { return showHint_; }
    int32_t getHoveredColumn() const { return hoveredColumn_; }
    int32_t getHoveredRow() const { return hoveredRow_; }
    // Invalidates the old and the new hovered cell when the cell changes.
    void setHoveredCell(int32_t column, int32_t row);
    // The hint box for the mouse at the hover point, in tool box coordinates; false without text.
    bool getHintRect(URect& box, String& text);

protected:
    ~UToolBox() override;

private:
    friend class UToolBoxDef;

    void buildGrid();
    void invalidateCell(int32_t column, int32_t row);
    void drawHint();

    UFilmStrip* filmStrip_ = nullptr;
    URect cell_;
    UPoint hoverPoint_;
    uint32_t hoverTime_ = 0;
    bool showHint_ = false;
    int32_t hoveredColumn_ = -1;
    int32_t hoveredRow_ = -1;
    int32_t columns_ = 1;
    int32_t rows_ = 0;
    UMatrixView* grid_ = nullptr; // a child, owned by the view tree
};

// A plain view that carries the class name tool bars are found by.
class UToolBar : public UView
{
public:
    VORN_DECLARE_CMCLASS(UToolBar, UView)

    UToolBar() = default;
    UToolBar(const URect& frame, const ConstString& name) : UView(frame, name) {}
    UToolBar(const UToolBar& other) = default;

    CmObject* clone() const override { return new UToolBar(*this); }

protected:
    ~UToolBar() override = default;
};

} // namespace vorn
