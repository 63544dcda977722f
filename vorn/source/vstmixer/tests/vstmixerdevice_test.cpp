// Tests of VSTMixerDevice: channels by kind, their names, the combined order, selection, change
// messages, unique bus names, the pan law and the engine device's side.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstrecordspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Collects the messages an object sends to its dependents. A log lives on the stack of its test,
// so it has to be removed as a dependent before it goes out of scope.
class MessageLog : public FObject
{
public:
    // The sender isn't looked at, so a log should be attached to one object at a time if its
    // messages are to be told apart.
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// Gives each test a fresh, empty mixer with no busses and no channels, and releases it at the end
// so that the next test can become the process-wide one in turn.
class VSTMixerDeviceTest : public ::testing::Test
{
protected:
    ~VSTMixerDeviceTest() override { mixer->release(); }

    // Returns the name as a copy, so comparisons are made on the text and a later rename doesn't
    // change a name already read. The channel must not be null and must be a PDeviceNode, since
    // the cast isn't checked.
    static std::string nameOf(const FNode* channel)
    {
        return static_cast<const PDeviceNode*>(channel)->getDeviceNodeName();
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTMixerDeviceTest, IsTheProcessWideMixerUntilDestroyed)
{
    EXPECT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
    EXPECT_STREQ(mixer->getDeviceNodeName(), "ZED Udira");
    EXPECT_TRUE(mixer->isA("VSTMixerDevice"));
    EXPECT_TRUE(mixer->isTypeOf("PMixerDevice"));
    EXPECT_TRUE(mixer->isTypeOf("PDevice"));
    // A second mixer must not take over the process-wide pointer, and its destruction must not
    // clear it: the pointer belongs to the first mixer until that one goes.
    auto* second = new VSTMixerDevice();
    EXPECT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
    second->release();
    EXPECT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
}

// Runs without the fixture, whose own mixer would already be the process-wide one.
TEST(VSTMixerDevice, PointerIsClearedAtDestructionAndTheRegistryMakesOne)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("VSTMixerDevice");
    ASSERT_NE(made, nullptr);
    // The object comes back as a plain FUnknown, so the casts name each step down to the mixer.
    // They are unchecked and rely on the registry having made this class.
    auto* mixer = static_cast<VSTMixerDevice*>(static_cast<PMixerDevice*>(static_cast<FObject*>(made)));
    EXPECT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
    mixer->release();
    // The reference from the registry was the only one, so this release destroyed the mixer and
    // the pointer has to be cleared with it.
    EXPECT_EQ(VSTMixerDevice::getMixerDevice(), nullptr);
}

TEST_F(VSTMixerDeviceTest, ChannelsAreNamedByKind)
{
    // One row for each kind: the names its first and second channel should get, and the class that
    // should be made. Audio, group and effect channels are numbered, while two synth or two
    // instrument channels share one name.
    struct Case { int32_t kind; const char* first; const char* second; const char* className; };
    const Case cases[] = {
        {kChannelAudio, "Audio 1", "Audio 2", "VSTAudioChannel"},
        {kChannelGroup, "Group 1", "Group 2", "VSTGroupChannel"},
        {kChannelSynth, "Synth", "Synth", "VSTSynthChannel"},
        {kChannelInstrument, "Instrument", "Instrument", "VstInstrumentChannel"},
        {kChannelFx, "FX 1", "FX 2", "VSTFxChannel"},
    };
    for (const Case& c : cases) {
        VSTChannel* first = mixer->createChannel(nullptr, c.kind);
        VSTChannel* second = mixer->createChannel(nullptr, c.kind);
        ASSERT_NE(first, nullptr) << c.kind;
        ASSERT_NE(second, nullptr) << c.kind;
        EXPECT_EQ(nameOf(first), c.first);
        EXPECT_EQ(nameOf(second), c.second);
        EXPECT_TRUE(first->isA(c.className));
        EXPECT_EQ(first->getKind(), c.kind);
        EXPECT_EQ(first->getMixer(), mixer);
        // The channels of the earlier rows are still in the mixer, so a count of 2 also shows that
        // kinds are counted apart.
        EXPECT_EQ(mixer->countChannelsOfKind(c.kind), 2);
        EXPECT_EQ(mixer->getChannelOfKind(c.kind, 1), second);
    }
    // Five kinds with two channels each.
    EXPECT_EQ(mixer->countChannels(), 10);
}

// The mix is kept with the project: an edit of a setting a channel stores leaves the mixer
// modified, so that closing the project asks to save it; selecting a channel or clicking its
// clip indicator changes nothing stored.
TEST_F(VSTMixerDeviceTest, AnEditOfAStoredChannelSettingModifiesTheMixerAndAViewOfItDoesNot)
{
    auto* channel = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(channel, nullptr);
    // The edited number is handed to the value as it is, and modifies tells whether the mixer
    // should count as changed afterwards.
    struct Case
    {
        const char* name;
        int32_t edited;
        bool modifies;
    };
    const Case cases[] = {
        {"volume", 1000, true},    {"mute", 1, true},          {"solo", 1, true},
        {"inputPhase", 1, true},   {"vuSelect", 1, true},      {"listen", 1, true},
        {"selected", 1, false},    {"clip", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UValue* value = channel->getStripValue(c.name);
        ASSERT_NE(value, nullptr);
        // Cleared before every edit, since otherwise the first modifying row would hide the result
        // of all later ones.
        mixer->clearModifiedDeep();
        value->editInt(c.edited);
        EXPECT_EQ(mixer->isModifiedDeep(), c.modifies);
    }
    // The pan position belongs to the channel's panner.
    mixer->clearModifiedDeep();
    channel->getPanner()->getPanXValue()->editInt(3);
    EXPECT_TRUE(mixer->isModifiedDeep()) << "pan";
    mixer->clearModifiedDeep();
    // The same pan position is now set by a direct call and not by an edit of its value, which
    // must leave the mixer unmodified.
    channel->getPanner()->setPanX(0.25f);
    EXPECT_FALSE(mixer->isModifiedDeep()) << "the pan set by the channel's own code";
}

// A channel routed as it is made, or as its project is read, tells its output value later: that
// is no edit. The user's pick of another output is one.
TEST_F(VSTMixerDeviceTest, RoutingAChannelToAnotherOutputModifiesTheMixerAndTheRoutingItWasMadeWithDoesNot)
{
    UpdateHandler::instance(true);
    // The outputs have to exist before the channel is made, because a new channel is routed to the
    // first output bus there is at that moment.
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Other", ASpeakerArrangement::kStereo, false), nullptr);
    auto* other = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 1));
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(audio, nullptr);
    // Cleared after the channel is made but before the deferred changes are delivered, so a late
    // message from the first routing would show up as a modification.
    mixer->clearModifiedDeep();
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_FALSE(mixer->isModifiedDeep());
    // The value holds the uid of a bus and not its place in a list. The new routing takes effect
    // only with the delivery on the next line.
    audio->getOutputBusValue()->setInt(other->getMainBus()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getOutputBus(), other->getMainBus());
    EXPECT_TRUE(mixer->isModifiedDeep());
}

