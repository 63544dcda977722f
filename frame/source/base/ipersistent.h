// IPersistent, the interface through which a component saves itself into and loads itself from
// an attribute set it knows only by its interface.
#pragma once

#include "base/fobject.h"

namespace vorn {

class IAttributes;

class IPersistent : public FUnknown
{
public:
    static const FUID& iid();

    // Writes the 16 bytes of the class identifier into the buffer. Results: 0 done.
    virtual tresult getClassID(uint8_t* buffer) = 0;
    virtual tresult saveAttributes(IAttributes* attributes) = 0;
    virtual tresult loadAttributes(IAttributes* attributes) = 0;

protected:
    ~IPersistent() override = default;
};

} // namespace vorn
