// MsScrollBar: scroll information, geometry of arrows, page areas and thumb, mouse handling and
// the scroll codes.
#include "gui/os/win/msscrollbar.h"

#include "collect/fmessage.h"
#include "gui/app/utimer.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uscrollbar.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr int32_t kMinimumThumb = 8;

const OsColorRef kTrack = osRgb(0xF0, 0xF0, 0xF0);
const OsColorRef kArrowFace = osRgb(0xE0, 0xE0, 0xE0);
const OsColorRef kArrowPressed = osRgb(0xA0, 0xA0, 0xA0);
const OsColorRef kGlyph = osRgb(0x60, 0x60, 0x60);
const OsColorRef kGlyphDisabled = osRgb(0xBF, 0xBF, 0xBF);
const OsColorRef kThumbFace = osRgb(0xC0, 0xC0, 0xC0);
const OsColorRef kThumbDragged = osRgb(0x80, 0x80, 0x80);

OsBrush solid(OsColorRef color)
{
    return OsBrush{OsBrushStyle::solid, color, nullptr};
}

// The framework bar behind the control, when it is one.
const UScrollBar* scrollBarOf(const UPlatformControl* control)
{
    return dynamic_cast<const UScrollBar*>(control);
}

} // namespace

MsScrollBar::MsScrollBar(UPlatformControl* control) : MsControl(control) {}

MsScrollBar::MsScrollBar(const MsScrollBar& other)
    : MsControl(other), info_(other.info_), tracking_(other.tracking_), arrowsEnabled_(other.arrowsEnabled_)
{
}

MsScrollBar::~MsScrollBar()
{
    stopRepeat();
}

int32_t MsScrollBar::lineStep() const
{
    const UScrollBar* bar = scrollBarOf(control_);
    return bar ? bar->getLineStep() : 1;
}

int32_t MsScrollBar::pageStep() const
{
    const UScrollBar* bar = scrollBarOf(control_);
    return bar ? bar->getPageStep() : 5;
}

int32_t MsScrollBar::pageSize() const
{
    const UScrollBar* bar = scrollBarOf(control_);
    return bar ? bar->getPageSize() : 1;
}

int32_t MsScrollBar::codeForPart(Part part) const
{
    switch (part) {
    case kArrowUp: return kLineUp;
    case kArrowDown: return kLineDown;
    case kPageAreaUp: return kPageUp;
    case kPageAreaDown: return kPageDown;
    default: return -1;
    }
}

bool MsScrollBar::isRepeating() const
{
    return repeat_ && repeat_->isRunning();
}

void MsScrollBar::stopRepeat()
{
    if (repeat_) {
        repeat_->stop();
        repeat_->setTarget(nullptr);
        repeat_ = nullptr;
    }
}

void MsScrollBar::endPress()
{
    stopRepeat();
    if (pressedPart_ == kThumb)
        handleScroll(kThumbPosition);
    pressedPart_ = kNoPart;
    handleScroll(kEndScroll);
    redraw();
}

bool MsScrollBar::endLostPress()
{
    if (pressedPart_ == kNoPart || (native_ && OsDisplay::instance().captureWindow() == native_))
        return false;
    endPress();
    return true;
}

int64_t MsScrollBar::notify(FMessage* message)
{
    if (!message || !message->isId("Timer") || !repeat_ || message->getObject("Timer") != repeat_.get())
        return 0;
    IPtr<MsScrollBar> keep(this);
    if (endLostPress())
        return 1;
    if (repeat_->getInterval() != kRepeatInterval)
        repeat_->start(kRepeatInterval);
    // The step repeats only while the mouse is over the part that was pressed; a page area
    // stops once the thumb has reached the mouse.
    const int32_t code = codeForPart(pressedPart_);
    if (code >= 0 && partAt(mouse_) == pressedPart_)
        handleScroll(code);
    return 1;
}

bool MsScrollBar::isVertical() const
{
    return control_->getStyle() != 0;
}

void MsScrollBar::setValue(UValue* value)
{
    if (!tracking_ && value)
        updateScrollInfo(value);
}

