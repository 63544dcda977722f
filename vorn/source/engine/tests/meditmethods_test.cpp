// Tests of the base edit methods: the answers of the hooks, mute, borders, adoption, copies,
// independent content, the preferences and the project action interpreters.
#include "engine/meditmethods.h"

#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mpartevent.h"
#include "engine/mreplacecommand.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SmallProject;
using test::storedProject;

// Every test gets a fresh project with one track and a chain of contexts, top to root to track,
// through which the edit methods relate an event's own time to absolute time. The helpers put
// events straight into the track's list without a preparer, so what they add belongs to the state
// before the edit under test.
struct EditMethodsTest : ::testing::Test
{
    // The replacement batch is ended through a static call, so it is not tied to one project; left
    // open, it could reach into the next test.
    void TearDown() override { MReplaceCommand::endReplacementBatch(); }

    // The list takes over the reference that makeLeaf hands out. The returned pointer is a plain
    // one and holds only while the event stays alive through the list or another owner.
    test::LeafEvent* add(double start, double length)
    {
        test::LeafEvent* event = test::makeLeaf(start, length);
        project.trackNode()->addEvent(event);
        return event;
    }
    MPartEvent* addPart(double start, double length)
    {
        // This pointer owns the node only until the function returns. The part takes its own
        // reference in setListNode, and from then on it is the content's one owner, which the
        // sharing tests count on.
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MPartNode);
        auto* part = new test::TestPart;
        part->setListNode(content.get());
        part->setStart(start);
        part->setLength(length);
        project.trackNode()->addEvent(part);
        return part;
    }

    // The same object that a leaf's getEditMethods answers, so a test may call through either.
    const MEditMethods& methods = MEditMethods::plainEvents();
    SmallProject project;
    MContext top;
    // The order of these members matters: they are built from top to bottom, and each context
    // needs the one above it, while the last two also need the project to exist.
    MContext rootContext{top, project.root.get()};
    MContext track{rootContext, project.track};
};

// A leaf whose copies fail.
class UncopyableLeaf : public test::LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    // Null for every mode stands for a copy that could not be made, which lets a test make
    // copyEvents fail part way.
    MEvent* copy(int32_t) const override { return nullptr; }

protected:
    // Protected, so the object has to end through its reference count and cannot be deleted
    // directly or placed on the stack.
    ~UncopyableLeaf() override = default;
};

// The optional hooks answer false, null or 0, while the two that give permission, prepareInsert
// and allowsEdit, answer true. A derived class therefore overrides the first kind to offer
// something and the second kind to forbid something.
TEST_F(EditMethodsTest, TheHooksOfTheBaseAnswerThatNothingIsHandled)
{
    test::LeafEvent* leaf = add(0.0, 1.0);
    MCommandPreparer preparer(project.root.get());
    bool flag = false;
    EXPECT_EQ(&leaf->getEditMethods(), &methods);
    EXPECT_EQ(track.getEditMethods(), &methods);
    EXPECT_FALSE(methods.acceptsObject(leaf, &track));
    EXPECT_FALSE(track.acceptsObject(leaf));
    EXPECT_TRUE(methods.prepareInsert(track, leaf));
    EXPECT_EQ(methods.createPart(track, false), nullptr);
    EXPECT_EQ(track.createPart(true), nullptr);
    EXPECT_EQ(methods.interpretAction(track, leaf, false), 0);
    EXPECT_FALSE(methods.replaceContent(track, leaf, leaf));
    // Asking the preparer for its macro command must not count as content by itself, since the
    // preparer is still expected to be empty further down.
    EXPECT_FALSE(methods.stretchBorder(leaf, track, preparer.getMacroCommand(), 0.5, true));
    EXPECT_EQ(methods.createTransposeCommand(leaf, project.trackNode(), 3, flag), nullptr);
    EXPECT_FALSE(methods.setRootKey(preparer, leaf, 60));
    EXPECT_TRUE(methods.allowsEdit(leaf));
    EXPECT_FALSE(methods.handlesObject(leaf));
    EXPECT_FALSE(methods.isStartFixed(true));
    EXPECT_FALSE(methods.isSelectedInTrack(project.track, leaf));
    EXPECT_DOUBLE_EQ(methods.getContextLength(track, leaf), 1.0);
    EXPECT_TRUE(preparer.isEmpty());
    // A context without an event has no edit methods, so the calls it would pass on must answer
    // false or null themselves.
    MContext nothing;
    EXPECT_EQ(nothing.getEditMethods(), nullptr);
    EXPECT_FALSE(nothing.acceptsObject(leaf));
    EXPECT_EQ(nothing.adoptObject(leaf, 1.0), nullptr);
}

