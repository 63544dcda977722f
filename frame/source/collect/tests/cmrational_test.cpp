// Tests of CmRational: reduction, exact arithmetic, comparison, the interface and the class records.
#include "collect/cmrational.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// The two ends of the signed 64-bit range. Arithmetic on them leaves the type at once, and kMin
// has no positive counterpart in int64_t, so its absolute value needs an unsigned type.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

::testing::AssertionResult isFraction(const CmRational& r, int64_t numerator, int64_t denominator)
{
    // Compares the two fields and not the value, so 2/4 does not pass for 1/2. The tests depend on
    // this to tell a reduced result from an unreduced one.
    if (r.numerator() == numerator && r.denominator() == denominator)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.numerator() << "/" << r.denominator() << " instead of " << numerator
                                         << "/" << denominator;
}

TEST(CmRational, NewRationalIsZeroOverOneAndSetValuesStayUnreduced)
{
    CmRational r;
    EXPECT_TRUE(isFraction(r, 0, 1));
    r.set(2, -4);
    // Setting or constructing does not normalise: 2/-4 is not cut to 1/-2, the sign stays below
    // the line, and a zero denominator is stored as given.
    EXPECT_TRUE(isFraction(r, 2, -4));
    EXPECT_TRUE(isFraction(CmRational(6, 0), 6, 0));
    CmRational copy(r);
    EXPECT_TRUE(isFraction(copy, 2, -4));
    copy = CmRational(7, 9);
    EXPECT_TRUE(isFraction(copy, 7, 9));
}

TEST(CmRational, ArithmeticGivesReducedResults)
{
    struct Case
    {
        char op;
        CmRational a, b;
        // The expected fields fix the signs too. 1/-2 + 1/-2 is 2/-2 over the shared denominator
        // and reduces to 1/-1; cross-multiplying would give -4/4 and so -1/1. Dividing 1/2 by 0/1
        // gives (1*1)/(2*0), expected as 1/0.
        int64_t numerator, denominator;
    } cases[] = {
        {'+', {1, 2}, {1, 3}, 5, 6},   {'+', {1, 4}, {1, 4}, 1, 2},  {'-', {1, 2}, {1, 2}, 0, 1},
        {'*', {2, 3}, {3, 4}, 1, 2},   {'/', {1, 2}, {1, 4}, 2, 1},  {'-', {1, 3}, {1, 2}, -1, 6},
        {'+', {1, -2}, {1, -2}, 1, -1}, {'/', {1, 2}, {0, 1}, 1, 0}, {'*', {-3, 4}, {2, 3}, -1, 2},
    };
    for (const Case& c : cases) {
        CmRational result;
        switch (c.op) {
        case '+':
            result = c.a.add(c.b);
            break;
        case '-':
            result = c.a.subtract(c.b);
            break;
        case '*':
            result = c.a.multiply(c.b);
            break;
        // Division is the operator left over for the default branch, so a new operator in the
        // table needs its own case above.
        default:
            result = c.a.divide(c.b);
            break;
        }
        EXPECT_TRUE(isFraction(result, c.numerator, c.denominator)) << c.op;
    }
}

TEST(CmRational, ProductsBeyondSixtyFourBitsStayExactOrGiveZeroOverZero)
{
    // The intermediate products leave 64 bits; the reduced results fit.
    const int64_t big = int64_t(1) << 40;
    EXPECT_TRUE(isFraction(CmRational(big, 3).multiply(CmRational(5, big)), 5, 3));
    // The cross product of the denominators is 2^40 * 2^41 = 2^81, yet the sum reduces to 2/2^41 +
    // 1/2^41 = 3/2^41.
    EXPECT_TRUE(isFraction(CmRational(1, big).add(CmRational(1, big * 2)), 3, big * 2));
    EXPECT_TRUE(isFraction(CmRational(kMax, 2).divide(CmRational(kMax, 4)), 2, 1));
    // The unreduced product is kMin/kMin. Its common divisor is 2^63, and dividing by it leaves
    // -1/-1 because both signs are kept.
    EXPECT_TRUE(isFraction(CmRational(kMin, 1).multiply(CmRational(1, kMin)), -1, -1));

    // Results that cannot be held in 64 bits.
    EXPECT_TRUE(isFraction(CmRational(kMax, 1).multiply(CmRational(kMax, 1)), 0, 0));
    // The sum is 2^64 - 2 over 1, and a denominator of 1 leaves nothing to cancel.
    EXPECT_TRUE(isFraction(CmRational(kMax, 1).add(CmRational(kMax, 1)), 0, 0));
    EXPECT_TRUE(isFraction(CmRational(kMin, 1).subtract(CmRational(1, 1)), 0, 0));
    // Neighbouring integers share no factor, so the common denominator is the full product kMax *
    // (kMax - 1), close to 2^126, and the numerator cancels nothing from it.
    EXPECT_TRUE(isFraction(CmRational(1, kMax).add(CmRational(1, kMax - 1)), 0, 0));
    // The 0/0 that stands for an unholdable result turns into NaN as a double, so it does not pass
    // for a real zero.
    EXPECT_TRUE(std::isnan(CmRational(kMax, 1).multiply(CmRational(kMax, 1)).toDouble()));
}

