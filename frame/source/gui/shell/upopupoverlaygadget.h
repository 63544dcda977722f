// Popup overlays: a settings panel from a skin template shown inline over its window, which is
// dimmed meanwhile. UPopupOverlayGadget opens it (by a click or its key command),
// UPopupOverlayController places and runs it, UPopupOverlayMaskerPopup dims the window and
// UPopupOverlayOptionPopup holds the panel and moves the focus among its controls.
#pragma once

#include "base/fstring.h"
#include "gui/app/ifocusnavigator.h"
#include "gui/controls/upopupwindow.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>
#include <vector>

namespace vorn {

class IController;
class UControl;
class UValue;

// The icon switch that opens the overlay: built from the template for the controller (not
// retained: the controller outlives the gadget). While its window is the front window it also
// answers its key command (the "commandCategory" and "commandName" attributes). GUI thread only.
class UPopupOverlayGadget : public UIconSwitch
{
public:
    VORN_DECLARE_TYPE(UPopupOverlayGadget, UIconSwitch)

    // Present while an overlay opened by a click is open.
    static constexpr const char* kMouseInitiated = "MouseInitiated";

    // The style is the icon switch's. The skin's "popupoverlaygadget" element builds one with its
    // "template" and the "maskcolor" text.
    UPopupOverlayGadget(const URect& frame, UBitmap* strip, UBitmap* icon, IController* controller,
                        const ConstString& templateName, const UColor& colour, uint32_t style = 0);
    UPopupOverlayGadget(const UPopupOverlayGadget& other);
    CmObject* clone() const override { return new UPopupOverlayGadget(*this); }

    // Its value switched on: the value goes back to 0 and the overlay opens, when the template
    // builds a view holding at least one control.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Marks the overlay as opened by the mouse, then the switch's click.
    bool mouseDown(const UPoint& point) override;
    // "Interpret" of its key command while its window is the front window: switches on (the
    // overlay opens); 1. Otherwise 0.
    int64_t notify(FMessage* message) override;
    // A command handler while attached.
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    bool isMouseInitiated() const;
    void clearMouseInitiated();
    const String& getTemplateName() const { return templateName_; }
    const UColor& getColour() const { return colour_; }

    // The three key commands of the category "Windows" (Shift+F2, Shift+F3, Shift+F4) that
    // gadgets name; the start-up procedure "UPopupOverlayGadget" runs it.
    static bool registerCommands();

protected:
    ~UPopupOverlayGadget() override;

private:
    void openOverlay();

    IController* controller_;
    String templateName_;
    UColor colour_;
    bool handlerRegistered_ = false;
};

// The half-transparent cover of the overlay's window, in the overlay's colour.
class UPopupOverlayMaskerPopup : public UPopupWindow
{
public:
    VORN_DECLARE_TYPE(UPopupOverlayMaskerPopup, UPopupWindow)
    UPopupOverlayMaskerPopup(const URect& frame, const UColor& colour);

protected:
    ~UPopupOverlayMaskerPopup() override = default;
};

// The panel: the template's view in a pop-up that closes after 8 seconds without a key or
// click, on Return, Enter or Escape, and on a click outside. Tab moves the focus in tab order,
// the arrow keys to the nearest control on that side, Space presses the focused control.
class UPopupOverlayOptionPopup : public UPopupWindow, public IFocusNavigator
{
public:
    VORN_DECLARE_TYPE(UPopupOverlayOptionPopup, UPopupWindow)

    static constexpr uint32_t kAutoClose = 8000;

    // Takes the view (a reference of its own) as its content, attached on all sides, and takes
    // its size.
    UPopupOverlayOptionPopup(const URect& frame, UView* view);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UPopupWindow::addRef(); }
    uint32_t release() override { return UPopupWindow::release(); }

    // Every key is taken; the auto-close time starts again.
    bool keyDown(const UKeyCode& key) override;
    bool mouseDown(const UPoint& point) override;
    // The focus moves of the desktop: kind 1 horizontal, 2 vertical (findNextFocus); the tab
    // order is the desktop's.
    UView* getNextFocus(UView* focus, bool forward, bool withinGroup, int32_t kind) override;
    // The control nearest to the current one's centre on the side (direction 0 left or up, 1
    // right or down; axis 1 horizontal, 2 vertical), measured to the facing edge's middle of the
    // others; null when none lies on that side.
    UControl* findNextFocus(UView* current, int32_t direction, int32_t axis) const;
    // Before the panel is open, the window's own; then the rectangle is posted to the overlay
    // controller as "ResizePopup" ("Rect"), which places it on the screen first; one still
    // waiting is replaced, so the last rectangle asked for is the one placed. True.
    bool setFrame(const URect& frame, bool redraw) override;
    // The window's own frame change, for the controller's placements.
    bool applyFrame(const URect& frame) { return UPopupWindow::setFrame(frame, true); }
    // The masker goes with the panel.
    void cancel() override;
    // The control becomes the panel's focus view, and the desktop's while the panel is active.
    void focusControl(UView* control);

protected:
    ~UPopupOverlayOptionPopup() override = default;
};

// The one overlay of the process. GUI thread only.
class UPopupOverlayController : public CmObject
{
public:
    VORN_DECLARE_TYPE(UPopupOverlayController, CmObject)

    // Made on first use, left to the end of the process.
    static UPopupOverlayController& instance();

    // Keeps the three (references of its own) and posts "OpenOverlay" to itself: the overlay
    // opens from the message loop, after the click or key was handled.
    void open(UPopupOverlayGadget* gadget, UWindow* owner, UView* view, const UColor& colour);
    // "OpenOverlay": shows the masker and the panel and runs the panel until it closes;
    // "ResizeMasker" and "ResizePopup" ("Rect") follow the window and the panel's content. 1.
    int64_t notify(FMessage* message) override;
    // A change of one of the panel's values resizes the masker later.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The owner window's screen rectangle, within the desktop (a document window's within the
    // work area too).
    URect overlayRect() const;
    // The panel's rectangle placed for the owner window: centred, or by a click beside the
    // gadget, and kept inside the work area of its monitor less 6 pixels.
    URect placePopup(const URect& popup) const;

    // While an overlay is open; null otherwise.
    UPopupOverlayMaskerPopup* getMasker() const { return masker_; }
    UPopupOverlayOptionPopup* getPopup() const { return popup_; }
    const std::vector<UControl*>& getControls() const { return controls_; }

protected:
    ~UPopupOverlayController() override = default;

private:
    UPopupOverlayController() = default;
    void openOverlay();
    void collectControls(UView* view);

    IPtr<UPopupOverlayGadget> gadget_;
    IPtr<UWindow> owner_;
    IPtr<UView> view_;
    UColor colour_;
    UPopupOverlayMaskerPopup* masker_ = nullptr;
    UPopupOverlayOptionPopup* popup_ = nullptr;
    std::vector<UControl*> controls_;
    std::vector<IPtr<UValue>> values_;
};

} // namespace vorn
