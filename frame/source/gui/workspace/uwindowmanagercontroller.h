// The workspace organizer: UWindowManagerController, the controller of the skin template
// "WindowLayoutManager", and WindowLayoutListDef, the list of workspaces or presets it shows.
#pragma once

#include "gui/matrix/umatrixdef.h"
#include "gui/values/uvaluecontainer.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UMatrixView;
class UValue;
class UWindow;
class UWindowManager;

// The rows of one list of the window manager: its workspaces or its current presets. The rows
// are the manager's positions. GUI thread only.
class WindowLayoutListDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(WindowLayoutListDef, UMatrixDef)

    enum Kind : int32_t
    {
        kWorkspaces = 0,
        kPresets = 1,
    };
    // The column kinds, also the column numbers of the list.
    enum Column : int32_t
    {
        kNumberColumn = 0,
        kNameColumn = 1,
        kLockColumn = 2,
        kIDColumn = 3,
    };
    // In-place edits of the name of row n carry the tag kEditTag + n.
    static constexpr int32_t kEditTag = 1000;

    // The keep-open value is not retained: its controller clears it when it goes first.
    WindowLayoutListDef(Kind kind, UValue* keepOpen);
    WindowLayoutListDef(const WindowLayoutListDef& other);
    CmObject* clone() const override { return new WindowLayoutListDef(*this); }

    Kind getKind() const { return kind_; }
    void setKeepOpenValue(UValue* value) { keepOpen_ = value; }
    // The row's workspace or preset name, the translated "Not found" for a missing row; true
    // when the text is not empty.
    bool getCellText(int32_t row, String& text) const;
    // Opens a text editor over the row's name cell holding the name; false when none opened.
    bool editName(int32_t row);
    // Activates the workspace or applies the preset; then closes the organizer unless it is
    // kept open, in which case the first document window takes its collected updates and the
    // organizer comes to the front again.
    void activateRow(int32_t row);

    // Number, name, lock box and ID, as the organizer draws them.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // Presses: a double click in the number column activates the row, in the name column edits
    // the name; a click in the lock column toggles the lock of every selected row; a click in
    // the ID column (layout IDs on) offers the IDs in a popup menu.
    bool cellHit(int32_t row, int32_t column, bool byMouse) override;
    // The name editor opens only for the double click cellHit saw.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // Return or Enter activates the first selected row (handled); Escape closes the organizer
    // later (not handled).
    bool handleKey(const UKeyCode& key) override;
    // A finished name edit renames its row.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~WindowLayoutListDef() override = default;

private:
    int32_t countRows() const;
    bool isLocked(int32_t row) const;
    int32_t getID(int32_t row) const;
    // The ID popup of the row at the pointer.
    void chooseID(int32_t row);
    // The organizer window the list is in closes on the next delivery.
    void closeWindowLater();

    Kind kind_;
    UValue* keepOpen_;
    bool nameDoubleClick_ = false;
};

// Offers the organizer's values and its two lists, and carries out what they ask of the
// window manager. A dependent of the manager while it lives; the organizer window holds it.
// GUI thread only.
class UWindowManagerController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UWindowManagerController, UValueContainer)

    enum Tag : int32_t
    {
        kNewWorkspace = 0,
        kRemoveWorkspace = 1,
        kActivateWorkspace = 2,
        kNewLayout = 3,
        kRemoveLayout = 4,
        kRestoreLayout = 5,
        kUseIDs = 6,
        kKeepOpen = 7,
        kProjectLayouts = 8,
        kOk = 9,
        kLayoutToWorkspace = 10,
        kWorkspaceToLayout = 11,
        kAutoInstantiate = 12,
    };

    UWindowManagerController();
    // The view fields and copies of the values; the copy is a dependent of the manager too.
    UWindowManagerController(const UWindowManagerController& other);
    CmObject* clone() const override { return new UWindowManagerController(*this); }

    // "workspaceList" and "layoutList" become the two lists; other elements are the skin's.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "layoutsTitle" (a ULabel, or the text display a skin's label builds) is kept and titled
    // after the preset list in use.
    UView* verifyView(UView* view, FTagNode* element) override;
    // A closed window is kept until it is cancelled: the organizer's window is cancelled once it
    // has closed, which lets the window and this controller go.
    int64_t notify(FMessage* message) override;
    // The manager's changes refresh both lists; the values' changes act (see the tags).
    void onChanged(CmObject* changedObject, int32_t message) override;

    // A list over the rectangle with the organizer's columns, its active row selected. One
    // reference for the caller.
    UMatrixView* makeListView(const URect& frame, WindowLayoutListDef::Kind kind);
    // The workspaces or presets of the current list.
    static int32_t countRows(WindowLayoutListDef::Kind kind);
    // Sets a changed row count, else redraws the list.
    void refreshList(UMatrixView* view);

    UMatrixView* getWorkspaceList() const { return workspaceList_; }
    UMatrixView* getLayoutList() const { return layoutList_; }
    UView* getTitleLabel() const { return titleLabel_; }
    // The window this controller is the controller of; null when none is open.
    UWindow* getWindow() const;

protected:
    ~UWindowManagerController() override;

private:
    void valueChanged(int32_t tag, UValue& value);
    void setTitleText();
    // The new row of the list: shown, the only selected one, and its name open for editing.
    void editNewRow(UMatrixView* list, int32_t row);
    void removeSelected(UMatrixView* list, WindowLayoutListDef::Kind kind);
    // The selected rows of the list in ascending order.
    static std::vector<int32_t> selectedRows(UMatrixView* list);
    void closeLater();

    // References of the controller's own beside the window's, so that a late change of the
    // manager never reaches a freed list.
    UMatrixView* workspaceList_ = nullptr;
    UMatrixView* layoutList_ = nullptr;
    UView* titleLabel_ = nullptr;
};

} // namespace vorn
