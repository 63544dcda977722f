// Tests of a channel's stored inserts: gain and tone plug-ins with their states, switches,
// pre-fader count and bypass-all go into a stored record and are heard again through the
// channel graph after a reload, a stored plug-in the host does not have leaves its slot empty
// with a warning while the rest loads, and the slot's and rack's records refuse damage. A
// restored plug-in takes user parameter changes and reports its output parameters.
#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "gui/app/uloadreport.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/groupchannelgraphtesting.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::addInsert;
using testing::gainOf;
using testing::kChannelFrames;
using testing::kUnknownClass;
using testing::sineSample;
using testing::throughTheArchive;
using testing::unknownPluginSlot;

// Fixture for the graph tests. A test stores a channel, or builds a record by hand, stops the
// running graph, restores the record into channel_ and renders again, so what is compared is the
// sound as well as the rack. The graph keeps its channel between restores: a second restore in one
// test meets what the first left behind. Both helpers do the archive and engine steps, and the
// tests supply only the setup and the restore mode.
class InsertStateGraphTest : public testing::InsertGroupChannelGraphTest
{
protected:
    // The channel in the graph takes the record with the engine stopped, as the mixer's engine
    // lock stops it, and plays again.
    void restoreIntoTheGraph(const FAttributes& record, int32_t mode)
    {
        // The stop has to come before the restore, which swaps plug-ins that the graph would
        // otherwise still be processing. A failed ASSERT leaves this helper only, with the graph
        // stopped, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        root_->stopProcessing();
        ASSERT_TRUE(VSTChannel::isRestorable(record, -1));
        // Spans the restore and ends with the helper. The lines gathered stay in
        // ULoadReport::instance(), where tests read them after the call.
        ULoadCollecting collecting;
        ASSERT_TRUE(channel_->restoreState(record, mode));
        ASSERT_NO_FATAL_FAILURE(startGraph());
    }
    // Builds a throwaway channel, lets setUp fill it, stores it and returns the record after a
    // trip through the archive, so a test restores what a reload would read and not the tree held
    // in memory. The source channel is gone by the time the record is used. Returns null when
    // storing fails; an ASSERT inside setUp ends setUp only, not this helper or the test.
    IPtr<FAttributes> storedWith(const std::function<void(VSTGroupChannel&)>& setUp)
    {
        auto source = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 2", nullptr, nullptr));
        setUp(*source);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        if (!source->store(*stored))
            return nullptr;
        return throughTheArchive(*stored);
    }
};

