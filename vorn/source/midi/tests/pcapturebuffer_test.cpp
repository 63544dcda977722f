// Tests of the capture buffer: input arriving through the sequencer's ports and the input thread
// is kept while nothing records and becomes an undoable MIDI part at the right positions; the
// refusals, the ring's overflow and the transport command's answer.
#include "midi/pcapturebuffer.h"

#include "base/fstring.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/countinglistnode.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "gui/values/uvalue.h"
#include "midi/palsamidiport.h"
#include "midi/pmidievent.h"
#include "midi/tests/alsafakesequencer.h"

#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <string>
#include <vector>

namespace vorn {
namespace {

std::atomic<double> arrivalNow{0.0};
std::atomic<double> engineNow{0.0};
std::atomic<PCaptureBuffer::TransportState> stateNow{PCaptureBuffer::kStopped};

double arrivalClock() { return arrivalNow.load(); }
double engineClock() { return engineNow.load(); }
PCaptureBuffer::TransportState transportState() { return stateNow.load(); }

std::string text8(const char16_t* text) { return text ? FString(text).text8() : std::string("<none>"); }

// A note or message inside the part, in absolute seconds.
struct Recorded
{
    int status;
    int channel;
    int data1;
    int data2;
    double start;
    double end;

    bool operator==(const Recorded& other) const
    {
        return status == other.status && channel == other.channel && data1 == other.data1 && data2 == other.data2 &&
               std::abs(start - other.start) < 1e-9 && std::abs(end - other.end) < 1e-9;
    }
};

void PrintTo(const Recorded& r, std::ostream* out)
{
    *out << "{" << r.status << ", " << r.channel << ", " << r.data1 << ", " << r.data2 << ", " << r.start << ", "
         << r.end << "}";
}

// A track's list whose accessors refuse one add, counted over all of them.
class RefusingNode final : public MListNode
{
    class Accessor final : public MListAccessor
    {
    public:
        Accessor(RefusingNode* node, int32_t kind) : MListAccessor(node, kind), node_(node) {}
        bool add(MEvent* event) override { return ++node_->adds != node_->refusedAdd && MListAccessor::add(event); }

    private:
        ~Accessor() override = default;
        RefusingNode* node_;
    };

public:
    MAccessor* newAccessor(int32_t kind) const override
    {
        return new Accessor(const_cast<RefusingNode*>(this), kind);
    }
    int32_t adds = 0;
    int32_t refusedAdd = 0;

private:
    ~RefusingNode() override = default;
};

// A project with one MIDI track, the active project of the list; the input goes through a
// stand-in sequencer's source to the capture buffer.
struct CaptureBuffer : ::testing::Test
{
    void SetUp() override
    {
        arrivalNow = 0.0;
        engineNow = 0.0;
        stateNow = PCaptureBuffer::kStopped;
        MProject::setInstance(projects.get());
        track = new MMidiTrackEvent(ConstString("Keys"));
        root->getListNode()->addEvent(track);
        root->setRoot(root.get());
        projects->addRoot(root.get());
        projects->setActiveRoot(root.get());
        sequencer.addPort(20, 0, "Keys", "Keys Out", test::kReadOnly);
        ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &engineClock);
        ports->setCaptureInput(buffer.getInput());
    }
    void TearDown() override
    {
        ports.reset();
        projects->removeRoot(root.get());
        MProject::setInstance(nullptr);
    }

    void recordEnable(MMidiTrackEvent* event)
    {
        static_cast<MMidiTrack*>(event->getTrack())->getChannel()->getValueByTag(PMidiChannel::kTagRecordEnable)->setInt(1);
    }

    // The message from the source at the arrival time and engine position, once handled.
    void play(double arrival, uint8_t status, uint8_t data1, uint8_t data2, double engine = 0.0)
    {
        arrivalNow = arrival;
        engineNow = engine;
        const uint64_t before = sequencer.countTaken();
        snd_seq_event_t event = test::noteFrom(20, 0, status, data1, data2);
        if ((status & 0xF0) == 0xB0) {
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_controller(&event, status & 0x0F, data1, data2);
            event.source = {20, 0};
        }
        ASSERT_TRUE(sequencer.post(event));
        // Counted taken when the input thread asks for the next one: its handling is over.
        ASSERT_TRUE(test::eventually([&] { return sequencer.countTaken() > before; }));
    }

