// Tests of the audio cluster's segment editing: insertion at the start, inside, at and beyond
// the end, removal with merging, replacement, copies, silencing, the attribute and binary forms.
#include "audio/streams/audiocluster.h"

#include "audio/streams/audiomemorystream.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "collect/cmcompactarchive.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A stream with a length is enough here, because the tests compare segments and stream pointers
// and not samples.
IPtr<AudioMemoryStream> streamOf(int64_t frames)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setFrameCount(frames);
    return stream;
}

// One segment as a test expects it: the stream (null for silence), the first frame taken from it,
// the number of frames, and the place in the cluster.
struct Expected
{
    AudioStream* stream;
    int64_t offset;
    int64_t length;
    int64_t start;
};

// Compares the segments one by one and checks that they join without gap or overlap: each start
// must equal the sum of the lengths before it.
void expectSegments(const AudioCluster& cluster, const std::vector<Expected>& expected)
{
    // The count is checked first because the loop indexes the cluster by the expected list. A
    // failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(cluster.countSegments(), int32_t(expected.size()));
    int64_t start = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const AClusterSegment* s = cluster.getSegment(int32_t(i));
        EXPECT_EQ(s->stream, expected[i].stream) << i;
        EXPECT_EQ(s->offset, expected[i].offset) << i;
        EXPECT_EQ(s->length, expected[i].length) << i;
        EXPECT_EQ(s->start, expected[i].start) << i;
        EXPECT_EQ(s->start, start) << i;
        start += s->length;
    }
}

// a's frames 0 .. 199, 10 silent frames, a's frames 200 .. 499, then b's 300 frames.
IPtr<AudioCluster> fileSilenceFileAndFile(AudioStream* a, AudioStream* b)
{
    // The later insert is made first, while b's place is still a's end at 500. The silence at 200
    // then splits a and moves b on to 510.
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    EXPECT_TRUE(cluster->insertRange(500, 300, b, 0));
    EXPECT_TRUE(cluster->insertRange(200, 10, nullptr, 0));
    return cluster;
}

TEST(AudioCluster, SilenceInsertedAtTheStartMovesTheFileOn)
{
    auto file = streamOf(1000);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    ASSERT_TRUE(cluster->insertRange(0, 100, nullptr, 0));
    expectSegments(*cluster, {{nullptr, 0, 100, 0}, {file, 0, 1000, 100}});
    EXPECT_EQ(cluster->getFrameCount(), 1100);
    EXPECT_TRUE(cluster->isModified());
    // Frame 50 lies in the silence, yet the answer is the file's segment, which starts at 100.
    EXPECT_EQ(cluster->segmentAt(50), cluster->getSegment(1));
}

TEST(AudioCluster, AnInsideInsertSplitsAndItsRemovalMergesBack)
{
    auto file = streamOf(1000), other = streamOf(500);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    ASSERT_TRUE(cluster->insertRange(300, 50, other, 20));
    // The file is cut at 300. Its second part goes on at source frame 300 but starts 50 frames
    // later in the cluster.
    expectSegments(*cluster, {{file, 0, 300, 0}, {other, 20, 50, 300}, {file, 300, 700, 350}});
    EXPECT_EQ(cluster->countSubstreams(), 2);
    // With the insert gone, the two parts join both in the cluster and in the file (0 + 300 =
    // 300), so they become one segment again.
    ASSERT_TRUE(cluster->removeRange(300, 50));
    expectSegments(*cluster, {{file, 0, 1000, 0}});
    // The source has 500 frames, not 600. The refusal must leave the segments as they were,
    // without a split at frame 10.
    EXPECT_FALSE(cluster->insertRange(10, 600, other, 0));
    expectSegments(*cluster, {{file, 0, 1000, 0}});
}

