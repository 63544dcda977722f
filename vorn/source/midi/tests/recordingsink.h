// RecordingSink: a sequencer sink for tests that keeps what a MIDI destination sends.
#pragma once

#include "midi/palsamidiport.h"
#include "midi/tests/alsaseenevent.h"

#include <vector>

namespace vorn::test {

// Records what a destination sends, flattened, and counts its flushes; refuses the next
// `refusals` events, as a sequencer whose output pool is full.
struct RecordingSink final : IAlsaEventSink
{
    bool output(snd_seq_event_t& event) override
    {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        sent.push_back(seen(event));
        return true;
    }
    void flush() override { ++flushes; }

    std::vector<Seen> sent;
    int flushes = 0;
    int refusals = 0;
};

} // namespace vorn::test
