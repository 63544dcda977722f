// CmDate: Gregorian calendar conversions, names, date arithmetic, texts and its class records.
#include "collect/cmdate.h"

#include "base/fstreamer.h"
#include "base/textbuffer.h"
#include "collect/cmstreamcontext.h"
#include "collect/datetext.h"
#include "collect/fattributes.h"

#include <ctime>
#include <string_view>

namespace vorn {

namespace {

constexpr int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of the year on which each month begins in a common year; monthStartDayOfYear adds the leap
// day from March on.
constexpr int32_t kMonthStart[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

const char16_t* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                         u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kWeekdayNames[7] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                          u"Friday", u"Saturday", u"Sunday"};
// Upper-case keys for findName, which raises the text to upper case before comparing. Entry order
// gives the number answered, so it must match kMonthNames.
const char16_t* const kMonthKeys[12] = {u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",   u"MAY",      u"JUNE",
                                        u"JULY",    u"AUGUST",   u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
const char16_t* const kWeekdayKeys[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                         u"FRIDAY", u"SATURDAY", u"SUNDAY"};

FUnknown* createDate()
{
    return new CmDate;
}

// A new empty date, handed out through its date interface.
FUnknown* createDateInterface()
{
    CmDate* date = new CmDate;
    void* face = nullptr;
    // The query adds a reference for the caller, so the release below drops only the creation
    // reference and leaves the caller holding the date.
    date->queryInterface(IDate::iid().data(), &face);
    date->release();
    // The pointer was stored as an IDateModifier; reading it back as IDate relies on that
    // interface deriving singly from IDate.
    return static_cast<IDate*>(face);
}

// Matches the whole name only and answers its 1-based position, so 0 stays free for no match:
// "march" gives 3, "Mar" gives 0.
int32_t findName(const ConstString& text, const char16_t* const* keys, int32_t count)
{
    String upper(text);
    upper.toUpper();
    const std::u16string_view name(upper.text16());
    for (int32_t i = 0; i < count; ++i)
        if (name == keys[i])
            return i + 1;
    return 0;
}

} // namespace

const FUID& IDate::iid()
{
    // Built on the first call, so the static MetaClass objects below can use the identifier during
    // program start, and its bytes stay at one address afterwards.
    static const FUID id = FUID::fromInts(0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1);
    return id;
}

const FUID& IDateModifier::iid()
{
    static const FUID id = FUID::fromInts(0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13);
    return id;
}

MetaClass CmDate::metaClass("CmDate", &createDate, nullptr, &CmObject::metaClass);

namespace {

// Component requests by either interface identifier get a new empty date.
MetaClass gDateByInterface(nullptr, &createDateInterface, IDate::iid().data(), nullptr);
MetaClass gDateByModifierInterface(nullptr, &createDateInterface, IDateModifier::iid().data(), nullptr);

} // namespace

// An unknown month name becomes month 0, which toJulian refuses, so the date ends up as day number
// 0.
CmDate::CmDate(int32_t day, const ConstString& monthName, int32_t year)
    : julian_(toJulian(day, monthFromName(monthName), year))
{
}

CmDate::CmDate(int32_t dayOfYear, int32_t year)
{
    // A plain offset from the epoch: dayOfYear 0 is 1 January 1901 itself, 1 is 2 January.
    if (year == 0) {
        julian_ = kJulian1901 + uint32_t(dayOfYear);
        return;
    }
    // toJulian expands only years below 100, so year 100 has to become 2000 here.
    if (year >= 1 && year <= 100)
        year += 1900;
    const uint32_t start = toJulian(1, 1, year);
    // dayOfYear is not checked against the year's length: day 366 of 2023 is 1 January 2024.
    julian_ = start == 0 ? 0 : start + uint32_t(dayOfYear) - 1;
}

// Copies the day number alone. face_ holds a reference to its own date and must stay bound to it.
CmDate& CmDate::operator=(const CmDate& other)
{
    julian_ = other.julian_;
    return *this;
}

tresult CmDate::queryInterface(const uint8_t* iid, void** obj)
{
    // Both identifiers get the same face, which forwards its reference counting here, so the
    // reference added now is the one the caller releases through the interface.
    if (obj && (IDate::iid().equals(iid) || IDateModifier::iid().equals(iid))) {
        addRef();
        *obj = static_cast<IDateModifier*>(&face_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

uint32_t CmDate::toJulian(int32_t day, int32_t month, int32_t year)
{
    // 99 means 1999, 0 means 1900 and -1 means 1899. This comes before the validity check, so 29
    // February is judged by the expanded year.
    if (year < 100)
        year += 1900;
    if (!isValid(day, month, year))
        return 0;
    int64_t y = year;
    int64_t m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    // The terms are the days of the whole centuries (146097 in 400 years), the days from 1 March
    // to the month's start, and the days of the years within the century (1461 in four). For 1
    // March 2000: 1 + 730485 + 0 + 0 + 1721119 = 2451605.
    const int64_t julian = day + (y / 100) * 146097 / 4 + (153 * m - 457) / 5 + ((y % 100) * 1461) / 4 + 1721119;
    // 0 is reserved for no date; the 64-bit sum lets a result outside the 32-bit range be seen
    // before it is narrowed.
    if (julian < 1 || julian > int64_t(UINT32_MAX))
        return 0;
    return uint32_t(julian);
}

CmDate::Parts CmDate::split() const
{
    // The inverse of toJulian in 64-bit arithmetic: four times a day number does not fit 32 bits
    // (from about the year 2,935,000 on), and day numbers before the calendar's year 0 need the
    // centuries rounded down. Those give the proleptic dates (day 0 is 24 November 4714 BC).
    int64_t a = 4 * (int64_t(julian_) - 1721119);
    const int64_t shifted = a - 1;
    // C++ division truncates towards zero, so negative values are rounded down by hand: -1 gives
    // century -1, not 0.
    const int64_t c = shifted >= 0 ? shifted / 146097 : -((-shifted + 146096) / 146097);
    // What is left of the century, in quarter days; clearing the low two bits makes it whole days
    // times four. For day number 2451605, shifted is 2921943, c is 20 and a becomes 0.
    a = (shifted - 146097 * c) & ~int64_t(3);
    const int64_t y = (a + 3) / 1461;
    // Now the day within a year that starts on 1 March, counted from 1; the example gives 7 / 4 =
    // 1.
    a = ((a + 3 - 1461 * y) + 4) / 4;
    const int64_t m = (5 * a - 3) / 153;
    Parts parts;
    parts.day = int32_t(((5 * a - 3) % 153 + 5) / 5);
    parts.year = int32_t(100 * c + y);
    // m counts months from March as 0, so 10 and 11 are January and February of the following
    // calendar year. In the example m is 0: 1 March 2000.
    if (m < 10) {
        parts.month = int32_t(m + 3);
    } else {
        parts.month = int32_t(m - 9);
        parts.year += 1;
    }
    return parts;
}

int32_t CmDate::getDay() const
{
    return split().day;
}

int32_t CmDate::getMonth() const
{
    return split().month;
}

int32_t CmDate::getYear() const
{
    return split().year;
}

int32_t CmDate::getDayOfYear() const
{
    int32_t year = getYear();
    if (year >= 1 && year <= 100)
        year += 1900;
    return int32_t(julian_ - toJulian(1, 1, year) + 1);
}

int32_t CmDate::monthStartDayOfYear(int32_t month) const
{
    if (month < 1 || month > 12)
        return 0;
    // January and February begin on the same day in every year; March begins on day 60, or 61 in a
    // leap year.
    return kMonthStart[month - 1] + (month >= 3 && isLeapYear() ? 1 : 0);
}

const char16_t* CmDate::getWeekdayName() const
{
    return getWeekdayName(int32_t(julian_ % 7) + 1);
}

const char16_t* CmDate::getMonthName() const
{
    return getMonthName(getMonth());
}

CmDate CmDate::previousWeekday(int32_t weekday) const
{
    if (weekday < 1 || weekday > 7)
        return CmDate();
    // The remainder counts from 0 and weekday from 1, and that offset plus the final 1 keeps the
    // step between 1 and 7. From a Wednesday (remainder 2), asking for Tuesday (2) goes back 1 day
    // and asking for Wednesday (3) goes back 7.
    const uint32_t back = uint32_t(((int32_t(julian_ % 7) - weekday + 7) % 7) + 1);
    return CmDate(julian_ - back);
}

CmDate CmDate::previousWeekday(const ConstString& weekdayName) const
{
    return previousWeekday(weekdayFromName(weekdayName));
}

bool CmDate::setDay(int32_t day)
{
    const Parts parts = split();
    const uint32_t julian = toJulian(day, parts.month, parts.year);
    if (julian == 0)
        return false;
    julian_ = julian;
    return true;
}

bool CmDate::setMonth(int32_t month)
{
    const Parts parts = split();
    // The day is kept, never clamped: moving 31 January to month 4 is refused.
    const uint32_t julian = toJulian(parts.day, month, parts.year);
    if (julian == 0)
        return false;
    julian_ = julian;
    return true;
}

bool CmDate::setYear(int32_t year)
{
    const Parts parts = split();
    // 29 February moved to a common year is refused; 24 is taken as 1924.
    const uint32_t julian = toJulian(parts.day, parts.month, year);
    if (julian == 0)
        return false;
    julian_ = julian;
    return true;
}

void CmDate::setToday()
{
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (!localtime_r(&now, &local)) {
        // When the current time cannot be converted, the date falls back to the local day of one
        // second after the Unix epoch.
        const std::time_t one = 1;
        localtime_r(&one, &local);
    }
    // tm_mon counts from 0 and tm_year from 1900.
    julian_ = toJulian(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

bool CmDate::format(String& out, int32_t styleIndex) const
{
    // Styles 0 and 3 both give the short text, 1 and 2 the long one; another index returns before
    // out is touched.
    DateTextStyle style;
    switch (styleIndex) {
    case 0:
    case 3:
        style = DateTextStyle::kShort;
        break;
    case 1:
    case 2:
        style = DateTextStyle::kLong;
        break;
    default:
        return false;
    }
    const Parts parts = split();
    return formatDateText(out, parts.day, parts.month, parts.year, style);
}

bool CmDate::parse(const ConstString& text)
{
    String copy(text);
    DateTimeParts parts;
    // A text with only a time of day reads successfully but has no date, hence the second test.
    if (!readDateTimeText(copy.text16(), parts) || !parts.hasDate)
        return false;
    const uint32_t julian = toJulian(parts.day, parts.month, parts.year);
    if (julian == 0)
        return false;
    julian_ = julian;
    return true;
}

bool CmDate::isLeapYear(int32_t year)
{
    // Takes the year as given, without the two-digit expansion of toJulian: 1900 is no leap year,
    // 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t CmDate::daysInMonth(int32_t month, int32_t year)
{
    if (month < 1 || month > 12)
        return 0;
    return kDaysPerMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

bool CmDate::isValid(int32_t day, int32_t month, int32_t year)
{
    return day >= 1 && month >= 1 && month <= 12 && day <= daysInMonth(month, year);
}

const char16_t* CmDate::getWeekdayName(int32_t weekday)
{
    return weekday >= 1 && weekday <= 7 ? kWeekdayNames[weekday - 1] : nullptr;
}

const char16_t* CmDate::getMonthName(int32_t month)
{
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr;
}

int32_t CmDate::weekdayFromName(const ConstString& text)
{
    return findName(text, kWeekdayKeys, 7);
}

int32_t CmDate::monthFromName(const ConstString& text)
{
    return findName(text, kMonthKeys, 12);
}

bool CmDate::isEqual(const CmObject* other) const
{
    // The type test must come before the cast; other objects are left to the base comparison.
    if (other && other->isTypeOf("CmDate"))
        return julian_ == static_cast<const CmDate*>(other)->julian_;
    return CmObject::isEqual(other);
}

int32_t CmDate::compare(const CmObject* other) const
{
    if (other && other->isTypeOf("CmDate")) {
        const uint32_t theirs = static_cast<const CmDate*>(other)->julian_;
        // Compares instead of subtracting, because an unsigned difference would wrap for an
        // earlier date.
        return julian_ < theirs ? -1 : (julian_ > theirs ? 1 : 0);
    }
    return CmObject::compare(other);
}

uint32_t CmDate::hash(uint32_t tableSize) const
{
    // Equal dates hash alike, as isEqual needs; an empty table answers 0 to avoid a division by
    // zero.
    return tableSize == 0 ? 0 : julian_ % tableSize;
}

bool CmDate::readBinary(CmStreamContext& archive)
{
    // Read into a local first so that a failure leaves julian_ alone. A value read is taken
    // unchecked, 0 (no date) included.
    uint32_t julian = 0;
    if (!archive.getStreamer().readInt32u(julian))
        return false;
    julian_ = julian;
    return true;
}

bool CmDate::writeBinary(CmStreamContext& archive) const
{
    return archive.getStreamer().writeInt32u(julian_);
}

bool CmDate::store(FAttributes& attributes) const
{
    return attributes.setInt("Julian", julian_);
}

bool CmDate::restore(const FAttributes& attributes)
{
    uint32_t julian = 0;
    if (!attributes.getUInt32("Julian", julian))
        return false;
    julian_ = julian;
    return true;
}

CmObject* CmDate::clone() const
{
    // The copy constructor does not copy face_, so the clone's face is bound to the clone.
    return new CmDate(*this);
}

tresult CmDate::Face::getDay(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getDay();
    return kResultOk;
}

tresult CmDate::Face::getMonth(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getMonth();
    return kResultOk;
}

tresult CmDate::Face::getYear(int32_t* out)
{
    if (!out)
        return kInvalidArgument;
    *out = owner_.getYear();
    return kResultOk;
}

tresult CmDate::Face::setToday()
{
    owner_.setToday();
    return kResultOk;
}

tresult CmDate::Face::format(int32_t style, char16_t* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    // The text is built in full first, so the caller's buffer is not written when the style or
    // date is refused.
    String text;
    if (!owner_.format(text, style))
        return kResultFalse;
    // The 128 characters are the caller's promise; the buffer's real size cannot be checked here.
    FixedString16(buffer, 128).assign(text.text16());
    return kResultOk;
}

tresult CmDate::Face::setDay(int32_t day)
{
    return owner_.setDay(day) ? kResultOk : kResultFalse;
}

tresult CmDate::Face::setMonth(int32_t month)
{
    return owner_.setMonth(month) ? kResultOk : kResultFalse;
}

tresult CmDate::Face::setYear(int32_t year)
{
    return owner_.setYear(year) ? kResultOk : kResultFalse;
}

} // namespace vorn
