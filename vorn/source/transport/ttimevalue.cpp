// TTimeValueBase and TTimeValue: time values as text through their field records, with ranges,
// stepping and domains.
#include "transport/ttimevalue.h"

#include "base/classfactory.h"
#include "base/clampedint.h"
#include "base/fstring.h"
#include "base/fuid.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/ttimedomainvalue.h"
#include "tempobeat/itempotrack.h"
#include "transport/ttimetext.h"

#include <algorithm>
#include <climits>
#include <cmath>


namespace vorn {

namespace {

// One year in seconds: the default range of a time value.
constexpr double kYearSeconds = 31536000.0;

FUnknown* createTimeValue()
{
    return static_cast<CmObject*>(new TTimeValue());
}

FUnknown* createPrerollValue()
{
    return static_cast<CmObject*>(new TPrerollValue());
}

FUnknown* createDiffTimeValue()
{
    return static_cast<CmObject*>(new TDiffTimeValue());
}

// {02F454B2-650D-46FB-B841-F6639165FA1A}: a time value of 0 seconds, answering its value face.
FUnknown* createTimeValueFace()
{
    return static_cast<IValue2*>(new TTimeValue());
}

// {938CFD58-0866-4BEB-AA58-09F39B4D4596}: the same, answering its ITimeValue face.
FUnknown* createTimeValueInterface()
{
    return static_cast<ITimeValue*>(new TTimeValue());
}

const uint8_t* valueClassId()
{
    static const FUID id = FUID::fromInts(0x02F454B2, 0x650D46FB, 0xB841F663, 0x9165FA1A);
    return id.data();
}

const uint8_t* interfaceClassId()
{
    static const FUID id = FUID::fromInts(0x938CFD58, 0x08664BEB, 0xAA5809F3, 0x9B4D4596);
    return id.data();
}

MetaClass gTimeValueByValueId(nullptr, &createTimeValueFace, valueClassId(), nullptr);
MetaClass gTimeValueByInterfaceId(nullptr, &createTimeValueInterface, interfaceClassId(), nullptr);

} // namespace

const FUID& ITimeValue::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x32EE8A25, 0x2E93467D, 0xABA957F7, 0xA180573D));
    return id;
}

MetaClass TTimeValueBase::metaClass("TTimeValueBase", nullptr, nullptr, &UValue::metaClass, 0);
MetaClass TTimeValue::metaClass("TTimeValue", &createTimeValue, nullptr, &TTimeValueBase::metaClass, 0);
MetaClass TPrerollValue::metaClass("TPrerollValue", &createPrerollValue, nullptr, &TTimeValue::metaClass, 0);
MetaClass TDiffTimeValue::metaClass("TDiffTimeValue", &createDiffTimeValue, nullptr, &TTimeValueBase::metaClass, 0);

TTimeValueBase::TTimeValueBase() : UValue(0x202) {}

TTimeValueBase::TTimeValueBase(const TTimeValueBase& other) : UValue(other), timeFlags_(other.timeFlags_) {}

void TTimeValueBase::setTimeFlag(int32_t bit, bool on)
{
    timeFlags_ = on ? (timeFlags_ | bit) : (timeFlags_ & ~bit);
    changed(kMsgChanged);
}

void TTimeValueBase::applyFieldOptions(TTimeFields& fields) const
{
    fields.setLength(isLength());
    fields.setHideLeadingZeros(isCompact());
    fields.setHideLastField(hidesLastField());
}

void TTimeValueBase::toString(String& out)
{
    TTimeFields fields;
    getFields(fields);
    String text;
    formatTimeFields(fields, isCompact(), text);
    out.assign(text);
}

void TTimeValueBase::toCompactString(String& out)
{
    const int32_t saved = timeFlags_;
    timeFlags_ |= kCompact;
    toString(out);
    timeFlags_ = saved;
}

bool TTimeValueBase::parse(const char16_t* text, bool notify)
{
    if (!text)
        return false;
    // The text counts as the value shows it: a length between two times counts its bars and
    // beats from 0 also without the length option.
    TTimeFields fields(getDomain().getKind());
    getFields(fields);
    String typed;
    typed.assign16(text);
    if (!parseTimeFields(typed, fields))
        return false;
    setFields(fields, notify);
    return true;
}

