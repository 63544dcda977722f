// The preparer's automation operations: the spike clean-up, overwriting a range of points, and
// the automation that follows moved or copied events.
#include "automation/mautomationeditmethods.h"
#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "automation/mremovespikespostcommand.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace vorn {

namespace {

using Methods = MAutomationTrackEditMethods;

// Where a join moved out of a narrow overwritten range lands instead, as a share of the range.
constexpr double kNarrowShare = 0.25;
// Two shifts closer than this are the same.
constexpr double kShiftTolerance = 1e-4;

MAutomationTrackEvent* asLane(MEvent* event)
{
    return event && event->isTypeOf("MAutomationTrackEvent", true) ? static_cast<MAutomationTrackEvent*>(event)
                                                                    : nullptr;
}

} // namespace

void MCommandPreparer::addRemoveSpikes(MListNode* list)
{
    if (MMacroCommand* posts = getPostMacroCommand(false)) {
        for (CmDLinkedListIterator it = posts->commandIterator(); !it.done(); it.next()) {
            auto* command = static_cast<MCommand*>(it.current());
            if (command->isTypeOf("MRemoveSpikesPostCommand", true) &&
                static_cast<MRemoveSpikesPostCommand*>(command)->getList() == list)
                return;
        }
    }
    addPostCommand(new MRemoveSpikesPostCommand(list, -1.0));
}

void MCommandPreparer::indexQueuedChange(MCommand* command)
{
    if (!command)
        return;
    if (command->isTypeOf("MMacroCommand")) {
        auto* macro = static_cast<MMacroCommand*>(command);
        for (CmDLinkedListIterator it = macro->commandIterator(); !it.done(); it.next())
            indexQueuedChange(static_cast<MCommand*>(it.current()));
    } else if (command->isTypeOf("MInsertCommand", true)) {
        auto* insert = static_cast<MInsertCommand*>(command);
        if (insert->getEvent())
            queuedChanges_[insert->getNode()].push_back({insert->getEvent(), QueuedChange::kInsert, 0.0});
    } else if (command->isTypeOf("MRemoveCommand", true)) {
        auto* remove = static_cast<MRemoveCommand*>(command);
        queuedChanges_[remove->getNode()].push_back({remove->getEvent(), QueuedChange::kRemove, 0.0});
    } else if (command->isTypeOf("MMoveInsideCommand", true)) {
        auto* move = static_cast<MMoveInsideCommand*>(command);
        if (move->getEvent())
            queuedChanges_[move->getNode()].push_back({move->getEvent(), QueuedChange::kMove, move->getStart()});
    }
}

const std::vector<MCommandPreparer::QueuedChange>* MCommandPreparer::indexedChanges(const MListNode* list)
{
    const int32_t count = mainMacro_ ? mainMacro_->countCommands() : 0;
    // Commands that left the macro or one below it since the last read start the index again.
    countPerformed();
    if (count > indexedCommands_) {
        // Commands are appended: the ones not indexed yet are the last, reached from the tail.
        CmDLinkedListIterator it = mainMacro_->commandIterator();
        it.last();
        it.skipBack(count - indexedCommands_ - 1);
        for (; !it.done(); it.next())
            indexQueuedChange(static_cast<MCommand*>(it.current()));
        indexedCommands_ = count;
    }
    const auto found = queuedChanges_.find(list);
    return found == queuedChanges_.end() ? nullptr : &found->second;
}

std::vector<MCommandPreparer::QueuedEvent> MCommandPreparer::listedStarts(const MListNode* list)
{
    std::vector<QueuedEvent> events;
    if (!list)
        return events;
    // One walk of the list: a recorded lane holds many points, and a lookup by index would walk
    // from the head for each of them.
    MAccessor* accessor = list->newAccessor(MAccessor::kRead);
    events.reserve(size_t(list->countEvents()));
    while (MEvent* event = accessor->next())
        events.push_back({event, event->getStart()});
    accessor->release();
    return events;
}

std::vector<MCommandPreparer::QueuedEvent> MCommandPreparer::queuedEvents(const MListNode* list)
{
    std::vector<QueuedEvent> events = listedStarts(list);
    const std::vector<QueuedChange>* changes = list ? indexedChanges(list) : nullptr;
    if (!changes)
        return events;
    // An event's last insertion or removal decides whether it is there, and an inserted one
    // takes its place among the others at that insertion: one pass over the changes and one
    // over the list, however many points the edit removes.
    std::unordered_map<const MEvent*, size_t> last;
    for (size_t i = 0; i < changes->size(); ++i)
        if ((*changes)[i].kind != QueuedChange::kMove)
            last[(*changes)[i].event] = i;
    if (last.empty())
        return events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const QueuedEvent& queued) { return last.count(queued.event) != 0; }),
                 events.end());
    bool appended = false;
    for (size_t i = 0; i < changes->size(); ++i) {
        const QueuedChange& change = (*changes)[i];
        if (change.kind == QueuedChange::kInsert && last[change.event] == i) {
            events.push_back({change.event, change.event->getStart()});
            appended = true;
        }
    }
    // The list keeps its own in the order of their starts; only insertions need a place.
    if (appended)
        std::stable_sort(events.begin(), events.end(),
                         [](const QueuedEvent& a, const QueuedEvent& b) { return a.start < b.start; });
    return events;
}

