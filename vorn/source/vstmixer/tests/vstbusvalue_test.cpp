// Tests of the bus value of a channel: loop refusal, defaults, texts, stored forms and the
// routing menus with their groups, separators and pages.
#include "vstmixer/vstbusvalue.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "gui/menus/umenu.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/tests/valuetesting.h"
#include "storage/fdefaultpool.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusfilteredvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoprecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::TestUnit;
using valuetest::make;
using valuetest::Recorder;
using valuetest::RecordingController;
using valuetest::textOf;

// A null item gives a readable placeholder, so a missing item shows up as a failed comparison
// instead of a crash.
std::u16string titleOf(const UMenuItem* item)
{
    return item ? std::u16string(item->getTitle().text16()) : u"<none>";
}

// The titles of the menu's items, one level.
std::vector<std::u16string> titles(const UMenu& menu)
{
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < menu.countItems(); ++i)
        out.push_back(titleOf(menu.getItem(i)));
    return out;
}

// The mixer starts without busses; each test adds the ones it needs. Signal paths are built from
// test units: a unit holds busses as children and feedFrom connects it behind another unit, which
// is what the loop tests look at. Busses, units and values are handed out as raw pointers, while
// the mixer's collection and the two lists keep them alive.
class VSTBusValueTest : public ::testing::Test
{
protected:
    // Bus id 0 means no bus: no bus of these tests takes it.
    VSTBusValueTest()
    {
        // The counter is static and runs on from test to test. It is raised only when it stands at
        // 0, since setting it back each time would hand out ids again that were used before.
        if (VstOpBus::getUidCounter() == 0)
            VstOpBus::setUidCounter(1);
    }
    ~VSTBusValueTest() override
    {
        // The switch is static, so a test that turned it on would otherwise change the send
        // defaults of the tests after it.
        VSTBusValue::setAutoConnectedSend(false);
        // The values are bound to channels of the mixer, so they go before the mixer does.
        values.clear();
        mixer->release();
    }

    // A bus of the kind on the arrangement, held by the mixer's collection.
    VstOpBus* addBus(const char* name, int32_t kind, int32_t arrangementType = ASpeakerArrangement::kStereo)
    {
        // An input bus needs the recorder class; the other kinds differ only in the number given
        // to the constructor.
        VstOpBus* bus = kind == kVstBusRecorder ? new VstOpRecorder(name) : new VstOpBus(name, kind);
        ASpeakerArrangement input(arrangementType);
        ASpeakerArrangement output(arrangementType);
        bus->setArrangements(&input, &output);
        mixer->getBusCollection()->addBus(bus);
        // The collection holds the bus from here on, so the creator's reference is given back. The
        // returned pointer is borrowed and stays good while the bus is in the collection.
        bus->release();
        return bus;
    }
    // A mono child on each speaker of the bus.
    static void addMonoChildren(VstOpBus* bus)
    {
        ASpeakerArrangement* own = bus->getOutputArrangement(0);
        for (int32_t s = 0; own && s < own->countSpeakers(); ++s) {
            ASpeakerArrangement speaker;
            speaker.addSpeaker(own->getSpeakerType(s));
            const std::string name = std::string(bus->getName().text8()) + " " + std::to_string(s + 1);
            bus->createChildBus(name.c_str(), &speaker);
        }
    }
    TestUnit* newUnit()
    {
        units.push_back(make(new TestUnit()));
        return units.back().get();
    }
    VSTBusValue* newValue(int32_t kind, VSTChannel* channel, int32_t sendIndex = 0)
    {
        values.push_back(make(new VSTBusValue()));
        // The slot has to be known before the kind is set, because the value comes out of newValue
        // with its default already chosen, and the default of a send depends on its slot.
        values.back()->setSendIndex(sendIndex);
        values.back()->setKind(kind, channel);
        return values.back().get();
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    std::vector<IPtr<TestUnit>> units;
    std::vector<IPtr<VSTBusValue>> values;
};

TEST_F(VSTBusValueTest, AGroupRoutedToItsOwnBusIsRefusedAsALoop)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    VstOpBus* ownBus = addBus("Group 1", kVstBusGroup);
    VstOpBus* output = addBus("Main", kVstBusOutputChannel);
    TestUnit* busUnit = newUnit();
    TestUnit* channelUnit = newUnit();
    TestUnit* outputUnit = newUnit();
    busUnit->addChild(ownBus);
    outputUnit->addChild(output);
    // The signal runs from the unit of the own bus through the channel to the unit of "Main".
    // Sending the group's output to its own bus would close the circle, while "Main" lies behind
    // the channel and is allowed.
    channelUnit->feedFrom(busUnit);
    outputUnit->feedFrom(channelUnit);
    // Puts the test unit in place of the one the mixer made, so that the loop test follows the
    // connections built above.
    group->setProcessingUnit(channelUnit);
    group->setOwnBus(ownBus);

    VSTBusValue* value = newValue(kRoutingGroupOutput, group);
    auto controller = make(new RecordingController());
    auto recorder = make(new Recorder());
    value->setController(controller.get(), 7, false);
    value->addDependent(recorder.get());
    // The changes are counted straight after each call, so the dependents have to be told at once.
    value->setImmediate(true);

    value->setInt(output->getBusUid());
    EXPECT_EQ(value->getInt(), output->getBusUid());
    EXPECT_EQ(textOf(*value), u"Main");
    // An accepted choice set from code is not reported to the controller as an edit. The refusal
    // below is, since the value then differs from what the caller asked for.
    EXPECT_TRUE(controller->edits.empty());

