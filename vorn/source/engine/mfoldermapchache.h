// MFolderMapChache, a track created while events are mapped onto another folder, and the mapping
// that finds or creates the track at the same place inside the destination folder.
#pragma once

#include "base/fobject.h"
#include "engine/mcontext.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class MCommandPreparer;
class MEvent;
class MFolderDataTrack;

// One track made for one mapping operation: the folder it was made in, its depth below the
// operation's destination folder (from 1), its index in that folder's node, and its context.
// The track itself exists only as an insert command in the operation's preparer.
class MFolderMapChache : public CmObject
{
public:
    VORN_DECLARE_TYPE(MFolderMapChache, CmObject)

    MFolderMapChache(MEvent* folder, int32_t level, int32_t index, const MContext& context)
        : folder_(folder), level_(level), index_(index), context_(context)
    {
    }
    MFolderMapChache(const MFolderMapChache& other) = default;
    CmObject* clone() const override { return new MFolderMapChache(*this); }

    MEvent* getFolder() const { return folder_; }
    int32_t getLevel() const { return level_; }
    int32_t getIndex() const { return index_; }
    const MContext& getContext() const { return context_; }

protected:
    ~MFolderMapChache() override = default;

private:
    MEvent* folder_;
    int32_t level_;
    int32_t index_;
    MContext context_;
};

// Where an event of a track inside the source folder (at any depth) goes when it is moved or
// copied onto the destination data track's folder: the track at the same index at every level
// inside the destination folder. Where the destination has no fitting track (a folder at an
// inner level, a track of the source track's class at the last), one is created: a folder
// named like the source's, or an empty copy of the source track, each as an insert command in
// the preparer, and noted in the cache (which then owns its entries) so that later events of
// the same operation find it. Answers the destination track's context in result (a copy that
// outlives the walk), or false when the source folder is not a folder track, the event is not
// inside it, the destination is not a track list, a step leaves the track lists, or the source
// track cannot be copied; commands already added stay in the preparer. GUI thread.
bool mapIntoFolder(const MFolderDataTrack& destination, MEvent* sourceFolder, MEvent* sourceEvent,
                   MCommandPreparer& preparer, CmContainer& cache, MContext& result);

} // namespace vorn
