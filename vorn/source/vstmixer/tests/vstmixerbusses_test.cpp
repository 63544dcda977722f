// Tests of the mixer's input and output busses: unique names, identifiers, arrangements and
// pins, the bus collection, the default output and what happens when it is removed.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Stands as a dependent of the mixer and keeps the message numbers it hears. It lives on a test's
// stack, so the test has to take it off the mixer before it returns.
class MessageLog : public FObject
{
public:
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    // Asks whether a message came at least once, since the order and number of deliveries are not
    // what the tests check.
    bool heard(int32_t message) const { return std::find(messages.begin(), messages.end(), message) != messages.end(); }
    std::vector<int32_t> messages;
};

// Each test gets a mixer of its own without channels, so the indices given to the helpers below
// count just the busses that the test has added.
class VSTMixerBussesTest : public ::testing::Test
{
protected:
    ~VSTMixerBussesTest() override { mixer->release(); }

    VSTOutputChannel* outputChannel(int32_t index) const
    {
        // The cast relies on the kind: channels listed as outputs are output channels, which a
        // test below confirms with isA.
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    VSTInputChannel* inputChannel(int32_t index) const
    {
        return static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, index));
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTMixerBussesTest, ASecondBusOfTheSameNameGetsANumber)
{
    VstOpVelkorInputBus* first = mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    VstOpVelkorInputBus* second = mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first bus keeps its name and the second gets a number. The channel's node name has to
    // follow the bus, number included.
    EXPECT_TRUE(first->getName() == ConstString("Stereo In"));
    EXPECT_TRUE(second->getName() == ConstString("Stereo In 2"));
    EXPECT_STREQ(inputChannel(1)->getDeviceNodeName(), "Stereo In 2");
    // Output names are unique among the outputs only.
    VstOpVelkorOutputBus* out = mixer->addOutputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->getName() == ConstString("Stereo In"));
    VstOpVelkorOutputBus* out2 = mixer->addOutputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    // An output channel has two busses: the main bus that channels are routed to and the driver
    // bus that addOutputBusOfType answers. Both belong to the channel found under the same index.
    EXPECT_TRUE(outputChannel(1)->getMainBus()->getName() == ConstString("Stereo In 2"));
    EXPECT_EQ(outputChannel(1)->getDriverBus(), out2);
}

TEST_F(VSTMixerBussesTest, BusChannelsHaveTheirKindsArrangementsAndPins)
{
    mixer->addInputBusOfType("Mono In", ASpeakerArrangement::kMono, false);
    VstOpVelkorInputBus* in = mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
    VstOpVelkorOutputBus* out = mixer->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelInput), 2);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_TRUE(inputChannel(0)->isA("VSTInputChannel"));
    EXPECT_TRUE(outputChannel(0)->isA("VSTOutputChannel"));
    EXPECT_EQ(inputChannel(1)->getArrangement()->getArrangementType(), ASpeakerArrangement::kStereo);
    EXPECT_EQ(outputChannel(0)->getArrangement()->getArrangementType(), ASpeakerArrangement::k51);
    EXPECT_EQ(in->countPins(), 2);
    EXPECT_EQ(out->countPins(), 6);
    // Pins are counted over all busses of a direction, one for each speaker: 1 for mono and 2 for
    // stereo make 3 inputs, and 5.1 makes 6 outputs.
    EXPECT_EQ(mixer->countInputPins(), 3);
    EXPECT_EQ(mixer->countOutputPins(), 6);
    // The main bus has a type of its own, different from the driver bus's, so a search by kind can
    // tell the two busses of one output apart.
    EXPECT_EQ(outputChannel(0)->getMainBus()->getBusType(), kVstBusOutputChannel);
    EXPECT_EQ(in->getBusType(), kVstBusDeviceInput);
    EXPECT_EQ(out->getBusType(), kVstBusDeviceOutput);
}