TEST_F(InsertStateGraphTest, StoredGainInsertsAreHeardAgainWithTheirGainsAndSwitches)
{
    // The expected factor is the product of the gains whose slots are on: 0.5 * 0.25 = 0.125, then
    // 0.75 alone because the second is off, 0.5 * 1.5 = 0.75 and 0.2 * 0.5 = 0.1. The pre-fader
    // count does not enter it.
    struct Case
    {
        const char* what;
        float first;
        float second;
        bool secondOn;
        int32_t preFader;
        int32_t mode;
        double heard;
    };
    const Case cases[] = {
        {"both on", 0.5f, 0.25f, true, 0, VSTChannel::kRestoreProject, 0.125},
        {"the second off, settings", 0.75f, 0.25f, false, 1, VSTChannel::kRestoreSettings, 0.75},
        {"both before the fader, preset", 0.5f, 1.5f, true, 2, VSTChannel::kRestorePreset, 0.75},
        {"rack contents alone", 0.2f, 0.5f, true, 1, VSTChannel::kRestorePartial, 0.1},
    };
    // The cases run on one channel in turn, so each restore must overwrite the gains, switches and
    // count of the one before.
    for (const Case& c : cases) {
        // Capturing the case by reference is fine because storedWith runs the lambda before it
        // returns.
        IPtr<FAttributes> reopened = storedWith([&c](VSTGroupChannel& source) {
            APluginSlot* first = addInsert(source, VstPlugGain::classId(), "Gain A");
            APluginSlot* second = addInsert(source, VstPlugGain::classId(), "Gain B");
            ASSERT_TRUE(first && second);
            gainOf(first)->setGain(c.first);
            gainOf(second)->setGain(c.second);
            second->setOn(c.secondOn);
            source.getInserts()->setPreFaderCount(c.preFader);
        });
        ASSERT_TRUE(reopened) << c.what;
        EXPECT_EQ(reopened->getIntValue("hasAudioInserts"), 1) << c.what;
        ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*reopened, c.mode)) << c.what;
        ASSERT_NO_FATAL_FAILURE(expectHeardTimes(c.heard, c.what));
        ASlotFolder* inserts = channel_->getInserts();
        // Still two slots in the later cases: a restore reuses or replaces the rack's slots and
        // does not append to them.
        ASSERT_EQ(inserts->countSlots(), 2) << c.what;
        ASSERT_TRUE(gainOf(inserts->getSlot(0)) && gainOf(inserts->getSlot(1))) << c.what;
        EXPECT_FLOAT_EQ(gainOf(inserts->getSlot(0))->getGain(), c.first) << c.what;
        EXPECT_FLOAT_EQ(gainOf(inserts->getSlot(1))->getGain(), c.second) << c.what;
        EXPECT_EQ(static_cast<APluginSlot*>(inserts->getSlot(1))->isOn(), c.secondOn) << c.what;
        EXPECT_EQ(inserts->getPreFaderCount(), c.preFader) << c.what;
        // The count is held twice, in the rack and in the process unit that renders. A restore
        // that set only the rack would pass the line above and fail here.
        EXPECT_EQ(channel_->getProcessUnit()->getPreFaderInsertCount(), c.preFader) << c.what;
    }
}

// Bypass-all must not overwrite the slots' own switches. Once it is lifted, the slot that was off
// before has to be off still.
TEST_F(InsertStateGraphTest, BypassAllComesBackAndReleasesOnlyTheSlotsThatWereOn)
{
    // The first insert keeps the gain it is made with, and that gain gives the 0.5 heard at the
    // end. Were the second slot switched on by the release, 0.5 * 0.25 = 0.125 would be heard.
    IPtr<FAttributes> reopened = storedWith([](VSTGroupChannel& source) {
        APluginSlot* first = addInsert(source, VstPlugGain::classId(), "Gain A");
        APluginSlot* second = addInsert(source, VstPlugGain::classId(), "Gain B");
        ASSERT_TRUE(first && second);
        gainOf(second)->setGain(0.25f);
        second->setOn(false);
        source.setBypassAll(true);
    });
    ASSERT_TRUE(reopened);
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*reopened, VSTChannel::kRestoreProject));
    EXPECT_TRUE(channel_->isBypassAll());
    // The flag and the value object that shows it must agree after a restore, not only after a
    // call of setBypassAll.
    EXPECT_EQ(channel_->getBypassAllValue()->getInt(), 1);
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(1.0, "all bypassed"));
    channel_->setBypassAll(false);
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(0.5, "the second stays off"));
}

