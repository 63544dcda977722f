// MMacroCommand, one undoable step made of sub-commands performed in order, undone in reverse
// order and rolled back when one of them fails.
#pragma once

#include "collect/cmdlinkedlist.h"
#include "engine/mcommand.h"

namespace vorn {

class CmObjectFilter;
class GActionProcessor;

// The list owns its sub-commands and clones them when the macro is copied. GUI thread only.
class MMacroCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMacroCommand, MCommand)

    MMacroCommand();
    // Empty, then setState with the state (every sub-command added later keeps its own).
    explicit MMacroCommand(int32_t state);
    // Clones of the sub-commands.
    MMacroCommand(const MMacroCommand& other) = default;

    CmObject* clone() const override { return new MMacroCommand(*this); }

    // Performs every sub-command still new; a failure undoes the ones before it (last first),
    // empties the list and answers false with state 4. A macro that ends empty sets state 3.
    bool doAction() override;
    // Never fail: a refusing sub-command is skipped, and every state is set anyway.
    bool undoAction() override;
    bool redoAction() override;
    // Stores the state in the macro and in every sub-command.
    void setState(int32_t state) override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    bool isKindOf(const char* name) const override;
    bool collectCommandsOfKind(const char* name, CmContainer* container) override;

    // Pairwise with a later macro of as many sub-commands; a refusal takes back the earlier
    // merges.
    bool merge(IActionTarget* newer) override;
    void unmerge(IActionTarget* newer) override;
    // Mode 0: whether the macro or a sub-command matches. Mode 1: matching sub-commands move
    // into the container (with references of its own when it adds them) and leave the list;
    // true when the list is then empty.
    bool matches(CmObjectFilter* filter, int32_t mode, CmContainer* container) override;

    // Appends without performing; the macro takes over the caller's reference.
    void addCommand(MCommand* command);
    // Moves the sub-commands from the index on, in order and with their references, into a new
    // macro (the caller's reference); null when there are none.
    MMacroCommand* takeCommandsFrom(int32_t index);
    // Only while the macro is done: performs the command and keeps it (taking over the
    // reference), or releases it when it failed or changed nothing. Otherwise nothing happens
    // and the caller keeps the reference.
    void performAndAdd(MCommand* command);
    // Removes every non-macro sub-command anywhere below that reports the object, and every
    // sub-macro emptied by that; true when anything went.
    bool removeCommandsOnObject(CmObject* object);
    // Drops insert and remove commands of one event in one node that cancel each other, with
    // every other command on that event in that node, and the macros left empty.
    void compact();

    int32_t countCommands() const { return commands_.count(); }
    // Grows whenever commands leave the macro, or a macro below it through a call on this one
    // (performing, the filter removal, removeCommandsOnObject, compact, takeCommandsFrom).
    // Additions leave it alone: a reader that finds the value it saw before finds the commands
    // it saw then, with at most new ones at the tail.
    uint64_t countRemovals() const { return removals_; }
    bool isEmpty() const { return commands_.isEmpty(); }
    // Null out of range; no reference added. Walks from the first sub-command: a walk over
    // many takes commandIterator.
    MCommand* getCommand(int32_t index) const;
    // A cursor over the sub-commands in order, on the first. It must not outlive the node it
    // stands on: a command removed from the list frees its node. No references added.
    CmDLinkedListIterator commandIterator() const { return CmDLinkedListIterator(&commands_); }

protected:
    ~MMacroCommand() override = default;

private:
    // Removes the command from the list, releasing it, and counts the removal.
    void dropCommand(MCommand* command);

    CmDLinkedList commands_;
    uint64_t removals_ = 0;
};

// Every action of the history that the filter finds (as a whole or by one of its commands)
// leaves it. GUI thread.
void purgeHistory(GActionProcessor* processor, CmObjectFilter& filter);

} // namespace vorn