TEST_F(VSTMixerDeviceTest, TheRecordSpaceSeesAudioChannelsWithARecordInputByItsWidthAndRecordEnable)
{
    UpdateHandler::instance(true);
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    // The mono bus is added first, so it is input channel 0. New audio channels still take the
    // stereo bus, which has their speakers.
    ASSERT_NE(mixer->addInputBusOfType("Mono In", ASpeakerArrangement::kMono, false), nullptr);
    ASSERT_NE(mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false), nullptr);
    auto* mono = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    auto* armed = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    auto* narrow = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    auto* unfed = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(armed && narrow && unfed);
    // Inputs chosen as a user picks them in the channels' input menus.
    narrow->getInputBusValue()->setInt(static_cast<int32_t>(mono->getRecorder()->getBusUid()));
    // The value 0 stands for no bus, which leaves this channel without a record input.
    unfed->getInputBusValue()->setInt(0);
    armed->getRecordEnableValue()->setInt(1);
    // The chosen inputs and the record switch are all deferred, so nothing below holds until this
    // delivery.
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(armed->isRecordEnabled());
    ASSERT_EQ(narrow->getRecordInput(), mono->getRecorder());
    ASSERT_EQ(unfed->getRecordInput(), nullptr);

    // A channel's own record folder is the one it records to.
    auto folder = IPtr<FNPath>::adopt(new FNPath(ConstString("/tmp/own takes"), kFolder));
    ASSERT_TRUE(narrow->setRecordFolder(folder.get()));

    // The audio channels' own track sources are no input: only the record inputs count.
    std::vector<RecordSpaceChannel> channels;
    mixer->collectRecordSpaceChannels(channels);
    // Three audio channels give two entries: armed with the stereo input (width 2, recording) and
    // narrow with the mono input (width 1, not recording). The one without an input is left out.
    // Asserted, because the lines below index into the list.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].width, 2);
    EXPECT_TRUE(channels[0].recordEnabled);
    EXPECT_EQ(channels[1].width, 1);
    EXPECT_FALSE(channels[1].recordEnabled);
    // A channel without a folder of its own reports null, and one with a folder reports the very
    // object it was given.
    EXPECT_EQ(channels[0].folder, nullptr);
    EXPECT_EQ(channels[1].folder, folder.get());
}

