// Tests of the folder data track: blocks built from the folder's tracks, the data modes, mute
// balance, kept selections, recording, and the events a block stands for.
#include "engine/mfolderdatatrack.h"

#include "audio/curves/mrange.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/tests/testevents.h"
#include "engine/tests/testfolders.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

using Span = std::pair<double, double>;

class PointLeaf : public test::LeafEvent
{
public:
    explicit PointLeaf(double start) : LeafEvent(start, 0.0) {}
    bool isPointEvent() const override { return true; }

protected:
    ~PointLeaf() override = default;
};

// A root holding folder "F" with two tracks; the data track is made on demand.
class FolderDataTest : public ::testing::Test, public test::FolderProject
{
protected:
    MEvent* addPart(int32_t track, double start, double end)
    {
        auto* part = new MMidiPartEvent(start, end - start);
        tracks[size_t(track)]->getListNode()->addEvent(part);
        return part;
    }

    MFolderDataTrack* makeDataTrack()
    {
        MContext rootContext(root.get());
        MContext folderContext(rootContext, folder);
        data = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
        return data.get();
    }

    std::vector<Span> blocks() const
    {
        std::vector<Span> out;
        MListNode* node = data->getListNode();
        for (int32_t i = 0; i < node->countEvents(); ++i) {
            MEvent* e = node->eventAt(i);
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        }
        return out;
    }

    MFolderDataEvent* block(int32_t index) const
    {
        return static_cast<MFolderDataEvent*>(data->getListNode()->eventAt(index));
    }

    IPtr<MFolderDataTrack> data;
};

TEST_F(FolderDataTest, OverlappingPartsOnTwoTracksGiveOneBlockAndDistantPartsTwo)
{
    MEvent* first = addPart(0, 0.0, 4.0);
    MEvent* second = addPart(1, 2.0, 6.0);
    addPart(1, 20.0, 22.0);
    makeDataTrack();
    EXPECT_EQ(folder->getDataTrack(), data.get());
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 6.0}, {20.0, 22.0}}));
    MFolderRange* covered = block(0)->getCandidates();
    ASSERT_TRUE(covered);
    ASSERT_EQ(covered->getCandidates().size(), 2u);
    EXPECT_EQ(covered->getCandidates()[0].event.get(), first);
    EXPECT_EQ(covered->getCandidates()[1].event.get(), second);
    EXPECT_EQ(block(0)->getDataTrack(), data.get());
    EXPECT_EQ(block(0)->getName().compare(ConstString("F")), 0);
    EXPECT_EQ(data->getName().compare(ConstString("F")), 0);
    EXPECT_TRUE(block(0)->vetoesExternalEdit());
    EXPECT_NE(block(0)->getKey(), block(1)->getKey());
}

TEST_F(FolderDataTest, DataModesDecideWhetherBlocksAreShown)
{
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(projects.get());
    projects->addRoot(root.get());
    addPart(0, 0.0, 4.0);
    makeDataTrack();
    MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kNeverShowData);
    EXPECT_TRUE(blocks().empty());
    MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kAlwaysShowData);
    EXPECT_EQ(blocks().size(), 1u);

    MFolderDataTrack::setFolderDataMode(MFolderDataTrack::kHideDataWhenExpanded);
    EXPECT_TRUE(blocks().empty());
    // With an updater the folder's change flags wait for delivery, as the data track hears them.
    root->setUpdater(true);
    folder->setExpanded(false, false);
    data->onChanged(folder->getListNode(), kMsgChanged);
    EXPECT_EQ(blocks().size(), 1u);
    root->deliverChanges();
    folder->setExpanded(true, false);
    data->onChanged(folder->getListNode(), kMsgChanged);
    EXPECT_TRUE(blocks().empty());
    MProject::setInstance(nullptr);
    projects->removeRoot(root.get());
}

TEST_F(FolderDataTest, ABlockIsMutedWhenMoreOfItsEventsAreMutedThanNot)
{
    struct Case
    {
        std::vector<bool> muted;
        bool expected;
    };
    const Case cases[] = {{{true, true, false}, true}, {{true, false}, false}, {{false}, false}, {{true}, true}};
    for (const Case& c : cases) {
        for (MTrackEvent* track : tracks)
            track->getListNode()->clearEvents();
        for (bool muted : c.muted)
            addPart(0, 0.0, 4.0)->setMuted(muted);
        makeDataTrack();
        ASSERT_EQ(blocks().size(), 1u);
        EXPECT_EQ(block(0)->isMuted(), c.expected) << c.muted.size();
    }
}

