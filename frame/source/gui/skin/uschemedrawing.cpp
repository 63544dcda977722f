// UScheme's standard drawings: frames, buttons, panels, tabs, separators, progress bars, markers,
// crosses, check boxes and marks, expand boxes and arrows.
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// The scheme's lines leave out their end point (the device draws both ends): each segment is
// drawn up to the pixel before its end, and the pen then stands on the end.
class Lines
{
public:
    // Holds the port by reference, so it must not outlive it. Segments go to the port at once, so
    // a setPen between two calls colours just what follows.
    explicit Lines(UDrawPort& port) : port_(port) {}
    void moveTo(int32_t x, int32_t y)
    {
        x_ = x;
        y_ = y;
    }
    // From (0, 0) to (0, 5) n is 5 and the device gets (0, 0) to (0, 4); from (0, 0) to (4, 7) it
    // gets (0, 0) to (3, 6), as 4 * 6 / 7 truncates to 3. A target one pixel away draws the start
    // pixel alone, and a target equal to the position draws nothing.
    void lineTo(int32_t x, int32_t y)
    {
        int32_t dx = x - x_, dy = y - y_;
        int32_t n = std::max(std::abs(dx), std::abs(dy));
        if (n > 0) {
            port_.moveTo(UPoint(x_, y_));
            port_.lineTo(UPoint(x_ + dx * (n - 1) / n, y_ + dy * (n - 1) / n));
        }
        // The position moves to the true end, not to the last pixel drawn, so a following lineTo
        // starts on the corner and draws it once, in its own segment.
        moveTo(x, y);
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        moveTo(x0, y0);
        lineTo(x1, y1);
    }

private:
    UDrawPort& port_;
    // Where the next segment starts. It is kept here because the device's own position stops a
    // pixel short of it.
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// The top-left L: from (l, b - 1) up to (l, t) and across to (r, t).
void topLeft(Lines& lines, int32_t l, int32_t t, int32_t r, int32_t b)
{
    // The column covers b - 1 up to t + 1, and the row then takes the corner (l, t) and runs to r
    // - 1. Pixel (l, b) is left to bottomRight.
    lines.line(l, b - 1, l, t);
    lines.lineTo(r, t);
}

// The bottom-right L: from (l, b) across to (r, b) and up to (r, top).
void bottomRight(Lines& lines, int32_t l, int32_t t, int32_t r, int32_t b)
{
    // The row covers l to r - 1 and the column b up to t + 1. With equal arguments, pixel (r, t)
    // belongs to neither L and keeps what was there; a caller that wants it covered passes t - 1,
    // as drawRaisedPanel does.
    lines.line(l, b, r, b);
    lines.lineTo(r, t);
}

// The bottom-right L with the corner cut by a square of side m.
void notchedBottomRight(Lines& lines, int32_t l, int32_t t, int32_t r, int32_t b, int32_t m)
{
    // With l and t 0, r and b 99 and m 17, the bottom row ends at x 81, the step goes up column 82
    // and then along row 82, and the right column runs from y 82 up to 1. With m 0 the two middle
    // segments vanish and the result equals bottomRight.
    lines.line(l, b, r - m, b);
    lines.lineTo(r - m, b - m);
    lines.lineTo(r, b - m);
    lines.lineTo(r, t);
}

// The rectangle of a frame title measured in the current font: width plus the margin, height
// plus 4, moved right by left + margin.
URect titleRect(UDrawPort& port, const char16_t* title, int32_t left, int32_t top, int32_t margin)
{
    // The font must be set on the port before this call, since the measurement depends on it. A
    // text of 60 by 12 with margin 8 at left 10, top 20 gives the rectangle (18, 20, 86, 36).
    URect measured;
    port.measureString(title, measured);
    int32_t x = left + margin;
    return URect(x, top, x + measured.getWidth() + margin, top + measured.getHeight() + 4);
}

// The arrow segments of each direction as offsets from the centre: x0, y0, x1, y1 three times.
struct ArrowSegments
{
    int32_t offsets[3][4];
};

// The index is not checked here; drawArrow rejects directions outside 0 to 3 before it asks.
const ArrowSegments& arrowSegments(int32_t direction)
{
    // The offsets count on Lines leaving out the end point. For the down arrow, -2 to 3 gives five
    // pixels, -1 to 2 three and 0 to 1 one, so three stacked lines make a solid triangle.
    static const ArrowSegments table[4] = {
        {{{-1, 0, -1, -1}, {0, -2, 0, 1}, {1, -3, 1, 2}}},
        {{{-1, -3, -1, 2}, {0, -2, 0, 1}, {1, -1, 1, 0}}},
        {{{-3, 1, 2, 1}, {-2, 0, 1, 0}, {-1, -1, 0, -1}}},
        {{{-2, -1, 3, -1}, {-1, 0, 2, 0}, {0, 1, 1, 1}}},
    };
    return table[direction];
}

} // namespace

