// MContext: the frame of one container event, which maps the local positions of its events (in
// the time domain of its list, through an optional warp) to absolute seconds and back.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

#include <cstdint>
#include <vector>

namespace vorn {

class IWarpContext;
class IWarpContextProvider;
class MDataNode;
class MEditMethods;
class MEvent;
class MEventFilter;
class MListNode;
class MRanges;
class MTrack;
class MTrackEvent;

// A context stands for a container event and the list node holding its children: local values
// of those children are counted in the context domain from the container's local zero, origin,
// which lies on the absolute (seconds) time line. Contexts of child containers are made from
// their parent's context, so they form chains from the root down. A context does not observe
// the model: origin, end and domain are computed when it is bound (setEvent).
//
// Reference counted; a context may also live on the stack of the walk that needs it, as long as
// nobody keeps a reference to it beyond that walk. It holds a reference to its container and to
// its warp context. GUI thread (and whoever holds it: commands, editors, players); no locks.
class MContext : public CmObject
{
public:
    VORN_DECLARE_TYPE(MContext, CmObject)

    // A context of nothing: seconds, origin and end 0.
    MContext();
    // The context of the root event's content; the domain stays seconds whatever the root's
    // list node counts in.
    explicit MContext(MEvent* root);
    // The same, then bound to the node (which may take its own domain). The root may be null: a
    // context for a list node alone.
    MContext(MEvent* root, MListNode* node);
    // The context of the event's content inside parent.
    MContext(const MContext& parent, MEvent* event);
    MContext(const MContext& other);
    MContext& operator=(const MContext& other);
    ~MContext() override;

    CmObject* clone() const override { return new MContext(*this); }
    // The same object; both of the same container; or two track contexts of one list node of
    // which at least one is a lane's.
    bool isEqual(const CmObject* other) const override;

    // Binds the context: the container (reference taken), the list node (the container's own
    // when none is given), the domain of that node, the warp, the track and part on the path,
    // origin and end from the parent (or from the root without parent). Always true.
    virtual bool setEvent(const MContext* parent, MEvent* event, MListNode* node);
    // False for null and for a node of another container than the current node's.
    bool setListNode(MListNode* node);

    MEvent* getRoot() const { return root_; }
    MEvent* getContainer() const { return event_; }
    MListNode* getListNode() const { return listNode_; }
    MTrackEvent* getTrackEvent() const { return trackEvent_; }
    MTrack* getTrack() const { return track_; }
    MListNode* getTrackListNode() const { return trackListNode_; }
    MEvent* getPartEvent() const { return partEvent_; }
    // The sum of the total delays of the track events on the path, seconds.
    double getTrackDelay() const { return trackDelay_; }
    IWarpContext* getWarpContext() const { return warpContext_; }

    const TTimeDomain& getDomain() const { return domain_; }
    // Converts origin and end into the new domain first.
    void setDomain(const TTimeDomain& domain);
    const TTime& getOrigin() const { return origin_; }
    // Also anchors the warp, when it has an anchor.
    void setOrigin(const TTime& origin);
    virtual void setEnd(const TTime& end);
    virtual const TTime& getEnd() const { return end_; }
    // The domain the child's own values are counted in: its list node's when it has one, else
    // the context domain.
    TTimeDomain getDomainFor(const MEvent* child) const;

    // The edit methods of the container; null without container. The forwarders below answer
    // false or null without them.
    MEditMethods* getEditMethods() const;
    bool acceptsObject(CmObject* object) const;
    // With one reference for the caller.
    MEvent* adoptObject(CmObject* object, double position) const;
    MEvent* createPart(bool flag) const;
    // Copies with the context's root, without source marks.
    bool copyEvents(const std::vector<MEvent*>& source, std::vector<MEvent*>& target, int32_t copyMode) const;

    // Equal domains count in the same unit: the same kind and period.
    static bool sameDomain(const TTimeDomain& a, const TTimeDomain& b);

    // The process-wide warp provider (a reference taken; null clears it). Set at start-up.
    static void setWarpContextProvider(IWarpContextProvider* provider);
    static IWarpContextProvider* getWarpContextProvider();

    // Positions; the warp is the identity without a warp context.
    double warp(double x) const;
    double unwarp(double x) const;
    double localToDomainPosition(double x) const;
    double domainPositionToLocal(double p) const;
    double localToAbsolute(double x) const;
    double absoluteToLocal(double seconds) const;
    double absoluteToLocal(const MEvent*, double seconds) const { return absoluteToLocal(seconds); }
    // The local position of the absolute time with the part of its bar where the context counts
    // in bars (2.5 halfway through the bar at local 2), as range edits compare and move what lies
    // within bars; absoluteToLocal answers the whole bar there. In any other domain the same.
    double absoluteToLocalPosition(double seconds) const;
    // Sets t's value to the local position in t's domain and answers it.
    double localToTime(double x, TTime& t) const;
    // out takes the absolute position of the local time (counted in its own domain).
    void fromContextTime(const TTime& local, TTime& out) const;
    // out's value becomes the local position of the absolute time, counted in out's domain.
    void toContextTime(const TTime& absolute, TTime& out) const;
    // Through the root's tempo and signature tracks; 0 without root or tracks.
    double secondsToTicks(double seconds) const;
    double ticksToSeconds(double ticks) const;
    int64_t ticksToBar(double ticks) const;
    // The bar index with the part of its bar the tick lies in: 2.5 halfway through bar index 2.
    double ticksToBarPosition(double ticks) const;
    double localToTicks(double x) const;
    double ticksToLocal(double ticks) const;