void TTimeValueBase::fromString(const char16_t* text)
{
    parse(text, true);
}

void TTimeValueBase::setString(const char16_t* text, bool tellController)
{
    parse(text, tellController);
}

TTimeValue::TTimeValue(const TTime& time, bool isSigned) : time_(time)
{
    maximum_ = TTime(TTimeDomain::secondsDomain(), kYearSeconds).getValueIn(time_.getDomain());
    if (isSigned) {
        timeFlags_ |= kSigned;
        minimum_ = -maximum_;
    }
}

TTimeValue::TTimeValue(const TTimeDomain& domain, bool isSigned) : TTimeValue(TTime(domain, 0.0), isSigned) {}

TTimeValue::TTimeValue(const TTimeValue& other)
    : TTimeValueBase(other), time_(other.time_), minimum_(other.minimum_), maximum_(other.maximum_)
{
}

double TTimeValue::clamp(double units) const
{
    if (units < minimum_)
        return minimum_;
    if (units > maximum_)
        return maximum_;
    return units;
}

void TTimeValue::storeUnits(double units)
{
    if (std::isnan(units))
        return;
    const double clamped = clamp(units);
    if (clamped == time_.getValue())
        return;
    time_.setValue(clamped);
    changed(kMsgChanged);
}

tresult TTimeValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITimeValue>(this, iid, obj))
        return kResultOk;
    return TTimeValueBase::queryInterface(iid, obj);
}

void TTimeValue::setSeconds(double seconds, bool report)
{
    setTime(TTime(TTimeDomain::secondsDomain(), seconds));
    if (report)
        reportEdit();
}

bool TTimeValue::setDomainFrom(FUnknown* object)
{
    IPtr<ITimeFormat> format = vorn::queryInterface<ITimeFormat>(object);
    CmObject* value = format ? toCmObject(object) : nullptr;
    if (!value || !value->isTypeOf("TTimeDomainValue"))
        return false;
    setDomain(static_cast<TTimeDomainValue*>(value)->getDomain());
    return true;
}

int32_t TTimeValue::getInt()
{
    return truncateToInt32(time_.getValue());
}

void TTimeValue::setInt(int32_t value)
{
    storeUnits(value);
}

int32_t TTimeValue::getMin()
{
    return truncateToInt32(minimum_);
}

int32_t TTimeValue::getMax()
{
    return truncateToInt32(maximum_);
}

void TTimeValue::setMin(int32_t value)
{
    setMinimum(TTime(time_.getDomain(), static_cast<double>(value)));
}

void TTimeValue::setMax(int32_t value)
{
    setMaximum(TTime(time_.getDomain(), static_cast<double>(value)));
}

void TTimeValue::decrement()
{
    storeUnits(time_.getValue() - (time_.getKind() == kTimeTicks ? 480.0 : 1.0));
    reportEdit();
}

void TTimeValue::increment()
{
    storeUnits(time_.getValue() + (time_.getKind() == kTimeTicks ? 480.0 : 1.0));
    reportEdit();
}

TTimeDomain TTimeValue::getDomain() const
{
    TGTransport* transport = TGTransport::instance();
    if (TTimeValueBase::isFollowingDisplayFormat() && transport)
        return transport->getDisplayDomain();
    return time_.getDomain();
}

void TTimeValue::setTime(const TTime& time)
{
    storeUnits(time.getValueIn(time_.getDomain()));
}

void TTimeValue::setTimeAndReportEdit(const TTime& time)
{
    setTime(time);
    reportEdit();
}

void TTimeValue::setUnits(double units)
{
    storeUnits(units);
}

void TTimeValue::setMinimum(const TTime& minimum)
{
    const double value = minimum.getValueIn(time_.getDomain());
    if (value == minimum_)
        return;
    minimum_ = value;
    if (minimum_ > maximum_)
        maximum_ = minimum_;
    if (time_.getValue() < minimum_) {
        storeUnits(minimum_);
        return;
    }
    changed(kMsgChanged);
}

