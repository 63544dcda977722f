// ABroadcastChunkHandler, the body of the broadcast-wave "bext" chunk (version 1 layout), and
// BroadcastInfo, the values it carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FStream;

// Texts are UTF-8. The date and time of origin are local; a year of 0 means none, and a year
// outside 100 to 9999 is written as none.
struct BroadcastInfo
{
    std::string description;
    std::string originator;
    std::string reference;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    // Where the first frame lies on the time line, in frames since midnight.
    uint64_t timeReference = 0;
    // At most 64 bytes; empty for none.
    std::vector<uint8_t> umid;
    std::string codingHistory;

    bool operator==(const BroadcastInfo& other) const = default;
};

// Reads and writes the body of the chunk into and from the values, which are not owned and must
// outlive the handler. One thread at a time.
class ABroadcastChunkHandler
{
public:
    // The description, originator, reference, date, time, time reference, version, UMID and
    // reserved fields before the coding history.
    static constexpr int32_t kFixedSize = 602;
    // A coding history longer than this is cut when read.
    static constexpr int64_t kMaxCodingHistory = 1 << 20;

    explicit ABroadcastChunkHandler(BroadcastInfo& info) : info_(info) {}

    // The body length of a new chunk: the fixed fields and at least 200 bytes of coding
    // history, an even count so that no pad byte is needed after it.
    uint32_t getPayloadSize() const;
    // Reads a body of length bytes from the stream's position into the values (all of them
    // replaced). False, the values left as they were, for a body shorter than the fixed fields
    // or one the stream does not hold.
    bool read(FStream& stream, int64_t length);
    // The body for a room of that many bytes (a chunk in place), or getPayloadSize for -1 (a
    // new chunk): the coding history is cut or padded with zeros to fill it. Empty for a room
    // smaller than the fixed fields.
    std::vector<uint8_t> makeBody(int64_t room) const;

    // The values of a new recording: the application's name as description and originator,
    // the reference template, the local date and time now and a new 16-byte UMID.
    static BroadcastInfo recordingDefaults();
    // Sets the date and time of origin to the local date and time now.
    static void setRecordDateNow(BroadcastInfo& info);
    // The frames since midnight of a position on the time line, given in seconds (brought into
    // one day by whole days) at the rate.
    static uint64_t timeReferenceOf(double seconds, double rate);

private:
    BroadcastInfo& info_;
};

} // namespace vorn
