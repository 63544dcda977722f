// Tests of the binary archive forms of events, parts and their nodes: round trips, shared
// content, and truncated or damaged streams refused without a crash.
#include "engine/mevent.h"

#include "base/classfactory.h"
#include "base/ipersistent.h"
#include "collect/fattributes.h"
#include "collect/tests/attributetest.h"
#include "collect/fmemorystream.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/meventarray.h"
#include "engine/meventlist.h"
#include "engine/mfoldertrack.h"
#include "engine/mpartevent.h"
#include "engine/mprojectobject.h"
#include "engine/mstoreoptions.h"
#include "engine/mtracklist.h"
#include "engine/tests/testcommands.h"
#include "gui/app/uloadreport.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Attributes under this id are set without flags, so the tests expect them in the archive, the
// attribute tree and the in-memory copy alike. The two ids declared further down are set with a
// flag that keeps them out of one of these.
constexpr uint32_t kIdSaved = eventAttributeId("Tst1");

// A registered leaf that keeps an offset and writes the generic event record, as MIDI events
// (which write a record of their own) do not.
class OffsetLeaf : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(OffsetLeaf, MEvent)
    OffsetLeaf() = default;
    OffsetLeaf(const OffsetLeaf& other) = default;
    CmObject* clone() const override { return new OffsetLeaf(*this); }
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }

protected:
    // A protected destructor rules out leaves on the stack and a plain delete in a test. Each leaf
    // is therefore made with new and either adopted by an IPtr or handed to a node, and it goes
    // with its last reference.
    ~OffsetLeaf() override = default;

private:
    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
};

// A record read back names its class, so the reader needs a way to make an empty object of it.
// This function is handed to the MetaClass below for that, and the record then fills the object.
FUnknown* createOffsetLeaf() { return new OffsetLeaf; }
MetaClass OffsetLeaf::metaClass("OffsetLeaf", &createOffsetLeaf, nullptr, &MEvent::metaClass);
constexpr uint32_t kIdTransient = eventAttributeId("Tst2");
constexpr uint32_t kIdNotCopied = eventAttributeId("Tst3");

// The shared sample gives each stored property a value that can be told from an empty part: a
// name, a frame domain with a period of 0.04, a vertical place other than 0, and notes. Two notes
// start at 1.5 with lengths 0.25 and 2.0, so comparing spans also checks the order of events with
// equal starts.
IPtr<MMidiPartEvent> partWithNotes()
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(2.0, 8.0));
    part->getListNode()->setName("Verse");
    TTimeDomain frames;
    frames.setLinear(kTime25, 1.0 / 25.0);
    part->getListNode()->setDomain(frames);
    part->setVertical(3);
    part->getListNode()->addEvent(new MMidiNote(0.5, 1.0, 60));
    part->getListNode()->addEvent(new MMidiNote(1.5, 0.25, 62));
    part->getListNode()->addEvent(new MMidiNote(1.5, 2.0, 64));
    return part;
}

// Gives the (start, length) pairs in the order the accessor delivers them, so comparing two
// results checks order and number as well as values. For the sample part that is (0.5, 1.0), (1.5,
// 0.25), (1.5, 2.0), provided equal starts keep the order in which they were added.
std::vector<std::pair<double, double>> spansOf(MEvent* container)
{
    std::vector<std::pair<double, double>> out;
    MAccessor* accessor = container->newAccessor(MAccessor::kRead);
    while (MEvent* e = accessor->next())
        out.emplace_back(e->getStart(), e->getLength());
    // The accessor came as a bare pointer from newAccessor, with no IPtr to give it back, so it
    // has to be released here once the walk is over.
    accessor->release();
    return out;
}