TEST(AudioCluster, ARangeRunningPastTheSourcesEndIsRefused)
{
    auto file = streamOf(1000), other = streamOf(500);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    // Source frames from the start frame on must all exist: 450 + 100 passes the 500 frames.
    const struct
    {
        int64_t sourceFrame;
        int64_t length;
        // The last case ends exactly at the source's end, 400 + 100 = 500, and is taken. With
        // INT64_MAX the sum of start and length would overflow, so the refusal must not depend on
        // that sum.
        bool taken;
    } cases[] = {{450, 100, false}, {500, 1, false}, {INT64_MAX, 10, false}, {400, 100, true}};
    for (const auto& c : cases) {
        // A fresh copy for each case, so that an accepted insert does not change the next one's
        // starting point.
        auto copy = IPtr<AudioCluster>::adopt(new AudioCluster(*cluster));
        EXPECT_EQ(copy->insertRange(300, c.length, other, c.sourceFrame), c.taken) << c.sourceFrame;
        if (c.taken)
            expectSegments(*copy, {{file, 0, 300, 0}, {other, c.sourceFrame, c.length, 300},
                                   {file, 300, 700, 300 + c.length}});
        else
            expectSegments(*copy, {{file, 0, 1000, 0}});
    }
}

// The pieces of a 44.1 kHz cluster inserted into a 48 kHz one: the range taken, their offsets and
// their lengths count 48 kHz frames (48000 / 44100 of the source's, cut down to a whole frame),
// so that each piece sounds at the time it had in the source. Into a cluster without substreams
// the source's first substream comes first, and the pieces keep the frames of its rate, also
// when the range starts on a piece of another rate.
TEST(AudioCluster, PiecesOfAClusterOfAnotherRateCountTheFramesOfThisOnesRate)
{
    // Two streams for each rate, so that a cluster can hold pieces of its own rate next to pieces
    // of the other.
    auto here = streamOf(48000), there = streamOf(44100), other = streamOf(22050), fast = streamOf(9600);
    ASSERT_TRUE(here->setSampleRate(48000.0f) && there->setSampleRate(44100.0f) && other->setSampleRate(44100.0f) &&
                fast->setSampleRate(48000.0f));
    auto source = IPtr<AudioCluster>::adopt(new AudioCluster(there));
    ASSERT_TRUE(source->insertRange(10000, 5000, other, 300));
    expectSegments(*source, {{there, 0, 10000, 0}, {other, 300, 5000, 10000}, {there, 10000, 34100, 15000}});
    // At 48 kHz the source holds frames 0 .. 53441: other from 10884, there again from 16326.
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(here));
    // The source's 49100 frames make 53442 at 48 kHz, and 10000 + 43443 is one frame more than
    // that.
    EXPECT_FALSE(cluster->insertRange(48000, 43443, source, 10000));
    ASSERT_TRUE(cluster->insertRange(48000, 10000, source, 10000));
    // The range 10000 to 20000 meets the source's borders at 10884 and 16326. That gives lengths
    // of 884, 5442 and 3674, which add up to 10000. The offset 300 in other becomes 326.
    expectSegments(*cluster, {{here, 0, 48000, 0}, {there, 10000, 884, 48000}, {other, 326, 5442, 48884},
                              {there, 10884, 3674, 54326}});

    // This puts a 48 kHz piece at the head of a 44.1 kHz cluster, so that the range taken below
    // starts on a piece of another rate.
    ASSERT_TRUE(source->insertRange(0, 4000, fast, 100));
    auto empty = IPtr<AudioCluster>::adopt(new AudioCluster);
    ASSERT_TRUE(empty->insertRange(0, 6000, source, 2000));
    // The first piece comes from fast, but the source's first substream leads the list and so sets
    // the rate of the empty cluster.
    EXPECT_EQ(empty->firstSubstream(), there.get());
    EXPECT_EQ(empty->getSampleRate(), 44100.0f);
    // Frame 2000 is 2000 frames into the piece that began at offset 100, hence 2100. The remaining
    // 4000 frames come from the start of there, with no conversion.
    expectSegments(*empty, {{fast, 2100, 2000, 0}, {there, 0, 4000, 2000}});
}

TEST(AudioCluster, RemovingEverythingLeavesOneEmptySegmentAndInsertingStartsAfresh)
{
    auto file = streamOf(1000), other = streamOf(200);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    ASSERT_TRUE(cluster->removeRange(0, 1000));
    // An emptied cluster keeps one silent segment of length 0. The next insert must take its place
    // and not stand beside it.
    expectSegments(*cluster, {{nullptr, 0, 0, 0}});
    ASSERT_TRUE(cluster->insertRange(0, 200, other, 0));
    expectSegments(*cluster, {{other, 0, 200, 0}});
}

