// VSTPreviewAudioChannel, the mixer's audio channel for auditions that do not come from the
// project: its track operator, its arrangement and the start and stop of its playback.
#pragma once

#include "vstmixer/vstchannel.h"

namespace vorn {

class TScrubClockProvider;
class UView;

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

    // Mouse scrubbing, GUI thread, through the channel's own scrub clock (made with the channel
    // and attached to the GUI system's idle passes; owned). Starting enables the clock, puts it
    // at the sample (at the engine's rate), resets it and captures the mouse for the view.
    void startScrub(int64_t startSample, UView* view);
    // A mouse move while scrubbing: the clock reads the capture's movement.
    void scrubMouseMoved();
    // Ends the capture and asks the clock to come to rest, waiting for it at most 100 ms
    // (polling every 25 ms); then the clock is stopped, disabled, released from the stop
    // request and put back at the start sample.
    void endScrub();
    TScrubClockProvider* getScrubClock() const { return scrubClock_; }

protected:
    ~VSTPreviewAudioChannel() override;

private:
    bool playing_ = false;
    TScrubClockProvider* scrubClock_;
    int64_t scrubStart_ = 0;
};

} // namespace vorn
