// VSTPreviewAudioChannel, the mixer's audio channel for auditions that do not come from the
// project: its track operator, its arrangement and the start and stop of its playback.
#pragma once

#include "vstmixer/vstchannel.h"

namespace vorn {

// Made by the mixer device and held by it, outside the kind lists. Its unit reads the track
// operator (named "Preview"; its playback stream is what a player takes over), which plays while
// the transport stands; playing means the unit is a child of the
// processing root (which does not count it). Every operation runs in the GUI thread with the engine suspended.
class VSTPreviewAudioChannel : public VSTAudioChannel
{
public:
    VORN_DECLARE_CMCLASS(VSTPreviewAudioChannel, VSTAudioChannel)

    static constexpr const char* kName = "Preview";

    // A stereo channel with its unit and track operator.
    explicit VSTPreviewAudioChannel(VSTMixerDevice* mixer);
    VSTPreviewAudioChannel(const VSTPreviewAudioChannel&) = delete;
    VSTPreviewAudioChannel& operator=(const VSTPreviewAudioChannel&) = delete;

    // Gives the track operator back the channel's own stream; the channel has none of its own
    // yet, so the operator plays nothing.
    void resetStream();
    // The track operator's output arrangement; null before it has one.
    ASpeakerArrangement* getArrangement() const;
    // Gives the track operator and the chain the arrangement; the speaker counts follow.
    void setArrangement(const ASpeakerArrangement& arrangement);

    // Adds the unit to the engine's processing root (nothing without one); stopping takes it
    // out again.
    void startPlayback();
    void stopPlayback();
    bool isPlaying() const { return playing_; }

protected:
    ~VSTPreviewAudioChannel() override;

private:
    bool playing_ = false;
};

} // namespace vorn
