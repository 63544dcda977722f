// VSTPreviewAudioChannel: its unit over a track operator and the playback that puts the unit
// under the processing root.
#include "vstmixer/vstpreviewaudiochannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

namespace vorn {

MetaClass VSTPreviewAudioChannel::metaClass("VSTPreviewAudioChannel", nullptr, nullptr, &VSTAudioChannel::metaClass);

VSTPreviewAudioChannel::VSTPreviewAudioChannel(VSTMixerDevice* mixer)
    : VSTAudioChannel(kName, mixer, nullptr)
{
    track_->setName(kName);
    // A preview plays whether the transport runs or not.
    track_->setPlayWhileStopped(1);
}

VSTPreviewAudioChannel::~VSTPreviewAudioChannel()
{
    stopPlayback();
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
