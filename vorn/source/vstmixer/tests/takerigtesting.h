// The rig of the take tests: the engine over the null device whose inputs play a counting signal,
// recording into a folder of its own; the reader of a recorded file as a reader that is not ours
// sees it, with the check that it is whole and in order; the record volumes of a test's free
// bytes, and the alerts answered on a scripted headless display.
#pragma once

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/values/unumericvalue.h"
#include "storage/fnpath.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstrecordspace.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace vorn::taketest {

namespace fs = std::filesystem;

// The input's frames count from 0 to kInputFrames - 1, then again: frame n carries its low ten
// bits on the left and its high ten bits on the right, as 16-bit samples around zero, so that a
// recorded 16-bit frame tells which input frame it is.
constexpr int64_t kInputFrames = 1 << 20;

inline float inputSample(int64_t frame, int32_t channel)
{
    const int64_t bits = channel == 0 ? frame & 1023 : (frame >> 10) & 1023;
    return float(bits - 512) / 32768.0f;
}

inline int64_t inputFrameOf(int16_t left, int16_t right)
{
    return (int64_t(right) + 512) << 10 | (int64_t(left) + 512);
}

// The whole frame of the seconds at the rigs' rate, 44100: the engine's positions and a take's
// start are whole frames, whose seconds multiplied by the rate again may land a rounding off.
inline int64_t frameOf(double seconds)
{
    return std::llround(44100.0 * seconds);
}

// The files in the folder, sorted; the hidden ones the writers of prepared files keep until
// their takes put them in place are left out.
inline std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A recorded file as a reader that is not ours sees it.
struct Take
{
    int64_t frames = -1;
    int32_t rate = 0;
    int32_t channels = 0;
    uintmax_t fileBytes = 0;
    std::vector<int16_t> samples;
};

inline Take readTake(const std::string& path)
{
    Take take;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return take;
    take.frames = info.frames;
    take.rate = info.samplerate;
    take.channels = info.channels;
    take.samples.resize(size_t(info.frames) * size_t(info.channels));
    take.frames = sf_readf_short(file, take.samples.data(), info.frames) == info.frames ? info.frames : -2;
    sf_close(file);
    take.fileBytes = fs::file_size(path);
    return take;
}

// Checks the take: stereo 16-bit at the rate, its header's count the data's (a header of that
// many bytes, 44 for a Wave file), every frame the input frame after the one before.
inline void expectWholeAndInOrder(const Take& take, int32_t rate, uintmax_t headerBytes = 44)
{
    ASSERT_GT(take.frames, 0) << "no take, or its frames could not be read";
    EXPECT_EQ(take.rate, rate);
    ASSERT_EQ(take.channels, 2);
    EXPECT_EQ(take.fileBytes, headerBytes + uintmax_t(take.frames * 4)) << "the header counts every frame on disk";
    const int64_t first = inputFrameOf(take.samples[0], take.samples[1]);
    for (int64_t f = 0; f < take.frames; ++f) {
        const int64_t at = inputFrameOf(take.samples[size_t(f) * 2], take.samples[size_t(f) * 2 + 1]);
        ASSERT_EQ(at, (first + f) % kInputFrames) << "frame " << f << " of " << take.frames;
    }
}

// The engine over the null device recording into a folder of its own, named after the test.
class TakeRig : public testing::NullDeviceMixer
{
public:
    explicit TakeRig(const fs::path& takesFolder) : NullDeviceMixer(0), folder(takesFolder)
    {
        UpdateHandler::instance(true);
        fs::remove_all(folder);
        fs::create_directories(folder);
        recordFolder = IPtr<FNPath>::adopt(new FNPath(ConstString(folder.string().c_str()), kFolder));
        deck->setRecordFolder(recordFolder.get());
        input.resize(size_t(kInputFrames) * 2);
        for (int64_t f = 0; f < kInputFrames; ++f)
            for (int32_t c = 0; c < 2; ++c)
                input[size_t(f) * 2 + size_t(c)] = inputSample(f, c);
        if (hardware)
            hardware->setInput(input.data(), kInputFrames);
        // The engine clock runs from project position 0, as a started transport makes it.
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
    }
    ~TakeRig()
    {
        if (channel)
            deck->removeChannel(channel);
        VstProcessTimer::getInstance()->reset();
        if (hardware)
            hardware->setInput(nullptr, 0);
        fs::remove_all(folder);
    }
    TakeRig(const TakeRig&) = delete;
    TakeRig& operator=(const TakeRig&) = delete;