// Splitting is stopped by kOthersLocked. Editing contents asks for more: the event must have
// content, which a leaf does not, and it must be neither locked in this way nor recording.
TEST_F(EditMethodsTest, SplittingAndContentEditsFollowTheLocks)
{
    test::LeafEvent* leaf = add(0.0, 1.0);
    MPartEvent* part = addPart(2.0, 1.0);
    EXPECT_TRUE(methods.canSplit(leaf));
    EXPECT_FALSE(methods.canEditContents(leaf));
    EXPECT_TRUE(methods.canEditContents(part));
    EXPECT_EQ(methods.getDomainFor(track, leaf).getKind(), track.getDomain().getKind());
    // Sample time is given to the content so that the two answers can be told apart: a part
    // answers with the domain of its own node, a leaf with that of the context it lies in.
    part->getListNode()->setDomain(TTimeDomain(kTimeSamples, 48000.0));
    EXPECT_EQ(methods.getDomainFor(track, part).getKind(), kTimeSamples);
    leaf->setFlags(MEvent::kOthersLocked);
    part->setFlags(MEvent::kOthersLocked);
    EXPECT_FALSE(methods.canSplit(leaf));
    EXPECT_FALSE(methods.canEditContents(part));
    // setFlags replaces the whole flag word, so kOthersLocked is gone here and kRecording alone
    // has to cause the refusal.
    part->setFlags(MEvent::kRecording);
    EXPECT_FALSE(methods.canEditContents(part));
}

TEST_F(EditMethodsTest, MuteIsRefusedForOtherLocksAndElseUndoable)
{
    test::LeafEvent* leaf = add(0.0, 1.0);
    leaf->setFlags(MEvent::kOthersLocked);
    {
        // A refused request must leave the preparer empty as well as answer false, so that a
        // caller who commits other edits afterwards does not carry a stray command along.
        MCommandPreparer preparer(project.root.get());
        EXPECT_FALSE(methods.setMute(preparer, track, leaf, true));
        EXPECT_TRUE(preparer.isEmpty());
    }
    leaf->setFlags(0);
    // The stored form of the whole project is compared, not just the mute flag, so an undo that
    // leaves any other saved value changed would show up too.
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(methods.setMute(preparer, track, leaf, true));
    ASSERT_TRUE(preparer.commit(u"Mute"));
    EXPECT_TRUE(leaf->isMuted());
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
}

TEST_F(EditMethodsTest, UndoingAMuteGivesBackTheStateTheEventHadWhateverItWas)
{
    struct Case
    {
        bool mutedBefore;
        bool mute;
    };
    double start = 0.0;
    // Two cases change the event and two ask for the state it already has. setMute accepts all
    // four; whether there was anything to do shows only in the answer of commit.
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.mutedBefore << " " << c.mute);
        test::LeafEvent* leaf = add(start, 1.0);
        // The leaf of each case stays in the track. Being 1.0 long, it ends before the next one,
        // which starts 2.0 later.
        start += 2.0;
        leaf->setMuted(c.mutedBefore);
        const std::string before = storedProject(project.root.get());
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.setMute(preparer, track, leaf, c.mute));
        // A step is recorded only when it changed the event; that step is undone.
        const bool recorded = preparer.commit(u"Mute");
        EXPECT_EQ(leaf->isMuted(), c.mute);
        EXPECT_EQ(recorded, c.mute != c.mutedBefore);
        // Case{true, true} and Case{false, false} make no step, so an undo would have nothing of
        // theirs to take back.
        if (recorded) {
            ASSERT_TRUE(project.root->getActionProcessor()->undo());
        }
        EXPECT_EQ(leaf->isMuted(), c.mutedBefore);
        EXPECT_EQ(storedProject(project.root.get()), before);
    }
}

