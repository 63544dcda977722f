// VstParameterChanges: queues and points without allocation.
#include "vstaudioplug/vstparameterchanges.h"

#include <algorithm>

namespace vorn {

tresult VstParamValueQueue::getPoint(int32_t index, int32_t& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count_)
        return kResultFalse;
    sampleOffset = points_[index].offset;
    value = points_[index].value;
    return kResultOk;
}

tresult VstParamValueQueue::addPoint(int32_t sampleOffset, Vst::ParamValue value, int32_t& index)
{
    index = count_ < kMaxPoints ? count_++ : kMaxPoints - 1;
    points_[index] = {sampleOffset, static_cast<float>(value)};
    return kResultOk;
}

Vst::IParamValueQueue* VstParameterChanges::getParameterData(int32_t index)
{
    return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
}

Vst::IParamValueQueue* VstParameterChanges::addParameterData(Vst::ParamID id, int32_t& index)
{
    if (count_ == getMaxQueues())
        return nullptr;
    index = count_;
    queues_[static_cast<size_t>(count_)].reset(id);
    return &queues_[static_cast<size_t>(count_++)];
}

void VstParameterChanges::setMaxQueues(int32_t n)
{
    const int32_t capacity = std::clamp(n, 0, kMaxQueues);
    queues_.resize(static_cast<size_t>(capacity));
    queues_.shrink_to_fit();
    count_ = std::min(count_, capacity);
}

} // namespace vorn
