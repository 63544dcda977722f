// MRemoveOverlapsPostCommand, the macro that trims, after the main commands of an edit, the
// events of a list node that the events just placed there now cover; MRemoveRangePostCommand,
// the macro that removes a time range from a container's events after them.
#pragma once

#include "engine/mcontext.h"
#include "engine/mmacrocommand.h"

#include <vector>

namespace vorn {

class MEvent;

// Computes its sub-commands at its first do, against the node as the edit left it: events wholly
// covered are removed, partly covered ones replaced by what remains of them. Placed events are
// handled first, in list order (the last placed event wins where they overlap each other with
// kLastPlacedWins), then the other events in list order; each is trimmed by the spans of all
// handled before it. Undo and redo replay the computed commands. GUI thread.
class MRemoveOverlapsPostCommand : public MMacroCommand
{
public:
    VORN_DECLARE_CMCLASS(MRemoveOverlapsPostCommand, MMacroCommand)

    // The placed events in reverse order.
    static constexpr uint16_t kLastPlacedWins = kOptionA;
    // Placed events are never trimmed.
    static constexpr uint16_t kKeepPlaced = kOptionB;

    MRemoveOverlapsPostCommand() = default;
    // The context of the container whose node holds the events; the event may be null.
    MRemoveOverlapsPostCommand(const MContext& context, MEvent* placed);
    CmObject* clone() const override { return new MRemoveOverlapsPostCommand(*this); }

    void addPlacedEvent(MEvent* event);
    bool doAction() override;

protected:
    ~MRemoveOverlapsPostCommand() override = default;

private:
    void computeTrims();

    bool hasContext_ = false;
    MContext context_;
    std::vector<MEvent*> placed_;
};

// Computes its sub-commands at its first do: the container's edit methods delete the range from
// its children as the edit left them (without shuffle). Undo and redo replay them. GUI thread.
class MRemoveRangePostCommand : public MMacroCommand
{
public:
    VORN_DECLARE_CMCLASS(MRemoveRangePostCommand, MMacroCommand)

    MRemoveRangePostCommand() = default;
    // The range in absolute seconds, start to end.
    MRemoveRangePostCommand(const MContext& context, double start, double end);
    CmObject* clone() const override { return new MRemoveRangePostCommand(*this); }

    bool doAction() override;

protected:
    ~MRemoveRangePostCommand() override = default;

private:
    bool hasContext_ = false;
    MContext context_;
    double rangeStart_ = 0.0;
    double rangeEnd_ = 0.0;
};

} // namespace vorn
