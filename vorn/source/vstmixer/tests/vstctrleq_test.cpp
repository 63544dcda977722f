// Tests of the channel equaliser device: its reset, descriptors and parameter list, the hand-off
// of edits to the engine operator, "active", the inverse triggers, the reset confirmation, the
// skin's queries, copies, the automation playback, and a mixer channel's equaliser heard through
// the graph.
#include "vstmixer/vstctrleq.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/fstring.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "vstmixer/tests/fixedpresetname.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vsteqvalues.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/eqmeasuring.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// The common starting point of the tests: a new device brought to its defaults. The returned
// pointer holds the reference that new created, so the device goes with the last IPtr to it.
IPtr<VstCtrlEQ> resetDevice()
{
    auto eq = IPtr<VstCtrlEQ>::adopt(new VstCtrlEQ());
    eq->resetToDefaults();
    return eq;
}

TEST(VstCtrlEQ, AResetGivesShelvesOutsideParametricsInsideAllOffAtZeroDecibels)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    EXPECT_STREQ(eq->getName(), "EQ");
    // The expected type and frequency by band index. Indexes run from 0, while the names and
    // titles the device shows count bands from 1.
    const int32_t types[] = {kEqLowShelf1, kEqParametric1, kEqParametric1, kEqHighShelf1};
    const float hz[] = {100.0f, 800.0f, 2000.0f, 12000.0f};
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
        EXPECT_EQ(eq->getTypeValue(b)->getTypeId(), types[b]) << b;
        EXPECT_EQ(eq->getOnValue(b)->getInt(), 0) << b;
        // 16383 is the middle of the gain's integer range and stands for 0 dB; the top, 32767, is
        // +24 dB. One step is therefore about 24 / 16384 = 0.0015 dB.
        EXPECT_EQ(eq->getGainValue(b)->getInt(), 16383) << b;
        // The tolerance is relative, because the frequency is kept as a position under the cubic
        // law and comes back slightly rounded: 100 Hz may differ by 0.01 Hz, 12000 Hz by 1.2 Hz.
        EXPECT_NEAR(eq->getFrequencyValue(b)->getHz(), hz[b], hz[b] * 1e-4f) << b;
        const MEqBandFilter* band = eq->getOperator()->getBand(b);
        EXPECT_EQ(band->getType(), types[b]) << b;
        EXPECT_FALSE(band->isEnabled()) << b;
        EXPECT_FLOAT_EQ(band->getGain(), 0.0f) << b;
        EXPECT_FLOAT_EQ(band->getFrequency(), hz[b]) << b;
    }
    EXPECT_EQ(eq->getActiveValue()->getInt(), 0);
    EXPECT_FALSE(eq->isActive());
    EXPECT_EQ(VSTFreqValue::getFrequencyLaw(), VSTFreqValue::kCubic);
    // The engine takes Q divided by 36, so a default Q of 1 has the engine form 1/36, about 0.028.
    EXPECT_NEAR(VSTQValue::engineFormOf(eq->getQValue(1)->getNormalized()) * 36.0f, 1.0f, 1e-3f);
    EXPECT_FALSE(eq->getOperator()->isBypassed());
}

TEST(VstCtrlEQ, TheDescriptorsBindTheValuesWithTheirTagsAndFlags)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    ASSERT_EQ(VstCtrlEQ::countValueDescriptors(), 33);
    // The valid indexes are 0 to 32; one past the end answers null instead of reading beyond the
    // table.
    EXPECT_EQ(VstCtrlEQ::getValueDescriptor(33), nullptr);
    // The table's order is part of what is tested and does not follow the tag numbers: the general
    // tags come first, then one group for each band, then three more.
    const int32_t order[] = {4013, 4014, 4096, 14139, 4097, 4099, 4119, 4123, 4127, 4131, 4135, 14141,
                             4120, 4124, 4128, 4132, 4136, 14142, 4121, 4125, 4129, 4133, 4137, 14143,
                             4122, 4126, 4130, 4134, 4138, 14144, 14135, 14136, 14140};
    for (int32_t i = 0; i < 33; ++i) {
        const VstCtrlEQ::ValueDescriptor* descriptor = VstCtrlEQ::getValueDescriptor(i);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->tag, order[i]) << i;
        UValue* value = eq->getValueByTag(descriptor->tag);
        // These two tags have descriptors but no value on the device, so 31 of the 33 descriptors
        // lead to a value.
        if (descriptor->tag == 4013 || descriptor->tag == 4014) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr) << descriptor->identifier;
        EXPECT_EQ(eq->getValueByName(descriptor->identifier), value) << descriptor->identifier;
        EXPECT_EQ(value->getControllerObject(), eq.get()) << descriptor->identifier;
        EXPECT_EQ(value->getTag(), descriptor->tag) << descriptor->identifier;
        EXPECT_EQ(value->isAutomatable(), descriptor->automatable) << descriptor->identifier;
        EXPECT_EQ(value->hasFlag(UValue::kFlagType2), descriptor->marked) << descriptor->identifier;
    }
    // The band number in a name is one above the index: "band3" is index 2. The tag written as
    // decimal text finds a value too: 4128 is the first gain tag, 4127, plus index 1.
    EXPECT_EQ(eq->getValueByName("band3:freq"), eq->getFrequencyValue(2));
    EXPECT_EQ(eq->getValueByName("4128"), eq->getGainValue(1));
    // There are four bands, so a fifth is answered with null rather than with the nearest band.
    EXPECT_EQ(eq->getValueByName("band5:gain"), nullptr);
    String title;
    ASSERT_TRUE(VstCtrlEQ::getParameterTitle(4132, title));
    EXPECT_STREQ(title.text8(), "EQ 2 Freq.");
    ASSERT_TRUE(VstCtrlEQ::getParameterShortTitle(4132, title));
    EXPECT_STREQ(title.text8(), "Freq2");
    ASSERT_TRUE(VstCtrlEQ::getParameterShortTitle(4099, title));
    EXPECT_STREQ(title.text8(), "Bypass");
    EXPECT_FALSE(VstCtrlEQ::getParameterTitle(4098, title));
    EXPECT_STREQ(VstCtrlEQ::automationCategory(4127), "eq");
}

