// MEvent: copying, flags, attributes, splitting, tree search and attribute persistence.
#include "engine/mevent.h"

#include "audio/edit/meventfilter.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/ipersistent.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "engine/iprojectedit.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mdomaincommands.h"
#include "engine/meditmethods.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/msizecommands.h"
#include "engine/meventcontroller.h"
#include "engine/mstoreoptions.h"
#include "gui/controls/utexteditorview.h"
#include "storage/cmobjectarchive.h"
#include "storage/fcomponentregistry.h"
#include "transport/ttime.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <strings.h>
#include <utility>

namespace vorn {

// Gives project tree events their base behaviour: copying, cutting, time domain changes, search,
// id-keyed attributes and storage. What an event contains lives in a list node, so names, children
// and the domain are asked of that node, and an event without one gets plain defaults. A domain
// change runs down the tree, switchDomain and switchNodeDomain calling each other, and collects
// commands in the caller's macro, reading every old value before a command is performed. Storage
// has a binary form, whose fields must be read in the order they were written, and a keyed form,
// where a missing offset or flags entry means 0.
MetaClass MEvent::metaClass("MEvent", nullptr, nullptr, &CmIDLink::metaClass, 1);

tresult MEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IProjectObject2>(&face_, iid, obj) || answerInterface<IProjectObject>(&face_, iid, obj))
        return kResultOk;
    return CmIDLink::queryInterface(iid, obj);
}

// The attribute list is copied whole and then thinned out, so values marked kAttrNotCopied, such
// as the cached event controller, do not reach the copy. Flags in kNotCopiedFlags are masked off
// in the same way.
MEvent::MEvent(const MEvent& other)
    : CmIDLink(other), attributes_(other.attributes_), flags_(other.flags_ & ~kNotCopiedFlags)
{
    // Counted down because a removal shifts the entries behind it: the indexes still to be visited
    // stay valid, where counting up would skip the entry after each removed one.
    for (int32_t i = attributes_.count() - 1; i >= 0; --i) {
        auto* value = static_cast<FIntIDAttribute*>(attributes_.at(i));
        if (value->getFlags() & kAttrNotCopied)
            attributes_.removeByID(value->getID());
    }
}

MEvent::~MEvent() = default;

// Orders by start alone: starts 1.0 and 2.0 give -1. Equal starts give 0, and so does an object
// that is null or no event, so 0 does not mean that two events are the same.
int32_t MEvent::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("MEvent", true))
        return 0;
    double a = getStart();
    double b = static_cast<const MEvent*>(other)->getStart();
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool MEvent::isKind(const char* kind) const
{
    if (!kind)
        return false;
    if (strcasecmp(kind, "track") == 0)
        return isTrack();
    if (strcasecmp(kind, "part") == 0)
        return isPart();
    return false;
}

// Answers null when the mode cannot be served, so callers must check. The clone comes with one
// reference for the caller. An event without a list node gets a plain clone in all three modes.
MEvent* MEvent::copy(int32_t mode) const
{
    switch (mode) {
    case kCopyDeep:
        return static_cast<MEvent*>(clone());
    case kCopyWithoutContent:
        return getListNode() ? nullptr : static_cast<MEvent*>(clone());
    case kCopySharingContent: {
        // Sharing is built on the copy without content: the same node is then set on the result,
        // so both events own one content and an edit inside it shows in both.
        MEvent* result = copy(kCopyWithoutContent);
        if (result && getListNode())
            result->setListNode(getListNode());
        return result;
    }
    default:
        return nullptr;
    }
}

namespace {

// The start raised past the previous one by steps of 1e-7, each a tenth of the last; a shortfall
// those steps do not close (or a value too large for them to change) takes the next value after
// the previous start.
double laterThan(double start, double previous)
{
    double step = 1e-7;
    // With start and previous both 5, one step gives 5.0000001 and the loop ends. With previous at
    // 5.0000001 the first step only draws level and the second gives 5.00000011. All eight steps
    // together add about 1.11e-7.
    for (int32_t i = 0; i < 8 && start <= previous; ++i, step /= 10.0)
        start += step;
    // Near 1e10 neighbouring doubles lie about 1.9e-6 apart, so adding 1e-7 changes nothing;
    // nextafter still gives a strictly larger value there.
    return start > previous ? start : std::nextafter(previous, std::numeric_limits<double>::infinity());
}

} // namespace

