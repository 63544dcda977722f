// TTimeFields, a time broken into the fields of its display format, with the per-kind field
// layout and the integer counting underneath (milliseconds, subframes, drop-frame labels).
#pragma once

#include <cstdint>

namespace vorn {

class ISignatureTrack;
class TTime;

// A plain record, copied by value.
struct TTimeFields
{
    static constexpr int32_t kMaxFields = 7;
    static constexpr int64_t kUnlimited = 2147483647;
    static constexpr int32_t kSubframesPerFrame = 80;

    // Flag bits.
    static constexpr uint16_t kNegative = 0x1;
    static constexpr uint16_t kLength = 0x2;         // musical fields count from 0, no 24-hour wrap
    static constexpr uint16_t kHideLeadingZeros = 0x4;
    static constexpr uint16_t kHideLastField = 0x8;  // subframes, quarter frames

    // Field indexes of the day-based kinds (1 to 7 and 11 to 15) and of the musical kind.
    enum : int32_t
    {
        kDay = 0,
        kHour = 1,
        kMinute = 2,
        kSecond = 3,
        kFrame = 4,
        kSubframe = 5,
        kBar = 0,
        kBeat = 1,
        kSixteenth = 2,
        kTick = 3
    };

    TTimeFields() = default;
    explicit TTimeFields(int32_t kind) : kind(kind) {}

    // Switching to another kind clears the numbers.
    void setKind(int32_t newKind);

    int32_t fieldCount() const;
    int32_t lastFieldIndex() const { return fieldCount() - 1; }
    // Indexes outside the kind's fields read as 0 and are not written.
    int64_t getNumber(int32_t index) const;
    void setNumber(int32_t index, int64_t number);
    // As shown: bar, beat and sixteenth of the musical kind count from 1 unless it is a length.
    int64_t getDisplayNumber(int32_t index) const;
    void setDisplayNumber(int32_t index, int64_t number);

    bool isNegative() const;
    void setNegative(bool negative) { setFlag(kNegative, negative); }
    bool isLength() const { return (flags & kLength) != 0; }
    void setLength(bool length) { setFlag(kLength, length); }
    bool hidesLeadingZeros() const { return (flags & kHideLeadingZeros) != 0; }
    void setHideLeadingZeros(bool hide) { setFlag(kHideLeadingZeros, hide); }
    bool hidesLastField() const { return (flags & kHideLastField) != 0; }
    void setHideLastField(bool hide) { setFlag(kHideLastField, hide); }

    // The field's limit (kUnlimited for the open ones); the user kind's frames follow the user
    // frame rate.
    int64_t fieldLimit(int32_t index) const;
    int32_t fieldWidth(int32_t index) const;
    // A typed drop-frame label that the count skips (frames 0 and 1 of a minute not divisible
    // by ten) becomes the first label of that minute, frame 2: the conversion would read frame 1
    // back as the last frame of the minute before. Each field after the days carries what is
    // beyond its limit into the field before it before the label is judged. Other records stay
    // as they are.
    void roundUpSkippedLabel();
    // The separator written after the field; 0 after the last one.
    char16_t separatorAfter(int32_t index) const;
    bool isZeroPadded(int32_t index) const;
    // The fields a text shows; keepLeading keeps the leading zero fields.
    void visibleRange(bool keepLeading, int32_t& first, int32_t& last) const;
    // Adds a delta to the field in display terms; a negative result in the first field flips
    // the sign of the record.
    void addToField(int32_t index, int64_t delta);
    void copyNumbers(const TTimeFields& other);

    int64_t numbers[kMaxFields] = {};
    int32_t kind = 1;
    uint16_t flags = 0;

private:
    void setFlag(uint16_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
};

// The ticks of one beat of a signature with that denominator: 1920 / denominator (a
// denominator below 1 counts as 1).
double beatTicksOf(int32_t denominator);
// The sixteenths that start inside one beat of a signature with that denominator: 4 in
// quarter-note beats, 2 in eighth-note beats, at least 1.
int64_t sixteenthsPerBeat(int32_t denominator);

// The integer counting of a kind: x (in the kind's unit, not negative) as milliseconds,
// subframes, drop-frame label subframes or whole units; fromCount is the inverse.
int64_t toCount(int32_t kind, double x);
double fromCount(int32_t kind, int64_t count);

// The bar index the musical fields name. A position shows the index + 1 (bar 0 and the bars below
// it come before the first bar), a shown bar below 0 held as its magnitude under the negative
// flag; a length shows the index, its magnitude under the flag.
int64_t barIndexOf(const TTimeFields& fields);

// Fills the record from the time: the record takes the time's kind, its negative flag is
// recomputed and its other flags are kept. A musical time without a signature track leaves
// the numbers as they were.
void toFields(TTimeFields& fields, const TTime& time);
// Sets the time's value from the record; false (time unchanged) when the kinds differ, a
// musical time has no signature track or the numbers count beyond the 64-bit range.
bool fromFields(const TTimeFields& fields, TTime& time);

} // namespace vorn
