// A MIDI track that keeps what falls due in its queue, for the player's tests, which take it
// there: a track of the program sends it to its output port or drops it.
#pragma once

#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"

namespace vorn::testing {

class QueueHoldingTrack final : public MMidiTrack
{
public:
    QueueHoldingTrack() : MMidiTrack(nullptr, portConnection()) {}
    void sendQueuedEvents(double) override {}

    // Gives the track event a queue-holding track in place of its own.
    static void holdQueueOf(MMidiTrackEvent& event)
    {
        IPtr<QueueHoldingTrack> track = IPtr<QueueHoldingTrack>::adopt(new QueueHoldingTrack);
        event.setTrack(track.get());
    }

private:
    static MTrackConnection portConnection()
    {
        MTrackConnection output;
        output.type = MTrackConnection::kPort;
        return output;
    }
};

} // namespace vorn::testing
