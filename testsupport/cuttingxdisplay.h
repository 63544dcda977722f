// A test helper: a display of its own between one client and an X server, which cuts that
// connection, both ways, once the client sends a request that holds the given bytes (an atom's
// or an extension's name), as a server that ends or a link that breaks at that moment would.
#pragma once

#include "xdisplayproxy.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

namespace vorn {

class CuttingXDisplay
{
public:
    // serverDisplay names the local server (":N"); the cut comes with the first request that
    // holds trigger.
    CuttingXDisplay(const std::string& serverDisplay, std::string trigger)
        : trigger_(std::move(trigger)),
          proxy_(serverDisplay, 600, [this](const char* bytes, size_t n, int to) { return fromClient(bytes, n, to); },
                 &XDisplayProxy::sendAll)
    {
    }

    // Listening, and its thread runs.
    bool isOpen() const { return proxy_.isOpen(); }
    // The display to give the client (":N").
    const std::string& name() const { return proxy_.name(); }
    // The connection was cut at the trigger.
    bool hasCut() const { return cut_.load(); }

private:
    bool fromClient(const char* bytes, size_t n, int server)
    {
        sent_.append(bytes, n);
        if (sent_.find(trigger_) != std::string::npos) {
            cut_ = true;
            return false;
        }
        // The tail of what the client sent, so that a trigger split between reads is found.
        sent_.erase(0, sent_.size() - std::min(sent_.size(), trigger_.size()));
        return XDisplayProxy::sendAll(bytes, n, server);
    }

    std::string trigger_;
    std::string sent_;
    std::atomic<bool> cut_{false};
    // Last: its thread ends before the rest goes.
    XDisplayProxy proxy_;
};

} // namespace vorn
