// Tests of the mixer order: the sorted array of tracks and the numbering of a project's tracks and of
// their mixer channels.
#include "engine/mtracksorter.h"

#include "devices/pmixerchannel.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// The track has no output, so the number is kept by the track itself and the sorter can read it
// back.
IPtr<MTrack> trackWithValue(int32_t value)
{
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    track->setMixerIndex(value);
    return track;
}

TEST(MTrackSorter, EqualValuesKeepTheirInsertionOrder)
{
    std::vector<IPtr<MTrack>> tracks;
    // With the tracks counted from 0, the values sort to 1 (track 5), 2 (tracks 1 and 4), 5
    // (tracks 0 and 2) and 9 (track 3). Tracks of equal value stay in the order in which they were
    // inserted.
    for (int32_t value : {5, 2, 5, 9, 2, 1})
        tracks.push_back(trackWithValue(value));
    MTrackSorter sorter;
    for (const auto& track : tracks)
        sorter.insert(track.get());
    std::vector<MTrack*> expected{tracks[5].get(), tracks[1].get(), tracks[4].get(),
                                  tracks[0].get(), tracks[2].get(), tracks[3].get()};
    ASSERT_EQ(sorter.count(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(sorter.at(i), expected[size_t(i)]) << i;
    // Where a value occurs more than once, indexOf gives the first position: the sorted values are
    // 1, 2, 2, 5, 5, 9, so 5 is found at 3 and 2 at 1. A missing value gives -1.
    EXPECT_EQ(sorter.indexOf(5), 3);
    EXPECT_EQ(sorter.indexOf(2), 1);
    EXPECT_EQ(sorter.indexOf(4), -1);
    EXPECT_EQ(sorter.insertionIndex(0), 0);
    // The insertion index lies behind all equal values, which is what keeps the insertion order: 9
    // goes to 6, after the existing 9, and 3 goes to 3, after both 2s.
    EXPECT_EQ(sorter.insertionIndex(9), 6);
    EXPECT_EQ(sorter.insertionIndex(3), 3);
}

struct MixerOrderTest : ::testing::Test
{
    // The default of -1 leaves the "TLID" attribute unset; 0 and above are stored as given. The
    // returned pointer is borrowed from the list, which owns the track from here on.
    MTrackEvent* addTrack(MListNode* list, int64_t trackList = -1)
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* track = new MTrackEvent(node.get(), implementation.get());
        if (trackList >= 0)
            track->setIntAttribute(eventAttributeId("TLID"), trackList);
        EXPECT_TRUE(list->addEvent(track));
        return track;
    }
    std::vector<int32_t> numbers(const std::vector<MTrackEvent*>& tracks) const
    {
        std::vector<int32_t> result;
        // A track without an implementation shows up as -1, which can't be mistaken for a number
        // given by the project, as those start at 1.
        for (MTrackEvent* track : tracks)
            result.push_back(track->getTrack() ? track->getTrack()->getMixerIndex() : -1);
        return result;
    }
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(MixerOrderTest, OneTrackListNumbersTheTracksInOrder)
{
    std::vector<MTrackEvent*> tracks;
    for (int32_t i = 0; i < 3; ++i)
        tracks.push_back(addTrack(root->getListNode()));
    root->updateMixerOrder();
    EXPECT_EQ(numbers(tracks), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(MixerOrderTest, AnActivatedProjectIsNumbered)
{
    std::vector<MTrackEvent*> tracks;
    for (int32_t i = 0; i < 2; ++i)
        tracks.push_back(addTrack(root->getListNode()));
    // A wrong number set beforehand, so that the 2 expected below proves that activate()
    // renumbered the tracks.
    tracks[1]->getTrack()->setMixerIndex(9);
    ASSERT_TRUE(root->activate());
    EXPECT_EQ(numbers(tracks), (std::vector<int32_t>{1, 2}));
    ASSERT_TRUE(root->deactivate());
}

TEST_F(MixerOrderTest, SkippedTracksLeaveNoGap)
{
    MTrackEvent* first = addTrack(root->getListNode());
    MTrackEvent* hidden = addTrack(root->getListNode());
    hidden->setIntAttribute(MEvent::kIdHidden, 1);
    MTrackEvent* auxiliary = addTrack(root->getListNode());
    auxiliary->setTrackFlags(MTrackEvent::kNoMixerChannel);
    MTrackEvent* last = addTrack(root->getListNode());
    // The marker -7 shows that skipped tracks are not touched at all, rather than numbered and
    // reset. The last track is fourth in the list but gets 2.
    for (MTrackEvent* skipped : {hidden, auxiliary})
        skipped->getTrack()->setMixerIndex(-7);
    root->updateMixerOrder();
    EXPECT_EQ(numbers({first, hidden, auxiliary, last}), (std::vector<int32_t>{1, -7, -7, 2}));
}

TEST_F(MixerOrderTest, SeveralTrackListsAreNumberedFromTheLastList)
{
    // The second list (1) is numbered before the first (0). That gives b 1, the folder 2 and its
    // content 3, then a 4 and c 5. The track whose list number 12 does not exist is not dropped
    // but comes last, with 6.
    root->setTrackListCount(2);
    MTrackEvent* a = addTrack(root->getListNode(), 0);
    MTrackEvent* b = addTrack(root->getListNode(), 1);
    MTrackEvent* c = addTrack(root->getListNode(), 0);
    auto* folder = new MFolderTrack(nullptr, ConstString("Folder"));
    folder->setIntAttribute(eventAttributeId("TLID"), 1);
    ASSERT_TRUE(root->getListNode()->addEvent(folder));
    // Has no "TLID" of its own; it is numbered right behind its folder, with the folder's list.
    MTrackEvent* inFolder = addTrack(folder->getListNode());
    MTrackEvent* outOfRange = addTrack(root->getListNode(), 12);
    root->updateMixerOrder();
    EXPECT_EQ(numbers({b, folder, inFolder, a, c, outOfRange}), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MixerOrderTest, AMixerChannelOutputTakesTheNumberWhileOtherOutputsLeaveItInTheConnection)
{
    MTrackEvent* channelTrack = addTrack(root->getListNode());
    MTrackEvent* plainTrack = addTrack(root->getListNode());
    auto channel = IPtr<PMixerChannel>::adopt(new PMixerChannel("Channel", "Channel"));
    auto device = IPtr<PDeviceNode>::adopt(new PDeviceNode("Device", "Device"));
    channelTrack->getTrack()->setOutput(channel.get());
    plainTrack->getTrack()->setOutput(device.get());
    root->updateMixerOrder();
    // Both tracks report their numbers in the same way, although one is read from the channel and
    // the other from the track's connection.
    EXPECT_EQ(numbers({channelTrack, plainTrack}), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(channel->getMixerIndex(), 1);
    EXPECT_TRUE(channel->getMixerIndexValue()->isEnabled());
    // The channel holds the number 1, so the connection of its track stays at 0, while the plain
    // device's track keeps its 2 there.
    EXPECT_EQ(channelTrack->getTrack()->getConnection().secondId, 0);
    EXPECT_EQ(plainTrack->getTrack()->getConnection().secondId, 2);
    // Without the channel the track's own value counts again.
    channelTrack->getTrack()->setOutput(nullptr);
    // The number 1 went to the channel only, so the track falls back to its own value, which was
    // never set.
    EXPECT_EQ(channelTrack->getTrack()->getMixerIndex(), 0);
}

TEST_F(MixerOrderTest, TracksWithoutAMixerChannelLeaveNoGapInTheChannelNumbers)
{
    // A folder (no output) holding a channel's track, a track playing into a plain device, and
    // a second channel's track.
    auto* folder = new MFolderTrack(nullptr, ConstString("Folder"));
    ASSERT_TRUE(root->getListNode()->addEvent(folder));
    MTrackEvent* inFolder = addTrack(folder->getListNode());
    MTrackEvent* plainTrack = addTrack(root->getListNode());
    MTrackEvent* last = addTrack(root->getListNode());
    auto first = IPtr<PMixerChannel>::adopt(new PMixerChannel("First", "First"));
    auto second = IPtr<PMixerChannel>::adopt(new PMixerChannel("Second", "Second"));
    auto device = IPtr<PDeviceNode>::adopt(new PDeviceNode("Device", "Device"));
    // The folder itself gets no output, so it takes a place in the track order but none among the
    // channels.
    inFolder->getTrack()->setOutput(first.get());
    plainTrack->getTrack()->setOutput(device.get());
    last->getTrack()->setOutput(second.get());
    root->updateMixerOrder();
    // Two counts run side by side. In track order the folder is 1, its content 2, the plain track
    // 3 and the last track 4, while the channels are counted by themselves: the last track's
    // channel gets 2, not 4.
    EXPECT_EQ(first->getMixerIndex(), 1);
    EXPECT_EQ(second->getMixerIndex(), 2);
    // The others keep their place in the track order as their order value.
    EXPECT_EQ(numbers({folder, plainTrack}), (std::vector<int32_t>{1, 3}));
}

} // namespace
} // namespace vorn
