// MRoot's range copy of every track into a transfer matrix and the paste of a matrix, which
// decides which transfer track goes into which track and creates the tracks that are missing.
#include "engine/mroot.h"

#include "automation/mautomationnode.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/meditmethods.h"
#include "engine/mfoldertrack.h"
#include "engine/mtrackevent.h"
#include "engine/mtrackeventconstructor.h"
#include "engine/mtransfermatrix.h"
#include "engine/mtransfertrack.h"
#include "engine/mtraversaltask.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// The project's tracks for both operations: the global tracks that the track list does not
// show, then the events of the root's list in list order, folders included but not their
// contents.
std::vector<MEvent*> topLevelTracks(const MRoot& root)
{
    std::vector<MEvent*> tracks;
    for (MTrackEvent* global : root.getGlobalTracks())
        if (!global->getParentNode())
            tracks.push_back(global);
    MListNode* node = root.getListNode();
    for (int32_t i = 0; node && i < node->countEvents(); ++i)
        tracks.push_back(node->eventAt(i));
    return tracks;
}

bool isTrackOf(const MEvent* event, const MTransferTrack& transfer)
{
    const char* source = transfer.getSourceClass();
    return event && event->isTrack() && source && event->isA(source);
}

std::vector<MEvent*> tracksIn(const MTrackEvent& folder)
{
    std::vector<MEvent*> tracks;
    MListNode* node = folder.getListNode();
    for (int32_t i = 0; node && i < node->countEvents(); ++i)
        if (node->eventAt(i)->isTrack())
            tracks.push_back(node->eventAt(i));
    return tracks;
}

// Whether every destination is a track of exactly its transfer track's class, folders holding
// transfer folders with as many children checked level by level.
bool pairsExactly(const std::vector<MEvent*>& destinations, const std::vector<MTransferTrack*>& transfers)
{
    std::vector<std::pair<std::vector<MEvent*>, std::vector<MTransferTrack*>>> levels{{destinations, transfers}};
    for (size_t level = 0; level < levels.size(); ++level) {
        const auto [tracks, sources] = levels[level];
        if (tracks.size() != sources.size())
            return false;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (!isTrackOf(tracks[i], *sources[i]))
                return false;
            auto* track = static_cast<MTrackEvent*>(tracks[i]);
            if (!track->isFolder() || !sources[i]->isFolder())
                continue;
            std::vector<MTransferTrack*> children;
            const CmILinkedList& list = static_cast<MTransferFolder*>(sources[i])->getChildren();
            for (CmILink* link : linksOf<CmILink>(list))
                children.push_back(static_cast<MTransferTrack*>(link));
            levels.emplace_back(tracksIn(*track), children);
        }
    }
    return true;
}

std::vector<MTransferTrack*> topLevelTransfers(const MTransferMatrix& matrix)
{
    std::vector<MTransferTrack*> transfers;
    for (CmILink* link : linksOf<CmILink>(matrix.getTracks()))
        transfers.push_back(static_cast<MTransferTrack*>(link));
    return transfers;
}

// One paste of a matrix: the preparer on the caller's macro, the root's context, the moved
// ranges and the link map every track shares.
struct MatrixPaste
{
    MatrixPaste(MRoot& root, MMacroCommand* macro, MTransferMatrix* matrix, double position, int32_t flags,
                int32_t copyMode)
        : root(root), preparer(&root, macro), context(IPtr<MEditContext>::adopt(root.createEditContext(nullptr))),
          range(matrix->getRange()), flags(flags), copyMode(copyMode), linkMap(matrix)
    {
        range.moveToSeconds(context.get(), position);
    }

    bool selectedOnly() const { return (flags & MRoot::kPasteSelectedTracksOnly) != 0; }

    void paste(MTrackEvent* track, const MContext& trackContext, MTransferTrack& transfer, int32_t extraFlags)
    {
        track->getEditMethods().pasteRange(preparer, trackContext, &transfer, range, flags | extraFlags, copyMode,
                                           &linkMap);
    }

    // Nothing for an unselected track while only selected ones take the paste.
    void pasteInto(MTrackEvent* track, const MContext& trackContext, MTransferTrack& transfer)
    {
        if (!selectedOnly() || track->isSelected())
            paste(track, trackContext, transfer, 0);
    }

    // A track made for the transfer track takes its paste whatever the selection.
    void createAndPaste(MTransferTrack& transfer)
    {
        if (MTrackEvent* track = createTrackForTransfer(transfer, root, preparer, root.getListNode()))
            paste(track, MContext(*context, track), transfer, MEditMethods::kPasteKeepOverlaps);
    }

    MRoot& root;
    MCommandPreparer preparer;
    IPtr<MEditContext> context;
    MRangeTriple range;
    int32_t flags;
    int32_t copyMode;
    MLinkMap linkMap;
};

// Matching by kind: every transfer track that is no folder goes into a track of its source
// class anywhere in the tree, the one of its name first.
void pasteByKind(MatrixPaste& paste, const MTransferMatrix& matrix)
{
    MGlobalTrackCollector collector;
    paste.root.traverse(collector, true, true);
    using Group = std::vector<const MGlobalTrackCollector::Found*>;
    std::vector<std::pair<std::string, Group>> destinations;
    auto groupOf = [&destinations](const char* kind) -> Group* {
        for (auto& [name, tracks] : destinations)
            if (name == kind)
                return &tracks;
        return nullptr;
    };
    for (const MGlobalTrackCollector::Found& found : collector.getFound()) {
        if (Group* group = groupOf(found.track->className()))
            group->push_back(&found);
        else
            destinations.emplace_back(found.track->className(), Group{&found});
    }
    std::vector<MTransferTrack*> transfers;
    matrix.collectTracks(transfers);
    for (MTransferTrack* transfer : transfers) {
        const char* kind = transfer->getSourceClass();
        Group* group = kind ? groupOf(kind) : nullptr;
        const MGlobalTrackCollector::Found* destination = nullptr;
        if (group && !group->empty()) {
            auto named = group->begin();
            while (named != group->end() && (*named)->track->getName() != transfer->getName())
                ++named;
            auto taken = named != group->end() ? named : group->begin();
            destination = *taken;
            group->erase(taken);
        }
        if (destination)
            paste.pasteInto(destination->track, *destination->context, *transfer);
        else if (!paste.selectedOnly())
            paste.createAndPaste(*transfer);
    }
}

