// Tests of the audio previewer and its renderer: ranges read from files written by libsndfile,
// what the renderer pulls, and previews started, paused, replaced and ended on the mixer's
// preview channel over the null device.
#include "vstmixer/vstpreviewer.h"

#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "transport/tests/transportfixture.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using previewtest::rampSample;
using previewtest::TempFolder;
using previewtest::writeWave;

class VSTRendererTest : public ::testing::Test
{
protected:
    IPtr<AudioFile> makeFile(const std::string& name, int channels, int64_t frames)
    {
        EXPECT_TRUE(writeWave(folder.file(name), channels, 44100, frames, rampSample));
        return IPtr<AudioFile>::adopt(new AudioFile(folder.path(name)));
    }
    // Pulls frames onto outputs channels; answers them channel by channel.
    static std::vector<std::vector<float>> pull(VSTRenderer& renderer, int32_t outputs, int32_t frames)
    {
        std::vector<std::vector<float>> out(size_t(outputs), std::vector<float>(size_t(frames), 7.0f));
        std::vector<float*> buffers;
        for (auto& channel : out)
            buffers.push_back(channel.data());
        EXPECT_TRUE(renderer.pullSamples(0, frames, int16_t(outputs), buffers.data()));
        return out;
    }

    TempFolder folder;
};

TEST_F(VSTRendererTest, AMonoRangePlaysOnEveryOutputFromItsStartFrameThenSilence)
{
    auto file = makeFile("mono.wav", 1, 1000);
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 100, 50));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_EQ(renderer->getStartOffset(), 100);
    EXPECT_EQ(renderer->getLength(), 50);
    const auto out = pull(*renderer, 2, 80);
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(out[0][size_t(i)], rampSample(100 + i, 0)) << i;
        EXPECT_EQ(out[1][size_t(i)], rampSample(100 + i, 0)) << i;
    }
    for (int32_t i = 50; i < 80; ++i)
        EXPECT_EQ(out[0][size_t(i)], 0.0f) << i;
    EXPECT_TRUE(renderer->hasFinished());
    EXPECT_EQ(renderer->getPlayedFrames(), 50);
}

TEST_F(VSTRendererTest, ALoopWrapsToTheRangeStartAndAPausedRendererIsSilentAndKeepsItsPlace)
{
    auto file = makeFile("stereo.wav", 2, 40);
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_EQ(renderer->getLength(), 40);
    renderer->setLoop(true);
    auto out = pull(*renderer, 2, 100);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(out[0][size_t(i)], rampSample(i % 40, 0)) << i;
        EXPECT_EQ(out[1][size_t(i)], rampSample(i % 40, 1)) << i;
    }
    EXPECT_FALSE(renderer->hasFinished());
    renderer->setPaused(true);
    out = pull(*renderer, 2, 10);
    EXPECT_EQ(out[0], std::vector<float>(10, 0.0f));
    EXPECT_EQ(renderer->getPlayedFrames(), 100);
    renderer->setPaused(false);
    renderer->setReadPosition(5);
    out = pull(*renderer, 1, 1);
    EXPECT_EQ(out[0][0], rampSample(5, 0));
}

