// Tests of the SOLA description and preset: capabilities, algorithm creation, equality, the
// stored forms and re-creation by the archived class name.
#include "audio/stretch/solapreset.h"
#include "audio/stretch/solaalgorithm.h"
#include "audio/algorithms/tests/memoryinput.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Follows SOLA settings from description and preset into the algorithms made from them, and
// through their stored forms back into a preset. The preset's constructor and setters clamp, but
// restoring may leave grain and precision out of range, and creating an algorithm brings those
// back within limits. Several tests therefore check a value twice, once on the restored preset and
// once on its algorithm. Objects that arrive with a reference for the caller, from new, clone or a
// create call, are handed to an adopting pointer so that the reference is released at the end of
// the scope.
template <class T>
IPtr<T> owned(T* object)
{
    return IPtr<T>::adopt(object);
}

std::u16string text(const char16_t* value)
{
    // Building a string from a null pointer is undefined, so null becomes an empty string and a
    // missing name fails the comparison instead.
    return value ? std::u16string(value) : std::u16string();
}

TEST(SolaDescription, DescribesTheAlgorithmAndMakesIt)
{
    auto description = owned(new SolaDescription);
    EXPECT_EQ(text(description->getName()), u"SOLA");
    EXPECT_EQ(text(description->getVersion()), u"2.0");
    // The loop covers the unsupported numbers between and around the five supported ones, so a
    // capability added by accident fails too.
    for (int32_t c = 0; c <= 13; ++c)
        EXPECT_EQ(description->hasCapability(c), c == 1 || c == 2 || c == 3 || c == 5 || c == 7) << c;
    double lo = -1.0, hi = -1.0;
    EXPECT_TRUE(description->getRange(2, &lo, &hi));
    EXPECT_EQ(lo, 0.001);
    EXPECT_EQ(hi, 1000.0);
    // Resetting to -1 shows that a refused range leaves the caller's value alone rather than
    // keeping 0.001 from the call before.
    lo = hi = -1.0;
    EXPECT_FALSE(description->getRange(3, &lo, &hi));
    EXPECT_EQ(lo, -1.0);

    // Without a preset the algorithm gets the default grain of 3480.
    auto plain = owned(description->createAlgorithm(nullptr));
    ASSERT_TRUE(plain);
    EXPECT_EQ(static_cast<SolaAlgorithm*>(toCmObject(plain.get()))->getGrainSize(), 3480);
    auto preset = owned(new SolaPreset(600, 0.1, 0.5, 7));
    auto fromPreset = owned(description->createAlgorithm(static_cast<IAudioAlgorithmPreset*>(preset.get())));
    ASSERT_TRUE(fromPreset);
    auto* sola = static_cast<SolaAlgorithm*>(toCmObject(fromPreset.get()));
    EXPECT_EQ(sola->getGrainSize(), 600);
    EXPECT_EQ(sola->getOverlap(), 0.1);
    EXPECT_EQ(sola->getVariance(), 0.5);
    EXPECT_EQ(sola->getPrecision(), 7);
    // An object that is not a preset gives no algorithm at all, unlike null, which gives the
    // default one. As a second instance it also shows that isSameKind goes by kind and not by
    // identity.
    auto other = owned(new SolaDescription);
    EXPECT_EQ(description->createAlgorithm(static_cast<IAudioAlgorithmDescription*>(other.get())), nullptr);
    EXPECT_TRUE(description->isSameKind(static_cast<IAudioAlgorithmDescription*>(other.get())));
    EXPECT_FALSE(description->isSameKind(static_cast<IAudioAlgorithmPreset*>(preset.get())));
}