void TTimeValue::setMaximum(const TTime& maximum)
{
    const double value = maximum.getValueIn(time_.getDomain());
    if (value == maximum_)
        return;
    maximum_ = value;
    if (time_.getValue() > maximum_) {
        time_.setValue(maximum_);
    }
    changed(kMsgChanged);
}

void TTimeValue::getMinimum(TTime& out) const
{
    out.setValue(time_.getDomain().convertValue(minimum_, out.getDomain()));
}

void TTimeValue::getMaximum(TTime& out) const
{
    out.setValue(time_.getDomain().convertValue(maximum_, out.getDomain()));
}

void TTimeValue::setDomain(const TTimeDomain& domain)
{
    if (isFollowingDisplayFormat() || time_.getDomain().isSameUnit(domain))
        return;
    minimum_ = time_.getDomain().convertValue(minimum_, domain);
    maximum_ = time_.getDomain().convertValue(maximum_, domain);
    time_.convertTo(domain);
    changed(kMsgChanged);
}

namespace {

// Positions on the project's time line show the project's timecode start, except in the film
// kinds while feet and frames count from the project start.
bool takesTimecodeStart(int32_t kind, int32_t timeFlags)
{
    return !isMusicalKind(kind) && !(timeFlags & (TTimeValueBase::kRelative | TTimeValueBase::kLength))
           && !(isFilmKind(kind) && hasTimeDisplayFlag(kFeetFromProjectStart));
}

bool takesBarOffset(int32_t kind, int32_t timeFlags)
{
    return kind == kTimeTicks && !(timeFlags & (TTimeValueBase::kRelative | TTimeValueBase::kLength));
}

} // namespace

void TTimeValue::getFields(TTimeFields& fields)
{
    TGTransport* transport = TGTransport::instance();
    if (isFollowingDisplayFormat() && transport) {
        IPtr<TTimeValue> shown = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(transport->getDisplayDomain(), time_)));
        shown->timeFlags_ = timeFlags_ & (kRelative | kLength | kCompact | kHideLastField);
        shown->getFields(fields);
        return;
    }
    TransportDevice* device = TransportDevice::instance();
    TTime shown(time_);
    if (device && takesTimecodeStart(shown.getKind(), timeFlags_))
        shown.add(device->getTimecodeStart());
    applyFieldOptions(fields);
    toFields(fields, shown);
    const int32_t kind = fields.kind;
    if ((isTimecodeKind(kind) || kind == kTimeFeet35) && !hasTimeDisplayFlag(kShowTimecodeSubframes))
        fields.setNumber(fields.lastFieldIndex(), 0);
    if (device && takesBarOffset(kind, timeFlags_))
        fields.addToField(TTimeFields::kBar, device->getBarOffset());
}

void TTimeValue::setFields(const TTimeFields& fields, bool notify)
{
    TGTransport* transport = TGTransport::instance();
    if (isFollowingDisplayFormat() && transport) {
        IPtr<TTimeValue> shown = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(transport->getDisplayDomain(), 0.0), true));
        shown->timeFlags_ = timeFlags_ & (kRelative | kLength | kCompact | kHideLastField);
        shown->setFields(fields, false);
        setTime(shown->getTime());
    } else {
        TransportDevice* device = TransportDevice::instance();
        TTimeFields record = fields;
        applyFieldOptions(record);
        if (device && takesBarOffset(record.kind, timeFlags_))
            record.addToField(TTimeFields::kBar, -int64_t(device->getBarOffset()));
        TTime parsed(time_.getDomain(), 0.0);
        if (!fromFields(record, parsed))
            return;
        if (device && takesTimecodeStart(parsed.getKind(), timeFlags_))
            parsed.subtract(device->getTimecodeStart());
        setTime(parsed);
    }
    if (notify)
        reportEdit();
}

void TTimeValue::afterRead(const TTimeDomain& before)
{
    if (!before.isSameUnit(time_.getDomain())) {
        minimum_ = before.convertValue(minimum_, time_.getDomain());
        maximum_ = before.convertValue(maximum_, time_.getDomain());
    }
    time_.setValue(clamp(finiteStoredValue(time_.getValue())));
    changed(kMsgChanged);
}