TEST_F(VSTRendererTest, AWiderRangeKeepsEachChannelOnItsOutputAndTheLastOnTheOutputsBeyond)
{
    // Three channels told apart by sign and scale, longer than one read of the file.
    const auto sample = [](int64_t frame, int channel) {
        return float(frame + 1) / 65536.0f * float(channel + 1) * (channel == 1 ? -1.0f : 1.0f);
    };
    ASSERT_TRUE(writeWave(folder.file("three.wav"), 3, 44100, 5000, sample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("three.wav")));
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 10, 0));
    ASSERT_NE(renderer.get(), nullptr);
    ASSERT_EQ(renderer->getLength(), 4990);
    const auto out = pull(*renderer, 4, 4990);
    for (int32_t i = 0; i < 4990; i += 7) {
        EXPECT_EQ(out[0][size_t(i)], sample(10 + i, 0)) << i;
        EXPECT_EQ(out[1][size_t(i)], sample(10 + i, 1)) << i;
        EXPECT_EQ(out[2][size_t(i)], sample(10 + i, 2)) << i;
        EXPECT_EQ(out[3][size_t(i)], sample(10 + i, 2)) << i;
    }
    EXPECT_EQ(out[1][4989], sample(4999, 1));

    // Converted to another rate, the channels stay apart: the second is the first negated.
    ASSERT_TRUE(writeWave(folder.file("pair.wav"), 2, 22050, 8000, [](int64_t f, int c) {
        return float(0.5 * std::sin(0.3 * double(f))) * (c == 0 ? 1.0f : -1.0f);
    }));
    auto pair = IPtr<AudioFile>::adopt(new AudioFile(folder.path("pair.wav")));
    auto converted = IPtr<VSTRenderer>::adopt(VSTRenderer::create(pair.get(), 0, 0, 48000.0));
    ASSERT_NE(converted.get(), nullptr);
    const auto length = int32_t(converted->getLength());
    ASSERT_GT(length, 17000);
    const auto played = pull(*converted, 2, length);
    double loudest = 0.0;
    for (int32_t i = 0; i < length; ++i) {
        ASSERT_EQ(played[1][size_t(i)], -played[0][size_t(i)]) << i;
        loudest = std::max(loudest, double(std::fabs(played[0][size_t(i)])));
    }
    EXPECT_GT(loudest, 0.4);
}

TEST_F(VSTRendererTest, NoRendererIsMadeFromWhatGivesNoFrames)
{
    auto file = makeFile("short.wav", 1, 10);
    EXPECT_EQ(VSTRenderer::create(nullptr, 0, 0), nullptr);
    EXPECT_EQ(VSTRenderer::create(file.get(), 10, 0), nullptr) << "the start lies past the end";
    EXPECT_EQ(VSTRenderer::create(file.get(), -1, 0), nullptr);
    {
        std::FILE* junk = std::fopen(folder.file("junk.wav").c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("RIFF-not-really-a-wave-file", junk);
        std::fclose(junk);
    }
    auto broken = IPtr<AudioFile>::adopt(new AudioFile(folder.path("junk.wav")));
    EXPECT_EQ(VSTRenderer::create(broken.get(), 0, 0), nullptr);
}

TEST_F(VSTRendererTest, ARangeOfAnotherRateIsConvertedAndKeepsItsPitch)
{
    // A 1 kHz sine at 22.05 kHz, played at 48 kHz.
    constexpr int64_t kFrames = 22050;
    ASSERT_TRUE(writeWave(folder.file("low.wav"), 1, 22050, kFrames,
                          [](int64_t f, int) { return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(f) / 22050.0)); }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("low.wav")));
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 11025, 0, 48000.0));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_FLOAT_EQ(renderer->getSampleRate(), 48000.0f);
    EXPECT_EQ(renderer->getStartOffset(), 24000);
    EXPECT_NEAR(double(renderer->getLength()), 24000.0, 2.0);
    const auto out = pull(*renderer, 1, 20000);
    double worst = 0.0;
    for (int32_t i = 2000; i < 18000; ++i)
        worst = std::max(worst, std::abs(double(out[0][size_t(i)]) - 0.5 * std::sin(2.0 * M_PI * 1000.0 * (i / 48000.0 + 0.5))));
    EXPECT_LT(worst, 1e-3);
    auto same = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0, 22050.0));
    ASSERT_NE(same.get(), nullptr);
    EXPECT_EQ(same->getLength(), kFrames) << "the same rate is not converted";
}