    std::vector<MEvent*> parts() const
    {
        std::vector<MEvent*> found;
        for (int32_t i = 0; i < track->getListNode()->countEvents(); ++i)
            found.push_back(track->getListNode()->eventAt(i));
        return found;
    }

    std::vector<Recorded> recordedIn(MEvent* part) const
    {
        IPtr<MContext> context = IPtr<MContext>::adopt(MContext::createForListNode(track->getListNode()));
        const MContext inside(*context, part);
        std::vector<Recorded> result;
        for (int32_t i = 0; i < part->getListNode()->countEvents(); ++i) {
            auto* event = static_cast<MMidiEvent*>(part->getListNode()->eventAt(i));
            const double start = inside.getAbsoluteStart(event);
            result.push_back({event->getStatus(), event->getChannel(), event->getData1(),
                              event->isPointEvent() ? event->getData2() : event->getData3(), start,
                              event->isPointEvent() ? start : inside.getAbsoluteEnd(event)});
        }
        std::sort(result.begin(), result.end(), [](const Recorded& a, const Recorded& b) { return a.start < b.start; });
        return result;
    }

    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMidiTrackEvent* track = nullptr;
    PCaptureBuffer buffer{&transportState, &arrivalClock};
    test::FakeSequencer sequencer;
    std::unique_ptr<PAlsaMidiPorts> ports;
};

TEST_F(CaptureBuffer, InputPlayedWhileStoppedBecomesAnUndoablePartFromTheSongPosition)
{
    recordEnable(track);
    play(100.0, 0x90, 60, 100);
    play(100.25, 0x91, 64, 90);
    play(100.5, 0x80, 60, 30);
    play(100.75, 0xB1, 7, 99);
    play(101.0, 0x91, 64, 0);
    play(101.5, 0x90, 67, 80);
    ASSERT_TRUE(buffer.isRecordPossible());

    ASSERT_TRUE(buffer.createParts(8.0));
    const std::vector<MEvent*> made = parts();
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]->isTypeOf("MMidiPartEvent", true));
    EXPECT_TRUE(made[0]->isSelected());
    EXPECT_EQ(std::string(made[0]->getName().text8()), "Keys");
    IPtr<MContext> context = IPtr<MContext>::adopt(MContext::createForListNode(track->getListNode()));
    EXPECT_DOUBLE_EQ(context->getAbsoluteStart(made[0]), 8.0);
    EXPECT_DOUBLE_EQ(context->getAbsoluteEnd(made[0]), 10.0) << "to the end of the note left open";
    // Notes keep their note-off velocity (data 3); the open note lasts half a second.
    EXPECT_EQ(recordedIn(made[0]), (std::vector<Recorded>{{0x90, 0, 60, 30, 8.0, 8.5},
                                                          {0x90, 1, 64, 0, 8.25, 9.0},
                                                          {0xB0, 1, 7, 99, 8.75, 8.75},
                                                          {0x90, 0, 67, 64, 9.5, 10.0}}));
    EXPECT_FALSE(buffer.isRecordPossible()) << "the buffer starts afresh";

    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(parts().empty());
    ASSERT_TRUE(history->redo());
    ASSERT_EQ(parts().size(), 1u);
    EXPECT_EQ(recordedIn(parts()[0]).size(), 4u);
}

TEST_F(CaptureBuffer, OnlyTheNewPartIsLeftSelectedAfterOneWalkOfTheTrack)
{
    IPtr<test::CountingListNode> node = IPtr<test::CountingListNode>::adopt(new test::CountingListNode);
    ASSERT_TRUE(track->setListNode(node.get()));
    root->setRoot(root.get());
    // Parts recorded before, every other one selected.
    constexpr int32_t kEarlier = 40;
    std::vector<MEvent*> earlier;
    for (int32_t i = 0; i < kEarlier; ++i) {
        auto* part = new MMidiPartEvent;
        part->setStart(20.0 + i);
        part->setLength(0.5);
        part->setSelected(i % 2 == 0);
        ASSERT_TRUE(node->addEvent(part));
        earlier.push_back(part);
    }
    recordEnable(track);
    play(100.0, 0x90, 60, 100);
    play(100.5, 0x80, 60, 30);
    node->made = 0;
    ASSERT_TRUE(buffer.createParts(8.0));
    EXPECT_LT(node->made, kEarlier / 4) << "an accessor for each part of the track";
    const std::vector<MEvent*> all = parts();
    ASSERT_EQ(all.size(), size_t(kEarlier) + 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), earlier.front()), 1);
    for (MEvent* part : all) {
        const bool isNew = std::find(earlier.begin(), earlier.end(), part) == earlier.end();
        EXPECT_EQ(part->isSelected(), isNew) << part->getStart();
    }
}

