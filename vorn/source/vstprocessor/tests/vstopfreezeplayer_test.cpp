// Tests of VstOpFreezePlayer and the disk preloader: loading along playback slices, silence
// outside the file, files of another rate played at the engine's, channel-count mismatches, refreshing after the slices change, relocating a
// moved file, the older class names, storing, the recorder's streamed buffers, and frozen
// channels and instrument outputs in a graph with latencies.
#include "vstprocessor/vstopfreezeplayer.h"

#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"

#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesssynth.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vsttimebuffer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "transport/teternaltransformer.h"

#include "freshprocess.h"
#include "openfilelimit.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Sample of channel c at file frame f: exact in 32-bit floats, and it shows where it came from.
float sampleOf(int32_t channel, int64_t frame)
{
    return static_cast<float>(channel * 10000 + frame + 1) / 65536.0f;
}

// A float Wave file of the frames at the rate, channel c of frame f being sample(c, f).
template <class Sample>
bool writeFrames(const std::string& path, int32_t channels, int64_t frames, int32_t rate, Sample sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            data[static_cast<size_t>(f * channels + c)] = sample(c, f);
    const bool written = sf_writef_float(file, data.data(), frames) == frames;
    sf_close(file);
    return written;
}

bool writeWave(const std::string& path, int32_t channels, int64_t frames, int32_t rate = 48000)
{
    return writeFrames(path, channels, frames, rate, sampleOf);
}

constexpr double kPi = 3.14159265358979323846;

// Channel c of the sine files: a sine of 500 x (c + 1) Hz at half scale, at the time in seconds.
double sineAt(int32_t channel, double seconds)
{
    return 0.5 * std::sin(2.0 * kPi * 500.0 * (channel + 1) * seconds);
}

// A float Wave file of the sines, its frames at the rate.
bool writeSineWave(const std::string& path, int32_t channels, int64_t frames, int32_t rate)
{
    return writeFrames(path, channels, frames, rate,
                       [rate](int32_t c, int64_t f) { return static_cast<float>(sineAt(c, double(f) / rate)); });
}

// The largest difference of the first count samples of each channel, engine samples from first
// on, to the sines played at 48 kHz.
double worstAgainstSines(const std::vector<std::vector<float>>& data, int64_t first, size_t count)
{
    double worst = 0.0;
    for (size_t k = 0; k < data.size(); ++k)
        for (size_t i = 0; i < count; ++i)
            worst = std::max(worst, std::abs(data[k][i] - sineAt(int32_t(k), double(first + int64_t(i)) / 48000.0)));
    return worst;
}

// Away from a converted file's ends the sines come out of the converter within this much.
constexpr double kConverted = 2e-3;

FNPath pathOf(const std::string& text, uint16_t kind = kFile)
{
    return FNPath(ConstString(text.c_str()), kind);
}

// A playback mapping given as a fixed list of slices in samples, for every request.
class FixedSlices : public CmObject, public IEternalTransformer
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IEternalTransformer>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    void resync(bool) override {}
    int32_t getChangeCount() override { return generation; }
    bool getProjectSlices(double from, double to, const TTimeDomain&, TProjectSlices& out) override
    {
        for (const TProjectSlice& slice : slices)
            out.add(slice);
        return true;
    }
    double eternalToProject(double engineTime, const TTimeDomain&) override { return engineTime; }
    void notifyLocateTarget(TTime&) override {}
    void notifyBoundaryPassed() override {}
    double getSegmentStart(const TTimeDomain&) override { return 0.0; }
    double getSegmentEnd(const TTimeDomain&) override { return -1.0; }
    void notifyJogPosition(TTime&) override {}
    void mapExternalTime(TTime&) override {}
    bool skipToNextSegment() override { return false; }

    std::vector<TProjectSlice> slices;
    int32_t generation = 1;
};

class VstOpFreezePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installOptAudioprimitives();
        folder_ = ::testing::TempDir() + "freezeplayer_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        TEternalToProjectTransformer::instance()->setTransformer(nullptr);
        std::filesystem::remove_all(folder_);
        releaseOptAudioprimitives();
    }

    // A player over a new file of the channels and frames.
    IPtr<VstOpFreezePlayer> playerOver(int32_t channels, int64_t frames, const std::string& name = "frozen.wav",
                                       int32_t fileRate = 48000)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(writeWave(path, channels, frames, fileRate));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
        EXPECT_TRUE(file->isValid());
        auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Frozen", file.get()));
        player->setSampleRate(48000.0);
        return player;
    }

    void useSlices(const std::vector<TProjectSlice>& slices)
    {
        mapping_ = IPtr<FixedSlices>::adopt(new FixedSlices());
        mapping_->slices = slices;
        TEternalToProjectTransformer::instance()->setTransformer(mapping_.get());
    }

    std::string folder_;
    IPtr<FixedSlices> mapping_;
};

TEST_F(VstOpFreezePlayerTest, ACycleWrappingInsideOneLoadReadsTheEndAndThenTheStartWithoutAGap)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 4000);
    // Playback 1900..2100 plays the cycle's end 1900..2000, then its start 1000..1100.
    useSlices({TProjectSlice(1900.0, 2000.0, 0.0), TProjectSlice(1000.0, 1100.0, 1000.0)});
    std::vector<float> left(200, -1.0f);
    std::vector<float> right(200, -1.0f);
    float* buffers[] = {left.data(), right.data()};
    ASSERT_EQ(player->load(1900, 200, 2, buffers), 0);
    for (int32_t i = 0; i < 200; ++i) {
        const int64_t frame = i < 100 ? 1900 + i : 1000 + (i - 100);
        ASSERT_EQ(left[size_t(i)], sampleOf(0, frame)) << i;
        ASSERT_EQ(right[size_t(i)], sampleOf(1, frame)) << i;
    }
}

