// Tests of the transpose track and the transposition service: octave folding, root keys, the
// transposition curve of a stretch of time, the undoable transpose edit, the stored forms and
// the tracks that rebuild their playback when the transposition changes.
#include "tempobeat/mtransposetrack.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmemorystream.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testroots.h"
#include "engine/mproject.h"
#include "graphed/gactionprocessor.h"
#include "storage/fcomponentregistry.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/mtransposeplayer.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks the transposition service from octave folding up to stored projects. TransposeProject
// installs its own player, builds a project with a transpose track and a counting MIDI track, and
// puts the earlier player back at its end. The tests change the track, the root key or an event,
// then look at collected points, rebuild counts or the stored project. Folding steps by 12 until
// the value lies within -6 to 7; as that window is wider than an octave, the first value reached
// counts: 19 gives 7, not -5, and 20 passes 8 to reach -4.
TEST(MTransposePlayer, FoldsIntoTheWindowByWholeOctaves)
{
    const struct
    {
        int32_t semitones;
        int16_t folded;
    } cases[] = {{0, 0}, {7, 7}, {-6, -6}, {8, -4}, {19, 7}, {20, -4}, {-7, 5}, {-18, -6}, {-19, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(foldTranspose(c.semitones), c.folded) << c.semitones;
}

// A MIDI track that counts the rebuilds of its playback.
class CountingMidiTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // Adds "midi" to the kinds the base answers to; going through std::string compares the text,
    // not the pointers.
    bool isKind(const char* kind) const override { return std::string(kind) == "midi" || MTrackEvent::isKind(kind); }
    // Does not call the base, so a call here does nothing but add one to the count.
    void invalidatePlayback() override { ++rebuilds; }
    int32_t rebuilds = 0;

protected:
    // Protected, so a track can be neither a local variable nor deleted directly; it goes when its
    // last reference is released.
    ~CountingMidiTrack() override = default;
};

// A project with a transpose track (events at the given ticks) that is the current track of a
// service installed as the process-wide one, and a MIDI track.
struct TransposeProject
{
    // Takes pairs of tick and transpose, position first. The earlier player is saved in the
    // initializer list, before the body replaces it.
    explicit TransposeProject(const std::vector<std::pair<double, int16_t>>& events = {})
        : previous(MTransposePlayer::instance())
    {
        MTransposePlayer::setInstance(player.get());
        track = MTransposeTrackEvent::createFor(root());
        root()->getListNode()->addEvent(track);
        for (const auto& [position, transpose] : events) {
            auto* event = new MTransposeEvent(transpose);
            event->setStart(position);
            // EXPECT and not ASSERT, because a fatal assertion returns from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(track->getListNode()->addEvent(event));
        }
        // These two pointers give up their references when the constructor ends, so the MIDI track
        // has to hold its own to both.
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        midi = new CountingMidiTrack(node.get(), implementation.get());
        root()->getListNode()->addEvent(midi);
        root()->setRoot(root());
        player->setTransposeTrack(track);
        // Cleared last, so that a test counts only the rebuilds it causes itself and not those of
        // the setup.
        midi->rebuilds = 0;
    }
    ~TransposeProject()
    {
        // Runs while the project still exists, so the player lets go of the track before the track
        // can be destroyed. The earlier player is installed again before the members, this player
        // among them, are released.
        player->setTransposeTrack(nullptr);
        MTransposePlayer::setInstance(previous.get());
    }

    MRoot* root() const { return project.root.get(); }
    // Start and end are in seconds, as the domain is one of seconds. The defaults stand for no
    // transposition of the material's own and no root key. The return value of the player is kept
    // in last, since the points are what is returned.
    std::vector<TransposePoint> collect(double start, double end, int16_t extra = 0, int16_t rootKey = -1)
    {
        std::vector<TransposePoint> points;
        last = player->collectTransposePoints(TTimeDomain(kTimeSeconds, 1.0), start, end, extra, rootKey, points);
        return points;
    }

    // Declared first and so destroyed last; the player below goes before the project, as members
    // are destroyed in reverse order.
    IPtr<MTransposePlayer> previous;
    test::SmallProject project;
    IPtr<MTransposePlayer> player = IPtr<MTransposePlayer>::adopt(new MTransposePlayer);
    // Borrowed, as is midi: the project's event list owns both, so neither pointer may be used
    // once the project is gone.
    MTransposeTrackEvent* track = nullptr;
    CountingMidiTrack* midi = nullptr;
    bool last = false;
};

// A point is written as transpose, then position, the reverse of the pairs the fixture takes. The
// fatal size check keeps the loop from reading past the end of actual, but it leaves only this
// helper: the calling test goes on.
void expectPoints(const std::vector<TransposePoint>& actual, const std::vector<TransposePoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].transpose, expected[i].transpose) << i;
        EXPECT_NEAR(actual[i].position, expected[i].position, 1e-9) << i;
    }
}