TEST_F(FolderDataTest, AMuteRefreshKeepsTheBlocksAndAFullRebuildKeepsTheirSelection)
{
    MEvent* part = addPart(0, 0.0, 4.0);
    addPart(1, 10.0, 12.0);
    makeDataTrack();
    // Held, so that a rebuilt block cannot be given the address of the one it replaces.
    IPtr<MFolderDataEvent> kept(block(0));
    kept->setSelected(true);
    part->setMuted(true);
    data->rebuild(false);
    EXPECT_EQ(block(0), kept.get());
    EXPECT_TRUE(kept->isMuted());

    data->rebuild(true);
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_NE(block(0), kept.get());
    EXPECT_TRUE(block(0)->isSelected());
    EXPECT_FALSE(block(1)->isSelected());
}

TEST_F(FolderDataTest, ARememberedRangeSelectsTheBlockOverItOnce)
{
    addPart(0, 0.0, 4.0);
    addPart(1, 10.0, 12.0);
    makeDataTrack();
    data->setObjectAttribute(MFolderDataTrack::kIdSelection, new MRange(10.0, 12.00005), FAttributeList::kTakeOver,
                             MEvent::kAttrNotSaved);
    data->rebuild(true);
    EXPECT_FALSE(block(0)->isSelected());
    EXPECT_TRUE(block(1)->isSelected());
    EXPECT_FALSE(data->hasAttribute(MFolderDataTrack::kIdSelection));
}

TEST_F(FolderDataTest, RecordingKeepsTheBlocksUntilItStops)
{
    addPart(0, 0.0, 4.0);
    makeDataTrack();
    ASSERT_EQ(blocks().size(), 1u);
    MFolderDataEvent* before = block(0);
    // A take is being recorded when it enters its track.
    auto* take = new MMidiPartEvent(10.0, 2.0);
    take->setRecording(true);
    tracks[1]->getListNode()->addEvent(take);
    data->rebuild(true);
    EXPECT_TRUE(data->isRecording());
    EXPECT_FALSE(before->isEditable());
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(block(0), before);

    take->setRecording(false);
    data->stopRecord();
    // Nothing changes on the transport's side; the GUI thread ends the recording.
    EXPECT_TRUE(data->isRecording());
    EXPECT_EQ(blocks().size(), 1u);
    ASSERT_TRUE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(data.get()), "Rebuild"));
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(data->isRecording());
    EXPECT_EQ(blocks().size(), 2u);
}

TEST_F(FolderDataTest, ABlockStandsOnlyForEventsEntirelyInsideIt)
{
    addPart(0, 0.0, 4.0);
    addPart(1, 2.0, 6.0);
    makeDataTrack();
    // Events that came after the block was made (their changes not delivered).
    root->suspendUpdates(true);
    tracks[0]->getListNode()->addEvent(new PointLeaf(1.0));
    MEvent* inside = addPart(0, 3.0, 5.99995);
    addPart(1, 5.0, 7.0);
    root->suspendUpdates(false);
    std::vector<MFolderRange::Candidate> list;
    ASSERT_TRUE(block(0)->collectEvents(list));
    std::vector<MEvent*> found;
    for (const auto& candidate : list)
        found.push_back(candidate.event.get());
    EXPECT_EQ(found.size(), 3u);
    EXPECT_NE(std::find(found.begin(), found.end(), inside), found.end());
    for (MEvent* e : found)
        EXPECT_FALSE(e->isPointEvent());

    IPtr<MFolderDataEvent> loose = IPtr<MFolderDataEvent>::adopt(new MFolderDataEvent);
    EXPECT_FALSE(loose->collectEvents(list));
}