TEST_F(VSTMixerBussesTest, NewBussesGetAChildBusPerSpeaker)
{
    struct Case
    {
        // Decides which bus carries the children: the recorder for an input channel, the main bus
        // for an output channel.
        bool input;
        int32_t arrangement;
        std::vector<std::string> children;
    };
    // Mono differs by direction: an input of one speaker gets no child, while an output still gets
    // one named "Mono".
    const Case cases[] = {
        {true, ASpeakerArrangement::kMono, {}},
        {true, ASpeakerArrangement::kStereo, {"Left", "Right"}},
        {false, ASpeakerArrangement::kMono, {"Mono"}},
        {false, ASpeakerArrangement::kStereo, {"Left", "Right"}},
        {false, ASpeakerArrangement::k51, {"Left", "Right", "Center", "Lfe", "Left Surround", "Right Surround"}},
    };
    // The busses of earlier rows stay in the mixer, so inputs and outputs are counted separately
    // to find the channel just added.
    int32_t inputs = 0;
    int32_t outputs = 0;
    for (const Case& c : cases) {
        VstOpBus* routing = nullptr;
        if (c.input) {
            ASSERT_NE(mixer->addInputBusOfType("In", c.arrangement, false), nullptr);
            routing = inputChannel(inputs++)->getRecorder();
        } else {
            ASSERT_NE(mixer->addOutputBusOfType("Out", c.arrangement, false), nullptr);
            routing = outputChannel(outputs++)->getMainBus();
        }
        // Stops before the loop if the count is wrong, since the loop reads the expected names by
        // the child's index.
        ASSERT_EQ(routing->countChildBusses(), int32_t(c.children.size())) << c.arrangement;
        const ASpeakerArrangement* own = routing->getOutputArrangement(0);
        for (int32_t i = 0; i < routing->countChildBusses(); ++i) {
            VstOpBus* child = routing->getChildBus(i);
            EXPECT_EQ(std::string(child->getName().text8()), c.children[size_t(i)]) << c.arrangement;
            const ASpeakerArrangement* speakers = child->getOutputArrangement(0);
            ASSERT_NE(speakers, nullptr);
            ASSERT_EQ(speakers->countSpeakers(), 1);
            // Child i lies on speaker i of its bus, so the order of the children is the order of
            // the speakers.
            EXPECT_EQ(speakers->getSpeakerType(0), own->getSpeakerType(i));
            // An input bus's children lie a million above the counted identifiers.
            if (c.input)
                EXPECT_GT(child->getBusUid(), 1000000);
            else
                EXPECT_LT(child->getBusUid(), 1000000);
            // A child must be found by its identifier like any other bus, because a bus value
            // stores nothing but that number.
            EXPECT_EQ(mixer->getBusCollection()->findBus(uint32_t(child->getBusUid())), child);
        }
    }
}

// A stereo child fits a 5.1 bus because both its speakers belong to it. The name is made unique
// among the children, so the second "Front" becomes "Front 2".
TEST_F(VSTMixerBussesTest, AddedChildBussesTakeUniqueNamesAndRefuseMissingParts)
{
    ASSERT_NE(mixer->addOutputBusOfType("Out", ASpeakerArrangement::k51, false), nullptr);
    VSTOutputChannel* out = outputChannel(0);
    const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    VstOpBus* first = mixer->addChildBus(out, "Front", stereo);
    VstOpBus* second = mixer->addChildBus(out, "Front", stereo);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::string(first->getName().text8()), "Front");
    EXPECT_EQ(std::string(second->getName().text8()), "Front 2");
    EXPECT_EQ(second->getOutputArrangement(0)->countSpeakers(), 2);
    // A missing channel, a missing or empty name and a channel that is no bus channel are answered
    // with null, and no child is made.
    EXPECT_EQ(mixer->addChildBus(nullptr, "Front", stereo), nullptr);
    EXPECT_EQ(mixer->addChildBus(out, nullptr, stereo), nullptr);
    EXPECT_EQ(mixer->addChildBus(out, "", stereo), nullptr);
    auto* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(mixer->addChildBus(static_cast<VSTChannel*>(group), "Front", stereo), nullptr);
}