void MsScrollBar::updateScrollInfo(UValue* value)
{
    const int32_t page = pageSize();
    info_.minimum = value->getMin();
    info_.maximum = value->getMax() + page - 1;
    info_.position = value->getInt();
    info_.page = page;
    if (!tracking_)
        arrowsEnabled_ = value->getMax() - value->getMin() > 0;
    if (native_)
        native_->invalidateAll();
}

void MsScrollBar::notifyWindow(const char* message)
{
    if (UWindow* window = control_->getWindow()) {
        IPtr<FMessage> note = IPtr<FMessage>::adopt(new FMessage(message));
        window->notify(note.get());
    }
}

void MsScrollBar::handleScroll(int32_t code)
{
    if (!control_->getWindow())
        return;
    IPtr<UPlatformControl> keep(control_);
    if (code == kEndScroll) {
        tracking_ = 0;
        notifyWindow("ScrollDone");
        setValue(control_->getValue());
        return;
    }
    if (!tracking_) {
        notifyWindow(isVertical() ? "VerticalScroll" : "HorizontalScroll");
        tracking_ = 1;
    }
    UValue* value = control_->getValue();
    const int32_t v = value->getInt();
    int32_t position = v;
    switch (code) {
    case kLineUp: position = v - lineStep(); break;
    case kLineDown: position = v + lineStep(); break;
    case kPageUp: position = v - pageStep(); break;
    case kPageDown: position = v + pageStep(); break;
    case kThumbPosition:
    case kThumbTrack: position = info_.trackPosition; break;
    case kTop: position = value->getMin(); break;
    case kBottom: position = value->getMax(); break;
    default: break;
    }
    position = value->constrain(position);
    if (position != v) {
        control_->activateEnclosingController();
        value->editInt(position);
        updateScrollInfo(value);
    }
}

int32_t MsScrollBar::length() const
{
    const Rect area = clientArea();
    return isVertical() ? area.getHeight() : area.getWidth();
}

int32_t MsScrollBar::thickness() const
{
    const Rect area = clientArea();
    return isVertical() ? area.getWidth() : area.getHeight();
}

int32_t MsScrollBar::arrowLength() const
{
    return std::max(0, std::min(thickness(), length() / 2));
}

Rect MsScrollBar::thumbRect() const
{
    const int32_t arrow = arrowLength();
    const int32_t track = length() - 2 * arrow;
    const int64_t range = int64_t(info_.maximum) - info_.minimum + 1;
    if (!arrowsEnabled_ || range <= 0 || track < kMinimumThumb)
        return Rect();
    const int32_t thumb = int32_t(std::max<int64_t>(kMinimumThumb, int64_t(track) * info_.page / range));
    if (thumb >= track)
        return Rect();
    const int64_t span = range - info_.page;
    const int64_t offset = span > 0 ? (int64_t(info_.position) - info_.minimum) * (track - thumb) / span : 0;
    const int32_t start = arrow + int32_t(std::clamp<int64_t>(offset, 0, track - thumb));
    return isVertical() ? Rect(0, start, thickness(), start + thumb) : Rect(start, 0, start + thumb, thickness());
}

int32_t MsScrollBar::positionForThumbStart(int32_t start) const
{
    const int32_t arrow = arrowLength();
    const Rect thumb = thumbRect();
    const int32_t thumbLength = isVertical() ? thumb.getHeight() : thumb.getWidth();
    const int32_t travel = length() - 2 * arrow - thumbLength;
    const int64_t span = int64_t(info_.maximum) - info_.minimum + 1 - info_.page;
    if (travel <= 0 || span <= 0)
        return info_.minimum;
    const int64_t offset = std::clamp<int64_t>(start - arrow, 0, travel);
    return int32_t(info_.minimum + (offset * span + travel / 2) / travel);
}

MsScrollBar::Part MsScrollBar::partAt(const Point& point) const
{
    if (!clientArea().pointInside(point))
        return kNoPart;
    const int32_t along = isVertical() ? point.y : point.x;
    const int32_t arrow = arrowLength();
    if (along < arrow)
        return kArrowUp;
    if (along >= length() - arrow)
        return kArrowDown;
    const Rect thumb = thumbRect();
    if (thumb.isEmpty())
        return kNoPart;
    const int32_t thumbStart = isVertical() ? thumb.top : thumb.left;
    const int32_t thumbEnd = isVertical() ? thumb.bottom : thumb.right;
    if (along < thumbStart)
        return kPageAreaUp;
    if (along >= thumbEnd)
        return kPageAreaDown;
    return kThumb;
}

