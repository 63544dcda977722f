// Tests of the converting reader: stored formats delivered as they are, as engine floats or in
// any other format read, refused output formats, seeking, a stream that does not open, a read of
// a negative count, and streams of thousands of channels read at another rate.
#include "audiofile/audioaccessor.h"

#include "audio/streams/audiostream.h"
#include "base/tests/heappeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace vorn {
namespace {

// A source of stored bytes in memory with the format it is constructed with.
class ByteSource : public AudioStream
{
public:
    ByteSource(std::vector<uint8_t> bytes, int32_t channels, int32_t format, int32_t bits, int32_t order)
        : bytes_(std::move(bytes)), channels_(channels), format_(format), bits_(bits), order_(order)
    {
    }
    int32_t getChannelCount() override { return channels_; }
    int32_t getFrameSize() override { return channels_ * bits_ / 8; }
    int32_t getSampleFormat() override { return format_; }
    int32_t getSampleSize() override { return bits_; }
    int32_t getByteOrder() override { return order_; }
    int64_t getFrameCount() override { return getFrameSize() > 0 ? int64_t(bytes_.size()) / getFrameSize() : 0; }
    AudioAccessStream* openAccess(int32_t) override { return opens ? new Cursor(*this) : nullptr; }
    const std::vector<uint8_t>& stored() const { return bytes_; }

    bool opens = true;

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(ByteSource& s) : s_(s) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            const int64_t size = s_.getFrameSize();
            // Nothing from a position past the end.
            const int64_t n = std::clamp<int64_t>(int64_t(s_.bytes_.size()) / size - position_, 0, frames);
            std::memcpy(buffer, s_.bytes_.data() + std::min<int64_t>(position_, int64_t(s_.bytes_.size()) / size) * size,
                        size_t(n * size));
            position_ += n;
            return int32_t(n);
        }
        // Overwrites stored frames from the position on; none past the end.
        int32_t write(int32_t frames, const void* buffer) override
        {
            const int64_t size = s_.getFrameSize();
            const int64_t n = std::min<int64_t>(frames, int64_t(s_.bytes_.size()) / size - position_);
            std::memcpy(s_.bytes_.data() + position_ * size, buffer, size_t(n * size));
            position_ += n;
            return int32_t(n);
        }
        int64_t setPosition(int64_t frame) override { return position_ = frame; }
        int64_t getPosition() override { return position_; }

    private:
        ByteSource& s_;
        int64_t position_ = 0;
    };

    std::vector<uint8_t> bytes_;
    int32_t channels_, format_, bits_, order_;
};

float readOneAsFloat(std::vector<uint8_t> bytes, int32_t format, int32_t bits, int32_t order)
{
    auto source = IPtr<ByteSource>::adopt(new ByteSource(std::move(bytes), 1, format, bits, order));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    EXPECT_TRUE(accessor->isOpen());
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    accessor->setByteOrder(0);
    float out = -99.0f;
    EXPECT_EQ(accessor->read(1, &out), 1);
    return out;
}

TEST(AudioAccessor, StoredFormatsBecomeEngineFloats)
{
    struct Case { std::vector<uint8_t> bytes; int32_t format; int32_t bits; int32_t order; float value; };
    const Case cases[] = {
        {{0x00, 0x40}, kSampleSigned, 16, 0, 0.5f},
        {{0x40, 0x00}, kSampleSigned, 16, 1, 0.5f},
        {{0x00, 0x00, 0xC0}, kSampleSigned, 24, 0, -0.5f},
        {{0xC0, 0x00, 0x00}, kSampleSigned, 24, 1, -0.5f},
        {{0x00, 0x00, 0x00, 0x40}, kSampleSigned, 32, 0, 0.5f},
        {{0x00, 0x00, 0x80, 0x3E}, kSampleFloat, 32, 0, 0.25f},
        {{0x3E, 0x80, 0x00, 0x00}, kSampleFloat, 32, 1, 0.25f},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F}, kSampleFloat, 64, 0, 0.25f},
        {{0xBF, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kSampleFloat, 64, 1, -0.75f},
        {{0xC0}, kSampleUnsigned8, 8, 0, 0.5f},
        {{0xC0}, kSampleSigned, 8, 0, -0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readOneAsFloat(c.bytes, c.format, c.bits, c.order), c.value) << c.format << " " << c.bits;
}

