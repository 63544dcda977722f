// MMoveInsideCommand, which moves an event to a new start inside its own list node, and
// MSetNodeCommand, which gives an event another content node. Both are their own inverse.
#pragma once

#include "engine/mcommand.h"

#include <cstdint>

namespace vorn {

class MEvent;
class MListNode;

// Holds no references. Quickly repeated moves of the same event in the same node merge into the
// first, which keeps the position from before the series; undo gives the event its place among
// the events of its start back, and a move to its own values keeps it.
class MMoveInsideCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMoveInsideCommand, MCommand)

    // The start in the node's time domain; a negative vertical leaves the vertical value alone.
    MMoveInsideCommand(MEvent* event = nullptr, MListNode* node = nullptr, double start = 0.0, int32_t priority = 0,
                       int32_t vertical = -1)
        : event_(event), node_(node), start_(start), vertical_(vertical), priority_(priority)
    {
    }

    CmObject* clone() const override { return new MMoveInsideCommand(*this); }
    MEvent* getEvent() const { return event_; }
    MListNode* getNode() const { return node_; }
    // The start the next do gives the event, in the node's time domain.
    double getStart() const { return start_; }
    // An event that is not in the list gets its values but is not put into the list.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    bool merge(IActionTarget* newer) override;

protected:
    ~MMoveInsideCommand() override = default;

private:
    MEvent* event_;
    MListNode* node_;
    double start_;
    int32_t vertical_;
    int32_t priority_;
    // The event's place among those of its start that the next run gives back
    // (MDataNode::placeOf); -1 for the first run, which sorts it in.
    int32_t place_ = -1;
};

// Holds one reference: on the node it installs next (the new one before do and after undo, the
// old one after do).
class MSetNodeCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSetNodeCommand, MCommand)

    // The holding node may be null: the event's content changes without touching a parent list.
    MSetNodeCommand(MEvent* event = nullptr, MListNode* holder = nullptr, MListNode* install = nullptr);
    MSetNodeCommand(const MSetNodeCommand& other);

    CmObject* clone() const override { return new MSetNodeCommand(*this); }
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MSetNodeCommand() override;

private:
    MEvent* event_;
    MListNode* node_;
    MListNode* otherNode_;
};

} // namespace vorn
