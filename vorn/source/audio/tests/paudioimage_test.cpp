// Tests of the waveform image and of what the clip adds for it: peaks computed from files written
// by libsndfile and from short reads, none where the worker cannot start, their reading per pixel
// column, the drawing, and the clip's file, tempo, signature and image; and the media attributes
// of an audio file, which follow the file to another path and through a writer.
#include "audio/paudioimage.h"

#include "audio/paudioclip.h"
#include "audio/streams/audiostream.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "base/iattributes.h"
#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessenger.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/os/win/udrawport.h"
#include "media/qvimedium.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using previewtest::TempFolder;
using previewtest::writeWave;

// Channel 0: +0.25 in block 0, -0.5 in block 1, then 0.75 and -0.125 alternating; channel 1 is
// channel 0 halved.
float blockSample(int64_t frame, int channel)
{
    const int64_t block = frame / PAudioImage::kSamplesPerPeak;
    float value = block == 0 ? 0.25f : block == 1 ? -0.5f : (frame % 2 ? 0.75f : -0.125f);
    return channel == 0 ? value : value * 0.5f;
}

TEST(PAudioImage, PeaksAreTheLargestPositiveAndNegativeMagnitudesOfEachBlock)
{
    TempFolder folder;
    const int64_t frames = PAudioImage::kSamplesPerPeak * 4 + 10;
    ASSERT_TRUE(writeWave(folder.file("blocks.wav"), 2, 44100, frames, blockSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("blocks.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getChannelCount(), 2);
    EXPECT_EQ(image->getFrameCount(), frames);
    EXPECT_EQ(image->countPeaks(), 5);
    EXPECT_EQ(image->getPeakBytes(), 16);

    // One column per block.
    std::vector<float> columns(6 * 4, -1.0f);
    ASSERT_TRUE(image->getPeaks(columns.data(), 0, 6, PAudioImage::kSamplesPerPeak));
    const std::vector<float> expected = {0.25f, 0.0f, 0.125f, 0.0f,    0.0f,   0.5f,   0.0f, 0.25f,
                                         0.75f, 0.125f, 0.375f, 0.0625f, 0.75f, 0.125f, 0.375f, 0.0625f,
                                         0.75f, 0.125f, 0.375f, 0.0625f, 0.0f,  0.0f,   0.0f, 0.0f};
    EXPECT_EQ(columns, expected);
    // Two blocks a column: the envelope of both.
    ASSERT_TRUE(image->getPeaks(columns.data(), 0, 1, 2.0 * PAudioImage::kSamplesPerPeak));
    EXPECT_EQ(std::vector<float>(columns.begin(), columns.begin() + 4), (std::vector<float>{0.25f, 0.5f, 0.125f, 0.25f}));
    EXPECT_FALSE(image->getPeaks(columns.data(), 0, 1, 0.5)) << "below one frame a pixel";
    EXPECT_FALSE(image->getPeaks(columns.data(), 0, -1, 256.0));
}

// Columns far beyond the audio, whose frames do not fit int64, and columns next to the end of
// int64 read nothing and get 0 and 0.
TEST(PAudioImage, ColumnsBeyondTheAudioAtAnyDistanceGetZeros)
{
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("loud.wav"), 1, 44100, 1000, [](int64_t frame, int) {
        return frame % 2 ? -0.75f : 0.5f;
    }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("loud.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);

    std::vector<float> columns(2 * 2, -1.0f);
    ASSERT_TRUE(image->getPeaks(columns.data(), 0, 2, 1e30));
    EXPECT_EQ(columns, (std::vector<float>{0.5f, 0.75f, 0.0f, 0.0f})) << "the first column holds all the audio";

    struct Case
    {
        int64_t first;
        double framesPerPixel;
    };
    for (const Case& c : {Case{INT64_MAX - 1, PAudioImage::kSamplesPerPeak}, Case{INT64_MAX - 1, 1.0},
                          Case{INT64_MAX / 2, 4.0}}) {
        std::fill(columns.begin(), columns.end(), -1.0f);
        ASSERT_TRUE(image->getPeaks(columns.data(), c.first, 2, c.framesPerPixel));
        EXPECT_EQ(columns, (std::vector<float>(4, 0.0f))) << c.first << " at " << c.framesPerPixel;
    }
}

// A column shows the blocks its frames lie in: one narrower than a block that block, one across
// a block's end both, and one whose frames begin behind the audio's end nothing, though the last
// block reaches on beyond it.
TEST(PAudioImage, ColumnsShowTheBlocksTheirFramesLieIn)
{
    TempFolder folder;
    constexpr int64_t kFrames = PAudioImage::kSamplesPerPeak + 44;
    ASSERT_TRUE(writeWave(folder.file("steps.wav"), 1, 44100, kFrames, [](int64_t frame, int) {
        return frame < PAudioImage::kSamplesPerPeak ? 0.25f : 0.75f;
    }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("steps.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);
    ASSERT_EQ(image->countPeaks(), 2);

    struct Case
    {
        int64_t column;
        double framesPerPixel;
        float positive;
    };
    const Case cases[] = {{0, 1.0, 0.25f},   {200, 1.0, 0.25f}, {255, 1.0, 0.25f}, {256, 1.0, 0.75f},
                          {299, 1.0, 0.75f}, {300, 1.0, 0.0f},  {383, 1.0, 0.0f},  {1, 100.0, 0.25f},
                          {2, 100.0, 0.75f}, {3, 100.0, 0.0f},  {0, 300.0, 0.75f}, {1, 300.0, 0.0f}};
    for (const Case& c : cases) {
        std::vector<float> column = {-1.0f, -1.0f};
        ASSERT_TRUE(image->getPeaks(column.data(), c.column, 1, c.framesPerPixel));
        EXPECT_EQ(column, (std::vector<float>{c.positive, 0.0f}))
            << "column " << c.column << " at " << c.framesPerPixel;
    }
}

// Float frames in memory (three channels unless told) that reads at most 100 frames at a time,
// so that reads end inside blocks, and notes the most frames a read asked for.
class ShortReadSource : public AudioStream
{
public:
    static constexpr int32_t kChannels = 3;
    explicit ShortReadSource(std::vector<float> samples, int32_t channels = kChannels)
        : samples_(std::move(samples)), channels_(channels)
    {
    }

    int32_t getFrameSize() override { return 4 * channels_; }
    int32_t getChannelCount() override { return channels_; }
    int64_t getFrameCount() override { return int64_t(samples_.size()) / channels_; }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }
    bool isAvailable() override { return true; }
    AudioAccessStream* openAccess(int32_t mode) override { return new Cursor(*this); }

    int32_t largestRead = 0;
    // The frame from which reads fail, as at a read error of a file; -1 for none.
    int64_t failFrom = -1;

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(ShortReadSource& source) : source_(source) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            source_.largestRead = std::max(source_.largestRead, frames);
            if (source_.failFrom >= 0 && position_ >= source_.failFrom)
                return kStreamFailure;
            const auto n = int32_t(std::clamp<int64_t>(source_.getFrameCount() - position_, 0, std::min(frames, 100)));
            std::copy_n(source_.samples_.data() + position_ * source_.channels_, n * source_.channels_,
                        static_cast<float*>(buffer));
            position_ += n;
            return n;
        }
        int32_t write(int32_t, const void*) override { return kStreamNotSupported; }
        int64_t setPosition(int64_t frame) override
        {
            position_ = std::clamp<int64_t>(frame, 0, source_.getFrameCount());
            return position_;
        }
        int64_t getPosition() override { return position_; }

    private:
        ShortReadSource& source_;
        int64_t position_ = 0;
    };

    std::vector<float> samples_;
    const int32_t channels_;
};

TEST(PAudioImage, PeaksOfShortReadsAreThoseOfEachBlockWhateverTheReadsLength)
{
    constexpr int32_t channels = ShortReadSource::kChannels;
    const int64_t frames = PAudioImage::kSamplesPerPeak * 7 + 33;
    std::vector<float> samples(size_t(frames) * channels);
    uint32_t state = 7;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state >> 16) - 32768) / 32768.0f;
    }
    // Each block's largest sample at or above 0 and largest magnitude below 0, per channel.
    const int64_t blocks = (frames + PAudioImage::kSamplesPerPeak - 1) / PAudioImage::kSamplesPerPeak;
    std::vector<float> expected(size_t(blocks) * channels * 2, 0.0f);
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            const float sample = samples[size_t(f) * channels + size_t(c)];
            float* pair = expected.data() + (f / PAudioImage::kSamplesPerPeak * channels + c) * 2;
            if (sample >= 0.0f)
                pair[0] = std::max(pair[0], sample);
            else
                pair[1] = std::max(pair[1], -sample);
        }

    auto source = IPtr<ShortReadSource>::adopt(new ShortReadSource(samples));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(source.get()));
    ASSERT_NE(image.get(), nullptr);
    ASSERT_EQ(image->countPeaks(), blocks);
    std::vector<float> columns(expected.size(), -1.0f);
    ASSERT_TRUE(image->getPeaks(columns.data(), 0, int32_t(blocks), PAudioImage::kSamplesPerPeak));
    EXPECT_EQ(columns, expected);
}

