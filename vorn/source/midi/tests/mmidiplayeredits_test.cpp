// Edits and ways of playing that must not change what a MIDI track plays: splitting a part where
// no note is cut and gluing it back, a stored and restored part, a part moved away and back or
// later with the range, a muted copy of the track, and the player's refill steps.
#include "midi/mmidiplayer.h"

#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mproject.h"
#include "engine/mreplacecommand.h"
#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/pmidievent.h"
#include "midi/tests/queueholdingtrack.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// One playback event as it is heard: its status, data bytes and times (seconds).
struct Played
{
    // Status and data bytes are compared exactly, so a note that comes back with another pitch or
    // velocity counts as a change.
    int32_t status;
    int32_t data1;
    int32_t data2;
    double time;
    // Compared like the start, so a note that starts on time but was shortened by a cut is still
    // found.
    double end;
};

// Text for a failed comparison. std::to_string writes six decimals, so two times that differ by
// less than a microsecond can read the same here and still fail the 1e-9 check.
std::string describe(const Played& p)
{
    return "status " + std::to_string(p.status) + " data " + std::to_string(p.data1) + "/" + std::to_string(p.data2) +
           " at " + std::to_string(p.time) + " to " + std::to_string(p.end);
}

// The member initialisers make the first project, root and player, while SetUp and TearDown
// register and unregister whatever the members hold. That split lets the test body call TearDown,
// put new objects into the members and call SetUp again, once for each edit.
struct PlayerEditsTest : ::testing::Test
{
    void SetUp() override
    {
        MProject::setInstance(list.get());
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
    }
    void TearDown() override
    {
        // Reads the track pointers, so it must run while the root that holds the tracks is still
        // alive and before the list of tracks is cleared.
        for (MMidiTrackEvent* track : tracks)
            player->removeClient(track->getTrack());
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
        MReplaceCommand::endReplacementBatch();
    }

    // The pointer returned is borrowed: the track lives in the root's list and is gone once the
    // fixture's root is replaced. Tracks play out in the order they are added here.
    MMidiTrackEvent* addTrack()
    {
        auto* track = new MMidiTrackEvent(ConstString("MIDI"));
        testing::QueueHoldingTrack::holdQueueOf(*track);
        root->getListNode()->addEvent(track);
        player->addClient(track->getTrack());
        tracks.push_back(track);
        return track;
    }
    // The base project: one part from 1 s to 9 s with four notes (one held from 3 s to 6 s under
    // another) and a controller at 2.75 s.
    MMidiPartEvent* addBasePart(MMidiTrackEvent* track)
    {
        // Starts inside the part count from the part's own start, so the notes sound at 2 to 2.5
        // s, 3 to 6 s, 5 to 5.25 s and 7 to 7.5 s. The split and insert times used by the edits
        // are chosen against these numbers.
        auto* part = new MMidiPartEvent(1.0, 8.0);
        track->getListNode()->addEvent(part);
        part->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 60));
        auto* volume = new MMidiController(7, 90);
        // 1.75 s into the part is 2.75 s on the track, in the gap between the first note's end and
        // the held note's start.
        volume->setStart(1.75);
        part->getListNode()->addEvent(volume);
        part->getListNode()->addEvent(new MMidiNote(2.0, 3.0, 62));
        part->getListNode()->addEvent(new MMidiNote(4.0, 0.25, 64));
        part->getListNode()->addEvent(new MMidiNote(6.0, 0.5, 65));
        return part;
    }
    // Puts the pieces, whose references the track takes over, in place of the part, which is
    // released.
    static void replace(MMidiTrackEvent* track, MEvent* part, const std::vector<MEvent*>& pieces)
    {
        ASSERT_TRUE(track->getListNode()->removeEvent(part));
        // Gives up the reference the track held. The caller's pointer to the part must not be used
        // after this, so an edit that still needs the part reads it before replacing it.
        part->release();
        for (MEvent* piece : pieces)
            ASSERT_TRUE(track->getListNode()->addEvent(piece));
    }
    static void split(MMidiTrackEvent* track, MEvent* part, double at, MEvent*& left, MEvent*& right)
    {
        const MContext trackCtx(MContext(), track);
        // A failed ASSERT leaves this function and not its caller, so callers have to test both
        // pieces before they use them. The part itself stays in the track until it is replaced.
        ASSERT_TRUE(part->split(trackCtx, at, left, right));
    }
    // Everything the tracks play from 0 s to 12 s, in their order.
    std::vector<Played> play(double step)
    {
        // Starts the collection from 0 s, before the part, whatever the edit did beforehand.
        player->locate(0.0);
        // A step of 0 must skip the loop, since the time would never advance in it.
        if (step > 0.0) {
            // 0.25 adds up without rounding, so that step wakes the player exactly on 2, 3, 5 and
            // 7 s, where notes start, and on the controller at 2.75 s. Steps of 0.01 and 0.3 have
            // no exact binary form and drift slightly off such times.
            for (double t = 0.0; t < 12.0; t += step)
                player->wakeup(t);
        }
        // Collects what the wake-ups left, or the whole span when there were none. 12 s leaves
        // room for the edits that play 2 s later, whose last note ends at 9.5 s.
        player->collectUpTo(12.0);
        std::vector<Played> out;
        for (MMidiTrackEvent* track : tracks) {
            // The limit of 100 s lies far beyond the 12 s collected, so no event stays queued for
            // being too late. One track is emptied before the next, so events of two tracks are
            // not merged by time.
            while (PEvent* e = track->getTrack()->takeDueEvent(100.0)) {
                // Takes over the reference that came with the event, which is released at the end
                // of the turn, after its values were copied.
                IPtr<PEvent> held = IPtr<PEvent>::adopt(e);
                auto* midi = static_cast<PMidiEvent*>(e);
                out.push_back({midi->getStatus(), midi->getData1(), midi->getData2(), e->getTime(), e->getEnd()});
            }
        }
        return out;
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    // Borrowed pointers that TearDown reads but does not clear. They have to be cleared between
    // TearDown and the next SetUp, or the next TearDown would follow pointers into the old root.
    std::vector<MMidiTrackEvent*> tracks;
};

