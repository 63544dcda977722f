// IGroupValueAccessor, GroupValueRow, GroupValueSelectorDef, GroupValueSelectorController and
// GroupValueSelectorPopup: a list in a pop-up with which the user picks a set of values out of a
// group, with an "all" row and the recently used combinations.
#pragma once

#include "base/fstring.h"
#include "gui/controls/upopupselector.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/values/fcontroller.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class UMatrixPopupSelector;
class UMatrixView;
class UScheme;
class USkinBitmapFill;

// What the owner of the values offers the selector; not reference counted, it outlives the
// selector. The value objects' integers are non-zero while chosen.
class IGroupValueAccessor
{
public:
    virtual ~IGroupValueAccessor() = default;

    virtual bool hasAllRow() = 0;
    virtual bool hasRecentCombinations() = 0;
    // False: choosing every value counts as choosing none.
    virtual bool keepsExplicitAll() = 0;
    virtual int32_t countValues() = 0;
    // Not retained; null out of range.
    virtual UValue* getValueAt(int32_t index) = 0;
    virtual bool isValueOffered(const ConstString& name) = 0;
    virtual String getValueName(int32_t index) = 0;
    virtual String getValueTitle(int32_t index) = 0;
    virtual String getAllTitle() = 0;
    virtual bool isValueChosen(const ConstString& name) = 0;
    virtual void setValueChosen(const ConstString& name, bool chosen) = 0;
    // Not retained; null when the row has no icon.
    virtual CmObject* getRowIcon(const ConstString& name) = 0;
    virtual String getCombinationTitle(const ConstString& combination) = 0;
    // The user-defaults section of the recent combinations.
    virtual String getDefaultsSection() = 0;
};

// One row of the selector: the "all" row, a recent combination or a value, with the icon the
// accessor gives for its name (retained while the row lives).
class GroupValueRow
{
public:
    enum Kind : int32_t
    {
        kAll = 0,
        kRecent = 1,
        kValue = 2,
    };

    GroupValueRow(IGroupValueAccessor* accessor, Kind kind, const String& name, const String& title, bool chosen);

    Kind getKind() const { return kind_; }
    const String& getName() const { return name_; }
    const String& getTitle() const { return title_; }
    bool isChosen() const { return chosen_; }
    void choose() { chosen_ = true; }
    void unchoose() { chosen_ = false; }
    void toggle() { chosen_ = !chosen_; }
    // A value row sets its value chosen or not; the others write nothing.
    void apply();
    // The row height plus the title's width in the row's font.
    int32_t getWidth(const UScheme& scheme, int32_t rowHeight) const;
    // The colour square with the icon (a bitmap) centred in it, the title right of it.
    void draw(UDrawPort& port, const UScheme& scheme, const URect& cell) const;
    // Null when the row has no icon.
    CmObject* getIcon() const { return icon_; }
    // The square's colour, normal or chosen, from the skin colours.
    UColor getColor(const UScheme& scheme) const;

private:
    IGroupValueAccessor* accessor_;
    Kind kind_;
    String name_;
    String title_;
    bool chosen_;
    IPtr<CmObject> icon_;
};

// The rows of the selector's list. Setting its view loads the recent combinations and builds
// the rows; clearing it stores the choice as a recent combination; destroying it applies the
// choice to the accessor. GUI thread only.
class GroupValueSelectorDef : public UMatrixDef
{
public:
    // The user-defaults key of the recent combinations.
    static constexpr const char* kRecentKey = "RecentGroupedValueNames";
    static constexpr int32_t kMaxRecent = 4;
    static constexpr int32_t kDefaultRowHeight = 32;

    explicit GroupValueSelectorDef(IGroupValueAccessor* accessor);

    void setMatrixView(UMatrixView* view) override;
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // The selection highlight: the skin's "mbResultMvSelectColor" at three eighths opacity over
    // the row right of its square.
    bool drawSelection(UDrawPort& port, const URect& rect, int32_t row) override;
    // A press on a row is a click on it.
    bool cellHit(int32_t row, int32_t column, bool byMouse) override;
    // The space key clicks the focus row.
    bool handleKey(const UKeyCode& key) override;

