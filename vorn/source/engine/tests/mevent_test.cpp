// Tests of MEvent: copies, flags, capabilities, attributes, extra nodes, persistence as
// attributes and splitting.
#include "engine/mevent.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mcontext.h"
#include "collect/fmessage.h"
#include "engine/mdatanode.h"
#include "engine/mpartevent.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testtransfer.h"
#include "graphed/gactionprocessor.h"
#include "gui/menus/gaction.h"
#include "gui/controls/utexteditorview.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

// A copy keeps muting, the position lock and the active flag, but not the flags that tie the
// original to a selection, a recording or a group. Attributes carry their own mark, so the colour
// index, set without kAttrNotCopied, goes along while the two marked ones stay behind.
TEST(MEvent, CopyDropsSelectionRecordingAndGroupingAndNotCopiedAttributes)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(1.0, 2.0));
    event->setFlags(MEvent::kSelected | MEvent::kRecording | MEvent::kGrouped | MEvent::kMuted |
                    MEvent::kPositionLocked | MEvent::kActive);
    event->setIntAttribute(MEvent::kIdController, 7, MEvent::kAttrNotCopied | MEvent::kAttrNotSaved);
    event->setIntAttribute(MEvent::kIdHidden, 1, MEvent::kAttrNotCopied | MEvent::kAttrNotSaved);
    event->setColorIndex(3);

    IPtr<MEvent> copy = IPtr<MEvent>::adopt(event->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getFlags(), MEvent::kMuted | MEvent::kPositionLocked | MEvent::kActive);
    EXPECT_FALSE(copy->hasAttribute(MEvent::kIdController));
    EXPECT_FALSE(copy->hasAttribute(MEvent::kIdHidden));
    int64_t colour = 0;
    EXPECT_TRUE(copy->getIntAttribute(MEvent::kIdColorIndex, colour));
    EXPECT_EQ(colour, 3);
    EXPECT_EQ(copy->getStart(), 1.0);
    // The copy belongs to no list, even if its source does; the caller decides where it goes.
    EXPECT_EQ(copy->getParentNode(), nullptr);
    // The flags are dropped on the copy, and the source must keep its selection.
    EXPECT_EQ(event->getFlags() & MEvent::kSelected, MEvent::kSelected);
}

TEST(MEvent, CopyModesOfALeafEvent)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.5));
    // A leaf has no content node to share or duplicate, so all three modes must give an equally
    // good copy.
    for (int32_t mode : {0, 1, 2}) {
        IPtr<MEvent> copy = IPtr<MEvent>::adopt(event->copy(mode));
        ASSERT_TRUE(copy) << mode;
        EXPECT_EQ(copy->getStart(), 0.5);
    }
    // 3 lies outside the known modes and gives null instead of falling back to one of them.
    EXPECT_EQ(event->copy(3), nullptr);
}

// Index and value are kept as attributes under separate ids, and setting one removes the other. If
// the old form stayed, the count at the end would be 2, and a reader could not tell which colour
// holds.
TEST(MEvent, ColourFormsReplaceEachOther)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    event->setColorValue(0x123456);
    event->setColorIndex(4);
    EXPECT_TRUE(event->hasAttribute(MEvent::kIdColorIndex));
    EXPECT_FALSE(event->hasAttribute(MEvent::kIdColorValue));
    event->setColorValue(9);
    EXPECT_FALSE(event->hasAttribute(MEvent::kIdColorIndex));
    EXPECT_EQ(event->countAttributes(), 1);
}

TEST(MEvent, AttributeIdsHaveTheFirstCharacterInTheLowestByte)
{
    // Built with shifts because the value of a multi-character literal is up to the compiler.
    // "Ctrl" gives 0x6C727443: 'C' is 0x43 in the lowest byte and 'l' is 0x6C in the highest.
    EXPECT_EQ(eventAttributeId("Ctrl"), uint32_t('C') | uint32_t('t') << 8 | uint32_t('r') << 16 | uint32_t('l') << 24);
}