struct Edit
{
    const char* name;
    // Made on the base project; answers how much later than the base's it plays.
    std::function<double(PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent*)> change;
    // The player's refill step; 0 collects in one go.
    double step;
};

// Leaves two parts in the track in place of one. The answer is 0 because a split moves nothing in
// time, and the callers in the table hand it straight on.
double splitAt(PlayerEditsTest&, MMidiTrackEvent* track, MMidiPartEvent* part, double at)
{
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    PlayerEditsTest::split(track, part, at, left, right);
    if (left && right)
        PlayerEditsTest::replace(track, part, {left, right});
    return 0.0;
}

// Splits the part and joins the pieces before anything is put into the track, so the track goes
// from the old part directly to the glued one.
double splitAndGlue(PlayerEditsTest&, MMidiTrackEvent* track, MMidiPartEvent* part, double at)
{
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    PlayerEditsTest::split(track, part, at, left, right);
    // The pieces never enter the track, so they are held here and released on every way out,
    // including the early return.
    IPtr<MEvent> l = IPtr<MEvent>::adopt(left);
    IPtr<MEvent> r = IPtr<MEvent>::adopt(right);
    EXPECT_TRUE(l && r);
    if (!l || !r)
        return 0.0;
    // The right piece is asked to take in the left one. The result's reference passes to the track
    // in the replacement below.
    MEvent* glued = r->merge(MContext(MContext(), track), l.get());
    EXPECT_NE(glued, nullptr);
    if (glued)
        PlayerEditsTest::replace(track, part, {glued});
    return 0.0;
}

// The edit as one undoable step of the project; then undone, and redone when asked.
double commandThen(PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part,
                   const std::function<void(MCommandPreparer&, const MContext&)>& edit, bool redo)
{
    const MContext top;
    const MContext rootCtx(top, t.root.get());
    const MContext trackCtx(rootCtx, track);
    {
        MCommandPreparer preparer(t.root.get());
        edit(preparer, trackCtx);
        EXPECT_TRUE(preparer.commit(u"Edit"));
    }
    GActionProcessor* history = t.root->getActionProcessor();
    EXPECT_TRUE(history->undo());
    // The left side short-circuits: when no redo is asked for, the history is not touched again
    // and the edit stays undone.
    EXPECT_TRUE(!redo || history->redo());
    return 0.0;
}

// A split of the part at the time as one undoable step, then undone, and redone when asked.
double splitByCommand(PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part, double at, bool redo)
{
    // The answer is 0 in both cases: undone, the part is whole again, and redone, its two pieces
    // play at the old times.
    return commandThen(
        t, track, part,
        [part, at](MCommandPreparer& preparer, const MContext& ctx) {
            EXPECT_NE(preparer.splitAt(part, ctx, at), nullptr);
        },
        redo);
}

