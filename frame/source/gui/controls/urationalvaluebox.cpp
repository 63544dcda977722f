// URationalValueBox: its three children, and the fraction kept in step with the up/down boxes.
#include "gui/controls/urationalvaluebox.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/urationalvalue.h"

namespace vorn {

namespace {

// Builds a fraction field from a text edit bound to the value itself and two up/down boxes bound
// to private step values. A step reaches onChanged, which writes it into the fraction; a change of
// the fraction comes back through the same method and refreshes both boxes. The value may be a
// proxy, so the fraction is looked up at each use. The step values point back to the box as their
// controller, which the destructor has to undo.
UValue* retainedOrNewRational(UValue* value)
{
    if (!value)
        return new URationalValue();
    value->addRef();
    return value;
}

// The caller owns the returned reference and releases it once an up/down box has taken the value.
UValue* newStepValue(URationalValueBox* box, int32_t tag)
{
    auto* value = new UIntValue(0, URationalValueBox::kStepMaximum);
    value->setStepped(true);
    value->setImmediate(true);
    value->setController(box, tag, false);
    return value;
}

// The fraction the value is, or stands for as a proxy; null for other values.
URationalValue* fractionOf(UValue* value)
{
    // A proxy is followed to its final target, and the type is checked before the cast because
    // that target may be missing or no fraction.
    UValue* behind =
        value && value->isTypeOf("UValueProxy") ? static_cast<UValueProxy*>(value)->getFinalTarget() : value;
    return behind && behind->isTypeOf("URationalValue") ? static_cast<URationalValue*>(behind) : nullptr;
}

} // namespace

MetaClass URationalValueBox::metaClass("URationalValueBox", nullptr, nullptr, &UTextDisplay::metaClass);

URationalValueBox::URationalValueBox(const URect& frame, uint32_t style, const ConstString& title, UValue* value)
    : UTextDisplay(frame, style, retainedOrNewRational(value), title, -1)
{
    // Gives up the reference from retainedOrNewRational; the base class holds its own.
    value_->release();
    const bool led = hasStyle(kLed);
    // The parts fill the client area, inside a border; their edges are held at the ends of
    // int32: a skin may size the box up to them.
    const int64_t w = getSizeRect().getWidth();
    const int32_t h = getSizeRect().getHeight();
    const int32_t below = saturatedCoordinate(int64_t(h) + 1);
    // With kLed the parts meet exactly: at width 100 the edit spans 7 to 93 between boxes of 7.
    // Otherwise the boxes are 10 wide: the left one covers a column of the edit, and the right
    // one, 91 to 101, reaches one pixel past the edge, as both do at the bottom.
    const int32_t side = led ? 7 : 9;
    // Bound to value_ directly, so typed text changes the fraction without passing through the
    // step values.
    edit_ = new UTextEdit(URect(side, 0, saturatedCoordinate(w - side), h), style & ~uint32_t(kBorder), value_,
                          ConstString(""), -1);
    edit_->setAlignment(0);
    edit_->setAttachment(uint16_t(kAttachAll));
    addView(edit_);
    const uint32_t boxStyle = UUpDownBox::kUpDown | (led ? UUpDownBox::kLed : 0);
    UValue* top = newStepValue(this, kNumeratorTag);
    numerator_ = new UUpDownBox(led ? URect(0, 0, 7, h) : URect(0, 0, 10, below), boxStyle, top, ConstString(""));
    top->release();
    numerator_->setAttachment(uint16_t(kAttachLeft));
    addView(numerator_);
    UValue* bottom = newStepValue(this, kDenominatorTag);
    denominator_ = new UUpDownBox(led ? URect(saturatedCoordinate(w - 7), 0, int32_t(w), h)
                                      : URect(saturatedCoordinate(w - 9), 0, saturatedCoordinate(w + 1), below),
                                  boxStyle, bottom, ConstString(""));
    bottom->release();
    denominator_->setAttachment(uint16_t(kAttachRight));
    addView(denominator_);
    const UColor back = getFieldBrush().getColor();
    numerator_->setBackgroundBrushColor(back);
    denominator_->setBackgroundBrushColor(back);
    // Comes last because showFraction uses both boxes.
    showFraction();
}

URationalValueBox::~URationalValueBox()
{
    // A step value held elsewhere could outlive this box and would then report to a destroyed
    // controller. The children still exist here, since the base destructor runs later.
    numerator_->getValue()->setController(nullptr, 0, false);
    denominator_->getValue()->setController(nullptr, 0, false);
}

void URationalValueBox::showFraction()
{
    URationalValue* fraction = fractionOf(value_);
    if (!fraction)
        return;
    numerator_->getValue()->setInt(fraction->getNumerator());
    denominator_->getValue()->setInt(fraction->getDenominator());
}

void URationalValueBox::onChanged(CmObject* changedObject, int32_t message)
{
    // Only the change message is taken over; the value's other messages go on to the base class.
    if (changedObject && changedObject == value_ && message == kMsgChanged) {
        setEnabled(value_->isEnabled());
        showFraction();
        return;
    }
    const bool stepValue = changedObject && (changedObject == numerator_->getValue() || changedObject == denominator_->getValue());
    if (stepValue && fractionOf(value_)) {
        // Retained across the call, whose notifications may rebind a proxy. The part that was not
        // stepped is read from the fraction, not from its box, whose range ends at 10000: stepping
        // 3/20000 up gives 4/20000.
        IPtr<URationalValue> fraction(fractionOf(value_));
        const int32_t stepped = static_cast<UValue*>(changedObject)->getInt();
        if (changedObject == numerator_->getValue())
            fraction->setRationalAndEdit(stepped, fraction->getDenominator());
        else
            fraction->setRationalAndEdit(fraction->getNumerator(), stepped);
        return;
    }
    UTextDisplay::onChanged(changedObject, message);
}

void URationalValueBox::setTextFont(const UFont& font)
{
    UTextDisplay::setTextFont(font);
    edit_->setTextFont(font);
}

void URationalValueBox::setAlignment(uint8_t alignment) { edit_->setAlignment(alignment); }

void URationalValueBox::setBackgroundBrush(const UBrush& brush)
{
    edit_->setBackgroundBrush(brush);
    numerator_->setBackgroundBrushColor(brush.getColor());
    denominator_->setBackgroundBrushColor(brush.getColor());
}

void URationalValueBox::setStyle(uint32_t style)
{
    UTextDisplay::setStyle(style);
    if (edit_)
        edit_->setStyle(style & ~uint32_t(kBorder));
}

} // namespace vorn
