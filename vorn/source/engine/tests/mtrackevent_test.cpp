// Tests of track events: stored height, delay and implementation, activation connecting the
// implementation, mute, the project's length, locks and touched ranges.
#include "engine/mtrackevent.h"

#include "automation/mautomationnode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/tests/testcommands.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

// Remembers the ranges it was asked to rebuild.
class RangeTrack : public MTrack
{
public:
    // Only notes the range, in call order, so a test can compare exactly what invalidatePlayback
    // passed on.
    void invalidateRange(double start, double end) override { ranges.emplace_back(start, end); }
    std::vector<std::pair<double, double>> ranges;

protected:
    // Protected because these objects are reference counted: they end with their last release, and
    // a local object or a plain delete outside the class does not compile.
    ~RangeTrack() override = default;
};

// A track that belongs to the track above it, as lanes do.
class LaneLikeTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // This answer is what makes the touched-range functions work on the track above instead of on
    // the lane.
    bool belongsToParentTrack() const override { return true; }

protected:
    ~LaneLikeTrack() override = default;
};

// Without an argument the track gets a plain implementation of its own. A given one stays owned by
// the caller too, which lets a test look at it after the track has used it.
IPtr<MTrackEvent> newTrack(MTrack* implementation = nullptr)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> own = IPtr<MTrack>::adopt(new MTrack);
    return IPtr<MTrackEvent>::adopt(new MTrackEvent(node.get(), implementation ? implementation : own.get()));
}

TEST(MTrackEvent, HeightIsStoredOnlyWhenSetAndNotTheDefault)
{
    // A height of 0 and the default height both leave the attribute out and come back as the
    // default; 80 is written and comes back as 80.
    struct { int32_t height; bool stored; int32_t restored; } cases[] = {
        {0, false, MTrackEvent::kDefaultHeight},
        {MTrackEvent::kDefaultHeight, false, MTrackEvent::kDefaultHeight},
        {80, true, 80},
    };
    for (const auto& c : cases) {
        IPtr<MTrackEvent> track = newTrack();
        track->setHeight(c.height);
        IPtr<FAttributes> stored = test::storedAndReadBack(*track);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->hasAttribute("Height"), c.stored) << c.height;
        // Restoring into a fresh track keeps the height set on the first one from hiding a value
        // that was not stored.
        IPtr<MTrackEvent> back = newTrack();
        ASSERT_TRUE(back->restore(*stored));
        EXPECT_EQ(back->getHeight(), c.restored) << c.height;
    }
}

TEST(MTrackEvent, ARestoredTrackTakesItsStoredImplementationAndDelay)
{
    IPtr<MTrackEvent> track = newTrack();
    MTrackConnection connection;
    connection.type = MTrackConnection::kOwnOutput;
    connection.deviceName = FString("Out");
    track->getTrack()->setConnection(connection);
    track->setDelay(0.025);
    // Muting is set on the event here but checked on the restored implementation, so it has to
    // survive by that way as well.
    track->setMuted(true);
    IPtr<FAttributes> stored = test::storedAndReadBack(*track);
    ASSERT_TRUE(stored);
    // Made without an implementation, so whatever getTrack returns after restoring was built from
    // the stored attributes.
    IPtr<MTrackEvent> back = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    ASSERT_TRUE(back->restore(*stored));
    ASSERT_NE(back->getTrack(), nullptr);
    EXPECT_EQ(back->getTrack()->getConnection().type, MTrackConnection::kOwnOutput);
    EXPECT_EQ(back->getTrack()->getConnection().deviceName, FString("Out"));
    EXPECT_DOUBLE_EQ(back->getDelay(), 0.025);
    EXPECT_TRUE(back->getTrack()->isMuted());
}

TEST(MTrackEvent, RestoringWithoutAnyImplementationFails)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    // A start position alone does not make a track: restoring must refuse attributes that name no
    // implementation, when the event has none of its own either.
    stored->setFloat("Start", 0.0);
    IPtr<MTrackEvent> back = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    EXPECT_FALSE(back->restore(*stored));
    EXPECT_EQ(back->getTrack(), nullptr);
}