TEST(CmRational, ReduceKeepsTheSignsWhereTheyAre)
{
    struct Case
    {
        // Both fields are divided by the divisor of their absolute values. 0/5 divides by 5 and
        // gives 0/1, kMin/0 divides by 2^63 and gives -1/0, and 0/0, whose divisor is 0, has to
        // stay as it is.
        int64_t n, d, expectedN, expectedD;
    } cases[] = {
        {-2, 4, -1, 2}, {2, -4, 1, -2},       {0, 5, 0, 1},     {0, 0, 0, 0},   {7, 1, 7, 1},
        {3, 7, 3, 7},   {kMin, kMin, -1, -1}, {kMin, 0, -1, 0}, {kMin, 2, kMin / 2, 1},
    };
    for (const Case& c : cases) {
        CmRational r(c.n, c.d);
        r.reduce();
        EXPECT_TRUE(isFraction(r, c.expectedN, c.expectedD)) << c.n << "/" << c.d;
    }
}

TEST(CmRational, GcdWorksOnAbsoluteValues)
{
    EXPECT_EQ(CmRational::gcd(12, 18), 6u);
    EXPECT_EQ(CmRational::gcd(-12, 18), 6u);
    EXPECT_EQ(CmRational::gcd(-7, 0), 7u);
    EXPECT_EQ(CmRational::gcd(0, 0), 0u);
    // The absolute value of kMin is 2^63, one more than kMax, which is why the result is unsigned.
    EXPECT_EQ(CmRational::gcd(kMin, 0), uint64_t(1) << 63);
}

TEST(CmRational, ExpandDenominatorDoublesUpToTheMinimum)
{
    CmRational third(1, 3);
    // The denominator doubles 3, 6, 12 and stops at the first value that reaches 10; the numerator
    // doubles along with it, 1, 2, 4. The value stays the same but the fraction is left unreduced.
    third.expandDenominator(10);
    EXPECT_TRUE(isFraction(third, 4, 12));
    CmRational sixteenths(3, 16);
    // 16 is already at the minimum, so no doubling takes place.
    sixteenths.expandDenominator(10);
    EXPECT_TRUE(isFraction(sixteenths, 3, 16));

    // A denominator that doubling never raises, and doublings that would overflow.
    CmRational zero(1, 0);
    zero.expandDenominator(10);
    EXPECT_TRUE(isFraction(zero, 1, 0));
    // Doubling -3 moves further from the minimum, so the fraction is left alone.
    CmRational negative(1, -3);
    negative.expandDenominator(10);
    EXPECT_TRUE(isFraction(negative, 1, -3));
    // The numerator is 2^62 and one doubling gives 2^63, beyond kMax. The fraction stays as it was
    // although 3 is below the minimum.
    CmRational huge(kMax / 2 + 1, 3);
    huge.expandDenominator(10);
    EXPECT_TRUE(isFraction(huge, kMax / 2 + 1, 3));
    CmRational wide(1, 3);
    // Doubling stops at 3 * 2^61, since 3 * 2^62 no longer fits. The steps already taken are kept,
    // so the denominator can end below the minimum asked for.
    wide.expandDenominator(kMax);
    EXPECT_TRUE(isFraction(wide, int64_t(1) << 61, int64_t(3) << 61));
}

