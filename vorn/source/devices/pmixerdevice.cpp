// PMixerDevice: inserting and removing channels and keeping the selected index in step.
#include "devices/pmixerdevice.h"

#include "base/classfactory.h"

namespace vorn {

// Adds and removes a mixer's channels and keeps one selected index pointing at the same channel
// while the list changes.
MetaClass PMixerDevice::metaClass("PMixerDevice", nullptr, nullptr, &PDevice::metaClass);

bool PMixerDevice::insertOrderedChannel(FNode* channel)
{
    if (!addChannel(channel))
        return false;
    deferUpdate(kMsgChannelInserted);
    return true;
}

bool PMixerDevice::removeOrderedChannel(FNode* channel)
{
    // The index has to be read before the removal, since the channel has no position afterwards.
    const int32_t index = getChannelIndex(channel);
    if (index < 0 || !removeChannel(channel))
        return false;
    // With channel 3 selected, removing 3 clears the selection, removing 1 moves it to 2, and
    // removing 5 leaves it at 3.
    if (selectedIndex_ == index)
        selectedIndex_ = -1;
    else if (selectedIndex_ > index)
        --selectedIndex_;
    return true;
}

bool PMixerDevice::selectChannel(int32_t index)
{
    if (index < -1 || index >= countChannels())
        return false;
    selectedIndex_ = index;
    return true;
}

bool PMixerDevice::isChannelSelected(const FNode* channel) const
{
    return channel && selectedIndex_ >= 0 && getChannelIndex(channel) == selectedIndex_;
}

} // namespace vorn
