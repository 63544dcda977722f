// Tests of the analysis driver: an algorithm without analysis needs nothing, the pitch marks of
// a stream are analysed and kept with the medium, kept data is used again, and a missing stream
// or a cancelled analysis fails.
#include "audio/algorithms/audioanalysisdriver.h"

#include "audio/algorithms/tests/memoryinput.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/stretch/solaalgorithm.h"
#include "audio/stretch/soloistalgorithm.h"
#include "audio/streams/audiomemorystream.h"
#include "collect/fattributelist.h"
#include "collect/fattributevalue.h"
#include "media/pmediadescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

using Tarvolund::AudioAlgorithm::SoloistAlgorithm;

constexpr double kRate = 44100.0;

// A second of a 220 Hz voiced tone as a 16-bit mono stream.
IPtr<AudioMemoryStream> voicedStream()
{
    const std::vector<float> tone = sineTone(220.0, kRate, int64_t(kRate));
    std::vector<int16_t> samples;
    for (const float v : tone)
        samples.push_back(int16_t(std::lround(v * 32767.0f)));
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setChannelCount(1);
    stream->setSampleSize(16);
    stream->setSampleRate(float(kRate));
    stream->setPosition(0);
    stream->write(int32_t(samples.size()), samples.data());
    return stream;
}

CmObject* keptData(PMediaDescriptor& descriptor)
{
    const FStringIDAttribute* entry = descriptor.attributes().find(ConstString(PPitchMarkList::kDataType));
    return entry ? entry->getObject() : nullptr;
}

TEST(AnalysisDriver, AnAlgorithmWithoutAnalysisNeedsNothing)
{
    auto sola = IPtr<SolaAlgorithm>::adopt(new SolaAlgorithm);
    EXPECT_TRUE(prepareAnalysisData(sola.get(), nullptr, nullptr, true, nullptr, nullptr));
    EXPECT_FALSE(prepareAnalysisData(nullptr, nullptr, nullptr, true, nullptr, nullptr));
}

TEST(AnalysisDriver, PitchMarksAreAnalysedKeptAndUsedAgain)
{
    auto stream = voicedStream();
    auto descriptor = IPtr<PMediaDescriptor>::adopt(new PMediaDescriptor);
    auto first = IPtr<SoloistAlgorithm>::adopt(new SoloistAlgorithm);
    ASSERT_TRUE(prepareAnalysisData(first.get(), stream.get(), descriptor.get(), true, nullptr, nullptr));
    CmObject* kept = keptData(*descriptor);
    ASSERT_NE(kept, nullptr);
    auto marks = queryInterface<IPitchMarks>(kept);
    ASSERT_TRUE(marks);
    EXPECT_GT(marks->countMarks(), 100) << "a second of 220 Hz has about 220 periods";
    auto taken = queryInterface<IPitchMarks>(first->getAnalysisData());
    EXPECT_EQ(taken.get(), marks.get()) << "the algorithm took the data it kept";

    // A second algorithm on the same medium takes the kept data without a new analysis: with
    // no stream to analyse it still succeeds.
    auto second = IPtr<SoloistAlgorithm>::adopt(new SoloistAlgorithm);
    ASSERT_TRUE(prepareAnalysisData(second.get(), nullptr, descriptor.get(), true, nullptr, nullptr));
    EXPECT_EQ(queryInterface<IPitchMarks>(second->getAnalysisData()).get(), marks.get());
}

TEST(AnalysisDriver, WithoutDataOrStreamOrWhenCancelledItFails)
{
    auto soloist = IPtr<SoloistAlgorithm>::adopt(new SoloistAlgorithm);
    auto descriptor = IPtr<PMediaDescriptor>::adopt(new PMediaDescriptor);
    EXPECT_FALSE(prepareAnalysisData(soloist.get(), nullptr, descriptor.get(), true, nullptr, nullptr));
    const uint8_t cancelled = 1;
    auto stream = voicedStream();
    EXPECT_FALSE(prepareAnalysisData(soloist.get(), stream.get(), descriptor.get(), true, nullptr, &cancelled));
    EXPECT_EQ(keptData(*descriptor), nullptr);
    // Without keep the data goes to the algorithm only.
    ASSERT_TRUE(prepareAnalysisData(soloist.get(), stream.get(), descriptor.get(), false, nullptr, nullptr));
    EXPECT_EQ(keptData(*descriptor), nullptr);
    EXPECT_NE(soloist->getAnalysisData(), nullptr);
}

} // namespace
} // namespace vorn