TEST_F(VSTMixerDeviceTest, AnAudioChannelPlaysToTheFirstOutputBusAndFollowsItsOutputValue)
{
    UpdateHandler::instance(true);
    // Made while there is no output bus at all, so it has nothing to play to. That is a valid
    // state and not a failure.
    VSTChannel* unrouted = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(unrouted, nullptr);
    EXPECT_EQ(unrouted->getOutputBus(), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Other", ASpeakerArrangement::kStereo, false), nullptr);
    auto* main = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    auto* other = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 1));
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getOutputBus(), main->getMainBus());
    // The bus and the value that shows it must agree straight after creation, before any deferred
    // change is delivered.
    EXPECT_EQ(audio->getOutputBusValue()->getChosenBus(), main->getMainBus());
    // Delivering what creation left pending must not move the channel to another bus.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getOutputBus(), main->getMainBus());

    // The user picks the other output, then no bus.
    audio->getOutputBusValue()->setInt(other->getMainBus()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getOutputBus(), other->getMainBus());
    // The source counts show that the channel was moved and not added twice: one source at the new
    // bus, none left at the old one.
    EXPECT_EQ(other->getMainBus()->countSources(), 1);
    EXPECT_EQ(main->getMainBus()->countSources(), 0);
    audio->getOutputBusValue()->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getOutputBus(), nullptr);

    // Removing the output bus a channel plays to leaves the channel without output.
    audio->getOutputBusValue()->setInt(other->getMainBus()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getOutputBus(), other->getMainBus());
    mixer->removeChannel(other);
    // Checked without a delivery in between, because the removal has to detach the channel at once
    // and not leave it pointing at a bus that is going away.
    EXPECT_EQ(audio->getOutputBus(), nullptr);
    EXPECT_EQ(audio->getOutputBusValue()->getInt(), 0);
    // The pick of the removed bus must not come back with a late delivery.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getOutputBus(), nullptr);
}

TEST_F(VSTMixerDeviceTest, GroupAndFxChannelsReadTheirSourceBusAndPlayToTheFirstOutputBus)
{
    UpdateHandler::instance(true);
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    auto* main = static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    struct Case { int32_t kind; int32_t busKind; const char* busName; };
    // Each row pairs a channel kind with the type of bus it owns and the name that bus should
    // carry, which is also the name of the first channel of that kind.
    const Case cases[] = {{kChannelGroup, kVstBusGroup, "Group 1"}, {kChannelFx, kVstBusFxChannel, "FX 1"}};
    for (const Case& c : cases) {
        VSTChannel* channel = mixer->createChannel(nullptr, c.kind);
        ASSERT_NE(channel, nullptr) << c.kind;
        VstOpBus* bus = channel->getOwnBus();
        ASSERT_NE(bus, nullptr) << c.kind;
        // These channels read from the bus they own, so both calls give the same object.
        EXPECT_EQ(channel->getChannelBus(), bus) << c.kind;
        EXPECT_EQ(bus->getBusType(), c.busKind) << c.kind;
        EXPECT_STREQ(bus->getName().text8(), c.busName) << c.kind;
        ASSERT_NE(bus->getOutputArrangement(0), nullptr) << c.kind;
        EXPECT_EQ(bus->getOutputArrangement(0)->getArrangementType(), ASpeakerArrangement::kStereo) << c.kind;
        // The bus has to be in the collection by its uid, because routing values choose busses
        // that way.
        EXPECT_EQ(mixer->getBusCollection()->findBus(bus->getBusUid()), bus) << c.kind;
        EXPECT_EQ(channel->getOutputBus(), main->getMainBus()) << c.kind;
        EXPECT_EQ(channel->getOutputBusValue()->getChosenBus(), main->getMainBus()) << c.kind;
        // The way back from a bus to its channel must lead to the owner.
        EXPECT_EQ(mixer->findChannelOnBus(bus, true), channel) << c.kind;

        // An audio channel routed into the bus plays nowhere once the channel goes, and the
        // bus leaves the collection.
        VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
        ASSERT_NE(audio, nullptr);
        audio->getOutputBusValue()->setInt(bus->getBusUid());
        UpdateHandler::instance()->triggerDeferedUpdates();
        ASSERT_EQ(audio->getOutputBus(), bus) << c.kind;
        EXPECT_EQ(bus->countSources(), 1) << c.kind;
        // Read before the channel goes, since the bus may go with it. From here on the bus is
        // looked up by uid and its pointer isn't used again.
        const uint32_t uid = bus->getBusUid();
        mixer->removeChannel(channel);
        EXPECT_EQ(audio->getOutputBus(), nullptr) << c.kind;
        EXPECT_EQ(audio->getOutputBusValue()->getInt(), 0) << c.kind;
        EXPECT_EQ(mixer->getBusCollection()->findBus(uid), nullptr) << c.kind;
        // Takes the audio channel away so that the next row starts with the output bus alone.
        mixer->removeChannel(audio);
    }
}