TEST(MEventBinary, EventKeepsPositionsSavedFlagsAndSavedAttributes)
{
    IPtr<OffsetLeaf> event = IPtr<OffsetLeaf>::adopt(new OffsetLeaf);
    // This value and the two after it are sums of powers of two, so they have exact binary forms
    // and can be compared with EXPECT_EQ after the round trip, without a tolerance.
    event->setStart(1.25);
    event->setLength(0.5);
    event->setOffset(0.125);
    // Selection is a passing state and is expected to be missing after reading, while the muted
    // and locked flags stay. All three are set so that the check on the flags shows both sides.
    event->setFlags(MEvent::kMuted | MEvent::kSelected | MEvent::kPositionLocked);
    event->setIntAttribute(kIdSaved, -7);
    event->setIntAttribute(kIdTransient, 5, MEvent::kAttrNotSaved);
    // The not-copied flag has an effect only while the in-memory copy option is set. This test
    // leaves the options alone, so the attribute is written and the value 9 is expected back.
    event->setIntAttribute(kIdNotCopied, 9, MEvent::kAttrNotCopied);

    IPtr<MEvent> read = readBack<MEvent>(archived(event.get()), "MEvent");
    ASSERT_TRUE(read);
    // The event is asked for as an MEvent, but the object made must be of the class named in the
    // record. A plain MEvent would not bring back the offset kept by the leaf.
    EXPECT_TRUE(read->isTypeOf("OffsetLeaf"));
    EXPECT_EQ(read->getStart(), 1.25);
    EXPECT_EQ(read->getLength(), 0.5);
    EXPECT_EQ(read->getOffset(), 0.125);
    EXPECT_EQ(read->getFlags(), uint32_t(MEvent::kMuted | MEvent::kPositionLocked));
    int64_t value = 0;
    EXPECT_TRUE(read->getIntAttribute(kIdSaved, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(read->hasAttribute(kIdTransient));
    EXPECT_TRUE(read->getIntAttribute(kIdNotCopied, value));
    EXPECT_EQ(value, 9);
}

// A component an outside caller gave the event to keep saves itself into the event's record and
// comes back as a new object of its class, loaded from what it saved.
TEST(MEventBinary, AKeptComponentComesBackLoadedFromWhatItSaved)
{
    IPtr<OffsetLeaf> event = IPtr<OffsetLeaf>::adopt(new OffsetLeaf);
    auto keeper = IPtr<test::Keeper>::adopt(new test::Keeper);
    keeper->level = 7;
    FVariant given;
    given.setObject(static_cast<IPersistent*>(keeper.get()));
    ASSERT_EQ(event->getProjectObject()->setAttribute("kept", given, true), kResultOk);

    IPtr<MEvent> read = readBack<MEvent>(archived(event.get()), "MEvent");
    ASSERT_TRUE(read);
    FVariant back;
    ASSERT_EQ(read->getProjectObject()->getAttribute("kept", back), kResultOk);
    auto persistent = queryInterface<IPersistent>(back.getObject());
    ASSERT_TRUE(persistent);
    // Had the record somehow carried the pointer itself, the level would match without anything
    // having been saved. Different addresses show that the 7 went through the stream.
    EXPECT_NE(persistent.get(), static_cast<IPersistent*>(keeper.get()));
    // The cast down from the interface holds only because the component comes back as an object of
    // the class that was saved. Another class implementing IPersistent would make it undefined.
    EXPECT_EQ(static_cast<test::Keeper*>(persistent.get())->level, 7);
}

// A kept component that cannot save itself is left out of the record, as a value not to be saved
// is: the event, and the project around it, are still written with everything else.
TEST(MEventBinary, AKeptComponentThatCannotSaveItselfIsLeftOutAndTheRestIsWritten)
{
    // This component refuses each interface it is asked for, IPersistent included, so it offers no
    // way to save it. Its release only counts down and deletes nothing, which lets it live on the
    // stack and be inspected after the event is gone.
    class Unsaved : public FUnknown
    {
    public:
        tresult queryInterface(const uint8_t*, void**) override { return kNoInterface; }
        uint32_t addRef() override { return ++count; }
        uint32_t release() override { return --count; }
        uint32_t count = 1;
    } unsaved;
    {
        // The inner scope ends the variant, the event and the event read back before the count is
        // looked at, so that all the references they took have been given back by then.
        IPtr<OffsetLeaf> event = IPtr<OffsetLeaf>::adopt(new OffsetLeaf);
        event->setIntAttribute(kIdSaved, 3);
        FVariant given;
        given.setObject(&unsaved);
        ASSERT_EQ(event->getProjectObject()->setAttribute("frgn", given, true), kResultOk);

        IPtr<MEvent> read = readBack<MEvent>(archived(event.get()), "MEvent");
        ASSERT_TRUE(read);
        int64_t value = 0;
        EXPECT_TRUE(read->getIntAttribute(kIdSaved, value));
        EXPECT_EQ(value, 3);
        // The answer is a result code and not a truth value: the 1 expected here stands for the
        // attribute being absent.
        EXPECT_EQ(read->getProjectObject()->hasAttribute("frgn"), 1);
    }
    // The count began at 1 for the local variable itself. Any other number would mean that storing
    // the component, or the attempt to write it, left a reference behind or gave back one too
    // many.
    EXPECT_EQ(unsaved.count, 1u);
}

TEST(MEventBinary, InMemoryCopyLeavesNotCopiedAttributesOut)
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(1.0, 1.0, 60));
    note->setIntAttribute(kIdSaved, 1);
    note->setIntAttribute(kIdNotCopied, 2, MEvent::kAttrNotCopied);
    // The option is shared state and not an argument of the archive call, so it has to be set
    // before writing and applies to whatever is written until it is changed.
    MStoreOptions::set(MStoreOptions::kInMemoryCopy);
    std::vector<uint8_t> bytes = archived(note.get());
    // Put back before anything else runs. Left set, the option would make later tests in the same
    // process lose their not-copied attributes.
    MStoreOptions::set(0);

    IPtr<MEvent> read = readBack<MEvent>(bytes, "MEvent");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->hasAttribute(kIdSaved));
    EXPECT_FALSE(read->hasAttribute(kIdNotCopied));
}

TEST(MEventBinary, PartKeepsItsVerticalPlaceNodeNameDomainAndNotes)
{
    IPtr<MMidiPartEvent> part = partWithNotes();
    std::vector<uint8_t> bytes = archived(part.get());
    // The vertical place travels as an attribute put on the part for the writing. The part must
    // come out of it unchanged, with the place still 3 and no such attribute left on it.
    EXPECT_FALSE(part->hasAttribute(MEvent::kIdVertical));
    EXPECT_EQ(part->getVertical(), 3);

    IPtr<MEvent> read = readBack<MEvent>(bytes, "MEvent");
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->isTypeOf("MMidiPartEvent"));
    EXPECT_EQ(read->getStart(), 2.0);
    EXPECT_EQ(read->getLength(), 8.0);
    EXPECT_EQ(read->getVertical(), 3);
    // On reading, the attribute is turned back into the part's own vertical value and taken away
    // again. If it stayed, the place would be held twice and the two could drift apart.
    EXPECT_FALSE(read->hasAttribute(MEvent::kIdVertical));
    MListNode* node = read->getListNode();
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isTypeOf("MPartNode"));
    EXPECT_EQ(node->getName().compare(ConstString("Verse")), 0);
    EXPECT_EQ(node->getDomain().getKind(), kTime25);
    EXPECT_DOUBLE_EQ(node->getDomain().getPeriod(), 1.0 / 25.0);
    // The part answers with the domain of its node, so the kind set on the node alone must show
    // here too.
    EXPECT_EQ(read->getDomain().getKind(), kTime25);
    EXPECT_EQ(spansOf(read.get()), spansOf(part.get()));
    // One owner means the reading linked the node to its part exactly once. A second count would
    // make the content look shared with another part.
    EXPECT_EQ(node->countOwners(), 1);
    for (int32_t i = 0; i < node->countEvents(); ++i)
        EXPECT_EQ(node->eventAt(i)->getParentNode(), node);
}

