// Tests of the record-minutes estimate: channels grouped by volume, the fallback entry, the
// bytes per frame of each record format, and unreadable volumes left out.
#include "vstprocessor/vstrecordspace.h"

#include "vstprocessor/vstdeck.h"
#include "vstprocessor/tests/emptymixer.h"
#include "vstprocessor/tests/rootratetesting.h"
#include "vstprocessor/vstprocessroot.h"

#include "collect/fmessage.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

// The returned pointer adopts the reference that new creates, so the path lives as long as the
// last IPtr that holds it. Tests that pass get() to a channel entry must keep the IPtr in a local
// until the estimate is done.
IPtr<FNPath> folder(const char16_t* text)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kFolder));
}

// Volumes with a fixed free space each; a volume whose space is negative cannot be read.
class FakeVolumes final : public IRecordVolumes
{
public:
    // Volumes are searched in the order they are added, so of two nested roots the inner one would
    // have to be added first to be found.
    void add(const char16_t* root, int64_t freeBytes) { volumes_.push_back({folder(root), freeBytes}); }

    // A match returns a new FNPath on every call, so two folders on one volume get different
    // pointers. Grouping them into one entry therefore has to compare the paths, not the pointers.
    FNPath* getVolumeRoot(const FNPath& path) override
    {
        for (const Volume& volume : volumes_)
            if (volume.root->isEqual(&path) || path.isInside(*volume.root))
                return new FNPath(*volume.root);
        // A folder outside every added root has no volume, as with \srv\missing below.
        return nullptr;
    }
    // Only the root itself matches here, not a folder inside it. An entry made for \mnt\a\records
    // on the volume \mnt\a can thus be measured only if it carries the path \mnt\a.
    bool getFreeBytes(const FNPath& path, uint64_t& freeBytes) override
    {
        // Failed queries count too, so a test can tell that an unreadable volume was asked once
        // and not retried.
        ++queries;
        for (const Volume& volume : volumes_)
            if (volume.root->isEqual(&path) && volume.freeBytes >= 0) {
                freeBytes = uint64_t(volume.freeBytes);
                return true;
            }
        return false;
    }

    int32_t queries = 0;

private:
    struct Volume
    {
        IPtr<FNPath> root;
        // Negative means unreadable: getFreeBytes then returns false and leaves the caller's value
        // untouched, while getVolumeRoot still finds the root.
        int64_t freeBytes;
    };
    std::vector<Volume> volumes_;
};

struct Estimate
{
    std::vector<IPtr<VSTDriveChannelAssoc>> entries;
    int32_t minutes = 0;
};

// Runs the two steps in their required order: the channels are first gathered into entries, then
// the entries are measured. The entries are returned as well, so that a test can check the
// grouping apart from the minutes. An entry may hold deviceFolder itself, which is why it is not
// const.
Estimate estimate(const std::vector<RecordSpaceChannel>& channels, FNPath& deviceFolder, FakeVolumes& volumes,
                  const RecordSpaceFormat& format)
{
    Estimate result;
    collectRecordVolumes(channels, deviceFolder, volumes, result.entries);
    result.minutes = estimateRecordMinutes(result.entries, format, volumes);
    return result;
}

TEST(VstRecordSpaceTest, WithoutRecordEnabledChannelsTheDeviceFolderTakesTheWidestChannel)
{
    FakeVolumes volumes;
    IPtr<FNPath> records = folder(u"\\mnt\\a\\records");
    // The volume's root is the record folder itself, because the fallback entry keeps the device
    // folder's own path and the fake measures only an exact root.
    volumes.add(u"\\mnt\\a\\records", 10584000000);
    const Estimate result = estimate({{2, false, nullptr}, {1, false, nullptr}}, *records, volumes, {16, 44100.0});

    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0]->getPath(), records.get());
    EXPECT_EQ(result.entries[0]->getChannelCount(), 2);
    // Two channels of 2 bytes at 44100 Hz take 176400 bytes a second, or 10584000 a minute;
    // 10584000000 bytes free last 1000 minutes. The widths are not added up: the widest, 2, counts
    // and not 2 + 1.
    EXPECT_EQ(result.minutes, 1000);
}

