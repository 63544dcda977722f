// Tests of the size commands: border drags with and without the content, lengths, offsets and
// tails through the history against the stored project, void and refused sizes, merging.
#include "engine/msizecommands.h"

#include "base/tests/testchangehub.h"
#include "engine/mcontext.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

using test::SmallProject;
using test::TailLeaf;
using test::startsOf;
using test::storedProject;

// Performs the command as one step, checks the event's values after it, and the whole project
// after undo and redo.
void sizeRoundTrip(MRoot* root, MEvent* event, MSizeCommand* command, double start, double length, double offset)
{
    const std::string before = storedProject(root);
    const double lengthBefore = event->getLength();
    ASSERT_TRUE(command->executeAsAction(u"Size", root));
    // The creation reference is given up once the action has run. The undo below still works
    // because the history holds the command on its own.
    command->release();
    EXPECT_DOUBLE_EQ(event->getStart(), start);
    EXPECT_DOUBLE_EQ(event->getLength(), length);
    EXPECT_DOUBLE_EQ(event->getOffset(), offset);
    const std::string after = storedProject(root);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_DOUBLE_EQ(event->getLength(), lengthBefore);
    // The step has to be done again before expectUndoAndRedo, which also leaves it done. Several
    // round trips in a row therefore build on each other's values.
    ASSERT_TRUE(root->getActionProcessor()->redo());
    test::expectUndoAndRedo(root, before, after);
}

// One event at 1 s, 2 s long, between events at 0 s and 5 s, with the track's context.
struct SizeTest : ::testing::Test
{
    void SetUp() override
    {
        project.trackNode()->addEvent(test::makeLeaf(0.0, 0.5));
        event = new TailLeaf(1.0, 2.0);
        project.trackNode()->addEvent(event);
        project.trackNode()->addEvent(test::makeLeaf(5.0));
    }
    void roundTrip(MSizeCommand* command, double start, double length, double offset)
    {
        sizeRoundTrip(project.root.get(), event, command, start, length, offset);
    }

    SmallProject project;
    MContext top;
    // Members are built in the order of their declaration, and each context is initialised from
    // the one above it and from the project, so this order must stay.
    MContext rootContext{top, project.root.get()};
    MContext trackContext{rootContext, project.track};
    TailLeaf* event = nullptr;
};

TEST_F(SizeTest, SizingTheStartKeepsTheEndAndTheContent)
{
    // The end stays at 1 + 2 = 3 s, so a start of 1.5 s leaves a length of 1.5 s. The offset grows
    // by the 0.5 s the border moved, which holds the content where it was.
    roundTrip(new MSizeStartCommand(event, trackContext, 1.5), 1.5, 1.5, 0.5);
}

TEST_F(SizeTest, MovingTheStartTakesTheContentAlong)
{
    // The end stays at 3 s here too, which gives 3 - 0.25 = 2.75 s, but the offset remains 0: the
    // content goes along with the border.
    roundTrip(new MMoveStartCommand(event, trackContext, 0.25), 0.25, 2.75, 0.0);
    EXPECT_EQ(project.eventAt(1), event);
}

TEST_F(SizeTest, ADraggedStartPastANeighbourReSortsTheEvent)
{
    auto* command = new MSizeStartCommand(event, trackContext, -0.5);
    ASSERT_TRUE(command->executeAsAction(u"Size", project.root.get()));
    command->release();
    // A start below zero is accepted. As -0.5 s comes before the leaf at 0 s, the event has to
    // move from index 1 to 0.
    EXPECT_EQ(project.eventAt(0), event);
    EXPECT_EQ(startsOf(project.trackNode()), (std::vector<double>{-0.5, 0.0, 5.0}));
}

