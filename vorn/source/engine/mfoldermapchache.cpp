// The mapping of events onto another folder's tracks and the cache of the tracks it creates.
#include "engine/mfoldermapchache.h"

#include "collect/cmcontainer.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"

#include <memory>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// One level of the way from a folder down to an event: the position in the parent node and the
// event found there.
struct PathStep
{
    int32_t index;
    MEvent* event;
};

// The position of the event among its siblings; -1 also when the node gives no accessor.
int32_t indexInNode(MDataNode* node, MEvent* event)
{
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
    return accessor ? accessor->indexOf(event) : -1;
}

MEvent* eventAt(MDataNode* node, int32_t index)
{
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(node ? node->newAccessor(MAccessor::kRead) : nullptr);
    return accessor ? accessor->at(index) : nullptr;
}

// The index and event at each level from the event up to the folder's own node, innermost
// first; false when the walk leaves the tree before it reaches the folder.
bool pathInsideFolder(MEvent* folder, MEvent* event, std::vector<PathStep>& path)
{
    // For a track T at index 2 of a subfolder S, which is at index 1 of the folder, the path
    // becomes {2, T}, {1, S}. The folder itself is not part of it. On false the path may be partly
    // filled.
    MDataNode* folderNode = folder->getListNode();
    for (MEvent* current = event; current;) {
        MDataNode* parent = current->getParentNode();
        if (!parent)
            return false;
        int32_t index = indexInNode(parent, current);
        if (index < 0)
            return false;
        path.push_back({index, current});
        if (parent == folderNode)
            return true;
        current = parent->getOwner(0);
    }
    return false;
}

bool isFolderTrack(const MEvent* event)
{
    return event && event->isTrack() && static_cast<const MTrackEvent*>(event)->isFolder();
}

// The key is the destination folder, the level and the index, not the source track. Objects of
// other classes in the container are passed over.
MFolderMapChache* findCached(const CmContainer& cache, const MEvent* folder, int32_t level, int32_t index)
{
    for (int32_t i = 0, n = cache.count(); i < n; ++i) {
        CmObject* item = cache.at(i);
        if (!item || !item->isA("MFolderMapChache"))
            continue;
        auto* entry = static_cast<MFolderMapChache*>(item);
        if (entry->getFolder() == folder && entry->getLevel() == level && entry->getIndex() == index)
            return entry;
    }
    return nullptr;
}

// A new track standing for the source at this step, named like it; null when none can be made.
MTrackEvent* createTrack(MEvent* source, MRoot* root, bool folderStep)
{
    // Steps above the last need something that can hold tracks, so they get a new folder track;
    // the last step gets a copy of the source without its content.
    if (folderStep) {
        FString name = source->getName();
        if (name.isEmpty())
            name = FString(UTranslator::translateText(u"Folder"));
        return new MFolderTrack(root, name);
    }
    MEvent* copy = source->copy(MEvent::kCopyWithoutContent);
    if (!copy)
        return nullptr;
    if (!copy->isTrack()) {
        // The copy belongs to this function until it is returned, so one that is not a track has
        // to be released here.
        copy->release();
        return nullptr;
    }
    copy->setName(source->getName());
    return static_cast<MTrackEvent*>(copy);
}

} // namespace

// Follows the source's path of indexes inside the destination folder, creating what does not fit
// on the way. The result is written only at the last step, so on false it stays as the caller left
// it. The same cache has to be passed for all events mapped in one operation.
bool mapIntoFolder(const MFolderDataTrack& destination, MEvent* sourceFolder, MEvent* sourceEvent,
                   MCommandPreparer& preparer, CmContainer& cache, MContext& result)
{
    if (!sourceFolder || !sourceEvent || !sourceFolder->isA("MFolderTrack"))
        return false;
    std::vector<PathStep> path;
    if (!pathInsideFolder(sourceFolder, sourceEvent, path))
        return false;
    const MContext& folderContext = destination.getFolderContext();
    MEvent* folder = folderContext.getContainer();
    if (!folder || !folder->getListNode() || !folder->getListNode()->isTypeOf("MTrackList"))
        return false;
    MContext current = folderContext;
    int32_t level = 0;
    // The path is stored innermost first, so it is read from the back: the outermost level comes
    // first and step 0 is the source event itself.
    for (size_t step = path.size(); step-- > 0;) {
        const PathStep& at = path[step];
        const bool last = step == 0;
        MEvent* track = eventAt(folder->getListNode(), at.index);
        // The last level needs a track of the source's class, while the levels above accept any
        // folder track. In the example of S and T, index 1 must hold a folder and index 2 inside
        // it a track of T's class.
        const bool fits = last ? (track && track->isA(at.event->className())) : isFolderTrack(track);
        ++level;
        if (!fits) {
            // A track created for an earlier event at this place is used again; without the lookup
            // each further event would get a new track of its own.
            if (MFolderMapChache* cached = findCached(cache, folder, level, at.index)) {
                current = cached->getContext();
                track = current.getContainer();
            } else {
                MTrackEvent* created = createTrack(at.event, folder->getRoot(), !last);
                if (!created)
                    return false;
                preparer.insertTrack(created, folder->getListNode(), at.index, false);
                current = MContext(current, created);
                // Set before adding, so that the container takes over the entry allocated in the
                // next line.
                cache.setOwnership(CmContainer::kTakesOver);
                cache.add(new MFolderMapChache(folder, level, at.index, current));
                track = created;
            }
        } else {
            current = MContext(current, track);
        }
        if (last) {
            result = current;
            return true;
        }
        // The next level looks up its index in this track's list, so a track without a track list
        // ends the mapping.
        if (!track->getListNode() || !track->getListNode()->isTypeOf("MTrackList"))
            return false;
        folder = track;
    }
    return false;
}

} // namespace vorn
