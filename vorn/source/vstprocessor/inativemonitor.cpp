// INativeMonitor: its interface identifier.
#include "vstprocessor/inativemonitor.h"

#include "base/fuid.h"

namespace vorn {

const FUID& INativeMonitor::iid()
{
    static const FUID id = FUID::fromInts(0x77FBFD4C, 0x858648EB, 0xAEAB5BE8, 0x63655B0D);
    return id;
}

} // namespace vorn