TEST_F(VstOpFreezePlayerTest, ACycleWhoseLocatorsFallBetweenSamplesLeavesNoSilentSampleAtTheWrap)
{
    IPtr<VstOpFreezePlayer> player = playerOver(1, 4000);
    // Locators at 1000.2 and 2000.6 samples: playback 1900..2100 plays 1900..2000.6, then
    // 1000.2 onwards. The engine samples 1900..2000 lie in the first slice, 2001..2099 in the
    // second.
    useSlices({TProjectSlice(1900.0, 2000.6, 0.0), TProjectSlice(1000.2, 1099.6, 1000.4)});
    std::vector<float> mono(200, -1.0f);
    float* buffers[] = {mono.data()};
    ASSERT_EQ(player->load(1900, 200, 1, buffers), 0);
    for (int32_t i = 0; i < 200; ++i) {
        const int64_t frame = i <= 100 ? 1900 + i : 1000 + (i - 101);
        ASSERT_EQ(mono[size_t(i)], sampleOf(0, frame)) << i;
    }
}

TEST_F(VstOpFreezePlayerTest, AfterAWrapBetweenSamplesTheLoadsGoOnWithoutASampleTwiceOrSkipped)
{
    IPtr<VstOpFreezePlayer> player = playerOver(1, 4000);
    // Locators at 1000.8 and 2000.6 samples: engine sample 2001 plays project 1001.2, so that
    // its file frame is 1001, as the next load's, from engine 2100 (project 1100.2), reads 1100.
    useSlices({TProjectSlice(1900.0, 2000.6, 0.0), TProjectSlice(1000.8, 1100.2, 999.8)});
    std::vector<float> mono(300, -1.0f);
    float* first[] = {mono.data()};
    ASSERT_EQ(player->load(1900, 200, 1, first), 0);
    useSlices({TProjectSlice(1100.2, 1200.2, 999.8)});
    float* second[] = {mono.data() + 200};
    ASSERT_EQ(player->load(2100, 100, 1, second), 0);
    for (int32_t i = 0; i < 300; ++i) {
        const int64_t frame = i <= 100 ? 1900 + i : 1001 + (i - 101);
        ASSERT_EQ(mono[size_t(i)], sampleOf(0, frame)) << i;
    }
}

TEST_F(VstOpFreezePlayerTest, MonoAndWideFilesAreReadIntoTheirChannels)
{
    for (int32_t channels : {1, 6}) {
        IPtr<VstOpFreezePlayer> player = playerOver(channels, 1000, "wide" + std::to_string(channels) + ".wav");
        std::vector<std::vector<float>> data(size_t(channels), std::vector<float>(64, -1.0f));
        std::vector<float*> buffers;
        for (auto& channel : data)
            buffers.push_back(channel.data());
        ASSERT_EQ(player->load(300, 64, channels, buffers.data()), 0) << channels;
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(data[size_t(c)][size_t(i)], sampleOf(c, 300 + i)) << channels << " " << c << " " << i;
    }
}

// A file frozen before the engine's rate changed plays at its own speed and pitch: at 48 kHz each
// channel's sine comes out at its own frequency, the file's frame f at engine sample f x 48000 /
// the file's rate, and the file lasts as many engine samples as that makes, silence after it. A
// file at the engine's rate plays its frames as stored. A rate too far from the engine's to
// convert gives silence and a failure.
TEST_F(VstOpFreezePlayerTest, AFileOfAnotherRatePlaysAtItsOwnSpeed)
{
    struct Case
    {
        int32_t fileRate;
        int32_t channels;
        bool plays;
    };
    constexpr int64_t kFileFrames = 4000;
    for (Case c : {Case{24000, 1, true}, Case{96000, 2, true}, Case{44100, 6, true}, Case{48000, 2, true},
                   Case{100, 1, false}}) {
        SCOPED_TRACE(c.fileRate);
        const std::string path = folder_ + "/rate" + std::to_string(c.fileRate) + ".wav";
        ASSERT_TRUE(writeSineWave(path, c.channels, kFileFrames, c.fileRate));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
        ASSERT_TRUE(file->isValid());
        auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Frozen", file.get()));
        player->setSampleRate(48000.0);
        std::vector<std::vector<float>> data(size_t(c.channels), std::vector<float>(400, -1.0f));
        std::vector<float*> buffers;
        for (auto& channel : data)
            buffers.push_back(channel.data());
        const int32_t result = player->load(300, 400, c.channels, buffers.data());
        if (!c.plays) {
            EXPECT_LT(result, 0);
            EXPECT_EQ(data[0][10], 0.0f);
            continue;
        }
        ASSERT_EQ(result, 0);
        if (c.fileRate == 48000) {
            for (size_t k = 0; k < data.size(); ++k)
                for (size_t i = 0; i < 400; ++i)
                    ASSERT_EQ(data[k][i], static_cast<float>(sineAt(int32_t(k), (300.0 + double(i)) / 48000.0)))
                        << k << " " << i;
            continue;
        }
        EXPECT_LT(worstAgainstSines(data, 300, 400), kConverted);
        // The file's end, counted in engine samples: its sines up to shortly before it, then silence.
        const auto end = static_cast<int64_t>(kFileFrames * 48000.0 / c.fileRate);
        ASSERT_EQ(player->load(end - 300, 400, c.channels, buffers.data()), 0);
        EXPECT_LT(worstAgainstSines(data, end - 300, 150), kConverted);
        for (size_t k = 0; k < data.size(); ++k)
            for (size_t i = 300; i < 400; ++i)
                ASSERT_EQ(data[k][i], 0.0f) << k << " " << i;
    }

    // Before the player has the engine's rate it reads the file frame by frame.
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(folder_ + "/rate24000.wav")));
    auto unrated = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Frozen", file.get()));
    std::vector<float> mono(64, -1.0f);
    float* one[] = {mono.data()};
    ASSERT_EQ(unrated->load(300, 64, 1, one), 0);
    EXPECT_EQ(mono[10], static_cast<float>(sineAt(0, 310.0 / 24000.0)));
}