TEST(MEvent, StoreLeavesOutUnsavedFlagsAndZeroOffset)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(2.5, 1.5));
    // Both flags are of the kind that is not saved, so nothing is left to write and the key must
    // be missing altogether.
    event->setFlags(MEvent::kSelected | MEvent::kRecording);
    IPtr<FAttributes> storedSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& stored = *storedSet;
    ASSERT_TRUE(event->store(stored));
    EXPECT_FALSE(stored.hasAttribute("Flags"));
    EXPECT_FALSE(stored.hasAttribute("Offset"));
    EXPECT_EQ(stored.getDoubleValue("Start"), 2.5);
    EXPECT_EQ(stored.getDoubleValue("Length"), 1.5);

    // With a saved and an unsaved flag together, the stored number must hold kMuted alone.
    event->setFlags(MEvent::kMuted | MEvent::kSelected);
    event->setOffset(0.25);
    IPtr<FAttributes> secondSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& second = *secondSet;
    event->store(second);
    int64_t flags = 0;
    EXPECT_TRUE(second.getInt64("Flags", flags));
    EXPECT_EQ(flags, int64_t(MEvent::kMuted));

    IPtr<LeafEvent> restored = IPtr<LeafEvent>::adopt(makeLeaf(0.0, 0.0));
    // A value other than zero is set first, so the 0.0 checked below can come only from restore
    // reading a missing offset as zero. If restore skipped missing keys, the old 5.0 would
    // survive.
    restored->setOffset(5.0);
    ASSERT_TRUE(restored->restore(stored));
    EXPECT_EQ(restored->getStart(), 2.5);
    EXPECT_EQ(restored->getLength(), 1.5);
    EXPECT_EQ(restored->getOffset(), 0.0);
    ASSERT_TRUE(restored->restore(second));
    EXPECT_EQ(restored->getOffset(), 0.25);
    EXPECT_TRUE(restored->isMuted());
    EXPECT_FALSE(restored->isSelected());
}

TEST(MEvent, CapabilitiesFollowTheFlags)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    EXPECT_TRUE(event->canDelete());
    EXPECT_FALSE(event->isLocked());
    event->setFlags(MEvent::kNotDeletable);
    EXPECT_FALSE(event->canDelete());
    // Several restrictions at once, so canResize has two reasons to refuse here; the table test
    // further down tries them one by one.
    event->setFlags(MEvent::kSizeLocked | MEvent::kNoRangeEdits | MEvent::kLengthFixed | MEvent::kNotMutable);
    EXPECT_TRUE(event->isLocked());
    EXPECT_FALSE(event->canRangeEdit());
    EXPECT_FALSE(event->canResize());
    EXPECT_FALSE(event->canMute());
    // Locked against other changes: neither deleted nor muted, though it may be moved and sized.
    event->setFlags(MEvent::kOthersLocked);
    EXPECT_FALSE(event->canDelete());
    EXPECT_FALSE(event->canMute());
    EXPECT_TRUE(event->canResize());
    event->setFlags(0);
    EXPECT_TRUE(event->canMute());
    // The flags were cleared just before, so recording alone has to stop both editing and
    // deleting.
    event->setRecording(true);
    EXPECT_FALSE(event->isEditable());
    EXPECT_FALSE(event->canDelete());
    event->setMuted(true);
    // The muted state is remembered here and must win over the setMuted(false) that follows, so
    // the event is muted again after the restore.
    event->saveMuteState();
    event->setMuted(false);
    event->restoreMuteState();
    EXPECT_TRUE(event->isMuted());
    EXPECT_FALSE(event->isAudible());
}

TEST(MEvent, SplitOnlyStrictlyInsideAndPiecesAddUp)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(1.0, 4.0));
    MContext ctx;
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    // 1.0 is the start and 5.0 the end, 1.0 + 4.0. A cut at either would leave a piece of length
    // zero, so both are refused and the output pointers stay null.
    EXPECT_FALSE(event->split(ctx, 1.0, left, right));
    EXPECT_FALSE(event->split(ctx, 5.0, left, right));
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(right, nullptr);

    ASSERT_TRUE(event->split(ctx, 2.5, left, right));
    // The pieces are new events whose references pass to the caller, while the source stays as it
    // was with its full length of 4.0.
    IPtr<MEvent> a = IPtr<MEvent>::adopt(left);
    IPtr<MEvent> b = IPtr<MEvent>::adopt(right);
    EXPECT_EQ(a->getStart(), 1.0);
    EXPECT_EQ(a->getLength(), 1.5);
    EXPECT_EQ(b->getStart(), 2.5);
    // The right piece begins 2.5 - 1.0 = 1.5 into the source, and its offset says so; without it
    // the piece would start again at the beginning of the content. Its length is the remaining
    // 2.5.
    EXPECT_EQ(b->getOffset(), 1.5);
    EXPECT_DOUBLE_EQ(a->getLength() + b->getLength(), event->getLength());
    EXPECT_EQ(event->getLength(), 4.0);
}

