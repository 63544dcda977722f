// Tests of the audio previewer and its renderer: ranges read from files written by libsndfile,
// what the renderer pulls, and previews started, paused, replaced and ended on the mixer's
// preview channel over the null device.
#include "vstmixer/vstpreviewer.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "audiofile/tests/failingaudiofile.h"
#include "addressspacelimit.h"
#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"
#include "collect/fmessage.h"
#include "transport/tests/transportfixture.h"
#include "transport/tscrubclockprovider.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstmixer/vstrenderer.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstoptrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using previewtest::rampSample;
using previewtest::TempFolder;
using previewtest::writeWave;

// Checks the renderer and the previewer from below upwards: files with computable sample values
// are written to a temporary folder, opened, and the frames that come out are compared with the
// same formula. The renderer tests on this fixture pull frames straight into buffers, without a
// mixer. The previewer tests further down play through the mixer's preview channel over a null
// device, and the last group adds a project transport driven by explicit ticks. A stop, a
// replacement or a refusal is judged by the same shared state throughout: the previewer's flags
// and position, the mixer's preview channel and the transport's mode.
class VSTRendererTest : public ::testing::Test
{
protected:
    // The sample values come from rampSample, so a test can compute the expected value of any
    // frame and channel instead of reading the file back. The file is written completely before
    // the AudioFile is made for its path.
    IPtr<AudioFile> makeFile(const std::string& name, int channels, int64_t frames)
    {
        EXPECT_TRUE(writeWave(folder.file(name), channels, 44100, frames, rampSample));
        return IPtr<AudioFile>::adopt(new AudioFile(folder.path(name)));
    }
    // Attaches the renderer to outputs of the arrangement type and pulls frames onto them;
    // answers them channel by channel.
    static std::vector<std::vector<float>> pull(VSTRenderer& renderer, int32_t type, int32_t frames)
    {
        // The arrangement has to be set before the pull and agree with the number of buffers,
        // since a pull for another count fails. The count is therefore derived from the same type.
        renderer.setArrangement(ASpeakerArrangement(type));
        const int32_t outputs = ASpeakerArrangement::countTypeSpeakers(type);
        // Prefilled with 7 so that silence has to be written by the renderer. A frame it left
        // untouched would show as 7 and not pass for 0.
        std::vector<std::vector<float>> out(size_t(outputs), std::vector<float>(size_t(frames), 7.0f));
        std::vector<float*> buffers;
        for (auto& channel : out)
            buffers.push_back(channel.data());
        // The frame numbers 0 to frames do not choose a place in the file here. A renderer that is
        // not externally positioned goes on from its own read position, so a second call of this
        // helper continues where the first one ended.
        EXPECT_TRUE(renderer.pullSamples(0, frames, int16_t(outputs), buffers.data()));
        return out;
    }
    // The mixdown gain of the initial pan law, which the renderer uses while there is no mixer.
    static float mixGain()
    {
        // Guards the premise of the gain: with a mixer device left over from another test, the
        // renderer could use that mixer's pan law and the expected values would be wrong.
        EXPECT_EQ(VSTMixerDevice::getMixerDevice(), nullptr);
        return VSTMixerDevice::panLawMixGain(1);
    }

    TempFolder folder;
};

TEST_F(VSTRendererTest, AMonoRangePlaysOnBothStereoOutputsFromItsStartFrameThenSilence)
{
    auto file = makeFile("mono.wav", 1, 1000);
    // The arguments are the first frame and the number of frames. Output frame 0 is thus file
    // frame 100, and output frame 49 is file frame 149, the last of the range.
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 100, 50));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_EQ(renderer->getStartOffset(), 100);
    EXPECT_EQ(renderer->getLength(), 50);
    const auto out = pull(*renderer, ASpeakerArrangement::kStereo, 80);
    for (int32_t i = 0; i < 50; ++i) {
        // The mono channel is scaled by the mixdown gain on its way to two outputs. Stereo onto
        // stereo, in the next test, is compared without any gain.
        EXPECT_EQ(out[0][size_t(i)], rampSample(100 + i, 0) * mixGain()) << i;
        EXPECT_EQ(out[1][size_t(i)], out[0][size_t(i)]) << i;
    }
    // The pull asks for 30 frames more than the range holds. It still succeeds, the rest is
    // zeroed, and only the 50 real frames count as played.
    for (int32_t i = 50; i < 80; ++i)
        EXPECT_EQ(out[0][size_t(i)], 0.0f) << i;
    EXPECT_TRUE(renderer->hasFinished());
    EXPECT_EQ(renderer->getPlayedFrames(), 50);
}

TEST_F(VSTRendererTest, ALoopWrapsToTheRangeStartAndAPausedRendererIsSilentAndKeepsItsPlace)
{
    auto file = makeFile("stereo.wav", 2, 40);
    // A length of 0 means up to the end of the file, which gives all 40 frames here.
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_EQ(renderer->getLength(), 40);
    renderer->setLoop(true);
    // One pull of 100 frames passes the end of the 40-frame range twice, so the wrap has to happen
    // inside a pull as well as between pulls. Output frame 99 is file frame 99 % 40 = 19.
    auto out = pull(*renderer, ASpeakerArrangement::kStereo, 100);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(out[0][size_t(i)], rampSample(i % 40, 0)) << i;
        EXPECT_EQ(out[1][size_t(i)], rampSample(i % 40, 1)) << i;
    }
    EXPECT_FALSE(renderer->hasFinished());
    renderer->setPaused(true);
    out = pull(*renderer, ASpeakerArrangement::kStereo, 10);
    EXPECT_EQ(out[0], std::vector<float>(10, 0.0f));
    // The played frames add up over the loop's rounds and are not reduced to the range, hence 100
    // and not 20. The paused pull of 10 frames adds nothing.
    EXPECT_EQ(renderer->getPlayedFrames(), 100);
    renderer->setPaused(false);
    // Moves the place the next pull reads from. Without it the pull would go on at frame 20, where
    // the 100 looped frames ended.
    renderer->setReadPosition(5);
    out = pull(*renderer, ASpeakerArrangement::kStereo, 1);
    EXPECT_EQ(out[0][0], rampSample(5, 0));
}