TEST_F(CaptureBuffer, InputPlayedWhileRunningLiesWhereItWasPlayedAndIsNeverMixedWithStoppedInput)
{
    recordEnable(track);
    play(50.0, 0x90, 40, 100);
    stateNow = PCaptureBuffer::kRunning;
    play(51.0, 0x92, 62, 70, 12.0);
    play(51.5, 0x82, 62, 0, 12.5);
    stateNow = PCaptureBuffer::kRecording;
    play(52.0, 0x90, 70, 70, 13.0);
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    EXPECT_EQ(held.size(), 2u) << "nothing is kept while recording, the stopped run is left out";
    stateNow = PCaptureBuffer::kStopped;

    ASSERT_TRUE(buffer.createParts(99.0));
    ASSERT_EQ(parts().size(), 1u);
    EXPECT_EQ(recordedIn(parts()[0]), (std::vector<Recorded>{{0x90, 2, 62, 0, 12.0, 12.5}}));
}

// A note-off stamped with its note-on's time would leave a note of no length: it lasts half a
// second, as a note whose note-off never came, with the note-off's velocity.
TEST_F(CaptureBuffer, ANoteEndedAtItsOwnStartLastsHalfASecond)
{
    recordEnable(track);
    for (const PCaptureBuffer::TransportState state : {PCaptureBuffer::kStopped, PCaptureBuffer::kRunning}) {
        SCOPED_TRACE(state);
        stateNow = state;
        play(60.0, 0x90, 60, 100, 12.0);
        play(60.0, 0x80, 60, 40, 12.0);
        play(60.25, 0x91, 62, 100, 12.25);
        play(60.25, 0x91, 62, 0, 12.25);
        const std::vector<MEvent*> before = parts();
        ASSERT_TRUE(buffer.createParts(8.0));
        std::vector<MEvent*> made = parts();
        std::erase_if(made, [&before](MEvent* part) { return std::find(before.begin(), before.end(), part) != before.end(); });
        ASSERT_EQ(made.size(), 1u);
        const double at = state == PCaptureBuffer::kRunning ? 12.0 : 8.0;
        EXPECT_EQ(recordedIn(made[0]),
                  (std::vector<Recorded>{{0x90, 0, 60, 40, at, at + 0.5}, {0x90, 1, 62, 0, at + 0.25, at + 0.75}}));
    }
}

TEST_F(CaptureBuffer, RefusesWithTheReasonAndKeepsWhatItHolds)
{
    const char16_t* reason = nullptr;
    track->setFlags(track->getFlags() | MEvent::kSelected);
    EXPECT_FALSE(buffer.createParts(0.0, &reason)) << "selected is not record-enabled";
    EXPECT_EQ(text8(reason), "There is no MIDI track record enabled");
    play(1.0, 0x90, 60, 1);
    EXPECT_FALSE(buffer.createParts(0.0, &reason));
    EXPECT_EQ(text8(reason), "There is no MIDI track record enabled");
    EXPECT_TRUE(buffer.isRecordPossible());
    recordEnable(track);
    buffer.reset();
    EXPECT_FALSE(buffer.createParts(0.0, &reason));
    EXPECT_EQ(text8(reason), "There are no events in the buffer");
    EXPECT_TRUE(parts().empty());
    play(2.0, 0x90, 61, 1);
    MProject::setInstance(nullptr);
    reason = u"unchanged";
    EXPECT_FALSE(buffer.createParts(0.0, &reason));
    EXPECT_EQ(reason, nullptr) << "no project: no message";
    EXPECT_TRUE(buffer.isRecordPossible());
    MProject::setInstance(projects.get());
}

