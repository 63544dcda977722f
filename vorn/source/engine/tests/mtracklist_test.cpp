// Tests of track lists: order by position, placing beside a track, activation order and the
// stored "Tracks".
#include "engine/mtracklist.h"

#include "collect/fmemorystream.h"
#include "engine/mstoreoptions.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testcommands.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;

// Writes "on N" and "off N" into the test's log when it is activated and deactivated.
class LoggingLeaf : public LeafEvent
{
public:
    VORN_DECLARE_TYPE(LoggingLeaf, LeafEvent)

    LoggingLeaf(std::vector<std::string>* log, int32_t number) : LeafEvent(double(10 - number)), log_(log)
    {
        // The base class gets 10 - number as the start, so leaves 1, 2 and 3 start at 9, 8 and 7.
        // With falling starts, an activation order of 1, 2, 3 can only come from the position in
        // the list, not from sorting by start.
        tag = number;
    }
    bool activate() override
    {
        log_->push_back("on " + std::to_string(tag));
        return true;
    }
    bool deactivate() override
    {
        log_->push_back("off " + std::to_string(tag));
        return true;
    }

protected:
    ~LoggingLeaf() override = default;

private:
    // Borrowed from the test, which declares the log before the list so that it is destroyed after
    // the leaves.
    std::vector<std::string>* log_;
};

// Reads the tags in list order. The cast is unchecked, so the node may hold nothing but
// LeafEvents.
std::vector<int32_t> tagsOf(const MDataNode& node)
{
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < node.countEvents(); ++i)
        tags.push_back(static_cast<LeafEvent*>(node.eventAt(i))->tag);
    return tags;
}

// The caller owns the new leaf. A successful addEvent or insert takes it over; a leaf that is
// never added has to be adopted by the test itself.
LeafEvent* tagged(double start, int32_t tag)
{
    LeafEvent* leaf = test::makeLeaf(start);
    leaf->tag = tag;
    return leaf;
}

TEST(MTrackList, AddingAppendsWhateverTheStarts)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(ConstString("Tracks")));
    // Sorted by start, the tags would read 4, 2, 3, 1; the expected 1, 2, 3, 4 shows that the
    // starts play no part.
    const double starts[] = {5.0, 1.0, 3.0, 0.0};
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(list->addEvent(tagged(starts[i], i + 1)));
    EXPECT_EQ(tagsOf(*list), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(list->eventAt(2)->getParentNode(), list.get());
}

TEST(MTrackList, TracksArePlacedBesideAListedTrackOnly)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList);
    IPtr<MTrackList> other = IPtr<MTrackList>::adopt(new MTrackList);
    LeafEvent* first = tagged(0.0, 1);
    LeafEvent* last = tagged(0.0, 2);
    LeafEvent* foreign = tagged(0.0, 9);
    ASSERT_TRUE(list->addEvent(first));
    ASSERT_TRUE(list->addEvent(last));
    ASSERT_TRUE(other->addEvent(foreign));
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(list->newAccessor(MAccessor::kWrite));
    auto* tracks = static_cast<MTrackListAccessor*>(accessor.get());
    // Confirms the unchecked cast above before the accessor's own methods are used.
    ASSERT_TRUE(tracks->isA("MTrackListAccessor"));
    LeafEvent* front = tagged(7.0, 3);
    LeafEvent* middle = tagged(7.0, 4);
    // Every insert of this leaf is meant to fail, which leaves it with the test, so an IPtr holds
    // it to release it at the end.
    IPtr<LeafEvent> stray = IPtr<LeafEvent>::adopt(tagged(0.0, 5));
    EXPECT_TRUE(tracks->insertBefore(first, front));
    EXPECT_TRUE(tracks->insertAfter(first, middle));
    // The refusals, in turn: a neighbour that belongs to another list, no neighbour, no track, a
    // track already in this list, and a track already in another one. None of them may change a
    // list or give the stray leaf a parent.
    EXPECT_FALSE(tracks->insertAfter(foreign, stray.get()));
    EXPECT_FALSE(tracks->insertBefore(nullptr, stray.get()));
    EXPECT_FALSE(tracks->insertBefore(first, nullptr));
    EXPECT_FALSE(tracks->insertAfter(last, middle));
    EXPECT_FALSE(tracks->add(foreign));
    EXPECT_EQ(stray->getParentNode(), nullptr);
    // Ends the write access before the lists are read directly.
    accessor = nullptr;
    // From 1, 2 the first insert gives 3, 1, 2 and the second 3, 1, 4, 2. The start of 7.0 on both
    // new leaves does not move them behind the others.
    EXPECT_EQ(tagsOf(*list), (std::vector<int32_t>{3, 1, 4, 2}));
    EXPECT_EQ(tagsOf(*other), (std::vector<int32_t>{9}));
}