TEST(MTrackEvent, ActivationConnectsTheImplementationAndForgetsFrozenAndDuplicate)
{
    IPtr<MTrackEvent> track = newTrack();
    // Both marks are set by hand, so that their absence after activation can only come from
    // activate removing them.
    track->setIntAttribute(MTrackEvent::kIdFrozen, 1);
    track->setIntAttribute(MTrackEvent::kIdDuplicate, 1);
    ASSERT_TRUE(track->activate());
    EXPECT_TRUE(track->getTrack()->isConnected());
    EXPECT_FALSE(track->hasAttribute(MTrackEvent::kIdFrozen));
    EXPECT_FALSE(track->hasAttribute(MTrackEvent::kIdDuplicate));
    ASSERT_TRUE(track->deactivate());
    EXPECT_FALSE(track->getTrack()->isConnected());
    // The class also keeps a listing of connected tracks, apart from the track's own state;
    // deactivating has to clear both.
    EXPECT_FALSE(MTrack::isListedAsConnected(track->getTrack()));
}

TEST(MTrackEvent, AProjectActivatesAndDeactivatesItsTracks)
{
    test::SmallProject project;
    IPtr<MTrackEvent> second = newTrack();
    ASSERT_TRUE(project.root->getListNode()->addEvent(second.get()));
    // The list takes over the reference it is given, and the local pointer will release one as
    // well, so a second reference is needed to pay for both.
    second->addRef();
    ASSERT_TRUE(project.root->activate());
    EXPECT_TRUE(project.track->getTrack()->isConnected());
    EXPECT_TRUE(second->getTrack()->isConnected());
    ASSERT_TRUE(project.root->deactivate());
    EXPECT_FALSE(project.track->getTrack()->isConnected());
    EXPECT_FALSE(second->getTrack()->isConnected());
}

TEST(MTrackEvent, MutingReachesTheImplementation)
{
    IPtr<MTrackEvent> track = newTrack();
    track->setMuted(true);
    EXPECT_TRUE(track->isMuted());
    EXPECT_TRUE(track->getTrack()->isMuted());
    track->setMuted(false);
    // Unmuting has to be passed on too, or the implementation would stay silent after the event is
    // audible again.
    EXPECT_FALSE(track->getTrack()->isMuted());
}

TEST(MTrackEvent, ATrackInAProjectSpansTheProject)
{
    IPtr<MTrackEvent> loose = newTrack();
    // Outside a project a track answers with its own length.
    loose->setLength(12.0);
    EXPECT_EQ(loose->getLength(), 12.0);
    test::SmallProject project;
    project.root->setLength(300.0);
    // No length was set on this track: the 300 comes from the root, so a change of the project's
    // length needs no pass over the tracks.
    EXPECT_EQ(project.track->getLength(), 300.0);
}

TEST(MTrackEvent, APermanentLockLocksTheTrack)
{
    IPtr<MTrackEvent> track = newTrack();
    EXPECT_FALSE(track->isLocked());
    track->setPermanentLock(true);
    EXPECT_TRUE(track->isLocked());
    // The lock is also visible as a flag bit, which other flags may accompany, hence the mask and
    // not a comparison.
    EXPECT_TRUE(track->getTrackFlags() & MTrackEvent::kPermanentLock);
    track->setPermanentLock(false);
    EXPECT_FALSE(track->isLocked());
}

TEST(MTrackEvent, APermanentLockReachesTheTracksAutomation)
{
    IPtr<MTrackEvent> track = newTrack();
    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    track->setAutomationNode(automation.get());
    std::vector<MTrackEvent*> lanes;
    for (int32_t i = 0; i < 2; ++i) {
        IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        // The automation node takes over each new lane; the vector holds plain pointers, good
        // while the node lives.
        lanes.push_back(new MAutomationTrackEvent(points.get(), implementation.get()));
        ASSERT_TRUE(automation->addEvent(lanes.back()));
    }
    // Locking comes first, so the second pass proves that unlocking also reaches both lanes and
    // clears their flag.
    for (bool on : {true, false}) {
        track->setPermanentLock(on);
        for (MTrackEvent* lane : lanes) {
            EXPECT_EQ(lane->isLocked(), on);
            // The comparison with 0 turns the masked bits into a bool that can be matched with the
            // wanted state.
            EXPECT_EQ((lane->getTrackFlags() & MTrackEvent::kPermanentLock) != 0, on);
        }
    }
}