// A header may name thousands of channels: the image reads them in blocks of a bounded size
// (here at most a megabyte of float samples), not in blocks of as many frames as for two.
TEST(PAudioImage, ManyChannelsAreReadInBlocksOfABoundedSize)
{
    constexpr int32_t kWide = 4000;
    constexpr int64_t kFrames = PAudioImage::kSamplesPerPeak + 30;
    std::vector<float> samples(size_t(kFrames) * kWide);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % kWide) / kWide * (i / kWide < size_t(PAudioImage::kSamplesPerPeak) ? 0.5f : -1.0f);
    auto source = IPtr<ShortReadSource>::adopt(new ShortReadSource(samples, kWide));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(source.get()));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_GT(source->largestRead, 0);
    EXPECT_LE(int64_t(source->largestRead) * kWide * 4, int64_t(1) << 20);
    ASSERT_EQ(image->countPeaks(), 2);
    std::vector<float> columns(size_t(2) * kWide * 2, -1.0f);
    ASSERT_TRUE(image->getPeaks(columns.data(), 0, 2, PAudioImage::kSamplesPerPeak));
    for (int32_t c : {0, 1, kWide / 2, kWide - 1}) {
        const float level = float(c) / kWide;
        EXPECT_EQ(columns[size_t(c) * 2], level * 0.5f) << c;
        EXPECT_EQ(columns[size_t(c) * 2 + 1], 0.0f) << c;
        EXPECT_EQ(columns[(size_t(kWide) + size_t(c)) * 2], 0.0f) << c;
        EXPECT_EQ(columns[(size_t(kWide) + size_t(c)) * 2 + 1], level) << c;
    }
}

