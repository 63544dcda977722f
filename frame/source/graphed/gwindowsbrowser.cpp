// The window browser: the informer over the window registry, its view and its window.
#include "graphed/gwindowsbrowser.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/uoptiontoggle.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <algorithm>

namespace vorn {

namespace {

// Shows the desktop's windows as a tree and lets the user activate, minimise, restore or close
// them. The informer listens to the desktop, supplies windows and their children to the tree, and
// rebuilds it when the set of windows changes. The view sets the tree beside a column of buttons
// whose values report their tags to onChanged, which handles OK itself and passes the other tags
// to perform. The same view sits in a modal dialog and in a single document window that remembers
// its place. When that window closes, the informer has to be detached, because its entries hold
// references on windows.
constexpr int32_t kSpacing = 4;
constexpr int32_t kLineHeight = 20;
constexpr int32_t kButtonWidth = 90;
constexpr int32_t kDefaultSize = 350;
// The largest side the window takes.
constexpr int32_t kLargestSize = 1000;

// Windows of the registry that no other window holds as a child.
bool isTopLevel(const UWindow* window, const UDesktop* desktop)
{
    // A window whose parent is not in the registry counts as top level too; otherwise it would
    // appear nowhere in the tree.
    const UWindow* parent = window->getParentWindow();
    return !parent || parent == desktop || !desktop->containsWindow(parent);
}

UWindow* asWindow(CmObject* object)
{
    return object && object->isTypeOf("UWindow", true) ? static_cast<UWindow*>(object) : nullptr;
}

GTreeViewerBase* treeViewerOf(CmObject* viewer)
{
    return viewer && viewer->isTypeOf("GTreeViewerBase", true) ? static_cast<GTreeViewerBase*>(viewer) : nullptr;
}

FDefaults* browserDefaults()
{
    return FDefaultPool::instance().getSection("GWindowsBrowser", 0, true);
}

} // namespace

GWindowsInformer::GWindowsInformer(UDesktop* desktop)
    : GTreeInformer(IPtr<GTree>::adopt(new GTree(ConstString(u"Windows"), desktop,
                                                 GTree::kReferencesObjects | GTree::kSortsChildren)),
                    2),
      desktop_(desktop)
{
    // Makes the desktop's change messages arrive in onChanged; the destructor or detach ends this.
    if (desktop_)
        FObject::addDependent(desktop_, this);
    if (GTree* tree = getTree())
        tree->expandAll();
}

GWindowsInformer::~GWindowsInformer()
{
    // Null after detach, which has already removed the dependency.
    if (desktop_)
        FObject::removeDependent(desktop_, this);
}

FString GWindowsInformer::getTitle(CmObject* object)
{
    if (object == desktop_)
        return FString(u"Windows");
    if (auto* window = asWindow(object))
        return window->getTitle();
    return FString();
}

bool GWindowsInformer::hasChildren(CmObject* object, GTreeEntry*)
{
    // Collects the real list, so the answer cannot differ from what getChildren would deliver.
    std::vector<CmObject*> children;
    int32_t options = 0;
    return getChildren(object, children, options) && !children.empty();
}

bool GWindowsInformer::getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t&)
{
    if (!desktop_)
        return false;
    if (object == desktop_) {
        for (UWindow* window : desktop_->getWindows())
            if (isTopLevel(window, desktop_))
                children.push_back(window);
        return true;
    }
    auto* window = asWindow(object);
    if (!window)
        return false;
    // Uses the same registry test as isTopLevel, so a registered child is listed under its
    // registered parent and not also under the root.
    for (UWindow* child : window->getChildWindows())
        if (desktop_->containsWindow(child))
            children.push_back(child);
    return true;
}

