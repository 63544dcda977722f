// MContext: binding to a container, position and event mapping through domains and warps,
// neighbour tests and context chains for list nodes.
#include "engine/mcontext.h"

#include "audio/curves/mrange.h"
#include "audio/edit/meventfilter.h"
#include "audio/edit/meventsorter.h"
#include "audio/stretch/iwarpcontext.h"
#include "base/onetimeprocedure.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Maps positions and lengths of events between a container's local units and absolute seconds.
// Binding to an event derives the origin, end and track fields from the parent context, so nested
// contexts are built from the outside in. A local position is warped, shifted by the origin and
// then converted; the way back runs in the opposite order. Where the scale depends on the place,
// as under a tempo track, a length is converted as the difference of two positions. The warp
// provider is shared by all contexts and held with one reference.
IWarpContextProvider* gWarpProvider = nullptr;

// Storing null through the setter drops the reference taken there, so the provider is not held
// past this call.
bool releaseWarpProvider()
{
    MContext::setWarpContextProvider(nullptr);
    return true;
}

OneTimeProcedure gReleaseWarpProvider(false, &releaseWarpProvider, "MContext", 50);

const TTimeDomain& seconds()
{
    return TTimeDomain::secondsDomain();
}

// The value is a position, not a length: under a changing tempo the same number of ticks lasts
// differently from place to place, so lengths go through here as two positions and a subtraction.
double conv(const TTimeDomain& from, const TTimeDomain& to, double value)
{
    return from.convertValue(value, to);
}

MListNode* asListNode(MDataNode* node)
{
    return node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
}

// Null for the end of the list as well as for a link of another type, which is what ends the
// neighbour loops below.
const MEvent* asEvent(const CmIDLink* link)
{
    return link && link->isTypeOf("MEvent", true) ? static_cast<const MEvent*>(link) : nullptr;
}

MRoot* projectOf(const MEvent* root)
{
    return root ? root->getRoot() : nullptr;
}

} // namespace

// Only kind and period count. The tempo and signature tracks a domain may carry are not compared.
bool MContext::sameDomain(const TTimeDomain& a, const TTimeDomain& b)
{
    return a.getKind() == b.getKind() && a.getPeriod() == b.getPeriod();
}

MContext::MContext() = default;

MContext::MContext(MEvent* root) : root_(root)
{
    setEvent(nullptr, root, nullptr);
}

// root_ has to be set before setEvent runs, which reads the origin and end from it when there is
// no parent. The given node also makes the context take over the list's domain.
MContext::MContext(MEvent* root, MListNode* node) : root_(root)
{
    setEvent(nullptr, root, node);
}

// Starts with the parent's fields, so that whatever setEvent does not replace stays inherited: the
// domain for an event without a list, the part for an event that is not a part. A start placed in
// the parent with placeEvent is not taken over.
MContext::MContext(const MContext& parent, MEvent* event)
    : CmObject(), root_(parent.root_), trackEvent_(parent.trackEvent_), track_(parent.track_),
      trackListNode_(parent.trackListNode_), partEvent_(parent.partEvent_), domain_(parent.domain_),
      origin_(parent.origin_), end_(parent.end_), trackDelay_(parent.trackDelay_)
{
    setEvent(&parent, event, nullptr);
}

MContext::MContext(const MContext& other) : CmObject()
{
    copyFrom(other);
}

MContext& MContext::operator=(const MContext& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

// Gives back the two references counted by hand, the warp's and the event's.
MContext::~MContext()
{
    setWarp(nullptr);
    if (event_)
        event_->release();
}

// The new event is referenced before the old one is released, so a copy between contexts of the
// same event cannot destroy it midway. The warp object is shared with the other context, not
// duplicated; a change of its domain through one is seen by both, which warpInDomain makes up for.
void MContext::copyFrom(const MContext& other)
{
    if (other.event_)
        other.event_->addRef();
    if (event_)
        event_->release();
    event_ = other.event_;
    setWarp(other.warpContext_);
    root_ = other.root_;
    listNode_ = other.listNode_;
    trackEvent_ = other.trackEvent_;
    track_ = other.track_;
    trackListNode_ = other.trackListNode_;
    partEvent_ = other.partEvent_;
    domain_ = other.domain_;
    origin_ = other.origin_;
    end_ = other.end_;
    trackDelay_ = other.trackDelay_;
    placedEvent_ = other.placedEvent_;
    placedStart_ = other.placedStart_;
}

// Adds a reference of its own, and does so before releasing the old one, so passing the warp
// already held is harmless.
void MContext::setWarp(IWarpContext* warp)
{
    if (warp)
        warp->addRef();
    if (warpContext_)
        warpContext_->release();
    warpContext_ = warp;
}

// The same event is enough, even with different list nodes. Different events are equal only when
// both contexts are track contexts on the same list node and at least one of the tracks belongs to
// its parent track. Two contexts without event are equal only when they are the same object.
bool MContext::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other || !other->isTypeOf("MContext", true))
        return false;
    const auto* that = static_cast<const MContext*>(other);
    if (event_ && event_ == that->event_)
        return true;
    if (!listNode_ || listNode_ != that->listNode_)
        return false;
    const bool tracks = event_ && event_ == trackEvent_ && that->event_ && that->event_ == that->trackEvent_;
    return tracks && (trackEvent_->belongsToParentTrack() || that->trackEvent_->belongsToParentTrack());
}

