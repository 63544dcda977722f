// IWindow: the interface a window hands to modules and services, and ICloseWindowNotification,
// the listener a window tells once when it closes.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class IWindow;
class UValue;

// An object told once when a window it listens to closes (IWindow::addCloseListener), with the
// window's interface (toCmObject gives the window back).
class ICloseWindowNotification
{
public:
    virtual void windowClosing(IWindow* window) = 0;

protected:
    ~ICloseWindowNotification() = default;
};

// The window operations a client reaches without knowing the window class; toCmObject turns the
// interface back into its window. GUI thread only.
class IWindow : public FUnknown
{
public:
    // {0FE01691-4887-42C1-B541-3F1451C27A66}
    static const FUID& iid();

    // Makes the window a child of the desktop.
    virtual void addToDesktop() = 0;
    // The window becomes a child window of the parent (a window, or an interface of one);
    // nothing for anything else.
    virtual void setParent(FUnknown* parent) = 0;
    // Shows or hides the window.
    virtual void setVisible(bool visible) = 0;
    // 0 restored, 1 minimised, 2 maximised; other values do nothing.
    virtual void setSizeState(int32_t state) = 0;
    virtual void activate() = 0;
    virtual const FString& getTitle() const = 0;
    virtual void setTitle(const ConstString& title) = 0;
    virtual bool close(bool byUser) = 0;
    virtual void redraw() = 0;
    virtual void addCloseListener(ICloseWindowNotification* listener) = 0;
    virtual void removeCloseListener(ICloseWindowNotification* listener) = 0;
    // "windowType" (case-sensitive): a new text value naming the window kind ("document",
    // "floating", "modal", "popup", "full", "overlay", "child"), null for a kind without name;
    // any other name: the controller's value of that name, null without controller or value.
    // A value answered carries one reference for the caller.
    virtual UValue* getAttribute(const char* name) = 0;

protected:
    ~IWindow() override = default;
};

} // namespace vorn
