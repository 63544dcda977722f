// MMidiPlayer, the player kind that plays MIDI tracks: each note becomes a note playback event.
#pragma once

#include "engine/mplayer.h"
#include "tempobeat/mtransposeplayer.h"
#include "transport/teternaltransformer.h"
#include "transport/trackloopslicer.h"

#include <limits>
#include <vector>

namespace vorn {

class MMidiPlayer : public MPlayer
{
public:
    VORN_DECLARE_TYPE(MMidiPlayer, MPlayer)

    // The process-wide MIDI player, made by the start-up procedure "MMidiPlayer" and released
    // by the shut-down procedure of that name; null outside that span. No reference added.
    // GUI thread.
    static MMidiPlayer* instance();
    // Holds a reference to the player as the process-wide one, releasing the one before; null
    // leaves none.
    static void setInstance(MMidiPlayer* player);

    bool acceptsTrack(MTrackEvent* track) const override;
    // The base's look-ahead, longer by the earliest (negative) delay of the MIDI tracks the player
    // walks, so that what such a delay moves earlier is collected in time to leave at its moved
    // time: as the operation of the player under way found the delays at its start (once, on the
    // transport's task too), outside one as the last operation found them. Under the player's
    // lock.
    double getLookAhead() const override;
    // A MIDI event gives one playback event at its absolute start, on its channel (the low four
    // bits of a stored channel byte outside 0 to 15). A note's lasts its absolute length; its
    // pitch is moved by the transposition in force at its start (the process-wide transposition
    // service's curve, the part's own transpose included), else by the part's transpose, modulo
    // 128; a velocity above 0 by the part's velocity shift, within 1 to 127. A system-exclusive
    // event gives its bytes, shared with its chunk and not copied, none when it has none; an event that may not sound (chord symbols,
    // scales) none. Other events give none. Called under the player's lock.
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override;

protected:
    ~MMidiPlayer() override = default;

    // The range is one of engine (playback) time. Playing, it is walked in the project slices the
    // transport's mapping gives for it, each event moved by its slice's offset into engine time; a
    // slice that ends at a cycle's end ends the notes there, and one that starts the cycle again
    // (not where the slice before ended) also plays the notes still sounding at its start from
    // there. A chase runs up to the project position of the range's end, its notes ended at the end
    // of a cycle the position lies in, and walks on past it by the earliest delay of the tracks
    // for what such a delay moves before the position: up to that end, and the rest of the way in
    // the cycle's turns that follow, each as it plays (chaseLaterTurns). The earliest delay is the
    // one the operation found at its start (prepareWalks). Without a global transport engine and
    // project time are the same. Called under the player's lock; allocates nothing once the slice
    // list has grown.
    void collectRange(double from, double to, int32_t mode) override;
    // A track whose own loop is in effect plays that loop: once per collection it is walked in
    // the slices of the loop (TrackLoopSlicer) for the collection's engine range, ended 1 ms
    // before the loop's end and resuming the notes sounding at its start when the loop begins
    // again; a chase runs up to the loop's place for the chase's engine time, and on past it
    // by the earliest delay into the loop's turns that follow as collectRange's chase does into
    // the cycle's.
    bool collectsApart(MTrackEvent* track, const MContext& trackCtx, const Range& range) override;
    // Notes the track's delay, by which deliver moves the part's events, and in a chase whether
    // the part, moved by that delay, ended before the chase's position, which decides what of
    // it the chase takes (deliver).
    bool playPart(MEvent* part, const MContext& ctx, const Range& range, MTrackEvent* track) override;
    // An event of the track outside its parts, moved by the track's delay as a part's are.
    bool playEvent(MEvent* event, const MContext& ctx, const Range& range, MTrackEvent* track) override;
    // Every event sounds moved by its track's delay. In a chase, what the delay moves to or past
    // the chase position is played as outside a chase; of the rest a MIDI track takes what the
    // chase filter lets through (MMidiEvent's passesChaseFilter) into its chase
    // (MMidiTrack::chaseEvent), and the rest is dropped: of a part still playing at the position
    // everything before it that the filter passes, notes included; of a part that ended before, its
    // program changes and the last values of its controllers, unless the chase is kept to the part
    // or the kind is left out. What an early delay moves before the position of the last chase (a
    // locate's or a refresh's) is the chase's as an event of that time would be, and the collection
    // from the position leaves it: a note the delay moves across the position is chased, one it
    // moves to end before it is not heard. Outside a chase as the base, but that a program change,
    // a controller, the channel's pressure, the wheel or a system-exclusive message is queued ahead
    // of the note-ons of its time, and that a refresh drops what the track has handed its output
    // already, before the time it has sent up to (MMidiTrack::getSentBefore,
    // MMidiTrack::wasHanded).
    void deliver(const Range& range, MTrackEvent* track, PEvent* event) override;
    // Finds the earliest delay of the tracks the operation's walks play: of the project's MIDI
    // tracks, or of the one track the walks play on their own.
    void prepareWalks() override;

private:
    // The semitones a note of the part starting at the time (seconds) is moved by.
    int32_t transpositionAt(const MEvent* part, double start);

