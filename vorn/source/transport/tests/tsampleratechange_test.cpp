// Tests of a change of the engine's sample rate as the transport sees it: the audio engine
// device hands the effective rate and the pull factor to the transport, and the transport
// device's sample displays follow the new rate while the times they show stay where they were.
#include "transport/tgtransport.h"

#include "base/fstring.h"
#include "gui/values/uvalue.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/teternaltransformer.h"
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

namespace vorn {
namespace {

// A cycle set in samples at 44.1 kHz and playing in its second pass: at 48 kHz the slices the players read
// still run from where the project stands to the cycle's end and on from its start, counted in
// samples of the new rate.
TEST_F(RateChange, APlayingCycleKeepsItsTimesInSamplesOfTheNewRate)
{
    ASSERT_TRUE(transport->setSampleRate(44100.0));
    // Locators set in samples of the old rate, as a sample display at 44.1 kHz enters them.
    const TTimeDomain oldSamples(kTimeSamples, 44100.0);
    transport->setLocators(TTime(oldSamples, 44100.0), TTime(oldSamples, 66150.0));
    transport->setCycleOn(true);
    runFrom(1.0, 10.0);
    for (double t = 10.0; t <= 10.8 + 1e-9; t += 0.01)
        tickAt(t);
    const double projectSeconds = transport->getPosition().getSeconds();
    ASSERT_GT(projectSeconds, 1.0);
    ASSERT_LT(projectSeconds, 1.5);
    const double engineSeconds = transport->getEnginePosition().getSeconds();

    ASSERT_TRUE(transport->setSampleRate(48000.0));
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(transport->getRightLocator().getSeconds(), 1.5);
    const TTimeDomain samples(kTimeSamples, 48000.0);
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    EXPECT_NEAR(mapping->eternalToProject(engineSeconds * 48000.0, samples), projectSeconds * 48000.0, 1.0);
    TProjectSlices slices;
    ASSERT_TRUE(mapping->getProjectSlices(engineSeconds * 48000.0, engineSeconds * 48000.0 + 24000.0, samples, slices));
    ASSERT_EQ(slices.total(), 2);
    EXPECT_NEAR(slices[0].start, projectSeconds * 48000.0, 1.0);
    EXPECT_NEAR(slices[0].end, 72000.0, 1e-6);
    EXPECT_NEAR(slices[1].start, 48000.0, 1e-6);
    EXPECT_NEAR(slices[1].end - slices[1].start + slices[0].end - slices[0].start, 24000.0, 1e-6);
}

} // namespace
} // namespace vorn
