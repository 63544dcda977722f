// MAudioTrackTemplateFileHandler, its media attribute handlers and its start-up and shut-down.
#include "tracktemplates/maudiotracktemplatefilehandler.h"

#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "media/qvmediaattributes.h"

namespace vorn {

namespace {

// Links audio track presets to the attributes of media items through one table of name pairs. The
// table drives both the copying of values and the registration of handlers for the media names, so
// a new pair added to it takes part in both. The objects at namespace scope hook registration,
// start and stop into the program's one-time procedures. A single instance, made on demand, is
// listed by startUp, then unlisted and deleted by shutDown.
struct Copied
{
    const char* preset;
    const char* media;
};

constexpr Copied kCopied[] = {
    {"hasAudioInserts", "TrackTemplateHasAudioInserts"},
    {"hasEQ", "TrackTemplateHasEQ"},
};

MAudioTrackTemplateFileHandler* gInstance = nullptr;

OneTimeProcedure gAttributes(true, &MAudioTrackTemplateFileHandler::registerAttributeHandlers,
                             "MAudioTrackTemplateAttributeHandler", 26);
OneTimeProcedure gStart(true, &MAudioTrackTemplateFileHandler::startUp, "MAudioTrackTemplateFileHandler", 50);
OneTimeProcedure gStop(false, &MAudioTrackTemplateFileHandler::shutDown, "MAudioTrackTemplateFileHandler", 50);

} // namespace

void MAudioTrackTemplateFileHandler::copyMediaAttributes(const FAttributes& preset, FAttributes& media)
{
    for (const Copied& c : kCopied)
        copyPresetAttribute(c.preset, c.media, preset, media, kAttributeFlags);
}

MAudioTrackTemplateFileHandler* MAudioTrackTemplateFileHandler::instance()
{
    if (!gInstance)
        gInstance = new MAudioTrackTemplateFileHandler;
    return gInstance;
}

bool MAudioTrackTemplateFileHandler::registerAttributeHandlers()
{
    QvMedia::AttributeRegistry& registry = QvMedia::AttributeRegistry::instance();
    for (const Copied& c : kCopied) {
        // A name the registry already knows is skipped, so a repeated call adds nothing.
        if (registry.findHandler(c.media))
            continue;
        // The preset name becomes the handler's title, so "TrackTemplateHasEQ" is titled "hasEQ".
        auto* handler = new QvMedia::IntAttributeHandler(c.media, c.preset, -1);
        handler->setHidden(true);
        registry.addHandler(handler);
    }
    return true;
}

bool MAudioTrackTemplateFileHandler::startUp()
{
    TrackTemplateFileHandlers::add(instance());
    return true;
}

bool MAudioTrackTemplateFileHandler::shutDown()
{
    if (gInstance) {
        // The list holds bare pointers, so the entry must go before the delete, or a later find
        // would call into a deleted handler.
        TrackTemplateFileHandlers::remove(gInstance);
        delete gInstance;
        gInstance = nullptr;
    }
    return true;
}

} // namespace vorn
