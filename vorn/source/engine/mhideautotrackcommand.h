// MHideAutoTrackCommand: hiding an automation track instead of removing it, undoably.
#pragma once

#include "engine/mcommand.h"

namespace vorn {

class MAutomationNode;
class MAutomationTrackEvent;

// Its own inverse: every execution toggles the track between shown and hidden, the first one
// hides. Holds no references: the track and its node outlive the commands of their project.
class MHideAutoTrackCommand : public MCommand
{
public:
    VORN_DECLARE_TYPE(MHideAutoTrackCommand, MCommand)

    // A track that lives in no automation node gives a command that changes nothing.
    explicit MHideAutoTrackCommand(MAutomationTrackEvent* trackEvent);

    CmObject* clone() const override { return new MHideAutoTrackCommand(*this); }
    // Hiding the node's last shown track switches the node's automation display off; showing
    // the track again switches on a display its hide switched off. True.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    bool isHidden() const { return hidden_; }

protected:
    ~MHideAutoTrackCommand() override = default;

private:
    MAutomationTrackEvent* trackEvent_;
    MAutomationNode* automationNode_ = nullptr;
    bool hidden_ = false;
    // Whether the last hide switched the node's display off.
    bool switchedOff_ = false;
};

} // namespace vorn