TEST(VstRecordSpaceTest, ChannelsOnOneVolumeFormOneEntryAndTheSmallerVolumeWins)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 10584000000);
    volumes.add(u"\\mnt\\b", 5292000000);
    IPtr<FNPath> device = folder(u"\\mnt\\a\\records");
    IPtr<FNPath> sameVolume = folder(u"\\mnt\\a\\records\\vocals");
    IPtr<FNPath> otherVolume = folder(u"\\mnt\\b\\takes");

    // A record-enabled channel with a null folder records into the device folder. Both folders lie
    // under \mnt\a, so their widths add up to 4 and the 1000 minutes for two channels halve to
    // 500.
    const Estimate one = estimate({{2, true, nullptr}, {2, true, sameVolume.get()}}, *device, volumes, {16, 44100.0});
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0]->getChannelCount(), 4);
    EXPECT_EQ(one.minutes, 500);

    // Now the volumes differ and each entry keeps its own width of 2: \mnt\a lasts 1000 minutes,
    // \mnt\b with half the space 500, and the smaller number is the answer.
    const Estimate two = estimate({{2, true, nullptr}, {2, true, otherVolume.get()}}, *device, volumes, {16, 44100.0});
    ASSERT_EQ(two.entries.size(), 2u);
    EXPECT_EQ(two.entries[0]->getChannelCount(), 2);
    EXPECT_EQ(two.entries[1]->getChannelCount(), 2);
    EXPECT_EQ(two.minutes, 500);
}

TEST(VstRecordSpaceTest, BytesPerFrameFollowTheFormat)
{
    // Each case has two channels and the same free space, so only bytes per sample and rate vary.
    // Minutes are cut, not rounded: 24 bits take 15876000 bytes a minute, which gives 666.67 and
    // so 666; the rate times 1.001 gives 999.0009 and so 999.
    struct Case
    {
        RecordSpaceFormat format;
        int32_t minutes;
    } cases[] = {
        {{16, 44100.0}, 1000},
        {{24, 44100.0}, 666},
        {{32, 44100.0}, 500},
        {{16, 88200.0}, 500},
        {{16, 44100.0 * 1.001}, 999},
    };
    for (const Case& c : cases) {
        FakeVolumes volumes;
        IPtr<FNPath> records = folder(u"\\mnt\\a");
        volumes.add(u"\\mnt\\a", 10584000000);
        EXPECT_EQ(estimate({{2, true, nullptr}}, *records, volumes, c.format).minutes, c.minutes) << c.format.bitDepth;
    }
}

// 1000 bytes last less than a minute, so the first entry gives 0 and the second 1000. Zero is a
// real result here; taking it for "no minimum found yet" would let the later volume replace it and
// report 1000 minutes on a full disk.
TEST(VstRecordSpaceTest, ZeroMinutesOnAnEarlierVolumeStayZero)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 1000);
    volumes.add(u"\\mnt\\b", 10584000000);
    IPtr<FNPath> device = folder(u"\\mnt\\a\\records");
    IPtr<FNPath> other = folder(u"\\mnt\\b\\takes");
    EXPECT_EQ(estimate({{2, true, nullptr}, {2, true, other.get()}}, *device, volumes, {16, 44100.0}).minutes, 0);
}

// One estimate asks each volume once and answers the minutes of the volume a folder lies on: a
// folder on an unreadable volume, or on none of the entries, gives -1.
TEST(VstRecordSpaceTest, AnEstimateTellsTheMinutesOfEachFoldersVolume)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 10584000000);
    volumes.add(u"\\mnt\\b", 5292000000);
    volumes.add(u"\\mnt\\c", -1);
    IPtr<FNPath> device = folder(u"\\mnt\\a\\records");
    IPtr<FNPath> other = folder(u"\\mnt\\b\\takes");
    IPtr<FNPath> unreadable = folder(u"\\mnt\\c\\takes");
    // This local hides the helper function of the same name, so the test calls the two steps
    // directly; it also needs the minutes of the single entries, which the helper does not ask
    // for.
    RecordSpaceEstimate estimate;
    collectRecordVolumes({{2, true, nullptr}, {4, true, other.get()}, {2, true, unreadable.get()}}, *device, volumes,
                         estimate.entries);
    estimate.minutes = estimateRecordMinutes(estimate.entries, {16, 44100.0}, volumes, &estimate.entryMinutes);
    EXPECT_EQ(volumes.queries, 3);
    EXPECT_EQ(estimate.minutes, 250);
    // The list runs parallel to the entries. Four channels on \mnt\b take 21168000 bytes a minute,
    // so 5292000000 bytes last 250. The unreadable volume keeps its place with -1, which does not
    // count as the smallest.
    EXPECT_EQ(estimate.entryMinutes, (std::vector<int32_t>{1000, 250, -1}));
    const struct
    {
        IPtr<FNPath> folder;
        int32_t minutes;
    } cases[] = {
        {folder(u"\\mnt\\a\\records\\vocals"), 1000},
        {other, 250},
        {unreadable, -1},
        {folder(u"\\mnt\\d"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimate.minutesOf(*c.folder), c.minutes) << c.minutes;
}

TEST(VstRecordSpaceTest, UnreadableVolumesAndFoldersWithoutRootAreLeftOut)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", -1);
    volumes.add(u"\\mnt\\b", 10584000000);
    IPtr<FNPath> device = folder(u"\\mnt\\a\\records");
    IPtr<FNPath> other = folder(u"\\mnt\\b\\takes");
    IPtr<FNPath> nowhere = folder(u"\\srv\\missing");

    const Estimate mixed =
        estimate({{2, true, nullptr}, {2, true, other.get()}, {1, true, nowhere.get()}}, *device, volumes, {16, 44100.0});
    // The unreadable volume still forms an entry, since its root is known, but the folder without
    // a root forms none. Only \mnt\b gives minutes, and they decide the result.
    EXPECT_EQ(mixed.entries.size(), 2u);
    EXPECT_EQ(mixed.minutes, 1000);

    // With no readable volume left the answer is -1, which differs from the 0 of a full one.
    const Estimate unreadable = estimate({{2, true, nullptr}}, *device, volumes, {16, 44100.0});
    EXPECT_EQ(unreadable.minutes, -1);
}

