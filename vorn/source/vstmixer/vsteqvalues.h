// The channel equaliser's band values: VstEqTypeValue (a band's filter type), VSTGainValue (a
// gain in dB), VSTFreqValue (a frequency under the process-wide frequency law) and VSTQValue (a
// quality), with their ranges, texts and the conversions to what the engine takes.
#pragma once

#include "gui/values/umenuvalue.h"

#include <cstdint>

namespace vorn {

// The equaliser's filter types, numbered as the engine's band filter takes them.
enum EqFilterType : int32_t
{
    kEqParametric1 = 1,
    kEqHighShelf1 = 2,
    kEqLowShelf1 = 3,
    kEqHighPass1 = 4,
    kEqLowPass1 = 5,
    kEqHighPass2 = 6,
    kEqLowPass2 = 7,
    kEqParametric2 = 8,
    kEqHighShelf2 = 9,
    kEqHighShelf3 = 10,
    kEqHighShelf4 = 11,
    kEqLowShelf2 = 12,
    kEqLowShelf3 = 13,
    kEqLowShelf4 = 14,
};

// The long name of a filter type id ("Parametric I"), or its short name of at most 10
// characters ("Parametric 1"); null outside 1 to 14.
const char16_t* eqTypeName(int32_t typeId, bool shortName);

// A band's filter type: an index into the type table of its band kind (0 the lowest band, 1 the
// middle bands, 2 the highest). Every assignment passes the constraint, which leaves only the
// first three types of the outer bands and the first type of the middle bands selectable; the
// rest of each table serves recorded automation only. GUI thread.
class VstEqTypeValue : public UMenuValue
{
public:
    VORN_DECLARE_CMCLASS(VstEqTypeValue, UMenuValue)

    enum BandKind : int32_t
    {
        kLowestBand = 0,
        kMiddleBand = 1,
        kHighestBand = 2,
    };

    // Band kind 1, index 0 of 0 to 1, default 0; its menu starts empty.
    VstEqTypeValue();
    VstEqTypeValue(const VstEqTypeValue& other) = default;
    CmObject* clone() const override { return new VstEqTypeValue(*this); }

    int32_t getBandKind() const { return bandKind_; }
    // Kinds 0 and 2: indices 0 to 7, default and value 1; any other kind is kind 1: 0 to 1,
    // default and value 0. Plain assignments, announced to the views only.
    void setBandKind(int32_t kind);

    // The type id at the value's index.
    int32_t getTypeId();
    // Selects the index holding the id as a user edit; the index, or -1 when the kind's table
    // lacks it (nothing changes then).
    int32_t selectTypeId(int32_t typeId);
    // The type id a recorded normalized position stands for, for any index of the table (x is
    // kept within 0 to 1). Allocates nothing: automation playback calls it.
    static int32_t typeIdFromNormalized(int32_t kind, float x);

    // Below the minimum the minimum; then at most 0 for kind 1, 2 for kinds 0 and 2.
    int32_t constrain(int32_t value) override;
    // The long name of the type.
    void toString(String& out) override;
    // The long name above 10 characters, else the short name.
    void toShortString(String& out, int32_t maxLength);
    // The attached menu becomes the selectable types (long names, the index as tag).
    void fillMenu();
    void clearMenu();
    // The menu never sets the range.
    void updateRange() override {}
    // Index plus or minus one within the range, as a user edit.
    void increment() override;
    void decrement() override;
    bool getDefault(int32_t& value) override;
    bool setDefault(int32_t value) override;

protected:
    ~VstEqTypeValue() override = default;

private:
    int32_t bandKind_ = kMiddleBand;
    int32_t default_ = 0;
};

// A gain from -24 dB (0) to +24 dB (32766); 16383 is 0 dB, the default 0. GUI thread.
class VSTGainValue : public UIntDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTGainValue, UIntDefValue)

    static constexpr int32_t kMaximum = 32766;

    VSTGainValue();
    VSTGainValue(const VSTGainValue& other) = default;
    CmObject* clone() const override { return new VSTGainValue(*this); }

    // The gain in dB of a normalized position.
    static float decibelsOf(float normalized) { return normalized * 48.0f - 24.0f; }
    float getDecibels() { return decibelsOf(getNormalized()); }

    // Tenths of a dB: "-0.5", "0.0", "24.0".
    void toString(String& out) override;
    // A number of dB (a decimal comma accepted), as a user edit; a text without one changes
    // nothing.
    void fromString(const char16_t* text) override;
    // 68 steps up or down, as a user edit.
    void increment() override;
    void decrement() override;

