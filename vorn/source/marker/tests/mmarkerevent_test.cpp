// Tests of the position and cycle markers: their flags, kinds, copies, stored forms and records.
#include "marker/mmarkerevent.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// The plain pointer from new carries one reference, which adopt takes over without adding another.
// The object is therefore released when the last IPtr to it ends, and a test never releases it by
// hand.
template <class T>
IPtr<T> make()
{
    return IPtr<T>::adopt(new T);
}

// Writes the event as one object and hands back a copy of the bytes. A failed write is recorded by
// the EXPECT, but the bytes written so far are still returned, so a caller's later check can fail
// as well.
std::vector<uint8_t> archived(const MEvent* event)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        // The inner block ends the archive before the stream is looked at, so whatever the archive
        // still does at its end has happened by then.
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(writer.writeObject(event));
    }
    const uint8_t* data = stream->getData();
    // Copied, because data points into the stream, which is released on return.
    return std::vector<uint8_t>(data, data + stream->getSize());
}

// The marker read back from the bytes; null when reading failed.
IPtr<MMarkerEvent> readMarker(std::vector<uint8_t> bytes)
{
    // The vector is passed by value and lives until the function returns, so its bytes outlast the
    // stream and the archive reading them.
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    CmObject* object = reader.readObject("MMarkerEvent");
    // An object can come back although the reading failed part of the way, so a pointer alone
    // proves nothing: the result code must be 0 too. The type is checked before the static_cast
    // below; isTypeOf also accepts derived classes, so cycle markers pass.
    if (object && (!object->isTypeOf("MMarkerEvent") || reader.getResult() != 0)) {
        // No IPtr owns the object yet, so it has to be released by hand before the empty result is
        // returned.
        object->release();
        return {};
    }
    // A null object from readObject also ends here and gives an empty pointer.
    return IPtr<MMarkerEvent>::adopt(static_cast<MMarkerEvent*>(object));
}

// The two flag words differ in one bit, 0x80, which the position marker has and the cycle marker
// lacks. The checks after the loop show what goes with it: no length and no resizing.
TEST(MMarkerEvent, NewMarkersHaveTheirKindsFlagsAndAnEmptyAttributeSet)
{
    // The second marker comes from a temporary that releases its reference at the end of the
    // expression. The IPtr constructor takes a reference of its own, where adopt would leave a
    // dangling pointer.
    IPtr<MMarkerEvent> markers[] = {make<MMarkerEvent>(), IPtr<MMarkerEvent>(make<MRangeMarkerEvent>().get())};
    const uint32_t flags[] = {0x2380, 0x2300};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(markers[i]->className());
        EXPECT_EQ(markers[i]->getFlags(), flags[i]);
        EXPECT_EQ(markers[i]->getStart(), 0.0);
        EXPECT_EQ(markers[i]->getLength(), 0.0);
        EXPECT_EQ(markers[i]->getID(), 0);
        EXPECT_TRUE(markers[i]->getName().isEmpty());
        EXPECT_FALSE(markers[i]->canMute());
        EXPECT_EQ(markers[i]->getOrderKind(), MEvent::kOrderByInsertion);
        FAttributes* set = markers[i]->getAttributeSet();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->countAttributes(), 0);
        // A second call has to answer the same object; otherwise values put into the set through
        // one call would not be seen through the next.
        EXPECT_EQ(markers[i]->getAttributeSet(), set) << "made once, then kept";
    }
    EXPECT_TRUE(markers[0]->hasNoLength());
    EXPECT_TRUE(markers[0]->isPointEvent());
    EXPECT_FALSE(markers[0]->canResize());
    EXPECT_FALSE(markers[1]->hasNoLength());
    EXPECT_TRUE(markers[1]->canResize());
}

// MCycleEvent behaves as a plain position marker here, with the same flags and no length; the type
// that has a range is MRangeMarkerEvent.
TEST(MMarkerEvent, AnOlderCycleEventIsAPositionMarker)
{
    auto older = make<MCycleEvent>();
    EXPECT_EQ(older->getFlags(), 0x2380u);
    EXPECT_TRUE(older->hasNoLength());
    EXPECT_TRUE(older->isTypeOf("MMarkerEvent"));
    EXPECT_FALSE(older->isTypeOf("MRangeMarkerEvent"));
    older->setID(6);
    IPtr<MMarkerEvent> read = readMarker(archived(older.get()));
    ASSERT_TRUE(read);
    // The class name survives the archive: readMarker asks for an MMarkerEvent, but the object
    // made is of the class that was written.
    EXPECT_STREQ(read->className(), "MCycleEvent");
    EXPECT_EQ(read->getID(), 6);
}

