// Tests of event lists and event paths.
#include "engine/meventlist.h"

#include "collect/cmarray.h"
#include "collect/tests/attributetest.h"
#include "collect/fattributes.h"
#include "collect/fstoredobject.h"
#include "collect/fmemorystream.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Puts event lists through cloning, assignment and restoring from stored attributes, and names
// single events by paths of positions counted down from the root. The list tests build small
// lists, pass them through one of these operations and walk the links from the head to compare
// order, values and object identity. The path tests share one tree of tracks, parts and notes: a
// path is made from a note's node and resolved against the same root, directly or after a trip
// through a stream. Because a path holds positions and no pointers, it names whatever event lies
// at those positions when it is resolved.
TEST(MEventList, MadeFromAContainerHoldsClonesOfItsEventsInOrder)
{
    IPtr<CmArray> source = IPtr<CmArray>::adopt(new CmArray);
    IPtr<MMidiNote> high = IPtr<MMidiNote>::adopt(new MMidiNote(1.0, 1.0, 5));
    IPtr<MMidiNote> low = IPtr<MMidiNote>::adopt(new MMidiNote(1.0, 1.0, 3));
    IPtr<MMidiNote> early = IPtr<MMidiNote>::adopt(new MMidiNote(0.5, 1.0, 9));
    IPtr<CmArray> stranger = IPtr<CmArray>::adopt(new CmArray);
    // Added out of time order, with an object among them that is no event; that one must be left
    // out, so four entries give three events.
    source->add(high.get());
    source->add(stranger.get());
    source->add(low.get());
    source->add(early.get());
    IPtr<MEventList> list = IPtr<MEventList>::adopt(new MEventList(*source));
    ASSERT_EQ(list->count(), 3);
    std::vector<int32_t> pitches;
    for (CmIDLink* link = list->getHead(); link; link = link->getNext()) {
        // The list must link clones: the source array goes on holding its own notes.
        EXPECT_NE(link, high.get());
        pitches.push_back(static_cast<MEvent*>(link)->getVertical());
    }
    // The start decides first, so pitch 9 at 0.5 leads. The two notes at 1.0 tie and the lower
    // pitch goes first: 3 before 5, although 5 was added earlier.
    EXPECT_EQ(pitches, (std::vector<int32_t>{9, 3, 5}));

    IPtr<MEventList> copy = IPtr<MEventList>::adopt(static_cast<MEventList*>(list->clone()));
    EXPECT_EQ(copy->count(), 3);
    IPtr<MEventList> other = IPtr<MEventList>::adopt(new MEventList);
    other->assign(*copy);
    // Assigning a list to itself must keep its events; clearing the target before copying would
    // leave nothing to copy.
    other->assign(*other);
    EXPECT_EQ(other->count(), 3);
    // The search goes by identity: an event with the same values is in this list, but the copy's
    // own head is not.
    EXPECT_EQ(other->findEqual(copy->getHead()), nullptr);
}

// An event stored as a copy of a class this program does not know is passed over; the events
// stored after it are restored, in order.
TEST(MEventList, RestorePassesOverAnEventThatCannotBeMadeAndKeepsTheRest)
{
    // Wraps an event's stored attributes under a class name and an id. A null event leaves the
    // attributes empty, which is enough for a class that cannot be made.
    auto stored = [](uint64_t id, const char* className, MEvent* event) {
        auto* content = new FAttributes;
        if (event) {
            EXPECT_TRUE(event->store(*content));
        }
        return new FXmlInstance(id, ConstString(className), content);
    };
    IPtr<MMidiNote> first = IPtr<MMidiNote>::adopt(new MMidiNote(0.0, 1.0, 60));
    IPtr<MMidiNote> third = IPtr<MMidiNote>::adopt(new MMidiNote(2.0, 1.0, 64));
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    // Calls with the same key add up to a sequence, so the order of these calls is the stored
    // order.
    ASSERT_TRUE(set->addObject("Events", stored(1, "MMidiNote", first.get()), true));
    ASSERT_TRUE(set->addObject("Events", stored(2, "NoEventOfThisName", nullptr), true));
    ASSERT_TRUE(set->addObject("Events", stored(3, "MMidiNote", third.get()), true));

    IPtr<MEventList> list = IPtr<MEventList>::adopt(new MEventList);
    // An event that cannot be made does not count as a failure of the whole restore.
    EXPECT_TRUE(list->restore(*set));
    std::vector<int32_t> pitches;
    for (CmIDLink* link = list->getHead(); link; link = link->getNext())
        pitches.push_back(static_cast<MEvent*>(link)->getVertical());
    EXPECT_EQ(pitches, (std::vector<int32_t>{60, 64}));
}

// The events of a plain list or a node, in order.
std::vector<MEvent*> eventsOf(CmObject* holder)
{
    std::vector<MEvent*> events;
    // A null holder or one of another class gives an empty vector. The pointers returned are
    // borrowed and last only as long as the holder keeps the events.
    if (holder && holder->isTypeOf("MEventList", true)) {
        for (CmIDLink* link = static_cast<MEventList*>(holder)->getHead(); link; link = link->getNext())
            events.push_back(static_cast<MEvent*>(link));
    } else if (holder && holder->isTypeOf("MDataNode", true)) {
        auto* node = static_cast<MDataNode*>(holder);
        for (int32_t i = 0; i < node->countEvents(); ++i)
            events.push_back(node->eventAt(i));
    }
    return events;
}