    // The measures of events below take the event as starting at start, the event itself left
    // as it is: a move works out the event's values at its new place while the event stays
    // listed where other threads may read it. Copies measure the same; null ends it. The event
    // is not counted.
    void placeEvent(const MEvent* event, double start);

    // Values of an event of this context, absolute in seconds. A null event answers -1 (and
    // the setters do nothing).
    virtual double getAbsoluteStart(const MEvent* event) const;
    virtual double getAbsoluteLength(const MEvent* event) const;
    virtual double getAbsoluteContentStart(const MEvent* event) const;
    double getAbsoluteEnd(const MEvent* event) const;
    double getAbsoluteOffset(const MEvent* event) const;
    double localLengthToAbsolute(const MEvent* event, double x) const;
    double absoluteLengthToLocal(const MEvent* event, double x) const;
    // The same as if the event's own list node counted in the domain (the event's measures
    // while its content changes domain).
    double absoluteLengthToLocal(const MEvent* event, double x, const TTimeDomain& childDomain) const;
    double absoluteToEventLength(const MEvent* event, double x) const { return absoluteLengthToLocal(event, x); }
    double absoluteOffsetToLocal(const MEvent* event, double x) const;
    double lengthInContextDomain(const MEvent* event, double x) const;
    double getContextLength(const MEvent* event) const;
    double getContextOffset(const MEvent* event) const;
    double getLocalEnd(const MEvent* event) const;
    double absolutePositionInEvent(const MEvent* event, double x) const;
    double absoluteToEventPosition(const MEvent* event, double seconds) const;
    double absolutePositionBeforeEnd(const MEvent* event, double x) const;
    double absoluteToDistanceFromEnd(const MEvent* event, double seconds) const;
    double absoluteLengthOfLastPart(const MEvent* event, double x) const;
    double absolutePositionInContent(const MEvent* event, double x) const;
    double absoluteToContentPosition(const MEvent* event, double seconds) const;
    double getAbsoluteTail(const MEvent* event) const;
    double getAbsoluteEndWithTail(const MEvent* event) const;
    double absoluteTailToLocal(const MEvent* event, double x) const;

    // Setting an event's values from absolute ones, through the event's own setters. The event
    // must not be in a list while its start changes (the list keeps its order by start).
    void setEventStartFromAbsolute(MEvent* event, double seconds) const;
    void setEventLengthFromAbsolute(MEvent* event, double x) const;
    void setEventOffsetFromAbsolute(MEvent* event, double x) const;
    void setEventEndFromAbsolute(MEvent* event, double seconds) const;
    // Length shorter by x, never below 0.
    void shortenEventBy(MEvent* event, double x) const;
    // Start to the position keeping the end and the content in place.
    void moveEventStartKeepingEnd(MEvent* event, double seconds) const;
    // Start later by x keeping the end and the content in place.
    void moveEventStartBy(MEvent* event, double x) const;

    // Neighbours of events of this context (absolute values).
    double getOverlap(const MEvent* a, const MEvent* b) const;
    bool isNearNeighbour(const MEvent* a, const MEvent* b, double distance) const;
    bool overlapsNeighbour(const MEvent* event, double tolerance) const;
    // 0 when nothing of the list lies over the event, 1 when something does (and no ranges are
    // given), 2 when the ranges collected cover the event completely.
    int32_t findCoveringNeighbours(const MEvent* event, const MEventFilter* filter, MRanges* ranges) const;

    // A new context (caller's reference) for the node, made down the chain of its first
    // owners; null when the chain does not reach a root.
    static MContext* createForListNode(MDataNode* node);
    // Replaces the contents of contexts with one new context per path from the root to the
    // node; false when none is found.
    static bool collectOwnerContexts(MDataNode* node, std::vector<IPtr<MContext>>& contexts);
    // The same, keeping only the contexts whose list node is the node itself.
    static bool collectNodeContexts(MDataNode* node, std::vector<IPtr<MContext>>& contexts);

private:
    void copyFrom(const MContext& other);
    void setWarp(IWarpContext* warp);
    // The warp context set to the context domain; null without one.
    IWarpContext* warpInDomain() const;
    // The event's start, or the start it is placed at.
    double startOf(const MEvent* event) const;

    MEvent* root_ = nullptr;
    MEvent* event_ = nullptr;
    MListNode* listNode_ = nullptr;
    MTrackEvent* trackEvent_ = nullptr;
    MTrack* track_ = nullptr;
    MListNode* trackListNode_ = nullptr;
    MEvent* partEvent_ = nullptr;
    TTimeDomain domain_;
    TTime origin_;
    TTime end_;
    double trackDelay_ = 0.0;
    IWarpContext* warpContext_ = nullptr;
    const MEvent* placedEvent_ = nullptr;
    double placedStart_ = 0.0;
};

} // namespace vorn
