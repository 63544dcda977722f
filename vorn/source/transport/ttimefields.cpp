// TTimeFields: the per-kind field layout, the counting of milliseconds, subframes and
// drop-frame labels, and the conversion of times into fields and back.
#include "transport/ttimefields.h"

#include "tempobeat/itempotrack.h"
#include "transport/ttime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

constexpr int64_t U = TTimeFields::kUnlimited;

// The largest magnitude of a time the linear fields show, in its kind's unit: its counts
// (thousandths, subframes, drop-frame labels, samples) stay far inside 64 bits. A time read from
// a damaged file may hold any double: a larger one shows as this, one that is not a number as 0.
constexpr double kLargestShownTime = 1.0e15;

double shownValue(double x)
{
    if (std::isnan(x))
        return 0.0;
    return std::clamp(x, -kLargestShownTime, kLargestShownTime);
}

// The count times the field's limit plus the field's number; false when that leaves the 64-bit
// range, as a typed count of film feet can.
bool appendField(int64_t& count, int64_t limit, int64_t number)
{
    return !__builtin_mul_overflow(count, limit, &count) && !__builtin_add_overflow(count, number, &count);
}

struct FieldLayout
{
    int32_t count;
    int64_t limits[TTimeFields::kMaxFields];
    char16_t separators[TTimeFields::kMaxFields];
    int32_t widths[TTimeFields::kMaxFields];
};