// Binds in a fixed order: list node and domain, then the warp, which is given that domain, then
// the track fields, and last origin and end, which are stored in the domain. The parent must be
// the context of the container holding the event, as it reads the event's start in its own units.
// Without an event only list node, domain and warp are renewed, and origin and end keep their
// times.
bool MContext::setEvent(const MContext* parent, MEvent* event, MListNode* node)
{
    if (event != event_) {
        if (event)
            event->addRef();
        if (event_)
            event_->release();
        event_ = event;
    }
    if (node)
        listNode_ = node;
    else if (event)
        listNode_ = event->getListNode();
    // A root context made from the root event alone keeps counting in seconds.
    if ((parent || node) && listNode_ && !MContext::sameDomain(listNode_->getDomain(), domain_))
        setDomain(listNode_->getDomain());

    // The old warp belonged to the previous binding. A new one is looked up for the event first
    // and for the list node only when the event has none.
    setWarp(nullptr);
    if (gWarpProvider) {
        IWarpContext* found = event ? gWarpProvider->getWarpContext(event) : nullptr;
        if (!found && listNode_)
            found = gWarpProvider->getWarpContext(listNode_);
        if (found) {
            found->setDomain(domain_);
            // Stored without a further addRef: the reference that came with the lookup becomes the
            // context's and is released by the next setWarp or the destructor.
            warpContext_ = found;
        }
    }
    if (!event)
        return true;

    if (event->isTrack()) {
        trackEvent_ = static_cast<MTrackEvent*>(event);
        track_ = trackEvent_->getTrack();
        trackListNode_ = trackEvent_->getListNode();
        // Summed from the parent's, so that binding a track context again does not add the
        // track's own delay once more.
        trackDelay_ = (parent ? parent->trackDelay_ : 0.0) + trackEvent_->getTotalDelay();
    } else {
        if (parent) {
            trackEvent_ = parent->trackEvent_;
            track_ = parent->track_;
            trackListNode_ = parent->trackListNode_;
            trackDelay_ = parent->trackDelay_;
        }
        // Other events leave the field alone, so a context below a part still names that part
        // through the fields its constructor copied.
        if (event->isPart())
            partEvent_ = event;
    }

    if (parent) {
        // The origin is where position 0 of the content lies, not where the event starts. With
        // everything in seconds, an event at 10 with offset 2 and length 4 gives origin 8 and end
        // 14; something at local 3 inside it then lies at absolute 11.
        const double contentStart = parent->getAbsoluteContentStart(event);
        origin_.setValue(conv(seconds(), origin_.getDomain(), contentStart));
        if (IPtr<IWarpContextAnchor> anchor = vorn::queryInterface<IWarpContextAnchor>(warpContext_))
            anchor->setAnchor(TTime(seconds(), contentStart));
        setEnd(TTime(seconds(), parent->getAbsoluteLength(event) + parent->getAbsoluteStart(event)));
    } else if (root_) {
        // Without a parent the root's start and length are read as seconds.
        setOrigin(TTime(seconds(), root_->getStart()));
        setEnd(TTime(seconds(), root_->getStart() + root_->getLength()));
    }
    return true;
}

// Switches between lists of one owner only: a node whose first owner differs is refused, while a
// context without a list takes any node. Domain, origin and warp stay as they are; setEvent is the
// call that renews them.
bool MContext::setListNode(MListNode* node)
{
    if (!node)
        return false;
    if (node == listNode_)
        return true;
    if (listNode_ && listNode_->getOwner(0) != node->getOwner(0))
        return false;
    listNode_ = node;
    return true;
}