TEST_F(VSTRendererTest, AWiderOutputTakesTheRangesChannelsInOrderWithSilenceBeyond)
{
    // Three channels told apart by sign and scale, longer than one read of the file.
    const auto sample = [](int64_t frame, int channel) {
        // File frame 10 gives 11/65536, -22/65536 and 33/65536 on the three channels, so a swapped
        // or shifted channel is seen at once. The numerators stay at or below 15000, which a float
        // holds exactly over 65536, and that is why the comparisons below can be exact.
        return float(frame + 1) / 65536.0f * float(channel + 1) * (channel == 1 ? -1.0f : 1.0f);
    };
    ASSERT_TRUE(writeWave(folder.file("three.wav"), 3, 44100, 5000, sample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("three.wav")));
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 10, 0));
    ASSERT_NE(renderer.get(), nullptr);
    ASSERT_EQ(renderer->getLength(), 4990);
    const auto out = pull(*renderer, ASpeakerArrangement::kQuadro, 4990);
    // Every seventh frame is enough to notice a slip between two reads of the file. The last index
    // reached is 4984, so the final frame, 4989, is checked on its own after the loop.
    for (int32_t i = 0; i < 4990; i += 7) {
        EXPECT_EQ(out[0][size_t(i)], sample(10 + i, 0)) << i;
        EXPECT_EQ(out[1][size_t(i)], sample(10 + i, 1)) << i;
        EXPECT_EQ(out[2][size_t(i)], sample(10 + i, 2)) << i;
        EXPECT_EQ(out[3][size_t(i)], 0.0f) << i;
    }
    EXPECT_EQ(out[1][4989], sample(4999, 1));

    // Converted to another rate, the channels stay apart: the second is the first negated.
    ASSERT_TRUE(writeWave(folder.file("pair.wav"), 2, 22050, 8000, [](int64_t f, int c) {
        return float(0.5 * std::sin(0.3 * double(f))) * (c == 0 ? 1.0f : -1.0f);
    }));
    auto pair = IPtr<AudioFile>::adopt(new AudioFile(folder.path("pair.wav")));
    // 8000 frames at 22050 Hz become about 8000 * 48000 / 22050 = 17415 frames at 48000 Hz. The
    // lower bound of 17000 below catches a renderer that kept the source's frame count.
    auto converted = IPtr<VSTRenderer>::adopt(VSTRenderer::create(pair.get(), 0, 0, 48000.0));
    ASSERT_NE(converted.get(), nullptr);
    const auto length = int32_t(converted->getLength());
    ASSERT_GT(length, 17000);
    const auto played = pull(*converted, ASpeakerArrangement::kStereo, length);
    double loudest = 0.0;
    for (int32_t i = 0; i < length; ++i) {
        // Exact equality holds only if both channels pass through the same arithmetic without
        // touching each other. Any leak of one channel into the other would break the mirror
        // image.
        ASSERT_EQ(played[1][size_t(i)], -played[0][size_t(i)]) << i;
        loudest = std::max(loudest, double(std::fabs(played[0][size_t(i)])));
    }
    // Silence would satisfy the mirror check too, because 0 equals -0. The sine's amplitude is
    // 0.5, so a peak above 0.4 proves that something was really played.
    EXPECT_GT(loudest, 0.4);
}

TEST_F(VSTRendererTest, NoRendererIsMadeFromWhatGivesNoFrames)
{
    auto file = makeFile("short.wav", 1, 10);
    EXPECT_EQ(VSTRenderer::create(nullptr, 0, 0), nullptr);
    // The file's frames are 0 to 9, so a start of 10 already leaves nothing to play.
    EXPECT_EQ(VSTRenderer::create(file.get(), 10, 0), nullptr) << "the start lies past the end";
    EXPECT_EQ(VSTRenderer::create(file.get(), -1, 0), nullptr);
    {
        // The content begins like a wave file but has no valid header after that. It is closed
        // before the AudioFile is made, so that the bytes are on disk by then.
        std::FILE* junk = std::fopen(folder.file("junk.wav").c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("RIFF-not-really-a-wave-file", junk);
        std::fclose(junk);
    }
    auto broken = IPtr<AudioFile>::adopt(new AudioFile(folder.path("junk.wav")));
    EXPECT_EQ(VSTRenderer::create(broken.get(), 0, 0), nullptr);
}

// A read error amid the range (a failing disk) is no end of it: no renderer of the frames before
// the error is made, at the source's rate or converted.
TEST_F(VSTRendererTest, NoRendererIsMadeOfARangeWhoseReadFails)
{
    // A rate of 0 leaves the source at its own rate, while 48000 sends the same ranges through the
    // conversion. Both paths have to pass the read error on.
    for (double rate : {0.0, 48000.0}) {
        SCOPED_TRACE(rate);
        auto source = IPtr<FailingAudioFile>::adopt(new FailingAudioFile(2, 20000, 9000));
        EXPECT_EQ(VSTRenderer::create(source.get(), 0, 0, rate), nullptr);
        // This range runs from 8000 to 13000 and crosses the failing place at 9000, although its
        // first 1000 frames could be read. The range of 8000 frames from the start, below, ends
        // before it and must still work.
        EXPECT_EQ(VSTRenderer::create(source.get(), 8000, 5000, rate), nullptr);
        auto whole = IPtr<VSTRenderer>::adopt(VSTRenderer::create(source.get(), 0, 8000, rate));
        EXPECT_NE(whole.get(), nullptr) << "a range before the error reads";
    }
}

TEST_F(VSTRendererTest, ARangeOfAnotherRateIsConvertedAndKeepsItsPitch)
{
    // A 1 kHz sine at 22.05 kHz, played at 48 kHz.
    constexpr int64_t kFrames = 22050;
    ASSERT_TRUE(writeWave(folder.file("low.wav"), 1, 22050, kFrames,
                          [](int64_t f, int) { return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(f) / 22050.0)); }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("low.wav")));
    // The start is given in the file's frames: 11025 at 22050 Hz is half a second. The renderer
    // reports it in output frames, 0.5 * 48000 = 24000, and the remaining half second gives a
    // length near 24000 as well.
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 11025, 0, 48000.0));
    ASSERT_NE(renderer.get(), nullptr);
    EXPECT_FLOAT_EQ(renderer->getSampleRate(), 48000.0f);
    EXPECT_EQ(renderer->getStartOffset(), 24000);
    EXPECT_NEAR(double(renderer->getLength()), 24000.0, 2.0);
    const auto out = pull(*renderer, ASpeakerArrangement::kMono, 20000);
    double worst = 0.0;
    // Output frame i sounds at i / 48000 + 0.5 seconds of the file, so the expected sine carries
    // the offset of the range in its phase. The outer 2000 frames of the pull are left out of the
    // comparison, which keeps the ends of the range from deciding the result.
    for (int32_t i = 2000; i < 18000; ++i)
        worst = std::max(worst, std::abs(double(out[0][size_t(i)]) - 0.5 * std::sin(2.0 * M_PI * 1000.0 * (i / 48000.0 + 0.5))));
    EXPECT_LT(worst, 1e-3);
    // Asking for the file's own rate must behave as if no rate had been asked for: the length
    // stays exactly 22050, where the converted lengths are only checked within a tolerance.
    auto same = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0, 22050.0));
    ASSERT_NE(same.get(), nullptr);
    EXPECT_EQ(same->getLength(), kFrames) << "the same rate is not converted";
}

