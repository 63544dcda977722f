// MFolderEditMethods' range copy and paste: a folder copies and pastes through the tracks inside
// it, one transfer track per child track, nested folders in turn.
#include "engine/mfoldereditmethods.h"

#include "audio/curves/mrange.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// The folder track whose tracks the context holds; null for another context.
MTrackEvent* folderOf(const MContext& ctx)
{
    MEvent* container = ctx.getContainer();
    return container && container->isTrack() && static_cast<MTrackEvent*>(container)->isFolder()
               ? static_cast<MTrackEvent*>(container)
               : nullptr;
}

// The result is a snapshot of plain pointers without references. Callers can drop entries from it
// without touching the folder's node, and a folder without a node gives an empty list.
std::vector<MEvent*> childTracks(const MTrackEvent& folder)
{
    std::vector<MEvent*> tracks;
    MListNode* node = folder.getListNode();
    for (int32_t i = 0; node && i < node->countEvents(); ++i)
        tracks.push_back(node->eventAt(i));
    return tracks;
}

bool isOfClass(const MEvent* event, const MTransferTrack& transfer)
{
    return event && event->isTrack() && transfer.getSourceClass() && event->isA(transfer.getSourceClass());
}

// The destination of one transfer track among the folder's tracks (null when none).
MTrackEvent* destinationFor(const MTransferTrack& transfer, std::vector<MEvent*>& tracks, size_t& next,
                            bool byPosition)
{
    // By position, the transfer track names its own slot, with negative positions taken as 0.
    // Otherwise the running index decides, and it carries over from one call to the next.
    const size_t at = byPosition ? size_t(std::max(0, transfer.getPosition())) : next;
    MEvent* candidate = at < tracks.size() ? tracks[at] : nullptr;
    if (!candidate || !candidate->isTrack())
        return nullptr;
    auto found = tracks.begin() + std::ptrdiff_t(at);
    // A track of the wrong class in the slot starts a search of the whole list, including tracks
    // before the slot: first for one with the right class and name, then for the first one with
    // the right class.
    if (!isOfClass(candidate, transfer)) {
        auto named = std::find_if(tracks.begin(), tracks.end(), [&](const MEvent* track) {
            return isOfClass(track, transfer) && track->getName() == transfer.getName();
        });
        found = named != tracks.end() ? named
                                      : std::find_if(tracks.begin(), tracks.end(),
                                                     [&](const MEvent* track) { return isOfClass(track, transfer); });
        if (found == tracks.end())
            return nullptr;
    }
    auto* track = static_cast<MTrackEvent*>(*found);
    // Removing the match keeps a later transfer track from getting the same destination. The index
    // then already points at the track after it: with tracks A, B, C, a match on B at 1 leaves A,
    // C and next 1, which is C. By position nothing is removed, so equal positions share a track.
    if (!byPosition) {
        next = size_t(found - tracks.begin());
        tracks.erase(found);
    }
    return track;
}

} // namespace

// Each child track copies itself through its own edit methods, which is how nested folders
// recurse. The result is null when the context holds no folder or the folder has no child tracks;
// otherwise the caller has to release it.
MTransferTrack* MFolderEditMethods::copyRange(const MContext& given, double start, double length, int32_t flags,
                                              int32_t copyMode, MLinkMap* linkMap) const
{
    const MContext& ctx = throughDataTrack(given);
    MTrackEvent* folder = folderOf(ctx);
    if (!folder)
        return nullptr;
    MTransferFolder* transfer = nullptr;
    int32_t position = 0;
    for (MEvent* child : childTracks(*folder)) {
        if (!child->isTrack())
            continue;
        const MContext childContext(ctx, child);
        MTransferTrack* copied = child->getEditMethods().copyRange(childContext, start, length, flags, copyMode, linkMap);
        // A child with nothing to copy still gets a transfer track, so the tracks after it keep
        // their place in the sequence.
        if (!copied)
            copied = new MTransferTrack(childContext, 0, !(flags & kCopyNoTemplate));
        copied->setIndex(position++);
        // Created with the first child track, so a folder without child tracks yields null instead
        // of an empty transfer folder.
        if (!transfer)
            transfer = new MTransferFolder(ctx, 0, !(flags & kCopyNoTemplate));
        transfer->addChild(copied);
    }
    return transfer;
}

