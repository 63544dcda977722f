// Tests of the broadcast-wave body: its size, the fields written and read back, the coding
// history cut to the room of a chunk in place, dates and UMIDs as read, bodies too short
// refused, and the time reference of a position on the time line.
#include "audiofile/abroadcastchunkhandler.h"

#include "collect/cmdate.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the body into the values; false when the handler refused it.
bool readBody(const Bytes& body, BroadcastInfo& info, int64_t length = -1)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!body.empty())
        stream->writeRaw(body.data(), int64_t(body.size()));
    // Writing left the position behind the body; the handler reads from the current position.
    stream->rewind();
    // A length given by the caller may claim more bytes than the stream holds, which the refusal
    // test uses.
    return ABroadcastChunkHandler(info).read(*stream, length < 0 ? int64_t(body.size()) : length);
}

// Takes the bytes as they are, zeros included, so that padding can be compared too. The range must
// lie within the body.
std::string fieldOf(const Bytes& body, size_t at, size_t size)
{
    return std::string(body.begin() + long(at), body.begin() + long(at + size));
}

// The body is 602 bytes of fixed fields plus the history or 200 bytes, whichever is larger,
// rounded up to an even size: 602 + 350 = 952, while 602 + 351 = 953 becomes 954.
TEST(ABroadcastChunkHandler, ANewChunkReservesTwoHundredBytesOfCodingHistoryAndStaysEven)
{
    const struct
    {
        size_t history;
        uint32_t payload;
    } cases[] = {{0, 802}, {120, 802}, {200, 802}, {350, 952}, {351, 954}};
    for (const auto& c : cases) {
        BroadcastInfo info;
        info.codingHistory.assign(c.history, 'h');
        ABroadcastChunkHandler handler(info);
        EXPECT_EQ(handler.getPayloadSize(), c.payload) << c.history;
        const Bytes body = handler.makeBody(-1);
        ASSERT_EQ(body.size(), c.payload);
        EXPECT_EQ(fieldOf(body, 602, c.history), info.codingHistory);
        // Everything behind the history must be zero, the reserve as well as the byte added to
        // make the size even.
        EXPECT_TRUE(std::all_of(body.begin() + 602 + long(c.history), body.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(ABroadcastChunkHandler, TheFieldsAreWrittenInPlaceAndReadBack)
{
    BroadcastInfo info;
    info.description = "Interview";
    // 31 ASCII characters and a two-byte character: the cut at 32 bytes keeps whole characters.
    info.originator = std::string(31, 'o') + "\xC3\xA9";
    info.reference = "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR";
    info.year = 2023;
    info.month = 7;
    info.day = 14;
    info.hour = 8;
    info.minute = 30;
    info.second = 5;
    // Different values in the two halves show a swap of the 32-bit words as well as one of the
    // bytes.
    info.timeReference = (uint64_t(3) << 32) | 0x01020304;
    // Twenty bytes fall short of the 64-byte field, so both the stored value and the zeros behind
    // it can be checked.
    info.umid = Bytes(20, 0x11);
    info.codingHistory = "A=PCM,F=44100,W=24,M=stereo";
    const Bytes body = ABroadcastChunkHandler(info).makeBody(-1);
    ASSERT_EQ(body.size(), 802u);
    EXPECT_EQ(fieldOf(body, 0, 9), "Interview");
    EXPECT_EQ(body[9], 0);
    EXPECT_EQ(fieldOf(body, 256, 32), std::string(31, 'o') + '\0');
    EXPECT_EQ(fieldOf(body, 288, 32), info.reference);
    EXPECT_EQ(fieldOf(body, 320, 10), "2023:07:14");
    EXPECT_EQ(fieldOf(body, 330, 8), "08:30:05");
    // The low word comes first, each word with its lowest byte first: 0x01020304 is stored as 04
    // 03 02 01, then 3 as 03 00 00 00.
    EXPECT_EQ(fieldOf(body, 338, 8), std::string("\x04\x03\x02\x01\x03\x00\x00\x00", 8));
    EXPECT_EQ(body[346] | body[347] << 8, 1) << "version 1";
    // One byte more than the value is compared, to see that the field continues with a zero.
    EXPECT_EQ(fieldOf(body, 348, 21), std::string(20, '\x11') + '\0');
    EXPECT_TRUE(std::all_of(body.begin() + 412, body.begin() + 602, [](uint8_t b) { return b == 0; }));

    BroadcastInfo read;
    ASSERT_TRUE(readBody(body, read));
    // Only the originator may differ after the round trip: its last character would need bytes 32
    // and 33 of a 32-byte field and is left out whole.
    BroadcastInfo expected = info;
    expected.originator = std::string(31, 'o');
    EXPECT_EQ(read, expected);
}

// A body of 802 bytes has 802 - 602 = 200 bytes for the history, so the last 100 of the 300
// characters are cut. AudioFileHandler depends on the exact length when it rewrites a chunk in
// front of sample data.
TEST(ABroadcastChunkHandler, ARewriteInPlaceKeepsTheRoomOfTheChunk)
{
    BroadcastInfo info;
    // A running alphabet instead of one repeated letter, so that a history cut at the wrong end or
    // shifted would show.
    for (int32_t i = 0; i < 300; ++i)
        info.codingHistory.push_back(char('a' + i % 26));
    const Bytes body = ABroadcastChunkHandler(info).makeBody(802);
    ASSERT_EQ(body.size(), 802u);
    EXPECT_EQ(fieldOf(body, 602, 200), info.codingHistory.substr(0, 200));
    EXPECT_EQ(ABroadcastChunkHandler(info).makeBody(1000).size(), 1000u);
    EXPECT_TRUE(ABroadcastChunkHandler(info).makeBody(601).empty()) << "no room for the fixed fields";
    // 602 is the smallest room accepted: the fixed fields with no history at all.
    EXPECT_EQ(ABroadcastChunkHandler(info).makeBody(602).size(), 602u);
}

// Date and time are judged separately: an hour of 25 clears the time but keeps the date, while
// month 13 or 30 February leaves the date empty. Various separators are accepted, but digits in
// their place are not, and the two-digit year 99 means 1999.
TEST(ABroadcastChunkHandler, DatesAndUmidsAreReadAsTheyStand)
{
    const struct
    {
        const char* date;
        const char* time;
        int32_t year, month, day, hour, minute, second;
    } cases[] = {
        {"2023:07:14", "08:30:00", 2023, 7, 14, 8, 30, 0},
        {"99:12:31", "", 1999, 12, 31, 0, 0, 0},
        {"2023:13:01", "", 0, 0, 0, 0, 0, 0},
        {"2023:02:30", "", 0, 0, 0, 0, 0, 0},
        {"", "", 0, 0, 0, 0, 0, 0},
        {"2024:02:29", "25:00:00", 2024, 2, 29, 0, 0, 0},
        {"2023-07-14", "08-30-00", 2023, 7, 14, 8, 30, 0},
        {"2023-07-14", "08:30:00", 2023, 7, 14, 8, 30, 0},
        {"2023.07.14", "08.30.00", 2023, 7, 14, 8, 30, 0},
        {"2023/07/14", "08 30 00", 2023, 7, 14, 8, 30, 0},
        {"2023_07_14", "08_30_00", 2023, 7, 14, 8, 30, 0},
        {"2023 07 14", "08:30:00", 2023, 7, 14, 8, 30, 0},
        {"2023107114", "", 0, 0, 0, 0, 0, 0},
        {"2023:07:14", "8:30", 2023, 7, 14, 8, 30, 0},
    };
    for (const auto& c : cases) {
        Bytes body(602, 0);
        // Copied without a terminator: a date of 10 characters fills its field up to the time at
        // 330, so the reader has to stop at the field's width.
        std::memcpy(body.data() + 320, c.date, std::strlen(c.date));
        std::memcpy(body.data() + 330, c.time, std::strlen(c.time));
        BroadcastInfo info;
        ASSERT_TRUE(readBody(body, info)) << c.date;
        EXPECT_EQ((std::vector<int32_t>{info.year, info.month, info.day, info.hour, info.minute, info.second}),
                  (std::vector<int32_t>{c.year, c.month, c.day, c.hour, c.minute, c.second}))
            << c.date << " " << c.time;
        EXPECT_TRUE(info.umid.empty());
        EXPECT_TRUE(info.codingHistory.empty()) << "a body of the fixed fields alone has no history";
    }
    // A time without a date is a time of today.
    Bytes body(602, 0);
    std::memcpy(body.data() + 330, "23:59:58", 8);
    BroadcastInfo info;
    ASSERT_TRUE(readBody(body, info));
    CmDate today;
    today.setToday();
    EXPECT_EQ(info.year, today.getYear());
    EXPECT_EQ(info.hour, 23);
    EXPECT_EQ(info.second, 58);

    const struct
    {
        // The number of leading bytes that are not zero, filled with 1, 2, 3 and so on.
        size_t lastSet; // 0: none
        // The length the reader should report: a short identifier is padded to 16 bytes (10 gives
        // 16), a longer one ends at its last set byte (40 gives 40), and a single set byte counts
        // as none.
        size_t kept;
    } umids[] = {{10, 16}, {1, 0}, {2, 16}, {40, 40}, {64, 64}};
    for (const auto& u : umids) {
        Bytes umidBody(602, 0);
        for (size_t i = 0; i < u.lastSet; ++i)
            umidBody[348 + i] = uint8_t(i + 1);
        BroadcastInfo read;
        ASSERT_TRUE(readBody(umidBody, read));
        EXPECT_EQ(read.umid.size(), u.kept) << u.lastSet;
    }
}

// The limits are checked from both sides: 100 and 9999 survive the round trip, 99 and 10000 write
// nothing.
TEST(ABroadcastChunkHandler, ADateIsWrittenOnlyWhenItReadsBackTheSame)
{
    // The field holds four digits, and a year below 100 reads as one from 1900: other years
    // write no date and time rather than a cut text or one that reads as another year.
    const struct
    {
        int32_t year;
        bool written;
    } cases[] = {{2023, true}, {9999, true}, {100, true}, {12345, false}, {10000, false}, {99, false}, {-5, false}};
    for (const auto& c : cases) {
        BroadcastInfo info;
        info.year = c.year;
        info.month = 12;
        info.day = 31;
        info.hour = 8;
        info.minute = 30;
        const Bytes body = ABroadcastChunkHandler(info).makeBody(-1);
        BroadcastInfo read;
        ASSERT_TRUE(readBody(body, read)) << c.year;
        if (c.written) {
            // Compares the whole record, so a field changed by writing or reading the date would
            // show as well.
            EXPECT_EQ(read, info) << c.year;
        } else {
            // The 18 bytes span the date (10) and the time (8): the time is left out too, as it
            // would otherwise read back as a time of today.
            EXPECT_EQ(fieldOf(body, 320, 18), std::string(18, '\0')) << c.year;
            EXPECT_EQ((std::vector<int32_t>{read.year, read.month, read.day, read.hour, read.minute}),
                      (std::vector<int32_t>{0, 0, 0, 0, 0}))
                << c.year;
        }
    }
    // A date text of a longer year is no date when read.
    Bytes body(602, 0);
    // Nine characters fit the 10-byte field, so the refusal comes from the five-digit year and not
    // from a cut text.
    std::memcpy(body.data() + 320, "12345-1-1", 9);
    BroadcastInfo read;
    ASSERT_TRUE(readBody(body, read));
    EXPECT_EQ(read.year, 0);
}

TEST(ABroadcastChunkHandler, ABodyShorterThanItsFixedFieldsIsRefused)
{
    BroadcastInfo info;
    info.description = "kept";
    const Bytes body = ABroadcastChunkHandler(info).makeBody(-1);
    BroadcastInfo read;
    read.description = "untouched";
    // 601 bytes are one short of the fixed fields.
    EXPECT_FALSE(readBody(Bytes(body.begin(), body.begin() + 601), read));
    // A refused body must leave the caller's record as it was, without a partly filled
    // description.
    EXPECT_EQ(read.description, "untouched");
    // A length past what the stream holds is refused too.
    EXPECT_FALSE(readBody(Bytes(body.begin(), body.begin() + 700), read, 802));
    EXPECT_EQ(read.description, "untouched");
    EXPECT_TRUE(readBody(body, read));
    EXPECT_EQ(read.description, "kept");
}

// Seconds wrap at a day of 86400: 86401 counts as 1 second, giving 48000 frames, and -1 as 86399.
// A position of 0.75 frames rounds to 1, and a rate of 0 gives 0.
TEST(ABroadcastChunkHandler, TheTimeReferenceIsTheFrameSinceMidnight)
{
    const struct
    {
        double seconds;
        double rate;
        uint64_t frames;
    } cases[] = {
        {100.0, 44100.0, 4410000},      {0.0, 48000.0, 0},           {86400.0 + 1.0, 48000.0, 48000},
        {-1.0, 48000.0, uint64_t(86399) * 48000}, {0.75 / 48000.0, 48000.0, 1}, {10.0, 0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ABroadcastChunkHandler::timeReferenceOf(c.seconds, c.rate), c.frames) << c.seconds << " " << c.rate;
}

// Two calls are compared because each recording needs its own identifier, while the reference text
// is a fixed template.
TEST(ABroadcastChunkHandler, ARecordingStartsWithTheTemplateNowAndANewUmid)
{
    const BroadcastInfo first = ABroadcastChunkHandler::recordingDefaults();
    const BroadcastInfo second = ABroadcastChunkHandler::recordingDefaults();
    EXPECT_EQ(first.reference, "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR");
    EXPECT_EQ(first.description, first.originator);
    CmDate today;
    today.setToday();
    EXPECT_EQ(first.year, today.getYear());
    EXPECT_EQ(first.month, today.getMonth());
    // The size is asserted first, since two empty identifiers would make the comparison below
    // meaningless.
    ASSERT_EQ(first.umid.size(), 16u);
    EXPECT_NE(first.umid, second.umid);
    EXPECT_EQ(first.timeReference, 0u);
}

} // namespace
} // namespace vorn