TEST(MEventBinary, PartAtVerticalZeroWritesNoVerticalAttribute)
{
    IPtr<MMidiPartEvent> flat = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    IPtr<MMidiPartEvent> raised = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    raised->setVertical(1);
    // The vertical attribute is one more record: the forms differ in length by it alone.
    EXPECT_LT(archived(flat.get()).size(), archived(raised.get()).size());
    IPtr<MEvent> read = readBack<MEvent>(archived(flat.get()), "MEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getVertical(), 0);
    // With the vertical place at its default there is nothing to write, and reading must not
    // invent an attribute for it either.
    EXPECT_EQ(read->countAttributes(), 0);
}

TEST(MEventBinary, SharedContentIsReadBackShared)
{
    IPtr<MListNode> list = IPtr<MListNode>::adopt(new MListNode());
    IPtr<MMidiPartEvent> part = partWithNotes();
    list->addEvent(part.get());
    // The list keeps the reference it is handed, while the IPtr still gives back its own at the
    // end of the test. Without this extra one the part would be released once too often.
    part->addRef();
    // The copy gets an event of its own but the same node. Its one reference goes to the list
    // below, so nothing here releases it.
    MEvent* sharing = part->copy(MEvent::kCopySharingContent);
    // The original starts at 2.0, so moving the copy to 20.0 before it is added puts it at index 1
    // for sure. The checks below rely on that.
    sharing->setStart(20.0);
    list->addEvent(sharing);

    IPtr<MListNode> read = readBack<MListNode>(archived(list.get()), "MListNode");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countEvents(), 2);
    MListNode* first = read->eventAt(0)->getListNode();
    ASSERT_TRUE(first);
    // Equal pointers are the point of the test: two nodes with equal notes would look the same to
    // a user until one part was edited and the other did not follow.
    EXPECT_EQ(first, read->eventAt(1)->getListNode());
    EXPECT_EQ(first->countOwners(), 2);
    EXPECT_EQ(read->eventAt(1)->getStart(), 20.0);
}

TEST(MEventBinary, AnEventListedInsideItsOwnContentIsReadWithoutTheCycle)
{
    // A part listed in its own node, written from either end: read back, the inner reference
    // is the record still being read and is not linked, so nothing holds itself.
    IPtr<MMidiPartEvent> part = partWithNotes();
    // Built from the pointer and not adopted, so the node gets a reference of its own. The node is
    // used on its own below, both for writing and for taking the part out again.
    IPtr<MListNode> node(part->getListNode());
    ASSERT_TRUE(node->addEvent(part.get()));
    // Pays for the reference the list now holds. From here on the part holds the node and the node
    // holds the part, and neither would go by itself until the part is removed again.
    part->addRef();
    const std::vector<uint8_t> fromPart = archived(part.get());
    const std::vector<uint8_t> fromNode = archived(node.get());
    // Breaks the ring by hand once both archives are written. The two would otherwise keep each
    // other alive past the end of the test.
    ASSERT_TRUE(node->removeEvent(part.get()));
    part->release(); // the list's reference, handed back by the removal
    ASSERT_EQ(node->countEvents(), 3);

    IPtr<MMidiPartEvent> readPart = readBack<MMidiPartEvent, MEvent>(fromPart, "MEvent");
    ASSERT_TRUE(readPart);
    ASSERT_TRUE(readPart->getListNode());
    EXPECT_EQ(readPart->getListNode()->countEvents(), 3);
    // The part is the root of this stream, so it is still being read when its node meets the inner
    // reference. A parent here would mean that the part had been linked into its own content.
    EXPECT_EQ(readPart->getParentNode(), nullptr);

    IPtr<MListNode> readNode = readBack<MListNode>(fromNode, "MListNode");
    ASSERT_TRUE(readNode);
    // Seen from the node the roles change: the part is now the inner record, and it names the node
    // that is still being read. It is dropped from the list, which leaves the three notes.
    EXPECT_EQ(readNode->countEvents(), 3);
}

TEST(MEventAttributes, SavedAdditionalAttributesSurviveStoreAndRestore)
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(1.0, 1.0, 60));
    note->setColorIndex(4);
    note->setIntAttribute(kIdTransient, 5, MEvent::kAttrNotSaved);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(note->store(*attributes));
    // The colour index is kept as an ordinary attribute, so it is what brings this nested group
    // into being. The attribute marked as not saved must not come along with it, which the last
    // check confirms.
    EXPECT_TRUE(attributes->getAttributes("Additional Attributes"));

    IPtr<MMidiNote> restored = IPtr<MMidiNote>::adopt(new MMidiNote());
    ASSERT_TRUE(restored->restore(*attributes));
    int64_t value = 0;
    EXPECT_TRUE(restored->getIntAttribute(MEvent::kIdColorIndex, value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(restored->hasAttribute(kIdTransient));
}

TEST(MDataNodeAttributes, DomainIsStoredAndRestoredWithTheName)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
    node->setName("Bass");
    TTimeDomain frames;
    frames.setLinear(kTime30, 1.0 / 30.0);
    node->setDomain(frames);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(node->store(*attributes));

    IPtr<MListNode> restored = IPtr<MListNode>::adopt(new MListNode());
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getName().compare(ConstString("Bass")), 0);
    EXPECT_EQ(restored->getDomain().getKind(), kTime30);
    // The period 1/30 has no exact binary form, so this comparison allows a few units in the last
    // place, where the kind is compared exactly.
    EXPECT_DOUBLE_EQ(restored->getDomain().getPeriod(), 1.0 / 30.0);
}

// A node's name (a track's, a part's, a folder's) is kept to the longest beginning, cut at a
// character, that the stored form takes, given or restored, so that the node is always written
// and read back.
TEST(MDataNodeBinary, ANameIsKeptToWhatTheStoredFormTakes)
{
    // Each accented letter is one UTF-16 unit but two bytes in UTF-8. The expected 24998 letters
    // therefore make 49996 bytes, the same amount as the 49996 plain letters kept of 60000, so the
    // limit is one of bytes and not of characters.
    const std::u16string accents(30000, u'\u00e9');
    // The last character takes two UTF-16 units and four UTF-8 bytes. The 24998 letters before it
    // already fill 49996 bytes, so it must go as a whole, and 24998 of the 25000 units remain.
    // Keeping one half of the pair would leave a broken character.
    const std::u16string pair = std::u16string(24998, u'\u00e9') + u"\U0001F3B5";
    const struct
    {
        std::u16string name;
        size_t kept;
    } cases[] = {{u"Verse", 5},
                 {std::u16string(49995, u'a'), 49995},
                 {std::u16string(60000, u'a'), 49996},
                 {accents, 24998},
                 {pair, 24998}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        // The kept figure counts UTF-16 units, which is what both substr and the name's length
        // work in.
        const std::u16string expected = c.name.substr(0, c.kept);
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
        node->setName(ConstString(c.name.c_str()));
        EXPECT_EQ(size_t(node->getName().length()), c.kept);
        IPtr<MListNode> read = readBack<MListNode>(archived(node.get()), "MListNode");
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->getName() == ConstString(expected.c_str()));

        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
        // The whole name goes straight into the tree, past the cutting done by setName. This
        // stands for a stored node with a longer name, and it shows that restoring shortens by the
        // same rule.
        ASSERT_TRUE(stored->setString("Name", ConstString(c.name.c_str()), true));
        IPtr<MListNode> restored = IPtr<MListNode>::adopt(new MListNode());
        EXPECT_TRUE(restored->restore(*stored));
        EXPECT_TRUE(restored->getName() == ConstString(expected.c_str())) << "restored from the tree form";
    }
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(2.0, 8.0));
    // An eight-bit name has a limit of its own: 49999 characters are kept here, against 49996 for
    // a plain wide name.
    const std::string eight(60000, 'b');
    part->setName(ConstString(eight.c_str()));
    EXPECT_EQ(part->getName().length(), 49999);
    IPtr<MEvent> read = readBack<MEvent>(archived(part.get()), "MEvent");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->getName() == ConstString(eight.substr(0, 49999).c_str()));
}