// The names of the bus's children in order; each child lies on speakers of the bus, and each
// speaker of the bus has one child of its own when perSpeaker is set, none otherwise.
std::vector<std::string> checkedChildren(VstOpBus* bus, bool perSpeaker, VSTBusCollection* collection)
{
    std::vector<std::string> names;
    const ASpeakerArrangement* own = bus->getOutputArrangement(0);
    // The speakers that have a child to themselves. A child on two speakers, such as "Front", is
    // left out and does not stand in for a single one.
    std::vector<int32_t> singles;
    for (int32_t i = 0; i < bus->countChildBusses(); ++i) {
        VstOpBus* child = bus->getChildBus(i);
        names.push_back(child->getName().text8());
        const ASpeakerArrangement* speakers = child->getOutputArrangement(0);
        for (int32_t s = 0; s < speakers->countSpeakers(); ++s)
            EXPECT_GE(own->indexOfSpeaker(speakers->getSpeakerType(s)), 0) << names.back();
        if (speakers->countSpeakers() == 1)
            singles.push_back(speakers->getSpeakerType(0));
        EXPECT_EQ(collection->findBus(uint32_t(child->getBusUid())), child) << names.back();
    }
    // Comparing with exactly 1 catches a speaker that lost its child as well as one that got a
    // second.
    for (int32_t s = 0; s < own->countSpeakers(); ++s)
        EXPECT_EQ(std::count(singles.begin(), singles.end(), own->getSpeakerType(s)), perSpeaker ? 1 : 0) << s;
    return names;
}

// Sends one output from stereo to 5.1 and on to mono with channels routed to its children, then
// does the like with an input. Children and pins that still fit have to remain the same objects,
// as routes and ports refer to them.
TEST_F(VSTMixerBussesTest, ABusChangingItsArrangementKeepsItsChildBussesConsistent)
{
    ASSERT_NE(mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false), nullptr);
    VSTOutputChannel* out = outputChannel(0);
    VstOpBus* main = out->getMainBus();
    ASSERT_EQ(main->countChildBusses(), 2);
    VstOpBus* left = main->getChildBus(0);
    VstOpBus* front = mixer->addChildBus(out, "Front", ASpeakerArrangement(ASpeakerArrangement::kStereo));
    VSTChannel* toLeft = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* toFront = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_TRUE(front && toLeft && toFront);
    {
        // The routes are changed under the engine's lock, which ends with this block and is not
        // held during the calls that follow.
        EngineLock lock;
        toLeft->setOutputBus(left);
        toFront->setOutputBus(front);
    }
    // The value and the route are set separately here, so the test can later check that both are
    // cleared.
    toLeft->getOutputBusValue()->setInt(left->getBusUid());
    toFront->getOutputBusValue()->setInt(front->getBusUid());
    VstVelkorBusPin* leftPin = out->getDriverBus()->getPin(0);
    ASSERT_NE(leftPin, nullptr);
    // The messages of the busses' making are delivered before the log listens.
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    MessageLog log;
    // Registered after the delivery above, so whatever the log hears comes from the change of
    // arrangement.
    FObject::addDependent(mixer, &log);

    ASSERT_TRUE(mixer->setBusArrangement(out, ASpeakerArrangement(ASpeakerArrangement::k51)));
    EXPECT_EQ(main->getOutputArrangement(0)->getArrangementType(), ASpeakerArrangement::k51);
    EXPECT_EQ(out->getDriverBus()->getOutputArrangement(0)->getArrangementType(), ASpeakerArrangement::k51);
    // The three children that fit keep their places, and the four new speakers' children follow
    // them. "Front" stays since 5.1 still has both its speakers.
    EXPECT_EQ(checkedChildren(main, true, mixer->getBusCollection()),
              (std::vector<std::string>{"Left", "Right", "Front", "Center", "Lfe", "Left Surround", "Right Surround"}));
    EXPECT_EQ(main->getChildBus(0), left) << "a child that fits stays, with its routes";
    ASSERT_EQ(out->getDriverBus()->countPins(), 6);
    EXPECT_EQ(out->getDriverBus()->getPin(0), leftPin) << "a pin that fits stays, with its ports";
    // Pin i has to serve speaker i after the change, or the sound would leave by another output
    // than the bus shows.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(out->getDriverBus()->getPin(i)->getSpeakerType(), main->getOutputArrangement(0)->getSpeakerType(i));
    EXPECT_EQ(toLeft->getOutputBus(), left);
    EXPECT_EQ(toFront->getOutputBus(), front);
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    // The message number is made from a base and the channel kind, so a listener can tell which
    // kind has changed.
    EXPECT_TRUE(log.heard(VSTMixerDevice::kMsgKindChanged + kChannelOutput));

    // Down to mono: the children on speakers mono lacks go, and so do the routes to them.
    ASSERT_TRUE(mixer->setBusArrangement(out, ASpeakerArrangement(ASpeakerArrangement::kMono)));
    // Mono has neither left nor right, so "Left", "Right" and "Front" go together, and one new
    // child is made for the mono speaker.
    EXPECT_EQ(checkedChildren(main, true, mixer->getBusCollection()), (std::vector<std::string>{"Mono"}));
    EXPECT_EQ(toLeft->getOutputBus(), nullptr);
    // The value falls back to 0, no bus, and does not keep the identifier of a bus that is gone.
    EXPECT_EQ(toLeft->getOutputBusValue()->getInt(), 0);
    EXPECT_EQ(toFront->getOutputBus(), nullptr);

    // An input bus has children of its own speakers only with more than one speaker.
    ASSERT_NE(mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false), nullptr);
    VSTInputChannel* in = inputChannel(0);
    VstOpBus* recorder = in->getRecorder();
    ASSERT_TRUE(mixer->setBusArrangement(in, ASpeakerArrangement(ASpeakerArrangement::kMono)));
    EXPECT_TRUE(checkedChildren(recorder, false, mixer->getBusCollection()).empty());
    ASSERT_TRUE(mixer->setBusArrangement(in, ASpeakerArrangement(ASpeakerArrangement::k51)));
    // Back above one speaker the input gets children again, six for 5.1, and their identifiers
    // keep to the range of input children.
    EXPECT_EQ(checkedChildren(recorder, true, mixer->getBusCollection()).size(), 6u);
    for (int32_t i = 0; i < recorder->countChildBusses(); ++i)
        EXPECT_GT(recorder->getChildBus(i)->getBusUid(), 1000000);
    EXPECT_EQ(in->getInputBus()->countPins(), 6);

    // An audio channel has no bus arrangement to change, so both it and a null channel are
    // answered with false.
    EXPECT_FALSE(mixer->setBusArrangement(toLeft, ASpeakerArrangement(ASpeakerArrangement::kStereo)));
    EXPECT_FALSE(mixer->setBusArrangement(nullptr, ASpeakerArrangement(ASpeakerArrangement::kStereo)));
    FObject::removeDependent(mixer, &log);
}

