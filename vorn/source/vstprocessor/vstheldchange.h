// VstHeldChange, a change held while something is busy and handed to exactly one of the threads
// that come to apply it: the one it came on, or the one that ended what held it.
#pragma once

#include <atomic>

namespace vorn {

// The change comes on one thread (offer) while another may end what holds it and then look for a
// held change (take); neither waits for the other. offer marks the change held before it asks
// whether it must wait, take asks after what held it ended: whichever asks last sees the mark,
// and the exchange gives the change to one of them only. busy is asked once per call, after the
// mark; it must answer from state the ending thread changes under a lock or atomically, so that
// the two threads' questions are ordered by it. Any thread.
class VstHeldChange
{
public:
    // The change comes: true when the caller applies it now (busy() answered false and no other
    // thread took it meanwhile); else it is held.
    template <typename Busy>
    bool offer(Busy&& busy)
    {
        held_.store(true);
        return take(busy);
    }

    // True when a held change is the caller's to apply now: busy() answered false and the change
    // was held, which it no longer is.
    template <typename Busy>
    bool take(Busy&& busy)
    {
        return !busy() && held_.exchange(false);
    }

private:
    std::atomic<bool> held_{false};
};

} // namespace vorn