// The preloader's passes read a converted file block after block, and anew after a jump and
// after the file was found in its new place: the engine samples go on as one conversion of the
// whole file, across the blocks' borders and from the jump's position on.
TEST_F(VstOpFreezePlayerTest, AFileOfAnotherRateGoesOnAcrossPreloaderBlocksAndAfterAJump)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    recorder->setOfflineRendering(true);
    std::filesystem::create_directories(folder_ + "/new/Freeze");
    const std::string path = folder_ + "/Audio 01.wav";
    ASSERT_TRUE(writeSineWave(path, 2, 44100, 44100));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Frozen", file.get()));
    player->setSampleRate(48000.0);
    ASSERT_TRUE(player->startStreaming());
    VSTTimeBuffer& buffer = player->getTimeBuffer();
    std::vector<std::vector<float>> data(2, std::vector<float>(400));
    float* buffers[] = {data[0].data(), data[1].data()};
    // The first pass holds 1000 to 3400, the next goes on to 4400: 200 samples each side of the
    // border.
    recorder->preload(1000);
    recorder->preload(2000);
    ASSERT_TRUE(buffer.read(3200, 3600, buffers));
    EXPECT_LT(worstAgainstSines(data, 3200, 400), kConverted);
    recorder->preload(20000);
    ASSERT_TRUE(buffer.read(20000, 20400, buffers));
    EXPECT_LT(worstAgainstSines(data, 20000, 400), kConverted);

    std::filesystem::rename(path, folder_ + "/new/Freeze/Audio 01.wav");
    file->setPath(pathOf(path));
    ASSERT_FALSE(file->isValid());
    const FNPath newPlace = pathOf(folder_ + "/new", kFolder);
    ASSERT_TRUE(player->relocate(&newPlace));
    recorder->preload(30000);
    ASSERT_TRUE(buffer.read(30000, 30400, buffers));
    EXPECT_LT(worstAgainstSines(data, 30000, 400), kConverted);
    VstOpFreezePlayer::stopStreaming(player.get());
}

TEST_F(VstOpFreezePlayerTest, AnotherChannelCountGivesSilenceAndAFailure)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 1000);
    std::vector<std::vector<float>> data(6, std::vector<float>(64, -1.0f));
    std::vector<float*> buffers;
    for (auto& channel : data)
        buffers.push_back(channel.data());
    EXPECT_LT(player->load(0, 64, 6, buffers.data()), 0);
    for (const auto& channel : data)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);

    auto empty = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Empty", nullptr));
    std::vector<float> mono(64, -1.0f);
    float* one[] = {mono.data()};
    EXPECT_LT(empty->load(0, 64, 1, one), 0);
    EXPECT_EQ(mono[10], 0.0f);
}

TEST_F(VstOpFreezePlayerTest, FramesBeforeTheFileAndPastItsEndAreSilenceNotAFailure)
{
    IPtr<VstOpFreezePlayer> player = playerOver(1, 1000);
    std::vector<float> mono(200, -1.0f);
    float* one[] = {mono.data()};
    // The last 50 frames of the file, then 150 frames past its end.
    ASSERT_EQ(player->load(950, 200, 1, one), 0);
    for (int32_t i = 0; i < 50; ++i)
        ASSERT_EQ(mono[size_t(i)], sampleOf(0, 950 + i)) << i;
    for (int32_t i = 50; i < 200; ++i)
        ASSERT_EQ(mono[size_t(i)], 0.0f) << i;
    // A pre-roll before the project start.
    std::fill(mono.begin(), mono.end(), -1.0f);
    ASSERT_EQ(player->load(-100, 200, 1, one), 0);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(mono[size_t(i)], 0.0f) << i;
    for (int32_t i = 100; i < 200; ++i)
        ASSERT_EQ(mono[size_t(i)], sampleOf(0, i - 100)) << i;
}

TEST_F(VstOpFreezePlayerTest, ReleasingTheAccessorClosesTheFileUntilTheNextLoad)
{
    IPtr<VstOpFreezePlayer> player = playerOver(1, 1000);
    std::vector<float> mono(64);
    float* one[] = {mono.data()};
    ASSERT_EQ(player->load(0, 64, 1, one), 0);
    EXPECT_TRUE(player->hasAccessor());
    player->releaseAccessor();
    EXPECT_FALSE(player->hasAccessor());
    ASSERT_EQ(player->load(64, 64, 1, one), 0);
    EXPECT_EQ(mono[0], sampleOf(0, 64));
}

// A file that could not be opened for a moment (the program at its open-file limit) plays again
// once it can be: the failed opening is not kept for the rest of the run.
TEST_F(VstOpFreezePlayerTest, AFileThatCouldNotBeOpenedAtTheFileLimitIsReadOnceItCanBe)
{
    runInFreshProcess([this] {
        IPtr<VstOpFreezePlayer> player = playerOver(1, 1000);
        std::vector<float> mono(64, -1.0f);
        float* one[] = {mono.data()};
        // A read beforehand walks the same code once: the checked build's type checks need
        // descriptors of their own the first time they meet a type.
        ASSERT_EQ(player->load(0, 64, 1, one), 0);
        player->releaseAccessor();
        std::fill(mono.begin(), mono.end(), -1.0f);
        bool limited = false;
        int32_t atTheLimit = 0;
        {
            const testing::OpenFileLimit limit(0);
            limited = limit.isSet();
            atTheLimit = player->load(0, 64, 1, one);
        }
        ASSERT_TRUE(limited);
        EXPECT_LT(atTheLimit, 0);
        EXPECT_EQ(mono[10], 0.0f) << "silence, not old samples";
        ASSERT_EQ(player->load(64, 64, 1, one), 0);
        EXPECT_EQ(mono[0], sampleOf(0, 64));
        EXPECT_EQ(mono[63], sampleOf(0, 127));
    });
}

TEST_F(VstOpFreezePlayerTest, StreamingNeedsARecorderAndSizesTheBufferByThePreloadTime)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 1000);
    ASSERT_EQ(VSTRecorder::instance(), nullptr);
    EXPECT_FALSE(player->startStreaming());
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.5);
    ASSERT_TRUE(player->startStreaming());
    EXPECT_TRUE(recorder->isStreamed(&player->getTimeBuffer()));
    EXPECT_EQ(player->getTimeBuffer().getChannelCount(), 2);
    EXPECT_EQ(player->getTimeBuffer().getCapacity(), 24000);
    // Once in the list, however often it starts.
    ASSERT_TRUE(player->startStreaming());
    EXPECT_EQ(recorder->countStreamedBuffers(), 1);
    EXPECT_TRUE(recorder->isPreloadThreadRunning());
    VstOpFreezePlayer::stopStreaming(player.get());
    EXPECT_EQ(recorder->countStreamedBuffers(), 0);
    EXPECT_FALSE(recorder->isPreloadThreadRunning());
    VstOpFreezePlayer::stopStreaming(nullptr);
}