TEST_F(VSTMixerDeviceTest, SendsIntoARemovedFxChannelFeedNothing)
{
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(fx && audio);
    // The slot starts with one reference from new. Once the folder has taken it, the release below
    // gives up the test's share, and the pointer stays good only as long as the folder holds the
    // slot.
    auto* send = new ASendSlot();
    ASSERT_TRUE(audio->getSends()->addSlot(send));
    send->release();
    send->setDestination(fx->getOwnBus());
    ASSERT_EQ(send->getDestination(), fx->getOwnBus());
    // No deferred delivery follows, so the send has to lose its destination during the removal
    // itself.
    mixer->removeChannel(fx);
    EXPECT_EQ(send->getDestination(), nullptr) << "the send kept a bus that went with its channel";
    EXPECT_EQ(send->getDestinationOperator(), nullptr);
    // Removed last, because the send examined above lives in this channel's folder.
    mixer->removeChannel(audio);
}

TEST_F(VSTMixerDeviceTest, SlotsAddedAfterTheChannelWasMadeJoinItsGraph)
{
    UpdateHandler::instance(true);
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(fx && group && audio);
    // Kept to compare later: the graph may be built anew as slots are added, but the channel must
    // go on reading from this bus.
    VstOpBus* source = audio->getChannelBus();
    ASSERT_NE(source, nullptr);
    audio->getOutputBusValue()->setInt(group->getOwnBus()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getOutputBus(), group->getOwnBus());
    // Set before any slot is added, so the check of 0.25 at the end shows that the volume was
    // carried over into the new graph.
    audio->getProcessUnit()->setVolume(0.25f);

    // A send made before a foldback, a foldback, a send added after the foldback, a direct
    // output and an insert with a plug-in, each added to its folder once the channel exists.
    auto* first = new ASendSlot();
    // This send has its destination before it joins the folder, while the others get theirs
    // afterwards. Both orders must lead to a connected send.
    first->setDestination(fx->getOwnBus());
    ASSERT_TRUE(audio->getSends()->addSlot(first));
    first->release();
    auto* foldback = new ASendSlot();
    ASSERT_TRUE(audio->getFoldbacks()->addSlot(foldback));
    foldback->release();
    foldback->setDestination(group->getOwnBus());
    auto* second = new ASendSlot();
    ASSERT_TRUE(audio->getSends()->addSlot(second));
    second->release();
    second->setDestination(group->getOwnBus());
    auto* direct = new ASendSlot();
    ASSERT_TRUE(audio->getOutputs()->addSlot(direct));
    direct->release();
    direct->setDestination(fx->getOwnBus());
    auto* insert = new APluginSlot();
    // The plug-in is held by a temporary that drops its reference at the end of the statement, so
    // from then on only the slot keeps it alive.
    insert->setPluginOperator(IPtr<VstOpEQ>::adopt(new VstOpEQ()));
    insert->setOn(true);
    ASSERT_TRUE(audio->getInserts()->addSlot(insert));
    insert->release();

    VstProcessChannel* unit = audio->getProcessUnit();
    ASSERT_NE(unit, nullptr);
    // The two sends and the one foldback make 3 on the splitters before and after the fader; the
    // direct output is the only one on the output splitter.
    EXPECT_EQ(unit->getPreSplitter()->getSendCount(), 3);
    EXPECT_EQ(unit->getPostSplitter()->getSendCount(), 3);
    EXPECT_EQ(unit->getOutputSplitter()->getSendCount(), 1);
    EXPECT_EQ(unit->getSendTarget(0), fx->getOwnBus());
    // The second send was added after the foldback and is still send 1, as sends and foldbacks are
    // numbered apart from each other.
    EXPECT_EQ(unit->getSendTarget(1), group->getOwnBus());
    EXPECT_EQ(unit->getFoldbackTarget(0), group->getOwnBus());
    EXPECT_EQ(unit->getOutputSplitter()->getSendBus(0), fx->getOwnBus());
    EXPECT_EQ(unit->countActivePlugins(), 1);
    // A patcher with a predecessor is linked into the processing chain; being counted as active
    // alone wouldn't show that.
    EXPECT_NE(insert->getPatcher()->getPrevious(), nullptr) << "the insert is not in the chain";
    // The new graph keeps what the old one had.
    EXPECT_EQ(audio->getChannelBus(), source);
    EXPECT_EQ(audio->getOutputBus(), group->getOwnBus());
    EXPECT_EQ(unit->getPreSplitter()->targetVolume, 0.25f);
    // The slots answer the new graph, and changes of a slot reach it.
    EXPECT_EQ(first->getChannelUnit(), unit);
    // The slot isn't added again; changing its destination is enough for the unit to use the group
    // bus as the target of send 0.
    first->setDestination(group->getOwnBus());
    EXPECT_EQ(unit->getSendTarget(0), group->getOwnBus());
    // The audio channel goes first because it plays and sends into the other two.
    for (VSTChannel* channel : {audio, group, fx})
        mixer->removeChannel(channel);
}