// A rate of a damaged header too far from the asked one to convert (1 Hz to 48 kHz) makes no
// renderer and sizes nothing by that ratio: with little memory to spare the renderer is refused,
// the program does not end for a block of gigabytes.
TEST_F(VSTRendererTest, ARateTooFarToConvertMakesNoRendererAndSizesNothingByIt)
{
    // Everything that needs the limit runs inside this callable. An ASSERT in it returns from the
    // callable only, not from the test body.
    testing::runWhereMemoryCanRunOut([this] {
        ASSERT_TRUE(writeWave(folder.file("slow.wav"), 2, 1, 100, rampSample));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("slow.wav")));
        ASSERT_TRUE(file->isValid());
        ASSERT_EQ(file->getSampleRate(), 1.0f);
        // Declared outside the limited block so that the result can be judged after the limit's
        // scope has ended. The expectation itself then does not have to run within the small
        // address space.
        VSTRenderer* renderer = nullptr;
        {
            // The limit is 256 * 2^20 = 268435456 bytes. The file is written and opened before it
            // is set, so only the making of the renderer is measured against it.
            const testing::AddressSpaceLimit limit(uint64_t(256) << 20);
            ASSERT_TRUE(limit.isSet());
            renderer = VSTRenderer::create(file.get(), 0, 0, 48000.0);
        }
        EXPECT_EQ(renderer, nullptr);
        if (renderer)
            renderer->release();
    });
}

// A range read at another rate holds the frames the conversion of the whole file has at the
// renderer's start offset and after it: the start offset is the range's first frame counted at
// the output rate, and the frames before the range feed the conversion of its first ones.
TEST_F(VSTRendererTest, ARangeOfAnotherRateIsTheWholeFilesConversionFromItsStartOffset)
{
    // With a slope of 1 per source frame, a difference in value is directly an error in position.
    // The tolerance of 0.01 below is a hundredth of a source frame, while a slip of one output
    // frame at 48000 Hz would show as 44100 / 48000 = 0.92.
    constexpr int64_t kFrames = 20000;
    // Every sample is its own frame index.
    ASSERT_TRUE(writeWave(folder.file("index.wav"), 1, 44100, kFrames, [](int64_t f, int) { return float(f); }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("index.wav")));
    struct Case
    {
        double rate;
        int64_t start;
        int64_t length;
    } cases[] = {{48000.0, 10001, 4000}, {22050.0, 10001, 4000}, {96000.0, 7, 3000}, {32000.0, 12345, 0}};
    // The starts are chosen so that three of the four do not fall near a whole output frame: 10001
    // gives 10885.44 at 48000 Hz and 5000.5 at 22050 Hz, and 12345 gives 8957.82 at 32000 Hz. The
    // start offset is the value cut down, so 10885, 5000 and 8957, and 7 at 96000 Hz gives 15.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz from " << c.start);
        const double r = c.rate / 44100.0;
        auto whole = IPtr<AudioAccessor>::adopt(AudioAccessor::openFloatReader(file.get(), 0));
        ASSERT_NE(whole.get(), nullptr);
        // The rate has to be set before the length is asked for, because the buffer is sized from
        // the length at the new rate. The file is mono, so one float per frame is enough.
        whole->setSampleRate(float(c.rate));
        std::vector<float> converted(size_t(whole->getLength()));
        ASSERT_EQ(whole->read(int32_t(converted.size()), converted.data()), int32_t(converted.size()));

        auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), c.start, c.length, c.rate));
        ASSERT_NE(renderer.get(), nullptr);
        const int64_t start = renderer->getStartOffset();
        EXPECT_EQ(start, int64_t(double(c.start) * r));
        // Repeats the rule that a length of 0 reaches to the end of the file: the last case covers
        // 20000 - 12345 = 7655 source frames, about 5555 at 32000 Hz.
        const int64_t frames = c.length > 0 ? c.length : kFrames - c.start;
        EXPECT_NEAR(double(renderer->getLength()), double(frames) * r, 1.0);
        // Keeps the index start + k in the loop below within the converted file. It is an ASSERT
        // because going on would read past the vector.
        ASSERT_LE(start + renderer->getLength(), int64_t(converted.size()));
        const auto out = pull(*renderer, ASpeakerArrangement::kMono, int32_t(renderer->getLength()));
        int64_t off = 0;
        // The counter grows for every frame that is off, but only the first five are printed. A
        // range shifted as a whole would otherwise fill the log with thousands of lines.
        for (int64_t k = 0; k < renderer->getLength(); ++k)
            if (std::abs(out[0][size_t(k)] - converted[size_t(start + k)]) > 0.01f && off++ < 5)
                ADD_FAILURE() << "frame " << start + k << ": " << out[0][size_t(k)] << ", the whole file's "
                              << converted[size_t(start + k)];
        EXPECT_EQ(off, 0) << "frames unlike the whole file's conversion";
    }
}

TEST_F(VSTRendererTest, AnExternallyPositionedRendererDeliversTheAskedFramesWithSilenceOutsideItsRange)
{
    auto file = makeFile("scrub.wav", 1, 1000);
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
    ASSERT_NE(renderer.get(), nullptr);
    // From here on the frame numbers given to pullSamples are places in the range itself, and the
    // renderer no longer advances on its own.
    renderer->markExternallyPositioned();
    renderer->setArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    // Set on purpose to a place none of the cases asks for. If it had any effect in this mode, the
    // first pull would deliver frames from 500 instead of 300.
    renderer->setReadPosition(500);
    struct Case
    {
        int64_t from;
        int64_t to;
    } cases[] = {{300, 340}, {990, 1010}, {-5, 5}, {2000, 2100}, {300, 340}};
    // The second case runs over the end (990 to 999 sound, 1000 to 1009 are silent), the third
    // begins 5 frames before the start, and the fourth lies wholly outside. The first is asked for
    // again at the end to show that the pulls between left no trace. A pull outside the range
    // still returns true.
    for (const Case& c : cases) {
        std::vector<float> left(size_t(c.to - c.from), 7.0f);
        std::vector<float> right(left);
        float* buffers[2] = {left.data(), right.data()};
        ASSERT_TRUE(renderer->pullSamples(c.from, c.to, 2, buffers)) << c.from;
        for (int64_t frame = c.from; frame < c.to; ++frame) {
            const float wanted = frame >= 0 && frame < 1000 ? rampSample(frame, 0) * mixGain() : 0.0f;
            EXPECT_EQ(left[size_t(frame - c.from)], wanted) << frame;
            EXPECT_EQ(right[size_t(frame - c.from)], wanted) << "mono on both outputs, frame " << frame;
        }
    }
    EXPECT_EQ(renderer->getPlayedFrames(), 0) << "the read position neither moved nor was set";
    EXPECT_FALSE(renderer->hasFinished());
}

