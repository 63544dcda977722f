// MEditMethods, the edit operations of one kind of event that editors and range tools call: they
// turn a request into commands collected by a command preparer.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class MCommandPreparer;
class MContext;
class MEvent;

// Stateless: one shared instance serves every event without edit methods of its own. Contexts
// are those of the containers whose nodes hold the events; positions are absolute seconds.
// Nothing is performed before the preparer's owner commits. GUI thread.
class MEditMethods
{
public:
    // Flags of moveEdge.
    enum EdgeFlags : uint32_t
    {
        kEndEdge = 0x1,
        // Passed on to the size limits: position-locked events take part.
        kIncludeLocked = 0x2,
        kNoLimits = 0x4,
        kKeepOverlaps = 0x10,
    };

    virtual ~MEditMethods() = default;

    // The shared instance of events without edit methods of their own.
    static MEditMethods& getDefault();

    // Whether these methods answer for the event itself; no here.
    virtual bool ownsEvent(const MEvent* event) const { return false; }
    // Through the preparer's delete; whether it accepted the event.
    virtual bool deleteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event);
    // A mute command unless the event is locked; false for null.
    virtual bool muteEvent(MCommandPreparer& preparer, const MContext& context, MEvent* event, bool mute);
    // The start or end edge (kEndEdge) to the absolute position through the preparer's size
    // commands; false for null.
    virtual bool moveEdge(uint32_t flags, MEvent* event, const MContext& context, MCommandPreparer& preparer,
                          double position);
    // Splits every event of the track's node that crosses an edge of the range [start, start +
    // length] at that edge. A test answers whether anything would be split; otherwise true after
    // the splits were collected. The mode is the range tool's and unused here.
    virtual bool splitRange(MCommandPreparer& preparer, const MContext& trackContext, double start, double length,
                            bool testOnly, int32_t mode);
    // Merges the selected events of the context's node into one (in order of their starts),
    // replacing them in one command. False, nothing collected, with fewer than two such events
    // or when two of them do not merge. The flag is the glue tool's and unused here.
    virtual bool glue(MCommandPreparer& preparer, const std::vector<MEvent*>& selection, const MContext& context,
                      int32_t flag);
    // Whether an edit of the event is an edit of its content; no here.
    virtual bool isContentEdit(const MEvent* event) const { return false; }
    // The global choice whether overlaps are removed after events were moved or sized.
    virtual bool removesOverlaps() const { return overlapRemoval(); }
    // Whether the event shows as selected because the track's folder block holding it is; no
    // here.
    virtual bool isSelectedThroughFolder(MEvent* track, MEvent* event) const { return false; }

    static bool overlapRemoval();
    static void setOverlapRemoval(bool on);
};

} // namespace vorn