TEST(AudioAccessor, FloatsBecomeSixteenBitsOfTheRequestedWidth)
{
    const float samples[2] = {0.5f, -1.0f};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), samples, 8);
    auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, 1, kSampleFloat, 32, 0));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    accessor->setSampleFormat(kSampleSigned);
    accessor->setSampleSize(16);
    accessor->setChannelCount(2);
    EXPECT_EQ(accessor->getOutputFrameSize(), 4);
    int16_t out[4] = {};
    ASSERT_EQ(accessor->read(2, out), 2);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], 16384);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[3], -32768);
}

TEST(AudioAccessor, TheOutputOfABigEndianStreamStartsInNativeOrder)
{
    struct Case { std::vector<uint8_t> bytes; int32_t format; int32_t bits; };
    const Case cases[] = {
        {{0x40, 0x00}, kSampleSigned, 16},
        {{0x40, 0x00, 0x00}, kSampleSigned, 24},
        {{0x3F, 0x00, 0x00, 0x00}, kSampleFloat, 32},
    };
    for (const Case& c : cases) {
        auto source = IPtr<ByteSource>::adopt(new ByteSource(c.bytes, 1, c.format, c.bits, 1));
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        float out = -99.0f;
        EXPECT_EQ(accessor->read(1, &out), 1) << c.bits;
        EXPECT_EQ(out, 0.5f) << c.bits;
    }
    // Untouched, the accessor of 16-bit big-endian samples delivers them in native order.
    auto source = IPtr<ByteSource>::adopt(new ByteSource({0x40, 0x00}, 1, kSampleSigned, 16, 1));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    int16_t native = 0;
    EXPECT_EQ(accessor->read(1, &native), 1);
    EXPECT_EQ(native, 16384);
}

TEST(AudioAccessor, ChannelsAreRepeatedOrAveragedToTheRequestedCount)
{
    struct Case
    {
        std::vector<float> frame;
        int32_t outputChannels;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{0.5f}, 2, {0.5f, 0.5f}},
        {{0.25f, -0.5f}, 4, {0.25f, 0.25f, -0.5f, -0.5f}},
        {{0.25f, -0.5f}, 3, {0.25f, -0.5f, -0.5f}},
        {{0.25f, -0.75f}, 1, {-0.25f}},
        {{0.25f, 0.5f, -0.25f, 1.0f}, 2, {0.375f, 0.375f}},
        {{0.25f, 0.5f, 0.75f}, 2, {0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        const auto channels = int32_t(c.frame.size());
        std::vector<uint8_t> bytes(c.frame.size() * 4);
        std::memcpy(bytes.data(), c.frame.data(), bytes.size());
        auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, channels, kSampleFloat, 32, 0));
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        accessor->setChannelCount(c.outputChannels);
        std::vector<float> out(size_t(c.outputChannels), -99.0f);
        ASSERT_EQ(accessor->read(1, out.data()), 1) << channels << " to " << c.outputChannels;
        EXPECT_EQ(out, c.expected) << channels << " to " << c.outputChannels;
    }
}