// setRange takes two ends in either order, not a start and a length. The ends 8 and 2 give start 2
// and length 8 - 2 = 6; 1 and 3.5 give start 1 and length 2.5. A position marker ignores setLength
// and stays at 0.
TEST(MMarkerEvent, OnlyACycleMarkerKeepsALengthAndARangeIsOrdered)
{
    auto point = make<MMarkerEvent>();
    point->setLength(4.0);
    EXPECT_EQ(point->getLength(), 0.0);

    auto range = make<MRangeMarkerEvent>();
    range->setRange(8.0, 2.0);
    EXPECT_EQ(range->getStart(), 2.0);
    EXPECT_EQ(range->getLength(), 6.0);
    range->setRange(1.0, 3.5);
    EXPECT_EQ(range->getStart(), 1.0);
    EXPECT_EQ(range->getLength(), 2.5);
}

// A cycle marker answers to both kinds, a position marker to "marker" alone. The row "markers"
// shows that the whole word has to match, not just its beginning.
TEST(MMarkerEvent, KindNamesCompareWithoutCase)
{
    struct Case
    {
        const char* kind;
        bool point;
        bool range;
    };
    const Case cases[] = {
        {"Marker", true, true}, {"MARKER", true, true}, {"RANGE", false, true},
        {"range", false, true}, {"track", false, false}, {"markers", false, false},
    };
    auto point = make<MMarkerEvent>();
    auto range = make<MRangeMarkerEvent>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(point->isKind(c.kind), c.point);
        EXPECT_EQ(range->isKind(c.kind), c.range);
    }
    EXPECT_FALSE(point->isKind(nullptr));
}

TEST(MMarkerEvent, TheMarkerInterfaceAnswersTheNumber)
{
    auto marker = make<MMarkerEvent>();
    marker->setID(7);
    // The query starts from the MEvent side of the object, so the answer has to be moved to the
    // IMarkerObject base; the last check compares it with the address a direct cast gives.
    IPtr<IMarkerObject> face = queryInterface<IMarkerObject>(static_cast<MEvent*>(marker.get()));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->getID(), 7);
    EXPECT_EQ(static_cast<IMarkerObject*>(marker.get()), face.get());
}

TEST(MMarkerEvent, ACopyCarriesATransientMarkAndItsOwnAttributeSet)
{
    auto range = make<MRangeMarkerEvent>();
    range->setRange(1.0, 5.0);
    range->setName(ConstString(u"Verse"));
    range->setID(3);
    range->getAttributeSet()->setString("User:Scene", ConstString(u"12"), true);
    EXPECT_FALSE(range->hasCopyMark());

    // clone returns a new reference typed as a base class, so the result is cast and adopted.
    IPtr<MRangeMarkerEvent> copy = IPtr<MRangeMarkerEvent>::adopt(static_cast<MRangeMarkerEvent*>(range->clone()));
    EXPECT_TRUE(copy->hasCopyMark());
    EXPECT_EQ(copy->getStart(), 1.0);
    EXPECT_EQ(copy->getLength(), 4.0);
    EXPECT_EQ(copy->getID(), 3);
    EXPECT_EQ(copy->getName(), ConstString(u"Verse"));
    ASSERT_NE(copy->getAttributeSet(), nullptr);
    // Separate sets with equal content: a later change to the copy's attributes must not reach the
    // source.
    EXPECT_NE(copy->getAttributeSet(), range->getAttributeSet());
    String scene;
    EXPECT_TRUE(copy->getAttributeSet()->getString("User:Scene", scene));
    EXPECT_EQ(scene, ConstString(u"12"));

    // The copy is written here, not the source, because it carries the mark. A marker without the
    // mark after reading then shows that the mark was dropped on the way.
    IPtr<MMarkerEvent> read = readMarker(archived(copy.get()));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->hasCopyMark()) << "the mark is not written";
    auto stored = make<FAttributes>();
    copy->store(*stored);
    auto restored = make<MRangeMarkerEvent>();
    restored->restore(*stored);
    EXPECT_FALSE(restored->hasCopyMark()) << "nor stored";
}

