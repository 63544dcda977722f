// The track structure commands: tracks into, out of and between track lists, and their list
// index.
#include "engine/mtrackcommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/minsertcommand.h"
#include "engine/mroot.h"
#include "engine/mtracklist.h"

namespace vorn {

namespace {

// Performs and reverses changes to track lists, each command keeping what it needs to go back.
// Insert and remove are opposites: they share placeTrack for entering a list, switch the track on
// or off in the active project, and own the track while it is outside. Move and list assignment
// instead swap their stored target with the previous state on each perform, so the same doAction
// also undoes. List changes go through a write accessor that must be released on each path.
template <class Command>
FUnknown* createEmpty()
{
    return static_cast<FObject*>(new Command());
}

constexpr uint32_t kIdTrackList = eventAttributeId("TLID");

void collectTrack(MListNode* node, MEvent* track, CmContainer* nodes, CmContainer* objects)
{
    if (nodes && node)
        nodes->add(node);
    if (objects && track)
        objects->add(track);
}

void markOrderChanged(MDataNode* node)
{
    if (node)
        node->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
}

// Links the track in front of the track at the index, or appends it.
bool placeTrack(MTrackListAccessor& tracks, MEvent* track, int32_t index)
{
    // A negative index appends, and so does one for which the accessor finds no track.
    MEvent* before = index >= 0 ? tracks.at(index) : nullptr;
    return before ? tracks.insertBefore(before, track) : tracks.add(track);
}

// The node's write accessor when it is a track list's; null otherwise (released then).
MTrackListAccessor* trackAccessor(MListNode* node)
{
    MAccessor* accessor = node ? node->newAccessor(MAccessor::kWrite) : nullptr;
    // The type is checked before the static cast below, since other nodes hand out other
    // accessors. A non-null answer belongs to the caller, who must release it.
    if (accessor && !accessor->isTypeOf("MTrackListAccessor", true)) {
        accessor->release();
        return nullptr;
    }
    return static_cast<MTrackListAccessor*>(accessor);
}

} // namespace

MetaClass MInsertTrackCommand::metaClass("MInsertTrackCommand", &createEmpty<MInsertTrackCommand>, nullptr,
                                         &MCommand::metaClass);
MetaClass MRemoveTrackCommand::metaClass("MRemoveTrackCommand", &createEmpty<MRemoveTrackCommand>, nullptr,
                                         &MCommand::metaClass);
MetaClass MMoveTrackCommand::metaClass("MMoveTrackCommand", &createEmpty<MMoveTrackCommand>, nullptr,
                                       &MCommand::metaClass);
MetaClass MSetTrackListCommand::metaClass("MSetTrackListCommand", &createEmpty<MSetTrackListCommand>, nullptr,
                                          &MCommand::metaClass);

// ---- MInsertTrackCommand ----

MInsertTrackCommand::MInsertTrackCommand(const MInsertTrackCommand& other)
    : MCommand(other), track_(other.track_), node_(other.node_), index_(other.index_)
{
    // The base copy may bring the flag along. With it set on both commands, each destructor could
    // release the one reference.
    setCommandFlag(kOwnsObjects, false);
}

MInsertTrackCommand::~MInsertTrackCommand()
{
    // A failed insert still holds a track that never entered a list.
    const int32_t state = getState();
    // New and undone mean the track is not in a list. After a failure the state alone does not
    // tell, so the parent node decides: a track with a parent is held by the tree and must not be
    // released here.
    const bool outside = state == kActionNew || state == kActionUndone ||
                         (state == kActionFailed && track_ && !track_->getParentNode());
    if (track_ && hasCommandFlag(kOwnsObjects) && outside)
        track_->release();
}

bool MInsertTrackCommand::doAction()
{
    if (!track_ || !node_)
        return false;
    MRoot* root = node_->getRoot();
    if (hasCommandFlag(kNumberName)) {
        // Cleared at the first do, so that a redo keeps the name the track was given then.
        setCommandFlag(kNumberName, false);
        if (root)
            root->makeUniqueEventName(track_);
    }
    MTrackListAccessor* tracks = trackAccessor(node_);
    if (!tracks)
        return false;
    const bool placed = placeTrack(*tracks, track_, index_);
    if (placed)
        track_->invalidateNodes();
    tracks->release();
    if (!placed)
        return false;
    // A list outside a project has no mixer order to renumber and no activation to do; the insert
    // still counts as done.
    if (!root)
        return true;
    root->updateMixerOrder();
    if (isInActiveProject(node_))
        track_->activate();
    return true;
}

bool MInsertTrackCommand::undoAction()
{
    if (!track_ || !node_)
        return false;
    // Deactivated while still in the list, the mirror of doAction, which activates only after
    // placing.
    if (isInActiveProject(node_))
        track_->deactivate();
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (accessor) {
        if (accessor->remove(track_))
            track_->invalidateNodes();
        accessor->release();
    }
    return true;
}

void MInsertTrackCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectTrack(node_, track_, nodes, objects);
}

// ---- MRemoveTrackCommand ----

MRemoveTrackCommand::MRemoveTrackCommand(const MRemoveTrackCommand& other)
    : MCommand(other), track_(other.track_), node_(other.node_), index_(other.index_)
{
    setCommandFlag(kOwnsObjects, false);
}

