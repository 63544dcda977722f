// Tests of the player with its MIDI kind: look-ahead and refill steps, locate and chase, part
// bounds, and a fixed-seed random project played block by block against a sorted list of the
// same notes.
#include "midi/mmidiplayer.h"

#include "collect/fattributes.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmidisysex.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "midi/tests/queueholdingtrack.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/mtransposeplayer.h"
#include "tempobeat/mtransposetrack.h"
#include "transport/ttime.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

struct PlayerTest : ::testing::Test
{
    void SetUp() override
    {
        MProject::setInstance(list.get());
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
    }
    void TearDown() override
    {
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
    }

    MMidiTrackEvent* addTrack(MEvent* holder)
    {
        auto* track = new MMidiTrackEvent(ConstString("MIDI"));
        testing::QueueHoldingTrack::holdQueueOf(*track);
        holder->getListNode()->addEvent(track);
        player->addClient(track->getTrack());
        return track;
    }
    static MMidiPartEvent* addPart(MMidiTrackEvent* track, double start, double length)
    {
        auto* part = new MMidiPartEvent(start, length);
        track->getListNode()->addEvent(part);
        return part;
    }
    static void addNote(MMidiPartEvent* part, double localStart, double length, int32_t pitch)
    {
        part->getListNode()->addEvent(new MMidiNote(localStart, length, pitch));
    }
    // Takes every queued event of the track that starts before the time.
    static std::vector<IPtr<PEvent>> take(MMidiTrackEvent* track, double before)
    {
        std::vector<IPtr<PEvent>> out;
        while (PEvent* e = track->getTrack()->takeDueEvent(before))
            out.push_back(IPtr<PEvent>::adopt(e));
        return out;
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
};

TEST_F(PlayerTest, WakeUpTopsUpOnlyInRefillSteps)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);
    addNote(part, 0.6, 0.1, 60);
    player->locate(0.0);
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 0.5);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
    player->wakeup(0.2); // target = end + 0.2
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 0.5);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
    player->wakeup(0.25); // target = end + 0.25
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 0.75);
    std::vector<IPtr<PEvent>> due = take(track, 1.0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_DOUBLE_EQ(due[0]->getTime(), 0.6);
    auto* midi = static_cast<PMidiEvent*>(due[0].get());
    EXPECT_EQ(midi->getStatus(), PMidiEvent::kNoteOn);
    EXPECT_EQ(midi->getData1(), 60);
    EXPECT_EQ(due[0]->getMode(), MPlayer::kNormal);
}

TEST_F(PlayerTest, AnEventJustBeforeTheRangeEndBelongsToTheNextRange)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);
    addNote(part, 0.5 - 0.00005, 0.1, 61);
    player->locate(0.0);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
    player->wakeup(0.25);
    EXPECT_EQ(track->getTrack()->countQueued(), 1);
}

TEST_F(PlayerTest, APartPlaysNoNoteThatBeganBeforeItAndCutsNotesAtItsEnd)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 1.0, 1.0);
    addNote(part, -0.5, 1.0, 50); // began before the part, still sounds inside it
    addNote(part, 0.5, 2.0, 52);  // runs past the part's end
    addNote(part, 1.5, 0.1, 54);  // starts after the part's end
    player->locate(0.0);
    player->collectUpTo(3.0);
    std::vector<IPtr<PEvent>> due = take(track, 10.0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(static_cast<PMidiEvent*>(due[0].get())->getData1(), 52);
    EXPECT_DOUBLE_EQ(due[0]->getTime(), 1.5);
    EXPECT_DOUBLE_EQ(due[0]->getEnd(), 2.0);
}

