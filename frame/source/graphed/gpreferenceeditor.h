// GPreferenceEditor, the preferences dialog: the tree of preference folders and pages at the
// left, the selected page at the right, and the Defaults, Apply, OK and Cancel buttons; and
// GPreferenceTreeInformer, the informer of its tree.
#pragma once

#include "graphed/gtreeinformer.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/umodaldialog.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorn {

class FAttributes;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UFrame;
class UPresetListValue;
class UTextDisplay;
class UView;

// Entries without object are folders; an entry's object is its page preference.
class GPreferenceTreeInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(GPreferenceTreeInformer, GTreeInformer)

    explicit GPreferenceTreeInformer(GTree* tree) : GTreeInformer(tree, 21) {}

    // The preference's title.
    FString getTitle(CmObject* object) override;
    // In mark mode: "Preferences" as wide as the tree view and "Store", 35 pixels.
    bool setupColumns(UColumnList& columns) override;
    // The mark of the "Store" column.
    bool drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column) override;
    // A click on the "Store" cell marks the entry and its subtree (with a modifier key the whole
    // tree); then marksChanged runs.
    bool cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer) override;

    // 0 leaves mark mode: no columns.
    void setMarkColumnWidth(int32_t treeWidth) { markColumnWidth_ = treeWidth; }
    std::function<void()> marksChanged;

protected:
    ~GPreferenceTreeInformer() override = default;

private:
    int32_t markColumnWidth_ = 0;
};

// Nothing changed on a page reaches the program before Apply or OK; Cancel drops the edits.
// The dialog edits the preferences of the manager it is made for and remembers the open page
// in the user defaults ("PreferenceEditor", "FocusEntry"). One at a time, modal, GUI thread only.
class GPreferenceEditor : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(GPreferenceEditor, UModalDialog)

    enum Tag : int32_t
    {
        kApplyTag = 1000,
        kDefaultsTag = 1001,
        kStoreTag = 1002,
        kRenameTag = 1003,
        kDeleteTag = 1004,
        kMarkedOnlyTag = 1005,
    };
    // The width the "Store" column adds in mark mode.
    static constexpr int32_t kMarkColumnWidth = 35;

    // Builds the dialog over the manager's tree (the manager is retained) and opens the page at
    // the focus index among the pages (folders and page preferences, depth first); -1 opens the
    // page stored in the user defaults. An index beyond the last page opens the first one.
    GPreferenceEditor(GPreferenceManager* manager, int32_t focusIndex);

    // Runs the dialog modally for the manager and releases it. The opener the manager's
    // openEditor calls.
    static void run(GPreferenceManager& manager, int32_t focusIndex);

    // Before the window first opens, the size stored at an earlier close, which it takes as it
    // opens, is raised to the width and height the layout grew to (never lowered); then as the
    // modal dialog shows.
    bool show() override;
    // Selection changes of the tree viewer and presses of the dialog's buttons.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Interpret" of the command File / Preferences closes the dialog like Cancel: 1. Other
    // messages go to the modal dialog.
    int64_t notify(FMessage* message) override;
    // The page of a tree entry in the container rectangle, owned by the caller: a folder's rows
    // in name order, or a page preference's own editor. Null when it makes nothing.
    UView* buildPage(GTreeEntry* entry, const URect& rect);

    // The tree the dialog shows (the manager's folders and page preferences); not retained.
    GTree* getTree() const { return tree_.get(); }
    GTreeViewer* getTreeViewer() const { return viewer_; }
    // The page shown, or null; not retained.
    UView* getCurrentPage() const { return currentPage_; }
    UTextDisplay* getTitleDisplay() const { return titleDisplay_; }
    UFrame* getPageContainer() const { return pageContainer_; }
    GTreeView* getTreeView() const { return treeView_; }

    // The configurations (presets of the manager's state in the preset folder "Configurations")
    // of the configurations bar; null when the manager's presets are not enabled.
    UPresetListValue* getConfigurationsValue() const { return configurations_.get(); }
    // On: the tree shows a "Store" column whose marks choose what a stored configuration holds,
    // and the tree view and the window widen by kMarkColumnWidth; off takes it back. The
    // manager's store-marked-only flag follows.
    void setMarkMode(bool on);
    bool isMarkMode() const { return markMode_; }

protected:
    // Puts back the preferences without an edit that a configuration went into since the last
    // Apply or OK, ends the edits of every preference, writes the open page to the user defaults
    // and clears the manager's store-marked-only flag.
    ~GPreferenceEditor() override;

private:
    void buildTree(GTreeEntry* parent, GPreferenceManager::Entry& entry);
    // Answers the width the bar lacks for its controls (the check box fits its title).
    int32_t buildConfigurationsBar(const URect& frame);
    // The manager's marks follow those of the dialog's tree.
    void copyMarks();
    void addButton(int32_t tag, const char16_t* title, int32_t right);
    void showSelectedPage();
    // The page container's own rectangle, where pages are built.
    URect pageArea() const;
    // The entry's page from the cache, built into the area on first use; a label standing in
    // when the entry makes none.
    UView* cachedPage(GTreeEntry* entry, const URect& area);
    // Builds the pages not built yet, so that every preference that can has its edit, and notes
    // the preferences that have none.
    void buildEveryPage();
    // Every page built, and the state of the preferences without an edit kept.
    void beforeConfigurationLoads();
    // Grows the window by what the layout lacks (never shrinks it; a negative lack is room to
    // spare) and notes the size the layout needs, grown to or not, as the smallest the user can
    // give the window; without a height the layout tells nothing of its height.
    void growBy(int32_t width, std::optional<int32_t> height);
    // The size limits: at least 500 x 300 and at least the size the layout needs, widened by
    // the "Store" column in mark mode.
    void limitToGrownSize();
    // The "Store" column's width in mark mode, else 0.
    int32_t markColumnWidth() const;
    GTreeEntry* selectedEntry() const;
    void resetSelectedPage();

    IPtr<GPreferenceManager> manager_;
    IPtr<GTree> tree_;
    GTreeView* treeView_ = nullptr;
    GTreeViewer* viewer_ = nullptr;
    UFrame* pageContainer_ = nullptr;
    UView* currentPage_ = nullptr;
    UTextDisplay* titleDisplay_ = nullptr;
    // The manager's entry behind every entry of the dialog's tree.
    std::map<const GTreeEntry*, GPreferenceManager::Entry*> entries_;
    // The pages: every entry but the root, depth first.
    std::vector<GTreeEntry*> pageOrder_;
    // Every page is built once per dialog.
    std::map<const GTreeEntry*, IPtr<UView>> pages_;
    GTreeEntry* shownEntry_ = nullptr;
    IPtr<GPreferenceTreeInformer> informer_;
    IPtr<UPresetListValue> configurations_;
    bool everyPageBuilt_ = false;
    // The preferences of the manager that have no edit in this dialog; not retained.
    std::vector<GPreference*> withoutEdit_;
    // Their state before a configuration went into them, since the last Apply or OK; put back
    // when the dialog goes.
    IPtr<FAttributes> putBack_;
    bool markMode_ = false;
    // The largest width (without the "Store" column) and height the layout needed for the bar,
    // a field's title or a page; 0 where nothing was noted.
    Point grownTo_;
};

} // namespace vorn