// The preparer runs its commands at commit, so a second request for one event is measured
// against the state the first one leaves, not the state the event still has.
TEST_F(EditMethodsTest, TwoMuteRequestsForOneEventInOnePreparerEndInTheLastOne)
{
    struct Case
    {
        bool mutedBefore;
        bool first;
        bool second;
    };
    double start = 0.0;
    // Case{false, true, false} ends where it began, yet commit must report a step, because the
    // first request did change the event. In Case{true, true, false} the first request changes
    // nothing and the second must still take effect.
    for (const Case& c : {Case{false, true, false}, Case{true, false, true}, Case{false, true, true},
                          Case{true, true, false}, Case{false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.mutedBefore << " " << c.first << " " << c.second);
        test::LeafEvent* leaf = add(start, 1.0);
        start += 2.0;
        leaf->setMuted(c.mutedBefore);
        const std::string before = storedProject(project.root.get());
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.setMute(preparer, track, leaf, c.first));
        ASSERT_TRUE(methods.setMute(preparer, track, leaf, c.second));
        ASSERT_TRUE(preparer.commit(u"Mute"));
        EXPECT_EQ(leaf->isMuted(), c.second);
        // Both requests went into one preparer and so form one step; a single undo has to go back
        // past both of them.
        ASSERT_TRUE(project.root->getActionProcessor()->undo());
        EXPECT_EQ(leaf->isMuted(), c.mutedBefore);
        EXPECT_EQ(storedProject(project.root.get()), before);
    }
}

TEST_F(EditMethodsTest, DeletingAnEventGoesThroughThePreparer)
{
    // This leaf stays behind to show that the deletion takes out the one event it was given and
    // not its neighbour.
    add(0.0, 1.0);
    test::LeafEvent* doomed = add(2.0, 1.0);
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(methods.deleteEvent(preparer, track, doomed));
    ASSERT_TRUE(preparer.commit(u"Delete"));
    // The list is checked instead of the deleted event, whose pointer is not to be relied on after
    // the commit unless something else holds it.
    EXPECT_EQ(test::startsOf(project.trackNode()), (std::vector<double>{0.0}));
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
}

// Borders moved or sized in a linear, a musical and a warped part: the new border lies at the
// absolute position asked for; a move keeps the length, a size keeps the other border.
TEST(MEditMethodsBorders, BordersGoWhereAskedInEveryKindOfContainer)
{
    enum Container { kLinear, kMusical, kWarped };
    struct Case
    {
        int32_t flags;
        double position;
        double start;
        double end;
    };
    // The leaf spans 3 s to 5 s absolute.
    const Case cases[] = {
        {MEditMethods::kBorderEnd | MEditMethods::kBorderSize, 6.0, 3.0, 6.0},
        {MEditMethods::kBorderSize, 4.0, 4.0, 5.0},
        {MEditMethods::kBorderEnd | MEditMethods::kBorderSize | MEditMethods::kBorderAdjust, 4.5, 3.0, 4.5},
    };
    // Three cases in three containers make nine runs, each with a project of its own, so no event
    // or undo step carries over from one run to the next.
    for (Container kind : {kLinear, kMusical, kWarped})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << kind << " flags " << c.flags);
            test::TempoProject project;
            // Only the musical part counts in the project's musical time. The warped part keeps
            // plain seconds and gets its uneven time from the context built below.
            const TTimeDomain domain = kind == kMusical ? project.musical() : TTimeDomain::secondsDomain();
            MPartEvent* part = project.addPart(1.0, 100000.0, domain);
            // Declared before the context that uses it, so the warp is destroyed after that
            // context.
            IPtr<test::DoublingWarp> warp = IPtr<test::DoublingWarp>::adopt(new test::DoublingWarp);
            MContext context = kind == kWarped ? test::warpedPartContext(project, part, warp.get())
                                               : MContext(MContext(MContext(project.root.get()), project.track), part);
            test::LeafEvent* leaf = test::makeLeaf(0.0, 1.0);
            // Placing the leaf through the context gives it whatever own start and length mean 3 s
            // and 5 s in this container. The start has to come first, because the end is held as a
            // length from the start and would shift with it.
            context.setEventStartFromAbsolute(leaf, 3.0);
            context.setEventEndFromAbsolute(leaf, 5.0);
            part->getListNode()->addEvent(leaf);
            ASSERT_NEAR(context.getAbsoluteEnd(leaf), 5.0, 1e-9);
            const MEditMethods& methods = leaf->getEditMethods();
            {
                MCommandPreparer unchanged(project.root.get());
                // The lowest flag bit chooses the border: if set, the end is asked to go to 5.0,
                // otherwise the start to 3.0. Both are where the border already lies, so the call
                // must answer false and add no command.
                EXPECT_FALSE(methods.setBorder(c.flags, leaf, context, unchanged, (c.flags & 1) ? 5.0 : 3.0));
                EXPECT_TRUE(unchanged.isEmpty());
            }
            const std::string before = storedProject(project.root.get());
            MCommandPreparer preparer(project.root.get());
            // In the second case kBorderSize alone with position 4.0 moves the start from 3 to 4
            // and leaves the end at 5, so the leaf shrinks from 2 s to 1 s.
            ASSERT_TRUE(methods.setBorder(c.flags, leaf, context, preparer, c.position));
            ASSERT_TRUE(preparer.commit(u"Size"));
            // Read back from the list, so the checks hold even if the edit has put another event
            // in the leaf's place.
            MEvent* result = part->getListNode()->eventAt(0);
            EXPECT_NEAR(context.getAbsoluteStart(result), c.start, 1e-9);
            EXPECT_NEAR(context.getAbsoluteEnd(result), c.end, 1e-9);
            test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
            // There is no fixture here whose TearDown would end the batch, so each run ends it
            // before its project goes away.
            MReplaceCommand::endReplacementBatch();
        }
}

