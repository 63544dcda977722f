// Tests of the MIDI player while the project it plays is closed and made active again: the
// transport's task goes on walking on the timer thread meanwhile.
#include "midi/mmidiplayer.h"

#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorn {
namespace {

using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

// How often the project is closed and made active again; VORN_SWITCH_ROUNDS asks for more.
int32_t switchRounds()
{
    constexpr int32_t kDefault = 100;
    const char* text = std::getenv("VORN_SWITCH_ROUNDS");
    const int32_t asked = text ? std::atoi(text) : 0;
    return asked > 0 ? asked : kDefault;
}

// Closing and reopening the project while the timer thread walks it, many times over: no
// switch waits for ever on a walk (a hang ends the run at the test's time limit), and each one
// takes the project's tracks out of the player and gives them back once, none lost or doubled.
// Whether a walk holds the context against its release is shown step by step in the player's
// own tests.
TEST_F(PlayingTrack, ClosingAndReopeningThePlayingProjectNeitherHangsNorLosesThePlayersClients)
{
    start();
    playUntil(10.3);
    ASSERT_FALSE(heard().on.empty());
    ASSERT_EQ(player->countClients(), 2);
    // From here on the timer thread ticks on its own, and with it the player's wake-ups walk
    // the project while it is closed and opened again here.
    source.open();
    const int32_t rounds = switchRounds();
    for (int32_t i = 0; i < rounds; ++i) {
        source.setMilliseconds((clock + 0.01 * i) * 1000.0);
        ASSERT_TRUE(list->removeRoot(root.get()));
        EXPECT_EQ(list->getContext(), nullptr);
        ASSERT_EQ(player->countClients(), 0) << "round " << i;
        ASSERT_TRUE(list->addRoot(root.get()));
        ASSERT_TRUE(list->setActiveRoot(root.get()));
        ASSERT_NE(list->getContext(), nullptr);
        EXPECT_EQ(list->getContextContainer(), root.get());
        // Both tracks play through the player again, once each.
        ASSERT_EQ(player->countClients(), 2) << "round " << i;
    }
    EXPECT_TRUE(player->isRegistered());
}

} // namespace
} // namespace vorn
