// MTraversalTask, the visitor run over the event tree, and the traversal of a node's events;
// MTrackEventCollector, the task that gathers track events.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MContext;
class MDataNode;
class MEvent;
class MEventFilter;
class MTrack;
class MTrackEvent;

class MTraversalTask
{
public:
    enum Answer : int32_t
    {
        kGoOn = 0,       // go on and descend into the event
        kStop = 1,       // stop the whole traversal
        kSkipNode = 2,   // skip the rest of this node
        kNoDescend = 3,  // go on without descending into the event
    };

    virtual ~MTraversalTask() = default;
    // ctx is the context of the node holding the event; null for a traversal without contexts.
    virtual int32_t visit(MEvent* event, const MContext* ctx) = 0;
};

// Walks the node's events in order through a read accessor and each event's own node below it,
// with a child context per container when ctx is given. Answers kStop when the task stopped
// the traversal, else kGoOn.
int32_t traverse(MDataNode* node, const MContext* ctx, MTraversalTask& task);
// Whether the traversal ran to its end.
bool traverseAll(MDataNode* node, const MContext* ctx, MTraversalTask& task);
// Visits the event, then (unless the answer was kStop, kSkipNode or kNoDescend) its own node's
// events, then a track's automation tracks. The answer that ended the walk below the event:
// kStop when stopped.
int32_t traverseEvent(MEvent* event, const MContext* ctx, MTraversalTask& task);

// Gathers track events (not owned) into a list.
class MTrackEventCollector : public MTraversalTask
{
public:
    enum Flags : uint32_t
    {
        kFirstOnly = 0x1,
        // Automation tracks are collected too.
        kWithAutomation = 0x2,
    };

    MTrackEventCollector(std::vector<MTrackEvent*>& found, uint32_t flags = 0, const MEventFilter* filter = nullptr)
        : found_(found), flags_(flags), filter_(filter)
    {
    }
    // A non-track event skips its node, and so does an automation track without
    // kWithAutomation; a track the filter rejects is passed over; a found one stops the
    // traversal with kFirstOnly.
    int32_t visit(MEvent* event, const MContext* ctx) override;

private:
    std::vector<MTrackEvent*>& found_;
    uint32_t flags_;
    const MEventFilter* filter_;
};

// Gathers the folder tracks.
class MFolderTrackCollector : public MTraversalTask
{
public:
    explicit MFolderTrackCollector(std::vector<MTrackEvent*>& found) : found_(found) {}
    int32_t visit(MEvent* event, const MContext* ctx) override;

private:
    std::vector<MTrackEvent*>& found_;
};

// Gathers every track that is neither a folder nor an automation track, in traversal order,
// each with a new context of its content under the traversal's context (null in a traversal
// without contexts). The collector owns the contexts.
class MGlobalTrackCollector : public MTraversalTask
{
public:
    struct Found
    {
        MTrackEvent* track;
        MContext* context;
    };

    MGlobalTrackCollector() = default;
    MGlobalTrackCollector(const MGlobalTrackCollector&) = delete;
    MGlobalTrackCollector& operator=(const MGlobalTrackCollector&) = delete;
    ~MGlobalTrackCollector() override;
    int32_t visit(MEvent* event, const MContext* ctx) override;
    const std::vector<Found>& getFound() const { return found_; }

private:
    std::vector<Found> found_;
};

// Finds the track event whose implementation is the track (MTrackEventFromTrack) or whose
// implementation's output is the device (MTrackEventFromDevice); the result stays null when
// none is.
class MTrackEventFromTrack : public MTraversalTask
{
public:
    explicit MTrackEventFromTrack(const MTrack* track) : track_(track) {}
    int32_t visit(MEvent* event, const MContext* ctx) override;
    MTrackEvent* found = nullptr;

private:
    const MTrack* track_;
};

class MTrackEventFromDevice : public MTraversalTask
{
public:
    explicit MTrackEventFromDevice(const CmObject* device) : device_(device) {}
    int32_t visit(MEvent* event, const MContext* ctx) override;
    MTrackEvent* found = nullptr;

private:
    const CmObject* device_;
};

} // namespace vorn