TEST_F(EditMethodsTest, AMovedBorderTakesTheContentAlong)
{
    // The leaf begins as 2.0 to 4.0 with offset 0. Without kBorderSize the content travels with
    // the border: a start at 3.0 keeps offset 0, and an end moved by 1.0 to 5.0 pushes the content
    // 1.0 later, giving offset -1. With kBorderSize the content stays in place, so a start at 3.0
    // skips its first 1.0 and the offset becomes 1.
    struct { int32_t flags; double position; double start; double length; double offset; } cases[] = {
        {0, 3.0, 3.0, 1.0, 0.0},
        {MEditMethods::kBorderSize, 3.0, 3.0, 1.0, 1.0},
        {MEditMethods::kBorderEnd, 5.0, 2.0, 3.0, -1.0},
    };
    for (const auto& c : cases) {
        test::LeafEvent* leaf = add(2.0, 2.0);
        MCommandPreparer preparer(project.root.get());
        ASSERT_TRUE(methods.setBorder(c.flags, leaf, track, preparer, c.position)) << c.flags;
        ASSERT_TRUE(preparer.commit(u"Border"));
        // The original pointer is checked after the commit, so these edits have to change the
        // event itself rather than swap in another.
        EXPECT_DOUBLE_EQ(leaf->getStart(), c.start) << c.flags;
        EXPECT_DOUBLE_EQ(leaf->getLength(), c.length) << c.flags;
        EXPECT_DOUBLE_EQ(leaf->getOffset(), c.offset) << c.flags;
        // Clearing the list lets each case start from a lone leaf at the same place.
        project.trackNode()->clearEvents();
    }
}

TEST_F(EditMethodsTest, AnAdoptedEventTakesTheAbsolutePosition)
{
    IPtr<test::LeafEvent> leaf = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0, 1.0));
    // The call answers the very object it was given, not a copy, together with a reference for the
    // caller; that is why a second IPtr adopts the same event.
    IPtr<MEvent> adopted = IPtr<MEvent>::adopt(track.adoptObject(leaf.get(), 7.5));
    EXPECT_EQ(adopted.get(), leaf.get());
    EXPECT_DOUBLE_EQ(leaf->getStart(), 7.5);
    // Without a context there is nothing to place the event in: 9.0 is ignored and the start stays
    // at 7.5, but the event is still handed back.
    IPtr<MEvent> unplaced = IPtr<MEvent>::adopt(methods.adoptObject(nullptr, leaf.get(), 9.0));
    EXPECT_EQ(unplaced.get(), leaf.get());
    EXPECT_DOUBLE_EQ(leaf->getStart(), 7.5);
    // A range is not an event, so it cannot be adopted; the null answer also means there is no
    // reference to give up.
    IPtr<MRange> range = IPtr<MRange>::adopt(new MRange(0.0, 1.0));
    EXPECT_EQ(methods.adoptObject(&track, range.get(), 1.0), nullptr);
    EXPECT_EQ(methods.adoptObject(&track, nullptr, 1.0), nullptr);
}

TEST_F(EditMethodsTest, TheSharedModeSharesOnlyContentThatIsSharedAlready)
{
    MPartEvent* shared = addPart(0.0, 1.0);
    // The sharer stays outside the project. It serves as the second owner of the content and must
    // therefore live until copyEvents has looked at it.
    MEvent* sharer = shared->copy(MEvent::kCopySharingContent);
    ASSERT_NE(sharer, nullptr);
    MPartEvent* single = addPart(2.0, 1.0);
    std::vector<MEvent*> copies;
    // The mode decides event by event: the first part's node has two owners and is shared with the
    // copy, the second part's node has one and is duplicated.
    ASSERT_TRUE(methods.copyEvents(project.root.get(), {shared, single}, copies, MEditMethods::kCopySharedWhenShared,
                                   false));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->getListNode(), shared->getListNode());
    EXPECT_NE(copies[1]->getListNode(), single->getListNode());
    EXPECT_NE(copies[1]->getListNode(), nullptr);
    // The copies are in no list, so the reference that came with each one is the test's to
    // release.
    for (MEvent* copy : copies)
        copy->release();
    sharer->release();
}