// Copies the range of each selected folder block and joins the copies into one transfer track,
// placed relative to the reference position. Entries that are null or of another type are passed
// over, and null comes back when no block gave a copy.
MTransferTrack* MFolderEditMethods::copyBlocks(MFolderDataTrack& dataTrack, double reference, const MContext& ctx,
                                               const std::vector<MEvent*>& selection, int32_t copyMode,
                                               MLinkMap* linkMap) const
{
    MTransferTrack* result = nullptr;
    for (MEvent* block : selection) {
        if (!block || !block->isTypeOf("MFolderDataEvent", true))
            continue;
        const double d = ctx.getAbsoluteStart(block);
        const double e = ctx.getAbsoluteEnd(block);
        MTransferTrack* copied =
            dataTrack.getEditMethods().copyRange(ctx, d, e - d, kCopyInsideOnly | kCopyMarkSource, copyMode, linkMap);
        if (!copied)
            continue;
        // The tick distance is the difference of two converted positions, not a conversion of the
        // distance, because the two differ when the tempo changes in between. A block at 12 s with
        // reference 10 s shifts by 2 s and by ticks(12) minus ticks(10).
        if (d != reference)
            copied->shift(d - reference, ctx.secondsToTicks(d) - ctx.secondsToTicks(reference));
        if (!result) {
            result = copied;
            continue;
        }
        // The first copy becomes the result and later ones are merged into it, after which their
        // own reference is given up.
        result->merge(*copied);
        copied->release();
    }
    // Runs once, after the last merge, so that it covers the joined content.
    if (result)
        result->prepareForPaste();
    return result;
}

bool MFolderEditMethods::pasteRange(MCommandPreparer& preparer, const MContext& given, MTransferTrack* track,
                                    const MRangeTriple& range, int32_t flags, int32_t copyMode, MLinkMap* linkMap) const
{
    const MContext& ctx = throughDataTrack(given);
    // Taken from the given context, because ctx may already lead past the data track to the folder
    // itself.
    MEvent* holder = given.getContainer();
    auto* dataTrack =
        holder && holder->isTypeOf("MFolderDataTrack", true) ? static_cast<MFolderDataTrack*>(holder) : nullptr;
    MTrackEvent* folder = folderOf(ctx);
    // A folder the paste has just created is not in the tree yet: the context knows the root.
    MEvent* project = ctx.getRoot();
    MRoot* root = project && project->isTypeOf("MRoot") ? static_cast<MRoot*>(project) : nullptr;
    // The cast to MTransferFolder below relies on the isFolder test here.
    if (!folder || !root || !track || !track->isFolder())
        return false;
    MListNode* node = folder->getListNode();
    std::vector<MEvent*> tracks = childTracks(*folder);
    const bool byPosition = (flags & kPasteByPosition) != 0;
    const auto transfers = linksOf<MTransferTrack>(static_cast<MTransferFolder*>(track)->getChildren());
    // Tracks made for the paste go into the folder's node: one that takes no tracks refuses the
    // paste, before anything is prepared, when a transfer track has no partner there.
    if (!node || !node->isTypeOf("MTrackList")) {
        // This trial run works on its own list and index, so the real pass below starts with the
        // full list and index 0.
        std::vector<MEvent*> remaining = tracks;
        size_t at = 0;
        for (MTransferTrack* transfer : transfers)
            if (!destinationFor(*transfer, remaining, at, byPosition))
                return false;
    }
    size_t next = 0;
    for (MTransferTrack* transfer : transfers) {
        MTrackEvent* destination = destinationFor(*transfer, tracks, next, byPosition);
        // The new track is not added to the local list, so later transfer tracks are not matched
        // with it.
        if (!destination)
            destination = createTrackForTransfer(*transfer, *root, preparer, node);
        // A locked destination is skipped without failing the paste. Unless pasting by position,
        // it has already been taken from the list, so its content does not move on to another
        // track.
        if (!destination || destination->isLocked())
            continue;
        const MContext childContext(ctx, destination);
        destination->getEditMethods().pasteRange(preparer, childContext, transfer, range, flags, copyMode, linkMap);
    }
    // The data track's next full rebuild selects the block over the pasted range.
    if (dataTrack)
        dataTrack->setObjectAttribute(MFolderDataTrack::kIdSelection, new MRange(range.seconds.start, range.seconds.end),
                                      FAttributeList::kTakeOver, MEvent::kAttrNotSaved | MEvent::kAttrNotCopied);
    return true;
}

} // namespace vorn
