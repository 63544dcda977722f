// UPopupSlider: the pop-up slider's window, its placement at the point and the drag it runs.
#include "gui/controls/upopupslider.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/uslider.h"
#include "gui/os/osdisplay.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"

#include <string_view>

namespace vorn {

namespace {

// Runs a one-slider pop-up for a single drag. UPopupSlider::open cancels an earlier pop-up, builds
// a new one, places it, moves the mouse pointer onto the handle, shows the window and passes the
// press to the slider. The constructor tries the skin template first, and TemplateController
// reports the named slider back through templateSlider_; without a usable one the scheme's slider
// is built. Both ways end in slider_, which the pointer placement and the drag rely on. The
// destructor moves the pointer back, so the drag ends visually where it began.
FUnknown* createPopupSlider() { return new UPopupSlider(nullptr, UPopupSlider::kVertical); }

constexpr int32_t kLength = 150;
constexpr int32_t kThickness = 20;
// With these sizes a vertical default slider gets the frame (3, 3, 17, 147), which is 14 x 144
// inside the 20 x 150 window.
constexpr int32_t kInset = 3;

// Takes the first monitor flagged primary, else the first one listed. An empty list gives 1024 x
// 768, so placeAt has bounds to clamp against in either case.
Rect screenRect()
{
    std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    for (const OsMonitor& monitor : monitors)
        if (monitor.primary)
            return monitor.rect;
    return monitors.empty() ? Rect(0, 0, 1024, 768) : monitors.front().rect;
}

} // namespace

MetaClass UPopupSlider::metaClass("UPopupSlider", createPopupSlider, nullptr, &UPopupWindow::metaClass);

// The controller the pop-up's templates are built with; the pop-up forgets it before it goes.
class UPopupSlider::TemplateController : public FController
{
public:
    explicit TemplateController(UPopupSlider* popup) : popup_(popup) {}

    // After this, notify answers 0, getValue answers null and viewCreated ignores its view, so a
    // holder that outlives the pop-up cannot reach it.
    void forget() { popup_ = nullptr; }

    int64_t notify(FMessage* message) override { return popup_ ? popup_->notify(message) : 0; }
    UValue* getValue(const char* name) override
    {
        // The null test on name must come before the string_view, which may not be built from a
        // null pointer.
        return popup_ && name && std::string_view(name) == kSliderName ? popup_->value_ : nullptr;
    }
    // The view counts by its own name or by its element's.
    void viewCreated(UView* view, FTagNode* element) override
    {
        // The type test makes the static_cast below valid. If several sliders match, the last one
        // reported stays.
        if (!popup_ || !view || !view->isTypeOf("USlider", true))
            return;
        if (std::string_view(view->getName().text8()) == kSliderName
            || (element && std::string_view(element->getName().text8()) == kSliderName))
            popup_->templateSlider_ = static_cast<USlider*>(view);
    }

private:
    // Private, so code outside the class cannot delete the controller directly; the pop-up gives
    // it up through release.
    ~TemplateController() override = default;

    UPopupSlider* popup_;
};

UPopupSlider::UPopupSlider(UValue* value, int32_t orientation)
    : UPopupWindow(orientation == kVertical ? URect(0, 0, kThickness, kLength) : URect(0, 0, kLength, kThickness), 0,
                   ConstString("")),
      value_(value), orientation_(orientation)
{
    if (value_)
        value_->addRef();
    setSizeLimits(URect(kThickness, kThickness, 0, 0));
    // The controller must exist before buildFromTemplate, which passes it to createView and waits
    // for viewCreated to fill templateSlider_ during that call.
    controller_ = new TemplateController(this);
    fromTemplate_ = buildFromTemplate();
    if (!fromTemplate_)
        buildDefault();
}

bool UPopupSlider::buildFromTemplate()
{
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard)
        return false;
    const char* name = orientation_ == kVertical ? kVerticalTemplate : kHorizontalTemplate;
    UView* built = wizard->createView(name, controller_->asController(), nullptr);
    if (!built)
        return false;
    // The slider must lie inside the tree the pop-up keeps.
    bool inside = false;
    // Walks from the reported slider up to the root. With no slider reported the loop does not
    // run, inside stays false and the default is built instead.
    for (UView* view = templateSlider_; view; view = view->getParent())
        inside = inside || view == built;
    if (!inside) {
        // The pop-up holds no reference to this slider, so the pointer is dropped together with
        // the rejected tree.
        templateSlider_ = nullptr;
        built->release();
        return false;
    }
    slider_ = templateSlider_;
    const URect& frame = built->getFrameRect();
    // Only the template's size is used, not its position: a root at (10, 10, 40, 170) gives a
    // window frame of (0, 0, 30, 160).
    setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    addView(built);
    return true;
}

void UPopupSlider::buildDefault()
{
    const bool vertical = orientation_ == kVertical;
    const URect frame = vertical ? URect(kInset, kInset, kThickness - kInset, kLength - kInset)
                                 : URect(kInset, kInset, kLength - kInset, kThickness - kInset);
    // The | binds tighter than ?:, so kNoReverse goes with the horizontal style alone.
    // placeMouseOnHandle tests that bit before it mirrors an inverted value.
    const uint32_t style = vertical ? USlider::kVertical : USlider::kHorizontal | USlider::kNoReverse;
    UControl* made = getControlScheme(this).createControl(UScheme::kSliderControl, frame, int32_t(style), value_, nullptr);
    // The scheme may answer another kind of control; it is released and a plain USlider takes its
    // place, because slider_ must really be a USlider.
    if (made && !made->isTypeOf("USlider", true)) {
        made->release();
        made = nullptr;
    }
    slider_ = made ? static_cast<USlider*>(made) : new USlider(frame, style, value_);
    addView(slider_);
    // The border over the whole window; it draws lines only and lets clicks through to the slider.
    addView(new UFrame(getSizeRect(), UFrame::kDialogFrameStyle, ConstString("")));
}