bool TTimeValue::readBinary(CmStreamContext& archive)
{
    const TTimeDomain before = time_.getDomain();
    const bool done = time_.readBinary(archive);
    afterRead(before);
    return done;
}

bool TTimeValue::writeBinary(CmStreamContext& archive) const
{
    return time_.writeBinary(archive);
}

bool TTimeValue::store(FAttributes& attributes) const
{
    return time_.store(attributes);
}

bool TTimeValue::restore(const FAttributes& attributes)
{
    const TTimeDomain before = time_.getDomain();
    const bool done = time_.restore(attributes);
    afterRead(before);
    return done;
}

TTimeProxyValue::TTimeProxyValue(TTimeValue* target) : TTimeValue(TTime())
{
    setFlagBits(kImmediate, true);
    setTarget(target);
}

TTimeProxyValue::~TTimeProxyValue()
{
    setTarget(nullptr);
}

void TTimeProxyValue::setTarget(TTimeValue* target)
{
    // Held while the old target goes: it may be this target, held only by the proxy.
    IPtr<TTimeValue> kept(target);
    if (target_) {
        FObject::removeDependent(static_cast<IDependent*>(target_), static_cast<IDependent*>(this));
        target_->release();
    }
    target_ = target;
    if (target_) {
        target_->addRef();
        target_->addDependent(static_cast<IDependent*>(this));
        copyTarget();
    }
}

void TTimeProxyValue::copyTarget()
{
    // Silent while copying: a half-copied state must not be written back to the target.
    const bool wasSuspended = hasFlag(kNotifySuspended);
    setFlagBits(kNotifySuspended, true);
    TTime minimum(getTime().getDomain(), 0.0);
    TTime maximum(getTime().getDomain(), 0.0);
    target_->getMinimum(minimum);
    target_->getMaximum(maximum);
    // Bounds first, wide open, so that the copied time is not clamped by the old ones.
    setMaximum(maximum);
    setMinimum(minimum);
    setMaximum(maximum);
    setTime(target_->getTime());
    setFlagBits(kNotifySuspended, wasSuspended);
}

void TTimeProxyValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (!target_ || changedObject != target_)
        return;
    if (message == kMsgDestroyed) {
        target_->release();
        target_ = nullptr;
        return;
    }
    copyTarget();
    // Announced at once; the copy needs no writing back.
    if (!hasFlag(kNotifySuspended | kSilentUntilDependent))
        CmObject::changed(kMsgChanged);
}

void TTimeProxyValue::changed(int32_t message)
{
    if (hasFlag(kNotifySuspended | kSilentUntilDependent))
        return;
    if (message == kMsgChanged && target_) {
        const double theirs = target_->getTime().getValueIn(getTime().getDomain());
        const double tolerance = getTime().getKind() == kTimeSamples ? 0.5 : 0.0001;
        if (std::fabs(theirs - getTime().getValue()) >= tolerance)
            target_->setTimeAndReportEdit(getTime());
    }
    deferUpdate(message);
}

TPrerollValue::TPrerollValue() : TTimeValue(TTime())
{
    setMaximum(TTime(TTimeDomain::secondsDomain(), 30.0));
    setCompact(true);
    setRelative(true);
    setLength(true);
    setHideLastField(true);
    setStepByUnit(true);
}

TDiffTimeValue::TDiffTimeValue(const TTimeDomain& domain, double start, double end)
    : startTime_(domain, start), endTime_(domain, end)
{
}

TDiffTimeValue::TDiffTimeValue(const TTime& start, const TTime& end) : startTime_(start), endTime_(end) {}

TDiffTimeValue::TDiffTimeValue(const TDiffTimeValue& other)
    : TTimeValueBase(other), startTime_(other.startTime_), endTime_(other.endTime_)
{
}

void TDiffTimeValue::setTimes(const TTime& start, const TTime& end)
{
    if (startTime_.isEqual(start) && endTime_.isEqual(end))
        return;
    startTime_.assignConverted(start);
    endTime_.assignConverted(end);
    changed(kMsgChanged);
}