TEST(VstCtrlEQ, TheRemoteControlListRunsBandByBand)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    EXPECT_EQ(VstCtrlEQ::getParameterCount(), 27);
    // Pairs of list position and tag. Seven general entries come first, then five for each band,
    // so band index b starts at 7 + 5 * b: 12 for the second band, and 22 to 26 for the last.
    // Position 27 is past the end and gives -1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 4013}, {3, 14135}, {5, 4097}, {6, 4098}, {7, 4119},
                                                 {8, 4123}, {11, 4135}, {12, 4120}, {26, 4138}, {27, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(VstCtrlEQ::getParameterTag(c.first), c.second) << c.first;
    // The list holds 4098 at position 6, yet the device has no value for it. A caller that walks
    // the list must expect null.
    EXPECT_EQ(eq->getValueByTag(4098), nullptr);
    std::vector<UValue*> linked;
    // Mode 0 collects the other values of the same band. 4128 is the second band's gain, so its
    // switch, type, frequency and Q come back, in that order, without the gain itself.
    EXPECT_TRUE(eq->collectLinkedValues(0, 4128, linked));
    const std::vector<UValue*> band2 = {eq->getOnValue(1), eq->getTypeValue(1), eq->getFrequencyValue(1),
                                        eq->getQValue(1)};
    EXPECT_EQ(linked, band2);
    linked.clear();
    // 4097 lies outside the band tags 4119 to 4138, so there is no band to collect from; the
    // answer is false and the list stays empty.
    EXPECT_FALSE(eq->collectLinkedValues(0, 4097, linked));
    EXPECT_TRUE(linked.empty());
    // Mode 1: the bypass and the 20 band values, less the one asked for.
    EXPECT_TRUE(eq->collectLinkedValues(1, 4099, linked));
    // One bypass and 4 * 5 band values make 21; without the bypass that was asked for, 20 are
    // left.
    EXPECT_EQ(linked.size(), 20u);
}

TEST(VstCtrlEQ, EditsReachTheEngineInItsUnits)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    VstOpEQ* op = eq->getOperator();
    eq->getOnValue(1)->editInt(1);
    // Text goes through the value's integer steps of about 0.0015 dB, so the engine gets 6 dB to
    // within one step. The 0.002 allowed below is just above that.
    eq->getGainValue(1)->fromString(u"6");
    eq->getFrequencyValue(1)->fromString(u"1000");
    // Position 0 is the lowest Q, 0.33, which the engine receives divided by 36.
    eq->getQValue(1)->editInt(0);
    const MEqBandFilter* band = op->getBand(1);
    EXPECT_TRUE(band->isEnabled());
    EXPECT_NEAR(band->getGain(), 6.0f, 0.002f);
    EXPECT_NEAR(band->getFrequency(), 1000.0f, 0.1f);
    EXPECT_FLOAT_EQ(band->getQ(), 0.33f / 36.0f);
    EXPECT_TRUE(band->isActive());
    // No block has been processed so far, so the coefficients were already computed when the edits
    // arrived.
    EXPECT_NE(band->getNumerator(), nullptr);
    // The edit takes an index into the band's own list of types, not a type id. In the lowest band
    // index 1 is the low shelf and index 2 the high pass.
    eq->getTypeValue(0)->editInt(2);
    EXPECT_EQ(op->getBand(0)->getType(), kEqHighPass1);
    eq->getBypassValue()->editInt(1);
    EXPECT_TRUE(op->isBypassed());
    // Setting by tag has to change both sides, the operator and the value the user sees, so both
    // are checked.
    eq->setNormalizedByTag(VstCtrlEQ::kTagBypass, 0.0f);
    EXPECT_FALSE(op->isBypassed());
    EXPECT_EQ(eq->getBypassValue()->getInt(), 0);
    // An edit marks the device modified; a reset alone does not.
    EXPECT_TRUE(eq->isModifiedDeep());
    EXPECT_FALSE(resetDevice()->isModifiedDeep());
}

TEST(VstCtrlEQ, ActiveFollowsTheFirstBandSwitchedOnUnlessBypassed)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    eq->getOnValue(2)->editInt(1);
    EXPECT_EQ(eq->getActiveValue()->getInt(), 1);
    eq->getBypassValue()->editInt(1);
    // The band is still switched on here. Bypass only masks it, which is why lifting the bypass
    // brings "active" back without touching the band.
    EXPECT_EQ(eq->getActiveValue()->getInt(), 0);
    eq->getBypassValue()->editInt(0);
    EXPECT_EQ(eq->getActiveValue()->getInt(), 1);
    eq->getOnValue(2)->editInt(0);
    EXPECT_EQ(eq->getActiveValue()->getInt(), 0);
    // The switch of the last band, set by tag instead of by an edit, must update "active" as well.
    eq->setNormalizedByTag(VstCtrlEQ::kTagBandOn + 3, 1.0f);
    EXPECT_TRUE(eq->isActive());
}

TEST(VstCtrlEQ, InverseMirrorsTheGainsOfAllButPassBandsAndBandInverseOfItsOwn)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    // Turns the lowest band into a pass band, the kind the general inverse has to leave alone.
    eq->getTypeValue(0)->editInt(2);
    ASSERT_EQ(eq->getTypeValue(0)->getTypeId(), kEqHighPass1);
    eq->getGainValue(0)->fromString(u"3");
    eq->getGainValue(1)->fromString(u"6");
    // Reads the gains back instead of using 3 and 6, as the values hold the nearest step. The
    // mirrored gain is then compared with what was really there.
    const float passGain = eq->getGainValue(0)->getDecibels();
    const float bandGain = eq->getGainValue(1)->getDecibels();
    UValue* inverse = eq->getValueByTag(VstCtrlEQ::kTagInverse);
    inverse->editInt(1);
    // The trigger falls back to 0 by itself within the edit, so that the next press is a change
    // again.
    EXPECT_EQ(inverse->getInt(), 0);
    EXPECT_NEAR(eq->getGainValue(1)->getDecibels(), -bandGain, 0.002f);
    EXPECT_NEAR(eq->getOperator()->getBand(1)->getGain(), -bandGain, 0.002f);
    EXPECT_FLOAT_EQ(eq->getGainValue(0)->getDecibels(), passGain);
    EXPECT_TRUE(eq->getGainValue(1)->isEditing());
    // The release closes the gestures the press opened.
    inverse->editInt(0);
    EXPECT_FALSE(eq->getGainValue(1)->isEditing());
    UValue* bandInverse = eq->getValueByTag(VstCtrlEQ::kTagBandInverse);
    // The band's own inverse acts on the lowest band although that is a pass band now, and mirrors
    // the gain of about 3 dB the general inverse left unchanged.
    bandInverse->editInt(1);
    bandInverse->editInt(0);
    EXPECT_NEAR(eq->getGainValue(0)->getDecibels(), -passGain, 0.002f);
    EXPECT_NEAR(eq->getOperator()->getBand(0)->getGain(), -passGain, 0.002f);
}