// With sources of the same constant value on every frame, each output can be compared as a whole
// vector. The expected values follow from the speaker types: stereo onto mono is the sum, (0.5 +
// 0.25) * g, stereo onto six outputs stays on the first two unscaled, and mono goes to those same
// two with the gain g.
TEST_F(VSTRendererTest, TheRangesChannelsAreSpreadOntoTheOutputsSpeakers)
{
    // Left 0.5 and right 0.25 on every frame, and a mono 0.5.
    ASSERT_TRUE(writeWave(folder.file("pair.wav"), 2, 44100, 64, [](int64_t, int c) { return c == 0 ? 0.5f : 0.25f; }));
    ASSERT_TRUE(writeWave(folder.file("one.wav"), 1, 44100, 64, [](int64_t, int) { return 0.5f; }));
    const float g = mixGain();
    struct Case
    {
        const char* file;
        int32_t type;
        std::vector<float> wanted;
    } cases[] = {
        {"pair.wav", ASpeakerArrangement::k51, {0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"pair.wav", ASpeakerArrangement::kMono, {0.75f * g}},
        {"pair.wav", ASpeakerArrangement::kStereo, {0.5f, 0.25f}},
        {"one.wav", ASpeakerArrangement::k51, {0.5f * g, 0.5f * g, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path(c.file)));
        auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
        ASSERT_NE(renderer.get(), nullptr) << c.file;
        const auto out = pull(*renderer, c.type, 64);
        // The loop below indexes the wanted values by output, so both sizes have to agree first.
        ASSERT_EQ(out.size(), c.wanted.size()) << c.file << " " << c.type;
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_EQ(out[k], std::vector<float>(64, c.wanted[k])) << c.file << " into " << c.type << ", output " << k;
    }
}

TEST_F(VSTRendererTest, APullForAnotherChannelCountThanTheOutputsGetsSilenceAndFails)
{
    auto file = makeFile("stereo.wav", 2, 100);
    auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
    ASSERT_NE(renderer.get(), nullptr);
    // One renderer serves both passes. The external mode is switched on in the second pass and not
    // taken back, so the plain mode has to come first.
    for (const bool external : {false, true}) {
        if (external)
            renderer->markExternallyPositioned();
        for (const int32_t outputs : {1, 2, 6}) {
            // Chooses an arrangement that contradicts the buffers each time: 1 buffer against
            // stereo, 2 against six speakers, 6 against stereo. Both too few and too many buffers
            // are covered.
            renderer->setArrangement(ASpeakerArrangement(outputs == 2 ? ASpeakerArrangement::k51 : ASpeakerArrangement::kStereo));
            std::vector<std::vector<float>> out(size_t(outputs), std::vector<float>(10, 7.0f));
            std::vector<float*> buffers;
            for (auto& channel : out)
                buffers.push_back(channel.data());
            // A failed pull still has to clear each buffer it was given, otherwise the caller
            // would send old content, here the 7s, to the outputs.
            EXPECT_FALSE(renderer->pullSamples(0, 10, int16_t(outputs), buffers.data())) << outputs;
            for (const auto& channel : out)
                EXPECT_EQ(channel, std::vector<float>(10, 0.0f)) << outputs << (external ? " externally positioned" : "");
        }
    }
    EXPECT_EQ(renderer->getPlayedFrames(), 0);
}

// A range that cannot be played onto the outputs ends at the first such pull, looping or not,
// and stays silent; an externally positioned renderer goes on answering the frames asked for.
TEST_F(VSTRendererTest, APullForAnotherChannelCountEndsTheRangeUnlessExternallyPositioned)
{
    auto file = makeFile("stereo.wav", 2, 100);
    struct Case
    {
        const char* what;
        bool loop;
        bool external;
    };
    // A fresh renderer is made for each case, since a range that has ended stays ended and would
    // spoil the next one.
    for (const Case& c : {Case{"once", false, false}, Case{"looping", true, false}, Case{"external", false, true}}) {
        auto renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
        ASSERT_NE(renderer.get(), nullptr);
        renderer->setLoop(c.loop);
        if (c.external)
            renderer->markExternallyPositioned();
        renderer->setArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
        std::vector<float> mono(10, 7.0f);
        float* one[] = {mono.data()};
        EXPECT_FALSE(renderer->pullSamples(0, 10, 1, one)) << c.what;
        EXPECT_EQ(mono, std::vector<float>(10, 0.0f)) << c.what;
        EXPECT_EQ(renderer->hasFinished(), !c.external) << c.what;
        // The count is right this time, and the helper also expects the pull to succeed. An ended
        // range answers with success and silence, while the external renderer delivers file frames
        // 0 to 9, which are not all zero.
        const auto out = pull(*renderer, ASpeakerArrangement::kStereo, 10);
        EXPECT_EQ(out[0] == std::vector<float>(10, 0.0f), !c.external) << c.what;
        EXPECT_EQ(renderer->getPlayedFrames(), 0) << c.what;
    }
}

TEST(VSTPreviewer, BothInterfaceIdentifiersGiveTheOneSharedPreviewer)
{
    FUnknown* first = ClassFactory::instance()->createInstance(IAudioPreviewer::iid().data());
    FUnknown* second = ClassFactory::instance()->createInstance(IAudioPreviewer2::iid().data());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two factory calls return pointers to different interfaces, whose addresses need not be
    // equal for one object. Both are therefore traced back to their CmObject before they are
    // compared.
    EXPECT_EQ(toCmObject(first), toCmObject(second));
    EXPECT_TRUE(toCmObject(first)->isTypeOf("VSTPreviewer", true));
    void* face = nullptr;
    ASSERT_EQ(first->queryInterface(IAudioPreviewer::iid().data(), &face), kResultOk);
    // Gives back the reference that queryInterface added. The two from createInstance are released
    // separately below.
    static_cast<FUnknown*>(face)->release();
    first->release();
    second->release();
}

TEST(VSTPreviewer, WithoutAPreviewThePositionIsMinusOneAndNothingPausesWhileStopKeepsTheLoop)
{
    auto previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
    EXPECT_EQ(previewer->getVolumeValue(), nullptr) << "no mixer, no preview channel";
    previewer->setVolume(0.5f);
    EXPECT_EQ(previewer->getPosition(), -1);
    EXPECT_EQ(previewer->getLength(), 0);
    EXPECT_EQ(previewer->getStartOffset(), 0);
    EXPECT_FALSE(previewer->setPaused(true));
    EXPECT_FALSE(previewer->startPreview(nullptr, 0, 0, true));
    // Loop and musical mode are both set before the stop so that their different fates show: the
    // loop is a setting that outlives a stop, musical mode belongs to the preview and goes with
    // it.
    previewer->setLoop(true);
    previewer->setMusicalMode(true);
    previewer->stopPreview();
    // The state is exactly the loop bit, with neither playing nor paused beside it.
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop);
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kMusical, 0) << "a stop clears musical mode";
}

