// Tests of the project root's activation and deactivation: the device set-up it keeps while
// inactive (also in the binary form of older files), the tracks' output states, the studio's
// undo history, the modified state and the closing of a project.
#include "engine/mroot.h"

#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "devices/pdevice.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mtrack.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

// A device whose one setting belongs to the project. Storing can be made to touch a root's
// modified state, as a device that reaches into the project might.
class LevelDevice : public PDevice
{
public:
    explicit LevelDevice(const char* name) : PDevice(name, name) {}

    bool store(FAttributes& attributes) const override
    {
        if (markOnStore)
            markOnStore->setModified();
        return attributes.setInt("Level", level);
    }
    bool restore(const FAttributes& attributes) override
    {
        if (saveOnRestore)
            saveOnRestore->markSaved();
        return attributes.getInt32("Level", level);
    }
    bool readBinary(CmStreamContext& archive) override { return archive.getStreamer().readInt32(level); }
    void resetNode() override { level = 0; }

    int32_t level = 0;
    MRoot* markOnStore = nullptr;
    MRoot* saveOnRestore = nullptr;

protected:
    ~LevelDevice() override = default;
};

// A device channel as a track sees one: it stores its volume.
class VolumeChannel : public CmObject
{
public:
    const char* className() const override { return "PChannel"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "PChannel") || (askBase && CmObject::isTypeOf(name, true));
    }
    bool store(FAttributes& attributes) const override { return attributes.setInt("Volume", volume); }

    int32_t volume = 0;

protected:
    ~VolumeChannel() override = default;
};

// A connected track whose output is a channel of the given volume.
IPtr<MTrack> connectedTrack(IPtr<VolumeChannel>& channel, int32_t volume)
{
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    MTrackConnection connection;
    connection.type = MTrackConnection::kDeviceChannel;
    connection.deviceName = FString("Synth");
    track->setConnection(connection);
    channel = IPtr<VolumeChannel>::adopt(new VolumeChannel);
    channel->volume = volume;
    EXPECT_TRUE(track->connect());
    EXPECT_TRUE(track->setOutput(channel.get()));
    return track;
}

// The binary block of device states an older project file holds: per device its name and
// an int32 level, big-endian.
FMemoryStream* binarySetup(const std::vector<std::pair<const char*, int32_t>>& levels)
{
    auto* block = new FMemoryStream;
    block->setByteOrder(FStreamer::kBigEndian);
    EXPECT_TRUE(block->writeInt32(int32_t(levels.size())));
    for (const auto& [name, level] : levels) {
        EXPECT_TRUE(writeArchivedString(*block, ConstString(name)));
        EXPECT_TRUE(block->writeInt32(4));
        EXPECT_TRUE(block->writeInt32(level));
    }
    // As the project file's reader makes it: in the stream's default order, at its end.
    block->setByteOrder(FStreamer::kLittleEndian);
    return block;
}

// A device set-up as a project file's attribute form holds it: each device's level under its
// name, the names listed in "StoredDevices".
FAttributes* attributeSetup(const std::vector<std::pair<const char*, int32_t>>& levels)
{
    auto* setup = new FAttributes;
    for (const auto& [name, level] : levels) {
        setup->addString8("StoredDevices", name);
        auto* state = new FAttributes;
        state->setInt("Level", level);
        setup->setObject(name, state, true);
    }
    return setup;
}

struct RootActivationTest : ::testing::Test
{
    void SetUp() override
    {
        MProject::setInstance(list.get());
        device = new LevelDevice("Mixer");
        ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
        ASSERT_TRUE(list->addRoot(a.get()));
        ASSERT_TRUE(list->addRoot(b.get()));
    }
    void TearDown() override
    {
        list->removeRoot(a.get());
        list->removeRoot(b.get());
        MProject::setInstance(nullptr);
    }

    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> a = IPtr<MRoot>::adopt(test::newProjectRoot());
    IPtr<MRoot> b = IPtr<MRoot>::adopt(test::newProjectRoot());
    LevelDevice* device = nullptr;
};