// The shift is the project's key minus the material's, folded. Project key 7 with material in 0
// gives 7; project key 0 with material in 7 gives -7, which folds to 5. A material key of -1 means
// none and gives no shift.
TEST(MTransposePlayer, RootKeysShiftMaterialToTheProjectKey)
{
    TransposeProject p;
    EXPECT_EQ(p.player->getRootKey(), -1);
    ASSERT_TRUE(p.player->setRootKey(7));
    EXPECT_EQ(p.player->getRootKey(), 7);
    EXPECT_EQ(p.player->getKeyTranspose(0), 7);
    EXPECT_EQ(p.player->getTransposition(0), 7);
    EXPECT_EQ(p.player->getKeyTranspose(-1), 0);
    ASSERT_TRUE(p.player->setRootKey(0));
    EXPECT_EQ(p.player->getKeyTranspose(7), 5);
    // The track has no events here, so the root key alone is enough for this answer.
    EXPECT_TRUE(p.player->hasTransposition(true));
    // A lower bound: the two root key changes so far must each have reached the MIDI track, and
    // further rebuilds are allowed.
    EXPECT_GE(p.midi->rebuilds, 2);
    // Setting -1 takes the stored attribute off the project root instead of storing -1 in it.
    ASSERT_TRUE(p.player->setRootKey(-1));
    EXPECT_EQ(p.player->getRootKey(), -1);
    EXPECT_FALSE(p.root()->hasAttribute(MTransposePlayer::kIdRootKey));
    // Without a track and without an active project there is no project.
    IPtr<MTransposePlayer> alone = IPtr<MTransposePlayer>::adopt(new MTransposePlayer);
    EXPECT_FALSE(alone->setRootKey(3));
    EXPECT_EQ(alone->getRootKey(), -1);
    std::vector<TransposePoint> none;
    EXPECT_FALSE(alone->collectTransposePoints(TTimeDomain(kTimeSeconds, 1.0), 0.0, 1.0, 0, -1, none));
    EXPECT_TRUE(none.empty());
}

// The value already in force at the start becomes a point at the start itself, so collecting from
// 1 s begins with 2 at 1.0, not at tick 0. An event exactly on the start gives one point, not two.
TEST(MTransposePlayer, CollectsTheCurveOfTheTrack)
{
    // At 120 BPM tick 1920 is 2 s.
    TransposeProject p({{0.0, 2}, {1920.0, 14}});
    expectPoints(p.collect(1.0, 4.0), {{2, 1.0}, {14, 2.0}});
    EXPECT_TRUE(p.last);
    expectPoints(p.collect(2.0, 4.0), {{14, 2.0}});
    p.track->setUseBounding(true, false);
    // With bounding on, 14 folds to 2. The point at 2 s stays although its value now equals the
    // one before: equal neighbours are not merged.
    expectPoints(p.collect(1.0, 4.0), {{2, 1.0}, {2, 2.0}});
    EXPECT_EQ(p.midi->rebuilds, 1);
    p.track->setMuted(true);
    // A muted track gives a single point of 0 at the start of the range, not an empty list.
    expectPoints(p.collect(1.0, 4.0), {{0, 1.0}});
}