// The recorder keeps a preload time from above 0 to 6 seconds, whoever sets it: a longer one is
// 6 seconds, none or no number the default 2; the streamed buffer is sized by what it keeps.
TEST_F(VstOpFreezePlayerTest, APreloadTimeOutsideItsRangeIsKeptWithinItAndSizesTheBuffer)
{
    IPtr<VstOpFreezePlayer> player = playerOver(1, 1000);
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    const struct
    {
        double set;
        double kept;
    } cases[] = {{1e12, 6.0}, {4.5, 4.5}, {-1.0, 2.0}, {0.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        recorder->setPreload(c.set);
        EXPECT_EQ(recorder->getPreload(), c.kept);
        ASSERT_TRUE(player->startStreaming());
        EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(c.kept * 48000));
    }
    VstOpFreezePlayer::stopStreaming(player.get());
}

// A damaged "PreloadSeconds" setting loads as a preload time of 2 to 6 seconds, and a player
// streamed with it reads its file.
TEST_F(VstOpFreezePlayerTest, ADamagedPreloadSettingLoadsWithinTwoToSixSecondsAndThePlayerStillReads)
{
    for (int32_t stored : {0, -5, 7, 100000}) {
        SCOPED_TRACE(stored);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
        FDefaults* section = FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
        ASSERT_NE(section, nullptr);
        section->setInt("PreloadSeconds", stored);
        auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
        deck->loadSettings();
        VSTRecorder* recorder = deck->getRecorder();
        ASSERT_NE(recorder, nullptr);
        EXPECT_GE(recorder->getPreload(), 2.0);
        EXPECT_LE(recorder->getPreload(), 6.0);
        recorder->setOfflineRendering(true);
        IPtr<VstOpFreezePlayer> player = playerOver(1, 48000, "frozen" + std::to_string(stored) + ".wav");
        ASSERT_TRUE(player->startStreaming());
        recorder->preload(1000);
        std::vector<float> mono(64);
        float* one[] = {mono.data()};
        ASSERT_TRUE(player->getTimeBuffer().read(1000, 1064, one));
        EXPECT_EQ(mono[0], sampleOf(0, 1000));
        EXPECT_EQ(mono[63], sampleOf(0, 1063));
        VstOpFreezePlayer::stopStreaming(player.get());
    }
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

// A player joining its channel takes the channel's rate and delay while the preloader already
// streams it: the preloader's passes size and place themselves by what they read meanwhile.
// Whether the preloader holds a range of the player's buffer within the time given.
bool loadedWithin(VstOpFreezePlayer& player, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int64_t start = 0;
        int64_t end = 0;
        player.getTimeBuffer().getRange(start, end);
        if (start != end)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
}

TEST_F(VstOpFreezePlayerTest, TheRateAndTheDelayChangeWhileThePreloaderStreams)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 48000);
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    ASSERT_TRUE(player->startStreaming());
    // A rate change resizes and so empties the buffer: each round of changes ends once the
    // preloader has loaded again, reading the rate and the delay while the next round changes them.
    int32_t loadsSeen = 0;
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < 50; ++i) {
            player->setSampleRate(i % 2 == 0 ? 44100.0 : 48000.0);
            player->setTimeOffset(i % 7);
            std::this_thread::yield();
        }
        loadsSeen += loadedWithin(*player, std::chrono::seconds(5)) ? 1 : 0;
    }
    ASSERT_EQ(loadsSeen, 3) << "the preloader loaded between the changes";
    player->setSampleRate(48000.0);
    player->setTimeOffset(240);
    EXPECT_EQ(player->getDelaySamples(), 240);
    EXPECT_EQ(player->getTimeBuffer().getCapacity(), 4800);
    EXPECT_EQ(player->getTimeBuffer().getChannelCount(), 2);
    VstOpFreezePlayer::stopStreaming(player.get());
}

TEST_F(VstOpFreezePlayerTest, TheFileClosesAndTheStreamChangesWhileThePreloaderReadsIt)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 48000);
    auto other = IPtr<AudioFile>::adopt(new AudioFile(pathOf(folder_ + "/frozen.wav")));
    ASSERT_TRUE(other->isValid());
    IPtr<AudioStream> first(player->getStream());
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    ASSERT_TRUE(player->startStreaming());
    // Each change empties the buffer, so the preloader opens the file again and reads it while
    // the next changes close it; each round ends once the preloader has loaded again.
    int32_t loadsSeen = 0;
    for (int32_t round = 0; round < 20; ++round) {
        for (int32_t i = 0; i < 50; ++i) {
            player->releaseAccessor();
            player->setStream(i % 2 == 0 ? static_cast<AudioStream*>(other.get()) : first.get());
            std::this_thread::yield();
        }
        loadsSeen += loadedWithin(*player, std::chrono::seconds(5)) ? 1 : 0;
    }
    EXPECT_EQ(loadsSeen, 20) << "the preloader loaded between the changes";
    VstOpFreezePlayer::stopStreaming(player.get());
    std::vector<float> left(64, -1.0f);
    std::vector<float> right(64, -1.0f);
    float* buffers[] = {left.data(), right.data()};
    ASSERT_EQ(player->load(300, 64, 2, buffers), 0);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(left[size_t(i)], sampleOf(0, 300 + i)) << i;
}

TEST_F(VstOpFreezePlayerTest, APlayerThatGoesIsForgottenByThePreloader)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    {
        IPtr<VstOpFreezePlayer> player = playerOver(1, 1000);
        ASSERT_TRUE(player->startStreaming());
        ASSERT_EQ(recorder->countStreamedBuffers(), 1);
    }
    EXPECT_EQ(recorder->countStreamedBuffers(), 0);
    recorder->preload(0);
}