TEST_F(EditMethodsTest, CopiesCanNameTheirSourceAndAFailedCopyLeavesNothing)
{
    test::LeafEvent* leaf = add(1.0, 1.0);
    std::vector<MEvent*> copies;
    ASSERT_TRUE(track.copyEvents({leaf}, copies, MEditMethods::kCopyPlain));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(copies[0]->hasAttribute(MEditMethods::kIdCopySource));
    // Copies are appended to what the vector holds, so the new one lands at index 1. The final
    // argument asks for the source attribute, and a null root is accepted for this plain mode.
    ASSERT_TRUE(methods.copyEvents(nullptr, {leaf}, copies, MEditMethods::kCopyPlain, true));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->getObjectAttribute(MEditMethods::kIdCopySource), leaf);
    EXPECT_DOUBLE_EQ(copies[1]->getStart(), 1.0);

    // The event that fails comes second, so a copy of the first may exist by then. The vector must
    // end up empty, without even the two copies of the earlier calls.
    IPtr<UncopyableLeaf> broken = IPtr<UncopyableLeaf>::adopt(new UncopyableLeaf(3.0, 1.0));
    EXPECT_FALSE(methods.copyEvents(nullptr, {leaf, broken.get()}, copies, MEditMethods::kCopyPlain, false));
    EXPECT_TRUE(copies.empty());
}

TEST_F(EditMethodsTest, AnIndependentPartGetsItsOwnContentAndUndoSharesItAgain)
{
    MPartEvent* part = addPart(0.0, 4.0);
    part->getListNode()->addEvent(test::makeLeaf(1.0, 1.0));
    MEvent* sharer = part->copy(MEvent::kCopySharingContent);
    ASSERT_NE(sharer, nullptr);
    project.trackNode()->addEvent(sharer);
    sharer->setStart(8.0);
    // Kept for comparing by identity: undo has to bring back this very node, as an equal copy
    // would leave the two parts unshared.
    MListNode* shared = part->getListNode();
    {
        MCommandPreparer preparer(project.root.get());
        test::LeafEvent* leaf = add(5.0, 1.0);
        // A leaf has no content to separate, so the request is refused and nothing is queued.
        EXPECT_FALSE(methods.makeIndependent(preparer, track, leaf));
        EXPECT_TRUE(preparer.isEmpty());
    }
    // Taken after the leaf at 5.0 was added, since that leaf stays in the track and belongs to
    // both states compared below.
    const std::string before = storedProject(project.root.get());
    MCommandPreparer preparer(project.root.get());
    ASSERT_TRUE(methods.makeIndependent(preparer, track, sharer));
    ASSERT_TRUE(preparer.commit(u"Independent"));
    EXPECT_NE(sharer->getListNode(), shared);
    EXPECT_EQ(sharer->getListNode()->countEvents(), 1);
    // The original part is the one owner left; whatever the undo step remembers of the node must
    // not count as another.
    EXPECT_EQ(shared->countOwners(), 1);
    test::expectUndoAndRedo(project.root.get(), before, storedProject(project.root.get()));
    // The check above ends with the edit redone, so one more undo is needed to look at the shared
    // state.
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    EXPECT_EQ(sharer->getListNode(), shared);
}

TEST_F(EditMethodsTest, OnlyASharedPartCountingInAnotherDomainIsRefused)
{
    MPartEvent* part = addPart(0.0, 4.0);
    test::LeafEvent* leaf = add(5.0, 1.0);
    part->getListNode()->setDomain(TTimeDomain(kTimeSamples, 48000.0));
    // The domains differ already, but the content has a single owner, so changing it would touch
    // no other part and there is nothing to refuse.
    EXPECT_FALSE(MEditMethods::isSharedPartInOtherDomain(part, track));
    MEvent* sharer = part->copy(MEvent::kCopySharingContent);
    ASSERT_NE(sharer, nullptr);
    EXPECT_TRUE(MEditMethods::isSharedPartInOtherDomain(part, track));
    // The same shared part gives false in the root's context, so the answer depends on the context
    // handed in and not on the part alone.
    EXPECT_FALSE(MEditMethods::isSharedPartInOtherDomain(part, rootContext));
    EXPECT_FALSE(MEditMethods::isSharedPartInOtherDomain(leaf, track));
    EXPECT_FALSE(MEditMethods::isSharedPartInOtherDomain(nullptr, track));
    // With the track's domain on the node the difference is gone while the sharer still exists,
    // which shows that sharing alone is no ground for refusal.
    part->getListNode()->setDomain(project.trackNode()->getDomain());
    EXPECT_FALSE(MEditMethods::isSharedPartInOtherDomain(part, track));
    sharer->release();
}