void MsScrollBar::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    const int32_t along = isVertical() ? event.point.y : event.point.x;
    IPtr<MsScrollBar> keep(this);
    endLostPress();
    mouse_ = event.point;
    switch (event.type) {
    case OsMouseEventType::down: {
        if (event.button != OsButton::kLeft || !enabled_ || !arrowsEnabled_ || pressedPart_ != kNoPart)
            return;
        pressedPart_ = partAt(event.point);
        if (pressedPart_ == kNoPart)
            return;
        window.setMouseCapture(true);
        switch (pressedPart_) {
        case kArrowUp: handleScroll(kLineUp); break;
        case kArrowDown: handleScroll(kLineDown); break;
        case kPageAreaUp: handleScroll(kPageUp); break;
        case kPageAreaDown: handleScroll(kPageDown); break;
        case kThumb: {
            const Rect thumb = thumbRect();
            dragOffset_ = along - (isVertical() ? thumb.top : thumb.left);
            info_.trackPosition = info_.position;
            break;
        }
        default: break;
        }
        if (codeForPart(pressedPart_) >= 0) {
            stopRepeat();
            repeat_ = IPtr<UTimer>::adopt(new UTimer(this, 0, kRepeatDelay));
        }
        redraw();
        break;
    }
    case OsMouseEventType::moved:
        if (pressedPart_ == kThumb) {
            const int32_t track = positionForThumbStart(along - dragOffset_);
            if (track != info_.trackPosition) {
                info_.trackPosition = track;
                handleScroll(kThumbTrack);
            }
        }
        break;
    case OsMouseEventType::up:
        if (event.button != OsButton::kLeft || pressedPart_ == kNoPart)
            return;
        window.setMouseCapture(false);
        endPress();
        break;
    default:
        break;
    }
}

void MsScrollBar::paint(OsGraphics& g)
{
    const Rect area = clientArea();
    g.fillRect(area, solid(kTrack));
    const int32_t arrow = arrowLength();
    const bool vertical = isVertical();
    const bool live = enabled_ && arrowsEnabled_;
    const Rect first = vertical ? Rect(0, 0, area.right, arrow) : Rect(0, 0, arrow, area.bottom);
    const Rect second = vertical ? Rect(0, area.bottom - arrow, area.right, area.bottom)
                                 : Rect(area.right - arrow, 0, area.right, area.bottom);
    g.fillRect(first, solid(pressedPart_ == kArrowUp ? kArrowPressed : kArrowFace));
    g.fillRect(second, solid(pressedPart_ == kArrowDown ? kArrowPressed : kArrowFace));
    // Arrow glyphs: small triangles pointing away from the track.
    const OsColorRef glyph = live ? kGlyph : kGlyphDisabled;
    g.setPen(OsPen{glyph, 1, OsPenStyle::solid, false});
    g.setBrush(solid(glyph));
    for (int32_t which = 0; which < 2; ++which) {
        const Rect& r = which == 0 ? first : second;
        const int32_t cx = (r.left + r.right) / 2;
        const int32_t cy = (r.top + r.bottom) / 2;
        const int32_t s = std::max(2, std::min(r.getWidth(), r.getHeight()) / 4);
        const int32_t dir = which == 0 ? -1 : 1;
        Point points[3];
        if (vertical) {
            points[0] = Point(cx - s, cy - dir * s / 2);
            points[1] = Point(cx + s, cy - dir * s / 2);
            points[2] = Point(cx, cy + dir * s / 2);
        } else {
            points[0] = Point(cx - dir * s / 2, cy - s);
            points[1] = Point(cx - dir * s / 2, cy + s);
            points[2] = Point(cx + dir * s / 2, cy);
        }
        g.polygon(points, 3);
    }
    if (live) {
        const Rect thumb = thumbRect();
        if (!thumb.isEmpty())
            g.fillRect(thumb, solid(pressedPart_ == kThumb ? kThumbDragged : kThumbFace));
    }
}

} // namespace vorn
