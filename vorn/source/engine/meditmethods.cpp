// MEditMethods: the base behaviour of every edit operation, the range edits of a container's
// children, the editing preferences and the project action interpreters.
#include "engine/meditmethods.h"

#include "automation/mautomationnode.h"
#include "base/onetimeprocedure.h"
#include "engine/maccessor.h"
#include "engine/mattributecommands.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mgroupevent.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mpostcommands.h"
#include "engine/mrangeframe.h"
#include "engine/mreplacecommand.h"
#include "engine/mroot.h"
#include "engine/mshufflecommands.h"
#include "engine/msizecommands.h"
#include "engine/mtrackactions.h"
#include "engine/mtrackevent.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/mvgroupcommands.h"
#include "engine/mvirtualgroup.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn {

namespace {

// The attribute flags of a copy's source mark.
constexpr int32_t kCopySourceFlags = 3;

// These point to switches stored elsewhere and are not owned. Until one is installed it is null,
// reads as off, and writes to it are dropped.
uint8_t* deleteOverlapsPreference = nullptr;
uint8_t* automationFollowsPreference = nullptr;
uint8_t* partNameToTrackPreference = nullptr;

bool readPreference(const uint8_t* value)
{
    return value && *value != 0;
}

void writePreference(uint8_t* value, bool on)
{
    if (value)
        *value = on ? 1 : 0;
}

std::vector<std::unique_ptr<MProjectActionInterpreter>>& actionInterpreters()
{
    static std::vector<std::unique_ptr<MProjectActionInterpreter>> interpreters;
    return interpreters;
}

// The interpreters go at shut-down, while what they refer to still exists.
bool releaseActionInterpreters()
{
    actionInterpreters().clear();
    return true;
}

OneTimeProcedure gReleaseInterpreters(false, &releaseActionInterpreters, "MProjectActionInterpreter", 50);

// The context's own node wins over the container's. The result is null when the context has
// neither, so callers test it before using it directly.
MListNode* listNodeOf(const MContext& ctx)
{
    if (ctx.getListNode())
        return ctx.getListNode();
    return ctx.getContainer() ? ctx.getContainer()->getListNode() : nullptr;
}

// The children to visit, gathered before anything is cut, so that no read lock is held while
// pieces are made.
std::vector<MEvent*> childrenOf(const MContext& ctx, MAccessor* iterator)
{
    std::vector<MEvent*> children;
    MAccessor* own = nullptr;
    // An iterator passed in is read from where it stands to its end and stays the caller's to
    // release. Only the accessor made here is released here. The order of the result is the
    // accessor's, and the range edits that stop at the first child beyond the range need it to be
    // by start.
    if (!iterator) {
        MListNode* node = listNodeOf(ctx);
        own = node ? node->newAccessor(MAccessor::kRead) : nullptr;
        iterator = own;
    }
    if (iterator)
        while (MEvent* event = iterator->next())
            children.push_back(event);
    if (own)
        own->release();
    return children;
}

bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// Cuts the event at the absolute position; false and both pieces null when the position is not
// strictly inside it.
bool cut(const MContext& ctx, const MEvent* event, double position, MEvent*& left, MEvent*& right)
{
    // Both pieces are cleared first, so a failed split leaves no stale pointer from an earlier cut
    // in variables the callers reuse. After a success the caller holds a reference to each piece
    // and either hands it to a command or releases it.
    left = right = nullptr;
    return event->split(ctx, position, left, right);
}

void release(MEvent* piece)
{
    if (piece)
        piece->release();
}

// Adds the replacement of the event by the kept pieces (either may be null). The pieces of a
// grouped event take its place in its virtual group, so that no member is left outside the tree.
void replaceByPieces(MCommandPreparer& preparer, MListNode* node, MEvent* event, MEvent* first, MEvent* second)
{
    auto* replace = new MReplaceCommand(node, event, first);
    replace->addNewEvent(second);
    preparer.addCommand(replace);
    // The root is looked up only for a grouped event; without a root or a group the replacement
    // alone is enough.
    MRoot* root = event->isGrouped() ? event->getRoot() : nullptr;
    MVirtualGroupEvent* group = root ? root->findVirtualGroup(event) : nullptr;
    if (!group)
        return;
    // Leaving and joining go through the preparer like the replacement, rather than changing the
    // group at once while the event is still in its list.
    preparer.removeFromGroup(event, group->getGroup());
    for (MEvent* piece : {first, second})
        if (piece)
            preparer.addToGroup(piece, group->getGroup());
}

// Whether the event is muted once the collected commands that have not run yet have run: the
// last mute command for it among them decides.
bool mutedAfterCollected(MCommandPreparer& preparer, const MEvent* event)
{
    bool muted = event->isMuted();
    if (preparer.isEmpty())
        return muted;
    MMacroCommand* macro = preparer.getMacroCommand();
    for (int32_t i = 0; i < macro->countCommands(); ++i) {
        auto* command = dynamic_cast<MMuteCommand*>(macro->getCommand(i));
        // Commands that have already run are skipped because isMuted shows their effect. Example:
        // an unmuted event with a waiting command to mute answers true, and a later waiting
        // command to unmute turns that back to false.
        if (command && command->getEvent() == event && command->getState() == kActionNew)
            muted = command->getMute();
    }
    return muted;
}

} // namespace

// ---- MRangeTriple ----

MRangeTriple MRangeTriple::fromSeconds(const MContext* ctx, double start, double end)
{
    // Without a context only the seconds are filled in, as neither ticks nor bars can be derived.
    // The bars are taken from the converted ticks and are whole bar numbers, so they do not tell
    // how far into a bar the range reaches.
    MRangeTriple range;
    range.seconds = MRange(start, end);
    if (ctx) {
        range.ticks = MRange(ctx->secondsToTicks(start), ctx->secondsToTicks(end));
        range.bars = MRange(double(ctx->ticksToBar(range.ticks.start)), double(ctx->ticksToBar(range.ticks.end)));
    }
    return range;
}

MRangeTriple MRangeTriple::fromTicks(const MContext* ctx, double start, double end)
{
    MRangeTriple range;
    range.ticks = MRange(start, end);
    if (ctx) {
        range.seconds = MRange(ctx->ticksToSeconds(start), ctx->ticksToSeconds(end));
        range.bars = MRange(double(ctx->ticksToBar(start)), double(ctx->ticksToBar(end)));
    }
    return range;
}

void MRangeTriple::moveToSeconds(const MContext* ctx, double position)
{
    seconds.moveTo(position);
    if (!ctx)
        return;
    // Each unit is moved by its start alone; the ends are not converted again through the tempo
    // map at the new place. The bars read ticks.start, so the ticks have to move before them.
    ticks.moveTo(ctx->secondsToTicks(position));
    bars.moveTo(double(ctx->ticksToBar(ticks.start)));
}

