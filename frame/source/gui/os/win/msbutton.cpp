// MsButton, MsTextButton, MsCheckBox, MsRadioButton: drawing, mouse and space-bar presses, the
// click notifications into the bound value.
#include "gui/os/win/msbutton.h"

#include "gui/app/ucontroller.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/graphics/ufont.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

constexpr uint8_t kSpaceKey = 0x20;
constexpr int32_t kMarkSize = 13;
constexpr int32_t kMarkGap = 4;

const OsColorRef kFace = osRgb(0xF0, 0xF0, 0xF0);
const OsColorRef kFacePressed = osRgb(0xCC, 0xE4, 0xF7);
const OsColorRef kBorder = osRgb(0x70, 0x70, 0x70);
const OsColorRef kDefaultBorder = osRgb(0x00, 0x78, 0xD7);
const OsColorRef kMarkFace = osRgb(0xFF, 0xFF, 0xFF);
const OsColorRef kMarkBorder = osRgb(0x33, 0x33, 0x33);
const OsColorRef kText = osRgb(0x00, 0x00, 0x00);
const OsColorRef kGrayText = osRgb(0x6D, 0x6D, 0x6D);

void frame(OsGraphics& g, const Rect& r, OsColorRef color)
{
    const OsBrush brush{OsBrushStyle::solid, color, nullptr};
    g.fillRect(Rect(r.left, r.top, r.right, r.top + 1), brush);
    g.fillRect(Rect(r.left, r.bottom - 1, r.right, r.bottom), brush);
    g.fillRect(Rect(r.left, r.top, r.left + 1, r.bottom), brush);
    g.fillRect(Rect(r.right - 1, r.top, r.right, r.bottom), brush);
}

} // namespace

MsButton::MsButton(UPlatformControl* control, Kind kind) : MsControl(control), kind_(kind)
{
    font_ = createNativeFont(buttonTitleFont());
}

void MsButton::setCheckFromValue(UValue* value)
{
    const bool checked = value && value->getInt() != 0;
    if (checked != checked_) {
        checked_ = checked;
        if (native_)
            native_->invalidateAll();
    }
}

void MsButton::setPressed(bool pressed)
{
    if (pressed != pressed_) {
        pressed_ = pressed;
        redraw();
    }
}

void MsButton::clicked()
{
    if (kind_ == kAutoCheckBox) {
        checked_ = !checked_;
        if (native_)
            native_->invalidateAll();
    }
    onCommand();
}

void MsButton::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    if (!enabled_)
        return;
    // A press whose capture the window system ended (the window hid, another window took the
    // mouse) had its release go elsewhere: it ends unclicked.
    if (tracking_ && event.type != OsMouseEventType::down && OsDisplay::instance().captureWindow() != &window) {
        tracking_ = false;
        setPressed(false);
    }
    const bool inside = clientArea().pointInside(event.point);
    switch (event.type) {
    case OsMouseEventType::down:
        if (event.button != OsButton::kLeft)
            return;
        tracking_ = true;
        window.setMouseCapture(true);
        window.setFocus();
        setPressed(true);
        break;
    case OsMouseEventType::moved:
        if (tracking_)
            setPressed(inside);
        break;
    case OsMouseEventType::up:
        if (event.button != OsButton::kLeft || !tracking_)
            return;
        tracking_ = false;
        window.setMouseCapture(false);
        setPressed(false);
        if (inside) {
            IPtr<MsButton> keep(this);
            clicked();
        }
        break;
    default:
        break;
    }
}

bool MsButton::onKey(OsWindow& window, const OsKeyEvent& event)
{
    IPtr<MsButton> keep(this);
    if (UController* controller = UController::instance()) {
        const UKeyCode key = keyCodeFor(event);
        if (event.down ? controller->keyDown(key) : controller->keyUp(key))
            return true;
    }
    if (event.virtualKey != kSpaceKey || !enabled_)
        return false;
    if (event.down) {
        if (!event.repeat) {
            spaceDown_ = true;
            setPressed(true);
        }
    } else if (spaceDown_) {
        spaceDown_ = false;
        setPressed(false);
        clicked();
    }
    return true;
}

void MsButton::onFocus(OsWindow& window, bool gained)
{
    if (!gained && spaceDown_) {
        spaceDown_ = false;
        if (!tracking_)
            setPressed(false);
    }
    MsControl::onFocus(window, gained);
}