// One row per kind; the frame limit of the user kind (11) is read from the user frame rate.
constexpr FieldLayout kLayouts[kTimeKindCount] = {
    {4, {U, 16, 4, 4}, {u'.', u'.', u'.'}, {5, 2, 2, 3}},
    {5, {99, 24, 60, 60, 1000}, {u' ', u':', u':', u'.'}, {2, 2, 2, 2, 3}},
    {6, {99, 24, 60, 60, 24, 80}, {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 25, 80}, {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80}, {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80}, {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80}, {u' ', u':', u':', u';', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80}, {u' ', u':', u':', u';', u'.'}, {2, 2, 2, 2, 2, 2}},
    {2, {U, 40}, {u'\''}, {6, 2}},
    {3, {U, 16, 4}, {u'+', u':'}, {6, 2, 1}},
    {1, {U}, {}, {10}},
    {6, {99, 24, 60, 60, 60, 80}, {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 24, 80}, {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 25, 80}, {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 60, 80}, {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 60, 80}, {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {1, {U}, {}, {10}},
};

// A kind outside the table (read from a document) uses the single-count layout of bars.
const FieldLayout& layoutOf(int32_t kind)
{
    return kLayouts[(kind >= 0 && kind < kTimeKindCount) ? kind : kTimeBars];
}

bool isDayKind(int32_t kind)
{
    return kind == kTimeSeconds || isTimecodeKind(kind);
}

// Drop-frame timecode skips the labels 0 and 1 of every minute not divisible by ten.
constexpr int64_t kFramesPerTenMinutes = 17982;
constexpr int64_t kFramesPerMinute = 1798;
constexpr int64_t kLabelsPerTenMinutes = 18000;
constexpr int64_t kLabelsPerMinute = 1800;

int64_t frameToLabel(int64_t n)
{
    const int64_t blocks = n / kFramesPerTenMinutes;
    const int64_t rest = n % kFramesPerTenMinutes;
    int64_t label = n + 18 * blocks;
    if (rest >= kLabelsPerMinute)
        label += 2 * ((rest - 2) / kFramesPerMinute);
    return label;
}

int64_t labelToFrame(int64_t label)
{
    if (label <= 0)
        return label;
    const int64_t blocks = (label - 1) / kLabelsPerTenMinutes;
    const int64_t inBlock = label - kLabelsPerTenMinutes * blocks;
    int64_t n = label - 18 * blocks;
    if (inBlock > kLabelsPerMinute)
        n -= 2 + 2 * ((inBlock - 1801) / kLabelsPerMinute);
    return n;
}

} // namespace

void TTimeFields::setKind(int32_t newKind)
{
    if (newKind == kind)
        return;
    kind = newKind;
    for (int64_t& number : numbers)
        number = 0;
}

int32_t TTimeFields::fieldCount() const
{
    return layoutOf(kind).count;
}

int64_t TTimeFields::getNumber(int32_t index) const
{
    return (index >= 0 && index < fieldCount()) ? numbers[index] : 0;
}

void TTimeFields::setNumber(int32_t index, int64_t number)
{
    if (index >= 0 && index < fieldCount())
        numbers[index] = number;
}

int64_t TTimeFields::getDisplayNumber(int32_t index) const
{
    const int64_t number = getNumber(index);
    if (kind == kTimeTicks && index <= kSixteenth && !isLength())
        return number + 1;
    return number;
}

void TTimeFields::setDisplayNumber(int32_t index, int64_t number)
{
    if (kind == kTimeTicks && index <= kSixteenth && !isLength())
        number -= 1;
    setNumber(index, number);
}

bool TTimeFields::isNegative() const
{
    if ((flags & kNegative) == 0)
        return false;
    if (kind == kTimeTicks && !isLength())
        return true;
    for (int32_t i = 0; i < fieldCount(); i++) {
        if (numbers[i] != 0)
            return true;
    }
    return false;
}

void TTimeFields::roundUpSkippedLabel()
{
    if (!isDropFrameKind(kind))
        return;
    // Fields typed beyond their limits carry first, so a label reached by the carry is judged
    // as the label it is. The carry goes on into the days (an hour is a whole number of ten
    // minutes, so the minute's label stays what it was): a carry into 99 minutes or hours would
    // otherwise leave three digits in a field that shows two.
    for (int32_t i = lastFieldIndex(); i > kDay; i--) {
        const int64_t limit = fieldLimit(i);
        if (numbers[i] >= limit) {
            numbers[i - 1] += numbers[i] / limit;
            numbers[i] %= limit;
        }
    }
    if (numbers[kFrame] < 2 && numbers[kSecond] == 0 && numbers[kMinute] % 10 != 0) {
        numbers[kFrame] = 2;
        numbers[kSubframe] = 0;
    }
}

double beatTicksOf(int32_t denominator) { return 1920.0 / std::max(denominator, 1); }

int64_t sixteenthsPerBeat(int32_t denominator) { return static_cast<int64_t>(std::ceil(beatTicksOf(denominator) / 120.0)); }

int64_t TTimeFields::fieldLimit(int32_t index) const
{
    if (index < 0 || index >= fieldCount())
        return U;
    if (kind == kTimeUser && index == kFrame)
        return getUserFrameRate();
    return layoutOf(kind).limits[index];
}

int32_t TTimeFields::fieldWidth(int32_t index) const
{
    return (index >= 0 && index < fieldCount()) ? layoutOf(kind).widths[index] : 0;
}

char16_t TTimeFields::separatorAfter(int32_t index) const
{
    return (index >= 0 && index < lastFieldIndex()) ? layoutOf(kind).separators[index] : 0;
}

bool TTimeFields::isZeroPadded(int32_t index) const
{
    if (kind == kTimeTicks)
        return false;
    if (isDayKind(kind))
        return index > kHour;
    return index > 0;
}

void TTimeFields::visibleRange(bool keepLeading, int32_t& first, int32_t& last) const
{
    first = 0;
    last = lastFieldIndex();
    const bool hasSubfield = (kind >= kTime24 && kind <= kTime30Drop) || kind == kTimeFeet35
                             || (kind >= kTimeUser && kind <= kTime60);
    if (hasSubfield) {
        if (hidesLastField() || !hasTimeDisplayFlag(kShowTimecodeSubframes))
            last--;
    } else if (kind == kTimeTicks && numbers[kBar] >= 99999) {
        last = fieldCount() - 2;
    }
    if (keepLeading)
        return;
    if (isDayKind(kind) && numbers[kDay] == 0)
        first = 1;
    if (hidesLeadingZeros()) {
        while (last - first > 1 && getDisplayNumber(first) == 0)
            first++;
    }
}

void TTimeFields::addToField(int32_t index, int64_t delta)
{
    if (index < 0 || index >= fieldCount())
        return;
    const bool negative = (flags & kNegative) != 0;
    if (kind == kTimeSamples) {
        if (negative)
            delta = -delta;
        int64_t result = numbers[0] + delta;
        if (result == 0) {
            setNegative(false);
        } else if (result < 0) {
            setNegative(!negative);
            result = -result;
        }
        numbers[0] = result;
        return;
    }
    if (negative && (index == 0 || isLength()))
        delta = -delta;
    int64_t result = getDisplayNumber(index) + delta;
    if (index == 0 && result < 0) {
        setNegative(!negative);
        result = -result;
    } else if (index == 0 && result == 0 && kind == kTimeTicks && !isLength()) {
        // The sign of a position's fields is its bar number's: bar 0 has none.
        setNegative(false);
    }
    setDisplayNumber(index, result);
}

void TTimeFields::copyNumbers(const TTimeFields& other)
{
    for (int32_t i = 0; i < kMaxFields; i++)
        numbers[i] = other.numbers[i];
}

int64_t barIndexOf(const TTimeFields& fields)
{
    const int64_t bar = fields.numbers[TTimeFields::kBar];
    if ((fields.flags & TTimeFields::kNegative) == 0)
        return bar;
    return fields.isLength() ? -bar : -bar - 2;
}

int64_t toCount(int32_t kind, double x)
{
    if (kind == kTimeSeconds)
        return static_cast<int64_t>(std::trunc(x * 1000.0 + 0.0001));
    if (isDropFrameKind(kind)) {
        int64_t subframe = static_cast<int64_t>(std::trunc(std::fmod(x, 1.0) * 80.0 + 0.05));
        int64_t frame = static_cast<int64_t>(std::floor(x));
        if (subframe == 80) {
            subframe = 0;
            frame++;
        }
        return frameToLabel(frame) * 80 + subframe;
    }
    if (isTimecodeKind(kind))
        return static_cast<int64_t>(std::trunc(x * 80.0 + 0.05));
    return static_cast<int64_t>(std::trunc(x + 0.0001));
}

double fromCount(int32_t kind, int64_t count)
{
    if (kind == kTimeSeconds)
        return static_cast<double>(count) / 1000.0;
    if (isDropFrameKind(kind)) {
        const int64_t label = count / 80;
        return static_cast<double>(labelToFrame(label)) + static_cast<double>(count - 80 * label) / 80.0;
    }
    if (isTimecodeKind(kind))
        return static_cast<double>(count) / 80.0;
    return static_cast<double>(count);
}

void toFields(TTimeFields& fields, const TTime& time)
{
    fields.setKind(time.getKind());
    fields.setNegative(false);
    const int32_t kind = fields.kind;
    double x = time.getValue();

    if (kind == kTimeTicks) {
        ISignatureTrack* signature = time.getDomain().getSignatureTrack();
        if (!signature)
            return;
        const double r = getPPQBase() / 480.0;
        // A position a rounding error below a whole display tick shows that tick. The fields
        // count forward from the bar start also before the project start, so the nudge is
        // toward later times on both sides of zero.
        BarInfo info;
        signature->barInfo(x + 0.001 / r, info);
        fields.numbers[TTimeFields::kTick] =
            static_cast<int64_t>(std::trunc(std::fmod(info.ticksInBeat * r, getPPQBase() * 0.25)));
        fields.numbers[TTimeFields::kSixteenth] = static_cast<int64_t>(std::trunc(std::floor(info.ticksInBeat) / 120.0));
        fields.numbers[TTimeFields::kBeat] = info.beatIndex;
        // The inverse of barIndexOf: bar -1 of a position (the bar before the first) shows 0.
        const int64_t bar = info.barIndex;
        const bool negative = fields.isLength() ? bar < 0 : bar < -1;
        fields.numbers[TTimeFields::kBar] = !negative ? bar : (fields.isLength() ? -bar : -bar - 2);
        fields.setNegative(negative);
        return;
    }

    x = shownValue(x);
    if (kind == kTimeSamples) {
        fields.numbers[0] = static_cast<int64_t>(std::trunc(std::fabs(x) + 0.5));
        fields.setNegative(x < 0.0 && fields.numbers[0] != 0);
        return;
    }

    const int32_t last = fields.lastFieldIndex();
    int32_t lowest = 0;
    int64_t days = 0;
    const double perDay = isDayKind(kind) ? time.getDomain().unitsPerDay() : 0.0;
    // A user frame period read from a damaged file can make a day any positive double of units:
    // a day of less than one unit would give more days than 64 bits count, and a day longer than
    // the largest time shown a time of day beyond the counts' range. The counts then fill the
    // day field as they fill the other fields.
    if (isDayKind(kind) && perDay >= 1.0 && perDay <= kLargestShownTime) {
        lowest = 1;
        if (x < 0.0 && fields.isLength()) {
            fields.setNegative(true);
            x = -x;
        }
        if (x < 0.0 || x >= perDay) {
            days = static_cast<int64_t>(std::trunc(x / perDay));
            double rest = x - static_cast<double>(days) * perDay;
            if (x < 0.0) {
                // The time of day of the day before, counted back from it.
                fields.setNegative(true);
                if (rest <= -0.001) {
                    days--;
                    rest = x - static_cast<double>(days) * perDay;
                } else {
                    rest = 0.0;
                }
            }
            x = rest;
        }
    } else if (x < 0.0) {
        fields.setNegative(true);
        x = -x;
    }
    int64_t count = toCount(kind, x);
    if (lowest == 1) {
        // A time of day a rounding short of midnight counts a whole day: it is the next day's
        // midnight, not the midnight of this one that the hour field's wrap would show.
        int64_t perDayCount = 1;
        for (int32_t i = 1; i <= last; i++)
            perDayCount *= fields.fieldLimit(i);
        if (count >= perDayCount) {
            count -= perDayCount;
            days++;
        }
        fields.numbers[TTimeFields::kDay] = std::llabs(days);
    }
    for (int32_t i = last; i >= lowest; i--) {
        const int64_t limit = fields.fieldLimit(i);
        if (i == 0 || limit == TTimeFields::kUnlimited) {
            fields.numbers[i] = count;
            count = 0;
        } else {
            fields.numbers[i] = count % limit;
            count /= limit;
        }
    }
    bool allZero = true;
    for (int32_t i = 0; i <= last; i++)
        allZero = allZero && fields.numbers[i] == 0;
    if (allZero)
        fields.setNegative(false);
}

bool fromFields(const TTimeFields& fields, TTime& time)
{
    if (fields.kind != time.getKind())
        return false;
    const int32_t kind = fields.kind;
    const bool negative = (fields.flags & TTimeFields::kNegative) != 0;

    if (kind == kTimeTicks) {
        ISignatureTrack* signature = time.getDomain().getSignatureTrack();
        if (!signature)
            return false;
        const double r = getPPQBase() / 480.0;
        int64_t beat = fields.numbers[TTimeFields::kBeat];
        int64_t sixteenth = fields.numbers[TTimeFields::kSixteenth];
        if (beat == -1 && sixteenth == -1)
            beat = sixteenth = 0;
        const double ticks = static_cast<double>(fields.numbers[TTimeFields::kTick]) / r + static_cast<double>(sixteenth) * 120.0;
        int64_t bar = barIndexOf(fields);
        // A beat before the bar's first (a step down from it) that lies in the bar before counts
        // there by that bar's beats: the bar's own beat length would land inside a beat where the
        // bar before has another signature.
        BarInfo before;
        if (beat < 0 && signature->barInfo(signature->barToTicks(bar - 1, 0, 0.0), before) &&
            beat + before.numerator >= 0) {
            bar--;
            beat += before.numerator;
        }
        time.setValue(signature->barToTicks(bar, static_cast<int32_t>(beat), ticks));
        return true;
    }

    if (kind == kTimeSamples) {
        const double samples = static_cast<double>(fields.numbers[0]);
        time.setValue(negative ? -samples : samples);
        return true;
    }

    const int32_t last = fields.lastFieldIndex();
    if (isDayKind(kind)) {
        int64_t days = negative ? -fields.numbers[TTimeFields::kDay] : fields.numbers[TTimeFields::kDay];
        int64_t count = 0;
        int64_t perDayCount = 24;
        for (int32_t i = 1; i <= last; i++) {
            if (!appendField(count, fields.fieldLimit(i), fields.numbers[i]))
                return false;
            if (i >= 2)
                perDayCount *= fields.fieldLimit(i);
        }
        double value = 0.0;
        if (count < 0) {
            if (fields.isLength()) {
                value = -fromCount(kind, -count);
            } else {
                value = fromCount(kind, count + perDayCount);
                days--;
            }
        } else {
            if (!fields.isLength() && count >= perDayCount) {
                count -= perDayCount;
                days++;
            }
            value = fromCount(kind, count);
        }
        if (fields.isLength() && negative)
            value = -value;
        value += static_cast<double>(days) * time.getDomain().unitsPerDay();
        time.setValue(value);
        return true;
    }

    int64_t count = 0;
    for (int32_t i = 0; i <= last; i++) {
        const int64_t limit = i == 0 ? 1 : fields.fieldLimit(i);
        if (!appendField(count, limit, fields.numbers[i]))
            return false;
    }
    time.setValue(fromCount(kind, negative ? -count : count));
    return true;
}

void TTime::getFieldNumbers(int64_t numbers[7]) const
{
    TTimeFields fields(getKind());
    toFields(fields, *this);
    for (int32_t i = 0; i < TTimeFields::kMaxFields; i++)
        numbers[i] = fields.numbers[i];
}

double TTime::fieldsToValue(const int64_t numbers[7]) const
{
    TTimeFields fields(getKind());
    for (int32_t i = 0; i < TTimeFields::kMaxFields; i++)
        fields.numbers[i] = numbers[i];
    TTime result(*this);
    fromFields(fields, result);
    return result.getValue();
}

} // namespace vorn