// The output starts in native order; a stream stored in the other order is read and written
// in it through the accessor untouched, each sample's bytes swapped (8-bit samples have no order).
TEST(AudioAccessor, AnOutputInTheStoredFormatButNativeOrderIsSwappedBothWays)
{
    struct Case
    {
        std::vector<uint8_t> stored;
        int32_t format;
        int32_t bits;
        std::vector<uint8_t> native;
    };
    const Case cases[] = {
        {{0x12, 0x34, 0x56, 0x78}, kSampleSigned, 16, {0x34, 0x12, 0x78, 0x56}},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, kSampleSigned, 24, {0x56, 0x34, 0x12, 0xBC, 0x9A, 0x78}},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, kSampleSigned, 32,
         {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}},
        {{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}, kSampleFloat, 64,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF}},
        {{0x12, 0x84}, kSampleSigned, 8, {0x12, 0x84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const int32_t bytes = c.bits / 8;
        const auto frames = int32_t(c.stored.size()) / bytes / 2;
        auto source = IPtr<ByteSource>::adopt(new ByteSource(c.stored, 2, c.format, c.bits, 1));
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        std::vector<uint8_t> out(c.stored.size(), 0xEE);
        ASSERT_EQ(accessor->read(frames, out.data()), frames);
        EXPECT_EQ(out, c.native);
        EXPECT_EQ(accessor->tell(), frames);

        // The native frames written back give the stored bytes, the caller's buffer untouched.
        std::vector<uint8_t> zeros(c.stored.size(), 0);
        ASSERT_EQ(accessor->seek(0), 0);
        ASSERT_EQ(accessor->write(frames, zeros.data()), frames);
        ASSERT_EQ(source->stored(), zeros);
        ASSERT_EQ(accessor->seek(0), 0);
        const std::vector<uint8_t> written = out;
        EXPECT_EQ(accessor->write(frames, out.data()), frames);
        EXPECT_EQ(source->stored(), c.stored);
        EXPECT_EQ(out, written);
    }
}

TEST(AudioAccessor, TheStoredFormatPassesUnchangedAndOtherOutputsAreRefused)
{
    auto source = IPtr<ByteSource>::adopt(new ByteSource({1, 2, 3, 4, 5, 6, 7, 8}, 2, kSampleSigned, 16, 0));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    ASSERT_TRUE(accessor->isOpen());
    EXPECT_EQ(accessor->getOutputFrameSize(), 4);
    uint8_t raw[8] = {};
    EXPECT_EQ(accessor->read(2, raw), 2);
    EXPECT_EQ(raw[5], 6);
    EXPECT_EQ(accessor->tell(), 2);
    EXPECT_EQ(accessor->seek(1), 1);
    accessor->setSampleSize(20);
    EXPECT_EQ(accessor->read(1, raw), kStreamNotSupported);

    source->opens = false;
    auto closed = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    EXPECT_FALSE(closed->isOpen());
    EXPECT_EQ(closed->read(1, raw), kStreamFailure);
    EXPECT_EQ(closed->seek(0), -1);
}

// The frames as native floats, as many as asked.
std::vector<float> readFloats(std::vector<uint8_t> bytes, int32_t format, int32_t bits, int32_t order, int32_t frames)
{
    auto source = IPtr<ByteSource>::adopt(new ByteSource(std::move(bytes), 1, format, bits, order));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    std::vector<float> out(size_t(frames), -99.0f);
    EXPECT_EQ(accessor->read(frames, out.data()), frames);
    return out;
}

