// UOverlayDrawing.
#include "gui/view/uoverlaydrawing.h"

#include "gui/app/uoverlaywindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

// The scheme font, standard colours and margins of the text box.
constexpr int32_t kBoxFont = 5;
constexpr int32_t kBoxBrush = 1;
constexpr int32_t kBoxPen = 31;
// The margins widen the measured text on both sides, so they count twice in the box's width and
// height.
constexpr int32_t kBoxMarginX = 5;
constexpr int32_t kBoxMarginY = 2;
constexpr int32_t kBoxOffsetX = 5;
constexpr int32_t kBoxOffsetY = 3;
constexpr int32_t kBoxArea = 8;
constexpr int32_t kSecondFormShift = 4;
// The highlight's two layers.
constexpr int32_t kHighlightOuterBrush = 1;
constexpr float kHighlightOuterAlpha = 0.8f;
constexpr int32_t kHighlightInnerBrush = 0;
constexpr float kHighlightInnerAlpha = 0.7f;

} // namespace

UOverlayDrawing::UOverlayDrawing(const UOverlayDrawing& other) : CmObject(), mode_(other.mode_) {}

UOverlayDrawing::~UOverlayDrawing()
{
    // Going through the setter ends the dependency as well as the reference, so that no later
    // message from the window reaches a destroyed object.
    setOverlayWindow(nullptr);
}

void UOverlayDrawing::setOverlayWindow(UOverlayWindow* window)
{
    if (window == window_)
        return;
    // The new window is retained and followed before the old one is let go. The check above keeps
    // a repeated call with the same window from touching the reference count.
    if (window) {
        window->addRef();
        FObject::addDependent(window, this);
    }
    if (window_) {
        FObject::removeDependent(window_, this);
        window_->release();
    }
    window_ = window;
}

void UOverlayDrawing::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == window_ && message == kMsgDestroyed) {
        // The window is going: no reference is left to give back.
        FObject::removeDependent(window_, this);
        window_ = nullptr;
        return;
    }
    CmObject::onChanged(changedObject, message);
}

UDrawPort* UOverlayDrawing::getDrawPort(UView* view) const
{
    return view ? new UDrawPort(view) : nullptr;
}

void UOverlayDrawing::addDirty(UDrawPort& port, const URect& rect)
{
    URect drawn = rect;
    // The port's offset is where it places the view in its window; only a scale of the drawing
    // itself changes where the rectangle lies in the view.
    UPoint scale;
    port.getScale(scale);
    // A scale of 2 turns (10, 5, 30, 15) into (20, 10, 60, 30). Rectangles for the overlay window
    // are kept as they are.
    if (mode_ != kOverlayWindow && (scale.x != 1 || scale.y != 1)) {
        drawn.left *= scale.x;
        drawn.right *= scale.x;
        drawn.top *= scale.y;
        drawn.bottom *= scale.y;
    }
    // The first rectangle replaces the empty one instead of being joined to it, so that the union
    // starts from what was really drawn.
    if (dirty_.isEmpty())
        dirty_ = drawn;
    else
        dirty_.join(drawn);
}

void UOverlayDrawing::restore(const URect& rect, UView* view, bool immediate)
{
    if (rect.isEmpty())
        return;
    switch (mode_) {
    case kOverlayWindow:
        if (window_)
            window_->updateRect(rect);
        break;
    // Both modes act alike here: immediate repaints the area, otherwise it is invalidated for a
    // later repaint.
    case kInvalidate:
    case kUpdate:
        if (!view)
            break;
        if (immediate)
            view->updateRect(rect);
        else
            view->invalidRect(rect);
        break;
    case kRedraw:
        if (view)
            view->updateRect(rect);
        break;
    // setMode accepts any number, and one outside the enum restores nothing.
    default:
        break;
    }
}

void UOverlayDrawing::erase(UView* view, bool immediate)
{
    if (dirty_.isEmpty())
        return;
    const URect area = dirty_;
    // The rectangle is emptied before the repaint, so that anything drawn and added during restore
    // starts a new one and is not lost. It is emptied even when restore finds no view or window to
    // repaint.
    dirty_ = URect();
    restore(area, view, immediate);
}