// Each field gets a value other than its default, so a field that was not read would show. The
// range 10 to 16 comes back as start 10 and length 6, and the flags again differ by kind.
TEST(MMarkerEvent, BothMarkersComeBackFromAnArchiveWithTheirFieldsAndFlags)
{
    auto point = make<MMarkerEvent>();
    point->setStart(2.25);
    point->setName(ConstString(u"Intro"));
    point->setID(4);
    auto range = make<MRangeMarkerEvent>();
    range->setRange(10.0, 16.0);
    range->setID(9);
    range->getAttributeSet()->setString("User:Take", ConstString(u"yes"), true);

    IPtr<MMarkerEvent> readPoint = readMarker(archived(point.get()));
    ASSERT_TRUE(readPoint);
    EXPECT_STREQ(readPoint->className(), "MMarkerEvent");
    EXPECT_EQ(readPoint->getStart(), 2.25);
    EXPECT_EQ(readPoint->getName(), ConstString(u"Intro"));
    EXPECT_EQ(readPoint->getID(), 4);
    EXPECT_EQ(readPoint->getFlags(), 0x2380u);

    IPtr<MMarkerEvent> readRange = readMarker(archived(range.get()));
    ASSERT_TRUE(readRange);
    EXPECT_STREQ(readRange->className(), "MRangeMarkerEvent");
    EXPECT_EQ(readRange->getStart(), 10.0);
    EXPECT_EQ(readRange->getLength(), 6.0);
    EXPECT_EQ(readRange->getID(), 9);
    EXPECT_EQ(readRange->getFlags(), 0x2300u);
    String take;
    ASSERT_NE(readRange->getAttributeSet(), nullptr);
    EXPECT_TRUE(readRange->getAttributeSet()->getString("User:Take", take));
    EXPECT_EQ(take, ConstString(u"yes"));
}

TEST(MMarkerEvent, ATruncatedArchiveIsRefusedAtEveryLength)
{
    auto point = make<MMarkerEvent>();
    point->setName(ConstString(u"Bridge"));
    point->setID(2);
    const std::vector<uint8_t> bytes = archived(point.get());
    // The whole archive has to be readable first; otherwise the refusals in the loop would prove
    // nothing.
    ASSERT_TRUE(readMarker(bytes));
    // Runs from the empty archive up to one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readMarker(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
    }
}

TEST(MMarkerEvent, TheTreeFormSetsTheSizingFlagByKindAndDropsALengthForAPoint)
{
    auto range = make<MRangeMarkerEvent>();
    range->setRange(3.0, 7.0);
    range->setName(ConstString(u"Chorus"));
    range->setID(5);
    auto stored = make<FAttributes>();
    ASSERT_TRUE(range->store(*stored));
    String name;
    int32_t id = 0;
    EXPECT_TRUE(stored->getString("Name", name));
    EXPECT_TRUE(stored->getInt32("ID", id));
    EXPECT_EQ(id, 5);

    auto point = make<MMarkerEvent>();
    // The set was stored by a cycle marker from 3 to 7, so it describes a length of 4. The
    // position marker takes start, name and number from it but keeps length 0 and its own flags.
    point->restore(*stored);
    EXPECT_EQ(point->getStart(), 3.0);
    EXPECT_EQ(point->getLength(), 0.0);
    EXPECT_EQ(point->getName(), ConstString(u"Chorus"));
    EXPECT_EQ(point->getID(), 5);
    EXPECT_EQ(point->getFlags(), 0x2380u) << "cannot be sized, whatever the stored flags said";

    // An empty set changes nothing: restore writes a field when the set has a value for it and
    // does not reset the others.
    point->restore(*make<FAttributes>());
    EXPECT_EQ(point->getName(), ConstString(u"Chorus")) << "a missing value keeps the field";
    EXPECT_EQ(point->getID(), 5);
}