    value->setInt(ownBus->getBusUid());
    // A refused route stores the mark instead of the requested id. The mark stands for no bus,
    // hence the text "No Bus" and the null chosen bus.
    EXPECT_EQ(value->getInt(), VSTBusValue::kLoopBusId);
    EXPECT_EQ(textOf(*value), u"No Bus");
    EXPECT_EQ(value->getChosenBus(), nullptr);
    EXPECT_EQ(controller->edits.size(), 1u);
    const int changes = recorder->changes;
    // One change for "Main" and one for the refusal.
    EXPECT_EQ(changes, 2);
    // The value already holds the mark, so the same refused choice again must tell neither the
    // dependents nor the controller.
    value->setInt(ownBus->getBusUid());
    EXPECT_EQ(recorder->changes, changes);
    EXPECT_EQ(controller->edits.size(), 1u);
    // An input that the channel itself feeds is a loop too.
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    TestUnit* audioUnit = newUnit();
    audio->setProcessingUnit(audioUnit);
    // For an input the direction is reversed: the channel's unit feeds the unit that holds the
    // bus, so recording from that bus would feed the channel with itself.
    busUnit->feedFrom(audioUnit);
    VSTBusValue* input = newValue(kRoutingAudioInput, audio);
    // The question can be asked without setting the value, as a menu must do for each bus it
    // lists.
    EXPECT_TRUE(input->wouldCloseLoop(ownBus));
    VstOpBus* elsewhere = addBus("Elsewhere", kVstBusRecorder);
    // This unit is connected to nothing, so there is no path from the channel to the bus.
    newUnit()->addChild(elsewhere);
    EXPECT_FALSE(input->wouldCloseLoop(elsewhere));
    EXPECT_FALSE(input->wouldCloseLoop(nullptr));
}

// The refused-loop mark is a value no bus id may take: a bus counter that reaches it in a long
// session passes over it, so the bus made then is routed to and named like any other.
TEST_F(VSTBusValueTest, NewBussesNeverTakeTheRefusedLoopMarkAsTheirId)
{
    // Puts the counter exactly on the mark, so that the very next bus would get it if the counter
    // did not skip that number.
    VstOpBus::setUidCounter(VSTBusValue::kLoopBusId);
    mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
    VstOpBus* output = mixer->getDefaultOutputBus();
    ASSERT_NE(output, nullptr);
    EXPECT_NE(output->getBusUid(), VSTBusValue::kLoopBusId);
    // The child busses have ids of their own and could run into the mark as easily as the bus that
    // holds them.
    for (int32_t c = 0; c < output->countChildBusses(); ++c)
        EXPECT_NE(output->getChildBus(c)->getBusUid(), VSTBusValue::kLoopBusId);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    // The new group finds the default output by its id, which shows that the id given after the
    // skip works for routing.
    EXPECT_EQ(group->getOutputBusValue()->getInt(), output->getBusUid());
    EXPECT_EQ(textOf(*group->getOutputBusValue()), u"Stereo Out");
    EXPECT_EQ(group->getOutputBus(), output);
}

// A bus given the mark as its id by its owner is not where a refused route goes: the route is
// disconnected and the menu checks "No Bus".
TEST_F(VSTBusValueTest, ARefusedLoopRoutesNowhereEvenWhereABusHoldsTheMark)
{
    mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->getOwnBus(), nullptr);
    // The group starts with a real route, so the null output bus checked below is the work of the
    // refusal.
    ASSERT_EQ(group->getOutputBus(), mixer->getDefaultOutputBus());
    VstOpBus* marked = addBus("Restored", kVstBusOutputChannel);
    // Setting the id directly goes past the counter, so a bus can hold the mark after all. That is
    // the case this test needs.
    marked->setBusUid(VSTBusValue::kLoopBusId);

    VSTBusValue* value = group->getOutputBusValue();
    value->setImmediate(true);
    // The group's own bus is behind the unit that the mixer made for the channel, so no test units
    // are needed to get a refusal.
    value->setInt(group->getOwnBus()->getBusUid());
    ASSERT_EQ(value->getInt(), VSTBusValue::kLoopBusId);
    // Looking the value up by id would find "Restored" here, since both hold the same number. Null
    // shows that the mark is recognised as a refusal first.
    EXPECT_EQ(value->getChosenBus(), nullptr);
    EXPECT_EQ(group->getOutputBus(), nullptr);
    EXPECT_EQ(textOf(*value), u"No Bus");
    auto menu = IPtr<UMenu>::adopt(new UMenu());
    value->buildFilteredMenu(*menu, -1, true);
    ASSERT_NE(menu->findItemByTitle(u"No Bus"), nullptr);
    EXPECT_TRUE(menu->findItemByTitle(u"No Bus")->isChecked());
    ASSERT_NE(menu->findItemByTitle(u"Restored"), nullptr);
    // The item of "Restored" belongs to a bus whose id equals the value, so comparing ids alone
    // would check the wrong item.
    EXPECT_FALSE(menu->findItemByTitle(u"Restored")->isChecked());
}

// A bus restored from a project that gave it the refused-loop mark as its id is routed to and
// named like any other once the mixer routes a channel to it.
TEST_F(VSTBusValueTest, ABusRestoredWithTheRefusedLoopMarkIsRoutedToAndNamed)
{
    mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    VstOpBus* restored = addBus("Restored", kVstBusOutputChannel);
    // The bus is stored, its id is replaced in the attributes and the bus is restored from them,
    // which gives the state of a project that holds the mark as an id.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(restored->store(*stored));
    stored->setInt("Bus UID", VSTBusValue::kLoopBusId);
    ASSERT_TRUE(restored->restore(*stored));

    VSTBusValue* value = group->getOutputBusValue();
    value->setImmediate(true);
    value->setInt(restored->getBusUid());
    // The bus must have another id by the time the value holds it. The test leaves open whether
    // that id is given on restoring or on routing.
    EXPECT_NE(value->getInt(), VSTBusValue::kLoopBusId);
    EXPECT_EQ(value->getChosenBus(), restored);
    EXPECT_EQ(group->getOutputBus(), restored);
    EXPECT_EQ(textOf(*value), u"Restored");
}

