// GPreferenceEditor, the preferences dialog: the tree of preference folders and pages at the
// left, the selected page at the right, and the Defaults, Apply, OK and Cancel buttons; and
// GPreferenceTreeInformer, the informer of its tree.
#pragma once

#include "graphed/gtreeinformer.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/umodaldialog.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vorn {

class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UFrame;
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

protected:
    ~GPreferenceTreeInformer() override = default;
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
    };

    // Builds the dialog over the manager's tree (the manager is retained) and opens the page at
    // the focus index among the pages (folders and page preferences, depth first); -1 opens the
    // page stored in the user defaults. An index beyond the last page opens the first one.
    GPreferenceEditor(GPreferenceManager* manager, int32_t focusIndex);

    // Runs the dialog modally for the manager and releases it. The opener the manager's
    // openEditor calls.
    static void run(GPreferenceManager& manager, int32_t focusIndex);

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

protected:
    // Ends the edits of every preference, writes the open page to the user defaults and clears
    // the manager's store-marked-only flag.
    ~GPreferenceEditor() override;

private:
    void buildTree(GTreeEntry* parent, const GPreferenceManager::Entry& entry);
    void addButton(int32_t tag, const char16_t* title, int32_t right);
    void showSelectedPage();
    void growBy(int32_t width, int32_t height);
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
    std::map<const GTreeEntry*, const GPreferenceManager::Entry*> entries_;
    // The pages: every entry but the root, depth first.
    std::vector<GTreeEntry*> pageOrder_;
    // Every page is built once per dialog.
    std::map<const GTreeEntry*, IPtr<UView>> pages_;
    GTreeEntry* shownEntry_ = nullptr;
};

} // namespace vorn