URect UOverlayDrawing::drawTextBoxAt(UDrawPort& port, const char16_t* text, const UPoint& point, UScheme* scheme,
                                     BoxFont font)
{
    if (!text || !*text)
        return URect();
    if (scheme) {
        // The style and colour are changed on a local font, and the scheme's own entry stays as it
        // was.
        UFont boxFont(scheme->getFont(kBoxFont));
        if (font == kPlainBoxFont) {
            boxFont.setStyle(0);
            boxFont.setColor(UColor(int32_t(0)));
        }
        port.setFont(boxFont);
    }
    URect box;
    port.measureString(text, box);
    box.insetEdges(-kBoxMarginX, -kBoxMarginY, -kBoxMarginX, -kBoxMarginY);
    // For a text measured at 40 by 12 the box is 50 by 16. At point (100, 50) it moves to x = 100
    // + 5 and y = 50 - 3 + 16, giving (105, 63, 155, 79); the area returned at the end is (97, 55,
    // 163, 87).
    box.moveTo(Point(point.x + kBoxOffsetX, point.y - kBoxOffsetY + box.getHeight()));
    port.setBrushColor(kBoxBrush);
    // The fill comes before the frame, which would otherwise be painted over.
    port.fillRect(box);
    port.setPenColor(kBoxPen);
    port.frameRect(box);
    URect textRect(box);
    if (font == kSchemeBoxFont)
        textRect.left += kSecondFormShift;
    port.drawString(text, textRect, UDrawDevice::kAlignLeft, kBoxMarginX);
    box.insetUniform(-kBoxArea);
    return box;
}

void UOverlayDrawing::drawTextBox(UDrawPort& port, const char16_t* text, const UPoint& point)
{
    UView* view = port.getView();
    // A port without a view gives no scheme, and the text is then drawn in the font the port
    // already has.
    const URect area = drawTextBoxAt(port, text, point, view ? view->getScheme() : nullptr, kPlainBoxFont);
    if (!area.isEmpty())
        addDirty(port, area);
}

void UOverlayDrawing::drawTextBox(UDrawPort& port, const char16_t* text, const UPoint& point, UScheme* scheme)
{
    // Here a missing scheme draws nothing, unlike the overload above, which goes on with the
    // port's font.
    if (!scheme)
        return;
    const URect area = drawTextBoxAt(port, text, point, scheme, kSchemeBoxFont);
    if (!area.isEmpty())
        addDirty(port, area);
}

void UOverlayDrawing::frameOrInvert(UDrawPort& port, const URect& rect)
{
    if (mode_ == kOverlayWindow)
        port.frameRect(rect);
    else
        port.invertRect(rect);
    // The rectangle is recorded in all modes, so erase restores it even where it was inverted.
    addDirty(port, rect);
}

void UOverlayDrawing::drawHighlight(UDrawPort& port, const URect& rect)
{
    if (mode_ != kOverlayWindow) {
        // Nothing is recorded, so erase does not take this highlight off; the caller removes it by
        // calling again with the same rectangle.
        port.invertRect(rect);
        return;
    }
    URect widened(rect);
    // Negative insets widen: (10, 10, 50, 30) becomes (9, 10, 51, 30). The inner layer covers the
    // original rectangle, which leaves a one pixel edge of the outer layer at left and right.
    widened.insetEdges(-1, 0, -1, 0);
    UBrush outer(kHighlightOuterBrush);
    outer.alpha = kHighlightOuterAlpha;
    port.setBrush(outer);
    port.fillRect(widened);
    UBrush inner(kHighlightInnerBrush);
    inner.alpha = kHighlightInnerAlpha;
    port.setBrush(inner);
    port.fillRect(rect);
    // The wider rectangle covers both layers, so recording it alone is enough.
    addDirty(port, widened);
}

} // namespace vorn
