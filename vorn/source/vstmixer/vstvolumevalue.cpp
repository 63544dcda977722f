// The fader level value of the mixer channels.
#include "vstmixer/vstvolumevalue.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannelvalues.h"

#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

// Converts between fader position, gain, decibels and text through the shared fader law
// gGainCurve. The position is what the value holds; the gain is worked out from it at each call.
// Steps go through the virtual getGain and editGain, so VSTVolumeValue2 changes their result just
// by overriding those two with its stretched gains. Link-group moves are measured from anchor_, so
// setAnchor has to run before applyGroupDelta, getGroupDelta or checkGroupDelta give a meaningful
// answer.
FUnknown* createVolumeValue()
{
    return static_cast<CmObject*>(new VSTVolumeValue());
}

FUnknown* createVolumeValue2()
{
    return static_cast<CmObject*>(new VSTVolumeValue2());
}

constexpr double kSilenceDecibels = -1000.0;
// The level a link group counts silence as, and the highest level its anchor may reach.
constexpr double kGroupSilenceDecibels = -200.0;
constexpr double kGroupTopDecibels = 6.0205999132;

} // namespace

MetaClass VSTVolumeValue::metaClass("VSTVolumeValue", &createVolumeValue, nullptr, &UFloatDefValue::metaClass);
MetaClass VSTVolumeValue2::metaClass("VSTVolumeValue2", &createVolumeValue2, nullptr, &VSTVolumeValue::metaClass);

VSTVolumeValue::VSTVolumeValue()
    : UFloatDefValue(0.0f, static_cast<float>(GainCurve::kMaxPosition), static_cast<float>(GainCurve::kUnityPosition))
{
}

// anchor_ is not taken over: a copy starts with its anchor at 0 dB until setAnchor or restore sets
// it.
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
    // A gain of 0 gives minus infinity here, which toString tests for before it formats a number.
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

// The step goes by the value's own gain, so that a fader with a raised top steps by the level it
// shows.
void VSTVolumeValue::stepDecibels(double step)
{
    const double gain = getGain();
    const double decibels = gain > 0.0 ? 20.0 * std::log10(gain) : kSilenceDecibels;
    editGain(static_cast<float>(std::pow(10.0, (decibels + step) / 20.0)));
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
        const double decibels = getDecibelsAt(float(getFloat() / range));
        // A gain of 0 has no level to count from the middle: it shows as silence.
        if (!std::isfinite(decibels)) {
            out.assign8("-oo");
            return;
        }
        char text[32];
        // Both levels come from getDecibelsAt, so a current level of -10 dB over a middle of -16
        // dB is formatted as a difference of 6.
        formatDecibels(decibels - getDecibelsAt(0.5f), 1, text, sizeof text);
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
        if (!scanChannelLevel(text, decibels))
            return;
        // The silence the display shows at the bottom of the fader.
        setNormalized(std::isfinite(decibels) ? normalizedFromDecibels(getDecibelsAt(0.5f) + decibels) : 0.0f);
        edited();
        return;
    }
    editFloat(gGainCurve.parsePosition(ConstString(text)));
}

double VSTVolumeValue::currentDecibels()
{
    const double gain = getGain();
    // The floor keeps the group arithmetic finite: an infinite anchor would make the differences
    // taken from it useless.
    return getFloat() < 1e-10f || gain <= 0.0 ? kGroupSilenceDecibels : 20.0 * std::log10(gain);
}

void VSTVolumeValue::setAnchor()
{
    anchor_ = currentDecibels();
}

void VSTVolumeValue::applyGroupDelta(double delta)
{
    // The target counts from the anchor and not from the current level, so repeated calls during
    // one move do not add up: anchor -10 with delta 3, then 4, ends at -6 dB.
    setFloat(static_cast<float>(gGainCurve.gainToPosition(std::pow(10.0, (anchor_ + delta) / 20.0), true)));
}

double VSTVolumeValue::getGroupDelta()
{
    return currentDecibels() - anchor_;
}

bool VSTVolumeValue::checkGroupDelta(double delta, double& allowed) const
{
    if (anchor_ + delta <= kGroupTopDecibels)
        return true;
    // Written on refusal only. With the anchor at 0 dB a delta of 10 is refused and allowed
    // becomes about 6.02.
    allowed = kGroupTopDecibels - anchor_;
    return false;
}

bool VSTVolumeValue::store(FAttributes& attributes) const
{
    attributes.setFloat("AnchorValue", anchor_);
    return UFloatDefValue::store(attributes);
}

bool VSTVolumeValue::restore(const FAttributes& attributes)
{
    double anchor = 0.0;
    // A missing or non-finite anchor leaves the present one in place and does not make the restore
    // fail.
    if (attributes.getDouble("AnchorValue", anchor) && std::isfinite(anchor))
        anchor_ = anchor;
    return UFloatDefValue::restore(attributes);
}

void VSTVolumeValue2::setUpperGain(float gain)
{
    upperGain_ = gain;
    // The position stays, but above unity it now stands for another gain, so the dependents must
    // hear of it.
    changed();
}

float VSTVolumeValue2::stretch(double gain) const
{
    const double u = upperGain_;
    // The line runs through 1 at gain 1 and u at gain 2, so there is no jump at unity. With u = 4
    // a gain of 1.5 becomes 3 x 1.5 + 2 - 4 = 2.5.
    return static_cast<float>(gain > 1.0 ? (u - 1.0) * gain + 2.0 - u : gain);
}

float VSTVolumeValue2::positionOf(double gain) const
{
    const double u = upperGain_;
    // The inverse of stretch: with u = 4 a gain of 2.5 goes back to (2.5 - 2 + 4) / 3 = 1.5. The
    // test of u keeps the divisor above 0.
    const double plain = gain > 1.0 && u > 1.0 ? (gain - 2.0 + u) / (u - 1.0) : gain;
    return static_cast<float>(gGainCurve.gainToPosition(plain, true));
}

float VSTVolumeValue2::getGain()
{
    return stretch(gGainCurve.positionToGain(getFloat()));
}

float VSTVolumeValue2::getGainAt(float normalized) const
{
    return stretch(VSTVolumeValue::getGainAt(normalized));
}

void VSTVolumeValue2::setGain(float gain)
{
    setFloat(positionOf(gain));
}

void VSTVolumeValue2::editGain(float gain)
{
    editFloat(positionOf(gain));
}

void VSTVolumeValue2::toString(String& out)
{
    formatChannelLevel(getFloat(), getGain(), out);
}

void VSTVolumeValue2::fromString(const char16_t* text)
{
    double decibels = 0.0;
    if (!scanChannelLevel(text, decibels))
        return;
    editFloat(positionOf(std::pow(10.0, decibels / 20.0)));
}

} // namespace vorn