void MRangeTriple::moveToTicks(const MContext* ctx, double position)
{
    ticks.moveTo(position);
    if (!ctx)
        return;
    seconds.moveTo(ctx->ticksToSeconds(position));
    bars.moveTo(double(ctx->ticksToBar(position)));
}

// ---- the small operations ----

MEditMethods& MEditMethods::plainEvents()
{
    static MEditMethods methods;
    return methods;
}

bool MEditMethods::acceptsObject(CmObject*, const MContext*) const
{
    return false;
}

bool MEditMethods::prepareInsert(const MContext&, MEvent*) const
{
    return true;
}

TTimeDomain MEditMethods::getDomainFor(const MContext& ctx, const MEvent* event) const
{
    return ctx.getDomainFor(event);
}

// Takes the object itself and not a copy, and moves it to the position when there is a context.
// The caller gets a reference of its own on success and null for anything that is not an event.
MEvent* MEditMethods::adoptObject(const MContext* ctx, CmObject* object, double position) const
{
    if (!object || !object->isTypeOf("MEvent", true))
        return nullptr;
    auto* event = static_cast<MEvent*>(object);
    if (ctx)
        ctx->setEventStartFromAbsolute(event, position);
    event->addRef();
    return event;
}

// On success the copies are appended in the order of the source, and copyRange and pasteRange
// match the two lists by index. They start with an empty target, which this needs, since a failure
// clears it as a whole.
bool MEditMethods::copyEvents(MRoot* root, const std::vector<MEvent*>& source, std::vector<MEvent*>& target,
                              int32_t copyMode, bool markSource) const
{
    for (MEvent* original : source) {
        bool shared = copyMode == kCopyShared;
        // A node with two owners is already shared, so the copy joins them; a node with one owner
        // is copied deeply, so that the copy does not become its first sharer.
        if (copyMode == kCopySharedWhenShared)
            shared = original->getListNode() && original->getListNode()->countOwners() > 1;
        // Content is shared within one project only: a node of another project would be taken
        // out of that project when the copy is attached here.
        MRoot* owner = original->getListNode() ? original->getListNode()->getRoot() : nullptr;
        if (shared && root && owner && owner != root)
            shared = false;
        MEvent* copy = original->copy(shared ? MEvent::kCopySharingContent : MEvent::kCopyDeep);
        if (!copy) {
            // One failed copy undoes all: the references made so far are released and the list
            // emptied, so that the caller has nothing to clean up.
            for (MEvent* made : target)
                made->release();
            target.clear();
            return false;
        }
        if (root && copy->getRoot() && copy->getRoot() != root)
            copy->setRoot(root);
        target.push_back(copy);
        if (markSource)
            copy->setObjectAttribute(kIdCopySource, original, FAttributeList::kAddReference, kCopySourceFlags);
    }
    return true;
}

MEvent* MEditMethods::createPart(const MContext&, bool) const
{
    return nullptr;
}

int32_t MEditMethods::interpretAction(const MContext&, CmObject*, bool) const
{
    return 0;
}

bool MEditMethods::deleteEvent(MCommandPreparer& preparer, const MContext& ctx, MEvent* event) const
{
    return preparer.removeEvent(event, ctx, false, false);
}

bool MEditMethods::setMute(MCommandPreparer& preparer, const MContext& ctx, MEvent* event, bool mute) const
{
    if (!event || event->hasFlag(MEvent::kOthersLocked))
        return false;
    // The command's undo applies the opposite of what it applied, so an event already in the
    // wanted state gets none: its undo would flip the state the event had before. That state is
    // the one the commands collected so far leave, as they run only at the finish.
    if (mutedAfterCollected(preparer, event) != mute)
        preparer.addCommand(new MMuteCommand(event, listNodeOf(ctx), mute));
    // True also when no command was needed: it says that the event will have the wanted state, not
    // that something was added.
    return true;
}

bool MEditMethods::replaceContent(const MContext&, MEvent*, CmObject*) const
{
    return false;
}

bool MEditMethods::stretchBorder(MEvent*, const MContext&, MMacroCommand*, double, bool) const
{
    return false;
}

// Stretching is decided first and goes wholly to stretchBorder, whose last argument is true for
// the start side. Otherwise the position is converted to the context's local units, and the border
// is either sized or moved there. False means that nothing was added.
bool MEditMethods::setBorder(int32_t flags, MEvent* event, const MContext& ctx, MCommandPreparer& preparer,
                             double position) const
{
    if (!event)
        return false;
    if (flags & kBorderStretch)
        return stretchBorder(event, ctx, preparer.getMacroCommand(), position, !(flags & kBorderEnd));
    if ((flags & kBorderAdjust) && (flags & kBorderSize))
        event->adjustBorder(ctx, position);
    const double local = ctx.absoluteToLocal(position);
    const bool size = (flags & kBorderSize) != 0;
    if (flags & kBorderEnd) {
        // A border that already lies there gets no command, which would only leave an undo step
        // without effect. The end is asked of the context, while the start below is compared
        // directly because events store it in local units.
        if (local == ctx.getLocalEnd(event))
            return false;
        if (size)
            preparer.sizeEnd(event, ctx, local);
        else
            preparer.moveEnd(event, ctx, local);
        return true;
    }
    if (local == event->getStart())
        return false;
    if (size)
        preparer.sizeStart(event, ctx, local);
    else
        preparer.moveStart(event, ctx, local);
    return true;
}

MCommand* MEditMethods::createTransposeCommand(MEvent*, MListNode*, int32_t, bool&) const
{
    return nullptr;
}

bool MEditMethods::setRootKey(MCommandPreparer&, MEvent*, int32_t) const
{
    return false;
}

void MEditMethods::assignContent(MTrackEvent*, CmObject*) const {}

bool MEditMethods::canSplit(const MEvent* event) const
{
    return !event->hasFlag(MEvent::kOthersLocked) && !event->isPointEvent();
}

bool MEditMethods::allowsEdit(const MEvent*) const
{
    return true;
}

void MEditMethods::fixCopies(std::vector<MEvent*>&) const {}

bool MEditMethods::makeIndependent(MCommandPreparer& preparer, const MContext& ctx, MEvent* event) const
{
    MListNode* node = event ? event->getListNode() : nullptr;
    if (!node)
        return false;
    // The event gets a clone of its content and other owners of the old node keep that one. The
    // swap is a command, so it can be undone. The reference from cloning is released once the
    // command has been given the node.
    auto* copy = static_cast<MListNode*>(node->clone());
    preparer.addCommand(new MSetNodeCommand(event, listNodeOf(ctx), copy));
    copy->release();
    return true;
}

bool MEditMethods::canEditContents(const MEvent* event) const
{
    return event->isEditable() && event->getListNode() && !event->hasFlag(MEvent::kOthersLocked);
}

bool MEditMethods::handlesObject(CmObject*) const
{
    return false;
}