// The project's capture with a transport that cycles between 0 and 4 s, started from 0 at the
// clock's 1 s: an input stamp s lies at engine time s - 1.
struct CaptureBufferInACycle : testing::TransportFixtureOn<CaptureBuffer>
{
    void SetUp() override
    {
        CaptureBuffer::SetUp();
        testing::TransportFixtureOn<CaptureBuffer>::SetUp();
        transport->setLocators(seconds(0.0), seconds(4.0));
        transport->setCycleOn(true);
        buffer.follow(transport.get());
        runFrom(0.0, 1.0);
        stateNow = PCaptureBuffer::kRunning;
    }
    void TearDown() override
    {
        buffer.follow(nullptr);
        transport->setCycleOn(false);
        testing::TransportFixtureOn<CaptureBuffer>::TearDown();
        CaptureBuffer::TearDown();
    }
};

TEST_F(CaptureBufferInACycle, InputOfEachLapIsFoldedIntoTheCycleAndBecomesAPartOfItsOwn)
{
    recordEnable(track);
    play(2.0, 0x90, 60, 100, 2.0);
    play(6.0, 0x90, 62, 90, 6.0);
    play(6.5, 0x80, 62, 20, 6.5);
    // A note-off of a later lap does not end the first lap's note.
    play(10.0, 0x80, 60, 30, 10.0);
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(held.size(), 4u);
    const double positions[] = {1.0, 1.0, 1.5, 1.0};
    const int32_t laps[] = {0, 1, 1, 2};
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_NEAR(held[i].position, positions[i], 1e-9) << i;
        EXPECT_EQ(held[i].lap, laps[i]) << i;
    }
    stateNow = PCaptureBuffer::kStopped;

    ASSERT_TRUE(buffer.createParts(99.0));
    const std::vector<MEvent*> made = parts();
    ASSERT_EQ(made.size(), 2u);
    std::vector<Recorded> notes;
    for (MEvent* part : made) {
        EXPECT_TRUE(part->isSelected());
        const std::vector<Recorded> inPart = recordedIn(part);
        EXPECT_EQ(inPart.size(), 1u);
        notes.insert(notes.end(), inPart.begin(), inPart.end());
    }
    std::sort(notes.begin(), notes.end(), [](const Recorded& a, const Recorded& b) { return a.data1 < b.data1; });
    // The first lap's note, held past the wrap, lasts to the right locator.
    EXPECT_EQ(notes, (std::vector<Recorded>{{0x90, 0, 60, 30, 1.0, 4.0}, {0x90, 0, 62, 20, 1.0, 1.5}}));
}

// A note whose note-off does not come in its own lap lasts to the right locator; one closed in
// its lap ends at its note-off.
TEST_F(CaptureBufferInACycle, ANoteHeldPastItsLapLastsToTheRightLocator)
{
    recordEnable(track);
    const struct
    {
        const char* name;
        double noteOffAt; // input stamp of the note-off, 0 for none
        double end;
    } cases[] = {
        {"held at the stop", 0.0, 4.0},
        {"held across the wrap", 6.5, 4.0},
        {"held across the wrap, closed two laps later", 10.5, 4.0},
        {"closed in its own lap", 3.5, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stateNow = PCaptureBuffer::kRunning;
        buffer.reset();
        play(2.0, 0x90, 60, 100, 2.0);
        if (c.noteOffAt > 0.0)
            play(c.noteOffAt, 0x80, 60, 30, c.noteOffAt);
        stateNow = PCaptureBuffer::kStopped;
        const std::vector<MEvent*> before = parts();
        ASSERT_TRUE(buffer.createParts(99.0));
        std::vector<MEvent*> made = parts();
        std::erase_if(made, [&before](MEvent* part) { return std::find(before.begin(), before.end(), part) != before.end(); });
        ASSERT_EQ(made.size(), 1u);
        const std::vector<Recorded> notes = recordedIn(made[0]);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_DOUBLE_EQ(notes[0].start, 1.0);
        EXPECT_DOUBLE_EQ(notes[0].end, c.end);
        IPtr<MContext> context = IPtr<MContext>::adopt(MContext::createForListNode(track->getListNode()));
        EXPECT_DOUBLE_EQ(context->getAbsoluteEnd(made[0]), c.end) << "the part ends with its note";
    }
}

// The right locator moves while notes are held and again before the command: each note held
// past its lap lasts to the right locator of the time it was played, not to the one the command
// finds.
TEST_F(CaptureBufferInACycle, AHeldNoteLastsToTheRightLocatorOfItsTime)
{
    recordEnable(track);
    play(2.0, 0x90, 60, 100, 2.0);
    tickAt(2.5);
    transport->setLocators(seconds(0.0), seconds(3.0));
    play(3.0, 0x90, 62, 90, 3.0);
    play(5.0, 0x80, 60, 30, 5.0);
    play(5.0, 0x80, 62, 20, 5.0);
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[0].right, 4.0);
    EXPECT_EQ(held[1].right, 3.0);
    stateNow = PCaptureBuffer::kStopped;
    transport->setLocators(seconds(0.0), seconds(8.0));

    ASSERT_TRUE(buffer.createParts(99.0));
    std::vector<Recorded> notes;
    for (MEvent* part : parts()) {
        const std::vector<Recorded> inPart = recordedIn(part);
        notes.insert(notes.end(), inPart.begin(), inPart.end());
    }
    std::sort(notes.begin(), notes.end(), [](const Recorded& a, const Recorded& b) { return a.data1 < b.data1; });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ(notes[0].end, 4.0) << "the right locator when it was played";
    EXPECT_DOUBLE_EQ(notes[1].end, 3.0) << "the right locator after the first move";
}

