// URelationSliderView: its frame, labels, share displays and slider, and keeping the share.
#include "gui/controls/urelationsliderview.h"

#include "base/classfactory.h"
#include "collect/utranslatedstring.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextdisplay.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uframe.h"

#include <cmath>

namespace vorn {

namespace {

constexpr UTranslatedString kRelation("Relation");
constexpr int32_t kFrameStyle = 3;
constexpr int32_t kPercent = 100;

// A label: a transparent, untitled display of its own text.
UTextDisplay* makeLabel(const URect& frame, const char16_t* text)
{
    auto* value = new UStringValue(text);
    auto* label =
        new UTextDisplay(frame, UTextDisplay::kTransparent | UTextDisplay::kNoTitle, value, ConstString(""), -1);
    value->release();
    return label;
}

UTextDisplay* makeShareDisplay(const URect& frame, int32_t percent)
{
    auto* value = new UIntValue(0, kPercent);
    value->setInt(percent);
    auto* display = new UTextDisplay(frame, 0, value, ConstString(""), -1);
    value->release();
    return display;
}

// The left share in whole percent, to the nearest: truncating lost a percent of shares such as
// 0.9 that this view writes itself. A share outside 0 to 1 (or not a number) takes the nearer end.
int32_t percentOf(double share)
{
    if (!(share > 0.0))
        return 0;
    if (share >= 1.0)
        return kPercent;
    return int32_t(std::lround(share * kPercent));
}

} // namespace

MetaClass URelationSliderView::metaClass("URelationSliderView", nullptr, nullptr, &UView::metaClass);

URelationSliderView::URelationSliderView(const UPoint& position, double* share, const char16_t* leftLabel,
                                         const char16_t* rightLabel, const char16_t* middleLabel)
    : UView(URect(position.x, position.y, position.x + 220, position.y + 65), ConstString("")), share_(share)
{
    addView(new UFrame(URect(0, 0, 220, 65), kFrameStyle, ConstString("")));
    if (leftLabel)
        addView(makeLabel(URect(10, 5, 60, 20), leftLabel));
    // The right share is the rest, so that the two add up to 100 as the slider keeps them.
    const int32_t left = percentOf(*share_);
    leftDisplay_ = makeShareDisplay(URect(10, 30, 40, 50), left);
    addView(leftDisplay_);
    if (rightLabel)
        addView(makeLabel(URect(180, 5, 230, 20), rightLabel));
    rightDisplay_ = makeShareDisplay(URect(180, 30, 210, 50), kPercent - left);
    addView(rightDisplay_);
    addView(makeLabel(URect(60, 5, 160, 20), middleLabel ? middleLabel : kRelation.text()));
    auto* value = new UIntValue(0, kPercent);
    value->setInt(kPercent - left);
    value->setController(this, kSliderTag, false);
    slider_ = new USlider(URect(60, 30, 160, 50), USlider::kHorizontal | USlider::kBorder, value);
    value->release();
    addView(slider_);
}

URelationSliderView::~URelationSliderView() { slider_->getValue()->setController(nullptr, 0, false); }

void URelationSliderView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue") || static_cast<UValue*>(changedObject)->getTag() != kSliderTag) {
        UView::onChanged(changedObject, message);
        return;
    }
    const int32_t right = static_cast<UValue*>(changedObject)->getInt();
    *share_ = double(kPercent - right) / 100.0;
    leftDisplay_->getValue()->setInt(kPercent - right);
    rightDisplay_->getValue()->setInt(right);
    changed(kMsgChanged);
}

} // namespace vorn
