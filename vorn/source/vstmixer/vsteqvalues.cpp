// The equaliser's band values: the filter-type names and band tables, the frequency law and the
// texts and conversions of the type, gain, frequency and quality values.
#include "vstmixer/vsteqvalues.h"

#include "base/clampedint.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "gui/menus/umenu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

FUnknown* createTypeValue()
{
    return static_cast<CmObject*>(new VstEqTypeValue());
}

FUnknown* createGainValue()
{
    return static_cast<CmObject*>(new VSTGainValue());
}

FUnknown* createFreqValue()
{
    return static_cast<CmObject*>(new VSTFreqValue());
}

FUnknown* createQValue()
{
    return static_cast<CmObject*>(new VSTQValue());
}

// Also the distance from a long name to its short one: type id 6 reads entry 5, "High Pass II", or
// entry 19, "Hi Pass 2".
constexpr int32_t kTypeCount = 14;

// By type id - 1: the long names, then the short names.
constexpr const char16_t* kTypeNames[2 * kTypeCount] = {
    u"Parametric I",   u"High Shelf I",  u"Low Shelf I",   u"High Pass I",    u"Low Pass I",
    u"High Pass II",   u"Low Pass II",   u"Parametric II", u"High Shelf II",  u"High Shelf III",
    u"High Shelf IV",  u"Low Shelf II",  u"Low Shelf III", u"Low Shelf IV",   u"Parametric 1",
    u"Hi Shlf 1",      u"Lo Shlf 1",     u"Hi Pass 1",     u"Lo Pass 1",      u"Hi Pass 2",
    u"Lo Pass 2",      u"Parametric 2",  u"Hi Shlf 2",     u"Hi Shlf 3",      u"Hi Shlf 4",
    u"Lo Shlf 2",      u"Lo Shlf 3",     u"Lo Shlf 4",
};

// The type ids a band kind offers, in index order. The band value stores an index into ids, not a
// type id, so reordering a row changes what a stored index means. Entries from count on are filler
// and must not be read.
struct TypeTable
{
    int32_t ids[8];
    int32_t count;
    // The highest index the constraint lets through.
    int32_t selectable;
};

// By band kind.
constexpr TypeTable kTypeTables[3] = {
    {{1, 3, 4, 6, 8, 12, 13, 14}, 8, 2},
    {{1, 8}, 2, 0},
    {{1, 2, 5, 7, 8, 9, 10, 11}, 8, 2},
};

const TypeTable& tableOf(int32_t kind)
{
    // A kind other than lowest or highest takes the middle row, so an unknown kind cannot index
    // outside the tables.
    return kTypeTables[kind == VstEqTypeValue::kLowestBand || kind == VstEqTypeValue::kHighestBand ? kind : 1];
}

int32_t typeIdAt(int32_t kind, int32_t index)
{
    // An index outside the row takes its nearest end: for the lowest band, index 9 becomes 7 and
    // gives id 14.
    const TypeTable& table = tableOf(kind);
    return table.ids[std::clamp(index, 0, table.count - 1)];
}

// One law shared by all frequency values. Relaxed order is enough, since no other data is
// published through it.
std::atomic<int32_t> gFrequencyLaw{VSTFreqValue::kLinear};

constexpr float kFrequencySpan = VSTFreqValue::kMaximumHz - VSTFreqValue::kMinimumHz;

} // namespace

const char16_t* eqTypeName(int32_t typeId, bool shortName)
{
    // Ids run from 1 to 14; others have no name and give null.
    if (typeId < 1 || typeId > kTypeCount)
        return nullptr;
    return kTypeNames[typeId - 1 + (shortName ? kTypeCount : 0)];
}

MetaClass VstEqTypeValue::metaClass("VstEqTypeValue", &createTypeValue, nullptr, &UIntValue::metaClass);
MetaClass VSTGainValue::metaClass("VSTGainValue", &createGainValue, nullptr, &UIntDefValue::metaClass);
MetaClass VSTFreqValue::metaClass("VSTFreqValue", &createFreqValue, nullptr, &UFloatDefValue::metaClass);
MetaClass VSTQValue::metaClass("VSTQValue", &createQValue, nullptr, &UIntDefValue::metaClass);

VstEqTypeValue::VstEqTypeValue() : UMenuValue(nullptr)
{
    setMin(0);
    setMax(1);
    setInt(0);
}