// Compares the channel with itself: three blocks are rendered, the channel is stored and restored,
// and the same three blocks are rendered again. The tone plug-in makes this more than a check of a
// plain factor.
TEST_F(InsertStateGraphTest, AChannelWithToneAndGainInsertsPlaysTheSameAfterAReload)
{
    root_->stopProcessing();
    ASSERT_TRUE(addInsert(*channel_, VstPlugTone::classId(), "Tone"));
    APluginSlot* gain = addInsert(*channel_, VstPlugGain::classId(), "Gain");
    ASSERT_TRUE(gain);
    gainOf(gain)->setGain(0.5f);
    ASSERT_NO_FATAL_FAILURE(startGraph());
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_NO_FATAL_FAILURE(render(0, 3, left, right));
    // Copies are needed because the second render writes into the same two vectors.
    const std::vector<float> heardLeft = left;
    const std::vector<float> heardRight = right;
    // The inserts are heard: the channel does not play its input as it is.
    double difference = 0.0;
    // The vectors hold the last of the three blocks, so its input begins at frame 2 *
    // kChannelFrames. Without this check, two inserts that did nothing would pass the comparison
    // below.
    for (int32_t i = 0; i < kChannelFrames; ++i)
        difference = std::max(difference, double(std::fabs(heardLeft[size_t(i)] - sineSample(2 * kChannelFrames + i, 0))));
    EXPECT_GT(difference, 0.1);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(channel_->store(*stored));
    IPtr<FAttributes> reopened = throughTheArchive(*stored);
    ASSERT_TRUE(reopened);
    // Holds a reference to the old plug-in through the restore. If it were freed, a new one could
    // be given the same address and the check for a new instance would mean nothing.
    const IPtr<VstOperator> before(gain->getPluginOperator());
    // Settings empty the rack and load new instances, which start from their first block again.
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*reopened, VSTChannel::kRestoreSettings));
    EXPECT_NE(gain->getPluginOperator(), before.get());
    // Starts at block 0 again, as the first render did, so fresh plug-in instances meet the same
    // input from the same beginning.
    ASSERT_NO_FATAL_FAILURE(render(0, 3, left, right));
    for (int32_t i = 0; i < kChannelFrames; ++i) {
        ASSERT_NEAR(left[size_t(i)], heardLeft[size_t(i)], 1e-6) << i;
        ASSERT_NEAR(right[size_t(i)], heardRight[size_t(i)], 1e-6) << i;
    }
    EXPECT_EQ(channel_->getInserts()->countSlots(), 2);
}

// Follows a plug-in the host cannot find through a whole round: restored, reported, saved again
// with its record, and at last replaced by a real plug-in.
TEST_F(InsertStateGraphTest, AMissingPluginIsReportedAndKeptWhileTheRestLoads)
{
    IPtr<FAttributes> reopened = storedWith([](VSTGroupChannel& source) {
        APluginSlot* gain = addInsert(source, VstPlugGain::classId(), "Gain");
        ASSERT_TRUE(gain);
        gainOf(gain)->setGain(0.5f);
    });
    ASSERT_TRUE(reopened);
    // The missing plug-in stands first in the rack.
    FAttributes* folder = reopened->getAttributes("InsertFolder");
    ASSERT_TRUE(folder);
    // The caller owns the reference it gets here, so the gain's record survives the removal of the
    // list below and is then handed on to the folder.
    FAttributes* gainSlot = folder->getNextSubAttributes("Slot");
    ASSERT_TRUE(gainSlot);
    // Removing the list and adding both records anew is what puts the missing plug-in at index 0
    // and the gain at index 1. The gain must then load although the slot before it failed.
    folder->removeAttribute("Slot");
    folder->addSubAttributes("Slot", unknownPluginSlot());
    folder->addSubAttributes("Slot", gainSlot);
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*reopened, VSTChannel::kRestoreProject));
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(0.5, "the gain alone"));
    const std::vector<String>& lines = ULoadReport::instance().getLines();
    ASSERT_EQ(lines.size(), size_t(1));
    // A project load names the channel first.
    EXPECT_STREQ(lines[0].text8(), "The plug-in \"Far Reverb\" could not be found for Insert 1 Channel \"Group 2\"!");
    auto* missing = static_cast<APluginSlot*>(channel_->getInserts()->getSlot(0));
    EXPECT_EQ(missing->getPluginOperator(), nullptr);
    ASSERT_TRUE(missing->getKeptRecord());
    // Saved again, the record of the missing plug-in is still there, state and all.
    auto again = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(channel_->store(*again));
    // A slot that holds only a kept record still counts as an insert. Without the flag a save
    // would describe the channel as one with no inserts.
    EXPECT_EQ(again->getIntValue("hasAudioInserts"), 1);
    IPtr<FAttributes> second = throughTheArchive(*again);
    ASSERT_TRUE(second);
    FAttributes* kept = second->getAttributes("InsertFolder")->getNextSubAttributes("Slot");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getIntValue("State"), 1);
    EXPECT_STREQ(APluginSlot::getStoredPluginName(*kept).text8(), "Far Reverb");
    EXPECT_STREQ(kept->getAttributes("Plugin")->getAttributes("Plugin UID")->getString8("GUID"), kUnknownClass);
    // The plug-in's own state is kept as bytes although there was no plug-in to read it.
    EXPECT_EQ(kept->getAttributes("Plugin")->getBinarySize("audioComponent"), 3u);
    // Gives back the reference that getNextSubAttributes handed out; the record itself belongs to
    // the folder.
    kept->release();
    // A plug-in put into the slot replaces the kept record.
    auto tone = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(VstPlugTone::classId()));
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    auto effect = IPtr<VstOpEffect>::adopt(controller->instantiate(tone, "Tone", VstPlugTone::classId()));
    // From here the slot has a live plug-in to store, so the old record must go, or a later save
    // could write the wrong one.
    missing->setPluginOperator(effect);
    EXPECT_EQ(missing->getKeptRecord(), nullptr);
}