TEST(MDataNodeAttributes, NewNodesAndEventsWithoutContentAreInSeconds)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
    EXPECT_EQ(node->getDomain().getKind(), kTimeSeconds);
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(0.0, 1.0, 60));
    TTimeDomain frames;
    frames.setLinear(kTime25, 1.0 / 25.0);
    // The domain belongs to an event's content, and a note has none. The call therefore has
    // nowhere to keep the frames, and the note goes on answering in seconds.
    note->setDomain(frames);
    EXPECT_EQ(note->getDomain().getKind(), kTimeSeconds);
}

TEST(MEventBinary, EveryTruncationIsRefusedCleanly)
{
    std::vector<uint8_t> bytes = archived(partWithNotes().get());
    // A very short archive would leave the loop below with almost nothing to try, and the test
    // would pass without showing much.
    ASSERT_GT(bytes.size(), 40u);
    // Runs from the empty stream to the one that lacks just its last byte. The whole stream is
    // left out on purpose, as that one must be read.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_FALSE(readBack<MEvent>(shorter, "MEvent")) << "cut at " << cut;
    }
}

TEST(MEventBinary, DamagedBytesNeverCrashAndIntactReadsStayConsistent)
{
    std::vector<uint8_t> bytes = archived(partWithNotes().get());
    // Clear, full, top bit alone and all but the top bit. In the highest byte of a 32-bit count or
    // size these make it small, negative or huge: 0x7F there gives at least 2130706432.
    const uint8_t patterns[] = {0x00, 0xFF, 0x80, 0x7F};
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (uint8_t pattern : patterns) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] = pattern;
            IPtr<MEvent> read = readBack<MEvent>(damaged, "MEvent");
            // Refusing the stream and reading a part without a node are both accepted, since a
            // changed byte may do either. Some changes also go unnoticed, such as one that hits a
            // note's length, so success cannot be ruled out.
            if (!read || !read->getListNode())
                continue;
            // Whatever was read is a sound tree: every listed event knows its node.
            MListNode* node = read->getListNode();
            for (int32_t i = 0; i < node->countEvents(); ++i)
                EXPECT_EQ(node->eventAt(i)->getParentNode(), node) << "byte " << at;
        }
    }
}

// The starts of the node's events, in node order.
template <class Node>
std::vector<double> startsIn(const Node& node)
{
    std::vector<double> starts;
    for (int32_t i = 0; i < node.countEvents(); ++i)
        starts.push_back(node.eventAt(i)->getStart());
    return starts;
}

// The marks must have exact binary forms, as they are found again by their value in the written
// bytes and one is compared with == below. They must also differ from all other numbers in the
// records, or the wrong field would be replaced.
constexpr double kMark = 7777.125;
constexpr double kLengthMark = 5555.375;

// The starts of a node of the class holding the events, written, each of the two marks in its
// record replaced by the bad value, and read back; none when the node is refused.
template <class Node>
std::vector<double> startsReadBack(const std::vector<MMidiNote*>& events, const char* className, double bad)
{
    // The node takes over the events it is given, so a caller passes fresh notes with each call
    // and must not use or release them afterwards.
    IPtr<Node> node = IPtr<Node>::adopt(new Node());
    for (MMidiNote* event : events)
        node->addEvent(event);
    // The marks are replaced one after the other, the start's first. The bad value is put into
    // finished bytes because a node holding an event with such a position would not be written at
    // all.
    IPtr<Node> read = readBack<Node>(withMarkAs(withMarkAs(archived(node.get()), kMark, bad), kLengthMark, bad), className);
    // An empty result can also come from a node read without events. Callers must therefore expect
    // at least one start for the two to be told apart.
    return read ? startsIn(*read) : std::vector<double>{};
}

TEST(MEventBinary, PositionsThatAreNotFiniteAreRefusedAndTheNodeKeepsTheOtherEvents)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double start, length, offset;
        double bad;
    };
    // The field stored as the bad value holds the mark when written.
    const Case cases[] = {
        {"start NaN", kMark, 1.0, 0.0, nan},   {"start infinite", kMark, 1.0, 0.0, inf},
        {"length NaN", 2.0, kMark, 0.0, nan},  {"length -inf", 2.0, kMark, 0.0, -inf},
        {"offset NaN", 2.0, 1.0, kMark, nan},  {"offset infinite", 2.0, 1.0, kMark, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by a bare pointer at first, for the checks on the event alone. The node made
        // further down takes it over, so nothing here releases it.
        auto* damaged = new OffsetLeaf;
        damaged->setStart(c.start);
        damaged->setLength(c.length);
        damaged->setOffset(c.offset);
        EXPECT_FALSE(readBack<MEvent>(withMarkAs(archived(damaged), kMark, c.bad), "MEvent"));
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(damaged->store(*attributes));
        // The field that holds the mark is the one to spoil. In the tree it can be set by its key,
        // where the binary form needs the mark to find the place.
        attributes->setFloat(c.start == kMark ? "Start" : c.length == kMark ? "Length" : "Offset", c.bad);
        EXPECT_FALSE(IPtr<OffsetLeaf>::adopt(new OffsetLeaf)->restore(*attributes));

        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
        for (double start : {1.0, 3.0}) {
            auto* sound = new OffsetLeaf;
            sound->setStart(start);
            sound->setLength(1.0);
            node->addEvent(sound);
            // The damaged leaf is added between the two sound ones. With its start at 2.0 it also
            // lies between them in the stream, so reading 3.0 afterwards shows that the reader
            // finds the next record. With the mark as its start it sorts to the end.
            if (start == 1.0)
                node->addEvent(damaged);
        }
        IPtr<MListNode> read = readBack<MListNode>(withMarkAs(archived(node.get()), kMark, c.bad), "MListNode");
        ASSERT_TRUE(read);
        EXPECT_EQ(startsIn(*read), (std::vector<double>{1.0, 3.0}));
    }
    // Notes write a form of their own; the node leaves a damaged one out all the same.
    for (const double bad : {nan, inf}) {
        // The second note carries the bad start and the third the bad length, between sound ones
        // at 1.0 and 3.0. One read thus tries both fields, and each must cost the node just the
        // one note. Each call makes new notes, because the nodes take them over.
        const auto notes = [](double start, double length) {
            return std::vector<MMidiNote*>{new MMidiNote(1.0, 0.5, 60), new MMidiNote(start, 0.5, 62),
                                           new MMidiNote(2.0, length, 63), new MMidiNote(3.0, 0.5, 64)};
        };
        EXPECT_EQ(startsReadBack<MListNode>(notes(kMark, kLengthMark), "MListNode", bad), (std::vector<double>{1.0, 3.0}))
            << bad;
        // A node that keeps its events in start order reads its own way.
        EXPECT_EQ(startsReadBack<MArrayNode>(notes(kMark, kLengthMark), "MArrayNode", bad),
                  (std::vector<double>{1.0, 3.0}))
            << bad;
        // The events of a stored node as its attributes bring them.
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
        // The tree holds the notes as objects, so they can have the bad value from the start and
        // no bytes need replacing. The checking is then up to the node's restore.
        for (MMidiNote* note : notes(bad, bad))
            ASSERT_TRUE(stored->addObject("Events", note, true));
        IPtr<MListNode> restored = IPtr<MListNode>::adopt(new MListNode());
        EXPECT_TRUE(restored->restore(*stored));
        EXPECT_EQ(startsIn(*restored), (std::vector<double>{1.0, 3.0})) << bad;
    }
}

