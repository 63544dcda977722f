// The file types of the built-in audio file handlers: "Wave File", "Broadcast Wave File",
// "AIFF File" and "Wave 64 File".
#pragma once

#include <cstdint>

namespace vorn {

class FFileType;

class AudioFileTypes
{
public:
    static constexpr int32_t kWave = 0;
    static constexpr int32_t kBroadcastWave = 1;
    static constexpr int32_t kAiff = 2;
    static constexpr int32_t kWave64 = 3;

    static int32_t countBuiltIn();
    // The process-wide type object, alive until exit; null out of range. Any thread.
    static const FFileType* getBuiltIn(int32_t index);
    // The type of a Wave ("RIFF" and "WAVE", then "fmt" or, for a broadcast-wave file, "bext",
    // first or behind other chunks, as far as the bytes reach) or Wave64 file (the riff and wave
    // identifiers' first four bytes) by its first count bytes; null for anything else.
    // Registered as a content detector of the known file types from a static initialiser. Any
    // thread.
    static const FFileType* detect(const uint8_t* bytes, int32_t count);
};

} // namespace vorn