TEST(AudioCluster, InsertingBeyondTheEndFillsTheGapWithSilence)
{
    auto file = streamOf(1000), other = streamOf(100);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    ASSERT_TRUE(cluster->insertRange(1050, 100, other, 0));
    // The file ends at 1000 and the insert begins at 1050, so 50 silent frames close the gap and
    // keep the segments joined.
    expectSegments(*cluster, {{file, 0, 1000, 0}, {nullptr, 0, 50, 1000}, {other, 0, 100, 1050}});
}

TEST(AudioCluster, RemovalCutsHeadsAndTailsAndMovesTheRestEarlier)
{
    auto a = streamOf(500), b = streamOf(500);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(500, 500, b, 0));
    // The range 400 to 600 takes the last 100 frames of a and the first 100 of b. The rest of b
    // therefore begins at offset 100 and moves up to 400.
    ASSERT_TRUE(cluster->removeRange(400, 200));
    expectSegments(*cluster, {{a, 0, 400, 0}, {b, 100, 400, 400}});
    ASSERT_TRUE(cluster->removeRange(100, 50));
    // Both pieces of a stay separate although they touch in the cluster: the first ends at source
    // frame 100 and the second goes on at 150.
    expectSegments(*cluster, {{a, 0, 100, 0}, {a, 150, 250, 100}, {b, 100, 400, 350}});
}

TEST(AudioCluster, ReplacingKeepsTheFrameCount)
{
    auto a = streamOf(500), b = streamOf(500), patch = streamOf(10);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(500, 500, b, 0));
    // The range 495 to 505 lies across the border, so a loses its last five frames and b its first
    // five.
    ASSERT_TRUE(cluster->replaceRange(495, 10, patch));
    EXPECT_EQ(cluster->getFrameCount(), 1000);
    expectSegments(*cluster, {{a, 0, 495, 0}, {patch, 0, 10, 495}, {b, 5, 495, 505}});
}

TEST(AudioCluster, CopiesAndSilencingKeepWhatTheRangeHeld)
{
    auto a = streamOf(500), b = streamOf(500);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(500, 500, b, 0));
    // The range may begin before the cluster. The 20 frames before 0 become silence, then come all
    // 500 frames of a and the first 20 of b.
    auto copy = IPtr<AudioCluster>::adopt(cluster->copyRange(-20, 540));
    ASSERT_TRUE(copy);
    expectSegments(*copy, {{nullptr, 0, 20, 0}, {a, 0, 500, 20}, {b, 0, 20, 520}});
    EXPECT_EQ(copy->firstSubstream(), a.get());
    // A range that lies wholly past the end gives null, not an empty cluster.
    EXPECT_EQ(cluster->copyRange(2000, 10), nullptr);
    // Hands back what the range held as a new cluster, which the test adopts, while silence of the
    // same length takes its place.
    auto removed = IPtr<AudioCluster>::adopt(cluster->silenceRange(450, 100));
    ASSERT_TRUE(removed);
    expectSegments(*removed, {{a, 450, 50, 0}, {b, 0, 50, 50}});
    expectSegments(*cluster, {{a, 0, 450, 0}, {nullptr, 0, 100, 450}, {b, 50, 450, 550}});
    auto clusterInsert = IPtr<AudioCluster>::adopt(new AudioCluster(streamOf(10)));
    ASSERT_TRUE(clusterInsert->insertRange(10, 100, removed, 0));
    EXPECT_EQ(clusterInsert->getFrameCount(), 110);
    // Inserting a cluster brings in the streams of its pieces, a and b, and not the cluster
    // itself. With the cluster's own stream that makes three.
    EXPECT_EQ(clusterInsert->countSubstreams(), 3);
    auto clone = IPtr<AudioCluster>::adopt(static_cast<AudioCluster*>(cluster->clone()));
    EXPECT_TRUE(clone->isEqual(cluster));
    // The clone is equal in content but has segments of its own, so editing one cluster leaves the
    // other alone.
    EXPECT_NE(clone->getSegment(0), cluster->getSegment(0));
}

