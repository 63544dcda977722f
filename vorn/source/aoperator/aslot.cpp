// ASlot, ASendSlot and ASlotFolder: slot places, send settings and their announcements, and a
// send's direct-monitoring stage.
#include "aoperator/aslot.h"

#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopoutputpatcher.h"

#include <algorithm>

namespace vorn {

int32_t ASlot::getIndex() const
{
    return folder_ ? folder_->indexOfSlot(this) : -1;
}

ASendSlot::ASendSlot() : patcher_(new VstOpOutputPatcher("send patcher")) {}

ASendSlot::~ASendSlot()
{
    if (monitoringNode_)
        monitoringNode_->release();
    patcher_->release();
}

void ASendSlot::createMonitoringNode(VstDirectMonitoringRoot* root)
{
    if (!root || monitoringNode_)
        return;
    monitoringNode_ = new VstDirectMonitoringGainNode();
    root->addNode(monitoringNode_);
}

void ASendSlot::removeMonitoringNode(VstDirectMonitoringRoot* root)
{
    if (!root || !monitoringNode_)
        return;
    root->removeNode(monitoringNode_);
    monitoringNode_->release();
    monitoringNode_ = nullptr;
}

void ASendSlot::refreshMonitoringNode()
{
    if (monitoringNode_)
        monitoringNode_->setGain(on_ ? level_ : 0.0f);
}

VstOpPatcher* ASendSlot::getPatcher() const
{
    return patcher_;
}

void ASendSlot::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    refreshMonitoringNode();
    changed(on ? kMsgSwitchedOn : kMsgSwitchedOff);
}

void ASendSlot::setPreFader(bool preFader)
{
    if (preFader == preFader_)
        return;
    preFader_ = preFader;
    changed(kMsgPrePostChanged);
}

void ASendSlot::setLevel(float level)
{
    if (level == level_)
        return;
    level_ = level;
    refreshMonitoringNode();
    changed(kMsgLevelChanged);
}

void ASendSlot::setDestination(VstOpBus* bus)
{
    if (bus == destination_)
        return;
    destination_ = bus;
    changed(kMsgDestinationChanged);
}

void ASendSlot::setDestinationOperator(VstOperator* op)
{
    if (op == destinationOperator_)
        return;
    destinationOperator_ = op;
    changed(kMsgDestinationOperatorChanged);
}

ASlotFolder::~ASlotFolder()
{
    for (ASlot* slot : slots_) {
        slot->folder_ = nullptr;
        slot->release();
    }
}

ASlot* ASlotFolder::getSlot(int32_t index) const
{
    return index >= 0 && index < countSlots() ? slots_[static_cast<size_t>(index)] : nullptr;
}

int32_t ASlotFolder::indexOfSlot(const ASlot* slot) const
{
    auto found = std::find(slots_.begin(), slots_.end(), slot);
    return found == slots_.end() ? -1 : static_cast<int32_t>(found - slots_.begin());
}

bool ASlotFolder::addSlot(ASlot* slot)
{
    if (!slot || slot->folder_)
        return false;
    slot->addRef();
    slot->folder_ = this;
    slots_.push_back(slot);
    changed(kMsgSlotAdded);
    return true;
}

bool ASlotFolder::removeSlot(ASlot* slot)
{
    if (indexOfSlot(slot) < 0 || !slot->isTypeOf("ASendSlot"))
        return false;
    slot->changed(ASlot::kMsgLeavingFolder);
    const int32_t index = indexOfSlot(slot);
    if (index < 0)
        return false;
    slots_.erase(slots_.begin() + index);
    slot->folder_ = nullptr;
    preFaderCount_ = std::min(preFaderCount_, countSlots());
    changed(kMsgSlotRemoved);
    slot->release();
    return true;
}

void ASlotFolder::setPreFaderCount(int32_t count)
{
    preFaderCount_ = std::clamp(count, 0, countSlots());
}

} // namespace vorn