// The locators move while the transport plays its third lap: the input after it lies where the
// playback goes on, from the project position the change found, and its laps count on.
TEST_F(CaptureBufferInACycle, InputAfterALocatorChangeFoldsAsThePlaybackGoesOn)
{
    tickAt(10.0);
    ASSERT_NEAR(transport->getEnginePosition().getSeconds() - transport->getPosition().getSeconds(), 8.0, 1e-6);
    play(10.0, 0x90, 60, 100, 10.0);
    transport->setLocators(seconds(0.0), seconds(5.0));
    play(13.0, 0x90, 62, 90, 13.0);
    play(14.5, 0x90, 64, 80, 14.5);
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(held.size(), 3u);
    const double positions[] = {1.0, 4.0, 0.5};
    const int32_t laps[] = {2, 2, 3};
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_NEAR(held[i].position, positions[i], 1e-9) << i;
        EXPECT_EQ(held[i].lap, laps[i]) << i;
    }
}

// With the left locator after the right one playback skips once from the right to the left
// locator: input played after the skip lies where it was heard, past the left locator.
TEST_F(CaptureBufferInACycle, InputAfterASkipLiesPastTheLeftLocator)
{
    transport->setLocators(seconds(6.0), seconds(4.0));
    ASSERT_TRUE(transport->isSkipActive());
    // The engine runs a second ahead of the project here.
    play(4.0, 0x90, 60, 100, 4.0);
    play(6.0, 0x90, 62, 90, 6.0);
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_NEAR(held[0].position, 3.0, 1e-9);
    EXPECT_NEAR(held[1].position, 7.0, 1e-9);
    EXPECT_EQ(held[0].lap, 0);
    EXPECT_EQ(held[1].lap, 0);
}

// The second lap's part is refused: the first one's does not stay behind, and the retry makes
// every part once, undone as one.
TEST_F(CaptureBufferInACycle, APartRefusedMidwayLeavesNoPartAndTheRetryMakesThemAll)
{
    recordEnable(track);
    IPtr<RefusingNode> node = IPtr<RefusingNode>::adopt(new RefusingNode);
    node->setDomain(track->getListNode()->getDomain());
    ASSERT_TRUE(track->setListNode(node.get()));
    play(2.0, 0x90, 60, 100, 2.0);
    play(6.0, 0x90, 62, 90, 6.0);
    play(10.0, 0x90, 64, 80, 10.0);
    stateNow = PCaptureBuffer::kStopped;
    node->refusedAdd = node->adds + 2;
    EXPECT_FALSE(buffer.createParts(99.0));
    EXPECT_TRUE(parts().empty());
    EXPECT_TRUE(buffer.isRecordPossible());
    ASSERT_TRUE(buffer.createParts(99.0));
    EXPECT_EQ(parts().size(), 3u);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_TRUE(parts().empty());
}