TEST(VstCtrlEQ, TheResetTriggerResetsAndFallsBack)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    eq->getOnValue(0)->editInt(1);
    eq->getGainValue(0)->fromString(u"9");
    UValue* reset = eq->getValueByTag(VstCtrlEQ::kTagReset);
    reset->editInt(1);
    EXPECT_EQ(reset->getInt(), 0);
    EXPECT_EQ(eq->getOnValue(0)->getInt(), 0);
    EXPECT_EQ(eq->getGainValue(0)->getInt(), 16383);
    EXPECT_FALSE(eq->getOperator()->getBand(0)->isEnabled());
    EXPECT_FALSE(eq->isActive());
    // The user's reset is a change of the settings the project keeps.
    eq->clearModifiedDeep();
    reset->editInt(1);
    EXPECT_TRUE(eq->isModifiedDeep());
}

// Adds a scripted display to the device's tests, so that the question asked before a reset is
// answered by queued keys instead of a user.
class VstCtrlEQAlertTest : public dialogtest::DialogTest
{
protected:
    IPtr<VstCtrlEQ> eq = resetDevice();
};

TEST_F(VstCtrlEQAlertTest, TheConfirmedResetResetsAndARefusalChangesNothing)
{
    eq->getOnValue(1)->editInt(1);
    eq->getGainValue(1)->fromString(u"6");
    UValue* resetWarn = eq->getValueByTag(VstCtrlEQ::kTagResetWarn);
    // Escape closes the question without "Reset".
    then([this] {
        EXPECT_NE(dialogtest::ScriptedDisplay::frontModal(), nullptr);
        display().typeKey(dialogtest::key::kEscape);
    });
    // Switching the band on and raising its gain marked the device. The mark is cleared so that
    // the refused reset can be seen to set none.
    eq->clearModifiedDeep();
    resetWarn->editInt(1);
    EXPECT_EQ(resetWarn->getInt(), 0);
    EXPECT_EQ(eq->getOnValue(1)->getInt(), 1);
    EXPECT_NEAR(eq->getGainValue(1)->getDecibels(), 6.0f, 0.002f);
    EXPECT_FALSE(eq->isModifiedDeep()) << "refused";
    // Return chooses the first button, "Reset".
    then([this] { display().typeKey(dialogtest::key::kReturn); });
    resetWarn->editInt(1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(eq->getOnValue(1)->getInt(), 0);
    EXPECT_EQ(eq->getGainValue(1)->getInt(), 16383);
    EXPECT_TRUE(eq->isModifiedDeep()) << "reset";
}

TEST(VstCtrlEQ, TheSkinFindsItsValuesAndConditions)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    IController* controller = nullptr;
    // A successful query hands out a reference of its own, which the release at the end of the
    // test gives back.
    ASSERT_EQ(eq->queryInterface(IController::iid().data(), reinterpret_cast<void**>(&controller)), kResultOk);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getValue("band1:type"), eq->getTypeValue(0));
    EXPECT_EQ(controller->getValue("nothing"), nullptr);
    // "hasEQ" followed by a number asks for at least that many bands: 3 and 4 hold, 5 does not. A
    // suffix that is no number, as in "hasEQx", answers like the plain name.
    const std::pair<const char*, bool> conditions[] = {{"hasEQ", true},   {"hasEQ3", true}, {"hasEQ4", true},
                                                       {"hasEQ5", false}, {"hasEQx", true}, {"hasFX", false}};
    for (const auto& c : conditions)
        EXPECT_EQ(controller->testCondition(c.first), c.second) << c.first;
    controller->release();
}

TEST(VstCtrlEQ, ACopySharesTheOperatorAndBothGoSafely)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    eq->getGainValue(2)->fromString(u"-4");
    auto copy = IPtr<VstCtrlEQ>::adopt(static_cast<VstCtrlEQ*>(eq->clone()));
    // The copy has values of its own that report to the copy, but both devices drive one operator.
    // An edit in either therefore reaches the same bands.
    EXPECT_EQ(copy->getOperator(), eq->getOperator());
    EXPECT_EQ(copy->getGainValue(2)->getInt(), eq->getGainValue(2)->getInt());
    EXPECT_NE(copy->getGainValue(2), eq->getGainValue(2));
    EXPECT_EQ(copy->getGainValue(2)->getControllerObject(), copy.get());
    EXPECT_EQ(copy->getTypeValue(3)->getBandKind(), VstEqTypeValue::kHighestBand);
    // Holds the operator for the test, so that it can still be read once the original device is
    // gone.
    IPtr<VstOpEQ> op(eq->getOperator());
    eq = nullptr;
    // With the original destroyed, the copy's edit must still reach the shared operator: neither
    // device may take the operator down with it.
    copy->getGainValue(2)->fromString(u"5");
    EXPECT_NEAR(op->getBand(2)->getGain(), 5.0f, 0.002f);
    copy = nullptr;
}

// Lanes of fixed values, each read once.
class FixedLane : public IAutomationParameter
{
public:
    FixedLane(int32_t tag, float value) : tag_(tag), value_(value) {}
    int32_t getTag() const override { return tag_; }
    bool readValue(double time, int32_t mode, float& value) override
    {
        // The first read delivers the value and later ones answer false, so a lane plays a single
        // point however often it is read.
        if (read_)
            return false;
        read_ = true;
        value = value_;
        return true;
    }

private:
    int32_t tag_;
    float value_;
    bool read_ = false;
};