TEST_F(VSTBusValueTest, AChildBusIsNamedWithItsOwner)
{
    VstOpBus* surround = addBus("Surround", kVstBusOutputChannel, ASpeakerArrangement::k51);
    addMonoChildren(surround);
    ASSERT_EQ(surround->countChildBusses(), 6);
    VSTBusValue* value = newValue(kRoutingAudioOutput, nullptr);
    // Child 1 is the second speaker, so its own name is "Surround 2"; the name of the owning bus
    // follows after the dash.
    value->setInt(surround->getChildBus(1)->getBusUid());
    EXPECT_EQ(textOf(*value), u"Surround 2 - Surround");
    // An id that no bus holds reads like no bus at all.
    value->setInt(123456789);
    EXPECT_EQ(textOf(*value), u"No Bus");
    value->disconnect();
    EXPECT_EQ(value->getInt(), 0);
}

TEST_F(VSTBusValueTest, StoredIdsComeBackWithoutTheLoopTest)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VstOpBus* ownBus = addBus("Group 1", kVstBusGroup);
    TestUnit* unit = newUnit();
    // The bus sits in the channel's own unit, so choosing it as the output would lead straight
    // back into the channel. Restoring takes the id all the same, and storing writes it out again
    // unchanged.
    unit->addChild(ownBus);
    group->setProcessingUnit(unit);
    VSTBusValue* value = newValue(kRoutingGroupOutput, group);
    auto attributes = make(new FAttributes());
    attributes->setInt("Value", ownBus->getBusUid());
    EXPECT_TRUE(value->restore(*attributes));
    EXPECT_EQ(value->getInt(), ownBus->getBusUid());
    auto stored = make(new FAttributes());
    EXPECT_TRUE(value->store(*stored));
    EXPECT_EQ(stored->getIntValue("Value"), ownBus->getBusUid());
    auto empty = make(new FAttributes());
    // Without the stored entry, restore reports failure and the value keeps what it had; it does
    // not fall back to the default.
    EXPECT_FALSE(value->restore(*empty));
    EXPECT_EQ(value->getInt(), ownBus->getBusUid());
}

// Each value is read right after its kind is set, so the table checks the default alone. The same
// audio channel serves all kinds, which shows that the routing kind decides and not the type of
// the channel.
TEST_F(VSTBusValueTest, DefaultsFollowTheRoutingKind)
{
    VstOpVelkorInputBus* in = mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    ASSERT_NE(in, nullptr);
    mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
    VstOpRecorder* recorder = mixer->getDefaultInput();
    ASSERT_NE(recorder, nullptr);
    VstOpBus* output = mixer->getDefaultOutputBus();
    ASSERT_NE(output, nullptr);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    struct Case
    {
        int32_t kind;
        int32_t expected;
    };
    // The five output kinds start at the mixer's default output and the audio input at the default
    // input. Sends, no routing and the inputs of groups and effect returns start without a bus.
    const Case cases[] = {
        {kRoutingAudioInput, recorder->getBusUid()}, {kRoutingAudioOutput, output->getBusUid()},
        {kRoutingSynthOutput, output->getBusUid()},  {kRoutingRewireOutput, output->getBusUid()},
        {kRoutingGroupOutput, output->getBusUid()},  {kRoutingFxOutput, output->getBusUid()},
        {kRoutingSend, 0},                           {kRoutingNone, 0},
        {kRoutingGroupInput, 0},                     {kRoutingFxInput, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newValue(c.kind, audio)->getInt(), c.expected) << c.kind;
    // A mono channel takes the first child of a default input with several: the stereo input's
    // per-speaker children.
    ASSERT_EQ(recorder->countChildBusses(), 2);
    // The width has to be set before the value is made, because the default is chosen when the
    // kind is set.
    audio->setSpeakerCounts(1, 1);
    EXPECT_EQ(newValue(kRoutingAudioInput, audio)->getInt(), recorder->getChildBus(0)->getBusUid());
}

TEST_F(VSTBusValueTest, AutoConnectedSendsTakeTheFxBusOfTheirSlot)
{
    std::vector<VstOpBus*> fx;
    // Added before the effect channel below makes a bus of its own, so these three take the
    // positions 0 to 2 among the FX busses.
    for (const char* name : {"FX 1", "FX 2", "FX 3"})
        fx.push_back(addBus(name, kVstBusFxChannel));
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* fxChannel = mixer->createChannel(nullptr, kChannelFx);
    EXPECT_EQ(newValue(kRoutingSend, audio, 1)->getInt(), 0);
    VSTBusValue::setAutoConnectedSend(true);
    // The slot counts from 0, so slot 1 takes "FX 2". A slot beyond the last FX bus, such as 5,
    // stays without a bus.
    EXPECT_EQ(newValue(kRoutingSend, audio, 1)->getInt(), fx[1]->getBusUid());
    EXPECT_EQ(newValue(kRoutingSend, audio, 5)->getInt(), 0);
    // The slot alone is enough and no channel is needed. An effect channel, however, is left
    // unconnected even with the switch on.
    EXPECT_EQ(newValue(kRoutingSend, nullptr, 0)->getInt(), fx[0]->getBusUid());
    EXPECT_EQ(newValue(kRoutingSend, fxChannel, 0)->getInt(), 0);
}

TEST_F(VSTBusValueTest, ThePreferenceIsACheckBoxUnderVstBoundToItsKey)
{
    // A setting stored earlier under this section would change the initial state, which the test
    // expects to be off.
    FDefaultPool::instance().removeSection("VST", 0);
    auto manager = make(new GPreferenceManager());
    ASSERT_TRUE(VSTBusValue::addPreference(*manager));
    // The path names the page and then the entry, and the null ends it.
    const char16_t* path[] = {u"VST", u"Connect Sends automatically for each newly created Channel", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), GPreferenceValue::kCheckBox);
    EXPECT_EQ(preference->getValue()->getInt(), 0);
    preference->getValue()->setInt(1);
    // Setting the number only moves the check box; the edited() call after it stands for the
    // user's edit, and the static switch is read once both are done.
    preference->getValue()->edited();
    EXPECT_TRUE(VSTBusValue::isAutoConnectedSend());
    preference->getValue()->setInt(0);
    preference->getValue()->edited();
    EXPECT_FALSE(VSTBusValue::isAutoConnectedSend());
    FDefaults* section = FDefaultPool::instance().getSection("VST", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->hasKey("autoConnectedSend"));
    // Takes the key out again so that the stored setting does not reach other tests.
    FDefaultPool::instance().removeSection("VST", 0);
}