void GWindowsInformer::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject != desktop_ || message != UDesktop::kMsgWindowsChanged) {
        GTreeInformer::onChanged(changedObject, message);
        return;
    }
    GTree* tree = getTree();
    if (!tree)
        return;
    // The viewers hold entries that the new collection frees: what they selected and focused is
    // kept by window, and they let go of the old entries before the root's children go.
    struct Kept
    {
        std::vector<CmObject*> selected;
        CmObject* focus = nullptr;
    };
    // One slot for each viewer index. A viewer that is not a tree viewer leaves its slot empty,
    // and both loops rely on the same viewer order.
    std::vector<Kept> kept(static_cast<size_t>(countViewers()));
    for (int32_t i = 0; i < countViewers(); ++i)
        if (GTreeViewerBase* viewer = treeViewerOf(viewerAt(i))) {
            GTreeSelection* selection = viewer->getTreeSelection();
            for (int32_t k = 0; k < selection->count(); ++k)
                kept[size_t(i)].selected.push_back(selection->at(k));
            if (GTreeEntry* focus = viewer->getFocus())
                kept[size_t(i)].focus = focus->getObject();
        }
    GTreeEntry* root = tree->getRoot();
    announceRecollection(root);
    // Only the children go; the root entry is used again below to tell the viewers to redraw.
    tree->collapseRoot();
    tree->expandAll();
    // The browser's viewer shows every entry open and offers no expand boxes.
    tree->openAll(true);
    for (int32_t i = 0; i < countViewers(); ++i) {
        viewerAt(i)->onChanged(root, kMsgRedraw | kMsgRecollected);
        GTreeViewerBase* viewer = treeViewerOf(viewerAt(i));
        if (!viewer)
            continue;
        GTreeSelection* selection = viewer->getTreeSelection();
        selection->removeAll();
        // A window that has left the registry has no entry in the new tree and so drops out of the
        // selection.
        for (CmObject* object : kept[size_t(i)].selected)
            if (GTreeEntry* entry = tree->findEntryOf(object))
                selection->add(entry);
        if (GTreeEntry* focus = kept[size_t(i)].focus ? tree->findEntryOf(kept[size_t(i)].focus) : nullptr)
            viewer->showEntry(focus, false, false, false);
    }
}

void GWindowsInformer::detach()
{
    if (desktop_)
        FObject::removeDependent(desktop_, this);
    // From here on getChildren answers false, so a later request cannot fill the tree with windows
    // again.
    desktop_ = nullptr;
    // Frees the entries and with them the references they hold on windows.
    if (GTree* tree = getTree())
        tree->collapseRoot();
}

void GWindowsInformer::collectTreeWindows(std::vector<UWindow*>& out) const
{
    GTree* tree = getTree();
    if (!tree || !tree->getRoot())
        return;
    // Walks the tree with its own stack instead of recursion, parents before their children. The
    // root is left out of the result because it stands for the desktop, which is a window type
    // itself and would otherwise become a target.
    std::vector<GTreeEntry*> pending{tree->getRoot()};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        if (entry != tree->getRoot())
            if (UWindow* window = asWindow(entry->getObject()))
                out.push_back(window);
        // Pushed last to first, so that the first child is popped first. With A holding A1, and B
        // beside A, the result is A, A1, B.
        for (int32_t i = entry->countSubEntries() - 1; i >= 0; --i)
            pending.push_back(entry->getSubEntry(i));
    }
}

GWindowsBrowserView::GWindowsBrowserView(const URect& frame, bool withActivate)
    : UView(frame, ConstString(u"GWindowsBrowserView")), informer_(new GWindowsInformer(UDesktop::instance()))
{
    static const char* const kModes[] = {"Selected", "Cascaded", "All", nullptr};
    // perform compares the value with the kMode constants, so the strings must stay in the order
    // of those constants.
    mode_ = new UStringListValue(kModes);
    mode_->setValue(kModeSelected);

    const int32_t width = frame.getWidth();
    const int32_t height = frame.getHeight();
    // For a width of 450 the column starts at 450 - 90 - 4 = 356 and the tree is 352 wide. In a
    // very narrow frame the tree's width stops at 0 instead of turning negative.
    const int32_t column = width - kButtonWidth - kSpacing;
    treeView_ = new GTreeView(URect(0, 0, std::max(column - kSpacing, 0), height), informer_,
                              GTreeViewer::kMultiSelect | GTreeViewer::kAllExpanded, 0);
    addView(treeView_);

    int32_t top = kSpacing;
    // Each call hands out one row and moves on by 24: the first row spans 4 to 24, the second 28
    // to 48.
    auto next = [&] {
        URect place(column, top, column + kButtonWidth, top + kLineHeight);
        top += kLineHeight + kSpacing;
        return place;
    };
    // "OK" is the default button: a dialog would otherwise give its focus, and with it Return,
    // to the lowest button, "Close Windows".
    addButton(next(), kOk, u"OK")->setDefaultControl(true);
    // The mode takes what its title leaves of the column: half of it would cut "Cascaded".
    addView(new UOptionToggle(next(), UTextDisplay::kSizeDisplay, mode_, ConstString(u"Mode"), -1));
    top += kSpacing;
    if (withActivate)
        addButton(next(), kActivate, u"Activate");
    addButton(next(), kMinimize, u"Minimize");
    addButton(next(), kRestore, u"Restore");
    addButton(next(), kCloseWindows, u"Close Windows");
}

GWindowsBrowserView::~GWindowsBrowserView()
{
    // The view created both objects and gives up its own references here.
    mode_->release();
    informer_->release();
}

