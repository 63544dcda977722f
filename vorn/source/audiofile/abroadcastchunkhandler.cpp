// The broadcast-wave body: its fixed fields and coding history read into the values and made
// from them, and the values a new recording starts with.
#include "audiofile/abroadcastchunkhandler.h"

#include "base/fstring.h"
#include "base/fuid.h"
#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/fstream.h"
#include "storage/applicationfolders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vorn {

namespace {

constexpr int32_t kDescriptionAt = 0;
constexpr int32_t kDescriptionSize = 256;
constexpr int32_t kOriginatorAt = 256;
constexpr int32_t kOriginatorSize = 32;
constexpr int32_t kReferenceAt = 288;
constexpr int32_t kReferenceSize = 32;
constexpr int32_t kDateAt = 320;
constexpr int32_t kDateSize = 10;
constexpr int32_t kTimeAt = 330;
constexpr int32_t kTimeSize = 8;
constexpr int32_t kTimeReferenceAt = 338;
constexpr int32_t kVersionAt = 346;
constexpr int32_t kUmidAt = 348;
constexpr int32_t kUmidSize = 64;
constexpr int32_t kMinCodingHistory = 200;
constexpr int32_t kFirstStoredYear = 100;
constexpr int32_t kLastStoredYear = 9999;
constexpr double kSecondsPerDay = 86400.0;

// The template of the reference: country, organisation, serial number, hour, minute, second and
// random characters, taken unchanged.
constexpr const char kReferenceTemplate[] = "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR";

// The text of a field up to its first zero byte.
std::string fieldText(const uint8_t* field, int32_t size)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, size_t(size)));
    return std::string(reinterpret_cast<const char*>(field), end ? size_t(end - field) : size_t(size));
}

// The longest start of the text that fits the bytes without cutting a code point.
size_t fittingLength(const std::string& text, size_t size)
{
    if (text.size() <= size)
        return text.size();
    size_t length = size;
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void putText(uint8_t* field, int32_t size, const std::string& text)
{
    std::memcpy(field, text.data(), fittingLength(text, size_t(size)));
}

// Three decimal numbers separated by colons, the whole text; or, as the broadcast-wave fields
// allow any separator, the fixed form of digits (first digits, then two and two) with one
// character that is no digit between them.
bool readTriple(const std::string& text, int32_t first, int32_t parts[3])
{
    int32_t consumed = 0;
    if (std::sscanf(text.c_str(), "%4d:%2d:%2d%n", &parts[0], &parts[1], &parts[2], &consumed) == 3 &&
        size_t(consumed) == text.size())
        return true;
    const size_t widths[3] = {size_t(first), 2, 2};
    if (text.size() != widths[0] + widths[1] + widths[2] + 2)
        return false;
    size_t at = 0;
    for (int32_t part = 0; part < 3; ++part) {
        if (part > 0 && std::isdigit(uint8_t(text[at++])))
            return false;
        parts[part] = 0;
        for (size_t digit = 0; digit < widths[part]; ++digit, ++at) {
            if (!std::isdigit(uint8_t(text[at])))
                return false;
            parts[part] = parts[part] * 10 + (text[at] - '0');
        }
    }
    return true;
}

void putLittle(uint8_t* at, uint64_t value, int32_t bytes)
{
    for (int32_t b = 0; b < bytes; ++b)
        at[b] = uint8_t(value >> (8 * b));
}

} // namespace

uint32_t ABroadcastChunkHandler::getPayloadSize() const
{
    const size_t history = std::max<size_t>(kMinCodingHistory, info_.codingHistory.size());
    return uint32_t(kFixedSize + history + (history & 1));
}