// At the stream's own rate every format the accessor reads is delivered converted as well, in
// either byte order: float frames asked for as 8, 16, 24 or 32-bit integers or as big-endian or
// 64-bit floats read back as the same values, to the step of the format.
TEST(AudioAccessor, FloatsAreDeliveredInEveryFormatReadAtTheStreamsRate)
{
    const std::vector<float> samples = {0.5f, -0.25f, 0.125f, -0.75f};
    const auto frames = int32_t(samples.size());
    std::vector<uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, 1, kSampleFloat, 32, 0));
    struct Case { int32_t format; int32_t bits; int32_t order; };
    const Case cases[] = {{kSampleUnsigned8, 8, 0}, {kSampleSigned, 8, 0},  {kSampleSigned, 16, 1},
                          {kSampleSigned, 24, 0},   {kSampleSigned, 24, 1}, {kSampleSigned, 32, 0},
                          {kSampleSigned, 32, 1},   {kSampleFloat, 32, 1},  {kSampleFloat, 64, 0},
                          {kSampleFloat, 64, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.bits << " " << c.order);
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        accessor->setSampleFormat(c.format);
        accessor->setSampleSize(c.bits);
        accessor->setByteOrder(c.order);
        std::vector<uint8_t> out(samples.size() * size_t(c.bits / 8), 0xEE);
        ASSERT_EQ(accessor->read(frames, out.data()), frames);
        EXPECT_EQ(accessor->tell(), frames);
        const std::vector<float> back = readFloats(out, c.format, c.bits, c.order, frames);
        const double step = c.format == kSampleFloat ? 0.0 : std::ldexp(1.0, 1 - c.bits);
        for (size_t k = 0; k < samples.size(); ++k)
            EXPECT_NEAR(back[k], samples[k], step) << k;
    }
}

// A stream of thousands of channels read at another rate costs the memory of small blocks, not
// that of the converter's widest block for every channel: 4000 channels at 44.1 kHz read at
// 48 kHz as their mean give the stream's level within a small peak of the heap. A ratio whose
// filter would need more than that for as many channels is refused as not supported, before
// anything is sized for it.
TEST(AudioAccessor, AStreamOfThousandsOfChannelsIsConvertedInBoundedMemoryOrRefused)
{
    constexpr int32_t kChannels = 4000, kFrames = 600;
    // 0.25 in every sample.
    const std::vector<int16_t> samples(size_t(kChannels) * kFrames, 8192);
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, kChannels, kSampleSigned, 16, 0));
    struct Case { float rate; int32_t answer; };
    for (const Case c : {Case{48000.0f, 653}, Case{441.0f, kStreamNotSupported}}) {
        SCOPED_TRACE(c.rate);
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        accessor->setChannelCount(1);
        accessor->setSampleRate(c.rate);
        std::vector<float> out(700, -7.0f);
        if (!HeapPeak::start())
            GTEST_SKIP() << "the heap is counted only in the sanitized build";
        const int32_t got = accessor->read(700, out.data());
        const int64_t peak = HeapPeak::peak();
        EXPECT_LT(peak, 64 << 20);
        ASSERT_EQ(got, c.answer);
        for (int32_t k = 0; k < got; ++k)
            ASSERT_NEAR(out[size_t(k)], 0.25f, 1e-3f) << k;
    }
}

// At another output rate the length, the position and the reads count output frames: a 44.1 kHz
// stream read at 48 kHz gives 48000 / 44100 times its frames, in its own 16-bit format or as
// floats of more channels alike; a read at the end gives nothing; writes at another rate are
// refused, as they would store frames of the wrong rate; the stream's own rate again reads as
// stored.
TEST(AudioAccessor, AnotherOutputRateCountsAndDeliversFramesAtThatRate)
{
    std::vector<uint8_t> bytes(2205 * 2);
    for (size_t i = 0; i < 2205; ++i) {
        const auto v = int16_t(std::lround(16000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * double(i) / 44100.0)));
        std::memcpy(bytes.data() + i * 2, &v, 2);
    }
    auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, 1, kSampleSigned, 16, 0));
    auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
    ASSERT_TRUE(accessor->isOpen());
    EXPECT_EQ(accessor->getLength(), 2205);
    accessor->setSampleRate(48000.0f);
    EXPECT_EQ(accessor->getLength(), 2400);
    std::vector<int16_t> sixteen(2500, 7);
    EXPECT_EQ(accessor->read(2500, sixteen.data()), 2400);
    EXPECT_EQ(accessor->tell(), 2400);
    EXPECT_EQ(accessor->read(10, sixteen.data()), 0);
    // 1000 Hz at 48 kHz: one period every 48 frames.
    for (size_t k = 200; k < 2200; ++k)
        ASSERT_NEAR(sixteen[k], 16000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * double(k) / 48000.0), 8.0) << k;

    accessor->setSampleFormat(kSampleFloat);
    accessor->setSampleSize(32);
    accessor->setChannelCount(2);
    EXPECT_EQ(accessor->seek(1000), 1000);
    std::vector<float> stereo(200 * 2);
    EXPECT_EQ(accessor->read(200, stereo.data()), 200);
    for (size_t k = 0; k < 200; ++k) {
        ASSERT_EQ(stereo[k * 2], stereo[k * 2 + 1]);
        ASSERT_NEAR(stereo[k * 2] * 32768.0f, sixteen[1000 + k], 1.0f) << k;
    }
    EXPECT_EQ(accessor->write(1, stereo.data()), kStreamNotSupported);
    EXPECT_EQ(source->stored(), bytes);

    accessor->setSampleRate(0.0f);
    accessor->setSampleFormat(kSampleSigned);
    accessor->setSampleSize(16);
    accessor->setChannelCount(1);
    EXPECT_EQ(accessor->getLength(), 2205);
    std::vector<uint8_t> raw(bytes.size());
    EXPECT_EQ(accessor->read(2205, raw.data()), 2205);
    EXPECT_EQ(raw, bytes);
}