    static fs::path folderOfTest()
    {
        return fs::temp_directory_path() / ("takes-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // An audio channel recording from "Stereo In", armed; false when that failed.
    // A new audio channel of the deck on "Stereo In", not armed; null when the deck makes none.
    // Made before a take: a new channel restarts the engine, which ends the running takes.
    VSTAudioChannel* makeChannel()
    {
        FNode* node = deck->createChannel(1, 0);
        return node && node->isTypeOf("VSTAudioChannel") ? static_cast<VSTAudioChannel*>(node) : nullptr;
    }

    bool armChannel()
    {
        channel = makeChannel();
        if (!channel || !channel->getRecordInput())
            return false;
        setArmed(true);
        return channel->isRecordEnabled() && !channel->getRecordFilePath().empty();
    }

    void setArmed(bool armed)
    {
        channel->getRecordEnableValue()->setInt(armed ? 1 : 0);
        UpdateHandler::instance()->triggerDeferedUpdates();
    }

    // Lets the engine run for the seconds (real time), with the mixer's idle ticks; a delivery
    // lasts 8 s at most, so a longer run takes several.
    void runFor(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
            runUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }

    // Runs until the engine has played the seconds more, which in a slow build can take longer
    // than the seconds themselves (at most four waits of the mixer's bound).
    void runEngineFor(double seconds)
    {
        const double until = VSTRecorder::getEngineSeconds() + seconds;
        for (int32_t wait = 0; wait < 4 && VSTRecorder::getEngineSeconds() < until; ++wait)
            runUntil([&] { return VSTRecorder::getEngineSeconds() >= until; });
    }

    // Lets the ring fill with the pre-record time, the engine's position then: runs the engine
    // for the pre-record time and half a second more, and then, for an armed channel whose
    // record input has a ring, on until the ring holds the pre-record time and a quarter of a
    // second more, however far the engine ran behind the clock on a busy machine: a take started
    // up to a quarter of a second after the position returned keeps its whole pre-record time.
    double waitForPreRecord()
    {
        runFor(deck->getPreRecordSeconds() + 0.5);
        VstOpRecorder* input = channel ? channel->getRecordInput() : nullptr;
        if (input && channel->isRecordEnabled() && input->getRingChannels() > 0) {
            const double rate = deck->getSampleRate();
            const int64_t wanted = int64_t(std::floor(rate * deck->getPreRecordSeconds())) + int64_t(rate / 4);
            EXPECT_TRUE(runUntil([&] { return capturedFrames() >= wanted; }))
                << "the record input holds " << capturedFrames() << " frames, not the " << wanted << " wanted";
        }
        return VSTRecorder::getEngineSeconds();
    }

    // The frames the channel's record input holds from its oldest valid one to its latest; 0
    // without one.
    int64_t capturedFrames() const
    {
        int64_t first = 0;
        int32_t count = 0;
        VstOpRecorder* input = channel ? channel->getRecordInput() : nullptr;
        return input && input->getCapturedRange(first, count) ? count : 0;
    }

    // Punches in at the engine's position once the ring holds the pre-record time; whether the
    // channel records.
    bool punchIn()
    {
        deck->getRecorder()->punchIn(waitForPreRecord());
        return channel->isRecording() && deck->getRecorder()->isRecordingActive();
    }

    // Runs until a write of the channel's take failed; false when none did in time.
    bool runUntilRecordError()
    {
        return runUntil([this] { return (channel->getChannelFlags() & VSTAudioChannel::kFlagRecordError) != 0; });
    }

    // An audio channel frozen to a short stereo file in the folder, its time buffer streamed at
    // the preload time; null when that failed.
    VSTAudioChannel* makeFrozenChannel()
    {
        VSTAudioChannel* frozen = makeChannel();
        if (!frozen)
            return nullptr;
        const std::string frozenPath = (folder / "frozen.wav").string();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(frozenPath.c_str(), SFM_WRITE, &info);
        if (!file)
            return nullptr;
        const std::vector<int16_t> frames(4410 * 2, 100);
        const bool written = sf_writef_short(file, frames.data(), 4410) == 4410;
        sf_close(file);
        if (!written)
            return nullptr;
        frozen->setFrozenStream(frozenPath);
        VstOpFreezePlayer* player = frozen->getProcessUnit()->getFreezePlayer();
        return player && deck->getRecorder()->isStreamed(&player->getTimeBuffer()) ? frozen : nullptr;
    }

    // Whether the take of the attempt must be recorded again: a machine too busy for a moment
    // held the device's thread past the driver's watchdog, whose restart of the engine ended the
    // take early (as it ends any take when a device stops calling back). The engine clock then
    // runs again from project position 0. When every attempt met a stall, the last take is
    // checked as it is, with a failure saying so.
    bool retakeAfterStall(int64_t stallsBefore, int32_t attempt)
    {
        constexpr int32_t kAttempts = 4;
        if (root->countStalls() == stallsBefore)
            return false;
        EXPECT_LT(attempt, kAttempts) << "the watchdog restarted the engine in every take";
        if (attempt >= kAttempts)
            return false;
        if (deck->getRecorder()->hasTakes())
            deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds());
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
        return true;
    }

    fs::path folder;
    IPtr<FNPath> recordFolder;
    std::vector<float> input;
    VSTAudioChannel* channel = nullptr;
};

// A transport a test makes after the engine, with its clock's source. A base before the rig, it
// goes only after the engine has stopped: the engine's blocks read the transport in force.
struct LateTransport
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport;
};


// Volumes of the record folder with the free bytes the test sets. Counted, made with make.
class FewBytesVolumes final : public IRecordVolumes
{
public:
    static IPtr<FewBytesVolumes> make() { return IPtr<FewBytesVolumes>::adopt(new FewBytesVolumes()); }

    FNPath* getVolumeRoot(const FNPath& folder) override { return new FNPath(folder); }
    bool getFreeBytes(const FNPath&, uint64_t& freeBytes) override
    {
        freeBytes = bytes;
        return true;
    }

    uint64_t bytes = 0;

private:
    FewBytesVolumes() = default;
    ~FewBytesVolumes() override = default;
};

// The program's alerts run modal over a scripted headless display, which closes an alert nobody
// expected and tells so.
class TakeWithAlerts : public dialogtest::DialogTest
{
protected:
    // The next alert is answered with Return once it shows, its message kept in alerted; the
    // script waits for it a while.
    void answerNextAlert()
    {
        alerted.clear();
        then([this] { dialogtest::answerAlertWhenShown(display(), alerted); });
    }

    // The engine device's idle, as the program gives it, with the alert it shows answered.
    void idleAnsweringAlert(TakeRig& rig)
    {
        answerNextAlert();
        FMessage idle("Idle");
        rig.deck->notify(&idle);
    }

    std::string alerted;
};


} // namespace vorn::taketest