TEST(CmRational, EqualityIsByFieldsAndComparisonByValue)
{
    CmRational half(1, 2);
    CmRational twoQuarters(2, 4);
    EXPECT_EQ(half.compareTo(twoQuarters), 0);
    EXPECT_FALSE(half.equals(twoQuarters));
    EXPECT_EQ(half.compareTo(CmRational(1, 3)), 1);
    EXPECT_EQ(CmRational(1, 3).compareTo(half), -1);
    // 0/0 answers -1 on either side of a half, so swapping the operands does not flip the sign;
    // two of them compare as 0.
    EXPECT_EQ(CmRational(0, 0).compareTo(half), -1);
    EXPECT_EQ(half.compareTo(CmRational(0, 0)), -1);
    EXPECT_EQ(CmRational(0, 0).compareTo(CmRational(0, 0)), 0);

    EXPECT_TRUE(half.isEqual(&half));
    // A new object starts with one reference, and adopt takes that one over without adding
    // another.
    IPtr<CmRational> same = IPtr<CmRational>::adopt(new CmRational(1, 2));
    IPtr<CmRational> other = IPtr<CmRational>::adopt(new CmRational(2, 4));
    EXPECT_TRUE(half.isEqual(same));
    EXPECT_FALSE(half.isEqual(other));
    EXPECT_EQ(half.compare(other), 0);
    EXPECT_EQ(half.compare(same), 0);
    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject);
    // An object of another class is unequal, and no fields are compared with it.
    EXPECT_FALSE(half.isEqual(plain));
}

TEST(CmRational, TypeTestsAndCloneAndInterface)
{
    IPtr<CmRational> r = IPtr<CmRational>::adopt(new CmRational(3, 5));
    EXPECT_STREQ(r->className(), "CmRational");
    EXPECT_TRUE(r->isTypeOf("CmRational"));
    EXPECT_TRUE(r->isTypeOf("CmObject"));
    EXPECT_TRUE(r->isTypeOf("FObject"));
    EXPECT_FALSE(r->isTypeOf("CmDate"));

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(r->clone());
    // The class is asserted first because the static_cast below relies on it.
    ASSERT_TRUE(copy->isTypeOf("CmRational"));
    EXPECT_TRUE(isFraction(*static_cast<CmRational*>(copy.get()), 3, 5));

    IPtr<IRational> fraction = queryInterface<IRational>(static_cast<FObject*>(r.get()));
    ASSERT_TRUE(fraction);
    // The interface pointer holds a reference of its own on the same object, next to the one in r.
    EXPECT_EQ(r->getRefCount(), 2);
    fraction->set(-8, 12);
    EXPECT_EQ(fraction->getNumerator(), -8);
    EXPECT_EQ(fraction->getDenominator(), 12);
    // The way back from the interface leads to the very same object and not to a wrapper.
    EXPECT_EQ(toCmObject(fraction.get()), r.get());
}

TEST(CmRational, RegistryCreatesByNameAndByInterfaceIdentifier)
{
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    const MetaClass* record = factory->findByName("CmRational");
    // Identity of addresses: the registry answers the static record of the class itself, not a
    // copy.
    ASSERT_EQ(record, &CmRational::metaClass);
    EXPECT_EQ(record->base, &CmObject::metaClass);

    IPtr<FUnknown> byName = IPtr<FUnknown>::adopt(factory->createInstanceByName("CmRational"));
    CmObject* object = toCmObject(byName);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "CmRational");

    IPtr<FUnknown> byId = IPtr<FUnknown>::adopt(factory->createInstance(IRational::iid().data()));
    ASSERT_TRUE(byId);
    IPtr<IRational> fraction = queryInterface<IRational>(byId);
    ASSERT_TRUE(fraction);
    // Equal raw addresses show that the factory already answered the pointer of the interface
    // asked for, so the query does not move it to another base.
    EXPECT_EQ(static_cast<void*>(fraction.get()), static_cast<void*>(byId.get()));
    EXPECT_EQ(fraction->getNumerator(), 0);
    EXPECT_EQ(fraction->getDenominator(), 1);
}

} // namespace
} // namespace vorn