TEST_F(VSTMixerBussesTest, IdentifiersCountEveryBusChannel)
{
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    // Where the counter stands is read from the first channel and not assumed, so the test does
    // not depend on its starting value.
    const int32_t first = inputChannel(0)->getIdentifier() - VSTMixerDevice::kInputChannelIdBase;
    EXPECT_GE(first, 0);
    EXPECT_LT(first, VSTMixerDevice::kBusChannelIdCount);
    // The counter goes round at the end of the range.
    const auto after = [first](int32_t n) { return (first + n) % VSTMixerDevice::kBusChannelIdCount; };
    // Inputs and outputs share one counter and differ in the base. If the first input has number
    // n, the output has n + 1 and the second input n + 2, each added to the base of its direction.
    EXPECT_EQ(outputChannel(0)->getIdentifier(), VSTMixerDevice::kOutputChannelIdBase + after(1));
    EXPECT_EQ(inputChannel(1)->getIdentifier(), VSTMixerDevice::kInputChannelIdBase + after(2));
}

// A long session adds and removes more input busses than an identifier range holds: each new one
// keeps to the input range and answers to no identifier a live bus channel has.
TEST_F(VSTMixerBussesTest, BusChannelsAddedPastTheRangeKeepToItAndShareNoIdentifier)
{
    constexpr int32_t kRange = VSTMixerDevice::kBusChannelIdCount;
    ASSERT_NE(mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false), nullptr);
    ASSERT_NE(mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false), nullptr);
    // These two channels stay alive throughout, so the numbering has to pass over theirs when it
    // comes round again.
    const int32_t live[] = {outputChannel(0)->getIdentifier(), inputChannel(0)->getIdentifier()};
    int32_t strayed = 0;
    // With <= there is one round more than the range has numbers, so the counter must come round
    // at least once. The loop ends at the first wrong identifier and keeps it for the message.
    for (int32_t i = 0; i <= kRange && !strayed; ++i) {
        ASSERT_NE(mixer->addInputBusOfType("Passing", ASpeakerArrangement::kMono, false), nullptr);
        // "In" is at index 0 and the last passing bus has been removed, so the new one is always
        // at index 1.
        VSTInputChannel* passing = inputChannel(1);
        const int32_t identifier = passing->getIdentifier();
        if (identifier < VSTMixerDevice::kInputChannelIdBase || identifier >= VSTMixerDevice::kInputChannelIdBase + kRange ||
            std::count(std::begin(live), std::end(live), identifier) > 0)
            strayed = identifier;
        ASSERT_TRUE(mixer->removeChannel(passing));
    }
    EXPECT_EQ(strayed, 0) << "the input bus answers to the input range and to an identifier of its own";
    // The counter has gone round by now, so a new output has to keep to its own range as well and
    // avoid the identifier of the live one.
    ASSERT_NE(mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false), nullptr);
    const int32_t output = outputChannel(1)->getIdentifier();
    EXPECT_GE(output, VSTMixerDevice::kOutputChannelIdBase);
    EXPECT_LT(output, VSTMixerDevice::kOutputChannelIdBase + kRange) << "below the export channels'";
    EXPECT_NE(output, live[0]);
}

