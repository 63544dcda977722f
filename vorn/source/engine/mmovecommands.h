// The move commands: MMoveCommand takes an event into another list node with a new start and
// priority, MSimpleMoveCommand gives it a new start in its list, MShiftCommand a new start
// without taking it out of its list.
#pragma once

#include "engine/mcommand.h"

#include <cstdint>

namespace vorn {

class MEvent;
class MListNode;

// None of them holds references: the nodes and the event stay in the tree throughout. Each keeps
// the values the last do replaced, the event's place among those of its start included, so undo
// is doing it again. GUI thread.
class MMoveCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMoveCommand, MCommand)

    // The start is local to the destination.
    MMoveCommand(MEvent* event = nullptr, MListNode* source = nullptr, MListNode* destination = nullptr,
                 double start = 0.0, int32_t priority = 0)
        : event_(event), source_(source), destination_(destination), start_(start), priority_(priority)
    {
    }
    CmObject* clone() const override { return new MMoveCommand(*this); }

    // False when the source does not hold the event or the destination refuses it; the event
    // is then in its source with its old start and priority.
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // A later move of the same event: this one then leads to the later one's destination.
    bool merge(IActionTarget* newer) override;
    void unmerge(IActionTarget* newer) override;

    MEvent* getEvent() const { return event_; }
    MListNode* getSource() const { return source_; }
    MListNode* getDestination() const { return destination_; }

protected:
    ~MMoveCommand() override = default;

private:
    MEvent* event_;
    MListNode* source_;
    MListNode* destination_;
    double start_;
    int32_t priority_;
    // The event's place among those of its start that the next run gives back (placeOf), -1
    // for the first run, which sorts it in.
    int32_t place_ = -1;
};

class MSimpleMoveCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSimpleMoveCommand, MCommand)

    MSimpleMoveCommand(MEvent* event = nullptr, MListNode* node = nullptr, double start = 0.0)
        : event_(event), node_(node), start_(start)
    {
    }
    CmObject* clone() const override { return new MSimpleMoveCommand(*this); }

    // Re-sorts the event by its new start.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // A later simple move of the same event in the same node.
    bool merge(IActionTarget* newer) override;

protected:
    ~MSimpleMoveCommand() override = default;

private:
    MEvent* event_;
    MListNode* node_;
    double start_;
    // As the move command's.
    int32_t place_ = -1;
};

// The event keeps its place in the list: only for starts that cannot change the order.
class MShiftCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MShiftCommand, MCommand)

    MShiftCommand(MEvent* event = nullptr, MListNode* node = nullptr, double start = 0.0)
        : event_(event), node_(node), start_(start)
    {
    }
    CmObject* clone() const override { return new MShiftCommand(*this); }

    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MShiftCommand() override = default;

private:
    MEvent* event_;
    MListNode* node_;
    double start_;
};

} // namespace vorn