TEST_F(FolderDataTest, FolderCandidatesAreCollectedOnceAndKeptWithTheBlock)
{
    addPart(0, 0.0, 4.0);
    makeDataTrack();
    MFolderDataEvent* stored = block(0);
    EXPECT_EQ(getFolderCandidates(data.get(), stored), stored->getCandidates());
    EXPECT_EQ(getFolderCandidates(folder, stored), nullptr);

    IPtr<MFolderDataEvent> bare = IPtr<MFolderDataEvent>::adopt(new MFolderDataEvent);
    bare->setDataTrack(data.get());
    bare->setStart(0.0);
    bare->setLength(4.0);
    MFolderRange* collected = getFolderCandidates(data.get(), bare.get());
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->getCandidates().size(), 1u);
    EXPECT_EQ(getFolderCandidates(data.get(), bare.get()), collected);
}

TEST_F(FolderDataTest, DataTracksAreNeverCopiedAndLeaveTheirFolderWhenDestroyed)
{
    makeDataTrack();
    for (int32_t mode = 0; mode < 3; ++mode)
        EXPECT_EQ(data->copy(mode), nullptr);
    IPtr<MEvent> copy = IPtr<MEvent>::adopt(folder->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<MFolderTrack*>(copy.get())->getDataTrack(), nullptr);
    data = nullptr;
    EXPECT_EQ(folder->getDataTrack(), nullptr);
}

TEST_F(FolderDataTest, MessagesAndTrackCollection)
{
    auto* inner = new MFolderTrack(root.get(), ConstString("Inner"));
    tracks[0]->getListNode()->addEvent(inner);
    makeDataTrack();
    addPart(0, 0.0, 1.0);
    FMessage rebuild("Rebuild");
    EXPECT_EQ(data->notify(&rebuild), 1);
    EXPECT_EQ(blocks().size(), 1u);
    FMessage other("Other");
    EXPECT_EQ(data->notify(&other), 0);
    FMessage selectNone("Select None");
    EXPECT_EQ(data->notify(&selectNone), folder->notify(&selectNone));

    std::vector<MEvent*> found;
    collectFolderTracks(*data, found);
    EXPECT_EQ(found, (std::vector<MEvent*>{tracks[0], inner, tracks[1]}));
}

TEST_F(FolderDataTest, ThePreferenceShowsAndSetsTheDataMode)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(MFolderDataTrack::addDataModePreference(*manager));
    const char16_t* path[] = {u"Editing", u"Show Data on Folder Tracks", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    UValue* value = preference->getValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->getTag(), MFolderDataTrack::kDataModeTag);
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_EQ(value->getInt(), MFolderDataTrack::kAlwaysShowData);
    value->setInt(MFolderDataTrack::kNeverShowData);
    MFolderDataTrack::dataModePreferenceChanged(value, GPreferenceValue::kApplySetting);
    EXPECT_EQ(MFolderDataTrack::getFolderDataMode(), MFolderDataTrack::kNeverShowData);
    value->setInt(0);
    MFolderDataTrack::dataModePreferenceChanged(value, GPreferenceValue::kShowSetting);
    EXPECT_EQ(value->getInt(), MFolderDataTrack::kNeverShowData);
}

using FolderDataTransportTest = testing::TransportFixture;

TEST_F(FolderDataTransportTest, TheTransportsStopOfRecordingEndsItOnTheGuiThread)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* folder = new MFolderTrack(root.get(), ConstString("F"));
    root->getListNode()->addEvent(folder);
    auto* track = new MMidiTrackEvent(ConstString("A"));
    folder->getListNode()->addEvent(track);
    auto* take = new MMidiPartEvent(0.0, 2.0);
    take->setRecording(true);
    track->getListNode()->addEvent(take);
    MContext rootContext(root.get());
    MContext folderContext(rootContext, folder);
    IPtr<MFolderDataTrack> data = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
    ASSERT_TRUE(data->isRecording());

    runFrom(0.0, 1.0);
    ASSERT_TRUE(transport->startRecording());
    take->setRecording(false);
    // The transport tells its recorders while it walks them; the data track only posts.
    ASSERT_TRUE(transport->stopRecording());
    EXPECT_TRUE(data->isRecording());
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(data->isRecording());
    EXPECT_EQ(data->getListNode()->countEvents(), 1);
}

