// VSTMixerDevice: the delay-compensation constraint pushed to the channels, and the metering
// preference that asks for a new direct-monitoring routing.
#include "vstmixer/vstmixerdevice.h"

#include "gui/values/unumericvalue.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

namespace vorn {

namespace {

// The rate the threshold is counted in without an engine device.
constexpr double kRateWithoutEngine = 44100.0;

} // namespace

// Does nothing when neither the switch nor the threshold changes. That test also ends the round
// trip through onChanged, since both fields are already set when delayConstrainedValue_ is
// written.
void VSTMixerDevice::setDelayCompensationConstraint(bool on, double thresholdSeconds)
{
    if (on == delayConstrained_ && thresholdSeconds == delayThresholdSeconds_)
        return;
    EngineLock lock;
    // Switching off, or raising the threshold while on, first lifts the constraint from the
    // channels. Going from 0.01 to 0.02 seconds therefore applies twice, off and then on; going
    // from 0.02 to 0.01 applies once.
    if (!on || (delayConstrained_ && thresholdSeconds > delayThresholdSeconds_)) {
        delayConstrained_ = false;
        applyDelayCompensationConstraint();
    }
    delayConstrained_ = on;
    delayThresholdSeconds_ = thresholdSeconds;
    delayConstrainedValue_->setInt(on ? 1 : 0);
    applyDelayCompensationConstraint();
    VstDeck* deck = VstDeck::getEngineDevice();
    if (VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr)
        root->requestRebuild();
}

void VSTMixerDevice::applyDelayCompensationConstraint()
{
    const VstDeck* deck = VstDeck::getEngineDevice();
    const double rate = deck ? deck->getSampleRate() : kRateWithoutEngine;
    // The product is cut to whole samples: 0.003 seconds at 44100 is 132.3 and gives 132.
    const auto samples = static_cast<int32_t>(rate * delayThresholdSeconds_);
    for (int32_t i = 0; VSTChannel* channel = getChannelAt(i); ++i) {
        switch (channel->getKind()) {
        case kChannelAudio:
            // An audio channel is constrained only while it is record enabled; otherwise an
            // earlier constraint is taken back here.
            if (static_cast<VSTAudioChannel*>(channel)->isRecordEnabled())
                channel->setDelayCompensationConstraint(delayConstrained_, samples);
            else
                channel->setDelayCompensationConstraint(false, 0);
            break;
        case kChannelInput:
            break;
        default:
            channel->setDelayCompensationConstraint(delayConstrained_, samples);
            break;
        }
    }
}

void VSTMixerDevice::setMapInputBusMetering(bool on)
{
    mapInputBusMetering_ = on;
    // Only marks the routing; the next idle tick rebuilds direct monitoring.
    routingUpdatePending_ = true;
}

} // namespace vorn
