// QvMedia::IMedium: its interface identifier.
#include "media/qvimedium.h"

namespace vorn::QvMedia {

const FUID& IMedium::iid()
{
    static const FUID id = FUID::fromInts(0x06B8B3E9, 0xB57847D6, 0x9BB38F2D, 0x664899AD);
    return id;
}

} // namespace vorn::QvMedia
