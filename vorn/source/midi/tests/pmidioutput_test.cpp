// Tests of a MIDI output's connections changing while another thread delivers through it.
#include "midi/pmidiport.h"

#include "midi/pmidievent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorn {
namespace {

// Counts deliveries from a player thread while the main thread connects and disconnects other
// inputs on the same output. The rule checked is that once disconnect returns, no delivery reaches
// the removed input, so its owner may free it at once.
class CountingReceiver : public IMidiReceiver
{
public:
    int32_t receiveEvent(PMidiEvent*) override
    {
        received.fetch_add(1);
        return 0;
    }
    void dropEventsOf(const void*) override {}

    std::atomic<int32_t> received{0};
};

TEST(MidiOutputConnections, ADeliveryNeverReachesAPortOnceItsRemovalReturned)
{
    IPtr<PMidiOutput> output = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Out"));
    CountingReceiver kept;
    IPtr<PMidiInput> keptInput = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Kept", &kept));
    ASSERT_TRUE(output->connect(keptInput));

    std::atomic<bool> playing{true};
    std::thread player([&] {
        IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(PMidiEvent::kNoteOn, 60, 100));
        while (playing.load())
            output->deliver(note);
    });
    // Waits for a first delivery, so that the connections change while the player is really
    // running.
    while (kept.received.load() == 0)
        std::this_thread::yield();
    for (int32_t round = 0; round < 300; ++round) {
        CountingReceiver gone;
        IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Gone", &gone));
        ASSERT_TRUE(output->connect(input));
        ASSERT_TRUE(output->disconnect(input));
        // Read after disconnect returned, so a delivery finished before then is allowed; any later
        // increase breaks the rule.
        const int32_t atRemoval = gone.received.load();
        // Freed at once: a delivery still walking it would touch freed memory.
        input = nullptr;
        // Gives the player a chance to run, and so to make a late delivery, before the count is
        // compared.
        std::this_thread::yield();
        EXPECT_EQ(gone.received.load(), atRemoval) << "round " << round;
    }
    playing.store(false);
    player.join();
    EXPECT_EQ(output->countConnections(), 1);
}

} // namespace
} // namespace vorn
