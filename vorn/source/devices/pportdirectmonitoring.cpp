// IPortDirectMonitoring: its interface identifier.
#include "devices/pportdirectmonitoring.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IPortDirectMonitoring::iid()
{
    static const FUID id = FUID::fromInts(0x3E7A51C9, 0x0B4D4F62, 0x9C18D2A5, 0x74E60B3F);
    return id;
}

} // namespace vorn