bool MEditMethods::deleteOverlapsEnabled() const
{
    return readPreference(deleteOverlapsPreference);
}

bool MEditMethods::isStartFixed(bool) const
{
    return false;
}

double MEditMethods::getContextLength(const MContext& ctx, const MEvent* event) const
{
    return ctx.getContextLength(event);
}

bool MEditMethods::isSelectedInTrack(const MTrackEvent*, const MEvent*) const
{
    return false;
}

bool MEditMethods::isSharedPartInOtherDomain(CmObject* object, const MContext& ctx)
{
    MListNode* trackNode = ctx.getTrackEvent() ? ctx.getTrackEvent()->getListNode() : nullptr;
    if (!object || !trackNode || !object->isTypeOf("MEvent", true))
        return false;
    auto* part = static_cast<MEvent*>(object);
    MListNode* content = part->isPart() ? part->getListNode() : nullptr;
    // Both conditions count: content with a single owner can change its domain without touching
    // another part, and content of the track's own kind needs no change. A musical part with two
    // owners on a linear track answers true.
    return content && content->countOwners() > 1 && content->getDomain().getKind() != trackNode->getDomain().getKind();
}

bool MEditMethods::canBeSized(const MEvent* event)
{
    return event->isEditable() && !event->hasFlag(MEvent::kSizeLocked) && !event->isPointEvent() &&
           event->canResize();
}

// Asks the innermost track first and climbs through the first owner of the node holding each
// track. The walk ends at an owner that is no track or where no owner exists.
bool MEditMethods::isSelectedThroughTracks(const MEvent* event, const MContext& ctx)
{
    MEvent* track = ctx.getTrackEvent();
    while (track && track->isTrack()) {
        auto* trackEvent = static_cast<MTrackEvent*>(track);
        if (trackEvent->getEditMethods().isSelectedInTrack(trackEvent, event))
            return true;
        MDataNode* holder = trackEvent->getParentNode();
        track = holder && holder->countOwners() > 0 ? holder->getOwner(0) : nullptr;
    }
    return false;
}

bool MEditMethods::switchTracksToDomain(MCommandPreparer& preparer, MRoot* root, const TTimeDomain& domain)
{
    // The filters are handed on by address, the second pointing to the first, so both must live
    // until runOver has returned. The negation leaves automation tracks out of the switch.
    const MEventTypeFilter automation("MAutomationTrackEvent");
    const MNegateFilter notAutomation(&automation);
    MSwitchDomainAction action(preparer, domain);
    action.setFilter(&notAutomation);
    action.runOver(root);
    return true;
}

bool MEditMethods::switchEventToDomain(MMacroCommand* macro, MEvent* event, const TTimeDomain& domain)
{
    if (!macro || !event)
        return false;
    MEditContext* registered = MEditContext::findContextForListNode(event->getListNode());
    // A registered context is held with an additional reference, while a newly made one is adopted
    // with the reference it came with. That way the pointer gives up exactly one in both cases.
    IPtr<MContext> context = registered ? IPtr<MContext>(registered)
                                        : IPtr<MContext>::adopt(MContext::createForListNode(event->getListNode()));
    return context && event->switchDomain(*context, macro, domain, &event->getEditMethods());
}

// ---- preferences and interpreters ----

void MEditMethods::installDeleteOverlaps(uint8_t* value)
{
    deleteOverlapsPreference = value;
}

void MEditMethods::installAutomationFollowsEvents(uint8_t* value)
{
    automationFollowsPreference = value;
}

void MEditMethods::installPartNameToTrack(uint8_t* value)
{
    partNameToTrackPreference = value;
}

bool MEditMethods::automationFollowsEvents()
{
    return readPreference(automationFollowsPreference);
}

void MEditMethods::setAutomationFollowsEvents(bool on)
{
    writePreference(automationFollowsPreference, on);
}

bool MEditMethods::partNameToTrack()
{
    return readPreference(partNameToTrackPreference);
}

void MEditMethods::setPartNameToTrack(bool on)
{
    writePreference(partNameToTrackPreference, on);
}

// Takes ownership: the interpreter must come from new, must be registered once, and is deleted
// when the list is cleared. Null is ignored.
void MEditMethods::registerActionInterpreter(MProjectActionInterpreter* interpreter)
{
    if (interpreter)
        actionInterpreters().emplace_back(interpreter);
}

int32_t MEditMethods::interpretProjectAction(const MContext& ctx, CmObject* action, bool checkOnly)
{
    // Interpreters are asked in the order of registration and the first answer other than 0 ends
    // the search, so an earlier one can hide a later one for the same action.
    for (const auto& interpreter : actionInterpreters())
        if (int32_t answer = interpreter->interpret(ctx, action, checkOnly))
            return answer;
    return 0;
}

// ---- range edits ----

bool MEditMethods::insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                              bool checkOnly, bool localLength, MAccessor* iterator) const
{
    const double s = range.seconds.start;
    const double length = range.seconds.end - s;
    if (length <= 0.0)
        return false;
    // Musical children move by the range's own units: ticks, or its length in bars in a list
    // counting in bars, whose seconds would count with the tempo the range lies in, not the one
    // they play at. The triple's bars are the whole bars the range touches, so the length takes
    // the parts of bars from the map in force, where the caller does not know it better.
    const bool linear = !ctx.getDomain().isMusical();
    const RangeFrame frame(ctx);
    const double at = frame.at(s);
    // The distance by which musical children move. With a range from tick 960 to 1920 it is 960,
    // so a child at tick 2000 goes to 2960. Linear lists do not use it and add the length in
    // seconds to the absolute position.
    const double units = linear        ? 0.0
                         : frame.bars ? range.barLength.value_or(frame.at(range.seconds.end) - at)
                                      : range.ticks.end - range.ticks.start;
    // The local length is the difference of two converted positions, not a converted length, since
    // the conversion may depend on where the range lies.
    const double localInserted = localLength ? ctx.absoluteToLocal(s + length) - ctx.absoluteToLocal(s) : 0.0;
    MListNode* node = listNodeOf(ctx);
    for (MEvent* event : childrenOf(ctx, iterator)) {
        const double a = frame.start(event);
        const double z = frame.end(event);
        // Strictly inside only. With time inserted at 4, a child from 2 to 6 is cut or lengthened,
        // one from 4 to 6 moves as a whole, and one from 2 to 4 stays.
        if (a < at && at < z) {
            // A locked child that would have to be cut refuses the insertion, as a position-locked
            // one that would have to move does below.
            if (event->hasFlag(MEvent::kOthersLocked))
                return false;
            if (checkOnly)
                return true;
            if (keepsChildrenWhole()) {
                auto* size = new MSizeCommand(event, node);
                // The child grows by the inserted time and keeps its start. With local positions
                // in seconds, a child from 2 to 6 and 3 inserted seconds give 9 - 2, a length of
                // 7.
                size->changeLength(linear ? ctx.absoluteToLocal(z + length) - event->getStart()
                                          : event->getLength() + (localLength ? localInserted : units));
                preparer.addCommand(size);
                continue;
            }
            MEvent* left = nullptr;
            MEvent* right = nullptr;
            if (!cut(ctx, event, s, left, right))
                continue;
            // The piece after the cut moves as the children after it do. In bars it starts at
            // the cut with its part of a bar, where the seconds of the cut and of the range's end
            // would give the whole bars they lie in.
            if (linear || localLength)
                ctx.setEventStartFromAbsolute(right, s + length);
            else
                right->setStart((frame.bars ? at : right->getStart()) + units);
            auto* split = new MSplitCommand(node, event, left, right);
            split->setReportListChange(true);
            preparer.addCommand(split);
        } else if (at <= a) {
            if (event->hasFlag(MEvent::kPositionLocked))
                return false;
            if (checkOnly)
                return true;
            // Three ways to the new start: the length measured in local units, the absolute start
            // plus the seconds for a linear list, or the stored start plus ticks or bars for a
            // musical one.
            double start = event->getStart() + localInserted;
            if (!localLength)
                start = linear ? ctx.absoluteToLocal(a + length) : event->getStart() + units;
            preparer.addCommand(new MMoveInsideCommand(event, node, start, event->getPriority()));
        }
    }
    // A check that gets here found no child to change and answers false; an edit answers true even
    // if no child was touched.
    return !checkOnly;
}

