// Tests of the colour caches: each rule with its clamps, the hue kept, one computation per base
// colour, emptying all caches at once, and the caches that follow two values.
#include "gui/skin/ucolorcache.h"

#include "gui/graphics/ucolor.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The setters change a colour in place. This wrapper makes it usable in one expression.
UColor fromHsv(int32_t h, int32_t s, int32_t v)
{
    UColor colour;
    colour.setHSV(h, s, v);
    return colour;
}

UColor fromHsl(int32_t h, int32_t s, int32_t l)
{
    UColor colour;
    colour.setHSL(h, s, l);
    return colour;
}

// The last field is the value for hsvOf and the lightness for hslOf, so one comparison serves both
// colour models.
struct Components
{
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t third = 0;
};

Components hsvOf(const UColor& colour)
{
    Components c;
    colour.getHSV(c.hue, c.saturation, c.third);
    return c;
}

Components hslOf(const UColor& colour)
{
    Components c;
    colour.getHSL(c.hue, c.saturation, c.third);
    return c;
}

// The components of a colour made from them again, so that the RGB rounding is the same on both
// sides of a comparison.
Components roundTripHsv(int32_t h, int32_t s, int32_t v)
{
    return hsvOf(fromHsv(h, s, v));
}

Components roundTripHsl(int32_t h, int32_t s, int32_t l)
{
    return hslOf(fromHsl(h, s, l));
}

// The text names the rule under test in the output, as the three checks here would otherwise all
// fail at the same place for every caller.
void expectSame(const Components& actual, const Components& expected, const char* what)
{
    EXPECT_EQ(actual.hue, expected.hue) << what;
    EXPECT_EQ(actual.saturation, expected.saturation) << what;
    EXPECT_EQ(actual.third, expected.third) << what;
}

TEST(UColorCache, FixedSaturationAndValueKeepOrReplaceTheComponents)
{
    // A component of -1 means keep what the base colour has, so only the value becomes 32.
    UColorCacheFixedSV keepSaturation(-1, 32);
    UColor colour = fromHsv(40, 180, 200);
    // Read back from the colour instead of reusing 40 and 180, because passing through RGB may
    // already have shifted them a little.
    const Components base = hsvOf(colour);
    keepSaturation.derive(colour);
    expectSame(hsvOf(colour), roundTripHsv(base.hue, base.saturation, 32), "(-1, 32)");

    // With no -1 both components are replaced, and only the hue of the base colour is left.
    UColorCacheFixedSV fixed(128, 24);
    UColor other = fromHsv(150, 60, 240);
    const Components otherBase = hsvOf(other);
    fixed.derive(other);
    expectSame(hsvOf(other), roundTripHsv(otherBase.hue, 128, 24), "(128, 24)");
}

TEST(UColorCache, ScaledComponentsAreClampedBetween5And250)
{
    // Both limits are hit in one colour: 30 * 0.1 is 3 and is raised to 5, while 200 * 1.75 is 350
    // and is cut to 250.
    UColorCacheScaleSV scale(0.1f, 1.75f);
    UColor colour = fromHsv(100, 30, 200);
    const Components base = hsvOf(colour);
    scale.derive(colour);
    expectSame(hsvOf(colour), roundTripHsv(base.hue, 5, 250), "30 * 0.1 and 200 * 1.75");
}

TEST(UColorCache, InvertedLightnessDividesTheSaturation)
{
    UColorCacheInvertedL inverted;
    UColor colour = fromHsl(60, 150, 64);
    const Components base = hslOf(colour);
    inverted.derive(colour);
    // The expected lightness is 256 minus the old one, and the saturation is scaled by old over
    // new lightness. With exactly 64 and 150 that is 192 and 64 * 150 / 192 = 50. The max with 5
    // is the lower limit of the rule.
    expectSame(hslOf(colour), roundTripHsl(base.hue, std::max(5, base.third * base.saturation / (256 - base.third)),
                                          256 - base.third),
               "lightness 64");

    // Black reaches both limits: the saturation comes out as 0 and is raised to 5, the lightness
    // as 256 and is cut to 250.
    UColor black(uint32_t(0x000000));
    inverted.derive(black);
    expectSame(hslOf(black), roundTripHsl(0, 5, 250), "lightness 0");
}

