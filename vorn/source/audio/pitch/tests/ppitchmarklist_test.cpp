// Tests of the pitch-mark list: nearest-mark search, equality, and the binary and attribute forms.
#include "audio/pitch/ppitchmarklist.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorn {
namespace {

// A stream context that reads as an archive that recorded the given class version.
class VersionedContext : public PlainStreamContext
{
public:
    // The version decides how much readBinary expects in the stream: at 1 positions and lengths
    // only, at 3 the tonalities and the analyser settings as well. The same bytes can thus be read
    // as different versions.
    VersionedContext(FStream& stream, int32_t mode, int16_t version) : PlainStreamContext(stream, mode)
    {
        setVersion(version);
    }
};

// The answer of addMark is not looked at, so a mark with a refused length would be missing from
// the list without notice. Tests of refusal call addMark themselves.
IPtr<PPitchMarkList> listOf(std::initializer_list<PitchMark> marks)
{
    auto list = IPtr<PPitchMarkList>::adopt(new PPitchMarkList);
    for (const PitchMark& mark : marks)
        list->addMark(mark);
    return list;
}

// Leaves aux1 and aux2 as PitchMark sets them up; a test that needs them sets them on the result.
PitchMark mark(int64_t position, float length, float tonality = 0.0f)
{
    PitchMark m;
    m.position = position;
    m.length = length;
    m.tonality = tonality;
    return m;
}

// The binary form of a list given the analyser setting "initial grain size", ready to be read.
IPtr<FMemoryStream> binaryFormOf(PPitchMarkList& list, int64_t grainSize)
{
    auto settings = IPtr<FAttributes>::adopt(new FAttributes);
    settings->setInt("initial grain size", grainSize);
    // The settings stay on the caller's list after the call, not only in the stream.
    list.setAnalyzerInfo(settings);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The context lives in its own block, so it is gone before the stream is rewound and
        // cannot move the position afterwards.
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        EXPECT_TRUE(list.writeBinary(writer));
    }
    // Writing leaves the position behind the data; without this a reader would start at the end.
    stream->rewind();
    return stream;
}

