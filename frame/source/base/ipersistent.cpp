// The identifier of IPersistent.
#include "base/ipersistent.h"

namespace vorn {

const FUID& IPersistent::iid()
{
    static const FUID id = FUID::fromInts(0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);
    return id;
}

} // namespace vorn
