// MMarkerTrackEditMethods, the edit methods of marker tracks: which objects a marker track takes
// on paste and insertion, the IDs of the markers it takes, and markers kept whole by time edits.
#pragma once

#include "engine/meditmethods.h"

namespace vorn {

// One process-wide instance, answered by every marker track event. GUI thread.
class MMarkerTrackEditMethods : public MEditMethods
{
public:
    static MMarkerTrackEditMethods& instance();

    // Markers of either kind.
    bool acceptsObject(CmObject* object, const MContext* ctx) const override;
    // False unless the context is a marker track's and the event a marker. A marker with an ID
    // keeps it (a clash is settled when the step is tested); one without gets the next free ID
    // of its kind.
    bool prepareInsert(const MContext& ctx, MEvent* event) const override;
    // Markers are never cut by inserted or deleted time: a cycle marker across it grows or
    // shrinks.
    bool keepsChildrenWhole() const override { return true; }
    // No lock keeps a marker from deleted time: one left where it was would mark music that
    // moved away. Every editable marker follows (one wholly inside the time goes only as the
    // preparer's removal allows).
    bool followsDeletedTime(const MEvent& event) const override { return event.isEditable(); }
};

} // namespace vorn