// The track's delay moves everything the track plays by it, early or late: a note at the part's
// start keeps its start and one at the part's end its end, each moved as a whole.
TEST_F(PlayerTest, ATracksDelayMovesItsNotesByTheDelay)
{
    struct Case
    {
        const char* name;
        double delay;
    };
    const Case cases[] = {{"no delay", 0.0}, {"late", 0.25}, {"early", -0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMidiTrackEvent* plain = addTrack(root.get());
        MMidiTrackEvent* delayed = addTrack(root.get());
        delayed->setDelay(c.delay);
        for (MMidiTrackEvent* track : {plain, delayed}) {
            MMidiPartEvent* part = addPart(track, 1.0, 2.0);
            addNote(part, 0.0, 0.5, 60); // at the part's start
            addNote(part, 1.5, 0.5, 64); // up to the part's end
        }
        player->locate(0.0);
        player->collectUpTo(4.0);
        const std::vector<IPtr<PEvent>> heard = take(plain, 10.0);
        const std::vector<IPtr<PEvent>> moved = take(delayed, 10.0);
        ASSERT_EQ(heard.size(), 2u);
        ASSERT_EQ(moved.size(), heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(static_cast<PMidiEvent*>(moved[i].get())->getData1(),
                      static_cast<PMidiEvent*>(heard[i].get())->getData1());
            EXPECT_DOUBLE_EQ(moved[i]->getTime(), heard[i]->getTime() + c.delay);
            EXPECT_DOUBLE_EQ(moved[i]->getEnd(), heard[i]->getEnd() + c.delay);
        }
        EXPECT_DOUBLE_EQ(heard[0]->getTime(), 1.0);
        EXPECT_DOUBLE_EQ(heard[1]->getEnd(), 3.0);
        for (MMidiTrackEvent* track : {plain, delayed}) {
            player->removeClient(track->getTrack());
            ASSERT_TRUE(root->getListNode()->removeEvent(track));
            track->release();
        }
    }
}

// The events a track holds outside its parts sound moved by the track's delay as its parts' do,
// with the delay of the folder around it added.
TEST_F(PlayerTest, ATracksDelayMovesTheEventsOutsideItsPartsToo)
{
    const struct
    {
        const char* name;
        double folderDelay;
        double delay;
    } cases[] = {{"late", 0.0, 0.25}, {"early", 0.0, -0.25}, {"in a late folder", 0.125, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* folder = new MTrackEvent(nullptr, nullptr);
        folder->setListNode(IPtr<MListNode>::adopt(new MListNode).get());
        folder->setDelay(c.folderDelay);
        root->getListNode()->addEvent(folder);
        MMidiTrackEvent* track = addTrack(folder);
        track->setDelay(c.delay);
        track->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 60));
        auto* controller = new MMidiController(7, 100);
        controller->setStart(0.5);
        track->getListNode()->addEvent(controller);
        addNote(addPart(track, 2.0, 1.0), 0.0, 0.5, 64);
        player->locate(0.0);
        player->collectUpTo(4.0);
        const std::vector<IPtr<PEvent>> heard = take(track, 10.0);
        const double moved = c.folderDelay + c.delay;
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_DOUBLE_EQ(heard[0]->getTime(), 0.5 + moved);
        EXPECT_EQ(static_cast<PMidiEvent*>(heard[0].get())->getStatus(), MMidiController::kStatus);
        EXPECT_DOUBLE_EQ(heard[1]->getTime(), 1.0 + moved);
        EXPECT_DOUBLE_EQ(heard[1]->getEnd(), 1.5 + moved);
        EXPECT_DOUBLE_EQ(heard[2]->getTime(), 2.0 + moved);
        player->removeClient(track->getTrack());
        ASSERT_TRUE(root->getListNode()->removeEvent(folder));
        folder->release();
    }
}

// The look-ahead grows by the earliest delay among the tracks, a folder's delay added to its
// tracks', late delays aside, and follows a change of the delays from the next collection on.
TEST_F(PlayerTest, TheLookAheadFollowsTheEarliestDelayOfTheTracks)
{
    auto* folder = new MTrackEvent(nullptr, nullptr);
    folder->setListNode(IPtr<MListNode>::adopt(new MListNode).get());
    folder->setDelay(-0.5);
    root->getListNode()->addEvent(folder);
    MMidiTrackEvent* inFolder = addTrack(folder);
    inFolder->setDelay(-0.75);
    addTrack(root.get())->setDelay(-1.0);
    addTrack(root.get())->setDelay(2.0);
    const double base = player->MPlayer::getLookAhead();
    player->locate(0.0);
    EXPECT_DOUBLE_EQ(player->getLookAhead(), base + 1.25);
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), base + 1.25);
    folder->setDelay(0.0);
    player->collectUpTo(player->getCollectedEnd());
    EXPECT_DOUBLE_EQ(player->getLookAhead(), base + 1.0);
}