// The part moved one bar later as one undoable step, then undone, and redone when asked.
double moveOneBarLaterByCommand(PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part, bool redo)
{
    // 3.0 s is the part's new start, 2 s after its old one. The answer is 0, which fits the undone
    // case; a caller that asks for the redo has to answer 2 s itself.
    return commandThen(
        t, track, part,
        [part](MCommandPreparer& preparer, const MContext& ctx) { preparer.moveEventInside(part, ctx, 3.0, 0, -1); },
        redo);
}

// Moves the part's start later by half a second with its content kept in place, where nothing
// plays.
void trimStart(MMidiPartEvent* part)
{
    // The three values belong together. The end stays at 1.5 + 7.5 = 9 s, and the first note, 1 s
    // into the content, still sounds at 1.5 + 1.0 - 0.5 = 2 s. Without the offset it would play
    // half a second late.
    part->setStart(1.5);
    part->setLength(7.5);
    part->setOffset(0.5);
}

// Time of a bar inserted at the position of the track, by one undoable step.
void insertBar(PlayerEditsTest& t, MMidiTrackEvent* track, double at)
{
    const MContext trackCtx(MContext(MContext(t.root.get()), track));
    MCommandPreparer preparer(t.root.get());
    // The range is 2 s long, which is one bar in this project, and deleteBar takes out the same
    // length, so the two cancel out when called with the same position.
    EXPECT_TRUE(track->getEditMethods().insertTime(preparer, trackCtx, MRangeTriple::fromSeconds(&trackCtx, at, at + 2.0),
                                                   false, false, nullptr));
    EXPECT_TRUE(preparer.commit(u"Insert Time"));
}

void deleteBar(PlayerEditsTest& t, MMidiTrackEvent* track, double at)
{
    const MContext trackCtx(MContext(MContext(t.root.get()), track));
    MCommandPreparer preparer(t.root.get());
    EXPECT_TRUE(track->getEditMethods().deleteTime(preparer, trackCtx, at, 2.0, false, false, nullptr));
    EXPECT_TRUE(preparer.commit(u"Delete Time"));
}