TEST_F(VstOpFreezePlayerTest, APreloadPassFillsHalfARingAheadAndThenOnlyWhatIsMissing)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    // The preload thread rests, as during an offline render: only these passes load.
    recorder->setOfflineRendering(true);
    IPtr<VstOpFreezePlayer> player = playerOver(1, 48000);
    ASSERT_TRUE(player->startStreaming());
    VSTTimeBuffer& buffer = player->getTimeBuffer();
    ASSERT_EQ(buffer.getCapacity(), 4800);
    recorder->preload(1000);
    int64_t start = 0;
    int64_t end = 0;
    buffer.getRange(start, end);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 1000 + 2400);
    std::vector<float> mono(64);
    float* one[] = {mono.data()};
    ASSERT_TRUE(buffer.read(1000, 1064, one));
    EXPECT_EQ(mono[0], sampleOf(0, 1000));
    // Moving on extends the range at its end and keeps what lies behind.
    recorder->preload(2000);
    buffer.getRange(start, end);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 2000 + 2400);
    ASSERT_TRUE(buffer.read(4000, 4064, one));
    EXPECT_EQ(mono[63], sampleOf(0, 4063));
    // A jump outside the range loads it anew.
    recorder->preload(20000);
    buffer.getRange(start, end);
    EXPECT_EQ(start, 20000);
    EXPECT_EQ(end, 22400);
    VstOpFreezePlayer::stopStreaming(player.get());
}

// A source that never delivers.
class FailingSource : public IVSTTimeBufferSource
{
public:
    int32_t read(int64_t, int32_t, int32_t, float**) override { return -1; }
    bool isRangeReady(int64_t, int64_t, bool) override { return false; }
    int64_t getDelay() override { return 0; }
};

TEST_F(VstOpFreezePlayerTest, PreparingWaitsUntilEveryStreamedBufferHoldsTheStart)
{
    // The engine clock stands, also when an earlier test left the process's clock running.
    VstProcessTimer::getInstance()->reset();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    IPtr<VstOpFreezePlayer> player = playerOver(1, 48000);
    ASSERT_TRUE(player->startStreaming());
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const auto start = static_cast<int64_t>(0.25 * (rate > 0.0 ? rate : 44100.0));
    // The preload thread jumps there while the engine clock stands.
    ASSERT_TRUE(recorder->prepare(0.25, false));
    EXPECT_TRUE(player->getTimeBuffer().contains(start, start + 1));

    // Offline the render loads its blocks itself: preparing only positions.
    recorder->setOfflineRendering(true);
    EXPECT_TRUE(recorder->prepare(0.5, false));
    recorder->setOfflineRendering(false);

    // A buffer that cannot be filled makes the wait run out.
    FailingSource failing;
    VSTTimeBuffer stuck(&failing);
    ASSERT_TRUE(stuck.resize(1, 1000));
    ASSERT_TRUE(recorder->addStreamedBuffer(&stuck));
    EXPECT_FALSE(recorder->prepare(0.25, false));
    recorder->removeStreamedBuffer(&stuck);
    VstOpFreezePlayer::stopStreaming(player.get());
}

TEST_F(VstOpFreezePlayerTest, TheBufferIsLoadedAgainOnlyWhenTheSlicesChanged)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    recorder->setPreload(0.1);
    recorder->setOfflineRendering(true);
    IPtr<VstOpFreezePlayer> player = playerOver(1, 48000);
    useSlices({TProjectSlice(0.0, 100000.0, 0.0)});
    ASSERT_TRUE(player->startStreaming());
    EXPECT_FALSE(player->refresh(0, 2400, false)) << "nothing held yet";
    ASSERT_TRUE(player->getTimeBuffer().request(0, 2400));
    EXPECT_TRUE(player->refresh(0, 2400, false)) << "the first generation seen";
    EXPECT_FALSE(player->refresh(0, 2400, false));
    // The loop moved: the held samples now belong elsewhere and are read again.
    mapping_->slices = {TProjectSlice(10000.0, 110000.0, -10000.0)};
    mapping_->generation += 1;
    EXPECT_TRUE(player->refresh(0, 2400, false));
    std::vector<float> mono(64);
    float* one[] = {mono.data()};
    int64_t start = 0;
    int64_t end = 0;
    player->getTimeBuffer().getRange(start, end);
    ASSERT_TRUE(player->getTimeBuffer().read(start, start + 64, one));
    EXPECT_EQ(mono[0], sampleOf(0, 10000 + start));
    VstOpFreezePlayer::stopStreaming(player.get());
}

TEST_F(VstOpFreezePlayerTest, RelocatingFindsAMovedFileInTheFreezeFolderOfTheNewPlace)
{
    const std::string oldFolder = folder_ + "/old";
    const std::string newFolder = folder_ + "/new";
    std::filesystem::create_directories(oldFolder);
    std::filesystem::create_directories(newFolder + "/Freeze");
    ASSERT_TRUE(writeWave(oldFolder + "/Audio 01.wav", 1, 500));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(oldFolder + "/Audio 01.wav")));
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Audio 01", file.get()));
    const FNPath newPlace = pathOf(newFolder, kFolder);

    // Still in place: nothing changes.
    EXPECT_TRUE(player->relocate(&newPlace));
    String path;
    player->getFilePath()->getFullPath(path);
    EXPECT_NE(std::string(path.text8()).find("old"), std::string::npos);

    std::filesystem::rename(oldFolder + "/Audio 01.wav", newFolder + "/Freeze/Audio 01.wav");
    file->setPath(pathOf(oldFolder + "/Audio 01.wav"));
    ASSERT_FALSE(file->isValid());
    const FNPath oldPlace = pathOf(oldFolder, kFolder);
    EXPECT_FALSE(player->relocate(&oldPlace)) << "no Freeze folder there";
    EXPECT_TRUE(player->relocate(&newPlace));
    EXPECT_TRUE(file->isValid());
    player->getFilePath()->getFullPath(path);
    EXPECT_NE(std::string(path.text8()).find("new"), std::string::npos);

    auto none = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("None", nullptr));
    EXPECT_FALSE(none->relocate(&newPlace));
    EXPECT_EQ(none->getFilePath(), nullptr);
}

TEST_F(VstOpFreezePlayerTest, OlderClassNamesMakeAFreezePlayer)
{
    for (const char* name : {"VstOpFreezePlayer", "AOpFreezePlayer", "AOpChannelFreezePlayer"}) {
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        auto* bus = static_cast<VstOpBus*>(made);
        EXPECT_TRUE(bus->isTypeOf("VstOpFreezePlayer")) << name;
        EXPECT_STREQ(bus->getMetaClass()->className, "VstOpFreezePlayer") << name;
        EXPECT_EQ(static_cast<VstOpFreezePlayer*>(bus)->getStream(), nullptr);
        bus->release();
    }
}