TEST(VSTPreviewer, BothInterfaceIdentifiersGiveTheOneSharedPreviewer)
{
    FUnknown* first = ClassFactory::instance()->createInstance(IAudioPreviewer::iid().data());
    FUnknown* second = ClassFactory::instance()->createInstance(IAudioPreviewer2::iid().data());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(toCmObject(first), toCmObject(second));
    EXPECT_TRUE(toCmObject(first)->isTypeOf("VSTPreviewer", true));
    void* face = nullptr;
    ASSERT_EQ(first->queryInterface(IAudioPreviewer::iid().data(), &face), kResultOk);
    static_cast<FUnknown*>(face)->release();
    first->release();
    second->release();
}

TEST(VSTPreviewer, WithoutAPreviewThePositionIsMinusOneAndNothingPausesWhileStopKeepsTheLoop)
{
    auto previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
    EXPECT_EQ(previewer->getPosition(), -1);
    EXPECT_EQ(previewer->getLength(), 0);
    EXPECT_EQ(previewer->getStartOffset(), 0);
    EXPECT_FALSE(previewer->setPaused(true));
    EXPECT_FALSE(previewer->startPreview(nullptr, 0, 0, true));
    previewer->setLoop(true);
    previewer->setMusicalMode(true);
    previewer->stopPreview();
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop);
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kMusical, 0) << "a stop clears musical mode";
}

class VSTPreviewerOverNullDevice : public ::testing::Test, public testing::NullDeviceMixer
{
protected:
    VSTPreviewerOverNullDevice() : NullDeviceMixer(0) {}

    IPtr<AudioFile> makeFile(const std::string& name, int64_t frames)
    {
        EXPECT_TRUE(writeWave(folder.file(name), 2, int(previewer->getSampleRate()), frames, rampSample));
        return IPtr<AudioFile>::adopt(new AudioFile(folder.path(name)));
    }

    TempFolder folder;
    IPtr<VSTPreviewer> previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
};

TEST_F(VSTPreviewerOverNullDevice, APreviewPlaysTheFileOnThePreviewChannelAndStopGivesTheChannelBack)
{
    auto file = makeFile("take.wav", 200000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    EXPECT_TRUE(mixer->isPreviewActive());
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStatePlaying);
    EXPECT_EQ(previewer->getLength(), 200000);

    constexpr int64_t kFrames = 4096;
    std::vector<float> played(size_t(kFrames) * 2, 9.0f);
    ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
    // After the fade of the block that follows the engine's resumption, every frame is the
    // file's.
    ASSERT_NO_FATAL_FAILURE(previewtest::expectRampPlayed(played));
    EXPECT_GT(previewer->getPosition(), 0);

    FMessage stop("Stop");
    EXPECT_EQ(previewer->notify(&stop), 1);
    EXPECT_EQ(previewer->getPlayState(), 0);
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(previewer->getPosition(), -1);
}

// A listener that lets the preview sound with the project.
class WithProject : public CmObject, public IAudioPreviewerUser
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && iid && IAudioPreviewerUser::iid() == FUID(iid)) {
            addRef();
            *obj = static_cast<IAudioPreviewerUser*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    bool canPlayWithProject() override { return true; }
};

TEST_F(VSTPreviewerOverNullDevice, APreviewIsExclusiveUnlessItsListenerMayPlayWithTheProject)
{
    auto file = makeFile("exclusive.wav", 20000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    EXPECT_NE(previewer->getFlags() & VSTPreviewer::kExclusive, 0);
    auto listener = IPtr<WithProject>::adopt(new WithProject);
    previewer->setListener(static_cast<CmObject*>(listener.get()));
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kExclusive, 0);
    previewer->stopPreview();
    EXPECT_EQ(previewer->getListener(), nullptr) << "a stop forgets the listener";
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kExclusive, 0);
}

TEST_F(VSTPreviewerOverNullDevice, PausingAndLoopingShowInTheStateAndTheLoopedPositionWraps)
{
    auto file = makeFile("loop.wav", 2000);
    previewer->setLoop(true);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    // The range is 2000 frames: the position comes back below one seen before once it wrapped.
    int64_t highest = 0;
    ASSERT_TRUE(runUntil([&] {
        const int64_t position = previewer->getPosition();
        EXPECT_LT(position, 2000);
        if (position < highest)
            return true;
        highest = position;
        return false;
    }));
    ASSERT_TRUE(previewer->setPaused(true));
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop | IAudioPreviewer::kStatePaused);
    EXPECT_TRUE(previewer->setPaused(true)) << "already paused";
    ASSERT_TRUE(previewer->setPaused(false));
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop | IAudioPreviewer::kStatePlaying);
    previewer->stopPreview();
}

