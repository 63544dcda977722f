// MMidiPlayer: MIDI tracks and their notes.
#include "midi/mmidiplayer.h"

#include "base/onetimeprocedure.h"
#include "engine/maccessor.h"
#include "engine/mtrackevent.h"
#include "engine/trackloophandler.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/mmidisysex.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

IPtr<MMidiPlayer>& theInstance()
{
    static IPtr<MMidiPlayer> player;
    return player;
}

bool makeInstance()
{
    if (!MMidiPlayer::instance())
        MMidiPlayer::setInstance(IPtr<MMidiPlayer>::adopt(new MMidiPlayer).get());
    return true;
}

bool releaseInstance()
{
    MMidiPlayer::setInstance(nullptr);
    return true;
}

// Read from the payload, where a MIDI event keeps its message: the queue walks every event of a
// time for each message queued at it, and a setup of many messages at one time must stay cheap.
bool isStruckNote(const PEvent& event)
{
    return (event.getPayload(0) & 0xF0) == PMidiEvent::kNoteOn && event.getPayload(2) != 0;
}

OneTimeProcedure makePlayer(true, &makeInstance, "MMidiPlayer", 50);
OneTimeProcedure releasePlayer(false, &releaseInstance, "MMidiPlayer", 50);

} // namespace

MMidiPlayer* MMidiPlayer::instance()
{
    return theInstance().get();
}

void MMidiPlayer::setInstance(MMidiPlayer* player)
{
    theInstance() = player;
}

bool MMidiPlayer::acceptsTrack(MTrackEvent* track) const
{
    return track && track->isTypeOf("MMidiTrackEvent", true);
}

double MMidiPlayer::getLookAhead() const
{
    return MPlayer::getLookAhead() - earliestDelay_;
}

bool MMidiPlayer::createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out)
{
    if (!event->isTypeOf("MMidiEvent", true))
        return false;
    auto* midi = static_cast<MMidiEvent*>(event);
    // Chord symbols and scales never sound.
    if (!midi->isAudible())
        return true;
    const double start = ctx.getAbsoluteStart(midi);
    PMidiEvent* pe = nullptr;
    if (midi->isTypeOf("MMidiSysex", true)) {
        PSysexChunk* chunk = static_cast<MMidiSysex*>(midi)->getChunk();
        if (!chunk || chunk->getLength() == 0)
            return false;
        // The chunk's bytes are shared, not copied: a copy would allocate on the transport task.
        // The chunk changes them no more while the event holds them.
        pe = new PSysexEvent(chunk->getBytesHolder(), chunk->getBytes(), chunk->getLength(), start);
    } else if (midi->isTypeOf("MMidiNote", true)) {
        auto* note = static_cast<MMidiNote*>(midi);
        const MEvent* part = ctx.getPartEvent();
        int32_t velocity = note->getVelocity();
        // Not below 1: a note-on of velocity 0 is a note-off, which would end another note of the
        // key that sounds instead of playing this one.
        if (velocity != 0 && part && part->isMidiPart())
            velocity = std::clamp(velocity + static_cast<const MMidiPartEvent*>(part)->getVelocityShift(), 1, 127);
        pe = new PMidiEvent;
        pe->setLength(ctx.getAbsoluteLength(note));
        pe->setOffVelocity(uint8_t(note->getReleaseVelocity() & 0x7F));
        pe->setMessage(uint8_t(MMidiNote::kStatus | (note->getChannel() & 0x0F)),
                       uint8_t((note->getPitch() + transpositionAt(part, start)) & 0x7F), uint8_t(velocity));
    } else {
        pe = new PMidiEvent;
        // A record may hold any channel byte: only its channel bits reach the status, so that a
        // damaged one cannot turn the message into another kind.
        pe->setMessage(uint8_t(midi->getStatus() | (midi->getChannel() & 0x0F)), midi->getData1(), midi->getData2());
    }
    pe->setTime(start);
    pe->setOwner(static_cast<MEvent*>(midi));
    out.push_back(pe);
    return true;
}