TEST(MEvent, SizeLimitsAndTimeRange)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(2.0, 3.0));
    MContext ctx;
    double low = -1, high = -1;
    EXPECT_EQ(event->getTimeRange(ctx, low, high), 2592000.0);
    EXPECT_EQ(low, 0.0);
    double sl, sh, el, eh;
    // The event runs from 2.0 to 5.0 and must keep a length of at least 0.0001. The start may
    // therefore go up to 5.0 - 0.0001 = 4.9999, and the end down to 2.0 + 0.0001 = 2.0001.
    ASSERT_TRUE(event->getSizeLimits(ctx, 0, sl, sh, el, eh));
    EXPECT_EQ(sl, 0.0);
    EXPECT_DOUBLE_EQ(sh, 5.0 - 0.0001);
    EXPECT_DOUBLE_EQ(el, 2.0001);
    EXPECT_EQ(eh, 8640000.0);
}

TEST(MEvent, OffsetLimitsAndSnappingOfAnEventWithoutContentLeaveEverythingOpen)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(2.0, 3.0));
    MContext ctx;
    double low = 0.0, high = 0.0;
    ASSERT_TRUE(event->getOffsetLimits(ctx, low, high));
    // lowest() is the most negative double; min() would be the smallest positive one and would
    // wrongly shut out negative offsets.
    EXPECT_EQ(low, std::numeric_limits<double>::lowest());
    EXPECT_EQ(high, std::numeric_limits<double>::max());
    // So many decimals would reveal any rounding: when snapping answers false, the position must
    // come back untouched.
    double position = 2.123456789;
    EXPECT_FALSE(event->snapToContent(ctx, position));
    EXPECT_EQ(position, 2.123456789);
    EXPECT_TRUE(event->passesInputFilter(MEvent::kChaseFilter));
}

TEST(MEvent, TheActiveQueryAnswersTheActiveFlagOnly)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    // First every flag except kActive is set, then kActive alone, so a query that looked at any
    // other bit would fail one of the two.
    event->setFlags(~uint32_t(MEvent::kActive));
    EXPECT_FALSE(event->isActive());
    event->setFlags(0);
    event->setActive(true);
    EXPECT_TRUE(event->isActive());
    // setActive must add its own bit and no other, hence the comparison of the whole word.
    EXPECT_EQ(event->getFlags(), uint32_t(MEvent::kActive));
}

// A leaf whose length has no meaning.
class PointLeaf : public LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    // In the table below this leaf has no flags set, so this answer alone has to take away the
    // resizing.
    bool isPointEvent() const override { return true; }

protected:
    ~PointLeaf() override = default;
};

TEST(MEvent, OnlyAnEditableEventWithASizeableLengthCanBeResizedAndTheFaceSaysSo)
{
    // The size lock, the fixed length and recording each forbid resizing by themselves. The locks
    // on position and on other changes do not, even when both are set.
    struct
    {
        uint32_t flags;
        bool point;
        bool resizable;
    } cases[] = {
        {0, false, true},
        {MEvent::kSizeLocked, false, false},
        {MEvent::kLengthFixed, false, false},
        {MEvent::kRecording, false, false},
        {MEvent::kPositionLocked | MEvent::kOthersLocked, false, true},
        {0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << (c.point ? " point" : ""));
        IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(c.point ? new PointLeaf(1.0, 1.0) : makeLeaf(1.0));
        event->setFlags(c.flags);
        EXPECT_EQ(event->canResize(), c.resizable);
        // The project object must agree with canResize in every case, so that what is offered
        // outside matches what the event permits.
        EXPECT_EQ(event->getProjectObject()->getState(4), c.resizable);
    }
}

