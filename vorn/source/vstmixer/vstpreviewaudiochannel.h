// VSTPreviewAudioChannel, the mixer's audio channel for auditions that do not come from the
// project: its track operator, its arrangement, the start and stop of its playback and its scrub
// playback out of a time buffer.
#pragma once

#include "vstmixer/vstchannel.h"
#include "vstprocessor/iaudioplaybackstream.h"
#include "vstprocessor/vsttimebuffer.h"

#include <atomic>
#include <vector>

namespace vorn {

class TScrubClockProvider;
class UView;

// Made by the mixer device and held by it, outside the kind lists. Its unit reads the track
// operator (named "Preview"; its playback stream is what a player takes over), which plays while
// the transport stands; playing means the unit is a child of the processing root (which does not
// count it). Every operation but pullSamples runs in the GUI thread. What the engine's thread
// reads changes only with the engine suspended (by the caller or by the operation, as each says),
// through atomics, or through the time buffer, which is made for a real-time reader. The one
// exception is sampleScrubSpeed: the scrub clock hands its speed requests over itself.
//
// Scrubbing: the previewer makes the channel the track operator's stream and an externally
// positioned renderer the channel's preview stream. The GUI thread keeps the channel's time buffer
// loaded around the scrub position from that stream (loadScrubWindow); the engine's thread only
// interpolates out of the buffer at the speed of the channel's own scrub clock.
class VSTPreviewAudioChannel : public VSTAudioChannel, public IAudioPlaybackStream
{
public:
    VORN_DECLARE_CMCLASS(VSTPreviewAudioChannel, VSTAudioChannel)

    static constexpr const char* kName = "Preview";
    // Seconds of audio the time buffer holds around the scrub position.
    static constexpr double kBufferSeconds = 4.0;
    // The longest block the scrub playback interpolates: longer blocks play silence.
    static constexpr int32_t kMaxScrubBlock = 8192;
    // The widest interpolation window the scrub playback takes.
    static constexpr int32_t kMaxScrubTaps = 32;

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

    // The stream the time buffer loads from (not owned; null for none). GUI thread: the buffer
    // loads only there.
    void setPreviewStream(IAudioPlaybackStream* stream) { previewStream_ = stream; }
    IAudioPlaybackStream* getPreviewStream() const { return previewStream_; }
    // Scrub mode: the track operator's pull plays what the scrub clock decides. GUI thread.
    void setScrubbing(bool on) { scrubbing_.store(on, std::memory_order_release); }
    bool isScrubbing() const { return scrubbing_.load(std::memory_order_acquire); }
    // The play position in samples of the engine's rate; the scrub clock's while scrubbing.
    int64_t getPreviewPosition() const { return previewPosition_.load(std::memory_order_relaxed); }

    // Sizes the time buffer for the track operator's channels and kBufferSeconds at the
    // engine's rate (44100 without an engine), and the scrub playback's scratch, and makes the
    // shared float resampler. GUI thread, with the engine suspended.
    void prepareScrub();
    // A scrub prepared before is prepared again at the engine's rate, with the engine suspended
    // meanwhile: the buffer holds its seconds at the new rate, empty until the next window loads.
    // Nothing for a channel never prepared. GUI thread; takes the engine lock.
    void followEngineRate();
    // Starts a scrub at the sample (at the engine's rate): the play position is the sample, the
    // time buffer is emptied, and the scrub clock is enabled, located there when it rests, its
    // speed history reset, and follows the mouse over the view (none: no capture). The previewer
    // calls it in scrub mode. GUI thread; takes the engine lock for the clock.
    void startAt(int64_t position, UView* follower);
    // The clock takes a speed sample from the mouse it follows (at most 25 a second). GUI thread,
    // while the engine runs: the clock's own request hand-over.
    void sampleScrubSpeed();
    // Ends a scrub: ends the mouse capture and asks the clock to come to rest, waiting for
    // the engine's blocks to bring it there at most 100 ms (polling every 25 ms); then the clock
    // is stopped, disabled, released from the stop request and put at the play position. GUI
    // thread; takes the engine lock for the clock, so a caller must not hold it (the wait would
    // run no blocks).
    void stopScrubClock();
    // Keeps the time buffer loaded around the position d (the play position, as the previewer
    // passes it): with h half the buffer's length the window is [d - h, d + h), d raised to h at
    // least. An empty buffer, or one that does not reach the window, loads all of it; otherwise
    // the part missing above, else the one missing below, is loaded once it is longer than half a
    // second. GUI thread.
    void loadScrubWindow(int64_t position);

    // The track operator's pull, engine thread, no allocation or lock. In scrub mode the clock
    // runs its block, the play position becomes the clock's and the block is interpolated out of
    // the time buffer from there to where the block takes the clock, at the clock's ramping
    // speed, faded in while the clock starts and out while it stops, at the engine's scrub
    // volume. Silence and false otherwise: at rest, outside scrub mode, backwards at position 0,
    // and where the block's range is not in the time buffer (the clock's start is then
    // cancelled).
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override;

    TScrubClockProvider* getScrubClock() const { return scrubClock_; }

protected:
    ~VSTPreviewAudioChannel() override;

private:
    // The time buffer's source: the preview stream, read at the positions the buffer asks for.
    class StreamLoader final : public IVSTTimeBufferSource
    {
    public:
        explicit StreamLoader(VSTPreviewAudioChannel& channel) : channel_(channel) {}
        int32_t read(int64_t position, int32_t frames, int32_t channelCount, float** buffers) override;
        bool isRangeReady(int64_t start, int64_t end, bool backwards) override { return true; }
        int64_t getDelay() override { return 0; }

    private:
        VSTPreviewAudioChannel& channel_;
    };

    bool readScrubbed(int32_t frames, int16_t channelCount, float* const* buffers);

    bool playing_ = false;
    TScrubClockProvider* scrubClock_;
    IAudioPlaybackStream* previewStream_ = nullptr;
    std::atomic<bool> scrubbing_{false};
    std::atomic<int64_t> previewPosition_{0};
    StreamLoader loader_{*this};
    VSTTimeBuffer timeBuffer_{&loader_};
    // The taps of one scrubbed block per channel of the time buffer, made by prepareScrub.
    std::vector<float> scratch_;
    float* scratchChannels_[VSTTimeBuffer::kMaxChannels] = {};
    int32_t scratchFrames_ = 0;
};

} // namespace vorn
