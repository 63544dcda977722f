// MCommandPreparer: the commands of one action collected into a main and a post macro.
#include "engine/mcommandpreparer.h"

#include "automation/mautomationnode.h"
#include "collect/cmarray.h"
#include "collect/cmhashtable.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mhideautotrackcommand.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmovecommands.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mrangeframe.h"
#include "engine/mreplacecommand.h"
#include "engine/mshufflecommands.h"
#include "engine/msizecommands.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackevent.h"
#include "engine/mtracklist.h"
#include "engine/mroot.h"
#include "engine/mvgroupcommands.h"
#include "engine/mvirtualgroup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

constexpr double kSplitMargin = 0.0001;

MListNode* nodeOf(const MContext& context)
{
    return context.getContainer() ? context.getContainer()->getListNode() : nullptr;
}

// The buckets a table of touched objects starts with; it grows with what it holds.
constexpr int32_t kTouchedBuckets = 64;

// An object's bucket by its address: whatever its own hash, the very object is looked for.
uint32_t addressBucket(const CmObject* item, int32_t bucketCount)
{
    return uint32_t((reinterpret_cast<uintptr_t>(item) / 16) % uint32_t(bucketCount));
}

} // namespace

MCommandPreparer::MCommandPreparer(MRoot* root, MMacroCommand* macro, bool shuffle)
    : root_(root), shuffle_(shuffle), mainMacro_(macro)
{
    if (mainMacro_)
        mainMacro_->addRef();
}

MCommandPreparer::~MCommandPreparer()
{
    if (mainMacro_)
        flushPostMacro();
    dropMainMacro();
    if (postMacro_)
        postMacro_->release();
}

MMacroCommand* MCommandPreparer::getMacroCommand()
{
    if (!mainMacro_)
        mainMacro_ = new MMacroCommand;
    return mainMacro_;
}

MMacroCommand* MCommandPreparer::getPostMacroCommand(bool create)
{
    if (!postMacro_ && create)
        postMacro_ = new MMacroCommand;
    return postMacro_;
}

void MCommandPreparer::addCommand(MCommand* command)
{
    if (command)
        getMacroCommand()->addCommand(command);
}

void MCommandPreparer::addPostCommand(MCommand* command)
{
    if (command)
        getPostMacroCommand(true)->addCommand(command);
}

bool MCommandPreparer::isEmpty() const
{
    return !mainMacro_ || mainMacro_->isEmpty();
}

bool MCommandPreparer::isNodeAffected(const MListNode* node) const
{
    if (!mainMacro_ || !node)
        return false;
    IPtr<CmArray> nodes = IPtr<CmArray>::adopt(new CmArray);
    mainMacro_->collectObjects(nodes.get(), nullptr);
    for (int32_t i = 0; i < nodes->count(); ++i)
        if (nodes->at(i) == node)
            return true;
    return false;
}

void MCommandPreparer::collectUntouchedGroupMembers(const MEvent* event, std::vector<MEvent*>& members) const
{
    MVirtualGroupEvent* group = root_ && event ? root_->findVirtualGroup(event) : nullptr;
    if (!group)
        return;
    const CmHashTable& touched = touchedObjects();
    MVirtualGroup* list = group->getGroup();
    // Only the members untouched at the last call can be untouched still: a walk of the whole
    // group at each member's removal made deleting a large group grow with the square of its size.
    auto [found, first] = untouched_.try_emplace(list);
    UntouchedMembers& known = found->second;
    if (first || known.count != list->countEvents()) {
        known.count = list->countEvents();
        known.members.clear();
        for (int32_t i = 0; i < known.count; ++i)
            known.members.push_back(list->eventAt(i));
    }
    std::erase_if(known.members, [&touched](const MEvent* member) { return touched.containsObject(member); });
    members.insert(members.end(), known.members.begin(), known.members.end());
}