// Joins the mixer over the null device with a previewer of its own. The base classes are
// constructed before the members, and the members are destroyed first, so the previewer's
// reference is given up while the NullDeviceMixer part still exists.
class VSTPreviewerOverNullDevice : public ::testing::Test, public testing::NullDeviceMixer
{
protected:
    VSTPreviewerOverNullDevice() : NullDeviceMixer(0) {}

    IPtr<AudioFile> makeFile(const std::string& name, int64_t frames)
    {
        // Written at the previewer's own rate so that no conversion takes place and the played
        // samples can be compared with the ramp itself.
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
    // Frames are interleaved, so frame i lies at 2 * i and 2 * i + 1. The fill of 9 is above
    // anything in this file, whose largest sample is 200000 / 65536, about 3.05.
    std::vector<float> played(size_t(kFrames) * 2, 9.0f);
    // The helper uses fatal assertions, which return only from the helper. The macro turns such a
    // failure into an end of this test.
    ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
    // After the fade of the block that follows the engine's resumption, every frame is the
    // file's.
    ASSERT_NO_FATAL_FAILURE(previewtest::expectRampPlayed(played));
    EXPECT_GT(previewer->getPosition(), 0);

    FMessage stop("Stop");
    // The Stop message takes the same way out as a call of stopPreview: the state is cleared, the
    // mixer's channel is free again and the position falls back to -1.
    EXPECT_EQ(previewer->notify(&stop), 1);
    EXPECT_EQ(previewer->getPlayState(), 0);
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(previewer->getPosition(), -1);
}

TEST_F(VSTPreviewerOverNullDevice, AScrubbedFileSoundsOnTheDeviceAtTheChannelClocksSpeedEitherWay)
{
    auto file = makeFile("scrubbed.wav", 400000);
    TScrubClockProvider* clock = mixer->getPreviewChannel()->getScrubClock();
    constexpr int64_t kFrames = 8192;
    // Scrubbing is scaled by the deck's scrub volume. It is divided out again below to get from a
    // sample back to a file frame.
    const double volume = deck->getScrubVolume();
    // The start loads the window around the position: backwards plays what lies before it.
    for (double speed : {1.0, -1.0}) {
        ASSERT_TRUE(previewer->startScrub(static_cast<CmObject*>(file.get()), 300000)) << speed;
        std::vector<float> played(size_t(kFrames) * 2, 9.0f);
        // At normal speed, requested long ago so that it holds at once.
        ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames, [&] {
            // The engine works with this clock in its own blocks, so the clock is only touched
            // while the engine lock is held.
            EngineLock lock;
            clock->start(300000.0 / previewer->getSampleRate(), true, speed, 1.0);
        }));
        // The last frames: the ramp from frame 300000 on, at the scrub volume, moving that way.
        for (int64_t i = kFrames - 1000; i < kFrames; ++i) {
            // Undoes the ramp, in which a frame's left sample is (frame + 1) / 65536: a sample of
            // 300011 / 65536 at volume 1 is file frame 300010. Multiplying the distance by the
            // speed makes both directions positive, so one pair of limits serves forwards and
            // backwards.
            const double frame = double(played[size_t(i) * 2]) / volume * 65536.0 - 1.0;
            ASSERT_GT((frame - 300000.0) * speed, 0.0) << speed << " at " << i;
            ASSERT_LT((frame - 300000.0) * speed, 2.0 * kFrames) << speed << " at " << i;
            ASSERT_EQ(played[size_t(i) * 2 + 1], -played[size_t(i) * 2]) << speed << " at " << i;
            // Frames apart, the speed nearing 1 (a frame of the ramp is 1/65536; floats round it).
            const double step = double(played[size_t(i) * 2] - played[size_t(i - 1) * 2]) / volume * 65536.0 * speed;
            ASSERT_GT(step, 0.5) << speed << " at " << i;
            ASSERT_LT(step, 1.1) << speed << " at " << i;
        }
        previewer->stopPreview();
        EXPECT_FALSE(mixer->isPreviewActive()) << speed;
    }
}

TEST_F(VSTPreviewerOverNullDevice, ScrubsStartedAndStoppedWhileTheEngineRunsLeaveTheClockAtRestWhereTheyBegin)
{
    auto file = makeFile("raced.wav", 400000);
    TScrubClockProvider* clock = mixer->getPreviewChannel()->getScrubClock();
    constexpr int64_t kFrames = 2048;
    std::vector<float> played(size_t(kFrames) * 2);
    // The same clock is used in each round, so speed or movement left over from one scrub would
    // show in the next.
    for (int32_t round = 0; round < 3; ++round) {
        ASSERT_TRUE(previewer->startScrub(static_cast<CmObject*>(file.get()), 300000)) << round;
        {
            EngineLock lock;
            clock->start(300000.0 / previewer->getSampleRate(), true, 1.0, 1.0);
        }
        // Waits until the clock has moved more than 1000 frames from its start at 300000. Without
        // this the stop could come before the engine had moved the clock at all, and the test
        // would prove nothing.
        ASSERT_TRUE(runUntil([&] { return previewer->getPosition() > 301000; })) << round;
        // The stop lands among the engine's blocks of the moving clock.
        previewer->stopPreview();
        {
            EngineLock lock;
            // All three are read under one lock, so they belong to the same moment between two
            // engine blocks.
            EXPECT_EQ(clock->getState(), 1) << round;
            EXPECT_EQ(clock->getRampState(), TScrubClockProvider::kRest) << round;
            EXPECT_EQ(clock->getSpeed(), 0.0) << round;
        }
        // The next scrub rests where it begins, silent, while the engine plays it.
        ASSERT_TRUE(previewer->startScrub(static_cast<CmObject*>(file.get()), 100000)) << round;
        // The buffer is shared by the rounds and holds zeros from the round before. Without the
        // refill, a capture that wrote nothing would pass as silence.
        std::fill(played.begin(), played.end(), 9.0f);
        ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
        EXPECT_EQ(previewer->getPosition(), 100000) << round;
        EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float x) { return x == 0.0f; })) << round;
        previewer->stopPreview();
    }
}

