// IFocusNavigator's interface identifier.
#include "gui/app/ifocusnavigator.h"

namespace vorn {

const FUID& IFocusNavigator::iid()
{
    static const FUID id = FUID::fromInts(0xA9D4A813, 0x05094B36, 0x99B1F571, 0xE4E8769A);
    return id;
}

} // namespace vorn