// A locate chases what sounds at the position once the track's delay has moved it: a note over
// before the position that the delay carries over it is held, one the delay moves past it is
// played at its moved time, and one over before it even so is not heard.
TEST_F(PlayerTest, ALocateChasesATracksNotesWhereItsDelayMovesThem)
{
    MMidiTrackEvent* track = addTrack(root.get());
    track->setDelay(0.25);
    MMidiPartEvent* part = addPart(track, 0.0, 20.0);
    addNote(part, 9.0, 0.5, 40);  // moved to 9.25-9.75: over
    addNote(part, 9.5, 0.3, 41);  // moved to 9.75-10.05: sounds at 10
    addNote(part, 9.9, 0.05, 42); // moved to 10.15-10.2
    addNote(part, 10.1, 0.1, 43); // moved to 10.35-10.45
    player->locate(10.0);
    const std::vector<IPtr<PEvent>> heard = take(track, 20.0);
    const struct
    {
        int32_t pitch;
        double start;
        double end;
        int32_t mode;
    } expected[] = {{41, 9.75, 10.05, MPlayer::kChase}, {42, 10.15, 10.2, MPlayer::kNormal},
                    {43, 10.35, 10.45, MPlayer::kNormal}};
    ASSERT_EQ(heard.size(), std::size(expected));
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(expected[i].pitch);
        EXPECT_EQ(static_cast<PMidiEvent*>(heard[i].get())->getData1(), expected[i].pitch);
        EXPECT_DOUBLE_EQ(heard[i]->getTime(), expected[i].start);
        EXPECT_DOUBLE_EQ(heard[i]->getEnd(), expected[i].end);
        EXPECT_EQ(heard[i]->getMode(), expected[i].mode);
    }
}

// A stored channel byte outside 0-15 (a damaged record) plays as the channel of its low four
// bits: the kind of message stays the event's own.
TEST_F(PlayerTest, ADamagedChannelByteKeepsTheKindOfMessage)
{
    constexpr uint8_t kDamaged = 0x4F;
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);

    IPtr<MMidiController> written = IPtr<MMidiController>::adopt(new MMidiController(7, 100));
    written->setStart(1.0);
    std::vector<uint8_t> bytes = archived(written.get());
    const char name[] = "MMidiController";
    const size_t nameAt = size_t(std::search(bytes.begin(), bytes.end(), name, name + sizeof name) - bytes.begin());
    // After the class entry (name, version, size) the start, then the channel byte.
    const size_t channelAt = nameAt + sizeof name + 2 + 4 + 8;
    ASSERT_LT(channelAt, bytes.size());
    ASSERT_EQ(bytes[channelAt], 0);
    bytes[channelAt] = kDamaged;
    IPtr<MMidiController> fromBinary = readBack<MMidiController, MEvent>(bytes, "MMidiController");
    ASSERT_TRUE(fromBinary);
    ASSERT_EQ(fromBinary->getChannel(), kDamaged);
    // The node takes over a reference of its own.
    fromBinary->addRef();
    ASSERT_TRUE(part->getListNode()->addEvent(fromBinary.get()));

    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setFloat("Start", 2.0);
    set->setInt("Channel", kDamaged);
    set->setInt("Data1", 60);
    set->setInt("Data2", 100);
    auto* note = new MMidiNote(2.0, 0.5, 0);
    ASSERT_TRUE(note->restore(*set));
    ASSERT_EQ(note->getChannel(), kDamaged);
    ASSERT_TRUE(part->getListNode()->addEvent(note));

    player->locate(0.0);
    player->collectUpTo(3.0);
    std::vector<uint8_t> statuses;
    for (const IPtr<PEvent>& played : take(track, 10.0))
        statuses.push_back(static_cast<PMidiEvent*>(played.get())->getStatus());
    EXPECT_EQ(statuses, (std::vector<uint8_t>{0xBF, 0x9F}));
}