TEST_F(VSTBusValueTest, SendMenusOfferFxGroupsAndOutputsOrOnlyOutputs)
{
    // The effect-return channel's own bus is "FX 1".
    VSTChannel* fxChannel = mixer->createChannel(nullptr, kChannelFx);
    addBus("FX 2", kVstBusFxChannel);
    addBus("Group 1", kVstBusGroup);
    addBus("Group 2", kVstBusGroup);
    addBus("Main", kVstBusOutputChannel);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);

    VSTBusValue* send = newValue(kRoutingSend, audio);
    send->buildMenu();
    UMenu* menu = send->getMenu();
    ASSERT_NE(menu, nullptr);
    // No side-chains: the menu ends without a separator.
    const std::vector<std::u16string> expected = {u"No Bus", u"~-~", u"FX 1", u"FX 2", u"~-~", u"Groups", u"Outputs - Main"};
    EXPECT_EQ(titles(*menu), expected);
    EXPECT_TRUE(menu->getItem(0)->isChecked());
    EXPECT_TRUE(menu->getItem(0)->isEnabled());
    ASSERT_NE(menu->getItem(5)->getSubmenu(), nullptr);
    EXPECT_EQ(menu->getItem(5)->getSubmenu()->countItems(), 2);
    EXPECT_EQ(send->getMin(), 0);
    // The tags of the items are bus ids, so the range of the value runs from 0 for no bus up to
    // the id of "Main", the last bus listed.
    EXPECT_EQ(send->getMax(), menu->findItemByTitle(u"Outputs - Main")->getTag());

    VSTBusValue* fxSend = newValue(kRoutingSend, fxChannel);
    // Added after the value was made but before its menu is built, so the menu has to read the
    // collection at building time.
    VstOpBus* sideChain = addBus("Key", kVstBusSideChain);
    fxSend->buildMenu();
    // An effect channel is offered neither FX busses nor groups. The outputs are then the first
    // section and need no prefix, and the single side-chain follows in line behind a separator.
    const std::vector<std::u16string> fxExpected = {u"No Bus", u"~-~", u"Main", u"~-~", u"Side-chains - Key"};
    EXPECT_EQ(titles(*fxSend->getMenu()), fxExpected);
    EXPECT_EQ(fxSend->getMenu()->getItem(4)->getTag(), sideChain->getBusUid());
}

TEST_F(VSTBusValueTest, OutputMenusOfFxChannelsHoldOnlyOutputBusses)
{
    addBus("Main", kVstBusOutputChannel);
    addBus("Phones", kVstBusOutputChannel);
    addBus("Group 1", kVstBusGroup);
    VSTChannel* fxChannel = mixer->createChannel(nullptr, kChannelFx);
    VSTBusValue* value = newValue(kRoutingFxOutput, fxChannel);
    // Chooses the first output bus by its position among the outputs, so that the menu has an item
    // to check.
    value->setInt(mixer->getBusCollection()->getBusId(kOutputBusMask, 0));
    value->buildMenu();
    // There is no "No Bus" entry here, unlike in the send menu of the same kind of channel; the
    // group bus is missing as well.
    const std::vector<std::u16string> expected = {u"Main", u"Phones"};
    EXPECT_EQ(titles(*value->getMenu()), expected);
    EXPECT_TRUE(value->getMenu()->getItem(0)->isChecked());
}

TEST_F(VSTBusValueTest, AnInactiveSideChainIsListedOnlyWhileItIsTheValue)
{
    addBus("Main", kVstBusOutputChannel);
    VstOpBus* chosen = addBus("Key 1", kVstBusSideChain);
    VstOpBus* other = addBus("Key 2", kVstBusSideChain);
    // Without flags a side-chain counts as inactive.
    chosen->setFlags(0);
    other->setFlags(0);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTBusValue* value = newValue(kRoutingAudioOutput, audio);
    value->setInt(chosen->getBusUid());
    value->buildMenu();
    // The chosen side-chain stays visible, so the user sees where the channel goes, but it is
    // disabled and cannot be picked again. The second one, equally inactive, is left out
    // altogether.
    UMenuItem* item = value->getMenu()->findItemByTitle(u"Side-chains - Key 1");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(value->getMenu()->findItemByTag(other->getBusUid()), nullptr);
    EXPECT_FALSE(value->getMenu()->findItemByTitle(u"No Bus")->isChecked());
}

TEST_F(VSTBusValueTest, ALoopBusIsListedDisabled)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VstOpBus* first = addBus("Group 1", kVstBusGroup);
    VstOpBus* second = addBus("Group 2", kVstBusGroup);
    TestUnit* firstUnit = newUnit();
    TestUnit* channelUnit = newUnit();
    TestUnit* secondUnit = newUnit();
    firstUnit->addChild(first);
    secondUnit->addChild(second);
    // "Group 1" feeds the channel, so sending the channel's output there would be a loop. The unit
    // of "Group 2" is connected to nothing and its item stays enabled.
    channelUnit->feedFrom(firstUnit);
    group->setProcessingUnit(channelUnit);
    VSTBusValue* value = newValue(kRoutingGroupOutput, group);
    value->buildMenu();
    UMenu* groups = value->getMenu()->findItemByTitle(u"Groups")->getSubmenu();
    ASSERT_NE(groups, nullptr);
    // A bus that would close a loop keeps its place in the list instead of vanishing.
    EXPECT_FALSE(groups->findItemByTag(first->getBusUid())->isEnabled());
    EXPECT_TRUE(groups->findItemByTag(second->getBusUid())->isEnabled());
}