// True also when there is nothing to convert. False can come after commands were already added, so
// the macro then holds a partial conversion. ctx may be the context around the event or the
// event's own; both are handled below.
bool MEvent::switchDomain(const MContext& ctx, MMacroCommand* macro, const TTimeDomain& domain,
                          const MEditMethods* converter)
{
    MListNode* node = getListNode();
    if (!macro)
        return false;
    if (!node || MContext::sameDomain(node->getDomain(), domain))
        return true;
    // When ctx already has this event as its container, it measures the children but not the event
    // itself. The event's own length, offset and tail then need a context made from its parent
    // node; without one they are left as they are.
    const bool inside = ctx.getContainer() == this;
    const MContext own = inside ? ctx : MContext(ctx, this);
    if (!inside) {
        switchOwnMeasures(ctx, macro, domain);
    } else if (IPtr<MContext> outer = IPtr<MContext>::adopt(MContext::createForListNode(getParentNode()))) {
        switchOwnMeasures(*outer, macro, domain);
    }
    if (!switchNodeDomain(node, own, macro, domain, converter))
        return false;
    // The first extra node (a track's automation) keeps its events' absolute places the same
    // way, counted from the same origin in its own domain.
    MDataNode* extra = getExtraNode(0);
    if (!extra || !extra->isTypeOf("MListNode", true) || MContext::sameDomain(extra->getDomain(), domain))
        return true;
    auto* extraList = static_cast<MListNode*>(extra);
    // The copy keeps the container and so the origin, but reads positions in the extra node's
    // present domain, which may differ from that of the main content.
    MContext extraCtx(own);
    extraCtx.setListNode(extraList);
    extraCtx.setDomain(extraList->getDomain());
    return switchNodeDomain(extraList, extraCtx, macro, domain, converter);
}

// Adds at most one size command, and none when length, offset and tail are all 0, as zero extents
// are the same in any domain. The start is not touched here: it counts in the parent's domain and
// is converted by switchNodeDomain of the parent.
void MEvent::switchOwnMeasures(const MContext& outer, MMacroCommand* macro, const TTimeDomain& domain)
{
    // The event's own length, offset and tail count in its content's domain: they are given
    // anew in the domain the content takes, at the same absolute extent. The change is
    // announced to the list that holds the event, which is not the measuring context's when
    // the event is converted on its way into another list.
    MDataNode* parent = getParentNode();
    MListNode* holder = parent && parent->isTypeOf("MListNode", true) ? static_cast<MListNode*>(parent)
                                                                      : outer.getListNode();
    const double length = outer.getAbsoluteLength(this);
    const double offset = outer.getAbsoluteOffset(this);
    const double tail = outer.getAbsoluteTail(this);
    if (!holder || (length == 0.0 && offset == 0.0 && tail == 0.0))
        return;
    auto* command = new MSizeCommand(this, holder);
    // Worked out even for length 0, since the tail below is measured from this end.
    const double newLength = outer.absoluteLengthToLocal(this, length, domain);
    if (length != 0.0)
        command->changeLength(newLength);
    // The offset is turned into an extent by negating it, converted, and negated back, the
    // counterpart of the start minus (start - offset) form in switchNodeDomain.
    if (offset != 0.0)
        command->changeOffset(-outer.absoluteLengthToLocal(this, -offset, domain));
    // The tail is the difference of two converted extents, so it is measured where it lies and not
    // at the event's start. If 4 s of length convert to 8 and 5 s of length and tail to 10, the
    // new tail is 2.
    if (tail != 0.0)
        command->changeTail(outer.absoluteLengthToLocal(this, length + tail, domain) - newLength);
    macro->addCommand(command);
}

// Converts one list: a start command for each child, the other measures for leaves, then the
// nested containers, and last the node's own domain. A converter may take the whole node over,
// which counts as success. When shared content refuses the change, the commands added up to that
// child stay in the macro.
bool MEvent::switchNodeDomain(MListNode* node, const MContext& own, MMacroCommand* macro, const TTimeDomain& domain,
                              const MEditMethods* converter)
{
    if (converter && converter->takesDomainChangeOver(node, macro, domain))
        return true;
    if (converter)
        converter->willChangeDomain(node);
    // Two contexts work side by side: own reads the old values, target writes the new ones. This
    // holds because the commands are only collected, so the node still counts in its old domain
    // throughout the walk.
    MContext target(own);
    target.setDomain(domain);
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    if (!accessor)
        return false;
    // Every child keeps its absolute place: its values are worked out anew in the domain. A
    // node that keeps distinct positions gets equal starts nudged apart, in list order.
    const bool distinct = (node->getNodeFlags() & MDataNode::kDistinctPositions) != 0;
    bool first = true;
    double previous = 0.0;
    std::vector<MEvent*> containers;
    bool shareable = true;
    while (MEvent* child = accessor->next()) {
        const double absolute = own.getAbsoluteStart(child);
        const double start = target.absoluteToLocal(absolute);
        // The first child is never nudged. Each later one is compared with the placed value before
        // it, not the computed one, so a run of three children at 5 becomes 5, 5.0000001 and
        // 5.00000011.
        const double placed = distinct && !first ? laterThan(start, previous) : start;
        previous = placed;
        first = false;
        // The macro holds the command from here on.
        auto* command = new MSizeCommand(child, node);
        command->changeStart(placed);
        macro->addCommand(command);
        if (MListNode* content = child->getListNode()) {
            // Content shared with events of other nodes would change domain under them too.
            if (child->isPart() && content->getInstanceCount() > 1)
                for (int32_t i = 0; i < content->countOwners(); ++i)
                    if (content->getOwner(i)->getParentNode() != node)
                        shareable = false;
            if (!shareable)
                break;
            // The child's length, offset and tail count in its own content's domain: they
            // follow when that content is converted.
            if (child->isPart() || child->isTrack() || child->convertsWithParent())
                containers.push_back(child);
            continue;
        }
        if (child->isPointEvent())
            continue;
        const double length = own.getAbsoluteLength(child);
        const double offset = own.getAbsoluteOffset(child);
        const double tail = own.getAbsoluteTail(child);
        // Both ends are converted, so a tempo change inside the event is taken into account. The
        // length is taken from the computed start, not the nudged one, so moving equal starts
        // apart does not shorten an event.
        const double end = target.absoluteToLocal(absolute + length);
        if (length != 0.0)
            command->changeLength(end - start);
        // The offset is measured back from the start. At 2 units a second, a start at 10 s with an
        // offset of 2 s gives 20 - 16 = 4 units.
        if (offset != 0.0)
            command->changeOffset(start - target.absoluteToLocal(absolute - offset));
        if (tail != 0.0)
            command->changeTail(target.absoluteToLocal(absolute + length + tail) - end);
    }
    accessor->release();
    if (!shareable)
        return false;
    // The own context has this event as container, so each child takes the outside branch of
    // switchDomain and has its own measures converted before its content.
    for (MEvent* child : containers)
        if (!child->switchDomain(own, macro, domain, converter))
            return false;
    // Added last, so a refusal in a nested container leaves this command out and the node is not
    // marked with a domain its children did not reach.
    macro->addCommand(new MNodeDomainCommand(node, domain));
    return true;
}