UControl* GWindowsBrowserView::addButton(const URect& frame, int32_t tag, const char16_t* title)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // The tag travels with the value; onChanged reads it back to tell which button was pressed.
    value->setController(this, tag, false);
    auto* button = new UTextButton(frame, value, ConstString(title), 0);
    addView(button);
    return button;
}

void GWindowsBrowserView::collectSelectedWindows(std::vector<UWindow*>& out) const
{
    GTreeViewer* viewer = treeView_->getTreeViewer();
    GTreeSelection* selection = viewer ? viewer->getTreeSelection() : nullptr;
    if (!selection)
        return;
    for (int32_t i = 0; i < selection->count(); ++i) {
        CmObject* item = selection->at(i);
        // A selected item may be a tree entry, so it is unwrapped to the object behind it. Items
        // that are not windows are skipped.
        if (item && item->isTypeOf("GTreeEntry", true))
            item = static_cast<GTreeEntry*>(item)->getObject();
        if (auto* window = asWindow(item))
            out.push_back(window);
    }
}

bool GWindowsBrowserView::perform(int32_t tag)
{
    // Foreign tags are turned away before the selection or the desktop is touched.
    if (tag != kMinimize && tag != kRestore && tag != kCloseWindows && tag != kActivate)
        return false;
    UDesktop* desktop = UDesktop::instance();
    const int32_t mode = mode_->getValue();
    std::vector<UWindow*> selected;
    collectSelectedWindows(selected);
    std::vector<UWindow*> targets;
    if (mode == kModeAll) {
        // Assigning makes a copy of the registry's list, which is needed because closing windows
        // changes the registry while the loop below runs.
        if (tag == kCloseWindows)
            targets = desktop->getWindows();
        else
            informer_->collectTreeWindows(targets);
    } else {
        // In the cascaded case below, the list grows while it is walked. The index loop reads the
        // size anew on each turn, so grandchildren are reached as well, and the search for
        // duplicates keeps a window from being added twice.
        targets = selected;
        // Cascaded: a selected window's child windows follow its minimising and restoring.
        if (mode == kModeCascaded && (tag == kMinimize || tag == kRestore))
            for (size_t i = 0; i < targets.size(); ++i)
                for (UWindow* child : targets[i]->getChildWindows())
                    if (desktop->containsWindow(child) &&
                        std::find(targets.begin(), targets.end(), child) == targets.end())
                        targets.push_back(child);
    }
    UWindow* own = getWindow();
    switch (tag) {
    case kCloseWindows:
        // Closing one window can take others out of the registry, so each target is looked up
        // again before it is used. The browser's own window is left open; the other actions make
        // no such exception.
        for (UWindow* window : targets)
            if (window != own && desktop->containsWindow(window))
                window->close(true);
        break;
    case kMinimize:
        for (UWindow* window : targets) {
            // With several targets a maximised window first returns to its restored size; a single
            // target is minimised directly.
            if (targets.size() > 1 && window->isMaximized())
                window->setSizeState(UWindow::kRestored);
            window->setSizeState(UWindow::kMinimized);
        }
        break;
    case kRestore:
        // Windows that are not minimised keep their state, so a maximised one stays maximised.
        for (UWindow* window : targets)
            if (window->isMinimized())
                window->setSizeState(UWindow::kRestored);
        break;
    case kActivate:
        // The first selected window is activated whatever the mode. The mode only decides which
        // minimised windows are restored afterwards: with "All" these are the minimised windows of
        // the tree.
        if (!selected.empty())
            selected.front()->activate();
        for (UWindow* window : targets)
            if (window->isMinimized())
                window->setSizeState(UWindow::kRestored);
        break;
    }
    return true;
}

void GWindowsBrowserView::onChanged(CmObject* changedObject, int32_t message)
{
    auto* value = changedObject && changedObject->isTypeOf("UValue", true) ? static_cast<UValue*>(changedObject)
                                                                             : nullptr;
    // Only a value above 0 counts as a press, so a button's value going back to 0 triggers no
    // second action.
    if (!value || value->getValue() <= 0) {
        UView::onChanged(changedObject, message);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kOk) {
        UWindow* window = getWindow();
        if (window && window->isTypeOf("GWindowsBrowserDialog", true)) {
            // The dialog activates the first selected window, and the mode plays no part. The
            // activation is posted rather than called directly, because the dialog is still modal
            // at this point.
            std::vector<UWindow*> selected;
            collectSelectedWindows(selected);
            if (!selected.empty())
                FMessenger::instance()->postMessage(selected.front(), new FMessage("Activate"));
            window->endModal(true);
        } else if (window) {
            window->close(true);
        }
        // Nothing of the view is used after this, since closing the window can destroy it.
        return;
    }
    perform(tag);
}