const CmHashTable& MCommandPreparer::touchedObjects() const
{
    // Held from call to call, so that each command is read once: gathering what every command
    // collected so far touches at each removal of a group member made deleting a large group
    // grow with the square of its size.
    const int32_t count = mainMacro_ ? mainMacro_->countCommands() : 0;
    const uint64_t removals = mainMacro_ ? mainMacro_->countRemovals() : 0;
    if (!touched_ || removals != touchedRemovals_) {
        touched_ = IPtr<CmHashTable>::adopt(new CmHashTable(kTouchedBuckets));
        touched_->setHashFunction(&addressBucket);
        touched_->setAutomaticGrowth(true);
        touchedCommands_ = 0;
        touchedRemovals_ = removals;
        untouched_.clear();
    }
    if (count > touchedCommands_) {
        // Commands are appended: the ones not read yet are the last, reached from the tail.
        CmDLinkedListIterator it = mainMacro_->commandIterator();
        it.last();
        it.skipBack(count - touchedCommands_ - 1);
        for (; !it.done(); it.next())
            static_cast<const MCommand*>(it.current())->collectObjects(nullptr, touched_.get());
        touchedCommands_ = count;
    }
    return *touched_;
}

const MContext* MCommandPreparer::getContext(int32_t index) const
{
    return index >= 0 && index < countContexts() ? contexts_[size_t(index)] : nullptr;
}

void MCommandPreparer::flushPostMacro()
{
    if (!postMacro_)
        return;
    if (!postMacro_->isEmpty())
        getMacroCommand()->addCommand(postMacro_);
    else
        postMacro_->release();
    postMacro_ = nullptr;
}

void MCommandPreparer::dropMainMacro()
{
    if (mainMacro_)
        mainMacro_->release();
    mainMacro_ = nullptr;
    queuedChanges_.clear();
    indexedCommands_ = 0;
    performed_.clear();
    performedRemovals_ = 0;
    touched_.reset();
    touchedCommands_ = 0;
    touchedRemovals_ = 0;
    untouched_.clear();
}

int32_t MCommandPreparer::countPerformed()
{
    const uint64_t removals = mainMacro_ ? mainMacro_->countRemovals() : 0;
    if (removals != performedRemovals_) {
        // A step emptied by a removal or compact, or taken by a filter, is gone, and the
        // commands after it moved up: keep the held steps found in order from the head.
        std::vector<IPtr<MMacroCommand>> kept;
        size_t next = 0;
        for (CmDLinkedListIterator it = mainMacro_->commandIterator(); !it.done() && next < performed_.size();
             it.next()) {
            const auto* command = static_cast<const MCommand*>(it.current());
            while (next < performed_.size() && performed_[next].get() != command)
                ++next;
            if (next == performed_.size())
                break;
            kept.push_back(std::move(performed_[next++]));
        }
        performed_ = std::move(kept);
        performedRemovals_ = removals;
        // Entries of the index may stand for released commands, and however many were added
        // since, the count no longer tells the new ones.
        queuedChanges_.clear();
        indexedCommands_ = int32_t(performed_.size());
    }
    return int32_t(performed_.size());
}

MMacroCommand* MCommandPreparer::unperformedMacro()
{
    flushPostMacro();
    if (const int32_t performed = countPerformed(); performed > 0) {
        MMacroCommand* added = mainMacro_->takeCommandsFrom(performed);
        dropMainMacro();
        mainMacro_ = added;
    }
    return mainMacro_;
}

bool MCommandPreparer::commit(const char16_t* title)
{
    if (!mainMacro_)
        return false;
    MMacroCommand* macro = unperformedMacro();
    const bool performed = macro && !macro->isEmpty() && macro->executeAsAction(title, root_);
    dropMainMacro();
    return performed;
}

bool MCommandPreparer::commitIntoAction(GAction* action, const char16_t* title)
{
    if (!mainMacro_)
        return false;
    MMacroCommand* macro = unperformedMacro();
    const bool performed = macro && !macro->isEmpty() && action && macro->executeInAction(action, title, root_);
    dropMainMacro();
    return performed;
}

bool MCommandPreparer::recordIntoAction(GAction* action, const char16_t* title)
{
    if (!mainMacro_)
        return false;
    MMacroCommand* macro = unperformedMacro();
    const bool recorded = macro && !macro->isEmpty() && action;
    if (recorded)
        macro->addToAction(action, title);
    dropMainMacro();
    return recorded;
}