TEST(PPitchMarkList, NearestMarkSearchTakesTheEarlierOnATie)
{
    auto empty = listOf({});
    EXPECT_EQ(empty->countMarks(), 0);
    EXPECT_EQ(empty->getMark(0), nullptr);
    EXPECT_EQ(empty->findNearestMark(10, 0), -1);
    auto list = listOf({mark(100, 100), mark(200, 100), mark(300, 100)});
    struct Case { int64_t position; int32_t start; int32_t found; };
    // From 0, position 160 lies 60, 40 and 140 from the marks, so index 1 wins; 150 lies 50 from
    // both neighbours and goes to the earlier. 400 is where the last mark's period ends (300 +
    // 100) and finds nothing. The search never looks before its start: 100 from index 2 answers -1
    // although mark 0 sits exactly there.
    const Case cases[] = {{160, 0, 1}, {140, 0, 0}, {150, 0, 0}, {250, 0, 1},
                          {50, 0, 0},  {400, 0, -1}, {100, 2, -1}, {260, 1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(list->findNearestMark(c.position, c.start), c.found) << c.position << " from " << c.start;
    // Marks at the ends of the 64-bit range, as a damaged file can hold them: the distances
    // exceed the range.
    auto far = listOf({mark(INT64_MIN, 1), mark(INT64_MAX, 1)});
    // Position 0 is 2^63 from the first mark and 2^63 - 1 from the second, so the second wins by
    // one sample; -1 is the mirror image. A signed 64-bit difference cannot hold 2^63, so a plain
    // subtraction would overflow here.
    const Case farCases[] = {{0, 0, 1}, {INT64_MIN + 1, 0, 0}, {INT64_MAX - 1, 0, 1}, {-1, 0, 0}};
    for (const Case& c : farCases)
        EXPECT_EQ(far->findNearestMark(c.position, c.start), c.found) << c.position << " from " << c.start;
    EXPECT_EQ(list->getMark(-1), nullptr);
    ASSERT_NE(list->getMark(2), nullptr);
    EXPECT_EQ(list->getMark(2)->position, 300);
    EXPECT_STREQ(list->getDataType(), "OLA src segments");
}

TEST(PPitchMarkList, EqualityComparesEveryFieldOfTheMarksButNotTheSettings)
{
    auto a = listOf({mark(1, 2, 0.5f)});
    auto b = listOf({mark(1, 2, 0.5f)});
    auto settings = IPtr<FAttributes>::adopt(new FAttributes);
    settings->setInt("initial grain size", 2048);
    // Only b gets settings, so the equality that follows shows that they are left out of the
    // comparison.
    b->setAnalyzerInfo(settings);
    EXPECT_TRUE(a->isEqual(b));
    PitchMark different = mark(1, 2, 0.5f);
    // aux2 is the only difference between c and a, so a comparison that skipped the aux fields
    // would fail here.
    different.aux2 = 1.0f;
    auto c = listOf({different});
    EXPECT_FALSE(a->isEqual(c));
    auto copy = IPtr<PPitchMarkList>::adopt(static_cast<PPitchMarkList*>(b->clone()));
    EXPECT_TRUE(copy->isEqual(b));
    // Needs its own check: isEqual ignores the settings and would also hold for a clone that had
    // lost them.
    EXPECT_EQ(copy->analyzerInfo().getIntValue("initial grain size"), 2048);
}

TEST(PPitchMarkList, BinaryFormRoundTripsAtVersionThreeAndReadsVersionOne)
{
    PitchMark withAux = mark(1000, 150.5f, 0.9f);
    // Set to a value other than 0 so that the 0 read back below shows that aux1 is not part of the
    // binary form.
    withAux.aux1 = 3.0f;
    auto list = listOf({withAux, mark(1150, 149.25f, 0.8f)});
    IPtr<FMemoryStream> stream = binaryFormOf(*list, 2048);
    auto read = listOf({});
    VersionedContext reader(*stream, CmStreamContext::kReading, 3);
    ASSERT_TRUE(read->readBinary(reader));
    ASSERT_EQ(read->countMarks(), 2);
    EXPECT_EQ(read->getMark(0)->position, 1000);
    EXPECT_EQ(read->getMark(0)->length, 150.5f);
    EXPECT_EQ(read->getMark(1)->tonality, 0.8f);
    EXPECT_EQ(read->getMark(0)->aux1, 0.0f);
    EXPECT_EQ(read->analyzerInfo().getIntValue("initial grain size"), 2048);

    stream->rewind();
    auto old = listOf({});
    // Reads the bytes written above as version 1. This works because the positions and lengths
    // come straight after the count, ahead of what later versions added; the tonalities stay 0 and
    // the settings stay empty.
    VersionedContext oldReader(*stream, CmStreamContext::kReading, 1);
    ASSERT_TRUE(old->readBinary(oldReader));
    EXPECT_EQ(old->countMarks(), 2);
    EXPECT_EQ(old->getMark(0)->tonality, 0.0f);
    EXPECT_EQ(old->analyzerInfo().countAttributes(), 0);
}

// An analysis whose records carry no positive length gives a list without marks, which is kept
// with the medium and saved with it like any other.
TEST(PPitchMarkList, ListWithoutMarksReadsBackFromTheBinaryForm)
{
    // The temporary list lives until the end of this statement, which is enough, as the stream
    // holds the written form by then.
    IPtr<FMemoryStream> stream = binaryFormOf(*listOf({}), 1024);
    auto read = listOf({});
    VersionedContext reader(*stream, CmStreamContext::kReading, 3);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_EQ(read->countMarks(), 0);
    EXPECT_EQ(read->analyzerInfo().getIntValue("initial grain size"), 1024);

    // Read as version 1, which expects no settings after the marks, so the failure comes from the
    // count of -1 and not from the stream ending early.
    int32_t negative = -1;
    auto below = IPtr<FMemoryStream>::adopt(new FMemoryStream(&negative, 4));
    VersionedContext belowReader(*below, CmStreamContext::kReading, 1);
    EXPECT_FALSE(read->readBinary(belowReader));
}

TEST(PPitchMarkList, DamagedBinaryFormsFailKeepingWhatWasRead)
{
    int32_t zero = 0;
    // A count of 0 is valid in itself, as the test before shows. Here the stream ends right after
    // it, where version 3 still expects the settings.
    auto none = IPtr<FMemoryStream>::adopt(new FMemoryStream(&zero, 4));
    auto list = listOf({});
    VersionedContext reader(*none, CmStreamContext::kReading, 3);
    EXPECT_FALSE(list->readBinary(reader));
    // Room for the count, one whole mark of 12 bytes (8 of position, 4 of length) and 6 bytes of a
    // second one. The reader has to stop at the end of the stream, as the count would carry it far
    // past.
    unsigned char truncated[4 + 12 + 6] = {};
    truncated[0] = 0xFF;
    truncated[1] = 0xFF;
    truncated[2] = 0xFF;
    truncated[3] = 0x7F; // a count far beyond the bytes that follow
    auto shortStream = IPtr<FMemoryStream>::adopt(new FMemoryStream(truncated, sizeof(truncated)));
    VersionedContext shortReader(*shortStream, CmStreamContext::kReading, 3);
    EXPECT_FALSE(list->readBinary(shortReader));
    // Two marks, not one: the mark that the stream broke off in is kept too.
    EXPECT_EQ(list->countMarks(), 2);
}

// A length that is no 32-bit sample count is refused wherever a mark enters: the binary read
// and restore fail, and the queued sets append only the other marks.
TEST(PPitchMarkList, MarksWhoseLengthIsNoSampleCountAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Besides the infinities and the NaN, 2147483648 is exactly 2^31, one more than the largest
    // 32-bit integer, and -3e9 lies below the smallest, -2^31.
    for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 2147483648.0f, -3e9f}) {
        auto list = listOf({});
        EXPECT_FALSE(list->addMark(mark(7, bad))) << bad;
        // Floats just below 2^31 are 128 apart, so the largest of them is 2147483648 - 128 =
        // 2147483520. The refused mark before it must leave nothing behind, hence the count of 1.
        EXPECT_TRUE(list->addMark(mark(7, 2147483520.0f))) << "the largest float below 2^31";
        EXPECT_EQ(list->countMarks(), 1);

        IPtr<FMemoryStream> stream = newMemoryStream();
        FStreamer& writer = *stream;
        // Written field by field, because addMark would not let the bad length into a list that
        // could be saved. The order is the count, then position and length of each mark, then the
        // tonalities.
        ASSERT_TRUE(writer.writeInt32(2) && writer.writeInt64(100) && writer.writeFloat(10.0f) &&
                    writer.writeInt64(110) && writer.writeFloat(bad) && writer.writeFloat(0.5f) &&
                    writer.writeFloat(0.5f));
        stream->rewind();
        auto read = listOf({});
        VersionedContext reader(*stream, CmStreamContext::kReading, 2);
        EXPECT_FALSE(read->readBinary(reader)) << bad;
        // The mark read before the bad one stays in the list although the read as a whole fails.
        ASSERT_EQ(read->countMarks(), 1) << bad;
        EXPECT_EQ(read->getMark(0)->position, 100);

        auto stored = IPtr<FAttributes>::adopt(new FAttributes);
        auto entry = new FAttributes;
        entry->setInt("PitchMark-Position", 5);
        entry->setFloat("PitchMark-Length", bad);
        // With position, length and tonality all present, the length is the only ground left for
        // restore to fail.
        entry->setFloat("Tonality", 0.5f);
        stored->addSubAttributes("PitchMark", entry);
        auto restored = listOf({});
        EXPECT_FALSE(restored->restore(*stored)) << bad;
        EXPECT_EQ(restored->countMarks(), 0);

        auto queued = IPtr<FAttributes>::adopt(new FAttributes);
        // A list saves the good set, so only the bad one has to be built by hand. The keys of this
        // form, "position" and "length", differ from those that restore reads.
        ASSERT_EQ(listOf({mark(3, 4.0f)})->saveAttributes(queued->getIAttributes()), kResultOk);
        auto badSet = new FAttributes;
        badSet->setInt("position", 9);
        badSet->setFloat("length", bad);
        FVariant value;
        value.setObject(static_cast<FObject*>(badSet), true);
        // Appends behind the saved set under the same name, so the load meets a good mark first
        // and a bad one second.
        queued->getIAttributes()->append("PitchMark", value);
        auto loaded = listOf({});
        // Unlike restore, the load still answers success when it leaves out a mark, so a caller
        // learns of the loss only from the count.
        ASSERT_EQ(loaded->loadAttributes(queued->getIAttributes()), kResultOk);
        ASSERT_EQ(loaded->countMarks(), 1) << bad;
        EXPECT_EQ(loaded->getMark(0)->position, 3);
    }
}

