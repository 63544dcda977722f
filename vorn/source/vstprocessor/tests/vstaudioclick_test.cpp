// Tests of VstAudioClick: where a queued click lands in the blocks, which queue sounds with the
// clock stopped, the transport's stop, busses that each read the queues, the pitch ranges,
// loaded sounds, and loading them from
// files written by libsndfile (formats, length, resampling, refusals, swapping while a bus
// renders).
#include "vstprocessor/vstaudioclick.h"

#include "vstprocessor/vstprocesstimer.h"

#include "vstprocessor/tests/clicksoundtesting.h"

#include "audiofile/tests/failingaudiofile.h"

#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kDuration = 4410;

// Gives the click sounds as a load would.
class SoundClick : public VstAudioClick
{
public:
    void setSound(bool accent, int64_t length, float value)
    {
        auto sound = std::make_unique<Sound>();
        sound->samples.reset(new float[static_cast<size_t>(length)]);
        for (int64_t i = 0; i < length; ++i)
            sound->samples[static_cast<size_t>(i)] = value;
        sound->length = length;
        installSound(accent, std::move(sound));
    }
    using VstAudioClick::loadSample;
    using Entry = VstAudioClick::Entry;
    static constexpr int64_t kRewriting = VstAudioClick::kRewriting;
    float normalAmplitude() const { return getNormalLevel() * 0.499999f; }
    Queue& plays() { return playQueue_; }
    Queue& frees() { return freeQueue_; }
    // True while either queue holds an entry past the reader that no stop discarded.
    bool pendingFor(const Reader& reader) const
    {
        return playQueue_.firstKept(reader.play) < playQueue_.write.load() ||
               freeQueue_.firstKept(reader.free) < freeQueue_.write.load();
    }
};

class VstAudioClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldRate_ = VstProcessTimer::getInstance()->getSampleRate();
        VstProcessTimer::getInstance()->setSampleRate(kRate);
        click_ = IPtr<SoundClick>::adopt(new SoundClick());
    }
    void TearDown() override { VstProcessTimer::getInstance()->setSampleRate(oldRate_); }

    // Renders one block with the reader into fresh zeroed buffers; answers the left channel.
    std::vector<float> block(bool running, int64_t start, int32_t frames, float gainLeft = 1.0f,
                             std::vector<float>* right = nullptr)
    {
        return blockOf(reader_, running, start, frames, gainLeft, right);
    }
    std::vector<float> blockOf(VstAudioClick::Reader& reader, bool running, int64_t start, int32_t frames,
                               float gainLeft = 1.0f, std::vector<float>* right = nullptr)
    {
        std::vector<float> left(static_cast<size_t>(frames), 0.0f);
        std::vector<float> other(static_cast<size_t>(frames), 0.0f);
        click_->render(reader, running, frames, start, gainLeft, 0.5f, left.data(), other.data());
        if (right)
            *right = other;
        return left;
    }

    double oldRate_ = 0.0;
    IPtr<SoundClick> click_;
    VstAudioClick::Reader reader_;
};

TEST_F(VstAudioClickTest, ClickStartsInsideTheBlockAndIsConsumedWhenOver)
{
    constexpr int64_t p = 100000;
    click_->queuePlayClick(false, p);
    std::vector<float> right;
    std::vector<float> first = block(true, p - 100, 512, 1.0f, &right);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], 0.0f) << i;
    // Click sample 0: envelope 1, phase 0 in the low half of the period.
    EXPECT_FLOAT_EQ(first[100], -click_->normalAmplitude());
    EXPECT_FLOAT_EQ(right[100], -click_->normalAmplitude() * 0.5f);
    int32_t nonZero = 0;
    for (size_t i = 100; i < first.size(); ++i)
        nonZero += first[i] != 0.0f ? 1 : 0;
    EXPECT_EQ(nonZero, 412);

    // The block holding the click's end: the click stops 4410 samples after p.
    int64_t lastStart = p + kDuration - 10;
    std::vector<float> last = block(true, lastStart, 512);
    EXPECT_NE(last[8], 0.0f);
    EXPECT_EQ(last[10], 0.0f);
    EXPECT_FALSE(click_->pendingFor(reader_));
}

