// UVuBarScale and the meter scale's table of positions.
#include "gui/controls/uvubarscale.h"

#include "base/classfactory.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/values/unumericvalue.h"

#include <array>
#include <cmath>

namespace vorn {

namespace {

// Turns float levels into bar positions by table lookup. Both normalized getters pass their value
// to levelOf, which looks through a proxy, insists on a UFloatValue and hands its float to
// meterPosition. That clamps the level and scales it to an index into 1000 positions, which are
// computed once, on first use, and shared by all scales.
FUnknown* createVuBarScale() { return static_cast<CmObject*>(new UVuBarScale); }

constexpr int32_t kTableSize = 1000;
constexpr float kTopLevel = 1.4142135f;  // +3 dB
constexpr float kIndexFactor = 706.3997f; // 999 / kTopLevel
constexpr float kLinearEnd = 0.0316228f;  // -30 dB
constexpr float kLinearShare = 1.0f / 6.0f;
constexpr float kLogShare = 5.0f / 6.0f;

const std::array<double, kTableSize>& meterTable()
{
    static const std::array<double, kTableSize> table = [] {
        std::array<double, kTableSize> t{};
        // 0.0316228 / 1.4142135 * 1000 + 0.5 is about 22.86, so n is 22 and entries 0 to 21 form
        // the linear part.
        const int32_t n = int32_t(double(kLinearEnd) / double(kTopLevel) * 1000.0 + 0.5);
        // This is about 3.816. It makes the logarithmic part begin at 1 - 5/6 = 1/6 for i = 22,
        // where the linear part would arrive, and end at exactly 1 for i = 999.
        const double denominator = -std::log(double(n) / 999.0);
        for (int32_t i = 0; i < kTableSize; ++i) {
            if (i < n)
                t[size_t(i)] = double(i) * double(kLinearShare) / double(n);
            else
                t[size_t(i)] = 1.0 + double(kLogShare) * std::log(double(i) / 999.0) / denominator;
        }
        return t;
    }();
    return table;
}

float levelOf(UValue* value)
{
    // One proxy level is unwrapped. A proxy without target, or one whose target is another proxy,
    // fails the test below and shows 0.
    if (value && value->isTypeOf("UValueProxy", true))
        value = static_cast<UValueProxy*>(value)->getProxiedValue();
    if (!value || !value->isTypeOf("UFloatValue", true))
        return 0.0f;
    return float(UVuBarScale::meterPosition(static_cast<UFloatValue*>(value)->getFloat()));
}

} // namespace

MetaClass UVuBarScale::metaClass("UVuBarScale", createVuBarScale, nullptr, &UBarScale::metaClass);

UVuBarScale::UVuBarScale() : UBarScale() {}

UVuBarScale::UVuBarScale(const URect& frame, uint32_t style, DrawCallback drawCallback, UValue* value,
                         UValue* secondValue)
    : UBarScale(frame, style, std::move(drawCallback), value, secondValue)
{
}

double UVuBarScale::meterPosition(float level)
{
    // NaN counts as silence.
    if (!(level > 0.0f))
        return meterTable()[0];
    if (level > kTopLevel)
        level = kTopLevel;
    // The fraction is cut off: level 1.0 gives index 706 and a position of about 0.924. The check
    // after it keeps a product rounded upwards inside the table.
    int32_t index = int32_t(level * kIndexFactor);
    if (index >= kTableSize)
        index = kTableSize - 1;
    return meterTable()[size_t(index)];
}

float UVuBarScale::getNormalizedValue() const { return levelOf(value_); }

float UVuBarScale::getNormalizedSecond() const { return levelOf(getSecondValue()); }

} // namespace vorn
