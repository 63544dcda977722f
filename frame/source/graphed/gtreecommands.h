// The undoable structural edits of a tree: GTreeInsertCommand, GTreeRemoveCommand and
// GTreeMoveCommand, steps of an action that the undo history performs and keeps.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"
#include "gui/menus/gaction.h"

#include <cstdint>

namespace vorn {

class GTree;
class GTreeEntry;

// Not owning the tree: the creator keeps it alive while the command exists. An edit of the
// children of an entry whose children were collected from the informer is carried out but
// leaves the history (state 3), unless the command keeps it.
// A command holds a reference on every entry it names for as long as it exists: an entry may
// leave the tree through an edit that is not undoable (a removal under a collected parent, a
// re-collection) while the command waits in the history. A run whose entries are no longer
// where it needs them (out of the tree, or back in it by another way) leaves the tree as it is.
class GTreeCommand : public GActionTarget
{
public:
    VORN_DECLARE_TYPE(GTreeCommand, GActionTarget)

    enum Flags : uint16_t
    {
        kKeep = 0x2,
    };

    bool keeps() const { return (flags_ & kKeep) != 0; }
    void setKeep(bool on) { flags_ = uint16_t(on ? (flags_ | kKeep) : (flags_ & ~kKeep)); }
    // The objects the step touches, offered to the filter; true at the first it accepts.
    bool matches(CmObjectFilter* filter, int32_t mode, CmContainer* container) override;

protected:
    GTreeCommand(GTree* tree, bool keep) : tree_(tree), flags_(keep ? kKeep : 0) {}
    ~GTreeCommand() override = default;

    void applyCollectedParentRule(const GTreeEntry* parent);
    void announce();
    // Whether the entry sits in the command's tree.
    bool inTree(const GTreeEntry* entry) const;
    // Puts an entry that was taken out back under the parent when the parent is still in the
    // tree and the entry in none; false (nothing changed) otherwise.
    bool putBack(GTreeEntry* parent, GTreeEntry* entry);
    // The objects offered by matches, nulls skipped.
    virtual void touched(CmObject* (&objects)[6]) const = 0;

    GTree* tree_;
    uint16_t flags_;
};

class GTreeInsertCommand : public GTreeCommand
{
public:
    VORN_DECLARE_TYPE(GTreeInsertCommand, GTreeCommand)

    // Inserts the object as a new entry of that name, or, when it is an entry, that entry.
    GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* object, const ConstString& name, bool keep);

    bool doAction() override;
    bool undoAction() override;
    bool redoAction() override;
    GTreeEntry* getEntry() const { return entry_; }

protected:
    ~GTreeInsertCommand() override;
    void touched(CmObject* (&objects)[6]) const override;

private:
    IPtr<GTreeEntry> parent_;
    IPtr<GTreeEntry> entry_;
    CmObject* object_;
    FString name_;
    bool takenOut_ = false;
};

class GTreeRemoveCommand : public GTreeCommand
{
public:
    VORN_DECLARE_TYPE(GTreeRemoveCommand, GTreeCommand)

    GTreeRemoveCommand(GTree* tree, GTreeEntry* entry, bool keep);

    bool doAction() override;
    bool undoAction() override;
    bool redoAction() override { return doAction(); }

protected:
    ~GTreeRemoveCommand() override;
    void touched(CmObject* (&objects)[6]) const override;

private:
    IPtr<GTreeEntry> entry_;
    IPtr<GTreeEntry> parent_;
    bool takenOut_ = false;
};

class GTreeMoveCommand : public GTreeCommand
{
public:
    VORN_DECLARE_TYPE(GTreeMoveCommand, GTreeCommand)

    GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* newParent, bool keep);

    // Each run moves the entry to the target and makes its old parent the next target.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    bool redoAction() override { return doAction(); }

protected:
    ~GTreeMoveCommand() override;
    void touched(CmObject* (&objects)[6]) const override;

private:
    IPtr<GTreeEntry> entry_;
    IPtr<GTreeEntry> target_;
};

} // namespace vorn