void MsButton::paint(OsGraphics& g)
{
    const Rect area = clientArea();
    if (kind_ == kPushButton)
        paintPushButton(g, area);
    else
        paintMark(g, area);
}

void MsButton::paintPushButton(OsGraphics& g, const Rect& area)
{
    g.fillRect(area, OsBrush{OsBrushStyle::solid, pressed_ ? kFacePressed : kFace, nullptr});
    frame(g, area, defaultStyle_ && enabled_ ? kDefaultBorder : kBorder);
    if (defaultStyle_ && enabled_)
        frame(g, Rect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1), kDefaultBorder);
    const std::string title = toUtf8(text_);
    g.setBackgroundMode(OsBackgroundMode::transparent);
    g.setTextAlign(OsTextAlign::top);
    g.setTextColor(enabled_ ? kText : kGrayText);
    const Point extent = g.textExtent(title);
    const int32_t shift = pressed_ ? 1 : 0;
    g.textOut(Point(area.left + (area.getWidth() - extent.x) / 2 + shift, area.top + (area.getHeight() - extent.y) / 2 + shift),
              title);
    if (hasNativeFocus())
        g.drawFocusRect(Rect(area.left + 3, area.top + 3, area.right - 3, area.bottom - 3));
}

void MsButton::paintMark(OsGraphics& g, const Rect& area)
{
    g.fillRect(area, OsBrush{OsBrushStyle::solid, kFace, nullptr});
    const int32_t top = area.top + (area.getHeight() - kMarkSize) / 2;
    const Rect box(area.left, top, area.left + kMarkSize, top + kMarkSize);
    const OsColorRef ink = enabled_ ? kText : kGrayText;
    const OsColorRef face = pressed_ ? kFacePressed : kMarkFace;
    if (kind_ == kRadioButton) {
        g.setPen(OsPen{kMarkBorder, 1, OsPenStyle::solid, false});
        g.setBrush(OsBrush{OsBrushStyle::solid, face, nullptr});
        g.roundRect(box, kMarkSize, kMarkSize);
        if (checked_) {
            g.setPen(OsPen{ink, 1, OsPenStyle::solid, false});
            g.setBrush(OsBrush{OsBrushStyle::solid, ink, nullptr});
            g.roundRect(Rect(box.left + 4, box.top + 4, box.right - 4, box.bottom - 4), 5, 5);
        }
    } else {
        g.fillRect(box, OsBrush{OsBrushStyle::solid, face, nullptr});
        frame(g, box, kMarkBorder);
        if (checked_) {
            // Two strokes of two pixels: down to the bottom of the mark, then up to its right.
            g.setPen(OsPen{ink, 1, OsPenStyle::solid, false});
            for (int32_t d = 0; d < 2; ++d) {
                g.moveTo(Point(box.left + 3, box.top + 6 + d));
                g.lineTo(Point(box.left + 5, box.top + 8 + d));
                g.lineTo(Point(box.left + 10, box.top + 3 + d));
            }
        }
    }
    const std::string title = toUtf8(text_);
    g.setBackgroundMode(OsBackgroundMode::transparent);
    g.setTextAlign(OsTextAlign::top);
    g.setTextColor(ink);
    const Point extent = g.textExtent(title);
    const Point at(box.right + kMarkGap, area.top + (area.getHeight() - extent.y) / 2);
    g.textOut(at, title);
    if (hasNativeFocus() && !title.empty())
        g.drawFocusRect(Rect(at.x - 1, at.y, at.x + extent.x + 1, at.y + extent.y));
}

MsTextButton::MsTextButton(UPlatformControl* control) : MsButton(control, kPushButton)
{
    defaultStyle_ = control && (control->hasDefaultLook() || control->isDefaultControl());
}

void MsTextButton::updateStyle()
{
    defaultStyle_ = control_->hasDefaultLook() || control_->isDefaultControl();
    redraw();
}

void MsCheckBox::onCommand()
{
    UValue* value = control_->getValue();
    const int32_t number = value->getInt() > value->getMin() ? value->getMin() : value->getMax();
    IPtr<UPlatformControl> keep(control_);
    click(number);
    control_->onChanged(value, 1);
}

} // namespace vorn