// A read error amid the frames is no end of them: no image of the frames before it is made.
TEST(PAudioImage, NoImageIsMadeOfAStreamWhoseReadsFail)
{
    const int64_t frames = PAudioImage::kSamplesPerPeak * 4;
    auto source = IPtr<ShortReadSource>::adopt(
        new ShortReadSource(std::vector<float>(size_t(frames) * ShortReadSource::kChannels, 0.5f)));
    source->failFrom = PAudioImage::kSamplesPerPeak + 10;
    EXPECT_EQ(PAudioImage::create(source.get()), nullptr);
}

TEST(PAudioImage, NoImageIsMadeOfWhatCannotBeRead)
{
    TempFolder folder;
    EXPECT_EQ(PAudioImage::create(nullptr), nullptr);
    auto missing = IPtr<AudioFile>::adopt(new AudioFile(folder.path("missing.wav")));
    EXPECT_EQ(PAudioImage::create(missing.get()), nullptr);
}

// The system refuses the worker thread: no image, and the stream is not kept; with room again
// the image is made.
TEST(PAudioImage, NoBackgroundImageIsMadeWhereItsWorkerCannotStart)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        TempFolder folder;
        ASSERT_TRUE(writeWave(folder.file("peaks.wav"), 1, 32000, 3000, blockSample));
        auto audio = IPtr<AudioFile>::adopt(new AudioFile(folder.path("peaks.wav")));
        ASSERT_TRUE(audio->isAvailable());
        const uint32_t references = audio->addRef() - 1;
        audio->release();
        PAudioImage* image = nullptr;
        {
            // No room for a thread's stack.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            EXPECT_NO_THROW(image = PAudioImage::createInBackground(audio.get()));
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(audio->addRef() - 1, references) << "the stream is not kept";
        audio->release();
        image = PAudioImage::createInBackground(audio.get());
        ASSERT_NE(image, nullptr);
        image->release();
    });
}