namespace {

FUnknown* createWindowsBrowserDialog() { return static_cast<CmObject*>(new GWindowsBrowserDialog()); }

} // namespace

MetaClass GWindowsBrowserDialog::metaClass("GWindowsBrowserDialog", createWindowsBrowserDialog, nullptr,
                                           &UModalDialog::metaClass);
// Has no create function, unlike the dialog's entry; the window is made through open.
MetaClass GWindowsBrowserWindow::metaClass("GWindowsBrowserWindow", nullptr, nullptr, &UDocWindow::metaClass);

GWindowsBrowserDialog::GWindowsBrowserDialog() : UModalDialog(URect(0, 0, 450, 350), 0, ConstString(u"Windows"))
{
    view_ = new GWindowsBrowserView(URect(0, 0, 450, 350), true);
    addView(view_);
}

int32_t GWindowsBrowserDialog::run()
{
    return (new GWindowsBrowserDialog())->runModal();
}

GWindowsBrowserWindow* GWindowsBrowserWindow::open()
{
    UDesktop* desktop = UDesktop::instance();
    // At most one browser window is kept: one that is already registered is brought forward and
    // returned.
    for (UWindow* existing : desktop->getWindows())
        if (existing->isTypeOf("GWindowsBrowserWindow", true)) {
            existing->activate();
            return static_cast<GWindowsBrowserWindow*>(existing);
        }
    FDefaults* defaults = browserDefaults();
    const int32_t x = defaults ? defaults->getInt("XPos") : -1;
    const int32_t y = defaults ? defaults->getInt("YPos") : -1;
    int32_t width = defaults ? defaults->getInt("Width") : kDefaultSize;
    int32_t height = defaults ? defaults->getInt("Height") : kDefaultSize;
    // One unusable side replaces both, so a stored 500 by 0 opens as 350 by 350.
    if (width <= 0 || height <= 0) {
        width = kDefaultSize;
        height = kDefaultSize;
    }
    // A damaged or hand-edited place must neither overflow the far edges nor leave the window
    // off every monitor: the corner is cut to what a stored frame holds, then fitted.
    width = std::min(width, kLargestSize);
    height = std::min(height, kLargestSize);
    // The x value alone tells whether a place was stored, with -1 meaning none; without one the
    // window is centred.
    const bool stored = x != -1;
    const UPoint corner = stored ? UWindow::storedCorner(UPoint(x, y)) : UPoint(0, 0);
    auto* window = new GWindowsBrowserWindow(URect(corner, width, height), !stored);
    if (stored)
        window->setPosition(corner);
    // The qualified name is needed because the static open of this class hides the inherited one;
    // unqualified, the static method would be meant. If opening fails, the reference from new is
    // given up.
    if (!window->UWindow::open()) {
        window->release();
        return nullptr;
    }
    return window;
}

GWindowsBrowserWindow::GWindowsBrowserWindow(const URect& frame, bool centred)
    : UDocWindow(frame, 0, ConstString(u"Windows"))
{
    // The smallest size is 270 by 148. A column with all six rows ends at 148; without the
    // Activate button, as here, it ends at 124.
    setSizeLimits(URect(3 * kButtonWidth, 7 * kSpacing + 6 * kLineHeight, kLargestSize, kLargestSize));
    if (centred)
        center();
    // The view lies at the window's own origin, so only the size of the frame is taken over, not
    // its corner.
    view_ = new GWindowsBrowserView(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    addView(view_);
}

bool GWindowsBrowserWindow::close(bool byUser)
{
    // Read before closing, so that the values saved below describe the window as it was on screen.
    const URect frame = getFrameRect();
    // The informer's entries may hold the last reference to this window.
    IPtr<GWindowsBrowserWindow> self(this);
    // When the close is refused, the informer stays attached and the stored place is left alone.
    if (!UDocWindow::close(byUser))
        return false;
    // Releases the window references in the tree, possibly including one on this window; the local
    // pointer above keeps the object alive until the method returns.
    view_->getInformer()->detach();
    if (FDefaults* defaults = browserDefaults()) {
        defaults->setInt("Width", frame.getWidth());
        defaults->setInt("Height", frame.getHeight());
        defaults->setInt("XPos", frame.left);
        defaults->setInt("YPos", frame.top);
    }
    // Nobody else owns the browser: closed, it gives up its own reference, and with its tree the
    // one it held to the desktop.
    cancel();
    return true;
}

void openWindowBrowser(int32_t menuMode)
{
    // Menu mode 0 runs the modal dialog; any other value opens the lasting window or brings it
    // forward.
    if (menuMode == 0)
        GWindowsBrowserDialog::run();
    else
        GWindowsBrowserWindow::open();
}

} // namespace vorn