TEST(SolaPreset, SettersClampAndEqualityComparesAllFour)
{
    // Each argument lies outside its range, so the constructor has to clamp all four: 100 to 444,
    // 0.9 to 0.5, 2.0 to 1.0 and 0 to 1.
    auto preset = owned(new SolaPreset(100, 0.9, 2.0, 0));
    EXPECT_EQ(preset->getGrainSize(), 444);
    EXPECT_EQ(preset->getOverlap(), 0.5);
    EXPECT_EQ(preset->getVariance(), 1.0);
    EXPECT_EQ(preset->getPrecision(), 1);
    // The setter reports success even when it clamps, so true does not mean that the value was
    // taken unchanged.
    EXPECT_TRUE(preset->setGrainSize(443));
    EXPECT_EQ(preset->getGrainSize(), 444);
    preset->setGrainSize(20000);
    EXPECT_EQ(preset->getGrainSize(), 15000);
    auto same = owned(static_cast<SolaPreset*>(preset->clone()));
    EXPECT_TRUE(preset->isEqual(static_cast<IAudioAlgorithmPreset*>(same.get())));
    // 0.49 is within the range and is kept as it is, which makes overlap the only difference from
    // the original's 0.5.
    same->setOverlap(0.49);
    EXPECT_FALSE(preset->isEqual(static_cast<IAudioAlgorithmPreset*>(same.get())));
    auto description = owned(new SolaDescription);
    EXPECT_FALSE(preset->isEqual(static_cast<IAudioAlgorithmDescription*>(description.get())));
    EXPECT_FALSE(preset->isEqual(nullptr));
    EXPECT_TRUE(preset->hasCapability(1));
    EXPECT_NE(preset->getDescription(), nullptr);
}

TEST(SolaPreset, StoredGrainHoldsHalfTheGrainAndMissingKeysReadAsZero)
{
    // The odd grain shows the loss in the stored form: 3481 halves to 1740, which doubles to 3480
    // on restore.
    auto preset = owned(new SolaPreset(3481, 0.25, 0.75, 5));
    auto attributes = owned(new FAttributes);
    ASSERT_TRUE(preset->store(*attributes));
    EXPECT_EQ(attributes->getIntValue("grainSize"), 1740);
    auto restored = owned(new SolaPreset);
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getGrainSize(), 3480);
    EXPECT_EQ(restored->getOverlap(), 0.25);
    EXPECT_EQ(restored->getPrecision(), 5);

    auto empty = owned(new FAttributes);
    ASSERT_TRUE(restored->restore(*empty));
    // Zero is below the setter's minimum of 444, so restoring bypasses that clamp; the limit
    // returns only when the algorithm is made.
    EXPECT_EQ(restored->getGrainSize(), 0);
    auto algorithm = owned(restored->createAlgorithm());
    EXPECT_EQ(static_cast<SolaAlgorithm*>(toCmObject(algorithm.get()))->getGrainSize(), 444);
}

// A damaged preset can store any 64-bit numbers: the grain is the double of the half grain and
// the precision the number as far as 32 bits reach, and an algorithm made from the preset clamps
// them as ever.
TEST(SolaPreset, StoredNumbersBeyondThe32BitRangeReadAsTheNearestOnes)
{
    // The largest half grain whose double fits 32 bits is 1073741823, hence 2147483646. The third
    // row stores 2147483649, which plain truncation would turn into -2147483647 instead of the
    // upper limit. The last row fits, so the preset keeps -14 and -7 and only the algorithm raises
    // them to 444 and 1.
    const struct
    {
        int64_t stored;
        int32_t grain;
        int32_t precision;
        int32_t algorithmGrain;
        int32_t algorithmPrecision;
    } cases[] = {{INT64_MAX, 2147483646, INT32_MAX, 15000, 30},
                 {INT64_MIN, -2147483647 - 1, INT32_MIN, 444, 1},
                 {int64_t(INT32_MAX) + 2, 2147483646, INT32_MAX, 15000, 30},
                 {-7, -14, -7, 444, 1}};
    for (const auto& c : cases) {
        auto attributes = owned(new FAttributes);
        // One number goes under both keys, so each row shows the doubled grain and the plain
        // precision side by side.
        attributes->setInt("grainSize", c.stored);
        attributes->setInt("precision", c.stored);
        auto restored = owned(new SolaPreset);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getGrainSize(), c.grain) << c.stored;
        EXPECT_EQ(restored->getPrecision(), c.precision) << c.stored;
        auto algorithm = owned(restored->createAlgorithm());
        ASSERT_NE(algorithm, nullptr);
        const auto* sola = static_cast<SolaAlgorithm*>(toCmObject(algorithm.get()));
        EXPECT_EQ(sola->getGrainSize(), c.algorithmGrain) << c.stored;
        EXPECT_EQ(sola->getPrecision(), c.algorithmPrecision) << c.stored;
    }
}