MEditMethods& MEvent::getEditMethods() const
{
    return MEditMethods::plainEvents();
}

// An event is closed to edits while it records, and also while the root's record macro holds the
// insert command that put it there. The root is asked through the content node, so an event
// without content counts as editable once it is not recording.
bool MEvent::isEditable() const
{
    if (isRecording())
        return false;
    MListNode* node = getListNode();
    MRoot* root = node ? node->getRoot() : nullptr;
    if (!root)
        return true;
    MWasRecordedFilter inserted(this);
    return !root->recordMacroMatches(&inserted);
}

bool MWasRecordedFilter::test(CmObject* object)
{
    if (!object || !object->isTypeOf("MInsertCommand", true))
        return false;
    return static_cast<MInsertCommand*>(object)->getEvent() == event_;
}

// The name belongs to the content node, so renaming one event renames every event that shares the
// node. Without a node the call does nothing and getName answers an empty string.
void MEvent::setName(const ConstString& name)
{
    if (MListNode* node = getListNode())
        node->setName(name);
}

FString MEvent::getName() const
{
    MListNode* node = getListNode();
    return node ? node->getName() : FString();
}

// The content's root comes first, so an event that has content but sits in no list yet can still
// answer one. Only an event without content asks the node holding it.
MRoot* MEvent::getRoot() const
{
    if (MListNode* node = getListNode())
        return node->getRoot();
    return parentNode_ ? parentNode_->getRoot() : nullptr;
}

// Tells whether the node is this event's content or lies anywhere below it. The walk goes upwards,
// from the node to its owners and on to the nodes those sit in, until it meets the event's own
// content or runs out. A null node gives false.
bool MEvent::holdsNode(const MDataNode* node) const
{
    const MDataNode* own = getListNode();
    if (!own)
        return false;
    std::vector<const MDataNode*> visited;
    std::vector<const MDataNode*> pending{node};
    while (!pending.empty()) {
        const MDataNode* next = pending.back();
        pending.pop_back();
        // A shared node has several owners, so the same parent can be reached by more than one
        // way. The visited list keeps each node to one turn and ends the walk even if the owners
        // form a ring.
        if (!next || std::find(visited.begin(), visited.end(), next) != visited.end())
            continue;
        if (next == own)
            return true;
        visited.push_back(next);
        for (int32_t i = 0; i < next->countOwners(); ++i)
            if (const MEvent* owner = next->getOwner(i))
                pending.push_back(owner->getParentNode());
    }
    return false;
}

void MEvent::setRoot(MRoot* root)
{
    if (MListNode* node = getListNode())
        node->setRoot(root);
    for (int32_t i = 0; i < countExtraNodes(); ++i)
        if (MDataNode* extra = getExtraNode(i))
            extra->setRoot(root);
}

MAccessor* MEvent::newAccessor(int32_t kind) const
{
    MListNode* node = getListNode();
    return node ? node->newAccessor(kind) : nullptr;
}

int32_t MEvent::countChildren() const
{
    MListNode* node = getListNode();
    return node ? node->countEvents() : 0;
}

// Asks the node that holds the event, not the event's content: an event appears once for each
// instance of its surroundings. One that sits in no node answers 0.
int32_t MEvent::getInstanceCount() const
{
    return parentNode_ ? parentNode_->getInstanceCount() : 0;
}