bool ABroadcastChunkHandler::read(FStream& stream, int64_t length)
{
    uint8_t fixed[kFixedSize];
    if (length < kFixedSize || stream.readRaw(fixed, kFixedSize) != kFixedSize)
        return false;
    std::string history(size_t(std::min(length - kFixedSize, kMaxCodingHistory)), '\0');
    if (!history.empty() && stream.readRaw(history.data(), int64_t(history.size())) != int64_t(history.size()))
        return false;
    BroadcastInfo info;
    info.description = fieldText(fixed + kDescriptionAt, kDescriptionSize);
    info.originator = fieldText(fixed + kOriginatorAt, kOriginatorSize);
    info.reference = fieldText(fixed + kReferenceAt, kReferenceSize);

    const std::string dateText = fieldText(fixed + kDateAt, kDateSize);
    const std::string timeText = fieldText(fixed + kTimeAt, kTimeSize);
    CmDate date;
    int32_t parts[3];
    if (readTriple(dateText, 4, parts))
        date = CmDate(parts[2], parts[1], parts[0]);
    else if (!dateText.empty() && !date.parse(String().assignUtf8(dateText.c_str())))
        date = CmDate();
    int32_t timeOfDay[3] = {0, 0, 0};
    bool hasTime = false;
    if (!timeText.empty()) {
        if (readTriple(timeText, 2, parts)) {
            hasTime = parts[0] >= 0 && parts[0] < 24 && parts[1] >= 0 && parts[1] < 60 && parts[2] >= 0 && parts[2] < 60;
            std::copy(parts, parts + 3, timeOfDay);
        } else {
            CmTime time;
            hasTime = time.parse(String().assignUtf8(timeText.c_str()));
            timeOfDay[0] = time.getHour();
            timeOfDay[1] = time.getMinute();
            timeOfDay[2] = time.getSecond();
        }
        if (hasTime && date.getJulian() == 0)
            date.setToday();
    }
    if (date.getJulian() != 0) {
        info.year = date.getYear();
        info.month = date.getMonth();
        info.day = date.getDay();
        if (hasTime) {
            info.hour = timeOfDay[0];
            info.minute = timeOfDay[1];
            info.second = timeOfDay[2];
        }
    }

    for (int32_t b = 7; b >= 0; --b)
        info.timeReference = info.timeReference << 8 | fixed[kTimeReferenceAt + b];
    // The UMID up to its last non-zero byte, but at least the 16 bytes of a basic UMID; none
    // when nothing after the first byte is set.
    int32_t used = kUmidSize;
    while (used > 1 && fixed[kUmidAt + used - 1] == 0)
        --used;
    if (used > 1)
        info.umid.assign(fixed + kUmidAt, fixed + kUmidAt + std::max(used, 16));
    info.codingHistory = fieldText(reinterpret_cast<const uint8_t*>(history.data()), int32_t(history.size()));
    info_ = std::move(info);
    return true;
}

std::vector<uint8_t> ABroadcastChunkHandler::makeBody(int64_t room) const
{
    const int64_t size = room < 0 ? int64_t(getPayloadSize()) : room;
    if (size < kFixedSize)
        return {};
    std::vector<uint8_t> body(size_t(size), 0);
    uint8_t* fixed = body.data();
    putText(fixed + kDescriptionAt, kDescriptionSize, info_.description);
    putText(fixed + kOriginatorAt, kOriginatorSize, info_.originator);
    putText(fixed + kReferenceAt, kReferenceSize, info_.reference);
    // The date field holds four digits and a year below 100 reads as one from 1900: a year the
    // field cannot give back writes no date and time rather than a cut or another year.
    if (info_.year >= kFirstStoredYear && info_.year <= kLastStoredYear) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d", info_.year, info_.month, info_.day);
        putText(fixed + kDateAt, kDateSize, text);
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", info_.hour, info_.minute, info_.second);
        putText(fixed + kTimeAt, kTimeSize, text);
    }
    putLittle(fixed + kTimeReferenceAt, info_.timeReference, 8);
    putLittle(fixed + kVersionAt, 1, 2);
    std::copy_n(info_.umid.begin(), std::min<size_t>(info_.umid.size(), kUmidSize), fixed + kUmidAt);
    std::memcpy(fixed + kFixedSize, info_.codingHistory.data(),
                fittingLength(info_.codingHistory, size_t(size - kFixedSize)));
    return body;
}

BroadcastInfo ABroadcastChunkHandler::recordingDefaults()
{
    BroadcastInfo info;
    info.description = getApplicationName().text8();
    info.originator = info.description;
    info.reference = kReferenceTemplate;
    setRecordDateNow(info);
    FUID umid;
    if (umid.generate())
        info.umid.assign(umid.data(), umid.data() + 16);
    return info;
}

void ABroadcastChunkHandler::setRecordDateNow(BroadcastInfo& info)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return;
    info.year = local.tm_year + 1900;
    info.month = local.tm_mon + 1;
    info.day = local.tm_mday;
    info.hour = local.tm_hour;
    info.minute = local.tm_min;
    // A leap second is shown as the last second of its minute.
    info.second = std::min(local.tm_sec, 59);
}

uint64_t ABroadcastChunkHandler::timeReferenceOf(double seconds, double rate)
{
    if (!std::isfinite(seconds) || !std::isfinite(rate) || rate <= 0.0)
        return 0;
    double inDay = std::fmod(seconds, kSecondsPerDay);
    if (inDay < 0.0)
        inDay += kSecondsPerDay;
    return uint64_t(std::floor(inDay * rate + 0.5));
}

} // namespace vorn
