// MHideAutoTrackCommand: the toggle between shown and hidden.
#include "engine/mhideautotrackcommand.h"

#include "automation/mautomationnode.h"
#include "collect/cmcontainer.h"

namespace vorn {

// Toggles one automation track between shown and hidden, with undo running the same step as do.
// The constructor finds the automation node through the track's parent, and without one each
// execution succeeds and does nothing. hidden_ picks the direction, while switchedOff_ carries
// from a hide to the next show whether the display has to come back.
MHideAutoTrackCommand::MHideAutoTrackCommand(MAutomationTrackEvent* trackEvent) : trackEvent_(trackEvent)
{
    MDataNode* node = trackEvent ? trackEvent->getParentNode() : nullptr;
    if (node && node->isTypeOf("MAutomationNode", true))
        automationNode_ = static_cast<MAutomationNode*>(node);
}

bool MHideAutoTrackCommand::doAction()
{
    if (!automationNode_)
        return true;
    if (!hidden_) {
        trackEvent_->setShown(false);
        // Counts after the track is hidden, so zero means it was the last one shown. With others
        // still shown the display is not touched and the flag becomes false.
        switchedOff_ = automationNode_->countShownTracks() == 0 && automationNode_->showAutomation(false);
    } else {
        trackEvent_->setShown(true);
        // A display the hide found off stays off: the node was folded with its tracks shown.
        if (switchedOff_ && !automationNode_->isAutomationShown())
            automationNode_->showAutomation(true);
    }
    hidden_ = !hidden_;
    automationNode_->addDirtyFlags(MDataNode::kEventsAddedOrRemoved);
    automationNode_->changed(kMsgChanged);
    return true;
}

void MHideAutoTrackCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    if (nodes && automationNode_)
        nodes->add(static_cast<MTrackList*>(automationNode_));
    if (objects && trackEvent_)
        objects->add(static_cast<MTrackEvent*>(trackEvent_));
}

} // namespace vorn
