// Tests of the studio: the order of its devices, unique titles, activation in order and
// deactivation in reverse, devices that fail to activate, settings, messages and the binary
// block of device states older project files hold.
#include "devices/pstudio.h"

#include "devices/pdevice.h"

#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fmessage.h"
#include "devices/pdevicenode.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Writes what happens to it into a shared log.
class LoggingDevice : public PDevice
{
public:
    // Every logging device asks for the same title, "Device", so that the studio has to tell the
    // titles apart itself. With activates false, activate() still writes its entry and then
    // reports failure.
    LoggingDevice(const char* name, std::vector<std::string>& log, bool activates = true)
        : PDevice(name, "Device"), log_(log), activates_(activates)
    {
    }
    bool activate() override
    {
        // The entry is written before the result is returned, so a failed activation shows up as
        // an "activate" line that has no "deactivate" line to match.
        log_.push_back(std::string("activate ") + getName());
        return activates_;
    }
    bool deactivate() override
    {
        log_.push_back(std::string("deactivate ") + getName());
        return true;
    }
    void storeSettings() override { log_.push_back(std::string("store ") + getName()); }
    void suspend() override { log_.push_back(std::string("suspend ") + getName()); }
    void resume() override { log_.push_back(std::string("resume ") + getName()); }
    int64_t notify(FMessage* message) override
    {
        log_.push_back(std::string(message->getId().text8()) + " " + getName());
        return 1;
    }

private:
    // Held by reference, so the log has to outlive the devices. The tests declare it ahead of the
    // studio, which is therefore destroyed first.
    std::vector<std::string>& log_;
    bool activates_;
};

TEST(PStudio, KeepsDevicesInOrderWithUniqueTitlesAndRefusesATakenName)
{
    std::vector<std::string> log;
    // adopt() takes over the reference that new created. Counting another one would keep the
    // studio alive after the test.
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    EXPECT_EQ(PStudio::instance(), studio.get());
    ASSERT_TRUE(studio->addDevice(new LoggingDevice("A", log), 0x100));
    ASSERT_TRUE(studio->addDevice(new LoggingDevice("B", log), 0));
    // A refused device stays with the caller, which is why this one is kept in a pointer and
    // released below. An accepted device belongs to the studio, so the calls above can pass the
    // result of new directly.
    auto* again = new LoggingDevice("A", log);
    EXPECT_FALSE(studio->addDevice(again, 0));
    again->release();
    EXPECT_FALSE(studio->addDevice(nullptr, 0));
    ASSERT_EQ(studio->countDevices(), 2);
    EXPECT_STREQ(studio->getDevice(0)->getDeviceNodeName(), "Device");
    // Both devices asked for "Device". The first keeps it and the second gets a number, while the
    // names "A" and "B" stay as they are.
    EXPECT_STREQ(studio->getDevice(1)->getDeviceNodeName(), "Device 2");
    EXPECT_EQ(studio->getDevice(0)->getNodeFlags() & 0x100u, 0x100u);
    EXPECT_EQ(studio->findDeviceByName("B"), studio->getDevice(1));
    // The lookup accepts the title as well as the name: "B" and "Device 2" lead to the same
    // device.
    EXPECT_EQ(studio->findDeviceByName("Device 2"), studio->getDevice(1));
    EXPECT_EQ(studio->findDeviceByName("C"), nullptr);
    // Adding to a studio that is not active calls none of the logged methods, neither for the
    // accepted devices nor for the refused one.
    EXPECT_TRUE(log.empty());
}

