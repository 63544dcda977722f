// MInsertCommand and MRemoveCommand, the elementary structural steps: one event into or out of
// the event list of a node (a list node, or a virtual group for its members).
#pragma once

#include "engine/mcommand.h"

namespace vorn {

class MEvent;
class MDataNode;

// Neither command takes a reference on the event or the node: the insert command is handed the
// only reference to a new event and owns it while it is outside the tree (states 0 and 2); the
// remove command gets the list's reference when the event leaves and owns it in state 1. Bit 0
// of the flags is that ownership, bit 1 (kNoActivation) keeps the event's activation as it is.
class MInsertCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MInsertCommand, MCommand)

    static constexpr uint16_t kNoActivation = kOptionA;
    // Before the first do the root gives the event a numbered name; cleared when used.
    static constexpr uint16_t kNumberName = kOptionB;

    MInsertCommand() = default;
    MInsertCommand(MEvent* event, MDataNode* node) : event_(event), node_(node) {}
    // The copy shares the event and does not own it.
    MInsertCommand(const MInsertCommand& other);

    CmObject* clone() const override { return new MInsertCommand(*this); }
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }

protected:
    ~MInsertCommand() override;

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
};

class MRemoveCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MRemoveCommand, MCommand)

    static constexpr uint16_t kNoActivation = kOptionA;

    MRemoveCommand() = default;
    MRemoveCommand(MEvent* event, MDataNode* node) : event_(event), node_(node) {}
    // The copy shares the event and does not own it.
    MRemoveCommand(const MRemoveCommand& other);

    CmObject* clone() const override { return new MRemoveCommand(*this); }
    // An event that is not in the list is no failure: state 3, and the command owns nothing.
    bool doAction() override;
    // The event goes back to the list, at the place it had where the list keeps its events in
    // the order they were given.
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }

protected:
    ~MRemoveCommand() override;

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    int32_t index_ = -1;
};

// Whether the node belongs to the active project: events entering or leaving it are activated
// or deactivated.
bool isInActiveProject(const MDataNode* node);

} // namespace vorn
