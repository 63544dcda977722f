// The colour cell, the standard-colour cell array and the skin's control class "colorcell".
#include "gui/controls/ucolorcell.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ucolorvalue.h"
#include "gui/view/uframe.h"

#include <new>
#include <optional>

namespace vorn {

namespace {

// Builds colour cells from skin elements or from code and draws them as nested layers, each step
// shrinking the rectangle left for the next. The colour lives in the bound value, not in the cell,
// so drawing reads it from there and a click reports to that value's controller instead of
// changing it. The array lays out one framed cell per standard colour and turns a click position
// into an index, written as one edit of its own value. The fill of the selection margin is a
// single setting shared by all cells.
FUnknown* createColorCell() { return static_cast<CmObject*>(new UColorCell); }
FUnknown* createColorCellArray() { return static_cast<CmObject*>(new UColorCellArray); }

constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 1;
constexpr int32_t kLightBevel = 5;
constexpr int32_t kGround = 6;
constexpr int32_t kDarkBevel = 9;
constexpr int32_t kDarkestBevel = 11;
constexpr int32_t kFirstRowCells = 16;
constexpr int32_t kCellInset = 5;

// A function-local static is built on first use, so it is ready however early a caller sets it.
// While it is empty, drawContent falls back to the scheme's brush.
std::optional<UColor>& selectionColour()
{
    static std::optional<UColor> colour;
    return colour;
}

// The returned pointer owns the new value's first reference. Callers that pass on get() from a
// temporary rely on the control taking a reference before the full expression ends.
IPtr<UColorValue> makeColorValue(const UColor& colour)
{
    auto value = IPtr<UColorValue>::adopt(new UColorValue());
    value->setInt(int32_t(colour.getRGB()));
    return value;
}

// Leaves the pen colour set and the position at the end point, so bevelRing can continue the
// stroke with a bare lineTo.
void line(UDrawPort& port, int32_t standard, const UPoint& from, const UPoint& to)
{
    port.setPenColor(standard);
    port.moveTo(from);
    port.lineTo(to);
}

// One ring of the sunken bevel: dark top-left, light bottom-right.
void bevelRing(UDrawPort& port, const URect& r, int32_t dark, int32_t light)
{
    // For a 10 x 10 rectangle at the origin, dark runs (0,9) to (0,0) to (8,0) and light runs
    // (9,0) to (9,9) to (1,9). Right and bottom are exclusive edges, hence the minus ones.
    line(port, dark, UPoint(r.left, r.bottom - 1), UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right - 2, r.top));
    line(port, light, UPoint(r.right - 1, r.top), UPoint(r.right - 1, r.bottom - 1));
    port.lineTo(UPoint(r.left + 1, r.bottom - 1));
}

const StyleEntry kColorCellStyles[] = {
    {"offscreen", UColorCell::kOffscreen},
    {"border", UColorCell::kBorder},
    {"outline", UColorCell::kOutline},
    {"selection", UColorCell::kSelection},
    {"click", UColorCell::kClick},
    {"dblclick", UColorCell::kDoubleClick},
    {"clickthrough", UColorCell::kClickThrough},
    {nullptr, 0},
};

// Kept apart from the cell styles because it only selects where the colour comes from and must not
// add a bit to the control's style.
const StyleEntry kSchemeLookup[] = {{"schemelookup", 1}, {nullptr, 0}};

// "schemelookup": a new value of the current scheme's colour named by the element; otherwise the
// element's value, which must be a colour value. Null when neither is there.
UView* createColorCellView(FTagNode* element, IController* controller)
{
    auto* node = static_cast<FControlNode*>(element);
    const CmArray* kept = node->getKeptAttributes();
    const char* styleText = getControlAttribute(kept, "style");
    IPtr<UColorValue> value;
    if (parseFlags(styleText, kSchemeLookup)) {
        UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
        String name(node->getName());
        // The scheme is asked with an 8-bit name, so the string is converted first and text8() is
        // checked for null before use.
        name.toMultiByte();
        UColor colour;
        if (!scheme || !name.text8() || !scheme->getSkinColor(name.text8(), colour))
            return nullptr;
        value = makeColorValue(colour);
    } else {
        UIWizard* wizard = UIWizard::getGlobal();
        // The lookup hands over a reference: it is released on a type mismatch and adopted on a
        // match, so neither path leaks.
        UValue* found = wizard ? wizard->lookupElementValue(node, controller) : nullptr;
        if (!found)
            return nullptr;
        // The static_cast below is valid only because of this type check.
        if (!found->isTypeOf("UColorValue", true)) {
            found->release();
            return nullptr;
        }
        value = IPtr<UColorValue>::adopt(static_cast<UColorValue*>(found));
    }
    int32_t radius = 0;
    getControlAttributeInt(kept, "radius", radius);
    const uint32_t style = uint32_t(parseFlags(styleText, kColorCellStyles));
    // The cell holds its own reference to the value, so the local pointer may drop its one on
    // return. A failed allocation yields null, like the other failures here.
    return new (std::nothrow) UColorCell(URect(node->getRect()), value.get(), style, radius);
}

// The variable exists for its initialiser, which registers the class during static initialisation.
[[maybe_unused]] const bool kColorCellRegistered = registerControlClass("colorcell", &createColorCellView);

} // namespace

