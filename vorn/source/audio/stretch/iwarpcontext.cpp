// The interface identifiers of the warp context, its anchor and its provider.
#include "audio/stretch/iwarpcontext.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IWarpContext::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x99AF6887, 0x7436F609, 0x9FA75AD3, 0xAA6E816F));
    return id;
}

const FUID& IWarpContextAnchor::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xCBEBC85B, 0xEBF3A230, 0x177AEB2B, 0x78ABF798));
    return id;
}

const FUID& IWarpContextProvider::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xD29BB4A0, 0xFEE32DAB, 0x4CA6E264, 0xB9F95D1E));
    return id;
}

} // namespace vorn