TEST_F(FolderDataTest, ChangesOfTheTracksInsideReachTheDataTrackWhenTheyAreDelivered)
{
    addPart(0, 0.0, 4.0);
    makeDataTrack();
    ASSERT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}}));
    // Without an updater each change is delivered at once.
    MEvent* later = addPart(1, 10.0, 12.0);
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}, {10.0, 12.0}}));

    // With an updater the changes wait for the root's delivery; the track's node is delivered
    // first and carries the change to the folder's node, delivered in the next round.
    root->setUpdater(true);
    ASSERT_TRUE(tracks[1]->getListNode()->removeEvent(later));
    IPtr<MEvent> removed = IPtr<MEvent>::adopt(later);
    EXPECT_EQ(blocks().size(), 2u);
    root->deliverChanges();
    root->deliverChanges();
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}}));

    // A track inside a nested folder reaches the outer folder's data track too.
    auto* inner = new MFolderTrack(root.get(), ConstString("Inner"));
    folder->getListNode()->addEvent(inner);
    auto* deep = new MMidiTrackEvent(ConstString("Deep"));
    inner->getListNode()->addEvent(deep);
    for (int32_t round = 0; round < 3; ++round)
        root->deliverChanges();
    deep->getListNode()->addEvent(new MMidiPartEvent(20.0, 1.0));
    // Each round carries the change one level up; the chain ends at the data track's own node.
    int32_t rounds = 0;
    while (root->countChangedNodes() > 0 && rounds < 10) {
        root->deliverChanges();
        ++rounds;
    }
    EXPECT_EQ(root->countChangedNodes(), 0);
    EXPECT_EQ(rounds, 4);
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}, {20.0, 21.0}}));
    root->setUpdater(false);
}

TEST_F(FolderDataTest, BlocksStayWhileADragIsUnderWayAndFollowTheNextChangeAfterIt)
{
    addPart(0, 0.0, 4.0);
    makeDataTrack();
    root->setDragUnderWay(true);
    addPart(1, 10.0, 12.0);
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}}));
    root->setDragUnderWay(false);
    addPart(1, 20.0, 21.0);
    EXPECT_EQ(blocks(), (std::vector<Span>{{0.0, 4.0}, {10.0, 12.0}, {20.0, 21.0}}));
}

