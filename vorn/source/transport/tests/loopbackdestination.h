// A MIDI destination for the generator tests: the in-process loopback behind a registered input
// of a device of its own, stored as the destination list a generator reads.
#pragma once

#include "devices/pmididevice.h"
#include "devices/pportlist.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/pmidiport.h"

#include <vector>

namespace vorn::testing {

struct LoopbackDestination
{
    // Stores the input under the key of the "Transport" section.
    explicit LoopbackDestination(const char* key) : key_(key)
    {
        port = new PMidiInput(device.get(), "Loopback", &loopback);
        device->addInput(port, true);
        writePortList({port}, "Transport", key_);
    }
    ~LoopbackDestination()
    {
        writePortList({}, "Transport", key_);
        port->disconnectAll();
        port->setReceiver(nullptr);
    }
    LoopbackDestination(const LoopbackDestination&) = delete;
    LoopbackDestination& operator=(const LoopbackDestination&) = delete;

    std::vector<IPtr<PMidiEvent>> take()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        return events;
    }

    PMidiLoopback loopback;
    IPtr<PMidiDevice> device = IPtr<PMidiDevice>::adopt(new PMidiDevice("Loopback Device"));
    PMidiInput* port = nullptr;

private:
    const char* key_;
};

} // namespace vorn::testing
