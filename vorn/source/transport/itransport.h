// ITransport, the interface of everything that follows the transport: told of start, stop,
// locates, locator changes, jumps and state changes, and asked for its start latency.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn {

class TTime;

// Transport states passed to setState.
enum TransportState : int32_t
{
    kTransportOwnClock = 0,
    kTransportOffline = 1,     // offline processing: the transport's own tick does nothing
    // Following an external synchronisation source; the transport device also sets it while
    // jogging, when the mapping of engine to project time is bypassed.
    kTransportExternalSync = 2,
    kTransportJog = 2
};

// A plain interface: listeners are neither counted nor queried through it. A listener is
// registered with a transport and must be removed from it before it is destroyed.
class ITransport
{
public:
    virtual ~ITransport() = default;

    // Playback has started from the located position.
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // A locate arrives as prepareLocate, locate, locateDone, each with the new position.
    virtual bool locate(const TTime& position) = 0;
    virtual bool prepareLocate(const TTime& position) { return true; }
    virtual bool locateDone() { return true; }
    virtual void setLocators(const TTime& left, const TTime& right) = 0;
    // During playback the position moved to the start of the next play slice.
    virtual bool jump() { return true; }
    // Seconds this listener needs ahead of a start.
    virtual double getLatency() { return 0.0; }
    virtual bool setState(int32_t newState)
    {
        state = newState;
        return true;
    }

    // The last state this listener was told. Set by the thread that changes the state (an export
    // on the GUI thread) and read by the transport's tick, the preloader and the engine.
    std::atomic<int32_t> state{kTransportOwnClock};
};

} // namespace vorn