// A listener that lets the preview sound with the project.
class WithProject : public CmObject, public IAudioPreviewerUser
{
public:
    // Adds the one interface to those CmObject answers to. The reference is added before the
    // pointer is handed out, so the caller has to release it.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && iid && IAudioPreviewerUser::iid() == FUID(iid)) {
            addRef();
            *obj = static_cast<IAudioPreviewerUser*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    // Both bases are led to CmObject's single count, so a reference taken through the interface
    // keeps the whole object alive.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    bool canPlayWithProject() override { return true; }
};

TEST_F(VSTPreviewerOverNullDevice, APreviewIsExclusiveUnlessItsListenerMayPlayWithTheProject)
{
    auto file = makeFile("exclusive.wav", 20000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    // Without a listener nobody grants permission, and the preview counts as exclusive.
    EXPECT_NE(previewer->getFlags() & VSTPreviewer::kExclusive, 0);
    auto listener = IPtr<WithProject>::adopt(new WithProject);
    previewer->setListener(static_cast<CmObject*>(listener.get()));
    // The question is put to the listener at the start, so the preview is started again after the
    // listener was set. This start replaces the running preview yet keeps the listener, whereas an
    // explicit stop drops it.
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
    // Polls while the engine plays and remembers the highest position so far. Reading 1500 and
    // then 300 ends the wait, as only a wrap can bring the position down. Each position read must
    // also stay below the length of 2000.
    ASSERT_TRUE(runUntil([&] {
        const int64_t position = previewer->getPosition();
        EXPECT_LT(position, 2000);
        if (position < highest)
            return true;
        highest = position;
        return false;
    }));
    ASSERT_TRUE(previewer->setPaused(true));
    // Pausing replaces the playing bit and leaves the loop bit, so the state is compared as a
    // whole.
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop | IAudioPreviewer::kStatePaused);
    EXPECT_TRUE(previewer->setPaused(true)) << "already paused";
    ASSERT_TRUE(previewer->setPaused(false));
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStateLoop | IAudioPreviewer::kStatePlaying);
    previewer->stopPreview();
}

// The previewer's volume is the preview channel's fader, idle or playing: a gain set through the
// previewer shows on the fader, clamped to its travel (a gain that is no positive number puts
// it at the bottom), and what the preview plays is scaled by the gain the fader shows.
TEST_F(VSTPreviewerOverNullDevice, ThePreviewVolumeIsThePreviewChannelsFaderAndScalesThePlayedFrames)
{
    VSTPreviewAudioChannel* channel = mixer->getPreviewChannel();
    ASSERT_NE(channel, nullptr);
    // The previewer hands out the fader's own value object and not a copy, so a change through
    // either side is seen by the other.
    EXPECT_EQ(previewer->getVolumeValue(), static_cast<UValue*>(channel->getVolumeValue()));
    previewer->setVolume(0.25f);
    EXPECT_NEAR(channel->getVolumeValue()->getGain(), 0.25f, 1e-4f) << "set while idle";

    auto file = makeFile("quiet.wav", 800000);
    // The one preview runs through all four cases. With 800000 frames the file outlasts the four
    // captures of 8192 frames by far.
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    const struct
    {
        std::vector<float> set;
        float shown;
    } cases[] = {{{0.5f}, 0.5f}, {{8.0f}, 2.0f}, {{-1.0f}, 0.0f}, {{0.5f, std::nanf("")}, 0.0f}};
    // The cases build on each other's fader position. 8 is cut to the fader's top of 2, and -1
    // goes to the bottom. The last case sets 0.5 first, because the fader is already at the bottom
    // and a NaN that was merely ignored would look right.
    for (const auto& c : cases) {
        for (float gain : c.set)
            previewer->setVolume(gain);
        // The played frames are compared with the gain the fader reports, not with the one that
        // was set. The small rounding of the fader, up to 1e-4 here, then does not count as an
        // error in the audio.
        const float gain = channel->getVolumeValue()->getGain();
        EXPECT_NEAR(gain, c.shown, 1e-4f) << c.set.back();
        constexpr int64_t kFrames = 8192;
        std::vector<float> played(size_t(kFrames) * 2, 9.0f);
        ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
        if (c.shown > 0.0f) {
            ASSERT_NO_FATAL_FAILURE(previewtest::expectRampPlayed(played, gain)) << c.set.back();
        } else {
            // Only the last 2000 samples, which are 1000 stereo frames, have to be zero. Earlier
            // frames may still carry the change from the previous gain.
            EXPECT_TRUE(std::all_of(played.end() - 2000, played.end(), [](float x) { return x == 0.0f; }))
                << "a fader at its bottom is silent";
        }
    }
    previewer->stopPreview();
}

TEST_F(VSTPreviewerOverNullDevice, AStartRefusedForWantOfAChannelLeavesNoPreviewReportedAsPlaying)
{
    auto file = makeFile("refused.wav", 20000);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    // Taking all channels away leaves the preview without an output, so the next start cannot be
    // granted one. The earlier preview has been given up by then as well, and the previewer must
    // not go on reporting it.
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
    // The engine plays the 300 frames in its own time, and the previewer learns of the end only
    // when it is told to idle. The test sends that message on each poll, so the state falls to 0
    // at the first one after the end.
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
    // Started at frame 10 so that the start offset of 0 below can only come from the second
    // preview.
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(first.get()), 10, 0, true));
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(second.get()), 0, 0, true));
    EXPECT_EQ(previewer->getLength(), 50000);
    EXPECT_EQ(previewer->getStartOffset(), 0);
    EXPECT_TRUE(mixer->isPreviewActive());

    // Another client's player takes the channel: the previewer ends its own preview only.
    auto other = IPtr<VSTRenderer>::adopt(VSTRenderer::create(first.get(), 0, 0));
    // Goes to the mixer directly, past the previewer, which is not asked and finds out at its next
    // idle message.
    ASSERT_NE(mixer->startPreview(other.get(), true), nullptr);
    FMessage idle("Idle");
    previewer->notify(&idle);
    EXPECT_EQ(previewer->getPlayState(), 0);
    // The previewer compares the channel's player with its own before it ends anything. Stopping
    // the channel blindly would silence the other client's player here.
    EXPECT_TRUE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewPlayer(), other.get());
    // The previewer no longer holds the channel, so the test has to end the other player itself
    // before its renderer goes out of scope.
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
    // The order of the two passes counts: the listener is set only in the first one, and the stop
    // at the end of that pass makes the previewer forget it. The second pass is exclusive for that
    // reason alone.
    for (bool exclusive : {false, true}) {
        if (!exclusive)
            previewer->setListener(static_cast<CmObject*>(listener.get()));
        ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
        ASSERT_EQ((previewer->getFlags() & VSTPreviewer::kExclusive) != 0, exclusive);
        ASSERT_NO_FATAL_FAILURE(runFrom(0.0, 1.0));
        tickAt(1.5);
        ASSERT_TRUE(transport->isPlaying());
        // The transport's change reaches the previewer as a deferred update. Until these are
        // delivered, the exclusive preview would still report that it is playing.
        UpdateHandler::instance()->triggerDeferedUpdates();
        EXPECT_EQ(previewer->getPlayState() != 0, !exclusive) << exclusive;
        transport->stop();
        tickAt(2.0);
        UpdateHandler::instance()->triggerDeferedUpdates();
        ASSERT_FALSE(transport->isPlaying());
        previewer->stopPreview();
    }
}