// The three negative kinds and the down arrow use whatever pen or brush the port holds, so the
// caller sets it first; the other kinds choose theirs from the scheme. The drawings are called as
// virtual methods, so a derived scheme's own version is used here too. The title reaches the
// dialog frame, the group frame and the buttons; the rest ignore it.
bool UScheme::drawElement(UDrawPort& port, const URect& rect, int32_t kind, const char16_t* title)
{
    switch (kind) {
    case kFrameRectElement: port.frameRect(rect); break;
    case kSolidRoundRectElement: port.drawRoundRect(rect, 15); break;
    case kSolidRectElement: port.fillRect(rect); break;
    case kWorkAreaElement: drawSunkenFrame(port, rect, false); break;
    case kNotchedWorkAreaElement: drawSunkenFrame(port, rect, true); break;
    case kDialogFrameElement: drawDialogFrame(port, rect, title); break;
    case kGroupFrameElement: drawGroupFrame(port, rect, title); break;
    case kButtonElement: drawButton(port, rect, title); break;
    case kPressedButtonElement: drawPressedButton(port, rect, title, false); break;
    case kHighlightedPressedButtonElement: drawPressedButton(port, rect, title, true); break;
    case kDataFieldElement: drawDataField(port, rect); break;
    case kDialogPanelElement: drawDialogPanel(port, rect); break;
    case kRaisedPanelElement: drawRaisedPanel(port, rect); break;
    case kFlatButtonElement: drawFlatButton(port, rect); break;
    // Both kinds look the same in this class, because drawPlainDialogFrame ignores the flag that
    // tells them apart.
    case kPlainDialogFrameElement:
    case kPlainDialogFrame2Element: drawPlainDialogFrame(port, rect, kind == kPlainDialogFrameElement); break;
    case kTopTabSelectedElement: drawTopTab(port, rect, true, false); break;
    case kTopTabElement: drawTopTab(port, rect, false, false); break;
    case kBottomTabSelectedElement: drawBottomTab(port, rect, true, false); break;
    case kBottomTabElement: drawBottomTab(port, rect, false, false); break;
    case kSeparatorElement: drawSeparator(port, rect); break;
    case kDownArrowElement: drawArrow(port, rect, kArrowDown); break;
    default: break;
    }
    return true;
}

// Draws two nested one-pixel rings and leaves the inside untouched, so callers that want a
// background fill it first. The pens come through the virtual getPen, which lets a derived scheme
// exchange a colour for this frame alone.
void UScheme::drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched)
{
    Lines lines(port);
    // The right and bottom of a rectangle lie just past its last pixel, hence the - 1 to get the
    // last column and row.
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    int32_t m = getMetric(kScrollBarWidth);
    port.setPen(getPen(kFrameBottom));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kFrameTop));
    if (notched)
        notchedBottomRight(lines, l, t, r, b, m);
    else
        bottomRight(lines, l, t, r, b);
    // The second ring is one pixel further in on each side. The notch keeps the same m, so its
    // step moves in by one pixel as well.
    ++l, ++t, --r, --b;
    port.setPen(getPen(kFrame));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kFrameBottom));
    if (notched)
        notchedBottomRight(lines, l, t, r, b, m);
    else
        bottomRight(lines, l, t, r, b);
}