TEST_F(SizeTest, AnEventKeepsItsPlaceAmongThoseOfItsStartAndUndoGivesItBack)
{
    // Three events at 1 s, told apart by their lengths: one sized from its start, or given its
    // own start again with a new length, keeps the place the others leave it.
    project.trackNode()->addEvent(test::makeLeaf(1.0, 1.0));
    project.trackNode()->addEvent(test::makeLeaf(1.0, 3.0));
    for (int32_t sized = 0; sized < 3; ++sized) {
        for (double start : {1.5, 1.0}) {
            SCOPED_TRACE(::testing::Message() << sized << " " << start);
            // Index 0 is the leaf at 0 s, so the three events are at 1 to 3. The undo that ends a
            // round gives the next one the same order.
            const std::vector<MEvent*> order = {project.eventAt(1), project.eventAt(2), project.eventAt(3)};
            MEvent* changed = order[size_t(sized)];
            const std::string before = storedProject(project.root.get());
            // A tail of -1 leaves the tail alone. At 1.5 s the event goes behind the two others;
            // at 1.0 s it ties with them, and the start alone cannot tell its place.
            auto* command = new MSizeCommand(changed, project.trackNode(), start, 0.25, 0.0, -1.0, false);
            ASSERT_TRUE(command->executeAsAction(u"Size", project.root.get()));
            command->release();
            if (start == 1.0) {
                EXPECT_EQ(project.eventAt(sized + 1), changed);
            }
            const std::string after = storedProject(project.root.get());
            test::expectUndoAndRedo(project.root.get(), before, after);
            // expectUndoAndRedo ends with the step done, so one more undo is needed before the
            // order can be compared.
            ASSERT_TRUE(project.root->getActionProcessor()->undo());
            EXPECT_EQ((std::vector<MEvent*>{project.eventAt(1), project.eventAt(2), project.eventAt(3)}), order);
        }
    }
}

TEST_F(SizeTest, ASeriesBackToTheOldStartUndoesToTheOldPlace)
{
    // A start dragged away from the other events of its start and back: the merged step's
    // undo gives the place among them that the event had before the drag.
    project.trackNode()->addEvent(test::makeLeaf(1.0, 1.0));
    project.trackNode()->addEvent(test::makeLeaf(1.0, 3.0));
    const std::vector<MEvent*> order = {project.eventAt(1), project.eventAt(2), project.eventAt(3)};
    auto away = IPtr<MSizeStartCommand>::adopt(new MSizeStartCommand(event, trackContext, 1.5));
    auto back = IPtr<MSizeStartCommand>::adopt(new MSizeStartCommand(event, trackContext, 1.0));
    ASSERT_TRUE(away->doAction());
    ASSERT_TRUE(back->doAction());
    // Both commands have run when the first takes in the second, so undoing the first reverts the
    // pair. The start went from 1.0 to 1.5 and back, so the merged step has to know the old place
    // by more than the start.
    ASSERT_TRUE(away->merge(back.get()));
    ASSERT_TRUE(away->undoAction());
    EXPECT_EQ((std::vector<MEvent*>{project.eventAt(1), project.eventAt(2), project.eventAt(3)}), order);
}

TEST_F(SizeTest, SizingTheEndKeepsStartAndContent)
{
    roundTrip(new MSizeEndCommand(event, trackContext, 4.0), 1.0, 3.0, 0.0);
}

TEST_F(SizeTest, AnEndMeasuredFromAGivenStartSetsThatLength)
{
    // The last argument replaces the event's own start in the measurement: 4.0 - 2.5 = 1.5 s. The
    // start stays at 1 s, so the event ends at 2.5 s and not at 4 s.
    roundTrip(new MSizeEndCommand(event, trackContext, 4.0, 2.5), 1.0, 1.5, 0.0);
}

TEST_F(SizeTest, MovingTheEndLaterLowersTheOffsetByAsMuch)
{
    // The end goes from 3 s to 3.5 s, so length and offset change by 0.5 s in opposite directions.
    // An offset below zero is valid.
    roundTrip(new MMoveEndCommand(event, trackContext, 3.5), 1.0, 2.5, -0.5);
}