bool MEditMethods::deleteTime(MCommandPreparer& preparer, const MContext& ctx, double x, double length,
                              bool checkOnly, bool localLength, MAccessor* iterator) const
{
    if (length <= 0.0)
        return false;
    const double f = x + length;
    // Musical children after the cut move by its ticks or bars, as the tempo points do: their
    // seconds less the length would count with the tempo inside the cut, not the one they play at.
    // A list counting in bars takes the cut's length in bars with the parts of bars: its local
    // positions of the borders are the whole bars they lie in.
    const bool musical = ctx.getDomain().isMusical();
    const RangeFrame frame(ctx);
    const double from = frame.at(x);
    const double to = frame.at(f);
    // The distance by which later children close up. Only a list counting in bars, without
    // localLength, takes it from the frame; otherwise it is the difference of the two local border
    // positions.
    const double localRemoved = musical && !localLength && frame.bars
                                    ? to - from
                                    : ctx.absoluteToLocal(f) - ctx.absoluteToLocal(x);
    MListNode* node = listNodeOf(ctx);
    for (MEvent* event : childrenOf(ctx, iterator)) {
        if (!followsDeletedTime(*event))
            continue;
        const double a = frame.start(event);
        const double z = frame.end(event);
        // Children starting at or after the end of the cut move back by its length: with 4 to 6
        // deleted, a child at 7 goes to 5. Those ending at or before its start meet none of the
        // branches and stay.
        if (to <= a) {
            if (checkOnly)
                return true;
            const double start = localLength || musical ? event->getStart() - localRemoved
                                                        : ctx.absoluteToLocal(a - length);
            preparer.addCommand(new MMoveInsideCommand(event, node, start, event->getPriority()));
        } else if (keepsChildrenWhole() && a < to && from < z && !(from <= a && to >= z)) {
            if (checkOnly)
                return true;
            // What lies before the deleted time and what lies after it, closed up.
            const double start = event->getStart();
            const double end = start + event->getLength();
            const double ex = ctx.absoluteToLocal(x);
            // The part of the child that lies in the cut. With 4 to 6 deleted, a child from 2 to
            // 10 loses 2 and keeps its start with length 6. A child from 5 to 10 loses 1, starts
            // at 4 and has length 4.
            const double cut = std::min(end, ctx.absoluteToLocal(f)) - std::max(start, ex);
            auto* size = new MSizeCommand(event, node);
            if (from <= a)
                size->changeStart(ex);
            size->changeLength(event->getLength() - cut);
            preparer.addCommand(size);
        } else if (a < from && from < z) {
            if (checkOnly)
                return true;
            MEvent* left = nullptr;
            MEvent* right = nullptr;
            if (!cut(ctx, event, x, left, right))
                continue;
            release(right);
            MEvent* kept = left;
            MEvent* after = nullptr;
            // The second split is made on the original event, which the first one left as it was.
            // A child from 2 to 10 with 4 to 6 deleted yields 2 to 4 and 6 to 10, and the latter
            // is then placed at 4.
            if (z > to && cut(ctx, event, f, left, right)) {
                release(left);
                frame.startAt(right, x);
                after = right;
            }
            replaceByPieces(preparer, node, event, kept, after);
        } else if (from <= a && to >= z) {
            if (checkOnly)
                return true;
            preparer.removeEvent(event, ctx, false, false);
        } else if (from <= a && to < z) {
            if (checkOnly)
                return true;
            MEvent* left = nullptr;
            MEvent* right = nullptr;
            if (!cut(ctx, event, f, left, right))
                continue;
            release(left);
            // Only the tail survives and closes up to the start of the cut: with 4 to 6 deleted, a
            // child from 5 to 10 leaves 6 to 10, now starting at 4.
            frame.startAt(right, x);
            replaceByPieces(preparer, node, event, right, nullptr);
        }
    }
    return !checkOnly;
}