TEST_F(RootActivationTest, AnInactiveProjectKeepsItsDevicesAndGetsThemBackWhenActiveAgain)
{
    EXPECT_EQ(a->getDeviceSetup(), nullptr) << "a project never active has no device set-up";
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    device->level = 7;
    IPtr<FAttributes> live = IPtr<FAttributes>::adopt(a->getDeviceSetup());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->getAttributes("Mixer")->getIntValue("Level"), 7);

    ASSERT_TRUE(list->setActiveRoot(b.get()));
    // The devices let go of the project's states, after the snapshot was taken.
    EXPECT_EQ(device->level, 0);
    IPtr<FAttributes> kept = IPtr<FAttributes>::adopt(a->getDeviceSetup());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getAttributes("Mixer")->getIntValue("Level"), 7);
    String name;
    ASSERT_TRUE(kept->getNextString("StoredDevices", name));
    EXPECT_STREQ(name.text8(), "Mixer");
    kept.reset();

    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(device->level, 7);
    // Handed to the studio, the snapshot is not kept: what is asked now comes fresh.
    device->level = 9;
    IPtr<FAttributes> fresh = IPtr<FAttributes>::adopt(a->getDeviceSetup());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getAttributes("Mixer")->getIntValue("Level"), 9);
}

TEST_F(RootActivationTest, ASetUpReadFromAFileIsHandedToTheStudioAtActivation)
{
    b->setDeviceSetup(attributeSetup({{"Mixer", 5}, {"Gone", 11}}));

    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(device->level, 5);
    // The state of a device the studio lacks waits for a device of its name.
    EXPECT_EQ(studio->countMissingDevices(), 1);
    // Letting the project's states go drops it.
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(studio->countMissingDevices(), 0);
}

TEST_F(RootActivationTest, AClosedProjectsMissingDeviceStatesAreNotStoredWithTheNextProject)
{
    a->setDeviceSetup(attributeSetup({{"Mixer", 3}, {"Gone", 11}}));
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_EQ(studio->countMissingDevices(), 1);
    ASSERT_TRUE(list->removeRoot(a.get()));

    b->setDeviceSetup(attributeSetup({{"Mixer", 5}}));
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(studio->countMissingDevices(), 0);
    IPtr<FAttributes> saved = IPtr<FAttributes>::adopt(b->getDeviceSetup());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getAttributes("Gone"), nullptr);
    EXPECT_EQ(saved->getListCount("StoredDevices"), 1);
}