// Origin and end are converted along with the change, so they keep naming the same times in the
// new units. The warp is not touched here; warpInDomain brings it into line at its next use.
void MContext::setDomain(const TTimeDomain& domain)
{
    if (MContext::sameDomain(domain, domain_))
        return;
    origin_.convertTo(domain);
    end_.convertTo(domain);
    domain_ = domain;
}

// The warp's anchor gets the same time, so that the warp and the origin do not drift apart.
void MContext::setOrigin(const TTime& origin)
{
    origin_.assignConverted(origin);
    if (IPtr<IWarpContextAnchor> anchor = vorn::queryInterface<IWarpContextAnchor>(warpContext_))
        anchor->setAnchor(origin);
}

void MContext::setEnd(const TTime& end)
{
    end_.assignConverted(end);
}

// An event's length and offset are counted in the domain of its own content list, while its start
// is counted in this context's domain. An event without a list uses the context's domain for all
// three. Most of the length code below exists because the two may differ.
TTimeDomain MContext::getDomainFor(const MEvent* child) const
{
    MListNode* node = child ? child->getListNode() : nullptr;
    return node ? node->getDomain() : domain_;
}

// The new provider is referenced before the old one is released, so setting the same one again is
// harmless. Contexts already bound keep their warp until setEvent binds them again.
void MContext::setWarpContextProvider(IWarpContextProvider* provider)
{
    if (provider)
        provider->addRef();
    if (gWarpProvider)
        gWarpProvider->release();
    gWarpProvider = provider;
}

IWarpContextProvider* MContext::getWarpContextProvider()
{
    return gWarpProvider;
}

// ---------------------------------------------------------------------------------------------
// Positions

IWarpContext* MContext::warpInDomain() const
{
    // The warp object may be shared with copies of this context and left in another domain by
    // them, so its domain is checked before use rather than assumed.
    if (warpContext_ && !MContext::sameDomain(warpContext_->getDomain(), domain_))
        warpContext_->setDomain(domain_);
    return warpContext_;
}

double MContext::warp(double x) const
{
    IWarpContext* warp = warpInDomain();
    return warp ? warp->warp(x) : x;
}

double MContext::unwarp(double x) const
{
    IWarpContext* warp = warpInDomain();
    return warp ? warp->unwarp(x) : x;
}

// Stays in the context's domain: warp and origin are applied, nothing is converted to seconds.
double MContext::localToDomainPosition(double x) const
{
    return warp(x) + origin_.getValue();
}

double MContext::domainPositionToLocal(double p) const
{
    return unwarp(p - origin_.getValue());
}

// The origin is added before the conversion because only the full position tells which tempo
// applies. With origin 1920 ticks, no warp and a steady 960 ticks per second, local 960 becomes
// 2880 ticks and so 3 s.
double MContext::localToAbsolute(double x) const
{
    return conv(domain_, seconds(), warp(x) + origin_.getValue());
}

// Undoes localToAbsolute step by step from its end: to the domain, less the origin, then unwarped.
// Unwarping before the origin is taken off would read the warp at the wrong place.
double MContext::absoluteToLocal(double s) const
{
    return unwarp(conv(seconds(), domain_, s) - origin_.getValue());
}

// The domain t already carries decides the unit of the result, which is both stored in t and
// returned.
double MContext::localToTime(double x, TTime& t) const
{
    t.setValue(conv(domain_, t.getDomain(), warp(x) + origin_.getValue()));
    return t.getValue();
}

// The local time may be in a domain other than the context's, so warp and origin are both taken in
// the domain of that time. The warp is switched over for one call and then set back to the
// context's domain.
void MContext::fromContextTime(const TTime& local, TTime& out) const
{
    const TTimeDomain& localDomain = local.getDomain();
    double v = local.getValue();
    if (warpContext_) {
        warpContext_->setDomain(localDomain);
        v = warpContext_->warp(v);
        warpContext_->setDomain(domain_);
    }
    v += origin_.getValueIn(localDomain);
    out.setValue(conv(localDomain, out.getDomain(), v));
}

// The domain of out, not that of the absolute time, is the one the subtraction and the unwarping
// are done in. The result counts from the context's origin.
void MContext::toContextTime(const TTime& absolute, TTime& out) const
{
    const TTimeDomain& outDomain = out.getDomain();
    double v = absolute.getValueIn(outDomain) - origin_.getValueIn(outDomain);
    if (warpContext_) {
        warpContext_->setDomain(outDomain);
        v = warpContext_->unwarp(v);
        warpContext_->setDomain(domain_);
    }
    out.setValue(v);
}