// An output rate the converter refuses (a ratio beyond 1 : 100) fails the read as not supported
// before anything is sized by that ratio, and moves nothing; the stream's own rate reads again.
TEST(AudioAccessor, AnOutputRateTooFarToConvertIsRefused)
{
    auto source = IPtr<ByteSource>::adopt(new ByteSource({1, 2, 3, 4, 5, 6, 7, 8}, 1, kSampleSigned, 16, 0));
    for (const float rate : {1e13f, 44.0f}) {
        SCOPED_TRACE(rate);
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        ASSERT_TRUE(accessor->isOpen());
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        accessor->setSampleRate(rate);
        std::vector<float> out(4, 7.0f);
        EXPECT_EQ(accessor->read(1, out.data()), kStreamNotSupported);
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(accessor->tell(), 0);
        accessor->setSampleRate(0.0f);
        EXPECT_EQ(accessor->read(4, out.data()), 4);
    }
}

TEST(AudioAccessor, ANegativeFrameCountFailsTheReadAndMovesNothing)
{
    struct Case { const char* output; int32_t format; int32_t bits; int32_t frames; int32_t answer; };
    const Case cases[] = {
        {"stored", kSampleSigned, 16, -1, kStreamFailure},
        {"stored", kSampleSigned, 16, INT32_MIN, kStreamFailure},
        {"stored", kSampleSigned, 16, 0, 0},
        {"float", kSampleFloat, 32, -1, kStreamFailure},
        {"float", kSampleFloat, 32, INT32_MIN, kStreamFailure},
        {"float", kSampleFloat, 32, 0, 0},
    };
    for (const Case& c : cases) {
        auto source = IPtr<ByteSource>::adopt(new ByteSource({1, 2, 3, 4}, 1, kSampleSigned, 16, 0));
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
        ASSERT_TRUE(accessor->isOpen());
        accessor->setSampleFormat(c.format);
        accessor->setSampleSize(c.bits);
        ASSERT_EQ(accessor->seek(1), 1);
        uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(accessor->read(c.frames, out), c.answer) << c.output << " " << c.frames;
        EXPECT_EQ(accessor->tell(), 1) << c.output << " " << c.frames;
        for (uint8_t byte : out)
            EXPECT_EQ(byte, 0xAA) << c.output << " " << c.frames;
    }
}

// An access stream that answers every read in full and leaves the buffer as it is.
class FullReads : public AudioAccessStream
{
public:
    int32_t read(int32_t frames, void*) override { return frames; }
    int32_t write(int32_t frames, const void*) override { return frames; }
    int64_t setPosition(int64_t frame) override { return frame; }
    int64_t getPosition() override { return 0; }
};