// Clicks closer than a click's length (16ths above 150 bpm): each sounds from its first sample
// on, cutting the one before it, at every block size.
TEST_F(VstAudioClickTest, AClickBeforeTheLastOneEndedStartsWhole)
{
    constexpr int64_t kFirst = 1000;
    constexpr int64_t kSecond = kFirst + 2000;
    constexpr int32_t kSpan = 10000;
    // Each click alone, rendered in one block.
    const auto alone = [](bool accent, int64_t at) {
        auto click = IPtr<SoundClick>::adopt(new SoundClick());
        click->queuePlayClick(accent, at);
        VstAudioClick::Reader reader;
        std::vector<float> left(kSpan, 0.0f);
        std::vector<float> right(kSpan, 0.0f);
        click->render(reader, true, kSpan, 0, 1.0f, 1.0f, left.data(), right.data());
        return left;
    };
    const std::vector<float> first = alone(true, kFirst);
    const std::vector<float> second = alone(false, kSecond);
    for (const int32_t frames : {1, 2, 3, 7, 127, 4097}) {
        click_ = IPtr<SoundClick>::adopt(new SoundClick());
        reader_ = {};
        click_->queuePlayClick(true, kFirst);
        click_->queuePlayClick(false, kSecond);
        int32_t wrong = 0;
        for (int64_t start = 0; start < kSpan; start += frames) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, kSpan - start));
            const std::vector<float> out = block(true, start, n);
            for (int32_t i = 0; i < n; ++i) {
                const auto t = static_cast<size_t>(start + i);
                const float expected = t < static_cast<size_t>(kSecond) ? first[t] : second[t];
                if (out[static_cast<size_t>(i)] != expected && ++wrong <= 2)
                    ADD_FAILURE() << "blocks of " << frames << ", sample " << t << ": " << out[static_cast<size_t>(i)]
                                  << " where " << expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "blocks of " << frames;
        EXPECT_FALSE(click_->pendingFor(reader_)) << "blocks of " << frames;
    }
}

TEST_F(VstAudioClickTest, WithTheClockStoppedOnlyTheFreeQueueSounds)
{
    click_->queuePlayClick(true, 1000);
    click_->queueFreeClick(false, 1200);
    std::vector<float> stopped = block(false, 1000, 512);
    EXPECT_EQ(stopped[0], 0.0f);
    EXPECT_EQ(stopped[199], 0.0f);
    EXPECT_NE(stopped[200], 0.0f);
    EXPECT_TRUE(click_->pendingFor(reader_));

    click_->stop();
    EXPECT_FALSE(click_->pendingFor(reader_));
    std::vector<float> after = block(true, 1000, 512);
    for (float sample : after)
        ASSERT_EQ(sample, 0.0f);
}

// The transport's stop comes on its own thread while the metronome queues clicks: whatever
// the two threads' order, no click queued before the stop sounds afterwards. The first clicks
// are queued before the threads start; they lie at 0, the later ones after every block the bus
// renders at 0. VORN_CLICK_STOP_ROUNDS sets the rounds (default 500).
TEST_F(VstAudioClickTest, AStopWhileTheMetronomeQueuesNeverBringsBackAClickQueuedBeforeIt)
{
    const char* text = std::getenv("VORN_CLICK_STOP_ROUNDS");
    const int32_t rounds = text ? std::atoi(text) : 500;
    constexpr int32_t kBefore = 4;
    constexpr int32_t kDuring = 50;
    constexpr int64_t kSpacing = kDuration + 1;
    int32_t reappeared = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        for (int32_t k = 0; k < kBefore; ++k)
            click_->queueFreeClick(false, k * kSpacing);
        std::atomic<int32_t> ready{0};
        const auto together = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
        };
        std::thread metronome([&] {
            together();
            for (int32_t k = kBefore; k < kBefore + kDuring; ++k)
                click_->queueFreeClick(false, k * kSpacing);
        });
        std::thread transport([&] {
            together();
            // A different moment inside the metronome's run each round.
            for (std::atomic<int32_t> spin{0}; spin.load() < round % 97; spin.fetch_add(1)) {
            }
            click_->stop();
        });
        metronome.join();
        transport.join();
        reappeared += block(false, 0, 64)[0] != 0.0f;
        click_->stop();
        block(false, int64_t(1) << 40, 64);
        ASSERT_FALSE(click_->pendingFor(reader_)) << round;
    }
    EXPECT_EQ(reappeared, 0);
}