// Answers 0 without a project or tempo track, which a caller cannot tell from a true position 0.
double MContext::secondsToTicks(double s) const
{
    MRoot* project = projectOf(root_);
    ITempoTrack* tempo = project ? project->getTempoTrack() : nullptr;
    return tempo ? tempo->secondsToTicks(s) : 0.0;
}

double MContext::ticksToSeconds(double t) const
{
    MRoot* project = projectOf(root_);
    ITempoTrack* tempo = project ? project->getTempoTrack() : nullptr;
    return tempo ? tempo->ticksToSeconds(t) : 0.0;
}

// Rounds to the nearest tick first, so a position a hair before a bar line through conversion
// error counts for the bar that starts there: with a bar starting at tick 3840, 3839.7 falls into
// it. Infinite and NaN values are turned away beforehand because llround has no defined result for
// them.
int64_t MContext::ticksToBar(double t) const
{
    MRoot* project = projectOf(root_);
    ISignatureTrack* signature = project ? project->getSignatureTrack() : nullptr;
    if (!signature || !std::isfinite(t))
        return 0;
    BarInfo info;
    return signature->barInfo(double(std::llround(t)), info) ? info.barIndex : 0;
}

// The whole part is the bar's index, the fraction the way through it. For a bar of index 4 from
// tick 7680 to 9600, tick 8160 gives 4 + 480 / 1920 = 4.25. Unlike ticksToBar nothing is rounded,
// and a bar without length adds no fraction.
double MContext::ticksToBarPosition(double t) const
{
    MRoot* project = projectOf(root_);
    ISignatureTrack* signature = project ? project->getSignatureTrack() : nullptr;
    BarInfo info;
    if (!signature || !std::isfinite(t) || !signature->barInfo(t, info))
        return 0.0;
    const double length = double(info.barEnd - info.barStart);
    return double(info.barIndex) + (length > 0.0 ? (t - double(info.barStart)) / length : 0.0);
}

double MContext::absoluteToLocalPosition(double seconds) const
{
    const double local = absoluteToLocal(seconds);
    if (domain_.getKind() != kTimeBars)
        return local;
    const double bar = ticksToBarPosition(secondsToTicks(seconds));
    return local + (bar - std::floor(bar));
}

namespace {

// The musical domain of the project the root belongs to; false without its two tracks.
bool musicalDomainOf(const MEvent* root, TTimeDomain& musical)
{
    MRoot* project = projectOf(root);
    return project && musical.setTracks(project->getTempoTrack(), project->getSignatureTrack());
}

} // namespace

// Needs both the tempo and the signature track, unlike secondsToTicks, and answers 0 when the
// musical domain cannot be set up. The warp and origin are applied in the context's domain before
// the conversion.
double MContext::localToTicks(double x) const
{
    TTimeDomain musical;
    if (!musicalDomainOf(root_, musical))
        return 0.0;
    return conv(domain_, musical, warp(x) + origin_.getValue());
}

double MContext::ticksToLocal(double t) const
{
    TTimeDomain musical;
    if (!musicalDomainOf(root_, musical))
        return 0.0;
    return unwarp(conv(musical, domain_, t) - origin_.getValue());
}

// ---------------------------------------------------------------------------------------------
// Events

void MContext::placeEvent(const MEvent* event, double start)
{
    placedEvent_ = event;
    placedStart_ = start;
}

// Code here that maps an event's position reads the start through this method; a direct getStart
// would miss a placed event.
double MContext::startOf(const MEvent* event) const
{
    return event == placedEvent_ ? placedStart_ : event->getStart();
}

double MContext::getAbsoluteStart(const MEvent* event) const
{
    return event ? localToAbsolute(startOf(event)) : -1.0;
}

// Measures the length where the event stands. Take 960 ticks from an event at 2 s, at 960 ticks
// per second: 1920 + 960 is 2880 ticks, 3 s, so the answer is 1. Were the tempo to double at tick
// 1920, the same ticks would last 0.5 s. x may be negative, which measures backwards from the
// start, as the offset methods do.
double MContext::localLengthToAbsolute(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    if (x == 0.0)
        return 0.0;
    const double start = startOf(event);
    if (warpContext_)
        x = warp(start + x) - warp(start);
    const TTimeDomain child = getDomainFor(event);
    if (child.isMusical()) {
        const double a = getAbsoluteStart(event);
        return conv(child, seconds(), conv(seconds(), child, a) + x) - a;
    }
    if (child.getKind() == kTimeSeconds)
        return x;
    // Domains that are neither musical nor seconds convert by themselves, without regard to the
    // event's place.
    return conv(child, seconds(), x);
}

