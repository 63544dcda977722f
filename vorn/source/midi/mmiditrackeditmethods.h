// MMidiTrackEditMethods, the edit methods of MIDI track events: which objects a MIDI track takes
// on paste and drop, and the part it makes of MIDI events dragged out of another MIDI track.
#pragma once

#include "engine/meditmethods.h"

namespace vorn {

// One process-wide instance, answered by every MIDI track event. GUI thread.
class MMidiTrackEditMethods : public MEditMethods
{
public:
    static MMidiTrackEditMethods& instance();

    // MIDI parts and the MIDI events of another MIDI track (a transfer whose first event is a
    // MIDI event that is no score event); not a part of several events whose content counts in
    // the other kind of time (musical or linear) than the context's track.
    bool acceptsObject(CmObject* object, const MContext* ctx) const override;
    // For MIDI events of another MIDI track: a new part (caller's reference) at the position,
    // named after the context's track and counting in the context's domain, holding copies of
    // them and reaching to the end of the last one (half a second past the start of a point
    // event). Null for anything else, without context and when the context is a part's.
    MEvent* adoptObject(const MContext* ctx, CmObject* object, double position) const override;
};

} // namespace vorn