// A start, length or offset that is not finite is not written, alone or inside a node or a part:
// its record would be refused when read, and the file with it.
TEST(MEventBinary, AnEventWhosePositionIsNotFiniteIsNotWritten)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        // The setters are virtual, so one table of member pointers serves both classes: the same
        // entry reaches the leaf's override and whatever the part uses for its own position.
        void (MEvent::*set)(double);
        double bad;
        double good;
    } cases[] = {{"start NaN", &MEvent::setStart, nan, 2.0},      {"start infinite", &MEvent::setStart, inf, 2.0},
                 {"length -inf", &MEvent::setLength, -inf, 1.0},  {"length NaN", &MEvent::setLength, nan, 1.0},
                 {"offset NaN", &MEvent::setOffset, nan, 0.5},    {"offset infinite", &MEvent::setOffset, inf, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<OffsetLeaf> leaf = IPtr<OffsetLeaf>::adopt(new OffsetLeaf);
        (leaf.get()->*c.set)(c.bad);
        EXPECT_FALSE(writesWhole(leaf.get()));
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
        // The node takes one reference, and the IPtr keeps the other so that the leaf can be
        // mended through it while it is listed.
        leaf->addRef();
        node->addEvent(leaf.get());
        EXPECT_FALSE(writesWhole(node.get()));
        (leaf.get()->*c.set)(c.good);
        // The same objects are written again after only the value has changed. This shows that the
        // refusal came from that value and that the failed attempt left nothing behind in the leaf
        // or the node.
        EXPECT_TRUE(writesWhole(leaf.get()));
        EXPECT_TRUE(writesWhole(node.get()));

        IPtr<MMidiPartEvent> part = partWithNotes();
        (part.get()->*c.set)(c.bad);
        EXPECT_FALSE(writesWhole(part.get()));
        (part.get()->*c.set)(c.good);
        EXPECT_TRUE(writesWhole(part.get()));
    }
}

TEST(MListNodeBinary, ImpossibleEventCountsAreRefused)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
    std::vector<uint8_t> bytes = archived(node.get());
    ASSERT_GE(bytes.size(), 4u);
    // With no events the count is the last field of the record.
    const int32_t counts[] = {-1, 1, 0x7FFFFFFF, int32_t(0x80000000)};
    for (int32_t count : counts) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + damaged.size() - 4, &count, 4);
        EXPECT_FALSE(readBack<MListNode>(damaged, "MListNode")) << count;
    }
    // The untouched bytes must be accepted, or the refusals above would prove nothing about the
    // count.
    EXPECT_TRUE(readBack<MListNode>(bytes, "MListNode"));
}

