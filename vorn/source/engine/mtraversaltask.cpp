// The traversal of the event tree and the track event collector.
#include "engine/mtraversaltask.h"

#include "audio/edit/meventfilter.h"
#include "engine/maccessor.h"
#include "automation/mautomationnode.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"

namespace vorn {

namespace {

// Runs the task over the node that hangs below an event, which may be null. With a context, the
// child context lives on the stack just for this walk, so a task that wants to keep one must make
// its own, as MGlobalTrackCollector does.
int32_t traverseNodeOf(MEvent* event, MDataNode* node, const MContext* ctx, MTraversalTask& task)
{
    if (!node)
        return MTraversalTask::kGoOn;
    if (ctx) {
        MContext inner(*ctx, event);
        return traverse(node, &inner, task);
    }
    return traverse(node, nullptr, task);
}

} // namespace

int32_t traverseEvent(MEvent* event, const MContext* ctx, MTraversalTask& task)
{
    int32_t answer = task.visit(event, ctx);
    // Both answers leave before the event's list node and automation node are looked at; the loop
    // in traverse then ends as well.
    if (answer == MTraversalTask::kStop || answer == MTraversalTask::kSkipNode)
        return answer;
    // Only kStop matters here, because traverse turns a kSkipNode given deeper down into kGoOn.
    // After kNoDescend the list node is left out, but a track's automation node is still walked.
    if (answer != MTraversalTask::kNoDescend
        && traverseNodeOf(event, event->getListNode(), ctx, task) == MTraversalTask::kStop)
        return MTraversalTask::kStop;
    if (!event->isTrack())
        return MTraversalTask::kGoOn;
    return traverseNodeOf(event, static_cast<MTrackEvent*>(event)->getAutomationNode(), ctx, task);
}

int32_t traverse(MDataNode* node, const MContext* ctx, MTraversalTask& task)
{
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return MTraversalTask::kGoOn;
    int32_t result = MTraversalTask::kGoOn;
    while (MEvent* event = accessor->next()) {
        int32_t answer = traverseEvent(event, ctx, task);
        if (answer == MTraversalTask::kStop) {
            result = MTraversalTask::kStop;
            // Leaves the loop rather than the function, so that the accessor is released on this
            // path too.
            break;
        }
        // The result stays kGoOn: skipping ends this node alone, and the walk resumes with the
        // next sibling of the event that holds it.
        if (answer == MTraversalTask::kSkipNode)
            break;
    }
    accessor->release();
    return result;
}

bool traverseAll(MDataNode* node, const MContext* ctx, MTraversalTask& task)
{
    return traverse(node, ctx, task) != MTraversalTask::kStop;
}

int32_t MTrackEventCollector::visit(MEvent* event, const MContext*)
{
    if (!event->isTrack())
        return kSkipNode;
    if (static_cast<MTrackEvent*>(event)->isAutomationTrack() && !(flags_ & kWithAutomation))
        return kSkipNode;
    // A rejected track answers kGoOn, so the tracks below it are still visited and may be
    // collected.
    if (filter_ && !filter_->accept(event))
        return kGoOn;
    found_.push_back(static_cast<MTrackEvent*>(event));
    return (flags_ & kFirstOnly) ? kStop : kGoOn;
}

MGlobalTrackCollector::~MGlobalTrackCollector()
{
    for (const Found& entry : found_)
        if (entry.context)
            entry.context->release();
}

int32_t MGlobalTrackCollector::visit(MEvent* event, const MContext* ctx)
{
    if (!event->isTrack())
        return kSkipNode;
    auto* track = static_cast<MTrackEvent*>(event);
    if (track->isAutomationTrack())
        return kSkipNode;
    // A folder is not recorded, but the walk goes on into it and finds the tracks inside. The
    // context is allocated because the entry outlives the one passed in; the destructor releases
    // it.
    if (!track->isFolder())
        found_.push_back({track, ctx ? new MContext(*ctx, track) : nullptr});
    return kGoOn;
}

int32_t MFolderTrackCollector::visit(MEvent* event, const MContext*)
{
    if (!event->isTrack())
        return kSkipNode;
    if (static_cast<MTrackEvent*>(event)->isFolder())
        found_.push_back(static_cast<MTrackEvent*>(event));
    return kGoOn;
}

int32_t MTrackEventFromTrack::visit(MEvent* event, const MContext*)
{
    if (!event->isTrack())
        return kSkipNode;
    auto* track = static_cast<MTrackEvent*>(event);
    // Without the null test, a null track_ would match the first track event that has no
    // implementation.
    if (!track->getTrack() || track->getTrack() != track_)
        return kGoOn;
    found = track;
    return kStop;
}

int32_t MTrackEventFromDevice::visit(MEvent* event, const MContext*)
{
    if (!event->isTrack())
        return kSkipNode;
    auto* track = static_cast<MTrackEvent*>(event);
    // A null device_ is refused for the same reason: it would match a track whose output is null.
    if (!track->getTrack() || !device_ || track->getTrack()->getOutput() != device_)
        return kGoOn;
    found = track;
    return kStop;
}

} // namespace vorn