bool MCommandPreparer::executeNow()
{
    flushPostMacro();
    // The commands collected since the last call run as a macro of their own, kept in the main
    // macro behind the ones performed before: a failure rolls back only these.
    const int32_t performed = countPerformed();
    if (MMacroCommand* added = mainMacro_ ? mainMacro_->takeCommandsFrom(performed) : nullptr) {
        added->execute();
        if (added->isEmpty()) {
            added->release();
        } else {
            performed_.emplace_back(added);
            mainMacro_->addCommand(added);
        }
    }
    // The performed steps are in the tree now, the macro holds nothing else, and one that ended
    // empty has not joined it: the queued view starts after them.
    queuedChanges_.clear();
    indexedCommands_ = int32_t(performed_.size());
    performedRemovals_ = mainMacro_ ? mainMacro_->countRemovals() : 0;
    return true;
}

bool MCommandPreparer::insertTrack(MTrackEvent* track, MListNode* node, int32_t index, bool numberName)
{
    if (!track || !node || !node->isTypeOf("MTrackList"))
        return false;
    auto* insert = new MInsertTrackCommand(track, node, index);
    insert->setCommandFlag(MInsertTrackCommand::kNumberName, numberName);
    addCommand(insert);
    return true;
}

void MCommandPreparer::removeTrack(MTrackEvent* track)
{
    MDataNode* holder = track ? track->getParentNode() : nullptr;
    if (!holder || !track->getRoot() || !track->canDelete() || !holder->isTypeOf("MListNode"))
        return;
    // An automation track stays in its node, hidden; its points go.
    const bool automation = track->isAutomationTrack();
    if (!automation)
        addCommand(new MRemoveTrackCommand(track, static_cast<MListNode*>(holder)));
    else if (track->isTypeOf("MAutomationTrackEvent", true) && static_cast<MAutomationTrackEvent*>(track)->isShown())
        addCommand(new MHideAutoTrackCommand(static_cast<MAutomationTrackEvent*>(track)));
    MListNode* events = track->getListNode();
    MAccessor* accessor = root_ && events ? events->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (automation)
            addCommand(new MRemoveCommand(event, events));
        leaveGroup(event);
    }
    accessor->release();
}

void MCommandPreparer::insertEvent(MEvent* event, const MContext& context, bool newPriority)
{
    MListNode* node = nodeOf(context);
    if (!event || !node)
        return;
    if (newPriority)
        event->setPriority(node->nextPriority());
    if (shuffles(event)) {
        event->setStart(shuffleTarget(event->getStart(), context, {event}, true, true));
        addCommand(new MShuffleMoveCommand(node, event, shuffleLengthOf(event, context), false));
    }
    addCommand(new MInsertCommand(event, node));
}

bool MCommandPreparer::removeEvent(MEvent* event, const MContext& context, bool positionLockOnly, bool force)
{
    MListNode* node = nodeOf(context);
    if (!event || !node)
        return false;
    if (!force && (positionLockOnly ? event->hasFlag(MEvent::kPositionLocked) : !event->canDelete()))
        return false;
    if (event->isGrouped() && root_ && !positionLockOnly && !force) {
        std::vector<MEvent*> members;
        collectUntouchedGroupMembers(event, members);
        if (!members.empty()) {
            for (MEvent* member : members) {
                MDataNode* holder = member->getParentNode();
                if (member->canDelete() && holder && holder->isTypeOf("MListNode"))
                    addCommand(new MRemoveCommand(member, static_cast<MListNode*>(holder)));
            }
            addCommand(new MVGroupRemoveCommand(root_, event));
        }
    } else {
        leaveGroup(event);
        addCommand(new MRemoveCommand(event, node));
    }
    if (shuffles(event))
        addCommand(new MShuffleMoveCommand(node, event, -shuffleLengthOf(event, context), false));
    return true;
}

void MCommandPreparer::leaveGroup(MEvent* event)
{
    MVirtualGroupEvent* group = event->isGrouped() && root_ ? root_->findVirtualGroup(event) : nullptr;
    if (!group)
        return;
    removeFromGroup(event, group->getGroup());
    std::vector<MEvent*> members;
    collectUntouchedGroupMembers(event, members);
    if (members.size() == 1)
        addCommand(new MVGroupRemoveCommand(root_, event));
}