bool MEditMethods::deleteRange(MCommandPreparer& preparer, const MContext& ctx, double x, double length,
                               bool checkOnly, MAccessor* iterator, bool positionLockOnly) const
{
    if (length <= 0.0)
        return false;
    const double c = x + length;
    MListNode* node = listNodeOf(ctx);
    const bool shuffle = preparer.isShuffle();
    if (!checkOnly) {
        // Shuffle is off while the removals are collected, so that they do not close gaps one by
        // one. A single post command closes the whole range instead, and the setting is restored
        // at the end.
        preparer.setShuffle(false);
        if (shuffle)
            preparer.addPostCommand(new MShuffleMoveVCommand(node, ctx.absoluteToLocal(x),
                                                             ctx.absoluteToLocal(x) - ctx.absoluteToLocal(c)));
    }
    bool found = false;
    for (MEvent* event : childrenOf(ctx, iterator)) {
        if (event->isRecording())
            continue;
        // Two different rules decide what is spared: with positionLockOnly just the position lock
        // counts, otherwise the event's own canDelete.
        if (positionLockOnly ? event->hasFlag(MEvent::kPositionLocked) : !event->canDelete())
            continue;
        const double a = ctx.getAbsoluteStart(event);
        const bool atStart = near(a, x, kRangeTolerance);
        const bool atEnd = near(a, c, kRangeTolerance);
        if (event->isPointEvent()) {
            if (c < a)
                break;
            // Points on a border within the tolerance belong to the range, except with
            // positionLockOnly. For a range from 4 to 6, a point at 6 is removed normally and
            // stays with positionLockOnly.
            const bool inside = (x < a || atStart) && (a < c || atEnd) && !(positionLockOnly && (atStart || atEnd));
            if (inside && checkOnly) {
                found = true;
                break;
            }
            if (inside)
                preparer.removeEvent(event, ctx, positionLockOnly, false);
            continue;
        }
        // Relies on children in order of their starts: this one begins at or after the end of the
        // range, and so do those that follow. The tolerance keeps an event that starts at the end
        // from being cut to a sliver.
        if (c < a || atEnd)
            break;
        const double z = ctx.getAbsoluteEnd(event);
        const bool endAtC = near(z, c, kRangeTolerance);
        const bool inside = (x < a || atStart) && (c > z || endAtC);
        // The three cases exclude each other, in this order. An event reaching over both borders
        // counts as acrossStart, which therefore has to look after its tail as well.
        const bool acrossStart = !inside && a < x && x < z;
        const bool acrossEnd = !inside && !acrossStart && a < c && c < z;
        if (!inside && !acrossStart && !acrossEnd)
            continue;
        if (checkOnly) {
            found = true;
            break;
        }
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        if (inside) {
            preparer.removeEvent(event, ctx, positionLockOnly, false);
        } else if (acrossStart) {
            if (!cut(ctx, event, x, left, right))
                continue;
            release(right);
            MEvent* kept = left;
            MEvent* after = nullptr;
            if (c < z) {
                // If the tail cannot be cut off, the head made before is released and the event
                // stays unchanged, since replacing it by the head alone would lose what lies after
                // the range.
                if (!cut(ctx, event, c, left, right)) {
                    release(kept);
                    continue;
                }
                release(left);
                after = right;
            }
            replaceByPieces(preparer, node, event, kept, after);
        } else if (cut(ctx, event, c, left, right)) {
            release(left);
            replaceByPieces(preparer, node, event, right, nullptr);
        }
    }
    if (!checkOnly)
        preparer.setShuffle(shuffle);
    return checkOnly ? found : true;
}

bool MEditMethods::cropRange(MCommandPreparer& preparer, const MContext& ctx, double x, double length,
                             bool checkOnly, MAccessor* iterator) const
{
    if (length <= 0.0)
        return false;
    const double f = x + length;
    // Both borders are needed in local units for the sizing, while the comparisons below use
    // absolute seconds.
    const double d = ctx.absoluteToLocal(x);
    const double e = ctx.absoluteToLocal(f);
    for (MEvent* event : childrenOf(ctx, iterator)) {
        const double a = ctx.getAbsoluteStart(event);
        const double z = extentEnd(ctx, event);
        // Children starting at or after the end are left alone: cropping trims those that cross a
        // border and removes none.
        if (f <= a)
            break;
        if (event->hasFlag(MEvent::kSizeLocked))
            continue;
        if (checkOnly) {
            if (z >= x && f >= a)
                return true;
            continue;
        }
        // A child from 2 to 10 cropped to 4 to 6 first gets its start sized to 4. Its end is then
        // sized to 6, and that call is also given x, the border the start was just sent to.
        if (a < x && x < z) {
            preparer.sizeStart(event, ctx, d);
            if (z > f)
                preparer.sizeEnd(event, ctx, e, x);
        } else if (a < f && f < z) {
            preparer.sizeEnd(event, ctx, e);
        }
    }
    return !checkOnly;
}

bool MEditMethods::trimAt(MCommandPreparer& preparer, bool startSide, MEvent* event, const MContext& ctx,
                          double position, bool checkOnly) const
{
    if (!event || !canBeSized(event))
        return false;
    const double a = ctx.getAbsoluteStart(event);
    const double z = ctx.getAbsoluteEnd(event);
    // The position must lie inside the event and keep the margin from both ends, so that trimming
    // neither lengthens the event nor leaves almost nothing of it.
    if (position < a || position > z || std::abs(position - a) < kTrimMargin || std::abs(position - z) < kTrimMargin)
        return false;
    if (checkOnly)
        return true;
    if (ctx.getTrackEvent() && ctx.getTrackEvent()->isLocked())
        return false;
    double startLow = 0.0;
    double startHigh = 0.0;
    double endLow = 0.0;
    double endHigh = 0.0;
    if (!event->getSizeLimits(ctx, 0, startLow, startHigh, endLow, endHigh))
        return false;
    // std::clamp requires that the upper limit is not below the lower one. Taking the larger of
    // the two ensures it: limits of 5 and 3 become 5 and 5, and the position ends at 5.
    if (startSide)
        preparer.sizeStart(event, ctx, ctx.absoluteToLocal(std::clamp(position, startLow, std::max(startLow, startHigh))));
    else
        preparer.sizeEnd(event, ctx, ctx.absoluteToLocal(std::clamp(position, endLow, std::max(endLow, endHigh))));
    return true;
}

