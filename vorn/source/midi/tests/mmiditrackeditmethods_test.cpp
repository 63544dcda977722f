// Tests of the MIDI track's edit methods: which objects it takes, the part it makes of MIDI
// events dragged out of another MIDI track, and pasting such a drag as one undoable step.
#include "midi/mmiditrackeditmethods.h"

#include "base/classfactory.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/meditcontext.h"
#include "engine/pprojectedit.h"
#include "engine/mroot.h"
#include "engine/mtransfertrack.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testtransfer.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A project with a MIDI track "Keys" counting seconds and "Pads" counting ticks.
struct MidiTrackEditMethods : ::testing::Test
{
    void SetUp() override
    {
        keys = addTrack("Keys");
        pads = addTrack("Pads");
        // Only this track is switched to musical time. The pair gives the tests a receiver in each
        // kind of time.
        pads->getListNode()->setDomain(project.musical());
    }
    MMidiTrackEvent* addTrack(const char* name)
    {
        auto* track = new MMidiTrackEvent(ConstString(name));
        // The project's node holds the track from here on; the fixture never releases the pointer
        // it keeps.
        project.root->getListNode()->addEvent(track);
        track->setRoot(project.root.get());
        return track;
    }
    // The track's context is nested in the project's, so that a position in it can be resolved to
    // an absolute one.
    MContext contextOf(MTrackEvent* track) const { return MContext(MContext(project.root.get()), track); }
    // A part in seconds holding a note for each start, each half a second long.
    static IPtr<MMidiPartEvent> partOf(std::initializer_list<double> starts)
    {
        IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 4.0));
        for (double start : starts)
            part->getListNode()->addEvent(new MMidiNote(start, 0.5, 60));
        return part;
    }
    // Notes at the starts, as dragged out of the track.
    static IPtr<MTransferTrack> transferOf(MTrackEvent* from, std::initializer_list<double> starts)
    {
        IPtr<MTransferTrack> transfer = IPtr<MTransferTrack>::adopt(new MTransferTrack(from, 0, false));
        for (double start : starts)
            transfer->addEvent(new MMidiNote(start, 0.5, 62));
        return transfer;
    }

    test::LeafProject project;
    MMidiTrackEvent* keys = nullptr;
    MMidiTrackEvent* pads = nullptr;
    // Held as the base class, so the tests call through the interface that other tracks' edit
    // methods share.
    const MEditMethods& methods = MMidiTrackEditMethods::instance();
};

TEST_F(MidiTrackEditMethods, AMidiTrackAnswersTheMidiTrackEditMethods)
{
    // Compares addresses: the track must answer the one shared instance, not merely an object of
    // the same class.
    EXPECT_EQ(&keys->getEditMethods(), &MMidiTrackEditMethods::instance());
}

TEST_F(MidiTrackEditMethods, APartOfSeveralEventsInTheOtherKindOfTimeIsRefused)
{
    const MContext musical = contextOf(pads);
    const MContext linear = contextOf(keys);
    IPtr<MMidiPartEvent> three = partOf({0.0, 1.0, 2.0});
    IPtr<MMidiPartEvent> one = partOf({0.0});
    // Three notes in seconds are refused by the track counting ticks and taken by the one counting
    // seconds. The part with a single note is taken even across the two kinds of time.
    EXPECT_FALSE(methods.acceptsObject(three.get(), &musical));
    EXPECT_TRUE(methods.acceptsObject(three.get(), &linear));
    EXPECT_TRUE(methods.acceptsObject(one.get(), &musical));
    // A bare note is refused even by a track in its own kind of time: it has to come inside a part
    // or a transfer.
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    EXPECT_FALSE(methods.acceptsObject(note.get(), &linear));
    EXPECT_FALSE(methods.acceptsObject(nullptr, &linear));
}

TEST_F(MidiTrackEditMethods, OnlyMidiEventsOfAnotherMidiTrackAreTaken)
{
    const MContext ctx = contextOf(keys);
    // The notes come from the track counting ticks and go to the one counting seconds; for this
    // transfer the difference is no ground for refusal.
    IPtr<MTransferTrack> fromMidi = transferOf(pads, {0.0});
    EXPECT_TRUE(methods.acceptsObject(fromMidi.get(), &ctx));

    MTrackEvent* audio = project.addTrack("Audio");
    // Holds the same kind of note as the accepted transfer, so the source track alone makes the
    // difference.
    IPtr<MTransferTrack> fromAudio = transferOf(audio, {0.0});
    EXPECT_FALSE(methods.acceptsObject(fromAudio.get(), &ctx));

    // Here the source is a MIDI track, but what was dragged is a part, so the content is checked
    // as well as the source. A transfer holding nothing is refused too.
    IPtr<MTransferTrack> ofParts = IPtr<MTransferTrack>::adopt(new MTransferTrack(pads, 0, false));
    ofParts->addEvent(new MMidiPartEvent(0.0, 1.0));
    EXPECT_FALSE(methods.acceptsObject(ofParts.get(), &ctx));
    IPtr<MTransferTrack> empty = IPtr<MTransferTrack>::adopt(new MTransferTrack(pads, 0, false));
    EXPECT_FALSE(methods.acceptsObject(empty.get(), &ctx));
}

