// MRemoveOverlapsPostCommand and MRemoveRangePostCommand: their sub-commands, worked out at the
// first do.
#include "engine/mpostcommands.h"

#include "audio/curves/mrange.h"
#include "base/classfactory.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mevent.h"
#include "engine/minsertcommand.h"
#include "engine/mreplacecommand.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace vorn {

namespace {

// Trims or deletes events after an edit, as macros whose sub-commands are worked out in the first
// doAction(). For overlaps, computeTrims() walks the node, queues the placed events ahead of the
// others they touch, and cuts each queued event by the spans gathered from those before it, while
// cutKeeping() and dropPiece() look after the references of the pieces. For a range, the
// container's edit methods prepare the deletion for the macro. Both classes clear hasContext_ when
// they compute, so the work is not done twice.
FUnknown* createRemoveOverlaps()
{
    return static_cast<FObject*>(new MRemoveOverlapsPostCommand());
}

FUnknown* createRemoveRange()
{
    // An object made without arguments has hasContext_ false, so its doAction() computes nothing
    // and runs the macro as it is.
    return static_cast<FObject*>(new MRemoveRangePostCommand());
}

// Cuts the piece at the position; the side kept (left or right) is answered with the caller's
// reference, the other released. Null when the position is not inside the piece.
MEvent* cutKeeping(const MContext& context, MEvent* piece, double position, bool keepLeft, bool selected)
{
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    if (!piece->split(context, position, left, right))
        return nullptr;
    MEvent* kept = keepLeft ? left : right;
    (keepLeft ? right : left)->release();
    kept->setSelected(selected);
    return kept;
}

// Takes a piece that has been cut further out of the list and gives back its reference. The event
// being trimmed is never in the list, so passing it, as the first cut does, changes nothing.
void dropPiece(std::vector<MEvent*>& pieces, MEvent* piece)
{
    auto it = std::find(pieces.begin(), pieces.end(), piece);
    if (it == pieces.end())
        return;
    pieces.erase(it);
    piece->release();
}

} // namespace

MetaClass MRemoveOverlapsPostCommand::metaClass("MRemoveOverlapsPostCommand", &createRemoveOverlaps, nullptr,
                                                &MMacroCommand::metaClass);
MetaClass MRemoveRangePostCommand::metaClass("MRemoveRangePostCommand", &createRemoveRange, nullptr,
                                             &MMacroCommand::metaClass);

MRemoveOverlapsPostCommand::MRemoveOverlapsPostCommand(const MContext& context, MEvent* placed)
    : hasContext_(true), context_(context)
{
    addPlacedEvent(placed);
}

// Keeps the bare pointer and takes no reference, so the event must live until the first do. Null
// is skipped, and with nothing placed doAction() computes no trims.
void MRemoveOverlapsPostCommand::addPlacedEvent(MEvent* event)
{
    if (event)
        placed_.push_back(event);
}

bool MRemoveOverlapsPostCommand::doAction()
{
    // The trims must be in the macro before the base class runs it. Later calls find hasContext_
    // false and leave the commands as they are.
    if (getState() == kActionNew && hasContext_ && !placed_.empty())
        computeTrims();
    return MMacroCommand::doAction();
}

