// UDesktop: the process-wide registry of shown windows, the listener views that get idle calls,
// and the views the desktop remembers for focus, cursor and inline editing.
#pragma once

#include "base/fobject.h"

#include <vector>

namespace vorn {

class UView;
class UWindow;

// GUI thread only. Every view pointer here is plain (not retained): views leave through
// viewDestroyed and removeListenerView before they go.
class UDesktop : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UDesktop, CmObject)

    // Made on first use and released at exit.
    static UDesktop* instance();
    // The desktop when it exists, else null (never makes one).
    static UDesktop* peek();

    UDesktop() = default;

    // Windows in the order they were shown; a window shown twice is listed once.
    void windowShown(UWindow* window);
    void windowRemoved(UWindow* window);
    const std::vector<UWindow*>& getWindows() const { return windows_; }

    void addListenerView(UView* view);
    void removeListenerView(UView* view);
    bool isListenerView(const UView* view) const;

    // Forgets the view as cursor owner, focus view, previous focus view and inline edit.
    void viewDestroyed(UView* view);

    void setFocusView(UView* view);
    UView* getFocusView() const { return focusView_; }
    UView* getPreviousFocusView() const { return previousFocusView_; }
    void setCursorOwner(UView* view) { cursorOwner_ = view; }
    UView* getCursorOwner() const { return cursorOwner_; }
    void setInlineEdit(UView* view) { inlineEdit_ = view; }
    UView* getInlineEdit() const { return inlineEdit_; }

protected:
    ~UDesktop() override = default;

private:
    std::vector<UWindow*> windows_;
    std::vector<UView*> listenerViews_;
    UView* focusView_ = nullptr;
    UView* previousFocusView_ = nullptr;
    UView* cursorOwner_ = nullptr;
    UView* inlineEdit_ = nullptr;
};

} // namespace vorn