// A new tempo moves what counts ticks or bars, a new signature what counts bars: the blocks over
// musical content are made again, the others stay.
TEST_F(FolderDataTest, ATempoOrSignatureChangeRebuildsOnlyTheBlocksOfMusicalContent)
{
    enum class Change
    {
        tempo,     // 60 beats per minute from the start
        signature, // 3/4 from the start
    };
    struct Case
    {
        const char* name;
        Change change;
        TimeKind kind;
        double start, end;              // the part, in its track's unit
        Span before, after;             // its block before and after the change
        bool remade;                    // whether the block was made again
    };
    // At 120 beats per minute in 4/4 bar 2 begins at 1,920 ticks, 2 s, and the bar of index 2
    // at 4 s; at 60 beats per minute at 4 s and 8 s; a bar of 3/4 at 120 lasts 1.5 s.
    const Case cases[] = {
        {"ticks, tempo", Change::tempo, kTimeTicks, 1920.0, 3840.0, {2.0, 4.0}, {4.0, 8.0}, true},
        {"bars, tempo", Change::tempo, kTimeBars, 2.0, 3.0, {4.0, 6.0}, {8.0, 12.0}, true},
        {"seconds, tempo", Change::tempo, kTimeSeconds, 2.0, 4.0, {2.0, 4.0}, {2.0, 4.0}, false},
        {"ticks, signature", Change::signature, kTimeTicks, 1920.0, 3840.0, {2.0, 4.0}, {2.0, 4.0}, false},
        {"bars, signature", Change::signature, kTimeBars, 2.0, 3.0, {4.0, 6.0}, {3.0, 4.5}, true},
        {"seconds, signature", Change::signature, kTimeSeconds, 2.0, 4.0, {2.0, 4.0}, {2.0, 4.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FolderProject project;
        auto* part = new MMidiPartEvent(c.start, c.end - c.start);
        if (c.kind != kTimeSeconds) {
            // The track places the part in musical units, the part counts its length in them.
            const TTimeDomain musical(project.root->getTempoTrack(), project.root->getSignatureTrack(), c.kind);
            project.tracks[0]->setDomain(musical);
            part->getListNode()->setDomain(musical);
        }
        project.tracks[0]->getListNode()->addEvent(part);
        MContext rootContext(project.root.get());
        MContext folderContext(rootContext, project.folder);
        IPtr<MFolderDataTrack> dataTrack = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
        MListNode* node = dataTrack->getListNode();
        ASSERT_EQ(node->countEvents(), 1);
        // Held, so that a block made again cannot take the first one's place in memory.
        const IPtr<MEvent> first(node->eventAt(0));
        EXPECT_EQ(Span(first->getStart(), first->getStart() + first->getLength()), c.before);

        project.root->setUpdater(true);
        if (c.change == Change::tempo) {
            ASSERT_TRUE(project.root->getTempoTrackEvent()->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
        } else {
            project.root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
        }
        for (int32_t round = 0; round < 3; ++round)
            project.root->deliverChanges();
        project.root->setUpdater(false);
        ASSERT_EQ(node->countEvents(), 1);
        const MEvent* now = node->eventAt(0);
        EXPECT_EQ(Span(now->getStart(), now->getStart() + now->getLength()), c.after);
        EXPECT_EQ(now != first.get(), c.remade);
    }
}

// A data track that counts the times a notice of the tempo or the signature made its blocks
// again.
class CountingDataTrack : public MFolderDataTrack
{
public:
    explicit CountingDataTrack(const MContext& folderContext) : MFolderDataTrack(folderContext) {}
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        MRoot* root = getRoot();
        const bool timing = changedObject && root &&
                            (changedObject == static_cast<CmObject*>(root->getTempoTrackEvent()) ||
                             changedObject == static_cast<CmObject*>(root->getSignatureTrackEvent()));
        MListNode* node = getListNode();
        // Held, so that a block made again cannot take this one's place in memory.
        const IPtr<MEvent> before(node->countEvents() > 0 ? node->eventAt(0) : nullptr);
        MFolderDataTrack::onChanged(changedObject, message);
        if (timing && (node->countEvents() > 0 ? node->eventAt(0) : nullptr) != before.get())
            ++rebuilds;
    }

    int32_t rebuilds = 0;

protected:
    ~CountingDataTrack() override = default;
};

// A pass with a new tempo and a new signature makes the blocks again once. While a drag is
// under way neither the pass nor a notice straight to the data track makes them again; the
// pass after the drag does.
TEST(FolderDataTiming, BlocksAreMadeAgainOncePerPassAndNotWhileADragIsUnderWay)
{
    test::FolderProject project;
    const TTimeDomain bars(project.root->getTempoTrack(), project.root->getSignatureTrack(), kTimeBars);
    project.tracks[0]->setDomain(bars);
    auto* part = new MMidiPartEvent(2.0, 1.0);
    part->getListNode()->setDomain(bars);
    project.tracks[0]->getListNode()->addEvent(part);
    MContext rootContext(project.root.get());
    MContext folderContext(rootContext, project.folder);
    IPtr<CountingDataTrack> dataTrack = IPtr<CountingDataTrack>::adopt(new CountingDataTrack(folderContext));
    MListNode* node = dataTrack->getListNode();
    const auto span = [node] {
        const MEvent* block = node->eventAt(0);
        return Span(block->getStart(), block->getStart() + block->getLength());
    };
    const auto deliver = [&project] {
        for (int32_t round = 0; round < 3; ++round)
            project.root->deliverChanges();
    };
    MTempoTrackEvent* tempo = project.root->getTempoTrackEvent();
    project.root->setUpdater(true);

    // At 60 beats per minute in 3/4 a bar lasts 3 s.
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    project.root->getSignatureTrackEvent()->setSignature(0.0, 3, 4);
    deliver();
    EXPECT_EQ(dataTrack->rebuilds, 1);
    ASSERT_EQ(node->countEvents(), 1);
    EXPECT_EQ(span(), Span(6.0, 9.0));

    project.root->setDragUnderWay(true);
    ASSERT_TRUE(tempo->setTempoAt(0.0, 120.0f, MTempoEvent::kJump));
    deliver();
    dataTrack->onChanged(static_cast<CmObject*>(tempo), kMsgChanged);
    EXPECT_EQ(dataTrack->rebuilds, 1);
    EXPECT_EQ(span(), Span(6.0, 9.0));

    project.root->setDragUnderWay(false);
    deliver();
    EXPECT_EQ(dataTrack->rebuilds, 2);
    EXPECT_EQ(span(), Span(3.0, 4.5));
    project.root->setUpdater(false);
}

TEST(DataNodeDelivery, TheOwningTrackHearsUpdateDoneWithThePendingChangesStillSet)
{
    // A track that notes what it is told and what its node had pending meanwhile.
    class ListeningTrack : public MMidiTrackEvent
    {
    public:
        ListeningTrack() : MMidiTrackEvent(ConstString("L")) {}
        int64_t notify(FMessage* message) override
        {
            if (message && message->isId("UpdateDone") && message->getObject("Node") == getListNode())
                ++notices;
            return MMidiTrackEvent::notify(message);
        }
        void onChanged(CmObject* changedObject, int32_t message) override
        {
            if (changedObject == getListNode())
                seenPending = getListNode()->getPending();
            MMidiTrackEvent::onChanged(changedObject, message);
        }
        int32_t notices = 0;
        uint32_t seenPending = 0;
    };
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* track = new ListeningTrack;
    root->getListNode()->addEvent(track);
    root->setUpdater(true);
    root->deliverChanges();
    track->notices = 0;
    track->getListNode()->addEvent(new MMidiPartEvent(1.0, 1.0));
    EXPECT_EQ(track->notices, 0);
    root->deliverChanges();
    EXPECT_EQ(track->notices, 1);
    EXPECT_NE(track->seenPending & MDataNode::kChildOfTrackChanged, 0u);
    EXPECT_NE(track->seenPending & MDataNode::kModified, 0u);
    EXPECT_EQ(track->getListNode()->getPending(), 0u);

    // Suspended updates only clear what was pending.
    root->suspendUpdates(true);
    track->getListNode()->addEvent(new MMidiPartEvent(2.0, 1.0));
    root->deliverChanges();
    EXPECT_EQ(track->notices, 1);
    EXPECT_EQ(track->getListNode()->getPending(), 0u);
    root->suspendUpdates(false);
    root->setUpdater(false);
}

TEST(DataNodeDelivery, EveryHearingOfUpdateDoneCarriesTheNodeAloneWhateverListenersDidWithTheLastOne)
{
    // What a listener does with the notice it hears.
    enum class Deed { Nothing, Keeps, AddsAnArgument, RemovesTheNode, PointsElsewhere, HoldsTheNode, Renames, UpdatesAgain };
    // A track that checks every notice it hears, then does the deed with it.
    class ListeningTrack : public MMidiTrackEvent
    {
    public:
        explicit ListeningTrack(Deed deed) : MMidiTrackEvent(ConstString("L")), deed_(deed) {}
        int64_t notify(FMessage* message) override
        {
            if (!message || message->getId().compare(ConstString("UpdateDone")) != 0)
                return MMidiTrackEvent::notify(message);
            ++notices;
            heard.push_back(message);
            if (message->getArguments().count() == 1 && message->getObject("Node") == getListNode())
                ++intact;
            // A notice heard before that a listener made hold the node arrives holding it.
            const FAttributeValue* node = message->getArguments().count() > 0 ? message->getArguments().at(0) : nullptr;
            if (node && (node->getFlags() & (FAttributeValue::kRetained | FAttributeValue::kOwned)))
                ++arrivedHoldingTheNode;
            switch (deed_) {
            case Deed::Nothing:
                break;
            case Deed::Keeps:
                kept.push_back(message);
                break;
            case Deed::AddsAnArgument:
                message->setInt("Answer", 1);
                break;
            case Deed::RemovesTheNode:
                message->removeAttribute("Node");
                break;
            case Deed::PointsElsewhere:
                message->setObject("Node", this, false);
                break;
            case Deed::HoldsTheNode:
                // Held by the notice, the node would keep itself alive through it.
                getListNode()->addRef();
                message->setObject("Node", getListNode(), true);
                break;
            case Deed::Renames:
                message->setId("Other");
                break;
            case Deed::UpdatesAgain:
                // The update heard inside this one gets a notice of its own, and this one stays.
                if (notices == 1)
                    getListNode()->addEvent(new MMidiPartEvent(5.0, 1.0));
                if (message->getArguments().count() == 1 && message->getObject("Node") == getListNode())
                    ++intactAfterwards;
                break;
            }
            return MMidiTrackEvent::notify(message);
        }
        int32_t notices = 0;
        int32_t intact = 0;
        int32_t intactAfterwards = 0;
        std::vector<IPtr<FMessage>> kept;
        // Only the notices of hearings that overlap may be told apart by address.
        std::vector<const FMessage*> heard;
        int32_t arrivedHoldingTheNode = 0;

    private:
        Deed deed_;
    };
    const struct
    {
        const char* name;
        Deed deed;
        int32_t notices;
    } cases[] = {
        {"nothing", Deed::Nothing, 3},
        {"keeps it", Deed::Keeps, 3},
        {"adds an argument", Deed::AddsAnArgument, 3},
        {"removes the node", Deed::RemovesTheNode, 3},
        {"points it elsewhere", Deed::PointsElsewhere, 3},
        {"holds the node in it", Deed::HoldsTheNode, 3},
        {"renames it", Deed::Renames, 3},
        {"updates the node again while hearing it", Deed::UpdatesAgain, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an updater every change is delivered at once.
        IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
        auto* track = new ListeningTrack(c.deed);
        root->getListNode()->addEvent(track);
        for (int32_t i = 0; i < 3; ++i)
            track->getListNode()->addEvent(new MMidiPartEvent(double(i), 1.0));
        EXPECT_EQ(track->notices, c.notices);
        EXPECT_EQ(track->intact, c.notices);
        EXPECT_EQ(track->getListNode()->countEvents(), c.notices);
        EXPECT_EQ(track->getListNode()->getPending(), 0u);
        if (c.deed == Deed::UpdatesAgain) {
            EXPECT_EQ(track->intactAfterwards, c.notices);
            ASSERT_GE(track->heard.size(), 2u);
            EXPECT_NE(track->heard[0], track->heard[1]) << "the update heard inside a hearing has a notice of its own";
        }
        EXPECT_EQ(track->arrivedHoldingTheNode, 0);
        if (c.deed == Deed::Keeps) {
            // Each kept notice is one of its own, still as it was heard.
            ASSERT_EQ(track->kept.size(), 3u);
            EXPECT_NE(track->kept[0].get(), track->kept[1].get());
            EXPECT_NE(track->kept[1].get(), track->kept[2].get());
            for (const IPtr<FMessage>& notice : track->kept)
                EXPECT_EQ(notice->getObject("Node"), track->getListNode());
        }
    }
}

TEST(DataNodeDelivery, AChangeDeliveredAtOnceSettlesTheNodeUnlessItsUpdateSuspendsTheRootsUpdates)
{
    // A track whose processing of an update may suspend the root's updates.
    class SuspendingTrack : public MMidiTrackEvent
    {
    public:
        explicit SuspendingTrack(bool suspends) : MMidiTrackEvent(ConstString("S")), suspends_(suspends) {}
        void onChanged(CmObject* changedObject, int32_t message) override
        {
            if (suspends_ && changedObject == getListNode() && getRoot())
                getRoot()->suspendUpdates(true);
            MMidiTrackEvent::onChanged(changedObject, message);
        }

    private:
        bool suspends_;
    };
    for (bool suspends : {false, true}) {
        SCOPED_TRACE(suspends ? "suspends" : "does not suspend");
        // A root that queues its changes without a hub to deliver them delivers and settles each
        // at once.
        struct WithoutHub
        {
            WithoutHub() { FObject::setUpdateHandler(nullptr); }
            ~WithoutHub() { FObject::setUpdateHandler(hub); }
            IUpdateHandler* hub = FObject::getUpdateHandler();
        } withoutHub;
        IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
        root->setUpdater(true);
        auto* track = new SuspendingTrack(suspends);
        root->getListNode()->addEvent(track);
        MListNode* node = track->getListNode();
        ASSERT_FALSE(root->areUpdatesSuspended());
        ASSERT_TRUE(node->addEvent(new MMidiPartEvent(1.0, 1.0)));
        EXPECT_EQ(root->areUpdatesSuspended(), suspends);
        EXPECT_EQ(node->getPending(), 0u);
        // While updates are suspended the lock may be held by the suspending code: settling
        // waits for the next batch.
        EXPECT_EQ((node->getNodeFlags() & MDataNode::kIndexStale) != 0, suspends);
        root->suspendUpdates(false);
    }
}

} // namespace
} // namespace vorn