// Each entry runs on a project of its own, so entries don't depend on their order. An entry that
// cuts a sounding note must undo the cut, as a cut note would play differently.
const Edit kEdits[] = {
    {"a bar of time inserted before the part",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent*) {
         // 0.5 s lies before the part's start at 1 s, so the whole part moves and its first note
         // sounds at 4 s.
         insertBar(t, track, 0.5);
         return 2.0;
     },
     0.0},
    {"a bar of time inserted between two notes of the part and deleted again",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent*) {
         // 2.6 s falls between the first note's end at 2.5 s and the controller at 2.75 s, so the
         // insertion cuts no note.
         insertBar(t, track, 2.6);
         deleteBar(t, track, 2.6);
         return 0.0;
     },
     0.0},
    {"a bar of time inserted where a note starts and deleted again",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent*) {
         // The last note starts exactly on the position. Were it left at 7 s by the insertion, it
         // would lie inside the range from 7 s to 9 s that is then deleted.
         insertBar(t, track, 7.0);
         deleteBar(t, track, 7.0);
         return 0.0;
     },
     0.0},
    {"start trimmed",
     [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent* part) {
         trimStart(part);
         return 0.0;
     },
     0.0},
    {"start trimmed, then split between two notes",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         // With the start trimmed, 2.6 s on the track is 2.6 - 1.5 + 0.5 = 1.6 s in the content,
         // just past the first note. Leaving out the offset would give 1.1 s and cut that note.
         trimStart(part);
         return splitAt(t, track, part, 2.6);
     },
     0.0},
    {"start trimmed, then split where a note starts and glued back",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         trimStart(part);
         return splitAndGlue(t, track, part, 7.0);
     },
     0.0},
    {"split inside the held note by a command and undone",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         // 4 s is inside the note held from 3 s to 6 s, so the split is undone and not redone.
         return splitByCommand(t, track, part, 4.0, false);
     },
     0.0},
    {"split between two notes by a command, undone and redone",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         return splitByCommand(t, track, part, 2.6, true);
     },
     0.0},
    {"split where a note starts by a command, undone and redone",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         return splitByCommand(t, track, part, 7.0, true);
     },
     0.0},
    {"moved one bar later by a command, undone and redone",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         // The helper's answer of 0 is dropped, since the redone move leaves the part 2 s later.
         moveOneBarLaterByCommand(t, track, part, true);
         return 2.0;
     },
     0.0},
    {"moved one bar later by a command and undone",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) {
         return moveOneBarLaterByCommand(t, track, part, false);
     },
     0.0},
    {"split between two notes", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                   MMidiPartEvent* part) { return splitAt(t, track, part, 2.6); },
     0.0},
    {"split where a note starts", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                     MMidiPartEvent* part) { return splitAt(t, track, part, 7.0); },
     0.0},
    {"split where a note ends", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                   MMidiPartEvent* part) { return splitAt(t, track, part, 2.5); },
     0.0},
    {"split on the controller", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                   MMidiPartEvent* part) { return splitAt(t, track, part, 2.75); },
     0.0},
    {"split between two notes and glued back", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                                  MMidiPartEvent* part) { return splitAndGlue(t, track, part, 2.6); },
     0.0},
    {"split where a note starts and glued back", [](PlayerEditsTest& t, MMidiTrackEvent* track,
                                                    MMidiPartEvent* part) { return splitAndGlue(t, track, part, 7.0); },
     0.0},
    {"moved away and back",
     [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent* part) {
         part->setStart(4.0);
         part->setStart(1.0);
         return 0.0;
     },
     0.0},
    {"moved one bar later",
     [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent* part) {
         part->setStart(3.0);
         return 2.0;
     },
     0.0},
    {"stored and restored",
     [](PlayerEditsTest&, MMidiTrackEvent* track, MMidiPartEvent* part) {
         IPtr<MMidiPartEvent> back = readBack<MMidiPartEvent, MEvent>(archived(part), "MMidiPartEvent");
         EXPECT_TRUE(back);
         if (back) {
             // The track takes over a reference with the piece, and the smart pointer gives up its
             // own at the end of the block, so a second one is needed.
             back->addRef();
             PlayerEditsTest::replace(track, part, {back.get()});
         }
         return 0.0;
     },
     0.0},
    {"a muted copy of the track beside it",
     [](PlayerEditsTest& t, MMidiTrackEvent*, MMidiPartEvent*) {
         MMidiTrackEvent* copy = t.addTrack();
         t.addBasePart(copy);
         // Were the copy heard, ten events would come out in place of five and the count would
         // fail.
         copy->setMuted(true);
         return 0.0;
     },
     0.0},
    {"refilled every 10 ms", [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent*) { return 0.0; }, 0.01},
    {"refilled every 0.3 s", [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent*) { return 0.0; }, 0.3},
    {"refilled every 0.25 s, on the notes' starts", [](PlayerEditsTest&, MMidiTrackEvent*, MMidiPartEvent*) { return 0.0; },
     0.25},
    {"split on the controller and refilled every 0.25 s, on the split",
     [](PlayerEditsTest& t, MMidiTrackEvent* track, MMidiPartEvent* part) { return splitAt(t, track, part, 2.75); },
     0.25},
};

TEST_F(PlayerEditsTest, EditsThatMustNotChangeWhatATrackPlaysLeaveItAsItWas)
{
    MMidiTrackEvent* track = addTrack();
    MMidiPartEvent* part = addBasePart(track);
    const std::vector<Played> base = play(0.0);
    // Four notes and one controller. Without this check an empty base would match an edit that
    // plays nothing.
    ASSERT_EQ(base.size(), 5u);
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        // The order matters: the old tracks are unregistered while they exist, then forgotten,
        // then the old objects are replaced, and SetUp registers the new ones. The last project is
        // taken down by the test framework's own call.
        TearDown();
        tracks.clear();
        list = IPtr<MProject>::adopt(new MProject);
        root = IPtr<MRoot>::adopt(new MRoot);
        player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
        SetUp();
        track = addTrack();
        part = addBasePart(track);
        // The part may be released by the edit, so it is not used after this line.
        const double later = edit.change(*this, track, part);
        const std::vector<Played> played = play(edit.step);
        EXPECT_EQ(played.size(), base.size());
        // Goes on to the next edit, because comparing by index would read past the end of the
        // shorter list.
        if (played.size() != base.size())
            continue;
        for (size_t i = 0; i < base.size(); ++i) {
            const Played& b = base[i];
            const Played& p = played[i];
            // The shift is taken off before comparing: a first note at 4 s in an edit that plays 2
            // s later matches the base's 2 s. The tolerance takes up rounding in the sums of
            // starts and offsets. Events are paired by index, so a changed order fails too.
            const bool same = p.status == b.status && p.data1 == b.data1 && p.data2 == b.data2 &&
                              std::fabs(p.time - later - b.time) < 1e-9 && std::fabs(p.end - later - b.end) < 1e-9;
            EXPECT_TRUE(same) << "event " << i << ": " << describe(p) << " in place of " << describe(b);
        }
    }
}

} // namespace
} // namespace vorn