TEST_F(VSTBusValueTest, LongListsArePagedByRealLines)
{
    struct Case
    {
        const char* layout;  // p: plain stereo output bus, m: one with two children
        int32_t topItems;    // items of the menu after "No Bus" and its separator
        const char16_t* pageTitle;
        int32_t pageItems;
    };
    // A page has 32 lines. Of 40 plain busses, 32 stay on top and the page item makes 33, leaving
    // 33 to 40 for the submenu. With 33 busses the last one takes the line the page item would
    // need, so there is no page. In the third case the first 26 busses fill the 32 lines: 24 plain
    // ones take 24 and the two with children take the other 8, so the page starts at bus 27.
    const Case cases[] = {
        {"pppppppppppppppppppppppppppppppppppppppp", 33, u"Outputs from 33 to 40", 8},
        {"ppppppppppppppppppppppppppppppppp", 33, nullptr, 0},
        {"pppppppppmppppppppppppmppppppppppp", 33, u"Outputs from 27 to 34", 8},
    };
    for (const Case& c : cases) {
        // The busses of the previous case would be counted too, so each case gets a new mixer. The
        // fixture's destructor releases the last one.
        mixer->release();
        mixer = new VSTMixerDevice();
        int32_t n = 0;
        for (const char* kind = c.layout; *kind; ++kind) {
            const std::string name = "Out " + std::to_string(++n);
            VstOpBus* bus = addBus(name.c_str(), kVstBusOutputChannel);
            if (*kind == 'm')
                addMonoChildren(bus);
        }
        // Kept in the loop body and not in the fixture's list, so it is gone before the next round
        // releases the mixer.
        auto value = make(new VSTBusValue());
        value->setKind(kRoutingAudioOutput, nullptr);
        value->buildMenu();
        UMenu* menu = value->getMenu();
        // "No Bus" and its separator, then the first page and the submenu of the next.
        EXPECT_EQ(menu->countItems(), 2 + c.topItems) << c.layout;
        // Without a page the last item is an ordinary bus and has no submenu to look at.
        if (!c.pageTitle)
            continue;
        UMenuItem* page = menu->getItem(menu->countItems() - 1);
        EXPECT_EQ(titleOf(page), c.pageTitle) << c.layout;
        ASSERT_NE(page->getSubmenu(), nullptr);
        EXPECT_EQ(page->getSubmenu()->countItems(), c.pageItems) << c.layout;
    }
}

TEST_F(VSTBusValueTest, AMonoChannelsInputMenuOffersMonoBussesAndChildrenOfStereoOnes)
{
    VstOpBus* mono = addBus("Mic", kVstBusRecorder, ASpeakerArrangement::kMono);
    VstOpBus* stereo = addBus("Line", kVstBusRecorder, ASpeakerArrangement::kStereo);
    addMonoChildren(stereo);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    audio->setSpeakerCounts(1, 1);
    VSTBusValue* value = newValue(kRoutingAudioInput, audio);
    value->buildMenu();
    UMenu* menu = value->getMenu();
    const std::vector<std::u16string> expected = {u"No Bus", u"~-~", u"Mic", u"Line"};
    // The titles are the same for a mono and a stereo channel. What differs is whether "Line" is a
    // bus to choose or the parent of its children, so the submenu is checked separately in both
    // cases.
    EXPECT_EQ(titles(*menu), expected);
    EXPECT_EQ(menu->getItem(2)->getTag(), mono->getBusUid());
    UMenu* line = menu->getItem(3)->getSubmenu();
    ASSERT_NE(line, nullptr);
    const std::vector<std::u16string> children = {u"Line 1", u"Line 2"};
    // A mono channel cannot take the stereo bus as a whole, so "Line" opens a submenu with one
    // entry for each speaker.
    EXPECT_EQ(titles(*line), children);
    // A stereo channel takes the stereo bus itself, and a mono bus as well.
    audio->setSpeakerCounts(2, 2);
    // The width changed after the first build, so the menu has to be built again to follow it.
    value->buildMenu();
    const std::vector<std::u16string> stereoExpected = {u"No Bus", u"~-~", u"Mic", u"Line"};
    EXPECT_EQ(titles(*value->getMenu()), stereoExpected);
    EXPECT_EQ(value->getMenu()->getItem(3)->getSubmenu(), nullptr);
    // Only audio channels have an input menu.
    VSTBusValue* groupInput = newValue(kRoutingAudioInput, mixer->createChannel(nullptr, kChannelGroup));
    groupInput->buildMenu();
    // Not even "No Bus" is offered: the kind asks for an audio input, but the channel is a group,
    // so the menu stays empty.
    EXPECT_EQ(groupInput->getMenu()->countItems(), 0);
}