// The channels are made in the opposite order, output first and input last, so the combined order
// can't come from the order of their making.
TEST_F(VSTMixerBussesTest, InputsComeFirstAndOutputsLastInTheCombinedOrder)
{
    mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    EXPECT_EQ(mixer->getChannelAt(0), inputChannel(0));
    EXPECT_EQ(mixer->getChannelAt(1), audio);
    EXPECT_EQ(mixer->getChannelAt(2), outputChannel(0));
    EXPECT_EQ(mixer->countChannels(), 3);
}

TEST_F(VSTMixerBussesTest, TheBusCollectionKnowsTheBussesOfTheChannels)
{
    VstOpVelkorInputBus* in = mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    VstOpVelkorOutputBus* out = mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    const VSTBusCollection* busses = mixer->getBusCollection();
    EXPECT_EQ(busses->getBus(kDriverInputBusMask, 0), in);
    EXPECT_EQ(busses->getBus(kDriverOutputBusMask, 0), out);
    // Searched with the main bus's kind, the name leads to the main bus and not to the driver bus
    // of the same channel.
    EXPECT_EQ(busses->findBusByName(busKindMask(kVstBusOutputChannel), "Out"), outputChannel(0)->getMainBus());
    mixer->removeChannel(inputChannel(0));
    mixer->removeChannel(outputChannel(0));
    // The mask takes in all kinds, so main busses, recorders and children have to be gone along
    // with the driver busses.
    EXPECT_EQ(busses->countBusses(0xFFFFFFFF), 0);
}

TEST_F(VSTMixerBussesTest, TheFirstOutputBusBecomesTheDefaultOutput)
{
    MessageLog log;
    FObject::addDependent(mixer, &log);
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    // Messages to dependents are deferred. They have to be delivered while the log is still
    // registered, or it would hear nothing.
    UpdateHandler::instance()->triggerDeferedUpdates();
    FObject::removeDependent(mixer, &log);
    // Adding "Cue" after "Main" leaves the default alone: a later output does not replace an
    // existing default.
    EXPECT_EQ(mixer->getDefaultOutputBus(), outputChannel(0)->getMainBus());
    EXPECT_EQ(mixer->getDefaultOutputChannel(), outputChannel(0));
    EXPECT_TRUE(log.heard(VSTMixerDevice::kMsgDefaultOutputChanged));
    EXPECT_TRUE(log.heard(107));
    EXPECT_TRUE(log.heard(108));

    // Either bus of an output channel may be given, the driver bus or the main bus; both lead to
    // the same channel.
    mixer->setDefaultOutput(outputChannel(1)->getDriverBus());
    EXPECT_EQ(mixer->getDefaultOutputChannel(), outputChannel(1));
    mixer->setDefaultOutput(outputChannel(1)->getMainBus());
    EXPECT_EQ(mixer->getDefaultOutputChannel(), outputChannel(1));
}

