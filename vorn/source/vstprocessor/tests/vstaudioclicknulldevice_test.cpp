// End-to-end test of the audio click over the null device: a click sound loaded from a file plays
// through the mixer's "Stereo Out" to the device sample by sample, as long as the sound, then the
// device is silent again.
#include "vstprocessor/vstaudioclick.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/clicksoundtesting.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "collect/fmessage.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;
using testing::deliverUntil;

class ClickOverNullDevice : public ::testing::Test
{
protected:
    ClickOverNullDevice()
    {
        installOptAudioprimitives();
        installOptChannelSplitter();
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
        manager->activate();
        if (IVelkorDevice* open = component.get()->getOpenDevice(0)) {
            void* object = nullptr;
            open->queryInterface(kIVelkorNullDeviceId.bytes, &object);
            hardware = static_cast<IVelkorNullDevice*>(object);
        }
        deck->activate();
        mixer = new VSTMixerDevice();
        mixer->activate();
        click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
        VstAudioClick::setInstance(click);
    }
    ~ClickOverNullDevice() override
    {
        if (hardware) {
            hardware->setCapture(nullptr, 0);
            hardware->release();
        }
        mixer->deactivate();
        mixer->release();
        deck->deactivate();
        manager->deactivate();
        VstAudioClick::setInstance(nullptr);
        FDefaultPool::instance().removeSection("VELKOR", 0);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }

    VelkorComponent component;
    IPtr<PVelkorManager> manager;
    IPtr<VstProcessRoot> root;
    IPtr<VstDeck> deck;
    VSTMixerDevice* mixer = nullptr;
    IVelkorNullDevice* hardware = nullptr;
    IPtr<VstAudioClick> click;
    TempFolder temp;
};

TEST_F(ClickOverNullDevice, ALoadedSoundPlaysToTheDeviceSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    ASSERT_GT(rate, 0.0);
    // Shorter than the click: it plays whole, then silence. Multiples of 1/256 pass unchanged.
    constexpr int32_t kSoundFrames = 1000;
    std::vector<float> sound(kSoundFrames);
    for (int32_t i = 0; i < kSoundFrames; ++i)
        sound[size_t(i)] = float(i % 97 + 1) / 256.0f;
    ASSERT_TRUE(testing::writeWave(temp.native("click.wav"), SF_FORMAT_FLOAT, int32_t(rate), 1, sound));
    ASSERT_EQ(click->loadAccentSample(testing::textOf(temp.native("click.wav"))), VstAudioClick::kSoundLoaded);

    constexpr int64_t kFrames = 16384;
    std::vector<float> played(size_t(kFrames * 2), 99.0f);
    struct Release
    {
        IVelkorNullDevice* device;
        ~Release() { device->setCapture(nullptr, 0); }
    } release{hardware};
    // A machine too busy for a moment stalls the engine and leaves a gap in what the device
    // played: such a capture is taken again, with a click of its own.
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        const int64_t stalls = root->countStalls();
        std::fill(played.begin(), played.end(), 99.0f);
        hardware->setCapture(played.data(), kFrames);
        // A few blocks after the engine's position, inside what the capture holds.
        click->stop();
        click->queueFreeClick(true, VstProcessTimer::getInstance()->getSamplePosition() + 4 * manager->getBlockSize());
        ASSERT_TRUE(deliverUntil(
            [&] {
                FMessage idle("Idle");
                mixer->notify(&idle);
                return hardware->getCapturedFrames() == kFrames;
            },
            std::chrono::milliseconds(8000)));
        hardware->setCapture(nullptr, 0);
        if (root->countStalls() == stalls)
            break;
        ASSERT_LT(attempt, kAttempts) << "the engine stalled in every capture";
        FMessage idle("Idle");
        mixer->notify(&idle);
    }

    size_t first = 0;
    while (first < size_t(kFrames) && played[first * 2] == 0.0f && played[first * 2 + 1] == 0.0f)
        ++first;
    ASSERT_LT(first + kSoundFrames, size_t(kFrames)) << "the click came too late";
    // The bus's click gains, read off the first frame; every further frame is the sound's.
    const float left = played[first * 2] / sound[0];
    const float right = played[first * 2 + 1] / sound[0];
    ASSERT_GT(left + right, 0.0f);
    for (size_t i = 0; i < size_t(kSoundFrames); ++i) {
        ASSERT_FLOAT_EQ(played[(first + i) * 2], left * sound[i]) << i;
        ASSERT_FLOAT_EQ(played[(first + i) * 2 + 1], right * sound[i]) << i;
    }
    for (size_t f = first + kSoundFrames; f < size_t(kFrames); ++f) {
        ASSERT_EQ(played[f * 2], 0.0f) << f;
        ASSERT_EQ(played[f * 2 + 1], 0.0f) << f;
    }
    EXPECT_FALSE(click->hasPendingClicks());
}

} // namespace
} // namespace vorn
