// Tests of MEvent: copies, flags, attributes, persistence as attributes and splitting.
#include "engine/mevent.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mcontext.h"
#include "engine/tests/testevents.h"
#include "gui/controls/utexteditorview.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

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
    EXPECT_EQ(copy->getParentNode(), nullptr);
    EXPECT_EQ(event->getFlags() & MEvent::kSelected, MEvent::kSelected);
}

TEST(MEvent, CopyModesOfALeafEvent)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(0.5));
    for (int32_t mode : {0, 1, 2}) {
        IPtr<MEvent> copy = IPtr<MEvent>::adopt(event->copy(mode));
        ASSERT_TRUE(copy) << mode;
        EXPECT_EQ(copy->getStart(), 0.5);
    }
    EXPECT_EQ(event->copy(3), nullptr);
}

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
    EXPECT_EQ(eventAttributeId("Ctrl"), uint32_t('C') | uint32_t('t') << 8 | uint32_t('r') << 16 | uint32_t('l') << 24);
}

TEST(MEvent, StoreLeavesOutUnsavedFlagsAndZeroOffset)
{
    IPtr<LeafEvent> event = IPtr<LeafEvent>::adopt(makeLeaf(2.5, 1.5));
    event->setFlags(MEvent::kSelected | MEvent::kRecording);
    IPtr<FAttributes> storedSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& stored = *storedSet;
    ASSERT_TRUE(event->store(stored));
    EXPECT_FALSE(stored.hasAttribute("Flags"));
    EXPECT_FALSE(stored.hasAttribute("Offset"));
    EXPECT_EQ(stored.getDoubleValue("Start"), 2.5);
    EXPECT_EQ(stored.getDoubleValue("Length"), 1.5);

    event->setFlags(MEvent::kMuted | MEvent::kSelected);
    event->setOffset(0.25);
    IPtr<FAttributes> secondSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& second = *secondSet;
    event->store(second);
    int64_t flags = 0;
    EXPECT_TRUE(second.getInt64("Flags", flags));
    EXPECT_EQ(flags, int64_t(MEvent::kMuted));

    IPtr<LeafEvent> restored = IPtr<LeafEvent>::adopt(makeLeaf(0.0, 0.0));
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
    event->setFlags(MEvent::kSizeLocked | MEvent::kNoRangeEdits | MEvent::kLengthFixed | MEvent::kNotMutable);
    EXPECT_TRUE(event->isLocked());
    EXPECT_FALSE(event->canRangeEdit());
    EXPECT_FALSE(event->canResize());
    EXPECT_FALSE(event->canMute());
    event->setFlags(0);
    event->setRecording(true);
    EXPECT_FALSE(event->isEditable());
    EXPECT_FALSE(event->canDelete());
    event->setMuted(true);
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
    EXPECT_FALSE(event->split(ctx, 1.0, left, right));
    EXPECT_FALSE(event->split(ctx, 5.0, left, right));
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(right, nullptr);

    ASSERT_TRUE(event->split(ctx, 2.5, left, right));
    IPtr<MEvent> a = IPtr<MEvent>::adopt(left);
    IPtr<MEvent> b = IPtr<MEvent>::adopt(right);
    EXPECT_EQ(a->getStart(), 1.0);
    EXPECT_EQ(a->getLength(), 1.5);
    EXPECT_EQ(b->getStart(), 2.5);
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
    ASSERT_TRUE(event->getSizeLimits(ctx, 0, sl, sh, el, eh));
    EXPECT_EQ(sl, 0.0);
    EXPECT_DOUBLE_EQ(sh, 5.0 - 0.0001);
    EXPECT_DOUBLE_EQ(el, 2.0001);
    EXPECT_EQ(eh, 8640000.0);
}

TEST(MEventTest, TheKindQueryAnswersTrackAndPartWithoutRegardToCase)
{
    IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(0.0));
    IPtr<MEvent> part = IPtr<MEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    IPtr<MEvent> track = IPtr<MEvent>::adopt(new MMidiTrackEvent(ConstString("T")));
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
    UTextEditorBuffer* notepad = event ? event->getNotepad(false) : nullptr;
    if (!notepad)
        return u"(none)";
    return std::u16string(reinterpret_cast<const char16_t*>(notepad->getData()), size_t(notepad->textLength()));
}

TEST(MEvent, TheNotepadIsMadeOnDemandAndTravelsWithCopiesAndBothStoredForms)
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(1.0, 2.0));
    EXPECT_EQ(part->getNotepad(false), nullptr);
    UTextEditorBuffer* notepad = part->getNotepad(true);
    ASSERT_NE(notepad, nullptr);
    EXPECT_EQ(part->getNotepad(true), notepad);
    ASSERT_TRUE(notepad->assignText(u"Verse two", 9, true));

    IPtr<MEvent> copy = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy);
    EXPECT_EQ(notepadText(copy.get()), u"Verse two");
    EXPECT_NE(copy->getNotepad(false), notepad);

    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(part->store(*stored));
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    ASSERT_TRUE(restored->restore(*stored));
    EXPECT_EQ(notepadText(restored.get()), u"Verse two");

    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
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

} // namespace
} // namespace vorn
