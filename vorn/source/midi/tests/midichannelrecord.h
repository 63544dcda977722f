// Test helpers that find the channel object's record inside a MIDI track's binary record and
// rewrite its data with the size fields around it kept right.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::test {

inline int32_t int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void putInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

inline std::vector<uint8_t> int32Bytes(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    putInt32(bytes, 0, value);
    return bytes;
}

// Where the parts of the channel's record lie in the record of a track archived alone, without a
// drum-map name (its int16 flag ends the track's record).
struct ChannelRecord
{
    size_t trackSizeAt = 0; // the track record's size field
    size_t sizeAt = 0;      // the channel record's size field
    size_t dataAt = 0;      // the channel's data: its layout integer
    size_t end = 0;         // behind the channel's data
};

inline ChannelRecord findChannelRecord(const std::vector<uint8_t>& bytes)
{
    ChannelRecord record;
    const char track[] = "MMidiTrack";
    const auto name = std::search(bytes.begin(), bytes.end(), track, track + sizeof track);
    EXPECT_NE(name, bytes.end());
    record.trackSizeAt = size_t(name - bytes.begin()) + sizeof track + 2;
    const std::vector<uint8_t> layout = int32Bytes(0x10000003);
    record.dataAt = size_t(std::search(bytes.begin(), bytes.end(), layout.begin(), layout.end()) - bytes.begin());
    EXPECT_LT(record.dataAt, bytes.size());
    record.sizeAt = record.dataAt - 4;
    record.end = bytes.size() - 2;
    EXPECT_EQ(size_t(int32At(bytes, record.sizeAt)), record.end - record.dataAt);
    return record;
}

// Where the channel object's record begins in a track's record: behind the int32 MIDI channel,
// the int32 solo flags and an int32 0, as the track with this channel number and these flags
// writes them.
inline size_t channelObjectAt(const std::vector<uint8_t>& bytes, int32_t midiChannel, uint32_t soloFlags)
{
    std::vector<uint8_t> fields = int32Bytes(midiChannel);
    const std::vector<uint8_t> solo = int32Bytes(int32_t(soloFlags));
    fields.insert(fields.end(), solo.begin(), solo.end());
    fields.insert(fields.end(), 4, 0);
    const auto at = std::search(bytes.begin(), bytes.end(), fields.begin(), fields.end());
    EXPECT_NE(at, bytes.end());
    return size_t(at - bytes.begin()) + fields.size();
}

// The track's record with the channel's data replaced, both size fields moved by the change.
inline std::vector<uint8_t> withChannelData(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& data)
{
    const ChannelRecord record = findChannelRecord(bytes);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(record.dataAt));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(record.end), bytes.end());
    const int32_t change = int32_t(data.size()) - int32_t(record.end - record.dataAt);
    putInt32(out, record.sizeAt, int32At(out, record.sizeAt) + change);
    putInt32(out, record.trackSizeAt, int32At(out, record.trackSizeAt) + change);
    return out;
}

// The channel's data of the track's record.
inline std::vector<uint8_t> channelData(const std::vector<uint8_t>& bytes)
{
    const ChannelRecord record = findChannelRecord(bytes);
    return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(record.dataAt), bytes.begin() + std::ptrdiff_t(record.end));
}

} // namespace vorn::test