// ---- UColorCell

MetaClass UColorCell::metaClass("UColorCell", createColorCell, nullptr, &UControl::metaClass);

UColorCell::UColorCell() : UColorCell(URect(), UColor(), 0, 0) {}

UColorCell::UColorCell(const URect& frame, const UColor& colour, uint32_t style, int32_t radius)
    : UColorCell(frame, makeColorValue(colour).get(), style, radius)
{
}

UColorCell::UColorCell(const URect& frame, UColorValue* value, uint32_t style, int32_t radius)
    : UControl(frame, ConstString(""), value ? static_cast<UValue*>(value) : makeColorValue(UColor()).get(), style),
      radius_(radius)
{
    setWantsFocus(true);
}

// Only stores the colour; cells show it the next time they are drawn.
void UColorCell::setSelectionColor(const UColor& colour) { selectionColour() = colour; }

void UColorCell::clearSelectionColor() { selectionColour().reset(); }

void UColorCell::setColor(const UColor& colour) { value_->setInt(int32_t(colour.getRGB())); }

UColor UColorCell::getColor() const { return UColor(uint32_t(value_->getInt())); }

// The flag is visible only with the selection style, where drawContent adds a black frame around
// the margin.
void UColorCell::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    updateNow();
}

int64_t UColorCell::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return -1;
    return UControl::notify(message);
}

// Order matters, since each layer paints over the one before and then insets. A 20 x 20 cell with
// selection and border loses 1 pixel for the margin and 2 for the bevel on each side, leaving 14 x
// 14 for the colour.
bool UColorCell::drawContent(const URect&)
{
    UDrawPort port(this);
    URect r = getSizeRect();
    const bool selection = (style_ & kSelection) != 0;
    const bool border = (style_ & kBorder) != 0;
    if (selection) {
        const std::optional<UColor>& own = selectionColour();
        port.setBrush(own ? UBrush(*own) : getControlScheme(this).getBrush(UScheme::kDialogBack));
        port.fillRect(r);
        if (selected_) {
            port.setPenColor(kBlack);
            port.frameRect(r);
        }
        r.insetUniform(1);
    }
    if (border) {
        bevelRing(port, r, kDarkBevel, kWhite);
        r.insetUniform(1);
        bevelRing(port, r, kDarkestBevel, kLightBevel);
        // The grey ground is laid only under square cells; a rounded one leaves its corners as
        // they were.
        r.insetUniform(1);
    } else if (radius_ == 0) {
        port.setBrushColor(kGround);
        port.fillRect(r);
    }
    if (style_ & kOutline) {
        port.setPenColor(kBlack);
        port.frameRect(r);
        r.insetUniform(1);
    }
    // Without a bevel, one more pixel separates the colour from the margin: 20 x 20 becomes 18 x
    // 18, then 16 x 16.
    if (selection && !border)
        r.insetUniform(1);
    const UColor colour = getColor();
    port.setBrush(UBrush(colour));
    if (radius_ != 0) {
        port.setPen(UPen(colour));
        port.drawRoundRect(r, radius_);
    } else {
        port.fillRect(r);
    }
    return true;
}