void VstEqTypeValue::setBandKind(int32_t kind)
{
    // Set first, because constrain and getTypeId choose their table by it.
    bandKind_ = kind == kLowestBand || kind == kHighestBand ? kind : kMiddleBand;
    // The middle band starts at index 0, id 1. The outer bands start at index 1, their shelf: id 3
    // for the lowest band, id 2 for the highest.
    const int32_t initial = bandKind_ == kMiddleBand ? 0 : 1;
    setMax(tableOf(bandKind_).count - 1);
    default_ = initial;
    setInt(initial);
}

int32_t VstEqTypeValue::getTypeId() { return typeIdAt(bandKind_, getInt()); }

int32_t VstEqTypeValue::selectTypeId(int32_t typeId)
{
    // The same id can sit at different indices or be absent: id 5 is index 2 for the highest band,
    // but gives -1 for the lowest and leaves the value as it was.
    const TypeTable& table = tableOf(bandKind_);
    for (int32_t index = 0; index < table.count; ++index)
        if (table.ids[index] == typeId) {
            editInt(index);
            return index;
        }
    return -1;
}

int32_t VstEqTypeValue::typeIdFromNormalized(int32_t kind, float x)
{
    // NaN is replaced first, since clamp would let it through and its conversion to an integer is
    // undefined.
    const float position = std::clamp(std::isnan(x) ? 0.0f : x, 0.0f, 1.0f);
    const TypeTable& table = tableOf(kind);
    // Adding 0.5 rounds to the nearest index over the whole row: for the lowest band, 0.3 gives
    // 0.3 * 7 + 0.5 = 2.6, so index 2 and id 4.
    return typeIdAt(kind, static_cast<int32_t>(position * float(table.count - 1) + 0.5f));
}

int32_t VstEqTypeValue::constrain(int32_t value)
{
    // Tighter than the maximum from setBandKind: index 5 becomes 2 on an outer band and 0 on the
    // middle band.
    return std::min(std::max(value, getMin()), tableOf(bandKind_).selectable);
}

void VstEqTypeValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out.assign16(eqTypeName(getTypeId(), false));
}

void VstEqTypeValue::toShortString(String& out, int32_t maxLength)
{
    // A limit of 10 selects "Lo Shlf 1", a limit of 11 "Low Shelf I". The representation text is
    // not consulted here.
    out.assign16(eqTypeName(getTypeId(), maxLength <= 10));
}

void VstEqTypeValue::fillMenu()
{
    UMenu* menu = getMenu();
    if (!menu)
        return;
    menu->removeAll();
    const TypeTable& table = tableOf(bandKind_);
    // Stops at the first id above kEqLowPass1, which relies on the rows being in ascending order.
    // The items carry the table index, the same number the value holds.
    for (int32_t index = 0; index < table.count && table.ids[index] <= kEqLowPass1; ++index)
        menu->appendItem(eqTypeName(table.ids[index], false), index, nullptr);
}

void VstEqTypeValue::clearMenu()
{
    if (UMenu* menu = getMenu())
        menu->removeAll();
}

void VstEqTypeValue::increment() { editInt(std::clamp(getInt() + 1, getMin(), getMax())); }

void VstEqTypeValue::decrement() { editInt(std::clamp(getInt() - 1, getMin(), getMax())); }

bool VstEqTypeValue::getDefault(int32_t& value)
{
    value = default_;
    return true;
}

bool VstEqTypeValue::setDefault(int32_t value)
{
    // Lasts until the next setBandKind, which puts the kind's own default back.
    default_ = value;
    return true;
}

VSTGainValue::VSTGainValue() : UIntDefValue(0, kMaximum, 0) {}

void VSTGainValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    // Maps 0 to kMaximum onto -240 to 240 tenths of a decibel, rounded to the nearest; half of
    // kMaximum is 0.0 dB.
    const auto tenths = static_cast<int32_t>(std::floor(double(getInt()) * 480.0 / kMaximum - 240.0 + 0.5));
    // The sign is printed separately because the whole part loses it below 1 dB: -5 tenths gives 0
    // and 5, hence "-0.5".
    out.printf8("%s%d.%01d", tenths < 0 ? "-" : "", std::abs(tenths / 10), std::abs(tenths % 10));
}

void VSTGainValue::fromString(const char16_t* text)
{
    double decibels = 0.0;
    if (!text || !String(text).scanFloat(decibels))
        return;
    // The inverse of the display scale: "12" gives 36 / 48, three quarters of kMaximum. Text
    // without a number leaves the value alone.
    editInt(truncateToInt32(std::trunc((decibels + 24.0) * kMaximum / 48.0)));
}

void VSTGainValue::increment() { editInt(truncateToInt32(double(getInt()) + 68.0)); }

void VSTGainValue::decrement() { editInt(truncateToInt32(double(getInt()) - 68.0)); }