TEST_F(RootActivationTest, AStoredDeviceAddedLaterTakesTheKeptStateOfItsName)
{
    a->setDeviceSetup(attributeSetup({{"Delay", 4}}));
    studio->activateDevices();
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_EQ(studio->countMissingDevices(), 1);
    auto* delay = new LevelDevice("Delay");
    ASSERT_TRUE(studio->addDevice(delay, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(delay->level, 4);
    EXPECT_EQ(studio->countMissingDevices(), 0);
    studio->deactivateDevices();
}

TEST_F(RootActivationTest, AFailedDeviceIsNotPartOfTheSnapshot)
{
    device->setNodeFlag(PDeviceNode::kActivationFailed, true);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    IPtr<FAttributes> live = IPtr<FAttributes>::adopt(a->getDeviceSetup());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->getAttributes("Mixer"), nullptr);
    EXPECT_EQ(live->getListCount("StoredDevices"), 0);
}

TEST_F(RootActivationTest, TheStudioHoldsTheActiveProjectsUndoHistory)
{
    EXPECT_EQ(studio->getActionProcessor(), nullptr);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(studio->getActionProcessor(), a->getActionProcessor());
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(studio->getActionProcessor(), b->getActionProcessor());
    ASSERT_TRUE(list->removeRoot(b.get()));
    EXPECT_EQ(studio->getActionProcessor(), nullptr);
}

TEST_F(RootActivationTest, DeactivationAndActivationLeaveTheModifiedStateAsItWas)
{
    // The snapshot marks the project modified, the restore marks it saved: neither sticks.
    device->markOnStore = a.get();
    device->saveOnRestore = a.get();
    for (bool modified : {false, true}) {
        if (modified)
            a->setModified();
        else
            a->markSaved();
        ASSERT_TRUE(list->setActiveRoot(a.get()));
        EXPECT_EQ(a->isModified(), modified) << "activated";
        // The other project restores nothing, so that only the first one's own steps count.
        b->setDeviceSetup(nullptr);
        ASSERT_TRUE(list->setActiveRoot(b.get()));
        EXPECT_EQ(a->isModified(), modified) << "deactivated";
    }
}

TEST_F(RootActivationTest, AClosingProjectKeepsNoSnapshotAndStopsCollectingChanges)
{
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_FALSE(a->isClosing());
    device->level = 5;
    ASSERT_TRUE(list->removeRoot(a.get()));
    EXPECT_TRUE(a->isClosing());
    EXPECT_EQ(a->getDeviceSetup(), nullptr);
    EXPECT_EQ(device->level, 0) << "the devices let go of the closed project's states";
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    EXPECT_FALSE(a->addChangedNode(node.get()));
}

TEST_F(RootActivationTest, TheBinarySetUpOfAnOlderFileIsReadAtActivationInPlaceOfAttributes)
{
    b->setDeviceSetup(attributeSetup({{"Mixer", 5}}));
    // Handed over at the end of its bytes and in the default order: the root reads it
    // big-endian from the start.
    b->setDeviceArchive(binarySetup({{"Mixer", 8}, {"Gone", 12}}));

    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(device->level, 8);
    ASSERT_EQ(studio->countMissingDevices(), 1);
    studio->activateDevices();
    auto* gone = new LevelDevice("Gone");
    ASSERT_TRUE(studio->addDevice(gone, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(gone->level, 12);
    studio->deactivateDevices();

    // Neither form is held once the studio had it: the next activation restores the snapshot
    // the deactivation took.
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(device->level, 0);
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(device->level, 8);
}

TEST_F(RootActivationTest, ADamagedBinarySetUpFailsTheActivation)
{
    IPtr<FMemoryStream> whole = IPtr<FMemoryStream>::adopt(binarySetup({{"Mixer", 8}}));
    auto* cut = new FMemoryStream;
    ASSERT_TRUE(cut->writeRaw(whole->getData(), whole->getSize() - 6) == whole->getSize() - 6);
    b->setDeviceArchive(cut);
    EXPECT_FALSE(list->setActiveRoot(b.get()));
}

TEST_F(RootActivationTest, DeactivationHasEveryConnectedTrackKeepItsOutputsStateUnlessClosing)
{
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    IPtr<VolumeChannel> channel;
    IPtr<MTrack> track = connectedTrack(channel, 40);
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    ASSERT_NE(track->getPendingAttributes(), nullptr);
    EXPECT_EQ(track->getPendingAttributes()->getIntValue("Volume"), 40);
    EXPECT_TRUE(track->getTrackFlags() & MTrack::kStateCaptured);
    // What the output does after the deactivation is not what the track keeps.
    channel->volume = 41;
    ASSERT_TRUE(track->disconnect());
    EXPECT_EQ(track->getPendingAttributes()->getIntValue("Volume"), 40);

    IPtr<VolumeChannel> closingChannel;
    IPtr<MTrack> closingTrack = connectedTrack(closingChannel, 50);
    ASSERT_TRUE(list->removeRoot(b.get()));
    EXPECT_EQ(closingTrack->getPendingAttributes(), nullptr);
    ASSERT_TRUE(closingTrack->disconnect());
}

} // namespace
} // namespace vorn
