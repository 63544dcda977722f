// ITrackTemplateFileHandler, the handler that adds a track-preset kind's media attributes, the
// registry of such handlers, and the copy of one preset attribute into the media attributes.
#pragma once

#include <cstdint>

namespace vorn {

class FAttributes;

// A handler of one media type of track presets. Owned by whoever made it; the registry only
// points at it.
class ITrackTemplateFileHandler
{
public:
    // The media type the handler serves, e.g. "TrackPreset|Audio".
    virtual const char* getMediaType() const = 0;
    // Adds the preset's attributes of this kind to the media item's attributes.
    virtual void copyMediaAttributes(const FAttributes& preset, FAttributes& media) = 0;
    virtual ~ITrackTemplateFileHandler() = default;
};

// The handlers the track preset scan asks, in the order added. GUI thread.
namespace TrackTemplateFileHandlers {
// False for null or a handler already listed.
bool add(ITrackTemplateFileHandler* handler);
bool remove(ITrackTemplateFileHandler* handler);
// The first handler of the media type, or null.
ITrackTemplateFileHandler* find(const char* mediaType);
} // namespace TrackTemplateFileHandlers

// When the preset's attributes hold the integer presetName, sets mediaName to it with the flags;
// false (nothing written) when absent.
bool copyPresetAttribute(const char* presetName, const char* mediaName, const FAttributes& preset,
                         FAttributes& media, int32_t flags);

} // namespace vorn
