// CheckedPort: a sequencer sink for tests that checks the notes a MIDI destination sends: each
// note-on of a key followed by one note-off of it before the key is struck again, none left
// sounding.
#pragma once

#include "midi/palsamidiport.h"
#include "midi/tests/alsaseenevent.h"
#include "transport/tgtransport.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vorn::test {

// The transport's engine time, 0 without a transport.
inline double engineSeconds()
{
    return TGTransport::instance() ? TGTransport::instance()->getEngineSeconds() : 0.0;
}

// A note-on or note-off of key 60 on channel 1 as it went out, at the engine time it went out.
struct KeyEvent
{
    bool on;
    double time;
};

// A sequencer destination whose notes are checked as they go out: a note-on of a key that sounds
// or a note-off of one that does not is a fault, and so is a key left sounding. What goes out for
// key 60 on channel 1 is kept.
struct CheckedPort final : IAlsaEventSink
{
    explicit CheckedPort(const char* name) : name(name) {}

    bool output(snd_seq_event_t& event) override
    {
        const Seen seen = test::seen(event);
        const bool on = seen.type == SND_SEQ_EVENT_NOTEON && seen.second > 0;
        if (!on && seen.type != SND_SEQ_EVENT_NOTEOFF && seen.type != SND_SEQ_EVENT_NOTEON)
            return true;
        bool& sounds = sounding[{seen.channel, seen.first}];
        if (on == sounds)
            faults += std::string(on ? "a second note-on of " : "a note-off without a note of ") +
                      std::to_string(seen.first) + " on channel " + std::to_string(seen.channel) + " at " + name +
                      ", engine time " + std::to_string(engineSeconds()) + "\n";
        sounds = on;
        ++notes;
        if (seen.channel == 0 && seen.first == 60)
            key60.push_back({on, engineSeconds()});
        return true;
    }
    void flush() override {}
    std::string leftSounding() const
    {
        std::string left;
        for (const auto& [key, sounds] : sounding)
            if (sounds)
                left += std::to_string(std::get<1>(key)) + " left sounding at " + name + "\n";
        return left;
    }

    const char* name;
    std::map<std::tuple<int, int>, bool> sounding;
    std::string faults;
    int32_t notes = 0;
    std::vector<KeyEvent> key60;
};

} // namespace vorn::test
