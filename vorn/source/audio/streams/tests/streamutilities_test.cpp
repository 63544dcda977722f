// Tests of the stream utilities: the zero-crossing search on silence, constant offsets and sine
// waves in either direction, and the split-file names and their menu.
#include "audio/streams/streamutilities.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiomemorystream.h"
#include "base/fstring.h"
#include "gui/menus/umenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr double kPi = 3.14159265358979323846;

IPtr<AudioMemoryStream> streamOf(const std::vector<int16_t>& samples, int16_t channels)
{
    auto stream = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    stream->setChannelCount(channels);
    stream->write(int32_t(samples.size() / size_t(channels)), samples.data());
    stream->setPosition(0);
    return stream;
}

// Rises through zero between frames 1000 and 1001, then every 200 frames.
std::vector<int16_t> sine(int32_t frames, int32_t channels)
{
    std::vector<int16_t> v;
    for (int32_t n = 0; n < frames; ++n)
        for (int32_t c = 0; c < channels; ++c)
            v.push_back(int16_t(std::lrint(10000.0 * std::sin(2.0 * kPi * (n - 1000.5) / 200.0))));
    return v;
}

TEST(StreamUtilities, SilenceAndConstantOffsetsKeepThePosition)
{
    EXPECT_EQ(findZeroCrossing(streamOf(std::vector<int16_t>(3000, 0), 1), 500), 500);
    EXPECT_EQ(findZeroCrossing(streamOf(std::vector<int16_t>(3000, 3), 1), 500), 500);
    EXPECT_EQ(findZeroCrossing(streamOf(std::vector<int16_t>(6000, -3), 2), 700), 700);
    EXPECT_EQ(findZeroCrossing(nullptr, 42), 42);
}

TEST(StreamUtilities, TheNearerCrossingWinsInEitherDirection)
{
    for (int16_t channels : {int16_t(1), int16_t(2)}) {
        auto stream = streamOf(sine(3000, channels), channels);
        EXPECT_EQ(findZeroCrossing(stream, 1003), 1001) << channels;
        EXPECT_EQ(findZeroCrossing(stream, 1150), 1201) << channels;
        // A crossing right at the position is the position itself.
        EXPECT_EQ(findZeroCrossing(stream, 1001), 1001) << channels;
        EXPECT_EQ(findZeroCrossing(stream, 1201), 1201) << channels;
    }
    // Near the start there is nothing behind: the forward crossing is taken.
    std::vector<int16_t> rising;
    for (int32_t n = 0; n < 400; ++n)
        rising.push_back(int16_t(n < 300 ? -500 + n : 500));
    EXPECT_EQ(findZeroCrossing(streamOf(rising, 1), 0), 300);
}

// A quiet run of 3s whose 50th frame after the first is an exact 0: the 0 ends the search at its
// frame before the quiet run could call the signal constant, in either direction.
TEST(StreamUtilities, AnExactZeroEndsTheSearchBeforeTheQuietRunGivesUp)
{
    std::vector<int16_t> forward(50, 3);
    forward.push_back(0);
    forward.resize(200, 1000);
    EXPECT_EQ(findZeroCrossing(streamOf(forward, 1), 0), 50);

    std::vector<int16_t> backward(50, 1000);
    backward.push_back(0);
    backward.resize(101, 3);
    backward.resize(400, 1000);
    EXPECT_EQ(findZeroCrossing(streamOf(backward, 1), 100), 51);
}

std::u16string expanded(const ASpeakerProperty* speaker, int32_t index, int32_t scheme)
{
    String name;
    expandSplitName(name, speaker, index, scheme);
    return name.text16();
}

TEST(StreamUtilities, SplitNamesFollowTheirSchemes)
{
    auto* sideLeft = new ASpeakerProperty(10);
    EXPECT_EQ(expanded(sideLeft, 9, 0), u"_Lss");
    EXPECT_EQ(expanded(sideLeft, 9, 1), u"_10");
    EXPECT_EQ(expanded(sideLeft, 9, 2), u" - 10 (Side Left)");
    EXPECT_EQ(expanded(sideLeft, 9, 3), u".Lss");
    EXPECT_EQ(expanded(sideLeft, 9, 7), u"_Lss");
    sideLeft->release();
    EXPECT_EQ(expanded(nullptr, 2, 2), u" - 03 (03)");
    EXPECT_EQ(expanded(nullptr, 0, 3), u".01");
}

TEST(StreamUtilities, TheMenuOffersEverySchemeByExample)
{
    auto menu = IPtr<UMenu>::adopt(fillSplitNameMenu());
    ASSERT_EQ(menu->countItems(), 4);
    const char16_t* titles[] = {u"1 : \"audio_L.wav\"", u"2 : \"audio_01.wav\"", u"3 : \"audio - 01 (Left).wav\"",
                                u"4 : \"audio.L.wav\""};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::u16string(menu->getItem(i)->getTitle().text16()), titles[i]);
        EXPECT_EQ(menu->getItem(i)->getTag(), i);
    }
}

} // namespace
} // namespace vorn
