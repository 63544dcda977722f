// A back end of RtAudio's for the tests of the devices over RtAudio: one stereo output whose
// stream starts, stops and calls back as the test scripts it.
#pragma once

#include <RtAudio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vorn::testing {

// One stereo output whose stream opens and, as asked, starts or fails to start, and stops or
// fails to stop, the way a back end does: through RtAudio's own error report. It calls back only
// when the test makes it; stops may come from another thread (a watchdog's).
class ScriptedBackEnd final : public RtApi
{
public:
    explicit ScriptedBackEnd(bool startFails) : startFails_(startFails) {}

    // How stops go: the stream stops; the back end reports an error after it marked the stream
    // stopped, the hardware still playing; the stop throws; the stream neither stops nor closes;
    // the stream stops once no callback runs, as a back end waits for its callback thread.
    enum class StopKind
    {
        kStops,
        kReportsError,
        kThrows,
        kStuck,
        kAfterCallbacks
    };

    // Opens from now on fail, or succeed with the given block size (0: the size asked for).
    bool opensFail = false;
    unsigned int chosenFrames = 0;
    std::atomic<StopKind> stopKind{StopKind::kStops};
    // The hardware plays from a start until a stop that succeeds or a close.
    std::atomic<bool> playing{false};
    // The stops asked of the stream.
    std::atomic<int> stops{0};
    // The closes of the stream, counted as they return (a stop that fails ends with one).
    std::atomic<int> closes{0};
    // Callbacks running now.
    std::atomic<int> inCallback{0};

    // One buffer of the stream's callback, as the hardware's thread would make it; false while
    // the stream does not run. The test's thread.
    bool callBack()
    {
        if (stream_.state != STREAM_RUNNING)
            return false;
        std::vector<float> out(size_t(stream_.bufferSize) * stream_.nUserChannels[0]);
        const auto callback = reinterpret_cast<RtAudioCallback>(stream_.callbackInfo.callback);
        ++inCallback;
        callback(out.data(), nullptr, stream_.bufferSize, 0.0, 0, stream_.callbackInfo.userData);
        --inCallback;
        return true;
    }

    RtAudio::Api getCurrentApi() override { return RtAudio::LINUX_ALSA; }
    unsigned int getDeviceCount() override { return 1; }
    RtAudio::DeviceInfo getDeviceInfo(unsigned int) override
    {
        RtAudio::DeviceInfo info;
        info.probed = true;
        info.name = "Scripted";
        info.outputChannels = 2;
        info.isDefaultOutput = true;
        info.sampleRates = {44100, 48000};
        info.preferredSampleRate = 48000;
        info.nativeFormats = RTAUDIO_FLOAT32;
        return info;
    }
    void closeStream() override
    {
        if (stopKind == StopKind::kStuck) {
            errorText_ = "The device cannot close.";
            error(RtAudioError::SYSTEM_ERROR);
            ++closes;
            return;
        }
        playing = false;
        stream_.state = STREAM_CLOSED;
        ++closes;
    }
    void startStream() override
    {
        if (startFails_) {
            errorText_ = "The device cannot start.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        }
        stream_.state = STREAM_RUNNING;
        playing = true;
    }
    void stopStream() override
    {
        ++stops;
        switch (stopKind.load()) {
        case StopKind::kAfterCallbacks:
            while (inCallback.load() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            abortStream();
            return;
        case StopKind::kStops:
            abortStream();
            return;
        case StopKind::kReportsError:
            stream_.state = STREAM_STOPPED;
            errorText_ = "The device cannot stop.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        case StopKind::kThrows:
            throw RtAudioError("The device cannot stop.", RtAudioError::SYSTEM_ERROR);
        case StopKind::kStuck:
            errorText_ = "The device cannot stop.";
            error(RtAudioError::SYSTEM_ERROR);
            return;
        }
    }
    void abortStream() override
    {
        if (stopKind == StopKind::kStuck)
            return;
        playing = false;
        stream_.state = STREAM_STOPPED;
    }

private:
    bool probeDeviceOpen(unsigned int, StreamMode mode, unsigned int channels, unsigned int, unsigned int sampleRate,
                         RtAudioFormat, unsigned int* bufferSize, RtAudio::StreamOptions*) override
    {
        if (opensFail) {
            errorText_ = "The device cannot open.";
            return FAILURE;
        }
        if (chosenFrames != 0)
            *bufferSize = chosenFrames;
        stream_.mode = mode;
        stream_.sampleRate = sampleRate;
        stream_.bufferSize = *bufferSize;
        stream_.nUserChannels[0] = channels;
        stream_.latency[0] = 0;
        stream_.latency[1] = 0;
        return SUCCESS;
    }

    bool startFails_;
};

// An RtAudio object whose back end is the scripted one (RtAudio owns it).
struct BackEndAccess : RtAudio
{
    static std::unique_ptr<RtAudio> over(RtApi* api)
    {
        auto audio = std::make_unique<RtAudio>(RtAudio::LINUX_ALSA);
        RtApi*& held = (*audio).*(&BackEndAccess::rtapi_);
        delete held;
        held = api;
        return audio;
    }
};

} // namespace vorn::testing