TEST(MEvent, MidiPartsAloneAreMidiPartsAndContentNeedsANodeOfANonPointEvent)
{
    IPtr<MEvent> leaf = IPtr<MEvent>::adopt(makeLeaf(0.0));
    IPtr<MEvent> part = IPtr<MEvent>::adopt(new test::TestPart);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MPartNode);
    part->setListNode(node.get());
    IPtr<MEvent> midiPart = IPtr<MEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    IPtr<MEvent> track = IPtr<MEvent>::adopt(new MMidiTrackEvent(ConstString("T")));
    // The table only borrows the events; the pointers above own them and outlive it. The second
    // row has a content node without being a MIDI part, which shows that the two queries are
    // independent.
    struct
    {
        MEvent* event;
        bool midiPart;
        bool content;
    } cases[] = {
        {leaf.get(), false, false}, {part.get(), false, true}, {midiPart.get(), true, true}, {track.get(), false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event->className());
        EXPECT_EQ(c.event->isMidiPart(), c.midiPart);
        EXPECT_EQ(c.event->hasContent(), c.content);
    }
    // Content is judged by the node held at the moment and not by the class, so the same part
    // answers differently once its node is taken away.
    part->setListNode(nullptr);
    EXPECT_FALSE(part->hasContent());
}

TEST(MEvent, ATracksAutomationIsItsExtraNodeAndTakesItsRootAndDomain)
{
    test::LeafProject project;
    MTrackEvent* track = project.addTrack("Leaves");
    // A new track has no automation node, and asking for an extra node that does not exist gives
    // null. Adding a curve brings the node into being.
    EXPECT_EQ(track->countExtraNodes(), 0);
    EXPECT_EQ(track->getExtraNode(0), nullptr);
    test::addCurve(track, "Volume", 1);
    MAutomationNode* automation = track->getAutomationNode();
    ASSERT_EQ(track->countExtraNodes(), 1);
    // The casts spell out the path through MTrackList to MDataNode, so that both sides are
    // compared as pointers to the same base.
    EXPECT_EQ(track->getExtraNode(0), static_cast<MDataNode*>(static_cast<MTrackList*>(automation)));
    // The root must reach the automation in both directions: null has to clear it, and a root set
    // later has to arrive there again.
    track->setRoot(nullptr);
    EXPECT_EQ(automation->getRoot(), nullptr);
    track->setRoot(project.root.get());
    EXPECT_EQ(automation->getRoot(), project.root.get());
    // The domain goes to the content node and to the automation alike; otherwise the curves would
    // count in another time than the events they belong to.
    track->setDomain(project.musical());
    EXPECT_EQ(track->getListNode()->getDomain().getKind(), kTimeTicks);
    EXPECT_EQ(automation->getDomain().getKind(), kTimeTicks);
}

TEST(MEventTest, TheKindQueryAnswersTrackAndPartWithoutRegardToCase)
{
    IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(0.0));
    IPtr<MEvent> part = IPtr<MEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    IPtr<MEvent> track = IPtr<MEvent>::adopt(new MMidiTrackEvent(ConstString("T")));
    // Besides the wrong kinds, the table holds an unknown word and a null pointer; both must
    // answer false, and null must not be read as text.
    struct { MEvent* event; const char* kind; bool answer; } cases[] = {
        {leaf.get(), "track", false}, {leaf.get(), "part", false},  {part.get(), "part", true},
        {part.get(), "PART", true},   {part.get(), "track", false}, {track.get(), "Track", true},
        {track.get(), "part", false}, {track.get(), "device", false}, {track.get(), nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event->isKind(c.kind), c.answer) << (c.kind ? c.kind : "null");
}


std::u16string notepadText(MEvent* event)
{
    // Passing false only looks, so checking a text does not create a notepad. A missing one gives
    // "(none)", which keeps it apart from an empty one.
    UTextEditorBuffer* notepad = event ? event->getNotepad(false) : nullptr;
    if (!notepad)
        return u"(none)";
    // The length comes from the buffer, not from a closing zero, and the cast relies on its
    // characters being 16 bits wide.
    return std::u16string(reinterpret_cast<const char16_t*>(notepad->getData()), size_t(notepad->textLength()));
}

TEST(MEvent, TheNotepadIsMadeOnDemandAndTravelsWithCopiesAndBothStoredForms)
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(1.0, 2.0));
    EXPECT_EQ(part->getNotepad(false), nullptr);
    UTextEditorBuffer* notepad = part->getNotepad(true);
    ASSERT_NE(notepad, nullptr);
    // Asking again must give the notepad made before, or text already typed would be lost.
    EXPECT_EQ(part->getNotepad(true), notepad);
    // 9 counts the characters of "Verse two" without the closing zero.
    ASSERT_TRUE(notepad->assignText(u"Verse two", 9, true));

    IPtr<MEvent> copy = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy);
    EXPECT_EQ(notepadText(copy.get()), u"Verse two");
    // The text is equal but the buffer is another one, so an edit in the copy does not reach the
    // original.
    EXPECT_NE(copy->getNotepad(false), notepad);

    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(part->store(*stored));
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    ASSERT_TRUE(restored->restore(*stored));
    EXPECT_EQ(notepadText(restored.get()), u"Verse two");

    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The writer has a block of its own, so it is finished and destroyed before the stream is
        // rewound and read.
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(part.get()));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    IPtr<CmObject> read = IPtr<CmObject>::adopt(reader.readObject("MEvent"));
    ASSERT_TRUE(read);
    EXPECT_EQ(notepadText(static_cast<MEvent*>(read.get())), u"Verse two");

    part->removeNotepad();
    EXPECT_EQ(part->getNotepad(false), nullptr);
}

