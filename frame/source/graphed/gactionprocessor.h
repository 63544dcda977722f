// GActionProcessorBase, the interface of every undo processor; GActionProcessor, the undo
// history as a tree of recorded actions with groups, merging and a limit; IActionProcessorHook,
// its owner's hook; IActionProcessorProvider, asked of a window's controller for its history;
// and the process-wide undo settings and helpers.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fuid.h"

#include <cstdint>
#include <unordered_set>

namespace vorn {

class CmContainer;
class CmObjectFilter;
class GAction;
class GActionNode;
class IActionNodeIterator;
class IActionTarget;

// The change codes that processors announce to their dependents.
enum ActionProcessorChange : int32_t
{
    kChangeTree = 1, // steps or actions removed, branches pruned, the branch option switched
    kChangeRecorded = 1000,
    kChangeUndone = 1001,
    kChangeRedone = 1002,
    kChangeCleared = 1003,
    kChangePositioningEnded = 1004,
};

class GActionProcessorBase;

// {F10BCB6D-3825-40E1-8726-0AF22FD25BD0}: offered by a controller whose window records its
// commands in an undo history. GUI thread only.
class IActionProcessorProvider : public FUnknown
{
public:
    static const FUID& iid();

    // The history for the window's commands, not retained; null when it has none.
    virtual GActionProcessorBase* getActionProcessor() const = 0;
};

// Told of what a history records, undoes and redoes; set by the history's owner, which keeps it
// alive as long as the history. Not reference counted.
class IActionProcessorHook
{
public:
    // Before the action is recorded, merged or joins a group: the group it joins, the global
    // one too, is already open.
    virtual void willRecord(GAction* action) = 0;
    virtual void didUndo(GAction* action) = 0;
    virtual void didRedo(GAction* action) = 0;

protected:
    ~IActionProcessorHook() = default;
};

// All processors run on the GUI thread without locks.
class GActionProcessorBase : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GActionProcessorBase, CmObject)

    GActionProcessorBase(const GActionProcessorBase&) = delete;
    GActionProcessorBase& operator=(const GActionProcessorBase&) = delete;

    // Sets the title when given and performs the action; when that succeeds, records it. False
    // when the action failed or was not recorded; the caller keeps its reference either way.
    virtual bool performAction(GAction* action, const char16_t* title = nullptr);
    // Records a done action (the processor takes its own reference); false otherwise.
    virtual bool recordPerformedAction(GAction* action) = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // The action the next undo (redo) reverts (restores); null when none. No reference added.
    virtual GAction* getUndoAction() = 0;
    virtual GAction* getRedoAction() = 0;
    // The first action that passes the filter (as a whole or by a step); null when none.
    virtual GAction* findAction(CmObjectFilter* filter) = 0;
    // Adds every action that passes to the container; true when any was added.
    virtual bool collectActions(CmObjectFilter* filter, CmContainer& container) = 0;
    virtual bool clearHistory() = 0;
    virtual bool removeAction(GAction* action) = 0;
    // Takes the steps that pass out of every action; actions left without steps (or taken as a
    // whole) are removed. True when an action was removed.
    virtual bool removeTargets(CmObjectFilter* filter) = 0;
    // Counts suspension requests: while any is open, undo and redo are refused.
    virtual void suspend(bool on);
    virtual bool isBusy() const { return suspendCount_ > 0; }

    int32_t getSuspendCount() const { return suspendCount_; }

protected:
    GActionProcessorBase() = default;
    ~GActionProcessorBase() override = default;

    int32_t suspendCount_ = 0;
};

// The undo history. The nodes from the root to the current node hold done actions; the selected
// children below it hold undone ones. GUI thread only.
class GActionProcessor : public GActionProcessorBase
{
public:
    VORN_DECLARE_CMCLASS(GActionProcessor, GActionProcessorBase)

    // Flag bits.
    static constexpr int32_t kPositioningFlag = 1 << 0;
    static constexpr int32_t kNumbersValidFlag = 1 << 1;
    static constexpr int32_t kTreeChangedFlag = 1 << 2;
    static constexpr int32_t kBranchOptionChangedFlag = 1 << 3;

    // Joins the process-wide list of processors.
    GActionProcessor();

    bool recordPerformedAction(GAction* action) override;
    bool undo() override;
    bool redo() override;
    GAction* getUndoAction() override;
    GAction* getRedoAction() override;
    // In the order of the walk over every node: the selected path first, then each side branch.
    GAction* findAction(CmObjectFilter* filter) override;
    bool collectActions(CmObjectFilter* filter, CmContainer& container) override;
    bool removeTargets(CmObjectFilter* filter) override;
    // Deletes every node below the root; change 1003; true.
    bool clearHistory() override;
    // Removes the action's node (its children take its place); change 1. False when the action
    // is in no history of this processor.
    bool removeAction(GAction* action) override;
    bool isBusy() const override { return suspendCount_ > 0 || groupDepth_ > 0; }
    // Clears the tree-changed and option-changed flags after the dependents were told.
    void updateDone(int32_t message) override;

    // Appends a done action below the current node and makes it current, applying the limit;
    // false when the limit is 0 (nothing is kept; the tree is emptied). A root that loses the
    // steps below it to the limit gets a new serial.
    bool recordAction(GAction* action);