class PAudioImageDrawing : public controltest::ControlTest
{
};

// Draws the image over white into its rect, by default all of it across the view's width.
class ImageView : public UView
{
public:
    explicit ImageView(PAudioImage* image) : UView(URect(0, 0, 100, 40), ConstString("")), image_(image)
    {
        framesPerPixel = double(image->getFrameCount()) / getWidth();
    }
    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        style.waveColor = UColor(uint32_t(0x0000FF));
        image_->draw(port, rect, startFrame, framesPerPixel, style);
        return true;
    }

    URect rect = URect(0, 0, 100, 40);
    int64_t startFrame = 0;
    double framesPerPixel = 1.0;
    PWaveDrawStyle style;

private:
    PAudioImage* image_;
};

TEST_F(PAudioImageDrawing, EachChannelsLaneShowsItsPeaksAroundItsMiddle)
{
    TempFolder folder;
    // Channel 0 full scale in its second half, channel 1 silent.
    ASSERT_TRUE(writeWave(folder.file("lanes.wav"), 2, 44100, 25600,
                          [](int64_t f, int c) { return c == 0 && f >= 12800 ? (f % 2 ? 1.0f : -1.0f) : 0.0f; }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("lanes.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);
    auto* view = new ImageView(image.get());
    show(view);
    EXPECT_EQ(pixelAt(view, 75, 5), 0x0000FFu) << "the loud half, upper lane";
    EXPECT_EQ(pixelAt(view, 75, 15), 0x0000FFu);
    EXPECT_EQ(pixelAt(view, 25, 5), 0xFFFFFFu) << "the silent half";
    EXPECT_EQ(pixelAt(view, 75, 30), 0xFFFFFFu) << "the silent channel's lane";
}

// A start at the audio's end draws nothing, though the last peak, a quarter full, reaches on
// beyond it; so do start frames near the end of the 64-bit range. A scale of any size stays
// within the rect, one that is no number draws nothing.
TEST_F(PAudioImageDrawing, FarStartFramesAndScalesStayWithinTheAudioAndTheRect)
{
    TempFolder folder;
    constexpr int64_t kFrames = 100 * PAudioImage::kSamplesPerPeak + PAudioImage::kSamplesPerPeak / 4;
    ASSERT_TRUE(writeWave(folder.file("loud.wav"), 1, 44100, kFrames, [](int64_t f, int) { return f % 2 ? 1.0f : -1.0f; }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("loud.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);
    struct Case
    {
        int64_t startFrame;
        double framesPerPixel;
        float scale;
        bool drawn;
    };
    const Case cases[] = {{kFrames - 60, 1.0, 1.0f, true},
                          {kFrames, 1.0, 1.0f, false},
                          {INT64_MAX, 3.0, 1.0f, false},
                          {0, 256.0, 1e30f, true},
                          {0, 256.0, -1e30f, false},
                          {0, 256.0, std::numeric_limits<float>::infinity(), false},
                          {0, 256.0, std::numeric_limits<float>::quiet_NaN(), false}};
    auto* view = new ImageView(image.get());
    view->rect = URect(0, 10, 100, 30);
    show(view);
    for (const Case& c : cases) {
        view->startFrame = c.startFrame;
        view->framesPerPixel = c.framesPerPixel;
        view->style.scale = c.scale;
        view->invalidate();
        EXPECT_EQ(pixelAt(view, 50, 20), c.drawn ? 0x0000FFu : 0xFFFFFFu) << c.startFrame << " x " << c.scale;
        EXPECT_EQ(pixelAt(view, 50, 5), 0xFFFFFFu) << "above the rect: " << c.startFrame << " x " << c.scale;
        EXPECT_EQ(pixelAt(view, 50, 35), 0xFFFFFFu) << "below the rect: " << c.startFrame << " x " << c.scale;
    }
}

// A rect far wider than the view (a clip zoomed in) draws the columns the view shows, as the
// same columns in a rect of the view's width do; the columns were made for the whole rect.
TEST_F(PAudioImageDrawing, ARectFarWiderThanTheViewDrawsTheColumnsShown)
{
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("half.wav"), 2, 44100, 25600,
                          [](int64_t f, int c) { return f >= 12800 ? (f % 2 ? 1.0f : -0.5f) / float(c + 1) : 0.0f; }));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("half.wav")));
    auto image = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(image.get(), nullptr);
    auto* view = new ImageView(image.get());
    view->framesPerPixel = PAudioImage::kSamplesPerPeak;
    show(view);
    const auto pixels = [&] {
        view->invalidate();
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 100; ++x)
                all.push_back(pixelAt(view, x, y));
        return all;
    };
    const std::vector<uint32_t> expected = pixels();
    ASSERT_EQ(std::count(expected.begin(), expected.end(), 0x0000FFu) > 0, true);
    struct Case
    {
        URect rect;
        int64_t startFrame;
    };
    const Case cases[] = {{URect(0, 0, INT32_MAX, 40), 0},
                          {URect(-2000000000, 0, 2000000000, 40), -2000000000LL * PAudioImage::kSamplesPerPeak},
                          {URect(INT32_MIN, 0, INT32_MAX, 40), int64_t(INT32_MIN) * PAudioImage::kSamplesPerPeak}};
    for (const Case& c : cases) {
        view->rect = c.rect;
        view->startFrame = c.startFrame;
        EXPECT_EQ(pixels(), expected) << c.rect.left << " to " << c.rect.right;
    }
}

// A dependent of one object, noting the messages the object announces, for as long as the
// watcher lives: it keeps the object and removes itself when it goes, also when a failed
// assertion ends the test early.
class Watcher : public CmObject
{
public:
    explicit Watcher(CmObject* observed) : observed_(observed)
    {
        FObject::addDependent(observed_.get(), static_cast<CmObject*>(this));
    }
    ~Watcher() override { FObject::removeDependent(observed_.get(), static_cast<CmObject*>(this)); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void onChanged(CmObject*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;

private:
    IPtr<CmObject> observed_;
};

// The messages the file announced since the last call, its deferred ones delivered now.
std::vector<int32_t> announced(AudioFile& file, Watcher& watcher)
{
    UpdateHandler::instance()->triggerDeferedUpdates(static_cast<CmObject*>(&file));
    std::vector<int32_t> messages;
    messages.swap(watcher.messages);
    return messages;
}

TEST(PAudioClip, AClipOfAFileHasItsRateLengthAndImageAndAMusicalDefinitionOfItsOwn)
{
    // The image announces its readiness through the process-wide change hub.
    test::ScopedChangeHub hub;
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("clip.wav"), 1, 32000, 3000, blockSample));
    auto clip = IPtr<PAudioClip>::adopt(new PAudioClip(folder.path("clip.wav")));
    ASSERT_NE(clip->getAudioFile(), nullptr);
    EXPECT_EQ(clip->getFrameCount(), 3000);
    EXPECT_DOUBLE_EQ(clip->getSampleRate(), 32000.0);
    EXPECT_DOUBLE_EQ(clip->getTempo(), 0.0);
    int32_t numerator = 3;
    int32_t denominator = 2;
    EXPECT_FALSE(clip->getSignature(numerator, denominator));
    EXPECT_EQ(numerator, 3) << "the caller's defaults stay";
    clip->setTempo(96.5);
    clip->setSignature(7, 8);
    EXPECT_DOUBLE_EQ(clip->getTempo(), 96.5);
    ASSERT_TRUE(clip->getSignature(numerator, denominator));
    EXPECT_EQ(numerator, 7);
    EXPECT_EQ(denominator, 8);
    clip->setTempo(-1.0);
    clip->setSignature(0, 4);
    EXPECT_DOUBLE_EQ(clip->getTempo(), 0.0);
    EXPECT_FALSE(clip->getSignature(numerator, denominator));

    PAudioImage* image = clip->getImage();
    ASSERT_NE(image, nullptr);
    // Its peaks come from a worker; their readiness is announced in the GUI thread.
    Watcher watcher(image);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (watcher.messages.empty() && std::chrono::steady_clock::now() < deadline) {
        FMessenger::instance()->deliverPostedMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(watcher.messages, std::vector<int32_t>{kMsgChanged});
    ASSERT_TRUE(image->isReady());
    EXPECT_EQ(image->countPeaks(), (3000 + PAudioImage::kSamplesPerPeak - 1) / PAudioImage::kSamplesPerPeak);
    EXPECT_EQ(clip->getImage(), image) << "made once";
    auto copy = IPtr<CmObject>::adopt(clip->clone());
    EXPECT_EQ(static_cast<PAudioClip*>(copy.get())->getImage(), image) << "shared by the copy";
    clip = nullptr;
    EXPECT_EQ(static_cast<PAudioClip*>(copy.get())->getFrameCount(), 3000);

    auto none = IPtr<PAudioClip>::adopt(new PAudioClip(folder.path("none.wav")));
    EXPECT_EQ(none->getAudioFile(), nullptr);
    EXPECT_EQ(none->getFrameCount(), 0);
    EXPECT_EQ(none->getImage(), nullptr);
}

TEST(AudioFileMedium, AnAudioFileAnswersAsAMediumWithItsTypePathAndLength)
{
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("medium.wav"), 2, 44100, 1234, blockSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("medium.wav")));
    void* face = nullptr;
    ASSERT_EQ(file->queryInterface(QvMedia::IMedium::iid().data(), &face), kResultOk);
    auto* medium = static_cast<QvMedia::IMedium*>(face);
    EXPECT_TRUE(medium->isAvailable());
    CmObject* attributes = toCmObject(medium->getAttributes());
    ASSERT_EQ(attributes, file->getMediaAttributes());
    FAttributes& list = *file->getMediaAttributes();
    EXPECT_STREQ(list.getString8("MediaType"), "Audio");
    EXPECT_EQ(list.getIntValue("MediaFrameCount"), 1234);
    IPtr<CmObject> path = IPtr<CmObject>::adopt(list.getObject("FilePath", "FNPath"));
    ASSERT_NE(path.get(), nullptr);
    EXPECT_TRUE(path->isEqual(&file->getPath()));
    medium->release();

    auto missing = IPtr<AudioFile>::adopt(new AudioFile(folder.path("missing.wav")));
    EXPECT_FALSE(missing->getMediaAttributes()->hasAttribute("MediaFrameCount"));
}

