// TransportPopup and the record-mode popup of the transport device.
#include "transport/transportpopup.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/graphics/urect.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/view/ubaseview.h"
#include "transport/transportdevice.h"
#include "transport/ttimecontrol.h"

#include <new>

namespace vorn {

namespace {

// Builds popups from skin templates whose controls read and write the transport device's values.
// buildView asks the skin wizard for a view and gives it a DeviceValues controller, which passes
// value names on to the device. From there the two kinds differ: the position popup is a
// TransportPopup that takes the view in as its child, while the record-mode popup is a window that
// the view makes for itself. No pointer to an open popup is kept here; the position popup is found
// again by searching the desktop, so a popup closed elsewhere leaves nothing stale.
constexpr const char* kPositionTemplate = "InputPositionDisplay";
constexpr uint32_t kPositionPopupStyle = 0x8000;

// The transport device's values to the controls of a popup, by name.
class DeviceValues : public FController
{
public:
    explicit DeviceValues(TransportDevice* device) : device_(device) {}
    UValue* getValue(const char* name) override { return device_ ? device_->getValue(name) : nullptr; }

private:
    TransportDevice* device_;
};

// The template's view for the device, keeping its controller; null without one.
UView* buildView(TransportDevice* device, const char* templateName)
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard || !device || !templateName)
        return nullptr;
    IPtr<DeviceValues> values = IPtr<DeviceValues>::adopt(new DeviceValues(device));
    UView* view = wizard->createView(templateName, values->asController());
    if (view && view->isTypeOf("UBaseView"))
        static_cast<UBaseView*>(view)->setController(static_cast<CmObject*>(values.get()));
    return view;
}

// Matches by class name, which is also what makes the downcast in findPositionPopup valid.
class PositionPopupFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override { return item && item->isTypeOf("TransportPopup"); }
};

} // namespace

MetaClass TransportPopup::metaClass("TransportPopup", nullptr, nullptr, &UPopupWindow::metaClass);

TransportPopup::TransportPopup(TransportDevice* device, const char* templateName)
    : UPopupWindow(URect(0, 0, 10, 10), kPositionPopupStyle, ConstString(u"TransportPopup"))
{
    // A null device or an unknown template ends here with a window that has no subview. isBuilt
    // then answers false, and the caller has to cancel the window.
    UView* view = buildView(device, templateName);
    if (!view)
        return;
    // The field is recognised by identity: its value must be the very object the device answers
    // for "time". A time control on "displayTime" is passed over even when both show the same
    // position. The first match ends the loop.
    UValue* position = device->getValue("time");
    CmArray found;
    view->collectSubViewsOfType("TTimeControl", found, true);
    for (int32_t i = 0; i < found.count() && !focusControl_; ++i)
        if (auto* control = static_cast<TTimeControl*>(found.at(i)); control->getValue() == position)
            focusControl_ = control;
    // The window was made with a placeholder size of 10 by 10 and takes the template's size before
    // the view goes in.
    setSize(UPoint(view->getWidth(), view->getHeight()));
    addView(view);
}

TransportPopup* TransportPopup::findPositionPopup()
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return nullptr;
    PositionPopupFilter filter;
    return static_cast<TransportPopup*>(desktop->findWindow(filter));
}

TransportPopup* TransportPopup::togglePositionPopup(TransportDevice* device)
{
    // An open popup makes this call a close, whichever device was passed, so two position popups
    // never come from this method.
    if (TransportPopup* open = findPositionPopup()) {
        open->cancel();
        return nullptr;
    }
    auto* popup = new (std::nothrow) TransportPopup(device, kPositionTemplate);
    if (!popup)
        return nullptr;
    // The new window's reference is its own, given back when it closes.
    if (!popup->isBuilt() || !popup->show()) {
        popup->cancel();
        return nullptr;
    }
    // Focus comes last, once the window is shown and active.
    popup->activate();
    if (popup->focusControl_)
        popup->focusControl_->takeFocus();
    return popup;
}

bool TransportPopup::openRecordModePopup(TransportDevice* device, int32_t tag, UView* control)
{
    // The tag is settled before anything is built: 4120 picks "MidiRecordModes", while 4107, the
    // plain MIDI record mode, picks nothing and answers false.
    const char* templateName = tag == TransportDevice::kAudioRecordMode          ? "AudioRecordMode"
                               : tag == TransportDevice::kMidiRecordModesCombined ? "MidiRecordModes"
                                                                                  : nullptr;
    if (!templateName)
        return false;
    UView* view = buildView(device, templateName);
    if (!view)
        return false;
    // setWindowType belongs to UBaseView, so another class cannot go on. No window holds the view
    // yet, hence the release here.
    if (!view->isTypeOf("UBaseView")) {
        view->release();
        return false;
    }
    UWindow* window = static_cast<UBaseView*>(view)->setWindowType(UBaseView::kPopup, false, false, nullptr);
    // Who cleans up depends on how far it got: a window of the wrong class already has the view
    // and is cancelled, while without a window the view is still held here and is released.
    if (!window || !window->isTypeOf("UPopupWindow")) {
        if (window)
            window->cancel();
        else
            view->release();
        return false;
    }
    UPoint corner(0, 0);
    if (control && control->getParent()) {
        // The frame is in the parent's coordinates, so the parent does the conversion. A control
        // at left 40 with bottom 60 gives (40, 60), which localToScreen turns into the screen
        // point for the popup's top left corner.
        corner = UPoint(control->getFrameRect().left, control->getFrameRect().bottom);
        control->getParent()->localToScreen(corner);
    } else {
        const Point mouse = UEventLoop::instance().getMousePosition();
        corner = UPoint(mouse.x, mouse.y);
    }
    window->setPosition(corner);
    static_cast<UPopupWindow*>(window)->setPopupState(kCloseOnReturn | kCloseOnDoubleClick, true);
    window->show();
    window->activate();
    CmArray found;
    window->collectSubViewsOfType("UView", found, true);
    // Takes the first view in collection order that accepts focus. A popup with none still counts
    // as opened.
    for (int32_t i = 0; i < found.count(); ++i)
        if (auto* sub = static_cast<UView*>(found.at(i)); sub->canTakeFocus()) {
            sub->takeFocus();
            break;
        }
    return true;
}

} // namespace vorn