// The transport task walks the parts: a system-exclusive event is played as its bytes without
// copying them, and they stay with the played event when the model's event goes.
TEST_F(PlayerTest, ASystemExclusiveEventPlaysItsBytesWithoutAllocating)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);
    const std::vector<uint8_t> reset{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    auto* sysex = new MMidiSysex(reset.data(), int32_t(reset.size()), int32_t(reset.size()));
    sysex->setStart(1.0);
    ASSERT_TRUE(part->getListNode()->addEvent(sysex));
    addNote(part, 2.0, 0.5, 60);
    // A first walk grows what the player keeps.
    player->locate(0.0);
    player->collectUpTo(3.0);
    ASSERT_EQ(take(track, 10.0).size(), 2u);

    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        player->locate(0.0);
        player->collectUpTo(3.0);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    std::vector<IPtr<PEvent>> played = take(track, 10.0);
    ASSERT_EQ(played.size(), 2u);
    ASSERT_TRUE(played[0]->isTypeOf("PSysexEvent", true));
    EXPECT_TRUE(PMidiEvent::isPooled(played[0].get()));
    EXPECT_DOUBLE_EQ(played[0]->getTime(), 1.0);
    // The node gives its reference back: the model's event is destroyed.
    ASSERT_TRUE(part->getListNode()->removeEvent(sysex));
    sysex->release();
    const auto& bytes = static_cast<const PSysexEvent&>(*played[0]);
    EXPECT_EQ(std::vector<uint8_t>(bytes.getBytes(), bytes.getBytes() + bytes.getByteCount()), reset);
}

