// The colour caches: shades derived from base colours through HSV or HSL by one rule per cache
// kind, kept by base colour so that each is computed once, and emptied all together.
#pragma once

#include "base/tlinkedlist.h"

#include <cstdint>

namespace vorn {

class UColor;
class UValue;

// A dictionary from a base colour (0xRRGGBB) to its derived colour. Every cache enters one
// process-wide list while it exists. GUI thread only; not locked.
class UColorCacheBase : public TDictionary<unsigned long, unsigned long>
{
public:
    UColorCacheBase();
    UColorCacheBase(const UColorCacheBase&) = delete;
    UColorCacheBase& operator=(const UColorCacheBase&) = delete;
    ~UColorCacheBase() override;

    // Replaces the colour by its derived colour: the stored one, else computed and stored.
    void derive(UColor& colour);
    // Empties every cache of the process.
    static void clearAll();

    // Derives the colour in place by the kind's rule.
    virtual void computeColor(UColor& colour) = 0;

protected:
    // Derived components are held between 5 and 250.
    static int32_t clampComponent(int32_t component);
    // Sets the colour from HSV (useHsv) or HSL with the hue clamped to 0..255 and the two derived
    // components clamped.
    static void setDerived(UColor& colour, bool useHsv, int32_t hue, int32_t saturation, int32_t third);
};

// HSV: saturation and value scaled by their factors (truncated).
class UColorCacheScaleSV : public UColorCacheBase
{
public:
    UColorCacheScaleSV(float saturationFactor, float valueFactor)
        : saturationFactor_(saturationFactor), valueFactor_(valueFactor)
    {
    }
    void computeColor(UColor& colour) override;

private:
    float saturationFactor_;
    float valueFactor_;
};

// HSV: saturation and value set to the parameters; a negative parameter keeps the component.
class UColorCacheFixedSV : public UColorCacheBase
{
public:
    UColorCacheFixedSV(int32_t saturation, int32_t value) : saturation_(saturation), value_(value) {}
    void computeColor(UColor& colour) override;

private:
    int32_t saturation_;
    int32_t value_;
};

// HSL: saturation and lightness set to the parameters; a negative parameter keeps the component.
class UColorCacheFixedSL : public UColorCacheBase
{
public:
    UColorCacheFixedSL(int32_t saturation, int32_t lightness) : saturation_(saturation), lightness_(lightness) {}
    void computeColor(UColor& colour) override;

private:
    int32_t saturation_;
    int32_t lightness_;
};

// HSL: the offsets added to saturation and lightness.
class UColorCacheOffsetSL : public UColorCacheBase
{
public:
    UColorCacheOffsetSL(int32_t saturationOffset, int32_t lightnessOffset)
        : saturationOffset_(saturationOffset), lightnessOffset_(lightnessOffset)
    {
    }
    void computeColor(UColor& colour) override;

protected:
    int32_t saturationOffset_;
    int32_t lightnessOffset_;
};

// An offset cache whose offsets follow two integer values (either may be null): a change of
// either (message 1) takes its integer again and empties the cache. Flag bit 0 negates the
// saturation offset, bit 1 the lightness offset.
class UColorCacheValueOffsetSL : public UColorCacheOffsetSL
{
public:
    enum Flags : int16_t
    {
        kNegateSaturation = 0x1,
        kNegateLightness = 0x2,
    };

    // Holds a reference to each value and follows its changes.
    UColorCacheValueOffsetSL(UValue* saturation, UValue* lightness, int16_t flags);
    ~UColorCacheValueOffsetSL() override;

private:
    class Follower;

    void valueChanged(UValue* value);

    UValue* saturationValue_ = nullptr;
    UValue* lightnessValue_ = nullptr;
    int16_t flags_;
    Follower* follower_ = nullptr;
};

// HSL: lightness inverted (256 - l), saturation l * s / (256 - l).
class UColorCacheInvertedL : public UColorCacheBase
{
public:
    void computeColor(UColor& colour) override;
};

} // namespace vorn