// Shows how the two modes differ on a record that has no inserts: a project load changes only the
// slots the record has, while settings clear the rack before they read the record.
TEST_F(InsertStateGraphTest, SettingsEmptyTheRackFirstAndAProjectLoadKeepsSlotsBeyondTheRecord)
{
    root_->stopProcessing();
    APluginSlot* held = addInsert(*channel_, VstPlugGain::classId(), "Held");
    ASSERT_TRUE(held);
    gainOf(held)->setGain(0.25f);
    ASSERT_NO_FATAL_FAILURE(startGraph());
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(0.25, "as made"));
    // A record without inserts: a project load keeps the channel's, settings take them out.
    IPtr<FAttributes> empty = storedWith([](VSTGroupChannel&) {});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasAttribute("hasAudioInserts"));
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*empty, VSTChannel::kRestoreProject));
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(0.25, "after a project load"));
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*empty, VSTChannel::kRestoreSettings));
    ASSERT_NO_FATAL_FAILURE(expectHeardTimes(1.0, "after settings"));
    // The slot object outlives the settings load: the plug-in is taken out of it and the slot
    // remains, switched on.
    EXPECT_EQ(held->getPluginOperator(), nullptr);
    EXPECT_TRUE(held->isOn());
}

// A kept record has no plug-in operator, so clearing a rack by looking at operators alone would
// pass it over and the missing plug-in would return with the next save.
TEST_F(InsertStateGraphTest, SettingsAlsoEmptyASlotThatKeptAMissingPlugin)
{
    auto record = IPtr<FAttributes>::adopt(new FAttributes());
    auto* folder = new FAttributes();
    folder->addSubAttributes("Slot", unknownPluginSlot());
    // The record takes over the folder, as the folder took over the slot record. Neither is
    // released here.
    record->setObject("InsertFolder", folder, true);
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*record, VSTChannel::kRestoreProject));
    auto* slot = static_cast<APluginSlot*>(channel_->getInserts()->getSlot(0));
    ASSERT_TRUE(slot && slot->getKeptRecord());
    IPtr<FAttributes> empty = storedWith([](VSTGroupChannel&) {});
    ASSERT_TRUE(empty);
    ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*empty, VSTChannel::kRestoreSettings));
    EXPECT_EQ(slot->getKeptRecord(), nullptr);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(channel_->store(*stored));
    // The flag is absent, not 0, once the last kept record is gone.
    EXPECT_FALSE(stored->hasAttribute("hasAudioInserts"));
}

