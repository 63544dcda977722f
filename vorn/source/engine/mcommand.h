// MCommand, the base of every undoable change of the project tree: direct execution, the ways
// into the undo history, the filter search over the objects it changes and its description.
#pragma once

#include "base/fstring.h"
#include "gui/menus/gaction.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class GActionProcessorBase;
class MRoot;

// GUI thread only. A command holds what it needs to apply and to revert its change; whether it
// owns the objects it holds while they are outside the tree is bit 0 of its flags.
class MCommand : public GActionTarget
{
public:
    // Registered under CmObject: the step base is not one of its class-name bases.
    const char* className() const override { return "MCommand"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "MCommand") || (askBase && CmObject::isTypeOf(name, true));
    }
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    enum Flags : uint16_t
    {
        kOwnsObjects = 0x1,
        kOptionA = 0x2,
        kOptionB = 0x4,
    };

    MCommand() = default;
    MCommand(const MCommand& other) : GActionTarget(other), flags_(other.flags_) {}

    CmObject* clone() const override = 0;

    bool redoAction() override { return doAction(); }
    // Adds the list nodes the command changes to nodes and the events to objects; a null
    // container is skipped.
    virtual void collectObjects(CmContainer* nodes, CmContainer* objects) const = 0;
    virtual bool isKindOf(const char* name) const { return isTypeOf(name, true); }
    // Adds the command to the container (plain pointer by the container's mode) when it is of
    // the kind; answers whether it was.
    virtual bool collectCommandsOfKind(const char* name, CmContainer* container);

    // Appends the names of what the command changes; false when nothing was named.
    bool getDescription(String& description) override;
    // The filter accepts the command itself or one of its nodes or objects.
    bool matches(CmObjectFilter* filter, int32_t mode, CmContainer* container) override;

    uint16_t getCommandFlags() const { return flags_; }
    void setCommandFlags(uint16_t flags) { flags_ = flags; }
    bool hasCommandFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
    void setCommandFlag(uint16_t flag, bool on) { flags_ = uint16_t(on ? (flags_ | flag) : (flags_ & ~flag)); }

    // Applies the change at once, outside any history: state 1 on success (a command that
    // found nothing to change keeps state 3), state 0 on failure.
    bool execute();
    // Reverts a directly executed command: state 2 on success. A command that changed nothing
    // (state 3) has nothing to revert and answers true.
    bool unexecute();
    // Only in state 1: undoes and sets state 2 whatever the undo answered.
    bool undoIfDone();
    // The action takes its own reference; a null title keeps the action's title.
    void addToAction(GAction* action, const char16_t* title);
    // A new action with this command, performed and recorded by the root's history (the
    // global one without root). False when it failed or was not recorded.
    bool executeAsAction(const char16_t* title, MRoot* root);
    // The same with the caller's action, which the caller keeps.
    bool executeInAction(GAction* action, const char16_t* title, MRoot* root);
    // For a command already performed directly: state 1, added to the action, recorded.
    bool recordInAction(GAction* action, const char16_t* title, MRoot* root);
    bool recordInNewAction(const char16_t* title, MRoot* root);

    // The history a command of that root goes into; null when there is none.
    static GActionProcessorBase* getProcessor(MRoot* root);

protected:
    ~MCommand() override = default;

    uint16_t flags_ = kOwnsObjects;
};

} // namespace vorn
