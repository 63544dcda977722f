// RecordingSink: a sequencer sink for tests that keeps what a MIDI destination sends.
#pragma once

#include "midi/palsamidiport.h"
#include "midi/tests/alsaseenevent.h"

#include <vector>

namespace vorn::test {

// Records what a destination sends, flattened, and counts its flushes.
struct RecordingSink final : IAlsaEventSink
{
    void output(snd_seq_event_t& event) override { sent.push_back(seen(event)); }
    void flush() override { ++flushes; }

    std::vector<Seen> sent;
    int flushes = 0;
};

} // namespace vorn::test