TEST_F(VstOpFreezePlayerTest, TheStreamIsStoredAndRestoredWithTheBus)
{
    IPtr<VstOpFreezePlayer> player = playerOver(2, 100);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(player->store(*attributes));
    auto restored = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer());
    ASSERT_TRUE(restored->restore(*attributes));
    ASSERT_NE(restored->getStream(), nullptr);
    EXPECT_TRUE(restored->getStream()->isValid());
    EXPECT_EQ(restored->getStream()->getChannelCount(), 2);
    EXPECT_TRUE(restored->getFilePath()->isEqual(player->getFilePath()));

    auto empty = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Empty", nullptr));
    auto without = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(empty->store(*without));
    EXPECT_FALSE(restored->restore(*without));
}

// A bus record (stereo, no child busses) followed by the stream object, or by a null record.
// With droppedUnknown the bus's marker step holds an object of a class no registry knows.
IPtr<FMemoryStream> playerRecord(AudioStream* stream, bool droppedUnknown = false)
{
    auto memory = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*memory, true);
    FStreamer& out = writer.getStreamer();
    out.writeInt32(7);
    out.writeInt32(kVstBusDefault);
    for (int32_t side = 0; side < 2; ++side) {
        out.writeInt32(2);
        out.writeInt32(1);
        out.writeInt32(2);
    }
    out.writeString8("Frozen");
    if (droppedUnknown) {
        static const char name[] = "NoSuchClassAnywhere";
        out.writeInt8u(1);
        out.writeInt32(-1);
        out.writeInt32(static_cast<int32_t>(sizeof(name)));
        out.writeRaw(name, sizeof(name));
        out.writeInt16(0);
        out.writeInt32(4);
        out.writeInt32(9);
    } else {
        out.writeInt8u(2);
        out.writeInt8u(0);
    }
    out.writeInt32(0);
    writer.writeObject(stream);
    memory->rewind();
    return memory;
}

TEST_F(VstOpFreezePlayerTest, AStoredPlayerIsReadWithItsFile)
{
    IPtr<VstOpFreezePlayer> original = playerOver(2, 100);
    IPtr<FMemoryStream> record = playerRecord(original->getStream());
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer());
    CmObjectArchive reader(*record, false);
    ASSERT_TRUE(player->readBinary(reader));
    ASSERT_NE(player->getStream(), nullptr);
    EXPECT_TRUE(player->getStream()->isValid());
    EXPECT_TRUE(player->getFilePath()->isEqual(original->getFilePath()));
    EXPECT_STREQ(player->getName().text8(), "Frozen");

    IPtr<FMemoryStream> without = playerRecord(nullptr);
    auto empty = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer());
    CmObjectArchive emptyReader(*without, false);
    EXPECT_FALSE(empty->readBinary(emptyReader));
    EXPECT_EQ(empty->getStream(), nullptr);
}

TEST_F(VstOpFreezePlayerTest, APlayerWhoseBusDropsAnObjectOfAnUnknownClassIsReadWhole)
{
    IPtr<VstOpFreezePlayer> original = playerOver(2, 100);
    IPtr<FMemoryStream> record = playerRecord(original->getStream(), true);
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer());
    CmObjectArchive reader(*record, false);
    ASSERT_TRUE(player->readBinary(reader));
    // The object was refused, and the player and the records around it still read as sound.
    const TArray<int32_t>& codes = reader.getErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), CmObjectArchive::kUnknownClass), codes.end());
    EXPECT_EQ(reader.getResult(), 0);
    EXPECT_EQ(record->tell(), record->getSize());
    ASSERT_NE(player->getStream(), nullptr);
    EXPECT_TRUE(player->getFilePath()->isEqual(original->getFilePath()));
    EXPECT_STREQ(player->getName().text8(), "Frozen");
}

TEST_F(VstOpFreezePlayerTest, ATemporaryFreezeFileGoesWithItsLastHolder)
{
    const std::string path = folder_ + "/temporary.wav";
    ASSERT_TRUE(writeWave(path, 1, 100));
    {
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
        auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Temporary", file.get()));
        player->setTemporaryFileFlag(true);
        player->setTemporaryFileFlag(false);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    {
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
        auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("Temporary", file.get()));
        player->setTemporaryFileFlag(true);
        EXPECT_TRUE(std::filesystem::exists(path)) << "the player still holds it";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Frozen channels in a graph whose paths have different latencies.
class FrozenChannelGraphTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // A parameterised test's name holds a slash: one folder per case, beside the others.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = ::testing::TempDir() + "frozengraph_" + name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        recorder_ = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    }
    void TearDown() override
    {
        root_->setOfflineMode(false);
        players_.clear();
        ChannelGraphTest::TearDown();
        recorder_ = nullptr;
        std::filesystem::remove_all(folder_);
    }

    // A stereo file of 0.25 throughout (so the channels never fall silent and sleep) with an
    // impulse of 1.25 at the frame.
    std::string impulseFile(int64_t at, int64_t frames)
    {
        std::vector<float> data(static_cast<size_t>(frames * 2), 0.25f);
        data[size_t(at * 2)] = 1.25f;
        data[size_t(at * 2 + 1)] = 1.25f;
        return writeFile("impulse.wav", data);
    }
    // A stereo float file of the interleaved samples in the test's folder.
    std::string writeFile(const char* name, const std::vector<float>& data)
    {
        const std::string path = folder_ + "/" + name;
        SF_INFO info{};
        info.samplerate = static_cast<int32_t>(testing::kChannelRate);
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        sf_writef_float(file, data.data(), static_cast<sf_count_t>(data.size() / 2));
        sf_close(file);
        return path;
    }
    // A channel with a delaying panner that plays the file frozen.
    VstProcessChannel* frozenChannel(const std::string& path, int32_t latency)
    {
        panners_.push_back(IPtr<testing::DelayingPanner>::adopt(new testing::DelayingPanner(latency)));
        VstProcessChannel* channel = addChannelFrom(testing::sine(1), panners_.back(), outputBus());
        auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
        players_.push_back(IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("frozen", file.get())));
        channel->setFreezePlayer(players_.back());
        return channel;
    }
    std::vector<float> renderOffline(int64_t blocks)
    {
        root_->setOfflineMode(true);
        root_->setOfflinePosition(0);
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (int64_t b = 0; b < blocks; ++b) {
            root_->processOffline();
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + testing::kChannelFrames);
        }
        return heard;
    }

    std::string folder_;
    IPtr<VSTRecorder> recorder_;
    std::vector<IPtr<testing::DelayingPanner>> panners_;
    std::vector<IPtr<VstOpFreezePlayer>> players_;
};