// Four bits make no whole byte and a rate of 0 uses no space per second; either would lead to a
// division by zero, so both give -1 although the volume is readable.
TEST(VstRecordSpaceTest, FormatsWithoutWholeBytesOrRateGiveNoEstimate)
{
    FakeVolumes volumes;
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    volumes.add(u"\\mnt\\a", 10584000000);
    EXPECT_EQ(estimate({{2, true, nullptr}}, *records, volumes, {4, 44100.0}).minutes, -1);
    EXPECT_EQ(estimate({{2, true, nullptr}}, *records, volumes, {16, 0.0}).minutes, -1);
}

TEST(VstRecordSpaceTest, AClonedEntrySharesThePath)
{
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    auto entry = IPtr<VSTDriveChannelAssoc>::adopt(new VSTDriveChannelAssoc(records.get(), 3));
    // clone returns a new object whose reference the caller adopts. The copy points to the same
    // FNPath object, so a change to that path would show in both entries.
    auto copy = IPtr<CmObject>::adopt(entry->clone());
    auto* assoc = static_cast<VSTDriveChannelAssoc*>(copy.get());
    EXPECT_EQ(assoc->getPath(), records.get());
    EXPECT_EQ(assoc->getChannelCount(), 3);
    EXPECT_TRUE(entry->isTypeOf("VSTDriveChannelAssoc"));
    EXPECT_TRUE(entry->isTypeOf("FObject"));
}

// Reports audio channels of fixed widths, none record-enabled.
class WidthsMixer final : public testing::EmptyMixer
{
public:
    void collectRecordSpaceChannels(std::vector<RecordSpaceChannel>& channels) const override
    {
        // The null folder and the false flag leave the estimate with its fallback: the device
        // folder with the widest of these widths.
        for (int32_t width : widths)
            channels.push_back({width, false, nullptr});
    }

    std::vector<int32_t> widths;
};

class AnnouncingDeck : public VstDeck
{
public:
    explicit AnnouncingDeck(VstProcessRoot* root = nullptr) : VstDeck(root) {}
    // Keeps the messages in a list instead of passing them on to VstDeck, so announcements can be
    // counted.
    void updateDone(int32_t message) override { messages.push_back(message); }
    int32_t countMinutesMessages() const
    {
        return int32_t(std::count(messages.begin(), messages.end(), kMsgRecordMinutesLeft));
    }
    std::vector<int32_t> messages;
};

TEST(VstRecordSpaceTest, TheDeckAnnouncesChangedMinutesAndClearsTheDueCheck)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 10584000000);
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    WidthsMixer mixer;
    mixer.widths = {1, 2};
    auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck());
    deck->setMixer(&mixer);

    deck->checkRecordSpace(volumes);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 0) << "no record folder: nothing happens";
    // Without a folder the check stays due, so it can run once a folder is set.
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));

    deck->setRecordFolder(records.get());
    deck->checkRecordSpace(volumes);
    // The mixer's widest channel is 2, which gives the 1000 minutes; the fallback width of 1 would
    // give 2000.
    EXPECT_EQ(deck->getRecordMinutesLeft(), 1000);
    EXPECT_EQ(deck->countMinutesMessages(), 1);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));

    deck->checkRecordSpace(volumes);
    EXPECT_EQ(deck->countMinutesMessages(), 1) << "unchanged minutes are not announced again";

    // A new bit depth changes the bytes per frame, so it makes the check due again; the minutes
    // themselves change only when the check runs.
    ASSERT_TRUE(deck->setRecordBitDepth(24));
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    deck->checkRecordSpace(volumes);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 666);
    EXPECT_EQ(deck->countMinutesMessages(), 2);
    deck->setMixer(nullptr);
}

