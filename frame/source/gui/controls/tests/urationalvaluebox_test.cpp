// Tests of the rational value box: the fraction shown in its up/down boxes, stepping the
// numerator and denominator by clicks, and text reaching the fraction.
#include "gui/controls/urationalvaluebox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/values/urationalvalue.h"

#include <gtest/gtest.h>


namespace vorn {
namespace {

using controltest::ControlTest;

class RationalBoxTest : public ControlTest
{
protected:
    URationalValueBox* place(int32_t numerator, int32_t denominator)
    {
        fraction_ = IPtr<URationalValue>::adopt(new URationalValue(numerator, denominator));
        fraction_->setImmediate(true);
        auto* box = new URationalValueBox(URect(20, 20, 100, 40), 0, ConstString(""), fraction_);
        show(box);
        return box;
    }
    IPtr<URationalValue> fraction_;
};

TEST_F(RationalBoxTest, BoxesShowTheFractionAndStepIt)
{
    URationalValueBox* box = place(3, 4);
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
}

// Bound through a proxy, the box shows and steps the fraction behind it.
TEST_F(RationalBoxTest, BoxesShowAndStepAFractionBehindAProxy)
{
    fraction_ = IPtr<URationalValue>::adopt(new URationalValue(3, 4));
    fraction_->setImmediate(true);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(fraction_));
    auto* box = new URationalValueBox(URect(20, 20, 100, 40), 0, ConstString(""), proxy);
    show(box);
    EXPECT_EQ(box->getNumeratorBox()->getValue()->getInt(), 3);
    EXPECT_EQ(box->getDenominatorBox()->getValue()->getInt(), 4);
    press(box->getNumeratorBox(), UPoint(5, 3));
    EXPECT_EQ(fraction_->getNumerator(), 4);
    EXPECT_EQ(fraction_->getDenominator(), 4);
    fraction_->setRational(5, 8);
    EXPECT_EQ(box->getNumeratorBox()->getValue()->getInt(), 5);
    EXPECT_EQ(box->getDenominatorBox()->getValue()->getInt(), 8);
}

} // namespace
} // namespace vorn
