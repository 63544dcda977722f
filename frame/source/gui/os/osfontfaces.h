// The font faces of the display as fontconfig lists them, and fonts registered for this process only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct OsFontFace
{
    std::string face; // UTF-8
    // The platform character set in bits 8-15, the pitch-and-family byte in bits 0-7.
    int32_t charSetWord = 0;
};

// Cairo's font caches and fontconfig's configuration live until exit; the first call arranges
// that they are released then, after the singletons (some hold Cairo surfaces and fonts) and the
// kept fallback faces. Any thread.
void releaseFontCachesAtExit();

// Every family of the display's font configuration, each once, in the order fontconfig gives.
// GUI thread.
std::vector<OsFontFace> osEnumerateFontFaces();
// Makes the font file available to this process only; false when fontconfig refuses it.
bool osAddPrivateFontFile(const std::string& path);
// Takes back every font that osAddPrivateFontFile registered.
void osRemovePrivateFonts();

} // namespace vorn
