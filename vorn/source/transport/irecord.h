// IRecord, the interface of the recorders that the transport starts and stops.
#pragma once

namespace vorn {

// Called with the transport's record lock held, from the tick also with its task lock: a
// recorder must not wait for the GUI thread.
class IRecord
{
public:
    virtual void startRecord() = 0;
    virtual void stopRecord() = 0;

protected:
    ~IRecord() = default;
};

} // namespace vorn