void UScheme::drawDialogFrame(UDrawPort& port, const URect& rect, const char16_t* title)
{
    Lines lines(port);
    int32_t margin = getMetric(kMargin);
    int32_t y = rect.top;
    URect label;
    if (title) {
        port.setFont(getFont(kLabelFont));
        label = titleRect(port, title, rect.left, rect.top, margin);
        // The top line runs through the middle of the title: a label 16 high puts it 8 pixels
        // below rect.top. Without a title it lies on rect.top itself.
        y = rect.top + label.getHeight() / 2;
    }
    int32_t l = rect.left, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kFrameTop));
    lines.line(l, b, l, y);
    lines.lineTo(r - 1, y);
    port.setPen(getPen(kFrameBottom));
    lines.line(l + 1, b, r, b);
    lines.lineTo(r, y + 1);
    if (title) {
        // The title comes last because its fill has to wipe out the piece of the top line behind
        // the text. The font set before measuring is still the current one for drawString.
        port.setBrush(getBrush(kDialogBack));
        port.fillRect(label);
        port.drawString(title, label, 0, margin / 2);
    }
}

// The null title makes drawDialogFrame put its top line on rect.top and skip the label.
void UScheme::drawPlainDialogFrame(UDrawPort& port, const URect& rect, bool)
{
    drawDialogFrame(port, rect, nullptr);
}

void UScheme::drawGroupFrame(UDrawPort& port, const URect& rect, const char16_t* title)
{
    int32_t margin = getMetric(kMargin);
    URect frame(rect);
    URect label;
    if (title) {
        port.setFont(getFont(kLabelFont));
        label = titleRect(port, title, rect.left, rect.top, margin);
        frame.top += label.getHeight() / 2;
    }
    // Two one-pixel frames of the same size, offset from each other by one pixel right and down,
    // give the etched look. The second is drawn over the first, so pen 8 wins where they cross.
    URect inner(frame.left + 1, frame.top + 1, frame.right, frame.bottom);
    port.setPen(getPen(kFrameTop));
    port.frameRect(inner);
    URect outer(frame.left, frame.top, frame.right - 1, frame.bottom - 1);
    port.setPen(getPen(kFrameBottom));
    port.frameRect(outer);
    if (title) {
        UView* view = port.getView();
        // The patch behind the title has to match what the frame stands on, so the view's own
        // background is preferred; brush 17 serves a port that has no view.
        port.setBrush(view ? view->getBackgroundBrush() : getBrush(kWindowBack));
        port.fillRect(label);
        port.drawString(title, label, 0, margin / 2);
    }
}

void UScheme::drawButton(UDrawPort& port, const URect& rect, const char16_t* title)
{
    Lines lines(port);
    port.setBrush(getBrush(kButtonFace));
    port.fillRect(rect);
    // The text is laid out in the full rectangle and drawn before the edges, so the edges stay
    // whole even where a long title reaches them.
    if (title) {
        port.setFont(getFont(kMessageFont));
        port.drawString(title, rect, 0, 0);
    }
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kButtonTop2));
    // Passing r - 1 ends the top line one pixel earlier, at r - 2, so the last two pixels of the
    // top row keep the face colour.
    topLeft(lines, l, t, r - 1, b);
    port.setPen(getPen(kButtonBottom2));
    bottomRight(lines, l, t, r, b);
    ++l, ++t, --r, --b;
    port.setPen(getPen(kButtonTop));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kButtonBottom));
    bottomRight(lines, l, t, r, b);
}

// Works as drawButton with the sides exchanged: the bottom pens go top-left and the top pens
// bottom-right. The highlight changes the fill alone, and the title keeps its place when pressed.
void UScheme::drawPressedButton(UDrawPort& port, const URect& rect, const char16_t* title, bool highlighted)
{
    Lines lines(port);
    port.setBrush(getBrush(highlighted ? kButtonHilight : kButtonFace));
    port.fillRect(rect);
    if (title) {
        port.setFont(getFont(kMessageFont));
        port.drawString(title, rect, 0, 0);
    }
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kButtonBottom));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kButtonTop2));
    bottomRight(lines, l, t, r, b);
    ++l, ++t, --r, --b;
    port.setPen(getPen(kButtonBottom2));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kButtonTop));
    bottomRight(lines, l, t, r, b);
}