TEST(AudioCluster, TheAttributeFormKeepsTheSegmentsBeforeADamagedOne)
{
    auto a = streamOf(500), b = streamOf(300);
    auto cluster = fileSilenceFileAndFile(a, b);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(cluster->store(*attributes));
    auto restored = IPtr<AudioCluster>::adopt(new AudioCluster);
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->countSubstreams(), 2);
    // The attributes hold the stream objects themselves, so the restored segments point to the
    // very same a and b.
    expectSegments(*restored, {{a, 0, 200, 0}, {nullptr, 0, 10, 200}, {a, 200, 300, 210}, {b, 0, 300, 510}});

    auto damaged = IPtr<FAttributes>::adopt(new FAttributes);
    damaged->addObject("Substreams", a, false);
    for (int32_t i = 0; i < 3; ++i) {
        auto* set = new FAttributes;
        set->setObject("Stream", a, false);
        set->setInt("Offset", 100 * i);
        set->setInt("Length", 100);
        // The second of the three sets gets no start and thereby counts as damaged.
        if (i != 1)
            set->setInt("Start", 100 * i);
        damaged->addSubAttributes("Segments", set);
    }
    ASSERT_TRUE(restored->restore(*damaged));
    // Reading stops at the damaged set, so the intact third one is dropped as well. What the
    // cluster held from the first restore is replaced.
    expectSegments(*restored, {{a, 0, 100, 0}});
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("AudioCluster"));
    EXPECT_TRUE(made);
}

// The stored set refers to the live substreams: reading it back must not let go of them first.
TEST(AudioCluster, RestoringFromItsOwnStoredSetKeepsItsSubstreamsAndSegments)
{
    // Plain pointers that hold no reference. They stay valid after the block because the cluster
    // keeps the streams.
    AudioStream* a = nullptr;
    AudioStream* b = nullptr;
    IPtr<AudioCluster> cluster;
    {
        auto first = streamOf(500), second = streamOf(300);
        cluster = fileSilenceFileAndFile(first, second);
        a = first.get();
        b = second.get();
    }
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(cluster->store(*attributes));
    // At this point the cluster alone holds the two streams. Letting go of them before reading the
    // set would destroy them while the set still refers to them.
    ASSERT_TRUE(cluster->restore(*attributes));
    ASSERT_EQ(cluster->countSubstreams(), 2);
    EXPECT_EQ(cluster->getSubstream(0), a);
    EXPECT_EQ(cluster->getSubstream(1), b);
    // One reference as before: the restore neither lost the cluster's own nor added a second.
    EXPECT_EQ(a->getRefCount(), 1);
    expectSegments(*cluster, {{a, 0, 200, 0}, {nullptr, 0, 10, 200}, {a, 200, 300, 210}, {b, 0, 300, 510}});
}

// Through a document the segments find their streams among the substreams again, so none of
// them comes back silent.
TEST(AudioCluster, ADocumentKeepsEverySegmentOnItsSubstream)
{
    auto a = streamOf(500), b = streamOf(300);
    auto cluster = fileSilenceFileAndFile(a, b);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    stored->setObject("Cluster", cluster, false);
    auto document = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The writer's block ends before the document is rewound and read.
        FAttributesXmlArchive writer(*document, FAttributesXmlArchive::kSaving);
        ASSERT_TRUE(writer.writeAttributes("Document", *stored));
    }
    document->rewind();
    auto read = IPtr<FAttributes>::adopt(new FAttributes);
    {
        FAttributesXmlArchive reader(*document, FAttributesXmlArchive::kLoading);
        ASSERT_TRUE(reader.readAttributes("Document", *read));
    }
    auto object = IPtr<CmObject>::adopt(read->getObject("Cluster", "AudioCluster"));
    ASSERT_TRUE(object);
    auto* back = static_cast<AudioCluster*>(object.get());
    ASSERT_EQ(back->countSubstreams(), 2);
    // The streams read back are other objects than a and b, so the segments are compared with the
    // restored cluster's own substreams.
    AudioStream* first = back->getSubstream(0);
    AudioStream* second = back->getSubstream(1);
    expectSegments(*back, {{first, 0, 200, 0}, {nullptr, 0, 10, 200}, {first, 200, 300, 210}, {second, 0, 300, 510}});
}