TEST_F(FrozenChannelGraphTest, FrozenFilesReachTheBusAtTheirOwnPositionWhateverTheLatencyBehindThem)
{
    constexpr int64_t kImpulse = 330;
    const std::string path = impulseFile(kImpulse, 4000);
    VstProcessChannel* slow = frozenChannel(path, 100);
    VstProcessChannel* fast = frozenChannel(path, 0);
    ASSERT_TRUE(slow->isFrozen());
    ASSERT_TRUE(fast->isFrozen());
    startGraph();
    EXPECT_EQ(fast->getMainOutputPatcher()->getOutputDelay(), 100);
    // Each player plays the offset its channel must meet early, so both impulses land on the
    // file's own frame, through one path's latency and the other's output delay.
    EXPECT_EQ(players_[0]->getInputLatency(), 100);
    EXPECT_EQ(players_[1]->getInputLatency(), 100);
    const std::vector<float> heard = renderOffline(10);
    // From the end of the longest latency on, both channels sound every frame of the file.
    for (size_t f = 100; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], f == size_t(kImpulse) ? 2.5f : 0.5f) << "frame " << f;
}

// A bus whose blocks stand its latency ahead of the engine's position, as a device output bus's
// stand by its port's latency.
class LatentBus : public VstOpBus
{
public:
    explicit LatentBus(int32_t latency) : VstOpBus("latent out"), latency_(latency)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    int32_t getLatencySamples() override { return latency_; }

private:
    int32_t latency_;
};

struct FrozenInstrumentPath
{
    int32_t busLatency;
    int32_t channelLatency;
};

// A frozen instrument output into an instrument channel with a latent panner, beside a frozen
// channel playing the same file, both into a bus with a latency.
class FrozenInstrumentTest : public FrozenChannelGraphTest, public ::testing::WithParamInterface<FrozenInstrumentPath>
{
protected:
    void TearDown() override
    {
        root_->stopProcessing();
        if (synth_) {
            synth_->setFreezePlayer(0, nullptr);
            root_->removeChild(synth_);
        }
        synth_ = nullptr;
        instrument_ = nullptr;
        FrozenChannelGraphTest::TearDown();
    }

    IPtr<VstOpEffect> instrument_;
    IPtr<VstProcessSynth> synth_;
    IPtr<VstOpBus> instrumentBus_;
};

TEST_P(FrozenInstrumentTest, AFrozenInstrumentOutputMeetsAFrozenChannelBesideIt)
{
    const FrozenInstrumentPath path = GetParam();
    constexpr int64_t kImpulse = 1500;
    output_->setOperator(IPtr<LatentBus>::adopt(new LatentBus(path.busLatency)));
    const std::string file = impulseFile(kImpulse, 6000);
    frozenChannel(file, 0);

    auto plugin = IPtr<VstPlugTone>::adopt(new VstPlugTone(1));
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    instrument_ = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
    instrument_->setAudioComponent(component);
    instrument_->removeSideChainBus();
    ASSERT_TRUE(instrument_->renegotiateArrangements(true, false));
    instrument_->setEnabled(true);
    synth_ = IPtr<VstProcessSynth>::adopt(new VstProcessSynth("Frozen", instrument_));
    root_->addChild(synth_);
    instrumentBus_ = testing::stereoBus("instrument in");
    synth_->connectInstrumentOutput(0, instrumentBus_);
    auto stream = IPtr<AudioFile>::adopt(new AudioFile(pathOf(file)));
    players_.push_back(IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("frozen output", stream.get())));
    synth_->setFreezePlayer(0, players_.back());
    panners_.push_back(IPtr<testing::DelayingPanner>::adopt(new testing::DelayingPanner(path.channelLatency)));
    auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, panners_.back(), 0));
    root_->addChild(channel);
    channel->setSource(instrumentBus_);
    channel->setOutputBus(outputBus());
    channels_.push_back(channel);
    startGraph();

    // The bus's blocks stand its latency ahead: both files' impulses are in the block of the
    // engine's position that much before the impulse's frame, on the same sample.
    const std::vector<float> heard = renderOffline(kImpulse * 2 / testing::kChannelFrames);
    ASSERT_GT(heard.size(), size_t(kImpulse) + 100);
    for (size_t f = 1000; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], f == size_t(kImpulse - path.busLatency) ? 2.5f : 0.5f) << "frame " << f;
}

INSTANTIATE_TEST_SUITE_P(Paths, FrozenInstrumentTest,
                         ::testing::Values(FrozenInstrumentPath{64, 0}, FrozenInstrumentPath{0, 100},
                                           FrozenInstrumentPath{300, 37}));

TEST_F(FrozenChannelGraphTest, AFrozenChannelThatFellSilentWakesForItsFileOnTheSample)
{
    constexpr int64_t kImpulse = 700;
    const std::string path = folder_ + "/silent.wav";
    SF_INFO info{};
    info.samplerate = static_cast<int32_t>(testing::kChannelRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> data(4000 * 2, 0.0f);
    data[size_t(kImpulse * 2)] = 1.0f;
    data[size_t(kImpulse * 2 + 1)] = 1.0f;
    sf_writef_float(file, data.data(), 4000);
    sf_close(file);
    frozenChannel(path, 100);
    frozenChannel(path, 0);
    startGraph();
    const std::vector<float> heard = renderOffline(16);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], f == size_t(kImpulse) ? 2.0f : 0.0f) << "frame " << f;
}

TEST_F(FrozenChannelGraphTest, AFrozenChannelNoLongerWaitsForTheUnitsThatFeedItsSource)
{
    auto groupBus = testing::stereoBus("group in");
    auto group = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
    root_->addChild(group);
    group->setSource(groupBus);
    group->setOutputBus(outputBus());
    channels_.push_back(group);
    VstProcessChannel* feeder = addChannelFrom(testing::sine(2), nullptr, groupBus.get());
    ASSERT_EQ(group->countSources(), 1);
    EXPECT_EQ(group->getSource(0), feeder);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(impulseFile(10, 100))));
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("frozen", file.get()));
    group->setFreezePlayer(player);
    EXPECT_EQ(group->countSources(), 0);
    EXPECT_EQ(group->getSource(0), nullptr);
    group->setFreezePlayer(nullptr);
    EXPECT_EQ(group->countSources(), 1);
    EXPECT_EQ(group->getSource(0), feeder);
}