TEST_F(InsertStateGraphTest, ARackRecordLongerThanTheLargestRackIsCutWithAWarningInAProjectLoad)
{
    // Slot 0 gives one warning for its missing plug-in in each case. The second warning, about
    // surplus slots, comes only when a plug-in would be lost and the load is a project load. The
    // surplus plug-in gets no missing warning of its own, or the first case would count three.
    const struct
    {
        const char* what;
        bool pluginInSurplus;
        int32_t mode;
        size_t warnings;
    } cases[] = {
        {"a plug-in beyond the rack, project", true, VSTChannel::kRestoreProject, 2},
        {"empty slots beyond the rack, project", false, VSTChannel::kRestoreProject, 1},
        {"a plug-in beyond the rack, settings", true, VSTChannel::kRestoreSettings, 1},
    };
    for (const auto& c : cases) {
        // The report is one shared instance, so lines of the case before would spoil the count.
        ULoadReport::instance().clear();
        auto record = IPtr<FAttributes>::adopt(new FAttributes());
        auto* folder = new FAttributes();
        for (int32_t i = 0; i < VSTChannel::kMaxInsertSlots + 3; ++i) {
            // The record has three slots more than the rack can hold. The surplus plug-in is put
            // in the middle one, index kMaxInsertSlots + 1, so looking at the first surplus slot
            // alone would not find it.
            const bool plugin = i == 0 || (c.pluginInSurplus && i == VSTChannel::kMaxInsertSlots + 1);
            auto* slot = plugin ? unknownPluginSlot() : new FAttributes();
            // Even an empty slot needs its state, because a slot record without one is refused and
            // the whole restore with it.
            if (!plugin)
                slot->setInt("State", 0);
            folder->addSubAttributes("Slot", slot);
        }
        record->setObject("InsertFolder", folder, true);
        ASSERT_NO_FATAL_FAILURE(restoreIntoTheGraph(*record, c.mode)) << c.what;
        EXPECT_EQ(channel_->getInserts()->countSlots(), VSTChannel::kMaxInsertSlots) << c.what;
        const std::vector<String>& lines = ULoadReport::instance().getLines();
        ASSERT_EQ(lines.size(), c.warnings) << c.what;
        if (c.warnings == 2) {
            // The missing plug-in's line comes first and the surplus line second. The channel is
            // still called 'Group 1' because this record carries no name to take over.
            EXPECT_STREQ(lines[1].text8(), "Channel 'Group 1' contains more insert slots than supported by this "
                                           "program version. The slots are being discarded.")
                << c.what;
        }
    }
}

TEST(VSTChannelIdentifierState, TheStoredIdentifierOutlivesTheChannel)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    {
        // The inner scope destroys the channel before the record is read, so the record must hold
        // its own copy of the name and no pointer into the channel.
        auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 7", nullptr, nullptr));
        ASSERT_TRUE(channel->store(*stored));
    }
    auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
    EXPECT_STREQ(copy->getString8("IDString"), "Group 7");
    auto target = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    // Settings come first on purpose. After the project load the name would be "Group 7" already,
    // and the settings load could no longer be seen to leave it alone.
    ASSERT_TRUE(target->restoreState(*copy, VSTChannel::kRestoreSettings));
    EXPECT_STREQ(target->getName(), "Group 1");
    ASSERT_TRUE(target->restoreState(*copy, VSTChannel::kRestoreProject));
    EXPECT_STREQ(target->getName(), "Group 7");
}

// The stored record of a slot that hosts a gain plug-in made as the host makes it; null when
// the plug-in cannot be made or the slot not stored.
IPtr<FAttributes> storedGainSlot()
{
    if (!registerBuiltInPlugins())
        return nullptr;
    auto source = IPtr<APluginSlot>::adopt(new APluginSlot());
    source->setPluginOperator(testing::newPlugin(VstPlugGain::classId(), "Gain"));
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    // The operator is checked here because a plug-in that could not be made leaves the slot empty,
    // and an empty slot's record would be of no use to the callers.
    return source->getPluginOperator() && source->store(*stored) ? stored : nullptr;
}

