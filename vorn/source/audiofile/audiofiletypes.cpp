// The built-in audio file types, made on first use.
#include "audiofile/audiofiletypes.h"

#include "collect/ffiletype.h"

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

} // namespace vorn
