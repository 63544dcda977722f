// CmTime: local time through the machine's time zone, texts and its class records.
#include "collect/cmtime.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/datetext.h"
#include "collect/fattributes.h"
#include "collect/formattedvalue.h"

#include <algorithm>
#include <ctime>

namespace vorn {

namespace {

// Keeps a moment as one unsigned count of universal seconds and converts at the edges: local parts
// coming in get the zone offset Z added and, for dated times, the daylight shift taken off;
// getLocalTime does the reverse, and the hour, date and text output read through it. Z and the
// daylight rules are asked of the C library at each conversion, so one count can read differently
// once the machine's zone changes. A time of day without a date takes no daylight correction, and
// getTimeOfDay undoes it the same way. The constructors wrap silently, so parse calls isInRange
// before it builds a dated time.
constexpr uint32_t kSecondsPerDay = 86400;

FUnknown* createTime()
{
    return new CmTime;
}

// A new time of 0 seconds, handed out through its time interface.
FUnknown* createTimeInterface()
{
    // queryInterface adds the caller's reference and release drops the one from creation, so the
    // face alone keeps the time alive.
    CmTime* time = new CmTime;
    void* face = nullptr;
    time->queryInterface(ITime::iid().data(), &face);
    time->release();
    return static_cast<ITime*>(face);
}

// The zone's view of the universal time t; false when the C library cannot convert it.
bool localParts(uint32_t t, std::tm& out)
{
    // Subtracted in 64 bits, as times before 1970 become negative: t = 0 gives -2177452800.
    const std::time_t unixTime = std::time_t(int64_t(t) - CmTime::kUnixEpoch);
    return localtime_r(&unixTime, &out) != nullptr;
}

bool zoneObservesDaylightSaving()
{
    // localtime_r need not read the zone settings itself; both callers of localParts come through
    // here first, so tzset has run by then.
    tzset();
    return daylight != 0;
}

// The seconds of the day's start in CmTime's range, or -1 outside it.
int64_t dayStart(uint32_t julian)
{
    // Days 0 to 49710 start within the range; day 49710 starts at 4294944000 and is cut short by
    // the range's end, and day 49711 gives -1.
    const int64_t start = (int64_t(julian) - CmDate::kJulian1901) * kSecondsPerDay;
    return start >= 0 && start <= int64_t(UINT32_MAX) ? start : -1;
}

} // namespace

const FUID& ITime::iid()
{
    static const FUID id = FUID::fromInts(0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024);
    return id;
}

MetaClass CmTime::metaClass("CmTime", &createTime, nullptr, &CmObject::metaClass);

namespace {

// Component requests by the interface identifier get a new time of 0 seconds.
MetaClass gTimeByInterface(nullptr, &createTimeInterface, ITime::iid().data(), nullptr);

} // namespace

// The sum may be negative and then wraps: 00:30 with Z = -3600 is 1800 - 3600 = -1800, stored as
// 4294965496.
CmTime::CmTime(int32_t hour, int32_t minute, int32_t second)
    : seconds_(uint32_t(int64_t(hour) * 3600 + int64_t(minute) * 60 + second + getZoneOffset()))
{
}

CmTime::CmTime(const CmDate& date, int32_t hour, int32_t minute, int32_t second, Daylight daylight)
{
    const int64_t days = int64_t(date.getJulian()) - CmDate::kJulian1901;
    seconds_ = uint32_t(days * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second
                        + getZoneOffset());
    // With Z = -3600, noon on a summer date is first 11:00 universal; the shift of 3600 moves it
    // to 10:00, which getLocalTime turns back into noon.
    if (daylight == kCorrectDaylightSaving)
        seconds_ -= uint32_t(daylightShift(seconds_));
}

CmTime::CmTime(const CmDate& date, const CmTime& timeOfDay)
{
    // The hour is read under the daylight rules of the other time's own day and converted back
    // under those of the new date, so 09:00 stays 09:00 when only one of the two lies in daylight
    // saving.
    int32_t hour = 0, minute = 0, second = 0;
    timeOfDay.getTimeOfDay(hour, minute, second);
    seconds_ = CmTime(date, hour, minute, second, kCorrectDaylightSaving).seconds_;
}

void CmTime::getTimeOfDay(int32_t& hour, int32_t& minute, int32_t& second) const
{
    // Taking Z off in unsigned arithmetic undoes a wrap: 4294965496 + 3600 comes round to 1800,
    // below one day, so it is a time of day alone and gives 00:30 without a shift. From 86400 on,
    // the value is a full date and takes the usual local conversion.
    const uint32_t standard = seconds_ - uint32_t(getZoneOffset());
    const CmTime local = standard < kSecondsPerDay ? CmTime(standard) : getLocalTime();
    hour = local.getUniversalHour();
    minute = local.getUniversalMinute();
    second = local.getUniversalSecond();
}

CmTime& CmTime::operator=(const CmTime& other)
{
    // Only the seconds move; face_ stays bound to this object, and the reference count belongs to
    // the object, not its value.
    seconds_ = other.seconds_;
    return *this;
}

tresult CmTime::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && ITime::iid().equals(iid)) {
        addRef();
        *obj = static_cast<ITime*>(&face_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

int32_t CmTime::getZoneOffset()
{
    tzset();
    // The C library's timezone is the standard offset without daylight saving, which is why
    // daylightShift has to be applied separately.
    return int32_t(timezone);
}

int32_t CmTime::daylightShift(uint32_t t)
{
    if (!zoneObservesDaylightSaving())
        return 0;
    std::tm parts{};
    if (!localParts(t, parts) || parts.tm_isdst <= 0)
        return 0;
    // The zone's offset in daylight saving minus its standard offset (usually an hour).
    return int32_t(parts.tm_gmtoff + getZoneOffset());
}

bool CmTime::isDaylightSaving(uint32_t t)
{
    if (!zoneObservesDaylightSaving())
        return false;
    std::tm parts{};
    return localParts(t, parts) && parts.tm_isdst > 0;
}

CmTime CmTime::findChange(int32_t year, bool toDaylight)
{
    // The year is walked in daily steps, comparing the state at each step's end with the one
    // before; this relies on at most one change within a step.
    const int64_t from = dayStart(CmDate::toJulian(1, 1, year));
    if (year < 1901 || from < 0)
        return CmTime();
    const int64_t nextYear = dayStart(CmDate::toJulian(1, 1, year + 1));
    // The last year has no following 1 January in range, so the walk ends at the last second that
    // 32 bits can hold.
    const int64_t to = nextYear < 0 ? int64_t(UINT32_MAX) + 1 : nextYear;
    bool previous = isDaylightSaving(uint32_t(from));
    for (int64_t dayEnd = from; dayEnd < to;) {
        const int64_t low = dayEnd;
        dayEnd = std::min<int64_t>(dayEnd + kSecondsPerDay, to - 1);
        // At to - 1 the step can no longer advance, and the loop condition alone would never end
        // it.
        if (dayEnd <= low)
            break;
        const bool state = isDaylightSaving(uint32_t(dayEnd));
        if (state != previous) {
            // The first second of the new state lies in (low, dayEnd].
            int64_t before = low;
            int64_t after = dayEnd;
            // before keeps the old state and after the new one, so when they are neighbours after
            // is the first second of the change; a full day takes about 17 halvings.
            while (after - before > 1) {
                const int64_t middle = before + (after - before) / 2;
                if (isDaylightSaving(uint32_t(middle)) == state)
                    after = middle;
                else
                    before = middle;
            }
            if (state == toDaylight)
                return CmTime(uint32_t(after));
            // A change in the other direction is passed over. Where the year begins in daylight
            // saving, its end is met first and the search for the start goes on from there.
            previous = state;
        }
    }
    return CmTime();
}

CmTime CmTime::daylightSavingStart(int32_t year)
{
    return findChange(year, true);
}

CmTime CmTime::daylightSavingEnd(int32_t year)
{
    return findChange(year, false);
}

CmTime CmTime::getLocalTime() const
{
    return CmTime(seconds_ - uint32_t(getZoneOffset()) + uint32_t(daylightShift(seconds_)));
}

CmDate CmTime::getDate() const
{
    return CmDate(CmDate::kJulian1901 + getLocalTime().seconds_ / kSecondsPerDay);
}

void CmTime::setNow()
{
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (!localtime_r(&now, &local))
        return;
    // tm_hour already includes daylight saving; stored with Z alone, getTimeOfDay gives back the
    // clock's reading. A failed conversion above leaves the old time.
    seconds_ = uint32_t(int64_t(getZoneOffset()) + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

bool CmTime::format(String& out, bool withSeconds) const
{
    const CmTime local = getLocalTime();
    if (!formatTimeText(out, local.getUniversalHour(), local.getUniversalMinute(), local.getUniversalSecond(),
                        withSeconds))
        out.assign16(u"");
    return true;
}

bool CmTime::parse(const ConstString& text)
{
    String copy(text);
    DateTimeParts parts;
    if (!readDateTimeText(copy.text16(), parts))
        return false;
    const int64_t timeOfDay = int64_t(parts.hour) * 3600 + parts.minute * 60 + parts.second;
    // No daylight correction here, to match the constructor for a time of day and getTimeOfDay.
    if (!parts.hasDate) {
        seconds_ = uint32_t(timeOfDay + getZoneOffset());
        return true;
    }
    const CmDate date(parts.day, parts.month, parts.year);
    if (!isInRange(date, parts.hour, parts.minute, parts.second))
        return false;
    seconds_ = CmTime(date, parts.hour, parts.minute, parts.second, kCorrectDaylightSaving).seconds_;
    return true;
}

bool CmTime::isInRange(const CmDate& date, int32_t hour, int32_t minute, int32_t second)
{
    // Repeats the dated constructor's sum in 64 bits, where it cannot wrap. With Z = -3600, 00:30
    // on 1 January 1901 gives -1800 and is refused.
    const int64_t standard = (int64_t(date.getJulian()) - CmDate::kJulian1901) * kSecondsPerDay
                             + int64_t(hour) * 3600 + int64_t(minute) * 60 + second + getZoneOffset();
    // Must come before daylightShift, which takes 32 bits and would look up a wrapped moment.
    if (standard < 0 || standard > int64_t(UINT32_MAX))
        return false;
    // The daylight correction the time then takes may move it before the range's start.
    const int64_t corrected = standard - daylightShift(uint32_t(standard));
    return corrected >= 0 && corrected <= int64_t(UINT32_MAX);
}

bool CmTime::isEqual(const CmObject* other) const
{
    if (other && other->isTypeOf("CmTime"))
        return seconds_ == static_cast<const CmTime*>(other)->seconds_;
    return CmObject::isEqual(other);
}

int32_t CmTime::compare(const CmObject* other) const
{
    if (other && other->isTypeOf("CmTime")) {
        const uint32_t theirs = static_cast<const CmTime*>(other)->seconds_;
        // Compared rather than subtracted, as the difference of two 32-bit counts need not fit the
        // signed result.
        return seconds_ < theirs ? -1 : (seconds_ > theirs ? 1 : 0);
    }
    return CmObject::compare(other);
}

uint32_t CmTime::hash(uint32_t tableSize) const
{
    return tableSize == 0 ? 0 : seconds_ % tableSize;
}

bool CmTime::readBinary(CmStreamContext& archive)
{
    uint32_t seconds = 0;
    if (!archive.getStreamer().readInt32u(seconds))
        return false;
    seconds_ = seconds;
    return true;
}

bool CmTime::writeBinary(CmStreamContext& archive) const
{
    return archive.getStreamer().writeInt32u(seconds_);
}

bool CmTime::store(FAttributes& attributes) const
{
    return attributes.setInt("Seconds", seconds_);
}

bool CmTime::restore(const FAttributes& attributes)
{
    // Read as unsigned: counts from 2147483648 on, reached in January 1969, do not fit a signed
    // 32-bit integer.
    uint32_t seconds = 0;
    if (!attributes.getUInt32("Seconds", seconds))
        return false;
    seconds_ = seconds;
    return true;
}

CmObject* CmTime::clone() const
{
    return new CmTime(*this);
}

tresult CmTime::Face::getHour(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getHour();
    return kResultOk;
}

tresult CmTime::Face::getMinute(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getMinute();
    return kResultOk;
}

tresult CmTime::Face::getSecond(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getSecond();
    return kResultOk;
}

tresult CmTime::Face::setNow()
{
    owner_.setNow();
    return kResultOk;
}

tresult CmTime::Face::getDate(FUnknown* date)
{
    // The class is checked before the cast, since the assignment below writes into the caller's
    // object.
    CmObject* object = toCmObject(date);
    if (!object || !object->isTypeOf("CmDate"))
        return kInvalidArgument;
    *static_cast<CmDate*>(object) = owner_.getDate();
    return kResultOk;
}

void CmTime::formatDuration(String& out, bool coarse) const
{
    // The count is taken as a length, without Z or shift: 7500 is 2 hours 5 minutes in any zone.
    FormattedValueTexts::formatDuration(out, seconds_, coarse);
}

} // namespace vorn
