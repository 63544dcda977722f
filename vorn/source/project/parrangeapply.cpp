// PArrangement::applySetup: the project's setup handed to the mixer, the audio device and the
// transport; and the audio device's own rate change ("Sample Rate Changed").
#include "project/parrange.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/mroot.h"
#include "gui/shell/ualertbox.h"
#include "project/parrsetup.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstdeck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace vorn {

namespace {

// The mixer's pan mode for a setup's pan-law code; -1 leaves the mixer's mode.
int32_t panModeOf(int32_t code)
{
    switch (code) {
    case 1:
        return 0;
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return -1;
    }
}

// The device runs the engine at the setup's rate: on the hardware too when the hardware may
// take it, else for the engine alone.
void applyRate(PAudioDevice& device, double rate, double pull)
{
    if (device.getHardwareSampleRate() == rate && device.getHardwarePullFactor() == pull) {
        if (device.getSampleRate() != rate || device.getPullFactor() != pull)
            device.setSampleRate(rate, pull, false);
        return;
    }
    // A hardware clocked from outside keeps its rate.
    const bool hardware =
        !device.isClockedExternally() && device.isSampleRateSupported(rate) && device.isPullFactorSupported(pull);
    device.setSampleRate(rate, pull, hardware);
}

} // namespace

bool PArrangement::applySetup(bool full, bool quietOffsets)
{
    if (!setup_ || !root_)
        return false;
    TransportDevice* transport = TransportDevice::instance();
    TTime kept;
    bool wasRunning = false;
    if (transport) {
        transport->getPosition(kept);
        if (transport->isRunning()) {
            transport->stop();
            wasRunning = true;
        }
    }
    if (full) {
        root_->setStart(0.0);
        root_->setLength(setup_->getLength().getSeconds());
    }
    if (VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice())
        if (const int32_t mode = panModeOf(setup_->getPanLaw()); mode >= 0)
            mixer->setPanLaw(mode);

    if (PAudioDevice* device = findStudioAudioDevice()) {
        if (device->isTypeOf("VstDeck"))
            static_cast<VstDeck*>(device)->setRecordFileTypeIndex(setup_->getRecordFileType());
        const bool sizeTaken =
            setup_->getSampleSize() == device->getRecordBitDepth() || device->setRecordBitDepth(setup_->getSampleSize());
        const double oldRate = full ? device->getSampleRate() : double(setup_->getSampleRate());
        const double oldPull = full ? device->getPullFactor() : setup_->getPullFactor();
        // The attribute form takes a stored rate as it is: one that is no rate stays off the
        // device.
        if (const double rate = setup_->getSampleRate(); std::isfinite(rate) && rate > 0.0)
            applyRate(*device, rate, setup_->getPullFactor());
        if (!sizeTaken) {
            setup_->setSampleSize(device->getRecordBitDepth());
            showAlert(UTranslator::translateText(u"Sample size could not be set."), kAlertWarning);
            deferUpdate(kMsgChanged);
        }
        if (full && transport) {
            const double displayDelta = transport->getTimecodeStart().getSeconds()
                                        - (setup_->getStart().getSeconds() - setup_->getDisplayOffset().getSeconds());
            // Bar offsets read from a file may lie anywhere in 32 bits.
            const int32_t barDelta = int32_t(std::clamp<int64_t>(
                int64_t(transport->getBarOffset()) - setup_->getBarOffset(), INT32_MIN, INT32_MAX));
            if (displayDelta != 0.0 || barDelta != 0)
                changeProjectOffsets(displayDelta, barDelta, quietOffsets);
        }
        // A new rate leaves the transport stopped.
        if (device->getSampleRate() != oldRate || device->getPullFactor() != oldPull)
            wasRunning = false;
        deferUpdate(kMsgChanged);
    }
    setFilmFactor(setup_->getFilmPullFactor());
    if (transport) {
        transport->setProjectStart(setup_->getStart());
        transport->setDisplayOffset(setup_->getDisplayOffset());
        transport->setBarOffset(setup_->getBarOffset());
        // A setup read from a damaged file may hold kinds that are none: the transport keeps
        // its own then.
        if (isTimecodeKind(setup_->getFrameType()))
            transport->setFrameRate(setup_->getFrameType());
        if (setup_->getTimeType() >= 0 && setup_->getTimeType() < kTimeKindCount)
            transport->setDisplayKind(setup_->getTimeType());
        if (full) {
            transport->locate(kept);
            if (TGTransport* global = TGTransport::instance())
                global->changed(kMsgChanged);
            if (wasRunning)
                transport->start();
        }
    }
    return true;
}

int64_t PArrangement::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("CreateAutomation"))
        return createAutomation(*message);
    if (message->isId("GetFreezeParams"))
        return answerFreezeParams(*message);
    if (!message->isId("Sample Rate Changed"))
        return 0;
    if (PAudioDevice* device = findStudioAudioDevice(); device && setup_) {
        setup_->setSampleRate(float(device->getSampleRate()));
        setup_->setPullFactor(device->getPullFactor());
    }
    return 1;
}

} // namespace vorn
