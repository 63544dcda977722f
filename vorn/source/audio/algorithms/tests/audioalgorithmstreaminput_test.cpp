// Tests of the stream input: float channels from a stretch of an integer stream, seeking within
// the stretch, the class record, and a SOLA stretch reading a stream end to end.
#include "audio/algorithms/audioalgorithmstreaminput.h"

#include "audio/algorithms/tests/memoryinput.h"
#include "audio/stretch/solaalgorithm.h"
#include "audio/streams/audiomemorystream.h"
#include "audiofile/tests/failingaudiofile.h"
#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Feeds integer streams through the stream input and checks the floats, positions and results that
// come out. streamOf builds the memory streams, and a failing file stands in where a read error is
// needed. The last test joins the parts: a tone goes through stream, input and SOLA stretch, and
// its length and pitch are measured.
constexpr double kRate = 44100.0;

// A 16-bit stream of the interleaved samples.
IPtr<AudioMemoryStream> streamOf(const std::vector<int16_t>& interleaved, int16_t channels)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setChannelCount(channels);
    stream->setSampleSize(16);
    stream->setSampleRate(float(kRate));
    stream->setPosition(0);
    // The count is in frames: 20000 interleaved samples in two channels are 10000 frames.
    stream->write(int32_t(interleaved.size() / size_t(channels)), interleaved.data());
    return stream;
}

TEST(AudioAlgorithmStreamInput, ReadsAStretchAsFloatChannels)
{
    std::vector<int16_t> samples;
    for (int16_t i = 0; i < 10000; ++i) {
        // Each sample tells its own frame, and the right channel mirrors the left, so a wrong
        // offset or swapped channels would show.
        samples.push_back(i);
        samples.push_back(int16_t(-i));
    }
    auto stream = streamOf(samples, 2);
    auto input = IPtr<AudioAlgorithmStreamInput>::adopt(new AudioAlgorithmStreamInput(stream.get(), 100, 5000));
    EXPECT_EQ(input->getChannelCount(), 2);
    EXPECT_EQ(input->getStartOffset(), 100);
    EXPECT_EQ(input->getLength(), 5000);
    EXPECT_DOUBLE_EQ(input->getSampleRate(), kRate);
    std::vector<float> left(6000), right(6000);
    float* channels[2] = {left.data(), right.data()};
    int64_t read = 0;
    ASSERT_EQ(input->read(4500, channels, read), 0);
    ASSERT_EQ(read, 4500);
    for (int64_t i = 0; i < read; i += 499) {
        // Frame i of the stretch is frame 100 + i of the stream, scaled by 32768: at i = 499 the
        // left channel holds 599 / 32768.
        EXPECT_FLOAT_EQ(left[size_t(i)], float(100 + i) / 32768.0f) << i;
        EXPECT_FLOAT_EQ(right[size_t(i)], -float(100 + i) / 32768.0f) << i;
    }
    // Only 500 of the 5000 frames are left after the first 4500. A short read still succeeds; the
    // read after it finds nothing and answers 1.
    EXPECT_EQ(input->read(4500, channels, read), 0);
    EXPECT_EQ(read, 500) << "the stretch ends at its length";
    EXPECT_EQ(input->read(10, channels, read), 1);
    EXPECT_EQ(read, 0);

    int64_t actual = -1;
    EXPECT_EQ(input->seek(1000, actual), 0);
    EXPECT_EQ(actual, 1000);
    ASSERT_EQ(input->read(1, channels, read), 0);
    // Seek positions count from the start of the stretch, so 1000 is stream frame 1100.
    EXPECT_FLOAT_EQ(left[0], 1100.0f / 32768.0f);
    // Requests outside the stretch move to its nearest end, 5000 or 0, and answer 1 because the
    // actual position differs from the request.
    EXPECT_EQ(input->seek(6000, actual), 1);
    EXPECT_EQ(actual, 5000);
    EXPECT_EQ(input->seek(-5, actual), 1);
    EXPECT_EQ(actual, 0);

    // A stretch reaching past the stream's end is cut there.
    auto tail = IPtr<AudioAlgorithmStreamInput>::adopt(new AudioAlgorithmStreamInput(stream.get(), 9000, -1));
    // With -1 as length the stretch runs to the end of the stream: 10000 - 9000 = 1000 frames.
    EXPECT_EQ(tail->getLength(), 1000);
}