void MMidiPlayer::collectRange(double from, double to, int32_t mode)
{
    if (!isActive())
        return;
    TEternalToProjectTransformer* mapping =
        TGTransport::instance() ? TEternalToProjectTransformer::instance() : nullptr;
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    if (mode != kNormal) {
        const double position = mapping ? mapping->eternalToProject(to, seconds) : to;
        Range range = newRange(from, position, mode);
        range.timeShift = to - position;
        slices_.removeAll();
        if (mapping)
            mapping->getProjectSlices(to, to + reach(), seconds, slices_);
        range.cutPosition = slices_.total() > 0 ? slices_[0].loopEnd : 0.0;
        range.clipEnd = range.cutPosition > 0.0;
        reachAhead(range);
        collectTo_ = to;
        chaseEnd_ = to;
        // A locate begins a pass of its own. A refresh in a turn the cycle wrapped into finds
        // the notes sounding from before the turn: the wrap struck them at the turn's start,
        // and struck elsewhere they would not be found sounding and would be struck again.
        // The turn is told by its offset, not by the last wrap collected: the look-ahead may
        // have collected the next turn's start already.
        if (!isRefreshing()) {
            wrapStart_ = -1.0;
            locatedShift_ = range.timeShift;
        } else if (wrapStart_ >= 0.0 && std::fabs(range.timeShift - locatedShift_) >= kTolerance &&
                   wrapStart_ + range.timeShift <= to) {
            chaseFrom_ = wrapStart_ + range.timeShift;
        }
        walkRange(range);
        chaseLaterTurns(slices_, range.timeShift, mode, nullptr, nullptr);
        chaseFrom_ = -std::numeric_limits<double>::infinity();
        lastSliceEnd_ = position;
    } else if (!mapping) {
        MPlayer::collectRange(from, to, mode);
        return;
    } else {
        slices_.removeAll();
        mapping->getProjectSlices(from, to, seconds, slices_);
        collectFrom_ = from;
        collectTo_ = to;
        loopsPending_ = true;
        for (const TProjectSlice& slice : slices_) {
            Range range = sliceRange(slice, mode);
            range.chase = slice.startsAtLoopStart() && std::fabs(slice.start - lastSliceEnd_) >= kTolerance;
            if (range.chase)
                wrapStart_ = slice.start;
            walkRange(range);
            loopsPending_ = false;
            lastSliceEnd_ = slice.end;
        }
        loopsPending_ = false;
    }
    setCollectedEnd(to);
}

bool MMidiPlayer::collectsApart(MTrackEvent* track, const MContext& trackCtx, const Range& range)
{
    TrackLoopHandler* handler = track->getLoopHandler();
    if (!TGTransport::instance() || !handler || !handler->isLoopInEffect())
        return false;
    loopSlicer_.setHandler(handler);
    if (range.mode != kNormal) {
        // A later turn of the cycle: the loop's own chase below walked on into the loop's.
        if (chasingLaterTurn_)
            return true;
        // The chase ends where the loop plays at the chase's engine time.
        loopSlices_.removeAll();
        if (!loopSlicer_.getProjectSlices(collectTo_, collectTo_ + reach(), loopSlices_) || loopSlices_.total() == 0)
            return false;
        const TProjectSlice& at = loopSlices_[0];
        Range chase = sliceRange(at, range.mode);
        chase.from = range.from;
        chase.to = at.start;
        reachAhead(chase);
        // The loop plays in phase with engine time: the cycle's wraps struck none of its notes,
        // which sound from their own starts.
        const double chaseFrom = chaseFrom_;
        chaseFrom_ = -std::numeric_limits<double>::infinity();
        walkTrack(track, trackCtx, chase);
        chaseLaterTurns(loopSlices_, at.offset, range.mode, track, &trackCtx);
        chaseFrom_ = chaseFrom;
        return true;
    }
    if (!loopsPending_)
        return true;
    loopSlices_.removeAll();
    if (!loopSlicer_.getProjectSlices(collectFrom_, collectTo_, loopSlices_))
        return false;
    for (int32_t i = 0; i < loopSlices_.total(); ++i) {
        const TProjectSlice& slice = loopSlices_[i];
        Range piece = sliceRange(slice, kNormal);
        piece.chase = slice.startsAtLoopStart() && !(i == 0 && std::fabs(collectFrom_ - chaseEnd_) < kTolerance);
        walkTrack(track, trackCtx, piece);
    }
    return true;
}