TEST(MEvent, ColourGettersAnswerOnlyTheFormThatIsSet)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    // The preset -5 shows that a getter answering false leaves its argument alone, so a caller may
    // keep a default there.
    int32_t index = -5;
    int32_t value = -5;
    EXPECT_FALSE(event->getColorIndex(index));
    EXPECT_FALSE(event->getColorValue(value));
    EXPECT_EQ(index, -5);
    EXPECT_EQ(value, -5);

    event->setColorIndex(7);
    ASSERT_TRUE(event->getColorIndex(index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(event->hasColorIndex());
    EXPECT_FALSE(event->hasColorValue());
    EXPECT_FALSE(event->getColorValue(value));

    // The top bit is set, so this is a negative number as int32_t. Comparing it as unsigned shows
    // that all 32 bits come through the attribute unchanged.
    event->setColorValue(int32_t(0xFF102030));
    ASSERT_TRUE(event->getColorValue(value));
    EXPECT_EQ(uint32_t(value), 0xFF102030u);
    EXPECT_FALSE(event->hasColorIndex());

    event->removeColorValue();
    EXPECT_FALSE(event->hasColorValue());
    event->setColorIndex(2);
    event->removeColorIndex();
    EXPECT_FALSE(event->hasColorIndex());
    // Removing a colour takes the attribute itself away instead of leaving an empty entry behind.
    EXPECT_EQ(event->countAttributes(), 0);
}

TEST(MEvent, GroupedAnswersTheGroupFlagOnly)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    // All other bits first, then this one alone, so no other flag can pass for grouping.
    event->setFlags(~uint32_t(MEvent::kGrouped));
    EXPECT_FALSE(event->isGrouped());
    event->setFlags(MEvent::kGrouped);
    EXPECT_TRUE(event->isGrouped());
}

TEST(MEvent, StoreNodeWritesTheContentNodeAndRestoreNodeTakesItOrNone)
{
    IPtr<MPartEvent> part = IPtr<MPartEvent>::adopt(new MPartEvent);
    IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
    content->setName(ConstString("Verse"));
    part->setListNode(content.get());
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(part->storeNode(*stored));
    EXPECT_TRUE(stored->hasAttribute("Node"));

    IPtr<MPartEvent> restored = IPtr<MPartEvent>::adopt(new MPartEvent);
    ASSERT_TRUE(restored->restoreNode(*stored));
    ASSERT_NE(restored->getListNode(), nullptr);
    // The restored part was not given a name; getName answers that of its content, which shows
    // that the node came through with its data.
    EXPECT_EQ(restored->getName(), FString("Verse"));

    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<LeafEvent> leaf = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    ASSERT_TRUE(leaf->storeNode(*empty));
    EXPECT_FALSE(empty->hasAttribute("Node"));
    // A missing key means no content, so the node held until now is let go and not kept. That is
    // how a part stored without content comes back as such.
    ASSERT_TRUE(restored->restoreNode(*empty));
    EXPECT_EQ(restored->getListNode(), nullptr);

    IPtr<FAttributes> wrong = IPtr<FAttributes>::adopt(new FAttributes);
    // A number where an object belongs is an error, unlike a missing key, and restoreNode has to
    // report it.
    wrong->setInt("Node", 3);
    EXPECT_FALSE(restored->restoreNode(*wrong));
}

