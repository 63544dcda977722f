// MRootUpdater, one per project root: the queue of changed data nodes worked out once per burst
// bottom-up, the constraint test after each action with the edit hooks' follow-ups, and the
// finished record macros that become undo steps at idle.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GAction;
class MDataNode;
class MMacroCommand;
class MRoot;

// The root is its dependent: a queued node makes the updater announce a deferred change, which
// the change hub delivers to the root at the next idle; the root then calls processUpdates.
// Queueing may happen from any thread; everything else runs in the GUI thread.
class MRootUpdater : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MRootUpdater, CmObject)

    // More queued nodes than this show the wait cursor while they are processed.
    static constexpr int32_t kWaitCursorNodes = 100;

    MRootUpdater() = default;
    // Copies both lists (with references of its own) and the tempo and signature passes a drag
    // left owing; the copy has its own lock.
    MRootUpdater(const MRootUpdater& other);
    MRootUpdater& operator=(const MRootUpdater&) = delete;

    CmObject* clone() const override { return new MRootUpdater(*this); }

    // Sets the node's queued bit and appends it (with a reference) unless it is queued already,
    // then announces a deferred change. False when no change hub is installed: the change
    // could never be delivered, so the caller completes the node at once.
    bool queueNode(MDataNode* node);
    // Drops the node from the queue and clears its queued bit; nothing when it is not queued.
    void removeNode(MDataNode* node);
    // Drops every queued node, each completing its update, and cancels the deferred change.
    void discardNodes();
    int32_t countQueuedNodes() const;

    // Works out the queued changes: each node once, the containing nodes up to the root's, the
    // playback of changed tracks, after a tempo change the playback of the tracks that count
    // ticks and the curves of the lanes that do, after a signature change those of the tracks
    // and lanes that count bars (left out during a drag and done at the first pass after it),
    // the mixer order, the root's change, the edit contexts (all counted anew after a tempo or
    // signature change, which the folder tracks hear of too), then the nodes' dependents and
    // their completion. GUI thread.
    void processUpdates(MRoot* root);
    // After an action was performed: "TestConstraints" through the changed part of the tree,
    // the edit hooks' follow-ups added to the action as one more target (undone and redone with
    // it), and the project length fitted to the content. GUI thread.
    void testConstraints(MRoot* root, GAction* action);
    // The root's drag has ended: when a tempo or signature changed during it, a pass is
    // announced, which redoes the playback of the tracks that count ticks (bars) and brings
    // their lanes up to date.
    // GUI thread.
    void dragEnded();
    // Whether a pass has work to do: nodes are queued, or, without a drag, a tempo or signature
    // changed during the last one is still to be followed. GUI thread.
    bool owesPass(bool dragging) const;

    // Takes over the caller's reference to a finished record macro. Under the root's idle lock.
    void queueCommand(MMacroCommand* macro);
    int32_t countPendingCommands() const { return int32_t(pendingCommands_.size()); }
    // Records each queued record macro as a new undo step "Record" with the edit hooks'
    // follow-ups inside it, then empties the list. Under the root's idle lock, at idle.
    void runPendingCommands(MRoot* root);

protected:
    // Releases the queued nodes and the pending macros; cancels a deferred change.
    ~MRootUpdater() override;

private:
    mutable FLock lock_{"FLock"};
    std::vector<MDataNode*> queuedNodes_;
    std::vector<MMacroCommand*> pendingCommands_;
    // A tempo changed during a drag: the tracks and lanes that count ticks follow it at the next
    // pass without a drag.
    bool tempoOwed_ = false;
    // The same for a signature and what counts bars.
    bool signatureOwed_ = false;
};

} // namespace vorn