TEST_F(VSTBusValueTest, ThePreviewChannelsInputMenusOfferEveryInputBus)
{
    addBus("Mic", kVstBusRecorder, ASpeakerArrangement::kMono);
    addMonoChildren(addBus("Line", kVstBusRecorder, ASpeakerArrangement::kStereo));
    addMonoChildren(addBus("Surround", kVstBusRecorder, ASpeakerArrangement::k51));
    VSTChannel* preview = mixer->getPreviewChannel();
    ASSERT_NE(preview, nullptr);
    VSTBusValue* value = preview->getInputBusValue();
    ASSERT_NE(value, nullptr);
    // The widths match the mono, stereo and 5.1 bus in turn. The menu must be the same for all
    // three, unlike that of an audio channel, where the width decides between a bus and its
    // children.
    for (const int32_t width : {1, 2, 6}) {
        preview->setSpeakerCounts(width, width);
        value->buildMenu();
        const std::vector<std::u16string> expected = {u"No Bus", u"~-~", u"Mic", u"Line", u"Surround"};
        EXPECT_EQ(titles(*value->getMenu()), expected) << width;
        // Starts at 2 to pass over "No Bus" and its separator.
        for (int32_t i = 2; i < value->getMenu()->countItems(); ++i)
            EXPECT_EQ(value->getMenu()->getItem(i)->getSubmenu(), nullptr) << "the bus itself, width " << width;
        auto* filtered = static_cast<VSTBusFilteredValue*>(value->getFilteredValue("inputMixBus"));
        ASSERT_NE(filtered, nullptr);
        filtered->buildMenu();
        // The filtered input menu holds the same busses but no "No Bus" entry.
        const std::vector<std::u16string> busses = {u"Mic", u"Line", u"Surround"};
        EXPECT_EQ(titles(*filtered->getMenu()), busses) << width;
    }
}

TEST_F(VSTBusValueTest, InputMenusListTheTapsOfGroupChannels)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    TestUnit* groupUnit = newUnit();
    group->setProcessingUnit(groupUnit);
    TestUnit* tapUnit = newUnit();
    // The tap is recognised by its place in the graph: its unit is fed by the unit of a group
    // channel. "Other tap" has the same kind but sits in no unit, so it is not listed.
    tapUnit->feedFrom(groupUnit);
    VstOpBus* tap = addBus("Group 1", kVstBusUnitRecorder);
    tapUnit->addChild(tap);
    addBus("Other tap", kVstBusUnitRecorder);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTBusValue* value = newValue(kRoutingAudioInput, audio);
    value->buildMenu();
    // A single tap is put in line behind the name of its section instead of opening a submenu.
    const std::vector<std::u16string> expected = {u"No Bus", u"~-~", u"Groups - Group 1"};
    EXPECT_EQ(titles(*value->getMenu()), expected);
    EXPECT_EQ(value->getMenu()->getItem(2)->getTag(), tap->getBusUid());
}

TEST_F(VSTBusValueTest, FilteredValuesAreKeptPerNameAndProxiesAreNew)
{
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTBusValue* input = newValue(kRoutingAudioInput, audio);
    VSTBusValue* output = newValue(kRoutingAudioOutput, audio);
    UValue* group = output->getFilteredValue("outputGroupBus");
    ASSERT_NE(group, nullptr);
    // The bus value keeps one filtered value for each name and gives the same one out again, so
    // the pointer is borrowed.
    EXPECT_EQ(output->getFilteredValue("outputGroupBus"), group);
    EXPECT_NE(output->getFilteredValue("outputFxBus"), group);
    // Each call makes a new proxy that belongs to the caller, which is why it is adopted here
    // while the filtered values above are not.
    auto first = make(input->getFilteredValue("inputBusFlat"));
    auto second = make(input->getFilteredValue("inputBusFlat"));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->isA("VSTBusProxyValue"));
    struct Case
    {
        VSTBusValue* value;
        const char* name;
    };
    // A name is refused when its direction does not fit the routing kind, when its case differs as
    // in "InputMixBus", when it is unknown and when it is null. The flat proxy exists for inputs
    // only, so the output value refuses it.
    const Case refused[] = {{input, "outputMixBus"}, {output, "inputMixBus"}, {output, "inputBusFlat"},
                            {input, "InputMixBus"},  {output, "bogus"},       {output, nullptr}};
    for (const Case& c : refused)
        EXPECT_EQ(c.value->getFilteredValue(c.name), nullptr) << (c.name ? c.name : "null");
    EXPECT_NE(input->getFilteredValue("inputFxBus"), nullptr);
}

TEST_F(VSTBusValueTest, AFilteredMenuShowsOneKindAndChoosesThroughTheBusValue)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VstOpBus* ownBus = addBus("Group 1", kVstBusGroup);
    VstOpBus* other = addBus("Group 2", kVstBusGroup);
    addBus("Main", kVstBusOutputChannel);
    TestUnit* busUnit = newUnit();
    TestUnit* channelUnit = newUnit();
    busUnit->addChild(ownBus);
    newUnit()->addChild(other);
    // "Group 1" feeds the channel and so would close a loop, while "Group 2" hangs on a unit of
    // its own.
    channelUnit->feedFrom(busUnit);
    group->setProcessingUnit(channelUnit);
    VSTBusValue* value = newValue(kRoutingGroupOutput, group);
    auto* filtered = static_cast<VSTBusFilteredValue*>(value->getFilteredValue("outputGroupBus"));
    ASSERT_NE(filtered, nullptr);
    filtered->buildMenu();
    // The output bus "Main" is filtered out, but "No Bus" stays, so the route can still be cut
    // from the group menu.
    const std::vector<std::u16string> expected = {u"No Bus", u"~-~", u"Group 1", u"Group 2"};
    EXPECT_EQ(titles(*filtered->getMenu()), expected);
    EXPECT_FALSE(filtered->getMenu()->getItem(2)->isEnabled());

    auto recorder = make(new Recorder());
    // The recorder listens to the filtered value and not to the bus value behind it, so the counts
    // below show that a choice comes back to the filtered value, once for each setInt.
    filtered->addDependent(recorder.get());
    filtered->setImmediate(true);
    value->setImmediate(true);
    filtered->setInt(other->getBusUid(), true);
    EXPECT_EQ(value->getInt(), other->getBusUid());
    EXPECT_EQ(filtered->getInt(), other->getBusUid());
    EXPECT_EQ(recorder->changes, 1);
    // The loop test of the bus value also applies to a choice made through the filter, so the
    // refusal shows in both.
    filtered->setInt(ownBus->getBusUid(), true);
    EXPECT_EQ(value->getInt(), VSTBusValue::kLoopBusId);
    EXPECT_EQ(textOf(*filtered), u"No Bus");
    EXPECT_EQ(recorder->changes, 2);
    filtered->setMin(-5);
    // The lower end of the range is fixed at 0; an attempt to move it is ignored.
    EXPECT_EQ(filtered->getMin(), 0);
}

