// OsFont: the description of a text face for the drawing layer, and the free faces that stand in
// for the Windows faces the program names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

struct OsFont
{
    std::string face = "Arial"; // a Windows face name or any fontconfig family, UTF-8
    int32_t size = 12;          // character height in pixels (the em size); below 1 counts as 1
    int32_t weight = 400;       // 100 to 900; 700 and above is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const OsFont& o) const
    {
        return face == o.face && size == o.size && weight == o.weight && italic == o.italic &&
               underline == o.underline && strikeOut == o.strikeOut;
    }
    bool operator!=(const OsFont& o) const { return !(*this == o); }
};

// Text metrics in whole pixels: height = ascent + descent.
struct OsFontMetrics
{
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t externalLeading = 0;
    int32_t averageCharWidth = 0;
};

// The installed family used for a face name: the metric-compatible Liberation family for the
// Windows sans, serif and monospace faces (compared without regard to case), else the name itself
// for fontconfig to resolve.
std::string osFamilyForFace(std::string_view face);

} // namespace vorn