// A read error of the stream amid a read (a failing disk) fails the read, though frames before
// it were read: it is no end of the stretch, which an algorithm would fill with silence.
TEST(AudioAlgorithmStreamInput, AReadErrorAmidAReadFailsIt)
{
    auto source = IPtr<FailingAudioFile>::adopt(new FailingAudioFile(2, 20000, 6000));
    auto input = IPtr<AudioAlgorithmStreamInput>::adopt(new AudioAlgorithmStreamInput(source.get(), 0, 20000));
    ASSERT_EQ(input->getChannelCount(), 2);
    std::vector<float> left(10000), right(10000);
    float* channels[2] = {left.data(), right.data()};
    int64_t read = 0;
    EXPECT_EQ(input->read(5000, channels, read), 0);
    EXPECT_EQ(read, 5000);
    EXPECT_EQ(left[4999], 0.5f);
    int64_t actual = -1;
    // Back at the start, where reading 5000 frames has just worked, the longer read must fail, so
    // the cause lies further on in the source.
    ASSERT_EQ(input->seek(0, actual), 0);
    EXPECT_EQ(input->read(10000, channels, read), 1);
}

TEST(AudioAlgorithmStreamInput, TheClassRecordMakesAnInputWithoutStream)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("AudioAlgorithmStreamInput");
    ASSERT_NE(made, nullptr);
    IAudioAlgorithmInput* input = nullptr;
    ASSERT_EQ(made->queryInterface(IAudioAlgorithmInput::iid().data(), reinterpret_cast<void**>(&input)), kResultOk);
    EXPECT_EQ(input->getChannelCount(), 0);
    EXPECT_EQ(input->getLength(), 0);
    float sample = 0;
    float* channels[1] = {&sample};
    // Starts at a value other than 0, so the check below proves that a failed read still writes
    // the count.
    int64_t read = 7;
    EXPECT_EQ(input->read(1, channels, read), 1);
    EXPECT_EQ(read, 0);
    // queryInterface gave a reference of its own besides the one from creation, so both pointers
    // are released.
    input->release();
    made->release();
}

TEST(AudioAlgorithmStreamInput, SolaStretchesAStreamAndKeepsItsPitch)
{
    const int64_t frames = int64_t(kRate);
    const std::vector<float> tone = sineTone(440.0, kRate, frames);
    std::vector<int16_t> samples;
    // Scaled by 32767 and not 32768, because a peak of 1.0 would otherwise become 32768, one more
    // than 16 bits can hold.
    for (const float v : tone)
        samples.push_back(int16_t(std::lround(v * 32767.0f)));
    auto stream = streamOf(samples, 1);
    auto input = IPtr<AudioAlgorithmStreamInput>::adopt(new AudioAlgorithmStreamInput(stream.get(), 0, -1));
    auto sola = IPtr<SolaAlgorithm>::adopt(new SolaAlgorithm(3480, 0.2, 1.0, 3));
    ASSERT_TRUE(sola->setStretchFactor(1.5));
    ASSERT_EQ(sola->setInput(input.get()), 0);
    const int64_t length = sola->getTargetLength(input.get());
    EXPECT_NEAR(double(length), 1.5 * double(frames), 2.0);
    // Each call asks for 1024 frames even when fewer remain, so the last one can write past
    // length; the extra frames make room for that.
    std::vector<float> out(size_t(length) + 4096);
    int64_t done = 0;
    while (done < length) {
        float* channels[1] = {out.data() + done};
        int32_t produced = 0;
        // Ends the loop on a failure and also on an empty result, which would otherwise repeat
        // forever. The check of done below then catches a stop that came too early.
        if (sola->process(1024, channels, produced) != 0 || produced == 0)
            break;
        done += produced;
    }
    EXPECT_GE(done, length - 1024);
    // Merely playing the tone 1.5 times slower would lower it to about 293 Hz; a peak within 3 Hz
    // of 440 shows that only the length changed.
    EXPECT_NEAR(spectrumPeak(out, size_t(kRate / 2), 8192, kRate, 400.0, 480.0, 1.0), 440.0, 3.0);
}

} // namespace
} // namespace vorn