TEST(MEditMethodsPreferences, UninstalledPreferencesReadFalseAndIgnoreWrites)
{
    // The class keeps only pointers to preference bytes owned elsewhere, and these pointers are
    // shared by the whole process. Null goes in first, so the outcome does not depend on what ran
    // before.
    MEditMethods::installDeleteOverlaps(nullptr);
    MEditMethods::installAutomationFollowsEvents(nullptr);
    MEditMethods::installPartNameToTrack(nullptr);
    MEditMethods::setAutomationFollowsEvents(true);
    MEditMethods::setPartNameToTrack(true);
    EXPECT_FALSE(MEditMethods::plainEvents().deleteOverlapsEnabled());
    EXPECT_FALSE(MEditMethods::automationFollowsEvents());
    EXPECT_FALSE(MEditMethods::partNameToTrack());

    uint8_t overlaps = 1;
    uint8_t follows = 0;
    uint8_t partName = 0;
    MEditMethods::installDeleteOverlaps(&overlaps);
    MEditMethods::installAutomationFollowsEvents(&follows);
    MEditMethods::installPartNameToTrack(&partName);
    EXPECT_TRUE(MEditMethods::plainEvents().deleteOverlapsEnabled());
    // The setters write through the installed pointer, so the change shows in the caller's own
    // byte and not just in the getter.
    MEditMethods::setAutomationFollowsEvents(true);
    MEditMethods::setPartNameToTrack(true);
    EXPECT_EQ(follows, 1);
    EXPECT_EQ(partName, 1);
    EXPECT_TRUE(MEditMethods::automationFollowsEvents());
    EXPECT_TRUE(MEditMethods::partNameToTrack());
    // The bytes above are locals. The pointers have to be cleared before the test returns, or
    // later reads would go to memory that is no longer theirs.
    MEditMethods::installDeleteOverlaps(nullptr);
    MEditMethods::installAutomationFollowsEvents(nullptr);
    MEditMethods::installPartNameToTrack(nullptr);
}

// Answers a fixed value and counts its calls.
class CountingInterpreter : public MProjectActionInterpreter
{
public:
    // The counter stays the caller's and has to outlive the interpreter, which remains registered
    // after the test body is done.
    CountingInterpreter(int32_t answer, int32_t* calls) : answer_(answer), calls_(calls) {}
    int32_t interpret(const MContext&, CmObject*, bool) override
    {
        ++*calls_;
        return answer_;
    }

private:
    int32_t answer_;
    int32_t* calls_;
};

TEST(MEditMethodsInterpreters, TheFirstInterpreterThatHandlesTheActionAnswers)
{
    // The interpreters stay registered for the process: a fresh one has only this test's.
    runInFreshProcess([] {
        MContext context;
        // This must come before the first registration, as the list is empty only then.
        EXPECT_EQ(MEditMethods::interpretProjectAction(context, nullptr, false), 0);
        // Static, because the registered interpreters keep pointers to these counters after the
        // function has returned.
        static int32_t calls[3] = {};
        MEditMethods::registerActionInterpreter(new CountingInterpreter(0, &calls[0]));
        MEditMethods::registerActionInterpreter(new CountingInterpreter(7, &calls[1]));
        MEditMethods::registerActionInterpreter(new CountingInterpreter(9, &calls[2]));
        // Interpreters are asked in the order they were registered, and 0 means not handled. The
        // first declines, the second answers 7 and ends the search, and the third with its 9 is
        // not asked.
        EXPECT_EQ(MEditMethods::interpretProjectAction(context, nullptr, true), 7);
        EXPECT_EQ(calls[0], 1);
        EXPECT_EQ(calls[1], 1);
        EXPECT_EQ(calls[2], 0);
    });
}

} // namespace
} // namespace vorn
