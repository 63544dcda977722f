// MAudioTrackTemplateFileHandler, the handler of audio track presets: whether a preset brings
// insert effects and equaliser settings, copied into the media item's attributes.
#pragma once

#include "tracktemplates/trackpresethandlers.h"

namespace vorn {

class MAudioTrackTemplateFileHandler : public ITrackTemplateFileHandler
{
public:
    static constexpr int32_t kAttributeFlags = 9;

    const char* getMediaType() const override { return "TrackPreset|Audio"; }
    // "hasAudioInserts" and "hasEQ" into "TrackTemplateHasAudioInserts" and "TrackTemplateHasEQ";
    // absent attributes are not written.
    void copyMediaAttributes(const FAttributes& preset, FAttributes& media) override;

    // The process-wide instance, made on first request (again after a shutDown).
    static MAudioTrackTemplateFileHandler* instance();
    // Hidden integer handlers for the two media attributes the registry does not know yet.
    static bool registerAttributeHandlers();
    // Makes the instance and adds it to the track template handlers.
    static bool startUp();
    // Removes the instance from the handlers and deletes it.
    static bool shutDown();
};

} // namespace vorn