// A stored cycle marker whose length is below 0 (a damaged file) is read in either form over the
// same range from its earlier end; a range in order is read as stored.
TEST(MMarkerEvent, ACycleMarkerStoredRunningBackwardsIsReadOverItsRangeInOrder)
{
    const struct
    {
        double start;
        double length;
        double readStart;
        double readLength;
    } cases[] = {{30.0, -5.0, 25.0, 5.0}, {30.0, 5.0, 30.0, 5.0}, {4.0, 0.0, 4.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto range = make<MRangeMarkerEvent>();
        // Start and length are set one by one because setRange would put the ends in order. Start
        // 30 with length -5 covers 25 to 30 and must be read as start 25, length 5.
        range->setStart(c.start);
        range->setLength(c.length);
        IPtr<MMarkerEvent> binary = readMarker(archived(range.get()));
        ASSERT_TRUE(binary);
        auto stored = make<FAttributes>();
        ASSERT_TRUE(range->store(*stored));
        auto tree = make<MRangeMarkerEvent>();
        tree->restore(*stored);
        // Both stored forms must give the same result, so the marker from the archive and the one
        // from the attribute set go through the same checks.
        for (MMarkerEvent* read : {binary.get(), static_cast<MMarkerEvent*>(tree.get())}) {
            EXPECT_EQ(read->getStart(), c.readStart);
            EXPECT_EQ(read->getLength(), c.readLength);
        }
    }
}

// A name is kept to the longest beginning, cut at a character, that the stored form takes, so
// that the marker can always be written and read back.
TEST(MMarkerEvent, ANameIsKeptToWhatTheStoredFormTakes)
{
    // The limit counts encoded bytes, not characters: U+00E9 takes two bytes in UTF-8, and 24998
    // of them make 49996, the same as for 60000 plain letters. The row of 49995 letters lies just
    // below the limit and is kept whole.
    const struct
    {
        std::u16string name;
        size_t kept;
    } cases[] = {{u"Intro", 5}, {std::u16string(49995, u'a'), 49995}, {std::u16string(60000, u'a'), 49996},
                 {std::u16string(30000, u'\u00e9'), 24998}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        auto point = make<MMarkerEvent>();
        point->setName(ConstString(c.name.c_str()));
        ASSERT_EQ(size_t(point->getName().length()), c.kept);
        IPtr<MMarkerEvent> read = readMarker(archived(point.get()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getName(), ConstString(c.name.substr(0, c.kept).c_str()));
    }
    auto stored = make<FAttributes>();
    // The overlong name goes straight into the set, past setName, so restore has to shorten it as
    // well.
    ASSERT_TRUE(stored->setString("Name", ConstString(std::u16string(60000, u'c').c_str()), true));
    auto restored = make<MMarkerEvent>();
    restored->restore(*stored);
    EXPECT_EQ(restored->getName().length(), 49996) << "restored from the tree form";
    auto narrow = make<MMarkerEvent>();
    const std::string eight(60000, 'b');
    // A name given in 8-bit characters keeps 49999 of them, three more than the wide one, and must
    // still be readable from the archive.
    narrow->setName(ConstString(eight.c_str()));
    EXPECT_EQ(narrow->getName().length(), 49999);
    EXPECT_TRUE(readMarker(archived(narrow.get())));
}

TEST(MMarkerEvent, TheClassRecordsMakeMarkersByNameAndByIdentifier)
{
    ClassFactory* registry = ClassFactory::instance();
    struct Record
    {
        const char* name;
        const char* base;
    };
    // Each record must name its direct base. Both cycle classes derive from MMarkerEvent, which is
    // why isTypeOf accepts them as markers.
    for (const Record& record : {Record{"MMarkerEvent", "MEvent"}, Record{"MRangeMarkerEvent", "MMarkerEvent"},
                                 Record{"MCycleEvent", "MMarkerEvent"}}) {
        SCOPED_TRACE(record.name);
        const MetaClass* meta = registry->findByName(record.name);
        ASSERT_NE(meta, nullptr);
        ASSERT_NE(meta->base, nullptr);
        EXPECT_STREQ(meta->base->className, record.base);
        EXPECT_EQ(meta->version, 0);
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstanceByName(record.name));
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), record.name);
    }

    const FUID rangeId = FUID::fromInts(0xB52FC642, 0xAA6F4D32, 0xAFA27CE2, 0x72C1F81B);
    struct ById
    {
        const FUID* id;
        bool range;
    };
    // The identifier of the marker interface makes a plain position marker; the cycle marker has
    // an identifier of its own.
    for (const ById& entry : {ById{&IMarkerObject::iid(), false}, ById{&rangeId, true}}) {
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstance(entry.id->data()));
        ASSERT_TRUE(made);
        IPtr<IMarkerObject> face = queryInterface<IMarkerObject>(made.get());
        ASSERT_TRUE(face);
        // An object with several interfaces can have several FUnknown addresses. Equal ones show
        // that the factory returned the marker interface itself and not another base of the
        // object.
        EXPECT_EQ(static_cast<FUnknown*>(face.get()), made.get()) << "the record answers the marker interface";
        EXPECT_EQ(face->getID(), 0);
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->isTypeOf("MRangeMarkerEvent"), entry.range);
        EXPECT_TRUE(object->isTypeOf("MMarkerEvent"));
    }
}

} // namespace
} // namespace vorn