// A stop during a block marks the clicks queued so far; the reader may pass the mark in that
// block, and the clicks queued after the stop are kept for the blocks after it.
TEST_F(VstAudioClickTest, ClicksQueuedAfterAStopTheReaderPassedMidBlockSound)
{
    constexpr int64_t kSpacing = kDuration + 1;
    for (int32_t k = 0; k < 3; ++k)
        click_->queuePlayClick(false, 100000 + k * kSpacing);
    // The stop came with two clicks queued; the reader played the third in the same block.
    block(true, int64_t(1) << 30, 64);
    ASSERT_EQ(reader_.play, 3);
    click_->plays().discardTo.store(2);
    // The clock starts again from 0.
    click_->queuePlayClick(false, 100);
    click_->queuePlayClick(false, 100 + kSpacing);
    EXPECT_NE(block(true, 0, 512)[100], 0.0f);
    EXPECT_NE(block(true, kSpacing, 512)[100], 0.0f);
}

// After the ring wrapped, a mark the reader passed lies in the slots of the pending clicks: it
// still drops none of them.
TEST_F(VstAudioClickTest, AStopMarkTheReaderPassedDropsNothingOnceTheRingWrapped)
{
    auto& queue = click_->plays();
    for (int32_t k = 0; k < 20; ++k)
        click_->queuePlayClick(false, k);
    block(true, int64_t(1) << 30, 64);
    ASSERT_EQ(reader_.play, 20);
    // The stop saw 10 queued; 55 came after the reader's 20th.
    queue.discardTo.store(10);
    for (int32_t k = 0; k < 55; ++k)
        click_->queuePlayClick(false, (int64_t(1) << 31) + k);
    block(true, 0, 64);
    EXPECT_EQ(reader_.play, 20);
    EXPECT_TRUE(click_->pendingFor(reader_));
}

// A lagging reader with 64 clicks pending drops the oldest, whose slot the metronome's next click
// takes, and each further click drops one more: the reader plays the first click it keeps whole,
// as a reader that saw that click alone would, and nothing of those in the slots written meanwhile.
TEST_F(VstAudioClickTest, ALaggingReaderLeavesTheSlotTheNextClickTakes)
{
    constexpr int64_t p = 100000;
    constexpr int64_t kSpacing = 2 * kDuration;
    constexpr int32_t kBlock = 512;
    for (int32_t k = 0; k < VstAudioClick::kQueueSize; ++k)
        click_->queuePlayClick(false, p + k * kSpacing);
    // One more click after the reader's first block: 63 of the 65 remain, from the third on.
    auto alone = IPtr<VstAudioClick>::adopt(new VstAudioClick());
    alone->queuePlayClick(false, p + 2 * kSpacing);
    VstAudioClick::Reader aloneReader;
    std::vector<float> heard;
    std::vector<float> expected;
    for (int64_t start = p; start < p + 2 * kSpacing + kDuration + kBlock; start += kBlock) {
        const std::vector<float> left = block(true, start, kBlock);
        heard.insert(heard.end(), left.begin(), left.end());
        if (start == p)
            click_->queuePlayClick(true, p + VstAudioClick::kQueueSize * kSpacing);
        std::vector<float> aloneLeft(kBlock, 0.0f), aloneRight(kBlock, 0.0f);
        alone->render(aloneReader, true, kBlock, start, 1.0f, 0.5f, aloneLeft.data(), aloneRight.data());
        expected.insert(expected.end(), aloneLeft.begin(), aloneLeft.end());
    }
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](float x) { return x != 0.0f; }), kDuration);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(heard[i], expected[i]) << "frame " << p + int64_t(i);
}

// A reader copies the oldest of 63 pending clicks while the metronome pushes: one push takes
// the free slot, the second the slot being copied. The copy is the old click whole or refused,
// never the old time with the new click's accent.
TEST_F(VstAudioClickTest, AnEntryRewrittenWhileAReaderCopiesItIsRefusedNeverTorn)
{
    struct Case
    {
        int32_t pushes;
        bool copied;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        auto click = IPtr<SoundClick>::adopt(new SoundClick());
        auto& queue = click->plays();
        click->queuePlayClick(false, 100);
        for (int32_t k = 1; k < VstAudioClick::kQueueSize - 1; ++k)
            click->queuePlayClick(false, 100000 + k);
        SoundClick::Entry entry;
        const bool copied = queue.copy(0, entry, [&] {
            for (int32_t k = 0; k < c.pushes; ++k)
                click->queuePlayClick(true, 900000 + k);
        });
        EXPECT_EQ(copied, c.copied) << c.pushes;
        if (copied) {
            EXPECT_EQ(entry.time, 100) << c.pushes;
            EXPECT_EQ(entry.accent, 0) << c.pushes;
        }
        // Once rewritten, the slot holds the newer click whole.
        EXPECT_EQ(queue.copy(0, entry), c.pushes < 2) << c.pushes;
        if (c.pushes == 2) {
            ASSERT_TRUE(queue.copy(VstAudioClick::kQueueSize, entry));
            EXPECT_EQ(entry.time, 900001);
            EXPECT_EQ(entry.accent, 1);
        }
    }
}