TEST_F(SizeTest, LengthOffsetAndTailChangeAloneOrTogether)
{
    // A length of zero is accepted, and the next round trip still expects it, as each starts from
    // the values of the one before.
    roundTrip(new MLengthCommand(event, project.trackNode(), 0.0), 1.0, 0.0, 0.0);
    roundTrip(new MOffsetCommand(event, project.trackNode(), 0.75), 1.0, 0.0, 0.75);
    event->setTail(0.1);
    roundTrip(new MSizeCommand(event, project.trackNode(), 1.0, 1.0, 0.0, 0.4, false), 1.0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(event->getTail(), 0.4);
    roundTrip(new MSizeCommand(event, project.trackNode(), 1.0, 1.5, 0.0, -1.0, false), 1.0, 1.5, 0.0);
    EXPECT_DOUBLE_EQ(event->getTail(), 0.4);
}

TEST_F(SizeTest, ANegativeLengthIsRefusedAndChangesNothing)
{
    const std::string before = storedProject(project.root.get());
    auto* command = new MLengthCommand(event, project.trackNode(), -1.0);
    EXPECT_FALSE(command->executeAsAction(u"Size", project.root.get()));
    command->release();
    EXPECT_EQ(storedProject(project.root.get()), before);
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
}

TEST_F(SizeTest, ASizeThatChangesNothingIsDroppedFromItsAction)
{
    // Each case asks for what the event already has: length 2 s, start 1 s, end 1 + 2 = 3 s.
    struct { const char* name; std::function<MSizeCommand*()> make; } cases[] = {
        {"length", [&] { return new MLengthCommand(event, project.trackNode(), 2.0); }},
        {"start", [&] { return new MSizeStartCommand(event, trackContext, 1.0); }},
        {"end", [&] { return new MMoveEndCommand(event, trackContext, 3.0); }},
    };
    for (const auto& c : cases) {
        IPtr<MSizeCommand> command = IPtr<MSizeCommand>::adopt(c.make());
        // Execute succeeds even so; that there was nothing to do shows in the state instead.
        ASSERT_TRUE(command->execute()) << c.name;
        EXPECT_EQ(command->getState(), kActionEmpty) << c.name;
    }
    auto* recorded = new MLengthCommand(event, project.trackNode(), 2.0);
    recorded->executeAsAction(u"Size", project.root.get());
    recorded->release();
    EXPECT_EQ(project.root->getActionProcessor()->getUndoAction(), nullptr);
}

TEST_F(SizeTest, UndoingAStartChangeKeepsTheSnapPointWhenAsked)
{
    // The last argument asks undo to hold the snap point in place. The start goes back from 1.5 s
    // to 1.0 s while the point stays at 1.5 s, so the snap offset becomes 0.5 s.
    IPtr<MSizeCommand> command =
        IPtr<MSizeCommand>::adopt(new MSizeCommand(event, project.trackNode(), 1.5, 1.5, 0.5, -1.0, true));
    ASSERT_TRUE(command->execute());
    EXPECT_DOUBLE_EQ(event->getSnapOffset(), 0.0);
    ASSERT_TRUE(command->unexecute());
    EXPECT_DOUBLE_EQ(event->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(event->getSnapOffset(), 0.5);
}

TEST_F(SizeTest, OnlySizesOfTheSameValuesOfTheSameEventMerge)
{
    IPtr<MSizeCommand> start = IPtr<MSizeCommand>::adopt(new MSizeStartCommand(event, trackContext, 1.5));
    IPtr<MSizeCommand> laterStart = IPtr<MSizeCommand>::adopt(new MSizeStartCommand(event, trackContext, 1.8));
    IPtr<MSizeCommand> end = IPtr<MSizeCommand>::adopt(new MSizeEndCommand(event, trackContext, 4.0));
    IPtr<MSizeCommand> otherEvent =
        IPtr<MSizeCommand>::adopt(new MSizeStartCommand(project.eventAt(0), trackContext, 0.1));
    // None of the commands has run. The first takes in another start of the same event, but
    // neither an end command, which sets other values, nor a start of the leaf at 0 s.
    EXPECT_TRUE(start->merge(laterStart.get()));
    EXPECT_FALSE(start->merge(end.get()));
    EXPECT_FALSE(start->merge(otherEvent.get()));
}

TEST_F(SizeTest, ATailChangeUndoesToTheOldTailAndATailOfNothingClearsIt)
{
    event->setTail(0.1);
    IPtr<MSizeCommand> longer =
        IPtr<MSizeCommand>::adopt(new MSizeCommand(event, project.trackNode(), 1.0, 2.0, 0.0, 0.4, false));
    ASSERT_TRUE(longer->execute());
    EXPECT_DOUBLE_EQ(event->getTail(), 0.4);
    ASSERT_TRUE(longer->unexecute());
    EXPECT_DOUBLE_EQ(event->getTail(), 0.1);
    ASSERT_TRUE(longer->execute());
    EXPECT_DOUBLE_EQ(event->getTail(), 0.4);

    // Zero is a real value for the tail, unlike -1, which would leave the 0.4 in place.
    IPtr<MSizeCommand> none =
        IPtr<MSizeCommand>::adopt(new MSizeCommand(event, project.trackNode(), 1.0, 2.0, 0.0, 0.0, false));
    ASSERT_TRUE(none->execute());
    EXPECT_DOUBLE_EQ(event->getTail(), 0.0);
    ASSERT_TRUE(none->unexecute());
    EXPECT_DOUBLE_EQ(event->getTail(), 0.4);
}

TEST_F(SizeTest, UndoingAStartChangeMovesTheSnapPointAlongWhenNotAsked)
{
    IPtr<MSizeCommand> command =
        IPtr<MSizeCommand>::adopt(new MSizeCommand(event, project.trackNode(), 1.5, 1.5, 0.5, -1.0, false));
    ASSERT_TRUE(command->execute());
    ASSERT_TRUE(command->unexecute());
    EXPECT_DOUBLE_EQ(event->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(event->getSnapOffset(), 0.0);
}

// Each change of a border or of the content's place marks the list modified, so that the
// project asks to be saved.
TEST_F(SizeTest, EverySizeMarksTheListModified)
{
    struct { const char* name; std::function<MSizeCommand*()> make; } cases[] = {
        {"offset", [&] { return new MOffsetCommand(event, project.trackNode(), 0.75); }},
        {"length", [&] { return new MLengthCommand(event, project.trackNode(), 1.0); }},
        {"start", [&] { return new MSizeStartCommand(event, trackContext, 1.5); }},
    };
    // With an updater the changes wait for the root's delivery.
    test::ScopedChangeHub hub;
    project.root->setUpdater(true);
    for (const auto& c : cases) {
        // Cleared before each execute and again before each undo, as a flag left by an earlier
        // change would satisfy the check by itself.
        project.trackNode()->clearDirtyFlags(MDataNode::kModified);
        IPtr<MSizeCommand> command = IPtr<MSizeCommand>::adopt(c.make());
        ASSERT_TRUE(command->execute()) << c.name;
        EXPECT_NE(project.trackNode()->getPending() & MDataNode::kModified, 0u) << c.name;
        project.trackNode()->clearDirtyFlags(MDataNode::kModified);
        ASSERT_TRUE(command->unexecute()) << c.name;
        EXPECT_NE(project.trackNode()->getPending() & MDataNode::kModified, 0u) << c.name;
    }
}

// A part at 1 s (tick 960) whose content counts in ticks, 1920 ticks long: it ends at 4 s, two
// seconds past the tempo change from 120 to 60 bpm at 2 s.
struct MusicalPartSizeTest : ::testing::Test
{
    void SetUp() override
    {
        // The start counts in seconds, the length in ticks. From 1 s to 2 s there are 960 ticks at
        // 120 bpm; the other 960 take two seconds at 60 bpm, where a second holds 480.
        part = project.addPart(1.0, 1920.0, project.musical());
        ASSERT_DOUBLE_EQ(trackContext.getAbsoluteEnd(part), 4.0);
    }
    void roundTrip(MSizeCommand* command, double start, double length, double offset)
    {
        sizeRoundTrip(project.root.get(), part, command, start, length, offset);
    }

    test::TempoProject project;
    MContext rootContext{project.root.get()};
    MContext trackContext{rootContext, project.track};
    MPartEvent* part = nullptr;
};

TEST_F(MusicalPartSizeTest, DraggingTheStartMeasuresTheOffsetInThePartsDomain)
{
    // Half a second at 120 bpm is 480 ticks. They leave the length, 1920 - 480 = 1440, and go into
    // the offset.
    roundTrip(new MSizeStartCommand(part, trackContext, 1.5), 1.5, 1440.0, 480.0);
    EXPECT_DOUBLE_EQ(trackContext.getAbsoluteEnd(part), 4.0);
}

TEST_F(MusicalPartSizeTest, TheEndCountsTicksAcrossTheTempoChange)
{
    // 960 ticks up to the tempo change and 480 for the second after it give 1440. Counting both
    // seconds at the first tempo would give 1920.
    roundTrip(new MSizeEndCommand(part, trackContext, 3.0), 1.0, 1440.0, 0.0);
}

TEST_F(MusicalPartSizeTest, AnEndFromAGivenStartCountsTheTicksBetweenThem)
{
    // From 2 s to 3 s the tempo is 60 bpm, which gives 480 ticks. Laid from the part's own start,
    // they last half a second.
    roundTrip(new MSizeEndCommand(part, trackContext, 3.0, 2.0), 1.0, 480.0, 0.0);
}

TEST_F(MusicalPartSizeTest, MovingTheEndEarlierRaisesTheOffsetByTheTicksCut)
{
    // The second cut, from 4 s to 3 s, holds 480 ticks, which the length loses and the offset
    // gains.
    roundTrip(new MMoveEndCommand(part, trackContext, 3.0), 1.0, 1440.0, 480.0);
}

} // namespace
} // namespace vorn