TEST_F(VSTMixerDeviceTest, RenamingAGroupOrFxChannelRenamesItsBus)
{
    // The casts give both entries one type, which the braced list needs to deduce its element
    // type.
    for (int32_t kind : {int32_t(kChannelGroup), int32_t(kChannelFx)}) {
        VSTChannel* channel = mixer->createChannel(nullptr, kind);
        ASSERT_NE(channel, nullptr);
        // The kind's number in the name keeps the two names different from each other.
        const std::string name = "Drums " + std::to_string(kind);
        channel->setChannelName(name.c_str());
        EXPECT_EQ(nameOf(channel), name);
        EXPECT_EQ(std::string(channel->getOwnBus()->getName().text8()), name);
        const int32_t busKind = kind == kChannelGroup ? kVstBusGroup : kVstBusFxChannel;
        // The search by name is limited to the bus type of this kind and has to find the bus under
        // its new name.
        EXPECT_EQ(mixer->getBusCollection()->findBusByName(busKindMask(busKind), name.c_str()), channel->getOwnBus());
    }
}

TEST_F(VSTMixerDeviceTest, AnAudioChannelRecordsFromTheInputBusOfItsArrangementAndFollowsItsInputValue)
{
    UpdateHandler::instance(true);
    // No input bus: no record input.
    auto* alone = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getRecordInput(), nullptr);
    EXPECT_EQ(alone->getInputBusValue()->getInt(), 0);

    // The mono bus is added first on purpose: if a channel simply took input 0, the check below
    // would fail.
    ASSERT_NE(mixer->addInputBusOfType("Mono In", ASpeakerArrangement::kMono, false), nullptr);
    ASSERT_NE(mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false), nullptr);
    auto* mono = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    auto* stereo = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 1));
    // A stereo track takes the first input bus with its speakers, not the first one.
    auto* audio = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(audio, nullptr);
    // The channel, its track and its input value must all give the same recorder, or the menu
    // would show something other than what is recorded.
    EXPECT_EQ(audio->getRecordInput(), stereo->getRecorder());
    EXPECT_EQ(audio->getTrack()->getRecorder(), stereo->getRecorder());
    EXPECT_EQ(audio->getInputBusValue()->getChosenBus(), stereo->getRecorder());

    // The user picks the mono input, then no bus.
    audio->getInputBusValue()->setInt(mono->getRecorder()->getBusUid());
    // The value takes the uid of the bus's recorder, as the record input is a recorder and not the
    // input bus itself.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getRecordInput(), mono->getRecorder());
    audio->getInputBusValue()->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getRecordInput(), nullptr);

    // Removing the input bus a track records from leaves the track without record input.
    audio->getInputBusValue()->setInt(stereo->getRecorder()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(audio->getRecordInput(), stereo->getRecorder());
    mixer->removeChannel(stereo);
    // The input is lost at the removal, before any delivery, and the value falls back to 0 with
    // it.
    EXPECT_EQ(audio->getRecordInput(), nullptr);
    EXPECT_EQ(audio->getInputBusValue()->getInt(), 0);
    // A delivery that comes after the removal must not bring the recorder back.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(audio->getRecordInput(), nullptr);

    // A bus that is no recorder is no record input.
    audio->setRecordInput(mono->getInputBus());
    EXPECT_EQ(audio->getRecordInput(), nullptr);
}

TEST_F(VSTMixerDeviceTest, NumbersCountTheChannelsOfTheKindSoTheyRepeatAfterRemovals)
{
    mixer->createChannel(nullptr, kChannelAudio);
    // The middle one of three is removed, which leaves two channels. The next number is that count
    // plus one, so the name is Audio 3 a second time.
    VSTChannel* second = mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(mixer->removeChannel(second));
    VSTChannel* another = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(nameOf(another), "Audio 3");
    // The channels behind the removed one move up, so index 1 is now the one made third. The mixer
    // holds Audio 1, Audio 3 and the new Audio 3.
    EXPECT_EQ(nameOf(mixer->getChannelOfKind(kChannelAudio, 1)), "Audio 3");
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelAudio), 3);
}