bool MEvent::activate()
{
    if (MListNode* node = getListNode())
        node->activate();
    return true;
}

bool MEvent::deactivate()
{
    if (MListNode* node = getListNode())
        node->deactivate();
    return true;
}

void MEvent::invalidateNodes()
{
    if (MListNode* node = getListNode())
        node->invalidateContent();
}

MEvent* MEvent::previousOfSameClass() const
{
    for (CmIDLink* link = getPrevious(); link; link = link->getPrevious())
        if (link->isA(className()))
            return static_cast<MEvent*>(link);
    return nullptr;
}

MEvent* MEvent::nextOfSameClass() const
{
    for (CmIDLink* link = getNext(); link; link = link->getNext())
        if (link->isA(className()))
            return static_cast<MEvent*>(link);
    return nullptr;
}

double MEvent::getTimeRange(const MContext&, double& low, double& high) const
{
    low = 0.0;
    high = kMaxProjectSeconds;
    return high;
}

bool MEvent::getSizeLimits(const MContext& ctx, int32_t, double& startLow, double& startHigh, double& endLow,
                           double& endHigh) const
{
    startLow = 0.0;
    startHigh = ctx.getAbsoluteEnd(this) - 0.0001;
    endLow = ctx.getAbsoluteStart(this) + 0.0001;
    endHigh = 8640000.0;
    return true;
}

bool MEvent::getOffsetLimits(const MContext&, double& low, double& high) const
{
    low = std::numeric_limits<double>::lowest();
    high = std::numeric_limits<double>::max();
    return true;
}

// Cuts at an absolute position into two new events, each with one reference for the caller, and
// leaves this event unchanged. A position on or outside a border gives false and two nulls, so no
// piece is ever empty.
bool MEvent::split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const
{
    left = right = nullptr;
    // When the event and its context both count in the same bars domain, the cut is made on the
    // stored values, so its length and offset need no trip through seconds.
    if (ctx.getDomain().getKind() == kTimeBars && MContext::sameDomain(ctx.getDomainFor(this), ctx.getDomain()))
        return cutAt(ctx.absoluteToLocalPosition(position), left, right);
    double start = ctx.getAbsoluteStart(this);
    double end = ctx.getAbsoluteEnd(this);
    if (position <= start || position >= end)
        return false;
    double d = position - start;
    if (!copiesForCut(left, right))
        return false;
    // For an event at 2 .. 6 cut at 3, d is 1: the left copy is shortened to 1 s and the right one
    // has its start moved 1 s later.
    ctx.setEventLengthFromAbsolute(left, d);
    ctx.moveEventStartBy(right, d);
    left->setRoot(getRoot());
    right->setRoot(getRoot());
    return true;
}

// Position and measures all count in the event's local units. The range check comes before the
// copies are made, so a refused cut has nothing to release.
bool MEvent::cutAt(double position, MEvent*& left, MEvent*& right) const
{
    left = right = nullptr;
    const double d = position - getStart();
    if (d <= 0.0 || d >= getLength() || !copiesForCut(left, right))
        return false;
    left->setLength(d);
    right->setStart(position);
    right->setLength(getLength() - d);
    // The right piece begins d further into the content, so what plays at the cut stays in place.
    // Start 4, length 8 and offset 1 cut at 7 give a left piece of length 3 and a right piece at 7
    // with length 5 and offset 4.
    right->setOffset(getOffset() + d);
    left->setRoot(getRoot());
    right->setRoot(getRoot());
    return true;
}

// Hands out both copies or neither: if one fails the other is released, and left and right keep
// the nulls their callers set.
bool MEvent::copiesForCut(MEvent*& left, MEvent*& right) const
{
    MEvent* a = copy(kCopyDeep);
    MEvent* b = copy(kCopyDeep);
    if (!a || !b) {
        if (a)
            a->release();
        if (b)
            b->release();
        return false;
    }
    b->setAuxPosition(0.0);
    left = a;
    right = b;
    return true;
}

namespace {

// The events of a container's content in list order, without references.
void childrenOf(const MEvent* event, std::vector<MEvent*>& out)
{
    MAccessor* accessor = event->newAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* child = accessor->next())
        out.push_back(child);
    accessor->release();
}

// Records an accepted event: appended to found, or, when only the first is asked for (no
// found), kept as first; answers whether the search stops here.
bool take(MEvent* event, const MEventFilter& filter, std::vector<MEvent*>* found, MEvent*& first)
{
    if (!filter.accept(event))
        return false;
    if (!found) {
        first = event;
        return true;
    }
    found->push_back(event);
    return false;
}

// Each child is followed by everything below it before its next sibling: A holding a1 and a2, then
// B, is visited A, a1, a2, B. The starting event is not tested here, the callers do that. True
// travels up through the recursion and ends the whole search.
bool searchDepthFirst(const MEvent* event, const MEventFilter& filter, std::vector<MEvent*>* found,
                      MEvent*& first)
{
    std::vector<MEvent*> children;
    childrenOf(event, children);
    for (MEvent* child : children) {
        if (take(child, filter, found, first) || searchDepthFirst(child, filter, found, first))
            return true;
    }
    return false;
}