bool MEditMethods::splitRange(MCommandPreparer& preparer, const MContext& ctx, double x, double length,
                              bool checkOnly, bool selectedOnly, MAccessor* iterator) const
{
    // A length of 0 is allowed, unlike in the other range edits, and means a single split at x.
    if (length < 0.0)
        return false;
    const double e = x + length;
    std::vector<MEvent*> split;
    std::vector<MVirtualGroupEvent*> groups;
    const RangeFrame frame(ctx);
    const double from = frame.at(x);
    const double to = frame.at(e);
    for (MEvent* event : childrenOf(ctx, iterator)) {
        if (!canSplit(event))
            continue;
        const double a = frame.start(event);
        const double z = frame.end(event);
        // Stopping here needs the children in order of their starts, as those that follow begin no
        // earlier.
        if (to <= a)
            break;
        if (checkOnly) {
            if (from <= z && to >= a)
                return true;
            continue;
        }
        const bool acrossStart = a < from && from < z;
        if (!acrossStart && !(a < to && to < z))
            continue;
        if (selectedOnly && !event->isSelected() && !isSelectedThroughTracks(event, ctx))
            continue;
        // An event across the start of the range is cut there first; one that begins within the
        // range and outlasts it is cut at the end instead. An event from 2 to 10 is cut at 4 for a
        // range from 4 to 6, an event from 5 to 10 at 6.
        MSplitCommand* command = preparer.splitAt(event, ctx, acrossStart ? x : e);
        if (!command)
            continue;
        if (acrossStart && z > e && length > 0.0)
            preparer.splitAgain(command, e);
        split.push_back(event);
        MRoot* root = event->isGrouped() ? event->getRoot() : nullptr;
        MVirtualGroupEvent* group = root ? root->findVirtualGroup(event) : nullptr;
        // A group is noted once even if several of its members are split, so the pass below visits
        // its members one time.
        if (group && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    // A check that finds a child returns from the loop, so nothing was found if it gets here.
    if (checkOnly)
        return false;
    MListNode* node = listNodeOf(ctx);
    // The other members of a split event's group are split at x as well, even if they are not
    // selected. The pass waits until the loop is over, as only then is it known which members have
    // been split; those held by another list are left out.
    for (MVirtualGroupEvent* group : groups) {
        MVirtualGroup* members = group->getGroup();
        for (int32_t i = 0; i < members->countEvents(); ++i) {
            MEvent* member = members->eventAt(i);
            if (member->getParentNode() == node && std::find(split.begin(), split.end(), member) == split.end())
                preparer.splitAt(member, ctx, x);
        }
    }
    return true;
}

bool MEditMethods::glue(MCommandPreparer& preparer, const std::vector<MEvent*>& events, const MContext* ctx,
                        bool resetVertical) const
{
    if (!ctx || events.size() < 2 || (ctx->getTrackEvent() && ctx->getTrackEvent()->isLocked()))
        return false;
    MEvent* glued = events.front();
    // Counts the events folded into the result, beginning with the first. If A and B merge but the
    // result refuses C, it is 2: A and B are replaced and C stays.
    size_t joined = 1;
    for (; joined < events.size(); ++joined) {
        MEvent* next = glued->merge(*ctx, events[joined]);
        if (!next)
            break;
        // Each merge yields a new event, so the previous intermediate result is released. The
        // first event is not ours to release, which is why it is excluded.
        if (glued != events.front())
            glued->release();
        glued = next;
    }
    if (glued == events.front())
        return false;
    // Set directly and without a command, because the glued event is new and not yet in a list.
    if (resetVertical)
        glued->setVertical(0);
    // Only the events folded into the result leave the list: one the kind could not glue stays.
    auto* replace = new MReplaceCommand(listNodeOf(*ctx), nullptr, glued);
    for (size_t i = 0; i < joined; ++i)
        replace->addOldEvent(events[i]);
    preparer.addCommand(replace);
    return true;
}

// ---- range copy and paste ----

namespace {

// Null also when the root is an event of another type; users of the result have to cope with
// having no root.
MRoot* rootOf(const MContext& ctx)
{
    MEvent* root = ctx.getRoot();
    return root && root->isTypeOf("MRoot") ? static_cast<MRoot*>(root) : nullptr;
}

// The borders count differently by kind. For a range from 4 to 6, a point at 4 or 6 is taken, but
// an event from 2 to 4 is not, as it only touches the range. With kCopyInsideOnly an event must
// lie entirely between the borders, which it may touch.
bool isTakenForCopy(const MContext& ctx, const MEvent* event, double a, double b, int32_t flags)
{
    if (event->isRecording())
        return false;
    if ((flags & MEditMethods::kCopyPositionLockOnly) ? event->hasFlag(MEvent::kPositionLocked) : !event->canRangeEdit())
        return false;
    const double start = ctx.getAbsoluteStart(event);
    if (event->isPointEvent())
        return a <= start && start <= b;
    const double end = ctx.getAbsoluteEnd(event);
    if (flags & MEditMethods::kCopyInsideOnly)
        return a <= start && end <= b;
    return a < end && b > start;
}

// The copy cut or trimmed to a .. b; answers the event that stands for it afterwards.
MEvent* fitIntoRange(const MContext& ctx, MEvent* copy, double a, double b, bool splitAtBorders)
{
    // Takes over the caller's reference to the copy and answers an event holding one. After a
    // split both the copy and the unwanted piece are released; if splitting is not wanted or
    // fails, the copy itself is trimmed.
    const double start = ctx.getAbsoluteStart(copy);
    if (a > start) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        if (splitAtBorders && copy->split(ctx, a, left, right)) {
            left->release();
            copy->release();
            copy = right;
        } else {
            ctx.moveEventStartBy(copy, a - start);
        }
    }
    // Asked anew, because the first step may have put the right piece in place of the copy.
    const double end = extentEnd(ctx, copy);
    if (b < end) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        if (splitAtBorders && copy->split(ctx, b, left, right)) {
            right->release();
            copy->release();
            copy = left;
        } else {
            ctx.shortenEventBy(copy, end - b);
        }
    }
    return copy;
}

// The transfer group standing for the project group of the event, made on first need.
MVirtualGroupEvent* transferGroupFor(const MEvent* event, MLinkMap* linkMap)
{
    MTransferMatrix* matrix = linkMap ? linkMap->getMatrix() : nullptr;
    MRoot* root = event->getRoot();
    MVirtualGroupEvent* group = matrix && root && event->isGrouped() ? root->findVirtualGroup(event) : nullptr;
    if (!group)
        return nullptr;
    // The map remembers the transfer group by its project group, so all members copied with the
    // same map meet in one group, also when they come from different tracks.
    if (CmObject* known = linkMap->find(group))
        return static_cast<MVirtualGroupEvent*>(known);
    MVirtualGroupEvent* made = matrix->addVirtualGroup(group->getName());
    linkMap->add(group, made);
    return made;
}

// The undoable creation of the project group standing for the transfer group of the event,
// made on first need; null for an event of no transfer group.
MVGroupCreateCommand* projectGroupFor(const MEvent* event, MLinkMap* linkMap, MRoot* root, MCommandPreparer& preparer)
{
    MTransferMatrix* matrix = linkMap ? linkMap->getMatrix() : nullptr;
    MVirtualGroupEvent* group = matrix && root && event->isGrouped() ? matrix->findGroupOf(event) : nullptr;
    if (!group)
        return nullptr;
    // The map holds the creating command and not a group, because the project group does not exist
    // until that command runs. Later members are added to the same command.
    if (CmObject* known = linkMap->find(group))
        return static_cast<MVGroupCreateCommand*>(known);
    auto* create = new MVGroupCreateCommand(root);
    create->setName(group->getName());
    linkMap->add(group, create);
    preparer.addPostCommand(create);
    return create;
}

// The copy's start counted in the context domain, from its start counted in from (relative to
// its zero) and shifted by d there. An event of its own content had its length and offset given
// anew in the context domain when the content switched; another one's are converted here.
void placeAcrossDomains(const MContext& ctx, MEvent* copy, const TTimeDomain& from, double d)
{
    // Positions pass through seconds, which both domains can be converted to. The start is shifted
    // by d before that, since the tempo at the place of pasting counts.
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    const double start = copy->getStart() + d;
    const double begin = ctx.absoluteToLocal(from.convertValue(start, seconds));
    if (copy->getListNode()) {
        copy->setStart(begin);
        return;
    }
    const double end = ctx.absoluteToLocal(from.convertValue(start + copy->getLength(), seconds));
    // Where the content's own beginning would lie. The three positions are converted rather than
    // the length and offset, whose size depends on the tempo there. With 2 units to a second and
    // local positions in seconds, start 8, length 4 and offset 2 give the positions 4, 6 and 3, so
    // length 2 and offset 1.
    const double content = ctx.absoluteToLocal(from.convertValue(start - copy->getOffset(), seconds));
    copy->setStart(begin);
    copy->setLength(std::max(0.0, end - begin));
    copy->setOffset(begin - content);
}

// The copy counts its musical content by the project's tempo and signature: a copy from another
// project still counted it by the tracks of the project it came from, and kept them.
void bindMusicalContent(MEvent* copy, MRoot* root)
{
    MListNode* node = copy->getListNode();
    ITempoTrack* tempo = root ? root->getTempoTrack() : nullptr;
    ISignatureTrack* signature = root ? root->getSignatureTrack() : nullptr;
    if (!node || !tempo || !signature)
        return;
    const TTimeDomain& domain = node->getDomain();
    // Only the tempo and signature tracks are exchanged, the kind of domain is kept. Content that
    // already counts by the project's tracks is left alone.
    if (domain.isMusical() && (domain.getTempoTrack() != tempo || domain.getSignatureTrack() != signature))
        node->setDomain(TTimeDomain(tempo, signature, domain.getKind()));
    IPtr<MAccessor> events = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kUnlocked));
    // The content is searched even if its own domain needed no change, because a part inside can
    // still count by other tracks.
    while (MEvent* inner = events ? events->next() : nullptr)
        if (inner->isPart())
            bindMusicalContent(inner, root);
}

} // namespace