    // A chase's range carried on past its position by the earliest delay, not past the end of
    // the loop it plays in: what an early delay moves before the position lies there.
    void reachAhead(Range& chase) const;
    // How far past its position a chase walks, in engine time: the earliest delay, at least the
    // tolerance.
    double reach() const;
    // Walks as chases the slices of the turns after the chase's own (the one of the shift): where
    // the chase's position lies within the earliest delay of the loop's end, such a delay moves
    // what the next turn plays first to before the position. The cycle's turns are walked over
    // the active container (track null), a track's own loop's over the track.
    void chaseLaterTurns(const TProjectSlices& slices, double shift, int32_t mode, MTrackEvent* track,
                         const MContext* trackCtx);
    // The range of a walk over the slice in the mode, moved into engine time by its offset and
    // its notes ended at the end of the loop it belongs to.
    Range sliceRange(const TProjectSlice& slice, int32_t mode) const;
    // The earliest delay of the tracks this player plays in the container (folders walked
    // through), 0 when none is early.
    double earliestDelayIn(const MEvent& container, const MContext& ctx) const;

    // Kept between notes, so that asking for a curve does not allocate once it has grown.
    std::vector<TransposePoint> transposePoints_;
    // The project slices of the last collection, kept so that a collection does not allocate.
    TProjectSlices slices_{32, -1};
    // Where the last slice collected ended, in project time: a slice that starts the cycle
    // again somewhere else resumes the notes sounding there.
    double lastSliceEnd_ = 0.0;
    // The loops of looping tracks, one track after the other, and their slices.
    TrackLoopSlicer loopSlicer_{TTimeDomain::secondsDomain(), nullptr};
    TProjectSlices loopSlices_{32, -1};
    // The engine range of the collection in progress; looping tracks are collected while its
    // first slice is walked.
    double collectFrom_ = 0.0;
    double collectTo_ = 0.0;
    bool loopsPending_ = false;
    // The engine time the last chase ran up to (its position): a loop starting there was chased
    // already, and what an early delay moves before it was the chase's.
    double chaseEnd_ = -1.0;
    // The project time a wrap since the last locate started the cycle's turn at, below 0 while
    // none did; and the offset of the turn the locate began, which no wrap started.
    double wrapStart_ = -1.0;
    double locatedShift_ = 0.0;
    // A refresh's chase starts the notes sounding from before this engine time at this time, as
    // the chase at the turn's wrap started them; minus infinity outside such a chase.
    double chaseFrom_ = -std::numeric_limits<double>::infinity();
    // While a chase walks a later turn of a loop: in the cycle's, a track's own loop, which its
    // own chase walked on into, is not chased again.
    bool chasingLaterTurn_ = false;
    // Whether the part a chase walks ended before the chase position.
    bool chasingEndedPart_ = false;
    // The delay of the track whose part or event is played (the sum over the track's path, seconds),
    // added to every event delivered from it outside a chase; 0 between parts and events.
    double trackDelay_ = 0.0;
    // The earliest delay of the tracks played, as the last operation found it (0 or below).
    double earliestDelay_ = 0.0;
};

} // namespace vorn
