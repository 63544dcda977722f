// GainCurve: the fader law in three pieces, the decibel texts and the meter table.
#include "vstmixer/gaincurve.h"

#include "base/fstring.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vorn {

GainCurve gGainCurve;

namespace {

constexpr double kHalfGainPosition = 18688.0;
constexpr double kLowCurve = 1.43167471e-9;
constexpr double kMidSlope = 6.975446428e-5;
constexpr double kMidOffset = 0.80357142857;
constexpr double kTopSlope = 0.00014469686;
constexpr double kTopOffset = 2.74128201418;
// The inverses of the three pieces.
constexpr double kLowInverse = 698482688.0;
constexpr double kMidInverse = 14336.0;
constexpr double kTopInverse = 6911.0;
// -30 dB: the knee of the meter table.
constexpr double kMeterKnee = 0.03162277117371559;

// The gain-to-position law with clamping, shared by gainToPosition and parsePosition.
double positionOfGain(double gain, bool clamp)
{
    if (!(gain > 0.0))
        return 0.0;
    if (gain < 0.5)
        return std::sqrt(gain * kLowInverse);
    if (gain < 1.0)
        return (gain + kMidOffset) * kMidInverse;
    if (clamp && gain > 2.0)
        return GainCurve::kMaxPosition;
    return (gain + kTopOffset) * kTopInverse + 1e-7;
}

} // namespace

GainCurve::GainCurve()
{
    buildMeterTable();
}

double GainCurve::positionToGain(double position) const
{
    if (position < 0.0)
        return 0.0;
    if (position < kHalfGainPosition)
        return position * position * kLowCurve;
    if (position < kUnityPosition)
        return position * kMidSlope - kMidOffset;
    if (position == kUnityPosition)
        return 1.0;
    if (position == kMaxPosition)
        return 2.0;
    return position * kTopSlope - kTopOffset;
}

double GainCurve::gainToPosition(double gain, bool clamp) const
{
    return positionOfGain(gain, clamp);
}

bool GainCurve::gainText(double gain, double reference, bool oneDecimal, char16_t* buffer, int32_t bufferLength) const
{
    if (!buffer || bufferLength < 1 || !(reference > 0.0))
        return false;
    char text[64];
    if (gain <= 0.0) {
        std::snprintf(text, sizeof text, "-oo");
    } else {
        const double decibels = 20.0 * std::log10(gain / reference);
        formatDecibels(decibels, (oneDecimal || gain < 0.01) ? 1 : 2, text, sizeof text);
    }
    int32_t i = 0;
    for (; text[i] != 0 && i < bufferLength - 1; ++i)
        buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    buffer[i] = 0;
    return true;
}

bool GainCurve::positionText(double position, char16_t* buffer, int32_t bufferLength, bool oneDecimal) const
{
    return gainText(positionToGain(position), 1.0, oneDecimal, buffer, bufferLength);
}

float GainCurve::parsePosition(const ConstString& text) const
{
    if (text == ConstString("-") || text == ConstString("-oo"))
        return 0.0f;
    double decibels = 0.0;
    // A text without a number, and "nan", read as 0 dB.
    if (!text.scanFloat(decibels) || std::isnan(decibels))
        decibels = 0.0;
    if (decibels > 6.0206)
        return static_cast<float>(kMaxPosition);
    if (decibels <= -100.0)
        return 0.0f;
    return static_cast<float>(positionOfGain(std::exp(decibels * 0.115129255), true));
}

void formatDecibels(double decibels, int32_t decimals, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    std::snprintf(text, size, "%.*f", static_cast<int>(decimals), decibels);
    const size_t rest = std::strlen(text + 1);
    if (text[0] == '-' && rest > 0 && std::strspn(text + 1, "0.") == rest)
        std::memmove(text, text + 1, rest + 1);
}

double GainCurve::meterPosition(double amplitude) const
{
    // Written so that a NaN amplitude reads as the minimum.
    double x = amplitude > meterMinimum_ ? amplitude : meterMinimum_;
    if (x > meterMaximum_)
        x = meterMaximum_;
    int32_t index = static_cast<int32_t>(x * meterScale_);
    if (index > kMeterTableSize - 1)
        index = kMeterTableSize - 1;
    return meterTable_[index];
}

bool GainCurve::setMeterMaximum(double amplitude)
{
    // An amplitude so small that 999 over it is beyond the doubles leaves no scale to index by.
    const double scale = 999.0 / amplitude;
    if (!(amplitude > 0.0) || !std::isfinite(amplitude) || !std::isfinite(scale))
        return false;
    meterMaximum_ = amplitude;
    meterScale_ = scale;
    buildMeterTable();
    return true;
}

void GainCurve::buildMeterTable()
{
    const double kneeValue = kMeterKnee / meterMaximum_ * 1000.0 + 0.5;
    // A knee at 0 or at the top entry would divide by zero or take log10(1) = 0 below; a
    // maximum beyond about 63 or below about -30 dB keeps the knee inside the table.
    int32_t knee = kneeValue < 1.0 ? 1 : kneeValue > 998.0 ? 998 : static_cast<int32_t>(kneeValue);
    const double c = -0.8333333134651184 / std::log10(knee / 999.0);
    for (int32_t i = 0; i < kMeterTableSize; ++i) {
        if (i < knee)
            meterTable_[i] = i * 0.16666667 / knee;
        else
            meterTable_[i] = std::log10(i / 999.0) * c + 1.0;
    }
}

} // namespace vorn
