// TrackLoopHandler, the loop a track plays on its own while an editor of the track wants it:
// its bounds, its holders, and the mapping of positions into the loop.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class MTrackEvent;
class TTime;

// Owned by its track event; the loop counts while the track's loop flag is set and the global
// transport is not offline. GUI thread, except the mappings, which the transport and the
// players call with the positions they play.
class TrackLoopHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(TrackLoopHandler, CmObject)

    // Both bounds at 0 seconds; the track event is not owned.
    explicit TrackLoopHandler(MTrackEvent* track);
    // The same track event; the bounds are shared.
    TrackLoopHandler(const TrackLoopHandler& other);
    TrackLoopHandler& operator=(const TrackLoopHandler&) = delete;
    CmObject* clone() const override { return new TrackLoopHandler(*this); }

    // The bound in seconds.
    double getLoopStart() const;
    double getLoopEnd() const;
    // The bound converted into the domain of the given time, which receives it.
    double getLoopStart(TTime& into) const;
    double getLoopEnd(TTime& into) const;
    // Stores the bound (seconds) and tells the track to rebuild its playback.
    void setLoopStart(double seconds);
    void setLoopEnd(double seconds);

    // Whether the track's loop flag is set and the global transport is not offline.
    bool isLoopInEffect() const;
    // Switches the loop's flag, also while the transport is offline; -1 keeps a bound. The
    // track's automation tracks follow with the same bounds.
    void setLoop(bool on, double start, double end);
    // A holder starts wanting the loop: the first one switches it back on when it was on at the
    // last release.
    void acquire();
    // A holder stops wanting the loop: the last one saves whether its flag was set and switches
    // it off, whatever the transport's state.
    void releaseLoop();
    int32_t countHolders() const { return holders_; }

    // start + (x modulo the loop length).
    double wrapPosition(double seconds) const;
    // Records where looped playback begins; answers the wrapped position's distance from the
    // loop start.
    double beginPass(double seconds);
    // What to subtract from a position of the current pass to get its place inside the loop;
    // 0 for a loop of zero length.
    double passOffset(double seconds) const;
    // The time's place inside the loop in its own domain, worked out in ticks so that the loop
    // follows tempo changes; the time's value unchanged without a loop length in ticks, and for
    // a time that is not finite.
    double loopedTime(const TTime& time) const;

protected:
    ~TrackLoopHandler() override;

private:
    void invalidateTrack() const;
    bool isLoopFlagSet() const;

    double passStart_ = 0.0;
    TTime* loopStart_;
    TTime* loopEnd_;
    int32_t holders_ = 0;
    MTrackEvent* track_;
    double passBase_ = 0.0;
    double passPhase_ = 0.0;
    double passOrigin_ = 0.0;
};

} // namespace vorn
