// IDeviceNodeAutomation and IAutomationParameter, what a device node's automation gives the
// node's player for one processing interval: the parameters with data in it, and each
// parameter's tag and value at a time; IAutomationProcessor, the node's player.
#pragma once

#include <cstdint>

namespace vorn {

// One automated parameter of a device node. The thread that plays the node's automation.
class IAutomationParameter
{
public:
    // How a value is read: normally, or the first read after the parameter was held back while
    // another channel was soloed.
    enum ReadMode : int32_t
    {
        kReadNormal = 2,
        kReadAfterSoloHold = 3,
    };

    virtual ~IAutomationParameter() = default;
    // The node's value tag the parameter drives.
    virtual int32_t getTag() const = 0;
    // The parameter's value (normalized, 0 to 1) at the time in seconds of engine time; false,
    // value untouched, when it has not changed since the last read.
    virtual bool readValue(double time, int32_t mode, float& value) = 0;
};

// A device node's automation. Neither call allocates, locks or does I/O: they serve the
// processing intervals.
class IDeviceNodeAutomation
{
public:
    virtual ~IDeviceNodeAutomation() = default;
    // Puts up to capacity parameters with data between the two times (seconds) into the list,
    // not counted; answers how many.
    virtual int32_t collectParameters(double from, double to, IAutomationParameter** list, int32_t capacity) = 0;
    // The automation's read and write switches, switched from the node's own values. The GUI
    // thread.
    virtual void setReadEnabled(bool on) = 0;
    virtual void setWriteEnabled(bool on) = 0;
};

// What plays a device node's automation, asked by the transport for each interval while the
// node's automation is read.
class IAutomationProcessor
{
public:
    // Plays the automation between the two times (seconds). The transport's clock thread, or
    // another under the transport's task lock (the idle pass of a standing transport); must not
    // allocate, wait for a lock or do I/O.
    virtual void processAutomation(double from, double to) = 0;

protected:
    ~IAutomationProcessor() = default;
};

} // namespace vorn
