// Tests of group events and the root's own services: collecting tracks, lengths, unique names.
#include "engine/mgroupevent.h"

#include "automation/tests/testautomation.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testevents.h"
#include "midi/mmidievents.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Builds a track over a track list, which lets the same helper serve as plain track and as folder.
// The name given to the list is the one the event reports. The local references end on return, so
// the event lives on its own; the caller gets the event's reference and hands it on by adding it
// to a list.
MTrackEvent* newTrack(const char* name)
{
    IPtr<MTrackList> node = IPtr<MTrackList>::adopt(new MTrackList(ConstString(name)));
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    return new MTrackEvent(node.get(), track.get());
}

// Turns the tracks into plain strings, so that a failed comparison prints names and not addresses.
std::vector<std::string> namesOf(const std::vector<MTrackEvent*>& tracks)
{
    std::vector<std::string> out;
    for (MTrackEvent* t : tracks)
        out.push_back(t->getName().text8());
    return out;
}

// A folder comes before its content and its content before the next sibling: F is followed by F1
// and F2, and only then by B. Without descending, the same tree gives A, F and B.
TEST(MGroupEvent, CollectsTracksDepthFirst)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTrackEvent* a = newTrack("A");
    MTrackEvent* folder = newTrack("F");
    root->getListNode()->addEvent(a);
    root->getListNode()->addEvent(folder);
    folder->getListNode()->addEvent(newTrack("F1"));
    folder->getListNode()->addEvent(newTrack("F2"));
    root->getListNode()->addEvent(newTrack("B"));

    std::vector<MTrackEvent*> all;
    root->collectTracks(all, true);
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"A", "F", "F1", "F2", "B"}));
    std::vector<MTrackEvent*> top;
    root->collectTracks(top, false);
    EXPECT_EQ(namesOf(top), (std::vector<std::string>{"A", "F", "B"}));
    // Every track of the project has the root.
    for (MTrackEvent* t : all)
        EXPECT_EQ(t->getRoot(), root.get());
}

// Builds the layout by hand, then archives the group and reads it back; the conversion is checked
// on the group that was read. Four events go in and three come out: the owner, a device track in
// place of the old automation track, and the last track.
TEST(MGroupEvent, AutomationTracksLyingInTheGroupBecomeDeviceTracksOrGoWhenAlreadyServed)
{
    using test::Points;
    IPtr<MGroupEvent> group = IPtr<MGroupEvent>::adopt(new MGroupEvent(ConstString("Group")));
    MListNode* list = group->getListNode();
    // A track whose automation already has an automation track of the shared implementation.
    MTrackEvent* owner = newTrack("Owner");
    list->addEvent(owner);
    IPtr<MTrack> shared = IPtr<MTrack>::adopt(new MTrack);
    owner->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode).get());
    owner->getAutomationNode()->addEvent(new MAutomationTrackEvent(shared.get(), 5));
    // Uses the same implementation as the automation track inside the owner's node, so it is
    // already served there and must vanish on reading.
    list->addEvent(new MAutomationTrackEvent(shared.get(), 5));
    // An automation track of an old layout, its points tagged with their parameters.
    auto* old = new MAutomationTrackEvent(IPtr<MTrack>::adopt(new MTrack).get(), 0);
    list->addEvent(old);
    // The values are a quarter of the starts: 1.0 gives 0.25, 2.0 gives 0.5 and 3.0 gives 0.75.
    // Reading has to sort the points by tag, two to parameter 7 and one to parameter 9.
    const std::pair<double, int64_t> tagged[] = {{1.0, 7}, {2.0, 9}, {3.0, 7}};
    for (const auto& [start, tag] : tagged) {
        auto* point = new MParamEvent(start, float(start) / 4.0f, false);
        point->setIntAttribute(MParamEvent::kIdTag, tag);
        old->getListNode()->addEvent(point);
    }
    list->addEvent(newTrack("After"));

    IPtr<MGroupEvent> read = readBack<MGroupEvent, MEvent>(archived(group.get()), "MGroupEvent");
    ASSERT_TRUE(read);
    MListNode* tracks = read->getListNode();
    ASSERT_EQ(tracks->countEvents(), 3);
    EXPECT_EQ(tracks->eventAt(0)->getName().compare(ConstString("Owner")), 0);
    ASSERT_TRUE(tracks->eventAt(1)->isTypeOf("MDeviceTrackEvent"));
    EXPECT_EQ(tracks->eventAt(2)->getName().compare(ConstString("After")), 0);
    auto* converted = static_cast<MDeviceTrackEvent*>(tracks->eventAt(1));
    ASSERT_NE(converted->getTrack(), nullptr);
    MAutomationNode* automation = converted->getAutomationNode();
    ASSERT_NE(automation, nullptr);
    ASSERT_NE(automation->findTrack(7), nullptr);
    ASSERT_NE(automation->findTrack(9), nullptr);
    EXPECT_EQ(test::pointsOf(automation->findTrack(7)), (Points{{1.0, 0.25f}, {3.0, 0.75f}}));
    EXPECT_EQ(test::pointsOf(automation->findTrack(9)), (Points{{2.0, 0.5f}}));
    EXPECT_TRUE(automation->getNodeFlags() & MAutomationNode::kOldParameterTags);
    auto* kept = static_cast<MTrackEvent*>(tracks->eventAt(0));
    ASSERT_NE(kept->getAutomationNode(), nullptr);
    // The owner's automation still has its one track: the duplicate was dropped, not moved in
    // beside it.
    EXPECT_EQ(kept->getAutomationNode()->countEvents(), 1);
}

