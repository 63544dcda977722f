// Tests of a change of the engine's sample rate as the transport sees it: the audio engine
// device hands the effective rate and the pull factor to the transport, and the transport
// device's sample displays follow the new rate while the times they show stay where they were.
#include "transport/tgtransport.h"

#include "base/fstring.h"
#include "gui/values/uvalue.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/ttimevalue.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

struct RateChange : testing::TransportFixture
{
    TransportDevice* device = nullptr;

    void SetUp() override
    {
        TransportFixture::SetUp();
        ASSERT_TRUE(TransportDevice::startUp());
        device = TransportDevice::instance();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        TransportDevice::shutDown();
        TransportFixture::TearDown();
    }
    TTimeValue* timeValue(const char* name) { return static_cast<TTimeValue*>(device->getValue(name)); }
    std::string text(const char* name)
    {
        String shown;
        timeValue(name)->toString(shown);
        return shown.text8();
    }
};

TEST_F(RateChange, TheEngineHandsItsEffectiveRateAndPullFactorToTheTransport)
{
    IPtr<VstProcessRoot> root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    struct Case
    {
        double rate;
        double pull;
        double effective;
    } cases[] = {{48000.0, 1.0, 48000.0}, {44100.0, 1.0, 44100.0}, {48000.0, 0.999, 47952.0}, {96000.0, 1.0, 96000.0}};
    for (const Case& c : cases) {
        engine->setSampleRate(c.rate, c.pull, false);
        EXPECT_DOUBLE_EQ(transport->getSampleRate(), c.effective) << c.rate << " " << c.pull;
        EXPECT_DOUBLE_EQ(transport->getSampleRateFactor(), c.pull);
        EXPECT_NEAR(transport->getNominalSampleRate(), c.rate, 1e-9);
    }
    engine->setSampleRate(44100.0, 1.0, false);
}

TEST_F(RateChange, SampleDisplaysFollowTheRateAndKeepTheirTimes)
{
    ASSERT_TRUE(transport->setSampleRate(44100.0));
    device->setDisplayKind(kTimeSamples);
    device->locate(seconds(1.0));
    tickAt(1.0);
    timeValue("preRoll")->setTime(seconds(0.5));
    ASSERT_EQ(text("displayTime"), "44100");
    ASSERT_EQ(text("preRoll"), "22050");

    ASSERT_TRUE(transport->setSampleRate(48000.0));
    for (const char* name : {"time", "displayTime", "preRoll", "postRoll"})
        EXPECT_DOUBLE_EQ(timeValue(name)->getDomain().getPeriod(), 1.0 / 48000.0) << name;
    EXPECT_EQ(text("displayTime"), "48000");
    EXPECT_EQ(text("preRoll"), "24000") << "the pre-roll stays half a second";
    EXPECT_DOUBLE_EQ(timeValue("preRoll")->getTime().getSeconds(), 0.5);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSamples(), 48000.0);
}

} // namespace
} // namespace vorn