    // The choice for a click on the row, then the rows follow it; out of range does nothing.
    void clickRow(int32_t row);
    // The names of the chosen value rows that are offered, each followed by a comma; empty when
    // every value is chosen and the accessor keeps no explicit "all".
    String buildChoiceText() const;
    // Puts a combination of two or more values in front unless it is there; keeps four.
    void addRecent(const String& combination);

    int32_t countRows() const { return int32_t(rows_.size()); }
    // Null out of range.
    const GroupValueRow* rowAt(int32_t row) const;
    const std::vector<String>& getRecent() const { return recent_; }
    int32_t getWidestRow() const;
    // The one selector open now, else null.
    static GroupValueSelectorDef* current();

protected:
    ~GroupValueSelectorDef() override;

private:
    void buildRows();
    void loadRecent();
    void storeRecent() const;
    void chooseRowsOf(const String& choice);

    IGroupValueAccessor* accessor_;
    UScheme* scheme_ = nullptr;
    std::vector<std::unique_ptr<GroupValueRow>> rows_;
    int32_t firstDivider_ = 0;
    int32_t secondDivider_ = 0;
    std::vector<String> recent_;
    int32_t rowHeight_ = kDefaultRowHeight;
    IPtr<USkinBitmapFill> selectionFill_;
};

// Serves the pop-up's skin template: the list for the element "GroupValueSelector", sized to its
// rows once the views are built. GUI thread only.
class GroupValueSelectorController : public FController
{
public:
    VORN_DECLARE_TYPE(GroupValueSelectorController, FController)

    static constexpr int32_t kMinimumWidth = 218;

    explicit GroupValueSelectorController(IGroupValueAccessor* accessor) : accessor_(accessor) {}
    GroupValueSelectorController(const GroupValueSelectorController&) = delete;
    GroupValueSelectorController& operator=(const GroupValueSelectorController&) = delete;

    UView* createView(FTagNode* element, UIDescription* description) override;
    // Width: the widest row + 10, at least kMinimumWidth; height: every row.
    void viewsCreated(UView* top, FTagNode* templateElement) override;

    // Not retained; null until the list was built.
    UMatrixView* getMatrixView() const { return view_; }

protected:
    ~GroupValueSelectorController() override = default;

private:
    IGroupValueAccessor* accessor_;
    UMatrixView* view_ = nullptr;
};

// Opens the selector as a pop-up: the skin template built for a temporary
// GroupValueSelectorController over the accessor, its list shown at a screen point. Clicks on rows
// choose as the list's clicks do and keep the pop-up open, so that several values can be toggled;
// Return, Escape, a click outside or deactivation close it, and the choice is then written to the
// accessor. The accessor and the owner outlive the pop-up. GUI thread only.
class GroupValueSelectorPopup : public UPopupSelector
{
public:
    // owner: the control that opens the pop-up (may be null).
    GroupValueSelectorPopup(IGroupValueAccessor* accessor, UView* owner) : accessor_(accessor), owner_(owner) {}
    GroupValueSelectorPopup(const GroupValueSelectorPopup&) = delete;
    GroupValueSelectorPopup& operator=(const GroupValueSelectorPopup&) = delete;

    // Runs the pop-up until it closes; true then, the choice applied. False, nothing shown or
    // changed, when the template builds no "GroupValueSelector" list or another selector pop-up
    // is open.
    bool popup(const char* templateName, const UPoint& where, uint32_t style);

    // Passed on to the selector of the list while the pop-up runs; nothing otherwise.
    bool findCell(const UPoint& point, int32_t& row, int32_t& column) override;
    void highlightCell(int32_t row, int32_t column, bool on) override;
    bool getSelection(int32_t& row, int32_t& column) override;
    // A click on the list goes to the list, which chooses the row; always consumed.
    bool handleClick(const UPoint& point) override;

private:
    IGroupValueAccessor* accessor_;
    UView* owner_;
    UMatrixPopupSelector* selector_ = nullptr;
};

} // namespace vorn