MRemoveTrackCommand::~MRemoveTrackCommand()
{
    // Only in the done state is the track out of the list by this command; once undone, the list
    // holds it again.
    if (track_ && hasCommandFlag(kOwnsObjects) && getState() == kActionDone)
        track_->release();
}

bool MRemoveTrackCommand::doAction()
{
    if (!track_ || !node_)
        return false;
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return true;
    // Taken before the removal, because undo needs the old place. Removing B from A, B, C stores
    // 1, and undo then puts B in front of the track now at 1, which is C.
    index_ = accessor->indexOf(track_);
    if (index_ < 0) {
        // Not in the list: nothing to take out, and nothing owned.
        accessor->release();
        // The destructor releases the track only in the done state, so this state keeps it from
        // releasing a track that was never taken out.
        setState(kActionEmpty);
        return true;
    }
    if (isInActiveProject(node_))
        track_->deactivate();
    if (MRoot* root = node_->getRoot())
        markOrderChanged(root->getListNode());
    accessor->remove(track_);
    track_->invalidateNodes();
    accessor->release();
    return true;
}

bool MRemoveTrackCommand::undoAction()
{
    if (!track_ || !node_)
        return false;
    MTrackListAccessor* tracks = trackAccessor(node_);
    if (!tracks)
        return false;
    const bool placed = placeTrack(*tracks, track_, index_);
    if (placed)
        track_->invalidateNodes();
    tracks->release();
    if (!placed)
        return false;
    MRoot* root = node_->getRoot();
    if (!root)
        return true;
    markOrderChanged(root->getListNode());
    root->updateMixerOrder();
    if (isInActiveProject(node_))
        track_->activate();
    return true;
}

void MRemoveTrackCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectTrack(node_, track_, nodes, objects);
}

// ---- MMoveTrackCommand ----

bool MMoveTrackCommand::doAction()
{
    // The source is the list the track is in now, not a stored one, so the command follows earlier
    // edits.
    MDataNode* holder = track_ ? track_->getParentNode() : nullptr;
    // A list inside the track (an edit made before this one may have put it there) would hold
    // the track: refused.
    if (!holder || !node_ || !holder->isTypeOf("MListNode") || track_->holdsNode(node_))
        return false;
    auto* source = static_cast<MListNode*>(holder);
    MTrackListAccessor* from = trackAccessor(source);
    // Within one list both names share a single accessor, which is why it is released only once
    // below.
    MTrackListAccessor* into = source == node_ ? from : trackAccessor(node_);
    bool moved = false;
    int32_t position = -1;
    if (from && into) {
        position = from->indexOf(track_);
        from->remove(track_);
        // The index counts in the list without the track. Moving A to 2 in A, B, C, D leaves B, C,
        // D and places A in front of D: B, C, A, D. The stored position 0 then brings it back to
        // the front.
        moved = placeTrack(*into, track_, index_);
        // The target refused the track, so it returns to its old place and the command fails with
        // its fields unchanged.
        if (!moved)
            placeTrack(*from, track_, position);
    }
    if (into && into != from)
        into->release();
    if (from)
        from->release();
    if (!moved)
        return false;
    markOrderChanged(source);
    if (node_ != source)
        markOrderChanged(node_);
    if (MRoot* root = source->getRoot()) {
        markOrderChanged(root->getListNode());
        root->updateMixerOrder();
    }
    // From here the command describes the way back, which is what lets undoAction simply call
    // doAction.
    node_ = source;
    index_ = position;
    return true;
}

void MMoveTrackCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectTrack(node_, track_, nodes, objects);
}

// ---- MSetTrackListCommand ----

MSetTrackListCommand::MSetTrackListCommand(MEvent* track, int32_t trackList) : track_(track), trackList_(trackList)
{
    MDataNode* holder = track ? track->getParentNode() : nullptr;
    // Stays null for a track outside a list node; doAction then still sets the attribute but
    // notifies nobody.
    node_ = holder && holder->isTypeOf("MListNode") ? static_cast<MListNode*>(holder) : nullptr;
}

bool MSetTrackListCommand::doAction()
{
    if (!track_)
        return false;
    int64_t previous = -1;
    // A missing attribute is remembered as -1, the same value that removes it, so undo restores
    // its absence.
    if (!track_->getIntAttribute(kIdTrackList, previous))
        previous = -1;
    if (trackList_ < 0)
        track_->removeAttribute(kIdTrackList);
    else
        track_->setIntAttribute(kIdTrackList, trackList_);
    MListNode* node = node_;
    // The change is announced at the project's top list, even when the track lies in a nested one.
    if (node && node->getRoot() && node->getRoot()->getListNode() != node)
        node = node->getRoot()->getListNode();
    if (node) {
        markOrderChanged(node);
        node->changed(kMsgChanged);
    }
    // Swaps old for new: going from list 2 to 0 leaves 2 here, and the next perform sets 2 again.
    trackList_ = int32_t(previous);
    return true;
}

void MSetTrackListCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectTrack(node_, track_, nodes, objects);
}

} // namespace vorn
