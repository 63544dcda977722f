// CmDate, the calendar date as a Julian day number, and its interfaces IDate and IDateModifier.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

// A date handed between modules. Results: 0 done, 1 failed, kInvalidArgument for a null out.
class IDate : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult getDay(int32_t* out) = 0;
    virtual tresult getMonth(int32_t* out) = 0;
    virtual tresult getYear(int32_t* out) = 0;
    virtual tresult setToday() = 0;
    // The text of CmDate::format, cut to 127 characters and a terminator, into the caller's
    // buffer of 128 characters.
    virtual tresult format(int32_t style, char16_t* buffer) = 0;
};

// 0 when the date was changed, 1 when the value was refused.
class IDateModifier : public IDate
{
public:
    static const FUID& iid();

    virtual tresult setDay(int32_t day) = 0;
    virtual tresult setMonth(int32_t month) = 0;
    virtual tresult setYear(int32_t year) = 0;
};

// The day number's weekday is julian mod 7 with 0 for Monday; weekday numbers given to and
// answered by the operations run from 1 (Monday) to 7 (Sunday). Day number 0 means no date.
// Day arithmetic is unsigned 32-bit and wraps. Not synchronised.
class CmDate : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmDate, CmObject)

    // The day number of 1 January 1901, the epoch of CmTime.
    static constexpr uint32_t kJulian1901 = 2415386;

    CmDate() = default;
    explicit CmDate(uint32_t julian) : julian_(julian) {}
    CmDate(const CmDate& other) : CmObject(other), julian_(other.julian_) {}
    // toJulian of the parts: 0 when they form no date.
    CmDate(int32_t day, int32_t month, int32_t year) : julian_(toJulian(day, month, year)) {}
    CmDate(int32_t day, const ConstString& monthName, int32_t year);
    // Year 0: dayOfYear counts days after 1 January 1901. Otherwise the dayOfYear-th day of
    // the year (1 for 1 January; years 1 to 100 mean 1901 to 2000).
    CmDate(int32_t dayOfYear, int32_t year);
    CmDate& operator=(const CmDate& other);
    ~CmDate() override = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;

    uint32_t getJulian() const { return julian_; }
    void setJulian(uint32_t julian) { julian_ = julian; }

    int32_t getDay() const;
    int32_t getMonth() const;
    int32_t getYear() const;
    // 1 for 1 January.
    int32_t getDayOfYear() const;
    bool isLeapYear() const { return isLeapYear(getYear()); }
    // The day of the year on which the month begins in this date's year; 0 outside 1 to 12.
    int32_t monthStartDayOfYear(int32_t month) const;
    const char16_t* getWeekdayName() const;
    const char16_t* getMonthName() const;

    // A new date: the nearest date strictly before this one on the weekday (1 to 7); the date
    // 0 for a weekday outside 1 to 7 or a name that is none.
    CmDate previousWeekday(int32_t weekday) const;
    CmDate previousWeekday(const ConstString& weekdayName) const;
    CmDate addDays(int32_t days) const { return CmDate(julian_ + uint32_t(days)); }
    // A day count: this day number minus the other's.
    CmDate difference(const CmDate& other) const { return CmDate(julian_ - other.julian_); }
    bool isSameOrAfter(const CmDate& other) const { return julian_ >= other.julian_; }

    // Change one part and keep the others; false (unchanged) when the result is no date.
    // Years below 100 mean 1900 plus the year.
    bool setDay(int32_t day);
    bool setMonth(int32_t month);
    bool setYear(int32_t year);
    // The local date of the current time.
    void setToday();

    // Replaces out with the date in the user's interface language: style 0 short, 1 and 2
    // long, 3 the language's default. False (out unchanged) for another style or a date the
    // formatter cannot show (years outside 1601 to 9999).
    bool format(String& out, int32_t styleIndex) const;
    // Reads a date in the user's interface language; false (unchanged) when the text holds no
    // date. A time of day in the text is ignored.
    bool parse(const ConstString& text);

    // Years below 100 mean 1900 plus the year; 0 when the parts form no date or the day number
    // leaves the 32-bit range.
    static uint32_t toJulian(int32_t day, int32_t month, int32_t year);
    static bool isLeapYear(int32_t year);
    // 0 for a month outside 1 to 12.
    static int32_t daysInMonth(int32_t month, int32_t year);
    static bool isValid(int32_t day, int32_t month, int32_t year);
    // The English names for a weekday 1 to 7 or a month 1 to 12; null outside.
    static const char16_t* getWeekdayName(int32_t weekday);
    static const char16_t* getMonthName(int32_t month);
    // The number of the full name in any case (Monday 1, January 1), 0 when none matches.
    static int32_t weekdayFromName(const ConstString& text);
    static int32_t monthFromName(const ConstString& text);

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;
    // The day number as a 32-bit integer; a failed read leaves the date unchanged.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The attribute "Julian", the day number as an integer.
    bool store(FAttributes& attributes) const override;
    // False (unchanged) when "Julian" is missing.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override;

private:
    // The interface face; it shares the date's reference count.
    class Face final : public IDateModifier
    {
    public:
        explicit Face(CmDate& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult getDay(int32_t* out) override;
        tresult getMonth(int32_t* out) override;
        tresult getYear(int32_t* out) override;
        tresult setToday() override;
        tresult format(int32_t style, char16_t* buffer) override;
        tresult setDay(int32_t day) override;
        tresult setMonth(int32_t month) override;
        tresult setYear(int32_t year) override;

    private:
        CmDate& owner_;
    };

    struct Parts
    {
        int32_t day, month, year;
    };
    Parts split() const;

    uint32_t julian_ = 0;
    Face face_{*this};
};

} // namespace vorn
