// Tests of the Soloist description and preset.
#include "audio/stretch/soloistpreset.h"
#include "audio/stretch/soloistalgorithm.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::Tarvolund::AudioAlgorithm {
namespace {

// Asks the description directly first, then has it make algorithms from no preset, from a tape
// preset and from an object that is no preset.
TEST(SoloistDescription, DescribesAndMakesTheAlgorithm)
{
    auto description = IPtr<SoloistDescription>::adopt(new SoloistDescription);
    EXPECT_EQ(std::u16string(description->getName()), u"ZPlane");
    EXPECT_EQ(std::u16string(description->getVendor()), u"ZPlane GmbH");
    // Runs past both ends of the set: 1, 2, 3, 5 and 7 to 10 are offered, while 0, 4, 6 and 11 to
    // 13 are not.
    for (int32_t c = 0; c <= 13; ++c)
        EXPECT_EQ(description->hasCapability(c), c == 1 || c == 2 || c == 3 || c == 5 || (c >= 7 && c <= 10)) << c;
    // The -1.0 shows whether a call wrote: capability 3 is offered but has no range, so lo must
    // keep it.
    double lo = -1.0, hi = -1.0;
    EXPECT_FALSE(description->getRange(3, &lo, &hi));
    EXPECT_EQ(lo, -1.0);
    EXPECT_TRUE(description->getRange(1, &lo, &hi));
    EXPECT_EQ(hi, 1000.0);
    auto plain = IPtr<IAudioAlgorithm>::adopt(description->createAlgorithm(nullptr));
    ASSERT_TRUE(plain);
    auto tape = IPtr<SoloistPreset>::adopt(new SoloistPreset(true));
    auto made = IPtr<IAudioAlgorithm>::adopt(description->createAlgorithm(static_cast<IAudioAlgorithmPreset*>(tape.get())));
    ASSERT_TRUE(made);
    EXPECT_TRUE(static_cast<SoloistAlgorithm*>(toCmObject(made.get()))->isTapeStyle());
    // A description passed in the preset's place yields null, so there is no reference to adopt.
    EXPECT_EQ(description->createAlgorithm(static_cast<IAudioAlgorithmDescription*>(description.get())), nullptr);
    EXPECT_TRUE(description->isSameKind(static_cast<IAudioAlgorithmDescription*>(tape->getDescription())));
}

TEST(SoloistPreset, TapeStyleHidesThreeCapabilitiesAndIsStored)
{
    auto tape = IPtr<SoloistPreset>::adopt(new SoloistPreset(true));
    auto plain = IPtr<SoloistPreset>::adopt(new SoloistPreset(false));
    // The description offers 7, 8 and 9, and the plain preset keeps them; only the tape style
    // takes them away.
    for (int32_t c : {7, 8, 9}) {
        EXPECT_FALSE(tape->hasCapability(c));
        EXPECT_TRUE(plain->hasCapability(c));
    }
    for (int32_t c : {1, 2, 3, 5, 10})
        EXPECT_TRUE(tape->hasCapability(c));
    EXPECT_FALSE(tape->isEqual(static_cast<IAudioAlgorithmPreset*>(plain.get())));
    EXPECT_FALSE(tape->isEqual(static_cast<IAudioAlgorithmDescription*>(tape->getDescription())));

    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(tape->store(*attributes));
    // The plain preset starts with the flag off, so finding it on proves that it came from the
    // attributes.
    ASSERT_TRUE(plain->restore(*attributes));
    EXPECT_TRUE(plain->isTapeStyle());
    // The flag is on from the restore above, so a 2 must actively turn it off: not every nonzero
    // value counts as true.
    attributes->setInt("tapeStyle", 2);
    plain->restore(*attributes);
    EXPECT_FALSE(plain->isTapeStyle());

    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(tape->writeBinary(writer));
    }
    // Writing left the position behind the data; the reader has to start at its first byte.
    stream->rewind();
    // The preset is created under a name that says description; the class check below confirms
    // what was made. The reference in made keeps the object alive while read points to it.
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("SoloistAlgoDescription"));
    auto* read = static_cast<SoloistPreset*>(objectOfClass(made.get(), "SoloistPreset"));
    ASSERT_NE(read, nullptr);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_TRUE(read->isTapeStyle());
}

} // namespace
} // namespace vorn::Tarvolund::AudioAlgorithm