// The event's 10 folds to -2 and the extra 30 is added afterwards, giving 28. Folding the sum of
// 40 would have given 4 instead.
TEST(MTransposePlayer, TheOwnTranspositionIsAddedAfterFolding)
{
    TransposeProject p({{480.0, 10}});
    p.track->setUseBounding(true, true);
    expectPoints(p.collect(1.0, 2.0, 30), {{28, 1.0}});
    // The event at tick 480 starts at 0.5 s, so this range ends before it and gets 0 from its
    // start.
    expectPoints(p.collect(0.0, 0.2), {{0, 0.0}});
    EXPECT_TRUE(p.player->hasTransposition(false));
}

TEST(MTransposeTrackEvent, ActivationMakesTheTrackCurrent)
{
    TransposeProject p;
    // The fixture has already made the track current, so it is taken away first; otherwise the
    // activation would have nothing to show.
    p.player->setTransposeTrack(nullptr);
    EXPECT_TRUE(p.track->activate());
    EXPECT_EQ(p.player->getTransposeTrack(), p.track);
    // The counter was last cleared by the fixture, so this one rebuild covers both the removal
    // above and the activation.
    EXPECT_EQ(p.midi->rebuilds, 1);
    EXPECT_TRUE(p.track->deactivate());
    EXPECT_EQ(p.player->getTransposeTrack(), nullptr);
}

// Notes which transpose track is current when it is activated.
class ActivationProbe : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // Reads the current track before the base activates, so it records what a track finds at the
    // very start of its own activation. A player must be installed by then.
    bool activate() override
    {
        currentAtActivation = MTransposePlayer::instance()->getTransposeTrack();
        return MTrackEvent::activate();
    }
    MTransposeTrackEvent* currentAtActivation = nullptr;

protected:
    ~ActivationProbe() override = default;
};

// The probe is added ahead of the transpose track, and it must still find that track current. So
// it is not enough for the track to register in its own activation; that has to happen in the
// preparation.
TEST(MTransposeTrackEvent, ThePreparationOfTheActivationMakesTheTrackCurrentBeforeAnyTrackActivates)
{
    IPtr<MTransposePlayer> previous(MTransposePlayer::instance());
    IPtr<MTransposePlayer> player = IPtr<MTransposePlayer>::adopt(new MTransposePlayer);
    MTransposePlayer::setInstance(player.get());
    {
        // The inner scope releases the project while the test's player is still the installed one.
        IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* probe = new ActivationProbe(node.get(), implementation.get());
        ASSERT_TRUE(root->getListNode()->addEvent(probe));
        MTransposeTrackEvent* track = MTransposeTrackEvent::createFor(root.get());
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        root->setRoot(root.get());

        IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("Idle"));
        // A message that has nothing to do with activation must leave the player without a track.
        track->notify(other.get());
        EXPECT_EQ(player->getTransposeTrack(), nullptr);
        ASSERT_TRUE(root->activate());
        EXPECT_EQ(probe->currentAtActivation, track);
        root->deactivate();
        EXPECT_EQ(player->getTransposeTrack(), nullptr);
    }
    MTransposePlayer::setInstance(previous.get());
}

// Counts the changes the player announces.
class ChangeCounter : public CmObject
{
public:
    // Registers for the watched object's messages and unregisters in the destructor. The object is
    // not owned and must outlive the counter; the test therefore creates the counter after the
    // player.
    explicit ChangeCounter(FObject* watched) : watched_(watched) { FObject::addDependent(watched_, this); }
    ~ChangeCounter() override { FObject::removeDependent(watched_, this); }
    void onChanged(CmObject*, int32_t message) override { changes += message == kMsgChanged ? 1 : 0; }
    int32_t changes = 0;

private:
    FObject* watched_;
};