// An entry of the substream list that is no stream is passed over: the streams after it and
// their segments stay, and the list is read from its start on every restore.
TEST(AudioCluster, AStoredSubstreamThatIsNoStreamLeavesTheOthers)
{
    auto a = streamOf(100), b = streamOf(100);
    // A segment serves as an object that can be stored but is not an audio stream.
    auto stranger = IPtr<AClusterSegment>::adopt(new AClusterSegment);
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    attributes->addObject("Substreams", a, false);
    attributes->addObject("Substreams", stranger, false);
    attributes->addObject("Substreams", b, false);
    for (int32_t i = 0; i < 2; ++i) {
        auto* set = new FAttributes;
        set->setObject("Stream", i == 0 ? a.get() : b.get(), false);
        set->setInt("Offset", 0);
        set->setInt("Length", 100);
        set->setInt("Start", 100 * i);
        attributes->addSubAttributes("Segments", set);
    }
    // Both passes read the same attributes into a new cluster. The second would find fewer
    // substreams if the first had left the list at its end.
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto restored = IPtr<AudioCluster>::adopt(new AudioCluster);
        ASSERT_TRUE(restored->restore(*attributes));
        ASSERT_EQ(restored->countSubstreams(), 2);
        EXPECT_EQ(restored->getSubstream(0), a.get());
        EXPECT_EQ(restored->getSubstream(1), b.get());
        expectSegments(*restored, {{a, 0, 100, 0}, {b, 0, 100, 100}});
    }
}

// A stored segment that names a stream the substreams do not hold would keep a pointer that
// nothing holds once the stored form is gone: it comes back silent, in its place and length.
TEST(AudioCluster, AStoredSegmentOfAStreamThatIsNoSubstreamComesBackSilent)
{
    auto a = streamOf(100);
    auto restored = IPtr<AudioCluster>::adopt(new AudioCluster);
    {
        auto damaged = IPtr<FAttributes>::adopt(new FAttributes);
        damaged->addObject("Substreams", a, false);
        for (int32_t i = 0; i < 2; ++i) {
            auto* set = new FAttributes;
            // Only the stored form holds the second segment's stream.
            set->setObject("Stream", i == 0 ? a.get() : new AudioMemoryStream, i != 0);
            set->setInt("Offset", 0);
            set->setInt("Length", 100);
            set->setInt("Start", 100 * i);
            damaged->addSubAttributes("Segments", set);
        }
        ASSERT_TRUE(restored->restore(*damaged));
    }
    // Checked after the block, when the stored form and the stream it held are gone. The segment
    // must no longer point to that stream.
    expectSegments(*restored, {{a, 0, 100, 0}, {nullptr, 0, 100, 100}});
}

TEST(AudioCluster, ABinarySegmentOfAStreamThatIsNoSubstreamComesBackSilent)
{
    auto a = streamOf(100), stray = streamOf(100);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(100, 100, nullptr, 0));
    // Set directly, because insertRange would have added stray to the substreams.
    cluster->getSegment(1)->stream = stray;
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(cluster));
    }
    stream->rewind();
    IPtr<CmObject> read;
    {
        CmObjectArchive reader(*stream, false);
        read = IPtr<CmObject>::adopt(reader.readObject("AudioCluster"));
    }
    ASSERT_TRUE(read);
    auto* back = static_cast<AudioCluster*>(read.get());
    ASSERT_EQ(back->countSubstreams(), 1);
    // The stray stream is not brought back as a substream, and its segment keeps its 100 frames as
    // silence.
    expectSegments(*back, {{back->getSubstream(0), 0, 100, 0}, {nullptr, 0, 100, 100}});
}

TEST(AudioCluster, TheBinaryFormBringsBackStreamsAndSegments)
{
    auto a = streamOf(300), b = streamOf(200);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    // Inserting b at 100 cuts a in two, so two of the three segments share one stream. Reading
    // must bring them back onto a single object.
    ASSERT_TRUE(cluster->insertRange(100, 200, b, 0));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(cluster));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("AudioCluster"));
    ASSERT_TRUE(read);
    auto* back = static_cast<AudioCluster*>(read.get());
    ASSERT_EQ(back->countSubstreams(), 2);
    ASSERT_EQ(back->countSegments(), 3);
    EXPECT_EQ(back->getSegment(0)->stream, back->getSubstream(0));
    EXPECT_EQ(back->getSegment(1)->stream, back->getSubstream(1));
    // The third segment is the rest of a, which goes on at frame 100 after the inserted b.
    EXPECT_EQ(back->getSegment(2)->offset, 100);
    EXPECT_EQ(back->getFrameCount(), 500);
    // Equality goes by content here, since the streams read back are new objects.
    EXPECT_TRUE(back->isEqual(cluster));
}

