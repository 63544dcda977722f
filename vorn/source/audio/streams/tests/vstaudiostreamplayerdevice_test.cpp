// End-to-end test of a stream player: a producer thread writes a sine into a player, the engine
// plays it through the mixer's preview channel to the null device, and the played frames are
// checked sample by sample. As in the program, a controller runs the GUI thread's idle pass, which
// opens and closes the player for the producer.
#include "audio/streams/vstaudiostreamplayer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "storage/fdefaultpool.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;
using testing::deliverUntil;

// A sine around 0.5 with a period of 100 frames: never 0, so the played frames are told apart
// from the silence around them.
float sineSample(int64_t frame)
{
    return static_cast<float>(0.5 + 0.25 * std::sin(2.0 * M_PI * double(frame % 100) / 100.0));
}

// The engine on the null device with the mixer's default output on its first two ports. However
// a test ends, its end stops the driver before the graph the driver's thread runs and the buffer
// it captures into go: a test that stopped at a failed assertion would otherwise leave the driver
// running into them.
class VSTAudioStreamPlayerDevice : public controllertest::ControllerTest
{
protected:
    static constexpr int32_t kCaptured = 24000;

    VSTAudioStreamPlayerDevice()
    {
        installOptAudioprimitives();
        installOptChannelSplitter();
        VSTAudioStreamPlayer::installCreateFunction();
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
        component.emplace();
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component->get()));
        root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
        mixer = IPtr<VSTMixerDevice>::adopt(new VSTMixerDevice());
    }
    ~VSTAudioStreamPlayerDevice() override
    {
        if (hardware)
            hardware->setCapture(nullptr, 0);
        player = nullptr;
        if (hardware)
            hardware->release();
        deck->deactivate();
        manager->deactivate();
        if (outputs) {
            static_cast<VstOpVelkorOutputBus*>(outputs->getOperator())->disconnectAllPins();
            root->removeChild(outputs);
        }
        outputs = nullptr;
        mixer = nullptr;
        deck = nullptr;
        root = nullptr;
        manager = nullptr;
        component.reset();
        AudioStreamPlayer::setCreateFunction(nullptr);
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }

    std::optional<VelkorComponent> component;
    IPtr<PVelkorManager> manager;
    IPtr<VstProcessRoot> root;
    IPtr<VstDeck> deck;
    IPtr<VSTMixerDevice> mixer;
    IPtr<VstProcessVelkorOutputs> outputs;
    IVelkorNullDevice* hardware = nullptr; // one reference, released at the end
    std::vector<float> played = std::vector<float>(size_t(kCaptured) * 2, 99.0f);
    IPtr<AudioStreamPlayer> player;
};

TEST_F(VSTAudioStreamPlayerDevice, AMonoSineWrittenFromAProducerThreadReachesTheNullDeviceSampleBySample)
{
    manager->activate();
    PVelkorDevice* device = manager->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    void* object = nullptr;
    component->get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
    hardware = static_cast<IVelkorNullDevice*>(object);
    ASSERT_NE(hardware, nullptr);

    // The device output unit with its pins on the driver's first two output ports is the
    // mixer's default output.
    outputs = IPtr<VstProcessVelkorOutputs>::adopt(new VstProcessVelkorOutputs("Stereo Out", true));
    auto* outputBus = static_cast<VstOpVelkorOutputBus*>(outputs->getOperator());
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    outputBus->setArrangements(&stereo, &stereo);
    for (int32_t c = 0; c < 2; ++c)
        ASSERT_TRUE(outputBus->getPin(c)->connect(device->getInput(c)));
    root->addChild(outputs);
    mixer->setDefaultOutputBus(outputBus);
    ASSERT_TRUE(deck->activate());
    ASSERT_FALSE(root->isStopped());

    constexpr int32_t kWritten = 9000;
    // The output bus's connections post a preparation of its buffers, which holds the bus's
    // unit (silent blocks) while it runs: the sine is written once it has run.
    ASSERT_TRUE(deliverUntil([] { return !FMessenger::instance()->hasMessages(); }))
        << "posted changes are still pending";
    hardware->setCapture(played.data(), kCaptured);

    player = IPtr<AudioStreamPlayer>::adopt(AudioStreamPlayer::create(1));
    ASSERT_NE(player.get(), nullptr);
    std::atomic<bool> done{false};
    bool opened = false;
    bool closed = false;
    int32_t written = 0;
    std::thread producer([&] {
        AudioAccessStream* access = player->openAccess(AudioStream::kWriteMode);
        opened = access != nullptr;
        if (opened) {
            // The first block the engine runs after the preview channel's restart fades in:
            // the sine starts after it. The position counts the blocks run since that
            // restart; a buffer the driver asked for while the engine stood still runs none.
            const int64_t twoBlocks = 2 * int64_t(root->getBlockFrames());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (root->getPosition() < twoBlocks && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            std::vector<float> chunk(500);
            for (int32_t first = 0; first < kWritten; first += int32_t(chunk.size())) {
                for (size_t i = 0; i < chunk.size(); ++i)
                    chunk[i] = sineSample(first + int64_t(i));
                written += access->write(int32_t(chunk.size()), chunk.data());
            }
            player->waitUntilPlayed(true);
            closed = access->close();
        }
        done.store(true);
    });
    const bool finished = idleUntil(done);
    producer.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(deliverUntil([&] { return hardware->getCapturedFrames() == kCaptured; },
                             std::chrono::milliseconds(10000)));
    hardware->setCapture(nullptr, 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    EXPECT_EQ(written, kWritten);
    EXPECT_GE(player->getPosition(), kWritten);
    EXPECT_FALSE(mixer->isPreviewActive());

    // Leaving out the silence around it (and any block the engine waited for more), the
    // device played every frame written, in order, on both sides, scaled by the mixdown
    // gain of the pan law. Silence and samples are exact up to the anti-denormal offset of
    // 1e-10 that the channel's panner, a hosted plug-in, gets added to an input block that
    // ends in an exact zero.
    constexpr float kOffset = 1.5e-10f;
    const float gain = mixer->panLawMixGain();
    std::vector<float> left;
    std::vector<float> right;
    for (size_t f = 0; f < size_t(kCaptured); ++f) {
        if (std::fabs(played[f * 2]) <= kOffset && std::fabs(played[f * 2 + 1]) <= kOffset)
            continue;
        left.push_back(played[f * 2]);
        right.push_back(played[f * 2 + 1]);
    }
    ASSERT_EQ(left.size(), size_t(kWritten));
    for (int32_t f = 0; f < kWritten; ++f) {
        ASSERT_NEAR(left[size_t(f)], gain * sineSample(f), kOffset) << "frame " << f;
        ASSERT_NEAR(right[size_t(f)], gain * sineSample(f), kOffset) << "frame " << f;
    }
}

} // namespace
} // namespace vorn