std::vector<MCommandPreparer::QueuedEvent> MCommandPreparer::queuedStarts(const MListNode* list)
{
    std::vector<QueuedEvent> placed = queuedEvents(list);
    const std::vector<QueuedChange>* changes = list ? indexedChanges(list) : nullptr;
    std::unordered_map<const MEvent*, double> moved;
    if (changes)
        for (const QueuedChange& change : *changes)
            if (change.kind == QueuedChange::kMove)
                moved[change.event] = change.start;
    if (moved.empty())
        return placed;
    for (QueuedEvent& queued : placed) {
        const auto found = moved.find(queued.event);
        if (found != moved.end())
            queued.start = found->second;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const QueuedEvent& a, const QueuedEvent& b) { return a.start < b.start; });
    return placed;
}

bool MCommandPreparer::replaceAutomationRange(const MContext& context, MListNode* list, double start, double length,
                                              std::vector<MParamEvent*> points)
{
    MAutomationTrackEvent* lane = length > 0.0 && list ? Methods::editableLane(context) : nullptr;
    if (!lane || lane->getListNode() != list) {
        for (MParamEvent* point : points)
            point->release();
        return false;
    }
    const std::vector<QueuedEvent> current = queuedStarts(list);
    const double i0 = context.absoluteToLocal(start);
    const double j0 = context.absoluteToLocal(start + length);
    const double tolerance = Methods::automationTimeTolerance(list);
    std::vector<MParamEvent*> startGroup;
    std::vector<MParamEvent*> endGroup;
    for (const QueuedEvent& queued : current) {
        if (!queued.event->isTypeOf("MParamEvent", true) || queued.start < i0 - tolerance)
            continue;
        auto* point = static_cast<MParamEvent*>(queued.event);
        const double m = queued.start;
        if (Methods::coincide(m, i0, tolerance)) {
            startGroup.push_back(point);
        } else if (Methods::coincide(m, j0, tolerance)) {
            endGroup.push_back(point);
        } else if (m > i0) {
            if (m >= j0)
                break;
            Methods::removePoint(*this, list, point);
        }
    }
    // The old curve's values at the borders: at a jump (points at one time) the one the curve
    // before the range arrives with, the first, and the one the curve after it goes on from, the
    // last; these are the points the joins keep.
    float value = 0.0f;
    double vS = -1.0;
    double vE = -1.0;
    if (!startGroup.empty())
        vS = startGroup.front()->getValue();
    else if (Methods::valueAt(*lane, current, start, value))
        vS = value;
    if (!endGroup.empty())
        vE = endGroup.back()->getValue();
    else if (Methods::valueAt(*lane, current, start + length, value))
        vE = value;
    bool newStart = false;
    bool newEnd = false;
    std::vector<MParamEvent*> inserted;
    for (MParamEvent* point : points) {
        const double n = point->getStart();
        if (Methods::coincide(n, i0, tolerance)) {
            newStart = true;
        } else if (n < i0) {
            point->release();
            continue;
        }
        if (std::fabs(n - j0) <= tolerance) {
            if (vE > -1.0 && point->isCurveEnd())
                point->setCurveEndDirect(false);
            newEnd = true;
        } else if (n > j0) {
            point->release();
            continue;
        }
        inserted.push_back(point);
        addCommand(new MInsertCommand(point, list));
    }
    // The points moved below are not in the list yet: their insert commands run later.
    MParamEvent* first = inserted.empty() ? nullptr : inserted.front();
    MParamEvent* last = inserted.empty() ? nullptr : inserted.back();
    if (vS >= 0.0) {
        if (newStart) {
            for (size_t i = 1; i < startGroup.size(); ++i)
                Methods::removePoint(*this, list, startGroup[i]);
            if (first && Methods::valuesDiffer(first->getValue(), vS)) {
                first->setStart(i0 + Methods::kJoinStep);
                MParamEvent* second = inserted.size() > 1 ? inserted[1] : nullptr;
                if (second && second->getStart() < first->getStart()) {
                    second->setStart(0.5 * (second->getStart() + i0));
                    if (second->getStart() > j0)
                        second->setStart(i0 + (j0 - i0) * kNarrowShare);
                }
                Methods::insertPoint(*this, list, i0, vS, false);
            }
        } else {
            if (startGroup.empty())
                Methods::insertPoint(*this, list, i0, vS, false);
            if (first)
                Methods::insertPoint(*this, list, i0 + Methods::kJoinStep, first->getValue(), false);
        }
    }
    if (vE >= 0.0) {
        if (newEnd) {
            for (size_t i = 0; i + 1 < endGroup.size(); ++i)
                Methods::removePoint(*this, list, endGroup[i]);
            if (last && Methods::valuesDiffer(last->getValue(), vE)) {
                last->setStart(last->getStart() - Methods::kJoinStep);
                MParamEvent* before = inserted.size() > 1 ? inserted[inserted.size() - 2] : nullptr;
                if (before && before->getStart() > last->getStart()) {
                    before->setStart(0.5 * (before->getStart() + j0));
                    if (before->getStart() < i0)
                        before->setStart(j0 - (j0 - i0) * kNarrowShare);
                }
                Methods::insertPoint(*this, list, j0, vE, false);
            }
        } else {
            if (endGroup.empty())
                Methods::insertPoint(*this, list, j0, vE, false);
            if (last && !last->isCurveEnd())
                Methods::insertPoint(*this, list, j0 - Methods::kJoinStep, last->getValue(), false);
        }
    }
    // Without a value on either side the new points stand alone: the curve ends after them, and
    // starts at 0 with the parameter's present value where there is one.
    if (vS < 0.0 && vE < 0.0 && last) {
        last->setCurveEndDirect(true);
        if (UValue* parameter = lane->getParameterValue())
            Methods::insertPoint(*this, list, 0.0, parameter->getNormalized(), true);
    }
    if (!current.empty())
        addRemoveSpikes(list);
    return true;
}