TEST(UColorCache, OffsetsAddToSaturationAndLightness)
{
    // The offsets stay well inside the limits, at about 120 for the saturation and 90 for the
    // lightness, so this checks the plain sum without a clamp.
    UColorCacheOffsetSL offset(20, -30);
    UColor colour = fromHsl(200, 100, 120);
    const Components base = hslOf(colour);
    offset.derive(colour);
    expectSame(hslOf(colour), roundTripHsl(base.hue, base.saturation + 20, base.third - 30), "+20, -30");

    UColorCacheFixedSL fixed(50, 200);
    UColor other = fromHsl(20, 220, 90);
    const Components otherBase = hslOf(other);
    fixed.derive(other);
    expectSame(hslOf(other), roundTripHsl(otherBase.hue, 50, 200), "(50, 200)");
}

// Counts how often it computes.
class CountingCache : public UColorCacheBase
{
public:
    // Called by derive only for a base colour that the cache does not hold yet. The result ignores
    // the input, so the tests look at the count alone.
    void computeColor(UColor& colour) override
    {
        ++computed;
        colour = UColor(uint32_t(0x102030));
    }
    int32_t computed = 0;
};

TEST(UColorCache, EachBaseColourIsComputedOnceUntilAllCachesAreCleared)
{
    // Two caches, to show that clearAll reaches each of them and not just the one it was last used
    // with.
    CountingCache first;
    CountingCache second;
    UColor a(uint32_t(0xFF0000));
    first.derive(a);
    EXPECT_EQ(a.getRGB(), 0x102030u);
    // derive has overwritten the first colour with its result, so the same base has to be built
    // again for the second lookup.
    UColor again(uint32_t(0xFF0000));
    first.derive(again);
    EXPECT_EQ(again.getRGB(), 0x102030u);
    EXPECT_EQ(first.computed, 1);
    UColor b(uint32_t(0x00FF00));
    second.derive(b);
    EXPECT_EQ(second.total(), 1);

    // Static, with no cache named: it empties both of the caches above.
    UColorCacheBase::clearAll();
    EXPECT_EQ(first.total(), 0);
    EXPECT_EQ(second.total(), 0);
    // The same base colour as before. It has to be computed a second time, as its entry went with
    // clearAll.
    UColor third(uint32_t(0xFF0000));
    first.derive(third);
    EXPECT_EQ(first.computed, 2);
}

TEST(UColorCache, ValueBoundOffsetsFollowTheirValues)
{
    IPtr<UIntValue> lightness = IPtr<UIntValue>::adopt(new UIntValue(-100, 100));
    // The test looks at the cache right after setValue, so a change has to arrive there within the
    // call.
    lightness->setImmediate(true);
    lightness->setValue(10);
    // No value is given for the saturation, so it stays as the base has it and only the lightness
    // moves.
    UColorCacheValueOffsetSL follow(nullptr, lightness.get(), 0);
    UColorCacheValueOffsetSL negated(nullptr, lightness.get(), UColorCacheValueOffsetSL::kNegateLightness);
    const UColor base = fromHsl(90, 120, 100);
    const Components b = hslOf(base);

    // A copy, because derive replaces its argument and the base is needed again for each further
    // case.
    UColor colour(base);
    follow.derive(colour);
    expectSame(hslOf(colour), roundTripHsl(b.hue, b.saturation, b.third + 10), "offset 10");

    lightness->setValue(20);
    // Entries made with the offset 10 would be wrong from now on. They go when the value changes,
    // not at the next derive.
    EXPECT_EQ(follow.total(), 0) << "a change empties the cache";
    colour = base;
    follow.derive(colour);
    expectSame(hslOf(colour), roundTripHsl(b.hue, b.saturation, b.third + 20), "offset 20");
    colour = base;
    // Bound to the same value of 20 as the other cache, but the flag turns it into -20.
    negated.derive(colour);
    expectSame(hslOf(colour), roundTripHsl(b.hue, b.saturation, b.third - 20), "offset -20");
}

} // namespace
} // namespace vorn