double MContext::getAbsoluteLength(const MEvent* event) const
{
    return event ? localLengthToAbsolute(event, event->getLength()) : -1.0;
}

double MContext::getAbsoluteEnd(const MEvent* event) const
{
    return event ? getAbsoluteStart(event) + getAbsoluteLength(event) : -1.0;
}

// The offset is handed over negative so that it is measured back from the start, over the tempo
// that applies there, instead of forward into the event.
double MContext::getAbsoluteContentStart(const MEvent* event) const
{
    return event ? getAbsoluteStart(event) + localLengthToAbsolute(event, -event->getOffset()) : -1.0;
}

// The two signs do not cancel out under a changing tempo: the inner one makes the stretch before
// the start the one measured, the outer one makes the result positive again.
double MContext::getAbsoluteOffset(const MEvent* event) const
{
    return event ? -localLengthToAbsolute(event, -event->getOffset()) : -1.0;
}

double MContext::absoluteLengthToLocal(const MEvent* event, double x) const
{
    return event ? absoluteLengthToLocal(event, x, getDomainFor(event)) : -1.0;
}

// The steps of localLengthToAbsolute in the opposite order, conversion first and warp last. The
// domain is a parameter so that a caller can ask for units other than those of the event's own
// list. For an event at 2 s and 960 ticks per second, 1 s gives 2880 - 1920 = 960.
double MContext::absoluteLengthToLocal(const MEvent* event, double x, const TTimeDomain& child) const
{
    if (!event)
        return -1.0;
    if (x == 0.0)
        return 0.0;
    if (child.isMusical()) {
        const double a = getAbsoluteStart(event);
        x = conv(seconds(), child, a + x) - conv(seconds(), child, a);
    } else if (child.getKind() != kTimeSeconds) {
        x = conv(seconds(), child, x);
    }
    if (warpContext_) {
        const double start = startOf(event);
        x = unwarp(start + x) - unwarp(start);
    }
    return x;
}

double MContext::absoluteOffsetToLocal(const MEvent* event, double x) const
{
    return event ? -absoluteLengthToLocal(event, -x) : -1.0;
}

double MContext::lengthInContextDomain(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const double start = startOf(event);
    if (warpContext_)
        x = warp(start + x) - start;
    const TTimeDomain child = getDomainFor(event);
    if (MContext::sameDomain(child, domain_))
        return x;
    // Without a musical side the scale does not depend on the place, so the length converts
    // directly. Otherwise both ends are converted as positions from the event's absolute start and
    // then subtracted.
    if (!child.isMusical() && !domain_.isMusical())
        return conv(child, domain_, x);
    const double a = getAbsoluteStart(event);
    return conv(child, domain_, conv(seconds(), child, a) + x) - conv(seconds(), domain_, a);
}

double MContext::getContextLength(const MEvent* event) const
{
    return event ? lengthInContextDomain(event, event->getLength()) : -1.0;
}

double MContext::getContextOffset(const MEvent* event) const
{
    return event ? -lengthInContextDomain(event, -event->getOffset()) : -1.0;
}

// Start and length can be added only when they share a unit. With a start in ticks and a length in
// seconds, say, the end is found in absolute seconds and mapped back to a local position.
double MContext::getLocalEnd(const MEvent* event) const
{
    if (!event)
        return -1.0;
    if (MContext::sameDomain(getDomainFor(event), domain_))
        return startOf(event) + event->getLength();
    return unwarp(conv(seconds(), domain_, getAbsoluteEnd(event)) - origin_.getValue());
}

// x is counted from the event's start in the units of its content. With equal domains that is a
// plain local position; otherwise the start is converted to the content's domain and x added
// there.
double MContext::absolutePositionInEvent(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    if (MContext::sameDomain(child, domain_))
        return conv(domain_, seconds(), warp(startOf(event) + x) + origin_.getValue());
    return conv(child, seconds(), conv(seconds(), child, getAbsoluteStart(event)) + x);
}

// Both positions are converted before the subtraction, so the tempo between them is accounted for.
double MContext::absoluteToEventPosition(const MEvent* event, double s) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    return conv(seconds(), child, s) - conv(seconds(), child, getAbsoluteStart(event));
}

double MContext::absolutePositionBeforeEnd(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    if (MContext::sameDomain(child, domain_))
        return conv(domain_, seconds(), warp(event->getLength() + startOf(event) - x) + origin_.getValue());
    return conv(child, seconds(), conv(seconds(), child, getAbsoluteEnd(event)) - x);
}

