// MEventDomainCommand and MNodeDomainCommand: an event's or a node's time domain changed
// undoably, as a switch between musical and linear time ends.
#pragma once

#include "engine/mcommand.h"
#include "transport/ttime.h"

namespace vorn {

class MDataNode;
class MEvent;

// Swaps the stored domain with the event's own (the domain of its content), so undo is do
// again. Neither command owns its object; neither merges.
class MEventDomainCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MEventDomainCommand, MCommand)

    explicit MEventDomainCommand(MEvent* event = nullptr, const TTimeDomain& domain = TTimeDomain());

    CmObject* clone() const override { return new MEventDomainCommand(*this); }
    // False without event.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    const TTimeDomain& getDomain() const { return domain_; }

protected:
    ~MEventDomainCommand() override = default;

private:
    MEvent* event_;
    TTimeDomain domain_;
};

// Swaps the stored domain with the node's, marks the node's domain changed (bit 0x20) and
// announces it, then tells the connected track implementations of the node's track events with
// the message "Domain Changed".
class MNodeDomainCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MNodeDomainCommand, MCommand)

    static constexpr const char* kDomainChanged = "Domain Changed";

    explicit MNodeDomainCommand(MDataNode* node = nullptr, const TTimeDomain& domain = TTimeDomain());

    CmObject* clone() const override { return new MNodeDomainCommand(*this); }
    // False without node.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    const TTimeDomain& getDomain() const { return domain_; }

protected:
    ~MNodeDomainCommand() override = default;

private:
    MDataNode* node_;
    TTimeDomain domain_;
};

} // namespace vorn
