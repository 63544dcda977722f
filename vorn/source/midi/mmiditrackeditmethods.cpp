// MMidiTrackEditMethods: the objects a MIDI track takes and the part made of dragged MIDI events.
#include "midi/mmiditrackeditmethods.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "engine/mtransfertrack.h"
#include "midi/mmidievents.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// How long a point event reaches for the end of the part made for it.
constexpr double kPointEventReach = 0.5;

// Every kind but ticks counts as the same, so two domains that both answer false here are taken as
// matching.
bool countsInTicks(const TTimeDomain& domain) { return domain.getKind() == kTimeTicks; }

// A transfer of another MIDI track's events whose first is a MIDI event and no score event.
bool isMidiTransfer(CmObject* object)
{
    if (!object->isTypeOf("MTransferTrack", true))
        return false;
    auto* transfer = static_cast<MTransferTrack*>(object);
    const char* source = transfer->getSourceClass();
    MEvent* first = transfer->firstEvent();
    // Only the first event is examined, so it speaks for the whole transfer. An empty transfer or
    // one without a source class fails, and the null test must stay ahead of strcmp.
    return source && std::strcmp(source, "MMidiTrackEvent") == 0 && first && first->isTypeOf("MMidiEvent", true) &&
           !first->isTypeOf("MScoreEvent", true);
}

} // namespace

MMidiTrackEditMethods& MMidiTrackEditMethods::instance()
{
    static MMidiTrackEditMethods methods;
    return methods;
}

// The time test can only refuse; what passes it must still be a MIDI part or a MIDI transfer by
// the last line.
bool MMidiTrackEditMethods::acceptsObject(CmObject* object, const MContext* ctx) const
{
    if (!object)
        return false;
    if (object->isTypeOf("MEvent", true) && ctx && ctx->getTrackEvent()) {
        auto* part = static_cast<MEvent*>(object);
        MListNode* content = part->isPart() ? part->getListNode() : nullptr;
        MListNode* trackNode = ctx->getTrackEvent()->getListNode();
        // A part of three events in ticks is refused by a track in seconds, while a part with one
        // event or none passes whatever its domain.
        if (content && content->countEvents() > 1 && trackNode &&
            countsInTicks(content->getDomain()) != countsInTicks(trackNode->getDomain()))
            return false;
    }
    return object->isTypeOf("MMidiPartEvent", true) || isMidiTransfer(object);
}

// Handles transfers only: a MIDI part, though acceptsObject takes it, gives null here.
MEvent* MMidiTrackEditMethods::adoptObject(const MContext* ctx, CmObject* object, double position) const
{
    if (!ctx || !object || (ctx->getContainer() && ctx->getContainer()->isPart()) || !isMidiTransfer(object))
        return nullptr;
    auto* transfer = static_cast<MTransferTrack*>(object);
    std::vector<MEvent*> source;
    for (CmIDLink* link = transfer->getEvents().getHead(); link; link = link->getNext())
        source.push_back(static_cast<MEvent*>(link));
    std::vector<MEvent*> copies;
    // Copying comes before the part is made, so a failure leaves no part behind to release.
    if (!ctx->copyEvents(source, copies, kCopyPlain))
        return nullptr;
    auto* part = new MMidiPartEvent;
    if (MTrackEvent* track = ctx->getTrackEvent())
        part->setName(track->getName());
    part->setDomain(ctx->getDomain());
    ctx->setEventStartFromAbsolute(part, position);
    // Made after the part has its domain and start, because the absolute times of the copies are
    // read through it.
    const MContext inside(*ctx, part);
    // Starting at the position keeps the part from ending before it begins.
    double end = position;
    for (MEvent* copy : copies) {
        part->getListNode()->addEvent(copy);
        // With a position of 1.0, a point event at 2.0 reaches 2.5 and a note ending at 2.2
        // reaches 2.2, so the part ends at 2.5.
        const double reach = copy->isPointEvent() ? inside.getAbsoluteStart(copy) + kPointEventReach
                                                  : inside.getAbsoluteEnd(copy);
        end = std::max(end, reach);
    }
    // Set through the outer context, where the part itself lies, not through the one inside it.
    ctx->setEventEndFromAbsolute(part, end);
    return part;
}

} // namespace vorn