class FixedAutomation : public IDeviceNodeAutomation
{
public:
    int32_t collectParameters(double, double, IAutomationParameter** list, int32_t capacity) override
    {
        // Hands out pointers into the vector, so lanes must not grow or be replaced while the
        // device uses the list. Lanes beyond the capacity are left out.
        int32_t n = 0;
        for (FixedLane& lane : lanes)
            if (n < capacity)
                list[n++] = &lane;
        return n;
    }
    void setReadEnabled(bool) override {}
    void setWriteEnabled(bool) override {}

    std::vector<FixedLane> lanes;
};

TEST(VstCtrlEQ, AutomationGoesStraightToTheEngineAndLeavesTheValues)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    FixedAutomation automation;
    // Values are normalised. For the second band: switch on, gain 0.75 for 0.75 * 48 - 24 = 12 dB,
    // frequency 0.5 for 20 + 19980 * 0.5^3 = 2517.5 Hz, and Q at its top. Then come the types of
    // the last and the first band, and a tag that belongs to no band.
    automation.lanes = {{4120, 1.0f}, {4128, 0.75f}, {4132, 0.5f}, {4136, 1.0f}, {4126, 1.0f}, {4123, 2.0f / 7.0f},
                        {4097, 1.0f}};
    eq->setAutomation(&automation);
    // Once automation is attached the device is its own processor, so playback through the
    // interface ends in this same object.
    ASSERT_EQ(eq->getAutomationProcessor(), static_cast<IAutomationProcessor*>(eq.get()));
    testing::RealtimeAllocationGuard::reset();
    {
        // The guard covers the playback call alone: it may run on the audio thread, where an
        // allocation could stall. The counter is reset before and read after the guard's scope.
        testing::RealtimeAllocationGuard guard;
        eq->getAutomationProcessor()->processAutomation(0.0, 0.1);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    const MEqBandFilter* band = eq->getOperator()->getBand(1);
    EXPECT_TRUE(band->isEnabled());
    EXPECT_FLOAT_EQ(band->getGain(), 12.0f);
    EXPECT_FLOAT_EQ(band->getFrequency(), 20.0f + 19980.0f * 0.125f);
    EXPECT_FLOAT_EQ(band->getQ(), 1.0f);
    // The band is left with nothing pending: its coefficients already belong to the values just
    // played.
    EXPECT_FALSE(band->isDirty());
    // A recorded type the value could not select still plays.
    EXPECT_EQ(eq->getOperator()->getBand(3)->getType(), 11);
    EXPECT_EQ(eq->getOperator()->getBand(0)->getType(), kEqHighPass1);
    // Playback writes to the operator only, so what the user sees still holds the reset state
    // while the engine plays other numbers.
    EXPECT_EQ(eq->getOnValue(1)->getInt(), 0);
    EXPECT_EQ(eq->getGainValue(1)->getInt(), 16383);
    EXPECT_EQ(eq->getTypeValue(3)->getTypeId(), kEqHighShelf1);
    eq->setAutomation(nullptr);
    // Without automation this call must simply return; the lanes of the detached object are not to
    // be touched.
    eq->applyAutomation(0.1, 0.2);
}

// One lane whose value alternates between two at every read.
class AlternatingAutomation : public IDeviceNodeAutomation, public IAutomationParameter
{
public:
    AlternatingAutomation(int32_t tag, float first, float second) : tag_(tag), values_{first, second} {}
    int32_t collectParameters(double, double, IAutomationParameter** list, int32_t capacity) override
    {
        if (capacity < 1)
            return 0;
        list[0] = this;
        return 1;
    }
    void setReadEnabled(bool) override {}
    void setWriteEnabled(bool) override {}
    int32_t getTag() const override { return tag_; }
    bool readValue(double, int32_t, float& value) override
    {
        value = values_[next_];
        // Flips the index between 0 and 1. Nothing guards it, so one thread at a time may read the
        // lane: the test reads on its own thread first, and only the clock thread reads after
        // that.
        next_ ^= 1;
        return true;
    }

private:
    int32_t tag_;
    float values_[2];
    int32_t next_ = 0;
};