void UScheme::drawRaisedPanel(UDrawPort& port, const URect& rect)
{
    Lines lines(port);
    port.setBrush(getBrush(kButtonFace));
    port.fillRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kButtonTop));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kButtonBottom2));
    // With t - 1 the right column runs up to row t itself and covers the top-right pixel, which
    // the plain pair of Ls leaves out. It still stays inside rect, as the end point is not drawn.
    bottomRight(lines, l, t - 1, r, b);
    ++l, ++t, --r, --b;
    port.setPen(getPen(kButtonTop2));
    topLeft(lines, l, t, r, b);
    port.setPen(getPen(kButtonBottom));
    bottomRight(lines, l, t - 1, r, b);
}

void UScheme::drawFlatButton(UDrawPort& port, const URect& rect)
{
    port.setBrush(getBrush(kButtonFace));
    port.fillRect(rect);
    port.setPen(getPen(kButtonBottom2));
    port.frameRect(rect);
}

void UScheme::drawDataField(UDrawPort& port, const URect& rect)
{
    port.setBrush(getBrush(kDataFieldBack));
    port.fillRect(rect);
    // The frame goes over the fill, so this order matters: filling afterwards would erase it.
    drawSunkenFrame(port, rect, false);
}

void UScheme::drawDialogPanel(UDrawPort& port, const URect& rect)
{
    port.setBrush(getBrush(kDialogBack));
    port.fillRect(rect);
    drawSunkenFrame(port, rect, false);
}

// Lays its right and bottom lines on rect.right and rect.bottom themselves, without the - 1 the
// frames use. When raised, the top line also ends one pixel earlier than when sunken.
void UScheme::drawBevel(UDrawPort& port, const URect& rect, bool sunken)
{
    Lines lines(port);
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    port.setPen(getPen(sunken ? kButtonBottom : kButtonTop2));
    topLeft(lines, l, t, sunken ? r : r - 1, b);
    port.setPen(getPen(sunken ? kButtonTop2 : kButtonBottom));
    bottomRight(lines, l, t, r, b);
}

void UScheme::drawTopTab(UDrawPort& port, const URect& rect, bool selected, bool)
{
    Lines lines(port);
    port.setBrush(getBrush(kWindowBack));
    port.fillRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kButtonTop2));
    lines.line(l, b - 1, l, t + 2);
    // The corner is cut by a diagonal of two pixels, (l, t + 2) and (l + 1, t + 1), before the top
    // row starts at l + 2.
    lines.lineTo(l + 2, t);
    lines.lineTo(r - 2, t);
    port.setPen(getPen(kButtonBottom));
    // One pixel, (r - 2, t + 1), rounds the right corner; the inner right column then starts at (r
    // - 1, t + 2).
    lines.line(r - 2, t + 1, r - 1, t + 2);
    lines.lineTo(r - 1, b - 1);
    port.setPen(getPen(kButtonBottom2));
    lines.line(r, t + 3, r, b - 1);
    // An unselected tab gets a line closing its lower side, drawn last so that it runs over the
    // feet of both sides. A selected tab leaves that side open.
    if (!selected) {
        port.setPen(getPen(kButtonTop2));
        lines.line(l, b - 1, r + 1, b - 1);
    }
}

