// Tests of the device over an RtAudio back end: its start and stop answer whether the stream runs,
// also when RtAudio reports a failure through the stream's error callback instead of throwing.
#include "velkor/velkormodule/velkordevices.h"

#include <RtAudio.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace vorn {
namespace {

// One stereo output whose stream opens and, as asked, starts or fails to start, and stops or
// fails to stop, the way a back end does: through RtAudio's own error report.
class ScriptedBackEnd final : public RtApi
{
public:
    explicit ScriptedBackEnd(bool startFails) : startFails_(startFails) {}

    // How stops go: the stream stops; the back end reports an error after it marked the stream
    // stopped, the hardware still playing; the stop throws; the stream neither stops nor closes.
    enum class StopKind
    {
        kStops,
        kReportsError,
        kThrows,
        kStuck
    };

    // Opens from now on fail, or succeed with the given block size (0: the size asked for).
    bool opensFail = false;
    unsigned int chosenFrames = 0;
    StopKind stopKind = StopKind::kStops;
    // The hardware plays from a start until a stop that succeeds or a close.
    bool playing = false;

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
            return;
        }
        playing = false;
        stream_.state = STREAM_CLOSED;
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
        switch (stopKind) {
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

class SilentHost final : public velkormodule::DeviceHost
{
public:
    void runProcessor(int64_t, int64_t) override {}
    void deviceRemoved(IVelkorDevice*) override {}
    void blockSizeChanged() override { ++blockSizeChanges; }
    int32_t blockSizeChanges = 0;
};

TEST(VelkorRtDevice, StartAnswersWhetherTheStreamRuns)
{
    const struct
    {
        bool startFails;
        bool started;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SilentHost host;
        std::string error;
        velkormodule::RtDevice* device =
            velkormodule::RtDevice::open(host, "Scripted", BackEndAccess::over(new ScriptedBackEnd(c.startFails)), error);
        ASSERT_NE(device, nullptr) << error;
        const int64_t errors = velkormodule::countStreamErrors();
        EXPECT_EQ(device->start(), c.started) << "start fails: " << c.startFails;
        EXPECT_EQ(device->isRunning(), c.started);
        EXPECT_EQ(velkormodule::countStreamErrors() - errors, c.startFails ? 1 : 0) << "the error is counted";
        device->stop();
        device->release();
    }
}

// A stop the back end reports as failed, by its error report or by throwing, closes the stream,
// so that the hardware no longer plays whatever the stream's state said, and the next start
// opens it again; a stream that neither stops nor closes makes the stop answer false, and a
// change that needs the device stopped is refused.
TEST(VelkorRtDevice, StopAnswersWhetherTheStreamEnded)
{
    using Kind = ScriptedBackEnd::StopKind;
    const struct
    {
        Kind kind;
        bool stopped;
        bool open;
    } cases[] = {{Kind::kStops, true, true}, {Kind::kReportsError, true, false}, {Kind::kThrows, true, false},
                 {Kind::kStuck, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SilentHost host;
        std::string error;
        auto* api = new ScriptedBackEnd(false);
        velkormodule::RtDevice* device = velkormodule::RtDevice::open(host, "Scripted", BackEndAccess::over(api), error);
        ASSERT_NE(device, nullptr) << error;
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(api->playing);
        api->stopKind = c.kind;
        EXPECT_EQ(device->stop(), c.stopped);
        EXPECT_EQ(device->isRunning(), !c.stopped);
        EXPECT_EQ(api->playing, !c.stopped) << "the hardware";
        EXPECT_EQ(api->isStreamOpen(), c.open);
        if (!c.stopped) {
            EXPECT_FALSE(device->setBlockSize(device->getBlockSize() * 2));
        }
        api->stopKind = Kind::kStops;
        EXPECT_TRUE(device->start()) << "streams again";
        EXPECT_TRUE(device->stop());
        device->release();
    }
}

TEST(VelkorRtDevice, OnlyTheBackEndsWholeRatesAreSupported)
{
    SilentHost host;
    std::string error;
    velkormodule::RtDevice* device =
        velkormodule::RtDevice::open(host, "Scripted", BackEndAccess::over(new ScriptedBackEnd(false)), error);
    ASSERT_NE(device, nullptr) << error;
    const struct
    {
        double rate;
        bool supported;
    } cases[] = {{48000.0, true},
                 {44100.0, true},
                 {96000.0, false},
                 {48000.5, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false},
                 {-48000.0, false},
                 {1e30, false},
                 {4294967296.0 + 48000.0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(device->supportsSampleRate(c.rate), c.supported) << c.rate;
        EXPECT_EQ(device->setSampleRate(c.rate), c.supported) << c.rate;
    }
    EXPECT_EQ(device->getSampleRate(), 44100.0);
    device->release();
}

// Both opens of a refused rate change fail (the new rate, then the old one): the stream stays
// closed, and the next start opens it again, where the back end may choose another block size.
// The engine runs on the channels' buffers at the old size: the device does not stream on new
// ones until the engine was told and starts it again.
TEST(VelkorRtDevice, AStreamReopenedAtAnotherBlockSizeStartsOnlyOnceTheEngineWasTold)
{
    SilentHost host;
    std::string error;
    auto* api = new ScriptedBackEnd(false);
    velkormodule::RtDevice* device = velkormodule::RtDevice::open(host, "Scripted", BackEndAccess::over(api), error);
    ASSERT_NE(device, nullptr) << error;
    const int32_t frames = device->getBlockSize();
    ASSERT_TRUE(device->start());
    device->stop();
    api->opensFail = true;
    EXPECT_FALSE(device->setSampleRate(44100.0));
    EXPECT_EQ(device->getSampleRate(), 48000.0);
    api->opensFail = false;
    api->chosenFrames = static_cast<unsigned int>(frames * 2);
    EXPECT_FALSE(device->start()) << "the engine's buffers were replaced under it";
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(host.blockSizeChanges, 1);
    EXPECT_EQ(device->getBlockSize(), frames * 2);
    // The engine took up the new buffers and starts the device again.
    EXPECT_TRUE(device->start());
    EXPECT_EQ(host.blockSizeChanges, 1);
    device->stop();
    device->release();
}

} // namespace
} // namespace vorn