TEST_F(VSTBusValueTest, AnInputFilteredMenuHoldsTheInputBussesOnly)
{
    addBus("Line", kVstBusRecorder);
    addBus("Main", kVstBusOutputChannel);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTBusValue* value = newValue(kRoutingAudioInput, audio);
    auto* filtered = static_cast<VSTBusFilteredValue*>(value->getFilteredValue("inputMixBus"));
    ASSERT_NE(filtered, nullptr);
    filtered->buildMenu();
    // The filtered input menu has no "No Bus" entry, in contrast to the filtered group menu.
    const std::vector<std::u16string> expected = {u"Line"};
    EXPECT_EQ(titles(*filtered->getMenu()), expected);
}

TEST_F(VSTBusValueTest, TheProxyIndexesTheInputChoices)
{
    VstOpBus* first = addBus("Line 1", kVstBusRecorder);
    VstOpBus* second = addBus("Line 2", kVstBusRecorder);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTBusValue* value = newValue(kRoutingAudioInput, audio);
    value->setImmediate(true);
    auto proxy = make(static_cast<VSTBusProxyValue*>(value->getFilteredValue("inputBusFlat")));
    ASSERT_NE(proxy.get(), nullptr);
    EXPECT_EQ(proxy->getMin(), 0);
    EXPECT_EQ(proxy->getMax(), 2);
    const std::vector<int32_t> tags = {0, first->getBusUid(), second->getBusUid()};
    EXPECT_EQ(proxy->getChoiceTags(), tags);
    proxy->setInt(2);
    EXPECT_EQ(value->getInt(), second->getBusUid());
    EXPECT_EQ(textOf(*proxy), u"Line 2");
    value->setInt(first->getBusUid());
    EXPECT_EQ(proxy->getInt(), 1);
    proxy->setInt(0);
    EXPECT_EQ(value->getInt(), 0);
    // While edited the proxy names the bus of its own index.
    proxy->beginEdit();
    proxy->setInt(1);
    EXPECT_EQ(textOf(*proxy), u"Line 1");
    proxy->endEdit(true);
}

TEST_F(VSTBusValueTest, AProxyOverARefusedLoopShowsDisabledAndOutlivesItsTarget)
{
    VstOpBus* tapped = addBus("Tapped", kVstBusRecorder);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    TestUnit* audioUnit = newUnit();
    TestUnit* busUnit = newUnit();
    audio->setProcessingUnit(audioUnit);
    busUnit->addChild(tapped);
    // The channel feeds the unit that holds the bus, so recording from "Tapped" would be a loop.
    busUnit->feedFrom(audioUnit);
    // Held here alone and not in the fixture's list, so that the test can destroy it while the
    // proxy lives on.
    auto value = make(new VSTBusValue());
    value->setKind(kRoutingAudioInput, audio);
    value->setImmediate(true);
    auto proxy = make(static_cast<VSTBusProxyValue*>(value->getFilteredValue("inputBusFlat")));
    // Makes the bus value keep a filtered value as well, so its destruction below also covers that
    // case. The pointer is borrowed and not used after the bus value is gone.
    auto* filtered = value->getFilteredValue("inputMixBus");
    ASSERT_NE(filtered, nullptr);
    value->setInt(tapped->getBusUid());
    ASSERT_EQ(value->getInt(), VSTBusValue::kLoopBusId);
    // The proxy tells a refused loop apart from a plain missing bus by its text. Its position
    // still reads 0, since the mark is not among the choices.
    EXPECT_EQ(textOf(*proxy), u"[Disabled]");
    EXPECT_EQ(proxy->getInt(), 0);
    // Drops the last reference. The proxy must notice that its target is gone: setting a position
    // then does nothing harmful and the text is empty.
    value = nullptr;
    EXPECT_EQ(proxy->getTarget(), nullptr);
    proxy->setInt(1);
    EXPECT_EQ(textOf(*proxy), u"");
}

TEST_F(VSTBusValueTest, AFilteredValueThatOutlivesItsChannelIsBoundToNothing)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getValueByTag(4102), group->getOutputBusValue());
    // Takes a reference of its own, so the filtered value outlives both the channel and the bus
    // value that made it.
    IPtr<UValue> filtered(group->getOutputBusValue()->getFilteredValue("outputGroupBus"));
    ASSERT_NE(filtered.get(), nullptr);
    // The cast compares the pointers as the common base class, the type in which the controller is
    // handed out.
    EXPECT_EQ(filtered->getControllerObject(), static_cast<CmObject*>(group));
    mixer->removeChannel(group);
    // Removing the channel must also clear what the filtered value is bound to; it then reads 0
    // instead of reaching for the channel.
    EXPECT_EQ(filtered->getControllerObject(), nullptr);
    EXPECT_EQ(filtered->getInt(), 0);
}

