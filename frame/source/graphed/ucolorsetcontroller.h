// UColorSetController: one colour set shown as a grid of colour cells, optionally with a name
// field beside each, kept in step with the set both ways; and UColorFadeView, a gradient between
// two entries of a set.
#pragma once

#include "gui/graphics/ucolor.h"
#include "gui/values/fcontroller.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UColorCell;
class UColorSet;
class URect;
class UTextEdit;
class UView;

// GUI thread only. The value of entry i's cell reports tag 14560 + i, the value of its name field
// 1456 + i, so at most 10,000 entries can be edited.
class UColorSetController : public FController
{
public:
    VORN_DECLARE_TYPE(UColorSetController, FController)

    static constexpr int32_t kFirstColorTag = 14560;
    static constexpr int32_t kFirstNameTag = 1456;
    static constexpr int32_t kMaxEntries = 10000;
    static constexpr int32_t kCellSize = 22;

    enum Flags : uint16_t
    {
        kNamesLayout = 0x1,
        kStandardLayout = 0x2,
        kUpdating = 0x4,
    };

    // Retains the set and follows its changes.
    explicit UColorSetController(UColorSet* set);
    UColorSetController(const UColorSetController&) = delete;
    UColorSetController& operator=(const UColorSetController&) = delete;

    // The grid of the set's template ("<set name> SetupView") when the skin has one, else the
    // standard grid, in a scroll view when taller than the rectangle. One reference for the
    // caller; the controller keeps it as its setup view.
    UView* createSetupView(const URect& rect);
    // The grids: a container of the rectangle's width (one reference for the caller).
    UView* buildGrid(const URect& rect);
    UView* buildNamesGrid(const URect& rect);

    // The selected cell's entry, or -1.
    int32_t selectedIndex() const;
    // False when that cell is selected already; otherwise the old one is unselected and the
    // index's cell, when there is one, selected.
    bool select(int32_t index);

    // "colorCell<N>": a new value of entry N's colour bound to the controller.
    UValue* getValue(const char* name) override;
    // "ColorSet StdSetupView" and "ColorSet EditNamesSetupView": the grids in the element's
    // rectangle. "colorfadeview" (the element's name, or the class of a "control"): a
    // UColorFadeView in the rectangle between the entries its "cellA" and "cellB" name, each one
    // digit; null when either is missing (only a "control" keeps such attributes).
    UView* createView(FTagNode* element, UIDescription* description) override;
    // A cell with a value that a template placed joins the cells.
    void viewCreated(UView* view, FTagNode* element) override;
    // "ColorCell Selected" ("ColorCell"): selects the cell and, unless a double click, passes the
    // message with "ColorSet" and "Index" on to the cell's window.
    int64_t notify(FMessage* message) override;
    // Edits of a cell or a name go into the set; changes of the set recolour, add or remove cells.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UColorSet* getSet() const { return set_; }
    UView* getSetupView() const { return setupView_; }
    int32_t countCells() const { return int32_t(cells_.size()); }
    UColorCell* getCell(int32_t index) const;
    UTextEdit* getNameField(int32_t index) const;
    uint16_t getFlags() const { return flags_; }

protected:
    ~UColorSetController() override;

private:
    // The cell of entry index at the rectangle in the container; the names layout adds its field.
    void addEntry(UView* container, int32_t index, const URect& cellRect, bool withName);
    // The rectangle of entry index's cell in the layout that was built.
    URect cellRectOf(int32_t index, int32_t width) const;
    void removeLastEntry();
    void refreshFromSet();
    // Adds and removes cells for the set's new count; a setup view in a parent scrolls once the
    // cells no longer fit its place and stops scrolling once they fit again.
    void entriesChanged();
    // A scroll view at the place with the content at its origin; takes over the reference to the
    // content and gives one to the caller.
    static UView* wrapInScrollView(UView* content, const URect& place);

    UView* setupView_ = nullptr;
    UView* container_ = nullptr;
    UColorCell* selected_ = nullptr;
    std::vector<UColorCell*> cells_;
    std::vector<UTextEdit*> names_;
    UColorSet* set_;
    uint16_t flags_ = 0;
    int32_t gridWidth_ = 0;
};

// Fills its width with a gradient from the colour of one entry of a colour set (at the left edge)
// to another's (at the right edge) and follows the set's changes. GUI thread only.
class UColorFadeView : public UView
{
public:
    VORN_DECLARE_TYPE(UColorFadeView, UView)

    // Retains the set (null: both colours stay white) and follows it.
    UColorFadeView(const URect& frame, UColorSet* set, int32_t indexA, int32_t indexB);
    UColorFadeView(const UColorFadeView&) = delete;
    UColorFadeView& operator=(const UColorFadeView&) = delete;

    // Column x .. x + 1 for each x from 0 to the width takes colorAt (x).
    bool drawContent(const URect& rect) override;
    // A change of the set reloads both colours and redraws.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Colour A moved toward colour B by x / width; colour A for a view without width.
    UColor colorAt(int32_t x) const;
    const UColor& getColorA() const { return colorA_; }
    const UColor& getColorB() const { return colorB_; }
    int32_t getIndexA() const { return indexA_; }
    int32_t getIndexB() const { return indexB_; }

protected:
    ~UColorFadeView() override;

private:
    void reload();

    UColorSet* set_;
    int32_t indexA_;
    int32_t indexB_;
    UColor colorA_;
    UColor colorB_;
};

} // namespace vorn
