// UBaseView, the top view of a window: the window kind, style, size limits, background,
// controller and help identifier it wants, and the tear-down and rebuild of its window; and
// UWindowController, the controller that offers a window's state as values.
#pragma once

#include "base/fstring.h"
#include "collect/cmcontainer.h"
#include "gui/graphics/ubrush.h"
#include "gui/values/fcontroller.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class FDefaults;
class UScheme;
class UIntValue;
class UStringValue;

// While the top view is its window's only child (getOwnWindow), showing, hiding, placing,
// sizing, renaming, storing and restoring act on the window; otherwise on the view alone, which
// then enforces its own size limits. GUI thread only.
class UBaseView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UBaseView, UView)

    // Window style bits (the style of the window the view makes; skin names in quotes).
    enum WindowStyle : uint32_t
    {
        kSizable = 0x1,           // "sizable"
        kMaximize = 0x4,          // "maximize"
        kMinimize = 0x8,          // "minimize"
        kCloseButton = 0x10,      // "closebutton"
        kMenu = 0x20,             // "menu"
        kTitle = 0x40,            // "title"
        kFrame = 0x80,            // "frame"
        kNoErase = 0x200,         // "noerase"
        kFocusNavigation = 0x400, // "focusnavigation"
        kSizeGrip = 0x800,        // "sizegrip"
        kRememberSize = 0x1000,   // "remembersize"
        kRememberPos = 0x2000,    // "rememberpos"
        kRememberViews = 0x4000,  // "rememberviews"
        kClientMovable = 0x8000,  // "clientmovable"
        kCloseWindow = 0x20000,   // "closewindow"
        kTransparent = 0x4000000, // "transparent"
        kCustomLook = 0x8000000,  // "customlook"
    };

    // Window types of setWindowType.
    enum WindowType : int32_t
    {
        kNoWindow = 0,
        kDocumentWindow = 1,
        kPanel = 2,
        kPopup = 3,
        kStoredType = 4, // the type stored as "State" in the defaults section, else 1
        kModalDialog = 5,
    };

    // Bits of the type flags.
    enum TypeFlags : int32_t
    {
        kTypeFromDefaults = 0x1, // offers "Always on Top" in the context menu
    };

    // Bits of the view flags.
    enum ViewFlags : int32_t
    {
        kPositionSet = 0x1,
        kHasBackground = 0x2,
        kTakesControllerFocus = 0x4,
    };

    // The tag of the "Always on Top" context-menu item.
    static constexpr int32_t kAlwaysOnTopTag = 111000;

    UBaseView();
    UBaseView(const URect& frame, uint32_t windowStyle, const ConstString& name);
    // Every field; the copy holds its own reference to the controller.
    UBaseView(const UBaseView& other);
    UBaseView& operator=(const UBaseView&) = delete;

    CmObject* clone() const override { return new UBaseView(*this); }
    // With an own window whose controller is not this view: the window's store or restore.
    // True.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // "ContextMenu", "MenuSelect" (the "Always on Top" toggle), "SetActivePane", "Wheel", and
    // the rest forwarded to the controller of a view embedded in a window.
    int64_t notify(FMessage* message) override;
    // The view, then its own window; true. Hiding gives the controller focus back.
    bool show() override;
    bool hide() override;
    // The click passes down the tree, then the pending focus controller takes the window's
    // controller focus.
    bool mouseDown(const UPoint& point) override;
    // Hands the help id to the window.
    bool attached(UView* parent) override;
    // Gives the controller focus back.
    bool removed(UView* parent) override;
    const UBrush& getBackgroundBrush() const override;
    // The view's name, then its own window's title.
    void setName(const ConstString& name) override;
    // With exactly one child and a parent, the view follows the child's frame.
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;
    // Without an own window: the size limits, the children, the limits again; false when a
    // clamp or a child corrected the proposal.
    bool checkSize(URect& proposed) override;

    // Builds the window of the type around the view (see the types), hands it the scheme,
    // title, controller, defaults name and index, size limits, zoom rectangle, background and
    // help id, centres or places it, and makes it a child window of the parent (an old window's
    // parent instead when one is replaced); answers the new window,
    // which the view's caller does not own (it lives while open), or null when none was made:
    // type 0, a type outside the table, or types 3 and 5 on a view that is in a window already.
    UWindow* setWindowType(int32_t type, bool center, bool show, UWindow* parent);
    int32_t getWindowType() const { return windowType_; }
    void setCurrentWindowType(int32_t type) { windowType_ = type; }
    // Stores the type as "State" in the view's defaults section; false when no section can be
    // had, or a type is stored already and overwrite is not set.
    bool setStoredWindowType(int32_t type, bool overwrite);
    // The view's defaults section (made when missing); null when there is none to be had.
    FDefaults* getDefaultsSection() const;

    // Releases the previous controller. Another view is never kept (the controller becomes
    // null); any other object is retained until the view leaves a window that closes (a
    // controller may hold its view in turn).
    void setController(FUnknown* controller);
    FUnknown* getController() const { return controller_; }
    // Retained: the scheme of a module's skin goes with the module's wizard, which the view may
    // outlive.
    void setScheme(UScheme* scheme);
    // The scheme set here, else the parent's, else the current default scheme.
    UScheme* getScheme() const override;
    // Also hands the help id to an own window.
    virtual void setHelpId(const ConstString& helpId);
    const FString& getHelpId() const { return helpId_; }
    const FString& getTemplateName() const { return templateName_; }
    void setTemplateName(const ConstString& name) { templateName_ = name; }
    void setDefaultsName(const ConstString& name, int32_t index);
    const FString& getDefaultsName() const { return defaultsName_; }
    int32_t getDefaultsIndex() const { return defaultsIndex_; }
    uint32_t getWindowStyle() const { return windowStyle_; }
    void setWindowStyle(uint32_t style) { windowStyle_ = style; }
    int32_t getTypeFlags() const { return typeFlags_; }
    int32_t getViewFlags() const { return viewFlags_; }

    // {minimum width, minimum height, maximum width, maximum height}; -1 is no limit. Also
    // handed to an own window.
    void setSizeLimits(const URect& limits);
    const URect& getSizeLimits() const { return sizeLimits_; }
    // Also hands the rectangle to an own window.
    void setZoomRect(const URect& rect);
    const URect& getZoomRect() const { return zoomRect_; }
    void setBackgroundBrush(const UBrush& brush);

    // With an own window its position and client size; otherwise the frame's origin and size
    // (set without redraw).
    void setPosition(const UPoint& position);
    void getPosition(UPoint& position) const;
    void setSize(const UPoint& size);
    void getSize(UPoint& size) const;
    // Activates an own window and answers it; null without one.
    UWindow* activateWindow();
    // Closes the window without asking (cancel) when the view is in one.
    virtual void closeWindow();
    // A click in the view makes its controller the window's focus controller (the innermost
    // such top view under the click wins); hiding or removing the view gives the focus back.
    void setTakesControllerFocus() { viewFlags_ |= kTakesControllerFocus; }
    // With a controller and the flag of setTakesControllerFocus, and in a window: makes the
    // controller the window's focus controller and answers true; false otherwise.
    bool takeControllerFocus();
    // With an own window: marks the window's remembered state as applied already (or not), so
    // that it does not restore its remembered size, position, opacity and views when it opens.
    void setSkipStoredState(bool skip);

    // The window when this view is its first and last child, else null.
    UWindow* getOwnWindow() const;