TEST_F(VSTBusValueTest, OlderRoutingCodesNameTheirBusses)
{
    // The order in which the busses are added matters, since the codes count through the busses of
    // one kind in this order.
    VstOpBus* main = addBus("Main", kVstBusOutputChannel);
    VstOpBus* g1 = addBus("G1", kVstBusGroup);
    addBus("F1", kVstBusFxChannel);
    VstOpBus* surround = addBus("Surround", kVstBusOutputChannel, ASpeakerArrangement::k51);
    addMonoChildren(surround);
    VstOpBus* g2 = addBus("G2", kVstBusGroup);
    VstOpBus* f2 = addBus("F2", kVstBusFxChannel);
    VstOpBus* cue = addBus("Cue", kVstBusOutputChannel);
    addBus("Mono In", kVstBusRecorder, ASpeakerArrangement::kMono);
    VstOpBus* in1 = addBus("In 1", kVstBusRecorder);
    VstOpBus* in2 = addBus("In 2", kVstBusRecorder);
    VSTChannel* stereo = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* mono = mixer->createChannel(nullptr, kChannelAudio);
    mono->setSpeakerCounts(1, 1);
    // The mode goes into the top eight bits and the index into the lower 24, so code(2, 2) is
    // 0x02000002.
    auto code = [](uint32_t mode, uint32_t index) { return (mode << 24) | index; };
    struct Case
    {
        int32_t kind;
        VSTChannel* channel;
        uint32_t code;
        VstOpBus* expected; // null: the default, no bus here
    };
    // For groups the index counts speakers: G1 covers 0 and 1, G2 covers 2 and 3, and 4 finds
    // nothing. FX busses are counted whole, so 1 is F2. Mode 4 picks a child of the surround bus,
    // where 7 is beyond its six speakers. For a stereo audio output, mode 1 passes over the
    // surround bus, so 1 falls into "Main" and 2 into "Cue". Stereo inputs pass over "Mono In" in
    // the same way: 0 is "In 1" and 3 is "In 2".
    const Case cases[] = {
        {kRoutingSend, stereo, code(2, 0), g1},
        {kRoutingSend, stereo, code(2, 1), g1},
        {kRoutingSend, stereo, code(2, 2), g2},
        {kRoutingSend, stereo, code(2, 4), nullptr},
        {kRoutingSend, stereo, code(16, 1), f2},
        {kRoutingSend, stereo, code(4, 3), surround->getChildBus(3)},
        {kRoutingSend, stereo, code(4, 7), nullptr},
        {kRoutingSend, stereo, code(1, 0), surround},
        {kRoutingSend, mono, code(1, 1), surround->getChildBus(1)},
        {kRoutingAudioOutput, stereo, code(8, 0), surround},
        {kRoutingAudioOutput, stereo, code(1, 1), main},
        {kRoutingAudioOutput, stereo, code(1, 2), cue},
        {kRoutingGroupOutput, stereo, code(2, 2), g2},
        {kRoutingAudioOutput, stereo, code(4, 5), surround->getChildBus(5)},
        {kRoutingAudioOutput, stereo, code(99, 0), nullptr},
        {kRoutingAudioInput, stereo, code(0, 0), in1},
        {kRoutingAudioInput, stereo, code(0, 3), in2},
        {kRoutingAudioInput, stereo, code(0, 4), nullptr},
        {kRoutingFxOutput, stereo, code(1, 0), nullptr},
    };
    for (const Case& c : cases) {
        VSTBusValue* value = newValue(c.kind, c.channel);
        // Starting from a real bus shows that a code leading nowhere resets the value to the
        // default instead of leaving the old route in place.
        value->setInt(main->getBusUid());
        value->resolveRoutingCode(c.code);
        EXPECT_EQ(value->getInt(), c.expected ? c.expected->getBusUid() : 0) << c.kind << " " << std::hex << c.code;
    }
    // The channel-order map of a loaded project translates the speaker number.
    mixer->setChannelOrder(0, 2);
    VSTBusValue* value = newValue(kRoutingAudioOutput, stereo);
    value->resolveRoutingCode(code(4, 0));
    EXPECT_EQ(value->getInt(), surround->getChildBus(2)->getBusUid());
    mixer->resetChannelOrder();
    // After the reset each number stands for itself again, and a number outside the map, such as
    // 8, gives -1.
    EXPECT_EQ(mixer->getChannelOrder(0), 0);
    EXPECT_EQ(mixer->getChannelOrder(8), -1);
}

TEST_F(VSTBusValueTest, ChannelsRouteByTheKindsOfTheirBusValues)
{
    mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
    struct Case
    {
        int32_t channelKind;
        int32_t input;
        int32_t output;
    };
    // Synth and instrument channels have no input to route and share one output kind, while groups
    // and effect returns have an input kind of their own.
    const Case cases[] = {
        {kChannelAudio, kRoutingAudioInput, kRoutingAudioOutput}, {kChannelGroup, kRoutingGroupInput, kRoutingGroupOutput},
        {kChannelSynth, kRoutingNone, kRoutingSynthOutput},       {kChannelInstrument, kRoutingNone, kRoutingSynthOutput},
        {kChannelFx, kRoutingFxInput, kRoutingFxOutput},
    };
    for (const Case& c : cases) {
        VSTChannel* channel = mixer->createChannel(nullptr, c.channelKind);
        ASSERT_NE(channel, nullptr) << c.channelKind;
        EXPECT_EQ(channel->getInputBusValue()->getRoutingKind(), c.input) << c.channelKind;
        EXPECT_EQ(channel->getOutputBusValue()->getRoutingKind(), c.output) << c.channelKind;
        EXPECT_EQ(channel->getOutputBusValue()->getChannel(), channel);
        // Each kind of channel starts at the default output, which must exist before the channels
        // are made.
        EXPECT_EQ(channel->getOutputBusValue()->getInt(), mixer->getDefaultOutputBus()->getBusUid()) << c.channelKind;
    }
    auto* audio = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelAudio, 0));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getInputBusValue()->getInt(), mixer->getDefaultInput()->getBusUid());
    EXPECT_EQ(textOf(*audio->getInputBusValue()), u"Stereo In");
    auto* output = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    // The output channel is the end of the routing inside the mixer, so its input has no routing
    // kind and its output value holds no bus.
    EXPECT_EQ(output->getInputBusValue()->getRoutingKind(), kRoutingNone);
    EXPECT_EQ(output->getOutputBusValue()->getInt(), 0);
    // A value held past its channel's removal no longer points at it.
    IPtr<VSTBusValue> kept(audio->getOutputBusValue());
    mixer->removeChannel(audio);
    EXPECT_EQ(kept->getChannel(), nullptr);
}

} // namespace
} // namespace vorn