// A bus that finds the slot of the click it reads taken by a newer one (the metronome in the
// middle of storing it, or done) drops that click and plays the next, as a bus that had only the
// next would: nothing of the half-stored fields sounds.
TEST_F(VstAudioClickTest, ABusDropsAClickWhoseSlotANewerClickTakesAndPlaysTheNext)
{
    constexpr int32_t kBlock = 4 * kDuration;
    constexpr int64_t kNext = 2 * kDuration;
    struct Case
    {
        const char* state;
        int64_t stamp;
    };
    for (Case c : {Case{"being stored", SoundClick::kRewriting}, Case{"stored", VstAudioClick::kQueueSize}}) {
        auto click = IPtr<SoundClick>::adopt(new SoundClick());
        click->queueFreeClick(false, 0);
        click->queueFreeClick(false, kNext);
        // The newer click's accent is in the slot (its time too, once stored: the same 0).
        auto& slot = click->frees().slots[0];
        slot.stamp.store(c.stamp);
        slot.accent.store(1);
        VstAudioClick::Reader reader;
        std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f);
        click->render(reader, false, kBlock, 0, 1.0f, 0.5f, left.data(), right.data());

        auto alone = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        alone->queueFreeClick(false, kNext);
        VstAudioClick::Reader aloneReader;
        std::vector<float> expected(kBlock, 0.0f), aloneRight(kBlock, 0.0f);
        alone->render(aloneReader, false, kBlock, 0, 1.0f, 0.5f, expected.data(), aloneRight.data());
        ASSERT_NE(expected[kNext], 0.0f) << c.state;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(left[i], expected[i]) << c.state << " frame " << i;
    }
}

// Busses read the queues each with its own reader, in any order and at their own positions (a
// bus later by its latency): each hears every click whole, as a bus alone would. Clicks end and
// start inside one block, and a stop discards the rest for all of them.
TEST_F(VstAudioClickTest, EachBusHearsEveryClickWhateverTheOthersRead)
{
    constexpr int32_t kBlock = 512;
    constexpr int64_t kBlocks = 40;
    struct Bus
    {
        int64_t lag;
        VstAudioClick::Reader reader;
        std::vector<float> heard;
    };
    std::vector<Bus> busses{{0, {}, {}}, {300, {}, {}}, {0, {}, {}}, {kBlock + 7, {}, {}}};
    const auto queueClicks = [](VstAudioClick& click) {
        // The free click sounds first, then the rest of the first play click; the second play
        // click starts 30 samples after the first ends.
        click.queueFreeClick(false, 100);
        click.queuePlayClick(true, 1000);
        click.queuePlayClick(false, 1000 + kDuration + 30);
        click.queuePlayClick(false, 1000 + 3 * kDuration);
    };
    queueClicks(*click_);
    for (int64_t b = 0; b < kBlocks; ++b) {
        // The order of the busses changes from block to block.
        for (size_t i = 0; i < busses.size(); ++i) {
            Bus& bus = busses[(i + size_t(b)) % busses.size()];
            const std::vector<float> left = blockOf(bus.reader, true, b * kBlock - bus.lag, kBlock);
            bus.heard.insert(bus.heard.end(), left.begin(), left.end());
        }
    }
    for (const Bus& bus : busses) {
        // One bus alone, at the same positions.
        auto alone = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        queueClicks(*alone);
        VstAudioClick::Reader reader;
        std::vector<float> expected;
        for (int64_t b = 0; b < kBlocks; ++b) {
            std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f);
            alone->render(reader, true, kBlock, b * kBlock - bus.lag, 1.0f, 0.5f, left.data(), right.data());
            expected.insert(expected.end(), left.begin(), left.end());
        }
        for (int64_t position : {int64_t(100), int64_t(1000 + kDuration + 30), int64_t(1000 + 3 * kDuration)})
            ASSERT_NE(expected[size_t(position + bus.lag)], 0.0f) << "lag " << bus.lag << " position " << position;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bus.heard[i], expected[i]) << "lag " << bus.lag << " frame " << i;
    }
    for (const Bus& bus : busses)
        EXPECT_FALSE(click_->pendingFor(bus.reader)) << bus.lag;

    click_->queuePlayClick(true, kBlocks * kBlock + 100);
    for (const Bus& bus : busses)
        EXPECT_TRUE(click_->pendingFor(bus.reader)) << bus.lag;
    click_->stop();
    for (const Bus& bus : busses)
        EXPECT_FALSE(click_->pendingFor(bus.reader)) << bus.lag;
    for (Bus& bus : busses)
        for (float sample : blockOf(bus.reader, true, kBlocks * kBlock, kBlock))
            ASSERT_EQ(sample, 0.0f) << bus.lag;
}

