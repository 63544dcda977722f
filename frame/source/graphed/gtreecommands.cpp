// The tree commands.
#include "graphed/gtreecommands.h"

#include "collect/cmcontainer.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"

namespace vorn {

// Carries out inserts, removals and moves of tree entries as steps that can be run, undone and
// redone. doAction makes the edit and records what the way back needs: insert and remove note in
// takenOut_ whether their entry is out of the tree, while a move swaps its target with the old
// parent. Undo, redo and moves first check that the entries still sit where they are needed and
// otherwise leave the tree alone. The rule for collected parents is applied before the edit, so it
// judges the parent as it was.
void GTreeCommand::applyCollectedParentRule(const GTreeEntry* parent)
{
    if (parent && parent->hasFlag(GTreeEntry::kCollected) && !keeps())
        setState(kActionEmpty);
}

void GTreeCommand::announce()
{
    tree_->deferUpdate(kMsgChanged);
}

bool GTreeCommand::inTree(const GTreeEntry* entry) const
{
    return entry && entry->getTree() == tree_;
}

// Works only on an entry without parent, so one that came back by another way is not linked twice.
// The former position is not recorded: the index passed is -1.
bool GTreeCommand::putBack(GTreeEntry* parent, GTreeEntry* entry)
{
    if (!inTree(parent) || entry->getParent())
        return false;
    GTreeInformer* informer = tree_->getInformer();
    // The informer may answer differently by now. Without this flag and without stored children
    // the entry's hasChildren turns false.
    if (informer && entry->getObject() && !informer->hasChildren(entry->getObject(), parent))
        entry->setFlag(GTreeEntry::kMayHaveChildren, false);
    parent->insertSubEntry(tree_, entry, -1);
    announce();
    return true;
}

bool GTreeCommand::matches(CmObjectFilter* filter, int32_t, CmContainer*)
{
    if (!filter)
        return false;
    // Zeroed because the commands fill fewer than six slots; the loop skips the rest.
    CmObject* objects[6] = {};
    touched(objects);
    for (CmObject* object : objects)
        if (object && filter->test(object))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

GTreeInsertCommand::GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* object, const ConstString& name,
                                       bool keep)
    : GTreeCommand(tree, keep), parent_(parent), object_(object), name_(name)
{
}

GTreeInsertCommand::~GTreeInsertCommand() = default;

bool GTreeInsertCommand::doAction()
{
    if (!parent_)
        return true;
    applyCollectedParentRule(parent_);
    if (object_ && object_->isTypeOf("GTreeEntry", true)) {
        auto* entry = static_cast<GTreeEntry*>(object_);
        // entry_ is set only on success, so after a refused insertion undo finds nothing to take
        // out.
        if (tree_->insertEntry(parent_, entry, -1))
            entry_ = entry;
    } else {
        entry_ = parent_->addSubEntry(tree_, name_, object_, -1);
    }
    if (!parent_->hasSubEntries())
        tree_->expand(parent_);
    // Has to come before the open flag is set, since it tests the old state: opening a closed
    // parent brings its children into the row count, so the cached counts up to the root no longer
    // hold.
    if (parent_->hasSubEntries() && !parent_->hasFlag(GTreeEntry::kOpen))
        parent_->invalidateRowCount();
    parent_->setFlag(GTreeEntry::kOpen, true);
    announce();
    return true;
}

bool GTreeInsertCommand::undoAction()
{
    if (!entry_ || takenOut_ || !inTree(entry_))
        return true;
    // A refusal by the tree leaves takenOut_ false, and a later redo then does nothing.
    takenOut_ = tree_->removeEntry(entry_);
    announce();
    return true;
}

bool GTreeInsertCommand::redoAction()
{
    if (entry_ && takenOut_ && putBack(parent_, entry_))
        takenOut_ = false;
    return true;
}

void GTreeInsertCommand::touched(CmObject* (&objects)[6]) const
{
    objects[0] = object_;
    objects[1] = entry_.get();
    objects[2] = entry_ ? entry_->getObject() : nullptr;
    objects[3] = parent_.get();
    objects[4] = parent_ ? parent_->getObject() : nullptr;
}

// ---------------------------------------------------------------------------------------------

GTreeRemoveCommand::GTreeRemoveCommand(GTree* tree, GTreeEntry* entry, bool keep)
    : GTreeCommand(tree, keep), entry_(entry)
{
}

GTreeRemoveCommand::~GTreeRemoveCommand() = default;

bool GTreeRemoveCommand::doAction()
{
    if (!entry_ || takenOut_ || !inTree(entry_))
        return true;
    // Noted before the removal, which unlinks the entry; undo has no other way to find the parent.
    parent_ = entry_->getParentEntry();
    applyCollectedParentRule(parent_);
    takenOut_ = tree_->removeEntry(entry_);
    if (takenOut_)
        announce();
    return true;
}

bool GTreeRemoveCommand::undoAction()
{
    if (takenOut_ && parent_ && putBack(parent_, entry_))
        takenOut_ = false;
    return true;
}

void GTreeRemoveCommand::touched(CmObject* (&objects)[6]) const
{
    objects[0] = entry_.get();
    objects[1] = entry_ ? entry_->getObject() : nullptr;
}

// ---------------------------------------------------------------------------------------------

GTreeMoveCommand::GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* newParent, bool keep)
    : GTreeCommand(tree, keep), entry_(entry), target_(newParent)
{
}

GTreeMoveCommand::~GTreeMoveCommand() = default;

// With E under A and target B, the first run moves E to B and makes A the target; the second moves
// E to A and makes B the target again. A refused move changes neither, so the next run tries the
// same move.
bool GTreeMoveCommand::doAction()
{
    if (!inTree(entry_) || !inTree(target_))
        return true;
    GTreeEntry* oldParent = entry_->getParentEntry();
    applyCollectedParentRule(oldParent);
    // A new parent collected anew shows the object in another entry: the next run moves that one.
    GTreeEntry* moved = nullptr;
    if (tree_->moveEntry(entry_, target_, &moved)) {
        entry_ = moved;
        target_ = oldParent;
    }
    // A parent that lost its last child is closed, so it does not stay marked open with nothing to
    // show.
    if (oldParent && !oldParent->hasSubEntries()) {
        oldParent->setFlag(GTreeEntry::kOpen, false);
        oldParent->setFlag(GTreeEntry::kOpenedAsFolder, false);
    }
    announce();
    return true;
}

void GTreeMoveCommand::touched(CmObject* (&objects)[6]) const
{
    objects[0] = entry_.get();
    objects[1] = entry_ ? entry_->getObject() : nullptr;
    objects[2] = target_.get();
    objects[3] = target_ ? target_->getObject() : nullptr;
}

} // namespace vorn