// The model's event grows while a played event holds its bytes: the played event keeps reading
// the bytes it was made with, which the growth neither changes nor frees.
TEST_F(PlayerTest, APlayedSystemExclusiveEventKeepsItsBytesWhileTheModelsEventGrows)
{
    const std::vector<uint8_t> reset{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    std::vector<uint8_t> more(64, 0x11);
    more.front() = 0xF0;
    more.back() = 0xF7;
    const int32_t count = int32_t(more.size());
    const struct
    {
        const char* name;
        std::function<bool(IMidiSysex&)> grow;
    } cases[] = {
        {"message", [&](IMidiSysex& sysex) { return sysex.appendMessage(more.data(), 0, count); }},
        {"bytes", [&](IMidiSysex& sysex) { return sysex.appendBytes(more.data(), count); }},
        {"byte by byte",
         [&](IMidiSysex& sysex) {
             bool grown = true;
             for (uint8_t byte : more)
                 grown = sysex.appendByte(byte) && grown;
             return grown;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MMidiTrackEvent* track = addTrack(root.get());
        MMidiPartEvent* part = addPart(track, 0.0, 10.0);
        auto* sysex = new MMidiSysex(reset.data(), int32_t(reset.size()), int32_t(reset.size()));
        sysex->setStart(1.0);
        ASSERT_TRUE(part->getListNode()->addEvent(sysex));
        player->locate(0.0);
        player->collectUpTo(3.0);
        std::vector<IPtr<PEvent>> played = take(track, 10.0);
        ASSERT_EQ(played.size(), 1u);
        ASSERT_TRUE(played[0]->isTypeOf("PSysexEvent", true));

        ASSERT_TRUE(c.grow(*sysex));
        EXPECT_EQ(sysex->getDataLength(), int32_t(reset.size()) + count);
        EXPECT_EQ(sysex->getByte(int32_t(reset.size())), 0xF0);
        const auto& bytes = static_cast<const PSysexEvent&>(*played[0]);
        EXPECT_EQ(std::vector<uint8_t>(bytes.getBytes(), bytes.getBytes() + bytes.getByteCount()), reset);
    }
}

// The project's transpose track moves the notes from 1 s on by +3 and from 3 s on by -5; the
// process-wide transposition service follows it.
struct TransposedPlayerTest : PlayerTest
{
    void SetUp() override
    {
        PlayerTest::SetUp();
        MTransposePlayer::setInstance(service.get());
        transposeTrack = MTransposeTrackEvent::createFor(root.get());
        root->getListNode()->addEvent(transposeTrack);
        for (const auto& [seconds, semitones] : {std::pair{1.0, int16_t(3)}, std::pair{3.0, int16_t(-5)}}) {
            auto* event = new MTransposeEvent(semitones);
            event->setStart(TTimeDomain::secondsDomain().convertValue(seconds, transposeTrack->getListNode()->getDomain()));
            ASSERT_TRUE(transposeTrack->getListNode()->addEvent(event));
        }
        service->setTransposeTrack(transposeTrack);
    }
    void TearDown() override
    {
        service->setTransposeTrack(nullptr);
        MTransposePlayer::setInstance(previous.get());
        PlayerTest::TearDown();
    }
    // A part over the first ten seconds with the part's own transpose and velocity shift.
    static MMidiPartEvent* addShiftedPart(MMidiTrackEvent* track, int32_t transpose, int32_t velocityShift)
    {
        auto* part = new MMidiPartEvent(0.0, 10.0);
        IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_TRUE(part->store(*set));
        set->setInt("Transpose", transpose);
        set->setInt("Velocity", velocityShift);
        EXPECT_TRUE(part->restore(*set));
        track->getListNode()->addEvent(part);
        return part;
    }
    // The pitches of the notes played up to ten seconds, in time order.
    std::vector<int32_t> playedPitches(MMidiTrackEvent* track)
    {
        player->locate(0.0);
        player->collectUpTo(10.0);
        std::vector<int32_t> pitches;
        for (const IPtr<PEvent>& played : take(track, 10.0))
            pitches.push_back(static_cast<PMidiEvent*>(played.get())->getData1());
        return pitches;
    }

    IPtr<MTransposePlayer> previous = MTransposePlayer::instance();
    IPtr<MTransposePlayer> service = IPtr<MTransposePlayer>::adopt(new MTransposePlayer);
    MTransposeTrackEvent* transposeTrack = nullptr;
};

TEST_F(TransposedPlayerTest, EachNotePlaysAtTheTranspositionInForceAtItsStart)
{
    ASSERT_NE(transposeTrack->getListNode()->getDomain().getKind(), kTimeSeconds);
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addPart(track, 0.0, 10.0);
    for (double start : {0.5, 1.0, 1.5, 2.9, 3.0, 3.5})
        addNote(part, start, 0.1, 60);
    EXPECT_EQ(playedPitches(track), (std::vector<int32_t>{60, 63, 63, 63, 55, 55}));

    // A muted transpose track moves nothing.
    transposeTrack->setMuted(true);
    EXPECT_EQ(playedPitches(track), (std::vector<int32_t>{60, 60, 60, 60, 60, 60}));
}

TEST_F(TransposedPlayerTest, ThePartsOwnTransposeCountsOnceAndItsVelocityShiftStaysInRange)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addShiftedPart(track, 5, 20);
    auto* loud = new MMidiNote(0.5, 0.1, 126, 120);
    loud->setData3(40);
    part->getListNode()->addEvent(loud);
    addNote(part, 1.5, 0.1, 60);
    EXPECT_EQ(playedPitches(track), (std::vector<int32_t>{3, 68}));

    // Without a transposition service the part's transpose alone moves the notes.
    MTransposePlayer::setInstance(nullptr);
    player->locate(0.0);
    player->collectUpTo(10.0);
    std::vector<IPtr<PEvent>> played = take(track, 10.0);
    ASSERT_EQ(played.size(), 2u);
    auto* high = static_cast<PMidiEvent*>(played[0].get());
    auto* middle = static_cast<PMidiEvent*>(played[1].get());
    EXPECT_EQ(high->getData1(), 3);
    EXPECT_EQ(high->getData2(), 127);
    EXPECT_EQ(high->getOffVelocity(), 40) << "the release velocity is not shifted";
    EXPECT_EQ(middle->getData1(), 65);
    EXPECT_EQ(middle->getData2(), 120);
}

// A note-on of velocity 0 is a note-off: a note the part's velocity shift takes below the softest
// velocity plays at velocity 1, a note ended by its own note-off, where it would end another note
// of its key that sounds and leave that one's note-off without a note.
TEST_F(TransposedPlayerTest, ANoteShiftedBelowTheSoftestVelocityStillPlaysAsANote)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* part = addShiftedPart(track, 0, -100);
    part->getListNode()->addEvent(new MMidiNote(0.5, 0.1, 60, 50));
    part->getListNode()->addEvent(new MMidiNote(0.6, 0.1, 61, 100));
    part->getListNode()->addEvent(new MMidiNote(1.5, 0.1, 62, 120));
    player->locate(0.0);
    player->collectUpTo(10.0);
    std::vector<int32_t> velocities;
    for (const IPtr<PEvent>& played : take(track, 10.0)) {
        auto* note = static_cast<PMidiEvent*>(played.get());
        EXPECT_EQ(note->getStatus() & 0xF0, PMidiEvent::kNoteOn);
        velocities.push_back(note->getData2());
    }
    EXPECT_EQ(velocities, (std::vector<int32_t>{1, 1, 20}));
}

TEST_F(PlayerTest, MutedPartsAndTracksAreSilent)
{
    MMidiTrackEvent* track = addTrack(root.get());
    MMidiPartEvent* muted = addPart(track, 0.0, 1.0);
    addNote(muted, 0.1, 0.1, 60);
    muted->setMuted(true);
    MMidiTrackEvent* silent = addTrack(root.get());
    addNote(addPart(silent, 0.0, 1.0), 0.1, 0.1, 62);
    silent->setMuted(true);
    player->locate(0.0);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
    EXPECT_EQ(silent->getTrack()->countQueued(), 0);
}

TEST_F(PlayerTest, ALocateChasesEveryTrackARefreshOnlyThoseThatAskForIt)
{
    std::vector<MMidiTrackEvent*> tracks;
    for (int32_t t = 0; t < 2; ++t) {
        MMidiTrackEvent* track = addTrack(root.get());
        MMidiPartEvent* part = addPart(track, 0.0, 20.0);
        addNote(part, 2.0, 1.0, 40);  // over before 10
        addNote(part, 9.5, 1.0, 41);  // still sounds at 10
        addNote(part, 10.2, 0.1, 42); // in the look-ahead
        addNote(part, 10.7, 0.1, 43); // beyond it
        tracks.push_back(track);
    }
    // Neither track asked to be collected again: the locate chases both.
    player->locate(10.0);
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 10.5);
    for (MMidiTrackEvent* track : tracks) {
        std::vector<IPtr<PEvent>> chased = take(track, 20.0);
        ASSERT_EQ(chased.size(), 2u);
        EXPECT_EQ(static_cast<PMidiEvent*>(chased[0].get())->getData1(), 41);
        EXPECT_EQ(chased[0]->getMode(), MPlayer::kChase);
        EXPECT_DOUBLE_EQ(chased[0]->getTime(), 9.5);
        EXPECT_EQ(static_cast<PMidiEvent*>(chased[1].get())->getData1(), 42);
        EXPECT_EQ(chased[1]->getMode(), MPlayer::kNormal);
    }

    // A refresh (at the engine position 0 without a transport) collects the marked track
    // alone up to the collected end; the other keeps what it holds.
    player->markClientDirty(tracks[0]->getTrack(), true);
    EXPECT_EQ(tracks[0]->getTrack()->getClientFlags() & MTrack::kCollectAgain, 0u);
    std::vector<int32_t> pitches;
    for (const IPtr<PEvent>& played : take(tracks[0], 20.0))
        pitches.push_back(static_cast<PMidiEvent*>(played.get())->getData1());
    EXPECT_EQ(pitches, (std::vector<int32_t>{40, 41, 42}));
    EXPECT_EQ(tracks[1]->getTrack()->countQueued(), 0);
}

