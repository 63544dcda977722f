// The commands that change one attribute of one event: priority, vertical value, mute, edit
// locks, colour and name. Each swaps the stored value with the event's, so undo does it again.
#pragma once

#include "base/fstring.h"
#include "engine/mcommand.h"

#include <cstdint>

namespace vorn {

class MEvent;
class MListNode;

// The event and the list node that holds it, neither owned. Not a class of its own for
// class-name tests: each command answers its own name and those of MCommand.
class MEventValueCommand : public MCommand
{
public:
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MEvent* getEvent() const { return event_; }
    MListNode* getNode() const { return node_; }

protected:
    MEventValueCommand(MEvent* event, MListNode* node) : event_(event), node_(node) {}
    ~MEventValueCommand() override = default;

    // A later command of the same class on the same event and node is absorbed: this one keeps
    // the value from before the first change.
    bool absorbs(IActionTarget* newer) const;

    MEvent* event_;
    MListNode* node_;
};

class MPriorityCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MPriorityCommand, MCommand)

    MPriorityCommand(MEvent* event = nullptr, MListNode* node = nullptr, int32_t priority = 0)
        : MEventValueCommand(event, node), priority_(priority)
    {
    }
    CmObject* clone() const override { return new MPriorityCommand(*this); }
    bool doAction() override;
    bool merge(IActionTarget* newer) override { return absorbs(newer); }

protected:
    ~MPriorityCommand() override = default;

private:
    int32_t priority_;
};

class MVerticalCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MVerticalCommand, MCommand)

    MVerticalCommand(MEvent* event = nullptr, MListNode* node = nullptr, int32_t vertical = 0)
        : MEventValueCommand(event, node), vertical_(vertical)
    {
    }
    CmObject* clone() const override { return new MVerticalCommand(*this); }
    bool doAction() override;
    bool merge(IActionTarget* newer) override { return absorbs(newer); }

protected:
    ~MVerticalCommand() override = default;

private:
    int32_t vertical_;
};

// Applies the stored state and stores the event's state from before, as the priority command
// does: undo gives back the state the event had, also where do muted an event already muted (a
// selection of muted and sounding events muted together).
class MMuteCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MMuteCommand, MCommand)

    MMuteCommand(MEvent* event = nullptr, MListNode* node = nullptr, bool mute = false)
        : MEventValueCommand(event, node), mute_(mute)
    {
    }
    CmObject* clone() const override { return new MMuteCommand(*this); }
    // False without node.
    bool doAction() override;
    // The state the next do applies.
    bool getMute() const { return mute_; }

protected:
    ~MMuteCommand() override = default;

private:
    bool mute_;
};

// The mask: 1 position, 2 size, 4 other attributes. The event's current mask makes the step
// void (state 3).
class MEditLockCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MEditLockCommand, MCommand)

    MEditLockCommand(MEvent* event = nullptr, MListNode* node = nullptr, int32_t mask = 0)
        : MEventValueCommand(event, node), mask_(mask)
    {
    }
    CmObject* clone() const override { return new MEditLockCommand(*this); }
    // False without node.
    bool doAction() override;

protected:
    ~MEditLockCommand() override = default;

private:
    int32_t mask_;
};

// Flag kOptionA removes the colour, kOptionB applies the colour index, neither the packed colour.
// Without node, the node the event lives in is told.
class MColorCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MColorCommand, MCommand)

    static constexpr uint16_t kRemoveColor = kOptionA;
    static constexpr uint16_t kApplyIndex = kOptionB;

    MColorCommand() : MEventValueCommand(nullptr, nullptr) {}
    // A negative index removes the colour.
    static MColorCommand* withIndex(MEvent* event, int32_t index, MListNode* node);
    static MColorCommand* withColor(MEvent* event, uint32_t color, MListNode* node);

    CmObject* clone() const override { return new MColorCommand(*this); }
    bool doAction() override;
    bool merge(IActionTarget* newer) override { return absorbs(newer); }

protected:
    ~MColorCommand() override = default;

private:
    int32_t index_ = -1;
    uint32_t color_ = 0;
};

class MRenameCommand : public MEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MRenameCommand, MCommand)

    MRenameCommand(MEvent* event = nullptr, const ConstString& name = ConstString(""), MListNode* node = nullptr)
        : MEventValueCommand(event, node), name_(name)
    {
    }
    CmObject* clone() const override { return new MRenameCommand(*this); }
    // A plain event is renamed under its node's write accessor; a part or track, whose name
    // is its own node's, without.
    bool doAction() override;

protected:
    ~MRenameCommand() override = default;

private:
    FString name_;
};

} // namespace vorn