VSTFreqValue::VSTFreqValue() : UFloatDefValue(kMinimumHz, kMaximumHz, kMinimumHz) {}

int32_t VSTFreqValue::getFrequencyLaw() { return gFrequencyLaw.load(std::memory_order_relaxed); }

void VSTFreqValue::setFrequencyLaw(int32_t law)
{
    // An unknown law becomes linear. Stored values are not converted, so a switch changes the
    // frequency they stand for.
    gFrequencyLaw.store(law == kCubic ? kCubic : kLinear, std::memory_order_relaxed);
}

float VSTFreqValue::hzOfNormalized(float normalized)
{
    // At 0.5 the linear law gives 10010 Hz and the cubic law 20 + 19980 * 0.125 = 2517.5 Hz.
    const float weight = getFrequencyLaw() == kCubic ? normalized * normalized * normalized : normalized;
    return kMinimumHz + kFrequencySpan * weight;
}

float VSTFreqValue::hzToValue(float hz)
{
    if (getFrequencyLaw() != kCubic)
        return hz;
    // The clamp keeps the share from going negative, where the fractional power would give NaN.
    const float share = (std::clamp(hz, kMinimumHz, kMaximumHz) - kMinimumHz) / kFrequencySpan;
    // Undoes hzOfNormalized: 2517.5 Hz has the share 0.125, whose cube root 0.5 is stored as
    // 10010. Under the cubic law the stored number is therefore a position, not hertz.
    return kMinimumHz + std::pow(share, 0.33333334f) * kFrequencySpan;
}

float VSTFreqValue::getHz() { return getFrequencyLaw() == kCubic ? hzOfNormalized(getNormalized()) : getFloat(); }

void VSTFreqValue::setHz(float hz, bool tellOwner)
{
    setFloat(hzToValue(hz));
    // Comes after the value is set, so that the edit carries the new frequency.
    if (tellOwner)
        performEdit();
}

void VSTFreqValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    const float hz = getHz();
    if (hz > 9999.0f)
        out.printf8("%d Hz", static_cast<int32_t>(hz + 0.5f));
    else
        out.printf8("%5.1f Hz", double(hz));
}

void VSTFreqValue::toShortString(String& out, int32_t maxLength)
{
    if (maxLength > 8)
        toString(out);
    else
        out.printf8("%d", static_cast<int32_t>(getHz() + 0.5f));
}

void VSTFreqValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    const double hz = parseValueText(text, getHz());
    // A result that is not finite becomes the lowest frequency, because the clamp in hzToValue
    // would not stop NaN.
    setHz(std::isfinite(hz) ? static_cast<float>(hz) : kMinimumHz, true);
}

void VSTFreqValue::step(float delta)
{
    // The range from 20 to 20000 Hz is three decades, so the division by 3 makes it 0 to 1. A step
    // of 0.0075 multiplies the frequency by about 1.053 under either law: 1000 Hz becomes about
    // 1053 Hz.
    const float decades = std::log10(getHz() / kMinimumHz) / 3.0f + delta;
    setHz(kMinimumHz * std::pow(10.0f, 3.0f * decades), true);
}

void VSTFreqValue::increment() { step(0.0075f); }

void VSTFreqValue::decrement() { step(-0.0075f); }

VSTQValue::VSTQValue() : UIntDefValue(0, kMaximum, 0) {}

void VSTQValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    // Shelf and pass types show their shape in place of a number.
    switch (typeCode_) {
    case kEqHighShelf1:
        out.assign8("H shelf");
        return;
    case kEqLowShelf1:
        out.assign8("L shelf");
        return;
    case kEqHighPass1:
        out.assign8("H pass");
        return;
    case kEqLowPass1:
        out.assign8("L pass");
        return;
    default:
        // The full scale of 36 is divided by 3 for display, so the text runs from 0.0 to 12.0.
        out.printf8("%.1f", double(float(double(getInt()) * 36.0 / kMaximum) / 3.0f));
        return;
    }
}

void VSTQValue::fromString(const char16_t* text)
{
    double number = 0.0;
    if (!text || !String(text).scanFloat(number))
        return;
    // Multiplies by 3 to undo the division in toString: "6" gives 18 / 36, half of kMaximum.
    editInt(truncateToInt32(std::trunc(number * 3.0 / 36.0 * kMaximum)));
}

// Adding in double keeps the sum from overflowing before it is converted back.
void VSTQValue::increment() { editInt(truncateToInt32(double(getInt()) + 91.0)); }

void VSTQValue::decrement() { editInt(truncateToInt32(double(getInt()) - 91.0)); }

} // namespace vorn
