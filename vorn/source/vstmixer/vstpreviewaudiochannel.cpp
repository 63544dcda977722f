// VSTPreviewAudioChannel: its unit over a track operator and the playback that puts the unit
// under the processing root.
#include "vstmixer/vstpreviewaudiochannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "gui/app/ueventloop.h"
#include "transport/tscrubclockprovider.h"
#include "transport/ttime.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

namespace vorn {

MetaClass VSTPreviewAudioChannel::metaClass("VSTPreviewAudioChannel", nullptr, nullptr, &VSTAudioChannel::metaClass);

VSTPreviewAudioChannel::VSTPreviewAudioChannel(VSTMixerDevice* mixer)
    : VSTAudioChannel(kName, mixer, nullptr), scrubClock_(new TScrubClockProvider())
{
    track_->setName(kName);
    // A preview plays whether the transport runs or not.
    track_->setPlayWhileStopped(1);
    scrubClock_->attach();
}

VSTPreviewAudioChannel::~VSTPreviewAudioChannel()
{
    stopPlayback();
    scrubClock_->detach();
    scrubClock_->release();
}

namespace {

// How long the end of a scrub waits for the clock to come to rest, and how often it looks.
constexpr uint32_t kScrubRestPollMs = 25;
constexpr int32_t kScrubRestPolls = 4;

// The time of the sample at the engine's rate.
TTime sampleTime(int64_t sample)
{
    VstDeck* deck = VstDeck::getEngineDevice();
    const double rate = deck ? deck->getSampleRate() : 0.0;
    return TTime(TTimeDomain::secondsDomain(), rate > 0.0 ? double(sample) / rate : 0.0);
}

} // namespace

void VSTPreviewAudioChannel::startScrub(int64_t startSample, UView* view)
{
    scrubStart_ = startSample;
    scrubClock_->onTransportStop(true);
    scrubClock_->locate(sampleTime(startSample), false);
    scrubClock_->reset();
    scrubClock_->beginMouseCapture(view);
}

void VSTPreviewAudioChannel::scrubMouseMoved()
{
    scrubClock_->onMouseMove();
}

void VSTPreviewAudioChannel::endScrub()
{
    scrubClock_->endMouseCapture();
    scrubClock_->setHolding(true);
    // The engine's blocks bring the clock to rest; the GUI thread waits a little for them.
    for (int32_t poll = 0; poll < kScrubRestPolls && scrubClock_->getState() != 1; ++poll)
        UEventLoop::instance().sleep(kScrubRestPollMs);
    scrubClock_->stop(true);
    scrubClock_->onTransportStop(false);
    scrubClock_->setHolding(false);
    scrubClock_->locate(sampleTime(scrubStart_), true);
}

void VSTPreviewAudioChannel::resetStream()
{
    track_->setStream(nullptr);
}

ASpeakerArrangement* VSTPreviewAudioChannel::getArrangement() const
{
    return track_->getOutputArrangement(0);
}

void VSTPreviewAudioChannel::setArrangement(const ASpeakerArrangement& arrangement)
{
    ASpeakerArrangement input(arrangement);
    ASpeakerArrangement output(arrangement);
    track_->setArrangements(&input, &output);
    setSpeakerCounts(arrangement.countSpeakers(), arrangement.countSpeakers());
    attachTrack();
}

void VSTPreviewAudioChannel::startPlayback()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    VstProcessChannel* unit = getProcessUnit();
    if (playing_ || !root || !unit)
        return;
    root->addChild(unit);
    playing_ = true;
}

void VSTPreviewAudioChannel::stopPlayback()
{
    VstProcessChannel* unit = getProcessUnit();
    if (!playing_ || !unit)
        return;
    playing_ = false;
    if (VstProcessNode* root = unit->getParent())
        root->removeChild(unit);
}

} // namespace vorn