TEST(MListNodeBinary, EventsReadOutOfOrderAreListedInStartOrderWhileTrackListsKeepTheirs)
{
    struct Case
    {
        bool trackList;
        bool binary;
        std::vector<double> starts;
    };
    // The leaves are made at 1.0, 2.0 and 3.0, and the last is then moved to 0.5. A list node must
    // sort it to the front, while a track list has to keep it last, since the order of tracks is
    // not one of time.
    const Case cases[] = {
        {false, true, {0.5, 1.0, 2.0}},
        {false, false, {0.5, 1.0, 2.0}},
        {true, true, {1.0, 2.0, 0.5}},
        {true, false, {1.0, 2.0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.trackList ? "track list" : "list node") << (c.binary ? ", binary" : ", attributes"));
        const auto newNode = [&c]() -> MListNode* { return c.trackList ? new MTrackList : new MListNode; };
        // The last event moved behind the node's back: the node lists it after later ones.
        std::vector<OffsetLeaf*> leaves;
        for (double start : {1.0, 2.0, 3.0}) {
            auto* leaf = new OffsetLeaf;
            leaf->setStart(start);
            leaf->setLength(0.5);
            leaves.push_back(leaf);
        }
        IPtr<MListNode> read;
        if (c.binary) {
            IPtr<MListNode> node = IPtr<MListNode>::adopt(newNode());
            for (OffsetLeaf* leaf : leaves)
                ASSERT_TRUE(node->addEvent(leaf));
            // Moved only after it was added, because adding would have put it at the front and the
            // written order would then be right already. The tree form below takes objects in the
            // order given, so there the move can come first.
            leaves.back()->setStart(0.5);
            read = readBack<MListNode>(archived(node.get()), "MListNode");
        } else {
            leaves.back()->setStart(0.5);
            IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
            // The two kinds of node look for their events under different keys, so the key has to
            // follow the kind.
            for (OffsetLeaf* leaf : leaves)
                ASSERT_TRUE(stored->addObject(c.trackList ? "Tracks" : "Events", leaf, true));
            read = IPtr<MListNode>::adopt(newNode());
            EXPECT_TRUE(read->restore(*stored));
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(startsIn(*read), c.starts);
        // Later events go where their starts belong.
        auto* later = new OffsetLeaf;
        later->setStart(1.5);
        // Finding the place for 1.5 relies on a sorted list. With 0.5 still at the end it could
        // land in the wrong position. For a track list only the acceptance is checked.
        ASSERT_TRUE(read->addEvent(later));
        if (!c.trackList) {
            EXPECT_EQ(startsIn(*read), (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
        }
    }
}

TEST(MEventBinary, ImpossibleAttributeCountsAreRefused)
{
    IPtr<OffsetLeaf> leaf = IPtr<OffsetLeaf>::adopt(new OffsetLeaf);
    std::vector<uint8_t> bytes = archived(leaf.get());
    ASSERT_GE(bytes.size(), 4u);
    // Without attributes their count is the last field of the generic record.
    const int32_t counts[] = {-5, 3, 0x7FFFFFFF};
    for (int32_t count : counts) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + damaged.size() - 4, &count, 4);
        EXPECT_FALSE(readBack<MEvent>(damaged, "MEvent")) << count;
    }
}

TEST(MArrayNodeBinary, EventsComeBackInStartOrderWithTheirNode)
{
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode());
    node->setName("Tempo");
    // Given out of order and with 2.0 twice, so the array has to sort and must keep both events of
    // equal start and not treat them as one.
    for (double start : {3.0, 1.0, 2.0, 2.0})
        node->addEvent(new MMidiNote(start, 0.5, 60));
    std::vector<uint8_t> bytes = archived(node.get());
    IPtr<MArrayNode> read = readBack<MArrayNode>(bytes, "MArrayNode");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getName().compare(ConstString("Tempo")), 0);
    ASSERT_EQ(read->countEvents(), 4);
    for (int32_t i = 0; i < read->countEvents(); ++i) {
        EXPECT_EQ(read->eventAt(i)->getStart(), node->eventAt(i)->getStart());
        EXPECT_EQ(read->eventAt(i)->getParentNode(), read.get());
    }
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_FALSE(readBack<MArrayNode>(shorter, "MArrayNode")) << "cut at " << cut;
    }
}

TEST(MArrayNodeAttributes, EventsAreStoredAndRestoredInStartOrderWithTheirNode)
{
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode());
    node->setName("Tempo");
    for (double start : {3.0, 1.0, 2.0})
        node->addEvent(new MMidiNote(start, 0.5, 60));
    // Through a written document, as a project file carries it.
    IPtr<FAttributes> attributes = test::storedAndReadBack(*node);
    ASSERT_TRUE(attributes);

    IPtr<MArrayNode> restored = IPtr<MArrayNode>::adopt(new MArrayNode());
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_EQ(restored->getName().compare(ConstString("Tempo")), 0);
    ASSERT_EQ(restored->countEvents(), 3);
    for (int32_t i = 0; i < restored->countEvents(); ++i) {
        EXPECT_EQ(restored->eventAt(i)->getStart(), node->eventAt(i)->getStart());
        EXPECT_EQ(restored->eventAt(i)->getParentNode(), restored.get());
    }
}

// Two nodes of one document can name the same stored event: the node restored first holds it
// and the second a copy of it, rather than link an event another node holds into its own events
// too. A single event, which is linked to no other, included.
TEST(MArrayNodeAttributes, AStoredEventTwoNodesNameIsTheFirstNodesAndTheSecondHoldsACopy)
{
    using NewNode = MDataNode* (*)();
    // The lambdas capture nothing and so turn into plain function pointers, which lets the test
    // body run once for each kind of node.
    const NewNode kinds[] = {[]() -> MDataNode* { return new MArrayNode; },
                             []() -> MDataNode* { return new MListNode; }};
    for (const NewNode newNode : kinds) {
        // A single event has no neighbours, so its links look the same as those of an event in no
        // list at all. It needs another way of being recognised as taken, hence the run with 1
        // beside the one with 3.
        for (const int32_t count : {1, 3}) {
            IPtr<MDataNode> node = IPtr<MDataNode>::adopt(newNode());
            SCOPED_TRACE(std::string(node->className()) + " " + std::to_string(count));
            for (int32_t i = 0; i < count; ++i)
                ASSERT_TRUE(node->addEvent(new MMidiNote(1.0 + i, 0.5, 60)));
            IPtr<FAttributes> attributes = test::storedAndReadBack(*node);
            ASSERT_TRUE(attributes);
            IPtr<MDataNode> first = IPtr<MDataNode>::adopt(newNode());
            IPtr<MDataNode> second = IPtr<MDataNode>::adopt(newNode());
            // The report is one object for the whole process. It is cleared before and after, so
            // that lines from these restores do not show up in another test's count.
            ULoadReport::instance().clear();
            ASSERT_TRUE(first->restore(*attributes));
            // Reads the same tree a second time, after its events were taken by the first node.
            // The order of the two calls decides who gets the originals.
            ASSERT_TRUE(second->restore(*attributes));
            ULoadReport::instance().clear();
            ASSERT_EQ(first->countEvents(), count);
            ASSERT_EQ(second->countEvents(), count);
            for (int32_t i = 0; i < count; ++i) {
                // Looked at only after both restores, so it also shows that the second node did
                // not take the events away from the first.
                EXPECT_EQ(first->eventAt(i)->getParentNode(), first.get());
                EXPECT_EQ(second->eventAt(i)->getParentNode(), second.get());
                EXPECT_NE(second->eventAt(i), first->eventAt(i));
                EXPECT_EQ(second->eventAt(i)->getStart(), first->eventAt(i)->getStart());
            }
        }
    }
}