bool MMidiPlayer::playPart(MEvent* part, const MContext& ctx, const Range& range, MTrackEvent* track)
{
    trackDelay_ = ctx.getTrackDelay();
    if (range.mode == kChase)
        chasingEndedPart_ = ctx.getAbsoluteEnd(part) + range.timeShift + trackDelay_ < chaseEnd_ + kTolerance;
    const bool played = MPlayer::playPart(part, ctx, range, track);
    chasingEndedPart_ = false;
    trackDelay_ = 0.0;
    return played;
}

bool MMidiPlayer::playEvent(MEvent* event, const MContext& ctx, const Range& range, MTrackEvent* track)
{
    trackDelay_ = ctx.getTrackDelay();
    const bool played = MPlayer::playEvent(event, ctx, range, track);
    trackDelay_ = 0.0;
    return played;
}

void MMidiPlayer::deliver(const Range& range, MTrackEvent* track, PEvent* event)
{
    MTrack* target = track ? track->getTrack() : nullptr;
    if (!target || !target->isTypeOf("MMidiTrack", true) || !event->isTypeOf("PMidiEvent", true)) {
        MPlayer::deliver(range, track, event);
        return;
    }
    auto* midi = static_cast<PMidiEvent*>(event);
    // Cut to the part and the slice in project time, the event then sounds moved by the track's
    // delay as a whole; a chase takes what sounds at its position once moved, and what the delay
    // moves to or past the position is played at its time. What an early delay moves before the
    // position of the last chase is the chase's, as an event of that time would be: the chase
    // walks on past its position for it, and the collection from the position leaves it.
    const double undelayed = midi->getTime();
    midi->setTime(undelayed + trackDelay_);
    const bool movedBeforeChase = trackDelay_ < 0.0 && midi->getTime() < chaseEnd_;
    const bool pastChase = range.mode == kChase && undelayed >= chaseEnd_ - kTolerance;
    if (movedBeforeChase ? range.mode == kNormal : pastChase) {
        event->release();
        return;
    }
    const bool chase = range.mode == kChase && midi->getTime() < chaseEnd_;
    if (!chase) {
        if (range.mode == kChase)
            midi->setMode(kNormal);
        // A refresh collects from the engine position, while the track's sending, a refill step
        // ahead, has handed its output what falls due before that: handed over again, a note
        // would be struck twice and a message sent twice. What the edit entered there is not
        // among it.
        auto* midiTrack = static_cast<MMidiTrack*>(target);
        if (isRefreshing() && event->getTime() < midiTrack->getSentBefore() && midiTrack->wasHanded(*midi)) {
            event->release();
            return;
        }
        // A part keeps such messages of a note's start in the order they were entered, notes
        // by pitch among them: played in that order, one entered after the note would reach
        // the synth too late for it.
        if (midi->setsUpNotes())
            target->addPlaybackEvent(event, &isStruckNote);
        else
            target->addPlaybackEvent(event);
        event->release();
        return;
    }
    const bool heldOver = midi->getTime() < chaseFrom_ && midi->getEnd() > chaseFrom_;
    if (heldOver)
        midi->trimStart(chaseFrom_ - midi->getTime());
    const int32_t status = midi->getStatus();
    bool chased = MMidiEvent::passesChaseFilter(status, MMidiEvent::kChaseInPart);
    if (chasingEndedPart_) {
        // Of a part over before the position its program changes, and the last values of its
        // controllers as the part's own state.
        const bool controller = (status & 0xF0) == MMidiController::kStatus &&
                                midi->getData1() < MMidiChaseState::kStateControllers &&
                                !(MMidiEvent::getChaseFilter() & MMidiEvent::kChaseWithinPart);
        chased = (chased && controller) || MMidiEvent::passesChaseFilter(status, MMidiEvent::kChaseEndedPart);
    }
    if (chased)
        static_cast<MMidiTrack*>(target)->chaseEvent(midi, heldOver);
    event->release();
}