void UScheme::drawBottomTab(UDrawPort& port, const URect& rect, bool selected, bool)
{
    Lines lines(port);
    port.setBrush(getBrush(kWindowBack));
    port.fillRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(kButtonTop2));
    lines.line(l, b - 2, l, t + 1);
    port.setPen(getPen(kButtonBottom2));
    lines.line(l + 2, b, r - 2, b);
    lines.lineTo(r, b - 2);
    lines.lineTo(r, t);
    port.setPen(getPen(kButtonBottom));
    lines.line(l + 1, b - 2, l + 1, b - 1);
    lines.lineTo(r - 2, b - 1);
    lines.lineTo(r - 1, b - 2);
    // One pixel, (r - 2, b - 2), thickens the inside of the cut corner. The position is then (r -
    // 1, b - 2), from which the inner right column goes up.
    lines.line(r - 2, b - 2, r - 1, b - 2);
    lines.lineTo(r - 1, t + 1);
    // The mirror of the top tab: an unselected tab is closed along its upper side, here by two
    // rows in different pens, while a selected one stays open there.
    if (!selected) {
        port.setPen(getPen(kButtonBottom));
        lines.line(l - 1, t, r + 1, t);
        port.setPen(getPen(kButtonBottom2));
        lines.line(l, t + 1, r, t + 1);
    }
}

void UScheme::drawSeparator(UDrawPort& port, const URect& rect)
{
    Lines lines(port);
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // A square counts as horizontal, as the test is strict. The two lines lie at the left or top
    // edge of the rectangle and are not centred in it. No - 1 is needed: a line from 0 to 100
    // covers pixels 0 to 99.
    if (rect.getWidth() < rect.getHeight()) {
        port.setPen(getPen(kFrameTop));
        lines.line(l, t, l, b);
        port.setPen(getPen(kFrameBottom));
        lines.line(l + 1, t, l + 1, b);
    } else {
        port.setPen(getPen(kFrameTop));
        lines.line(l, t, r, t);
        port.setPen(getPen(kFrameBottom));
        lines.line(l, t + 1, r, t + 1);
    }
}

void UScheme::drawSeparatorBar(UDrawPort& port, const URect& rect, bool horizontal)
{
    Lines lines(port);
    port.setBrush(getBrush(kWindowBack));
    port.fillRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    // A horizontal split gets just its left and right edges, with b + 1 to take in the last row;
    // the other case gets a full outline.
    if (horizontal) {
        port.setPen(getPen(kDataFieldBottom));
        lines.line(l, t, l, b + 1);
        port.setPen(getPen(kDataFieldTop));
        lines.line(r, t, r, b + 1);
    } else {
        port.setPen(getPen(kDataFieldBottom));
        lines.line(l, b, l, t);
        lines.lineTo(r + 1, t);
        port.setPen(getPen(kDataFieldTop));
        lines.line(l + 1, b, r, b);
        lines.lineTo(r, t);
    }
}

void UScheme::drawCellFrame(UDrawPort& port, const URect& rect, bool sidesOnly)
{
    Lines lines(port);
    port.setBrush(getBrush(kWindowBack));
    port.fillRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // With sidesOnly the top and bottom rows show the background fill between the two side lines.
    if (sidesOnly) {
        port.setPen(getPen(kDataFieldBottom));
        lines.line(l, t, l, b - 1);
        port.setPen(getPen(kDataFieldTop));
        lines.line(r - 1, b - 2, r - 1, t + 1);
    } else {
        port.setPen(getPen(kDataFieldBottom));
        lines.line(l, b - 2, l, t);
        lines.lineTo(r, t);
        port.setPen(getPen(kDataFieldTop));
        lines.line(l, b - 1, r - 1, b - 1);
        lines.lineTo(r - 1, t + 1);
    }
}

void UScheme::drawEtchedRect(UDrawPort& port, const URect& rect, bool raised, int32_t)
{
    Lines lines(port);
    int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port.setPen(getPen(raised ? kFrameTop : kFrameBottom));
    // The left column takes in pixel (l, b), which topLeft would leave out, so the bottom line
    // below starts at l + 1. The inside is not filled.
    lines.line(l, b, l, t);
    lines.lineTo(r - 1, t);
    port.setPen(getPen(raised ? kFrameBottom : kFrameTop));
    lines.line(l + 1, b, r, b);
    lines.lineTo(r, t);
}