// The queue takes each level in turn: A holding a1 and a2, then B, is visited A, B, a1, a2. Leaves
// are queued as well and simply yield no children.
bool searchLevelFirst(const MEvent* event, const MEventFilter& filter, std::vector<MEvent*>* found,
                      MEvent*& first)
{
    std::deque<const MEvent*> containers{event};
    while (!containers.empty()) {
        std::vector<MEvent*> children;
        childrenOf(containers.front(), children);
        containers.pop_front();
        for (MEvent* child : children) {
            if (take(child, filter, found, first))
                return true;
            containers.push_back(child);
        }
    }
    return false;
}

} // namespace

// Appends to found and keeps what was in it, so the answer compares sizes and tells whether this
// call added something. The event itself is tested first in either order.
bool MEvent::findEvents(const MEventFilter& filter, std::vector<MEvent*>& found, bool depthFirst) const
{
    size_t before = found.size();
    auto* self = const_cast<MEvent*>(this);
    if (filter.accept(self))
        found.push_back(self);
    MEvent* unused = nullptr;
    if (depthFirst)
        searchDepthFirst(this, filter, &found, unused);
    else
        searchLevelFirst(this, filter, &found, unused);
    return found.size() > before;
}

// Passing no result list makes take stop at the first match. The event comes back without an added
// reference.
MEvent* MEvent::findFirstEvent(const MEventFilter& filter, bool depthFirst) const
{
    auto* self = const_cast<MEvent*>(this);
    if (filter.accept(self))
        return self;
    MEvent* first = nullptr;
    if (depthFirst)
        searchDepthFirst(this, filter, nullptr, first);
    else
        searchLevelFirst(this, filter, nullptr, first);
    return first;
}

namespace {

// The attribute list's creation flags for the event's value flags.
int32_t attributeCreationFlags(int32_t flags)
{
    return ((flags & MEvent::kAttrNotSaved) ? FAttributeValue::kCreateTransient : 0) |
           ((flags & MEvent::kAttrNotCopied) ? FAttributeValue::kCreateNotCopied : 0);
}

} // namespace

bool MEvent::setIntAttribute(uint32_t id, int64_t value, int32_t flags)
{
    const int32_t creation = attributeCreationFlags(flags);
    // A value of that id keeps its old flags when only its payload changes: replace it whole.
    attributes_.removeByID(id);
    return attributes_.setIntByID(id, value, creation);
}

// A value of another kind is not converted: asking for an integer where a float is stored gives
// false and leaves value as it was. getFloatAttribute does the same the other way round.
bool MEvent::getIntAttribute(uint32_t id, int64_t& value) const
{
    FIntIDAttribute* attribute = attributes_.findByID(id);
    if (!attribute || attribute->getKind() != FAttributeValue::kInteger)
        return false;
    value = attribute->getInt();
    return true;
}

bool MEvent::setFloatAttribute(uint32_t id, double value, int32_t flags)
{
    const int32_t creation = attributeCreationFlags(flags);
    attributes_.removeByID(id);
    return attributes_.setFloatByID(id, value, creation);
}

bool MEvent::getFloatAttribute(uint32_t id, double& value) const
{
    FIntIDAttribute* attribute = attributes_.findByID(id);
    if (!attribute || attribute->getKind() != FAttributeValue::kFloat)
        return false;
    value = attribute->getFloat();
    return true;
}

bool MEvent::hasAttribute(uint32_t id) const
{
    return attributes_.findByID(id) != nullptr;
}

bool MEvent::removeAttribute(uint32_t id)
{
    return attributes_.removeByID(id);
}

// Index and value exclude each other: each setter removes the other's attribute, so a reader never
// finds an old value beside a new index.
void MEvent::setColorIndex(int32_t index)
{
    removeAttribute(kIdColorValue);
    setIntAttribute(kIdColorIndex, index);
}

// The caller gives up its reference to the child even on failure, as the release without a content
// node shows, and must not release it again.
bool MEvent::insertWithUndo(MEvent* child, const char16_t* title)
{
    if (!child)
        return false;
    MListNode* node = getListNode();
    if (!node) {
        child->release();
        return false;
    }
    IPtr<MInsertCommand> insert = IPtr<MInsertCommand>::adopt(new MInsertCommand(child, node));
    return insert->executeAsAction(title, getRoot());
}

bool MEvent::getColorIndex(int32_t& index) const
{
    int64_t value = 0;
    if (!getIntAttribute(kIdColorIndex, value))
        return false;
    index = int32_t(value);
    return true;
}

bool MEvent::getColorValue(int32_t& value) const
{
    int64_t stored = 0;
    if (!getIntAttribute(kIdColorValue, stored))
        return false;
    value = int32_t(stored);
    return true;
}

void MEvent::setColorValue(int32_t value)
{
    removeAttribute(kIdColorIndex);
    setIntAttribute(kIdColorValue, value);
}