// The first activation counts 1. Moving from a to b counts two more, one for leaving a and one for
// entering b, so the total is 3.
TEST(MTransposePlayer, TheProcessWidePlayerAnnouncesEverySwitchOfTheActiveProject)
{
    UpdateHandler::instance(true);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    IPtr<MTransposePlayer> previous(MTransposePlayer::instance());
    IPtr<MTransposePlayer> player = IPtr<MTransposePlayer>::adopt(new MTransposePlayer);
    MTransposePlayer::setInstance(player.get());
    IPtr<MRoot> a = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<MRoot> b = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter(player.get()));
    list->addRoot(a.get());
    list->addRoot(b.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(counter->changes, 1) << "activated";
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(counter->changes, 3) << "deactivated, then activated";
    EXPECT_TRUE(list->canCloseRoot(b.get()));
    // A player no longer process-wide hears nothing more.
    MTransposePlayer::setInstance(previous.get());
    // The count must still be 3 afterwards, which also shows that asking whether b can close
    // announced nothing.
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(counter->changes, 3);
    list->removeRoot(a.get());
    list->removeRoot(b.get());
    MProject::setInstance(nullptr);
}

TEST(MSetTransposeCommand, SetsTransposeAsOneUndoableStep)
{
    TransposeProject p({{0.0, 2}, {960.0, 5}});
    auto* event = static_cast<MTransposeEvent*>(p.track->getListNode()->eventAt(1));
    // An event lasts until the next one starts, so the first is 960 ticks long; the last has no
    // follower and gets a fixed, very large length.
    EXPECT_DOUBLE_EQ(event->getLength(), 16777215.0);
    EXPECT_DOUBLE_EQ(static_cast<MTransposeEvent*>(p.track->getListNode()->eventAt(0))->getLength(), 960.0);
    bool refused = false;
    // A value out of range gives no command and raises refused, so a caller can tell a refusal
    // from other outcomes; 25 is out of range, -24 below is within it.
    EXPECT_EQ(MTransposeTrackEditMethods::instance().createTransposeCommand(event, p.track->getListNode(), 25, refused),
              nullptr);
    EXPECT_TRUE(refused);
    // Cleared by hand, so that the flag left by the refused call cannot be taken for the answer of
    // the next one.
    refused = false;
    MCommand* command = MTransposeTrackEditMethods::instance().createTransposeCommand(event, p.track->getListNode(), -24, refused);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(refused);
    // Whole stored projects are compared, so undo and redo must restore everything that is stored
    // and not just the event's value.
    const std::string before = test::storedProject(p.root());
    ASSERT_TRUE(command->executeAsAction(u"Set Transpose", p.root()));
    // Gives up the test's own reference; the undo and redo below work on what the history holds.
    command->release();
    EXPECT_EQ(event->getTranspose(), -24);
    // The last event reaches far beyond the content, yet the project keeps its length.
    EXPECT_DOUBLE_EQ(p.root()->getLength(), 3600.0);
    const std::string after = test::storedProject(p.root());
    EXPECT_NE(after, before);
    ASSERT_TRUE(p.root()->getActionProcessor()->undo());
    EXPECT_EQ(test::storedProject(p.root()), before);
    EXPECT_EQ(event->getTranspose(), 5);
    ASSERT_TRUE(p.root()->getActionProcessor()->redo());
    EXPECT_EQ(test::storedProject(p.root()), after);
    // The info line shows a transpose event's own value, never a global shift.
    EXPECT_TRUE(event->ignoresGlobalTranspose());
}