TEST(MArrayNodeAttributes, AStoredEventWhosePositionIsNotFiniteIsLeftOutAndTheOthersComeBack)
{
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode());
        for (double start : {1.0, 2.0, 3.0})
            ASSERT_TRUE(node->addEvent(new MMidiNote(start, 0.5, 60)));
        // Spoiled after it was added, so the event keeps its middle place. Unlike the binary form,
        // the tree is still written with such a value, and the leaving out happens on restoring.
        node->eventAt(1)->setStart(bad);
        IPtr<FAttributes> attributes = test::storedAndReadBack(*node);
        ASSERT_TRUE(attributes);

        IPtr<MArrayNode> restored = IPtr<MArrayNode>::adopt(new MArrayNode());
        ULoadReport::instance().clear();
        {
            // Lives just for the restore and is gone at the closing brace, before the lines of the
            // report are counted.
            ULoadCollecting collecting;
            EXPECT_TRUE(restored->restore(*attributes));
        }
        // The load tells that something was left out.
        EXPECT_EQ(ULoadReport::instance().getLines().size(), 1u);
        ULoadReport::instance().clear();
        std::vector<double> starts;
        for (int32_t i = 0; i < restored->countEvents(); ++i)
            starts.push_back(restored->eventAt(i)->getStart());
        EXPECT_EQ(starts, (std::vector<double>{1.0, 3.0}));
    }
}

TEST(MArrayNodeBinary, EventsStoredOutOfOrderAreSortedOnReading)
{
    // A list node keeps the order it is given when written; read as an array it must be sorted.
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode());
    for (double start : {1.0, 2.0, 3.0})
        node->addEvent(new MMidiNote(start, 0.5, 60));
    std::vector<uint8_t> bytes = archived(node.get());
    // The last note's start (the only 3.0 in the stream) becomes 0.5: the stream is out of order.
    size_t at = bytes.size();
    // A double can begin at any byte of the stream, so each offset is tried. Copying the eight
    // bytes avoids reading a double from an address that is not aligned for one.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        double d;
        std::memcpy(&d, bytes.data() + i, 8);
        if (d == 3.0)
            at = i;
    }
    // The position starts out as the size of the stream, which stands for not found. Without this
    // check the copy below would write behind the end.
    ASSERT_LT(at, bytes.size());
    const double early = 0.5;
    std::memcpy(bytes.data() + at, &early, 8);
    IPtr<MArrayNode> read = readBack<MArrayNode>(bytes, "MArrayNode");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countEvents(), 3);
    // The stream now lists 1.0, 2.0, 0.5. Unsorted, the first event would still be the one at 1.0.
    EXPECT_EQ(read->eventAt(0)->getStart(), 0.5);
    for (int32_t i = 1; i < read->countEvents(); ++i)
        EXPECT_LE(read->eventAt(i - 1)->getStart(), read->eventAt(i)->getStart());
}

// The offset of the second event record of an archived array of notes: the first record's class
// entry (tag, name, version, size) and its data lie before it.
size_t secondRecordOf(const std::vector<uint8_t>& bytes)
{
    const char name[] = "MMidiNote";
    // The size of the array counts the terminating zero, so ten bytes are matched and a longer
    // class name that begins the same way is not taken for this one.
    auto it = std::search(bytes.begin(), bytes.end(), name, name + sizeof name);
    // Returning the size of the stream says that no such record was found. Callers check the
    // result against the size before they use it.
    if (it == bytes.end())
        return bytes.size();
    // Behind the name and its zero come two bytes of version and then the size. With the name at
    // offset 100 the size lies at 112 and the data at 116, so a record of 40 bytes puts the next
    // one at 156.
    const size_t sizeAt = size_t(it - bytes.begin()) + sizeof name + 2;
    int32_t size = 0;
    std::memcpy(&size, bytes.data() + sizeAt, 4);
    return sizeAt + 4 + size_t(size);
}

TEST(MArrayNodeBinary, ANegativeRecordSizeStopsTheReadingAndAnUnknownClassIsSkipped)
{
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode());
    for (double start : {1.0, 2.0, 3.0})
        node->addEvent(new MMidiNote(start, 0.5, 60));
    const std::vector<uint8_t> bytes = archived(node.get());
    const size_t second = secondRecordOf(bytes);
    ASSERT_LT(second + 8, bytes.size());
    int32_t tag = 0;
    std::memcpy(&tag, bytes.data() + second, 4);
    // The entry of a class already named is only a tag and a size, without name or version. The
    // offsets used below, size at 4 and data at 8, hold for that short form alone.
    ASSERT_LT(tag, -1) << "the second note refers back to the first one's class";

    std::vector<uint8_t> negative = bytes;
    // A reader that stepped on by this size would go from the data at second + 8 back to second,
    // and so come upon the same record over and over. It has to give up instead.
    const int32_t badSize = -8;
    std::memcpy(negative.data() + second + 4, &badSize, 4);
    EXPECT_FALSE(readBack<MArrayNode>(negative, "MArrayNode"));

    std::vector<uint8_t> unknown = bytes;
    // Looks like a reference back to a class, but to one this stream does not hold. The size
    // behind it is left as it was, which is what lets the reader step over the record and go on
    // with the third note.
    const int32_t noSuchClass = int32_t(0x80000000u | 0x7000u);
    std::memcpy(unknown.data() + second, &noSuchClass, 4);
    IPtr<MArrayNode> read = readBack<MArrayNode>(unknown, "MArrayNode");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countEvents(), 2);
    EXPECT_EQ(read->eventAt(0)->getStart(), 1.0);
    EXPECT_EQ(read->eventAt(1)->getStart(), 3.0);
}

// Where the data of the archive's root record of that class begins: behind its class entry
// (name length, name, version, size).
size_t recordDataOf(const std::vector<uint8_t>& bytes, const char* name)
{
    // The terminating zero is searched for along with the name. If the name is missing the result
    // lies beyond the end of the stream, which the callers' comparison with the size catches.
    const auto* at = std::search(bytes.data(), bytes.data() + bytes.size(), name, name + std::strlen(name) + 1);
    return size_t(at - bytes.data()) + std::strlen(name) + 1 + 2 + 4;
}

IPtr<MEventList> listOfNotes(std::initializer_list<double> starts)
{
    IPtr<MEventList> list = IPtr<MEventList>::adopt(new MEventList);
    // Set before the first note is appended, so that each note's one reference passes to the list
    // and goes with it. Nothing else holds the notes.
    list->setOwnership(CmContainer::kTakesOver);
    for (double start : starts)
        list->append(new MMidiNote(start, 0.5, 60));
    return list;
}