protected:
    // Removes the children and releases the controller.
    ~UBaseView() override;

    // Makes the window of a type with the frame, style and title, owned by the caller: a
    // UDocWindow for 1, a UPanel for 2, a UPopupWindow for 3, a UModalDialog for 5; null for
    // other types.
    virtual UWindow* createWindow(int32_t type, const URect& frame, uint32_t style, const ConstString& title);

private:
    // Clears the window's focus controller when it is this view's controller.
    void giveBackControllerFocus();
    // The defaults name a derived class gets when none was given.
    void takeClassNameAsDefaultsName();
    // The controller's notify (a CmObject's, else its IController's); 0 without controller.
    int64_t sendToController(FMessage* message);
    // sendToController unless the controller is the window's own controller or this view.
    int64_t forwardToController(FMessage* message);
    // Adds the "Always on Top" item to the message's menu.
    void addAlwaysOnTopItem(FMessage* message);

    uint32_t windowStyle_ = 0;
    int32_t windowType_ = kNoWindow;
    int32_t typeFlags_ = 0;
    FString defaultsName_;
    int32_t defaultsIndex_ = 0;
    FString helpId_;
    FUnknown* controller_ = nullptr;
    FString templateName_;
    URect zoomRect_ = URect(0, 0, 0, 0);
    URect sizeLimits_ = URect(-1, -1, 10000, 10000);
    UBrush backgroundBrush_;
    int32_t viewFlags_ = 0;
    IPtr<CmObject> scheme_; // a UScheme
};

// Offers the state of the window its owner controller serves: "window.minimize" (tag 0),
// "window.maximize" (1), "window.close" (2), "window.title" (no tag) and "window.opacity" (3,
// 0 to 100). GUI thread only.
class UWindowController : public FController
{
public:
    VORN_DECLARE_CMCLASS(UWindowController, FController)

    UWindowController();
    // The same values and owner, each value with a reference of its own.
    UWindowController(const UWindowController& other);
    UWindowController& operator=(const UWindowController&) = delete;

    CmObject* clone() const override { return new UWindowController(*this); }
    // Edits of the tagged values act on the window: minimise and maximise (reset to 0 when the
    // style lacks the box), close (posted), opacity (with the "transparent" style).
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "MsgWindowMaximized", "MsgWindowMinimized", "MsgWindowTitle": 1; others 0.
    int64_t notify(FMessage* message) override;
    // The value of one of the five names (exact); null for any other.
    UValue* getValue(const char* name) override;
    // The desktop's first window whose controller is the owner controller; null without owner.
    virtual UWindow* getWindow() const;

    // Not retained.
    void setOwnerController(IController* owner) { ownerController_ = owner; }
    IController* getOwnerController() const { return ownerController_; }

protected:
    ~UWindowController() override;

private:
    UValue* minimizeValue_;
    UValue* maximizeValue_;
    UValue* closeValue_;
    UStringValue* titleValue_;
    UIntValue* opacityValue_;
    IController* ownerController_ = nullptr;
};

// Passes a UBaseView whose controller, or a UWindow whose controller, is the object.
class UControllerFilter : public CmObjectFilter
{
public:
    explicit UControllerFilter(FUnknown* object) : object_(object) {}
    bool test(CmObject* object) override;

private:
    FUnknown* object_;
};

} // namespace vorn
