// UFileDialog, the framework's own modal open, save and folder dialog that a file selector runs,
// with its type menu, and the stored dialog position.
#pragma once

#include "base/fstring.h"
#include "gui/dialogs/ucommondialogwindow.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UDialogButton;
class UDialogTextField;
class UFileListView;
class UFileSelector;
class UFileTypeChoice;

// One entry of the dialog's type menu: the text shown and its patterns ("*.wav;*.aiff").
struct FileFilterEntry
{
    String label;
    String pattern;
};

// The type menu of the selector's types, in their order: one entry per type (entry k is type
// k), "All Types: (...)" when the types have at least two distinct extensions (at most 100 are
// collected), and always "Any Type (*.*)". Replaces entries.
void buildFileFilters(const UFileSelector& selector, std::vector<FileFilterEntry>& entries);
// The entry shown first: the selected type when it is one of the types, otherwise the first
// entry after the per-type entries; never past the last entry.
int32_t initialFileFilter(int32_t selectedType, int32_t typeCount, int32_t entryCount);
// Whether a file name matches one of the ";"-separated patterns: "*.*" matches every name,
// "*.ext" a name ending in ".ext", ignoring case.
bool matchesFileFilter(const ConstString& name, const ConstString& pattern);

// The dialog's top-left corner (its client area's, in screen coordinates) kept as "Location" in
// the user defaults section "UFileSelector". Restoring moves the window there only when the
// point lies inside the desktop shrunk by 5 pixels on the right and at the bottom; false
// otherwise (the window stays where it is).
void saveFileDialogPosition(UWindow* dialog);
bool restoreFileDialogPosition(UWindow* dialog);

// Shows the folder of the selector's start path: its folders, then its files that match the
// chosen type, each sorted by name ignoring case, below a ".." entry when the folder has a
// parent; hidden entries are left out. Save mode adds nothing to the open modes but the name may
// be new; several files can be chosen in multi-open mode (Ctrl and Shift with the mouse, Shift
// with the arrow keys); folder mode lists folders only and offers "New Folder". Keys: Return
// (OK), Escape (Cancel), Up, Down, Page Up and Page Down (the list), F4 (the next type, with
// Shift the previous), Backspace outside the name field (the parent folder). While open it
// reports selection, folder and type changes to the selector's listener. GUI thread only.
class UFileDialog : public UCommonDialogWindow
{
public:
    // The title with its folder (" - [folder]") is cut after this many characters.
    static constexpr int32_t kMaxTitleLength = 324;
    VORN_DECLARE_TYPE(UFileDialog, UCommonDialogWindow)

    // Layout, in client coordinates.
    static constexpr int32_t kWidth = 560;
    static constexpr int32_t kMargin = 10;
    static constexpr int32_t kListTop = 38;
    static constexpr int32_t kRowHeight = 18;
    static constexpr int32_t kVisibleRows = 14;
    static constexpr int32_t kListBottom = kListTop + kVisibleRows * kRowHeight + 4;
    static constexpr int32_t kLineHeight = 22;
    static constexpr int32_t kFieldLeft = 105;
    static constexpr int32_t kButtonWidth = 90;
    static constexpr int32_t kFirstLineTop = kListBottom + 10;
    static constexpr int32_t kSecondLineTop = kFirstLineTop + kLineHeight + 8;

    struct Entry
    {
        String name;
        bool folder = false;
        bool up = false; // the ".." entry
    };

    // Reads the selector's mode, title, types, selected type, start path, accessory view and
    // flags; the selector is retained until the dialog goes.
    explicit UFileDialog(UFileSelector& selector);

    int32_t getWindowKind() const override { return 2; }

    // Opens the dialog without a loop; false when the window cannot be made. runModal runs the
    // modal loop until OK or Cancel ends it, the program's other windows disabled meanwhile.
    bool openDialog() override;
    // After OK: the chosen paths in the order shown (file kind; folder kind in folder mode).
    const std::vector<IPtr<FNPath>>& getChosen() const { return chosen_; }