// The first event decides for the whole list: with a leaf in front, the track behind it is not
// collected either, even when descending.
TEST(MGroupEvent, ANodeWhoseFirstEventIsNoTrackYieldsNoTracks)
{
    IPtr<MGroupEvent> group = IPtr<MGroupEvent>::adopt(new MGroupEvent(ConstString("G")));
    group->getListNode()->addEvent(test::makeLeaf(0.0));
    group->getListNode()->addEvent(newTrack("late"));
    std::vector<MTrackEvent*> tracks;
    group->collectTracks(tracks, true);
    EXPECT_TRUE(tracks.empty());
}

TEST(MRoot, LengthReachesEveryNestedTrackAndIsCapped)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTrackEvent* folder = newTrack("F");
    root->getListNode()->addEvent(folder);
    MTrackEvent* inner = newTrack("F1");
    folder->getListNode()->addEvent(inner);
    root->setLength(600.0);
    EXPECT_EQ(root->getLength(), 600.0);
    EXPECT_EQ(folder->getLength(), 600.0);
    EXPECT_EQ(inner->getLength(), 600.0);
    // A length above the limit is cut to 2592000.0, and the nested tracks get the cut value, not
    // the one asked for.
    root->setLength(3000000.0);
    EXPECT_EQ(root->getLength(), 2592000.0);
    EXPECT_EQ(inner->getLength(), 2592000.0);
}

TEST(MRoot, FitLengthToContent)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTrackEvent* track = newTrack("T");
    root->getListNode()->addEvent(track);
    // The note ends at 5 + 5 = 10 within the part, exactly at the part's end, so the content ends
    // at 80 + 10 = 90.
    auto* part = new MMidiPartEvent(80.0, 10.0);
    part->getListNode()->addEvent(new MMidiNote(5.0, 5.0, 60));
    track->getListNode()->addEvent(part);
    EXPECT_EQ(root->getContentEnd(), 90.0);
    // A length of 80 falls short of the content and grows to 100, beyond its end at 90. A length
    // of 120 already covers it and stays: fitting does not shorten.
    struct { double length; double expected; } cases[] = {{80.0, 100.0}, {120.0, 120.0}};
    for (auto c : cases) {
        root->setLength(c.length);
        root->fitLengthToContent();
        EXPECT_EQ(root->getLength(), c.expected) << c.length;
    }
}

TEST(MRoot, UniqueTrackNamesTakeTheFirstFreeNumber)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    for (const char* name : {"Audio", "Audio", "Audio"})
        root->getListNode()->addEvent(newTrack(name));
    std::vector<MTrackEvent*> tracks;
    root->collectTracks(tracks, false);
    // With three tracks of the name, the first to be renamed becomes Audio 04. That name is then
    // taken, so the next one gets 05.
    root->makeUniqueTrackName(tracks[0]);
    EXPECT_STREQ(tracks[0]->getName().text8(), "Audio 04");
    root->makeUniqueTrackName(tracks[1]);
    EXPECT_STREQ(tracks[1]->getName().text8(), "Audio 05");
    MTrackEvent* unnamed = newTrack("");
    root->getListNode()->addEvent(unnamed);
    root->makeUniqueTrackName(unnamed);
    // An empty name is left empty; no number is added to it.
    EXPECT_TRUE(unnamed->getName().isEmpty());
}

} // namespace
} // namespace vorn
