// The colour caches and their process-wide list.
#include "gui/skin/ucolorcache.h"

#include "gui/graphics/ucolor.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Derives shades from base colours and remembers each result under its base colour. A caller goes
// through derive, which asks the dictionary first and runs the kind's computeColor on a miss; the
// kinds differ in how they change the HSV or HSL components before setDerived limits them. Caches
// enter the shared list on construction and leave it on destruction, which lets clearAll reach
// them. The list is created inside the first cache's constructor, so it also outlives caches with
// static lifetime.
std::vector<UColorCacheBase*>& cacheList()
{
    static std::vector<UColorCacheBase*> caches;
    return caches;
}

} // namespace

// Receives the changes of the bound values for its cache.
class UColorCacheValueOffsetSL::Follower : public CmObject
{
public:
    explicit Follower(UColorCacheValueOffsetSL& cache) : cache_(cache) {}
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        // Other messages and other senders are ignored; the pointer comparison also makes the cast
        // to UValue valid.
        if (message != 1 || !changedObject)
            return;
        if (changedObject == cache_.saturationValue_ || changedObject == cache_.lightnessValue_)
            cache_.valueChanged(static_cast<UValue*>(changedObject));
    }

protected:
    ~Follower() override = default;

private:
    UColorCacheValueOffsetSL& cache_;
};

UColorCacheBase::UColorCacheBase()
{
    cacheList().push_back(this);
}

UColorCacheBase::~UColorCacheBase()
{
    std::vector<UColorCacheBase*>& caches = cacheList();
    caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
}

void UColorCacheBase::derive(UColor& colour)
{
    const unsigned long key = colour.getRGB();
    // A hit skips computeColor, so whatever changes a rule's parameters must empty the cache, as
    // valueChanged does.
    if (Association* found = lookup(key)) {
        colour = UColor(uint32_t(found->value));
        return;
    }
    UColor computed(colour);
    computeColor(computed);
    add(key, computed.getRGB());
    colour.setChannels(computed.red, computed.green, computed.blue);
}

void UColorCacheBase::clearAll()
{
    for (UColorCacheBase* cache : cacheList())
        cache->removeAll();
}

int32_t UColorCacheBase::clampComponent(int32_t component)
{
    return std::clamp(component, 5, 250);
}

void UColorCacheBase::setDerived(UColor& colour, bool useHsv, int32_t hue, int32_t saturation, int32_t third)
{
    // The limits also apply to components a rule leaves alone: a grey with saturation 0 comes out
    // with 5.
    hue = std::clamp(hue, 0, 255);
    saturation = clampComponent(saturation);
    third = clampComponent(third);
    if (useHsv)
        colour.setHSV(hue, saturation, third);
    else
        colour.setHSL(hue, saturation, third);
}

void UColorCacheScaleSV::computeColor(UColor& colour)
{
    int32_t h = 0, s = 0, v = 0;
    colour.getHSV(h, s, v);
    // With factors 0.5 and 1.5, saturation 201 gives 100 after truncation, and value 240 gives
    // 360, which is then held to 250.
    setDerived(colour, true, h, int32_t(float(s) * saturationFactor_), int32_t(float(v) * valueFactor_));
}

void UColorCacheFixedSV::computeColor(UColor& colour)
{
    int32_t h = 0, s = 0, v = 0;
    colour.getHSV(h, s, v);
    setDerived(colour, true, h, saturation_ < 0 ? s : saturation_, value_ < 0 ? v : value_);
}

void UColorCacheFixedSL::computeColor(UColor& colour)
{
    int32_t h = 0, s = 0, l = 0;
    colour.getHSL(h, s, l);
    setDerived(colour, false, h, saturation_ < 0 ? s : saturation_, lightness_ < 0 ? l : lightness_);
}

void UColorCacheOffsetSL::computeColor(UColor& colour)
{
    int32_t h = 0, s = 0, l = 0;
    colour.getHSL(h, s, l);
    // The sums may leave the range: saturation 10 with offset -20 gives -10, which setDerived
    // raises to 5.
    setDerived(colour, false, h, s + saturationOffset_, l + lightnessOffset_);
}

UColorCacheValueOffsetSL::UColorCacheValueOffsetSL(UValue* saturation, UValue* lightness, int16_t flags)
    : UColorCacheOffsetSL(0, 0), saturationValue_(saturation), lightnessValue_(lightness), flags_(flags),
      follower_(new Follower(*this))
{
    for (UValue* value : {saturationValue_, lightnessValue_}) {
        if (!value)
            continue;
        value->addRef();
        value->addDependent(follower_);
        // Takes the starting offset at once, as no change message has arrived yet.
        valueChanged(value);
    }
}

UColorCacheValueOffsetSL::~UColorCacheValueOffsetSL()
{
    for (UValue* value : {saturationValue_, lightnessValue_}) {
        if (!value)
            continue;
        // The follower refers back to this cache, so it is detached from both values before the
        // references are given up.
        FObject::removeDependent(static_cast<IDependent*>(value), follower_);
        value->release();
    }
    follower_->release();
}

void UColorCacheValueOffsetSL::valueChanged(UValue* value)
{
    const int32_t offset = value->getInt();
    // Two separate tests, not an else, since one value may drive both offsets. With
    // kNegateLightness set, a value of 20 gives a lightness offset of -20.
    if (value == saturationValue_)
        saturationOffset_ = (flags_ & kNegateSaturation) ? -offset : offset;
    if (value == lightnessValue_)
        lightnessOffset_ = (flags_ & kNegateLightness) ? -offset : offset;
    // The stored shades were computed with the old offsets.
    removeAll();
}

void UColorCacheInvertedL::computeColor(UColor& colour)
{
    int32_t h = 0, s = 0, l = 0;
    colour.getHSL(h, s, l);
    // l is at most 255, so the divisor is at least 1.
    const int32_t inverted = 256 - l;
    // Lightness 64 with saturation 90 gives lightness 192 and saturation 64 * 90 / 192 = 30. A
    // light base overshoots: lightness 200 with saturation 100 gives 357, held to 250.
    setDerived(colour, false, h, l * s / inverted, inverted);
}

} // namespace vorn