TEST(AudioCluster, TheBinaryFormLeadsWithTheFilePathWhichTheArchiveKeeps)
{
    // No file needs to exist: only the path is written.
    const FNPath where(ConstString("/nonexistent/vorn/kick.wav"), kFile);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(where));
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(cluster));
    }
    std::vector<uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
    // A record after the cluster that refers back to the path's record: the int32 position of
    // that record's size field, which follows the class entry's name and int16 version.
    const std::string name = where.className();
    // The search takes in the name's closing zero byte, so a longer name that merely begins the
    // same way does not match.
    const auto entry = std::search(bytes.begin(), bytes.end(), name.c_str(), name.c_str() + name.size() + 1);
    ASSERT_NE(entry, bytes.end()) << "the cluster's record holds the path";
    // For a name of 5 letters found at byte 20 this gives 20 + 5 + 1 + 2 = 28, the 1 being the
    // closing zero byte and the 2 the version.
    const int32_t sizeAt = int32_t(entry - bytes.begin()) + int32_t(name.size()) + 1 + 2;
    const auto* position = reinterpret_cast<const uint8_t*>(&sizeAt);
    // The four bytes go in as they lie in memory, right after the cluster's record, where the next
    // readObject call expects an object.
    bytes.insert(bytes.end(), position, position + 4);

    auto input = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*input, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("AudioCluster"));
    ASSERT_TRUE(read);
    // The path at the head of the record is not counted among the substreams.
    EXPECT_EQ(static_cast<AudioCluster*>(read.get())->countSubstreams(), 1);
    // Follows the appended back reference. It finds the path only if the archive kept it when the
    // cluster was read.
    auto path = IPtr<CmObject>::adopt(reader.readObject("FPath"));
    ASSERT_TRUE(path);
    EXPECT_EQ(reader.getResult(), 0);
    String text;
    static_cast<FPath*>(path.get())->getFullPath(text);
    String expected;
    where.getFullPath(expected);
    EXPECT_EQ(text.compare(expected), 0);
    // The archive's own reference, the one the cluster had it keep, and this test's.
    EXPECT_EQ(static_cast<FPath*>(path.get())->getRefCount(), 3);
}

TEST(AudioCluster, TheFilePathTakesNoNumberInTheCompactArchive)
{
    // The compact archive numbers shared records only: the unshared path must not shift the
    // numbers of the streams in the cluster nor of a reference to the file after it.
    const FNPath where(ConstString("/nonexistent/vorn/snare.wav"), kFile);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(where));
    auto other = streamOf(200);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(file));
    ASSERT_TRUE(cluster->insertRange(0, 200, other, 0));
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmCompactObjectArchive writer(*stream, CmStreamContext::kWriting);
        // All three go through one archive, so the file and the other stream are written again as
        // references to objects it already holds.
        ASSERT_TRUE(writer.writeObject(cluster));
        ASSERT_TRUE(writer.writeObject(file));
        ASSERT_TRUE(writer.writeObject(other));
    }
    stream->rewind();
    CmCompactObjectArchive reader(*stream, CmStreamContext::kReading);
    auto read = IPtr<CmObject>::adopt(reader.readObject("AudioCluster"));
    ASSERT_TRUE(read);
    EXPECT_EQ(reader.getResult(), 0);
    auto* back = static_cast<AudioCluster*>(read.get());
    ASSERT_EQ(back->countSubstreams(), 2);
    EXPECT_TRUE(back->getSubstream(0)->isTypeOf("AudioFile", true));
    // The segments refer to the streams at the places they had.
    auto indexOf = [](const AudioCluster& c, const AudioStream* s) {
        for (int32_t k = 0; k < c.countSubstreams(); ++k)
            if (c.getSubstream(k) == s)
                return k;
        return -1;
    };
    ASSERT_EQ(back->countSegments(), cluster->countSegments());
    // Makes sure that the loop below compares at least one segment and does not pass by doing
    // nothing.
    ASSERT_GT(back->countSegments(), 0);
    for (int32_t i = 0; i < back->countSegments(); ++i)
        EXPECT_EQ(indexOf(*back, back->getSegment(i)->stream), indexOf(*cluster, cluster->getSegment(i)->stream)) << i;
    auto fileBack = IPtr<CmObject>::adopt(reader.readObject("AudioFile"));
    auto otherBack = IPtr<CmObject>::adopt(reader.readObject("AudioStream"));
    EXPECT_EQ(reader.getResult(), 0);
    // The references must lead to the cluster's own objects. Had the path taken a number, both
    // would point to the wrong record.
    EXPECT_EQ(fileBack.get(), back->getSubstream(0));
    EXPECT_EQ(otherBack.get(), back->getSubstream(1));
}