TEST(MTrackList, SeekingLeavesTheCursorWhereItWas)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList);
    ASSERT_TRUE(list->addEvent(tagged(4.0, 1)));
    ASSERT_TRUE(list->addEvent(tagged(0.0, 2)));
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(list->newAccessor(MAccessor::kRead));
    // Moves the cursor from tag 1 to tag 2. A seek by time to 4.0 would go back to tag 1, which
    // starts there, so staying on tag 2 shows that seek does nothing on a list ordered by
    // position.
    accessor->next();
    accessor->seek(4.0);
    EXPECT_EQ(static_cast<LeafEvent*>(accessor->current())->tag, 2);
}

TEST(MTrackList, ActivationRunsFirstToLastAndDeactivationLastToFirst)
{
    std::vector<std::string> log;
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList);
    for (int32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(list->addEvent(new LoggingLeaf(&log, i)));
    // One log takes both passes, so the expected text also shows that deactivation mirrors
    // activation: the last track switched on is the first switched off.
    list->activate();
    list->deactivate();
    EXPECT_EQ(log, (std::vector<std::string>{"on 1", "on 2", "on 3", "off 3", "off 2", "off 1"}));
}

TEST(MTrackList, EveryListIsMarkedAsATrackListAndANamedOneIsNotIndexed)
{
    IPtr<MTrackList> plain = IPtr<MTrackList>::adopt(new MTrackList);
    IPtr<MTrackList> named = IPtr<MTrackList>::adopt(new MTrackList(ConstString("Folder")));
    // The clone is included because its flags and name must survive copying, not just
    // construction.
    IPtr<MTrackList> copied = IPtr<MTrackList>::adopt(static_cast<MTrackList*>(named->clone()));
    for (MTrackList* list : {plain.get(), named.get(), copied.get()})
        EXPECT_TRUE(list->getNodeFlags() & MDataNode::kTrackList);
    // Indexing depends on how the list was made: the default constructor turns it on, the one
    // taking a name leaves it off.
    EXPECT_TRUE(plain->getNodeFlags() & MDataNode::kIndexed);
    EXPECT_FALSE(named->getNodeFlags() & MDataNode::kIndexed);
    EXPECT_EQ(copied->getName(), FString("Folder"));
}

TEST(MTrackList, StoredTracksComeBackInOrderPointingToTheList)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(ConstString("Folder")));
    const char* names[] = {"Bass", "Drums", "Keys"};
    for (const char* name : names) {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        node->setName(ConstString(name));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        // Node and implementation are released at the end of each pass, so the track event has to
        // hold references of its own. The event itself goes to the list.
        ASSERT_TRUE(list->addEvent(new MTrackEvent(node.get(), implementation.get())));
    }
    IPtr<FAttributes> stored = test::storedAndReadBack(*list);
    ASSERT_TRUE(stored);
    // The events are stored under "Tracks" in place of the "Events" attribute, so a reader looking
    // for "Events" finds nothing.
    EXPECT_EQ(stored->getListCount("Tracks"), 3);
    EXPECT_FALSE(stored->hasAttribute("Events"));
    IPtr<MTrackList> back = IPtr<MTrackList>::adopt(new MTrackList);
    ASSERT_TRUE(back->restore(*stored));
    ASSERT_EQ(back->countEvents(), 3);
    EXPECT_EQ(back->getName(), FString("Folder"));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(back->eventAt(i)->isA("MTrackEvent"));
        // The parent must be the list that restored the tracks, not the one they were stored from.
        EXPECT_EQ(back->eventAt(i)->getParentNode(), back.get());
    }
}