TEST(MEvent, InsertWithUndoIsOneNamedUndoStepOfTheRootsHistory)
{
    test::SmallProject project({1.0});
    const std::string before = test::storedProject(project.root.get());
    // The track takes over the reference of the new leaf, so there is nothing to release here.
    ASSERT_TRUE(project.track->insertWithUndo(makeLeaf(4.0, 2.0), u"Insert Event"));
    ASSERT_EQ(project.trackNode()->countEvents(), 2);
    EXPECT_EQ(test::startsOf(project.trackNode()), (std::vector<double>{1.0, 4.0}));
    GAction* step = project.root->getActionProcessor()->getUndoAction();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getTitle(), FString(u"Insert Event"));
    const std::string after = test::storedProject(project.root.get());
    // If the insert left no trace in the stored form, the undo and redo comparison below would
    // prove nothing; this check rules that out.
    EXPECT_NE(before, after);
    test::expectUndoAndRedo(project.root.get(), before, after);
}

TEST(MEvent, InsertWithUndoWithoutContentNodeRefusesAndReleasesTheChild)
{
    IPtr<LeafEvent> holder = IPtr<LeafEvent>::adopt(makeLeaf(0.0));
    auto* child = makeLeaf(1.0);
    // The extra reference keeps the child alive past the refused call, which has to give up the
    // one it was handed. The 0 from the last release shows that exactly one was given up.
    child->addRef();
    EXPECT_FALSE(holder->insertWithUndo(child, u"Insert Event"));
    // Only the test's own reference is left.
    EXPECT_EQ(child->release(), 0u);
    EXPECT_FALSE(holder->insertWithUndo(nullptr, u"Insert Event"));
}

// A part that notes each message it is handed, with the container of the context it got.
class ListeningPart : public MPartEvent
{
public:
    VORN_DECLARE_TYPE(ListeningPart, MPartEvent)

    ListeningPart(double start, std::vector<std::pair<const MEvent*, const MEvent*>>& heard) : heard_(heard)
    {
        setStart(start);
        setLength(1.0);
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        setListNode(content.get());
    }
    // The part notes itself before the base gets the message, so it stands in the record ahead of
    // any part inside it that the base call reaches. The context is that of the surroundings, so
    // its container is the event this part lies in.
    void broadcast(FMessage* message, const MContext& outer) override
    {
        if (message->isId("Rate Changed"))
            heard_.emplace_back(this, outer.getContainer());
        MPartEvent::broadcast(message, outer);
    }

protected:
    ~ListeningPart() override = default;

private:
    // A reference to the test's own vector, which must outlive every part that writes to it.
    std::vector<std::pair<const MEvent*, const MEvent*>>& heard_;
};

TEST(MEvent, BroadcastReachesTheContainersOfEveryLevelInListOrder)
{
    // Declared before the project, so it is destroyed after the parts that refer to it.
    std::vector<std::pair<const MEvent*, const MEvent*>> heard;
    test::SmallProject project;
    auto* first = new ListeningPart(0.0, heard);
    auto* second = new ListeningPart(2.0, heard);
    project.trackNode()->addEvent(first);
    project.trackNode()->addEvent(second);
    auto* inner = new ListeningPart(0.5, heard);
    first->getListNode()->addEvent(inner);
    // A node whose first event has no content of its own is not entered.
    auto* unheard = new ListeningPart(0.5, heard);
    // The leaf at 0.0 comes before the listening part at 0.5 and is therefore the first event, the
    // one that decides whether the node is entered.
    second->getListNode()->addEvent(makeLeaf(0.0));
    second->getListNode()->addEvent(unheard);

    FMessage message("Rate Changed");
    project.root->broadcastFrom(project.root.get(), &message);
    // Each pair is a listener and its container. The inner part comes directly after the one that
    // holds it and before the second part of the track, so the walk goes down before it goes on.
    const std::vector<std::pair<const MEvent*, const MEvent*>> expected = {
        {first, project.track}, {inner, first}, {second, project.track}};
    EXPECT_EQ(heard, expected);

    heard.clear();
    // Starting at one part reaches it and what lies inside it, but not its neighbour. Its
    // container is still given as the track, although the call names just the event.
    project.root->broadcastFrom(first, &message);
    EXPECT_EQ(heard, (std::vector<std::pair<const MEvent*, const MEvent*>>{{first, project.track}, {inner, first}}));

    heard.clear();
    // This part would write to the same record, but it does not belong to the project, so it must
    // hear nothing. A null message is likewise passed to nobody.
    IPtr<ListeningPart> outside = IPtr<ListeningPart>::adopt(new ListeningPart(0.0, heard));
    project.root->broadcastFrom(outside.get(), &message);
    project.root->broadcastFrom(first, nullptr);
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace vorn