// The user moves band 2's frequency back and forth while its gain automation plays on another
// thread and blocks run on a third: the two producers of the band's sets never tear one, so every
// block runs one of the four sets the frequencies and gains make.
TEST(VstCtrlEQ, EditsAndAutomationTogetherHandEveryBlockAWholeSet)
{
    // The environment variable sets the number of blocks for longer or shorter runs. Text that is
    // no number gives 0 from atoi and is raised to 1.
    const char* asked = std::getenv("VORN_EQ_RACE_BLOCKS");
    const int32_t blocks = asked ? std::max(1, std::atoi(asked)) : 40000;
    constexpr int32_t kFrames = 64;
    installOptAudioprimitives();
    IPtr<VstCtrlEQ> eq = resetDevice();
    VstOpEQ* op = eq->getOperator();
    op->setBlockSize(kFrames, kFrames);
    op->setSampleRate(48000.0);
    ASpeakerArrangement mono;
    mono.addSpeaker(1);
    ASSERT_TRUE(op->setArrangements(&mono, &mono));
    op->setSlotCount(1);
    std::vector<float> input(kFrames, 0.25f);
    std::vector<float> output(kFrames, 0.0f);
    op->setInputBinding(0, 0, input.data(), 1);
    op->setOutputBinding(0, 0, output.data(), 1);
    eq->getOnValue(1)->editInt(1);
    // The lane is the second band's gain, at 0.75 and 0.25 in turn: +12 dB, then -12 dB.
    AlternatingAutomation automation(VstCtrlEQ::kTagBandGain + 1, 0.75f, 0.25f);
    eq->setAutomation(&automation);
    // Under the cubic law 0.3 is 20 + 19980 * 0.027, about 559 Hz, and 0.6 is 20 + 19980 * 0.216,
    // about 4336 Hz. These are far enough apart to give clearly different coefficients.
    const float positions[2] = {0.3f, 0.6f};
    std::vector<std::array<float, 5>> sets;
    // Records the four valid coefficient sets before a thread starts, in the order first position
    // with both gains, then second position with both. Two reads for each position bring the lane
    // back to its first value.
    for (float position : positions) {
        eq->setNormalizedByTag(VstCtrlEQ::kTagBandFrequency + 1, position);
        for (int32_t read = 0; read < 2; ++read) {
            eq->applyAutomation(0.0, 0.1);
            ASSERT_TRUE(op->getBand(1)->isActive());
            sets.push_back(testing::sectionOf(*op->getBand(1)));
        }
    }
    // The search below tells sets apart by their numbers, so the four must differ. Starting at 1
    // is enough: if the first equalled another, that other one would be counted twice.
    for (size_t k = 1; k < sets.size(); ++k)
        ASSERT_EQ(std::count(sets.begin(), sets.end(), sets[k]), 1) << k;

    std::atomic<bool> stop{false};
    // Holds the number of the first block that ran an unknown set; -1 means none, and a stored
    // number also ends the block loop.
    std::atomic<int32_t> wrong{-1};
    std::array<std::atomic<int32_t>, 4> ran{};
    testing::RealtimeAllocationGuard::reset();
    {
        // The recorder lives in a scope of its own, inside the installed primitives: made after
        // them, and gone before they are released.
        testing::RecordingDSP recorder;
        // The first producer plays the gain without pause. The relaxed load is enough, as the flag
        // carries no data with it and the joins below order the rest.
        std::thread clock([&] {
            while (!stop.load(std::memory_order_relaxed))
                eq->applyAutomation(0.0, 0.1);
        });
        std::thread block([&] {
            testing::RealtimeAllocationGuard guard;
            // Past the count, on until every set ran (a loaded machine may hold a thread back).
            auto more = [&](int32_t n) {
                return n < blocks ||
                       (n < 50 * blocks && std::any_of(ran.begin(), ran.end(), [](auto& r) { return r.load() == 0; }));
            };
            for (int32_t n = 0; more(n) && wrong.load() < 0; ++n) {
                // Cleared for each block, so that call 0 is the one this block made.
                recorder.clear();
                op->process();
                // One active band on one channel makes exactly one filter call. Another number of
                // calls counts as a wrong block, just as coefficients found in none of the four
                // sets do.
                const auto found = recorder.count() == 1
                                       ? std::find(sets.begin(), sets.end(), recorder.call(0)->coefficients)
                                       : sets.end();
                if (found == sets.end())
                    wrong.store(n);
                else
                    ++ran[size_t(found - sets.begin())];
            }
            // The block thread alone ends the run: this flag stops the clock and the edits,
            // whether the blocks ran out or a wrong one was found.
            stop.store(true);
        });
        // The second producer, on the test's own thread, moves the frequency between the two
        // positions until the block thread says stop.
        for (int32_t k = 0; !stop.load(); k ^= 1)
            eq->setNormalizedByTag(VstCtrlEQ::kTagBandFrequency + 1, positions[k]);
        block.join();
        clock.join();
    }
    // The automation is declared after the device and so is destroyed before it. Detaching keeps
    // the device from holding a pointer to it.
    eq->setAutomation(nullptr);
    releaseOptAudioprimitives();
    EXPECT_EQ(wrong.load(), -1) << "a block ran a set no producer asked for";
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    // A run in which one producer never got through would pass the check above without proving
    // anything, so each set must have been used at least once.
    for (size_t k = 0; k < ran.size(); ++k)
        EXPECT_GT(ran[k].load(), 0) << k;
}

using testing::analyticMagnitude;

class EqualiserGraphTest : public testing::ChannelGraphTest
{
protected:
    static constexpr double kPi = 3.14159265358979323846;
};

TEST_F(EqualiserGraphTest, ABandGainOfTheChannelsEqualiserChangesTheLevelOfASine)
{
    auto channel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
    VstCtrlEQ* eq = channel->getEqualiserDevice();
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(channel->findChild("EQ"), eq);
    EXPECT_EQ(eq->getParent(), channel.get());
    IPtr<VstProcessChannel> unit(channel->getProcessUnit());
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getEqPatcher(), nullptr);
    // The channel's processing unit works with the very operator the device edits, so edits are
    // heard without being copied across.
    EXPECT_EQ(unit->getEqPatcher()->getOperator(), eq->getOperator());
    // A sine of amplitude 0.25 at 1500 Hz, computed from the frame number, so its phase runs on
    // without a jump from block to block.
    auto source = IPtr<testing::SampleSource>::adopt(new testing::SampleSource([](int64_t frame, int32_t) {
        return static_cast<float>(0.25 * std::sin(2.0 * kPi * 1500.0 * double(frame) / testing::kChannelRate));
    }));
    adoptChannel(unit, source, outputBus());
    startGraph();
    // Measured with the bands off, this is the reference for what follows. The later expectations
    // are multiples of it, so a small loss elsewhere in the path does not disturb them.
    const double level = measuredMagnitude(1500.0, 32);
    EXPECT_NEAR(level, 0.25, 0.0025);
    // A parametric band at 1.5 kHz raises a 1.5 kHz sine by its gain (a whole number of periods
    // in the measured blocks).
    eq->getFrequencyValue(1)->fromString(u"1500");
    eq->getGainValue(1)->fromString(u"12");
    eq->getOnValue(1)->editInt(1);
    // A reference to the live band: after each edit the computed magnitude follows the new
    // coefficients without fetching the band again.
    const MEqBandFilter& band = *eq->getOperator()->getBand(1);
    // The computed response depends on the rate, so the band must already run at the graph's rate
    // before the two are compared.
    ASSERT_EQ(band.getSampleRate(), testing::kChannelRate);
    const double raised = level * analyticMagnitude(band, 1500.0);
    // Checks the computed value itself: 12 dB is a factor of about 3.98, so 0.25 becomes about
    // 0.995. At -12 dB the factor is about 0.251 and the level about 0.063.
    EXPECT_NEAR(raised, 0.25 * std::pow(10.0, 12.0 / 20.0), 0.05);
    EXPECT_NEAR(measuredMagnitude(1500.0, 32), raised, raised * 0.002);
    eq->getGainValue(1)->fromString(u"-12");
    const double lowered = level * analyticMagnitude(band, 1500.0);
    EXPECT_NEAR(lowered, 0.25 * std::pow(10.0, -12.0 / 20.0), 0.01);
    EXPECT_NEAR(measuredMagnitude(1500.0, 32), lowered, lowered * 0.002);
    // Bypassed, the sine passes as it came.
    eq->getBypassValue()->editInt(1);
    EXPECT_NEAR(measuredMagnitude(1500.0, 32), level, level * 0.002);
    // Processing stops before the unit is taken out, so that no block runs while the graph
    // changes.
    root_->stopProcessing();
    root_->removeChild(unit);
    channels_.clear();
}