    const FNPath& getFolder() const { return folder_; }
    // Lists the folder; false (nothing changed) when it does not exist.
    bool setFolder(const FNPath& folder);
    int32_t countEntries() const { return int32_t(entries_.size()); }
    const Entry& getEntry(int32_t index) const { return entries_[size_t(index)]; }
    // The index of the entry with the name, or -1.
    int32_t findEntry(const ConstString& name) const;
    // Selected entry indexes, ascending.
    const std::vector<int32_t>& getSelection() const { return selection_; }
    // A click on the entry: with kCtrl (multi-open mode) it is toggled, with kShift the range
    // from the last click is selected, otherwise only it; a double click opens a folder or
    // chooses a file.
    void clickEntry(int32_t index, uint32_t modifiers, bool doubleClick);

    int32_t countFilters() const { return int32_t(filters_.size()); }
    const FileFilterEntry& getFilter(int32_t index) const { return filters_[size_t(index)]; }
    int32_t getFilterIndex() const { return filter_; }
    // Shows the entry's files and reports its type; out of range does nothing.
    void setFilterIndex(int32_t index);

    void getNameText(String& out) const;
    // Null in folder mode; no reference added.
    UDialogTextField* getNameField() const { return nameField_; }
    UDialogButton* getOkButton() const { return ok_; }
    UDialogButton* getCancelButton() const { return cancel_; }
    // Null unless folder mode offers it.
    UDialogButton* getNewFolderButton() const { return newFolder_; }

    // OK: false when the dialog stays open (a folder was entered, or the name does not name
    // what the mode needs).
    bool accept();
    void cancelDialog();
    // Makes a free "New Folder" in the shown folder and selects it; false when it cannot.
    bool createNewFolder();
    // The keys the dialog takes (see the class comment); true when handled.
    bool handleKey(const UKeyCode& key);

    // The file selector's mode the dialog runs in (UFileSelector::Mode).
    int32_t getMode() const { return mode_; }
    // The first row shown.
    int32_t getFirstRow() const { return first_; }
    void scrollRows(int32_t delta);

    // The modifiers (OsModifier bits) held at the last mouse event.
    uint32_t getMouseModifiers() const { return mouseModifiers_; }

    void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override;
    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;

protected:
    ~UFileDialog() override;

private:
    bool isFolderMode() const;
    bool isMultiple() const;
    void build();
    void placeAccessory();
    void refresh();
    void selectOnly(int32_t index);
    void moveCaret(int32_t delta, bool extend);
    void selectionChanged();
    void updateOkTitle();
    void folderChanged();
    void reportSelection();
    void reportPath(FNPath& path, bool folder);
    bool activate(int32_t index);
    bool chooseTyped(const String& text);
    // The text the selected files give the name field: the one name, or the quoted names in
    // list order; false without a selected file.
    bool selectedFilesText(String& text) const;
    // Chooses the selected files when the text is the one they give the name field; false
    // otherwise. A selected file gone meanwhile is reported and the dialog stays open.
    bool chooseSelected(const String& text);
    IPtr<FNPath> resolveName(const String& name) const;
    void dialogFinished(bool ok) override;
    void beforeClose() override;
    void focusNameField();
    void entryPath(int32_t index, FNPath& out) const;

    IPtr<UFileSelector> selector_;
    int32_t mode_;
    FNPath folder_;
    std::vector<Entry> entries_;
    std::vector<int32_t> selection_;
    int32_t caret_ = -1;
    int32_t anchor_ = -1;
    int32_t first_ = 0;
    std::vector<FileFilterEntry> filters_;
    int32_t filter_ = 0;
    UFileListView* list_ = nullptr;
    UDialogTextField* nameField_ = nullptr;
    UFileTypeChoice* typeChoice_ = nullptr;
    UDialogButton* ok_ = nullptr;
    UDialogButton* cancel_ = nullptr;
    UDialogButton* newFolder_ = nullptr;
    IPtr<UView> accessory_;
    String lastReported_;
    String baseTitle_;
    int32_t baseHeight_ = 0;
    bool folderSelectedLast_ = false;
    uint32_t mouseModifiers_ = 0;
    std::vector<IPtr<FNPath>> chosen_;
};

} // namespace vorn
