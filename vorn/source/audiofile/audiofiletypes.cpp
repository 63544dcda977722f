// The built-in audio file types, made on first use.
#include "audiofile/audiofiletypes.h"

#include "audiofile/audiofilehandler.h"
#include "collect/ffiletype.h"

#include <cstring>

namespace vorn {

namespace {

const FFileType* const* builtInTypes()
{
    static const FFileType wave(u"Wave File", u"WAVE", u"wav", u"wav", u"audio/wav");
    static const FFileType broadcastWave(u"Broadcast Wave File", u"WAVE", u"wav", u"wav", u"audio/wav");
    static const FFileType aiff(u"AIFF File", u"AIFF", u"aif", u"aif", u"audio/aiff");
    static const FFileType wave64(u"Wave 64 File", nullptr, u"w64", u"w64", u"audio/w64", u"com.sony.w64");
    static const FFileType* const types[] = {&wave, &broadcastWave, &aiff, &wave64};
    return types;
}

} // namespace

int32_t AudioFileTypes::countBuiltIn()
{
    return 4;
}

const FFileType* AudioFileTypes::getBuiltIn(int32_t index)
{
    return index >= 0 && index < countBuiltIn() ? builtInTypes()[index] : nullptr;
}

const FFileType* AudioFileTypes::detect(const uint8_t* bytes, int32_t count)
{
    auto at = [&](int64_t offset, const char* text) { return std::memcmp(bytes + offset, text, 4) == 0; };
    if (count >= 15 && at(0, "RIFF") && at(8, "WAVE")) {
        if (std::memcmp(bytes + 12, "fmt", 3) == 0)
            return getBuiltIn(kWave);
        // Fillers and other writers' chunks may stand first: the walk passes over them (padded
        // to even sizes) as far as the bytes go, up to the format or broadcast chunk.
        for (int64_t position = 12; position + 4 <= count && !at(position, "data");) {
            if (at(position, "bext"))
                return getBuiltIn(kBroadcastWave);
            if (at(position, "fmt "))
                return getBuiltIn(kWave);
            if (position + 8 > count)
                break;
            const uint32_t size = AudioFileHandler::get32(bytes + position + 4, false);
            position += 8 + int64_t(size) + (size & 1);
        }
    }
    if (count >= 28 && at(0, "riff") && at(24, "wave"))
        return getBuiltIn(kWave64);
    return nullptr;
}

namespace {

const bool detectorRegistered = (FFileType::registerDetector(&AudioFileTypes::detect), true);

} // namespace

} // namespace vorn