MTransferTrack* MEditMethods::copyRange(const MContext& ctx, double a, double length, int32_t flags, int32_t copyMode,
                                        MLinkMap* linkMap) const
{
    const double b = a + length;
    const double c = ctx.absoluteToLocal(a);
    std::vector<MEvent*> taken;
    for (MEvent* event : childrenOf(ctx, nullptr)) {
        // An event starting exactly at b is still looked at, since a point there belongs to the
        // range. Those that start later end the walk, which needs the order by start.
        if (ctx.getAbsoluteStart(event) > b)
            break;
        if (isTakenForCopy(ctx, event, a, b, flags))
            taken.push_back(event);
    }
    std::vector<MEvent*> copies;
    MTransferTrack* transfer = nullptr;
    // A transfer track is made only when there is something to put in. If copying fails, copies is
    // empty and the loop below does nothing.
    if (!taken.empty() && copyEvents(rootOf(ctx), taken, copies, copyMode, (flags & kCopyMarkSource) != 0))
        transfer = new MTransferTrack(ctx, 0, !(flags & kCopyNoTemplate));
    for (size_t i = 0; i < copies.size(); ++i) {
        MEvent* copy = copies[i];
        // Fitting compares absolute positions, so it has to happen before the start is made
        // relative. Points have no extent, and with kCopyInsideOnly the events already lie within
        // the range.
        if (!copy->isPointEvent() && !(flags & kCopyInsideOnly))
            copy = fitIntoRange(ctx, copy, a, b, (flags & kCopySplitAtBorders) != 0);
        MVirtualGroupEvent* group = transferGroupFor(taken[i], linkMap);
        // Starts in the transfer track count from the beginning of the range: with c at 8, an
        // event at 10 is stored at 2. pasteRange adds its own position to that.
        copy->setStart(copy->getStart() - c);
        if (!(flags & kCopyPositionLockOnly))
            copy->setFlags(copy->getFlags() & ~uint32_t(MEvent::kPositionLocked));
        transfer->addEvent(copy);
        if (group)
            group->getGroup()->addMember(copy);
    }
    MTrackEvent* track = ctx.getTrackEvent();
    // Automation belongs to the track, so it is copied only when the context is the track's own
    // content and not that of a part inside it.
    MAutomationNode* automation = track && track == ctx.getContainer() ? track->getAutomationNode() : nullptr;
    for (int32_t i = 0; automation && !(flags & kCopyNoAutomation) && i < automation->countEvents(); ++i) {
        MEvent* child = automation->eventAt(i);
        if (!child->isTypeOf("MAutomationTrackEvent") || !child->getListNode() || child->countChildren() == 0)
            continue;
        auto* curve = static_cast<MAutomationTrackEvent*>(child);
        const MContext curveContext(ctx, curve);
        // Each curve is copied by its own edit methods over the same range, so its points count
        // from the same zero as the events.
        MTransferTrack* content = curve->getEditMethods().copyRange(curveContext, a, length, 0, copyMode, linkMap);
        if (!content)
            continue;
        // A range with automation but without events still yields a transfer track, made here by
        // the first curve with content.
        if (!transfer)
            transfer = new MTransferTrack(ctx, 0, !(flags & kCopyNoTemplate));
        transfer->addAutoTrack(new MTransferAutoTrack(content, curve->getParameter(), curve->getName()));
        content->release();
    }
    return transfer;
}