void MRemoveOverlapsPostCommand::computeTrims()
{
    MListNode* node = context_.getContainer() ? context_.getContainer()->getListNode() : nullptr;
    hasContext_ = false;
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kRead) : nullptr;
    if (!accessor) {
        placed_.clear();
        return;
    }
    MRanges placedRanges;
    for (MEvent* event : placed_)
        placedRanges.addRange(context_.getAbsoluteStart(event), context_.getAbsoluteEnd(event));
    // A placed event that the walk does not meet in the node still widens placedRanges, but it
    // never enters work and so covers nothing.
    const std::unordered_set<const MEvent*> placed(placed_.begin(), placed_.end());
    double low = 0.0;
    double high = 0.0;
    placedRanges.getBounds(low, high);
    std::deque<MEvent*> work;
    std::vector<MEvent*> others;
    size_t placedCount = 0;
    while (MEvent* event = accessor->next()) {
        const double start = context_.getAbsoluteStart(event);
        const double end = context_.getAbsoluteEnd(event);
        // Stopping relies on the accessor delivering events by ascending start: beyond the highest
        // placed end nothing further can overlap.
        if (start > high)
            break;
        if (end <= low || !placedRanges.overlaps(start, end))
            continue;
        if (placed.count(event) == 0) {
            others.push_back(event);
        } else if (hasCommandFlag(kLastPlacedWins)) {
            // Placed events A, B, C in list order are queued as C, B, A, so C is handled first and
            // stays whole.
            work.push_front(event);
            ++placedCount;
        } else {
            // During the walk work holds placed events only, so this position is its end and A, B,
            // C keep their order.
            work.insert(work.begin() + std::ptrdiff_t(placedCount++), event);
        }
    }
    accessor->release();
    work.insert(work.end(), others.begin(), others.end());

    MRanges covered;
    for (size_t index = 0; index < work.size(); ++index) {
        MEvent* event = work[index];
        const double d = context_.getAbsoluteStart(event);
        const double e = context_.getAbsoluteEnd(event);
        if (hasCommandFlag(kKeepPlaced) && index < placedCount) {
            covered.addRange(d, e);
            continue;
        }
        const bool selected = event->isSelected();
        std::vector<MEvent*> pieces;
        MEvent* piece = event;
        // Spans that end before both ends of the event or start after both leave it alone: only
        // those from the first ending at or after the lower to the last starting at or before
        // the higher are looked at.
        const double lower = std::min(d, e);
        const double higher = std::max(d, e);
        for (int32_t i = covered.firstEndingFrom(lower); i < covered.count() && covered.getStart(i) <= higher; ++i) {
            const double g = covered.getStart(i);
            const double l = covered.getEnd(i);
            // The span begins inside the event. An event from 0 to 10 with spans 2 to 4 and 6 to 8
            // first gives 0 to 2 and 4 to 10; the second span turns 4 to 10 into 4 to 6 and 8 to
            // 10, and 4 to 10 is dropped.
            if (d < g && g < e) {
                if (MEvent* left = cutKeeping(context_, piece, g, true, selected))
                    pieces.push_back(left);
                if (l < e)
                    if (MEvent* right = cutKeeping(context_, piece, l, false, selected))
                        pieces.push_back(right);
                dropPiece(pieces, piece);
                // The spans are taken in ascending order, so the next one can only cut the
                // rightmost piece.
                if (!pieces.empty())
                    piece = pieces.back();
            } else if (g <= d && l >= e) {
                // The span covers the whole event, as 2 to 8 does 3 to 7. Nothing remains to put
                // in its place, so it is removed rather than replaced.
                if (pieces.empty())
                    addCommand(new MRemoveCommand(event, node));
            } else if (d < l && l < e) {
                // The span covers only the head: 2 to 6 over 4 to 10 leaves 6 to 10. A span ending
                // exactly at the event's start fails d < l and cuts nothing.
                if (MEvent* right = cutKeeping(context_, piece, l, false, selected)) {
                    dropPiece(pieces, piece);
                    pieces.push_back(right);
                    piece = right;
                }
            }
        }
        if (!pieces.empty()) {
            auto* replace = new MReplaceCommand(node, event, nullptr);
            for (MEvent* kept : pieces)
                replace->addNewEvent(kept);
            addCommand(replace);
        }
        // The full original span counts even if the event was itself cut or removed, so later
        // events are trimmed by all of it.
        covered.addRange(d, e);
    }
    placed_.clear();
}

MRemoveRangePostCommand::MRemoveRangePostCommand(const MContext& context, double start, double end)
    : hasContext_(true), context_(context), rangeStart_(start), rangeEnd_(end)
{
}

bool MRemoveRangePostCommand::doAction()
{
    if (getState() == kActionNew && hasContext_) {
        hasContext_ = false;
        MEvent* container = context_.getContainer();
        MRoot* root = context_.getRoot() ? context_.getRoot()->getRoot() : nullptr;
        // The preparer lives only in this block, so it is gone before the base class runs the
        // sub-commands.
        MCommandPreparer preparer(root, this, false);
        // The operation takes a length: the stored end would delete from the start on by the
        // end's distance from zero.
        if (container)
            container->getEditMethods().deleteRange(preparer, context_, rangeStart_, rangeEnd_ - rangeStart_, false,
                                                    nullptr, false);
        context_ = MContext();
    }
    return MMacroCommand::doAction();
}

} // namespace vorn