// Positive before the end and negative after it: for an event ending at 10 s and counting in
// seconds without warp, 8 s gives 2.
double MContext::absoluteToDistanceFromEnd(const MEvent* event, double s) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    const double d = conv(seconds(), child, getAbsoluteEnd(event)) - conv(seconds(), child, s);
    return warpContext_ ? unwarp(d) : d;
}

// Measured back from the end, since under a changing tempo the last x units may last differently
// from the first x.
double MContext::absoluteLengthOfLastPart(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    if (MContext::sameDomain(child, domain_)) {
        const double end = event->getLength() + startOf(event);
        return conv(domain_, seconds(), warp(end) + origin_.getValue()) -
               conv(domain_, seconds(), warp(end - x) + origin_.getValue());
    }
    const double e = getAbsoluteEnd(event);
    return e - conv(child, seconds(), conv(seconds(), child, e) - x);
}

// x is counted from position 0 of the content, which lies before the start by the offset. In
// seconds, start 10, offset 2 and x 5 give 13.
double MContext::absolutePositionInContent(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    if (MContext::sameDomain(child, domain_))
        return conv(domain_, seconds(), warp(startOf(event) - event->getOffset() + x) + origin_.getValue());
    return conv(child, seconds(), conv(seconds(), child, getAbsoluteContentStart(event)) + x);
}

double MContext::absoluteToContentPosition(const MEvent* event, double s) const
{
    if (!event)
        return -1.0;
    const TTimeDomain child = getDomainFor(event);
    const double d = conv(seconds(), child, s) - conv(seconds(), child, getAbsoluteContentStart(event));
    return warpContext_ ? unwarp(d) : d;
}

// The tail lies after the end, so it is taken as the difference between the length with and
// without it; converting it alone would measure it at the event's start.
double MContext::getAbsoluteTail(const MEvent* event) const
{
    if (!event)
        return -1.0;
    const double tail = event->getTail();
    if (tail == 0.0)
        return 0.0;
    const double length = event->getLength();
    return localLengthToAbsolute(event, tail + length) - localLengthToAbsolute(event, length);
}

double MContext::getAbsoluteEndWithTail(const MEvent* event) const
{
    return event ? getAbsoluteEnd(event) + getAbsoluteTail(event) : -1.0;
}

double MContext::absoluteTailToLocal(const MEvent* event, double x) const
{
    if (!event)
        return -1.0;
    const double length = getAbsoluteLength(event);
    return absoluteLengthToLocal(event, length + x) - absoluteLengthToLocal(event, length);
}

// The setters from here on change the event directly and create no command.
void MContext::setEventStartFromAbsolute(MEvent* event, double s) const
{
    if (event)
        event->setStart(absoluteToLocal(s));
}

// The conversion reads the event's start, so when both change, the start has to be set first.
void MContext::setEventLengthFromAbsolute(MEvent* event, double x) const
{
    if (event)
        event->setLength(absoluteLengthToLocal(event, x));
}

void MContext::setEventOffsetFromAbsolute(MEvent* event, double x) const
{
    if (event)
        event->setOffset(-absoluteLengthToLocal(event, -x));
}

void MContext::setEventEndFromAbsolute(MEvent* event, double s) const
{
    if (event)
        event->setLength(absoluteLengthToLocal(event, s - getAbsoluteStart(event)));
}

// Taking off more than there is leaves length 0, never a negative one.
void MContext::shortenEventBy(MEvent* event, double x) const
{
    if (event)
        event->setLength(absoluteLengthToLocal(event, std::max(getAbsoluteLength(event) - x, 0.0)));
}

// Keeps the end and the content in place while the start moves. In seconds, start 10, length 4 and
// offset 2 moved to 11 give length 4 + 10 - 11 = 3 and offset 11 - 8 = 3: the end stays at 14, the
// content at 8. The three old values are read first because they depend on the start, and the new
// length and offset are converted at the new start.
void MContext::moveEventStartKeepingEnd(MEvent* event, double s) const
{
    if (!event)
        return;
    const double length = getAbsoluteLength(event);
    const double start = getAbsoluteStart(event);
    const double contentStart = getAbsoluteContentStart(event);
    setEventStartFromAbsolute(event, s);
    event->setLength(absoluteLengthToLocal(event, length + start - s));
    event->setOffset(-absoluteLengthToLocal(event, -(s - contentStart)));
}

