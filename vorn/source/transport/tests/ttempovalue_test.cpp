// Tests of the tempo and signature values: range, default and the signature's constraints.
#include "transport/ttempovalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The default lies inside the range, and an entry above the maximum is limited instead of refused:
// 500 becomes 300. Resetting afterwards proves that limiting did not disturb the stored default.
TEST(TTempoValue, RangeDefaultAndStep)
{
    IPtr<TTempoValue> tempo = IPtr<TTempoValue>::adopt(new TTempoValue());
    EXPECT_EQ(tempo->getFloat(), 120.0f);
    EXPECT_EQ(tempo->getMinFloat(), 1.0f);
    EXPECT_EQ(tempo->getMaxFloat(), 300.0f);
    EXPECT_EQ(tempo->getPrecision(), 3);
    EXPECT_EQ(tempo->getStep(), 1.0f);
    EXPECT_TRUE(tempo->isStepByUnit());
    tempo->setFloat(500.0f);
    EXPECT_EQ(tempo->getFloat(), 300.0f);
    EXPECT_TRUE(tempo->resetToDefault());
    EXPECT_EQ(tempo->getFloat(), 120.0f);
}

TEST(TSignatureValue, DenominatorsArePowersOfTwoNearTheEntry)
{
    struct Case
    {
        int32_t current;
        int32_t entered;
        int32_t expected;
    };
    // The current denominator decides the direction when an entry lies between two powers of two:
    // 5 entered over 4 goes up to 8, but 5 entered over 8 goes down to 4. Entries below 2,
    // negative ones included, end at 2, and 100 ends at 64. An exact power such as 16 is taken as
    // it is.
    const Case cases[] = {{4, 5, 8}, {4, 3, 2}, {8, 5, 4}, {4, 1, 2}, {4, -3, 2}, {4, 100, 64}, {4, 16, 16}, {16, 12, 8},
                          {8, 12, 16}};
    for (const Case& c : cases) {
        IPtr<TSignatureValue> signature = IPtr<TSignatureValue>::adopt(new TSignatureValue());
        // The current value has to be in place before the entry, since the result depends on both.
        signature->setRational(3, c.current);
        ASSERT_EQ(signature->getDenominator(), c.current);
        signature->setDenominator(c.entered);
        EXPECT_EQ(signature->getDenominator(), c.expected) << c.current << " " << c.entered;
    }
}

TEST(TSignatureValue, NumeratorsStayBetweenOneAndSixtyFour)
{
    IPtr<TSignatureValue> signature = IPtr<TSignatureValue>::adopt(new TSignatureValue());
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
    signature->setNumerator(0);
    EXPECT_EQ(signature->getNumerator(), 1);
    signature->setNumerator(99);
    EXPECT_EQ(signature->getNumerator(), 64);
    // Both parts leave their defaults here, so the reset has to restore both.
    signature->setRational(7, 8);
    EXPECT_TRUE(signature->resetToDefault());
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
}

} // namespace
} // namespace vorn
