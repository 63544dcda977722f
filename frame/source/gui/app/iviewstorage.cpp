// The identifier of IViewStorage.
#include "gui/app/iviewstorage.h"

namespace vorn {

const FUID& IViewStorage::iid()
{
    static const FUID id = FUID::fromInts(0x320CE92B, 0x3EA445B2, 0x8ECE5D54, 0xD2316E5F);
    return id;
}

} // namespace vorn