bool MCommandPreparer::moveAutomationWithEvents(const MContext& source, MAutomationNode* node, const MRange& range,
                                                double offset, double tickOffset, bool copy,
                                                const MContext* destinationContext, MAutomationNode* destinationNode)
{
    if (!node)
        return false;
    if (!destinationContext)
        destinationContext = &source;
    if (!destinationNode)
        destinationNode = node;
    const bool sameNode = destinationNode == node;
    const double c = range.start;
    const double d = range.end;
    const double w = d - c;
    if (w <= 0.0 || (sameNode && !copy && offset == 0.0 && tickOffset == 0.0))
        return true;
    MLinkMap links;
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        MAutomationTrackEvent* lane = asLane(node->eventAt(i));
        if (!lane || !lane->getListNode() || lane->getListNode()->countEvents() == 0)
            continue;
        MAutomationTrackEvent* target =
            sameNode ? lane
                     : destinationNode->findOrMakeLane(*this, lane->getParameter(), lane->getName(), lane->getCurveMode());
        if (target->isLocked())
            continue;
        const MContext from(source, lane);
        const MContext to(*destinationContext, target);
        const Methods& methods = Methods::instance();
        IPtr<MTransferTrack> transfer =
            IPtr<MTransferTrack>::adopt(methods.copyRange(from, c, w, MEditMethods::kCopyPositionLockOnly, 0, &links));
        if (transfer) {
            const bool musical = to.getDomain().getKind() == kTimeTicks;
            const double g = c + offset;
            const double tc = to.secondsToTicks(c);
            const double td = to.secondsToTicks(d);
            const double h = musical ? to.ticksToLocal(tc + tickOffset) : to.absoluteToLocal(g);
            const bool sameKind = from.getDomain().getKind() == to.getDomain().getKind();
            // Across domain kinds a point keeps its distance from the range start as the source
            // measures it at its place, converted there into the destination's unit.
            const double fromStart = from.absoluteToLocal(c);
            const double toStart = to.absoluteToLocal(c);
            std::vector<MParamEvent*> clones;
            for (CmIDLink* link = transfer->getEvents().getHead(); link; link = link->getNext()) {
                auto* clone = new MParamEvent(*static_cast<MParamEvent*>(link));
                const double x = clone->getStart();
                clone->setStart(
                    (sameKind ? x : to.absoluteToLocal(from.localToAbsolute(fromStart + x)) - toStart) + h);
                clone->setRoot(target->getRoot());
                clones.push_back(clone);
            }
            if (musical) {
                const double s0 = to.ticksToSeconds(tc + tickOffset);
                replaceAutomationRange(to, target->getListNode(), s0, to.ticksToSeconds(td + tickOffset) - s0,
                                       std::move(clones));
            } else {
                replaceAutomationRange(to, target->getListNode(), g, w, std::move(clones));
            }
        }
        if (copy)
            continue;
        // The old and the new range overlap: only the part the events left is cleared.
        const double shift = std::fabs(offset);
        if (sameNode && shift <= w && std::fabs(shift - w) >= kShiftTolerance) {
            if (offset > 0.0)
                methods.deleteRangeInMode(*this, from, c, offset, false, Methods::kRangeKeepStart);
            else
                methods.deleteRangeInMode(*this, from, d + offset, -offset, false, Methods::kRangeTakeEnd);
        } else {
            methods.deleteRangeInMode(*this, from, c, w, false, Methods::kRangeJoin);
        }
    }
    return true;
}

} // namespace vorn