// A null object removes the attribute and counts as success. The mode settles ownership: with
// kAddReference the caller keeps its own reference, with kTakeOver it hands it to the list.
bool MEvent::setObjectAttribute(uint32_t id, CmObject* object, int32_t mode, int32_t flags)
{
    const int32_t creation = attributeCreationFlags(flags);
    attributes_.removeByID(id);
    if (!object)
        return true;
    return attributes_.setObjectByID(id, object, mode, creation);
}

CmObject* MEvent::getObjectAttribute(uint32_t id) const
{
    FIntIDAttribute* attribute = attributes_.findByID(id);
    return attribute ? attribute->getObject() : nullptr;
}

MEventController* MEvent::findEventController() const
{
    CmObject* object = getObjectAttribute(kIdController);
    return object && object->isTypeOf("MEventController", true) ? static_cast<MEventController*>(object) : nullptr;
}

// The caller gets one reference in both cases: a cached controller is given an extra one, a new
// one passes on the reference it was made with. The context is set only on a new controller; a
// cached one keeps what it has.
MEventController* MEvent::getEventController(const MContext* context)
{
    if (MEventController* cached = findEventController()) {
        cached->addRef();
        return cached;
    }
    CmObject* made = FComponentRegistry::instance().createViewComponent(this, nullptr, "EventController", 0);
    if (!made)
        return nullptr;
    if (!made->isTypeOf("MEventController", true)) {
        made->release();
        return nullptr;
    }
    auto* controller = static_cast<MEventController*>(made);
    if (context)
        controller->setContext(*context);
    // The attribute takes a reference of its own beside the caller's. It is neither saved nor
    // copied, so each copy of the event makes its own controller when first asked.
    setObjectAttribute(kIdController, controller, FAttributeList::kAddReference, kAttrNotSaved | kAttrNotCopied);
    return controller;
}

// The result is borrowed, not counted for the caller: the event owns the notepad through
// kTakeOver. No flags are given, so unlike the controller it is saved and copied with the event.
UTextEditorBuffer* MEvent::getNotepad(bool create)
{
    CmObject* held = getObjectAttribute(kIdNotepad);
    if (held && held->isTypeOf("UTextEditorBuffer", true))
        return static_cast<UTextEditorBuffer*>(held);
    if (!create)
        return nullptr;
    auto* notepad = new UTextEditorBuffer(true);
    setObjectAttribute(kIdNotepad, notepad, FAttributeList::kTakeOver);
    return notepad;
}

namespace {

// Answers true only when text was really cut off. If 80 of 100 characters can be kept, a cursor at
// 90 moves to 80 and one at 10 stays; an open view is then brought up to date.
bool holdToStoredForm(UTextEditorBuffer& notepad)
{
    const int32_t kept = archivableLength(notepad.getData(), notepad.textLength(), notepad.isWide());
    if (kept >= notepad.textLength() || !notepad.assignText(notepad.getData(), kept, notepad.isWide()))
        return false;
    notepad.setCursor(std::min(notepad.getCursor(), kept));
    notepad.pushToView();
    return true;
}

} // namespace

bool MEvent::holdNotepadText()
{
    UTextEditorBuffer* notepad = getNotepad(false);
    return notepad && holdToStoredForm(*notepad);
}

void MEvent::removeEventController()
{
    attributes_.removeByID(kIdController);
}

const TTimeDomain& MEvent::getDomain() const
{
    if (MListNode* node = getListNode())
        return node->getDomain();
    return TTimeDomain::secondsDomain();
}

// Sets the domain on the content and extra nodes directly, without a macro; switchDomain is the
// way that collects commands to keep the events at their absolute places.
void MEvent::setDomain(const TTimeDomain& domain)
{
    if (MListNode* node = getListNode())
        node->setDomain(domain);
    for (int32_t i = 0; i < countExtraNodes(); ++i)
        if (MDataNode* extra = getExtraNode(i))
            extra->setDomain(domain);
}