TEST(MEventListBinary, TheRecordIsTheCountAndTheEventsWhichComeBackOwnedInOrder)
{
    const std::vector<uint8_t> bytes = archived(listOfNotes({1.0, 2.0, 3.0}).get());
    const size_t data = recordDataOf(bytes, "MEventList");
    ASSERT_LT(data + 4, bytes.size());
    int32_t count = 0;
    // The count is the first field of the data, ahead of the events. The damage test below
    // overwrites it at this same offset.
    std::memcpy(&count, bytes.data() + data, 4);
    EXPECT_EQ(count, 3);

    IPtr<MEventList> read = readBack<MEventList>(bytes, "MEventList");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getOwnership(), CmContainer::kTakesOver);
    std::vector<double> starts;
    for (CmIDLink* link = read->getHead(); link; link = link->getNext()) {
        // The events are themselves the links of the list, so walking it gives links that can be
        // cast straight to events. This holds as long as nothing else is appended to such a list.
        starts.push_back(static_cast<MEvent*>(link)->getStart());
        // The list alone holds each event. A higher number would mean that the reader kept its own
        // reference and the event would outlive the list.
        EXPECT_EQ(link->getRefCount(), 1);
    }
    EXPECT_EQ(starts, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(MEventListBinary, DamagedRecordsAreRefusedOrSkippedWithoutACrash)
{
    const std::vector<uint8_t> bytes = archived(listOfNotes({1.0, 2.0, 3.0}).get());
    const size_t data = recordDataOf(bytes, "MEventList");
    const size_t second = secondRecordOf(bytes);
    ASSERT_LT(second + 8, bytes.size());
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_FALSE(readBack<MEventList>(shorter, "MEventList")) << "cut at " << cut;
    }
    struct Case
    {
        size_t at;
        int32_t value;
        std::vector<double> starts; // empty: refused
    };
    // The offsets belong to the untouched stream: the count at data, the second record's tag at
    // second and its size four bytes further. A wrong count or a negative size refuses the whole
    // list, while an unknown class costs only the event at 2.0.
    const Case cases[] = {
        {data, -1, {}},
        {data, 0x7FFFFFFF, {}},
        {second + 4, -8, {}},
        {second, int32_t(0x80000000u | 0x7000u), {1.0, 3.0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.at, &c.value, 4);
        IPtr<MEventList> read = readBack<MEventList>(damaged, "MEventList");
        // Ties the two outcomes together: a list must come back exactly when the case names
        // starts, so neither a wrong refusal nor a wrong acceptance gets through.
        ASSERT_EQ(bool(read), !c.starts.empty()) << c.at << " " << c.value;
        if (!read)
            continue;
        std::vector<double> starts;
        for (CmIDLink* link = read->getHead(); link; link = link->getNext())
            starts.push_back(static_cast<MEvent*>(link)->getStart());
        EXPECT_EQ(starts, c.starts);
    }
}

// An archive can name one event in two plain lists, the second time by a back-reference: the
// list read first holds it and the second a copy, where the second linked it too when it was the
// first one's only event (which a plain list cannot see).
TEST(MEventListBinary, AnEventTwoListsOfAnArchiveNameIsLinkedOnceAndTheOtherHoldsACopy)
{
    std::vector<uint8_t> bytes;
    {
        IPtr<MEventList> first = listOfNotes({1.0});
        IPtr<MEventList> second = listOfNotes({});
        // The only event of one list linked into another as well, which the list cannot refuse,
        // writes the archive: the second list names it by a back-reference.
        first->getHead()->addRef();
        ASSERT_TRUE(second->append(first->getHead()));
        IPtr<CmArray> both = IPtr<CmArray>::adopt(new CmArray);
        both->add(first.get());
        both->add(second.get());
        bytes = archived(both.get());
        // An event has just one set of links and cannot stay in two chains. It is taken out of the
        // second list before either list goes, and the reference made for that list is given back.
        second->removeFirst()->release();
    }
    IPtr<CmArray> read = readBack<CmArray>(bytes, "CmArray");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), 2);
    auto* first = static_cast<MEventList*>(read->at(0));
    auto* second = static_cast<MEventList*>(read->at(1));
    ASSERT_EQ(first->count(), 1);
    ASSERT_EQ(second->count(), 1);
    EXPECT_NE(second->getHead(), first->getHead());
    EXPECT_EQ(static_cast<MEvent*>(second->getHead())->getStart(), 1.0);
    // Each list goes on as a list of its own.
    ASSERT_TRUE(second->append(new MMidiNote(9.0, 0.5, 70)));
    EXPECT_EQ(first->count(), 1);
    EXPECT_EQ(first->getHead()->getNext(), nullptr);
}

TEST(MFolderTrackBinary, StateTravelsAsAttributesThatLeaveNoTrace)
{
    struct Case
    {
        bool expanded;
        bool editGroup;
        uint32_t solo;
    };
    // The two cases are opposite in both switches, so a value that was not stored cannot pass in
    // both by matching a default. The first also sets the soloed bit, which is not expected to be
    // kept.
    for (const Case c : {Case{false, true, 0x5 | MFolderTrack::kSoloedBit}, Case{true, false, 0x0}}) {
        IPtr<MFolderTrack> folder = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("Drums")));
        folder->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Kick")));
        folder->setExpanded(c.expanded, true);
        folder->setEditGroup(c.editGroup);
        folder->setSoloFlags(c.solo);
        std::vector<uint8_t> bytes = archived(folder.get());
        // The state is put on the folder as attributes for the writing only. Any that stayed would
        // be carried by the live folder from then on.
        EXPECT_EQ(folder->countAttributes(), 0);

        IPtr<MEvent> read = readBack<MEvent>(bytes, "MEvent");
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->isTypeOf("MFolderTrack"));
        auto* copy = static_cast<MFolderTrack*>(read.get());
        EXPECT_EQ(copy->isExpanded(), c.expanded);
        EXPECT_EQ(copy->isEditGroup(), c.editGroup);
        // The soloed bit is masked out of the expected value: of 0x5 with that bit set, only the
        // rest may come back.
        EXPECT_EQ(copy->getSoloFlags(), c.solo & ~MFolderTrack::kSoloedBit);
        // Reading takes the attributes off again once their values are in the folder's own
        // members, so the copy starts as bare as the original.
        EXPECT_EQ(copy->countAttributes(), 0);
        ASSERT_TRUE(copy->getListNode());
        EXPECT_EQ(copy->getListNode()->countEvents(), 1);
        EXPECT_EQ(copy->getName().compare(ConstString("Drums")), 0);
    }
}

} // namespace
} // namespace vorn