TEST_F(VSTMixerBussesTest, RemovingTheDefaultOutputLeavesNoneUntilTheNextChoice)
{
    mixer->addOutputBusOfType("Mono", ASpeakerArrangement::kMono, false);
    mixer->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false);
    mixer->addOutputBusOfType("Stereo", ASpeakerArrangement::kStereo, false);
    ASSERT_EQ(mixer->getDefaultOutputChannel(), outputChannel(0));
    mixer->removeChannel(outputChannel(0));
    // Removal does not pick a successor at once. It leaves no default and sets a pending flag, and
    // the choice comes with ensureDefaultOutput or the idle tick.
    EXPECT_EQ(mixer->getDefaultOutputBus(), nullptr);
    EXPECT_TRUE(mixer->isOutputBusRebuildPending());
    // The first stereo output bus, not the first one.
    VstOpBus* chosen = mixer->ensureDefaultOutput(false);
    // With "Mono" gone, "Surround" is at 0 and "Stereo" at 1, so the stereo bus wins over the one
    // before it.
    EXPECT_EQ(chosen, outputChannel(1)->getMainBus());
    EXPECT_FALSE(mixer->isOutputBusRebuildPending());
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);

    mixer->removeChannel(outputChannel(1));
    // With the stereo bus gone as well, the first remaining output is taken whatever its
    // arrangement.
    EXPECT_EQ(mixer->ensureDefaultOutput(false), outputChannel(0)->getMainBus());
}

// The argument permits making a bus: with false an empty mixer stays empty, with true it gets a
// stereo output.
TEST_F(VSTMixerBussesTest, WithoutOutputBussesADefaultIsMadeOnlyWhenAskedFor)
{
    EXPECT_EQ(mixer->ensureDefaultOutput(false), nullptr);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 0);
    VstOpBus* made = mixer->ensureDefaultOutput(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_TRUE(made->getName() == ConstString("Stereo Out"));
    EXPECT_EQ(outputChannel(0)->getArrangement()->getArrangementType(), ASpeakerArrangement::kStereo);
    // Asked again, the mixer answers the same bus and adds none, so repeated calls are harmless.
    EXPECT_EQ(mixer->ensureDefaultOutput(true), made);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
}

TEST_F(VSTMixerBussesTest, RemoveAllChannelsRemovesTheBussesToo)
{
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelGroup);
    // Clears the default with the channels, so it can't point to a removed bus.
    mixer->removeAllChannels();
    EXPECT_EQ(mixer->countChannels(), 0);
    EXPECT_EQ(mixer->getDefaultOutputBus(), nullptr);
    EXPECT_EQ(mixer->getBusCollection()->countBusses(0xFFFFFFFF), 0);
}

TEST_F(VSTMixerBussesTest, TheIdleTickChoosesTheNextDefaultOutputWithoutMakingOne)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Mono", ASpeakerArrangement::kMono, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    mixer->removeChannel(outputChannel(0));
    ASSERT_EQ(mixer->getDefaultOutputBus(), nullptr);
    FMessage idle("Idle");
    // Handing over the message directly runs the tick within this call, so its effects can be
    // checked on the next line.
    mixer->notify(&idle);
    // After the removal the outputs are "Mono" and "Cue"; the tick prefers stereo and so takes the
    // second.
    EXPECT_EQ(mixer->getDefaultOutputChannel(), outputChannel(1));
    EXPECT_STREQ(outputChannel(1)->getDeviceNodeName(), "Cue");
    EXPECT_FALSE(mixer->isOutputBusRebuildPending());
    EXPECT_FALSE(mixer->isRoutingUpdatePending());

    mixer->removeAllChannels();
    // With no output left the tick must not make one, or a mixer that was emptied on purpose would
    // fill up again.
    mixer->notify(&idle);
    EXPECT_EQ(mixer->getDefaultOutputBus(), nullptr);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 0);
}