void TDiffTimeValue::getTimes(TTime& start, TTime& end) const
{
    start.assignConverted(startTime_);
    end.assignConverted(endTime_);
}

void TDiffTimeValue::setUnits(double start, double end)
{
    if (start == startTime_.getValue() && end == endTime_.getValue())
        return;
    startTime_.setValue(start);
    endTime_.setValue(end);
    changed(kMsgChanged);
}

void TDiffTimeValue::setDomain(const TTimeDomain& domain)
{
    startTime_.convertTo(domain);
    endTime_.convertTo(domain);
    changed(kMsgChanged);
}

double TDiffTimeValue::step() const
{
    const int32_t kind = endTime_.getKind();
    return kind == kTimeTicks ? 480.0 : (kind == kTimeSeconds ? 0.001 : 1.0);
}

void TDiffTimeValue::decrement()
{
    endTime_.setValue(endTime_.getValue() - step());
    reportEdit();
    changed(kMsgChanged);
}

void TDiffTimeValue::increment()
{
    endTime_.setValue(endTime_.getValue() + step());
    reportEdit();
    changed(kMsgChanged);
}

namespace {

// Bar, beat, sixteenth and tick: the fields of a musical length.
constexpr int32_t kSpanFields = 4;

// The ticks a borrowed sixteenth lends the tick field under the denominator: a sixteenth's, or
// a beat's where a beat is smaller (a thirty-second in 7/32).
int64_t tickBorrowOf(int32_t denominator)
{
    return static_cast<int64_t>(std::min(120.0, beatTicksOf(denominator)) * getPPQBase() / 480.0);
}

// The musical fields of the time with its bar index in the bar field: the fields show a bar
// number, and before 0 its magnitude; the beats count forward from the bar's start on both sides.
void signedFieldNumbers(const TTime& time, int64_t numbers[TTimeFields::kMaxFields])
{
    TTimeFields fields(time.getKind());
    toFields(fields, time);
    std::copy(fields.numbers, fields.numbers + TTimeFields::kMaxFields, numbers);
    numbers[TTimeFields::kBar] = barIndexOf(fields);
}

// The fields of the musical length from the earlier time to the later one: the later's fields
// less the earlier's, each borrow going by the signature at the earlier time.
void musicalSpan(const TTime& earlier, const TTime& later, int64_t span[kSpanFields])
{
    int64_t from[TTimeFields::kMaxFields];
    int64_t to[TTimeFields::kMaxFields];
    signedFieldNumbers(earlier, from);
    signedFieldNumbers(later, to);
    int64_t bars = to[TTimeFields::kBar] - from[TTimeFields::kBar];
    int64_t beats = to[TTimeFields::kBeat] - from[TTimeFields::kBeat];
    int64_t sixteenths = to[TTimeFields::kSixteenth] - from[TTimeFields::kSixteenth];
    int64_t ticks = to[TTimeFields::kTick] - from[TTimeFields::kTick];
    // Borrows go by the signature at the earlier time: the sixteenths of its beat (2 in 6/8,
    // 8 in 2/2) and the beats of its bar.
    BarInfo info;
    if (ISignatureTrack* signature = earlier.getDomain().getSignatureTrack())
        signature->barInfo(earlier.getValue(), info);
    if (ticks < 0) {
        ticks += tickBorrowOf(info.denominator);
        sixteenths--;
    }
    if (sixteenths < 0) {
        sixteenths += sixteenthsPerBeat(info.denominator);
        beats--;
    }
    if (beats < 0) {
        beats += info.numerator;
        bars--;
    }
    span[TTimeFields::kBar] = bars;
    span[TTimeFields::kBeat] = beats;
    span[TTimeFields::kSixteenth] = sixteenths;
    span[TTimeFields::kTick] = ticks;
}

// Whether the length between the start and the end shows the fields, their sign included.
bool showsSpan(const TTime& start, double end, const TTimeFields& fields)
{
    const TTime other(start.getDomain(), end);
    const bool backwards = fields.isNegative();
    if (backwards ? !start.isGreater(other) : other.isLess(start))
        return false;
    int64_t span[kSpanFields];
    musicalSpan(backwards ? other : start, backwards ? start : other, span);
    return std::equal(span, span + kSpanFields, fields.numbers);
}

// An end whose length from the start shows the fields: the kept end or the fallback when they
// show them, else the fields added to (or, backwards, taken from) the start's with each of the
// carries that undo the display's borrows, which go by the signature at the earlier time; the
// fallback when no end shows them (a typed field beyond its range). Across a signature change
// the fields count in bars and beats of both signatures, which carries by one alone can miss.
// A kept end less than a shown tick from a fallback that shows the fields too lies between the
// ticks the fields count: the fallback is the length typed, exactly.
double endShowingSpan(const TTime& start, const TTimeFields& fields, double kept, double fallback)
{
    const bool fallbackShows = showsSpan(start, fallback, fields);
    if (showsSpan(start, kept, fields) && !(fallbackShows && std::fabs(kept - fallback) < 480.0 / getPPQBase()))
        return kept;
    if (fallbackShows)
        return fallback;
    ISignatureTrack* signature = start.getDomain().getSignatureTrack();
    if (!signature)
        return fallback;
    const bool backwards = fields.isNegative();
    const int64_t sign = backwards ? -1 : 1;
    int64_t from[TTimeFields::kMaxFields];
    signedFieldNumbers(start, from);
    for (int32_t carries = 0; carries < 8; carries++) {
        const int64_t bar = (carries & 4) ? 1 : 0;
        const int64_t beat = (carries & 2) ? 1 : 0;
        const int64_t tick = (carries & 1) ? 1 : 0;
        int64_t to[TTimeFields::kMaxFields] = {};
        to[TTimeFields::kBar] = from[TTimeFields::kBar] + sign * (fields.numbers[TTimeFields::kBar] + bar);
        // The borrows of the earlier time's signature: the start's, or backwards the end's bar's.
        BarInfo info;
        const double earlier = backwards ? signature->barToTicks(to[TTimeFields::kBar], 0, 0.0) : start.getValue();
        if (!signature->barInfo(earlier, info))
            continue;
        const int64_t tickBorrow = tickBorrowOf(info.denominator);
        const int64_t sixteenthBorrow = sixteenthsPerBeat(info.denominator);
        to[TTimeFields::kBeat] =
            from[TTimeFields::kBeat] + sign * (fields.numbers[TTimeFields::kBeat] + beat - bar * info.numerator);
        to[TTimeFields::kSixteenth] =
            from[TTimeFields::kSixteenth] + sign * (fields.numbers[TTimeFields::kSixteenth] + tick - beat * sixteenthBorrow);
        to[TTimeFields::kTick] = from[TTimeFields::kTick] + sign * (fields.numbers[TTimeFields::kTick] - tick * tickBorrow);
        const double end = start.fieldsToValue(to);
        if (showsSpan(start, end, fields))
            return end;
    }
    return fallback;
}

} // namespace