bool UColorCell::mouseDown(const UPoint&)
{
    if (style_ & kClickThrough)
        return false;
    CmObject* receiver = value_->getControllerObject();
    if (!receiver)
        return true;
    // The receiver may drop the last outside reference to this cell while it handles the message.
    IPtr<UColorCell> keepSelf(this);
    const URect& size = getSizeRect();
    UPoint corner(size.left, size.bottom);
    localToScreen(corner);
    IPtr<UPoint> where = IPtr<UPoint>::adopt(new UPoint(corner));
    FMessage message("ColorCell Selected");
    message.setObject("ColorCell", this, false);
    message.setObject("where", where.get(), false);
    // The key is present only with this style; without it a receiver finds no entry, not a 0.
    if (style_ & kDoubleClick) {
        UController* controller = UController::instance();
        message.setInt("Dbl Click", controller && controller->isDoubleClick() ? 1 : 0);
    }
    receiver->notify(&message);
    return true;
}

// ---- UColorCellArray

MetaClass UColorCellArray::metaClass("UColorCellArray", createColorCellArray, nullptr, &UControl::metaClass);

// Integer division drops the remainder: a width of 330 gives a pitch of 660 / 33 = 20 and cells 15
// wide inside their frames. The cell rectangle starts at 0,0 because it is relative to its holder.
UColorCellArray::UColorCellArray(const URect& frame, UValue* value) : UControl(frame, ConstString(""), value, 0)
{
    const URect& size = getSizeRect();
    pitch_ = 2 * size.getWidth() / UColor::kStandardCount;
    const int32_t rowHeight = (frame.bottom - frame.top) / 2;
    URect cellFrame(size.left, size.top, size.left + pitch_, size.top + rowHeight);
    const URect cellRect(0, 0, pitch_ - kCellInset, rowHeight - kCellInset);
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        auto* holder = new UFrame(cellFrame, UFrame::kGroupFrameStyle, ConstString(""));
        holder->addView(new UColorCell(cellRect, UColor(i), 0, 0));
        addView(holder);
        cellFrame.left += pitch_;
        cellFrame.right += pitch_;
        // After cell 15 the frame returns to the left edge one row lower, replacing the step to
        // the right just made.
        if (i == kFirstRowCells - 1)
            cellFrame = URect(0, cellFrame.top + rowHeight, pitch_, cellFrame.bottom + rowHeight);
    }
}

bool UColorCellArray::mouseDown(const UPoint& point)
{
    // Too narrow for a cell (pitch 0): no cell is under any point.
    if (pitch_ <= 0)
        return true;
    // A point exactly at half the height still counts as the upper row.
    const int32_t row = point.y > getHeight() / 2 ? 1 : 0;
    // The first row holds 16 cells, the second the other 17: a click beside a row's last cell
    // lies on no cell, and must not count on into the next row.
    const int32_t column = point.x / pitch_;
    const int32_t cells = row == 0 ? kFirstRowCells : UColor::kStandardCount - kFirstRowCells;
    // The negative test is needed because division truncates towards zero: -5 / 20 is column 0.
    // With pitch 20, x = 325 in the upper row gives column 16 and is ignored, while x = 45 in the
    // lower row gives 16 + 2 = 18.
    if (point.x < 0 || column >= cells)
        return true;
    IPtr<UColorCellArray> keepSelf(this);
    // The click edits the value it began on, also when its edit binds another to the array.
    const IPtr<UValue> edited(value_);
    edited->beginEdit();
    edited->setInt(kFirstRowCells * row + column, true);
    edited->endEdit(true);
    return true;
}

} // namespace vorn
