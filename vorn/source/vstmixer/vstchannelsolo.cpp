// The mixer channel's part in the solo: the "solo" and "soloDefeat" switches as requests to the
// solo manager, and the solo state the manager shows in them.
#include "vstmixer/vstchannel.h"

#include "gui/values/uvalue.h"

namespace vorn {

bool VSTChannel::applySolo(bool on)
{
    solo_->setInt(on && !isSoloDefeated() ? 1 : 0);
    return on;
}

void VSTChannel::onSoloEdited()
{
    PSoloManager& manager = PSoloManager::instance();
    if (manager.getSoloMode() == PSoloManager::kModeDefeat) {
        // The request toggles the solo defeat; the switch goes back off.
        solo_->setInt(0);
        soloDefeat_->setInt(isSoloDefeated() ? 0 : 1);
        onSoloDefeatEdited();
        return;
    }
    // A solo-safe channel, or one the manager does not know, shows its state again.
    if (isSoloDefeated() || !manager.solo(this, solo_->getInt() != 0, PSoloManager::kModeDefault))
        solo_->setInt(isSoloed() ? 1 : 0);
}

void VSTChannel::onSoloDefeatEdited()
{
    PSoloManager::instance().solo(this, soloDefeat_->getInt() != 0, PSoloManager::kModeDefeat);
    soloDefeat_->setInt(isSoloDefeated() ? 1 : 0);
    solo_->setInt(isSoloed() && !isSoloDefeated() ? 1 : 0);
}

} // namespace vorn
