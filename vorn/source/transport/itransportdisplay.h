// ITransportDisplay, an object that wants the transport position whenever the shown position
// changes.
#pragma once

namespace vorn {

// Not reference counted: a display removes itself from the transport device before it goes.
// Called on the GUI thread.
class ITransportDisplay
{
public:
    virtual ~ITransportDisplay() = default;

    virtual void showPosition(double seconds) = 0;
};

} // namespace vorn
