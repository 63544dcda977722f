// MReplaceCommand, which exchanges old events of a list node for new ones in one step, and
// MSplitCommand, which cuts an event at positions and puts the pieces in its place; with the
// record of the replacements performed since the last change delivery.
#pragma once

#include "engine/mcommand.h"
#include "engine/mcontext.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmContainer;
class MEvent;
class MListNode;

// Holds no references while the events are in the tree. With bit 0 of the flags the command owns
// what is outside the tree: the old events after do, the new ones before do and after undo (it
// is handed the only reference to each new event). GUI thread.
class MReplaceCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MReplaceCommand, MCommand)

    MReplaceCommand() = default;
    // Either event may be null. A new event is attached to the root of the node's project.
    MReplaceCommand(MListNode* node, MEvent* oldEvent, MEvent* newEvent);
    // The same events and node; the copy owns nothing.
    MReplaceCommand(const MReplaceCommand& other);
    CmObject* clone() const override { return new MReplaceCommand(*this); }

    void addOldEvent(MEvent* event);
    void addNewEvent(MEvent* event);
    // Whether the exchange leaves the node marked modified when it was not before.
    void setReportListChange(bool on) { reportListChange_ = on; }

    // The old events out, the new ones in; false when the node refuses the exchange, which then
    // leaves the node as it was.
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // The positions of a split; null for a plain replace.
    virtual const std::vector<double>* getSplitPositions() const { return nullptr; }

    const std::vector<MEvent*>& getOldEvents() const { return oldEvents_; }
    const std::vector<MEvent*>& getNewEvents() const { return newEvents_; }

    // Adds to the container what replaced the event (or, without an event, every replacement)
    // in the commands done since the last end of the batch, and for an event that a command
    // undone since then had brought in, the events it replaced. Whether any command added.
    static bool collectReplacements(const MEvent* event, CmContainer& container);
    // Selects what collectReplacements finds.
    static void selectReplacements(const MEvent* event);
    // Forgets the commands done and undone so far; the root calls it after delivering its
    // changes.
    static void endReplacementBatch();

protected:
    // Releases what it owns and leaves the batch.
    ~MReplaceCommand() override;

    std::vector<MEvent*> newEvents_;
    std::vector<MEvent*> oldEvents_;

private:
    struct Batch;
    static Batch& batch();
    // Appends the command to the batch and keeps its place.
    void enterBatch();

    // Takes the places of the leaving events among those of their starts (MDataNode::placeOf)
    // into outPlaces and gives the entering ones the places inPlaces holds for them, when it
    // holds one for each: an undo gives the old events back in their order.
    bool exchange(const std::vector<MEvent*>& out, std::vector<int32_t>& outPlaces, const std::vector<MEvent*>& in,
                  const std::vector<int32_t>& inPlaces);
    // Gives each event its place, when there is one for each.
    void putBack(const std::vector<MEvent*>& events, const std::vector<int32_t>& places) const;
    void attachToProject(MEvent* event) const;

    MListNode* node_ = nullptr;
    bool reportListChange_ = true;
    // Where the old (new) events stood when they last left the node; empty before.
    std::vector<int32_t> oldPlaces_;
    std::vector<int32_t> newPlaces_;
    // The batch the command last entered (0: none) and its places in it.
    uint64_t batchSerial_ = 0;
    std::vector<size_t> batchPlaces_;
};

class MSplitCommand : public MReplaceCommand
{
public:
    VORN_DECLARE_CMCLASS(MSplitCommand, MReplaceCommand)

    MSplitCommand() = default;
    // Cuts the event of the context's container at the absolute position when first done.
    MSplitCommand(MEvent* event, const MContext& context, double position);
    // Puts the prepared pieces in the old event's place.
    MSplitCommand(MListNode* node, MEvent* oldEvent, MEvent* left, MEvent* right);
    MSplitCommand(const MSplitCommand& other) = default;
    CmObject* clone() const override { return new MSplitCommand(*this); }

    // Keeps the positions ascending; one already there is not added again.
    void addSplitPosition(double position);
    const std::vector<double>* getSplitPositions() const override { return &positions_; }

    // The first do cuts the event at every position (a selected event cut once has its right
    // piece selected); a refused cut fails the command and releases the pieces.
    bool doAction() override;

protected:
    ~MSplitCommand() override = default;

private:
    bool cut();

    bool hasContext_ = false;
    MContext context_;
    std::vector<double> positions_;
};

} // namespace vorn