TEST_F(VSTPreviewerOverNullDevice, AStartRefusedForWantOfAChannelLeavesNoPreviewReportedAsPlaying)
{
    auto file = makeFile("refused.wav", 20000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    mixer->removeAllChannels();
    EXPECT_FALSE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true)) << "no output bus";
    EXPECT_EQ(previewer->getPlayState(), 0);
    EXPECT_EQ(previewer->getPosition(), -1);
    EXPECT_FALSE(previewer->setPaused(true));
}

TEST_F(VSTPreviewerOverNullDevice, AnEndedRangeStopsThePreviewAtTheNextIdleTick)
{
    auto file = makeFile("short.wav", 300);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    FMessage idle("Idle");
    ASSERT_TRUE(runUntil([&] {
        previewer->notify(&idle);
        return previewer->getPlayState() == 0;
    }));
    EXPECT_FALSE(mixer->isPreviewActive());
}

TEST_F(VSTPreviewerOverNullDevice, ASecondPreviewReplacesTheFirstAndAnotherPlayerTakingTheChannelEndsIt)
{
    auto first = makeFile("first.wav", 100000);
    auto second = makeFile("second.wav", 50000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(first.get()), 10, 0, true));
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(second.get()), 0, 0, true));
    EXPECT_EQ(previewer->getLength(), 50000);
    EXPECT_EQ(previewer->getStartOffset(), 0);
    EXPECT_TRUE(mixer->isPreviewActive());

    // Another client's player takes the channel: the previewer ends its own preview only.
    auto other = IPtr<VSTRenderer>::adopt(VSTRenderer::create(first.get(), 0, 0));
    ASSERT_NE(mixer->startPreview(other.get(), true), nullptr);
    FMessage idle("Idle");
    previewer->notify(&idle);
    EXPECT_EQ(previewer->getPlayState(), 0);
    EXPECT_TRUE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewPlayer(), other.get());
    mixer->stopPreview(nullptr);
}

// The previewer over the null device beside a project transport on a stepped clock.
struct VSTPreviewerWithTransport : vorn::testing::TransportFixtureOn<::testing::Test>, vorn::testing::NullDeviceMixer
{
    VSTPreviewerWithTransport() : NullDeviceMixer(0) {}

    TempFolder folder;
    IPtr<VSTPreviewer> previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
};

TEST_F(VSTPreviewerWithTransport, AnExclusivePreviewEndsWhenTheTransportRunsAndAnotherPlaysOn)
{
    ASSERT_TRUE(writeWave(folder.file("long.wav"), 2, int(previewer->getSampleRate()), 400000, rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("long.wav")));
    auto listener = IPtr<WithProject>::adopt(new WithProject);
    for (bool exclusive : {false, true}) {
        if (!exclusive)
            previewer->setListener(static_cast<CmObject*>(listener.get()));
        ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
        ASSERT_EQ((previewer->getFlags() & VSTPreviewer::kExclusive) != 0, exclusive);
        ASSERT_NO_FATAL_FAILURE(runFrom(0.0, 1.0));
        tickAt(1.5);
        ASSERT_TRUE(transport->isPlaying());
        UpdateHandler::instance()->triggerDeferedUpdates();
        EXPECT_EQ(previewer->getPlayState() != 0, !exclusive) << exclusive;
        transport->stop();
        tickAt(2.0);
        UpdateHandler::instance()->triggerDeferedUpdates();
        ASSERT_FALSE(transport->isPlaying());
        previewer->stopPreview();
    }
}

} // namespace
} // namespace vorn
