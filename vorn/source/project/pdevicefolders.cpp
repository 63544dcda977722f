// The device folders' tags and names, and the freeze range search.
#include "project/pdevicefolders.h"

#include "collect/cmstring.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"

#include <algorithm>

namespace vorn {

namespace {

// Maps device kinds to the tag and title of their folder track, recognises such folders by their
// attribute, and finds the time range in which a project plays into a device. The search is driven
// by a traversal that calls visit for each event; visit widens one start and end pair, which the
// caller reads afterwards.
struct FolderInfo
{
    uint32_t tag;
    const char16_t* name;
};

// By kind 1 to 8.
constexpr FolderInfo kFolders[] = {
    {eventAttributeId("GrAF"), u"Group Tracks"},
    {eventAttributeId("EfAF"), u"Effect Automation"},
    {eventAttributeId("MsAF"), u"Input/Output Channels"},
    {eventAttributeId("InAF"), u"VST Instruments"},
    {eventAttributeId("InAF"), u"VST Instruments"},
    {eventAttributeId("RwAF"), u"ReWire Channels"},
    {eventAttributeId("FxAF"), u"FX Channels"},
    {eventAttributeId("MDAF"), u"MIDI Device Automation"},
};

} // namespace

bool getDeviceFolderInfo(int32_t kind, uint32_t& tag, String& name)
{
    if (kind < 1 || kind > int32_t(std::size(kFolders))) {
        tag = 0;
        return false;
    }
    // Kinds 4 and 5 yield the same tag, so a tag does not always lead back to one kind.
    tag = kFolders[kind - 1].tag;
    name = UTranslator::translateText(kFolders[kind - 1].name);
    return true;
}

bool isDeviceFolder(const MEvent* track)
{
    int64_t tag = 0;
    return track && track->isTypeOf("MFolderTrack", true) && track->getIntAttribute(kDeviceFolderAttribute, tag)
           && tag > 0;
}

MFreezeParamsLookup::MFreezeParamsLookup(CmObject* device) { query_.setObject("Device", device, false); }

int32_t MFreezeParamsLookup::visit(MEvent* event, const MContext* ctx)
{
    // Absolute times cannot be worked out without a context.
    if (!ctx)
        return kStop;
    if (!event->isTrack())
        return kSkipNode;
    auto* track = static_cast<MTrackEvent*>(event);
    if (track->isAutomationTrack() || track->notify(&query_) == 0)
        return kGoOn;
    MListNode* node = track->getListNode();
    const int32_t count = node ? node->countEvents() : 0;
    // A track holding other tracks has no range of its own; the traversal goes on to them.
    if (count == 0 || node->eventAt(0)->isTrack())
        return kGoOn;
    const MContext inner(*ctx, track);
    MEvent* first = node->eventAt(0);
    MEvent* last = node->eventAt(count - 1);
    // Tracks starting at 12 and 4 seconds and ending at 20 and 9 give 4 to 20.
    end_ = std::max(end_, last->isPointEvent() ? inner.getAbsoluteStart(last) : inner.getAbsoluteEnd(last));
    start_ = std::min(start_, inner.getAbsoluteStart(first));
    return kNoDescend;
}

} // namespace vorn