TEST_F(VSTPreviewerWithTransport, AnExclusivePreviewStartedWhileTheProjectPlaysStopsTheProjectAndPlaysOn)
{
    ASSERT_TRUE(writeWave(folder.file("alone.wav"), 2, int(previewer->getSampleRate()), 400000, rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("alone.wav")));
    auto listener = IPtr<WithProject>::adopt(new WithProject);
    for (bool exclusive : {false, true}) {
        // The listener is set in both passes, to null for the exclusive one, so neither pass
        // depends on what the stop before it left.
        previewer->setListener(exclusive ? nullptr : static_cast<CmObject*>(listener.get()));
        ASSERT_NO_FATAL_FAILURE(runFrom(0.0, 1.0));
        tickAt(1.5);
        ASSERT_TRUE(transport->isPlaying());
        ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
        // The stop asked for by the exclusive start takes effect with the transport's next tick.
        // The deferred updates that follow must not end the preview, although the transport was
        // running when it began.
        tickAt(2.0);
        UpdateHandler::instance()->triggerDeferedUpdates();
        EXPECT_EQ(transport->isPlaying(), !exclusive) << "an exclusive preview sounds alone: " << exclusive;
        EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStatePlaying) << exclusive;
        EXPECT_TRUE(mixer->isPreviewActive()) << exclusive;
        previewer->stopPreview();
        transport->stop();
        tickAt(2.5);
        ASSERT_FALSE(transport->isPlaying());
    }
}

TEST_F(VSTPreviewerWithTransport, AScrubPlaysTheSourceFromThePositionOnThePreviewChannelUntilTheStop)
{
    ASSERT_TRUE(writeWave(folder.file("scrub.wav"), 2, int(previewer->getSampleRate()), 400000, rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("scrub.wav")));
    ASSERT_TRUE(previewer->startScrub(static_cast<CmObject*>(file.get()), 300000));
    // Compares the two flags together: a scrub counts as playing and is marked as a scrub beside
    // it.
    EXPECT_EQ(previewer->getFlags() & (VSTPreviewer::kPlaying | VSTPreviewer::kScrub),
              VSTPreviewer::kPlaying | VSTPreviewer::kScrub);
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kExclusive, 0);
    // A scrub has no end to reach, so its length is reported as -1, unlike the 0 of an idle
    // previewer.
    EXPECT_EQ(previewer->getLength(), -1);
    EXPECT_NEAR(double(previewer->getPosition()), 300000.0, 1.0) << "the clock rests where the scrub began";
    ASSERT_TRUE(mixer->isPreviewActive());
    VSTPreviewAudioChannel* channel = mixer->getPreviewChannel();
    EXPECT_TRUE(channel->isScrubbing());
    // During a scrub the track pulls from the channel itself, which reads the source at the place
    // its scrub clock gives.
    EXPECT_EQ(channel->getTrack()->getStream(), static_cast<IAudioPlaybackStream*>(channel));

    previewer->stopPreview();
    EXPECT_EQ(previewer->getPlayState(), 0);
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_FALSE(channel->isScrubbing());
    EXPECT_EQ(channel->getPreviewStream(), nullptr);
    EXPECT_EQ(channel->getScrubClock()->getState(), 1) << "the channel's clock is stopped";
}

TEST_F(VSTPreviewerWithTransport, AScrubStopsTheRunningProjectAndGoesOnWhenTheProjectStartsAgain)
{
    ASSERT_TRUE(writeWave(folder.file("scrub.wav"), 2, int(previewer->getSampleRate()), 100000, rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("scrub.wav")));
    ASSERT_NO_FATAL_FAILURE(runFrom(0.0, 1.0));
    tickAt(1.5);
    ASSERT_TRUE(transport->isPlaying());
    // The scrub is not exclusive, yet its start stops the running project once. The second half of
    // the test shows that this is not repeated: a project started later runs beside the scrub.
    ASSERT_TRUE(previewer->startScrub(static_cast<CmObject*>(file.get()), 1000));
    tickAt(2.0);
    EXPECT_FALSE(transport->isPlaying()) << "stopped for the scrub";
    ASSERT_NO_FATAL_FAILURE(runFrom(0.0, 3.0));
    tickAt(3.5);
    ASSERT_TRUE(transport->isPlaying());
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStatePlaying) << "the scrub goes on";
    EXPECT_TRUE(mixer->getPreviewChannel()->isScrubbing());
    transport->stop();
    tickAt(4.0);
    previewer->stopPreview();
}

TEST_F(VSTPreviewerWithTransport, AScrubWithoutSourceScrubsTheProjectTransportUntilTheStop)
{
    ASSERT_TRUE(previewer->startScrub(nullptr, 0));
    // Without a source there is nothing for the preview channel to play. The transport itself is
    // put into jog mode, and the previewer's position calls are passed on to it.
    EXPECT_EQ(transport->state, kTransportJog);
    EXPECT_EQ(previewer->getLength(), -1);
    EXPECT_FALSE(mixer->isPreviewActive());
    // Two seconds, counted in frames at the transport's rate. The new place is read after the next
    // tick.
    previewer->setPosition(int64_t(2.0 * transport->getSampleRate()));
    tickAt(1.0);
    EXPECT_NEAR(double(previewer->getPosition()), 2.0 * transport->getSampleRate(), 1.0)
        << "the transport's position, located by setPosition";
    previewer->stopPreview();
    EXPECT_EQ(transport->state, kTransportOwnClock);
    EXPECT_EQ(previewer->getFlags() & VSTPreviewer::kScrub, 0);
}

