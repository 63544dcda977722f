// The registry of track template file handlers and the preset attribute copy.
#include "tracktemplates/trackpresethandlers.h"

#include "collect/fattributes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// Keeps the handlers in a list in the order they were added, finds them by media type, and copies
// single integer attributes from a preset to a media item. The list is made on first use, so start
// procedures in other files can add to it at any time.
std::vector<ITrackTemplateFileHandler*>& handlers()
{
    static std::vector<ITrackTemplateFileHandler*> list;
    return list;
}

} // namespace

bool TrackTemplateFileHandlers::add(ITrackTemplateFileHandler* handler)
{
    auto& list = handlers();
    if (!handler || std::find(list.begin(), list.end(), handler) != list.end())
        return false;
    list.push_back(handler);
    return true;
}

bool TrackTemplateFileHandlers::remove(ITrackTemplateFileHandler* handler)
{
    auto& list = handlers();
    const auto at = std::find(list.begin(), list.end(), handler);
    if (at == list.end())
        return false;
    // Erasing keeps the order of the rest, so find still prefers the handler added earliest.
    list.erase(at);
    return true;
}

ITrackTemplateFileHandler* TrackTemplateFileHandlers::find(const char* mediaType)
{
    if (!mediaType)
        return nullptr;
    for (ITrackTemplateFileHandler* h : handlers())
        if (std::strcmp(h->getMediaType(), mediaType) == 0)
            return h;
    return nullptr;
}

bool copyPresetAttribute(const char* presetName, const char* mediaName, const FAttributes& preset,
                         FAttributes& media, int32_t flags)
{
    int64_t value = 0;
    // A stored 0 passes this check and is copied; a missing attribute leaves media untouched.
    if (!preset.getInt64(presetName, value))
        return false;
    return media.setInt(mediaName, value, flags);
}

} // namespace vorn