TEST(PStudio, ActivatesInOrderAndDeactivatesInReverseSkippingFailedDevices)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new LoggingDevice("A", log), 0);
    studio->addDevice(new LoggingDevice("B", log, false), 0);
    studio->addDevice(new LoggingDevice("C", log), 0);
    studio->activateDevices();
    // The second call must change nothing: the expected log holds one "activate" entry for each
    // device.
    studio->activateDevices();
    EXPECT_TRUE(studio->isActive());
    // Added while active: activated at once.
    studio->addDevice(new LoggingDevice("D", log), 0);
    // Device B, at index 1, returned false from activate(). It stays in the list and carries this
    // flag.
    EXPECT_NE(studio->getDevice(1)->getNodeFlags() & 0x800u, 0u);
    FMessage message("Quitting");
    // The message reaches B too, although its activation failed. Storing settings and deactivating
    // pass it over.
    studio->notifyDevices(&message);
    studio->storeDeviceSettings();
    studio->deactivateDevices();
    studio->deactivateDevices();
    EXPECT_FALSE(studio->isActive());
    // D was added last, so it is the first to be deactivated. Of the four devices B has two
    // entries, its activation attempt and the message, and the repeated calls of activateDevices()
    // and deactivateDevices() add none.
    const std::vector<std::string> expected = {
        "activate A",   "activate B", "activate C", "activate D", "Quitting A", "Quitting B", "Quitting C",
        "Quitting D",   "store A",    "store C",    "store D",    "deactivate D", "deactivate C",
        "deactivate A"};
    EXPECT_EQ(log, expected);
    studio->releaseDevices();
    EXPECT_EQ(studio->countDevices(), 0);
}

TEST(PStudio, ReleasedStudioClearsTheProcessWidePointer)
{
    // A plain pointer, so that the test can give up the sole reference itself and then look at
    // instance(). The constructor alone is enough to set that pointer.
    auto* studio = new PStudio();
    ASSERT_EQ(PStudio::instance(), studio);
    studio->release();
    EXPECT_EQ(PStudio::instance(), nullptr);
}

TEST(PStudio, SuspendsInOrderOnceAndResumesInReverse)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new LoggingDevice("A", log), 0);
    studio->addDevice(new LoggingDevice("B", log), 0);
    // Resuming a studio that was not suspended must not reach the devices.
    studio->resumeDevices();
    EXPECT_TRUE(log.empty());
    studio->suspendDevices();
    // Suspending does not nest: two calls log one pass, and the first resumeDevices() below ends
    // the suspension.
    studio->suspendDevices();
    EXPECT_TRUE(studio->areDevicesSuspended());
    studio->resumeDevices();
    studio->resumeDevices();
    EXPECT_FALSE(studio->areDevicesSuspended());
    EXPECT_EQ(log, (std::vector<std::string>{"suspend A", "suspend B", "resume B", "resume A"}));
}

// Adds a device to the studio the first time it is suspended.
class AddingDevice : public LoggingDevice
{
public:
    // The log is passed to the base and also kept here, because the base's own reference is
    // private. Both name the same vector.
    AddingDevice(PStudio& studio, std::vector<std::string>& log) : LoggingDevice("A", log), studio_(studio), log_(log) {}
    void suspend() override
    {
        LoggingDevice::suspend();
        // The pass starts again after the addition, so suspend() runs a second time on this
        // device. Without the flag it would create another "B", which the studio refuses as a
        // taken name and which nobody would release.
        if (!added_) {
            added_ = true;
            studio_.addDevice(new LoggingDevice("B", log_), 0);
        }
    }

private:
    // A plain reference, not a counted one: the studio owns this device, and a counted reference
    // back would keep both alive.
    PStudio& studio_;
    std::vector<std::string>& log_;
    bool added_ = false;
};

TEST(PStudio, ADeviceAddedWhileSuspendingStartsThePassAgain)
{
    std::vector<std::string> log;
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    studio->addDevice(new AddingDevice(*studio, log), 0);
    studio->suspendDevices();
    // The first pass suspends A, which adds B. The pass then begins again at the front with A and
    // goes on to B. A device must therefore bear being suspended twice without a resume between.
    EXPECT_EQ(log, (std::vector<std::string>{"suspend A", "suspend A", "suspend B"}));
}