// A group or effect channel's name is its bus's in every routing menu: its number passes over
// the names channels of its kind still have, where an audio channel's takes its track's name.
TEST_F(VSTMixerDeviceTest, GroupAndEffectNumbersPassOverNamesInUse)
{
    struct Case { int32_t kind; const char* prefix; };
    for (const Case c : {Case{kChannelGroup, "Group "}, Case{kChannelFx, "FX "}}) {
        // Of the numbers 1, 2 and 3 the first is given back, so two channels remain. The count
        // would suggest 3, but that name is still in use, and the new channel becomes 4. The free
        // 1 isn't filled.
        VSTChannel* first = mixer->createChannel(nullptr, c.kind);
        mixer->createChannel(nullptr, c.kind);
        mixer->createChannel(nullptr, c.kind);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(mixer->removeChannel(first));
        VSTChannel* another = mixer->createChannel(nullptr, c.kind);
        ASSERT_NE(another, nullptr);
        EXPECT_EQ(nameOf(another), std::string(c.prefix) + "4");
        // The bus has to carry the same name as its channel, since the routing menus show the bus.
        EXPECT_TRUE(another->getOwnBus()->getName() == ConstString((std::string(c.prefix) + "4").c_str()));
        std::vector<std::string> names;
        for (int32_t i = 0; i < mixer->countChannelsOfKind(c.kind); ++i)
            names.push_back(nameOf(mixer->getChannelOfKind(c.kind, i)));
        const std::vector<std::string> expected = {std::string(c.prefix) + "2", std::string(c.prefix) + "3",
                                                   std::string(c.prefix) + "4"};
        EXPECT_EQ(names, expected);
        // A channel renamed away frees its name.
        another->setChannelName("Strings");
        // The names in use are now 2, 3 and Strings. Three channels give the number 4, which is
        // free again after the rename.
        EXPECT_EQ(nameOf(mixer->createChannel(nullptr, c.kind)), std::string(c.prefix) + "4");
    }
}

TEST_F(VSTMixerDeviceTest, UnknownKindsAndReWireMakeNoChannel)
{
    // The numbers 0, -1 and 9 are no kind at all. ReWire, input and output are kinds, but this
    // call makes none of them; input and output channels come with their busses.
    for (int32_t kind : {0, -1, int32_t(kChannelRewire), int32_t(kChannelInput), int32_t(kChannelOutput), 9})
        EXPECT_EQ(mixer->createChannel(nullptr, kind), nullptr) << kind;
    EXPECT_EQ(mixer->countChannels(), 0);
    // Asking for an unknown kind or an index out of range is allowed and gives 0 or null.
    EXPECT_EQ(mixer->countChannelsOfKind(0), 0);
    EXPECT_EQ(mixer->countChannelsOfKind(9), 0);
    EXPECT_EQ(mixer->getChannelOfKind(9, 0), nullptr);
    EXPECT_EQ(mixer->getChannelOfKind(kChannelAudio, 0), nullptr);
    EXPECT_EQ(mixer->getChannelOfKind(kChannelAudio, -1), nullptr);
}

TEST_F(VSTMixerDeviceTest, TheCombinedIndexFollowsTheKindOrder)
{
    // The channels are made in an order that differs from the expected one, so a list kept in
    // order of creation would fail.
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    VSTChannel* synth = mixer->createChannel(nullptr, kChannelSynth);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* instrument = mixer->createChannel(nullptr, kChannelInstrument);
    const std::vector<VSTChannel*> expected = {instrument, audio, synth, group, fx};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(mixer->getChannelAt(i), expected[i]) << i;
    // With five channels the last index is 4, so 5 is the first one past the end.
    EXPECT_EQ(mixer->getChannelAt(5), nullptr);
    EXPECT_EQ(mixer->getChannelAt(-1), nullptr);
}

TEST_F(VSTMixerDeviceTest, TheFirstChannelOfAnEmptyMixerIsSelected)
{
    VSTChannel* first = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* second = mixer->createChannel(nullptr, kChannelAudio);
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    EXPECT_EQ(mixer->getSelectedIndex(), 0);
    EXPECT_TRUE(mixer->isChannelSelected(first));
    mixer->removeChannel(first);
    // The selection doesn't pass to the remaining channel; -1 means that none is selected.
    EXPECT_EQ(mixer->getSelectedIndex(), -1);
}

TEST_F(VSTMixerDeviceTest, AddingAndRemovingAnnounceTheKind)
{
    MessageLog log;
    FObject::addDependent(mixer, &log);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    mixer->createChannel(nullptr, kChannelFx);
    mixer->removeChannel(group);
    // The changes must be delivered while the log is still attached, or it would see none of the
    // deferred ones.
    UpdateHandler::instance()->triggerDeferedUpdates();
    FObject::removeDependent(mixer, &log);
    // Deferred changes are delivered once each.
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), 102), log.messages.end());
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), 106), log.messages.end());
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), PMixerDevice::kMsgChannelInserted), log.messages.end());
    EXPECT_EQ(std::find(log.messages.begin(), log.messages.end(), 101), log.messages.end());
}

TEST_F(VSTMixerDeviceTest, ARemovedChannelIsToldAndReleased)
{
    VSTChannel* channel = mixer->createChannel(nullptr, kChannelAudio);
    // Keeps the channel alive after the mixer has let it go, so that its messages and its
    // reference count can still be examined.
    channel->addRef();
    MessageLog log;
    FObject::addDependent(channel, &log);
    EXPECT_TRUE(mixer->removeChannel(channel));
    FObject::removeDependent(channel, &log);
    // Nothing was delivered by hand, so the message must have been sent directly during the
    // removal. The log was detached only after that.
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), VSTChannel::kMsgRemoved), log.messages.end());
    EXPECT_EQ(mixer->countChannels(), 0);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelAudio), 0);
    // release returns what is left, so adding one and giving it back reads the count. A result of
    // 1 means that only the test's reference remains and the mixer has dropped its own.
    channel->addRef();
    EXPECT_EQ(channel->release(), 1u);
    // A channel the mixer no longer holds is only looked for.
    EXPECT_TRUE(mixer->removeChannel(channel));
    channel->release();
}