IController* UPopupSlider::getTemplateController() const { return controller_->asController(); }

void UPopupSlider::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true) || static_cast<UValue*>(changedObject)->getTag() != 1) {
        UPopupWindow::onChanged(changedObject, message);
        return;
    }
    // cancel gives up the window's own reference, and dependents run inside changed(2); self keeps
    // the object alive until this method returns.
    IPtr<UPopupSlider> self(this);
    changed(2);
    cancel();
}

UPopupSlider::~UPopupSlider()
{
    // forget comes before release because others may still hold the controller once this reference
    // is gone.
    controller_->forget();
    controller_->release();
    if (value_)
        value_->release();
    if (mouseSaved_)
        OsDisplay::instance().warpPointer(Point(savedMouse_.x, savedMouse_.y));
}

void UPopupSlider::placeMouseOnHandle()
{
    if (!value_)
        return;
    OsDisplay& display = OsDisplay::instance();
    const Point mouse = display.mousePosition();
    savedMouse_ = UPoint(mouse.x, mouse.y);
    mouseSaved_ = true;
    float x = value_->getNormalized();
    if ((value_->getControlHints() & USlider::kInvertedHint) != 0 && (slider_->getStyle() & USlider::kNoReverse) == 0)
        x = 1.0f - x;
    const URect& frame = slider_->getFrameRect();
    const int32_t handle = slider_->getHandleSize();
    UPoint target;
    // The handle travels the frame length minus its own size, and vertical positions count up from
    // the bottom. With the frame (3, 3, 17, 147), a handle of 14 and x = 0.5, pos is 130 * 0.5 =
    // 65 and the target y is 147 - 7 - 1 - 65 = 74.
    if (orientation_ == kVertical) {
        const int32_t pos = int32_t(float(frame.getHeight() - handle) * x);
        target = UPoint(frame.left + getWidth() / 2, frame.bottom - handle / 2 - 1 - pos);
    } else {
        const int32_t pos = int32_t(float(frame.getWidth() - handle) * x);
        target = UPoint(frame.left + pos + handle / 2 - 1, frame.top + getHeight() / 2);
    }
    // The slider's frame is in its parent's coordinates (a template may nest it).
    if (UView* parent = slider_->getParent())
        parent->localToScreen(target);
    else
        localToScreen(target);
    display.warpPointer(Point(target.x, target.y));
}

// Only the long axis is centred and clamped; the other coordinate is the point itself. A 20 x 150
// vertical frame at (500, 50) on a screen starting at 0 gets y = 50 - 75 = -25, which becomes 0,
// so the result is (500, 0, 520, 150).
URect UPopupSlider::placeAt(const URect& frame, const UPoint& point, int32_t orientation, const Rect& screen)
{
    const int32_t width = frame.getWidth();
    const int32_t height = frame.getHeight();
    int32_t x = point.x;
    int32_t y = point.y;
    if (orientation == kVertical) {
        y = point.y - height / 2;
        if (y + height > screen.bottom)
            y = screen.bottom - height;
        else if (y < screen.top)
            y = screen.top;
    } else {
        x = point.x - width / 2;
        if (x + width > screen.right)
            x = screen.right - width;
        else if (x < screen.left)
            x = screen.left;
    }
    return URect(x, y, x + width, y + height);
}

void UPopupSlider::open(UControl* control, const UPoint& screenPoint, UValue* value, int32_t orientation)
{
    if (!value)
        return;
    // The control is touched again after the drag, so it is held across it. The null-value return
    // above comes first and leaves no reference behind.
    if (control)
        control->addRef();
    if (UDesktop* desktop = UDesktop::peek()) {
        CmTypeFilter filter("UPopupSlider");
        desktop->cancelWindows(filter);
    }
    UPopupSlider* popup = new UPopupSlider(value, orientation);
    // Held to the end: a close control, Escape or another pop-up may cancel it during the drag,
    // which gives up the creation reference while the drag and this call still use it.
    IPtr<UPopupSlider> held(popup);
    popup->setFrame(placeAt(popup->getFrameRect(), screenPoint, orientation, screenRect()), false);
    // Must follow setFrame, since the handle's screen position depends on where the window lies.
    popup->placeMouseOnHandle();
    popup->show();
    if (UController* controller = UController::instance())
        controller->yieldStep();
    {
        // The block ends the saver's life before the pop-up is cancelled. Modal tracking is set
        // before mouseDown, so that the press passed on here already runs under it.
        UActiveWindowSaver saver(popup);
        USlider* slider = popup->slider_;
        slider->setModalTracking(true);
        UPoint mouse;
        if (slider->getMousePosition(mouse))
            slider->mouseDown(mouse);
    }
    popup->cancel();
    if (control) {
        UWindow* window = control->getWindow();
        // Focus is cleared only if this control still has it; a focus that moved elsewhere during
        // the drag is left alone.
        if (window && window->getFocusView() == control) {
            window->setFocusView(nullptr);
            window->activate();
        }
        control->release();
    }
}

} // namespace vorn
