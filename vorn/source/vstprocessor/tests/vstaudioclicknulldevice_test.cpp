// End-to-end test of the audio click over the null device: a click sound loaded from a file plays
// through the mixer's "Stereo Out" to the device sample by sample, as long as the sound, then the
// device is silent again.
#include "vstprocessor/vstaudioclick.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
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

// The click instance, installed before the mixer starts the engine and removed after it stopped,
// as the program does at start and exit.
struct InstalledClick
{
    InstalledClick() { VstAudioClick::setInstance(click); }
    ~InstalledClick() { VstAudioClick::setInstance(nullptr); }

    IPtr<VstAudioClick> click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
};

class ClickOverNullDevice : public ::testing::Test, protected InstalledClick, public testing::NullDeviceMixer
{
protected:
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
    // Each capture attempt clicks a few blocks after the engine's position, inside what the
    // capture holds.
    ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames, [&] {
        std::fill(played.begin(), played.end(), 99.0f);
        click->stop();
        click->queueFreeClick(true, VstProcessTimer::getInstance()->getSamplePosition() + 4 * manager->getBlockSize());
    }));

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
}

} // namespace
} // namespace vorn