// A device whose one setting is read from its binary form: an int32 level.
class BinaryLevelDevice : public PDevice
{
public:
    explicit BinaryLevelDevice(const char* name) : PDevice(name, name) {}
    bool readBinary(CmStreamContext& archive) override
    {
        // Counted before the refusal is looked at, so that reads equal to 0 proves the studio
        // never offered the device its bytes.
        ++reads;
        // A refusing device returns before it touches the stream, so its level keeps the value it
        // had.
        return !refuses && archive.getStreamer().readInt32(level);
    }
    bool writeBinary(CmStreamContext& archive) const override
    {
        return !refusesWrite && archive.getStreamer().writeInt32(level);
    }
    // The attribute form of the same state, used when the studio stores into FAttributes and not
    // into a binary block.
    bool store(FAttributes& attributes) const override { return attributes.setInt("Level", level); }
    void resetNode() override { level = 0; }
    int32_t level = 0;
    int32_t reads = 0;
    bool refuses = false;
    bool refusesWrite = false;

protected:
    // Protected, so that a test cannot delete the device through this type. It has to go through
    // release(), which respects the references the studio holds.
    ~BinaryLevelDevice() override = default;
};

// One record of a binary block: the device's name and the level its bytes hold (none: no bytes).
struct BlockRecord
{
    const char* name;
    int32_t level;
    // Marks a record whose size is written as 0 with no bytes behind it. The level is then
    // ignored.
    bool empty = false;
};

// The block as an older project file holds it, big-endian.
IPtr<FMemoryStream> blockOf(const std::vector<BlockRecord>& records)
{
    IPtr<FMemoryStream> block = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The order has to be set before the first number is written, since it decides how the bytes
    // of each int32 are laid down.
    block->setByteOrder(FStreamer::kBigEndian);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(block->writeInt32(int32_t(records.size())));
    for (const BlockRecord& record : records) {
        EXPECT_TRUE(writeArchivedString(*block, ConstString(record.name)));
        // The size counts the bytes of the state alone: 4 for the one int32 level, 0 for an empty
        // record.
        EXPECT_TRUE(block->writeInt32(record.empty ? 0 : 4));
        if (!record.empty) {
            EXPECT_TRUE(block->writeInt32(record.level));
        }
    }
    block->rewind();
    return block;
}

bool readBlock(PStudio& studio, FMemoryStream& block)
{
    // Rewinding here lets a test read the same block again, or read one whose position was left
    // behind its last write.
    block.rewind();
    // False opens the archive for reading; writtenBlock() passes true to write.
    CmObjectArchive archive(block, false);
    return studio.readDeviceStates(archive);
}

struct StudioDeviceStates : ::testing::Test
{
    // From here on the studio owns both devices, and the fixture's plain pointers are borrowed.
    // Mixer is stored with the project and Remote is not. The studio is already active when a test
    // starts, so devices are added to a running one.
    void SetUp() override
    {
        ASSERT_TRUE(studio->addDevice(stored, PDeviceNode::kStoredWithProject));
        ASSERT_TRUE(studio->addDevice(unstored, 0));
        studio->activateDevices();
    }
    // Deactivates while the fixture still holds the studio; its reference goes later, when the
    // fixture is destroyed.
    void TearDown() override { studio->deactivateDevices(); }

    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    BinaryLevelDevice* stored = new BinaryLevelDevice("Mixer");
    BinaryLevelDevice* unstored = new BinaryLevelDevice("Remote");
};