void MCommandPreparer::addToGroup(MEvent* event, MDataNode* group)
{
    if (!event || !group)
        return;
    auto* insert = new MInsertCommand(event, group);
    insert->setCommandFlag(MCommand::kOwnsObjects, false);
    insert->setCommandFlag(MInsertCommand::kNoActivation, true);
    addCommand(insert);
}

void MCommandPreparer::removeFromGroup(MEvent* event, MDataNode* group)
{
    if (!event || !group)
        return;
    auto* remove = new MRemoveCommand(event, group);
    remove->setCommandFlag(MCommand::kOwnsObjects, false);
    remove->setCommandFlag(MRemoveCommand::kNoActivation, true);
    addCommand(remove);
}

void MCommandPreparer::moveEvent(MEvent* event, const MContext& from, const MContext& to, double position,
                                 int32_t priorityOffset)
{
    MListNode* source = nodeOf(from);
    MListNode* destination = nodeOf(to);
    if (!event || !source || !destination || event->hasFlag(MEvent::kPositionLocked))
        return;
    const bool otherDomain = event->isPart() && !MContext::sameDomain(from.getDomain(), to.getDomain());
    // Shared content would change domain under the parts that stay.
    if (otherDomain && event->getListNode() && event->getListNode()->getInstanceCount() > 1)
        return;
    const bool shuffled = shuffles(event);
    if (shuffled)
        position = shuffleTarget(position, to, {event}, true, true);
    // The event measured at its new place by the context alone: it stays as it is in the source
    // list, which the player may be walking meanwhile.
    MContext placed(to);
    placed.placeEvent(event, position);
    IPtr<MMacroCommand> conversion;
    if (otherDomain) {
        conversion = IPtr<MMacroCommand>::adopt(new MMacroCommand);
        if (!event->switchDomain(placed, conversion.get(), to.getDomain()))
            return;
    }
    if (shuffled)
        addCommand(new MShuffleMoveCommand(source, event, -shuffleLengthOf(event, from), false));
    if (conversion && !conversion->isEmpty())
        addCommand(conversion.detach());
    addCommand(new MMoveCommand(event, source, destination, position, priorityOffset + event->getPriority()));
    // The gap opened is the length the event takes at its new place, in the destination's domain.
    if (shuffled)
        addCommand(new MShuffleMoveCommand(destination, event, placed.getContextLength(event), false));
}

void MCommandPreparer::moveEventInside(MEvent* event, const MContext& context, double position,
                                       int32_t priorityOffset, int32_t vertical)
{
    MListNode* node = nodeOf(context);
    if (!event || !node || event->hasFlag(MEvent::kPositionLocked))
        return;
    if (shuffles(event) && position != event->getStart()) {
        position = shuffleTarget(position, context, {event}, false, true);
        if (position == event->getStart())
            return;
        const double length = shuffleLengthOf(event, context);
        addCommand(new MShuffleMoveCommand(node, event, -length, false));
        addCommand(new MMoveInsideCommand(event, node, position, priorityOffset + event->getPriority(), vertical));
        // The gap opened is the length the event takes at its new place, measured there without
        // moving it in its list.
        MContext placed(context);
        placed.placeEvent(event, position);
        addCommand(new MShuffleMoveCommand(node, event, placed.getContextLength(event), false));
        return;
    }
    addCommand(new MMoveInsideCommand(event, node, position, priorityOffset + event->getPriority(), vertical));
}

void MCommandPreparer::sizeStart(MEvent* event, const MContext& context, double position)
{
    if (!event)
        return;
    auto* sized = new MSizeStartCommand(event, context, position);
    const double length = sized->getLength();
    addCommand(sized);
    addStartShuffle(event, context, position, length);
}

void MCommandPreparer::sizeEnd(MEvent* event, const MContext& context, double position)
{
    if (!event)
        return;
    addCommand(new MSizeEndCommand(event, context, position));
    addEndShuffle(event, context, position);
}

