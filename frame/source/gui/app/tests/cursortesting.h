// Helpers of the cursor tests: the native cursor behind a UCursor, and a Windows cursor file
// made in memory (a directory of entries, each a monochrome image).
#pragma once

#include "gui/app/ucursor.h"
#include "gui/os/win/platformcursor.h"

#include <cstdint>
#include <vector>

namespace vorn {
namespace cursortest {

// The native cursor behind a UCursor, or null.
inline const OsCursor* nativeOf(UCursor* cursor)
{
    if (!cursor || !cursor->getPlatformCursor())
        return nullptr;
    return static_cast<PlatformCursor*>(cursor->getPlatformCursor())->getHandle().get();
}

inline void put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

struct Entry
{
    uint8_t width;
    uint8_t height;
    uint16_t hotX;
    uint16_t hotY;
};

// A cursor file with the entries; each image is a 48-byte header and palette, then the XOR and
// the AND plane (bottom row first). Row r of entry e's XOR plane is filled with e * 16 + r.
inline std::vector<uint8_t> cursorFile(const std::vector<Entry>& entries, uint16_t type = 2)
{
    std::vector<uint8_t> bytes;
    put16(bytes, 0);
    put16(bytes, type);
    put16(bytes, uint16_t(entries.size()));
    const uint32_t imageSize = 48 + 256;
    for (size_t e = 0; e < entries.size(); ++e) {
        bytes.push_back(entries[e].width);
        bytes.push_back(entries[e].height);
        bytes.push_back(2);
        bytes.push_back(0);
        put16(bytes, entries[e].hotX);
        put16(bytes, entries[e].hotY);
        put32(bytes, imageSize);
        put32(bytes, uint32_t(6 + 16 * entries.size() + e * imageSize));
    }
    for (size_t e = 0; e < entries.size(); ++e) {
        bytes.insert(bytes.end(), 48, 0);
        for (int row = 0; row < 32; ++row)
            bytes.insert(bytes.end(), 4, uint8_t(e * 16 + row));
        for (int row = 0; row < 32; ++row)
            bytes.insert(bytes.end(), 4, uint8_t(0xF0 | row));
    }
    return bytes;
}

} // namespace cursortest
} // namespace vorn
