// MTransferTrack, MTransferFolder and MTransferAutoTrack: building, merging, shifting and
// preparing the copied content of one track for a paste.
#include "engine/mtransfertrack.h"

#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mevent.h"
#include "engine/mtrackevent.h"

#include <vector>

namespace vorn {

namespace {

MEvent* eventOf(CmIDLink* link)
{
    // The cast is unchecked, so it holds only for lists filled with nothing but events, as
    // addEvent and copyEventsInto fill events_.
    return static_cast<MEvent*>(link);
}

// Deep copies of the events in order; a copy that cannot be made is left out.
void copyEventsInto(const CmIDLinkedList& from, CmIDLinkedList& to)
{
    for (CmIDLink* link = from.getHead(); link; link = link->getNext())
        if (MEvent* copy = eventOf(link)->copy(MEvent::kCopyDeep))
            to.append(copy);
}

// Each item is duplicated through its own clone(). For automation tracks that gives a new link
// with the same content behind it, so the content gains a holder and is not copied.
void cloneLinksInto(const CmILinkedList& from, CmILinkedList& to)
{
    for (CmILink* link : linksOf<CmILink>(from))
        to.append(static_cast<CmILink*>(link->clone()));
}

// Kind and period must both agree; two time bases of one kind with different periods count as
// different, and merge then refuses.
bool sameTimeBase(const TTimeDomain& a, const TTimeDomain& b)
{
    return a.getKind() == b.getKind() && a.getPeriod() == b.getPeriod();
}

} // namespace

// ---- MTransferTrack ----

MTransferTrack::MTransferTrack(const MContext& ctx, int32_t index, bool keepTemplate)
    : source_(ctx.getContainer()), index_(index), timeBase_(ctx.getDomain())
{
    events_.setOwnership(CmContainer::kTakesOver);
    autoTracks_.setOwnership(CmContainer::kTakesOver);
    // The class comes from the context's track but the name from its container, and these need not
    // be the same object. Without a container the name stays empty.
    if (MTrackEvent* track = ctx.getTrackEvent())
        sourceClass_ = track->className();
    if (source_)
        name_ = source_->getName();
    // takeTemplate needs a track event, so a container that is something else leaves the transfer
    // track without a template.
    if (keepTemplate && source_ && source_->isTrack())
        takeTemplate(static_cast<MTrackEvent*>(source_), true);
    fillOwnerClass(ctx.getTrackEvent());
}

// A null track is allowed: the result then has no class, name or template and counts in seconds.
MTransferTrack::MTransferTrack(MTrackEvent* track, int32_t index, bool keepTemplate)
    : source_(track), index_(index), timeBase_(track ? track->getDomain() : TTimeDomain::secondsDomain())
{
    events_.setOwnership(CmContainer::kTakesOver);
    autoTracks_.setOwnership(CmContainer::kTakesOver);
    if (track) {
        sourceClass_ = track->className();
        name_ = track->getName();
        takeTemplate(track, keepTemplate);
    }
    fillOwnerClass(track);
}

// Delegating first matters: that constructor switches both lists to taking over references, so the
// fresh copies appended here belong to the lists.
MTransferTrack::MTransferTrack(const MTransferTrack& other) : MTransferTrack(other, MembersOnly())
{
    copyEventsInto(other.events_, events_);
    cloneLinksInto(other.autoTracks_, autoTracks_);
}

MTransferTrack::MTransferTrack(const MTransferTrack& other, MembersOnly)
    : CmILink(other), trackTemplate_(other.trackTemplate_), sourceClass_(other.sourceClass_),
      ownerClass_(other.ownerClass_), name_(other.name_), source_(other.source_), index_(other.index_),
      position_(other.position_), timeBase_(other.timeBase_)
{
    events_.setOwnership(CmContainer::kTakesOver);
    autoTracks_.setOwnership(CmContainer::kTakesOver);
    // The initializer copied the bare pointer. This object is a further holder and needs its own
    // reference, because every destructor releases one.
    if (trackTemplate_)
        trackTemplate_->addRef();
}

MTransferTrack::~MTransferTrack()
{
    if (trackTemplate_)
        trackTemplate_->release();
}

void MTransferTrack::takeTemplate(MTrackEvent* track, bool keepTemplate)
{
    if (!keepTemplate)
        return;
    MEvent* copy = track->copy(MEvent::kCopyWithoutContent);
    // The copy may be null or of another type. Only a track event is kept, and its initial
    // reference stays with this object until the destructor; anything else is released at once.
    if (copy && copy->isTypeOf("MTrackEvent")) {
        // Kept outside every project, as the copied events are.
        copy->setRoot(nullptr);
        trackTemplate_ = static_cast<MTrackEvent*>(copy);
    }
    else if (copy)
        copy->release();
}

void MTransferTrack::fillOwnerClass(const MTrackEvent* track)
{
    // Only a lane track that belongs to a parent track gets an owner class, taken from the first
    // owner of its parent node. In all other cases the string stays empty.
    if (!track || !track->belongsToParentTrack() || !track->isA("MLaneTrackEvent"))
        return;
    MDataNode* holder = track->getParentNode();
    MEvent* owner = holder && holder->countOwners() > 0 ? holder->getOwner(0) : nullptr;
    if (owner)
        ownerClass_.append(ConstString(owner->className()));
}

bool MTransferTrack::addEvent(MEvent* event)
{
    // The parent node is tested before appending, so a refused event is untouched and its
    // reference stays with the caller.
    return event && !event->getParentNode() && events_.append(event);
}

bool MTransferTrack::addAutoTrack(MTransferAutoTrack* autoTrack)
{
    return autoTrack && autoTracks_.append(autoTrack);
}

MEvent* MTransferTrack::firstEvent() const
{
    return eventOf(events_.getHead());
}

bool MTransferTrack::merge(MTransferTrack& other)
{
    if (&other == this || !sameTimeBase(timeBase_, other.timeBase_))
        return false;
    // With one side empty there are no starts to compare, so the order cannot be broken and the
    // events simply move over.
    if (events_.isEmpty() || other.events_.isEmpty()) {
        events_.appendList(other.events_);
    } else {
        const double first = eventOf(events_.getHead())->getStart();
        const double last = eventOf(events_.getTail())->getStart();
        const double otherFirst = eventOf(other.events_.getHead())->getStart();
        const double otherLast = eventOf(other.events_.getTail())->getStart();
        // The ranges overlap only when each one begins before the other's last start. Mine 0..100
        // with other 50..150 gives 100 > 50 and 150 > 0, so it is refused; other 200..300 gives
        // 100 > 200, which is false, and is appended. Only starts count, not lengths, and both
        // lists must already be in time order.
        if (last > otherFirst && otherLast > first)
            return false;
        if (otherFirst > first)
            events_.appendList(other.events_);
        else
            events_.prependList(other.events_);
    }
    const std::vector<MTransferAutoTrack*> mine = linksOf<MTransferAutoTrack>(autoTracks_);
    const std::vector<MTransferAutoTrack*> theirs = linksOf<MTransferAutoTrack>(other.autoTracks_);
    // Pairs are formed by position in the lists, without comparing parameters. Surplus automation
    // tracks of the longer list stay where they are, and the result of a content merge does not
    // change the answer.
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
        if (mine[i]->getContent() && theirs[i]->getContent())
            mine[i]->getContent()->merge(*theirs[i]->getContent());
    return true;
}

void MTransferTrack::prepareForPaste()
{
    if (trackTemplate_) {
        std::vector<MEvent*> events;
        for (CmIDLink* link = events_.getHead(); link; link = link->getNext())
            events.push_back(eventOf(link));
        // This has to come before the loop below: the copies still carry their copy-source marks
        // here, and afterwards they are gone. Without a template only the marks are removed.
        trackTemplate_->getEditMethods().fixCopies(events);
    }
    for (CmIDLink* link = events_.getHead(); link; link = link->getNext())
        eventOf(link)->removeAttribute(MEditMethods::kIdCopySource);
    for (CmILink* link : linksOf<CmILink>(autoTracks_))
        if (MTransferTrack* content = static_cast<MTransferAutoTrack*>(link)->getContent())
            content->prepareForPaste();
}

bool MTransferTrack::shift(double s, double t)
{
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    for (CmIDLink* link = events_.getHead(); link; link = link->getNext()) {
        MEvent* event = eventOf(link);
        if (isLinear())
            event->setStart(seconds.convertValue(timeBase_.convertValue(event->getStart(), seconds) + s, timeBase_));
        else
            event->setStart(event->getStart() + t);
    }
    // The content chooses between s and t by its own time base, so both are handed on unchanged.
    for (CmILink* link : linksOf<CmILink>(autoTracks_))
        if (MTransferTrack* content = static_cast<MTransferAutoTrack*>(link)->getContent())
            content->shift(s, t);
    return true;
}

// ---- MTransferFolder ----

MTransferFolder::MTransferFolder(const MContext& ctx, int32_t index, bool keepTemplate)
    : MTransferTrack(ctx, index, keepTemplate)
{
    children_.setOwnership(CmContainer::kTakesOver);
}

MTransferFolder::MTransferFolder(MTrackEvent* track, int32_t index, bool keepTemplate)
    : MTransferTrack(track, index, keepTemplate)
{
    children_.setOwnership(CmContainer::kTakesOver);
}

MTransferFolder::MTransferFolder(const MTransferFolder& other) : MTransferTrack(other)
{
    children_.setOwnership(CmContainer::kTakesOver);
}

MTransferFolder::MTransferFolder(const MTransferFolder& other, MembersOnly) : MTransferTrack(other, MembersOnly())
{
    children_.setOwnership(CmContainer::kTakesOver);
}

bool MTransferFolder::addChild(MTransferTrack* child)
{
    // A folder that held itself would send shift, prepareForPaste and split into endless
    // recursion.
    return child && child != this && children_.append(child);
}

bool MTransferFolder::merge(MTransferTrack& other)
{
    // The folder test guards the cast below. The time bases of the two folders are not compared,
    // since each pair of children checks its own.
    if (!other.isFolder() || &other == this)
        return false;
    auto& folder = static_cast<MTransferFolder&>(other);
    const std::vector<MTransferTrack*> mine = linksOf<MTransferTrack>(children_);
    const std::vector<MTransferTrack*> theirs = linksOf<MTransferTrack>(folder.children_);
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
        mine[i]->merge(*theirs[i]);
    // True means that both were folders; a pair of children that refused to merge keeps its events
    // on both sides.
    return true;
}

void MTransferFolder::prepareForPaste()
{
    for (CmILink* link : linksOf<CmILink>(children_))
        static_cast<MTransferTrack*>(link)->prepareForPaste();
}

bool MTransferFolder::shift(double s, double t)
{
    // Children may differ in time base, hence both amounts go down to each of them.
    for (CmILink* link : linksOf<CmILink>(children_))
        static_cast<MTransferTrack*>(link)->shift(s, t);
    return true;
}

// Works depth first. A folder with linear A, musical B and a subfolder of linear C and musical D
// ends as a linear half with A and a subfolder holding C, and a musical half with B and a
// subfolder holding D. A folder without any tracks below it yields null for both.
void MTransferFolder::split(MTransferFolder*& linear, MTransferFolder*& musical)
{
    linear = musical = nullptr;
    auto halfFor = [this](MTransferFolder*& half, const MTransferTrack& first) -> MTransferFolder* {
        if (!half) {
            half = new MTransferFolder(*this, MembersOnly());
            // The copied members include this folder's time base, which may not suit the half; the
            // first child put into it decides instead.
            half->setTimeBase(first.getTimeBase());
        }
        return half;
    };
    // Taking a child out hands its reference to this loop, which must either pass it on through
    // addChild or release it.
    while (CmILink* link = children_.removeFirst()) {
        auto* child = static_cast<MTransferTrack*>(link);
        if (child->isFolder()) {
            MTransferFolder* childLinear = nullptr;
            MTransferFolder* childMusical = nullptr;
            static_cast<MTransferFolder*>(child)->split(childLinear, childMusical);
            if (childLinear)
                halfFor(linear, *childLinear)->addChild(childLinear);
            if (childMusical)
                halfFor(musical, *childMusical)->addChild(childMusical);
            // The subfolder's children now live in its halves, so the emptied original is not
            // needed any more.
            child->release();
        } else if (child->isLinear()) {
            halfFor(linear, *child)->addChild(child);
        } else {
            halfFor(musical, *child)->addChild(child);
        }
    }
}

// ---- MTransferAutoTrack ----

MTransferAutoTrack::MTransferAutoTrack(MTransferTrack* content, int32_t parameter, const ConstString& parameterName)
    : content_(content), parameter_(parameter), parameterName_(parameterName)
{
    // Content may be null, which is why merge, prepareForPaste and shift test getContent() before
    // using it.
    if (content_)
        content_->addRef();
}

MTransferAutoTrack::MTransferAutoTrack(const MTransferAutoTrack& other)
    : CmILink(other), start_(other.start_), length_(other.length_), flags_(other.flags_), content_(other.content_),
      parameter_(other.parameter_), parameterName_(other.parameterName_)
{
    // Both objects now hold the one content, so a shift or merge made through either is seen by
    // both.
    if (content_)
        content_->addRef();
}

MTransferAutoTrack::~MTransferAutoTrack()
{
    if (content_)
        content_->release();
}

} // namespace vorn