TEST_F(PlayerTest, ARefreshLeavesTheEventsOnATrackOutsideItsPartsToTheTracksThatAskForIt)
{
    // Each track holds, outside any part, a note over before 10, one still sounding there and
    // one in the look-ahead.
    std::vector<MMidiTrackEvent*> tracks;
    for (int32_t t = 0; t < 2; ++t) {
        MMidiTrackEvent* track = addTrack(root.get());
        track->getListNode()->addEvent(new MMidiNote(2.0, 1.0, 40));
        track->getListNode()->addEvent(new MMidiNote(9.5, 1.0, 41));
        track->getListNode()->addEvent(new MMidiNote(10.2, 0.1, 42));
        tracks.push_back(track);
    }
    player->locate(10.0);
    for (MMidiTrackEvent* track : tracks) {
        std::vector<int32_t> pitches;
        for (const IPtr<PEvent>& played : take(track, 20.0))
            pitches.push_back(static_cast<PMidiEvent*>(played.get())->getData1());
        EXPECT_EQ(pitches, (std::vector<int32_t>{41, 42}));
    }
    // The refresh (at the engine position 0 without a transport) collects the marked track
    // alone: the other, which keeps what it held, gets none of its events a second time.
    player->markClientDirty(tracks[0]->getTrack(), true);
    std::vector<int32_t> pitches;
    for (const IPtr<PEvent>& played : take(tracks[0], 20.0))
        pitches.push_back(static_cast<PMidiEvent*>(played.get())->getData1());
    EXPECT_EQ(pitches, (std::vector<int32_t>{40, 41, 42}));
    EXPECT_EQ(tracks[1]->getTrack()->countQueued(), 0);
}