TEST(AudioCluster, ValidityCutsASingleSegmentToItsStreamButNotSeveral)
{
    // A segment claiming 900 frames of a 600-frame stream stands in for a file that shrank.
    auto shorter = streamOf(600);
    auto truncated = IPtr<AudioCluster>::adopt(new AudioCluster(shorter));
    // The length is set directly, since an insert would refuse more frames than the stream has.
    truncated->getSegment(0)->length = 900;
    // The check also repairs: with a single segment it cuts 900 to the stream's 600 frames and
    // reports the cluster as valid.
    EXPECT_TRUE(truncated->isValid());
    EXPECT_EQ(truncated->getSegment(0)->length, 600);
    // The silence at the front makes two segments. Cutting the second is then not done, and the
    // same excess makes the cluster invalid.
    ASSERT_TRUE(truncated->insertRange(0, 10, nullptr, 0));
    truncated->getSegment(1)->length = 900;
    EXPECT_FALSE(truncated->isValid());
}

TEST(AudioCluster, QueriesWalkTheSegments)
{
    auto a = streamOf(300), b = streamOf(200);
    auto cluster = IPtr<AudioCluster>::adopt(new AudioCluster(a));
    ASSERT_TRUE(cluster->insertRange(100, 50, nullptr, 0));
    ASSERT_TRUE(cluster->insertRange(350, 200, b, 0));
    // a 0..99, silence 100..149, a 150..349, b 350..549
    EXPECT_EQ(cluster->nextStreamSegment(cluster->getSegment(0)), cluster->getSegment(2));
    EXPECT_EQ(cluster->nextStreamSegment(cluster->getSegment(3)), nullptr);
    std::vector<int64_t> starts;
    // The range begins inside the silence, and the callback still receives that segment's own
    // start, 100, and not 120.
    cluster->collectSegments([&](AClusterSegment*, int64_t start) { starts.push_back(start); }, 120, 360);
    EXPECT_EQ(starts, (std::vector<int64_t>{100, 150, 350}));
    auto copy = IPtr<AudioCluster>::adopt(new AudioCluster);
    ASSERT_TRUE(copy->setContent(cluster));
    EXPECT_TRUE(copy->sameContent(*cluster, 0, 550, true));
    // A range that begins before the cluster can be compared as well.
    EXPECT_TRUE(copy->sameContent(*cluster, -20, 100, true));
    ASSERT_TRUE(copy->removeRange(200, 10));
    EXPECT_FALSE(copy->sameContent(*cluster, 0, 550, true));
    // The removal began at frame 200, so the first 200 frames still agree although the comparison
    // of the whole fails.
    EXPECT_TRUE(copy->sameContent(*cluster, 0, 200, true));
    // Moves b to the front of the substream list, and a becomes the second.
    copy->setFirstSubstream(b);
    EXPECT_EQ(copy->firstSubstream(), b.get());
    EXPECT_EQ(copy->getSubstream(1), a.get());
    auto whole = IPtr<AudioCluster>::adopt(new AudioCluster);
    // A plain stream as content gives one segment over its whole length, where a cluster as
    // content brings its segments along.
    ASSERT_TRUE(whole->setContent(b));
    EXPECT_EQ(whole->countSegments(), 1);
    EXPECT_EQ(whole->getFrameCount(), 200);
}

} // namespace
} // namespace vorn