TEST(PPitchMarkList, AttributeFormRoundTrips)
{
    auto list = listOf({mark(10, 20.5f, 0.25f), mark(31, 21.0f, 0.5f)});
    auto settings = IPtr<FAttributes>::adopt(new FAttributes);
    settings->setInt("efficient mode", 1);
    list->setAnalyzerInfo(settings);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(list->store(*attributes));
    auto restored = listOf({});
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_TRUE(restored->isEqual(list));
    // Checked apart from isEqual, which does not look at the settings.
    EXPECT_EQ(restored->analyzerInfo().getIntValue("efficient mode"), 1);

    auto incomplete = IPtr<FAttributes>::adopt(new FAttributes);
    auto entry = new FAttributes;
    // Length and tonality are missing, and restore must fail rather than make a mark with default
    // values.
    entry->setInt("PitchMark-Position", 5);
    incomplete->addSubAttributes("PitchMark", entry);
    EXPECT_FALSE(listOf({})->restore(*incomplete));
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("PPitchMarkList"));
    ASSERT_TRUE(made);
    // A change of the class version has to be matched here and in the tests above that read as
    // version 3.
    EXPECT_EQ(toCmObject(made.get())->getMetaClass()->version, 3);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

TEST(PPitchMarkList, InterfaceFormAppendsToTheMarksThereAre)
{
    auto list = IPtr<PPitchMarkList>::adopt(new PPitchMarkList);
    PitchMark m;
    m.position = 44;
    m.length = 12.5f;
    m.tonality = 0.75f;
    list->addMark(m);
    // Only the position changes, so the second mark has the same length and tonality as the first;
    // the checks on mark 3 rely on that.
    m.position = 57;
    list->addMark(m);
    auto settings = IPtr<FAttributes>::adopt(new FAttributes);
    settings->setInt("initial grain size", 2048);
    list->setAnalyzerInfo(settings);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_EQ(list->saveAttributes(set->getIAttributes()), kResultOk);
    // The list loads its own saved form: its 2 marks stay and 2 copies follow, so index 2 repeats
    // mark 0 and index 3 repeats mark 1.
    ASSERT_EQ(list->loadAttributes(set->getIAttributes()), kResultOk);
    ASSERT_EQ(list->countMarks(), 4);
    EXPECT_EQ(list->getMark(2)->position, 44);
    EXPECT_EQ(list->getMark(3)->length, 12.5f);
    EXPECT_EQ(list->getMark(3)->tonality, 0.75f);
    EXPECT_EQ(list->analyzerInfo().getIntValue("initial grain size"), 2048);
    uint8_t id[16] = {};
    ASSERT_EQ(list->getClassID(id), kResultOk);
    EXPECT_TRUE(PPitchMarkList::classId().equals(id));
    // Starts from IPitchMarks to show that one interface of the object leads to another.
    auto persistent = queryInterface<IPersistent>(static_cast<IPitchMarks*>(list.get()));
    EXPECT_TRUE(persistent);
}