    // Opens a group, or one more level of it; true.
    bool beginGroup();
    // Closes a level; at the outermost one records the group action when it has steps. True
    // only when a group was recorded.
    bool endGroup(const char16_t* title = nullptr);
    bool isGroupOpen() const { return groupDepth_ > 0; }

    // Undoes (redoes) the action, moving its node next in line first when it is not. False while
    // busy, for an action in no history of this processor, in the wrong state, or when the
    // action's undo (redo) fails; the history is then unchanged.
    bool undoAction(GAction* action);
    bool redoAction(GAction* action);

    // Branches and positions. A position is the number of a branch (a leaf), numbered 0 to
    // count - 1 in depth-first order; numbering is lazy and follows every change of shape.

    // Numbers the tree; answers the position count.
    int32_t renumber();
    int32_t getCurrentPosition();
    int32_t countPositions();
    // Undoes and redoes along the tree until every action on the path to branch N is done and
    // its leaf is current. False while busy, for the current or an out-of-range position, or
    // when an undo or redo fails (the history stays where that step left it).
    bool goToPosition(int32_t position);
    // Clearing the flag announces change 1004.
    void setPositioning(bool on);
    bool isPositioning() const { return (flags_ & kPositioningFlag) != 0; }
    // A new iterator from the root (already stepped over); owned by the caller.
    IActionNodeIterator* createNodeIterator(int32_t mode);
    // Deletes every side branch of the selected path; true when anything was deleted.
    bool pruneBranches();
    // The done actions of the selected path, newest first, into done; the undone ones that
    // follow, from the root down, into undone. With a filter only those that pass.
    bool collectHistory(CmContainer& done, CmContainer& undone, CmObjectFilter* filter = nullptr);

    // Filtered search and stepwise undo. With stop, a search ends after a node with two or more
    // children.
    GAction* findUndoableAction(CmObjectFilter* filter, bool stopAtBranch);
    GAction* findRedoableAction(CmObjectFilter* filter, bool stopAtBranch);
    // Undoes up to and including the nearest action that passes; false when none passes or an
    // undo fails.
    bool undoUntil(CmObjectFilter* filter);
    // Redoes the nearest action that passes and what follows it, up to the next one that passes.
    bool redoUntil(CmObjectFilter* filter);

    GActionNode* getRoot() const { return root_; }
    GActionNode* getCurrent() const { return current_; }
    int32_t getFlags() const { return flags_; }
    void markBranchOptionChanged() { flags_ |= kBranchOptionChangedFlag; }
    void setHook(IActionProcessorHook* hook) { hook_ = hook; }
    IActionProcessorHook* getHook() const { return hook_; }

    // Tree surgery: each marks the branch numbers invalid and the tree changed.
    // Detaches the node and deletes it with its descendants; a current node among them gives
    // way to the detached node's parent. False for a null node.
    bool deleteSubtree(GActionNode* node);
    // Deletes every child subtree of the node; false for a null node.
    bool deleteChildren(GActionNode* node);
    // Unlinks and deletes the node, its children moving up; false when it cannot be unlinked.
    bool removeNode(GActionNode* node);

protected:
    // Leaves the global list, the global group request and the global slot; deletes the tree.
    ~GActionProcessor() override;

    // Whether the node belongs to this processor's tree.
    bool ownsNode(const GActionNode* node) const;
    void markShapeChanged();

    GActionNode* root_;
    GActionNode* current_;
    // Every node of the tree: ownership is looked up here, not by walking up the history.
    std::unordered_set<const GActionNode*> nodes_;
    int32_t currentPosition_ = 0;
    int32_t positionCount_ = 1;
    int32_t flags_ = 0;
    uint32_t lastRecordTime_ = 0;
    IActionProcessorHook* hook_ = nullptr;
    GAction* group_ = nullptr;
    int32_t groupDepth_ = 0;
};

// The most actions kept on the path to the newest one: -1 unlimited (the default), 0 records
// nothing.
int32_t getMaximumUndoCount();
void setMaximumUndoCount(int32_t count);
// Two recordings closer than this many milliseconds may merge; 800 by default.
int32_t getUndoMergeWindow();
void setUndoMergeWindow(int32_t milliseconds);
// The "Undo Branches" option: undone actions stay as side branches when a new one is recorded.
bool getUndoBranches();
// Switching it marks every processor and announces change 1 on each; off prunes every side
// branch.
void setUndoBranches(bool on);
// True when any processor has more than one branch.
bool anyProcessorHasBranches();

// The fallback processor wherever none is given; the application base owns it. No reference
// is kept.
GActionProcessor* getGlobalProcessor();
void setGlobalProcessor(GActionProcessor* processor);

// Wraps the step in a new action (with its own reference to it) and has the processor (or the
// global one) perform and record it; false, the step untouched, when there is no processor.
bool performAndRecord(IActionTarget* target, const char16_t* title, GActionProcessorBase* processor = nullptr);
// Posts "UpdateEditMenus" to the application, coalesced.
void sendUpdateEditMenus();
// The global group: the first processor that records afterwards opens a group that
// endGlobalGroup closes. False when a request is already open.
bool beginGlobalGroup();
// Closes the group of the processor that took the request; false when none took it.
bool endGlobalGroup(const char16_t* title = nullptr);

} // namespace vorn
