// VSTChannel's stored state: the values it keeps in projects, mixer settings files and the
// channel clipboard, their restore, and the test that refuses a damaged record.
#include "vstmixer/vstchannel.h"

#include "collect/fattributes.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstvolumevalue.h"

#include <cmath>
#include <cstdint>

namespace vorn {

namespace {

// A number under the key, when there is one, is an integer from low to high.
bool isIntegerIn(const FAttributes& attributes, const char* key, int64_t low, int64_t high)
{
    if (!attributes.hasAttribute(key))
        return true;
    int64_t number = 0;
    return attributes.getInt64(key, number) && number >= low && number <= high;
}

// A value's tree under the key, when there is one, holds a finite position on the channel scale
// and a finite anchor.
bool isPositionTree(const FAttributes& attributes, const char* key)
{
    if (!attributes.hasAttribute(key))
        return true;
    const FAttributes* tree = attributes.getAttributes(key);
    if (!tree)
        return false;
    double number = 0.0;
    if (tree->hasAttribute("Value") && (!tree->getDouble("Value", number) || !std::isfinite(number) ||
                                        number < 0.0 || number > GainCurve::kMaxPosition))
        return false;
    return !tree->hasAttribute("AnchorValue") || (tree->getDouble("AnchorValue", number) && std::isfinite(number));
}

} // namespace

bool VSTChannel::store(FAttributes& attributes) const
{
    attributes.setInt("Type", kind_);
    attributes.storeObject("InputGain", *inputGainValue_);
    attributes.setInt("InputPhase", inputPhaseInverted_ ? 1 : 0);
    attributes.storeObject("Volume", *volume_);
    attributes.setInt("Mute", isMuted() ? 1 : 0);
    if (clickValue_->isEnabled()) {
        attributes.setInt("clickEnable", clickValue_->getInt());
        attributes.storeObject("clickVolume", *clickVolumeValue_);
        attributes.storeObject("clickPan", *clickPanValue_);
    }
    return storeBus(attributes);
}

bool VSTChannel::restore(const FAttributes& attributes)
{
    restoreBus(attributes);
    // Each restore is an edit of the value, which the channel applies to the engine.
    attributes.restoreObject("InputGain", *inputGainValue_);
    int64_t number = 0;
    if (attributes.getInt64("InputPhase", number))
        setInputPhase(number != 0);
    attributes.restoreObject("Volume", *volume_);
    if (attributes.getInt64("Mute", number))
        setMute(number != 0);
    if (clickValue_->isEnabled() && attributes.getInt64("clickEnable", number)) {
        clickValue_->editInt(number != 0 ? 1 : 0);
        attributes.restoreObject("clickVolume", *clickVolumeValue_);
        attributes.restoreObject("clickPan", *clickPanValue_);
    }
    return true;
}

bool VSTChannel::isRestorable(const FAttributes& attributes, int32_t kind)
{
    if (kind >= 0 && attributes.hasAttribute("Type") && !isIntegerIn(attributes, "Type", kind, kind))
        return false;
    String name;
    if (attributes.hasAttribute("BusName") && !attributes.getString("BusName", name))
        return false;
    return isIntegerIn(attributes, "Type", INT32_MIN, INT32_MAX) && isIntegerIn(attributes, "InputPhase", 0, 1) &&
           isIntegerIn(attributes, "Mute", 0, 1) && isIntegerIn(attributes, "clickEnable", 0, 1) &&
           isIntegerIn(attributes, "SpeakerArr", INT32_MIN, INT32_MAX) && isPositionTree(attributes, "InputGain") &&
           isPositionTree(attributes, "Volume") && isPositionTree(attributes, "clickVolume") &&
           isPositionTree(attributes, "clickPan");
}

} // namespace vorn
