// IAudioPort: its interface identifier.
#include "velkor/iaudioport.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IAudioPort::iid()
{
    static const FUID id = FUID::fromInts(0x23F43234, 0x6E324B0A, 0x818AB5AB, 0x31907A5E);
    return id;
}

} // namespace vorn