// The extra value has no effect in this class, since drawEtchedRect ignores its last argument.
void UScheme::drawEtchedRectRaised(UDrawPort& port, const URect& rect, int32_t extra)
{
    drawEtchedRect(port, rect, true, extra);
}

// Sets no font, so the text appears in the one the port holds when this is called.
void UScheme::drawLabel(UDrawPort& port, const URect& rect, const char16_t* title)
{
    port.drawString(title, rect, UDrawDevice::kAlignLeft, 5);
}

void UScheme::drawProgress(UDrawPort& port, const URect& rect, float fraction, bool busy, const char16_t* title)
{
    // A copy, because getFont answers a reference into the scheme and the colour and style set
    // here must not change font 5 for other users.
    UFont font(getFont(kDataFont));
    font.setColor(getColor(kDataFieldFore));
    font.setStyle(0);
    // This 18 is a standard colour and not an index into the scheme, so changing the scheme's
    // colours leaves the bar as it is.
    UBrush bar(int32_t(18));
    drawProgressBar(port, rect, fraction, busy, title, bar, font);
}

void UScheme::drawProgressBar(UDrawPort& port, const URect& rect, float fraction, bool busy, const char16_t* title,
                              const UBrush& bar, const UFont& font)
{
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    int32_t w = r - l;
    // This has to come before the other tests: comparisons with a NaN are false, so it would pass
    // both the negative check and std::min and reach the conversions to int.
    if (std::isnan(fraction))
        fraction = 0.0f;
    if (fraction < 0.0f) {
        port.setBrush(getBrush(kWindowBack));
        port.fillRect(rect);
        return;
    }
    float f = std::min(fraction, 1.0f);
    port.setBrush(getBrush(kDataFieldBack));
    port.fillRect(rect);
    if (busy) {
        // The block starts wholly left of rect and ends wholly right of it. With l 10 and w 200, q
        // is 50: f 0 gives x -40 and an empty block, f 0.5 gives 85 to 135, and f 1 gives x 210,
        // empty again. Below a width of 4, q is 0 and no block appears.
        int32_t q = w / 4;
        int32_t x = int32_t(float(w + q) * f + float(l - q));
        URect block(std::max(x, l), t, std::min(x + q, r), b);
        if (!block.isEmpty()) {
            port.setBrush(bar);
            port.fillRect(block);
        }
    } else {
        // The filled width is truncated: 200 pixels at 0.333 give 66. While it is still 0 no bar
        // is drawn.
        int32_t e = std::clamp(l + int32_t(float(w) * f), l, r);
        if (e > l) {
            port.setBrush(bar);
            port.fillRect(URect(l, t, e, b));
        }
    }
    if (title) {
        port.setFont(font);
        port.drawString(title, rect, 0, 0);
    }
}

void UScheme::drawTriangleMarker(UDrawPort& port, const UPoint& point, bool down)
{
    Lines lines(port);
    // The mark is placed 5 pixels right of and below the point. Each slanted side is two lines
    // next to each other, and the flat side is drawn last, over their ends.
    int32_t x = point.x + 5, y = point.y + 5;
    if (down) {
        port.setPen(getPen(kFrameBottom));
        lines.line(x, y, x + 4, y + 7);
        lines.line(x, y + 1, x + 3, y + 6);
        port.setPen(getPen(kFrameTop));
        lines.line(x + 7, y, x + 4, y + 6);
        lines.line(x + 8, y - 1, x + 5, y + 5);
        port.setPen(getPen(kFrameBottom));
        lines.line(x, y, x + 7, y);
    } else {
        port.setPen(getPen(kFrameBottom));
        lines.line(x, y + 6, x + 4, y - 1);
        lines.line(x, y + 5, x + 3, y);
        port.setPen(getPen(kFrameTop));
        lines.line(x + 7, y + 6, x + 4, y);
        lines.line(x + 8, y + 7, x + 5, y + 1);
        lines.line(x, y + 6, x + 7, y + 6);
    }
}

