// The fixture of the MIDI playback tests: a MIDI track with notes in the active project, played
// by the process-wide MIDI player through the real transport clock into a destination connected
// to the track's output port, and what the destination heard.
#pragma once

#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/mmiditrack.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

namespace vorn::testing {

constexpr uint8_t kNoteOff = 0x80;

// What reached the destination since the last look: the pitches switched on and off, and every
// other message.
struct Heard
{
    std::vector<int32_t> on;
    std::vector<int32_t> off;
    int32_t other = 0;

    bool isEmpty() const { return on.empty() && off.empty() && other == 0; }
    bool heardOff(int32_t pitch) const { return std::find(off.begin(), off.end(), pitch) != off.end(); }
};

// A message that reached the destination: its status and data bytes.
using SentBytes = std::tuple<int32_t, int32_t, int32_t>;

inline bool holds(const std::vector<SentBytes>& sent, const SentBytes& message)
{
    return std::find(sent.begin(), sent.end(), message) != sent.end();
}

// A message a destination received: its status, data bytes and time.
struct TimedMessage
{
    int32_t status;
    int32_t data1;
    int32_t data2;
    double time;
};

inline bool operator==(const TimedMessage& a, const TimedMessage& b)
{
    return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && std::abs(a.time - b.time) < 1e-9;
}

inline std::ostream& operator<<(std::ostream& out, const TimedMessage& m)
{
    return out << std::hex << "{0x" << m.status << ", " << std::dec << m.data1 << ", " << m.data2 << ", " << m.time
               << "}";
}

// "Piano" with a part of four notes (60 from 2 s to 5 s, 62 at 2.2 s, 64 at 3 s, 65 at 4 s) and
// "Keys" without notes, both in the active project with the process-wide MIDI player; the
// piano's output port is connected to a destination.
template <class Base>
struct PlayingTrackOn : TransportFixtureOn<Base>
{
    using Fixture = TransportFixtureOn<Base>;

    void SetUp() override
    {
        Fixture::SetUp();
        MMidiPlayer::setInstance(player.get());
        MProject::setInstance(list.get());
        piano = new MMidiTrackEvent(ConstString("Piano"));
        keys = new MMidiTrackEvent(ConstString("Keys"));
        root->getListNode()->addEvent(piano);
        root->getListNode()->addEvent(keys);
        auto* part = new MMidiPartEvent(0.0, 60.0);
        piano->getListNode()->addEvent(part);
        part->getListNode()->addEvent(new MMidiNote(2.0, 3.0, 60));
        part->getListNode()->addEvent(new MMidiNote(2.2, 0.1, 62));
        part->getListNode()->addEvent(new MMidiNote(3.0, 0.2, 64));
        part->getListNode()->addEvent(new MMidiNote(4.0, 0.2, 65));
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
        ASSERT_TRUE(midiTrack()->getMidiOutput()->connect(destination.get()));
    }
    void TearDown() override
    {
        midiTrack()->getMidiOutput()->disconnectAll();
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
        MMidiPlayer::setInstance(nullptr);
        Fixture::TearDown();
    }
    MMidiTrack* midiTrack() const { return static_cast<MMidiTrack*>(piano->getTrack()); }
    // Runs from 1.9 s on.
    void start()
    {
        this->runFrom(1.9, 10.0);
        clock = 10.0;
    }
    // Ticks the transport's clock in steps of 10 ms up to the clock time.
    void playUntil(double until)
    {
        for (; clock <= until + 1e-9; clock += 0.01)
            this->tickAt(clock);
    }
    Heard heard()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        Heard result;
        for (const IPtr<PMidiEvent>& event : events) {
            const uint8_t kind = event->getStatus() & 0xF0;
            // The track sends what it plays; what ends its notes comes at once from no sender.
            if (kind == PMidiEvent::kNoteOn && event->getData2() != 0) {
                result.on.push_back(event->getData1());
                EXPECT_EQ(event->getSender(), static_cast<const void*>(midiTrack()));
                continue;
            }
            if (kind == kNoteOff || kind == PMidiEvent::kNoteOn)
                result.off.push_back(event->getData1());
            else
                result.other++;
            EXPECT_EQ(event->getSender(), nullptr);
            EXPECT_DOUBLE_EQ(event->getTime(), -1.0);
        }
        return result;
    }
    // What reached the destination since the last look, status and data bytes.
    std::vector<SentBytes> messages()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        std::vector<SentBytes> result;
        for (const IPtr<PMidiEvent>& event : events)
            result.emplace_back(event->getStatus(), event->getData1(), event->getData2());
        return result;
    }
    static void sortAll(Heard& heard)
    {
        std::sort(heard.on.begin(), heard.on.end());
        std::sort(heard.off.begin(), heard.off.end());
    }

    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    PMidiLoopback loopback;
    IPtr<PMidiInput> destination = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &loopback));
    MMidiTrackEvent* piano = nullptr;
    MMidiTrackEvent* keys = nullptr;
    double clock = 10.0;
};

} // namespace vorn::testing