// The path the set names, or an empty one.
FNPath pathIn(FAttributes& attributes)
{
    IPtr<CmObject> path = IPtr<CmObject>::adopt(attributes.getObject("FilePath", "FNPath"));
    return path ? *static_cast<FNPath*>(path.get()) : FNPath(kFile);
}

// Writes the frames of stereo float samples through the file's writer; false when a step failed.
bool rewrite(AudioFile& file, int32_t frames, float value)
{
    AudioAccessStream* writer = file.openWriteAccess(AudioStream::kWriteMode);
    if (!writer)
        return false;
    const std::vector<float> samples(size_t(frames) * 2, value);
    const bool written = writer->write(frames, samples.data()) == frames && writer->close();
    writer->dispose();
    return written;
}

TEST(AudioFileMedium, TheSetFollowsTheFileToAnotherPath)
{
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("a.wav"), 2, 44100, 100, blockSample));
    ASSERT_TRUE(writeWave(folder.file("b.wav"), 2, 44100, 50, blockSample));
    // A broadcast-wave file tells its type; the plain Wave files do not.
    auto plain = IPtr<AudioFile>::adopt(new AudioFile(folder.path("b.wav")));
    auto broadcast = IPtr<AudioFile>::adopt(AudioFile::createForWriting(
        folder.path("bwf.wav"), *plain, *AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave)));
    ASSERT_NE(broadcast.get(), nullptr);
    ASSERT_TRUE(rewrite(*broadcast, 70, 0.5f));

    test::ScopedChangeHub hub;
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("a.wav")));
    FAttributes* attributes = file->getMediaAttributes();
    ASSERT_EQ(attributes->getIntValue("MediaFrameCount"), 100);
    auto waveform = IPtr<PAudioImage>::adopt(PAudioImage::create(file.get()));
    ASSERT_NE(waveform.get(), nullptr);
    Watcher watcher(file.get());
    struct Case
    {
        const char* name;
        bool valid;
        int64_t frames;
        const char* type;
    };
    const Case cases[] = {
        {"b.wav", true, 50, nullptr},
        {"bwf.wav", true, 70, "Broadcast Wave File"},
        {"missing.wav", false, 0, nullptr},
        {"a.wav", true, 100, nullptr},
    };
    for (const Case& c : cases) {
        waveform->addRef();
        attributes->setObject("AudioImage", waveform.get(), true);
        file->setPath(folder.path(c.name));
        EXPECT_EQ(announced(*file, watcher), std::vector<int32_t>{kMsgChanged}) << c.name;
        ASSERT_EQ(file->getMediaAttributes(), attributes) << c.name << ": the same set";
        EXPECT_TRUE(pathIn(*attributes).isEqual(&file->getPath())) << c.name;
        const FNPath expected = folder.path(c.name);
        EXPECT_TRUE(pathIn(*attributes).isEqual(&expected)) << c.name;
        EXPECT_EQ(attributes->hasAttribute("MediaFrameCount"), c.valid) << c.name;
        EXPECT_EQ(attributes->getIntValue("MediaFrameCount"), c.frames) << c.name;
        String type;
        EXPECT_EQ(attributes->getString("FileType", type), c.type != nullptr) << c.name;
        if (c.type) {
            EXPECT_STREQ(type.text8(), c.type) << c.name;
        }
        EXPECT_FALSE(attributes->hasAttribute("AudioImage")) << c.name << ": the old waveform is gone";
        EXPECT_STREQ(attributes->getString8("MediaType"), "Audio") << c.name;
    }
}