// A damaged preset can store numbers that are none: the preset keeps its own, and an algorithm
// made from it renders.
TEST(SolaPreset, StoredOverlapAndVarianceThatAreNoFiniteNumbersKeepThePresetsValues)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Overlap and variance are judged separately: in the first row 0.3 is taken while the variance
    // stays at the preset's 0.5.
    const struct
    {
        double overlap;
        double variance;
        double restoredOverlap;
        double restoredVariance;
    } cases[] = {{0.3, kNaN, 0.3, 0.5}, {kNaN, 0.25, 0.1, 0.25}, {kInfinity, -kInfinity, 0.1, 0.5},
                 {kNaN, kNaN, 0.1, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overlap << " " << c.variance);
        auto attributes = owned(new FAttributes);
        attributes->setInt("grainSize", 1740);
        attributes->setInt("precision", 3);
        attributes->setFloat("overlap", c.overlap);
        attributes->setFloat("variance", c.variance);
        // The starting 0.1 and 0.5 differ from zero, so a kept value cannot be mistaken for one
        // read as a missing key.
        auto restored = owned(new SolaPreset(3480, 0.1, 0.5, 3));
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getOverlap(), c.restoredOverlap);
        EXPECT_EQ(restored->getVariance(), c.restoredVariance);

        auto algorithm = owned(restored->createAlgorithm());
        ASSERT_NE(algorithm, nullptr);
        auto* sola = static_cast<SolaAlgorithm*>(toCmObject(algorithm.get()));
        constexpr int64_t kFrames = 10000;
        auto input = owned(new MemoryInput({sineTone(440.0, 44100.0, kFrames)}, 44100.0));
        ASSERT_EQ(sola->setInput(input), 0);
        // A call may start as late as frame 9999 and ask for 512 more, so the buffer has one block
        // of room past the end.
        std::vector<float> out(size_t(kFrames) + 512);
        int64_t done = 0;
        tresult result = 0;
        while (done < kFrames) {
            // process takes an array of channel pointers; with a one-channel input, the address of
            // this single pointer serves as that array.
            float* at = out.data() + done;
            int32_t produced = 0;
            result = sola->process(512, &at, produced);
            // Stopping when nothing is produced keeps a stalled render from looping forever; the
            // frame count below then reports it.
            if (result != 0 || produced == 0)
                break;
            done += produced;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(done, kFrames);
    }
}

TEST(SolaPreset, ArchivesAsAnAttributeTreeUnderItsDescriptionRecord)
{
    auto preset = owned(new SolaPreset(8500, 0.4, 0.3, 3));
    EXPECT_STREQ(preset->getMetaClass()->className, "TrvdAlgoDescription");
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The inner scope ends the writer before the stream is rewound and read.
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(preset->writeBinary(writer));
    }
    // Reading must start at the first byte written, not where writing stopped.
    stream->rewind();
    // The archive names the description record, so the factory has to answer that name with a
    // SolaPreset for loading to work.
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("TrvdAlgoDescription"));
    ASSERT_TRUE(made);
    auto* read = static_cast<SolaPreset*>(objectOfClass(made.get(), "SolaPreset"));
    ASSERT_NE(read, nullptr);
    // The new preset still has the default grain, so the 8500 compared after reading can only come
    // from the stream. Being even, 8500 survives the halving to 4250.
    EXPECT_EQ(read->getGrainSize(), 3480);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_TRUE(read->isEqual(static_cast<IAudioAlgorithmPreset*>(preset.get())));
    auto algorithm = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("SolaAlgorithm"));
    ASSERT_TRUE(algorithm);
    EXPECT_TRUE(toCmObject(algorithm.get())->isTypeOf("AudioAlgorithmBase"));
    auto description = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("SolaDescription"));
    EXPECT_TRUE(objectOfClass(description.get(), "SolaDescription"));
}

} // namespace
} // namespace vorn