// The restored controller has room for the plug-in's parameters: an edit reaches the plug-in
// in the next block and the plug-in's report of it comes back.
TEST(APluginSlotState, ARestoredPluginTakesEditsAndReportsItsOutputParameters)
{
    IPtr<FAttributes> stored = storedGainSlot();
    ASSERT_TRUE(stored);
    auto target = IPtr<APluginSlot>::adopt(new APluginSlot());
    ASSERT_EQ(target->restoreState(*stored), APluginSlot::kRestored);
    VstPlugGain* gain = testing::gainOf(target.get());
    ASSERT_NE(gain, nullptr);
    auto* effect = static_cast<VstOpEffect*>(target->getPluginOperator());
    VstCtrlInternalEffect* controller = effect->getController();
    ASSERT_NE(controller, nullptr);

    // The edit waits in the controller until a block is processed. The plug-in's gain is therefore
    // read only after processOffline.
    ASSERT_TRUE(controller->setParameter(VstPlugGain::kGainParameter, 0.25));
    constexpr int32_t kCount = 16;
    std::vector<float> left(kCount, 1.0f), right(kCount, 1.0f);
    float* channels[] = {left.data(), right.data()};
    // The same buffers serve as input and output, so the block is processed in place.
    ASSERT_TRUE(effect->processOffline(channels, channels, kCount, nullptr, 0));
    // 0.25 is exact in both float and double, which allows a comparison without a tolerance here
    // and for the reported value.
    EXPECT_EQ(gain->getGain(), 0.25f);
    Vst::ParamValue reported = 0.0;
    ASSERT_TRUE(controller->getOutputValue(VstPlugGain::kGainParameter, reported));
    EXPECT_EQ(reported, 0.25);
}

// A registered class that hosts no plug-in; it counts the objects made of it.
class SlotForeignObject : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(SlotForeignObject, CmObject)

    SlotForeignObject() { ++made; }

    // Counts constructions and never goes down, so even an object made and released at once during
    // a restore would show.
    static int32_t made;

protected:
    // Protected, so an instance can't be made on the stack or deleted from outside; it ends
    // through its reference count.
    ~SlotForeignObject() override = default;
};

int32_t SlotForeignObject::made = 0;

FUnknown* createSlotForeignObject() { return static_cast<CmObject*>(new SlotForeignObject()); }

// Used twice: to register the class, and as text in the test that names the class by its id. Both
// must come from this one array.
constexpr uint8_t kSlotForeignObjectId[16] = {0x5A, 0x11, 0x07, 0x3C, 0x9E, 0x42, 0x4B, 0x18,
                                              0xA6, 0x2D, 0x71, 0x0F, 0xC3, 0x88, 0x5E, 0x94};
// The name has to stay equal to the one in the table of the test below. If it changed, that case
// would test an unregistered class and prove nothing about a registered one.
MetaClass SlotForeignObject::metaClass("SlotForeignObject", &createSlotForeignObject, kSlotForeignObjectId,
                                       &CmObject::metaClass);

