// Tests of the equaliser's response curve: point counts, a band's peak, a flat curve with all
// bands off, one announcement per idle pass, and a curve that outlives its device.
#include "vstmixer/vsteqgraphic.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vsteqvalues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

// The curve of a reset device, with one reference for the test.
IVSTEQGraphic* curveOf(VstCtrlEQ& eq)
{
    IVSTEQGraphic* graphic = nullptr;
    // A successful query hands the caller a reference, so each test releases the pointer itself.
    // The check is EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers assert on null instead.
    EXPECT_EQ(eq.queryInterface(IVSTEQGraphic::iid().data(), reinterpret_cast<void**>(&graphic)), kResultOk);
    return graphic;
}

// Counts the change messages delivered to it and ignores other message codes, so a test can tell
// one announcement from several.
class CountingDependent : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int32_t changes = 0;
};

class EqGraphicTest : public ::testing::Test
{
protected:
    // The default initialiser of eq runs before this body although it is declared below, so the
    // device already exists here.
    EqGraphicTest() { eq->resetToDefaults(); }
    IPtr<VstCtrlEQ> eq = IPtr<VstCtrlEQ>::adopt(new VstCtrlEQ());
};

TEST_F(EqGraphicTest, PointCountsFollowTheRequestsAndAZeroCountFailsAfterOthers)
{
    IVSTEQGraphic* graphic = curveOf(*eq);
    ASSERT_NE(graphic, nullptr);
    float untouched = 7.0f;
    // As the very first request, a zero count succeeds and leaves the buffer alone; the same count
    // after the 512-point request returns kResultFalse.
    EXPECT_EQ(graphic->getCurve(0, &untouched), kResultOk);
    EXPECT_EQ(untouched, 7.0f);
    std::vector<float> curve(512, 5.0f);
    EXPECT_EQ(graphic->getCurve(512, curve.data()), kResultOk);
    int32_t count = -1;
    EXPECT_EQ(graphic->getCurvePointCount(&count), kResultOk);
    EXPECT_EQ(count, 512);
    // All bands off: flat.
    EXPECT_TRUE(std::all_of(curve.begin(), curve.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(graphic->getCurve(0, curve.data()), kResultFalse);
    // The failed request still took effect: the stored count is now 0, not the earlier 512.
    EXPECT_EQ(graphic->getCurvePointCount(&count), kResultOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(graphic->getCurve(-4, curve.data()), kResultFalse);
    EXPECT_EQ(graphic->getCurve(4, nullptr), kResultFalse);
    float low = 0.0f;
    float high = 0.0f;
    EXPECT_EQ(graphic->getGainRange(&low, &high), kResultOk);
    EXPECT_EQ(low, -24.0f);
    EXPECT_EQ(high, 24.0f);
    EXPECT_EQ(graphic->getFrequencyRange(&low, &high), kResultOk);
    EXPECT_EQ(low, 20.0f);
    EXPECT_EQ(high, 20000.0f);
    EXPECT_EQ(graphic->getQRange(&low, &high), kResultOk);
    // 0.33 has no exact binary form, so this limit is compared with a float tolerance while the
    // whole numbers are compared exactly.
    EXPECT_FLOAT_EQ(low, 0.33f);
    EXPECT_EQ(high, 36.0f);
    graphic->release();
}

TEST_F(EqGraphicTest, ABandAtTwentyFourDecibelsPeaksAtOneNearItsFrequency)
{
    eq->getOnValue(1)->editInt(1);
    eq->getGainValue(1)->editInt(VSTGainValue::kMaximum);
    eq->getFrequencyValue(1)->setHz(1000.0f, true);
    eq->getQValue(1)->setNormalized(VSTQValue::normalizedOf(1.0f / 36.0f));
    // The peak expected below depends on this band type, which the reset leaves in place.
    ASSERT_EQ(eq->getTypeValue(1)->getTypeId(), kEqParametric1);
    IVSTEQGraphic* graphic = curveOf(*eq);
    ASSERT_NE(graphic, nullptr);
    std::vector<float> curve(512);
    ASSERT_EQ(graphic->getCurve(512, curve.data()), kResultOk);
    const auto peak = std::max_element(curve.begin(), curve.end());
    // Curve values are gain divided by 24 dB, so 24 dB reads 1.0 and the tolerance of 0.01 is 0.24
    // dB.
    EXPECT_NEAR(*peak, 1.0f, 0.01f);
    // The peak's point on the grid from 20 Hz to 20 kHz.
    const double hz = 20.0 * std::pow(1000.0, double(peak - curve.begin()) / 511.0);
    // Neighbouring points differ by a factor of 1000^(1/511), about 1.0136, or some 14 Hz here.
    // The point nearest 1000 Hz is index 289 at about 994.7 Hz, so an exact match is impossible.
    EXPECT_NEAR(hz, 1000.0, 20.0);
    // Three decades away the band adds under 2.5 dB.
    EXPECT_LT(curve.front(), 0.1f);
    EXPECT_LT(curve.back(), 0.1f);
    EXPECT_GT(curve.front(), 0.0f);
    // One point reads the lowest frequency.
    float one = 9.0f;
    ASSERT_EQ(graphic->getCurve(1, &one), kResultOk);
    EXPECT_NEAR(one, curve.front(), 1e-4f);
    graphic->release();
}

TEST_F(EqGraphicTest, ChangesBetweenIdlesMakeOneAnnouncement)
{
    IVSTEQGraphic* graphic = curveOf(*eq);
    ASSERT_NE(graphic, nullptr);
    auto* object = static_cast<VstEqGraphic*>(graphic);
    auto counter = IPtr<CountingDependent>::adopt(new CountingDependent());
    FObject::addDependent(static_cast<IDependent*>(object), static_cast<IDependent*>(counter.get()));
    UpdateHandler* hub = UpdateHandler::instance();
    FMessage idle("Idle");
    eq->getGainValue(2)->fromString(u"3");
    eq->getFrequencyValue(2)->fromString(u"500");
    // The hub is flushed on both sides of the idle message: updates queued by the two edits get
    // delivered before it, and an announcement queued by it reaches the counter before the count
    // is read.
    hub->triggerDeferedUpdates();
    EXPECT_EQ(object->notify(&idle), 1);
    hub->triggerDeferedUpdates();
    EXPECT_EQ(counter->changes, 1);
    // With no edit since the last idle the message is still answered with 1, but the count stays
    // put. The result says the message was recognised, not that something changed.
    EXPECT_EQ(object->notify(&idle), 1);
    hub->triggerDeferedUpdates();
    EXPECT_EQ(counter->changes, 1);
    FMessage other("Other");
    EXPECT_EQ(object->notify(&other), 0);
    // Both casts repeat those of the registration, so the same pair of pointers is removed, and
    // this happens while both objects are still alive.
    FObject::removeDependent(static_cast<IDependent*>(object), static_cast<IDependent*>(counter.get()));
    graphic->release();
}

TEST_F(EqGraphicTest, ACurveOutlivesItsDeviceAndAnUnboundOneFails)
{
    IVSTEQGraphic* graphic = curveOf(*eq);
    ASSERT_NE(graphic, nullptr);
    std::vector<float> curve(16);
    ASSERT_EQ(graphic->getCurve(16, curve.data()), kResultOk);
    // Drops the fixture's reference to the device. The curve lives on through the test's own
    // reference, and the null device below shows that it does not keep the device alive.
    eq = nullptr;
    EXPECT_EQ(static_cast<VstEqGraphic*>(graphic)->getDevice(), nullptr);
    EXPECT_EQ(graphic->getCurve(16, curve.data()), kResultFalse);
    graphic->release();

    FUnknown* made = ClassFactory::instance()->createInstance(IVSTEQGraphic::iid().data());
    ASSERT_NE(made, nullptr);
    IVSTEQGraphic* unbound = nullptr;
    ASSERT_EQ(made->queryInterface(IVSTEQGraphic::iid().data(), reinterpret_cast<void**>(&unbound)), kResultOk);
    // The query added a second reference, so giving up the factory's one leaves the object alive
    // through unbound.
    made->release();
    EXPECT_EQ(unbound->getCurve(16, curve.data()), kResultFalse);
    unbound->release();
}

} // namespace
} // namespace vorn
