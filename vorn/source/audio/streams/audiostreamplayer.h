// AudioStreamPlayer, the stream a producer writes sample frames into while the engine plays them:
// its counters, its waiting for the end of playback and the process-wide create function.
#pragma once

#include "audio/streams/audiostream.h"

#include <atomic>
#include <cstdint>

namespace vorn {

// A player is written, never read: the access interface openAccess answers is the player's own
// AudioAccessStream part, ended by close and not deleted by dispose (the player goes with its
// reference count). A producer calls create, openAccess with the write bit, write as often as
// needed, flush or waitUntilPlayed, close, release. stop may come at any time from any thread;
// getAudiblePosition and isRunning may be polled from any thread.
class AudioStreamPlayer : public AudioStream, public AudioAccessStream
{
public:
    VORN_DECLARE_CMCLASS(AudioStreamPlayer, AudioStream)

    using CreateFunction = AudioStreamPlayer* (*)(int32_t channelCount);

    // A new player of the process-wide create function (one reference for the caller); null
    // when no create function is installed.
    static AudioStreamPlayer* create(int32_t channelCount);
    // Any thread before the first create; null removes the function.
    static void setCreateFunction(CreateFunction function);

    int32_t getFrameSize() override { return 32 * channelCount_ / 8; }
    int32_t getChannelCount() override { return channelCount_; }
    // Frames written since the player was opened.
    int64_t getFrameCount() override { return framesWritten_.load(); }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }

    // A player cannot be read: 0.
    int32_t read(int32_t frames, void* buffer) override { return 0; }
    // Ignored: 0.
    int64_t setPosition(int64_t frame) override { return 0; }
    // The frames the engine has taken since opening, the silence after the end included.
    int64_t getPosition() override { return framesConsumed_.load(); }
    // The player is released through its reference count, not here.
    void dispose() override {}

    // Blocks the producer until everything written has been heard (the output latency
    // included) or 5000 ms have passed. With sleep it sleeps 50 ms at a time; without it lets
    // the GUI thread dispatch its pending messages once per step (for a caller on that thread).
    virtual void waitUntilPlayed(bool sleep);
    // Plays what is still in the player; nothing here.
    virtual void flush() {}
    // Refuses further writes; the engine gets silence. The argument is ignored. Any thread.
    virtual void stop(int32_t reason = 0) { stopped_.store(true); }
    virtual bool isRunning() { return !stopped_.load(); }
    // The frames that have reached the outputs: the consumed frames less the output latency,
    // never below 0. Any thread.
    virtual int64_t getAudiblePosition();
    // Samples between the engine taking a frame and its reaching the outputs; 0 here.
    virtual int32_t getOutputLatency() { return 0; }

    bool isDraining() const { return draining_.load(); }

protected:
    explicit AudioStreamPlayer(int32_t channelCount);
    ~AudioStreamPlayer() override = default;

    const int32_t channelCount_;
    std::atomic<int64_t> framesWritten_{0};
    std::atomic<int64_t> framesConsumed_{0};
    std::atomic<bool> stopped_{false};
    // The producer has finished: the engine may take a partial block.
    std::atomic<bool> draining_{false};
};

} // namespace vorn