TEST_F(PlayerTest, WithoutAnActiveProjectNothingIsCollected)
{
    MMidiTrackEvent* track = addTrack(root.get());
    addNote(addPart(track, 0.0, 1.0), 0.1, 0.1, 60);
    list->removeRoot(root.get());
    player->locate(0.0);
    EXPECT_EQ(track->getTrack()->countQueued(), 0);
    EXPECT_DOUBLE_EQ(player->getCollectedEnd(), 0.0);
}

// A program change, a controller, the wheel, the channel's pressure or a system-exclusive message
// entered at a note's start after the note stands behind it in the part, where a message of its
// kind keeps its order of entry: played block by block, it still goes out ahead of the note it
// is to colour, with the tie on the edge of a refill and inside one.
TEST_F(PlayerTest, AMessageAtANotesStartPlaysAheadOfTheNote)
{
    const std::vector<uint8_t> reset{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    struct Case
    {
        const char* name;
        std::function<MMidiEvent*()> make;
    };
    const Case cases[] = {
        {"program change", [] { return new MMidiProgramChange(5); }},
        {"controller", [] { return new MMidiController(7, 100); }},
        {"pitch bend", [] { return new MMidiPitchBend(9000); }},
        {"channel pressure", [] { return new MMidiAfterTouch(90); }},
        {"system exclusive",
         [&reset] { return new MMidiSysex(reset.data(), int32_t(reset.size()), int32_t(reset.size())); }},
    };
    // 0.5 is where the locate's look-ahead ends and the first refill begins.
    for (const double at : {0.5, 0.6}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << at);
            MMidiTrackEvent* track = addTrack(root.get());
            MMidiPartEvent* part = addPart(track, 0.0, 10.0);
            addNote(part, at, 0.2, 60);
            MMidiEvent* message = c.make();
            const uint8_t status = uint8_t(message->getStatus());
            message->setStart(at);
            ASSERT_TRUE(part->getListNode()->addEvent(message));
            ASSERT_EQ(part->getListNode()->eventAt(1), message);

            player->locate(0.0);
            std::vector<uint8_t> statuses;
            for (double position = 0.0; position < 1.0; position += 0.01) {
                player->wakeup(position);
                for (const IPtr<PEvent>& played : take(track, position + 0.01)) {
                    EXPECT_DOUBLE_EQ(played->getTime(), at);
                    statuses.push_back(static_cast<PMidiEvent*>(played.get())->getStatus());
                }
            }
            EXPECT_EQ(statuses, (std::vector<uint8_t>{status, MMidiNote::kStatus}));
            player->removeClient(track->getTrack());
            ASSERT_TRUE(root->getListNode()->removeEvent(track));
            track->release();
        }
    }
}

// One note as the output must see it.
using Note = std::tuple<double, double, int32_t>; // time, end, pitch

struct Expected
{
    MMidiTrackEvent* track;
    std::vector<Note> notes; // sorted
};