// Matching in order, into a project whose track list is empty: each transfer track takes the
// next of the project's tracks (its global tracks) when that is of its class, else the first
// unused one of its class (of its name first); without one its track is made. The selection
// plays no part.
void pasteInOrder(MatrixPaste& paste, const std::vector<MEvent*>& destinations,
                  const std::vector<MTransferTrack*>& transfers)
{
    std::vector<bool> used(destinations.size(), false);
    size_t next = 0;
    for (MTransferTrack* transfer : transfers) {
        const size_t walked = next < destinations.size() ? next++ : destinations.size();
        size_t found = destinations.size();
        if (walked < destinations.size() && destinations[walked]->isTrack()) {
            if (!used[walked] && isTrackOf(destinations[walked], *transfer)) {
                found = walked;
            } else {
                for (size_t i = 0; i < destinations.size(); ++i) {
                    if (used[i] || !isTrackOf(destinations[i], *transfer))
                        continue;
                    if (found == destinations.size())
                        found = i;
                    if (destinations[i]->getName() == transfer->getName()) {
                        found = i;
                        break;
                    }
                }
            }
        }
        if (found == destinations.size()) {
            paste.createAndPaste(*transfer);
            continue;
        }
        used[found] = true;
        auto* track = static_cast<MTrackEvent*>(destinations[found]);
        paste.paste(track, MContext(*paste.context, track), *transfer, 0);
    }
}

} // namespace

MTrackEvent* createTrackForTransfer(const MTransferTrack& transfer, MRoot& root, MCommandPreparer& preparer,
                                    MListNode* node)
{
    MTrackEvent* track = nullptr;
    if (MTrackEvent* shape = transfer.getTrackTemplate()) {
        MEvent* copy = shape->copy(MEvent::kCopyWithoutContent);
        track = copy && copy->isTypeOf("MTrackEvent") ? static_cast<MTrackEvent*>(copy) : nullptr;
        if (!track && copy)
            copy->release();
    } else if (transfer.isFolder()) {
        track = new MFolderTrack(&root, transfer.getName());
    } else if (MEvent* first = transfer.firstEvent()) {
        track = createTrackEventFor(static_cast<CmObject*>(first), &root);
    }
    if (!track)
        return nullptr;
    track->setName(transfer.getName());
    // Musical content and automation count by this project's tempo and signature.
    if (root.getTempoTrack() && root.getSignatureTrack()) {
        const TTimeDomain musical(root.getTempoTrack(), root.getSignatureTrack());
        MDataNode* automation = track->getAutomationNode();
        for (MDataNode* node : {static_cast<MDataNode*>(track->getListNode()), automation})
            if (node && node->getDomain().getKind() == kTimeTicks)
                node->setDomain(musical);
    }
    if (!preparer.insertTrack(track, node, -1, false)) {
        track->release();
        return nullptr;
    }
    return track;
}

MTransferMatrix* MRoot::copyRange(double start, double end, int32_t copyFlags, int32_t copyMode)
{
    const std::vector<MEvent*> tracks = topLevelTracks(*this);
    if (tracks.empty())
        return nullptr;
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(createEditContext(nullptr));
    auto* matrix = new MTransferMatrix;
    matrix->setRange(start, end, context.get());
    matrix->setFlags(matrix->getFlags() | MTransferMatrix::kProjectCopy);
    MLinkMap linkMap(matrix);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const MContext trackContext(*context, tracks[i]);
        MTransferTrack* transfer =
            tracks[i]->getEditMethods().copyRange(trackContext, start, end - start, copyFlags, copyMode, &linkMap);
        if (!transfer)
            transfer = new MTransferTrack(trackContext, 0, !(copyFlags & MEditMethods::kCopyNoTemplate));
        transfer->setIndex(int32_t(i));
        matrix->addTrack(transfer);
    }
    return matrix;
}

bool MRoot::insertTransferMatrix(MMacroCommand* macro, MTransferMatrix* matrix, double position, int32_t pasteFlags,
                                 int32_t copyMode)
{
    if (!macro || !matrix)
        return false;
    MatrixPaste paste(*this, macro, matrix, position, pasteFlags, copyMode);
    const std::vector<MEvent*> destinations = topLevelTracks(*this);
    const std::vector<MTransferTrack*> transfers = topLevelTransfers(*matrix);
    if (!destinations.empty() && pairsExactly(destinations, transfers)) {
        for (size_t i = 0; i < transfers.size(); ++i) {
            auto* track = static_cast<MTrackEvent*>(destinations[i]);
            paste.pasteInto(track, MContext(*paste.context, track), *transfers[i]);
        }
    } else if (getListNode() && getListNode()->countEvents() > 0) {
        pasteByKind(paste, *matrix);
    } else {
        pasteInOrder(paste, destinations, transfers);
    }
    return true;
}

} // namespace vorn