TEST_F(VSTMixerDeviceTest, RemoveAllChannelsEmptiesEveryKind)
{
    // Kinds 1 and 2 come twice, so some lists have more than one channel to empty.
    for (int32_t kind : {1, 2, 3, 4, 6, 1, 2})
        mixer->createChannel(nullptr, kind);
    mixer->removeAllChannels();
    EXPECT_EQ(mixer->countChannels(), 0);
    EXPECT_EQ(mixer->getChannelAt(0), nullptr);
    // The removal of all channels must not leave the mixer in the loading state, in which a plain
    // restart is put off.
    EXPECT_FALSE(mixer->isProjectLoading());
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
}

TEST_F(VSTMixerDeviceTest, ChannelsTakeTheMeterFallbackOfTheFastSetting)
{
    VSTChannel* first = mixer->createChannel(nullptr, kChannelAudio);
    // The fallback is 2 with the fast setting off and 4 with it on.
    EXPECT_EQ(first->getMeterFallback(), 2);
    // Switching the setting gives every channel, and every later one, the other fallback.
    mixer->setMeterFast(true);
    VSTChannel* second = mixer->createChannel(nullptr, kChannelAudio);
    EXPECT_EQ(first->getMeterFallback(), 4);
    EXPECT_EQ(second->getMeterFallback(), 4);
    // Switching back has to reach the second channel too, although it was made under the other
    // setting.
    mixer->setMeterFast(false);
    EXPECT_EQ(first->getMeterFallback(), 2);
    EXPECT_EQ(second->getMeterFallback(), 2);
}

TEST_F(VSTMixerDeviceTest, PanLawModesAndTheirGains)
{
    // mode is what is asked for and stored is what the mixer keeps. Modes outside 0 to 4 are
    // stored as 0, so both 5 and -1 end with the gains of mode 0. Only mode 4 has different gains
    // for mix and pan.
    struct Case { int32_t mode; int32_t stored; float mix; float pan; };
    const Case cases[] = {
        {0, 0, 0.5f, 0.5f},           {1, 1, 0.70710677f, 0.70710677f}, {2, 2, 1.0f, 1.0f},
        {3, 3, 0.59460354f, 0.59460354f}, {4, 4, 0.70710677f, 1.0f},    {5, 0, 0.5f, 0.5f},
        {-1, 0, 0.5f, 0.5f},
    };
    // A new mixer starts with mode 1, whose gains are 1/√2, about -3 dB.
    EXPECT_EQ(mixer->getPanLaw(), 1);
    VSTChannel* channel = mixer->createChannel(nullptr, kChannelAudio);
    for (const Case& c : cases) {
        mixer->setPanLaw(c.mode);
        EXPECT_EQ(mixer->getPanLaw(), c.stored);
        // A channel that already exists follows every change of the mode.
        EXPECT_EQ(channel->getPanLaw(), c.stored);
        // Gains are compared exactly and not within a tolerance, so another way of computing them
        // that differs in the last bit fails here.
        EXPECT_EQ(mixer->panLawMixGain(), c.mix) << c.mode;
        EXPECT_EQ(mixer->panLawPanGain(), c.pan) << c.mode;
        // The form that takes a mode needs no mixer and must treat modes out of range in the same
        // way.
        EXPECT_EQ(VSTMixerDevice::panLawMixGain(c.mode), c.mix);
    }
}

TEST_F(VSTMixerDeviceTest, UniqueNamesAmongTheBussesOfAKind)
{
    auto* out = new VstOpBus("Stereo Out", kVstBusOutputChannel);
    auto* out2 = new VstOpBus("Stereo Out 2", kVstBusOutputChannel);
    auto* group = new VstOpBus("Group", kVstBusGroup);
    // The busses are put straight into the collection, without channels, because the names are
    // checked against the collection.
    mixer->getBusCollection()->addBus(out);
    mixer->getBusCollection()->addBus(out2);
    mixer->getBusCollection()->addBus(group);
    struct Case { const char* name; int32_t kind; const char* unique; };
    // Stereo Out and Stereo Out 2 are both taken, so the first row goes on to 3. Stereo Out 2 gets
    // a number of its own behind the whole name and isn't counted up. The fourth row shows that a
    // name used by another kind is free, and the last that case matters.
    const Case cases[] = {
        {"Stereo Out", kVstBusOutputChannel, "Stereo Out 3"},
        {"Stereo Out 2", kVstBusOutputChannel, "Stereo Out 2 2"},
        {"Stereo In", kVstBusOutputChannel, "Stereo In"},
        {"Stereo Out", kVstBusGroup, "Stereo Out"},
        {"Group", kVstBusGroup, "Group 2"},
        {"stereo out", kVstBusOutputChannel, "stereo out"},
    };
    for (const Case& c : cases) {
        String name(c.name);
        // The name is changed in place, and a free name is left as it is.
        mixer->makeUniqueName(name, c.kind, nullptr);
        EXPECT_TRUE(name == ConstString(c.unique)) << c.name << " gave " << name.text8();
    }
    // The collection has its own references, so these calls give up only the ones from new.
    out->release();
    out2->release();
    group->release();
}