void UScheme::drawCross(UDrawPort& port, const URect& rect, const UColor& color)
{
    Lines lines(port);
    UPen pen(color);
    pen.width = 2;
    pen.antialias = true;
    port.setPen(pen);
    // Clearing the lowest bit makes the side even, so its half is a whole number of pixels. A
    // rectangle of 13 by 16 gives a side of 12, moved down by 2 to centre it.
    int32_t side = std::min(rect.getWidth(), rect.getHeight()) & ~1;
    int32_t l = rect.left + (rect.getWidth() - side) / 2;
    int32_t t = rect.top + (rect.getHeight() - side) / 2;
    lines.line(l, t, l + side, t + side);
    lines.line(l, t + side, l + side, t);
}

void UScheme::drawCheckBox(UDrawPort& port, const URect& rect, int32_t state, const UColor& frame,
                           const UColor& fill, const UColor& mark, int32_t size)
{
    // The box is centred in rect by its size alone, so one larger than rect overhangs it.
    int32_t l = rect.left + (rect.getWidth() - size) / 2;
    int32_t t = rect.top + (rect.getHeight() - size) / 2;
    URect box(l, t, l + size, t + size);
    port.setBrush(UBrush(fill));
    port.fillRect(box);
    port.setPen(UPen(frame));
    port.frameRect(box);
    URect inner(box);
    inner.insetUniform(3);
    if (state == 1) {
        drawCross(port, inner, mark);
    } else if (state == 2) {
        // A copy, so the caller's mark colour stays as it was.
        UColor light(mark);
        int32_t h = 0, s = 0, lightness = 0;
        light.getHSL(h, s, lightness);
        // Lightness grows by half and stops at 255: 100 becomes 150 and 200 becomes 255. Zero
        // needs its own value, because multiplying would leave black as it is.
        lightness = lightness == 0 ? 127 : std::min(lightness * 3 / 2, 255);
        light.setHSL(h, s, lightness);
        drawCross(port, inner, light);
    }
}

void UScheme::drawCheckMark(UDrawPort& port, const URect& rect, const UColor& color)
{
    Lines lines(port);
    port.setPen(UPen(color));
    int32_t cx = rect.left + (rect.getWidth() - 7) / 2;
    int32_t cy = rect.top + (rect.getHeight() - 7) / 2;
    // Three copies of the same stroke, each one pixel lower, make the mark three pixels thick.
    // Each goes two pixels down to the right, then five up, so together they fill exactly the 7 by
    // 7 square centred above.
    for (int32_t k = 0; k < 3; ++k) {
        lines.line(cx, cy + 2 + k, cx + 2, cy + 4 + k);
        lines.lineTo(cx + 7, cy - 1 + k);
    }
}

void UScheme::drawExpandBox(UDrawPort& port, const URect& rect, bool expanded, const UColor& frame,
                            const UColor& fill, const UColor& sign)
{
    Lines lines(port);
    port.setBrush(UBrush(fill));
    port.fillRect(rect);
    port.setPen(UPen(frame));
    port.frameRect(rect);
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // Half the width serves for both directions, so the sign is centred only when rect is square.
    int32_t half = (r - l) / 2;
    port.setPen(UPen(sign));
    lines.line(l + 2, t + half, r - 3, t + half);
    // The horizontal stroke alone is the minus of an open entry; the vertical one turns it into a
    // plus for a closed one.
    if (!expanded)
        lines.line(l + half, t + 2, l + half, b - 3);
}

void UScheme::drawArrow(UDrawPort& port, const URect& rect, int32_t direction)
{
    Lines lines(port);
    // Keeps the table index in range; another direction draws nothing.
    if (direction < kArrowLeft || direction > kArrowDown)
        return;
    // For a rectangle from 0 to 20 both ways the centre is (9, 10). The down arrow then covers x 7
    // to 11 in row 9, 8 to 10 in row 10 and 9 in row 11.
    int32_t cx = rect.left + (rect.right - rect.left) / 2 - 1;
    int32_t cy = rect.top + (rect.bottom - rect.top) / 2;
    for (const auto& s : arrowSegments(direction).offsets)
        lines.line(cx + s[0], cy + s[1], cx + s[2], cy + s[3]);
}

} // namespace vorn