// A document can name one stored event in two holders, plain lists or nodes: the first holds it
// and the second a copy, rather than link an event held already into its own events too, which
// a plain list cannot see when it is another list's only event.
TEST(MEventList, AStoredEventTwoHoldersNameIsLinkedOnceAndTheOtherHoldsACopy)
{
    using NewHolder = CmObject* (*)();
    const NewHolder kinds[] = {[]() -> CmObject* { return new MEventList; },
                               []() -> CmObject* { return new MListNode; }};
    // Adds notes one unit apart: a count of 3 gives starts 1.0, 2.0, 3.0 and pitches 60, 61, 62.
    const auto fill = [](CmObject* holder, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            auto* note = new MMidiNote(1.0 + i, 0.5, 60 + i);
            if (holder->isTypeOf("MEventList", true)) {
                // A plain list must be told to own before the append, or nobody would release the
                // new note.
                static_cast<MEventList*>(holder)->setOwnership(CmContainer::kTakesOver);
                static_cast<MEventList*>(holder)->append(note);
            } else {
                static_cast<MDataNode*>(holder)->addEvent(note);
            }
        }
    };
    for (const test::AttributeForm& form : test::kAttributeForms) {
        for (const NewHolder firstKind : kinds) {
            for (const NewHolder secondKind : kinds) {
                // One event is the hard case for a plain list, since a sole event has no
                // neighbours to show that it is linked; three cover the ordinary one.
                for (const int32_t count : {1, 3}) {
                    IPtr<CmObject> first = IPtr<CmObject>::adopt(firstKind());
                    IPtr<CmObject> second = IPtr<CmObject>::adopt(secondKind());
                    SCOPED_TRACE(std::string(form.name) + " " + first->className() + " then " +
                                 second->className() + " of " + std::to_string(count));
                    fill(first.get(), count);
                    // The document: the first holder's stored form and the second's, which names
                    // the first one's events as its own.
                    IPtr<FAttributes> firstStored = IPtr<FAttributes>::adopt(new FAttributes);
                    IPtr<FAttributes> secondStored = IPtr<FAttributes>::adopt(new FAttributes);
                    ASSERT_TRUE(first->store(*firstStored));
                    // Stored while still empty, so that the only events in its attributes are
                    // those added from the first holder below.
                    ASSERT_TRUE(second->store(*secondStored));
                    // The very same objects are added, not copies, so the document meets each
                    // event twice when it is written.
                    for (MEvent* event : eventsOf(first.get()))
                        ASSERT_TRUE(secondStored->addObject("Events", event, false));
                    IPtr<FAttributes> document = IPtr<FAttributes>::adopt(new FAttributes);
                    document->setObject(
                        "first", new FXmlInstance(1, ConstString(first->className()), firstStored.detach()), true);
                    document->setObject(
                        "second", new FXmlInstance(2, ConstString(second->className()), secondStored.detach()), true);
                    IPtr<FAttributes> back = form.writtenAndReadBack(*document);
                    ASSERT_TRUE(back);

                    IPtr<CmObject> firstBack = IPtr<CmObject>::adopt(back->getObject("first"));
                    IPtr<CmObject> secondBack = IPtr<CmObject>::adopt(back->getObject("second"));
                    const std::vector<MEvent*> firstEvents = eventsOf(firstBack.get());
                    const std::vector<MEvent*> secondEvents = eventsOf(secondBack.get());
                    ASSERT_EQ(firstEvents.size(), size_t(count));
                    ASSERT_EQ(secondEvents.size(), size_t(count));
                    for (int32_t i = 0; i < count; ++i) {
                        // Equal values at different addresses show a copy; the same address would
                        // mean one event linked into two holders.
                        EXPECT_NE(secondEvents[size_t(i)], firstEvents[size_t(i)]);
                        EXPECT_EQ(secondEvents[size_t(i)]->getStart(), firstEvents[size_t(i)]->getStart());
                        EXPECT_EQ(secondEvents[size_t(i)]->getVertical(), firstEvents[size_t(i)]->getVertical());
                    }
                    // Each holder goes on as a list of its own.
                    fill(secondBack.get(), 1);
                    // The note just added repeats the start and pitch of the first one and still
                    // counts as a further event. With a count of 3 the first holder stays at 3 and
                    // the second grows to 4; a shared link would disturb the first.
                    EXPECT_EQ(eventsOf(firstBack.get()).size(), size_t(count));
                    EXPECT_EQ(eventsOf(secondBack.get()).size(), size_t(count + 1));
                }
            }
        }
    }
}

