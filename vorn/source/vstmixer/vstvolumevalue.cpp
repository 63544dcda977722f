// The fader level value of the mixer channels.
#include "vstmixer/vstvolumevalue.h"

#include "base/classfactory.h"
#include "vstmixer/gaincurve.h"

#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

FUnknown* createVolumeValue()
{
    return static_cast<CmObject*>(new VSTVolumeValue());
}

constexpr double kSilenceDecibels = -1000.0;

} // namespace

MetaClass VSTVolumeValue::metaClass("VSTVolumeValue", &createVolumeValue, nullptr, &UFloatDefValue::metaClass);

VSTVolumeValue::VSTVolumeValue()
    : UFloatDefValue(0.0f, static_cast<float>(GainCurve::kMaxPosition), static_cast<float>(GainCurve::kUnityPosition))
{
}

VSTVolumeValue::VSTVolumeValue(const VSTVolumeValue& other) : UFloatDefValue(other)
{
    setFlagBits(kRelativeDisplay, false);
}

float VSTVolumeValue::getGain()
{
    return static_cast<float>(gGainCurve.positionToGain(getFloat()));
}

float VSTVolumeValue::getGainAt(float normalized) const
{
    return static_cast<float>(gGainCurve.positionToGain(double(normalized) * double(maximum_ - minimum_)));
}

double VSTVolumeValue::getDecibelsAt(float normalized) const
{
    return 20.0 * std::log10(double(getGainAt(normalized)));
}

float VSTVolumeValue::normalizedFromDecibels(double decibels) const
{
    const double position = gGainCurve.gainToPosition(std::pow(10.0, decibels / 20.0), false);
    return static_cast<float>(position / double(maximum_ - minimum_));
}

void VSTVolumeValue::setGain(float gain)
{
    setFloat(static_cast<float>(gGainCurve.gainToPosition(gain, true)));
}

void VSTVolumeValue::editGain(float gain)
{
    editFloat(static_cast<float>(gGainCurve.gainToPosition(gain, true)));
}

void VSTVolumeValue::stepDecibels(double step)
{
    const double gain = gGainCurve.positionToGain(getFloat());
    const double decibels = gain > 0.0 ? 20.0 * std::log10(gain) : kSilenceDecibels;
    editFloat(static_cast<float>(gGainCurve.gainToPosition(std::pow(10.0, (decibels + step) / 20.0), true)));
}

void VSTVolumeValue::decrement()
{
    stepDecibels(-1.0);
}

void VSTVolumeValue::increment()
{
    stepDecibels(1.0);
}

void VSTVolumeValue::toString(String& out)
{
    if (hasFlag(kRelativeDisplay)) {
        const double range = double(maximum_ - minimum_);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", getDecibelsAt(float(getFloat() / range)) - getDecibelsAt(0.5f));
        out.assign8(text);
        return;
    }
    char16_t text[16] = {};
    gGainCurve.positionText(double(getInt()), text, 16, precision_ == 1);
    out.assign16(text);
}

void VSTVolumeValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (hasFlag(kRelativeDisplay)) {
        double decibels = 0.0;
        if (!ConstString(text).scanFloat(decibels) || !std::isfinite(decibels))
            return;
        setNormalized(normalizedFromDecibels(getDecibelsAt(0.5f) + decibels));
        edited();
        return;
    }
    editFloat(gGainCurve.parsePosition(ConstString(text)));
}

} // namespace vorn