TEST_F(MidiTrackEditMethods, DraggedEventsBecomeAPartReachingToTheLastEnd)
{
    const MContext ctx = contextOf(keys);
    IPtr<MTransferTrack> transfer = transferOf(pads, {0.0, 1.0});
    IPtr<MEvent> part = IPtr<MEvent>::adopt(methods.adoptObject(&ctx, transfer.get(), 10.0));
    ASSERT_TRUE(part && part->isA("MMidiPartEvent"));
    EXPECT_DOUBLE_EQ(ctx.getAbsoluteStart(part.get()), 10.0);
    // The last note starts at 1.0 and lasts 0.5, so the part is 1.5 long and ends at 10.0 + 1.5 =
    // 11.5.
    EXPECT_DOUBLE_EQ(ctx.getAbsoluteEnd(part.get()), 11.5);
    // The name is that of the receiving track, not of "Pads", where the notes came from.
    EXPECT_EQ(part->getName(), FString("Keys"));
    ASSERT_EQ(part->getListNode()->countEvents(), 2);
    EXPECT_EQ(transfer->countEvents(), 2) << "the transfer keeps its events";
    // The part holds copies: its first event is another object than the transfer's, so the
    // transfer can be used again.
    EXPECT_NE(part->getListNode()->eventAt(0), transfer->firstEvent());
}

TEST_F(MidiTrackEditMethods, NoPartIsMadeInsideAPartNorForOtherObjects)
{
    auto* part = new MMidiPartEvent(1.0, 4.0);
    keys->getListNode()->addEvent(part);
    // The innermost level is the part rather than the track, and that alone turns the otherwise
    // usable transfer away.
    const MContext inPart(contextOf(keys), part);
    IPtr<MTransferTrack> transfer = transferOf(pads, {0.0});
    EXPECT_EQ(methods.adoptObject(&inPart, transfer.get(), 2.0), nullptr);
    const MContext ctx = contextOf(keys);
    IPtr<MMidiPartEvent> other = partOf({0.0});
    // A part is an object the track accepts, yet null comes back, because only a transfer is made
    // into something new here. Null therefore does not mean that the track refuses the object.
    EXPECT_EQ(methods.adoptObject(&ctx, other.get(), 2.0), nullptr);
    EXPECT_EQ(methods.adoptObject(nullptr, transfer.get(), 2.0), nullptr);
}

TEST_F(MidiTrackEditMethods, PastingDraggedEventsInsertsOnePartAsOneUndoableStep)
{
    // Stored before anything is prepared, as the state that undo has to bring back exactly.
    const std::string before = test::storedProject(project.root.get());
    const MContext ctx = contextOf(keys);
    IPtr<MTransferTrack> transfer = transferOf(pads, {0.0, 1.0});
    MCommandPreparer preparer(project.root.get());
    // The range runs from 10 to 12 seconds, while the notes reach only to 11.5. The paste is
    // gathered in the preparer, and the commit below makes it one step.
    ASSERT_TRUE(keys->getEditMethods().pasteRange(preparer, ctx, transfer.get(),
                                                  MRangeTriple::fromSeconds(&ctx, 10.0, 12.0), 0,
                                                  MEditMethods::kCopyPlain, nullptr));
    ASSERT_TRUE(preparer.commit(u"Paste"));
    ASSERT_EQ(keys->getListNode()->countEvents(), 1);
    MEvent* pasted = keys->getListNode()->eventAt(0);
    EXPECT_TRUE(pasted->isA("MMidiPartEvent"));
    // Both notes lie inside the single part; neither was inserted into the track by itself.
    EXPECT_EQ(pasted->getListNode()->countEvents(), 2);
    // The second state is stored before the helper runs, so it holds the pasted part and is what
    // redo has to reach.
    test::expectUndoAndRedo(project.root.get(), before, test::storedProject(project.root.get()));
}

TEST_F(MidiTrackEditMethods, TheProjectEditInterfaceInsertsAMidiPartIntoAMidiTrack)
{
    IPtr<MEditContext> context = IPtr<MEditContext>::adopt(project.root->createEditContext(keys));
    ASSERT_TRUE(context);
    FUnknown* made = ClassFactory::instance()->createInstance(IProjectEdit2::iid().data());
    // The instance arrives with a reference of its own, which the pointer takes over; a failed
    // creation gives null and is caught by the next assertion.
    IPtr<IProjectEdit2> edit = IPtr<IProjectEdit2>::adopt(static_cast<IProjectEdit2*>(made));
    ASSERT_TRUE(edit);
    IPtr<MMidiPartEvent> part = partOf({0.0});
    EXPECT_EQ(edit->insertEvent(static_cast<CmObject*>(context.get()), static_cast<CmObject*>(part.get())), kEditOk);
    // Inserting and committing are separate calls: the edit gathers insertions, and the project is
    // named only at the commit.
    ASSERT_EQ(edit->commit(static_cast<CmObject*>(project.root.get()), u"Insert"), kEditOk);
    ASSERT_EQ(keys->getListNode()->countEvents(), 1);
    // The part itself is inserted, not a copy, so the test's pointer and the project now share one
    // object.
    EXPECT_EQ(keys->getListNode()->eventAt(0), part.get());
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(1.0, 0.5, 60));
    // The interface refuses a bare note with an error code at the insertion, so no commit follows
    // and the track keeps its one part.
    EXPECT_EQ(edit->insertEvent(static_cast<CmObject*>(context.get()), static_cast<CmObject*>(note.get())),
              kEditInvalidArgument);
    EXPECT_EQ(keys->getListNode()->countEvents(), 1);
}

TEST_F(MidiTrackEditMethods, AMidiTrackIsOfTheKindMidi)
{
    EXPECT_TRUE(keys->isKind("MIDI"));
    // A track answers to more than one kind, the special one and the general one, so a caller
    // asking for any track finds it too.
    EXPECT_TRUE(keys->isKind("track"));
    EXPECT_FALSE(keys->isKind("part"));
}

} // namespace
} // namespace vorn