void MMidiPlayer::prepareWalks()
{
    // Within an operation the delays as they stand: the collection that first moves events by a
    // delay made earlier since the last one is to reach far enough for them. A walk within one
    // track moves all it plays by the delay of that track's path.
    const MContext& ctx = *getWalkContext();
    earliestDelay_ = getShownTrack() ? std::min(0.0, ctx.getTrackDelay()) : earliestDelayIn(*getWalkContainer(), ctx);
}

void MMidiPlayer::reachAhead(Range& chase) const
{
    const double position = chase.to;
    chase.to -= earliestDelay_;
    if (chase.clipEnd)
        chase.to = std::max(position, std::min(chase.to, chase.cutPosition));
}

double MMidiPlayer::earliestDelayIn(const MEvent& container, const MContext& ctx) const
{
    MAccessor* accessor = container.newAccessor(MAccessor::kRead);
    if (!accessor)
        return 0.0;
    double earliest = 0.0;
    while (MEvent* event = accessor->next()) {
        if (!event->isTrack())
            continue;
        auto* track = static_cast<MTrackEvent*>(event);
        MPlayContext trackCtx(ctx, track);
        earliest = std::min(earliest, acceptsTrack(track) ? trackCtx.getTrackDelay() : earliestDelayIn(*track, trackCtx));
    }
    accessor->release();
    return earliest;
}

MMidiPlayer::Range MMidiPlayer::sliceRange(const TProjectSlice& slice, int32_t mode) const
{
    Range range = newRange(slice.start, slice.end, mode);
    range.timeShift = slice.offset;
    range.clipEnd = slice.loopEnd > 0.0;
    range.cutPosition = slice.loopEnd;
    return range;
}

double MMidiPlayer::reach() const
{
    return std::max(kTolerance, -earliestDelay_);
}

void MMidiPlayer::chaseLaterTurns(const TProjectSlices& slices, double shift, int32_t mode, MTrackEvent* track,
                                  const MContext* trackCtx)
{
    chasingLaterTurn_ = true;
    for (const TProjectSlice& slice : slices) {
        if (std::fabs(slice.offset - shift) < kTolerance)
            continue;
        Range turn = sliceRange(slice, mode);
        // As the wrap into the turn does, the notes sounding at the loop's start from before it.
        turn.chase = slice.startsAtLoopStart();
        if (track)
            walkTrack(track, *trackCtx, turn);
        else
            walkRange(turn);
    }
    chasingLaterTurn_ = false;
}

int32_t MMidiPlayer::transpositionAt(const MEvent* part, double start)
{
    // The curve's first point holds the value in force at the start.
    constexpr double kSpan = 0.1;
    const int32_t own = part ? part->getTranspose() : 0;
    MTransposePlayer* service = MTransposePlayer::instance();
    if (!service)
        return own;
    transposePoints_.clear();
    if (!service->collectTransposePoints(TTimeDomain::secondsDomain(), start, start + kSpan, int16_t(own),
                                         int16_t(part ? part->getRootKey() : -1), transposePoints_))
        return own;
    return transposePoints_.front().transpose;
}

} // namespace vorn
