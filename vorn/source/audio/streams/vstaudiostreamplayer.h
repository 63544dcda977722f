// VSTAudioStreamPlayer, the stream player that feeds the engine through the mixer's preview
// channel: one ring per channel between the producer and the engine's track operator.
#pragma once

#include "audio/streams/audiostreamplayer.h"
#include "audio/streams/tringbuffer.h"
#include "vstprocessor/iaudioplaybackstream.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorn {

// Three threads meet here: the producer writes, flushes, waits and closes; the engine's thread
// pulls; the GUI thread takes the preview channel and gives it back. From any other thread open
// and close hand that work to the GUI thread through the UI controller's idle clients and poll
// for it in steps of 50 ms, at most 42 steps. Without a UI controller every thread counts as the
// GUI thread.
class VSTAudioStreamPlayer : public AudioStreamPlayer, public IAudioPlaybackStream
{
public:
    VORN_DECLARE_CMCLASS(VSTAudioStreamPlayer, AudioStreamPlayer)

    static constexpr int32_t kRingCapacity = 32768;
    // The steps of 50 ms a hand-over to the GUI thread and a write for room wait at most.
    static constexpr int32_t kWaitSteps = 42;
    // The steps of 50 ms flush waits at most for the engine to play the rings empty.
    static constexpr int32_t kDrainSteps = 40;

    explicit VSTAudioStreamPlayer(int32_t channelCount);
    VSTAudioStreamPlayer(const VSTAudioStreamPlayer&) = delete;
    VSTAudioStreamPlayer& operator=(const VSTAudioStreamPlayer&) = delete;

    // What the start procedure "VSTAudioStreamPlayer" does: makes AudioStreamPlayer::create
    // answer players of this class.
    static void installCreateFunction();

    // A new, closed player of the same channel count, without rings.
    CmObject* clone() const override;

    // The engine's current sample rate; 44100 without a processing root.
    float getSampleRate() override;
    // With the write bit, while not connected: takes the mixer's preview channel and answers
    // the player's own access part. Null when the channel is not granted, the rings cannot be
    // made or the hand-over to the GUI thread was not done in time.
    AudioAccessStream* openAccess(int32_t mode) override;

    // Interleaved floats, channel-count per frame; a mono player scales by the pan law's mixdown
    // gain. Answers frames (also while not connected, storing nothing), kStreamFailure when
    // stopped or given no samples, -1 when the engine took nothing for 42 waits in a row (what
    // was stored stays). Stays at most half a ring ahead of the engine. Producer thread.
    int32_t write(int32_t frames, const void* buffer) override;
    // Disconnects; true when the player is no longer connected (false when the GUI thread did
    // not give the channel back in time).
    bool close() override;

    // Writes one engine block of silence, lets the engine take partial blocks from then on and
    // waits, at most 40 steps of 50 ms, until the rings are played; what is left is dropped.
    void flush() override;
    // Of the preview channel's chain, in samples; 0 without mixer.
    int32_t getOutputLatency() override;
    // "Idle" (GUI thread): a requested open or close; answers 1. Other messages: 0.
    int64_t notify(FMessage* message) override;

    // The engine's thread, once per block; fills every buffer. Always true.
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override;

    bool isConnected() const { return connected_.load(); }
    // The frames stored and not yet taken by the engine; 0 before the first open. Any thread.
    int32_t getBufferedFrames() const { return rings_ ? rings_[0].getFillCount() : 0; }
    float getMonoGain() const { return monoGain_; }

protected:
    // A connected player disconnects without the GUI thread.
    ~VSTAudioStreamPlayer() override;

private:
    static bool isGuiThread();
    AudioAccessStream* openInGuiThread();
    // Ends the preview when it is still this player's, empties the rings, not connected.
    void disconnectInGuiThread();
    // Adds the player as idle client and waits while the condition holds, at most 42 steps.
    template <typename Condition>
    void handToGuiThread(Condition condition);
    void resetRings();

    std::unique_ptr<TRingBuffer<float>[]> rings_;
    float monoGain_ = 0.5f;
    std::atomic<bool> connected_{false};
    std::atomic<bool> startRequested_{false};
    std::atomic<bool> stopRequested_{false};
};

} // namespace vorn