TEST(MTrackEvent, TheTouchedRangeWidensAndIsClearedAgain)
{
    IPtr<RangeTrack> implementation = IPtr<RangeTrack>::adopt(new RangeTrack);
    IPtr<MTrackEvent> track = newTrack(implementation.get());
    double start = -1.0;
    double end = -1.0;
    EXPECT_FALSE(MTrackEvent::getTouchedRange(track.get(), start, end));
    MTrackEvent::extendTouchedRange(track.get(), 4.0, 6.0);
    // The ranges 4 to 6 and 2 to 5 join to 2 to 6: the smaller start and the larger end win,
    // whatever the order of the calls.
    MTrackEvent::extendTouchedRange(track.get(), 2.0, 5.0);
    ASSERT_TRUE(MTrackEvent::getTouchedRange(track.get(), start, end));
    EXPECT_EQ(start, 2.0);
    EXPECT_EQ(end, 6.0);
    // With a touched range set, only that range is handed to the implementation. Invalidating does
    // not clear it, so the explicit call below is needed.
    track->invalidatePlayback();
    MTrackEvent::clearTouchedRange(track.get());
    EXPECT_FALSE(MTrackEvent::getTouchedRange(track.get(), start, end));
    track->invalidatePlayback();
    // The first call passed on 2 to 6; the second, after clearing, had no range to give and passed
    // 0 to 0.
    EXPECT_EQ(implementation->ranges, (std::vector<std::pair<double, double>>{{2.0, 6.0}, {0.0, 0.0}}));
}

TEST(MTrackEvent, AnUntrackedTrackReportsNoTouchedRange)
{
    IPtr<RangeTrack> implementation = IPtr<RangeTrack>::adopt(new RangeTrack);
    IPtr<MTrackEvent> track = newTrack(implementation.get());
    MTrackEvent::extendTouchedRange(track.get(), 1.0, 3.0);
    // The flag is set after a range was recorded, so it has to hide an existing range as well: the
    // query fails and invalidating passes 0 to 0, not 1 to 3. The old flags are kept by combining
    // them.
    track->setTrackFlags(track->getTrackFlags() | MTrackEvent::kNoTouchedRange);
    double start = 0.0;
    double end = 0.0;
    EXPECT_FALSE(MTrackEvent::getTouchedRange(track.get(), start, end));
    track->invalidatePlayback();
    EXPECT_EQ(implementation->ranges, (std::vector<std::pair<double, double>>{{0.0, 0.0}}));
}

TEST(MTrackEvent, ATrackThatBelongsToItsParentUsesTheParentsRange)
{
    IPtr<MTrackList> lanes = IPtr<MTrackList>::adopt(new MTrackList);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    // The parent's own node is the track list the lane goes into, which is how the lane finds the
    // track it belongs to.
    IPtr<MTrackEvent> parent = IPtr<MTrackEvent>::adopt(new MTrackEvent(lanes.get(), implementation.get()));
    IPtr<MListNode> laneContent = IPtr<MListNode>::adopt(new MListNode);
    auto* lane = new LaneLikeTrack(laneContent.get(), implementation.get());
    ASSERT_TRUE(lanes->addEvent(lane));
    MTrackEvent::extendTouchedRange(lane, 8.0, 9.0);
    double start = 0.0;
    double end = 0.0;
    // Nothing was ever extended on the parent itself, so the 8 to 9 found here was put there
    // through the lane.
    ASSERT_TRUE(MTrackEvent::getTouchedRange(parent.get(), start, end));
    EXPECT_EQ(start, 8.0);
    ASSERT_TRUE(MTrackEvent::getTouchedRange(lane, start, end));
    EXPECT_EQ(end, 9.0);
    // Clearing goes up to the parent in the same way, so lane and parent cannot disagree about the
    // range.
    MTrackEvent::clearTouchedRange(lane);
    EXPECT_FALSE(MTrackEvent::getTouchedRange(parent.get(), start, end));
}

TEST(MTrackEvent, ThePreferenceShowsAndSetsWhetherTheMixerSelectionFollows)
{
    // The setting is shared by the whole program, so the value found is kept and put back at the
    // end, for the tests that run after this one.
    const bool previous = MTrackEvent::mixerSelectionFollowsProject();
    EXPECT_TRUE(previous);
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    ASSERT_TRUE(MTrackEvent::addMixerSelectionPreference(*manager));
    // The path names the preference level by level, from page to entry, and ends with a null
    // pointer in place of a length.
    const char16_t* path[] = {u"Editing", u"Project & Mixer", u"Sync Project and Mixer Selection", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    ASSERT_NE(preference->getValue(), nullptr);
    EXPECT_EQ(preference->getValue()->getInt(), 1);
    // The check box's command step toggles the setting.
    EXPECT_EQ(preference->stepForCommand(), 0);
    EXPECT_FALSE(MTrackEvent::mixerSelectionFollowsProject());
    MTrackEvent::setMixerSelectionFollowsProject(previous);
}

} // namespace
} // namespace vorn