TEST(AudioAccessor, AConvertedReadOfAStreamWithoutChannelsIsRefused)
{
    const int32_t outputChannels[] = {0, 1, 2};
    for (int32_t channels : outputChannels) {
        auto source = IPtr<ByteSource>::adopt(new ByteSource({}, 0, kSampleSigned, 16, 0));
        auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, new FullReads()));
        ASSERT_TRUE(accessor->isOpen());
        accessor->setSampleFormat(kSampleFloat);
        accessor->setSampleSize(32);
        accessor->setChannelCount(channels);
        float out[2] = {-99.0f, -99.0f};
        EXPECT_EQ(accessor->read(1, out), kStreamNotSupported) << channels;
        EXPECT_EQ(out[0], -99.0f) << channels;
    }
}

// The output channel of a frame as the accessor maps channels: a whole multiple repeats each
// channel, another wider output the last; a whole fraction takes the mean of as many
// consecutive channels, another narrower output keeps the first.
float mappedChannel(const std::vector<float>& frame, int32_t m, int32_t c)
{
    const int32_t n = int32_t(frame.size());
    if (m >= n)
        return frame[size_t(m % n == 0 ? c / (m / n) : std::min(c, n - 1))];
    if (n % m != 0)
        return frame[size_t(c)];
    double sum = 0.0;
    for (int32_t k = 0; k < n / m; ++k)
        sum += frame[size_t(c * (n / m) + k)];
    return float(sum / (n / m));
}

TEST(AudioAccessor, RandomSeeksAndReadsDeliverThePlainSamplesInEveryChannelCount)
{
    std::mt19937 random(4814);
    constexpr int64_t kFrames = 700;
    for (int32_t n = 1; n <= 4; ++n) {
        std::vector<int16_t> samples(size_t(kFrames * n));
        for (int16_t& sample : samples)
            sample = int16_t(int32_t(random() % 65536) - 32768);
        std::vector<uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        auto source = IPtr<ByteSource>::adopt(new ByteSource(bytes, n, kSampleSigned, 16, 0));
        for (int32_t m = 1; m <= 6; ++m) {
            SCOPED_TRACE(testing::Message() << n << " channels read as " << m);
            auto accessor = IPtr<AudioAccessor>::adopt(new AudioAccessor(source, 1));
            ASSERT_TRUE(accessor->isOpen());
            accessor->setSampleFormat(kSampleFloat);
            accessor->setSampleSize(32);
            accessor->setChannelCount(m);
            ASSERT_EQ(accessor->getOutputFrameSize(), 4 * m);
            for (int probe = 0; probe < 60; ++probe) {
                const int64_t at = int64_t(random() % (kFrames + 20));
                const int32_t length = 1 + int32_t(random() % 300);
                // Most reads seek first; the others go on from where the last one ended.
                if (random() % 3 != 0) {
                    ASSERT_EQ(accessor->seek(at), at);
                }
                const int64_t from = accessor->tell();
                const int32_t there = int32_t(std::clamp<int64_t>(kFrames - from, 0, length));
                std::vector<float> out(size_t(length * m) + 1, -7.0f);
                ASSERT_EQ(accessor->read(length, out.data()), there) << "from " << from;
                EXPECT_EQ(accessor->tell(), from + there);
                for (int32_t f = 0; f < there; ++f) {
                    std::vector<float> frame(static_cast<size_t>(n));
                    for (int32_t c = 0; c < n; ++c)
                        frame[size_t(c)] = float(samples[size_t((from + f) * n + c)]) / 32768.0f;
                    for (int32_t c = 0; c < m; ++c)
                        ASSERT_EQ(out[size_t(f * m + c)], mappedChannel(frame, m, c)) << "frame " << from + f << " channel " << c;
                }
                EXPECT_EQ(out[size_t(there * m)], -7.0f);
            }
        }
    }
}

} // namespace
} // namespace vorn