TEST_F(StudioDeviceStates, StoredDevicesReadTheirBytesAndTheStatesOfMissingOnesWaitForTheirDevice)
{
    // Five records, one for each case: Mixer reads its 7, Remote is present but not stored, Gone
    // and Later have no device and are kept, and Blank has no bytes to keep. That leaves two
    // missing devices.
    IPtr<FMemoryStream> block =
        blockOf({{"Mixer", 7}, {"Remote", 9}, {"Gone", 11}, {"Blank", 0, true}, {"Later", 13}});
    ASSERT_TRUE(readBlock(*studio, *block));
    EXPECT_EQ(stored->level, 7);
    EXPECT_EQ(unstored->reads, 0) << "a device not stored with the project ignores its bytes";
    EXPECT_EQ(studio->countMissingDevices(), 2) << "an empty record is passed over";

    auto* gone = new BinaryLevelDevice("Gone");
    // Adding a device under a kept name hands it the waiting state at once: Gone gets 11, and the
    // count falls from 2 to 1.
    ASSERT_TRUE(studio->addDevice(gone, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(gone->level, 11);
    EXPECT_EQ(studio->countMissingDevices(), 1);

    // The attribute form has no place for a state in binary form: it is left out and kept.
    IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(studio->storeDeviceStates(*states));
    // The two names are Mixer and Gone. Remote is not stored with the project, and Later has its
    // state in binary form only.
    EXPECT_EQ(states->getListCount("StoredDevices"), 2);
    EXPECT_EQ(states->getAttributes("Later"), nullptr);
    EXPECT_EQ(studio->countMissingDevices(), 1);
}

TEST_F(StudioDeviceStates, ABlockReplacesTheKeptStatesAndARefusalStopsTheRead)
{
    // The temporary block lives until the end of the full statement, so dereferencing it in the
    // argument is enough for the whole read.
    ASSERT_TRUE(readBlock(*studio, *blockOf({{"First", 1}})));
    ASSERT_TRUE(readBlock(*studio, *blockOf({{"Second", 2}})));
    // One and not two: the second block dropped the state kept for First. The device added below
    // under that name is therefore offered nothing.
    EXPECT_EQ(studio->countMissingDevices(), 1);
    auto* first = new BinaryLevelDevice("First");
    ASSERT_TRUE(studio->addDevice(first, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(first->reads, 0);

    stored->refuses = true;
    // Mixer comes first and refuses, so the read ends there. The state kept for Second is gone as
    // well, since a new block replaces the kept states even when its read fails.
    EXPECT_FALSE(readBlock(*studio, *blockOf({{"Mixer", 5}, {"Third", 3}})));
    EXPECT_EQ(studio->countMissingDevices(), 0) << "the records after the refusal stay unread";
}

TEST_F(StudioDeviceStates, EveryCutAndEveryDamagedCountOfABlockIsRefused)
{
    IPtr<FMemoryStream> whole = blockOf({{"Mixer", 7}, {"Gone", 11}});
    // Tries every shorter length, from the empty stream up to one byte less than the whole block.
    for (int64_t size = 0; size < whole->getSize(); ++size) {
        SCOPED_TRACE(size);
        IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream(whole->getData(), int32_t(size)));
        // The new stream needs the same byte order as the whole block. Otherwise the read could
        // fail over misread numbers and not over the missing bytes.
        cut->setByteOrder(FStreamer::kBigEndian);
        EXPECT_FALSE(readBlock(*studio, *cut));
    }
    // Counts and sizes no stream of this length can hold: the record count, the first name's
    // byte count and the first record's size.
    for (int32_t at : {0, 4, 4 + 4 + 6}) {
        for (int32_t damaged : {-1, 1 << 30}) {
            SCOPED_TRACE(testing::Message() << at << " " << damaged);
            // Built anew for each value, so that one damaged number at a time is tested.
            IPtr<FMemoryStream> block = blockOf({{"Mixer", 7}, {"Gone", 11}});
            block->seek(at, FStreamer::kSeekSet);
            ASSERT_TRUE(block->writeInt32(damaged));
            EXPECT_FALSE(readBlock(*studio, *block));
        }
    }
    // The refused reads must not spoil the studio: the undamaged block is still accepted
    // afterwards.
    EXPECT_TRUE(readBlock(*studio, *whole));
    EXPECT_EQ(stored->level, 7);
}

// The block the studio writes, big-endian as the project root gives it.
IPtr<FMemoryStream> writtenBlock(PStudio& studio, bool& written)
{
    IPtr<FMemoryStream> block = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    block->setByteOrder(FStreamer::kBigEndian);
    CmObjectArchive archive(*block, true);
    // The result goes out through the parameter, because the block is returned even when writing
    // failed.
    written = studio.writeDeviceStates(archive);
    return block;
}

std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    // Copies the stream's whole content whatever its position, so a block just written can be
    // compared with one that was rewound.
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

TEST_F(StudioDeviceStates, TheWrittenBlockIsTheOneReadWithTheKeptBinaryStatesBehindTheDevices)
{
    // Gone stands before Mixer here on purpose. The written block has them the other way round,
    // which shows that the order comes from the studio and not from the block read.
    ASSERT_TRUE(readBlock(*studio, *blockOf({{"Gone", 11}, {"Mixer", 7}})));
    auto* broken = new BinaryLevelDevice("Broken");
    ASSERT_TRUE(studio->addDevice(broken, PDeviceNode::kStoredWithProject | PDeviceNode::kActivationFailed));
    // A kept state in attribute form has no place in the block and is dropped.
    IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
    // The attribute form has two parts: a list of names under "StoredDevices", and for each name
    // an attributes object stored under that name.
    states->addString8("StoredDevices", "Attributed");
    IPtr<FAttributes> attributed = IPtr<FAttributes>::adopt(new FAttributes);
    attributed->setInt("Level", 3);
    // detach() gives up the local pointer's reference, so that the object now belongs to states.
    states->setObject("Attributed", attributed.detach(), true);
    ASSERT_TRUE(studio->restoreDeviceStates(*states));
    // Gone in binary form and Attributed in attribute form: restoring from attributes leaves the
    // state kept from the block in place.
    ASSERT_EQ(studio->countMissingDevices(), 2);

    bool written = false;
    IPtr<FMemoryStream> block = writtenBlock(*studio, written);
    ASSERT_TRUE(written);
    // Writing changes what the studio keeps: the state in attribute form is dropped, and the one
    // in binary form stays.
    EXPECT_EQ(studio->countMissingDevices(), 1);
    EXPECT_EQ(bytesOf(*block), bytesOf(*blockOf({{"Mixer", 7}, {"Gone", 11}})))
        << "the stored device first, then the kept state; neither the device not stored nor the one "
           "whose activation failed";

    // Set back to 0, so that the 7 found below can only come from the block just written.
    stored->level = 0;
    ASSERT_TRUE(readBlock(*studio, *block));
    EXPECT_EQ(stored->level, 7);
    EXPECT_EQ(studio->countMissingDevices(), 1);
    auto* gone = new BinaryLevelDevice("Gone");
    ASSERT_TRUE(studio->addDevice(gone, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(gone->level, 11);
}

TEST_F(StudioDeviceStates, TheStateOfADeviceWhoseActivationFailedIsKeptAndWrittenAgain)
{
    auto* broken = new BinaryLevelDevice("Broken");
    ASSERT_TRUE(studio->addDevice(broken, PDeviceNode::kStoredWithProject | PDeviceNode::kActivationFailed));
    // A device whose activation failed is treated like a missing one: its record is kept and
    // counts as missing, although a device of that name is present.
    ASSERT_TRUE(readBlock(*studio, *blockOf({{"Mixer", 7}, {"Broken", 5}})));
    EXPECT_EQ(broken->reads, 0) << "a device whose activation failed reads nothing";
    EXPECT_EQ(studio->countMissingDevices(), 1);

    bool written = false;
    IPtr<FMemoryStream> block = writtenBlock(*studio, written);
    ASSERT_TRUE(written);
    EXPECT_EQ(bytesOf(*block), bytesOf(*blockOf({{"Mixer", 7}, {"Broken", 5}})))
        << "saving the project again keeps the state the device could not take";
}

TEST_F(StudioDeviceStates, AKeptStateWhoseDeviceCameBackIsNotWrittenAndARefusingDeviceFailsTheBlock)
{
    ASSERT_TRUE(readBlock(*studio, *blockOf({{"Later", 13}})));
    // Present again but not stored with the project: the kept record is no longer carried.
    studio->addDevice(new BinaryLevelDevice("Later"), 0);
    // Adding the device does not take the state away, as it is not stored with the project. The
    // kept record goes at the next write, which brings the count to 0.
    ASSERT_EQ(studio->countMissingDevices(), 1);
    bool written = false;
    IPtr<FMemoryStream> block = writtenBlock(*studio, written);
    ASSERT_TRUE(written);
    EXPECT_EQ(studio->countMissingDevices(), 0);
    // Mixer was not in the block read, so it is written with its initial level 0.
    EXPECT_EQ(bytesOf(*block), bytesOf(*blockOf({{"Mixer", 0}})));

    stored->refusesWrite = true;
    // One device that fails to write makes the whole write fail. The returned block is of no use
    // then and is ignored.
    writtenBlock(*studio, written);
    EXPECT_FALSE(written);
}

// A device that takes its level from its stored attributes, or refuses them.
class AttributedLevelDevice final : public BinaryLevelDevice
{
public:
    using BinaryLevelDevice::BinaryLevelDevice;
    bool restore(const FAttributes& attributes) override
    {
        // The refusal comes before the level is read, so a refusing device keeps its old level.
        return !refuses && attributes.getInt32("Level", level);
    }
};

// A device that takes its level from its stored attributes, or refuses them, and whose stored
// state differs at every write (a count of the writes beside the level).
class CountingLevelDevice final : public BinaryLevelDevice
{
public:
    using BinaryLevelDevice::BinaryLevelDevice;
    bool restore(const FAttributes& attributes) override { return !refuses && attributes.getInt32("Level", level); }
    bool store(FAttributes& attributes) const override
    {
        // Each call stores a higher number, so two stores of an unchanged device still differ.
        // Comparing its stored states would report a change that nobody made.
        return attributes.setInt("Writes", ++writes) && BinaryLevelDevice::store(attributes);
    }
    // Mutable because store() is const and still has to count.
    mutable int32_t writes = 0;
};

IPtr<FAttributes> levelState(int32_t level)
{
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
    state->setInt("Level", level);
    return state;
}

// The names listed as stored and the level stored under each.
std::vector<std::pair<std::string, int32_t>> storedLevels(PStudio& studio)
{
    IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
    // Each call is a full save through the studio. Tests call this twice in a row to see whether
    // the first save altered what the second one stores.
    EXPECT_TRUE(studio.storeDeviceStates(*states));
    std::vector<std::pair<std::string, int32_t>> levels;
    String name;
    while (states->getNextString("StoredDevices", name)) {
        // Stays -1 when a name is listed with no state under it, which sets that case apart from a
        // stored level of 0.
        int32_t level = -1;
        if (FAttributes* state = states->getAttributes(ConstString(name.text8())))
            state->getInt32("Level", level);
        levels.emplace_back(name.text8(), level);
    }
    return levels;
}

TEST_F(StudioDeviceStates, AKeptStateTheDeviceAddedLaterRefusesIsStoredAgainUntilTheDeviceChanges)
{
    IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
    states->addString8("StoredDevices", "Later");
    states->setObject("Later", levelState(13).detach(), true);
    ASSERT_TRUE(studio->restoreDeviceStates(*states));
    auto* later = new AttributedLevelDevice("Later");
    later->level = 4;
    later->refuses = true;
    // The device is offered the kept 13 on being added and refuses it. The addition still
    // succeeds.
    ASSERT_TRUE(studio->addDevice(later, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(later->level, 4);

    using Levels = std::vector<std::pair<std::string, int32_t>>;
    // The refused 13 is stored in place of the device's own 4, and the first save must not use it
    // up.
    for (int32_t save = 0; save < 2; ++save)
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Later", 13}})) << "save " << save;

    // A change made afterwards is the device's own state to store.
    later->level = 5;
    // The device now stores 5 where it stored 4 after the refusal, so its own state replaces the
    // refused one.
    EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Later", 5}}));

    // A kept state the device takes is its own from then on.
    auto* taking = new AttributedLevelDevice("Taking");
    IPtr<FAttributes> more = IPtr<FAttributes>::adopt(new FAttributes);
    more->addString8("StoredDevices", "Taking");
    more->setObject("Taking", levelState(8).detach(), true);
    ASSERT_TRUE(studio->restoreDeviceStates(*more));
    ASSERT_TRUE(studio->addDevice(taking, PDeviceNode::kStoredWithProject));
    EXPECT_EQ(taking->level, 8);
    taking->level = 9;
    EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Later", 5}, {"Taking", 9}}));
}

TEST_F(StudioDeviceStates, AStateAPresentDeviceRefusesIsStoredAgainUntilTheDeviceChanges)
{
    auto* present = new AttributedLevelDevice("Present");
    present->level = 4;
    present->refuses = true;
    ASSERT_TRUE(studio->addDevice(present, PDeviceNode::kStoredWithProject));
    IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
    states->addString8("StoredDevices", "Present");
    states->setObject("Present", levelState(13).detach(), true);
    // False, because a device that is present refused its state. Where the device is still
    // missing, the restore succeeds and the state waits.
    EXPECT_FALSE(studio->restoreDeviceStates(*states));
    EXPECT_EQ(present->level, 4);

    using Levels = std::vector<std::pair<std::string, int32_t>>;
    for (int32_t save = 0; save < 2; ++save)
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Present", 13}})) << "save " << save;

    // A change made afterwards is the device's own state to store.
    present->level = 5;
    EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Present", 5}}));
}

TEST_F(StudioDeviceStates, ARefusedStateGoesWithItsDeviceAndOnlyWhenTheDeviceTookANewState)
{
    using Levels = std::vector<std::pair<std::string, int32_t>>;
    // A device refuses the state it is given; whether the user changes it afterwards, and whether
    // it is removed then.
    const struct
    {
        const char* name;
        bool changed;
        bool removed;
        // The levels expected from a save: 13 is the refused state, 5 the device's own state after
        // a change. A removed device is not listed at all.
        Levels saved;
    } cases[] = {
        {"Kept", false, false, {{"Mixer", 0}, {"Kept", 13}}},
        {"Changed", true, false, {{"Mixer", 0}, {"Changed", 5}}},
        {"Removed", false, true, {{"Mixer", 0}}},
        {"ChangedRemoved", true, true, {{"Mixer", 0}}},
    };
    for (const auto& c : cases) {
        // Each case runs along both ways to a refusal: during the restore, or later when the
        // device is added and offered the kept state.
        for (const bool present : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (present ? ", present at the restore" : ", added later"));
            studio->storedDevicesRestored();
            auto* device = new AttributedLevelDevice(c.name);
            // Differs from the refused 13 and the changed 5, so the number saved tells which state
            // was stored.
            device->level = 4;
            device->refuses = true;
            if (present) {
                ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
            }
            IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
            states->addString8("StoredDevices", c.name);
            states->setObject(c.name, levelState(13).detach(), true);
            EXPECT_EQ(studio->restoreDeviceStates(*states), !present);
            if (!present) {
                ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
            }
            ASSERT_EQ(device->level, 4);
            if (c.changed)
                device->level = 5;
            if (c.removed) {
                // removeChild() leaves the device's reference with the caller, so a release has to
                // follow.
                ASSERT_TRUE(device->getParent()->removeChild(device));
                device->release();
            }
            EXPECT_EQ(storedLevels(*studio), c.saved);
            EXPECT_EQ(storedLevels(*studio), c.saved) << "saved again";
            // The next round adds a device of the same name, which would be refused while this one
            // is still in the studio.
            if (!c.removed) {
                ASSERT_TRUE(device->getParent()->removeChild(device));
                device->release();
            }
        }
    }
}

TEST_F(StudioDeviceStates, ADeviceThatRefusedItsStateAndIsAddedBackKeepsAChangeMadeBeforeItWasTakenOut)
{
    using Levels = std::vector<std::pair<std::string, int32_t>>;
    const struct
    {
        bool changed;
        Levels saved;
    } cases[] = {{false, {{"Mixer", 0}, {"Back", 13}}}, {true, {{"Mixer", 0}, {"Back", 5}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed ? "changed before it was taken out" : "unchanged");
        studio->storedDevicesRestored();
        auto* device = new AttributedLevelDevice("Back");
        device->level = 4;
        device->refuses = true;
        ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
        IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
        states->addString8("StoredDevices", "Back");
        states->setObject("Back", levelState(13).detach(), true);
        EXPECT_FALSE(studio->restoreDeviceStates(*states));
        if (c.changed)
            device->level = 5;
        // Taken out, its reference handed here, and given back to the studio without a save
        // between: the refused state is the device's again only while the device stores what it
        // stored right after the refusal.
        ASSERT_TRUE(device->getParent()->removeChild(device));
        // While the device is out, neither its name nor its refused state is listed.
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}}));
        ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
        ASSERT_EQ(device->level, c.changed ? 5 : 4);
        // Unchanged, the device still stores the 4 it stored after the refusal, so 13 is saved for
        // it again. Changed, it stores 5, and that wins over the refused state.
        EXPECT_EQ(storedLevels(*studio), c.saved);
        EXPECT_EQ(storedLevels(*studio), c.saved) << "saved again";
        ASSERT_TRUE(device->getParent()->removeChild(device));
        device->release();
    }
}

TEST_F(StudioDeviceStates, ARefusedStateOfADeviceWhoseStateDiffersAtEveryWriteGoesOnlyWhenItChanges)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present at the restore" : "added later");
        studio->storedDevicesRestored();
        auto* device = new CountingLevelDevice("Counting");
        device->level = 4;
        device->refuses = true;
        if (present) {
            ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
        }
        IPtr<FAttributes> states = IPtr<FAttributes>::adopt(new FAttributes);
        states->addString8("StoredDevices", "Counting");
        states->setObject("Counting", levelState(13).detach(), true);
        EXPECT_EQ(studio->restoreDeviceStates(*states), !present);
        if (!present) {
            ASSERT_TRUE(studio->addDevice(device, PDeviceNode::kStoredWithProject));
        }

        using Levels = std::vector<std::pair<std::string, int32_t>>;
        // The write counter moves on at every save, yet that alone must not count as a change: the
        // refused 13 is stored each time.
        for (int32_t save = 0; save < 3; ++save)
            EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Counting", 13}})) << "save " << save;
        // Clearing the marks is not a change either, so the refused state must outlast it.
        studio->clearModified();
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Counting", 13}})) << "after the marks are cleared";

        // The user's change marks the device: its own state is stored from then on.
        device->level = 5;
        // For this device the mark is what shows the change, as its stored states differ in any
        // case.
        device->markModified();
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Counting", 5}}));
        // With the mark cleared again the refused 13 must not return: once the device's own state
        // has been stored, the refused one is gone for good.
        studio->clearModified();
        EXPECT_EQ(storedLevels(*studio), (Levels{{"Mixer", 0}, {"Counting", 5}})) << "saved, then saved again";
        // Frees the name for the second round, which adds another device called "Counting".
        ASSERT_TRUE(device->getParent()->removeChild(device));
        device->release();
    }
}

} // namespace
} // namespace vorn
