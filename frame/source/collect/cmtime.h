// CmTime, the point in time as unsigned 32-bit seconds since 1 January 1901, 00:00 universal
// time, and its interface ITime.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmdate.h"

#include <cstdint>

namespace vorn {

// A point in time handed between modules. Results 0 for done.
class ITime : public FUnknown
{
public:
    static const FUID& iid();

    // The parts of the local time of day.
    virtual tresult getHour(int32_t* out) = 0;
    virtual tresult getMinute(int32_t* out) = 0;
    virtual tresult getSecond(int32_t* out) = 0;
    virtual tresult setNow() = 0;
    // Gives the local date to the argument, which must be a CmDate; kInvalidArgument otherwise.
    virtual tresult getDate(FUnknown* date) = 0;
};

// The range ends on 6 February 2037, 06:28:15 universal time; arithmetic on the seconds is
// unsigned 32-bit and wraps. The machine's time zone (the C library's, after tzset) supplies
// the zone offset Z, the seconds that universal time is ahead of local standard time, and the
// daylight-saving rules: local standard time is seconds - Z, and local time adds the zone's
// daylight-saving shift while isDaylightSaving holds. Times of day without a date are kept on
// 1 January 1901. Not synchronised; the static operations may be called from any thread.
class CmTime : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmTime, CmObject)

    // Seconds from 1 January 1901 to 1 January 1970, both 00:00 universal time.
    static constexpr int64_t kUnixEpoch = 2177452800;

    enum Daylight
    {
        kStandardTime,         // the parts are taken as local standard time
        kCorrectDaylightSaving // the result is moved back by the shift when it lies in daylight saving
    };

    CmTime() = default;
    explicit CmTime(uint32_t seconds) : seconds_(seconds) {}
    CmTime(const CmTime& other) : CmObject(other), seconds_(other.seconds_) {}
    // A time of day on 1 January 1901: hour * 3600 + minute * 60 + second + Z.
    CmTime(int32_t hour, int32_t minute, int32_t second);
    CmTime(const CmDate& date, int32_t hour, int32_t minute, int32_t second, Daylight daylight = kStandardTime);
    // The date with the other time's local hour, minute and second (getTimeOfDay), corrected for
    // daylight saving.
    CmTime(const CmDate& date, const CmTime& timeOfDay);
    CmTime& operator=(const CmTime& other);
    ~CmTime() override = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;

    uint32_t getSeconds() const { return seconds_; }
    // Replaces out with the seconds count spelled as a duration ("2 hours 5 minutes").
    void formatDuration(String& out, bool coarse) const;
    void setSeconds(uint32_t seconds) { seconds_ = seconds; }

    // A time holding the local time's seconds (seconds - Z, plus the shift in daylight saving).
    CmTime getLocalTime() const;
    // Parts of the local time of day.
    int32_t getHour() const { return getLocalTime().getUniversalHour(); }
    int32_t getMinute() const { return getLocalTime().getUniversalMinute(); }
    int32_t getSecond() const { return getLocalTime().getUniversalSecond(); }
    // Parts of the stored value itself.
    int32_t getUniversalHour() const { return int32_t(seconds_ % 86400 / 3600); }
    int32_t getUniversalMinute() const { return int32_t(seconds_ % 3600 / 60); }
    int32_t getUniversalSecond() const { return int32_t(seconds_ % 60); }
    // The local date.
    CmDate getDate() const;
    // The local hour, minute and second; a time of day alone (on 1 January 1901, or wrapped to
    // the range's end east of Greenwich) gives the parts it was made from, whatever daylight
    // saving the zone's rules put there.
    void getTimeOfDay(int32_t& hour, int32_t& minute, int32_t& second) const;
    // The current local time of day on 1 January 1901 (the date is not kept).
    void setNow();

    // Replaces out with the local time of day in the user's interface language, without
    // seconds unless asked; answers true.
    bool format(String& out, bool withSeconds) const;
    // Reads a time of day, a date and time, or a date in the user's interface language. A time
    // of day alone is kept on 1 January 1901; a date is built with the daylight-saving
    // correction. False (unchanged) for an unreadable text or a date outside the range.
    bool parse(const ConstString& text);

    // Z after tzset: negative east of Greenwich.
    static int32_t getZoneOffset();
    // Whether the date at the time of day, taken as local standard time and then corrected for
    // daylight saving as the constructor does, lies within the range; outside it the seconds
    // would wrap to another date.
    static bool isInRange(const CmDate& date, int32_t hour, int32_t minute, int32_t second);
    // Whether the zone's rules put the universal time t into daylight saving; false when the
    // zone observes none.
    static bool isDaylightSaving(uint32_t t);
    // The first moment of daylight saving, or the first after it, within the year (universal
    // time); the time 0 when the zone has no such change in that year or the year lies
    // outside the range.
    static CmTime daylightSavingStart(int32_t year);
    static CmTime daylightSavingEnd(int32_t year);

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;
    // The seconds as a 32-bit integer; a failed read leaves the time unchanged.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The attribute "Seconds" as an integer.
    bool store(FAttributes& attributes) const override;
    // False (unchanged) when "Seconds" is missing.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override;

private:
    // The interface face; it shares the time's reference count.
    class Face final : public ITime
    {
    public:
        explicit Face(CmTime& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult getHour(int32_t* out) override;
        tresult getMinute(int32_t* out) override;
        tresult getSecond(int32_t* out) override;
        tresult setNow() override;
        tresult getDate(FUnknown* date) override;

    private:
        CmTime& owner_;
    };

    // The seconds that daylight saving adds to local standard time at t; 0 outside it.
    static int32_t daylightShift(uint32_t t);
    static CmTime findChange(int32_t year, bool toDaylight);

    uint32_t seconds_ = 0;
    Face face_{*this};
};

} // namespace vorn
