// AudioStreamPlayer: the process-wide create function, the audible position and the wait for the
// end of playback.
#include "audio/streams/audiostreamplayer.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

// Creates players through one installed function and measures playback by comparing atomic frame
// counters. Written and consumed frames are counted since opening, and the output latency
// separates a consumed frame from a heard one.
std::atomic<AudioStreamPlayer::CreateFunction> gCreateFunction{nullptr};

constexpr auto kWaitStep = std::chrono::milliseconds(50);
constexpr auto kPlayedLimit = std::chrono::milliseconds(5000);

} // namespace

MetaClass AudioStreamPlayer::metaClass("AudioStreamPlayer", nullptr, nullptr, &AudioStream::metaClass);

AudioStreamPlayer::AudioStreamPlayer(int32_t channelCount) : channelCount_(channelCount) {}

AudioStreamPlayer* AudioStreamPlayer::create(int32_t channelCount)
{
    // Loaded once, so that the function checked is the function called even if another thread
    // replaces it meanwhile.
    const CreateFunction function = gCreateFunction.load();
    return function ? function(channelCount) : nullptr;
}

void AudioStreamPlayer::setCreateFunction(CreateFunction function)
{
    gCreateFunction.store(function);
}

int64_t AudioStreamPlayer::getAudiblePosition()
{
    return std::max<int64_t>(framesConsumed_.load() - getOutputLatency(), 0);
}

void AudioStreamPlayer::waitUntilPlayed(bool sleep)
{
    // Raised before waiting, because the engine may take a last partial block only while draining.
    draining_.store(true);
    const int64_t latency = getOutputLatency();
    const auto started = std::chrono::steady_clock::now();
    // With 48000 frames written and a latency of 512, this waits for 48512 consumed; the silence
    // taken after the end supplies the extra 512.
    while (framesConsumed_.load() < framesWritten_.load() + latency) {
        if (std::chrono::steady_clock::now() - started > kPlayedLimit)
            break;
        UController* controller = sleep ? nullptr : UController::instance();
        // Without a controller the wait falls back to sleeping.
        if (controller)
            controller->processOne();
        else
            std::this_thread::sleep_for(kWaitStep);
    }
    draining_.store(false);
}

} // namespace vorn
