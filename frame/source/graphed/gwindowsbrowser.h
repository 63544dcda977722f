// GWindowsInformer, the open windows as a tree; GWindowsBrowserView, that tree with buttons that
// activate, minimise, restore or close several windows at once; GWindowsBrowserWindow, the one
// document window showing it.
#pragma once

#include "graphed/gtreeinformer.h"
#include "gui/shell/udocwindow.h"
#include "gui/shell/umodaldialog.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GTreeView;
class UDesktop;
class UStringListValue;
class UWindow;

// The root is the desktop's window registry; an entry's children are its window's child
// windows. It follows the registry's changes. GUI thread only.
class GWindowsInformer : public GTreeInformer
{
public:
    VORN_DECLARE_TYPE(GWindowsInformer, GTreeInformer)

    explicit GWindowsInformer(UDesktop* desktop);

    FString getTitle(CmObject* object) override;
    bool hasChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override;
    // The registry changed: the tree is collected anew, all expanded, and the viewers redrawn.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The windows of the tree below its root, depth first.
    void collectTreeWindows(std::vector<UWindow*>& out) const;
    // Stops following the desktop and lets go of the windows collected: the browser's own
    // window is among them, and would otherwise keep itself alive.
    void detach();

protected:
    ~GWindowsInformer() override;

private:
    UDesktop* desktop_ = nullptr;
};

class GWindowsBrowserView : public UView
{
public:
    VORN_DECLARE_TYPE(GWindowsBrowserView, UView)

    // Tags of the buttons.
    static constexpr int32_t kOk = 1;
    static constexpr int32_t kMinimize = 1000;
    static constexpr int32_t kRestore = 1001;
    static constexpr int32_t kCloseWindows = 1002;
    static constexpr int32_t kActivate = 1004;
    // Entries of the mode value.
    static constexpr int32_t kModeSelected = 0;
    static constexpr int32_t kModeCascaded = 1;
    static constexpr int32_t kModeAll = 2;

    // withActivate adds the "Activate" button (the modal form of the browser).
    GWindowsBrowserView(const URect& frame, bool withActivate);

    GWindowsInformer* getInformer() const { return informer_; }
    GTreeView* getTreeView() const { return treeView_; }
    UStringListValue* getModeValue() const { return mode_; }
    // The windows selected in the tree, in selection order.
    void collectSelectedWindows(std::vector<UWindow*>& out) const;
    // What the button with that tag does to the windows the mode chooses; false for a tag that
    // is no window action.
    bool perform(int32_t tag);

    // User edits of the button values.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~GWindowsBrowserView() override;

private:
    // The button is owned by the view.
    UControl* addButton(const URect& frame, int32_t tag, const char16_t* title);

    GWindowsInformer* informer_ = nullptr;
    GTreeView* treeView_ = nullptr;
    UStringListValue* mode_ = nullptr;
};

// The modal form, for one application menu bar: "OK" activates the first selected window.
class GWindowsBrowserDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(GWindowsBrowserDialog, UModalDialog)

    GWindowsBrowserDialog();

    GWindowsBrowserView* getBrowserView() const { return view_; }
    // Runs a new dialog modally; the run result of UWindow::runModal.
    static int32_t run();

protected:
    ~GWindowsBrowserDialog() override = default;

private:
    GWindowsBrowserView* view_ = nullptr;
};

// Only one exists: open activates the open one. Its place and size are kept in the user
// defaults section "GWindowsBrowser".
class GWindowsBrowserWindow : public UDocWindow
{
public:
    VORN_DECLARE_CMCLASS(GWindowsBrowserWindow, UDocWindow)

    // The open browser window, else a new one, shown; null when it cannot open.
    static GWindowsBrowserWindow* open();

    GWindowsBrowserView* getBrowserView() const { return view_; }
    // When the window closes its size and place go back to the user defaults, and the window
    // gives up its own reference: it goes once no caller holds it.
    bool close(bool byUser = false) override;

protected:
    GWindowsBrowserWindow(const URect& frame, bool centred);
    ~GWindowsBrowserWindow() override = default;

private:
    GWindowsBrowserView* view_ = nullptr;
};

// The window menu's "Windows..." entry: with menu mode 0 the modal dialog runs, with any other
// the browser window opens or comes to the front.
void openWindowBrowser(int32_t menuMode);

} // namespace vorn