class VstCtrlEQPresetTest : public ::testing::Test
{
protected:
    // The list belongs to the process-wide pool and outlives the test, so it is emptied here.
    // Otherwise the next test would count presets that this one stored.
    ~VstCtrlEQPresetTest() override
    {
        if (FPresetList* list = presets())
            list->clear();
    }
    // Answers null when there is no pool, a case the destructor checks for.
    static FPresetList* presets()
    {
        FPresetPool* pool = FPresetPool::instance();
        return pool ? pool->getPresetList(u"VstEqPreset", kPresetListOwnFile, nullptr) : nullptr;
    }

    IPtr<VstCtrlEQ> eq = resetDevice();
    testing::FixedPresetName name{u"Bright"};
};

TEST_F(VstCtrlEQPresetTest, AStoredPresetComesBackWhenChosenAndKeepsItsSelection)
{
    UPresetListValue* preset = eq->getPresetValue();
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(eq->getValueByName("preset"), preset);
    ASSERT_EQ(preset->getList(), presets());
    // The callback supplies the name "Bright" when the store trigger needs one, so nobody has to
    // be asked.
    preset->setNameCallback(&name);
    eq->getTypeValue(3)->editInt(2);
    eq->getOnValue(3)->editInt(1);
    eq->getGainValue(3)->fromString(u"4.5");
    eq->getValueByTag(VstCtrlEQ::kTagStorePreset)->editInt(1);
    EXPECT_EQ(eq->getValueByTag(VstCtrlEQ::kTagStorePreset)->getInt(), 0);
    ASSERT_EQ(presets()->countPresets(), 1);
    EXPECT_EQ(String(presets()->getPresetName(0)), String(u"Bright"));
    // Keeps the integer that 4.5 dB was rounded to, so the restored gain can be compared exactly.
    const int32_t gain = eq->getGainValue(3)->getInt();

    // Back to the defaults first, so that the settings seen later can have come from the preset
    // alone.
    eq->resetToDefaults();
    ASSERT_EQ(eq->getTypeValue(3)->getTypeId(), kEqHighShelf1);
    eq->clearModifiedDeep();
    preset->setInt(0);
    // Applying a preset must keep the choice, although a restore from elsewhere clears it, as the
    // end of this test shows.
    EXPECT_EQ(preset->getInt(), 0);
    EXPECT_TRUE(eq->isModifiedDeep()) << "the chosen preset is a change of the project";
    EXPECT_EQ(eq->getTypeValue(3)->getTypeId(), kEqLowPass1);
    EXPECT_EQ(eq->getOperator()->getBand(3)->getType(), kEqLowPass1);
    EXPECT_EQ(eq->getGainValue(3)->getInt(), gain);
    EXPECT_TRUE(eq->isActive());

    // A restore from elsewhere leaves no preset chosen.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(eq->store(*stored));
    ASSERT_TRUE(eq->restore(*stored));
    EXPECT_EQ(preset->getInt(), -1);
}

TEST_F(VstCtrlEQPresetTest, OnlyAttributeSetsApply)
{
    eq->getGainValue(0)->fromString(u"3");
    const int32_t gain = eq->getGainValue(0)->getInt();
    EXPECT_FALSE(eq->applyPresetObject(nullptr, nullptr));
    // An object of another class: it must be refused by its type before anything is read from it.
    auto other = IPtr<UValue>::adopt(new UValue());
    EXPECT_FALSE(eq->applyPresetObject(nullptr, other));
    EXPECT_EQ(eq->getGainValue(0)->getInt(), gain);
    auto made = IPtr<CmObject>::adopt(eq->createPresetObject(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("FAttributes", true));
    eq->resetToDefaults();
    EXPECT_TRUE(eq->applyPresetObject(nullptr, made));
    EXPECT_EQ(eq->getGainValue(0)->getInt(), gain);
    // Without a preset value the store trigger stores nothing.
    auto bare = resetDevice();
    bare->getValueByTag(VstCtrlEQ::kTagStorePreset)->editInt(1);
    EXPECT_EQ(presets()->countPresets(), 0);
}

// A preset whose band holds a value the bands cannot take is refused whole: none of its values
// comes in clamped or constrained to another.
TEST_F(VstCtrlEQPresetTest, APresetWithABandValueTheBandsCannotTakeIsRefused)
{
    // Gives the second band a gain that differs from the default. If a refused preset were applied
    // in part, the comparison of the bands would show it.
    eq->getGainValue(1)->fromString(u"3");
    auto made = IPtr<CmObject>::adopt(eq->createPresetObject(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("FAttributes", true));
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* key;
        double value;
    } damages[] = {{"Gain", std::nan("")}, {"Gain", inf}, {"Freq", -inf}, {"Q", std::nan("")},
                   {"Type", 8},            {"Enable", 2}};
    for (const auto& damage : damages) {
        // Each case damages a clone of its own, so a single wrong value is present at a time.
        auto preset = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(made->clone()));
        FAttributes* band = preset->getNextSubAttributes("Band");
        ASSERT_NE(band, nullptr);
        if (std::strcmp(damage.key, "Type") == 0 || std::strcmp(damage.key, "Enable") == 0)
            band->setInt(damage.key, int64_t(damage.value));
        else
            band->setFloat(damage.key, damage.value);
        band->release();
        // Fetching the band moved the read position past it. Without going back, the check would
        // start at the second band and miss the damage in the first.
        preset->resetReadPositions();
        EXPECT_FALSE(VstCtrlEQ::isRestorable(*preset)) << damage.key << " " << damage.value;
        auto fresh = resetDevice();
        // Writes all five values of each band into one text, so that one comparison covers the
        // whole device.
        const auto bands = [&fresh] {
            std::string text;
            for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b)
                text += std::to_string(fresh->getOnValue(b)->getInt()) + " " +
                        std::to_string(fresh->getTypeValue(b)->getInt()) + " " +
                        std::to_string(fresh->getGainValue(b)->getInt()) + " " +
                        std::to_string(fresh->getFrequencyValue(b)->getHz()) + " " +
                        std::to_string(fresh->getQValue(b)->getInt()) + ";";
            return text;
        };
        const std::string before = bands();
        EXPECT_FALSE(fresh->applyPresetObject(nullptr, preset)) << damage.key << " " << damage.value;
        EXPECT_EQ(bands(), before) << damage.key << " " << damage.value;
    }
    // The undamaged preset passes, so the refusals above come from the damage and not from the
    // preset's form.
    EXPECT_TRUE(VstCtrlEQ::isRestorable(*static_cast<FAttributes*>(made.get())));
}