void MContext::moveEventStartBy(MEvent* event, double x) const
{
    if (!event)
        return;
    const double start = getAbsoluteStart(event);
    const double length = getAbsoluteLength(event);
    // Negative for a positive offset, so x - offset below lengthens it: with offset 2 and x 1 the
    // value is -2 and the new offset 1 + 2 = 3.
    const double offset = localLengthToAbsolute(event, -event->getOffset());
    setEventStartFromAbsolute(event, start + x);
    event->setLength(absoluteLengthToLocal(event, length - x));
    event->setOffset(-absoluteLengthToLocal(event, -(x - offset)));
}

// ---------------------------------------------------------------------------------------------
// Neighbours

double MContext::getOverlap(const MEvent* a, const MEvent* b) const
{
    // Null gives 0 here, not the -1 of the mapping methods. Events apart from each other would
    // give a negative difference, which is raised to 0.
    if (!a || !b)
        return 0.0;
    const double overlap = std::min(getAbsoluteEnd(a), getAbsoluteEnd(b)) - std::max(getAbsoluteStart(a), getAbsoluteStart(b));
    return std::max(overlap, 0.0);
}

bool MContext::isNearNeighbour(const MEvent* a, const MEvent* b, double distance) const
{
    if (!a || !b)
        return false;
    const double startA = getAbsoluteStart(a);
    const double endA = getAbsoluteEnd(a);
    const double startB = getAbsoluteStart(b);
    const double endB = getAbsoluteEnd(b);
    // Overlapping events are not near neighbours. Events that just touch pass this test and give a
    // gap of 0.
    if (startB < endA && startA < endB)
        return false;
    const double gap = startB < startA ? startA - endB : startB - endA;
    return gap >= 0.0 && gap <= distance;
}

bool MContext::overlapsNeighbour(const MEvent* event, double tolerance) const
{
    if (!event)
        return false;
    const double start = getAbsoluteStart(event);
    const double end = getAbsoluteEnd(event);
    // One step forward is enough, because later events in the list start no earlier than the next
    // one.
    if (const MEvent* next = asEvent(event->getNext()))
        if (getAbsoluteStart(next) < end - tolerance)
            return true;
    // Backwards the whole list is searched: the order by start says nothing about ends, and a long
    // event far back may still reach over this one.
    for (const MEvent* previous = asEvent(event->getPrevious()); previous; previous = asEvent(previous->getPrevious()))
        if (getAbsoluteEnd(previous) - tolerance > start)
            return true;
    return false;
}

namespace {

// Whether a following neighbour with the event's own start lies over it although the event does
// not stand before it: both ordered alike and equal in what orders them.
bool liesOverAtSameStart(const MEvent* event, const MEvent* neighbour)
{
    // Compares the local starts exactly, without the tolerances used by the caller.
    if (neighbour->getStart() != event->getStart())
        return false;
    const int32_t kind = event->getOrderKind();
    if (neighbour->getOrderKind() != kind)
        return true;
    if (kind == MEvent::kOrderByPriority)
        return neighbour->getPriority() == event->getPriority();
    if (kind == MEvent::kOrderByVertical)
        return neighbour->getVertical() == event->getVertical();
    // For other order kinds an equal start is all there is to compare here, so the neighbour
    // counts as lying over the event.
    return true;
}

} // namespace