TEST_F(VstAudioClickTest, PitchRanges)
{
    struct Case
    {
        float x;
        double normal;
        double accent;
    };
    for (Case c : {Case{0.5f, 500.0, 1000.0}, Case{0.0f, 250.0, 500.0}, Case{1.0f, 1000.0, 2000.0},
                   Case{0.25f, 375.0, 750.0}}) {
        click_->setNormalPitch(c.x);
        click_->setAccentPitch(c.x);
        EXPECT_DOUBLE_EQ(click_->getNormalFrequency(), c.normal) << c.x;
        EXPECT_DOUBLE_EQ(click_->getAccentFrequency(), c.accent) << c.x;
    }
}

// A beep level is a fader position: the volume curve's gain there, +6 dB (full scale) at the top.
TEST_F(VstAudioClickTest, BeepLevelsFollowTheVolumeCurveAtTheirFaderPosition)
{
    struct Case
    {
        float x;
        int32_t position;
        double gain;
    };
    const Case cases[] = {
        {1.0f, 32767, 2.0},
        {0.75f, 24575, 24575.0 * 6.975446428e-5 - 0.80357142857},
        {0.5f, 16383, 16383.0 * 16383.0 * 1.43167471e-9},
        {0.0f, 0, 0.0},
        {1.5f, 32767, 2.0},
        {-0.25f, 0, 0.0},
        {std::nanf(""), 0, 0.0},
    };
    click_->setUseSamples(false);
    for (const Case& c : cases) {
        EXPECT_EQ(click_->setNormalLevel(c.x), c.position) << c.x;
        EXPECT_EQ(click_->setAccentLevel(c.x), c.position) << c.x;
        for (bool accent : {false, true}) {
            click_->stop();
            click_->queuePlayClick(accent, 0);
            // Click sample 0: envelope 1, the low half of the period.
            EXPECT_NEAR(block(true, 0, 64)[0], -c.gain * 0.499999, 1e-6) << c.x << (accent ? " accent" : " normal");
        }
    }
}

// The metronome hands a stored fader position n as n / 32767: the beep sounds at n itself, not one
// position lower (n = 25856 is 0 dB, gain 1; n = 1 is the quietest level above silence).
TEST_F(VstAudioClickTest, AStoredFaderPositionComesBackWhole)
{
    for (const int32_t n : {1, 2, 100, 8192, 16383, 16384, 18688, 25856, 32766, 32767}) {
        const float x = float(n / 32767.0);
        EXPECT_EQ(click_->setNormalLevel(x), n);
        EXPECT_EQ(click_->setAccentLevel(x), n);
        EXPECT_GT(click_->getNormalLevel(), 0.0f) << n;
    }
    click_->setNormalLevel(float(25856 / 32767.0));
    EXPECT_FLOAT_EQ(click_->getNormalLevel(), 1.0f);
}

