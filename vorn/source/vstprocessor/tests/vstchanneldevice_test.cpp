// End-to-end test of a mixer channel's unit over the null device: a sine through the channel's
// chain to the device output bus, the played frames checked sample by sample.
#include "vstprocessor/vstprocesschannel.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;
using testing::deliverUntil;

// A sine with a period of 100 frames, its right channel a quarter period on.
float sineSample(int64_t frame, int32_t channel)
{
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * double((frame + channel * 25) % 100) / 100.0));
}

TEST(VstProcessChannelDevice, SineThroughAnAudioChannelReachesTheNullDeviceSampleBySample)
{
    installOptAudioprimitives();
    installOptChannelSplitter();
    FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
    FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
    {
        VelkorComponent component;
        auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
        manager->activate();
        PVelkorDevice* device = manager->getCurrentDevice();
        ASSERT_NE(device, nullptr);
        void* object = nullptr;
        component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
        auto* hardware = static_cast<IVelkorNullDevice*>(object);
        ASSERT_NE(hardware, nullptr);

        // The device output unit with its pins on the driver's first two output ports.
        auto outputs = IPtr<VstProcessVelkorOutputs>::adopt(new VstProcessVelkorOutputs("Stereo Out", true));
        auto* outputBus = static_cast<VstOpVelkorOutputBus*>(outputs->getOperator());
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        outputBus->setArrangements(&stereo, &stereo);
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_TRUE(outputBus->getPin(c)->connect(device->getInput(c)));

        // The audio channel, its unit fed by the sine and feeding the device output bus, at
        // half volume.
        auto channel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
        // The channel makes its unit itself, once.
        EXPECT_FALSE(channel->createProcessUnit());
        VstProcessChannel* unit = channel->getProcessUnit();
        ASSERT_NE(unit, nullptr);
        auto sine = IPtr<testing::SampleSource>::adopt(new testing::SampleSource(&sineSample));
        root->addChild(outputs);
        root->addChild(unit);
        // However the checks end, the device stops before the graph it plays goes.
        struct Teardown
        {
            std::function<void()> run;
            ~Teardown() { run(); }
        } teardown{[&] {
            hardware->release();
            deck->deactivate();
            manager->deactivate();
            outputBus->disconnectAllPins();
            root->removeChild(unit);
            root->removeChild(outputs);
        }};
        channel->setInputBus(sine);
        channel->setOutputBus(outputBus);
        unit->setVolume(0.5f);
        EXPECT_EQ(unit->getTarget(0), outputs.get());

        ASSERT_TRUE(deck->activate());
        ASSERT_FALSE(root->isStopped());
        std::vector<float> played(4096 * 2, 99.0f);
        hardware->setCapture(played.data(), 4096);
        ASSERT_TRUE(deliverUntil([&] { return hardware->getCapturedFrames() == 4096; }, std::chrono::milliseconds(5000)));
        hardware->setCapture(nullptr, 0);

        // Silence until the graph runs, a fade-in block, then every frame the sine at half
        // volume, continuing from the frame before.
        const int32_t frames = manager->getBlockSize();
        size_t first = 0;
        while (first < 4096 && played[first * 2] == 0.0f && played[first * 2 + 1] == 0.0f)
            ++first;
        ASSERT_LT(first + size_t(frames), size_t(4096));
        const size_t steady = first + size_t(frames);
        int64_t phase = -1;
        for (int64_t k = 0; k < 100 && phase < 0; ++k)
            if (played[steady * 2] == sineSample(k, 0) * 0.5f && played[steady * 2 + 1] == sineSample(k, 1) * 0.5f)
                phase = k;
        ASSERT_GE(phase, 0) << "frame " << steady << " is not the sine";
        for (size_t f = steady; f < 4096; ++f) {
            const int64_t at = phase + int64_t(f - steady);
            ASSERT_EQ(played[f * 2], sineSample(at, 0) * 0.5f) << "frame " << f;
            ASSERT_EQ(played[f * 2 + 1], sineSample(at, 1) * 0.5f) << "frame " << f;
        }
    }
    FDefaultPool::instance().removeSection("VELKOR", 0);
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    releaseOptChannelSplitter();
    releaseOptAudioprimitives();
}

} // namespace
} // namespace vorn
