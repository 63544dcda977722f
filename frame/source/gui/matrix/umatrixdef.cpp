// UMatrixDef: the helpers a definition offers its subclasses (text measuring, client colours,
// value editors over a cell).
#include "gui/matrix/umatrixdef.h"

#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrol.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uscrollview.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/matrix/uscale.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr int32_t kMarkReach = 10;
constexpr int32_t kMarkHalfBand = 2;
constexpr int32_t kScrollStep = 10;
// Caps the row that trackRowMove can answer, however many rows the view has.
constexpr int32_t kHighestTarget = 127;

// The insertion mark of a row move: a framed band across the client around a height, drawn
// straight onto the client and taken away by repainting what it covered.
class RowMoveMark
{
public:
    // The pointer is kept without a reference and destruction repaints nothing, so hide() must be
    // called before the mark goes out of scope.
    explicit RowMoveMark(UView* client) : client_(client) {}

    void moveTo(int32_t y)
    {
        if (shown_ && y == y_)
            return;
        // hide() has to come first: show() returns at once while the mark is shown, and band_
        // still holds the old place that needs repainting.
        hide();
        y_ = y;
        show();
    }
    void show()
    {
        if (shown_)
            return;
        shown_ = true;
        // The band in the middle of the feedback rectangle (0, y - 10, width, y + 10).
        const URect feedback(0, y_ - kMarkReach, client_->getWidth(), y_ + kMarkReach);
        const int32_t middle = (feedback.top + feedback.bottom) / 2;
        // The reach cancels out in the middle: y 40 gives 30..50, middle 40 and a band from 38 to
        // 42. Going one pixel past the client on both sides puts the frame's vertical edges
        // outside it, which leaves two horizontal lines with a fill between them.
        band_ = URect(feedback.left - 1, middle - kMarkHalfBand, feedback.right + 1, middle + kMarkHalfBand);
        UDrawPort port(client_);
        port.frameRect(band_);
        URect inner = band_;
        inner.inset(1, 1);
        port.fillRect(inner);
    }
    void hide()
    {
        if (!shown_)
            return;
        shown_ = false;
        client_->updateRect(band_);
    }

private:
    UView* client_;
    int32_t y_ = 0;
    bool shown_ = false;
    URect band_;
};

} // namespace

int32_t UMatrixDef::measureText(const ConstString& text, bool bold)
{
    if (!view_ || text.length() == 0)
        return 0;
    UScheme* scheme = view_->getScheme();
    if (!scheme)
        return 0;
    UFont font(scheme->getFont(UScheme::kListFont));
    if (bold)
        font.addFlags(UFont::kBold);
    return getStringWidthWithFont(font, text.text16());
}

void UMatrixDef::setColumnColor(int32_t slot, const char* name)
{
    if (!view_ || !view_->getMatrixClient() || !name)
        return;
    UScheme* scheme = view_->getScheme();
    UColor color;
    if (scheme && scheme->getColor(name, color))
        view_->getMatrixClient()->setColor(slot, color);
}

void UMatrixDef::setClientColor(int32_t slot, const UColor& color)
{
    if (view_ && view_->getMatrixClient())
        view_->getMatrixClient()->setColor(slot, color);
}

UColor UMatrixDef::getClientColor(int32_t slot) const
{
    if (view_ && view_->getMatrixClient())
        return view_->getMatrixClient()->getColor(slot);
    return UColor();
}

UValue* UMatrixDef::editCellValue(UValue* value, int32_t tag, int32_t initial, const URect& rect, UView* editView)
{
    if (!value)
        return nullptr;
    if (!view_ || !view_->getMatrixClient() || !editView || !editView->isTypeOf("UControl", true)) {
        // Both references are given up on this path too, so the caller must not release the edit
        // view or the value again.
        if (editView)
            editView->release();
        value->release();
        return nullptr;
    }
    value->setController(this, tag, false);
    value->setInt(initial);
    auto* control = static_cast<UControl*>(editView);
    control->setValue(value);
    control->setFrame(rect, false);
    view_->getMatrixClient()->setEditControl(control, true, true);
    // The control keeps the value alive while it edits it.
    value->release();
    return value;
}

bool UMatrixDef::trackRowMove(const URect& rect, int32_t start, int32_t& target)
{
    // Set before the checks, so that a false answer from them leaves the caller with the start
    // row.
    target = start;
    UMatrixClient* client = view_ ? view_->getMatrixClient() : nullptr;
    UController* controller = UController::instance();
    UPoint press;
    if (!client || !controller || !client->getMousePosition(press))
        return false;
    const int32_t count = view_->getRowCount();
    const int32_t rowHeight = view_->getRowScale()->getDefaultStepSize();
    auto rowTop = [&](int32_t row) {
        int32_t top = 0;
        view_->getRowScale()->getStepPosition(row, top);
        return top;
    };
    RowMoveMark mark(client);
    mark.moveTo(press.y);
    IPtr<UScroller> scroller = IPtr<UScroller>::adopt(new UScroller(kScrollStep));
    bool escaped = false;
    // A false yieldStep() ends the tracking like a released button, and the last target counts.
    // Escape is tested before the buttons, so it wins when both happen in the same step.
    while (controller->yieldStep()) {
        if (controller->isEscapePressed()) {
            escaped = true;
            break;
        }
        if (client->getMouseButtons() == 0)
            break;
        if (scroller->track(client)) {
            // The mark sits on the client's own pixels, so it is taken away before they scroll and
            // drawn again afterwards at the same height.
            mark.hide();
            scroller->scroll();
            mark.show();
        }
        UPoint mouse;
        if (!client->getMousePosition(mouse))
            continue;
        mouse.x = press.x;
        // Integer division finds the row: y 100 over rows 18 high is row 5. A pointer above the
        // client gives a negative y and ends at row 0.
        if (rowHeight > 0)
            target = std::clamp(mouse.y / rowHeight, 0, kHighestTarget);
        // With 4 rows a target of 5 becomes 3. The inner max keeps the upper bound at 0 for an
        // empty list, because std::clamp needs its bounds in order.
        target = std::clamp(target, 0, std::max(count - 1, 0));
        int32_t y = mouse.y;
        // The mark snaps to the edge the row would pass: the target's top when moving up, its
        // bottom when moving down. With rows 20 high from 0 and a press at 50, a mouse at 95 gives
        // target 4 and a mark at 100, while a mouse at 15 gives target 0 and a mark at 0.
        if (mouse.y < press.y)
            y = rowTop(target);
        else if (mouse.y > press.y)
            y = rowTop(target + 1);
        mark.moveTo(y);
    }
    mark.hide();
    return !escaped && target != start;
}

} // namespace vorn