protected:
    ~VSTGainValue() override = default;
};

// A frequency from 20 to 20000 Hz. The stored number is the frequency itself under the linear
// law, a position giving the low frequencies more travel under the cubic law. GUI thread, except
// the static conversions.
class VSTFreqValue : public UFloatDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTFreqValue, UFloatDefValue)

    enum Law : int32_t
    {
        kLinear = 0,
        kCubic = 1,
    };
    static constexpr float kMinimumHz = 20.0f;
    static constexpr float kMaximumHz = 20000.0f;

    VSTFreqValue();
    VSTFreqValue(const VSTFreqValue& other) = default;
    CmObject* clone() const override { return new VSTFreqValue(*this); }

    // The process-wide law: linear at start, cubic from the first equaliser reset on. Read
    // without a lock from the automation playback.
    static int32_t getFrequencyLaw();
    static void setFrequencyLaw(int32_t law);
    // The frequency of a normalized position under the law.
    static float hzOfNormalized(float normalized);
    // The number of a frequency: the frequency itself under the linear law (not clamped), else
    // the frequency clamped to 20 to 20000 and mapped.
    static float hzToValue(float hz);

    // Under the linear law the number itself.
    float getHz();
    // Sets hzToValue(hz); with tellOwner as a user edit, so that the owning device hands it on.
    void setHz(float hz, bool tellOwner);

    // "%d Hz" above 9999 Hz, else "%5.1f Hz".
    void toString(String& out) override;
    // The full text above 8 characters, else the rounded number alone.
    void toShortString(String& out, int32_t maxLength);
    // A number, or with a last character '*', '+', '-' or '/' the current frequency changed by
    // it; what is not a number becomes 20 Hz. As a user edit.
    void fromString(const char16_t* text) override;
    // About 5.3 % up or down, as a user edit.
    void increment() override;
    void decrement() override;

protected:
    ~VSTFreqValue() override = default;

private:
    void step(float delta);
};

// A quality from 0 to 32767, default 0; towards the engine only in its engine form, 0.33/36 to
// 1 (the filter's quality is 36 times it). Its type code names the pass and shelf types whose
// filters have no quality. GUI thread.
class VSTQValue : public UIntDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTQValue, UIntDefValue)

    static constexpr int32_t kMaximum = 32767;

    VSTQValue();
    VSTQValue(const VSTQValue& other) = default;
    CmObject* clone() const override { return new VSTQValue(*this); }

    // The engine form of a normalized position, and the position of an engine form.
    static float engineFormOf(float normalized) { return (normalized * 35.67f + 0.33f) / 36.0f; }
    static float normalizedOf(float engineForm) { return (engineForm * 36.0f - 0.33f) / 35.67f; }
    float getEngineForm() { return engineFormOf(getNormalized()); }

    // A filter type id (0 initially, copied by clones).
    int32_t getTypeCode() const { return typeCode_; }
    void setTypeCode(int32_t code) { typeCode_ = code; }

    // "H shelf", "L shelf", "H pass", "L pass" for the codes 2 to 5, else 0.0 to 12.0.
    void toString(String& out) override;
    // A number of that 0 to 12 scale, as a user edit; a text without one changes nothing.
    void fromString(const char16_t* text) override;
    // 91 steps up or down, as a user edit.
    void increment() override;
    void decrement() override;

protected:
    ~VSTQValue() override = default;

private:
    int32_t typeCode_ = 0;
};

} // namespace vorn