void MCommandPreparer::sizeEnd(MEvent* event, const MContext& context, double position, double absoluteStart)
{
    if (!event)
        return;
    addCommand(new MSizeEndCommand(event, context, position, absoluteStart));
    addEndShuffle(event, context, position);
}

void MCommandPreparer::moveStart(MEvent* event, const MContext& context, double position)
{
    if (!event)
        return;
    auto* sized = new MMoveStartCommand(event, context, position);
    const double length = sized->getLength();
    addCommand(sized);
    addStartShuffle(event, context, position, length);
}

void MCommandPreparer::moveEnd(MEvent* event, const MContext& context, double position)
{
    if (!event)
        return;
    addCommand(new MMoveEndCommand(event, context, position));
    addEndShuffle(event, context, position);
}

void MCommandPreparer::addStartShuffle(MEvent* event, const MContext& context, double position, double length)
{
    if (!shuffles(event))
        return;
    MListNode* node = nodeOf(context);
    const double back = event->getStart() - position;
    addPostCommand(new MShuffleMoveCommand(node, event, back, true));
    // Content counting in another domain, back at its start with its new length, ends elsewhere
    // than its old end moved by as much as its start: the events after it follow its end.
    if (MContext::sameDomain(context.getDomainFor(event), context.getDomain()))
        return;
    const double end = context.absoluteToLocal(context.absolutePositionInEvent(event, length));
    const double further = end - context.getLocalEnd(event) - back;
    // The two ways of measuring the end leave rounding where the tempo stays: that is no move.
    constexpr double kRounding = 1e-6;
    if (std::abs(further) > kRounding)
        addPostCommand(new MShuffleMoveCommand(node, event, further, false));
}

void MCommandPreparer::addEndShuffle(MEvent* event, const MContext& context, double position)
{
    if (shuffles(event))
        addPostCommand(new MShuffleMoveCommand(nodeOf(context), event, position - context.getLocalEnd(event), false));
}

bool MCommandPreparer::shuffles(const MEvent* event) const
{
    return shuffle_ && !event->hasFlag(MEvent::kNoShuffle);
}

double MCommandPreparer::shuffleLengthOf(const MEvent* event, const MContext& context)
{
    return context.getContextLength(event);
}

double MCommandPreparer::shuffleTarget(double position, const MContext& context, const std::vector<MEvent*>& events,
                                       bool exact, bool skipMoved)
{
    if (events.empty())
        return position;
    double first = events.front()->getStart();
    double sum = 0.0;
    for (const MEvent* event : events) {
        if (event->hasFlag(MEvent::kNoShuffle))
            return position;
        first = std::min(first, event->getStart());
        sum += shuffleLengthOf(event, context);
    }
    MListNode* node = nodeOf(context);
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return 0.0;
    MEvent* nearest = nullptr;
    while (MEvent* event = accessor->next()) {
        if (skipMoved && std::find(events.begin(), events.end(), event) != events.end())
            continue;
        if (!nearest || std::abs(event->getStart() - position) < std::abs(nearest->getStart() - position))
            nearest = event;
    }
    accessor->release();
    if (!nearest)
        return 0.0;
    const double start = nearest->getStart();
    const double end = context.getLocalEnd(nearest);
    double target = start;
    if (position > end)
        target = end;
    else if (position > start)
        target = position - start > end - position ? end : start;
    else if (start - position > position)
        return 0.0;
    if (exact || start <= first)
        return target;
    return std::max(target - sum, 0.0);
}

MSplitCommand* MCommandPreparer::splitAt(MEvent* event, const MContext& context, double position)
{
    if (!event || event->hasFlag(MEvent::kOthersLocked))
        return nullptr;
    // Compared where the split cuts: in a list counting in bars, in its bars with the parts of
    // bars, as the seconds of an end inside a bar would give its bar line.
    const RangeFrame frame(context);
    const double at = frame.at(position);
    if (at <= frame.start(event) + kSplitMargin || at >= frame.end(event) - kSplitMargin)
        return nullptr;
    auto* split = new MSplitCommand(event, context, position);
    addCommand(split);
    return split;
}

bool MCommandPreparer::splitAgain(MSplitCommand* split, double position)
{
    if (split)
        split->addSplitPosition(position);
    return true;
}

} // namespace vorn
