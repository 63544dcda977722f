// Tests of the rational value box: the fraction shown in its up/down boxes, stepping the
// numerator and denominator by clicks, and text reaching the fraction.
#include "gui/controls/urationalvaluebox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/values/urationalvalue.h"

#include <gtest/gtest.h>


namespace vorn {
namespace {

using controltest::ControlTest;

class RationalBoxTest : public ControlTest
{
protected:
    // The box bound to the fraction itself, or to a proxy that stands for it.
    URationalValueBox* place(int32_t numerator, int32_t denominator, bool throughProxy = false)
    {
        fraction_ = IPtr<URationalValue>::adopt(new URationalValue(numerator, denominator));
        fraction_->setImmediate(true);
        UValue* bound = fraction_;
        if (throughProxy) {
            proxy_ = IPtr<UValueProxy>::adopt(new UValueProxy(fraction_));
            bound = proxy_;
        }
        auto* box = new URationalValueBox(URect(20, 20, 100, 40), 0, ConstString(""), bound);
        show(box);
        return box;
    }
    IPtr<URationalValue> fraction_;
    IPtr<UValueProxy> proxy_;
};

// A box a skin sizes up to the ends of the coordinate range keeps its parts' edges there.
TEST(URationalValueBox, ABoxAsLargeAsTheCoordinateRangeHoldsItsPartsAtItsEnds)
{
    auto fraction = IPtr<URationalValue>::adopt(new URationalValue(3, 4));
    auto box = IPtr<URationalValueBox>::adopt(
        new URationalValueBox(URect(0, 0, INT32_MAX, INT32_MAX), 0, ConstString(""), fraction));
    EXPECT_EQ(box->getEdit()->getFrameRect(), URect(9, 0, INT32_MAX - 9, INT32_MAX));
    EXPECT_EQ(box->getNumeratorBox()->getFrameRect(), URect(0, 0, 10, INT32_MAX));
    EXPECT_EQ(box->getDenominatorBox()->getFrameRect(), URect(INT32_MAX - 9, 0, INT32_MAX, INT32_MAX));
}

// With a border the box's client area lies inside it: the parts are laid out over that area, so
// that the denominator's arrows and the edit's lower edge are not cut off by the border.
TEST_F(RationalBoxTest, ABorderedBoxLaysItsPartsOutInsideTheBorder)
{
    fraction_ = IPtr<URationalValue>::adopt(new URationalValue(3, 4));
    for (uint32_t look : {0u, uint32_t(UTextDisplay::kLed)}) {
        SCOPED_TRACE(look);
        auto* box = new URationalValueBox(URect(20, 20, 80, 40), UTextDisplay::kBorder | look, ConstString(""), fraction_);
        show(box);
        const int32_t w = box->getWidth();
        const int32_t h = box->getHeight();
        ASSERT_LT(w, 60) << "the border takes room";
        const int32_t side = look ? 7 : 9;
        EXPECT_EQ(box->getEdit()->getFrameRect(), URect(side, 0, w - side, h));
        EXPECT_EQ(box->getNumeratorBox()->getFrameRect(), look ? URect(0, 0, 7, h) : URect(0, 0, 10, h + 1));
        EXPECT_EQ(box->getDenominatorBox()->getFrameRect(), look ? URect(w - 7, 0, w, h) : URect(w - 9, 0, w + 1, h + 1));
        window_->removeView(box);
        box->release();
    }
}

// Bound to the fraction or through a proxy, the boxes show the fraction and step it.
TEST_F(RationalBoxTest, BoxesShowTheFractionAndStepIt)
{
    for (bool throughProxy : {false, true}) {
        SCOPED_TRACE(throughProxy ? "through a proxy" : "the fraction itself");
        URationalValueBox* box = place(3, 4, throughProxy);
        EXPECT_EQ(box->getNumeratorBox()->getValue()->getInt(), 3);
        EXPECT_EQ(box->getDenominatorBox()->getValue()->getInt(), 4);
        EXPECT_EQ(box->getEdit()->getFrameRect(), URect(9, 0, 71, 20));
        press(box->getNumeratorBox(), UPoint(5, 3));
        EXPECT_EQ(fraction_->getNumerator(), 4);
        EXPECT_EQ(fraction_->getDenominator(), 4);
        press(box->getDenominatorBox(), UPoint(5, 17));
        EXPECT_EQ(fraction_->getNumerator(), 4);
        EXPECT_EQ(fraction_->getDenominator(), 3);
        fraction_->setRational(5, 8);
        EXPECT_EQ(box->getNumeratorBox()->getValue()->getInt(), 5);
        EXPECT_EQ(box->getDenominatorBox()->getValue()->getInt(), 8);
        box->getEdit()->commitText(ConstString("7/16"));
        EXPECT_EQ(fraction_->getNumerator(), 7);
        EXPECT_EQ(box->getDenominatorBox()->getValue()->getInt(), 16);
        window_->removeView(box);
        box->release();
    }
}

} // namespace
} // namespace vorn