TEST_F(VstCtrlEQPresetTest, OldPresetsBecomePresetsOfTheNewListAndTheOldListEmpties)
{
    // The old list's name differs from the new one in its case alone, "VSTEqPreset" against
    // "VstEqPreset", and the two must stay separate lists.
    FPresetList* old = FPresetPool::instance()->getPresetList(u"VSTEqPreset", kPresetListInMemory, nullptr);
    ASSERT_NE(old, nullptr);
    // As the preset file holds it: the old integer form.
    auto form = IPtr<FAttributes>::adopt(new FAttributes());
    // The columns are switch, type code, gain, frequency in Hz and Q. Gain and Q use the integer
    // range 0 to 32767. The form has three bands, so the fourth is not given.
    const int64_t bands[][5] = {{0, 3, 32767, 2000, 0}, {1, 1, 16383, 100, 16000}, {1, 7, 0, 5000, 32767}};
    for (const auto& band : bands) {
        auto* entry = new FAttributes();
        entry->setInt("Enable", band[0]);
        entry->setInt("Type", band[1]);
        entry->setInt("Gain", band[2]);
        entry->setInt("Freq", band[3]);
        entry->setInt("Q", band[4]);
        form->addSubAttributes("Band", entry);
    }
    auto* legacy = new VSTEqPreset();
    ASSERT_TRUE(legacy->restore(*form));
    old->addPreset(legacy, u"Warm", true, -1);
    // An entry with a name but no object. The conversion removes it from the old list without
    // making a preset, so one preset comes out of two entries.
    old->addPreset(nullptr, u"Empty", true, -1);
    ASSERT_TRUE(VSTEqPreset::convertLegacyPresets());
    EXPECT_EQ(old->countPresets(), 0);
    ASSERT_EQ(presets()->countPresets(), 1);
    EXPECT_EQ(String(presets()->getPresetName(0)), String(u"Warm"));
    CmObject* converted = presets()->getPresetObject(0);
    ASSERT_TRUE(converted && converted->isTypeOf("FAttributes", true));
    ASSERT_TRUE(eq->applyPresetObject(nullptr, converted));
    // Band 1: code 3 is its second type, Low Shelf I.
    EXPECT_EQ(eq->getTypeValue(0)->getInt(), 1);
    EXPECT_EQ(eq->getTypeValue(0)->getTypeId(), kEqLowShelf1);
    EXPECT_EQ(eq->getOnValue(0)->getInt(), 0);
    EXPECT_NEAR(eq->getGainValue(0)->getDecibels(), 24.0f, 1e-4f);
    EXPECT_NEAR(eq->getFrequencyValue(0)->getHz(), 2000.0f, 0.2f);
    EXPECT_NEAR(eq->getQValue(0)->getEngineForm(), 0.33f / 36.0f, 1e-6f);
    // Band 2: code 1 is the first type; band 3: code 7 is the third index, kept to the middle
    // bands' one type.
    EXPECT_EQ(eq->getTypeValue(1)->getTypeId(), kEqParametric1);
    EXPECT_EQ(eq->getOnValue(1)->getInt(), 1);
    EXPECT_EQ(eq->getTypeValue(2)->getInt(), 0);
    // The top of the old integer range, 32767, is the engine form 1; the first band's 0 gave the
    // bottom, 0.33 / 36.
    EXPECT_NEAR(eq->getQValue(2)->getEngineForm(), 1.0f, 1e-5f);
    // Nothing left to convert: a second run adds nothing.
    ASSERT_TRUE(VSTEqPreset::convertLegacyPresets());
    EXPECT_EQ(presets()->countPresets(), 1);
    // An old preset applies directly too.
    auto direct = IPtr<VSTEqPreset>::adopt(new VSTEqPreset());
    direct->restore(*form);
    eq->resetToDefaults();
    EXPECT_TRUE(eq->applyPresetObject(nullptr, direct));
    EXPECT_EQ(eq->getTypeValue(0)->getTypeId(), kEqLowShelf1);
    auto copy = IPtr<VSTEqPreset>::adopt(static_cast<VSTEqPreset*>(direct->clone()));
    EXPECT_EQ(copy->frequency[0], 2000.0f);
    // The old object already holds the index into the band's types, not the stored code: 3 became
    // 1, and 7 became 2. The limit to the types a band really has is applied later, by the
    // equaliser.
    EXPECT_EQ(copy->type[0], 1);
    EXPECT_EQ(copy->type[2], 2);
}

// An equaliser record as older versions wrote it, with trailing bytes in the block and a marker
// behind it.
IPtr<FMemoryStream> binaryRecord(int32_t version, int32_t blockSizeChange)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    FStreamer& out = writer.getStreamer();
    // The block: count, four bands of 20 bytes, volume, bypass and 8 bytes the reader skips.
    const int32_t blockSize = 4 + 4 * 20 + 8 + 8;
    out.writeInt32(version);
    out.writeInt32(blockSize + blockSizeChange);
    out.writeInt32(4);
    const int32_t codes[] = {4, 1, 1, 2};
    for (int32_t b = 0; b < 4; ++b) {
        out.writeInt32(b == 2 ? 0 : 1);
        out.writeInt32(codes[b]);
        out.writeInt32(20000 + 1000 * b);
        out.writeFloat(300.0f + 100.0f * float(b));
        out.writeInt32(5000 * b);
    }
    out.writeInt32(16383);
    out.writeInt32(1);
    out.writeInt32(77);
    out.writeInt32(78);
    // Placed right behind the block: a reader that skips too few or too many bytes does not find
    // this number.
    out.writeInt32(0x4D41524B);
    stream->rewind();
    return stream;
}