TEST_F(FrozenChannelGraphTest, AFrozenChannelListensBehindItsFaderAndTakesItsListenPositionBackWhenThawed)
{
    // A unit with listen taps for a mixer channel whose listen position is before the fader.
    auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
    mixerChannel->setListenPosition(0);
    auto unit = IPtr<VstProcessChannel>::adopt(
        new VstProcessChannel(mixerChannel, nullptr, nullptr, nullptr, nullptr, true, false, nullptr, nullptr));
    adoptChannel(unit, testing::sine(1), outputBus());
    auto listen = IPtr<VstProcessBus>::adopt(new VstProcessBus("listen"));
    listen->setOperator(testing::stereoBus("listen"));
    root_->addChild(listen);
    unit->setListenTarget(static_cast<VstOpBus*>(listen->getOperator()));
    unit->setListenPreFader(true);
    unit->setListenEnabled(true);
    ASSERT_TRUE(unit->getInputSplitter()->isLastSendEnabled());

    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(impulseFile(10, 100))));
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("frozen", file.get()));
    unit->setFreezePlayer(player);
    ASSERT_TRUE(unit->isFrozen());
    // The input splitter does not run while frozen: the tap is behind the fader, and stays there.
    EXPECT_FALSE(unit->isListenPreFader());
    EXPECT_FALSE(unit->getInputSplitter()->isLastSendEnabled());
    EXPECT_TRUE(unit->getOutputSplitter()->isLastSendEnabled());
    unit->setListenPreFader(true);
    EXPECT_FALSE(unit->isListenPreFader());
    EXPECT_FALSE(unit->getInputSplitter()->isLastSendEnabled());

    unit->setFreezePlayer(nullptr);
    EXPECT_TRUE(unit->isListenPreFader());
    EXPECT_TRUE(unit->getInputSplitter()->isLastSendEnabled());
    EXPECT_FALSE(unit->getOutputSplitter()->isLastSendEnabled());

    // Behind the fader by the mixer channel's value, the thawed tap stays behind it.
    mixerChannel->setListenPosition(1);
    unit->setFreezePlayer(player);
    unit->setFreezePlayer(nullptr);
    EXPECT_FALSE(unit->isListenPreFader());
    EXPECT_TRUE(unit->getOutputSplitter()->isLastSendEnabled());
    // The unit goes before the mixer channel it refers to.
    root_->stopProcessing();
    unit->setListenTarget(nullptr);
    root_->removeChild(unit);
    root_->removeChild(listen);
    channels_.clear();
    unit = nullptr;
}

TEST_F(FrozenChannelGraphTest, AFrozenChannelNeitherRunsItsSourceNorItsInputMeter)
{
    const std::string path = impulseFile(10, 1000);
    VstProcessChannel* channel = frozenChannel(path, 0);
    // Input metering moves behind the fader while frozen, and comes back when thawed.
    channel->setMeterPosition(VstProcessChannel::kMeterInput);
    EXPECT_EQ(channel->getMeterPosition(), VstProcessChannel::kMeterInput);
    EXPECT_FALSE(channel->getInputSplitter()->isMetering());
    EXPECT_TRUE(channel->getPostSplitter()->isMetering());
    ASSERT_NE(channel->getFreezePatcher(), nullptr);
    startGraph();
    const std::vector<float> heard = renderOffline(2);
    EXPECT_EQ(heard[10], 1.25f) << "the file, not the sine source";
    EXPECT_EQ(heard[11], 0.25f);
    EXPECT_EQ(heard[100], 0.25f);
    channel->setFreezePlayer(nullptr);
    EXPECT_FALSE(channel->isFrozen());
    EXPECT_TRUE(channel->getInputSplitter()->isMetering());
    EXPECT_FALSE(channel->getPostSplitter()->isMetering());
    EXPECT_EQ(recorder_->countStreamedBuffers(), 0);
    root_->processPendingRestarts();
    root_->setOfflinePosition(0);
    root_->processOffline();
    EXPECT_EQ(outputBus()->getOutputs(0)[0][11], testing::sineSample(11, 1));
}

// A channel frozen and thawed while the driver plays: the freeze restarts the root with a new
// order, and the channel dips around it, so that no sample steps further than a fade of the
// steady signal over the ramp does, where it jumped from its live signal to the file and back.
// The file plays the level the live signal swings around.
TEST_F(FrozenChannelGraphTest, AChannelFrozenAndThawedWhilePlayingFadesRatherThanJumps)
{
    const std::string path =
        writeFile("steady.wav", std::vector<float>(size_t(2 * 200000), testing::swingingLevel(0, 0)));
    auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(8192));
    output_->setOperator(recording);
    VstProcessChannel* channel = addChannelFrom(
        IPtr<testing::SampleSource>::adopt(new testing::SampleSource(&testing::swingingLevel)), nullptr, recording);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(pathOf(path)));
    players_.push_back(IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer("frozen", file.get())));
    startGraph();
    const float fadeStep = testing::swingingFadeStep(root_->getRampFrames());

    testing::DriverThread driver(root_, testing::kChannelFrames);
    bool ran = testing::waitForRecordedBlocks(*recording, 40);
    const int64_t first = int64_t(recording->countBlocks() - 1) * testing::kChannelFrames;
    for (const bool frozen : {true, false, true, false}) {
        if (!ran)
            break;
        channel->setFreezePlayer(frozen ? players_.back().get() : nullptr);
        EXPECT_EQ(channel->isFrozen(), frozen);
        ran = testing::waitForRecordedBlocks(*recording, 40);
    }
    driver.stop();
    ASSERT_TRUE(ran);
    ASSERT_LT(recording->countBlocks(), recording->getCapacity());
    EXPECT_NEAR(recording->sample(0, int64_t(recording->countBlocks()) * testing::kChannelFrames - 1),
                testing::swingingLevel(0, 0), 0.15f)
        << "the thawed channel plays its live signal";
    EXPECT_LE(testing::largestStep(*recording, first), fadeStep);
    root_->stopProcessing();
}

} // namespace
} // namespace vorn