void TDiffTimeValue::getFields(TTimeFields& fields)
{
    applyFieldOptions(fields);
    fields.setLength(true);
    if (startTime_.getKind() != kTimeTicks) {
        const TTime end(startTime_.getDomain(), endTime_);
        toFields(fields, TTime(startTime_.getDomain(), end.getValue() - startTime_.getValue()));
        return;
    }
    const bool backwards = startTime_.isGreater(endTime_);
    int64_t span[kSpanFields];
    musicalSpan(backwards ? endTime_ : startTime_, backwards ? startTime_ : endTime_, span);
    fields.setKind(kTimeTicks);
    std::copy(span, span + kSpanFields, fields.numbers);
    fields.setNegative(backwards && std::any_of(span, span + kSpanFields, [](int64_t field) { return field != 0; }));
}

void TDiffTimeValue::setFields(const TTimeFields& fields, bool notify)
{
    if (startTime_.getKind() != kTimeTicks) {
        TTimeFields record = fields;
        record.setLength(true);
        TTime length(startTime_.getDomain(), 0.0);
        if (!fromFields(record, length))
            return;
        endTime_.assignConverted(TTime(startTime_.getDomain(), startTime_.getValue() + length.getValue()));
    } else {
        ISignatureTrack* signature = startTime_.getDomain().getSignatureTrack();
        if (!signature)
            return;
        BarInfo info;
        signature->barInfo(std::trunc(startTime_.getValue()), info);
        // Ticks carry by the beat of the start's signature (an eighth in 6/8, not always a
        // quarter).
        const double beatTicks = beatTicksOf(info.denominator);
        double ticks = static_cast<double>(fields.numbers[TTimeFields::kSixteenth]) * 120.0
                       + static_cast<double>(fields.numbers[TTimeFields::kTick]) * 480.0 / getPPQBase();
        double end = 0.0;
        if (fields.isNegative()) {
            // A span back from the start, shown as the start's fields less the end's: taken off
            // field by field, a borrow going by the bar it lands in, as the display borrows by
            // the earlier time's bar.
            int64_t bars = info.barIndex - fields.numbers[TTimeFields::kBar];
            int64_t beats = info.beatIndex - fields.numbers[TTimeFields::kBeat];
            ticks = info.ticksInBeat - ticks;
            BarInfo landing;
            // A bar has the beats of every bar back to its signature's start, and a bar before
            // that start (before the first bar) those of every bar before it: each turn borrows
            // from a whole run of such bars, so that very many beats take few turns.
            auto borrowBeat = [&] {
                while (beats < 0) {
                    signature->barInfo(signature->barToTicks(bars - 1, 0, 0.0), landing);
                    const int64_t perBar = std::max<int16_t>(landing.numerator, 1);
                    int64_t borrowed = -(beats + 1) / perBar + 1;
                    // The signature's bar length: the bar before the next signature may be cut short.
                    const auto barLength = static_cast<int64_t>(std::llround(perBar * beatTicksOf(landing.denominator)));
                    if (landing.barStart >= landing.signatureStart && barLength > 0)
                        borrowed = std::min(borrowed, (landing.barStart - landing.signatureStart) / barLength + 1);
                    bars -= borrowed;
                    beats += borrowed * perBar;
                }
            };
            borrowBeat();
            signature->barInfo(signature->barToTicks(bars, 0, 0.0), landing);
            if (ticks < 0.0) {
                const double beatLength = beatTicksOf(landing.denominator);
                const double borrowed = std::ceil(-ticks / beatLength);
                ticks += borrowed * beatLength;
                beats -= static_cast<int64_t>(borrowed);
                borrowBeat();
            }
            end = signature->barToTicks(bars, static_cast<int32_t>(beats), ticks);
        } else {
            // Beats past the bar carry once into the next bar, whose own signature places the
            // rest.
            ticks += info.ticksInBeat;
            int64_t beats = fields.numbers[TTimeFields::kBeat] + info.beatIndex;
            // Every whole beat of the ticks carries at once: the remainder is exactly what taking
            // them off one by one would leave, without a turn per beat of a huge field.
            if (ticks >= beatTicks) {
                const double rest = std::fmod(ticks, beatTicks);
                beats += static_cast<int64_t>((ticks - rest) / beatTicks);
                ticks = rest;
            }
            int64_t bars = fields.numbers[TTimeFields::kBar] + info.barIndex;
            if (beats > info.numerator) {
                bars++;
                beats -= info.numerator;
            }
            if (beats > INT32_MAX) {
                // More beats than the track takes go in as ticks of the end bar's beat.
                BarInfo landing;
                signature->barInfo(signature->barToTicks(bars, 0, 0.0), landing);
                ticks += static_cast<double>(beats) * beatTicksOf(landing.denominator);
                beats = 0;
            }
            end = signature->barToTicks(bars, static_cast<int32_t>(beats), ticks);
        }
        end = endShowingSpan(startTime_, fields, TTime(startTime_.getDomain(), endTime_).getValue(), end);
        endTime_.assignConverted(TTime(startTime_.getDomain(), std::max(0.0, end)));
    }
    if (notify)
        reportEdit();
    changed(kMsgChanged);
}

} // namespace vorn