TEST_F(VSTMixerDeviceTest, UniqueNamesAmongTheChildrenOfABus)
{
    auto* bus = new VstOpBus("Surround", kVstBusOutputChannel);
    ASpeakerArrangement surround(ASpeakerArrangement::k51);
    // The parent gets its speakers before the child bus is made from some of them.
    ASSERT_TRUE(bus->setArrangements(&surround, &surround));
    ASpeakerArrangement left;
    left.addSpeaker(1);
    ASSERT_NE(bus->createChildBus("Front", &left), nullptr);
    String name("Front");
    // With a bus as the last argument the names of its children are checked. This bus was never
    // added to the collection, so Front can only be found among its children, which gives Front 2.
    mixer->makeUniqueName(name, kVstBusOutputChannel, bus);
    EXPECT_TRUE(name == ConstString("Front 2"));
    String other("Rear");
    mixer->makeUniqueName(other, kVstBusOutputChannel, bus);
    EXPECT_TRUE(other == ConstString("Rear"));
    bus->release();
}

TEST(VSTMixerDevice, TheEngineDeviceMakesItsChannelsThroughTheMixer)
{
    // The deck is made before the mixer here, so the mixer has to make itself known to a deck that
    // already exists.
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    auto* mixer = new VSTMixerDevice();
    // The cast turns the mixer into the interface the deck holds, so that the two pointers can be
    // compared.
    EXPECT_EQ(deck->getMixer(), static_cast<IVstEngineMixer*>(mixer));
    FNode* audio = deck->createChannel(1, 0);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isA("VSTAudioChannel"));
    // The deck and the mixer share the channel: it was asked for at the deck, made by the mixer,
    // and is given back by the deck as the same object.
    EXPECT_EQ(deck->countChannels(), 1);
    EXPECT_EQ(deck->getChannel(0), audio);
    FNode* group = deck->createChannel(4, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isA("VSTGroupChannel"));
    EXPECT_TRUE(deck->removeChannel(audio));
    // The deck counts none although the group is still in the mixer, so its count leaves the group
    // out.
    EXPECT_EQ(deck->countChannels(), 0);
    EXPECT_EQ(mixer->countChannels(), 1);
    EXPECT_FALSE(mixer->removeMixerChannel(nullptr));
    mixer->release();
    // The deck outlives the mixer and must not keep a pointer to it.
    EXPECT_EQ(deck->getMixer(), nullptr);
}

TEST(VSTMixerDevice, ChangesAndRestartsRunAroundTheProcessingRoot)
{
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    auto* mixer = new VSTMixerDevice();
    // Activating the deck starts the root, so the changes below are made while the engine is
    // running.
    ASSERT_TRUE(deck->activate());
    ASSERT_FALSE(root->isStopped());
    EXPECT_FALSE(root->isGraphClosed());
    EXPECT_GT(VstProcessRoot::getSharedBufferFrames(), 0);
    // Adding a channel and a bus on a running engine suspends and resumes it, which the last check
    // of the root depends on.
    ASSERT_NE(mixer->createChannel(nullptr, kChannelAudio), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    mixer->restartEngine(false);
    EXPECT_FALSE(root->isGraphClosed());
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
    // The engine device restarts through the mixer.
    deck->restartEngine(false);
    EXPECT_FALSE(root->isGraphClosed());
    mixer->setProjectLoading(true);
    mixer->setRestartPending();
    // While a project is loading, a restart without force does nothing and leaves the pending
    // mark. The call with true goes through all the same and clears it.
    mixer->restartEngine(false);
    EXPECT_TRUE(mixer->isRestartPending());
    mixer->restartEngine(true);
    EXPECT_FALSE(mixer->isRestartPending());
    mixer->setProjectLoading(false);
    // Removing everything on the running engine has to leave the graph open as well.
    mixer->removeAllChannels();
    EXPECT_FALSE(root->isGraphClosed());
    // Every suspend of a change was matched by a resume.
    EXPECT_FALSE(root->isStopped());
    // The engine is shut down before the mixer goes, and the deck must have forgotten the mixer
    // afterwards.
    deck->deactivate();
    mixer->release();
    EXPECT_EQ(deck->getMixer(), nullptr);
}

} // namespace
} // namespace vorn