TEST(VstRecordSpaceTest, UnreadableSpaceKeepsTheLastMinutes)
{
    FakeVolumes readable;
    readable.add(u"\\mnt\\a", 10584000000);
    FakeVolumes unreadable;
    unreadable.add(u"\\mnt\\a", -1);
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck());
    deck->setRecordFolder(records.get());
    deck->checkRecordSpace(readable);
    ASSERT_EQ(deck->getRecordMinutesLeft(), 2000) << "without a mixer the fallback width is 1";
    // The estimate is -1 this time. The deck keeps 2000 rather than showing -1, and the failed
    // check does not make itself due again.
    deck->checkRecordSpace(unreadable);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 2000);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
}

// A take records at the rate the engine's root plays at, the hardware's: where the hardware
// refused the project's pull factor the minutes left count the frames at the hardware's rate, not
// at the project's rate times the factor; where the hardware runs pulled, at the pulled rate.
TEST(VstRecordSpaceTest, TheMinutesCountFramesAtTheRateTheEnginesRootPlaysAt)
{
    struct Case
    {
        double played;
        // One channel of 16 bits at 44100 Hz lasts 2000 minutes; at 44100 * 1.001 it is 1998.002,
        // cut to 1998. A count at the project's rate times the factor would give 1998 in both
        // cases, so the first case tells the two apart.
        int32_t minutes;
        const char* what;
    } cases[] = {
        {44100.0, 2000, "the hardware refused the pull factor"},
        {44100.0 * 1.001, 1998, "the hardware runs pulled"},
    };
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 10584000000);
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    for (const Case& c : cases) {
        auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck(root.get()));
        deck->setRecordFolder(records.get());
        deck->setSampleRate(44100.0, 1.001, false);
        // The root opened again for the new rate plays at the hardware's.
        testing::RootPlayingAt hardware(*root, c.played);
        deck->checkRecordSpace(volumes);
        EXPECT_EQ(deck->getRecordMinutesLeft(), c.minutes) << c.what << "; without a mixer the fallback width is 1";
    }
}

TEST(VstRecordSpaceTest, IdleRunsADueCheckOnTheRealVolume)
{
    IPtr<FNPath> records = folder(u"\\tmp");
    auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck());
    deck->setRecordFolder(records.get());
    ASSERT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    FMessage idle("Idle");
    // The free space of a real volume is not known beforehand, so the test looks only at the flag
    // that a completed check clears.
    deck->notify(&idle);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
}

TEST(VstRecordSpaceTest, WhileTheTransportRecordsTheSpaceIsCheckedAgainAfterFifteenSeconds)
{
    FakeVolumes volumes;
    volumes.add(u"\\mnt\\a", 10584000000);
    IPtr<FNPath> records = folder(u"\\mnt\\a");
    auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck());
    deck->setRecordFolder(records.get());
    // A due check runs at once and is the last check.
    deck->idleRecordSpace(1000, volumes);
    EXPECT_EQ(deck->getLastRecordSpaceCheck(), 1000);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 2000);
    // Comparing against this count shows whether a later call really asked a volume, apart from
    // the time the deck notes.
    const int32_t queries = volumes.queries;
    // Without a recording transport nothing is due, however long it waits.
    deck->idleRecordSpace(100000, volumes);
    EXPECT_EQ(deck->getLastRecordSpaceCheck(), 1000);
    EXPECT_EQ(volumes.queries, queries);

    testing::SteppedTimerSource source;
    // The deck is never handed this transport; making and starting it is enough for the idle check
    // to see that it records.
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    transport->start();
    ASSERT_TRUE(transport->startRecording());
    deck->idleRecordSpace(16000, volumes);
    EXPECT_EQ(deck->getLastRecordSpaceCheck(), 1000) << "15000 ms have passed, not more";
    // 16001 - 1000 is 15001 ms, the first value above the limit. The wait then counts from 16001,
    // so the call at 20000 comes after only 3999 ms and checks nothing.
    deck->idleRecordSpace(16001, volumes);
    EXPECT_EQ(deck->getLastRecordSpaceCheck(), 16001);
    EXPECT_GT(volumes.queries, queries);
    deck->idleRecordSpace(20000, volumes);
    EXPECT_EQ(deck->getLastRecordSpaceCheck(), 16001);
    transport->stopRecording();
}

} // namespace
} // namespace vorn