// Answers 0 when nothing lies over the event, 1 when something does, and 2 when the collected
// ranges cover it whole. Without ranges the first neighbour found ends the search with 1. Ranges
// already present in the given object count too, both for the covering and for the final answer.
int32_t MContext::findCoveringNeighbours(const MEvent* event, const MEventFilter* filter, MRanges* ranges) const
{
    if (!event)
        return 0;
    const double a = getAbsoluteStart(event);
    const double b = getAbsoluteEnd(event);
    auto* self = const_cast<MEvent*>(event);
    // Records a neighbour lying over [from, to]: answers 1 without ranges, 2 once they cover the
    // event, else 0 to go on.
    auto cover = [&](double from, double to) -> int32_t {
        if (!ranges)
            return 1;
        // Cut off at the event's end, so that a long neighbour does not add a range beyond it.
        ranges->addRange(from, std::min(b, to));
        return ranges->covers(a, b, 0.001) ? 2 : 0;
    };
    for (const MEvent* next = asEvent(event->getNext()); next; next = asEvent(next->getNext())) {
        const double d = getAbsoluteStart(next);
        // Starts only grow from here, so nothing further on can reach back. The 0.005 s let a
        // slight overlap pass: for an end at 10, a neighbour starting at 9.996 no longer counts.
        if (d >= b - 0.005)
            break;
        if (filter && !filter->accept(const_cast<MEvent*>(next)))
            continue;
        if (!MEventSorter::sortsBefore(self, next) && !liesOverAtSameStart(event, next))
            continue;
        if (int32_t result = cover(d, getAbsoluteEnd(next)))
            return result;
    }
    for (const MEvent* previous = asEvent(event->getPrevious()); previous; previous = asEvent(previous->getPrevious())) {
        const double e = getAbsoluteEnd(previous);
        // Skips instead of stopping, as an earlier event may be longer and reach further. A
        // previous event lies over this one only when the sorter puts this event before it, in
        // spite of their order in the list.
        if (!(a < e - 0.005) || (filter && !filter->accept(const_cast<MEvent*>(previous))) ||
            !MEventSorter::sortsBefore(self, previous))
            continue;
        if (int32_t result = cover(a, e))
            return result;
    }
    return ranges && ranges->count() > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Chains

MContext* MContext::createForListNode(MDataNode* node)
{
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    if (!owner)
        return nullptr;
    if (owner == node->getRoot()) {
        // The top context counts in seconds. Building the result as its child is what makes it
        // take over the domain of the root's list.
        MContext top(owner);
        return new MContext(top, owner);
    }
    MDataNode* holder = owner->getParentNode();
    if (!holder)
        return nullptr;
    MContext* outer = createForListNode(holder);
    if (!outer)
        return nullptr;
    auto* result = new MContext(*outer, owner);
    // The constructor binds the owner's own list. For another of its lists the context is bound
    // once more against the same parent, which renews domain, origin and end for it.
    if (result->listNode_ != node)
        result->setEvent(outer, owner, asListNode(node));
    // The result has copied what it needs from the outer context and keeps no link to it.
    outer->release();
    return result;
}

// Gives one context per path from the node to the root: content with two owners whose holder is
// reached by two paths yields four. Structural owners are passed over. Reaching the root ends the
// search at once with a single context for it.
bool MContext::collectOwnerContexts(MDataNode* node, std::vector<IPtr<MContext>>& contexts)
{
    if (!node)
        return false;
    bool found = false;
    for (int32_t i = 0; i < node->countOwners(); ++i) {
        MEvent* owner = node->getOwner(i);
        if (!owner || owner->isStructuralEvent())
            continue;
        if (owner == node->getRoot()) {
            contexts.push_back(IPtr<MContext>::adopt(new MContext(owner)));
            return true;
        }
        MDataNode* holder = owner->getParentNode();
        std::vector<IPtr<MContext>> outer;
        // A path that does not reach the root drops this owner only; the others are still tried.
        // The separate outer list keeps this owner from being combined with contexts found for the
        // ones before it.
        if (!holder || !collectOwnerContexts(holder, outer))
            continue;
        for (const IPtr<MContext>& context : outer)
            contexts.push_back(IPtr<MContext>::adopt(new MContext(*context, owner)));
        found = true;
    }
    return found;
}

// An owner's context is bound to the owner's own list, which need not be the node asked for. Those
// bound to another list are left out, and without a match the answer is false and the given vector
// unchanged.
bool MContext::collectNodeContexts(MDataNode* node, std::vector<IPtr<MContext>>& contexts)
{
    std::vector<IPtr<MContext>> all;
    if (!collectOwnerContexts(node, all))
        return false;
    bool found = false;
    for (IPtr<MContext>& context : all) {
        if (context->listNode_ == node) {
            contexts.push_back(std::move(context));
            found = true;
        }
    }
    return found;
}

// Null for a context without an event; the methods below then refuse with false or null.
MEditMethods* MContext::getEditMethods() const
{
    return event_ ? &event_->getEditMethods() : nullptr;
}

bool MContext::acceptsObject(CmObject* object) const
{
    MEditMethods* methods = getEditMethods();
    return methods && methods->acceptsObject(object, this);
}

MEvent* MContext::adoptObject(CmObject* object, double position) const
{
    MEditMethods* methods = getEditMethods();
    return methods ? methods->adoptObject(this, object, position) : nullptr;
}

MEvent* MContext::createPart(bool flag) const
{
    MEditMethods* methods = getEditMethods();
    return methods ? methods->createPart(*this, flag) : nullptr;
}

// Fails without edit methods, but a missing project does not stop it: root is then passed on as
// null.
bool MContext::copyEvents(const std::vector<MEvent*>& source, std::vector<MEvent*>& target, int32_t copyMode) const
{
    MEditMethods* methods = getEditMethods();
    MRoot* root = root_ ? root_->getRoot() : nullptr;
    return methods && methods->copyEvents(root, source, target, copyMode, false);
}

} // namespace vorn