TEST(PCaptureBuffer, AFullRingOverwritesTheOldestAndSystemMessagesAreNotKept)
{
    PCaptureBuffer buffer(&transportState, &arrivalClock);
    stateNow = PCaptureBuffer::kStopped;
    IPtr<PMidiEvent> clock = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0));
    buffer.receiveEvent(clock.get());
    EXPECT_FALSE(buffer.isRecordPossible());
    IPtr<PMidiEvent> controller = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 1, 2));
    for (int32_t i = 0; i < PCaptureBuffer::kCapacity + 5; ++i) {
        arrivalNow = double(i);
        buffer.receiveEvent(controller.get());
    }
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(int32_t(held.size()), PCaptureBuffer::kCapacity);
    EXPECT_EQ(held.front().arrival, 5.0);
    EXPECT_EQ(held.back().arrival, double(PCaptureBuffer::kCapacity + 4));
}

// The MIDI filter's default keeps "All Notes Off" (controller 123) out of recording, on every
// channel; the controllers around it are kept.
TEST(PCaptureBuffer, AllNotesOffIsNotKept)
{
    PCaptureBuffer buffer(&transportState, &arrivalClock);
    stateNow = PCaptureBuffer::kStopped;
    const struct
    {
        uint8_t status;
        uint8_t controller;
        bool kept;
    } cases[] = {{0xB0, 123, false}, {0xBF, 123, false}, {0xB0, 122, true}, {0xB2, 124, true}};
    std::vector<int32_t> expected;
    for (const auto& c : cases) {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(c.status, c.controller, 0));
        buffer.receiveEvent(event.get());
        if (c.kept)
            expected.push_back(c.controller);
    }
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    std::vector<int32_t> controllers;
    for (const PCaptureBuffer::Captured& captured : held)
        controllers.push_back(captured.data1);
    EXPECT_EQ(controllers, expected);
}

TEST(PCaptureBuffer, PlaybackStartAndTheStartAndEndOfARecordingForgetWhatWasCaptured)
{
    PCaptureBuffer buffer(&transportState, &arrivalClock);
    stateNow = PCaptureBuffer::kStopped;
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100));
    const TTime zero(TTimeDomain::secondsDomain(), 0.0);
    const struct
    {
        const char* name;
        std::function<void()> happen;
        bool forgets;
    } happenings[] = {
        {"stop", [&] { buffer.stop(); }, false},
        {"locate", [&] { buffer.locate(zero); }, false},
        {"playback start", [&] { buffer.start(); }, true},
        {"recording start", [&] { buffer.startRecord(); }, true},
        {"recording end", [&] { buffer.stopRecord(); }, true},
    };
    for (const auto& happening : happenings) {
        SCOPED_TRACE(happening.name);
        buffer.receiveEvent(note.get());
        ASSERT_TRUE(buffer.isRecordPossible());
        happening.happen();
        EXPECT_EQ(buffer.isRecordPossible(), !happening.forgets);
        buffer.reset();
    }
}

struct CaptureBufferFollowing : testing::TransportFixture
{
};

TEST_F(CaptureBufferFollowing, TheGlobalTransportsStartForgetsAndInputWhileRunningIsKeptAsPlayed)
{
    PCaptureBuffer buffer(nullptr, &arrivalClock);
    buffer.follow(transport.get());
    // Stamped on the event time: 3 s of the clock, 2 s after the start from 0 at the clock's 1 s.
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, 3.0));
    buffer.receiveEvent(note.get());
    ASSERT_TRUE(buffer.isRecordPossible());
    runFrom(0.0, 1.0);
    EXPECT_FALSE(buffer.isRecordPossible()) << "the start forgot the input played before";
    buffer.receiveEvent(note.get());
    std::vector<PCaptureBuffer::Captured> held;
    buffer.collect(held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].running);
    EXPECT_EQ(held[0].position, 2.0);
    buffer.follow(nullptr);
}

TEST(PCaptureBuffer, TheCommandIsPossibleOnlyWithABufferHoldingInput)
{
    EXPECT_FALSE(retrospectiveRecordCommand(true));
    EXPECT_FALSE(retrospectiveRecordCommand(false));
    PCaptureBuffer buffer(&transportState, &arrivalClock);
    PCaptureBuffer::setInstance(&buffer);
    EXPECT_FALSE(retrospectiveRecordCommand(true));
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100));
    buffer.getInput()->receive(note.get());
    EXPECT_TRUE(retrospectiveRecordCommand(true));
    // Without a project the command refuses silently.
    EXPECT_FALSE(retrospectiveRecordCommand(false));
    EXPECT_TRUE(retrospectiveRecordCommand(true));
    PCaptureBuffer::setInstance(nullptr);
}

} // namespace
} // namespace vorn