TEST_F(PlayerTest, ARandomProjectPlaysInTimeOrderAtEveryBlock)
{
    const char* text = std::getenv("VORN_PLAYER_SEED");
    std::mt19937 random(text ? uint32_t(std::atoi(text)) : 2026u);
    auto grid = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random) / 16.0; };

    // Two folders of two tracks each, and two tracks at the top; parts overlap on lanes.
    std::vector<MMidiTrackEvent*> tracks;
    for (int32_t f = 0; f < 2; ++f) {
        auto* folder = new MTrackEvent(nullptr, nullptr);
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        folder->setListNode(node.get());
        root->getListNode()->addEvent(folder);
        for (int32_t t = 0; t < 2; ++t)
            tracks.push_back(addTrack(folder));
    }
    for (int32_t t = 0; t < 2; ++t)
        tracks.push_back(addTrack(root.get()));

    std::vector<Expected> expected;
    for (MMidiTrackEvent* track : tracks) {
        Expected e{track, {}};
        int32_t parts = std::uniform_int_distribution<int32_t>(2, 5)(random);
        for (int32_t p = 0; p < parts; ++p) {
            double start = grid(0, 200);
            double length = grid(4, 60);
            MMidiPartEvent* part = addPart(track, start, length);
            part->setVertical(p % 3);
            bool muted = std::uniform_int_distribution<int32_t>(0, 7)(random) == 0;
            part->setMuted(muted);
            int32_t notes = std::uniform_int_distribution<int32_t>(0, 14)(random);
            for (int32_t n = 0; n < notes; ++n) {
                double local = grid(-8, 70);
                double noteLength = grid(1, 24);
                int32_t pitch = std::uniform_int_distribution<int32_t>(36, 84)(random);
                addNote(part, local, noteLength, pitch);
                double s = start + local;
                if (!muted && s >= start && s < start + length)
                    e.notes.emplace_back(s, std::min(s + noteLength, start + length), pitch);
            }
        }
        std::sort(e.notes.begin(), e.notes.end());
        expected.push_back(std::move(e));
    }

    size_t total = 0;
    for (const Expected& e : expected)
        total += e.notes.size();
    ASSERT_GT(total, 40u);

    // Played from 0, with a cycle from 4 to 8 run twice, then on to 18.
    const double block = 0.01;
    struct Pass { double from; double to; };
    const Pass passes[] = {{0.0, 8.0}, {4.0, 8.0}, {4.0, 18.0}};
    for (const Pass& pass : passes) {
        player->locate(pass.from);
        // The locate chases: the notes still sounding at its position come with the first
        // block, at their own times.
        std::vector<size_t> nextIndex;
        std::vector<std::vector<Note>> chased;
        for (const Expected& e : expected) {
            size_t i = 0;
            chased.emplace_back();
            for (; i < e.notes.size() && std::get<0>(e.notes[i]) < pass.from; ++i)
                if (std::get<1>(e.notes[i]) > pass.from)
                    chased.back().push_back(e.notes[i]);
            nextIndex.push_back(i);
        }
        int32_t blocks = int32_t((pass.to - pass.from) / block + 0.5);
        for (int32_t b = 0; b < blocks; ++b) {
            double position = pass.from + b * block;
            player->wakeup(position);
            double ahead = player->getCollectedEnd() - position;
            ASSERT_GE(ahead, 0.25 - MPlayer::kTolerance) << position;
            ASSERT_LE(ahead, 0.5 + MPlayer::kTolerance) << position;
            double blockEnd = position + block;
            for (size_t t = 0; t < expected.size(); ++t) {
                std::vector<Note> got;
                double last = -1.0;
                for (const IPtr<PEvent>& e : take(expected[t].track, blockEnd)) {
                    ASSERT_GE(e->getTime(), last) << "out of order at " << position;
                    last = e->getTime();
                    got.emplace_back(e->getTime(), e->getEnd(), static_cast<PMidiEvent*>(e.get())->getData1());
                }
                std::sort(got.begin(), got.end());
                std::vector<Note> want;
                if (b == 0)
                    want = chased[t];
                const std::vector<Note>& notes = expected[t].notes;
                while (nextIndex[t] < notes.size() && std::get<0>(notes[nextIndex[t]]) < blockEnd)
                    want.push_back(notes[nextIndex[t]++]);
                ASSERT_EQ(got.size(), want.size()) << "track " << t << " block at " << position;
                for (size_t i = 0; i < got.size(); ++i) {
                    EXPECT_DOUBLE_EQ(std::get<0>(got[i]), std::get<0>(want[i]));
                    EXPECT_DOUBLE_EQ(std::get<1>(got[i]), std::get<1>(want[i]));
                    EXPECT_EQ(std::get<2>(got[i]), std::get<2>(want[i]));
                }
            }
        }
    }
}

} // namespace
} // namespace vorn