// A stored slot that names a class the host makes no controller of leaves its slot empty with
// the record kept and makes no object of that class; the warning names the class then, and an
// unnamed plug-in of the host's own controller class is not named after that class.
TEST(APluginSlotState, AStoredSlotMakesOnlyAControllerAndItsWarningNamesTheClassOnlyWhenItIsNoController)
{
    // Room for 32 hex digits and the terminating zero.
    char idText[33];
    FUID(kSlotForeignObjectId).toString(idText);
    // For the host's own controller class the warning uses the stored plug-in name, even if there
    // is none and the quotes stay empty. For another class it repeats the text of "Plugin isA" as
    // stored, be that a name or an id.
    const struct
    {
        const char* what;
        const char* isA;
        bool named;
        std::string warned;
    } cases[] = {
        {"the host's class, named", "VstCtrlInternalEffect", true, "Far Reverb"},
        {"the host's class, unnamed", "VstCtrlInternalEffect", false, ""},
        {"another registered class by name", "SlotForeignObject", false, "SlotForeignObject"},
        {"another registered class by id", idText, false, idText},
        {"a class the registry lacks", "VstCtrlExternalEffect", false, "VstCtrlExternalEffect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stored = IPtr<FAttributes>::adopt(unknownPluginSlot());
        stored->setString8("Plugin isA", c.isA, true);
        if (!c.named)
            stored->getAttributes("Plugin")->removeAttribute("Plugin Name");
        // A class that can't be used is not damage: the record passes the check, the load succeeds
        // and only the slot stays empty.
        ASSERT_TRUE(APluginSlot::isRestorable(*stored));
        auto rack = IPtr<FAttributes>::adopt(new FAttributes());
        // The rack takes over the clone, while the original stays with this test.
        rack->addSubAttributes("Slot", static_cast<FAttributes*>(stored->clone()));
        auto folder = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
        ASSERT_TRUE(folder->addSlot(slot.get()));
        SlotForeignObject::made = 0;
        ULoadReport::instance().clear();
        {
            ULoadCollecting collecting;
            ASSERT_TRUE(folder->restoreState(*rack, 0, "Audio 1"));
        }
        // A check of the class after creating the object would leave the slot empty too, but would
        // count 1 here.
        EXPECT_EQ(SlotForeignObject::made, 0);
        EXPECT_EQ(slot->getPluginOperator(), nullptr);
        EXPECT_TRUE(slot->getKeptRecord());
        const std::vector<String>& lines = ULoadReport::instance().getLines();
        ASSERT_EQ(lines.size(), size_t(1));
        EXPECT_EQ(std::string(lines[0].text8()),
                  "The plug-in \"" + c.warned + "\" could not be found for Insert 1 Channel \"Audio 1\"!");
    }
    // Leaves nothing in the shared report for tests that run later.
    ULoadReport::instance().clear();
}

// A frozen slot saved again keeps whether it was on before the freeze.
TEST(APluginSlotState, AFrozenSlotSavedAgainKeepsWhetherItWasOnBeforeTheFreeze)
{
    IPtr<FAttributes> record = storedGainSlot();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getIntValue("WasEnableBeforeFreeze"), 1);
    // -1: not in the record.
    const struct
    {
        // An absent value counts as on and is written as 1, 0 stays 0, and another nonzero value
        // is reduced to 1, as 2 shows.
        int32_t before;
        int32_t written;
    } cases[] = {{-1, 1}, {0, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Each case changes its own clone, so the removed or changed attribute does not carry over
        // to the next.
        auto stored = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(record->clone()));
        stored->setInt("State", 2);
        stored->setInt("On", 0);
        stored->removeAttribute("WasEnableBeforeFreeze");
        if (c.before >= 0)
            stored->setInt("WasEnableBeforeFreeze", c.before);
        auto target = IPtr<APluginSlot>::adopt(new APluginSlot());
        ASSERT_EQ(target->restoreState(*stored), APluginSlot::kRestored);
        auto again = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(target->store(*again));
        EXPECT_EQ(again->getIntValue("State"), 2);
        // The slot is off while frozen, so "On" cannot tell what to return to later; the separate
        // attribute has to carry it through the save.
        EXPECT_EQ(again->getIntValue("On"), 0);
        ASSERT_TRUE(again->hasAttribute("WasEnableBeforeFreeze"));
        EXPECT_EQ(again->getIntValue("WasEnableBeforeFreeze"), c.written);
    }
}