// A clone sounds as the original: it takes the beep levels as they are, not as fader positions
// to pass through the volume curve a second time.
TEST_F(VstAudioClickTest, ACloneKeepsTheLevelsPitchesAndSoundChoice)
{
    EXPECT_EQ(click_->setNormalLevel(0.3f), 9830);
    EXPECT_EQ(click_->setAccentLevel(0.9f), 29490);
    click_->setNormalPitch(0.0f);
    click_->setAccentPitch(1.0f);
    click_->setNormalSampleGain(0.125f);
    click_->setAccentSampleGain(0.875f);
    click_->setUseSamples(false);
    auto copy = IPtr<CmObject>::adopt(click_->clone());
    auto* clone = dynamic_cast<VstAudioClick*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NEAR(clone->getNormalLevel(), 9830.0 * 9830.0 * 1.43167471e-9, 1e-6);
    EXPECT_NEAR(clone->getAccentLevel(), 29490.0 * 0.00014469686 - 2.74128201418, 1e-6);
    EXPECT_FLOAT_EQ(clone->getNormalLevel(), click_->getNormalLevel());
    EXPECT_FLOAT_EQ(clone->getAccentLevel(), click_->getAccentLevel());
    EXPECT_DOUBLE_EQ(clone->getNormalFrequency(), 250.0);
    EXPECT_DOUBLE_EQ(clone->getAccentFrequency(), 2000.0);
    EXPECT_FLOAT_EQ(clone->getNormalSampleGain(), 0.125f);
    EXPECT_FLOAT_EQ(clone->getAccentSampleGain(), 0.875f);
    EXPECT_FALSE(clone->getUseSamples());
}

TEST_F(VstAudioClickTest, LoadedSoundsPlayAtMostTheClickLength)
{
    struct Case
    {
        int64_t length;
        int32_t heard;
    };
    for (Case c : {Case{2205, 2205}, Case{13230, kDuration}}) {
        click_->setSound(true, c.length, 1.0f);
        click_->queuePlayClick(true, 0);
        std::vector<float> out = block(true, 0, 8192);
        // Gain 0.5, doubled.
        EXPECT_FLOAT_EQ(out[0], 1.0f);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(c.heard - 1)], 1.0f) << c.length;
        EXPECT_EQ(out[static_cast<size_t>(c.heard)], 0.0f) << c.length;
        click_->stop();
    }
    click_->setUseSamples(false);
    click_->queuePlayClick(true, 0);
    EXPECT_NE(block(true, 0, 64)[0], 1.0f);
}