TEST_F(VSTMixerBussesTest, TheDefaultInputIsTheRecorderOfAnInputBusChannel)
{
    MessageLog log;
    FObject::addDependent(mixer, &log);
    // Without input channels and without leave to make one, there is no default.
    EXPECT_EQ(mixer->ensureDefaultInput(false), nullptr);
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    // The first input bus became the default; its recorder is routable and carries its name.
    EXPECT_EQ(mixer->getDefaultInput(), inputChannel(0)->getRecorder());
    EXPECT_EQ(mixer->getDefaultInputChannel(), inputChannel(0));
    EXPECT_TRUE(inputChannel(0)->getRecorder()->getName() == ConstString("Mic"));
    // The second channel's recorder is in the collection too, so an input can be routed from
    // whether or not it is the default.
    EXPECT_EQ(mixer->getBusCollection()->findBus(inputChannel(1)->getRecorder()->getBusUid()), inputChannel(1)->getRecorder());
    UpdateHandler::instance()->triggerDeferedUpdates();
    FObject::removeDependent(mixer, &log);
    EXPECT_TRUE(log.heard(VSTMixerDevice::kMsgDefaultInputChanged));

    // Removed, the default is gone until the idle tick, which prefers the stereo bus.
    mixer->addInputBusOfType("Mic 2", ASpeakerArrangement::kMono, false);
    mixer->removeChannel(inputChannel(0));
    // As with the outputs, removal clears the default and sets the flag, and the tick makes the
    // choice and clears the flag.
    EXPECT_EQ(mixer->getDefaultInput(), nullptr);
    EXPECT_TRUE(mixer->isInputBusRebuildPending());
    FMessage idle("Idle");
    mixer->notify(&idle);
    EXPECT_FALSE(mixer->isInputBusRebuildPending());
    // Stops the test here on null, as the next line reads the channel's name.
    ASSERT_NE(mixer->getDefaultInputChannel(), nullptr);
    EXPECT_STREQ(mixer->getDefaultInputChannel()->getDeviceNodeName(), "Line");

    mixer->removeAllChannels();
    EXPECT_EQ(mixer->ensureDefaultInput(false), nullptr);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelInput), 0);
    // Allowed to make one, the mixer adds an input channel named "Stereo In" and answers its
    // recorder.
    VstOpRecorder* made = mixer->ensureDefaultInput(true);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(mixer->getDefaultInputChannel()->getDeviceNodeName(), "Stereo In");
}

TEST_F(VSTMixerBussesTest, TheBusSetUpKeepsTheDefaultInput)
{
    mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
    mixer->addInputBusOfType("Line", ASpeakerArrangement::kStereo, false);
    // Chooses the second input, because the first is the default anyway and would prove nothing.
    mixer->setDefaultInput(inputChannel(1)->getRecorder());
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->storeBusSetup(*setup, true));
    // The set-up names the default by its index among the input busses, 1 for "Line".
    EXPECT_EQ(setup->getIntValue("Default Bus Index"), 1);
    ASSERT_TRUE(mixer->restoreBusSetup(*setup, true, false));
    // Two channels and not four: restoring replaces the busses present and does not add to them.
    // The channel is then looked up again by index, not through an old pointer.
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 2);
    EXPECT_EQ(mixer->getDefaultInputChannel(), inputChannel(1));
}

// A tick during loading puts the restart off without dropping the request, so the first tick after
// loading still carries it out.
TEST_F(VSTMixerBussesTest, ARestartRequestIsRunAtTheIdleTickUnlessAProjectLoads)
{
    FMessage idle("Idle");
    mixer->setRestartPending();
    mixer->setProjectLoading(true);
    mixer->notify(&idle);
    EXPECT_TRUE(mixer->isRestartPending());
    mixer->setProjectLoading(false);
    mixer->notify(&idle);
    EXPECT_FALSE(mixer->isRestartPending());
}