TEST(APluginSlotState, AStoredSlotIsRefusedWhenItsRecordIsDamaged)
{
    // Each entry spoils one valid record in one way. The two entries that also remove the plug-in
    // record make sure that its absence does not let a bad state or a foreign class pass as an
    // empty slot.
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"no state", [](FAttributes& slot) { slot.removeAttribute("State"); }},
        {"state of 4", [](FAttributes& slot) { slot.setInt("State", 4); }},
        {"state below 0", [](FAttributes& slot) { slot.setInt("State", -1); }},
        {"state of 7 without a plug-in record",
         [](FAttributes& slot) {
             slot.setInt("State", 7);
             slot.removeAttribute("Plugin");
         }},
        {"state as text", [](FAttributes& slot) { slot.setString8("State", "loaded", true); }},
        {"on of 3", [](FAttributes& slot) { slot.setInt("On", 3); }},
        {"no controller class", [](FAttributes& slot) { slot.removeAttribute("Plugin isA"); }},
        {"controller class empty", [](FAttributes& slot) { slot.setString8("Plugin isA", "", true); }},
        {"another class without a plug-in record",
         [](FAttributes& slot) {
             slot.setString8("Plugin isA", "VstCtrlExternalEffect", true);
             slot.removeAttribute("Plugin");
         }},
        {"no plug-in record", [](FAttributes& slot) { slot.removeAttribute("Plugin"); }},
        {"plug-in record not a tree", [](FAttributes& slot) { slot.setInt("Plugin", 1); }},
        {"class id not hex",
         [](FAttributes& slot) {
             slot.getAttributes("Plugin")->getAttributes("Plugin UID")->setString8("GUID", "not a class", true);
         }},
        {"class id missing", [](FAttributes& slot) { slot.getAttributes("Plugin")->removeAttribute("Plugin UID"); }},
        {"name a number", [](FAttributes& slot) { slot.getAttributes("Plugin")->setInt("Plugin Name", 5); }},
    };
    for (const auto& damage : damages) {
        auto slot = IPtr<FAttributes>::adopt(unknownPluginSlot());
        // The undamaged record must pass first, so that the refusal below can be put down to the
        // damage alone.
        ASSERT_TRUE(APluginSlot::isRestorable(*slot)) << damage.first;
        damage.second(*slot);
        EXPECT_FALSE(APluginSlot::isRestorable(*slot)) << damage.first;
        auto target = IPtr<APluginSlot>::adopt(new APluginSlot());
        // Set to off, unlike a new slot, so that a restore that reset the switch before refusing
        // would be noticed. A refused record must leave the slot as it was, with nothing kept,
        // unlike a record whose plug-in is merely missing.
        target->setOn(false);
        EXPECT_EQ(target->restoreState(*slot), APluginSlot::kRefused) << damage.first;
        EXPECT_FALSE(target->isOn()) << damage.first;
        EXPECT_EQ(target->getKeptRecord(), nullptr) << damage.first;
    }
    // An empty slot's record needs nothing but its state.
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    empty->setInt("State", 0);
    EXPECT_TRUE(APluginSlot::isRestorable(*empty));
}

TEST(ASlotFolderState, AStoredRackIsRefusedWhenItsPositionOrASlotIsDamaged)
{
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"position below 0", [](FAttributes& rack) { rack.setInt("SeparationPosition", -1); }},
        {"position as text", [](FAttributes& rack) { rack.setString8("SeparationPosition", "two", true); }},
        {"slots not a list", [](FAttributes& rack) {
             // The list is removed first so that the name "Slot" holds just a number and no slot
             // records.
             rack.removeAttribute("Slot");
             rack.setInt("Slot", 2);
         }},
        {"a damaged slot", [](FAttributes& rack) {
             // The bad slot stands behind a good one, so a check that stopped at the first slot
             // would miss it. One damaged slot refuses the whole rack.
             auto* slot = new FAttributes();
             slot->setInt("State", 5);
             rack.addSubAttributes("Slot", slot);
         }},
    };
    for (const auto& damage : damages) {
        auto rack = IPtr<FAttributes>::adopt(new FAttributes());
        rack->setInt("SeparationPosition", 1);
        rack->addSubAttributes("Slot", unknownPluginSlot());
        ASSERT_TRUE(ASlotFolder::isRestorable(*rack)) << damage.first;
        damage.second(*rack);
        EXPECT_FALSE(ASlotFolder::isRestorable(*rack)) << damage.first;
    }
}

} // namespace
} // namespace vorn