// The GUI thread moves the click's levels, gains, pitches and sound choice while a bus renders:
// each block's first sample is the whole click of one setting, the beep's low half at one of the
// levels or the sound at one of the gains (doubled).
TEST_F(VstAudioClickTest, SettingsChangedWhileABusRendersReachItWhole)
{
    click_->setSound(false, 4410, 0.5f);
    const float levels[] = {0.2f, 0.6f};
    const float gains[] = {0.25f, 0.5f};
    std::vector<float> heard;
    for (float level : levels)
        heard.push_back(-VstAudioClick::levelOf(level) * 0.499999f);
    for (float gain : gains)
        heard.push_back(gain * 2.0f * 0.5f);
    click_->setNormalLevel(levels[0]);
    click_->setNormalSampleGain(gains[0]);
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0};
    std::atomic<int32_t> blocks{0};
    std::thread bus([&] {
        std::vector<float> left(64), right(64);
        VstAudioClick::Reader reader;
        for (int64_t start = 0; !done.load() || blocks.load() < 100; start += 64) {
            std::fill(left.begin(), left.end(), 0.0f);
            click_->queueFreeClick(false, start);
            click_->render(reader, false, 64, start, 1.0f, 1.0f, left.data(), right.data());
            if (std::find(heard.begin(), heard.end(), left[0]) == heard.end())
                wrong.fetch_add(1);
            click_->stop();
            blocks.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 2000; ++i) {
        click_->setNormalLevel(levels[i % 2]);
        click_->setNormalSampleGain(gains[i % 2]);
        click_->setNormalPitch(i % 2 ? 0.25f : 0.75f);
        click_->setUseSamples(i % 3 != 0);
    }
    done.store(true);
    bus.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(blocks.load(), 100);
}

using testing::textOf;
using testing::writeWave;

class ClickSoundFile : public VstAudioClickTest
{
protected:
    // Renders one click of the kind from a fresh queue, 8192 frames with gain 1 left.
    std::vector<float> play(bool accent)
    {
        click_->stop();
        click_->queuePlayClick(accent, 0);
        return block(true, 0, 8192);
    }
    TempFolder temp_;
};

TEST_F(ClickSoundFile, ALoadedFilePlaysTheMeanOfItsChannelsSampleBySample)
{
    struct Case
    {
        const char* name;
        int32_t format;
        int32_t channels;
        int32_t frames;
        int64_t length; // frames the sound keeps: one second at most
    };
    const Case cases[] = {
        {"float mono.wav", SF_FORMAT_FLOAT, 1, 3000, 3000},
        {"pcm16 stereo.wav", SF_FORMAT_PCM_16, 2, 2205, 2205},
        {"pcm24 long.wav", SF_FORMAT_PCM_24, 1, 50000, 44100},
    };
    for (const Case& c : cases) {
        std::vector<float> samples(static_cast<size_t>(c.frames) * static_cast<size_t>(c.channels));
        for (int32_t f = 0; f < c.frames; ++f)
            for (int32_t ch = 0; ch < c.channels; ++ch)
                // Multiples of 1/256 survive every format exactly, and so does their mean; the
                // second channel is a constant that is heard at half its level.
                samples[static_cast<size_t>(f * c.channels + ch)] = ch == 0 ? float((f % 200) - 100) / 256.0f : 0.25f;
        ASSERT_TRUE(writeWave(temp_.native(c.name), c.format, 44100, c.channels, samples)) << c.name;
        ASSERT_EQ(click_->loadAccentSample(textOf(temp_.native(c.name))), VstAudioClick::kSoundLoaded) << c.name;
        EXPECT_EQ(click_->getAccentSampleLength(), c.length) << c.name;
        EXPECT_EQ(click_->getNormalSampleLength(), 0) << c.name;
        click_->setAccentSampleGain(0.25f);
        const std::vector<float> out = play(true);
        const int64_t heard = std::min<int64_t>(c.length, kDuration);
        for (int64_t i = 0; i < heard; ++i) {
            const auto frame = samples.begin() + i * c.channels;
            const float mean = std::accumulate(frame, frame + c.channels, 0.0f) / float(c.channels);
            ASSERT_EQ(out[static_cast<size_t>(i)], 0.5f * mean) << c.name << " " << i;
        }
        for (size_t i = static_cast<size_t>(heard); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << c.name << " " << i;
    }
}

TEST_F(ClickSoundFile, AFileAtAnotherRateIsResampledToTheEngineRate)
{
    constexpr int32_t kFileRate = 22050;
    constexpr double kTone = 441.0;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> samples(4410);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = float(0.5 * std::sin(2.0 * kPi * kTone * double(n) / kFileRate));
    ASSERT_TRUE(writeWave(temp_.native("slow.wav"), SF_FORMAT_FLOAT, kFileRate, 1, samples));
    ASSERT_EQ(click_->loadNormalSample(textOf(temp_.native("slow.wav"))), VstAudioClick::kSoundLoaded);
    // 0.2 s of the file is 8820 frames at 44.1 kHz.
    EXPECT_EQ(click_->getNormalSampleLength(), 8820);
    click_->setNormalSampleGain(0.5f);
    const std::vector<float> out = play(false);
    // The same tone at the engine's rate, away from the filter's edge at the start.
    double worst = 0.0;
    for (int32_t n = 200; n < kDuration; ++n)
        worst = std::max(worst, std::abs(out[size_t(n)] - 0.5 * std::sin(2.0 * kPi * kTone * n / kRate)));
    EXPECT_LT(worst, 1e-3);
    EXPECT_EQ(out[kDuration], 0.0f);

    // A rate too far from the engine's to convert reads as no readable sound, not an empty one.
    ASSERT_TRUE(writeWave(temp_.native("far.wav"), SF_FORMAT_FLOAT, 100, 1, std::vector<float>(100, 0.25f)));
    EXPECT_EQ(click_->loadNormalSample(textOf(temp_.native("far.wav"))), VstAudioClick::kSoundNotReadable);
    EXPECT_EQ(click_->getNormalSampleLength(), 0);
}

TEST_F(ClickSoundFile, AMissingDamagedOrEmptyFileIsRefusedAndTheBeepSounds)
{
    ASSERT_TRUE(writeWave(temp_.native("empty.wav"), SF_FORMAT_PCM_16, 44100, 1, {}));
    temp_.write("damaged.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    temp_.write("text.wav", "not a sound at all");
    struct Case
    {
        const char* name;
        VstAudioClick::LoadResult result;
    };
    const Case cases[] = {
        {"missing.wav", VstAudioClick::kSoundNotReadable},
        {"damaged.wav", VstAudioClick::kSoundNotReadable},
        {"text.wav", VstAudioClick::kSoundNotReadable},
        {"empty.wav", VstAudioClick::kSoundEmpty},
    };
    for (const Case& c : cases) {
        click_->setSound(false, 4410, 1.0f);
        ASSERT_EQ(click_->getNormalSampleLength(), 4410);
        EXPECT_EQ(click_->loadNormalSample(textOf(temp_.native(c.name))), c.result) << c.name;
        EXPECT_EQ(click_->getNormalSampleLength(), 0) << c.name;
        // The synthesized click: sample 0 is the low half of the square at full envelope.
        EXPECT_FLOAT_EQ(play(false)[0], -click_->normalAmplitude()) << c.name;
    }
}

// A file cut short (a copy that broke off) plays the frames it holds, and one cut inside its
// header is refused.
TEST_F(ClickSoundFile, AFileCutShortPlaysTheFramesItHoldsAndOneCutInItsHeaderIsRefused)
{
    ASSERT_TRUE(writeWave(temp_.native("whole.wav"), SF_FORMAT_FLOAT, 44100, 1, std::vector<float>(4410, 0.25f)));
    const std::string whole = temp_.read("whole.wav");
    const size_t dataStart = whole.size() - 4410 * sizeof(float);
    temp_.write("cut.wav", whole.substr(0, dataStart + 2000 * sizeof(float) + 2));
    temp_.write("header.wav", whole.substr(0, 20));
    EXPECT_EQ(click_->loadAccentSample(textOf(temp_.native("cut.wav"))), VstAudioClick::kSoundLoaded);
    EXPECT_EQ(click_->getAccentSampleLength(), 2000);
    click_->setAccentSampleGain(0.5f);
    const auto played = play(true);
    ASSERT_GE(played.size(), size_t(2001));
    EXPECT_FLOAT_EQ(played[0], 0.25f);
    EXPECT_FLOAT_EQ(played[1999], 0.25f);
    EXPECT_FLOAT_EQ(played[2000], 0.0f);
    EXPECT_EQ(click_->loadAccentSample(textOf(temp_.native("header.wav"))), VstAudioClick::kSoundNotReadable);
    EXPECT_EQ(click_->getAccentSampleLength(), 0);
}

// A file whose frames fail to read (a share that went away, a failing disk) is not readable:
// the user must not be told that it holds no sound.
TEST_F(ClickSoundFile, AFileWhoseReadFailsIsNotReadableRatherThanEmpty)
{
    for (const int64_t failFrom : {int64_t(0), int64_t(1000)}) {
        auto file = IPtr<FailingAudioFile>::adopt(new FailingAudioFile(1, 4410, failFrom));
        click_->setSound(true, 4410, 1.0f);
        EXPECT_EQ(click_->loadSample(true, *file), VstAudioClick::kSoundNotReadable) << failFrom;
        EXPECT_EQ(click_->getAccentSampleLength(), 0) << failFrom;
    }
}

TEST_F(ClickSoundFile, SoundsSwapWhileABusRendersWithoutLosingABlock)
{
    ASSERT_TRUE(writeWave(temp_.native("a.wav"), SF_FORMAT_FLOAT, 44100, 1, std::vector<float>(4410, 0.25f)));
    ASSERT_TRUE(writeWave(temp_.native("b.wav"), SF_FORMAT_FLOAT, 44100, 1, std::vector<float>(4410, 0.125f)));
    const String a = textOf(temp_.native("a.wav"));
    const String b = textOf(temp_.native("b.wav"));
    ASSERT_EQ(click_->loadAccentSample(a), VstAudioClick::kSoundLoaded);
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0};
    std::atomic<int32_t> blocks{0};
    // The bus: every block starts a click; what it hears is one of the two whole sounds (gain 0.5,
    // doubled), never a freed one, and the same value all through the block.
    std::thread bus([&] {
        std::vector<float> left(64), right(64);
        VstAudioClick::Reader reader;
        for (int64_t start = 0; !done.load() || blocks.load() < 100; start += 64) {
            std::fill(left.begin(), left.end(), 0.0f);
            click_->queueFreeClick(true, start);
            click_->render(reader, false, 64, start, 1.0f, 1.0f, left.data(), right.data());
            const float first = left[0];
            if (first != 0.25f && first != 0.125f)
                wrong.fetch_add(1);
            for (float sample : left)
                if (sample != first)
                    wrong.fetch_add(1);
            click_->stop();
            blocks.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_EQ(click_->loadAccentSample(i % 2 ? a : b), VstAudioClick::kSoundLoaded) << i;
    done.store(true);
    bus.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(blocks.load(), 100);
}

} // namespace
} // namespace vorn