TEST(MSetTransposeCommand, QuickChangesOfOneEventFoldIntoOneStep)
{
    const test::KeptUndoSettings kept;
    // Long enough that no pause of a busy machine ends the window.
    setUndoMergeWindow(600000);
    TransposeProject p({{0.0, 2}, {960.0, 5}});
    MListNode* node = p.track->getListNode();
    auto* first = static_cast<MTransposeEvent*>(node->eventAt(0));
    auto* second = static_cast<MTransposeEvent*>(node->eventAt(1));
    GActionProcessor* history = p.root()->getActionProcessor();
    // Each call makes a new command, as the field would; the folding must therefore happen between
    // separate commands in the history.
    auto set = [&](MTransposeEvent* event, int16_t value) {
        IPtr<MSetTransposeCommand> command =
            IPtr<MSetTransposeCommand>::adopt(new MSetTransposeCommand(event, node, value));
        return command->executeAsAction(u"Set Transpose", p.root());
    };
    // The field stepped three times, as a turned wheel does.
    for (int16_t value : {6, 7, 8})
        ASSERT_TRUE(set(second, value));
    EXPECT_EQ(second->getTranspose(), 8);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(second->getTranspose(), 5) << "one undo takes back every step";
    // The three changes left one step, so after a single undo nothing remains to undo.
    EXPECT_EQ(history->getUndoAction(), nullptr);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(second->getTranspose(), 8);

    // Still within the merge window, so only the different event keeps this change from joining
    // the step before it.
    ASSERT_TRUE(set(first, -3));
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(first->getTranspose(), 2);
    EXPECT_EQ(second->getTranspose(), 8) << "another event's change is a step of its own";
}

TEST(MTransposeTrackEvent, StoredFormsKeepEventsAndBounding)
{
    TransposeProject p({{480.0, -3}});
    p.track->setUseBounding(true, true);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(p.root()->writeDocument(*stream));
    // Writing leaves the stream at its end; reading has to begin at the start.
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    IPtr<MRoot> back = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    ASSERT_TRUE(back);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(p.root())));
    MTransposeTrackEvent* read = nullptr;
    for (int32_t i = 0; i < back->getListNode()->countEvents(); ++i)
        if (back->getListNode()->eventAt(i)->isA("MTransposeTrackEvent"))
            read = static_cast<MTransposeTrackEvent*>(back->getListNode()->eventAt(i));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isUseBounding());
    ASSERT_EQ(read->getListNode()->countEvents(), 1);
    EXPECT_EQ(read->getListNode()->eventAt(0)->getTranspose(), -3);
    EXPECT_DOUBLE_EQ(read->getListNode()->eventAt(0)->getStart(), 480.0);

    // Written through the base class pointer and read back as the same base, with the class name
    // telling which track to expect.
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(p.track));
    IPtr<MTransposeTrackEvent> binary = readBack<MTransposeTrackEvent, MTrackEvent>(bytes, "MTransposeTrackEvent");
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->isUseBounding());
    // The bounding comes back as state of the track; neither the read track nor the written one is
    // left with the attribute.
    EXPECT_FALSE(binary->hasAttribute(MTransposeTrackEvent::kIdBounding));
    EXPECT_FALSE(p.track->hasAttribute(MTransposeTrackEvent::kIdBounding));
    ASSERT_EQ(binary->getListNode()->countEvents(), 1);
    EXPECT_EQ(binary->getListNode()->eventAt(0)->getTranspose(), -3);
}

TEST(MTransposeTrackEvent, TheTrackClassMakesATrackOnlyForAProjectRoot)
{
    ASSERT_TRUE(MTransposeTrackEvent::registerTrackClass());
    FComponentDescription* description = FComponentRegistry::instance().findClass("Track Class", "TransposeTrack");
    ASSERT_NE(description, nullptr);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<CmObject> made = IPtr<CmObject>::adopt(description->createComponent(root.get()));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->isA("MTransposeTrackEvent"));
    auto* track = static_cast<MTransposeTrackEvent*>(made.get());
    EXPECT_EQ(track->getName().compare(ConstString("Transpose Track")), 0);
    EXPECT_TRUE(track->getListNode()->getDomain().isMusical());
    // A transpose track refuses to be copied: even a deep copy gives null.
    EXPECT_EQ(track->copy(MEvent::kCopyDeep), nullptr);
    // Any CmObject can be passed as the context, so the factory has to check it; an event instead
    // of a root gives no track.
    IPtr<MTransposeEvent> notARoot = IPtr<MTransposeEvent>::adopt(new MTransposeEvent);
    EXPECT_FALSE(IPtr<CmObject>::adopt(description->createComponent(notARoot.get())));
}

} // namespace
} // namespace vorn