TEST(MTrackList, NothingIsStoredWhileTheOptionsLeaveOutTheProjectFiles)
{
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(ConstString("Folder")));
    // An event without node or implementation is enough, since only the number of stored entries
    // matters here.
    ASSERT_TRUE(list->addEvent(new MTrackEvent(nullptr, nullptr)));
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    // The options are global. They are set back right after the call, with the result kept in a
    // local, so that no ASSERT can leave the test while they still apply and spoil later tests.
    MStoreOptions::set(MStoreOptions::kOmitProjectFiles);
    bool result = list->store(*stored);
    MStoreOptions::set(0);
    // Leaving everything out counts as success: store returns true and writes no attribute, not
    // even the name.
    EXPECT_TRUE(result);
    EXPECT_EQ(stored->countAttributes(), 0);
    // The same list and the same attributes now give a full record, so the empty result above came
    // from the option alone.
    ASSERT_TRUE(list->store(*stored));
    EXPECT_EQ(stored->getListCount("Tracks"), 1);
    EXPECT_TRUE(stored->hasAttribute("Name"));
}

// The node's own binary record, without the archive's class record around it.
std::vector<uint8_t> recordOf(const MListNode& node)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        // The inner scope ends the archive before the stream's bytes are taken.
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(node.writeBinary(writer));
    }
    const uint8_t* data = stream->getData();
    // Copied, because the stream and its buffer go when the function returns.
    return std::vector<uint8_t>(data, data + stream->getSize());
}

TEST(MTrackList, TheBinaryRecordHoldsAReservedWordBetweenTheNodeAndItsTracks)
{
    // The same name, domain and (no) events as a plain list node: the track list's record is
    // the node's part, a reserved int16 of 0, then the event count.
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(ConstString("Folder")));
    IPtr<MListNode> plain = IPtr<MListNode>::adopt(new MListNode);
    plain->setName(ConstString("Folder"));
    // The domain is part of the record, so it has to match for the two byte sequences to be
    // comparable.
    plain->setDomain(list->getDomain());
    const std::vector<uint8_t> node = recordOf(*plain);
    ASSERT_GE(node.size(), 4u);
    // The last four bytes of a node without events are its event count. The expected record is
    // everything before them, two zero bytes, then the count, making it two bytes longer than the
    // plain node's.
    std::vector<uint8_t> expected(node.begin(), node.end() - 4);
    expected.insert(expected.end(), {0, 0});
    expected.insert(expected.end(), node.end() - 4, node.end());
    EXPECT_EQ(recordOf(*list), expected);

    // Tracks come back in their order through a record whose reserved word is not 0.
    for (const char* name : {"Bass", "Drums"}) {
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
        content->setName(ConstString(name));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        ASSERT_TRUE(list->addEvent(new MTrackEvent(content.get(), implementation.get())));
    }
    std::vector<uint8_t> bytes = recordOf(*list);
    // Counted back from the end of the empty list's record: four bytes of event count and two of
    // reserved word make 6. The offset also holds for the list with tracks, since the name and
    // domain in front of it are unchanged.
    const size_t reservedAt = expected.size() - 6;
    ASSERT_GT(bytes.size(), reservedAt + 2);
    // One changed byte makes the word non-zero in either byte order. The reader must skip the word
    // whatever it holds, and not take it for part of the count.
    bytes[reservedAt] = 7;
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    IPtr<MTrackList> back = IPtr<MTrackList>::adopt(new MTrackList);
    EXPECT_TRUE(back->readBinary(reader));
    EXPECT_EQ(back->getName(), FString("Folder"));
    ASSERT_EQ(back->countEvents(), 2);
    EXPECT_EQ(back->eventAt(0)->getListNode()->getName(), FString("Bass"));
    EXPECT_EQ(back->eventAt(1)->getListNode()->getName(), FString("Drums"));
    // Reading the binary record has to set the parent, just as restoring from attributes does.
    EXPECT_EQ(back->eventAt(1)->getParentNode(), back.get());
}

} // namespace
} // namespace vorn
