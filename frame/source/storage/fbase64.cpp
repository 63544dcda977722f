// Base64 encoding of 7-bit ASCII texts.
#include "storage/fbase64.h"

#include <string>

namespace vorn {

// Turns a text into its padded Base64 form in place: the units are narrowed to bytes, coded three
// at a time, and assigned back only once the whole output is built. An empty text, a unit above
// 0x7F or an exception answers false.
bool encodeBase64(String& text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const int32_t n = text.length();
    if (n <= 0)
        return false;
    std::string bytes;
    try {
        bytes.reserve(size_t(n));
        const char16_t* units = text.text16();
        if (!units)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            if (units[i] > 0x7F)
                return false;
            bytes.push_back(char(units[i]));
        }
        std::string out;
        // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
        out.reserve((bytes.size() + 2) / 3 * 4);
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const size_t left = bytes.size() - i;
            const uint32_t b0 = uint8_t(bytes[i]);
            const uint32_t b1 = left > 1 ? uint8_t(bytes[i + 1]) : 0u;
            const uint32_t b2 = left > 2 ? uint8_t(bytes[i + 2]) : 0u;
            // Absent bytes count as zero bits: "A" alone (0x41) gives 0x410000, whose first two
            // 6-bit values are both 16, so "QQ==" results.
            const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
            out.push_back(kAlphabet[(triple >> 18) & 0x3F]);
            out.push_back(kAlphabet[(triple >> 12) & 0x3F]);
            out.push_back(left > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=');
            out.push_back(left > 2 ? kAlphabet[triple & 0x3F] : '=');
        }
        text.assign8(out.c_str(), int32_t(out.size()));
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace vorn
