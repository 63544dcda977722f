// ASlot, ASendSlot and ASlotFolder: slot places, send settings and their announcements.
#include "aoperator/aslot.h"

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
    patcher_->release();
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

void ASlotFolder::setPreFaderCount(int32_t count)
{
    preFaderCount_ = std::clamp(count, 0, countSlots());
}

} // namespace vorn