namespace {

// Whether the attribute goes into the binary form of the current storing pass.
bool writesAttribute(const FIntIDAttribute& attribute)
{
    const uint16_t flags = attribute.getFlags();
    if (flags & (FAttributeValue::kTransient | FAttributeValue::kPointer))
        return false;
    // A component that cannot save itself would fail the whole record, and with it the project
    // around the event: it is left out, as in the attribute form.
    if (attribute.getKind() == FAttributeValue::kInterface &&
        !vorn::queryInterface<IPersistent>(attribute.getInterface()))
        return false;
    // An attribute marked as not copied is left out only during an in-memory copy. A normal save
    // still writes it, unless it is transient too.
    return !(flags & FAttributeValue::kNotCopied) || !MStoreOptions::test(MStoreOptions::kInMemoryCopy);
}

// Puts the payload of an attribute read from an archive into the list under its id.
void adoptAttribute(FAttributeList& list, FIntIDAttribute& attribute)
{
    const uint16_t flags = attribute.getFlags();
    const int32_t creation = ((flags & FAttributeValue::kTransient) ? FAttributeValue::kCreateTransient : 0) |
                             ((flags & FAttributeValue::kNotCopied) ? FAttributeValue::kCreateNotCopied : 0);
    const uint32_t id = attribute.getID();
    switch (attribute.getKind()) {
    case FAttributeValue::kInteger:
        list.setIntByID(id, attribute.getInt(), creation);
        break;
    case FAttributeValue::kFloat:
        list.setFloatByID(id, attribute.getFloat(), creation);
        break;
    case FAttributeValue::kString:
        if (const char16_t* text = attribute.getString16())
            list.setString16ByID(id, text, true, creation);
        break;
    case FAttributeValue::kObject:
        // The object is moved out of the record with its reference, because readAttributeList
        // releases the record right after this call.
        if (CmObject* object = attribute.takeObject())
            list.setObjectByID(id, object, FAttributeList::kTakeOver, creation);
        break;
    case FAttributeValue::kInterface:
        // A component kept for an outside caller, made anew from what it saved.
        if (FUnknown* object = attribute.getInterface())
            list.setInterfaceByID(id, object, creation);
        break;
    default:
        break;
    }
}

} // namespace

bool MEvent::writeBinary(CmStreamContext& archive) const
{
    // readBinary refuses a position that is not finite: a record holding one would make the
    // file unreadable, so the write fails instead and the save keeps the file there was.
    if (!hasFinitePosition(*this) || !std::isfinite(getOffset()))
        return false;
    FStreamer& s = archive.getStreamer();
    // The flags go out as 16 bits, so saved flags above bit 15 would be lost in this form, while
    // store keeps 32. readBinary expects exactly this order: flags, start, length, offset, content
    // node, attributes.
    if (!s.writeInt16u(uint16_t(flags_ & getSavedFlagsMask())) || !s.writeDouble(getStart()) ||
        !s.writeDouble(getLength()) || !s.writeDouble(getOffset()))
        return false;
    if (!archive.writeObject(getListNode()))
        return false;
    return writeAttributeList(archive);
}

bool MEvent::writeAttributeList(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    // A notepad shown in an editor is stored with the text the user sees there, taken now. Any
    // notepad is held to its stored form, also one read at any length from an older project, so
    // that an editor shows what is kept and the save succeeds.
    CmObject* held = getObjectAttribute(kIdNotepad);
    if (held && held->isTypeOf("UTextEditorBuffer", true)) {
        auto* notepad = static_cast<UTextEditorBuffer*>(held);
        notepad->pullFromView();
        holdToStoredForm(*notepad);
    }
    int32_t count = 0;
    // The count is written ahead of the records, so both loops must pick the same attributes. They
    // share writesAttribute for that reason; a differing test would put the reader out of step
    // with the stream.
    for (int32_t i = 0; i < attributes_.count(); ++i)
        count += writesAttribute(*static_cast<FIntIDAttribute*>(attributes_.at(i))) ? 1 : 0;
    if (!s.writeInt32(count))
        return false;
    for (int32_t i = 0; i < attributes_.count(); ++i) {
        auto* attribute = static_cast<FIntIDAttribute*>(attributes_.at(i));
        if (writesAttribute(*attribute) && !archive.writeObject(attribute))
            return false;
    }
    return archive.getResult() == 0;
}

bool MEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    uint16_t flags = 0;
    double start = 0.0;
    double length = 0.0;
    double offset = 0.0;
    if (!s.readInt16u(flags) || !s.readDouble(start) || !s.readDouble(length) || !s.readDouble(offset))
        return false;
    // A position that is not finite would sort before every event and end each walk there.
    if (!std::isfinite(start) || !std::isfinite(length) || !std::isfinite(offset)) {
        archive.setError(CmObjectArchive::kBadObject, className());
        return false;
    }
    // Only the saved bits: a damaged stream cannot mark an event selected or recording.
    flags_ |= flags & getSavedFlagsMask();
    setStart(start);
    setLength(length);
    setOffset(offset);
    CmObject* node = archive.readHeldObject("MDataNode");
    // Null alone is no failure, it also stands for an event stored without content. Only the
    // archive's result tells the two apart.
    if (!node && archive.getResult() != 0)
        return false;
    if (node && !node->isTypeOf("MListNode", true)) {
        node->release();
        archive.setError(CmObjectArchive::kBadObject, className());
        return false;
    }
    auto* listNode = static_cast<MListNode*>(node);
    // The reference from the archive is released whether or not the event accepts the node, so a
    // refusal does not leak it.
    const bool held = setListNode(listNode);
    if (listNode)
        listNode->release();
    if (!held)
        return false;
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    // Records of class version 0 or lower end here, with no attribute list. Reading on would
    // consume bytes that belong to the next object.
    if (objectArchive && objectArchive->getClassVersion("MEvent") <= 0)
        return archive.getResult() == 0;
    return readAttributeList(archive);
}