bool MEditMethods::pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track,
                              const MRangeTriple& range, int32_t flags, int32_t copyMode, MLinkMap* linkMap) const
{
    if (!track || (ctx.getTrackEvent() && ctx.getTrackEvent()->isLocked()))
        return false;
    const double b = range.seconds.start;
    if (!(flags & kPasteNoAdoption)) {
        // The track is first offered as a whole. A kind that adopts it gets it inserted as one
        // event, and the copying below is skipped.
        if (MEvent* adopted = adoptObject(&ctx, track, b)) {
            preparer.insertEvent(adopted, ctx, !(flags & kPasteKeepPriority));
            if (!(flags & kPasteKeepOverlaps) && deleteOverlapsEnabled())
                preparer.addPostCommand(new MRemoveOverlapsPostCommand(ctx, adopted));
            // The inserted time moves the children the list has now. The adopted event is not
            // among them, as its insertion is only collected, so it stays at the start of the
            // range.
            if (flags & kPasteInsertTime)
                insertTime(preparer, ctx, range, false, false, nullptr);
            if (flags & kPasteSelect)
                adopted->setSelected(true);
            return true;
        }
    }
    MRoot* root = rootOf(ctx);
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    TTimeDomain q = track->getTimeBase();
    const TTimeDomain& domain = ctx.getDomain();
    double d = 0.0;
    double f = 0.0;
    double lengthInSeconds = 0.0;
    // d and f are the borders of the range in the units of the transfer track. A linear track
    // keeps its own time base; a musical one is read with this project's tempo and signature, and
    // its length in seconds follows from the ticks.
    if (track->isLinear()) {
        d = seconds.convertValue(b, q);
        f = seconds.convertValue(range.seconds.end, q);
        lengthInSeconds = range.seconds.end - b;
    } else {
        q = TTimeDomain(root ? root->getTempoTrack() : nullptr, root ? root->getSignatureTrack() : nullptr);
        d = range.ticks.start;
        f = range.ticks.end;
        lengthInSeconds = q.convertValue(range.ticks.end, seconds) - b;
    }
    std::vector<MEvent*> chosen;
    for (CmIDLink* link = track->getEvents().getHead(); link; link = link->getNext()) {
        // Events that would start after the end of the range are left out: with d at 8 and f at
        // 12, a start of 3 lands at 11 and is taken, a start of 5 would land at 13.
        auto* event = static_cast<MEvent*>(link);
        if (event->getStart() + d <= f && acceptsObject(event, &ctx))
            chosen.push_back(event);
    }
    std::vector<MEvent*> copies;
    if (!copyEvents(root, chosen, copies, copyMode, false))
        return false;
    const bool sameKind = q.getKind() == domain.getKind();
    // Changing between linear and musical counting requires a matrix in the link map. Without one
    // the paste is refused, and this comes before the time is inserted.
    if (!sameKind && !(linkMap && linkMap->getMatrix())) {
        for (MEvent* copy : copies)
            copy->release();
        return false;
    }
    if (flags & kPasteInsertTime)
        insertTime(preparer, ctx, range, false, false, nullptr);
    MListNode* node = listNodeOf(ctx);
    const int32_t priority = node ? node->nextPriority() : 0;
    MEvent* container = ctx.getContainer();
    const bool lane = container && container == ctx.getTrackEvent() && ctx.getTrackEvent()->belongsToParentTrack();
    int32_t lowestPriority = 0;
    int32_t lowestVertical = 0;
    // The lowest priority and vertical position serve as zero, so the copies keep their distances
    // to each other. With 20 as the next priority, copies with 5 and 7 get 20 and 22.
    for (size_t i = 0; i < copies.size(); ++i) {
        lowestPriority = i == 0 ? copies[i]->getPriority() : std::min(lowestPriority, copies[i]->getPriority());
        lowestVertical = i == 0 ? copies[i]->getVertical() : std::min(lowestVertical, copies[i]->getVertical());
        copies[i]->setRoot(root);
        bindMusicalContent(copies[i], root);
    }
    const double at = ctx.absoluteToLocal(b);
    for (MEvent* copy : copies) {
        if (sameKind) {
            copy->setStart(copy->getStart() + at);
        } else {
            MContext inTransfer(ctx);
            inTransfer.setDomain(q);
            inTransfer.setOrigin(TTime(q, 0.0));
            const double start = copy->getStart();
            // The copy is put at its final place for the switch, since converting the content
            // depends on the tempo there. The relative start is restored afterwards, because
            // placeAcrossDomains adds d itself.
            copy->setStart(start + d);
            // The switch runs at once in a macro of its own and not through the preparer: the
            // copies are not in the project yet, so there is nothing to undo. If it fails, all
            // copies are released.
            IPtr<MMacroCommand> scratch = IPtr<MMacroCommand>::adopt(new MMacroCommand);
            if (!copy->switchDomain(inTransfer, scratch.get(), domain) || !scratch->execute()) {
                for (MEvent* made : copies)
                    made->release();
                return false;
            }
            copy->setStart(start);
            placeAcrossDomains(ctx, copy, q, d);
        }
        copy->setPriority(copy->getPriority() + (priority - lowestPriority));
        // In a lane the copies start at the lane's own vertical position: for a lane at 3, copies
        // at 1 and 2 go to 3 and 4.
        if (lane)
            copy->setVertical(container->getVertical() + copy->getVertical() - lowestVertical);
    }
    MRemoveOverlapsPostCommand* overlaps = nullptr;
    const bool removeOverlaps = !(flags & kPasteKeepOverlaps) && deleteOverlapsEnabled();
    for (size_t i = 0; i < copies.size(); ++i) {
        MEvent* copy = copies[i];
        // The group is looked up by the transferred event and not by the copy, as the matrix knows
        // the former. The same index fits both because copyEvents keeps the order.
        MVGroupCreateCommand* group = projectGroupFor(chosen[i], linkMap, root, preparer);
        if (partNameToTrack() && copy->isPart() && ctx.getTrackEvent())
            copy->setName(ctx.getTrackEvent()->getName());
        if (!copy->isPointEvent()) {
            // A copy must not reach beyond the range: with the range starting at 10 and 4 seconds
            // long, one that ends at 15 is shortened by 1. This precedes the insertion, so the
            // command gets the final length.
            const double excess = ctx.getAbsoluteEnd(copy) - (b + lengthInSeconds);
            if (excess > 0.0)
                ctx.shortenEventBy(copy, excess);
        }
        prepareInsert(ctx, copy);
        preparer.insertEvent(copy, ctx, false);
        // The first copy creates one post command for the removal of overlaps and the others join
        // it, so that it knows all events placed together.
        if (removeOverlaps && !overlaps) {
            overlaps = new MRemoveOverlapsPostCommand(ctx, copy);
            preparer.addPostCommand(overlaps);
        } else if (removeOverlaps) {
            overlaps->addPlacedEvent(copy);
        }
        if (flags & kPasteSelect)
            copy->setSelected(true);
        if (group)
            group->addMember(copy);
    }
    MTrackEvent* owner = ctx.getTrackEvent();
    MAutomationNode* automation = owner && owner == container ? owner->getAutomationNode() : nullptr;
    if (!automation || (flags & kPasteNoAutomation))
        return true;
    for (MTransferAutoTrack* curve : linksOf<MTransferAutoTrack>(track->getAutoTracks())) {
        if (!curve->getContent())
            continue;
        // The lane is found by its parameter, or made through the preparer, so that a new one
        // becomes part of the same edit.
        MAutomationTrackEvent* destination = automation->findOrMakeLane(
            preparer, curve->getParameter(), curve->getParameterName(), MAutomationTrackEvent::kCurveLinear);
        const MContext curveContext(ctx, destination);
        MRangeTriple curveRange = range;
        curveRange.seconds = MRange(b, b + lengthInSeconds);
        // A start below 0 was never set: the curve spans the whole range.
        if (curve->getLength() > 0.0 || curve->getStart() > 0.0) {
            // With d at 8 and f at 16, a curve with start 2 and length 4 covers 10 to 14. Without
            // a length it runs from 10 to the end of the range, and a longer one is cut off at f.
            const double w = std::max(0.0, curve->getStart()) + d;
            const double end = curve->getLength() > 0.0 ? std::min(w + curve->getLength(), f) : f;
            const MRangeTriple rebuilt = track->isLinear() ? MRangeTriple::fromSeconds(&ctx, q.convertValue(w, seconds), q.convertValue(end, seconds))
                                                           : MRangeTriple::fromTicks(&ctx, w, end);
            curveRange.ticks = rebuilt.ticks;
            curveRange.seconds = rebuilt.seconds;
        }
        // The curve's content goes through the methods of its destination with the same flags and
        // link map, in the context of the lane and with the curve's own range.
        destination->getEditMethods().pasteRange(preparer, curveContext, curve->getContent(), curveRange, flags,
                                                 copyMode, linkMap);
    }
    return true;
}

} // namespace vorn
