// IPortDirectMonitoring, the direct-monitoring interface of a port: whether the driver can
// route it by its own direct monitoring.
#pragma once

#include "base/fobject.h"

namespace vorn {

class FUID;

// Answered by queryInterface of the ports that belong to audio hardware. GUI thread.
class IPortDirectMonitoring : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool supportsDirectMonitoring() = 0;
};

} // namespace vorn