// The states a transport's follower is told.
class StateLog final : public ITransport
{
public:
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
    bool setState(int32_t newState) override
    {
        told.push_back(newState);
        // The base class still gets the state, so the follower behaves like a plain one apart from
        // the log.
        return ITransport::setState(newState);
    }

    std::vector<int32_t> told;
};

TEST_F(VSTPreviewerWithTransport, AProjectScrubEndsTheRunningPreviewAndAStopOrAStartWithSourceEndsTheScrubMode)
{
    ASSERT_TRUE(writeWave(folder.file("take.wav"), 2, int(previewer->getSampleRate()), 100000, rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("take.wav")));
    FUnknown* source = static_cast<CmObject*>(file.get());
    enum Start
    {
        kPreviewFile,
        kScrubFile,
        kScrubProject,
    };
    // Starts one of the three kinds on the same source. None of them stops what is running first,
    // so ending the predecessor is left to the previewer.
    const auto start = [&](Start what) {
        switch (what) {
        case kPreviewFile:
            return previewer->startPreview(source, 0, 0, true);
        case kScrubFile:
            return previewer->startScrub(source, 1000);
        default:
            return previewer->startScrub(nullptr, 0);
        }
    };
    struct Case
    {
        Start first;
        Start second;
        int32_t state;
        bool channel;
        bool exclusive;
        const char* what;
    } cases[] = {
        {kPreviewFile, kScrubProject, kTransportJog, false, false, "a project scrub ends a file preview"},
        {kScrubFile, kScrubProject, kTransportJog, false, false, "and a file scrub"},
        {kScrubProject, kScrubFile, kTransportOwnClock, true, false, "a file scrub ends the project scrub"},
        {kScrubProject, kPreviewFile, kTransportOwnClock, true, true, "and so does a file preview"},
    };
    // Each pair is started without a stop between. The transport's mode, the channel and the
    // exclusive flag must all belong to the second start, with nothing left of the first. For
    // example, a file scrub after a project scrub returns the transport to its own clock and takes
    // the channel.
    for (const Case& c : cases) {
        ASSERT_TRUE(start(c.first)) << c.what;
        ASSERT_TRUE(start(c.second)) << c.what;
        EXPECT_EQ(transport->state, c.state) << c.what;
        EXPECT_EQ(mixer->isPreviewActive(), c.channel) << c.what;
        EXPECT_EQ(previewer->getPlayState(), IAudioPreviewer::kStatePlaying) << c.what;
        EXPECT_EQ((previewer->getFlags() & VSTPreviewer::kExclusive) != 0, c.exclusive) << c.what;
        previewer->stopPreview();
        EXPECT_EQ(transport->state, kTransportOwnClock) << c.what;
        EXPECT_FALSE(mixer->isPreviewActive()) << c.what;
    }
    // A second project scrub keeps the mode: the transport is not given its own clock between.
    StateLog states;
    transport->addListener(&states);
    ASSERT_TRUE(start(kScrubProject));
    ASSERT_TRUE(start(kScrubProject));
    previewer->stopPreview();
    // The log lives on this function's stack, so it has to be unhooked from the transport before
    // the function returns.
    transport->removeListener(&states);
    // Each of the two starts sets jog mode, and the single stop gives the clock back. A previewer
    // that ended the first scrub before starting the second would put its own clock between the
    // two jogs.
    EXPECT_EQ(states.told, (std::vector<int32_t>{kTransportJog, kTransportJog, kTransportOwnClock}));
    // An export begun during a project scrub keeps its mode at the stop.
    ASSERT_TRUE(start(kScrubProject));
    // Changes the mode behind the previewer's back. The stop may return the transport to its own
    // clock only if it is still in jog mode, otherwise it would break into the running export.
    transport->setState(kTransportOffline);
    previewer->stopPreview();
    EXPECT_EQ(transport->state, kTransportOffline);
    // The stop has left the offline mode in place, so the test itself restores the normal one.
    transport->setState(kTransportOwnClock);
}

TEST_F(VSTPreviewerWithTransport, ARefusedScrubLeavesTheRunningPreviewUnlessTheChannelWasMissing)
{
    ASSERT_TRUE(writeWave(folder.file("running.wav"), 2, int(previewer->getSampleRate()), 100000, rampSample));
    ASSERT_TRUE(writeWave(folder.file("empty.wav"), 2, int(previewer->getSampleRate()), 0, rampSample));
    auto running = IPtr<AudioFile>::adopt(new AudioFile(folder.path("running.wav")));
    auto empty = IPtr<AudioFile>::adopt(new AudioFile(folder.path("empty.wav")));
    auto notAudio = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(running.get()), 0, 0, true));
    // The length of 100000 tells the original preview from a scrub, which would report -1.
    // Together with the active channel it shows that the refused call touched nothing.
    const auto stillRunning = [&] {
        return previewer->getPlayState() == IAudioPreviewer::kStatePlaying && previewer->getLength() == 100000 &&
               mixer->isPreviewActive() && !mixer->getPreviewChannel()->isScrubbing();
    };

    transport->setState(kTransportOffline);
    // While the transport is offline both kinds of scrub are refused, before the running preview
    // is ended. The mode is set back afterwards so that the later refusals have their own causes.
    EXPECT_FALSE(previewer->startScrub(static_cast<CmObject*>(running.get()), 0)) << "exporting";
    EXPECT_FALSE(previewer->startScrub(nullptr, 0)) << "exporting, without source";
    transport->setState(kTransportOwnClock);
    EXPECT_TRUE(stillRunning());
    EXPECT_FALSE(previewer->startScrub(static_cast<CmObject*>(notAudio.get()), 0)) << "no renderer";
    EXPECT_TRUE(stillRunning());
    EXPECT_FALSE(previewer->startScrub(static_cast<CmObject*>(empty.get()), 0)) << "no frames";
    EXPECT_TRUE(stillRunning());

    mixer->removeAllChannels();
    // Here the source is fine and the refusal comes later, when the mixer is asked for the
    // channel. The running preview has to give the channel up before that question, so unlike in
    // the earlier cases it cannot be kept.
    EXPECT_FALSE(previewer->startScrub(static_cast<CmObject*>(running.get()), 0)) << "no channel granted";
    EXPECT_EQ(previewer->getPlayState(), 0) << "the running preview was released first";
    EXPECT_EQ(previewer->getPosition(), -1);
    EXPECT_FALSE(mixer->isPreviewActive());
}

} // namespace
} // namespace vorn