// Activation alone gives one stereo input and one stereo output, and deactivation takes all
// channels away again.
TEST_F(VSTMixerBussesTest, ActivationAddsTheStereoBussesAndTheClickPlaysThroughTheDefault)
{
    ASSERT_TRUE(mixer->activate());
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_STREQ(inputChannel(0)->getDeviceNodeName(), "Stereo In");
    EXPECT_STREQ(outputChannel(0)->getDeviceNodeName(), "Stereo Out");
    EXPECT_EQ(mixer->getDefaultOutputChannel(), outputChannel(0));
    // The click is switched on at the default output's driver bus, so it is heard without further
    // setting up.
    EXPECT_TRUE(outputChannel(0)->getDriverBus()->isClickEnabled());
    ASSERT_TRUE(mixer->deactivate());
    EXPECT_EQ(mixer->countChannels(), 0);
    EXPECT_FALSE(mixer->isProjectLoading());
}

TEST_F(VSTMixerBussesTest, TheIdleTickShowsThePeaksTheAudioThreadLeft)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTOutputChannel* main = outputChannel(0);
    // A stereo bus has two meters, one for each speaker, which match the two sides fed below.
    ASSERT_EQ(main->getMeter().getCount(), 2);
    EXPECT_EQ(main->getMeterFallback(), 2);
    EXPECT_EQ(main->getMeter().getFallOff(), 2.0f);
    // A discontinuity an earlier test's engine left on the process's clock (a driver late under
    // load) would make this idle show every level as 0.
    VstProcessTimer::getInstance()->takeRestarted();
    std::thread audio([main] {
        const float left[3] = {0.1f, -0.5f, 0.2f};
        const float right[3] = {0.05f, 0.25f, -0.125f};
        main->getPeakTap()->feed(0, left, 3);
        main->getPeakTap()->feed(1, right, 3);
    });
    // Waits until both sides are fed, so the tick can't read the peaks half written.
    audio.join();
    mixer->setMeterHold(true);
    FMessage idle("Idle");
    mixer->notify(&idle);
    // A level is the greatest absolute sample: -0.5 on the left gives 0.5 and 0.25 on the right
    // stays 0.25. Both are exact in binary, which allows EXPECT_EQ on floats.
    EXPECT_EQ(main->getMeter().getLevel(0), 0.5f);
    EXPECT_EQ(main->getMeter().getLevel(1), 0.25f);
    EXPECT_EQ(main->getMeter().getMaximum(0), 0.5f);
    EXPECT_EQ(main->getMeter().getPeak(), 0.5f);
    // With true the reset clears the held maxima and the peak along with the levels, although hold
    // is on.
    mixer->resetMeters(true);
    EXPECT_EQ(main->getMeter().getLevel(0), 0.0f);
    EXPECT_EQ(main->getMeter().getMaximum(0), 0.0f);
    EXPECT_EQ(main->getMeter().getPeak(), 0.0f);
}

// A code carries a target number in the bits from 16 on and a channel index from bit 22 on; the
// cases read both to find a channel.
TEST_F(VSTMixerBussesTest, TargetCodesNameEffectReturnsAndTheFirstOutputBus)
{
    VSTChannel* fx1 = mixer->createChannel(nullptr, kChannelFx);
    VSTChannel* fx2 = mixer->createChannel(nullptr, kChannelFx);
    // Target 20 means the first output bus, so before an output exists it gives null.
    EXPECT_EQ(mixer->getChannelForCode(20u << 16), nullptr);
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    struct Case { uint32_t code; VSTChannel* channel; };
    // Effect returns use the index: 1 is the second, and 2 is past the two that exist. Outputs
    // ignore it, as target 25 with index 1 and some low bits still gives the first output. Targets
    // 17, 26 and 28 lie outside both groups and give null, as does 0.
    const Case cases[] = {
        {18u << 16, fx1},
        {(19u << 16) | (1u << 22), fx2},
        {(18u << 16) | (2u << 22), nullptr},
        {20u << 16, outputChannel(0)},
        {(25u << 16) | (1u << 22) | 0x1234, outputChannel(0)},
        {26u << 16, nullptr},
        {28u << 16, nullptr},
        {17u << 16, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixer->getChannelForCode(c.code), c.channel) << std::hex << c.code;
}

} // namespace
} // namespace vorn
