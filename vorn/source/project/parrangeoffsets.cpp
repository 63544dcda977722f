// PArrangement::changeProjectOffsets: the questions asked when the project's display or bar
// offset changed, and the shift of its content that keeps it at its timecode or bar positions,
// as one undoable action.
#include "project/parrange.h"

#include "collect/fmemorystream.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mmovecommands.h"
#include "engine/mroot.h"
#include "engine/mtraversaltask.h"
#include "gui/shell/ualertbox.h"
#include "project/parrsetup.h"
#include "project/poffsetcommands.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <vector>

namespace vorn {

namespace {

constexpr double kTicksPerBar = 1920.0;

int32_t ask(const char16_t* message, int32_t kind, const char16_t* first, const char16_t* second = nullptr,
            const char16_t* third = nullptr)
{
    return showAlert(UTranslator::translateText(message), kind, UTranslator::translateText(first),
                     second ? UTranslator::translateText(second) : nullptr,
                     third ? UTranslator::translateText(third) : nullptr);
}

// The events of the node, in order; no references added.
std::vector<MEvent*> eventsOf(MListNode* node)
{
    std::vector<MEvent*> events;
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return events;
    while (MEvent* event = accessor->next())
        events.push_back(event);
    accessor->release();
    return events;
}

// The lock of the track an automation track automates holds its points too: they stay with the
// content that stays.
bool mayMove(const MEvent* event, const MTrackEvent* track, const MTrackEvent* automated)
{
    return event->isEditable() && !event->isLocked() && !track->isLocked() && !(automated && automated->isLocked());
}

// A bar at position 0 in ticks: 1920 / denominator (integer division) beats of the numerator.
double barLengthAtZero(MSignatureTrackEvent* signature)
{
    BarInfo bar;
    if (!signature || !signature->barInfo(0.0, bar) || bar.denominator == 0)
        return kTicksPerBar;
    return double(int32_t(kTicksPerBar) / bar.denominator) * double(bar.numerator);
}

// A copy of the tempo track of its own, read back from its record, with the points the shift
// moves the ticks later, so that it is the tempo map the shift leaves; null when the copy cannot
// be made.
IPtr<MTempoTrackEvent> shiftedTempoCopy(MTempoTrackEvent& tempo, double ticks)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        if (!writer.writeObject(&tempo))
            return nullptr;
    }
    stream->seek(0, FStreamer::kSeekSet);
    CmObjectArchive reader(*stream, false);
    IPtr<CmObject> read = IPtr<CmObject>::adopt(reader.readObject("MTempoTrackEvent"));
    if (!read)
        return nullptr;
    IPtr<MTempoTrackEvent> copy(static_cast<MTempoTrackEvent*>(read.get()));
    const std::vector<MTempoEvent*> points = tempo.points();
    const std::vector<MTempoEvent*> copied = copy->points();
    if (copied.size() != points.size())
        return nullptr;
    for (size_t i = 0; i < points.size(); ++i)
        if (mayMove(points[i], &tempo, nullptr))
            copied[i]->setStart(copied[i]->getStart() + ticks);
    copy->getTempoNode()->setSecondsCacheValid(false);
    return copy;
}

// Every track of the project but the folders, in traversal order, each with a context of its
// content: automation tracks too, whose points keep their place with the content they automate,
// each with the track it automates.
class OffsetTracks : public MTraversalTask
{
public:
    struct Found
    {
        MTrackEvent* track;
        IPtr<MContext> context;
        // The track whose automation the track is; null for any other.
        const MTrackEvent* automated;
    };

    int32_t visit(MEvent* event, const MContext* ctx) override
    {
        if (!event->isTrack())
            return kSkipNode;
        auto* track = static_cast<MTrackEvent*>(event);
        const MEvent* container = ctx->getContainer();
        const MTrackEvent* automated = track->isAutomationTrack() && container && container->isTrack()
                                           ? static_cast<const MTrackEvent*>(container)
                                           : nullptr;
        if (!track->isFolder())
            found_.push_back({track, IPtr<MContext>::adopt(new MContext(*ctx, track)), automated});
        return kGoOn;
    }
    const std::vector<Found>& getFound() const { return found_; }

private:
    std::vector<Found> found_;
};

} // namespace

