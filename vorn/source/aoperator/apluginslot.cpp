// APluginSlot: the insert slot's plug-in, switches and announcements.
#include "aoperator/apluginslot.h"

#include "vstprocessor/vstoppatcher.h"

namespace vorn {

APluginSlot::APluginSlot() : patcher_(new VstOpPatcher("insert patcher")) {}

APluginSlot::~APluginSlot()
{
    patcher_->detach();
    patcher_->release();
    if (operator_)
        operator_->release();
}

void APluginSlot::setPluginOperator(VstOperator* op)
{
    if (op == operator_)
        return;
    if (operator_) {
        changed(kMsgPluginRemoving);
        operator_->release();
        operator_ = nullptr;
    }
    if (!op)
        return;
    op->addRef();
    operator_ = op;
    changed(kMsgPluginSet);
}

void APluginSlot::setOn(bool on)
{
    if (on == on_)
        return;
    changed(kMsgOnChanging);
    on_ = on;
    changed(kMsgOnChanged);
}

bool APluginSlot::setValue(int32_t tag, int32_t value)
{
    if (tag != kOnTag)
        return false;
    setOn(value != 0);
    return true;
}

void APluginSlot::setRequestedArrangements(const ASpeakerArrangement& input, const ASpeakerArrangement& output)
{
    requestedInput_.assign(input);
    requestedOutput_.assign(output);
}

} // namespace vorn