bool MEvent::readAttributeList(CmStreamContext& archive)
{
    // Read aside first: a damaged list leaves the event's attributes as they were.
    FAttributeList read;
    if (!readObjectRecords(archive, "FIntIDAttribute", [&read](CmObject* object) {
            adoptAttribute(read, *static_cast<FIntIDAttribute*>(object));
            object->release();
        }))
        return false;
    // The new list replaces the old one entirely; nothing is merged. The old values move into the
    // local list and go when it is destroyed.
    std::swap(*attributes_.holder(), *read.holder());
    return true;
}

bool MEvent::store(FAttributes& attributes) const
{
    uint32_t saved = flags_ & getSavedFlagsMask();
    if (saved != 0)
        attributes.setInt("Flags", saved);
    attributes.setFloat("Start", getStart());
    attributes.setFloat("Length", getLength());
    // Zero offsets and empty flags are left out to keep the entry short; restore starts both from
    // 0 and so reads the same values back.
    if (getOffset() != 0.0)
        attributes.setFloat("Offset", getOffset());
    storeNode(attributes);
    storeAttributeList(attributes);
    return true;
}

bool MEvent::storeNode(FAttributes& attributes) const
{
    if (MListNode* node = getListNode())
        attributes.setObject("Node", node, false);
    return true;
}

bool MEvent::restoreNode(const FAttributes& attributes)
{
    // The stored content node replaces the event's own; none stored leaves it without one. A
    // node that is no list node or cannot be made refuses the event.
    IPtr<CmObject> node = IPtr<CmObject>::adopt(attributes.getObject("Node", "MDataNode"));
    if ((node && !node->isTypeOf("MListNode")) || (!node && attributes.hasAttribute("Node")))
        return false;
    setListNode(static_cast<MListNode*>(node.get()));
    return true;
}

void MEvent::storeAttributeList(FAttributes& attributes) const
{
    // The section refers to the list's values; they live as long as the event.
    attributes.storeIntKeyedList(const_cast<FAttributeList&>(attributes_), nullptr);
}

void MEvent::restoreAttributeList(const FAttributes& attributes)
{
    attributes.restoreIntKeyedList(attributes_, nullptr, false);
}

// A missing start or length leaves the event's value alone, while a missing offset sets it to 0,
// in line with store. When the content node is refused, flags and positions have already been
// taken over, so a false answer can leave the event changed.
bool MEvent::restore(const FAttributes& attributes)
{
    double start = 0.0;
    double length = 0.0;
    double offset = 0.0;
    const bool hasStart = attributes.getDouble("Start", start);
    const bool hasLength = attributes.getDouble("Length", length);
    attributes.getDouble("Offset", offset);
    // A position that is not finite refuses the event before anything of it is taken.
    if (!std::isfinite(start) || !std::isfinite(length) || !std::isfinite(offset))
        return false;
    int64_t flags = 0;
    if (attributes.getInt64("Flags", flags))
        flags_ |= uint32_t(flags) & getSavedFlagsMask();
    if (hasStart)
        setStart(start);
    if (hasLength)
        setLength(length);
    setOffset(offset);
    if (!restoreNode(attributes))
        return false;
    restoreAttributeList(attributes);
    return true;
}

// A missing attribute answers kRefused and one of a kind not listed kEditNotImplemented; value is
// untouched in both cases. Strings are handed out in the width they are stored in.
tresult MEvent::getAttribute(const char* key, FVariant& value)
{
    FAttributeValue* attribute = attributes_.findByID(MProjectObject::attributeIdOf(key));
    if (!attribute)
        return MProjectObject::kRefused;
    switch (attribute->getKind()) {
    case FAttributeValue::kInteger:
        value.setInt(attribute->getInt());
        break;
    case FAttributeValue::kFloat:
        value.setFloat(attribute->getFloat());
        break;
    case FAttributeValue::kString:
        if (attribute->isWideString())
            value.setString16(attribute->getString16());
        else
            value.setString8(attribute->getString8());
        break;
    case FAttributeValue::kObject:
        value.setObject(attribute->getObject());
        break;
    case FAttributeValue::kInterface:
        value.setObject(attribute->getInterface());
        break;
    default:
        return kEditNotImplemented;
    }
    return kResultOk;
}

tresult MEvent::hasAttribute(const char* key)
{
    return hasAttribute(MProjectObject::attributeIdOf(key)) ? kResultOk : MProjectObject::kRefused;
}

// Only passes the message down with a context for this event's content; nothing is done with it at
// this level.
void MEvent::broadcast(FMessage* message, const MContext& outer)
{
    // The children are taken first: a receiver may change the tree, and the read accessor
    // holds the project's lock.
    std::vector<MEvent*> children;
    childrenOf(this, children);
    // The first child stands for the rest: if it has no content of its own, the list is taken to
    // hold leaves and the message stops here, which spares a call for every single event in a long
    // list.
    if (children.empty() || !children.front()->getListNode())
        return;
    MContext own(outer, this);
    for (MEvent* child : children)
        child->broadcast(message, own);
}

} // namespace vorn