void PArrangement::changeProjectOffsets(double displayDelta, int32_t barDelta, bool quiet)
{
    if (!root_ || !setup_)
        return;
    MTempoTrackEvent* tempo = root_->getTempoTrackEvent();
    MSignatureTrackEvent* signature = root_->getSignatureTrackEvent();
    const auto isMaster = [&](const MTrackEvent* track) {
        return track == static_cast<MTrackEvent*>(tempo) || track == static_cast<MTrackEvent*>(signature);
    };

    OffsetTracks tracks;
    root_->traverse(tracks, true, true);
    bool contentPresent = false;
    bool masterPresent = false;
    for (const OffsetTracks::Found& found : tracks.getFound()) {
        const size_t count = eventsOf(found.track->getListNode()).size();
        if (isMaster(found.track))
            masterPresent = masterPresent || count >= 2;
        else
            contentPresent = contentPresent || count >= 1;
    }
    if (!contentPresent && !masterPresent)
        return;

    MCommandPreparer preparer(root_);
    bool byBars = false;
    if (displayDelta != 0.0) {
        if (barDelta != 0) {
            const int32_t choice = ask(u"You have modified the bar offset as well as the timecode offset! Do you want "
                                       u"to keep the project content at its timecode positions or its bar positions?",
                                       kAlertWarning, u"Timecode positions", u"Bar positions", u"Neither");
            if (choice == 2)
                byBars = true;
            else if (choice != 1)
                return;
        } else {
            if (!quiet
                && ask(u"You have modified the timecode offset. Do you want keep the project content at its "
                       u"timecode positions?",
                       kAlertQuestion, u"Yes", u"No")
                       != 1)
                return;
            if (masterPresent
                && ask(u"The master track cannot be shifted with this operation. Do you want to continue?",
                       kAlertWarning, u"Continue", u"No")
                       != 1)
                return;
        }
        if (!byBars) {
            for (const OffsetTracks::Found& found : tracks.getFound()) {
                if (isMaster(found.track))
                    continue;
                const MContext& ctx = *found.context;
                for (MEvent* event : eventsOf(ctx.getListNode()))
                    if (mayMove(event, found.track, found.automated))
                        preparer.addCommand(new MShiftCommand(
                            event, ctx.getListNode(), ctx.absoluteToLocal(ctx.getAbsoluteStart(event) + displayDelta)));
            }
            preparer.addCommand(new MDisplayOffsetCommand(this, setup_->getStart(), setup_->getDisplayOffset()));
        }
    } else if (barDelta != 0) {
        if (ask(u"You have modified the bar offset! Do you want to keep the project content at its bar positions?",
                kAlertQuestion, u"Yes", u"No")
            != 1) {
            root_->changed(kMsgChanged);
            return;
        }
        byBars = true;
    }

    if (byBars) {
        const double shift = double(barDelta) * barLengthAtZero(signature);
        IPtr<MTempoTrackEvent> shifted = tempo ? shiftedTempoCopy(*tempo, shift) : nullptr;
        for (const OffsetTracks::Found& found : tracks.getFound()) {
            const MContext& ctx = *found.context;
            const bool master = isMaster(found.track);
            for (MEvent* event : eventsOf(ctx.getListNode())) {
                if (!mayMove(event, found.track, found.automated))
                    continue;
                double position;
                // The signature track counts in bars and the tempo track in ticks, whatever
                // domain their nodes name.
                if (found.track == static_cast<MTrackEvent*>(signature) || ctx.getDomain().getKind() == kTimeBars)
                    position = event->getStart() + double(barDelta);
                else if (found.track == static_cast<MTrackEvent*>(tempo))
                    position = event->getStart() + shift;
                else if (ctx.getDomain().isMusical())
                    position = ctx.ticksToLocal(ctx.localToTicks(event->getStart()) + shift);
                else if (shifted)
                    position = ctx.absoluteToLocal(shifted->ticksToSeconds(ctx.localToTicks(event->getStart()) + shift));
                else
                    continue;
                if (master && position <= 0.0) {
                    ask(u"Shifting must be aborted, because the master track would be shifted into the negative!",
                        kAlertWarning, u"OK");
                    return;
                }
                preparer.addCommand(new MShiftCommand(event, ctx.getListNode(), position));
            }
        }
        if (!preparer.isEmpty())
            preparer.addCommand(new MBarOffsetCommand(this, setup_->getBarOffset()));
    }
    preparer.commit(UTranslator::translateText(u"Modify project offset"));
}

} // namespace vorn