TEST(AudioFileMedium, AWriterThatClosesCountsItsFramesAndDropsTheOldWaveform)
{
    TempFolder folder;
    test::ScopedChangeHub hub;
    ASSERT_TRUE(writeWave(folder.file("old.wav"), 2, 44100, 100, blockSample));
    auto old = IPtr<AudioFile>::adopt(new AudioFile(folder.path("old.wav")));

    // A new file counts 0 frames until its writer closes after 10.
    auto fresh = IPtr<AudioFile>::adopt(AudioFile::createForWriting(folder.path("new.wav"), *old));
    ASSERT_NE(fresh.get(), nullptr);
    FAttributes* attributes = fresh->getMediaAttributes();
    ASSERT_EQ(attributes->getIntValue("MediaFrameCount"), 0);
    ASSERT_TRUE(rewrite(*fresh, 10, 0.5f));
    EXPECT_EQ(fresh->getMediaAttributes(), attributes);
    EXPECT_EQ(attributes->getIntValue("MediaFrameCount"), 10);

    // A file written over loses the waveform of what it held and announces it; a writer that
    // fails keeps both and announces nothing.
    Watcher watcher(old.get());
    FAttributes* kept = old->getMediaAttributes();
    kept->setObject("AudioImage", PAudioImage::create(old.get()), true);
    AudioAccessStream* unclosed = old->openWriteAccess(AudioStream::kWriteMode);
    ASSERT_NE(unclosed, nullptr);
    const std::vector<float> samples(60, 0.25f);
    ASSERT_EQ(unclosed->write(30, samples.data()), 30);
    unclosed->dispose();
    EXPECT_EQ(kept->getIntValue("MediaFrameCount"), 100);
    EXPECT_TRUE(kept->hasAttribute("AudioImage"));
    EXPECT_TRUE(announced(*old, watcher).empty());

    ASSERT_TRUE(rewrite(*old, 30, 0.25f));
    EXPECT_EQ(announced(*old, watcher), std::vector<int32_t>{kMsgChanged});
    EXPECT_EQ(old->getMediaAttributes(), kept);
    EXPECT_EQ(kept->getIntValue("MediaFrameCount"), 30);
    EXPECT_FALSE(kept->hasAttribute("AudioImage"));
    const FNPath path = folder.path("old.wav");
    EXPECT_TRUE(pathIn(*kept).isEqual(&path));
}

} // namespace
} // namespace vorn