// The "Freq" of each band the equaliser stores.
std::vector<double> storedFrequencies(const VstCtrlEQ& eq)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(eq.store(*stored));
    std::vector<double> hz;
    for (FAttributes* band = stored->getNextSubAttributes("Band"); band; band = stored->getNextSubAttributes("Band")) {
        // Starts from a value no frequency can have, so a band without "Freq" stands out in the
        // result.
        double value = -1.0;
        EXPECT_TRUE(band->getDouble("Freq", value));
        hz.push_back(value);
        // Each band comes with a reference of its own, which is given back before the next one is
        // fetched.
        band->release();
    }
    return hz;
}

// A band frequency stored and restored reads back as the frequency stored, so that saving and
// opening a project again and again leaves its equalisers as they were: under the cubic law
// the default 100 Hz is kept as 99.99999 Hz, which must not come back as 99.99997 Hz.
TEST(VstCtrlEQ, AStoredBandFrequencyRestoresAsTheSameFrequency)
{
    // Each row gives the frequencies of the four bands; 0 leaves a band at its default. The second
    // row covers both ends of the range and the value next to 100 Hz.
    const std::vector<std::array<float, 4>> edits = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {20.0f, 99.99999f, 440.0f, 20000.0f},
        {37.25f, 1234.5678f, 5001.0f, 15000.3f},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit[1]);
        IPtr<VstCtrlEQ> eq = resetDevice();
        for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b)
            if (edit[size_t(b)] > 0.0f)
                eq->getFrequencyValue(b)->setHz(edit[size_t(b)], false);
        // The first stored values are the reference, not the edits, since setting a frequency may
        // already round it.
        const std::vector<double> first = storedFrequencies(*eq);
        ASSERT_EQ(first.size(), size_t(VstCtrlEQ::kBandCount));
        IPtr<VstCtrlEQ> copy = eq;
        // Restores from the previous copy each time, so that a small drift would add up over the
        // cycles. The comparison is exact for the same reason.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
            ASSERT_TRUE(copy->store(*stored));
            copy = resetDevice();
            ASSERT_TRUE(copy->restore(*stored));
            EXPECT_EQ(storedFrequencies(*copy), first);
            for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b)
                EXPECT_EQ(double(copy->getFrequencyValue(b)->getHz()), first[size_t(b)]) << b;
        }
    }
}

TEST(VstCtrlEQ, AnOldBinaryRecordReadsItsBandsAndSkipsTheRestOfItsBlock)
{
    IPtr<VstCtrlEQ> eq = resetDevice();
    IPtr<FMemoryStream> stream = binaryRecord(1000, 0);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(eq->readBinary(reader));
    int32_t marker = 0;
    // Reading the marker next proves that the block's last 8 bytes were skipped and nothing beyond
    // them was taken.
    ASSERT_TRUE(reader.getStreamer().readInt32(marker));
    EXPECT_EQ(marker, 0x4D41524B);
    // Code 4 is the third type of band 1, High Pass I; code 2 on band 4 its second.
    EXPECT_EQ(eq->getTypeValue(0)->getTypeId(), kEqHighPass1);
    EXPECT_EQ(eq->getTypeValue(3)->getTypeId(), kEqHighShelf1);
    for (int32_t b = 0; b < 4; ++b) {
        EXPECT_EQ(eq->getOnValue(b)->getInt(), b == 2 ? 0 : 1) << b;
        EXPECT_EQ(eq->getGainValue(b)->getInt(), 20000 + 1000 * b) << b;
        EXPECT_FLOAT_EQ(eq->getFrequencyValue(b)->getFloat(), 300.0f + 100.0f * float(b)) << b;
        EXPECT_EQ(eq->getQValue(b)->getInt(), 5000 * b) << b;
        const MEqBandFilter* band = eq->getOperator()->getBand(b);
        EXPECT_EQ(band->getType(), eq->getTypeValue(b)->getTypeId()) << b;
        EXPECT_NEAR(band->getGain(), eq->getGainValue(b)->getDecibels(), 1e-4f) << b;
    }
    EXPECT_EQ(eq->getBypassValue()->getInt(), 1);
    EXPECT_TRUE(eq->getOperator()->isBypassed());
    // Three bands are switched on, but the record's bypass is set, so "active" has to stay off
    // after reading.
    EXPECT_FALSE(eq->isActive());
    EXPECT_EQ(eq->getVolumeValue()->getInt(), 16383);
}

TEST(VstCtrlEQ, ALaterVersionOrABlockPastTheStreamIsRefusedUnchanged)
{
    // Three bad headers: version 1001, one above the 1000 that is accepted; a size of 1100 where
    // 104 bytes are left; and a size of 100 - 200 = -100.
    for (const auto& record : {binaryRecord(1001, 0), binaryRecord(1, 1000), binaryRecord(1, -200)}) {
        IPtr<VstCtrlEQ> eq = resetDevice();
        PlainStreamContext reader(*record, CmStreamContext::kReading);
        EXPECT_FALSE(eq->readBinary(reader));
        // The record holds other types, gains and a set bypass, so finding the defaults here shows
        // that nothing was taken over before the refusal.
        EXPECT_EQ(eq->getTypeValue(0)->getTypeId(), kEqLowShelf1);
        EXPECT_EQ(eq->getGainValue(1)->getInt(), 16383);
        EXPECT_EQ(eq->getBypassValue()->getInt(), 0);
    }
    // A stream that ends inside the bands answers false.
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        writer.getStreamer().writeInt32(1);
        // The header is consistent here: 8 bytes for the count and one switch. The count still
        // promises four bands, so the reading has to fail inside the first.
        writer.getStreamer().writeInt32(8);
        writer.getStreamer().writeInt32(4);
        writer.getStreamer().writeInt32(1);
    }
    stream->rewind();
    IPtr<VstCtrlEQ> eq = resetDevice();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    EXPECT_FALSE(eq->readBinary(reader));
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    EXPECT_TRUE(eq->writeBinary(writer));
}

} // namespace
} // namespace vorn
