// IAudioPort: its interface identifier.
#include "velkor/iaudioport.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IAudioPort::iid()
{
    static const FUID id = FUID::fromInts(0x6B1D3C52, 0x94E0478A, 0xB2C51F7D, 0x0E8A43C9);
    return id;
}

} // namespace vorn