TEST(PPitchMarkList, TheRegistryMakesEmptyListsAsPsolaPitchMarks)
{
    EXPECT_TRUE(PPitchMarkList::registerComponent());
    // The repeat is on purpose: registering again must succeed and still leave a single class in
    // the category, as the count below checks.
    EXPECT_TRUE(PPitchMarkList::registerComponent());
    FComponentRegistry& registry = FComponentRegistry::instance();
    FComponentDescription* description = registry.findClass("Audio Analysis Data", "PSOLA PitchMarks");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(registry.countClasses("Audio Analysis Data"), 1);
    FUnknown* made = registry.createInstance("Audio Analysis Data", "PSOLA PitchMarks");
    ASSERT_NE(made, nullptr);
    IPitchMarks* marks = nullptr;
    // Each queryInterface that succeeds hands out a reference, which the test gives back with
    // release before the registry takes the instance back.
    ASSERT_EQ(made->queryInterface(IPitchMarks::iid().data(), reinterpret_cast<void**>(&marks)), 0);
    EXPECT_EQ(marks->countMarks(), 0);
    uint8_t id[16] = {};
    IAnalysisData* data = nullptr;
    ASSERT_EQ(made->queryInterface(IAnalysisData::iid().data(), reinterpret_cast<void**>(&data)), 0);
    EXPECT_STREQ(data->getDataType(), "OLA src segments");
    data->release();
    IPersistent* persistent = nullptr;
    ASSERT_EQ(made->queryInterface(IPersistent::iid().data(), reinterpret_cast<void**>(&persistent)), 0);
    EXPECT_EQ(persistent->getClassID(id), 0);
    EXPECT_TRUE(FUID(id) == PPitchMarkList::classId());
    persistent->release();
    marks->release();
    // The instance came from the registry and goes back through it, after the interface pointers
    // are released.
    registry.releaseInstance(made);
}

} // namespace
} // namespace vorn