TEST(MEventList, ACopyOfANonOwningListOwnsItsClones)
{
    IPtr<test::LeafEvent> a = IPtr<test::LeafEvent>::adopt(test::makeLeaf(1.0));
    IPtr<test::LeafEvent> b = IPtr<test::LeafEvent>::adopt(test::makeLeaf(2.0));
    IPtr<MEventList> plain = IPtr<MEventList>::adopt(new MEventList);
    plain->append(a.get());
    plain->append(b.get());
    // The clones would be nobody's in a list that does not own: the copy owns them.
    IPtr<MEventList> copy = IPtr<MEventList>::adopt(static_cast<MEventList*>(plain->clone()));
    EXPECT_EQ(copy->getOwnership(), CmContainer::kTakesOver);
    ASSERT_EQ(copy->count(), 2);
    // The single reference is the list's own, so the clones go when the copy goes.
    EXPECT_EQ(copy->getHead()->getRefCount(), 1);
    plain->removeAll();
    // The plain list took no reference of its own, so emptying it leaves the test's as the only
    // one.
    EXPECT_EQ(a->getRefCount(), 1);
}

// The tree has a track and a part at index 0 that the path must not name: the second track holds
// parts at 0.0 and 8.0, and the later part holds three notes. A level mixed up or left at zero
// therefore shows in the positions.
struct PathTest : ::testing::Test
{
    void SetUp() override
    {
        root->getListNode()->addEvent(new MMidiTrackEvent(ConstString("first")));
        track = new MMidiTrackEvent(ConstString("second"));
        root->getListNode()->addEvent(track);
        track->getListNode()->addEvent(new MMidiPartEvent(0.0, 4.0));
        part = new MMidiPartEvent(8.0, 4.0);
        track->getListNode()->addEvent(part);
        // The pointer is overwritten on each pass and ends at the note at 2.0, index 2.
        for (double s : {0.0, 1.0, 2.0})
            part->getListNode()->addEvent(note = new MMidiNote(s, 0.5, 60));
    }
    // Holds the whole tree; the pointers below are borrowed from it.
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    MMidiNote* note = nullptr;
};

TEST_F(PathTest, APathNamesTrackPartAndEventAndResolvesBack)
{
    MEventPath path;
    // The positions run from the root downwards: second track, second part, third note.
    ASSERT_TRUE(makePath(path, note->getParentNode(), note));
    ASSERT_EQ(path.count, 3);
    EXPECT_EQ(path.positions[0], 1);
    EXPECT_EQ(path.positions[1], 1);
    EXPECT_EQ(path.positions[2], 2);
    EXPECT_EQ(resolvePath(path, root.get()), note);
    // Popping returns the last position and shortens the path by one level, so what is left names
    // the part.
    EXPECT_EQ(popPath(path), 2);
    EXPECT_EQ(resolvePath(path, root.get()), part);
    // The track has two parts, so position 7 names nothing and resolving gives null.
    path.positions[1] = 7;
    EXPECT_EQ(resolvePath(path, root.get()), nullptr);
}

TEST_F(PathTest, PathsGoThroughStreamsAndBadCountsAreRefused)
{
    MEventPath path;
    ASSERT_TRUE(makePath(path, note->getParentNode(), note));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(writePath(path, *stream));
    // Writing leaves the stream at its end; reading has to start from the beginning again.
    stream->seek(0, 0);
    MEventPath back;
    ASSERT_TRUE(readPath(back, *stream));
    EXPECT_EQ(resolvePath(back, root.get()), note);

    // A count beyond ten and a truncated path are refused without change.
    IPtr<FMemoryStream> bad = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    bad->writeInt16(11);
    bad->seek(0, 0);
    EXPECT_FALSE(readPath(back, *bad));
    IPtr<FMemoryStream> shortStream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // Announces three positions but delivers one, so the reading fails halfway through.
    shortStream->writeInt16(3);
    shortStream->writeInt16(1);
    shortStream->seek(0, 0);
    EXPECT_FALSE(readPath(back, *shortStream));
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(resolvePath(back, root.get()), note);
}

TEST_F(PathTest, AnIndexThePathCannotHoldIsRefused)
{
    MListNode* notes = part->getListNode();
    // These start at 3.0, after the three notes of the fixture, so the node ends with 70,003 notes
    // and index 70,000 exists.
    for (int32_t i = 0; i < 70000; ++i)
        notes->addEvent(new MMidiNote(3.0 + i * 0.001, 0.001, 60));
    MEvent* beyond = notes->eventAt(70000);
    ASSERT_NE(beyond, nullptr);
    MEventPath path;
    // Cut to 16 bits, 70,000 would become 4,464 and silently name another note.
    EXPECT_FALSE(makePath(path, notes, beyond));
    // The first index past the signed 16-bit range, which ends at 32,767; the next check takes
    // that last one.
    EXPECT_FALSE(makePath(path, notes, notes->eventAt(32768)));
    MEvent* highest = notes->eventAt(32767);
    ASSERT_TRUE(makePath(path, notes, highest));
    EXPECT_EQ(resolvePath(path, root.get()), highest);
    // A negative position read from a stream names no event.
    path.positions[2] = -2;
    EXPECT_EQ(resolvePath(path, root.get()), nullptr);
}

} // namespace
} // namespace vorn
